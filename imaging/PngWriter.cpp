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
// Pixels are read in bands of about this many bytes while their colours are counted.
const UINT BandBytes = 64 * 1024;
// An image of a palette or grey levels gets a strip for this many changes of colour, and at
// least one for this many bytes of rows (rows are filtered at the same cost, changes or not).
const uint64_t ChangesPerStrip = 40000;
const uint64_t BytesPerStrip = 1024 * 1024;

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

// What the file holds per pixel: grey levels, indices into a palette, or red, green and blue.
enum class Kind { Grey, Palette, Rgb };

// The distinct colours of an image in the order they are first seen, while there are no more
// than a palette holds; an index of each for the rows. Pixels are read as 0xRRGGBB.
class Colours {
public:
    static const UINT Most = 256;

    Colours() { std::fill(keys, keys + Slots, Empty); }

    bool TooMany() const { return tooMany; }
    UINT Count() const { return count; }
    // Where a pixel differs from the one before it (while there were no more than Most).
    uint64_t Changes() const { return changes; }
    uint32_t At(UINT i) const { return list[i]; }

    // Takes in rows of 24bppBGR pixels; gives up (TooMany) at the first colour past Most.
    void Scan(const BYTE* rows, UINT stride, UINT width, UINT height)
    {
        for (UINT y = 0; y < height && !tooMany; ++y) {
            const BYTE* p = rows + size_t(y) * stride;
            const BYTE* end = p + size_t(width) * 3;
            // Screens are mostly runs of one colour: only a change is looked up.
            for (; p != end; p += 3) {
                const uint32_t c = Pixel(p);
                if (c != last) {
                    last = c;
                    ++changes;
                    if (!Add(c)) {
                        tooMany = true;
                        break;
                    }
                }
            }
        }
    }

    // The index of a colour that was seen (0 for any other).
    BYTE IndexOf(uint32_t c) const
    {
        UINT slot = Slot(c);
        while (keys[slot] != c && keys[slot] != Empty) {
            slot = (slot + 1) & (Slots - 1);
        }
        return index[slot];
    }

    static uint32_t Pixel(const BYTE* bgr) { return uint32_t(bgr[0]) | uint32_t(bgr[1]) << 8 | uint32_t(bgr[2]) << 16; }

private:
    // Four slots per colour keep the probes short; no pixel is ever Empty (24 bits).
    static const UINT Slots = 4 * Most;
    static const uint32_t Empty = 0xFFFFFFFFu;

    static UINT Slot(uint32_t c) { return (c * 2654435761u) >> 22; }

    bool Add(uint32_t c)
    {
        UINT slot = Slot(c);
        while (keys[slot] != Empty) {
            if (keys[slot] == c) {
                return true;
            }
            slot = (slot + 1) & (Slots - 1);
        }
        if (count == Most) {
            return false;
        }
        keys[slot] = c;
        index[slot] = BYTE(count);
        list[count++] = c;
        return true;
    }

    uint32_t keys[Slots];
    BYTE index[Slots];
    uint32_t list[Most];
    UINT count = 0;
    uint32_t last = Empty;
    uint64_t changes = 0;
    bool tooMany = false;
};

