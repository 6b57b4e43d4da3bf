/*
 * Runs the image effects through their WIC converters and compares the pixels with slow reference
 * rules or with positions worked out by hand. An Image is turned into a WIC bitmap, passed to a
 * converter's Convert and read back as an Image; Apply does this for most tests and also checks
 * that the source was not changed. RefConvolve and RefEqualize give the expected pixels for
 * convolution and equalisation. The tests also fix what happens to the resolution: convolution,
 * grey and equalisation keep it, while transforms give a new bitmap's default. The last tests
 * cover trimming, failing filters and a source in another pixel format.
 */
#include <gtest/gtest.h>
#include <wrl/client.h>
#include <algorithm>
#include "imaging/BitmapSourceConvert.h"
#include "imaging/ConvolutionKernels.h"
#include "imaging/Equalize.h"
#include "imaging/GrayScale.h"
#include "imaging/Mirror.h"
#include "imaging/Trimming.h"
#include "imaging/Turn.h"
#include "ImageTestSupport.h"

using Microsoft::WRL::ComPtr;
using namespace imagetest;

namespace {

// ---- Reference rules, written straight from the definitions ----

BYTE Channel(uint32_t p, int ch) { return BYTE(p >> (8 * ch)); }

// Applies a 3 × 3 kernel, stored row by row, to blue, green and red, and copies alpha. A tap
// counts as a neighbour only if it lies inside the one-pixel border of the image; otherwise the
// pixel itself is read in its place.
Image RefConvolve(const Image& src, const double k[9])
{
    Image out = src;
    // Signed, so that x - 1 at column 0 is -1 and w - 2 for a one-pixel image is -1. With UINT
    // both would wrap to huge values and the range test would let them through.
    const long long w = src.width, h = src.height;
    for (long long y = 0; y < h; ++y) {
        for (long long x = 0; x < w; ++x) {
            uint32_t result = src.at(UINT(x), UINT(y)) & 0xFF000000u;
            for (int ch = 0; ch < 3; ++ch) {
                double sum = 0.0;
                for (int r = 0; r < 3; ++r) {
                    for (int c = 0; c < 3; ++c) {
                        long long nx = x + c - 1, ny = y + r - 1;
                        // In an image 8 wide the usable columns are 1 to 6, so pixel (1, y) reads
                        // itself for its three left taps. With a width or height of 2 or less no
                        // neighbour qualifies.
                        if (!(nx >= 1 && nx <= w - 2 && ny >= 1 && ny <= h - 2)) {
                            nx = x;
                            ny = y;
                        }
                        // The order of the additions is part of the rule. Weights such as 0.11 are
                        // not exact in binary, and because the sum is truncated below, a
                        // difference in the last bit can move the result by a whole level.
                        sum = double(Channel(src.at(UINT(nx), UINT(ny)), ch)) * k[r * 3 + c] + sum;
                    }
                }
                // Clamped first, then cut off and not rounded: 203.85 gives 203, and negative sums
                // give 0.
                sum = std::min(255.0, std::max(0.0, sum));
                result |= uint32_t(int(sum)) << (8 * ch);
            }
            out.at(UINT(x), UINT(y)) = result;
        }
    }
    return out;
}

// A uniform area of value v: the nine weights applied to v in kernel order.
int RefUniform(int v, const double k[9])
{
    // Must add in the same order as RefConvolve, or the two could disagree on values that land
    // next to a whole number.
    double sum = 0.0;
    for (int i = 0; i < 9; ++i) {
        sum = double(v) * k[i] + sum;
    }
    return int(std::min(255.0, std::max(0.0, sum)));
}

// Builds one table from the histogram of the weighted grey and applies it to each colour channel
// by the channel's own value, not by the pixel's grey. Alpha is kept.
Image RefEqualize(const Image& src)
{
    long long hist[256] = {};
    for (uint32_t p : src.pixels) {
        // The weights add up to 256, so the shift by 8 keeps the index within 0 to 255; white
        // gives exactly 255.
        ++hist[(77 * Channel(p, 2) + 151 * Channel(p, 1) + 28 * Channel(p, 0)) >> 8];
    }
    long long cdf[256];
    long long run = 0;
    for (int i = 0; i < 256; ++i) {
        run += hist[i];
        cdf[i] = run;
    }
    // This is the number of pixels whose grey is not 0. It is held at 1 or more because an
    // all-black image would otherwise divide by zero.
    const long long d = cdf[255] - cdf[0] > 1 ? cdf[255] - cdf[0] : 1;
    BYTE lut[256];
    // Integer arithmetic keeps the rounding exact. With d = 4 and a count of 2 the value is 127.5,
    // and (2 * 2 * 255 + 4) / 8 = 128.
    for (int i = 0; i < 256; ++i) {
        // nearest, halves up: floor(n × 255 / d + 1/2)
        lut[i] = BYTE((2 * (cdf[i] - cdf[0]) * 255 + d) / (2 * d));
    }
    Image out = src;
    for (auto& p : out.pixels) {
        p = (p & 0xFF000000u) | uint32_t(lut[Channel(p, 2)]) << 16 | uint32_t(lut[Channel(p, 1)]) << 8 |
            lut[Channel(p, 0)];
    }
    return out;
}

// On paper both kernels add up to 1: 1.88 - 8 * 0.11 here and 0.12 + 8 * 0.11 below. In doubles
// the running sum can end slightly off, which is why the tests fix exact values.
const double SharpKernel[9] = {-0.11, -0.11, -0.11, -0.11, 1.88, -0.11, -0.11, -0.11, -0.11};
const double SoftKernel[9] = {0.11, 0.11, 0.11, 0.11, 0.12, 0.11, 0.11, 0.11, 0.11};

// ---- Running an effect through its converter ----

Image Apply(BitmapSourceConvert::BitmapSourceConverter& converter, const Image& input,
          double dpiX = 96, double dpiY = 96, double* outDpiX = nullptr, double* outDpiY = nullptr)
{
    ComPtr<IWICBitmap> bitmap;
    bitmap.Attach(ToBitmap(input, dpiX, dpiY));
    ComPtr<IWICBitmapSource> result;
    // Convert returns a reference that the caller owns, so Attach takes it over without adding
    // another.
    result.Attach(converter.Convert(bitmap.Get()));
    // An EXPECT and not an ASSERT, because the fatal macros need a function that returns void.
    EXPECT_NE(result, nullptr);
    // The two outputs go together: only the first is tested, so a caller that passes outDpiX must
    // pass outDpiY too.
    if (outDpiX != nullptr) {
        Resolution(result.Get(), *outDpiX, *outDpiY);
    }
    // The source itself is never written.
    EXPECT_EQ(FromSource(bitmap.Get()).pixels, input.pixels);
    return FromSource(result.Get());
}

Image Sharpen(const Image& in)
{
    Sharp filter;
    // The converter gets the address of a local filter, so the filter is declared first and
    // outlives it. The final 1 is the number of passes.
    BitmapSourceConvert::ConvolutionFilter converter(&filter, false, 1);
    return Apply(converter, in);
}

Image Soften(const Image& in)
{
    Soft filter;
    BitmapSourceConvert::ConvolutionFilter converter(&filter, false, 1);
    return Apply(converter, in);
}

// The transform is taken by value so that callers can pass temporaries such as Mirror(false); the
// copy has an address and lives until Apply has returned.
template <class F>
Image RunTransform(F filter, const Image& in)
{
    BitmapSourceConvert::Transform converter(&filter, false);
    return Apply(converter, in);
}

// Sizes are compared first, since at() with the expected size could reach outside a smaller actual
// image. A failed ASSERT leaves only this helper, and the calling test goes on.
void ExpectSame(const Image& actual, const Image& expected)
{
    ASSERT_EQ(actual.width, expected.width);
    ASSERT_EQ(actual.height, expected.height);
    for (UINT y = 0; y < expected.height; ++y) {
        for (UINT x = 0; x < expected.width; ++x) {
            ASSERT_EQ(actual.at(x, y), expected.at(x, y)) << "at " << x << "," << y;
        }
    }
}

}  // namespace

