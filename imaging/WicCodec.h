#pragma once
#include <windows.h>
#include <wincodec.h>
#include "foundation/wstring.h"

namespace WIC {

// The quality JPEG files are written at: the platform's own default on Windows.
const float JpegQuality = 0.9f;

// One image decoder, working from memory.
class BitmapDecoder {
public:
    BitmapDecoder() = default;
    BitmapDecoder(const BitmapDecoder&) = delete;
    BitmapDecoder& operator=(const BitmapDecoder&) = delete;
    virtual ~BitmapDecoder();

    // Reads the whole file into a memory stream and decodes from that, so the file is closed
    // again before this returns.
    void InitializeFromFile(const wstring& fileName);
    // Decodes from a copy of the bytes of a whole image file, checked as a file's are.
    void InitializeFromBytes(const BYTE* bytes, size_t size);
    // Rewinds the stream and picks the decoder that recognises its bytes; a stream that none
    // recognises raises the decoder factory's HRESULT.
    void InitializeFromStream(IStream* stream);

    bool IsEmpty() const { return decoder == nullptr; }
    // A new reference to frame index (Exception 1 without a decoder).
    IWICBitmapFrameDecode* GetFrame(UINT index);

private:
    IWICBitmapDecoder* decoder = nullptr;
};

// One frame being written: initialised at most once, written once, then empty.
class BitmapFrameEncode {
public:
    // Takes over both references.
    BitmapFrameEncode(IWICBitmapFrameEncode* frame, IPropertyBag2* options, UINT width,
                      UINT height, const WICPixelFormatGUID& format)
        : frame(frame), options(options), width(width), height(height), format(format) {}
    BitmapFrameEncode(const BitmapFrameEncode&) = delete;
    BitmapFrameEncode& operator=(const BitmapFrameEncode&) = delete;
    virtual ~BitmapFrameEncode();

    // Writes the rectangle 0, 0, width, height of source into the frame and commits the frame.
    // The options bag goes to the frame as CreateNewFrame left it.
    // A format the encoder cannot write becomes the nearest one it answers (24-bit BGR where
    // that would need a palette the image lacks) and the source is converted to it; an
    // indexed format's palette comes from the source.
    void WriteSource(IWICBitmapSource* source);

private:
    void ReleaseAll();

    IWICBitmapFrameEncode* frame;
    IPropertyBag2* options;
    UINT width;
    UINT height;
    WICPixelFormatGUID format;
    bool initialized = false;
};

// One encoder and the stream it writes: empty, then initialised, then committed (empty again).
class BitmapEncoder {
public:
    BitmapEncoder() = default;
    BitmapEncoder(const BitmapEncoder&) = delete;
    BitmapEncoder& operator=(const BitmapEncoder&) = delete;
    virtual ~BitmapEncoder();

    // Creates or overwrites the file.
    void Initialize(const wstring& fileName, const GUID& container);
    void Initialize(IStream* stream, const GUID& container);
    // A new frame object that the caller deletes. A JPEG frame's options ask for quality 0.9
    // and 4:4:4 chroma where the encoder takes them; other codecs keep their defaults.
    BitmapFrameEncode* CreateNewFrame(UINT width, UINT height, const WICPixelFormatGUID& format);
    // One frame with the source's own size and pixel format.
    void EncodeFrame(IWICBitmapSource* source);
    // Finishes the file and releases the encoder and the stream.
    void Commit();

private:
    void ReleaseAll();
    void Begin(const GUID& container, const wchar_t* fileName, IStream* target);

    IWICBitmapEncoder* encoder = nullptr;
    IWICStream* stream = nullptr;
};

}  // namespace WIC
