/*
 * Checks the arithmetic between pixels, millimetres and DPI values, width and height apart. The
 * conversions raise on an unusable DPI, while DpiRatio and RescaleSize fall back to a factor of
 * one.
 */
#include <gtest/gtest.h>
#include <cmath>
#include "framework/SizeConversion.h"
#include "foundation/Exception.h"

namespace {

void ExpectSize(const SizeF& actual, float width, float height)
{
    EXPECT_FLOAT_EQ(actual.width, width);
    EXPECT_FLOAT_EQ(actual.height, height);
}

template <class F>
void ExpectInvalid(F f)
{
    try {
        f();
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.code, static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
}

}  // namespace

TEST(SizeConversion, Conversions)
{
    // The DPI comes first, then the size: 96 pixels at 96 DPI are one inch, 25.4 mm, and 192 are
    // two.
    ExpectSize(PixelsToMillimetres(SizeF(96, 96), SizeF(96, 192)), 25.4f, 50.8f);
    // Width is 288 * 96 / 144 = 192 and height 288 * 96 / 72 = 384; From96Dpi goes the other way,
    // 48 * 144 / 96 = 72.
    ExpectSize(PixelsTo96Dpi(SizeF(144, 72), SizeF(288, 288)), 192.0f, 384.0f);
    ExpectSize(From96Dpi(SizeF(144, 144), SizeF(48, 48)), 72.0f, 72.0f);
    // The first operand is the divisor: 2 / 4 and 2 / 8.
    ExpectSize(DivideSize(SizeF(4, 8), SizeF(2, 2)), 0.5f, 0.25f);
    ExpectSize(MultiplySize(SizeF(4, 8), SizeF(2, -2)), 8.0f, -16.0f);
}

TEST(SizeConversion, NonPositiveFirstOperandRaises87)
{
    // NAN compares false with everything, so a test for "zero or less" alone would let it through.
    const SizeF bad[] = {SizeF(0, 96), SizeF(96, 0), SizeF(-96, 96), SizeF(96, NAN)};
    for (const SizeF& dpi : bad) {
        ExpectInvalid([&] { PixelsToMillimetres(dpi, SizeF(96, 192)); });
        ExpectInvalid([&] { PixelsTo96Dpi(dpi, SizeF(1, 1)); });
        ExpectInvalid([&] { From96Dpi(dpi, SizeF(1, 1)); });
    }
}

TEST(SizeConversion, DpiRatioFallsBackToOne)
{
    ExpectSize(DpiRatio(SizeF(96, 96), SizeF(144, 144)), 1.5f, 1.5f);
    ExpectSize(DpiRatio(SizeF(96, 72), SizeF(144, 144)), 1.5f, 2.0f);
    ExpectSize(DpiRatio(SizeF(96, 96), SizeF(96, 96)), 1.0f, 1.0f);
    // One bad component sets both factors to 1, although the height alone would give 1.5.
    ExpectSize(DpiRatio(SizeF(0, 96), SizeF(144, 144)), 1.0f, 1.0f);
    ExpectSize(DpiRatio(SizeF(96, 96), SizeF(144, -1)), 1.0f, 1.0f);
    ExpectSize(DpiRatio(SizeF(96, 96), SizeF(NAN, 144)), 1.0f, 1.0f);
    // The factors are 192 / 96 = 2 and 48 / 96 = 0.5.
    ExpectSize(RescaleSize(SizeF(96, 96), SizeF(192, 48), SizeF(10, 10)), 20.0f, 5.0f);
    ExpectSize(RescaleSize(SizeF(0, 0), SizeF(192, 48), SizeF(10, 10)), 10.0f, 10.0f);
}
