#pragma once
#include <windows.h>
#include <wincodec.h>
#include "foundation/wstring.h"

// Decodes image files that come from outside the program: dropped files, files and PNG data
// pasted from the clipboard. Images the program made itself never pass through here. The
// result is frame 0, decoded whole, as an independent in-memory bitmap in the decoder's own
// pixel format and resolution, with its palette when the format is indexed; the caller owns
// the reference. An image over the frame limit, or a file that cannot be read or decoded,
// raises Exception with the code that the decode gave.
class IImageDecoder {
public:
    virtual ~IImageDecoder() = default;
    virtual IWICBitmap* DecodeFile(const wstring& path) = 0;
    // The bytes of a whole image file in memory; they stay the caller's.
    virtual IWICBitmap* DecodeBytes(const BYTE* bytes, size_t size) = 0;
    // The same image for a caller that reads its pixels once, at once, and then lets it go: it
    // may be the decoder's own frame, which saves a copy of the pixels. The bytes must stay
    // until it is released.
    virtual IWICBitmapSource* DecodeBytesToRead(const BYTE* bytes, size_t size) { return DecodeBytes(bytes, size); }
};

// The program's own codes (the customer bit keeps them apart from the system's) for a decode
// in a worker process that ended without an answer: the worker crashed, or took longer than
// its time limit and was ended. The user is told that the file could not be read.
const HRESULT QV_E_DECODER_CRASHED = static_cast<HRESULT>(0xA0040201);
const HRESULT QV_E_DECODER_TIMEOUT = static_cast<HRESULT>(0xA0040202);
