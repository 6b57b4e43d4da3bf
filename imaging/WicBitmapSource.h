#pragma once
#include <windows.h>
#include <wincodec.h>

namespace WIC {

// Holds one IWICBitmapSource reference, or none (an empty wrapper). Every operation on an
// empty wrapper raises Exception 1; a failed platform call raises its HRESULT.
class BitmapSource {
public:
    BitmapSource() = default;
    // Takes over the caller's reference (no AddRef); null gives an empty wrapper.
    explicit BitmapSource(IWICBitmapSource* source) : source(source) {}
    BitmapSource(const BitmapSource&) = delete;
    BitmapSource& operator=(const BitmapSource&) = delete;
    virtual ~BitmapSource();
    // Releases the reference and leaves the wrapper empty.
    virtual void Release();

    bool IsEmpty() const { return source == nullptr; }

    UINT GetWidth() const;
    UINT GetHeight() const;
    double GetDpiX() const;
    double GetDpiY() const;
    WICPixelFormatGUID GetPixelFormat() const;
    UINT GetBitsPerPixel() const;

    // All pixels in rows of ((width × bits per pixel + 31) / 32) × 4 bytes, in a new buffer
    // from the process allocator that the caller frees with processAllocator.free; *size gets
    // its byte count.
    BYTE* CopyAllPixels(UINT* size) const;

    // A new reference to the held object as a bitmap source.
    IWICBitmapSource* QuerySource() const;

    // A new memory stream holding the image as a BMP file, in the image's own pixel format
    // when the encoder takes it, else converted to the one it answers.
    IStream* EncodeBmpToStream() const;

protected:
    IWICBitmapSource* Held() const;

    IWICBitmapSource* source = nullptr;
};

// An in-memory bitmap: the source reference plus an IWICBitmap reference to the same object,
// used for locking and for the resolution.
class Bitmap : public BitmapSource {
public:
    Bitmap() = default;
    // Takes over the caller's reference to bitmap.
    explicit Bitmap(IWICBitmap* bitmap);
    ~Bitmap() override;
    // Releases the bitmap reference, then the source reference.
    void Release() override;

    void SetResolution(double dpiX, double dpiY);
    // Locks rect for writing; the caller releases the lock.
    IWICBitmapLock* Lock(const WICRect& rect);

private:
    IWICBitmap* bitmap = nullptr;
};

}  // namespace WIC
