// The program's own PNG writer and its compressor: every image read back by the platform's
// decoder is the image written, however the rows are cut into strips, and the file stays as
// small as the usual compressor makes it.
#include <gtest/gtest.h>
#include <wrl/client.h>

#include <cstdint>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "imaging/ComAttach.h"
#include "imaging/Deflate.h"
#include "imaging/PngWriter.h"
#include "imaging/WicCodec.h"
#include "ImageTestSupport.h"

using Microsoft::WRL::ComPtr;
using namespace imagetest;

namespace {

struct Written {
    Image image;
    double dpiX = 0, dpiY = 0;
    ULONGLONG bytes = 0;
    std::vector<BYTE> file;
};

uint32_t BigEndian32(const BYTE* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// The file's chunks in order: type and data.
std::vector<std::pair<std::string, std::vector<BYTE>>> Chunks(const std::vector<BYTE>& file)
{
    std::vector<std::pair<std::string, std::vector<BYTE>>> chunks;
    for (size_t at = 8; at + 12 <= file.size();) {
        const uint32_t length = BigEndian32(&file[at]);
        if (at + 12 + length > file.size()) {
            ADD_FAILURE() << "a chunk runs past the end of the file at " << at;
            break;
        }
        chunks.emplace_back(std::string(reinterpret_cast<const char*>(&file[at + 4]), 4),
                            std::vector<BYTE>(file.begin() + at + 8, file.begin() + at + 8 + length));
        at += 12 + length;
    }
    return chunks;
}

// Writes the image (as 24-bit BGR) with the given strip count and reads it back.
Written RoundTrip(const Image& image, UINT strips, double dpi = 96.0)
{
    ComPtr<IWICBitmap> bitmap;
    AttachNew(bitmap, ToBitmap(image, dpi, dpi));
    ComPtr<IWICFormatConverter> bgr;
    AttachNew(bgr, WIC::CreateFormatConverter(bitmap.Get(), GUID_WICPixelFormat24bppBGR));
    ComPtr<IStream> stream;
    EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
    PngWriter::Write(bgr.Get(), stream.Get(), strips);
    Written result;
    STATSTG stat = {};
    stream->Stat(&stat, STATFLAG_NONAME);
    result.bytes = stat.cbSize.QuadPart;
    result.file.resize(size_t(result.bytes));
    LARGE_INTEGER start = {};
    stream->Seek(start, STREAM_SEEK_SET, nullptr);
    ULONG read = 0;
    EXPECT_EQ(stream->Read(result.file.data(), ULONG(result.file.size()), &read), S_OK);
    EXPECT_EQ(read, result.file.size());
    WIC::BitmapDecoder decoder;
    decoder.InitializeFromStream(stream.Get());
    ComPtr<IWICBitmapFrameDecode> frame;
    AttachNew(frame, decoder.GetFrame(0));
    result.image = FromSource(frame.Get());
    Resolution(frame.Get(), result.dpiX, result.dpiY);
    return result;
}

Image Opaque(Image image)
{
    for (auto& p : image.pixels) {
        p |= 0xFF000000u;
    }
    return image;
}

// Smooth colours, as photographs and gradients have: every row filter has its turn.
Image Smooth(UINT width, UINT height)
{
    Image image = MakeImage(width, height);
    for (UINT y = 0; y < height; ++y) {
        for (UINT x = 0; x < width; ++x) {
            image.at(x, y) = Bgra(BYTE(x * 255 / width), BYTE(128 + 100 * std::sin(x * 0.05 + y * 0.03)),
                                  BYTE((x + 2 * y) / 3));
        }
    }
    return image;
}

// A small tile repeated, with a few changed pixels: long and short back references.
Image Tiled(UINT width, UINT height)
{
    const Image tile = NoiseImage(7, 5, 11, true);
    Image image = MakeImage(width, height);
    for (UINT y = 0; y < height; ++y) {
        for (UINT x = 0; x < width; ++x) {
            image.at(x, y) = (x * 31 + y * 17) % 997 == 0 ? 0xFF123456u : tile.at(x % 7, y % 5);
        }
    }
    return image;
}

TEST(PngWriter, ImagesReadBackUnchangedHoweverTheRowsAreCut)
{
    const struct {
        const char* name;
        Image image;
    } cases[] = {
        {"one pixel", MakeImage(1, 1, 0xFF80C040)},
        {"noise, stored blocks", NoiseImage(97, 61, 3, true)},
        {"one colour, long matches over many blocks", MakeImage(640, 480, 0xFF2060A0)},
        {"smooth", Smooth(300, 200)},
        {"repeated tile", Tiled(800, 600)},
        {"one column", Opaque(NoiseImage(1, 400, 5))},
        {"two wide rows", Smooth(3000, 2)},
        {"screen-sized noise", NoiseImage(1024, 768, 9, true)},
    };
    for (const auto& c : cases) {
        for (UINT strips : {1u, 3u, 0u}) {
            SCOPED_TRACE(testing::Message() << c.name << ", strips " << strips);
            const Written back = RoundTrip(c.image, strips);
            ASSERT_EQ(back.image.width, c.image.width);
            ASSERT_EQ(back.image.height, c.image.height);
            EXPECT_TRUE(back.image.pixels == c.image.pixels);
        }
    }
}

// The file packs as tight as the usual compressor's: a flat image to almost nothing, noise
// to no more than its pixels and a little.
TEST(PngWriter, FilesAreSmall)
{
    EXPECT_LT(RoundTrip(MakeImage(640, 480, 0xFF2060A0), 0).bytes, 4000u);
    EXPECT_LT(RoundTrip(NoiseImage(512, 512, 4, true), 0).bytes, 512u * 512 * 3 * 101 / 100);
}

// Rows that repeat across the cuts between strips pack as they would in one piece: a strip
// reaches back into the rows before it. Here a band of 40 rows of noise (24 KB, within reach)
// repeats down the image; each strip starting afresh would send the band again as it is.
TEST(PngWriter, RepeatsAcrossTheCutsBetweenStripsStillPack)
{
    const Image band = NoiseImage(200, 40, 6, true);
    Image image = MakeImage(200, 960);
    for (UINT y = 0; y < image.height; ++y) {
        for (UINT x = 0; x < image.width; ++x) {
            image.at(x, y) = band.at(x, y % band.height);
        }
    }
    const Written whole = RoundTrip(image, 1);
    const Written cut = RoundTrip(image, 8);
    EXPECT_TRUE(cut.image.pixels == image.pixels);
    EXPECT_LT(whole.bytes, 200u * 40 * 3 * 3 / 2);
    EXPECT_LT(cut.bytes, whole.bytes + 1000) << "one piece " << whole.bytes;
}

// Pixels per metre, rounded to the nearest whole number as the platform's encoder writes them:
// one pixel per metre off is a different resolution to the programs that read the file.
TEST(PngWriter, ResolutionIsWrittenAsThePlatformsEncoderWritesIt)
{
    const struct {
        double dpi;
        uint32_t perMetre;
    } cases[] = {{96.0, 3780}, {72.0, 2835}, {120.0, 4724}, {144.0, 5669}, {300.0, 11811}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dpi << " dpi");
        const Written back = RoundTrip(MakeImage(4, 3, 0xFF000000), 1, c.dpi);
        bool found = false;
        for (const auto& chunk : Chunks(back.file)) {
            if (chunk.first == "pHYs") {
                ASSERT_EQ(chunk.second.size(), 9u);
                EXPECT_EQ(BigEndian32(&chunk.second[0]), c.perMetre);
                EXPECT_EQ(BigEndian32(&chunk.second[4]), c.perMetre);
                EXPECT_EQ(chunk.second[8], 1);  // the metre
                found = true;
            }
        }
        EXPECT_TRUE(found);
        // And the platform's decoder reads back the resolution asked for.
        EXPECT_NEAR(back.dpiX, c.dpi, 0.02);
        EXPECT_NEAR(back.dpiY, c.dpi, 0.02);
    }
}

// A strip count asked for is cut to the most the writer takes (and to the rows there are):
// each strip is an IDAT chunk of its own, beside the zlib header's and the checksum's.
TEST(PngWriter, AskedStripCountsAreCappedAtTheMaximum)
{
    const struct {
        UINT rows;
        UINT asked;
        size_t strips;
    } cases[] = {{300, 1000, PngWriter::MaximumStrips}, {300, 0xFFFFFFFFu, PngWriter::MaximumStrips},
                 {40, 1000, 40}, {300, 5, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << " rows, " << c.asked << " strips asked");
        const Image image = NoiseImage(16, c.rows, 2, true);
        const Written back = RoundTrip(image, c.asked);
        size_t idat = 0;
        for (const auto& chunk : Chunks(back.file)) {
            idat += chunk.first == "IDAT";
        }
        EXPECT_EQ(idat, c.strips + 2);
        EXPECT_TRUE(back.image.pixels == image.pixels);
    }
}

TEST(PngWriter, OnlyTwentyFourBitSourcesAreTaken)
{
    ComPtr<IWICBitmap> bitmap;
    AttachNew(bitmap, ToBitmap(MakeImage(4, 4)));
    ComPtr<IStream> stream;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
    EXPECT_EQ(CodeOf([&] { PngWriter::Write(bitmap.Get(), stream.Get()); }), DWORD(ERROR_INVALID_PARAMETER));
}

// The strips' threads start while the pixels are read; a read that fails ends them all and
// raises the reader's code.
TEST(PngWriter, AFailedReadRaisesItsCode)
{
    FailingSource failing(2000, 300);
    ComPtr<IStream> stream;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
    for (UINT strips : {1u, 0u}) {
        EXPECT_EQ(CodeOf([&] { PngWriter::Write(&failing, stream.Get(), strips); }), DWORD(E_ACCESSDENIED));
    }
    EXPECT_EQ(failing.refs, 1u);
}

// Every pixel drawn from the colours, by a fixed random choice; the colours themselves each
// appear at least once (the first pixels).
Image FromColours(UINT width, UINT height, const std::vector<uint32_t>& colours, uint32_t seed = 1)
{
    Image image = MakeImage(width, height);
    uint32_t state = seed;
    for (size_t i = 0; i < image.pixels.size(); ++i) {
        state = state * 1664525u + 1013904223u;
        image.pixels[i] = 0xFF000000u | colours[i < colours.size() ? i : (state >> 8) % colours.size()];
    }
    return image;
}

// n colours that are not grey, all different.
std::vector<uint32_t> Colourful(UINT n)
{
    std::vector<uint32_t> colours;
    for (UINT i = 0; i < n; ++i) {
        colours.push_back(Bgra(BYTE(i * 7), BYTE(255 - i), BYTE(i % 3 == 0 ? 200 : 40)) & 0xFFFFFF);
    }
    return colours;
}

std::vector<uint32_t> Greys(std::vector<BYTE> levels)
{
    std::vector<uint32_t> colours;
    for (BYTE level : levels) {
        colours.push_back(Bgra(level, level, level) & 0xFFFFFF);
    }
    return colours;
}

// Levels 0, 255 / (2^depth - 1), ..., 255.
std::vector<BYTE> Levels(UINT depth)
{
    std::vector<BYTE> levels;
    const UINT step = 255 / ((1u << depth) - 1);
    for (UINT v = 0; v <= 255; v += step) {
        levels.push_back(BYTE(v));
    }
    return levels;
}

// The smallest kind that holds the pixels, read back by the platform's decoder pixel for pixel
// with the resolution written: grey at the fewest bits that hold its levels, a palette at the
// fewest bits that reach its colours (and over grey when that takes fewer bits), RGB past 256
// colours. Odd widths leave part of the last byte of a row; large images are cut into strips.
TEST(PngWriter, EachKindHoldsThePixelsAtTheFewestBits)
{
    enum { Grey = 0, Rgb = 2, Palette = 3 };
    std::vector<uint32_t> full = Colourful(256);
    Image lastPixelNew = FromColours(301, 203, full, 5);
    lastPixelNew.pixels.back() = 0xFF0A0B0Cu;  // the 257th colour, in the last band read
    Image lateColours = FromColours(640, 400, Colourful(20), 8);
    for (size_t i = 0; i < 640 * 300; ++i) {
        lateColours.pixels[i] = 0xFF336699u;  // one colour for many bands, the rest at the end
    }
    Image greyRamp = MakeImage(300, 120);
    for (UINT y = 0; y < greyRamp.height; ++y) {
        for (UINT x = 0; x < greyRamp.width; ++x) {
            const BYTE level = BYTE((x + y) * 255 / 420);
            greyRamp.at(x, y) = Bgra(level, level, level);
        }
    }
    const struct {
        const char* name;
        Image image;
        BYTE type;
        BYTE depth;
        size_t paletteSize;
    } cases[] = {
        {"black only", MakeImage(13, 5, 0xFF000000u), Grey, 1, 0},
        {"black and white", FromColours(13, 7, Greys({0, 255})), Grey, 1, 0},
        {"four grey levels", FromColours(13, 7, Greys(Levels(2))), Grey, 2, 0},
        {"sixteen grey levels", FromColours(11, 9, Greys(Levels(4))), Grey, 4, 0},
        {"a grey ramp", greyRamp, Grey, 8, 0},
        {"one mid grey", MakeImage(9, 4, 0xFF808080u), Palette, 1, 1},
        {"three odd greys", FromColours(17, 9, Greys({10, 100, 200})), Palette, 2, 3},
        {"black, white and a mid grey", FromColours(17, 9, Greys({0, 255, 128})), Palette, 2, 3},
        {"1 colour", MakeImage(9, 4, 0xFF2060A0u), Palette, 1, 1},
        {"2 colours", FromColours(37, 23, Colourful(2)), Palette, 1, 2},
        {"3 colours", FromColours(37, 23, Colourful(3)), Palette, 2, 3},
        {"4 colours", FromColours(37, 23, Colourful(4)), Palette, 2, 4},
        {"5 colours", FromColours(37, 23, Colourful(5)), Palette, 4, 5},
        {"16 colours", FromColours(37, 23, Colourful(16)), Palette, 4, 16},
        {"17 colours", FromColours(37, 23, Colourful(17)), Palette, 8, 17},
        {"256 colours", FromColours(37, 23, full), Palette, 8, 256},
        {"256 colours with greys among them", FromColours(37, 23, Greys(Levels(8))), Grey, 8, 0},
        {"5 colours in strips", FromColours(1000, 700, Colourful(5), 3), Palette, 4, 5},
        {"colours after many bands of one", lateColours, Palette, 8, 21},
        {"257 colours", FromColours(37, 23, Colourful(257)), Rgb, 8, 0},
        {"257th colour in the last pixel", lastPixelNew, Rgb, 8, 0},
        {"smooth colours", Smooth(300, 200), Rgb, 8, 0},
        {"noise", NoiseImage(97, 61, 3, true), Rgb, 8, 0},
    };
    for (const auto& c : cases) {
        for (UINT strips : {1u, 0u}) {
            SCOPED_TRACE(testing::Message() << c.name << ", strips " << strips);
            const Written back = RoundTrip(c.image, strips, 144.0);
            const auto chunks = Chunks(back.file);
            ASSERT_GE(chunks.size(), 2u);
            ASSERT_EQ(chunks[0].first, "IHDR");
            ASSERT_EQ(chunks[0].second.size(), 13u);
            EXPECT_EQ(chunks[0].second[8], c.depth);
            EXPECT_EQ(chunks[0].second[9], c.type);
            // The palette, when there is one, follows the header and has one entry per colour.
            const bool palette = chunks[1].first == "PLTE";
            EXPECT_EQ(palette, c.paletteSize != 0);
            if (palette) {
                EXPECT_EQ(chunks[1].second.size(), 3 * c.paletteSize);
            }
            ASSERT_EQ(back.image.width, c.image.width);
            ASSERT_EQ(back.image.height, c.image.height);
            EXPECT_TRUE(back.image.pixels == c.image.pixels);
            EXPECT_NEAR(back.dpiX, 144.0, 0.02);
            EXPECT_NEAR(back.dpiY, 144.0, 0.02);
        }
    }
}

TEST(Deflate, ChecksumsOfPiecesJoinToTheChecksumOfTheWhole)
{
    std::vector<BYTE> data(200000);
    uint32_t state = 7;
    for (BYTE& b : data) {
        state = state * 1664525u + 1013904223u;
        b = BYTE(state >> 24);
    }
    const DWORD whole = Deflate::Adler32(1, data.data(), data.size());
    for (size_t cut : {size_t(0), size_t(1), size_t(5552), size_t(65521), size_t(199999), data.size()}) {
        const DWORD first = Deflate::Adler32(1, data.data(), cut);
        const DWORD second = Deflate::Adler32(1, data.data() + cut, data.size() - cut);
        EXPECT_EQ(Deflate::Adler32Join(first, second, data.size() - cut), whole) << cut;
    }
    const BYTE text[] = "Wikipedia";
    EXPECT_EQ(Deflate::Adler32(1, text, 9), 0x11E60398u);
}

}  // namespace