TEST(Convolution, KernelsAreTheDefinedWeights)
{
    double k[9];
    Sharp().GetKernel(k);
    EXPECT_TRUE(std::equal(k, k + 9, SharpKernel));
    Soft().GetKernel(k);
    EXPECT_TRUE(std::equal(k, k + 9, SoftKernel));
}

TEST(Convolution, UniformAreasRoundAsTheOrderedSumDoes)
{
    // Sharpening lands just below v for some values and the truncation shows it.
    const struct { int v; int sharp; } cases[] = {{255, 254}, {128, 127}, {1, 0}, {0, 0}, {100, 100}, {200, 200}};
    for (const auto& c : cases) {
        // Checks the reference against the hand-written numbers before the filter is judged by it.
        // For 255 the sum ends just under 255 and is cut to 254; for 1 it is cut to 0.
        ASSERT_EQ(RefUniform(c.v, SharpKernel), c.sharp) << c.v;  // the rule itself
        const Image in = MakeImage(9, 8, Bgra(BYTE(c.v), BYTE(c.v), BYTE(c.v), 255));
        const Image out = Sharpen(in);
        for (uint32_t p : out.pixels) {
            ASSERT_EQ(p, Bgra(BYTE(c.sharp), BYTE(c.sharp), BYTE(c.sharp), 255)) << c.v;
        }
    }
    const Image white = MakeImage(9, 8, 0xFFFFFFFFu);
    // Softening must not lose that level: white stays white in the border as well as in the
    // interior.
    EXPECT_EQ(Soften(white).pixels, white.pixels);
}

