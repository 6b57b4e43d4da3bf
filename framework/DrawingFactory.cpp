#include "framework/DrawingFactory.h"
#include <wrl/client.h>
#include "foundation/Check.h"
#include "framework/FrameBuffer.h"
#include "framework/WindowRenderer.h"

using Microsoft::WRL::ComPtr;

namespace DComp2d {

namespace {

SRWLOCK sharedLock = SRWLOCK_INIT;
ID2D1Factory* shared = nullptr;
unsigned holders = 0;

}  // namespace

DrawingFactory::DrawingFactory()
    : factory(nullptr)
{
    AcquireSRWLockExclusive(&sharedLock);
    HRESULT made = S_OK;
    if (shared == nullptr) {
        made = D2D1CreateFactory(D2D1_FACTORY_TYPE_MULTI_THREADED, __uuidof(ID2D1Factory), nullptr,
                                 reinterpret_cast<void**>(&shared));
        if (FAILED(made)) {
            shared = nullptr;
        }
    }
    if (SUCCEEDED(made)) {
        ++holders;
        factory = shared;
    }
    ReleaseSRWLockExclusive(&sharedLock);
    CheckHr(made);
}

DrawingFactory::~DrawingFactory()
{
    ID2D1Factory* last = nullptr;
    AcquireSRWLockExclusive(&sharedLock);
    if (--holders == 0) {
        last = shared;
        shared = nullptr;
    }
    ReleaseSRWLockExclusive(&sharedLock);
    // Targets still held keep their own reference to it.
    if (last != nullptr) {
        last->Release();
    }
}

D2D1_RENDER_TARGET_PROPERTIES FrameTargetProperties()
{
    // One unit is one frame pixel, as on a swap chain's buffer.
    return D2D1_RENDER_TARGET_PROPERTIES{D2D1_RENDER_TARGET_TYPE_DEFAULT,
                                         {DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED},
                                         96.0f,
                                         96.0f,
                                         D2D1_RENDER_TARGET_USAGE_NONE,
                                         D2D1_FEATURE_LEVEL_DEFAULT};
}

void DrawingFactory::Warm()
{
    // The kind of target the frame buffers draw on.
    FrameBitmap pixel;
    pixel.Create(Size(1, 1));
    const D2D1_RENDER_TARGET_PROPERTIES properties = FrameTargetProperties();
    ComPtr<ID2D1DCRenderTarget> target;
    CheckHr(factory->CreateDCRenderTarget(&properties, &target));
    const RECT whole = {0, 0, 1, 1};
    CheckHr(target->BindDC(pixel.GetDC(), &whole));
    target->BeginDraw();
    target->Clear(D2D1::ColorF(0, 0.0f));
    CheckHr(target->EndDraw());
}

DrawingWarmUp::DrawingWarmUp(DrawingFactory& factory)
    : factory(factory), started(true)
{
    // Frame buffers are drawn only where the windows have no compositor.
    if (!CompositionAvailable()) {
        started = start(0);
    }
}

DrawingWarmUp::~DrawingWarmUp()
{
    stop();
}

DWORD DrawingWarmUp::run(UINT_PTR)
{
    try {
        factory.Warm();
    } catch (const Exception&) {
    }
    return 0;
}

void DrawingWarmUp::Finish()
{
    if (started) {
        stop();
    } else {
        run(0);
    }
    started = true;
}

}  // namespace DComp2d
