/*
 * Converts sizes by dividing pixels by a dpi to get inches, or multiplying inches by a dpi to get
 * pixels, and scaling the result to the unit wanted. The dpi goes first in these calls.
 */
#include "framework/SizeConversion.h"
#include "foundation/Check.h"

static SizeF Scale(const SizeF& s, FLOAT factor)
{
    return SizeF(s.width * factor, s.height * factor);
}

SizeF DivideSize(const SizeF& a, const SizeF& b)
{
    CheckArg(a.width > 0.0f && a.height > 0.0f);
    return SizeF(b.width / a.width, b.height / a.height);
}

SizeF MultiplySize(const SizeF& a, const SizeF& b)
{
    CheckArg(a.width > 0.0f && a.height > 0.0f);
    return SizeF(b.width * a.width, b.height * a.height);
}

SizeF PixelsToMillimetres(const SizeF& dpi, const SizeF& pixels)
{
    // At 96 dpi, 300 pixels are 3.125 inches, which gives 79.375 mm.
    return Scale(DivideSize(dpi, pixels), 25.4f);
}

SizeF PixelsTo96Dpi(const SizeF& dpi, const SizeF& pixels)
{
    return Scale(DivideSize(dpi, pixels), 96.0f);
}

SizeF From96Dpi(const SizeF& dpi, const SizeF& size)
{
    // 96 units are one inch, so at 144 dpi they become 144 pixels.
    return MultiplySize(dpi, SizeF(size.width / 96.0f, size.height / 96.0f));
}

SizeF DpiRatio(const SizeF& from, const SizeF& to)
{
    // The negated comparisons also catch NaN.
    bool usable = from.width > 0.0f && from.height > 0.0f && to.width > 0.0f && to.height > 0.0f;
    if (!usable || from == to) {
        return SizeF(1.0f, 1.0f);
    }
    return SizeF(to.width / from.width, to.height / from.height);
}

SizeF RescaleSize(const SizeF& from, const SizeF& to, const SizeF& size)
{
    // Dpi values that cannot be used give a ratio of 1, which leaves size unchanged.
    SizeF ratio = DpiRatio(from, to);
    return SizeF(ratio.width * size.width, ratio.height * size.height);
}
