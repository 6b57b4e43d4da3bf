#include "printing/XpsThumbnail.h"
#include <wincodec.h>
#include <algorithm>
#include <cmath>
#include <vector>
#include "foundation/Check.h"

namespace {

template <class T>
class ComRef {
public:
    ComRef() : p(nullptr) {}
    ~ComRef()
    {
        if (p != nullptr) {
            p->Release();
        }
    }
    T** out() { return &p; }
    T* operator->() const { return p; }
    T* get() const { return p; }
    T* detach()
    {
        T* result = p;
        p = nullptr;
        return result;
    }

private:
    T* p;
};

UINT Pixels(float units, float scale)
{
    return static_cast<UINT>(std::max(1.0f, std::floor(units * scale + 0.5f)));
}

}

IStream* XpsThumbnail::Render(const Xps::Page& page, float maxSize)
{
    CheckArg(page.size.width > 0 && page.size.height > 0 && maxSize >= 1);
    float scale = maxSize / std::max(page.size.width, page.size.height);
    UINT width = Pixels(page.size.width, scale);
    UINT height = Pixels(page.size.height, scale);
    UINT stride = width * 4;
    std::vector<BYTE> pixels(static_cast<size_t>(stride) * height, 0xFF);

    ComRef<IWICImagingFactory> factory;
    CheckHr(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                             reinterpret_cast<void**>(factory.out())));
    for (const Xps::Ref<Xps::Canvas>& canvas : page.canvases) {
        for (const Xps::Ref<Xps::Path>& path : canvas->paths) {
            if (!path->fill) {
                continue;
            }
            const Xps::ImageBrush& brush = *path->fill.get();
            LARGE_INTEGER zero = {};
            CheckHr(brush.image->stream->Seek(zero, STREAM_SEEK_SET, nullptr));
            ComRef<IWICBitmapDecoder> decoder;
            CheckHr(factory->CreateDecoderFromStream(brush.image->stream, nullptr, WICDecodeMetadataCacheOnDemand,
                                                     decoder.out()));
            ComRef<IWICBitmapFrameDecode> frame;
            CheckHr(decoder->GetFrame(0, frame.out()));
            ComRef<IWICFormatConverter> converter;
            CheckHr(factory->CreateFormatConverter(converter.out()));
            CheckHr(converter->Initialize(frame.get(), GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone,
                                          nullptr, 0.0, WICBitmapPaletteTypeMedianCut));
            // The brush's viewbox is the whole image: it lands on the viewport, moved by the
            // canvas's translation.
            UINT drawnWidth = Pixels(brush.viewport.width, scale);
            UINT drawnHeight = Pixels(brush.viewport.height, scale);
            ComRef<IWICBitmapScaler> scaler;
            CheckHr(factory->CreateBitmapScaler(scaler.out()));
            CheckHr(scaler->Initialize(converter.get(), drawnWidth, drawnHeight, WICBitmapInterpolationModeFant));
            int left = static_cast<int>(std::floor((canvas->transform.dx + brush.viewport.x) * scale + 0.5f));
            int top = static_cast<int>(std::floor((canvas->transform.dy + brush.viewport.y) * scale + 0.5f));
            // Only the part that falls on the thumbnail is copied.
            int x0 = std::max(left, 0), y0 = std::max(top, 0);
            int x1 = std::min<int>(left + drawnWidth, width), y1 = std::min<int>(top + drawnHeight, height);
            if (x1 <= x0 || y1 <= y0) {
                continue;
            }
            WICRect source = {x0 - left, y0 - top, x1 - x0, y1 - y0};
            BYTE* target = pixels.data() + static_cast<size_t>(y0) * stride + static_cast<size_t>(x0) * 4;
            UINT size = static_cast<UINT>(pixels.size() - (target - pixels.data()));
            CheckHr(scaler->CopyPixels(&source, stride, size, target));
        }
    }
    // Transparent parts of an image show the paper.
    for (size_t i = 0; i < pixels.size(); i += 4) {
        BYTE alpha = pixels[i + 3];
        if (alpha != 0xFF) {
            for (int c = 0; c < 3; ++c) {
                pixels[i + c] = static_cast<BYTE>((pixels[i + c] * alpha + 0xFF * (0xFF - alpha)) / 0xFF);
            }
            pixels[i + 3] = 0xFF;
        }
    }

    ComRef<IWICBitmap> bitmap;
    CheckHr(factory->CreateBitmapFromMemory(width, height, GUID_WICPixelFormat32bppBGRA, stride,
                                            static_cast<UINT>(pixels.size()), pixels.data(), bitmap.out()));
    ComRef<IStream> stream;
    CheckHr(CreateStreamOnHGlobal(nullptr, TRUE, stream.out()));
    ComRef<IWICBitmapEncoder> encoder;
    CheckHr(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.out()));
    CheckHr(encoder->Initialize(stream.get(), WICBitmapEncoderNoCache));
    ComRef<IWICBitmapFrameEncode> frameEncode;
    ComRef<IPropertyBag2> options;
    CheckHr(encoder->CreateNewFrame(frameEncode.out(), options.out()));
    CheckHr(frameEncode->Initialize(options.get()));
    CheckHr(frameEncode->SetSize(width, height));
    WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
    CheckHr(frameEncode->SetPixelFormat(&format));
    ComRef<IWICFormatConverter> toBgr;
    CheckHr(factory->CreateFormatConverter(toBgr.out()));
    CheckHr(toBgr->Initialize(bitmap.get(), format, WICBitmapDitherTypeNone, nullptr, 0.0,
                              WICBitmapPaletteTypeMedianCut));
    CheckHr(frameEncode->WriteSource(toBgr.get(), nullptr));
    CheckHr(frameEncode->Commit());
    CheckHr(encoder->Commit());
    return stream.detach();
}
