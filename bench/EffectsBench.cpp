// Times the nine image effects end to end through their converters on capture-like images,
// and a plain copy of the same buffer as the memory-bandwidth floor. With --write it also
// writes each image into DIR as a binary PPM, so that tools/bench can time another program on
// the very same pixels. A result's hash tells whether two builds give the same pixels.
//
// Usage: qv_bench_effects [--runs N] [--write DIR] [--only copy|EFFECT] WIDTHxHEIGHT...
// Output, one record a line (tools/bench reads it):
//   image W H FILE
//   copy W H MEDIAN_MS MP_PER_S
//   effect NAME W H MEDIAN_MS MP_PER_S OUT_W OUT_H HASH
#include <windows.h>
#include <ole2.h>
#include <wincodec.h>
#include <wrl/client.h>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include "foundation/Check.h"
#include "foundation/Exception.h"
#include "imaging/BitmapSourceConvert.h"
#include "imaging/ComAttach.h"
#include "imaging/ConvolutionKernels.h"
#include "imaging/Equalize.h"
#include "imaging/GrayScale.h"
#include "imaging/Mirror.h"
#include "imaging/Trimming.h"
#include "imaging/Turn.h"
#include "imaging/WIC.h"

using Microsoft::WRL::ComPtr;

namespace {

// ---- Capture-like content ----

// Opaque 32bppPBGRA, blue in the low byte. A dark desktop frame (so the trim has work in both
// of its passes: the outer frame by the top-left colour, then a white inner frame by the
// bottom-right colour), flat window areas, title-bar gradients, rows of text-like strokes
// and a small photo-like noisy picture.
class Canvas {
public:
    Canvas(UINT width, UINT height) : width(width), height(height), pixels(size_t(width) * height) {}

    void Fill(int x0, int y0, int x1, int y1, uint32_t colour)
    {
        Clip(x0, y0, x1, y1);
        for (int y = y0; y < y1; ++y) {
            std::fill(&pixels[size_t(y) * width + x0], &pixels[size_t(y) * width + x1], colour | 0xFF000000u);
        }
    }

    // Left-to-right gradient from one colour to another.
    void Gradient(int x0, int y0, int x1, int y1, uint32_t from, uint32_t to)
    {
        const int span = std::max(1, x1 - x0 - 1);
        const int left = x0;
        Clip(x0, y0, x1, y1);
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                const int t = x - left;
                uint32_t p = 0xFF000000u;
                for (int ch = 0; ch < 3; ++ch) {
                    const int a = (from >> (8 * ch)) & 0xFF, b = (to >> (8 * ch)) & 0xFF;
                    p |= uint32_t(a + (b - a) * t / span) << (8 * ch);
                }
                pixels[size_t(y) * width + x] = p;
            }
        }
    }

    // Lines of glyph-like marks: vertical and horizontal strokes with anti-aliased grey edges.
    void Text(int x0, int y0, int x1, int y1, uint32_t ink, uint32_t paper, uint32_t& seed)
    {
        const uint32_t edge = Mix(ink, paper);
        for (int line = y0; line + 14 <= y1; line += 18) {
            int x = x0;
            while (x + 8 <= x1) {
                seed = seed * 1664525u + 1013904223u;
                const int glyph = int(seed >> 24);
                const int w = 4 + (glyph & 3);
                if ((glyph & 0x70) == 0) {
                    x += 6;  // a space between words
                    continue;
                }
                Fill(x, line + 2, x + 1, line + 12, ink);          // stem
                Fill(x + 1, line + 2, x + 2, line + 12, edge);     // its soft edge
                if (glyph & 0x08) Fill(x, line + 2, x + w, line + 3, ink);   // top bar
                if (glyph & 0x04) Fill(x, line + 7, x + w, line + 8, ink);   // middle bar
                if (glyph & 0x80) Fill(x, line + 11, x + w, line + 12, ink); // base bar
                if (glyph & 0x02) Fill(x + w - 1, line + 2, x + w, line + 12, edge);
                x += w + 2;
            }
        }
    }

    void Noise(int x0, int y0, int x1, int y1, uint32_t& seed)
    {
        Clip(x0, y0, x1, y1);
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                seed = seed * 1664525u + 1013904223u;
                // A smooth picture with some grain, as a photo on the screen.
                const int base = (x * 255 / std::max(1, x1 - 1) + y * 127 / std::max(1, y1 - 1)) & 0xFF;
                const int grain = int(seed >> 28) - 8;
                const uint32_t b = uint32_t(std::clamp(base + grain, 0, 255));
                const uint32_t g = uint32_t(std::clamp(255 - base + grain, 0, 255));
                const uint32_t r = uint32_t(std::clamp((base * 3) / 4 + int(seed >> 29), 0, 255));
                pixels[size_t(y) * width + x] = 0xFF000000u | r << 16 | g << 8 | b;
            }
        }
    }

    UINT width;
    UINT height;
    std::vector<uint32_t> pixels;