TEST(Convolution, MatchesTheDefinitionOnEverySize)
{
    // Sizes around the two-pixel frame and the four-pixel steps of the interior.
    const UINT sizes[][2] = {{1, 1}, {2, 2}, {2, 7}, {7, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 5},
                             {9, 7}, {10, 6}, {11, 9}, {37, 13}, {64, 3}};
    // Each size gets its own fixed seed, so the noise differs between sizes but a failure can be
    // repeated.
    uint32_t seed = 1;
    for (const auto& s : sizes) {
        const Image in = NoiseImage(s[0], s[1], seed++);
        ExpectSame(Sharpen(in), RefConvolve(in, SharpKernel));
        ExpectSame(Soften(in), RefConvolve(in, SoftKernel));
    }
}

// With two columns there is no interior, so all nine taps read the pixel itself. Every channel
// must then equal what a uniform area of its value gives.
TEST(Convolution, TwoPixelWideImagesUseOnlyEachPixelItself)
{
    Image in = NoiseImage(2, 6, 77);
    const Image out = Sharpen(in);
    for (UINT y = 0; y < 6; ++y) {
        for (UINT x = 0; x < 2; ++x) {
            const uint32_t p = in.at(x, y);
            const uint32_t expected = (p & 0xFF000000u) | uint32_t(RefUniform(Channel(p, 2), SharpKernel)) << 16 |
                                      uint32_t(RefUniform(Channel(p, 1), SharpKernel)) << 8 |
                                      uint32_t(RefUniform(Channel(p, 0), SharpKernel));
            EXPECT_EQ(out.at(x, y), expected);
        }
    }
}

