#pragma once
#include <windows.h>
#include "imaging/WIC.h"
#include "printing/XpsObjects.h"

// The pixels of an image part, for the back ends that draw a page themselves.
namespace XpsImage {

// The image as 32-bit BGR rows (stride width × 4), from a new buffer of the process allocator
// that the caller frees with processAllocator.free.
struct Pixels {
    UINT width;
    UINT height;
    BYTE* bits;
};

// Decodes the part's image; when width and height are not 0 it is first scaled to them.
Pixels Decode(const Xps::Resource& image, UINT width = 0, UINT height = 0);

}
