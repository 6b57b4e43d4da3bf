#include "imaging/PngWriter.h"
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>
#include "foundation/Allocator.h"
#include "foundation/Check.h"
#include "foundation/Crc32.h"
#include "foundation/Event.h"
#include "foundation/SafeThread.h"
#include "imaging/Deflate.h"
#include "imaging/WIC.h"

namespace PngWriter {

namespace {

// A strip is worth a thread of its own from this many bytes of filtered rows on.
const size_t MinimumStripBytes = 128 * 1024;

struct PixelBufferFree {
    void operator()(BYTE* buffer) const { processAllocator.free(buffer); }
};

// The neighbour nearest to a + b - c, preferring a, then b. Written as selections, which the
// compiler turns into conditional moves: on noisy rows a branch would guess wrong half the time.
inline int Paeth(int a, int b, int c)
{
    const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
    const int nearer = pb <= pc ? b : c;
    const int distance = pb <= pc ? pb : pc;
    return pa <= distance ? a : nearer;
}

// A byte read as a signed difference, without its sign.
struct Magnitudes {
    BYTE of[256];
    Magnitudes()
    {
        for (int v = 0; v < 256; ++v) {
            of[v] = BYTE(v < 128 ? v : 256 - v);
        }
    }
};
const Magnitudes magnitude;

// One strip of rows: filtered, compressed and checked on a thread of its own.
// The pixels the strips read: the threads are started while the pixels are still being
// read (starting a thread costs about as much as reading a screen), and wait for ready.
struct SharedPixels {
    const BYTE* data = nullptr;
    UINT stride = 0;
    Event ready;
    bool cancelled = false;  // written before ready is set, read after it
};

// Sets ready on every path, as cancelled unless the pixels were read: no thread is left
// waiting.
class ReadyOnExit {
public:
    explicit ReadyOnExit(SharedPixels& shared) : shared(shared) {}
    ReadyOnExit(const ReadyOnExit&) = delete;
    ReadyOnExit& operator=(const ReadyOnExit&) = delete;
    ~ReadyOnExit()
    {
        if (!read) {
            shared.cancelled = true;
        }
        shared.ready.set();
    }
    void Read()
    {
        read = true;
        shared.ready.set();
    }

private:
    SharedPixels& shared;
    bool read = false;
};

class Strip : public SafeThread {
public:
    Strip(const SharedPixels& shared, UINT width, UINT firstRow, UINT endRow, bool last)
        : shared(shared), width(width), firstRow(firstRow), endRow(endRow), last(last) {}
    ~Strip() override { stop(); }

    DWORD run(UINT_PTR) override
    {
        shared.ready.wait(INFINITE);
        if (!shared.cancelled) {
            Work();
        }
        return 0;
    }

    void Work()
    {
        try {
            Filter();
            Deflate::CompressPiece(filtered.data(), filtered.size(), last, compressed);
            adler = Deflate::Adler32(1, filtered.data(), filtered.size());
            filteredSize = filtered.size();
            std::vector<BYTE>().swap(filtered);
            static const BYTE type[4] = {'I', 'D', 'A', 'T'};
            crc = Crc32(Crc32(0, type, 4), compressed.data(), compressed.size());
        } catch (...) {
            failed = true;
        }
    }

    std::vector<BYTE> compressed;
    DWORD crc = 0;  // of the strip's IDAT chunk
    DWORD adler = 1;
    size_t filteredSize = 0;
    bool failed = false;

private:
    // Row y in RGB order.
    void Row(UINT y, BYTE* rgb) const
    {
        const BYTE* bgr = shared.data + size_t(y) * shared.stride;
        for (UINT x = 0; x < width; ++x) {
            rgb[3 * x] = bgr[3 * x + 2];
            rgb[3 * x + 1] = bgr[3 * x + 1];
            rgb[3 * x + 2] = bgr[3 * x];
        }
    }

    void Filter()
    {
        const size_t rowBytes = size_t(width) * 3;
        filtered.resize((rowBytes + 1) * (endRow - firstRow));
        std::vector<BYTE> previous(rowBytes, 0), current(rowBytes);
        if (firstRow > 0) {
            Row(firstRow - 1, previous.data());
        }
        BYTE* out = filtered.data();
        for (UINT y = firstRow; y < endRow; ++y) {
            Row(y, current.data());
            const int best = ChooseFilter(current.data(), previous.data(), rowBytes);
            *out++ = BYTE(best);
            ApplyFilter(best, current.data(), previous.data(), rowBytes, out);
            out += rowBytes;
            previous.swap(current);
        }
    }