private:
    void Clip(int& x0, int& y0, int& x1, int& y1) const
    {
        x0 = std::clamp(x0, 0, int(width));
        x1 = std::clamp(x1, x0, int(width));
        y0 = std::clamp(y0, 0, int(height));
        y1 = std::clamp(y1, y0, int(height));
    }

    static uint32_t Mix(uint32_t a, uint32_t b)
    {
        return ((a & 0xFEFEFEu) >> 1) + ((b & 0xFEFEFEu) >> 1);
    }
};

Canvas MakeCaptureLike(UINT width, UINT height)
{
    Canvas c(width, height);
    const int w = int(width), h = int(height);
    const int frame = h / 40;   // the dark outer frame
    const int inner = h / 120;  // the white inner frame
    c.Fill(0, 0, w, h, 0x202428);
    c.Fill(frame, frame, w - frame, h - frame, 0xFFFFFF);
    const int x0 = frame + inner, y0 = frame + inner, x1 = w - frame - inner, y1 = h - frame - inner;
    c.Fill(x0, y0, x1, y1, 0x3A6EA5);  // desktop
    uint32_t seed = 20261218u;
    // A few overlapping windows: title bar gradient, flat client area, text, a picture.
    const int windows = 4;
    for (int i = 0; i < windows; ++i) {
        const int wx0 = x0 + (x1 - x0) * i / 7, wy0 = y0 + (y1 - y0) * i / 9;
        const int wx1 = wx0 + (x1 - x0) / 2, wy1 = wy0 + (y1 - y0) * 3 / 5;
        c.Fill(wx0 - 1, wy0 - 1, wx1 + 1, wy1 + 1, 0x707070);  // border
        c.Gradient(wx0, wy0, wx1, wy0 + 30, 0x8A3C0A, 0xD8B48C);
        c.Fill(wx0, wy0 + 30, wx1, wy1, 0xF0F0F0);
        c.Fill(wx0, wy0 + 30, wx1, wy0 + 52, 0xE4E4E4);  // menu bar
        c.Text(wx0 + 8, wy0 + 34, wx1 - 8, wy0 + 52, 0x000000, 0xE4E4E4, seed);
        const int split = wx0 + (wx1 - wx0) * 3 / 5;
        c.Fill(wx0 + 6, wy0 + 58, split, wy1 - 6, 0xFFFFFF);  // a document
        c.Text(wx0 + 14, wy0 + 64, split - 8, wy1 - 12, 0x1E1E1E, 0xFFFFFF, seed);
        c.Noise(split + 6, wy0 + 58, wx1 - 6, wy0 + 58 + (wy1 - wy0) / 3, seed);
        c.Gradient(split + 6, wy1 - (wy1 - wy0) / 4, wx1 - 6, wy1 - 6, 0xFFFFFF, 0x5A5A5A);
    }
    c.Fill(x0, y1 - 40, x1, y1, 0x1F1F1F);  // task bar
    c.Text(x0 + 60, y1 - 30, x1 - 200, y1 - 10, 0xFFFFFF, 0x1F1F1F, seed);
    return c;
}

// Binary PPM (RGB, maxval 255): the pixels are opaque, so premultiplied and straight agree.
void WritePpm(const Canvas& c, const std::string& fileName)
{
    FILE* f = fopen(fileName.c_str(), "wb");
    if (f == nullptr) {
        fprintf(stderr, "cannot write %s\n", fileName.c_str());
        exit(1);
    }
    fprintf(f, "P6\n%u %u\n255\n", c.width, c.height);
    std::vector<unsigned char> row(size_t(c.width) * 3);
    for (UINT y = 0; y < c.height; ++y) {
        for (UINT x = 0; x < c.width; ++x) {
            const uint32_t p = c.pixels[size_t(y) * c.width + x];
            row[3 * x] = BYTE(p >> 16);
            row[3 * x + 1] = BYTE(p >> 8);
            row[3 * x + 2] = BYTE(p);
        }
        fwrite(row.data(), 1, row.size(), f);
    }
    fclose(f);
}

