#pragma once
#include "imaging/FilterInterfaces.h"

// Rotation by a quarter turn: direction 1 clockwise, 0 counter-clockwise. The output is
// height × width.
class Turn : public ITransform, public ITransformInto {
public:
    explicit Turn(int direction = 1) : direction(direction) {}
    ~Turn() override = default;
    bool Transform(const BYTE* pixels, UINT width, UINT height,
                   BYTE** outPixels, UINT* outWidth, UINT* outHeight) override;
    bool OutputSize(UINT width, UINT height, UINT* outWidth, UINT* outHeight) override;
    void TransformInto(const BYTE* pixels, UINT width, UINT height, BYTE* out) override;

    INT32 direction;
};
