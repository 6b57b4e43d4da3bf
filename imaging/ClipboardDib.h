#pragma once
#include <windows.h>
#include <objidl.h>
#include <wincodec.h>

#include "foundation/Stream.h"

// Image exchange with other programs through the clipboard, in the one format CF_DIB.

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

// A new memory stream with a BMP file made from the clipboard's CF_DIB, or null when the
// clipboard holds none. A clipboard that cannot be opened or gives no data yields an empty
// stream.
IStream* ReadClipboardDib(HWND owner);

// The first frame decoded from ReadClipboardDib's stream, or null when the clipboard holds
// no CF_DIB.
IWICBitmapSource* DecodeClipboardDib(HWND owner);
