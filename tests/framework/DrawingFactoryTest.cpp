#include <gtest/gtest.h>
#include <wrl/client.h>
#include "framework/DrawingFactory.h"
#include "framework/FrameBuffer.h"

using Microsoft::WRL::ComPtr;

namespace {

// A frame of 4 × 4 pixels cleared through a DC target of factory to white at 0.75; the
// pixel (1, 1) as stored.
DWORD VeilPixel(ID2D1Factory* factory)
{
    DComp2d::FrameBitmap pixels;
    pixels.Create(Size(4, 4));
    const D2D1_RENDER_TARGET_PROPERTIES properties = DComp2d::FrameTargetProperties();
    ComPtr<ID2D1DCRenderTarget> target;
    EXPECT_EQ(factory->CreateDCRenderTarget(&properties, &target), S_OK);
    if (!target) {
        return 0;
    }
    const RECT whole = {0, 0, 4, 4};
    EXPECT_EQ(target->BindDC(pixels.GetDC(), &whole), S_OK);
    target->BeginDraw();
    target->Clear(D2D1_COLOR_F{1.0f, 1.0f, 1.0f, 0.75f});
    EXPECT_EQ(target->EndDraw(), S_OK);
    GdiFlush();
    return reinterpret_cast<const DWORD*>(pixels.GetBits())[5];
}

ULONG References(IUnknown* object)
{
    object->AddRef();
    return object->Release();
}

}  // namespace

// Every holder, on any thread, gets the one factory; once the last holder has gone nothing of
// the process keeps it (the caller's own reference is the only one left), and the next holder
// gets a new one.
TEST(DrawingFactory, HoldersOnEveryThreadShareOneFactoryThatTheLastReleases)
{
    ComPtr<ID2D1Factory> first;
    {
        DComp2d::DrawingFactory here;
        first = here.Get();
        ID2D1Factory* there = nullptr;
        struct Other {
            static DWORD WINAPI Run(void* out)
            {
                DComp2d::DrawingFactory held;
                *static_cast<ID2D1Factory**>(out) = held.Get();
                return 0;
            }
        };
        HANDLE thread = CreateThread(nullptr, 0, Other::Run, &there, 0, nullptr);
        ASSERT_NE(thread, nullptr);
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
        EXPECT_EQ(there, here.Get());
        {
            DComp2d::DrawingFactory again;
            EXPECT_EQ(again.Get(), here.Get());
        }
        // The holder on the other thread has gone; this one still holds it.
        EXPECT_EQ(References(first.Get()), 2u);
    }
    EXPECT_EQ(References(first.Get()), 1u);
    DComp2d::DrawingFactory next;
    EXPECT_NE(next.Get(), first.Get());
}

// The device made ahead, on the warm-up's thread or, asked again, not at all, draws what a
// target made afterwards on the same factory stores for the veil.
TEST(DrawingFactory, AfterTheWarmUpTargetsOfTheFactoryDrawTheVeilsBytes)
{
    DComp2d::DrawingFactory factory;
    DComp2d::DrawingWarmUp warmUp(factory);
    warmUp.Finish();
    warmUp.Finish();
    EXPECT_EQ(VeilPixel(factory.Get()), 0xBFBFBFBFu);
    factory.Warm();
    EXPECT_EQ(VeilPixel(factory.Get()), 0xBFBFBFBFu);
}
