/*
 * Each filter fills all nine weights alike, then replaces index 4, the centre tap.
 */
#include "imaging/ConvolutionKernels.h"

void Sharp::GetKernel(double kernel[9])
{
    for (int i = 0; i < 9; ++i) {
        kernel[i] = -0.11;
    }
    kernel[4] = 1.88;
}

void Soft::GetKernel(double kernel[9])
{
    for (int i = 0; i < 9; ++i) {
        kernel[i] = 0.11;
    }
    kernel[4] = 0.12;
}
