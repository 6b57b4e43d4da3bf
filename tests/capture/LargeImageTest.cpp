// The largest image the program opens (8192 × 8192: 256 MiB in the working format) takes every
// effect and every output at 100 % in this process, and an output whose zoomed size is over
// the limit is refused before any work, with the program's own code.
#include <gtest/gtest.h>
#include <ole2.h>
#include <wrl/client.h>
#include <cstdint>
#include <ostream>
#include <utility>
#include <vector>

#include "capture/ImageStore.h"
#include "foundation/Check.h"
#include "imaging/ComAttach.h"
#include "imaging/FrameLimit.h"
#include "imaging/WIC.h"
#include "imaging/WicCodec.h"
#include "tests/foundation/TempDirectory.h"
#include "tests/imaging/ImageTestSupport.h"

using Microsoft::WRL::ComPtr;
using namespace imagetest;

static void PrintTo(const Size& size, std::ostream* out)
{
    *out << size.cx << " x " << size.cy;
}

namespace {

const UINT Side = 8192;

// A black frame one pixel wide (for the trim) around a pattern in which every pixel tells its
// place (blue the low byte of x, green of y, red of x ^ y), with a white square (for the
// convolutions' known values on a uniform area).
uint32_t PatternAt(UINT x, UINT y)
{
    if (x == 0 || y == 0 || x == Side - 1 || y == Side - 1) {
        return 0xFF000000u;
    }
    if (x >= 1000 && x < 2000 && y >= 1000 && y < 2000) {
        return 0xFFFFFFFFu;
    }
    return 0xFF000000u | (((x ^ y) & 0xFF) << 16) | ((y & 0xFF) << 8) | (x & 0xFF);
}

// The pixel of any source as 32bppPBGRA.
uint32_t PixelAt(IWICBitmapSource* source, UINT x, UINT y)
{
    ComPtr<IWICFormatConverter> converted;
    AttachNew(converted, WIC::CreateFormatConverter(source, GUID_WICPixelFormat32bppPBGRA));
    const WICRect rect = {INT(x), INT(y), 1, 1};
    uint32_t pixel = 0;
    EXPECT_EQ(S_OK, converted->CopyPixels(&rect, 4, 4, reinterpret_cast<BYTE*>(&pixel)));
    return pixel;
}

Size SizeOf(IWICBitmapSource* source)
{
    UINT width = 0, height = 0;
    EXPECT_EQ(S_OK, source->GetSize(&width, &height));
    return Size(LONG(width), LONG(height));
}

// Places spread over the image, its corners and edges among them.
const UINT samples[][2] = {{0, 0},       {1, 1},       {8191, 0},    {0, 8191},    {8191, 8191}, {8190, 8190},
                           {1500, 1500}, {1234, 5678}, {5678, 1234}, {4095, 4096}, {7000, 13},   {256, 8000}};

class LargeImageTest : public ::testing::Test {
protected:
    // The picture as a PNG file (24-bit BGR), written once for the suite.
    static void SetUpTestSuite()
    {
        ASSERT_EQ(S_OK, OleInitialize(nullptr));
        folder = new TempDirectory(L"largeimage");
        path = new wstring(*folder / L"large.png");
        ComPtr<IWICBitmap> bitmap;
        AttachNew(bitmap, WIC::CreateBitmap(Side, Side, GUID_WICPixelFormat32bppPBGRA));
        {
            const WICRect all = {0, 0, INT(Side), INT(Side)};
            ComPtr<IWICBitmapLock> lock;
            ASSERT_EQ(S_OK, bitmap->Lock(&all, WICBitmapLockWrite, &lock));
            UINT stride = 0, size = 0;
            BYTE* data = nullptr;
            ASSERT_EQ(S_OK, lock->GetStride(&stride));
            ASSERT_EQ(S_OK, lock->GetDataPointer(&size, &data));
            for (UINT y = 0; y < Side; ++y) {
                uint32_t* row = reinterpret_cast<uint32_t*>(data + size_t(y) * stride);
                for (UINT x = 0; x < Side; ++x) {
                    row[x] = PatternAt(x, y);
                }
            }
        }
        ASSERT_EQ(S_OK, bitmap->SetResolution(96.0, 96.0));
        const WIC::BitmapSource source(bitmap.Detach());
        WIC::EncodeImage(GUID_ContainerFormatPng, source, *path);
    }
    static void TearDownTestSuite()
    {
        delete path;
        path = nullptr;
        delete folder;
        folder = nullptr;
        OleUninitialize();
    }

    void SetUp() override
    {
        ASSERT_NE(nullptr, path);
        ASSERT_EQ(0u, CodeOf([&] { store.LoadFile(*path); }));
        ASSERT_FALSE(store.IsEmpty());
    }

    // The document's image (read only).
    ComPtr<IWICBitmapSource> Image()
    {
        ComPtr<IWICBitmapSource> image;
        AttachNew(image, store.Compose(false, nullptr));
        return image;
    }

