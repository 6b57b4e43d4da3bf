#pragma once
#include <windows.h>
#include <objidl.h>
#include <wincodec.h>

#include "foundation/Stream.h"
#include "foundation/wstring.h"

// Image exchange with other programs through the clipboard: CF_DIB both ways, and on a copy
// also a PNG file under the registered format "PNG", which many programs read first. A paste
// takes, in this order, "PNG" (the one format whose data can be checked whole), CF_DIBV5,
// CF_DIB, and the first file of a copied file list (CF_HDROP).

// The bytes of a packed DIB (BITMAPINFOHEADER or a later header, masks, colour table,
// pixels) that a BMP file made from it needs.
struct PackedDibLayout {
    DWORD headerBytes;  // information header, masks after it and colour table
    DWORD dibBytes;     // everything to copy from the start of the block
};

// Measures a packed DIB of blockSize bytes. The block comes from another program, so every
// size is checked against the block: what cannot be read without going past its end, or
// whose sizes overflow, raises Exception 87. Never reads outside the block.
PackedDibLayout MeasurePackedDib(const void* block, SIZE_T blockSize);

// Fills the 14-byte BMP file header for a measured packed DIB.
void MakeBmpFileHeader(const PackedDibLayout& layout, BYTE header[14]);

// Writes the BMP file header and the packed DIB of the block to the stream; nothing is
// written for a block that MeasurePackedDib rejects.
void WritePackedDibAsBmp(const void* block, SIZE_T blockSize, OutputStream& stream);

// Puts the DIB of a BMP file held in the stream (everything after its 14-byte file header)
// on the clipboard as CF_DIB. The owner may be null. The caller keeps its reference to the
// stream.
void PutDibOnClipboard(IStream* stream, HWND owner);

// A new movable global block with the packed DIB of the image, made from its pixels with no
// encoder: a BITMAPINFOHEADER and the rows, bottom-up, each padded with zeros to 4 bytes. A
// 32-bit image with alpha (premultiplied or not) gives 24-bit rows of its colour bytes, as the
// BMP encoder wrote them; 32bppBGR and 24bppBGR keep their own rows. Any other format goes
// through the BMP encoder in its own format, as before. The caller frees the block unless it
// hands it on.
HGLOBAL MakeClipboardDib(IWICBitmapSource* image);

// A new movable global block with the image as a PNG file, the same pixels as its DIB.
HGLOBAL MakeClipboardPng(IWICBitmapSource* image);

// Empties the clipboard, opened with owner (which may be null), and sets CF_DIB to the dib
// block and the registered format "PNG" to the png block, or lists "PNG" for rendering on
// request when png is null. The clipboard takes both blocks when this succeeds; on any failure
// the caller still owns them, the clipboard holds neither format, and the error is raised:
// CLIPBRD_E_CANT_OPEN when another program kept the clipboard open past the retries of
// OpenClipboardWithRetry.
void PutBlocksOnClipboard(HGLOBAL dib, HGLOBAL png, HWND owner);

// Empties the clipboard, opened with owner (a window), and lists CF_DIB and the registered
// format "PNG" for the owner to render when a program asks for them (WM_RENDERFORMAT), which
// it must also do for both before it goes (WM_RENDERALLFORMATS). On any failure the clipboard
// holds neither format and the error is raised as by PutBlocksOnClipboard.
void ListImageOnClipboard(HWND owner);

// Puts the image on the clipboard with no owner, its DIB (MakeClipboardDib) and its PNG both
// at once: for a program that has no window to render a format later. Failures raise as
// PutBlocksOnClipboard does.
void PutImageOnClipboard(IWICBitmapSource* image);

// The registered clipboard format "PNG".
UINT PngClipboardFormat();

// The same, and beside it, set within the same open, the whole PNG file held in pngStream
// under the registered format "PNG" (none when pngStream is null). On any failure both blocks
// are freed, the clipboard holds neither, and the error is raised: CLIPBRD_E_CANT_OPEN when
// another program kept the clipboard open past the retries of OpenClipboardWithRetry.
void PutImageOnClipboard(IStream* bmpStream, IStream* pngStream, HWND owner);

// The length of the PNG file at the start of a block of blockSize bytes: its signature, an
// IHDR chunk first, and chunks up to and with IEND, each within the block and with the CRC of
// its type and data; the block may run on past IEND. Anything else raises Exception 13
// (ERROR_INVALID_DATA). Never reads outside the block.
SIZE_T MeasurePngFile(const void* block, SIZE_T blockSize);

// Whether the clipboard lists any format that a paste takes.
bool ClipboardHasImage();

// A new memory stream with the PNG file of the clipboard's registered format "PNG", checked
// whole by MeasurePngFile, or null when the clipboard holds none or lists one that its owner
// does not give. A busy clipboard raises as for ReadClipboardDib.
IStream* ReadClipboardPng(HWND owner);

// A new memory stream with a BMP file made from the clipboard's CF_DIBV5 or CF_DIB, whichever
// its owner put there (the version 5 header where it put both or the listing does not say),
// or null when the clipboard holds neither or lists one that its owner does not give. A
// clipboard that another program keeps open past the retries of OpenClipboardWithRetry raises
// CLIPBRD_E_CANT_OPEN.
IStream* ReadClipboardDib(HWND owner);

// The first name of the clipboard's file list (CF_HDROP, what a file manager's copy leaves),
// or an empty text when it holds none or none is given. A list that does not fit its block
// raises Exception 13.
wstring ReadClipboardFile(HWND owner);

// The first frame decoded from ReadClipboardDib's stream, or null when the clipboard holds
// neither CF_DIBV5 nor CF_DIB.
IWICBitmapSource* DecodeClipboardDib(HWND owner);