    // The filter whose bytes, read as signed differences, have the smallest sum: the smaller
    // they are, the better they pack. The first pixel has no left neighbour (nor its upper one).
    static int ChooseFilter(const BYTE* x, const BYTE* b, size_t size)
    {
        uint32_t none = 0, sub = 0, up = 0, average = 0, paeth = 0;
        const size_t first = std::min<size_t>(size, 3);
        for (size_t i = 0; i < first; ++i) {
            none += magnitude.of[x[i]];
            sub += magnitude.of[x[i]];
            up += magnitude.of[BYTE(x[i] - b[i])];
            average += magnitude.of[BYTE(x[i] - (b[i] >> 1))];
            paeth += magnitude.of[BYTE(x[i] - b[i])];
        }
        for (size_t i = first; i < size; ++i) {
            const int a = x[i - 3], c = b[i - 3];
            none += magnitude.of[x[i]];
            sub += magnitude.of[BYTE(x[i] - a)];
            up += magnitude.of[BYTE(x[i] - b[i])];
            average += magnitude.of[BYTE(x[i] - ((a + b[i]) >> 1))];
            paeth += magnitude.of[BYTE(x[i] - Paeth(a, b[i], c))];
        }
        const uint32_t sums[5] = {none, sub, up, average, paeth};
        return int(std::min_element(sums, sums + 5) - sums);
    }

    static void ApplyFilter(int filter, const BYTE* x, const BYTE* b, size_t size, BYTE* out)
    {
        const size_t first = std::min<size_t>(size, 3);
        switch (filter) {
        case 0:
            std::copy(x, x + size, out);
            break;
        case 1:
            std::copy(x, x + first, out);
            for (size_t i = first; i < size; ++i) {
                out[i] = BYTE(x[i] - x[i - 3]);
            }
            break;
        case 2:
            for (size_t i = 0; i < size; ++i) {
                out[i] = BYTE(x[i] - b[i]);
            }
            break;
        case 3:
            for (size_t i = 0; i < first; ++i) {
                out[i] = BYTE(x[i] - (b[i] >> 1));
            }
            for (size_t i = first; i < size; ++i) {
                out[i] = BYTE(x[i] - ((x[i - 3] + b[i]) >> 1));
            }
            break;
        default:
            for (size_t i = 0; i < first; ++i) {
                out[i] = BYTE(x[i] - b[i]);
            }
            for (size_t i = first; i < size; ++i) {
                out[i] = BYTE(x[i] - Paeth(x[i - 3], b[i], b[i - 3]));
            }
            break;
        }
    }

    const SharedPixels& shared;
    UINT width;
    UINT firstRow;
    UINT endRow;
    bool last;
    std::vector<BYTE> filtered;
};

void Put32(BYTE* out, DWORD value)
{
    out[0] = BYTE(value >> 24);
    out[1] = BYTE(value >> 16);
    out[2] = BYTE(value >> 8);
    out[3] = BYTE(value);
}

// The file is put together in memory and handed to the stream in one write: a memory stream
// would otherwise grow (and copy itself) once for every piece.
class ChunkBuffer {
public:
    explicit ChunkBuffer(size_t expected) { bytes.reserve(expected); }

