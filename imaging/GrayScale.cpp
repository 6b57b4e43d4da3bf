#include "imaging/GrayScale.h"

void GrayScale::Filter(BYTE* /*alpha*/, BYTE* red, BYTE* green, BYTE* blue)
{
    const UINT r = *red, g = *green, b = *blue;
    const BYTE gray = static_cast<BYTE>(average ? (r + g + b) / 3 : (77 * r + 151 * g + 28 * b) >> 8);
    *red = gray;
    *green = gray;
    *blue = gray;
}
