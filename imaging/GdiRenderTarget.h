#pragma once
#include <windows.h>
#include <wincodec.h>
#include <d2d1.h>

// A Direct2D render target that draws into an imaging bitmap and hands out a GDI device
// context on it (ID2D1GdiInteropRenderTarget), so GDI can draw into the bitmap too. The
// caller owns the new reference; a failure raises Exception with the HRESULT (87 for a null
// bitmap).
ID2D1RenderTarget* CreateGdiRenderTarget(IWICBitmap* bitmap, const D2D1_RENDER_TARGET_PROPERTIES& properties);

// The properties for a GDI-compatible target that keeps the bitmap's own pixel format and
// the default resolution.
D2D1_RENDER_TARGET_PROPERTIES GdiRenderTargetProperties();
