#pragma once
#include "framework/Geometry.h"

// Single-precision size arithmetic, per axis, between pixels, inches, millimetres and 96-dpi
// units. The first operand of DivideSize and MultiplySize (and of everything built on them)
// must be positive on both axes, else Exception 87.

// (b.width / a.width, b.height / a.height)
SizeF DivideSize(const SizeF& a, const SizeF& b);
// (b.width * a.width, b.height * a.height)
SizeF MultiplySize(const SizeF& a, const SizeF& b);

SizeF PixelsToMillimetres(const SizeF& dpi, const SizeF& pixels);
SizeF PixelsTo96Dpi(const SizeF& dpi, const SizeF& pixels);
// 96-dpi units to pixels at dpi.
SizeF From96Dpi(const SizeF& dpi, const SizeF& size);

// (to / from) per axis; 1 x 1 when the two are equal or any value is not positive. Never
// raises.
SizeF DpiRatio(const SizeF& from, const SizeF& to);
SizeF RescaleSize(const SizeF& from, const SizeF& to, const SizeF& size);
