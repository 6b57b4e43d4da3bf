/*
 * Makes a Direct2D target over an imaging bitmap with a factory created for that one call, and
 * supplies the properties a caller can pass in.
 */
#include "imaging/GdiRenderTarget.h"
#include <wrl/client.h>
#include "foundation/Check.h"

using Microsoft::WRL::ComPtr;

ID2D1RenderTarget* CreateGdiRenderTarget(IWICBitmap* bitmap, const D2D1_RENDER_TARGET_PROPERTIES& properties)
{
    CheckArg(bitmap != nullptr);
    // The local reference ends with the function; the target holds its own reference to the
    // factory.
    ComPtr<ID2D1Factory> factory;
    CheckHr(D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, __uuidof(ID2D1Factory), nullptr,
                              reinterpret_cast<void**>(factory.GetAddressOf())));
    ID2D1RenderTarget* target = nullptr;
    CheckHr(factory->CreateWicBitmapRenderTarget(bitmap, properties, &target));
    return target;
}

D2D1_RENDER_TARGET_PROPERTIES GdiRenderTargetProperties()
{
    D2D1_RENDER_TARGET_PROPERTIES properties = {};
    properties.type = D2D1_RENDER_TARGET_TYPE_DEFAULT;
    properties.pixelFormat.format = DXGI_FORMAT_UNKNOWN;
    properties.pixelFormat.alphaMode = D2D1_ALPHA_MODE_UNKNOWN;
    properties.dpiX = 0.0f;
    properties.dpiY = 0.0f;
    // Without this usage the target would refuse to hand out a GDI device context.
    properties.usage = D2D1_RENDER_TARGET_USAGE_GDI_COMPATIBLE;
    properties.minLevel = D2D1_FEATURE_LEVEL_DEFAULT;
    return properties;
}
