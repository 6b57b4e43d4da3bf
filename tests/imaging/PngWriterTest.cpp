// The program's own PNG writer and its compressor: every image read back by the platform's
// decoder is the image written, however the rows are cut into strips, and the file stays as
// small as the usual compressor makes it.
#include <gtest/gtest.h>
#include <wrl/client.h>

#include <cstdint>
#include <cmath>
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
};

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

TEST(PngWriter, ResolutionIsWrittenAsThePlatformsEncoderWritesIt)
{
    for (double dpi : {96.0, 120.0, 300.0}) {
        const Written back = RoundTrip(MakeImage(4, 3, 0xFF000000), 1, dpi);
        // Whole pixels per metre: within a hundredth of a dot per inch.
        EXPECT_NEAR(back.dpiX, dpi, 0.03);
        EXPECT_NEAR(back.dpiY, dpi, 0.03);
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