    void Raw(const BYTE* data, size_t size) { bytes.insert(bytes.end(), data, data + size); }
    // A chunk whose CRC is known (computed over its type and data), or 0 to compute it here.
    void Chunk(const char* type, const BYTE* data, size_t size, bool crcKnown = false, DWORD crc = 0)
    {
        CheckArg(size <= 0x7FFFFFFF);
        BYTE head[8];
        Put32(head, DWORD(size));
        for (int i = 0; i < 4; ++i) {
            head[4 + i] = BYTE(type[i]);
        }
        if (!crcKnown) {
            crc = Crc32(Crc32(0, head + 4, 4), data, size);
        }
        BYTE tail[4];
        Put32(tail, crc);
        Raw(head, 8);
        Raw(data, size);
        Raw(tail, 4);
    }
    void WriteTo(IStream* stream) const
    {
        const BYTE* data = bytes.data();
        size_t size = bytes.size();
        while (size > 0) {
            const ULONG take = ULONG(std::min<size_t>(size, 1u << 30));
            ULONG written = 0;
            CheckHr(stream->Write(data, take, &written));
            if (written != take) {
                throw Exception(static_cast<DWORD>(STG_E_MEDIUMFULL));
            }
            data += take;
            size -= take;
        }
    }

private:
    std::vector<BYTE> bytes;
};

}  // namespace

void Write(IWICBitmapSource* source, IStream* stream, UINT wanted)
{
    CheckArg(source != nullptr && stream != nullptr);
    WICPixelFormatGUID format;
    CheckHr(source->GetPixelFormat(&format));
    CheckArg(IsEqualGUID(format, GUID_WICPixelFormat24bppBGR));
    UINT width = 0, height = 0;
    CheckHr(source->GetSize(&width, &height));
    CheckArg(width != 0 && height != 0 && width <= 0x7FFFFFFF && height <= 0x7FFFFFFF);
    double dpiX = 0, dpiY = 0;
    CheckHr(source->GetResolution(&dpiX, &dpiY));

    const UINT stride = WIC::GetStride(width, 24);
    const UINT bytes = WIC::GetBufferSize(stride, height);
    std::unique_ptr<BYTE, PixelBufferFree> pixels(static_cast<BYTE*>(processAllocator.allocate(bytes, false)));
    SharedPixels shared;
    shared.data = pixels.get();
    shared.stride = stride;
    shared.ready.create();

    UINT strips = std::min(wanted, MaximumStrips);
    if (strips == 0) {
        SYSTEM_INFO system = {};
        GetSystemInfo(&system);
        const uint64_t total = (uint64_t(width) * 3 + 1) * height;
        strips = UINT(std::min<uint64_t>({uint64_t(system.dwNumberOfProcessors), MaximumStrips, total / MinimumStripBytes}));
    }
    strips = std::max<UINT>(1, std::min<UINT>(strips, height));
    std::vector<std::unique_ptr<Strip>> jobs;
    try {
        // Room for every strip first: a vector that grows could fail while it holds a strip
        // that nothing owns yet.
        jobs.reserve(strips);
        for (UINT i = 0; i < strips; ++i) {
            const UINT first = UINT(uint64_t(height) * i / strips);
            const UINT end = UINT(uint64_t(height) * (i + 1) / strips);
            jobs.emplace_back(CheckAlloc(new (std::nothrow) Strip(shared, width, first, end, i + 1 == strips)));
        }
        ReadyOnExit release(shared);
        // The first strip is this thread's own; a thread that cannot start leaves its strip
        // to this thread too.
        std::vector<Strip*> here = {jobs[0].get()};
        for (UINT i = 1; i < strips; ++i) {
            if (!jobs[i]->start(0)) {
                here.push_back(jobs[i].get());
            }
        }
        CheckHr(source->CopyPixels(nullptr, stride, bytes, pixels.get()));
        release.Read();
        for (Strip* strip : here) {
            strip->Work();
        }
        for (UINT i = 1; i < strips; ++i) {
            if (jobs[i]->threadHandle() != nullptr) {
                WaitForSingleObject(jobs[i]->threadHandle(), INFINITE);
            }
        }
    } catch (const std::bad_alloc&) {
        throw Exception(ERROR_NOT_ENOUGH_MEMORY);
    }
    pixels.reset();
    DWORD adler = 1;
    for (const auto& job : jobs) {
        if (job->failed) {
            throw Exception(ERROR_NOT_ENOUGH_MEMORY);
        }
        adler = Deflate::Adler32Join(adler, job->adler, job->filteredSize);
    }

    size_t expected = 128;
    for (const auto& job : jobs) {
        expected += job->compressed.size() + 12;
    }
    try {
        ChunkBuffer file(expected);
        static const BYTE signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        file.Raw(signature, sizeof signature);
        BYTE header[13] = {};
        Put32(header, width);
        Put32(header + 4, height);
        header[8] = 8;  // bits per sample
        header[9] = 2;  // RGB
        file.Chunk("IHDR", header, sizeof header);
        if (dpiX > 0 && dpiY > 0) {
            // Pixels per metre, rounded, as the platform's encoder writes them.
            BYTE physical[9];
            Put32(physical, DWORD(dpiX / 0.0254 + 0.5));
            Put32(physical + 4, DWORD(dpiY / 0.0254 + 0.5));
            physical[8] = 1;  // the unit is the metre
            file.Chunk("pHYs", physical, sizeof physical);
        }
        // The zlib header (deflate, 32 KiB window, default level), each strip, then the checksum
        // of all the filtered rows.
        static const BYTE zlibHeader[2] = {0x78, 0x9C};
        file.Chunk("IDAT", zlibHeader, sizeof zlibHeader);
        for (auto& job : jobs) {
            file.Chunk("IDAT", job->compressed.data(), job->compressed.size(), true, job->crc);
            std::vector<BYTE>().swap(job->compressed);
        }
        BYTE check[4];
        Put32(check, adler);
        file.Chunk("IDAT", check, sizeof check);
        file.Chunk("IEND", nullptr, 0);
        file.WriteTo(stream);
    } catch (const std::bad_alloc&) {
        throw Exception(ERROR_NOT_ENOUGH_MEMORY);
    }
}

}  // namespace PngWriter
