#pragma once
#include "foundation/wstring.h"
#include "framework/Geometry.h"

// The texts of the main window's status bar.
namespace StatusText {

// Part 0: the image size, "800 x 500 (96 dpi)". In unit mode 0 the size is in millimetres at
// the image's resolution with one decimal, "211.7 x 132.3 mm (96 dpi)"; other modes give
// pixels. An empty resolutionText leaves out the part in brackets.
wstring ImageSize(const Size& pixels, int unitMode, const SizeF& resolution,
                  const wstring& resolutionText);

// Part 1: the zoom factor in whole percent, truncated: 0.95 gives "95%".
wstring Zoom(double zoomFactor);

}  // namespace StatusText
