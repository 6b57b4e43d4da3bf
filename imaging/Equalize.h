#pragma once
#include "imaging/FilterInterfaces.h"

// Histogram equalisation: the table is built from the luminance histogram and applied to
// blue, green and red separately (so hues may shift); alpha is left alone.
class Equalize : public IPixelFilter {
public:
    ~Equalize() override = default;
    bool Filter(BYTE* pixels, UINT width, UINT height) override;
};