// Shows that the border rule works in one direction only. Column 1 must not see the white column
// 0, but column 0 does see column 1: six taps of 255 and three of 100 give about 203.85 in place
// of 255.
TEST(Convolution, PixelNextToTheBorderIgnoresTheBorder)
{
    // Column 0 is white, the rest mid grey: pixel (1, y) reads itself for its left taps, so a
    // uniform interior row stays exactly what a uniform area gives.
    Image in = MakeImage(8, 8, Bgra(100, 100, 100));
    for (UINT y = 0; y < 8; ++y) {
        in.at(0, y) = Bgra(255, 255, 255);
    }
    const Image out = Soften(in);
    for (UINT y = 1; y < 7; ++y) {
        EXPECT_EQ(out.at(1, y), Bgra(BYTE(RefUniform(100, SoftKernel)), BYTE(RefUniform(100, SoftKernel)),
                                     BYTE(RefUniform(100, SoftKernel))));
    }
    // Column 0 itself takes its right neighbour (an interior pixel) into account.
    EXPECT_NE(out.at(0, 3), in.at(0, 3));
}

TEST(Convolution, AlphaPassesAndResolutionStays)
{
    const Image in = NoiseImage(12, 10, 5);
    Sharp filter;
    BitmapSourceConvert::ConvolutionFilter converter(&filter, false, 1);
    double dx = 0, dy = 0;
    // Different values for the two directions would show them being swapped as well as lost.
    const Image out = Apply(converter, in, 144.0, 72.0, &dx, &dy);
    for (size_t i = 0; i < in.pixels.size(); ++i) {
        ASSERT_EQ(out.pixels[i] >> 24, in.pixels[i] >> 24);
    }
    EXPECT_EQ(dx, 144.0);
    EXPECT_EQ(dy, 72.0);
}

// The second pass must start from the clamped and truncated bytes of the first, as the nested
// reference does, and not from unrounded sums.
TEST(Convolution, PassesRepeatOnTheResultOfTheLastPass)
{
    const Image in = NoiseImage(10, 9, 9);
    // This filter comes from new and is not deleted here; passing true hands it to the converter,
    // unlike the local filters elsewhere, which go with false.
    BitmapSourceConvert::ConvolutionFilter converter(new Soft, true, 2);
    ExpectSame(Apply(converter, in), RefConvolve(RefConvolve(in, SoftKernel), SoftKernel));
}

TEST(GrayScale, PrimariesAlphaAndResolution)
{
    // The weighted rule truncates: pure red gives 77 * 255 >> 8 = 76, where 76.7 would round to
    // 77. The last case is 5610 >> 8 = 21 and has an alpha of its own.
    const struct { uint32_t in; BYTE gray; } cases[] = {
        {Bgra(0, 0, 255), 76}, {Bgra(0, 255, 0), 150}, {Bgra(255, 0, 0), 27},
        {Bgra(255, 255, 255), 255}, {Bgra(0, 0, 0), 0}, {Bgra(10, 20, 30, 40), (77 * 30 + 151 * 20 + 28 * 10) >> 8}};
    Image in = MakeImage(std::size(cases), 1);
    for (size_t i = 0; i < std::size(cases); ++i) {
        in.pixels[i] = cases[i].in;
    }
    GrayScale filter(false);
    BitmapSourceConvert::ColorFilter converter(&filter, false);
    double dx = 0, dy = 0;
    const Image out = Apply(converter, in, 120.0, 60.0, &dx, &dy);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const BYTE g = cases[i].gray;
        EXPECT_EQ(out.pixels[i], Bgra(g, g, g, BYTE(cases[i].in >> 24))) << i;
    }
    EXPECT_EQ(dx, 120.0);
    EXPECT_EQ(dy, 60.0);
}

TEST(GrayScale, AverageModeIsThePlainMean)
{
    BYTE a = 9, r = 255, g = 1, b = 0;
    // The arguments are alpha, red, green, blue, and the colours are overwritten in place. (255 +
    // 1 + 0) / 3 is 85.33, cut to 85.
    GrayScale(true).Filter(&a, &r, &g, &b);
    EXPECT_EQ(r, 85);
    EXPECT_EQ(g, 85);
    EXPECT_EQ(b, 85);
    EXPECT_EQ(a, 9);
}

