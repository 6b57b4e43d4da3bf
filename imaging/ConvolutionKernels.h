#pragma once
#include "imaging/FilterInterfaces.h"

// Sharpening: −0.11 around, 1.88 in the centre (the weights sum to 1).
class Sharp : public IConvolutionFilter {
public:
    ~Sharp() override = default;
    void GetKernel(double kernel[9]) override;
};

// Softening: 0.11 around, 0.12 in the centre (the weights sum to 1).
class Soft : public IConvolutionFilter {
public:
    ~Soft() override = default;
    void GetKernel(double kernel[9]) override;
};
