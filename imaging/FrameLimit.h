#pragma once
#include <windows.h>
#include <wincodec.h>

// The largest image the program takes in from a file or the clipboard, and the largest it
// writes out. A frame's pixels, in rows of its own bits per pixel or of 32 bits, whichever is
// more, may take at most 256 MiB: 64 Mi pixels (8192 × 8192) in the working format. An image
// within the limit can be held, changed and written in the 4 GiB of address space that the
// large-address-aware exe gets: an effect holds the image and one result of its size (a turn
// or a convolution reads the image where it lies), a save one more copy in the file's format.
// Anything larger is refused before its pixels are decoded, so that a header claiming a huge
// image cannot exhaust memory.
const UINT64 MaxFrameBytes = 256ull << 20;

// The program's own code for an image to write out (save, copy) whose zoomed size is over the
// limit, so that the user is told to choose a smaller zoom rather than that memory ran out (an
// error code with the customer bit set: no system code has it). An image to take in (open,
// paste) over the limit raises 8.
const DWORD ZoomedImageTooLarge = 0xA0040002;

// Whether width × height pixels of the given depth fit the limit; false for no pixels at all.
bool FitsFrameLimit(UINT64 width, UINT64 height, UINT bitsPerPixel);
// Exception 8 (not enough memory) for a frame over the limit; 87 for one without pixels.
void CheckFrameSize(UINT64 width, UINT64 height, UINT bitsPerPixel);
// The same for a decoded frame, by its size and pixel format.
void CheckFrameSize(IWICBitmapSource* frame);

// Looks at the start of an image file in memory before any decoder sees it. A PNG, BMP, JPEG
// or DDS header that claims a frame over the limit raises Exception 8, and so does an icon or
// cursor with any such entry (the platform's decoders compute those buffer sizes in 32 bits
// and write past them, or through a null pointer); a BMP whose pixels would
// start at or past the end of the file, or with a size of zero or less, raises 13 (the
// platform's BMP decoder spins forever on the first). Other files, and anything this cannot
// read, are left to the decoders.
void CheckFileHeader(const BYTE* bytes, size_t size);