// For the grey image all 20 pixels sit at level 128, so the count there equals d and maps to 255.
// For the black one every count minus cdf[0] is 0, so the whole table is 0.
TEST(Equalize, SingleGreyTurnsWhiteAndBlackStaysBlack)
{
    Equalize filter;
    BitmapSourceConvert::PixelFilter converter(&filter, false);
    const Image grey = MakeImage(5, 4, Bgra(128, 128, 128, 200));
    for (uint32_t p : Apply(converter, grey).pixels) {
        ASSERT_EQ(p, Bgra(255, 255, 255, 200));
    }
    const Image black = MakeImage(5, 4, Bgra(0, 0, 0));
    EXPECT_EQ(Apply(converter, black).pixels, black.pixels);
}

TEST(Equalize, MatchesTheDefinitionAndKeepsResolution)
{
    // Noise, and a captures-like image with few levels (ties in the rounding).
    Image few = MakeImage(7, 5);
    for (size_t i = 0; i < few.pixels.size(); ++i) {
        // Gives v = 10, 70 and 130 in turn, which makes three grey levels: 107 with 11 pixels, 127
        // and 147 with 12 each. With d = 35 the table holds 80, 168 and 255 for them, the middle
        // one rounded up from 167.57.
        const BYTE v = BYTE(i % 3 * 60 + 10);
        few.pixels[i] = Bgra(v, BYTE(255 - v), BYTE(v / 2), BYTE(i));
    }
    for (const Image& in : {NoiseImage(31, 17, 3), few}) {
        Equalize filter;
        BitmapSourceConvert::PixelFilter converter(&filter, false);
        double dx = 0, dy = 0;
        ExpectSame(Apply(converter, in, 300.0, 150.0, &dx, &dy), RefEqualize(in));
        EXPECT_EQ(dx, 300.0);
        EXPECT_EQ(dy, 150.0);
    }
}

TEST(Transforms, FlipsAndTurnsMovePixelsAsDefined)
{
    const Image in = NoiseImage(5, 3, 11);
    const Image h = RunTransform(Mirror(false), in);
    const Image v = RunTransform(Mirror(true), in);
    const Image cw = RunTransform(Turn(1), in);
    const Image ccw = RunTransform(Turn(0), in);
    // Checked fatally because the loops below index the turned images by these swapped sizes.
    ASSERT_EQ(cw.width, 3u);
    ASSERT_EQ(cw.height, 5u);
    ASSERT_EQ(ccw.width, 3u);
    ASSERT_EQ(ccw.height, 5u);
    for (UINT y = 0; y < 3; ++y) {
        for (UINT x = 0; x < 5; ++x) {
            EXPECT_EQ(h.at(x, y), in.at(4 - x, y));
            EXPECT_EQ(v.at(x, y), in.at(x, 2 - y));
        }
    }
    for (UINT y = 0; y < 5; ++y) {
        for (UINT x = 0; x < 3; ++x) {
            // Clockwise moves the top-left source pixel to the top right, (2, 0); the other
            // direction moves it to the bottom left, (0, 4).
            EXPECT_EQ(cw.at(x, y), in.at(y, 2 - x));
            EXPECT_EQ(ccw.at(x, y), in.at(4 - y, x));
        }
    }
}

