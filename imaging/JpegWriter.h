#pragma once
#include <windows.h>
#include <wincodec.h>

// Writes a 24bppBGR image as a baseline JPEG file (JFIF, 8-bit YCbCr, the standard Huffman
// tables) at the given quality with every component at full resolution (4:4:4); the
// resolution goes into the JFIF header in dots per inch. The program's own encoder for
// platforms whose JPEG encoder does not take the quality and subsampling options (see
// JpegEncoderTakesOptions). Failures raise Exception (8 when memory runs out, the HRESULT of
// a failed read or write).
namespace JpegWriter {

// quality: 0.0 to 1.0, as the platform's ImageQuality option.
void Write(IWICBitmapSource* source, IStream* stream, float quality);

// The quantisation scale of the luminance table's first entry at that quality (16 scaled as
// the IJG encoder scales it): what a file written at the quality carries in its first table.
UINT FirstLuminanceStep(float quality);

}  // namespace JpegWriter
