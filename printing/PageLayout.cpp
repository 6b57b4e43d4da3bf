/*
 * Works out the print area left inside the margins and the size at which the image is drawn there.
 */
#include "printing/PageLayout.h"
#include "framework/SizeConversion.h"

// 20 / 25.4 * 96 is about 75.59.
const float PageLayout::Margin = 75.590546f;

PageLayout::PageLayout(const SizeF& pageSize)
    : pageSize(pageSize),
      areaX(Margin),
      areaY(Margin),
      areaWidth(pageSize.width - 2 * Margin),
      areaHeight(pageSize.height - 2 * Margin)
{
}

SizeF PageLayout::ImageSize(int unitMode, const SizeF& pixels, const SizeF& monitorDpi,
                            const SizeF& physical)
{
    switch (unitMode) {
    case Millimetres:
        return physical;
    case Pixels96Dpi:
        return RescaleSize(SizeF(96.0f, 96.0f), monitorDpi, pixels);
    case Pixels72Dpi:
        return RescaleSize(SizeF(72.0f, 72.0f), monitorDpi, pixels);
    default:
        return pixels;
    }
}

SizeF PageLayout::Fit(const SizeF& size) const
{
    SizeF fitted = size;
    if (fitted.width > areaWidth) {
        // The height is scaled before the width is overwritten, as it needs the old width. In an
        // area of 600 x 900, 1200 x 2400 becomes 600 x 1200 here and 450 x 900 below.
        fitted.height = fitted.height * areaWidth / fitted.width;
        fitted.width = areaWidth;
    }
    if (fitted.height > areaHeight) {
        fitted.width = fitted.width * areaHeight / fitted.height;
        fitted.height = areaHeight;
    }
    return fitted;
}
