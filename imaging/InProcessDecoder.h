#pragma once
#include "imaging/ImageDecoder.h"

// Decodes in this process with the platform's codecs. Used where the decoder's own faults
// cannot reach the document: inside the decode worker, and by callers that decode only what
// they trust. The file's header is checked (CheckFileHeader) before any decoder sees it, and
// the frame's size (CheckFrameSize) before its pixels are copied.
class InProcessDecoder : public IImageDecoder {
public:
    IWICBitmap* DecodeFile(const wstring& path) override;
    IWICBitmap* DecodeBytes(const BYTE* bytes, size_t size) override;
    // The decoder's frame itself, its size checked, over a stream on the caller's bytes.
    IWICBitmapSource* DecodeBytesToRead(const BYTE* bytes, size_t size) override;

private:
    // Frame 0, its size checked; from a copy of the bytes, or a stream over the caller's own.
    static IWICBitmapFrameDecode* DecodeFrame(const BYTE* bytes, size_t size, bool copyBytes);

public:
    // The one decoder of this kind that everybody may share; it holds no state.
    static InProcessDecoder shared;
};
