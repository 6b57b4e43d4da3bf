#pragma once
#include "imaging/FilterInterfaces.h"

// Drops whole columns and rows at the four edges.
class Trimming : public ITransform, public ITransformInto {
public:
    ~Trimming() override = default;
    bool Transform(const BYTE* pixels, UINT width, UINT height,
                   BYTE** outPixels, UINT* outWidth, UINT* outHeight) override;
    bool OutputSize(UINT width, UINT height, UINT* outWidth, UINT* outHeight) override;
    void TransformInto(const BYTE* pixels, UINT width, UINT height, BYTE* out) override;

    UINT32 left = 0;
    UINT32 top = 0;
    UINT32 right = 0;
    UINT32 bottom = 0;
};

// Measures the border made only of one colour (blue in the low byte, then green, red, alpha;
// alpha is not compared) in a packed 32-bit buffer: the whole columns from the left and from
// the right and the whole rows from the top and from the bottom in which every pixel has the
// colour's red, green and blue. left is width when the whole image is that colour. False with
// the last error 87 for a null buffer.
bool FindUniformBorders(const BYTE* pixels, UINT width, UINT height, UINT32 colour,
                        UINT* left, UINT* top, UINT* right, UINT* bottom);