TEST(Transforms, InversesGiveBackThePixelsButNotTheResolution)
{
    // Sizes that cross the tile and the four-pixel steps.
    for (const auto& s : {std::pair<UINT, UINT>{37, 70}, {1, 9}, {66, 33}}) {
        const Image in = NoiseImage(s.first, s.second, s.first);
        // A turn is undone by the opposite turn, while a mirror is its own inverse. Errors that
        // cancel out would pass here; the direct position checks in the test above catch those.
        ExpectSame(RunTransform(Turn(0), RunTransform(Turn(1), in)), in);
        ExpectSame(RunTransform(Mirror(false), RunTransform(Mirror(false), in)), in);
        ExpectSame(RunTransform(Mirror(true), RunTransform(Mirror(true), in)), in);
    }
    const Image column = NoiseImage(1, 6, 4);
    const Image row = RunTransform(Turn(1), column);
    EXPECT_EQ(row.width, 6u);
    EXPECT_EQ(row.height, 1u);

    // A transform gives the platform's default resolution of a new bitmap.
    double defX = 0, defY = 0;
    {
        // The default is measured on a new bitmap and not assumed to be a fixed number.
        const Image one = MakeImage(1, 1);
        ComPtr<IWICBitmap> fresh;
        fresh.Attach(WIC::CreateBitmapFromMemory(1, 1, GUID_WICPixelFormat32bppPBGRA,
                                                 reinterpret_cast<const BYTE*>(one.pixels.data())));
        Resolution(fresh.Get(), defX, defY);
    }
    Mirror mirror(false);
    BitmapSourceConvert::Transform converter(&mirror, false);
    double dx = 0, dy = 0;
    // Only the resolution matters in this call, so the returned pixels are dropped.
    Apply(converter, NoiseImage(4, 4, 1), 144.0, 144.0, &dx, &dy);
    EXPECT_EQ(dx, defX);
    EXPECT_EQ(dy, defY);
}

namespace {

// The trim command's pass: measure on the working copy, then trim unless it is all one colour.
Image TrimPass(const Image& in, bool bottomRight)
{
    // The colour to trim is taken from a corner: the top left for the first pass, the bottom right
    // for the second.
    const uint32_t colour = bottomRight ? in.at(in.width - 1, in.height - 1) : in.at(0, 0);
    Trimming trimming;
    EXPECT_TRUE(FindUniformBorders(reinterpret_cast<const BYTE*>(in.pixels.data()), in.width, in.height,
                                   colour, &trimming.left, &trimming.top, &trimming.right, &trimming.bottom));
    // An image of one colour reports a left margin equal to its width. Trimming by that would
    // leave nothing and make the converter raise an error, so the image is returned as it is.
    if (trimming.left >= in.width) {
        return in;
    }
    return RunTransform(trimming, in);
}

// Fills the image with the colour and puts inner at (frame, frame). Only the left and top margins
// equal frame; the other two are whatever the given size leaves, and inner must fit.
Image Framed(UINT width, UINT height, UINT frame, uint32_t colour, const Image& inner)
{
    Image out = MakeImage(width, height, colour);
    for (UINT y = 0; y < inner.height; ++y) {
        for (UINT x = 0; x < inner.width; ++x) {
            out.at(x + frame, y + frame) = inner.at(x, y);
        }
    }
    return out;
}

}  // namespace

TEST(Trim, TwoPassesRemoveABlackFrameThenAWhiteOne)
{
    const Image content = NoiseImage(6, 4, 21, true);
    const Image white = Framed(10, 8, 2, Bgra(255, 255, 255), content);
    // The black margins are not all equal: 3 on the left, top and right, but 12 - 3 - 8 = 1 at the
    // bottom. Each side therefore has to be measured separately.
    const Image both = Framed(16, 12, 3, Bgra(0, 0, 0), white);
    const Image first = TrimPass(both, false);
    ExpectSame(first, white);
    // The content must not have an outer row or column that is entirely white, or this pass would
    // cut into it.
    ExpectSame(TrimPass(first, true), content);
}