// One strip of rows: filtered, compressed and checked on a thread of its own.
// The pixels the strips read: the threads are started while the pixels are still being
// read (starting a thread costs about as much as reading a screen), and wait for ready.
struct SharedPixels {
    const BYTE* data = nullptr;
    UINT stride = 0;
    Event ready;
    // Written before ready is set, read after it.
    bool cancelled = false;
    Kind kind = Kind::Rgb;
    UINT depth = 8;  // bits per sample
    const Colours* colours = nullptr;  // for a palette
    UINT height = 0;
    UINT pieces = 1;  // strips that have rows; the others are left empty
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
    Strip(const SharedPixels& shared, UINT width, UINT number) : shared(shared), width(width), number(number) {}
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
        if (number >= shared.pieces) {
            return;
        }
        firstRow = UINT(uint64_t(shared.height) * number / shared.pieces);
        endRow = UINT(uint64_t(shared.height) * (number + 1) / shared.pieces);
        try {
            // The rows just before the strip are filtered again (as the strip before filters
            // them) for the compressor to search: repeats across the cut still pack.
            const size_t rowBytes = RowBytes() + 1;
            const UINT before = UINT(std::min<uint64_t>(firstRow, (Deflate::Reach + rowBytes - 1) / rowBytes));
            firstRow -= before;
            Filter();
            const size_t history = before * rowBytes;
            const BYTE* own = filtered.data() + history;
            filteredSize = filtered.size() - history;
            Deflate::CompressPiece(own, filteredSize, history, number + 1 == shared.pieces, compressed);
            adler = Deflate::Adler32(1, own, filteredSize);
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
    size_t RowBytes() const
    {
        return shared.kind == Kind::Rgb ? size_t(width) * 3 : (size_t(width) * shared.depth + 7) / 8;
    }

    // Row y as the file holds it: RGB order, or samples of depth bits packed from the top bit.
    void Row(UINT y, BYTE* out) const
    {
        const BYTE* bgr = shared.data + size_t(y) * shared.stride;
        switch (shared.kind) {
        case Kind::Rgb:
            for (UINT x = 0; x < width; ++x) {
                out[3 * x] = bgr[3 * x + 2];
                out[3 * x + 1] = bgr[3 * x + 1];
                out[3 * x + 2] = bgr[3 * x];
            }
            break;
        case Kind::Grey: {
            const UINT shift = 8 - shared.depth;
            Pack(bgr, out, [shift](const BYTE* p) { return UINT(p[0] >> shift); });
            break;
        }
        case Kind::Palette: {
            const Colours& colours = *shared.colours;
            uint32_t last = Colours::Pixel(bgr);
            UINT index = colours.IndexOf(last);
            Pack(bgr, out, [&](const BYTE* p) {
                const uint32_t c = Colours::Pixel(p);
                if (c != last) {
                    last = c;
                    index = colours.IndexOf(c);
                }
                return index;
            });
            break;
        }
        }
    }

    template <class Sample>
    void Pack(const BYTE* bgr, BYTE* out, Sample sample) const
    {
        const UINT depth = shared.depth;
        if (depth == 8) {
            for (UINT x = 0; x < width; ++x) {
                out[x] = BYTE(sample(bgr + 3 * x));
            }
            return;
        }
        const UINT perByte = 8 / depth;
        UINT byte = 0, held = 0;
        for (UINT x = 0; x < width; ++x) {
            byte = (byte << depth) | sample(bgr + 3 * x);
            if (++held == perByte) {
                *out++ = BYTE(byte);
                byte = 0;
                held = 0;
            }
        }
        if (held != 0) {
            *out = BYTE(byte << (depth * (perByte - held)));
        }
    }

    void Filter()
    {
        switch (shared.kind) {
        case Kind::Rgb:
            FilterRows<3>(true);
            break;
        case Kind::Grey:
            FilterRows<1>(shared.depth == 8);
            break;
        case Kind::Palette:
            FilterRows<1>(false);
            break;
        }
    }

    // Step: bytes per pixel, the distance to the left neighbour. Indices and samples packed
    // below a byte are not amounts whose differences are small: their rows are left unfiltered.
    template <size_t Step>
    void FilterRows(bool adaptive)
    {
        const size_t rowBytes = RowBytes();
        filtered.resize((rowBytes + 1) * (endRow - firstRow));
        BYTE* out = filtered.data();
        if (!adaptive) {
            for (UINT y = firstRow; y < endRow; ++y) {
                *out++ = 0;
                Row(y, out);
                out += rowBytes;
            }
            return;
        }
        std::vector<BYTE> previous(rowBytes, 0), current(rowBytes);
        if (firstRow > 0) {
            Row(firstRow - 1, previous.data());
        }
        for (UINT y = firstRow; y < endRow; ++y) {
            Row(y, current.data());
            const int best = ChooseFilter<Step>(current.data(), previous.data(), rowBytes);
            *out++ = BYTE(best);
            ApplyFilter<Step>(best, current.data(), previous.data(), rowBytes, out);
            out += rowBytes;
            previous.swap(current);
        }
    }

    // The filter whose bytes, read as signed differences, have the smallest sum: the smaller
    // they are, the better they pack. The first pixel has no left neighbour (nor its upper one).
    template <size_t Step>
    static int ChooseFilter(const BYTE* x, const BYTE* b, size_t size)
    {
        uint32_t none = 0, sub = 0, up = 0, average = 0, paeth = 0;
        const size_t first = std::min<size_t>(size, Step);
        for (size_t i = 0; i < first; ++i) {
            none += magnitude.of[x[i]];
            sub += magnitude.of[x[i]];
            up += magnitude.of[BYTE(x[i] - b[i])];
            average += magnitude.of[BYTE(x[i] - (b[i] >> 1))];
            paeth += magnitude.of[BYTE(x[i] - b[i])];
        }
        for (size_t i = first; i < size; ++i) {
            const int a = x[i - Step], c = b[i - Step];
            none += magnitude.of[x[i]];
            sub += magnitude.of[BYTE(x[i] - a)];
            up += magnitude.of[BYTE(x[i] - b[i])];
            average += magnitude.of[BYTE(x[i] - ((a + b[i]) >> 1))];
            paeth += magnitude.of[BYTE(x[i] - Paeth(a, b[i], c))];
        }
        const uint32_t sums[5] = {none, sub, up, average, paeth};
        return int(std::min_element(sums, sums + 5) - sums);
    }

    template <size_t Step>
    static void ApplyFilter(int filter, const BYTE* x, const BYTE* b, size_t size, BYTE* out)
    {
        const size_t first = std::min<size_t>(size, Step);
        switch (filter) {
        case 0:
            std::copy(x, x + size, out);
            break;
        case 1:
            std::copy(x, x + first, out);
            for (size_t i = first; i < size; ++i) {
                out[i] = BYTE(x[i] - x[i - Step]);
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
                out[i] = BYTE(x[i] - ((x[i - Step] + b[i]) >> 1));
            }
            break;
        default:
            for (size_t i = 0; i < first; ++i) {
                out[i] = BYTE(x[i] - b[i]);
            }
            for (size_t i = first; i < size; ++i) {
                out[i] = BYTE(x[i] - Paeth(x[i - Step], b[i], b[i - Step]));
            }
            break;
        }
    }

    const SharedPixels& shared;
    UINT width;
    UINT number;  // of the strip, from 0
    UINT firstRow = 0;
    UINT endRow = 0;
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

// The smallest depth of 1, 2, 4 or 8 bits whose indices reach count colours.
UINT PaletteDepth(UINT count)
{
    return count <= 2 ? 1 : count <= 4 ? 2 : count <= 16 ? 4 : 8;
}

// The smallest depth whose grey levels hold every one of these exactly (a level at depth d
// is a multiple of 255 / (2^d - 1)), 0 when one is not grey.
UINT GreyDepth(const Colours& colours)
{
    UINT depth = 1;
    for (UINT i = 0; i < colours.Count(); ++i) {
        const uint32_t c = colours.At(i);
        const UINT level = c & 0xFF;
        if (((c >> 8) & 0xFF) != level || (c >> 16) != level) {
            return 0;
        }
        while (level % (255 / ((1u << depth) - 1)) != 0) {
            depth *= 2;
        }
    }
    return depth;
}

// Grey when every pixel is grey, a palette when it has a smaller depth than the grey levels
// need or some pixel is not grey, RGB past the palette's 256 colours.
void ChooseKind(const Colours& colours, SharedPixels& shared)
{
    if (colours.TooMany()) {
        shared.kind = Kind::Rgb;
        shared.depth = 8;
        return;
    }
    const UINT grey = GreyDepth(colours);
    const UINT palette = PaletteDepth(colours.Count());
    if (grey != 0 && grey <= palette) {
        shared.kind = Kind::Grey;
        shared.depth = grey;
    } else {
        shared.kind = Kind::Palette;
        shared.depth = palette;
        shared.colours = &colours;
    }
}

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
    std::unique_ptr<Colours> colours(CheckAlloc(new (std::nothrow) Colours));
    SharedPixels shared;
    shared.data = pixels.get();
    shared.stride = stride;
    shared.ready.create();
    shared.height = height;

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
            jobs.emplace_back(CheckAlloc(new (std::nothrow) Strip(shared, width, i)));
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
        // Read in bands that stay in the cache while their colours are counted; once there
        // are too many for a palette, the rest in one piece.
        const UINT bandRows = std::max<UINT>(1, BandBytes / stride);
        for (UINT y = 0; y < height;) {
            const UINT rows = colours->TooMany() ? height - y : std::min(bandRows, height - y);
            const WICRect band = {0, INT(y), INT(width), INT(rows)};
            BYTE* at = pixels.get() + size_t(y) * stride;
            CheckHr(source->CopyPixels(&band, stride, stride * rows, at));
            colours->Scan(at, stride, width, rows);
            y += rows;
        }
        ChooseKind(*colours, shared);
        // Few changes of colour pack fast, and every cut costs a block's code tables: such
        // an image is cut into fewer strips.
        const uint64_t rowBytes = (uint64_t(width) * shared.depth + 7) / 8 + 1;
        const uint64_t cuts = std::max(colours->Changes() / ChangesPerStrip, rowBytes * height / BytesPerStrip);
        shared.pieces = shared.kind == Kind::Rgb ? strips : UINT(std::max<uint64_t>(1, std::min<uint64_t>(strips, cuts)));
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
    jobs.resize(shared.pieces);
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
        header[8] = BYTE(shared.depth);  // bits per sample
        header[9] = shared.kind == Kind::Grey ? 0 : shared.kind == Kind::Palette ? 3 : 2;
        file.Chunk("IHDR", header, sizeof header);
        if (shared.kind == Kind::Palette) {
            BYTE palette[3 * Colours::Most];
            for (UINT i = 0; i < colours->Count(); ++i) {
                const uint32_t c = colours->At(i);
                palette[3 * i] = BYTE(c >> 16);
                palette[3 * i + 1] = BYTE(c >> 8);
                palette[3 * i + 2] = BYTE(c);
            }
            file.Chunk("PLTE", palette, 3 * size_t(colours->Count()));
        }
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
