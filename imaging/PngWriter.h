#pragma once
#include <windows.h>
#include <wincodec.h>

// Writes a 24bppBGR image as a PNG file of the smallest kind that holds its pixels exactly,
// chosen while the pixels are read: grey when every pixel is grey (at 1, 2, 4 or 8 bits, the
// fewest that hold its levels), a palette when there are no more than 256 colours (at 1, 2, 4
// or 8 bits per index, the fewest that reach them; taken over grey when it needs fewer bits),
// 8-bit RGB otherwise. No interlace; rows of bytes of amounts (RGB, 8-bit grey) filtered by
// the filter that leaves the smallest sum of differences, the others unfiltered; the
// resolution in a pHYs chunk as the platform's encoder writes it. The rows are cut into
// strips that are filtered and compressed side by side, one per processor (fewer for an image
// of a palette or grey levels with few changes of colour, which packs fast), and joined into
// one zlib stream, each strip in an IDAT chunk of its own; a strip's back references reach
// into the rows before it. A whole screen takes a fraction of the time of one compressor. Failures raise Exception (8 when memory runs out, the HRESULT
// of a failed read or write).
namespace PngWriter {

// The most strips (and threads) one image is cut into, whatever the caller asks for.
const UINT MaximumStrips = 64;

// strips: how many strips to cut at most, 0 for one per processor (fewer for a small image);
// never more than MaximumStrips nor more than the image has rows.
void Write(IWICBitmapSource* source, IStream* stream, UINT strips = 0);

}  // namespace PngWriter
