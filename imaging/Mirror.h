#pragma once
#include "imaging/FilterInterfaces.h"

// Horizontal flip (each row reversed) or, with vertical set, vertical flip (rows in reverse
// order).
class Mirror : public ITransform, public ITransformInto {
public:
    explicit Mirror(bool vertical = false) : vertical(vertical) {}
    ~Mirror() override = default;
    bool Transform(const BYTE* pixels, UINT width, UINT height,
                   BYTE** outPixels, UINT* outWidth, UINT* outHeight) override;
    bool OutputSize(UINT width, UINT height, UINT* outWidth, UINT* outHeight) override;
    void TransformInto(const BYTE* pixels, UINT width, UINT height, BYTE* out) override;

    bool vertical;
};