// ---- Timing ----

double Now()
{
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return double(t.QuadPart) / double(frequency.QuadPart);
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The result as the caller sees it: its pixels read with CopyPixels, so that a lazy source
// is really computed.
struct Result {
    UINT width = 0;
    UINT height = 0;
    std::vector<uint32_t>* pixels = nullptr;
};

void ReadResult(IWICBitmapSource* source, Result& result)
{
    ComPtr<IWICBitmapSource> held;
    AttachNew(held, source);
    CheckHr(held->GetSize(&result.width, &result.height));
    result.pixels->resize(size_t(result.width) * result.height);
    CheckHr(held->CopyPixels(nullptr, result.width * 4, result.width * 4 * result.height,
                             reinterpret_cast<BYTE*>(result.pixels->data())));
}

uint64_t Hash(const Result& r)
{
    uint64_t h = 1469598103934665603ull;  // FNV-1a over the bytes
    const BYTE* p = reinterpret_cast<const BYTE*>(r.pixels->data());
    for (size_t i = 0, n = size_t(r.width) * r.height * 4; i < n; ++i) {
        h = (h ^ p[i]) * 1099511628211ull;
    }
    return h;
}

// One pass of the trim command as the image document runs it: measure the border of one
// corner's colour on a locked working copy, then trim it through the transform converter.
IWICBitmapSource* TrimPass(IWICBitmapSource* source, bool useBottomRight)
{
    ComPtr<IWICFormatConverter> converted;
    AttachNew(converted, WIC::CreateFormatConverter(source, GUID_WICPixelFormat32bppPBGRA));
    ComPtr<IWICBitmap> copy;
    AttachNew(copy, WIC::CreateBitmapCopy(converted.Get()));
    UINT w = 0, h = 0;
    CheckHr(copy->GetSize(&w, &h));
    WICRect rect = {0, 0, INT(w), INT(h)};
    ComPtr<IWICBitmapLock> lock;
    CheckHr(copy->Lock(&rect, WICBitmapLockWrite, &lock));
    UINT size = 0, stride = 0;
    BYTE* data = nullptr;
    CheckHr(lock->GetSize(&w, &h));
    CheckHr(lock->GetStride(&stride));
    CheckHr(lock->GetDataPointer(&size, &data));
    const UINT32* pixels = reinterpret_cast<const UINT32*>(data);
    const UINT32 colour = useBottomRight ? pixels[size_t(h - 1) * (stride / 4) + w - 1] : pixels[0];
    Trimming trimming;
    if (!FindUniformBorders(data, w, h, colour, &trimming.left, &trimming.top, &trimming.right,
                            &trimming.bottom) ||
        trimming.left >= w) {
        source->AddRef();
        return source;
    }
    BitmapSourceConvert::Transform converter(&trimming, false);
    return converter.Convert(source);
}

struct Effect {
    const char* name;
    std::function<IWICBitmapSource*(IWICBitmapSource*)> run;
};

template <class Filter, class Converter, class... Args>
IWICBitmapSource* RunConverter(IWICBitmapSource* source, Args... args)
{
    Filter filter(args...);
    Converter converter(&filter, false);
    return converter.Convert(source);
}

const Effect effects[] = {
    {"flip_horizontal", [](IWICBitmapSource* s) { return RunConverter<Mirror, BitmapSourceConvert::Transform>(s, false); }},
    {"flip_vertical", [](IWICBitmapSource* s) { return RunConverter<Mirror, BitmapSourceConvert::Transform>(s, true); }},
    {"rotate_right", [](IWICBitmapSource* s) { return RunConverter<Turn, BitmapSourceConvert::Transform>(s, 1); }},
    {"rotate_left", [](IWICBitmapSource* s) { return RunConverter<Turn, BitmapSourceConvert::Transform>(s, 0); }},
    {"trim", [](IWICBitmapSource* s) {
         ComPtr<IWICBitmapSource> first;
         AttachNew(first, TrimPass(s, false));
         return TrimPass(first.Get(), true);
     }},
    {"sharpen", [](IWICBitmapSource* s) {
         Sharp filter;
         BitmapSourceConvert::ConvolutionFilter converter(&filter, false, 1);
         return converter.Convert(s);
     }},
    {"soften", [](IWICBitmapSource* s) {
         Soft filter;
         BitmapSourceConvert::ConvolutionFilter converter(&filter, false, 1);
         return converter.Convert(s);
     }},
    {"grayscale", [](IWICBitmapSource* s) { return RunConverter<GrayScale, BitmapSourceConvert::ColorFilter>(s, false); }},
    {"equalize", [](IWICBitmapSource* s) { return RunConverter<Equalize, BitmapSourceConvert::PixelFilter>(s); }},
};

void BenchSize(UINT width, UINT height, int runs, const char* writeDir, const char* only)
{
    const Canvas canvas = MakeCaptureLike(width, height);
    if (writeDir != nullptr) {
        char name[64];
        snprintf(name, sizeof(name), "capture_%ux%u.ppm", width, height);
        const std::string path = std::string(writeDir) + "\\" + name;
        WritePpm(canvas, path);
        printf("image %u %u %s\n", width, height, name);
        fflush(stdout);
    }
    const double megapixels = double(width) * height / 1e6;
    const size_t bytes = size_t(width) * height * 4;

    // The floor: one plain copy of the buffer, both ends already touched.
    if (only == nullptr || strcmp(only, "copy") == 0) {
        std::vector<uint32_t> target(canvas.pixels.size(), 1);
        std::vector<double> times;
        for (int i = 0; i <= runs; ++i) {
            const double t0 = Now();
            memcpy(target.data(), canvas.pixels.data(), bytes);
            const double t = Now() - t0;
            if (i > 0) times.push_back(t);  // the first run only warms up
        }
        const double m = Median(times);
        printf("copy %u %u %.3f %.1f\n", width, height, m * 1e3, megapixels / m);
        fflush(stdout);
    }

    ComPtr<IWICBitmap> source;
    AttachNew(source, WIC::CreateBitmapFromMemory(width, height, GUID_WICPixelFormat32bppPBGRA,
                                              reinterpret_cast<const BYTE*>(canvas.pixels.data())));
    CheckHr(source->SetResolution(96.0, 96.0));
    std::vector<uint32_t> readBack;
    for (const Effect& effect : effects) {
        if (only != nullptr && strcmp(only, effect.name) != 0) {
            continue;
        }
        std::vector<double> times;
        Result result;
        result.pixels = &readBack;
        for (int i = 0; i <= runs; ++i) {
            const double t0 = Now();
            ReadResult(effect.run(source.Get()), result);
            const double t = Now() - t0;
            if (i > 0) times.push_back(t);
        }
        const double m = Median(times);
        printf("effect %s %u %u %.3f %.1f %u %u %016llx\n", effect.name, width, height, m * 1e3,
               megapixels / m, result.width, result.height, (unsigned long long)Hash(result));
        fflush(stdout);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    int runs = 7;
    const char* writeDir = nullptr;
    const char* only = nullptr;
    std::vector<std::pair<UINT, UINT>> sizes;
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
            runs = std::max(1, atoi(argv[++i]));
        } else if (strcmp(argv[i], "--write") == 0 && i + 1 < argc) {
            writeDir = argv[++i];
        } else if (strcmp(argv[i], "--only") == 0 && i + 1 < argc) {
            only = argv[++i];
        } else {
            UINT w = 0, h = 0;
            if (sscanf(argv[i], "%ux%u", &w, &h) != 2 || w < 16 || h < 16) {
                fprintf(stderr, "usage: %s [--runs N] [--write DIR] [--only copy|EFFECT] WIDTHxHEIGHT...\n", argv[0]);
                return 2;
            }
            sizes.emplace_back(w, h);
        }
    }
    if (sizes.empty()) {
        sizes = {{1920, 1080}, {3840, 2160}};
    }
    if (FAILED(OleInitialize(nullptr))) {
        fprintf(stderr, "OleInitialize failed\n");
        return 1;
    }
    int status = 0;
    try {
        for (const auto& size : sizes) {
            BenchSize(size.first, size.second, runs, writeDir, only);
        }
    } catch (const Exception& e) {
        fprintf(stderr, "failed with code 0x%08lx\n", e.code);
        status = 1;
    }
    OleUninitialize();
    return status;
}
