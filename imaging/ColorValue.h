#pragma once
#include "imaging/FilterInterfaces.h"

// Adds fixed amounts to red, green and blue, clamped to 0 to 255; alpha is left alone. In
// mode 1 pixels of the key colour stay as they are.
class ColorValue : public IColorFilter {
public:
    enum Mode { AddToAll = 0, AddExceptKey = 1 };

    ColorValue(int mode, int red, int green, int blue, DWORD keyColor = 0)
        : mode(mode), red(red), green(green), blue(blue), keyColor(keyColor) {}
    ~ColorValue() override = default;
    bool IsEnabled() override { return true; }
    void Filter(BYTE* alpha, BYTE* red, BYTE* green, BYTE* blue) override;

    int mode;
    int red;
    int green;
    int blue;
    DWORD keyColor;  // 0x00BBGGRR
};
