#pragma once
#include <wincodec.h>

// The image of a copy whose formats are rendered later: what it needs to make the image is
// taken at the copy, and the image itself is made only when a format is first asked for, so
// that the copy costs no drawing. Nothing done to the document after the copy may change it.
class ClipboardImage {
public:
    virtual ~ClipboardImage() = default;
    // A new reference to the image as it was copied. Failures raise Exception.
    virtual IWICBitmapSource* Make() = 0;
};
