/*
 * Decodes an image part with WIC into 32-bit BGR rows, at the image's own size or scaled to a
 * requested one.
 */
#include "printing/XpsImage.h"
#include "printing/ComRef.h"

namespace {

XpsImage::Pixels Copy(const WIC::BitmapSource& source)
{
    XpsImage::Pixels pixels = {source.GetWidth(), source.GetHeight(), nullptr};
    UINT size = 0;
    pixels.bits = source.CopyAllPixels(&size);
    return pixels;
}

}

XpsImage::Pixels XpsImage::Decode(const Xps::Resource& image, UINT width, UINT height)
{
    WIC::BitmapDecoder decoder;
    decoder.InitializeFromStream(image.stream);
    WIC::BitmapSource frame(decoder.GetFrame(0));
    WIC::BitmapSource bgr(WIC::ConvertPixelFormat(frame, GUID_WICPixelFormat32bppBGR));
    // Scaling needs both sizes; a 0 for either one keeps the decoded size and ignores the other.
    if (width == 0 || height == 0) {
        return Copy(bgr);
    }
    ComRef<IWICBitmapSource> source(bgr.QuerySource());
    WIC::BitmapSource scaled(WIC::CreateScaler(source.get(), width, height));
    return Copy(scaled);
}
