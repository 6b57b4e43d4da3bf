#pragma once
#include "framework/Geometry.h"

// Where the image goes on the printed page, in 1/96 inch: a print area inside fixed 20 mm
// margins whatever the paper and the printer's imageable area, and the image size for the
// view's unit mode, shrunk (never enlarged) to fit the area, at the area's top-left corner.
class PageLayout {
public:
    // 20 mm in 1/96 inch.
    static const float Margin;

    // The view's unit modes: millimetres, device pixels, pixels at 96 and at 72 dpi.
    enum UnitMode { Millimetres = 0, Pixels = 3, Pixels96Dpi = 4, Pixels72Dpi = 5 };

    explicit PageLayout(const SizeF& pageSize);
    virtual ~PageLayout() = default;

    // The image's size before fitting. pixels: the bitmap's size; monitorDpi: the primary
    // monitor's resolution; physical: the image's own size in 1/96 inch. An unknown mode
    // counts as Pixels.
    static SizeF ImageSize(int unitMode, const SizeF& pixels, const SizeF& monitorDpi,
                           const SizeF& physical);
    // size shrunk to the area's width, then to its height, keeping its aspect ratio.
    SizeF Fit(const SizeF& size) const;

    SizeF pageSize;
    float areaX, areaY, areaWidth, areaHeight;
};