TEST(Trim, MeasuresOnlyWholeRowsAndColumnsOfTheColour)
{
    // Alpha is not compared; one odd pixel stops each margin at its row and column.
    Image in = MakeImage(9, 7, Bgra(10, 20, 30, 255));
    // Differs in alpha only, so it must not stop the top margin at row 0.
    in.at(1, 0) = Bgra(10, 20, 30, 7);
    // One level more red makes this the only pixel that counts as different. Left is 6 and top is
    // 5; right is 9 - 1 - 6 = 2 and bottom is 7 - 1 - 5 = 1.
    in.at(6, 5) = Bgra(10, 20, 31);
    UINT l = 0, t = 0, r = 0, b = 0;
    ASSERT_TRUE(FindUniformBorders(reinterpret_cast<const BYTE*>(in.pixels.data()), 9, 7, Bgra(10, 20, 30, 0),
                                   &l, &t, &r, &b));
    EXPECT_EQ(l, 6u);
    EXPECT_EQ(t, 5u);
    EXPECT_EQ(r, 2u);
    EXPECT_EQ(b, 1u);

    const Image plain = MakeImage(4, 3, Bgra(1, 2, 3));
    ASSERT_TRUE(FindUniformBorders(reinterpret_cast<const BYTE*>(plain.pixels.data()), 4, 3, Bgra(1, 2, 3),
                                   &l, &t, &r, &b));
    // The left margin reaching the full width is the sign for "all one colour" that TrimPass
    // relies on.
    EXPECT_EQ(l, 4u);
    ExpectSame(TrimPass(plain, false), plain);

    SetLastError(0);
    EXPECT_FALSE(FindUniformBorders(nullptr, 4, 3, 0, &l, &t, &r, &b));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

// Even with nothing to cut, the converter makes a new bitmap, so the pixels stay but the 200 dpi
// of the source are lost.
TEST(Trim, ZeroMarginsStillGiveACopyWithTheDefaultResolution)
{
    Image in = NoiseImage(5, 5, 8, true);
    Trimming none;
    BitmapSourceConvert::Transform converter(&none, false);
    double dx = 0, dy = 0;
    ExpectSame(Apply(converter, in, 200, 200, &dx, &dy), in);
    EXPECT_NE(dx, 200.0);
}

TEST(Converters, AFailedTransformRaises87)
{
    Trimming all;
    all.left = 5;  // nothing would be left of a 5-pixel-wide image
    BitmapSourceConvert::Transform converter(&all, false);
    ComPtr<IWICBitmap> bitmap;
    bitmap.Attach(ToBitmap(NoiseImage(5, 5, 2)));
    EXPECT_EQ(CodeOf([&] { converter.Convert(bitmap.Get()); }), DWORD(ERROR_INVALID_PARAMETER));

    // A filter that reports itself as disabled is refused with a different code from a failed
    // transform, so a caller can tell the two apart.
    class Disabled : public IColorFilter {
    public:
        bool IsEnabled() override { return false; }
        void Filter(BYTE*, BYTE*, BYTE*, BYTE*) override {}
    } disabled;
    BitmapSourceConvert::ColorFilter colour(&disabled, false);
    EXPECT_EQ(CodeOf([&] { colour.Convert(bitmap.Get()); }), DWORD(ERROR_INVALID_FUNCTION));
}

TEST(Converters, AnySourceFormatIsBroughtIntoTheWorkingFormat)
{
    // A 24-bit source: the converter gives an opaque 32-bit result.
    // Rows of 6 bytes padded to 8.
    const BYTE bgr[8 * 2] = {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 9, 9, 9, 0, 0};
    ComPtr<IWICBitmap> bitmap;
    bitmap.Attach(WIC::CreateBitmapFromMemory(2, 2, GUID_WICPixelFormat24bppBGR, bgr));
    Mirror mirror(false);
    BitmapSourceConvert::Transform converter(&mirror, false);
    ComPtr<IWICBitmapSource> out;
    out.Attach(converter.Convert(bitmap.Get()));
    const Image image = FromSource(out.Get());
    // The first row was red, green and the second blue, dark grey; the mirror swaps each pair. The
    // comparison includes alpha, which the 24-bit source does not have.
    EXPECT_EQ(image.at(0, 0), Bgra(0, 255, 0));
    EXPECT_EQ(image.at(1, 0), Bgra(0, 0, 255));
    EXPECT_EQ(image.at(0, 1), Bgra(9, 9, 9));
    EXPECT_EQ(image.at(1, 1), Bgra(255, 0, 0));
}
