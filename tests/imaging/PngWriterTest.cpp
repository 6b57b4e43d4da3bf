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
