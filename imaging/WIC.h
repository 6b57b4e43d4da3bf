#pragma once
#include <windows.h>
#include <wincodec.h>
#include "foundation/wstring.h"
#include "imaging/WicBitmapSource.h"
#include "imaging/WicCodec.h"

// The imaging operations. Each one that needs the platform's imaging factory makes its own and
// releases it after the one call; every interface returned is a new reference that the caller
// owns. Failures raise Exception: the HRESULT of the failed call, 87 for a null argument or a
// zero size, 1 for an empty wrapper, 8 when memory runs out.
namespace WIC {

// A new imaging factory (the caller releases it).
IWICImagingFactory* CreateImagingFactory();

// Bytes per row of an image the program allocates: ((width × bitsPerPixel + 31) / 32) × 4.
// Exception 8 when a row or the whole image would not fit in memory.
UINT GetStride(UINT width, UINT bitsPerPixel);
UINT GetBufferSize(UINT stride, UINT height);

// Bits per pixel of a pixel format, asked of the platform; an unknown format raises.
UINT GetFormatBitsPerPixel(const WICPixelFormatGUID& format);
// Whether the format's pixels are indices into a palette, asked of the platform.
bool IsIndexedFormat(const WICPixelFormatGUID& format);

IWICPalette* CreatePalette();
// A bitmap holding a copy of buffer (rows by the stride rule above); the buffer stays the
// caller's.
IWICBitmap* CreateBitmapFromMemory(UINT width, UINT height, const WICPixelFormatGUID& format,
                                   const BYTE* buffer);
// All pixels 0 (transparent black), 32bppPBGRA.
IWICBitmap* CreateBlankBitmap(UINT width, UINT height);
// A new bitmap in the platform's own memory, all bytes 0, for the caller to lock and fill; 87
// for a zero size.
IWICBitmap* CreateBitmap(UINT width, UINT height, const WICPixelFormatGUID& format);
// An independent in-memory bitmap with the source's size, format, resolution and pixels, and
// its palette when the format is indexed.
IWICBitmap* CreateBitmapCopy(IWICBitmapSource* source);

IWICFormatConverter* CreateFormatConverter(IWICBitmapSource* source, const WICPixelFormatGUID& format);
// GUID_WICPixelFormatDontCare stands for the source's own format.
IWICFormatConverter* ConvertPixelFormat(const BitmapSource& source, const WICPixelFormatGUID& format);
IWICBitmapScaler* CreateScaler(IWICBitmapSource* source, UINT width, UINT height);
// rect is x, y, width, height and must lie inside the source.
IWICBitmapClipper* CreateClipper(IWICBitmapSource* source, const WICRect& rect);

// Frame 0 of the file, in the decoder's own format and resolution. The file is closed before
// this returns.
IWICBitmapFrameDecode* DecodeFirstFrame(const wstring& fileName);

// Writes the image as 24-bit BGR with the container's default settings (a PNG file in the
// smallest kind that holds those pixels: grey, a palette or RGB). The file is written
// under a temporary name in the same folder and moved over fileName only once it is complete,
// so a failed encode leaves any earlier file as it was and no partial file behind.
void EncodeImage(const GUID& container, const BitmapSource& source, const wstring& fileName);
void EncodeImage(const GUID& container, const BitmapSource& source, IStream* stream);
// A new memory stream holding the encoded file; its position is at the end of the data.
IStream* EncodeToMemory(const GUID& container, const BitmapSource& source);

}  // namespace WIC
