/*
 * Shifts one pixel's channels in place by signed amounts, saturating at the ends.
 */
#include "imaging/ColorValue.h"

namespace {

BYTE Clamp(int value)
{
    return static_cast<BYTE>(value < 0 ? 0 : value > 255 ? 255 : value);
}

}  // namespace

void ColorValue::Filter(BYTE* /*alpha*/, BYTE* r, BYTE* g, BYTE* b)
{
    // Tested before any channel changes, since the key describes the unfiltered colour.
    if (mode == AddExceptKey && ((DWORD(*b) << 16) | (DWORD(*g) << 8) | DWORD(*r)) == keyColor) {
        return;
    }
    *r = Clamp(*r + red);
    *g = Clamp(*g + green);
    *b = Clamp(*b + blue);
}