    // Every sample of the document's image is the pattern's pixel at from(x, y).
    template <class F>
    void ExpectSamples(const char* after, F from)
    {
        SCOPED_TRACE(after);
        const ComPtr<IWICBitmapSource> image = Image();
        ASSERT_NE(nullptr, image.Get());
        for (const auto& s : samples) {
            UINT x = 0, y = 0;
            from(s[0], s[1], x, y);
            EXPECT_EQ(PatternAt(x, y), PixelAt(image.Get(), s[0], s[1])) << s[0] << ", " << s[1];
        }
    }

    static TempDirectory* folder;
    static wstring* path;
    ImageStore store;
};

TempDirectory* LargeImageTest::folder = nullptr;
wstring* LargeImageTest::path = nullptr;

// Each effect in turn on the opened image (the first on the 24-bit image as opened, the others
// on the results), each checked by its size and its pixels where they are known.
TEST_F(LargeImageTest, EveryEffectSucceeds)
{
    const Size full(Side, Side);
    EXPECT_EQ(full, store.GetImageSize());
    ASSERT_EQ(0u, CodeOf([&] { store.RotateRight(); }));
    EXPECT_EQ(full, store.GetImageSize());
    ExpectSamples("right", [](UINT x, UINT y, UINT& sx, UINT& sy) { sx = y, sy = Side - 1 - x; });
    ASSERT_EQ(0u, CodeOf([&] { store.RotateLeft(); }));
    ExpectSamples("right, left", [](UINT x, UINT y, UINT& sx, UINT& sy) { sx = x, sy = y; });
    ASSERT_EQ(0u, CodeOf([&] { store.FlipHorizontal(); }));
    ExpectSamples("horizontal", [](UINT x, UINT y, UINT& sx, UINT& sy) { sx = Side - 1 - x, sy = y; });
    ASSERT_EQ(0u, CodeOf([&] { store.FlipVertical(); }));
    ExpectSamples("horizontal, vertical", [](UINT x, UINT y, UINT& sx, UINT& sy) {
        sx = Side - 1 - x, sy = Side - 1 - y;
    });
    ASSERT_EQ(0u, CodeOf([&] { store.FlipHorizontal(); }));
    ASSERT_EQ(0u, CodeOf([&] { store.FlipVertical(); }));
    ExpectSamples("both flips twice", [](UINT x, UINT y, UINT& sx, UINT& sy) { sx = x, sy = y; });

    // The black frame goes; nothing of the bottom-right colour fills a row or a column.
    ASSERT_EQ(0u, CodeOf([&] {
        store.Trim(false);
        store.Trim(true);
    }));
    EXPECT_EQ(Size(Side - 2, Side - 2), store.GetImageSize());
    EXPECT_EQ(PatternAt(1, 1), PixelAt(Image().Get(), 0, 0));
    EXPECT_EQ(PatternAt(Side - 2, Side - 2), PixelAt(Image().Get(), Side - 3, Side - 3));
    EXPECT_EQ(PatternAt(1235, 5679), PixelAt(Image().Get(), 1234, 5678));

    // Inside the white square (now at 999): the sharpening's sum of a uniform 255 lands just
    // below 255; the softening's of a uniform 254 is kept.
    ASSERT_EQ(0u, CodeOf([&] { store.Sharpen(); }));
    EXPECT_EQ(0xFFFEFEFEu, PixelAt(Image().Get(), 1500, 1500));
    EXPECT_EQ(Size(Side - 2, Side - 2), store.GetImageSize());
    ASSERT_EQ(0u, CodeOf([&] { store.Soften(); }));
    EXPECT_EQ(0xFFFEFEFEu, PixelAt(Image().Get(), 1500, 1500));

    const uint32_t before = PixelAt(Image().Get(), 5000, 3000);
    ASSERT_EQ(0u, CodeOf([&] { store.MakeGrayScale(); }));
    const uint32_t grey = (77 * ((before >> 16) & 0xFF) + 151 * ((before >> 8) & 0xFF) + 28 * (before & 0xFF)) >> 8;
    EXPECT_EQ(0xFF000000u | grey << 16 | grey << 8 | grey, PixelAt(Image().Get(), 5000, 3000));

    // The table is applied to each channel alike: greys stay grey, and none gets darker than
    // the near-white square was.
    ASSERT_EQ(0u, CodeOf([&] { store.EqualizeColors(); }));
    EXPECT_EQ(Size(Side - 2, Side - 2), store.GetImageSize());
    for (const auto& at : {std::make_pair(1500u, 1500u), std::make_pair(5000u, 3000u)}) {
        const uint32_t pixel = PixelAt(Image().Get(), at.first, at.second);
        EXPECT_EQ(pixel & 0xFF, (pixel >> 8) & 0xFF) << at.first;
        EXPECT_EQ(pixel & 0xFF, (pixel >> 16) & 0xFF) << at.first;
        EXPECT_EQ(0xFFu, pixel >> 24) << at.first;
    }
    EXPECT_GE(PixelAt(Image().Get(), 1500, 1500) & 0xFF, 0xFEu);
}

// Save, copy and print encode the whole image at 100 %; a zoom whose output would be over the
// limit is refused before anything is read or written, one that fits is written.
TEST_F(LargeImageTest, OutputsAtFullSizeAndZoomsOverTheLimitAreRefused)
{
    const wstring saved = *folder / L"saved.png";
    ASSERT_EQ(0u, CodeOf([&] { store.SaveFile(saved, GUID_ContainerFormatPng); }));
    {
        ImageStore back;
        ASSERT_EQ(0u, CodeOf([&] { back.LoadFile(saved); }));
        EXPECT_EQ(Size(Side, Side), back.GetImageSize());
        ComPtr<IWICBitmapSource> image;
        AttachNew(image, back.Compose(false, nullptr));
        for (const auto& s : samples) {
            EXPECT_EQ(PatternAt(s[0], s[1]), PixelAt(image.Get(), s[0], s[1])) << s[0] << ", " << s[1];
        }
    }
    DeleteFileW(saved.c_str());

    const DWORD sequence = GetClipboardSequenceNumber();
    ASSERT_EQ(0u, CodeOf([&] { store.CopyToClipboard(nullptr, nullptr); }));
    EXPECT_NE(sequence, GetClipboardSequenceNumber());
    ASSERT_TRUE(OpenClipboard(nullptr));
    HGLOBAL dib = GetClipboardData(CF_DIB);
    ASSERT_NE(nullptr, dib);
    const BITMAPINFOHEADER* header = static_cast<const BITMAPINFOHEADER*>(GlobalLock(dib));
    ASSERT_NE(nullptr, header);
    EXPECT_EQ(LONG(Side), header->biWidth);
    EXPECT_EQ(LONG(Side), header->biHeight < 0 ? -header->biHeight : header->biHeight);
    GlobalUnlock(dib);
    EmptyClipboard();
    CloseClipboard();

    XPS_RECT printed = {};
    ComPtr<IStream> print;
    ASSERT_EQ(0u, CodeOf([&] { AttachNew(print, store.EncodeForPrint(GUID_ContainerFormatPng, &printed)); }));
    ASSERT_NE(nullptr, print.Get());
    // In 1/96 inch at the file's resolution (96 dpi, as whole pixels per metre).
    const SizeF dpi = store.GetResolution();
    EXPECT_NEAR(Side * 96.0 / dpi.width, printed.width, 0.01);
    EXPECT_NEAR(Side * 96.0 / dpi.height, printed.height, 0.01);
    print.Reset();

    // Zoom index and crop, and whether the output fits: 110 % of the whole is 9011 pixels a
    // side, 200 % of a quarter is exactly the limit.
    const Rect quarter(0, 0, Side / 2, Side / 2);
    const Rect wider(0, 0, Side / 2 + 1, Side / 2);
    const struct {
        INT32 zoomIndex;
        const Rect* crop;
        bool fits;
        LONG side;
    } cases[] = {{9, nullptr, false, 0},    {14, nullptr, false, 0}, {12, &wider, false, 0},
                 {12, &quarter, true, 8192}, {7, nullptr, true, 7782}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "zoom " << store.zoomFactors[c.zoomIndex] << (c.crop ? ", cropped" : ""));
        store.zoomIndex = c.zoomIndex;
        const wstring file = *folder / L"zoomed.bmp";
        const DWORD before = GetClipboardSequenceNumber();
        const DWORD copied = CodeOf([&] { store.CopyToClipboard(nullptr, c.crop); });
        if (!c.fits) {
            EXPECT_EQ(ZoomedImageTooLarge, copied);
            EXPECT_EQ(before, GetClipboardSequenceNumber());  // the clipboard was not touched
            if (c.crop == nullptr) {
                EXPECT_EQ(ZoomedImageTooLarge, CodeOf([&] { store.SaveFile(file, GUID_ContainerFormatBmp); }));
                // Not even a temporary file was made.
                WIN32_FIND_DATAW found;
                HANDLE search = FindFirstFileW((folder->path + L"\\*.*").c_str(), &found);
                std::vector<std::wstring> names;
                if (search != INVALID_HANDLE_VALUE) {
                    do {
                        names.push_back(found.cFileName);
                    } while (FindNextFileW(search, &found));
                    FindClose(search);
                }
                EXPECT_EQ((std::vector<std::wstring>{L".", L"..", L"large.png"}), names);
            }
            continue;
        }
        EXPECT_EQ(0u, copied);
        ComPtr<IWICBitmapSource> composed;
        AttachNew(composed, store.Compose(true, c.crop));
        EXPECT_EQ(Size(c.side, c.side), SizeOf(composed.Get()));
    }
    store.zoomIndex = 8;
    // The document is as it was.
    EXPECT_EQ(Size(Side, Side), store.GetImageSize());
}

}  // namespace
