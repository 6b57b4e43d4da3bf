#pragma once
#include "imaging/FilterInterfaces.h"

// Sets red, green and blue to one grey: the weighted luminance (77 R + 151 G + 28 B) >> 8,
// or with average set the plain mean (R + G + B) / 3. Alpha is left alone.
class GrayScale : public IColorFilter, public IColorRowFilter {
public:
    explicit GrayScale(bool average = false) : average(average) {}
    ~GrayScale() override = default;
    bool IsEnabled() override { return true; }
    void Filter(BYTE* alpha, BYTE* red, BYTE* green, BYTE* blue) override;
    void FilterRow(BYTE* pixels, UINT count) override;

    bool average;
};
