#pragma once
#include <windows.h>

// One pass of a 3 × 3 convolution over a 32-bit BGRA image, from src into dst (both of
// stride × height bytes, not overlapping). For each pixel and each of blue, green and red the
// sum starts at 0.0 and takes sum = v × k[r][c] + sum for r = 0..2 and c = 0..2 in that order,
// in double precision. A tap that falls outside the image or on its outermost rows or columns
// reads the centre pixel instead. Each sum is clamped to 0..255 and truncated; alpha is copied.
// False (last error 8) when the working rows cannot be allocated.
bool Convolve3x3(const BYTE* src, BYTE* dst, UINT width, UINT height, UINT stride,
                 const double kernel[9]);
