#include <gtest/gtest.h>
#include "imaging/BitmapSourceConvert.h"
#include "imaging/GrayScale.h"
#include "imaging/Mirror.h"
#include "imaging/Trimming.h"
#include "imaging/Turn.h"
#include "foundation/Allocator.h"
#include "ImageTestSupport.h"

using namespace imagetest;

namespace {

// The grey of whole rows must be the per-pixel rule exactly: widths around the four-pixel
// steps, every value of each channel, and alpha left as it was.
TEST(ColorRowFilter, GreyRowsMatchThePixelRuleInBothModes)
{
    for (bool average : {false, true}) {
        SCOPED_TRACE(average ? "average" : "weighted");
        for (UINT width : {1u, 3u, 4u, 5u, 7u, 8u, 9u, 37u, 256u}) {
            Image in = NoiseImage(width, 3, width);
            if (width == 256) {
                for (UINT v = 0; v < 256; ++v) {
                    in.at(v, 0) = Bgra(BYTE(v), BYTE(255 - v), BYTE(v), BYTE(v * 7));
                    in.at(v, 1) = Bgra(255, 255, BYTE(v), 255);
                    in.at(v, 2) = Bgra(BYTE(v), 255, 255, 0);
                }
            }
            Image expected = in;
            GrayScale filter(average);
            for (auto& p : expected.pixels) {
                BYTE* b = reinterpret_cast<BYTE*>(&p);
                filter.Filter(b + 3, b + 2, b + 1, b);
            }
            Image rows = in;
            for (UINT y = 0; y < rows.height; ++y) {
                filter.FilterRow(reinterpret_cast<BYTE*>(&rows.at(0, y)), width);
            }
            EXPECT_EQ(rows.pixels, expected.pixels) << width;

            IWICBitmap* bitmap = ToBitmap(in);
            BitmapSourceConvert::ColorFilter converter(&filter, false);
            IWICBitmapSource* result = converter.Convert(bitmap);
            EXPECT_EQ(FromSource(result).pixels, expected.pixels) << width;
            result->Release();
            bitmap->Release();
        }
    }
}

// A transform reads an in-memory bitmap in place when it can and a copy otherwise; every kind
// of source gives the same pixels, and the source is never written.
TEST(TransformInput, EverySourceGivesTheSamePixels)
{
    const Image in = NoiseImage(7, 5, 11, true);
    Image turned = MakeImage(5, 7);
    for (UINT y = 0; y < 7; ++y) {
        for (UINT x = 0; x < 5; ++x) {
            turned.at(x, y) = in.at(y, 4 - x);  // clockwise
        }
    }
    Turn turn(1);
    BitmapSourceConvert::Transform converter(&turn, false);
    auto check = [&](IWICBitmapSource* source) {
        IWICBitmapSource* result = converter.Convert(source);
        EXPECT_EQ(FromSource(result).pixels, turned.pixels);
        result->Release();
    };

    IWICBitmap* bitmap = ToBitmap(in);
    {
        SCOPED_TRACE("bitmap");
        check(bitmap);
    }
    {
        SCOPED_TRACE("bitmap locked for writing elsewhere");
        const WICRect all = {0, 0, 7, 5};
        IWICBitmapLock* lock = nullptr;
        ASSERT_EQ(bitmap->Lock(&all, WICBitmapLockWrite, &lock), S_OK);
        check(bitmap);
        lock->Release();
    }
    {
        SCOPED_TRACE("clipper");
        IWICBitmapClipper* clipper = WIC::CreateClipper(bitmap, WICRect{0, 0, 7, 5});
        check(clipper);
        clipper->Release();
    }
    {
        SCOPED_TRACE("another pixel format");
        IWICFormatConverter* bgra = WIC::CreateFormatConverter(bitmap, GUID_WICPixelFormat32bppBGRA);
        check(bgra);
        bgra->Release();
    }
    EXPECT_EQ(FromSource(bitmap).pixels, in.pixels);
    bitmap->Release();
}

// The converter has a transform write straight into the result; the transform's own buffer
// (what any other caller gets) must hold the same pixels, and a size it refuses fails alike.
TEST(TransformInput, OwnBufferAndResultBitmapAgree)
{
    Trimming trim;
    trim.left = 1;
    trim.top = 2;
    trim.right = 3;
    trim.bottom = 0;
    Mirror flipH(false), flipV(true);
    Turn right(1), left(0);
    ITransform* transforms[] = {&flipH, &flipV, &right, &left, &trim};
    const Image in = NoiseImage(9, 6, 5, true);
    for (ITransform* t : transforms) {
        BYTE* out = nullptr;
        UINT w = 0, h = 0;
        ASSERT_TRUE(t->Transform(reinterpret_cast<const BYTE*>(in.pixels.data()), in.width, in.height, &out, &w, &h));
        const std::vector<uint32_t> own(reinterpret_cast<uint32_t*>(out), reinterpret_cast<uint32_t*>(out) + size_t(w) * h);
        memoryAllocator.free(out);
        IWICBitmap* bitmap = ToBitmap(in);
        IWICBitmapSource* result = BitmapSourceConvert::Transform(t, false).Convert(bitmap);
        const Image converted = FromSource(result);
        EXPECT_EQ(converted.width, w);
        EXPECT_EQ(converted.height, h);
        EXPECT_EQ(converted.pixels, own);
        result->Release();
        bitmap->Release();
    }
    trim.left = 6;  // with right 3 nothing is left of 9 columns
    BYTE* out = reinterpret_cast<BYTE*>(1);
    UINT w = 1, h = 1;
    EXPECT_FALSE(trim.Transform(reinterpret_cast<const BYTE*>(in.pixels.data()), in.width, in.height, &out, &w, &h));
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(w + h, 0u);
    IWICBitmap* bitmap = ToBitmap(in);
    EXPECT_EQ(CodeOf([&] { BitmapSourceConvert::Transform(&trim, false).Convert(bitmap); }),
              DWORD(ERROR_INVALID_PARAMETER));
    bitmap->Release();
}

// Quarter turns move pixels four by four within tiles; sizes across the tile and the block
// steps must still put every pixel where the definition says.
TEST(TransformInput, TurnsMoveEveryPixelAsDefinedOnLargerImages)
{
    for (const auto& size : {std::pair<UINT, UINT>{37, 70}, {66, 33}, {64, 8}, {4, 4}}) {
        const Image in = NoiseImage(size.first, size.second, size.first + size.second);
        const UINT w = in.width, h = in.height;
        for (int direction : {1, 0}) {
            SCOPED_TRACE(testing::Message() << w << "x" << h << " direction " << direction);
            Turn turn(direction);
            IWICBitmap* bitmap = ToBitmap(in);
            IWICBitmapSource* result = BitmapSourceConvert::Transform(&turn, false).Convert(bitmap);
            const Image out = FromSource(result);
            result->Release();
            bitmap->Release();
            ASSERT_EQ(out.width, h);
            ASSERT_EQ(out.height, w);
            for (UINT y = 0; y < w; ++y) {
                for (UINT x = 0; x < h; ++x) {
                    const uint32_t expected = direction == 1 ? in.at(y, h - 1 - x) : in.at(w - 1 - y, x);
                    ASSERT_EQ(out.at(x, y), expected) << "at " << x << "," << y;
                }
            }
        }
    }
}

}  // namespace
