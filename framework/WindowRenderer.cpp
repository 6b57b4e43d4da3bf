#include "framework/WindowRenderer.h"
#include <d2d1helper.h>
#include <d3d11.h>
#include <wrl/client.h>
#include <new>
#include "foundation/Check.h"
#include "foundation/ComUnknownPtr.h"
#include "framework/CompositionApi.h"
#include "framework/FrameBuffer.h"

using Microsoft::WRL::ComPtr;

namespace DComp2d {

namespace {


// A Direct3D 11 device that can share surfaces with Direct2D: hardware, then the reference
// rasteriser, then WARP.
ComPtr<ID3D11Device> CreateDevice()
{
    const D3D_DRIVER_TYPE types[] = {D3D_DRIVER_TYPE_HARDWARE, D3D_DRIVER_TYPE_REFERENCE,
                                     D3D_DRIVER_TYPE_WARP};
    HRESULT result = E_FAIL;
    for (D3D_DRIVER_TYPE type : types) {
        ComPtr<ID3D11Device> device;
        result = D3D11CreateDevice(nullptr, type, nullptr, D3D11_CREATE_DEVICE_BGRA_SUPPORT,
                                   nullptr, 0, D3D11_SDK_VERSION, &device, nullptr, nullptr);
        if (SUCCEEDED(result)) {
            return device;
        }
    }
    // Only the last attempt's error survives, so the caller sees why WARP failed, not why the
    // hardware driver did.
    throw Exception(static_cast<DWORD>(result));
}

// The DXGI side of a new device (which keeps the device alive).
ComPtr<IDXGIDevice> CreateDxgiDevice()
{
    ComPtr<IDXGIDevice> dxgiDevice;
    CheckHr(CreateDevice().As(&dxgiDevice));
    return dxgiDevice;
}

// The function, or Exception with the HRESULT of the system error that kept it from loading.
template <class F>
F RequireFunction(const wchar_t* library, const char* name)
{
    F function = ResolveSystemFunction<F>(library, name);
    if (function == nullptr) {
        const DWORD error = GetLastError();
        // A last error of 0 would convert to S_OK and read as success, so ERROR_PROC_NOT_FOUND
        // stands in for it: 127 becomes 0x8007007F.
        throw Exception(static_cast<DWORD>(HRESULT_FROM_WIN32(error != 0 ? error : ERROR_PROC_NOT_FOUND)));
    }
    return function;
}

// Shared by the trial in TryComposition and the real surface, so the trial tests the same format
// and flip model. Composition swap chains require stretch scaling and a flip-model effect, and the
// flip model needs at least two buffers.
DXGI_SWAP_CHAIN_DESC1 SwapChainDescription(const Size& size)
{
    DXGI_SWAP_CHAIN_DESC1 description = {};
    description.Width = UINT(size.cx);
    description.Height = UINT(size.cy);
    description.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
    description.Stereo = FALSE;
    description.SampleDesc.Count = 1;
    description.SampleDesc.Quality = 0;
    description.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
    description.BufferCount = 2;
    description.Scaling = DXGI_SCALING_STRETCH;
    description.SwapEffect = DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL;
    description.AlphaMode = DXGI_ALPHA_MODE_PREMULTIPLIED;
    description.Flags = 0;
    return description;
}

// The export is looked up at run time, so a dxgi.dll without it leads to an Exception, which
// TryComposition turns into a failed answer.
ComPtr<IDXGIFactory2> CreateFactory()
{
    auto create = RequireFunction<CreateDXGIFactory2Function>(L"dxgi.dll", "CreateDXGIFactory2");
    ComPtr<IDXGIFactory2> factory;
    CheckHr(create(0, __uuidof(IDXGIFactory2), &factory));
    return factory;
}

CompositionChoice& ProcessChoice()
{
    static CompositionChoice choice(TryComposition);
    return choice;
}

}  // namespace

// A library loaded here is never freed, which keeps the returned address valid. On null the last
// error is still that of the failing call, for RequireFunction to read.
FARPROC SystemFunction(const wchar_t* library, const char* name)
{
    HMODULE module = GetModuleHandleW(library);
    if (module == nullptr) {
        module = LoadLibraryExW(library, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        if (module == nullptr) {
            return nullptr;
        }
    }
    return GetProcAddress(module, name);
}

HRESULT TryComposition()
{
    try {
        auto createDevice = RequireFunction<DCompositionCreateDeviceFunction>(
            L"dcomp.dll", "DCompositionCreateDevice");
        // Asked first without a rendering device: a system without a compositor says so
        // at once, before a Direct3D device is made for nothing.
        {
            ComPtr<IDCompositionDevice> bare;
            const HRESULT answer = createDevice(nullptr, __uuidof(IDCompositionDevice), &bare);
            // Only E_NOTIMPL ends the trial here; after another failure the full attempt below
            // decides.
            if (answer == E_NOTIMPL) {
                return answer;
            }
        }
        ComPtr<IDXGIDevice> dxgiDevice = CreateDxgiDevice();
        ComPtr<IDXGIFactory2> factory = CreateFactory();
        ComPtr<IDXGISwapChain1> chain;
        const DXGI_SWAP_CHAIN_DESC1 description = SwapChainDescription(Size(1, 1));
        CheckHr(factory->CreateSwapChainForComposition(dxgiDevice.Get(), &description, nullptr,
                                                       &chain));
        ComPtr<IDCompositionDevice> composition;
        CheckHr(createDevice(dxgiDevice.Get(), __uuidof(IDCompositionDevice), &composition));
        return S_OK;
    } catch (const Exception& failure) {
        const HRESULT code = static_cast<HRESULT>(failure.code);
        // An Exception can also carry a plain Win32 code. Such a code, 87 for example, is positive
        // as an HRESULT and would pass for success, so it becomes E_FAIL.
        return FAILED(code) ? code : E_FAIL;
    }
}

bool CompositionChoice::Available()
{
    if (state < 0) {
        // A failure is remembered like a success, so even a passing one keeps this object on the
        // frame buffer path.
        state = SUCCEEDED(probe()) ? 1 : 0;
    }
    return state == 1;
}

bool CompositionAvailable()
{
    return ProcessChoice().Available();
}

// Rests on the same stored answer as Attach, so the window's style and the path taken later agree.
// The first call may run the trial.
DWORD RendererExStyle()
{
    return CompositionAvailable() ? WS_EX_NOREDIRECTIONBITMAP : 0;
}

WindowRenderer::WindowRenderer()
    : swapChain(nullptr),
      deviceContext(nullptr),
      compositionTarget(nullptr),
      frameBuffer(nullptr),
      keptTarget(nullptr),
      targetLost(false),
      compositionDevice(nullptr),
      visual(nullptr),
      scaleTransform(nullptr)
{
}

WindowRenderer::~WindowRenderer()
{
    Detach();
    ReleaseRef(keptTarget);
}

void WindowRenderer::Detach()
{
    compositionScaleX = 1.0f;
    compositionScaleY = 1.0f;
    compositionOrigin = Point();
    ReleaseRef(scaleTransform);
    ReleaseRef(visual);
    ReleaseRef(compositionTarget);
    ReleaseRef(compositionDevice);
    ReleaseRef(deviceContext);
    ReleaseRef(swapChain);
    if (frameBuffer != nullptr) {
        // Binding a target to the next frame costs nothing; making one costs a rendering device.
        ID2D1DCRenderTarget* made = frameBuffer->GetTarget();
        if (made != nullptr && made != keptTarget && !targetLost) {
            made->AddRef();
            ReleaseRef(keptTarget);
            keptTarget = made;
        } else if (targetLost) {
            ReleaseRef(keptTarget);
        }
        targetLost = false;
    }
    delete frameBuffer;
    frameBuffer = nullptr;
}

const FrameBitmap* WindowRenderer::ScreenPicture() const
{
    if (frameBuffer == nullptr || frameBuffer->Backdrop().GetBits() == nullptr) {
        return nullptr;
    }
    return &frameBuffer->Backdrop();
}

void WindowRenderer::Attach(HWND window, const Size& size, float scaleX, float scaleY)
{
    Detach();
    if (window == nullptr) {
        return;
    }
    if (!CompositionAvailable()) {
        frameBuffer = CheckAlloc(new (std::nothrow) FrameBuffer(window, size, scaleX, scaleY, keptTarget));
        return;
    }
    try {
        AttachComposition(window, size, scaleX, scaleY);
    } catch (...) {
        Detach();
        throw;
    }
}

void WindowRenderer::AttachComposition(HWND window, const Size& size, float scaleX, float scaleY)
{
    ComPtr<IDXGIDevice> dxgiDevice = CreateDxgiDevice();
    ComPtr<IDXGIFactory2> dxgiFactory = CreateFactory();
    const DXGI_SWAP_CHAIN_DESC1 description = SwapChainDescription(size);
    CheckHr(dxgiFactory->CreateSwapChainForComposition(dxgiDevice.Get(), &description, nullptr,
                                                       &swapChain));

    ComPtr<ID2D1Factory1> d2dFactory;
    CheckHr(D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, __uuidof(ID2D1Factory1),
                              nullptr, &d2dFactory));
    ComPtr<ID2D1Device> d2dDevice;
    CheckHr(d2dFactory->CreateDevice(dxgiDevice.Get(), &d2dDevice));
    CheckHr(d2dDevice->CreateDeviceContext(D2D1_DEVICE_CONTEXT_OPTIONS_NONE, &deviceContext));

    ComPtr<IDXGISurface2> surface;
    CheckHr(swapChain->GetBuffer(0, __uuidof(IDXGISurface2), &surface));
    const D2D1_BITMAP_PROPERTIES1 properties = {
        {DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED},
        0.0f,
        0.0f,
        D2D1_BITMAP_OPTIONS_TARGET | D2D1_BITMAP_OPTIONS_CANNOT_DRAW,
        nullptr};
    ComPtr<ID2D1Bitmap1> bitmap;
    CheckHr(deviceContext->CreateBitmapFromDxgiSurface(surface.Get(), &properties, &bitmap));
    deviceContext->SetTarget(bitmap.Get());

    auto createComposition = RequireFunction<DCompositionCreateDeviceFunction>(
        L"dcomp.dll", "DCompositionCreateDevice");
    CheckHr(createComposition(dxgiDevice.Get(), __uuidof(IDCompositionDevice),
                              reinterpret_cast<void**>(&compositionDevice)));
    ReleaseRef(compositionTarget);
    CheckHr(compositionDevice->CreateTargetForHwnd(window, TRUE, &compositionTarget));

    CheckHr(compositionDevice->CreateVisual(&visual));
    CheckHr(visual->SetContent(swapChain));
    if (scaleX != 1.0f || scaleY != 1.0f) {
        ApplyCompositionScale(scaleX, scaleY);
    }
    CheckHr(compositionTarget->SetRoot(visual));
    CheckHr(compositionDevice->Commit());
}

void WindowRenderer::ApplyCompositionScale(float scaleX, float scaleY)
{
    if (scaleTransform == nullptr) {
        CheckHr(compositionDevice->CreateScaleTransform(&scaleTransform));
        CheckHr(visual->SetTransform(scaleTransform));
        CheckHr(visual->SetBitmapInterpolationMode(DCOMPOSITION_BITMAP_INTERPOLATION_MODE_LINEAR));
    }
    CheckHr(scaleTransform->SetScaleX(scaleX));
    CheckHr(scaleTransform->SetScaleY(scaleY));
    compositionScaleX = scaleX;
    compositionScaleY = scaleY;
}

void WindowRenderer::ApplyCompositionOffset()
{
    // The compositor applies the visual's transform after its offset: the offset is in
    // surface pixels, the origin in window pixels.
    CheckHr(visual->SetOffsetX(-float(compositionOrigin.x) / compositionScaleX));
    CheckHr(visual->SetOffsetY(-float(compositionOrigin.y) / compositionScaleY));
}

void WindowRenderer::SetScale(float scaleX, float scaleY)
{
    if (frameBuffer != nullptr) {
        frameBuffer->SetScale(scaleX, scaleY);
        return;
    }
    if (visual == nullptr) {
        throw Exception(static_cast<DWORD>(E_POINTER));
    }
    ApplyCompositionScale(scaleX, scaleY);
    ApplyCompositionOffset();
    CheckHr(compositionDevice->Commit());
}

void WindowRenderer::SetOrigin(const Point& origin)
{
    if (frameBuffer != nullptr) {
        frameBuffer->SetOrigin(origin);
        return;
    }
    if (visual == nullptr) {
        throw Exception(static_cast<DWORD>(E_POINTER));
    }
    compositionOrigin = origin;
    ApplyCompositionOffset();
    CheckHr(compositionDevice->Commit());
}

void WindowRenderer::DrawFrame(const D2D1_MATRIX_3X2_F& origin)
{
    if (deviceContext == nullptr) {
        throw Exception(static_cast<DWORD>(E_POINTER));
    }
    // Kept alive across OnRender, which may detach the renderer.
    ComPtr<ID2D1DeviceContext> drawing(deviceContext);
    drawing->BeginDraw();
    drawing->SetTransform(origin);
    OnRender(drawing.Get());
    if (deviceContext == nullptr) {
        drawing->EndDraw();
        throw Exception(static_cast<DWORD>(E_POINTER));
    }
    const HRESULT drawn = deviceContext->EndDraw();
    if (FAILED(drawn)) {
        targetLost = true;
        CheckHr(drawn);
    }
}

void WindowRenderer::Prepare()
{
    if (frameBuffer != nullptr) {
        ID2D1DeviceContext* drawing = frameBuffer->BindHidden();
        if (deviceContext == nullptr) {
            deviceContext = drawing;
            deviceContext->AddRef();
        }
        ComPtr<ID2D1DeviceContext> held(drawing);
        held->BeginDraw();
        held->SetTransform(D2D1::Matrix3x2F::Identity());
        OnPrepare(held.Get(), held.Get());
        const HRESULT drawn = held->EndDraw();
        if (FAILED(drawn)) {
            targetLost = true;
            CheckHr(drawn);
        }
        return;
    }
    if (deviceContext == nullptr) {
        throw Exception(static_cast<DWORD>(E_POINTER));
    }
    ComPtr<ID2D1DeviceContext> held(deviceContext);
    ComPtr<ID2D1BitmapRenderTarget> hidden;
    CheckHr(held->CreateCompatibleRenderTarget(D2D1::SizeF(1.0f, 1.0f), &hidden));
    hidden->BeginDraw();
    OnPrepare(held.Get(), hidden.Get());
    CheckHr(hidden->EndDraw());
}

void WindowRenderer::Render()
{
    if (frameBuffer != nullptr) {
        const RECT whole = frameBuffer->Whole();
        Render(&whole, 1);
        return;
    }
    DrawFrame(D2D1::Matrix3x2F::Identity());
    // Sync interval 1 ties the frame to the vertical blank.
    CheckHr(swapChain->Present(1, 0));
}

void WindowRenderer::Render(const RECT* parts, int count)
{
    if (frameBuffer == nullptr) {
        Render();
        return;
    }
    for (int i = 0; i < count; ++i) {
        RECT part;
        if (!frameBuffer->Clip(parts[i], part)) {
            continue;
        }
        const bool written = OnRenderPixels(frameBuffer->PixelsAt(part), frameBuffer->GetStride(), part);
        // The derived class may have detached the renderer meanwhile.
        if (frameBuffer == nullptr) {
            throw Exception(static_cast<DWORD>(E_POINTER));
        }
        if (!written) {
            // The bound surface starts at the part's corner, hence the negative translation: for a
            // part at (40, 30), frame pixel (45, 32) lands at (5, 2).
            ID2D1DeviceContext* drawing = frameBuffer->Bind(part);
            if (deviceContext == nullptr) {
                deviceContext = drawing;
                deviceContext->AddRef();
            }
            // Raises when OnRender detaches the renderer.
            DrawFrame(D2D1::Matrix3x2F::Translation(-float(part.left), -float(part.top)));
        }
        // Parts are presented one by one, so those already done stay presented if a later one
        // raises.
        frameBuffer->Present(part);
    }
}

}  // namespace DComp2d
