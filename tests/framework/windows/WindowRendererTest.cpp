#include <gtest/gtest.h>
#include <functional>
#include "foundation/Exception.h"
#include "framework/DrawingFactory.h"
#include "framework/FrameBuffer.h"
#include "framework/WindowRenderer.h"

namespace {

// Fills its frame with one colour and counts the frames.
class FlatRenderer : public DComp2d::WindowRenderer {
public:
    void OnRender(ID2D1DeviceContext* context) override
    {
        ++frames;
        context->Clear(colour);
        if (detachWhileDrawing) {
            // Takes the surface away while Render is still waiting for this callback. Render has
            // to notice that on return and raise E_POINTER.
            Attach(nullptr, Size(), 1.0f, 1.0f);
        }
    }
    D2D1_COLOR_F colour = {1.0f, 0.0f, 0.0f, 1.0f};
    int frames = 0;
    bool detachWhileDrawing = false;
};

class WindowRendererTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WNDCLASSW plain = {};
        plain.lpfnWndProc = DefWindowProcW;
        plain.hInstance = GetModuleHandleW(nullptr);
        plain.lpszClassName = L"QvRendererTest";
        // The class stays registered after the first test; the later attempts fail and the first
        // registration goes on serving.
        RegisterClassW(&plain);
        window = CreateWindowExW(DComp2d::RendererExStyle(), L"QvRendererTest", L"", WS_POPUP, 10, 10, 64,
                                 48, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(nullptr, window);
    }
    void TearDown() override { DestroyWindow(window); }
    HWND window = nullptr;
};

// Returns 0 when nothing is raised. Other exception types are not caught here and fail the test
// through gtest.
DWORD CodeOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Exception& failure) {
        return failure.code;
    }
    return 0;
}

TEST_F(WindowRendererTest, RenderNeedsAnAttachedSurface)
{
    FlatRenderer renderer;
    EXPECT_FALSE(renderer.IsAttached());
    EXPECT_EQ(DWORD(E_POINTER), CodeOf([&] { renderer.Render(); }));
    // The error comes before the callback, so no frame is counted.
    EXPECT_EQ(0, renderer.frames);

    renderer.Attach(window, Size(64, 48), 1.0f, 1.0f);
    ASSERT_TRUE(renderer.IsAttached());
    renderer.Render();
    EXPECT_EQ(1, renderer.frames);

    // A null window detaches.
    renderer.Attach(nullptr, Size(64, 48), 1.0f, 1.0f);
    EXPECT_FALSE(renderer.IsAttached());
    EXPECT_EQ(DWORD(E_POINTER), CodeOf([&] { renderer.Render(); }));
}

TEST_F(WindowRendererTest, AFailedAttachLeavesItDetached)
{
    FlatRenderer renderer;
    renderer.Attach(window, Size(64, 48), 1.0f, 1.0f);
    // A width of 0 is refused. The earlier successful attachment is given up as well, rather than
    // kept as a fallback.
    EXPECT_EQ(DWORD(E_INVALIDARG), CodeOf([&] { renderer.Attach(window, Size(0, 48), 1.0f, 1.0f); }));
    EXPECT_FALSE(renderer.IsAttached());
}

TEST_F(WindowRendererTest, DetachingWhileDrawingRaisesAndLeavesItDetached)
{
    FlatRenderer renderer;
    renderer.Attach(window, Size(64, 48), 2.0f, 2.0f);
    renderer.detachWhileDrawing = true;
    EXPECT_EQ(DWORD(E_POINTER), CodeOf([&] { renderer.Render(); }));
    EXPECT_FALSE(renderer.IsAttached());
}

TEST_F(WindowRendererTest, TheFrameIsShownInTheWindow)
{
    if (DComp2d::CompositionAvailable()) {
        GTEST_SKIP() << "the compositor shows the frame; nothing of it is in the window's DC";
    }
    FlatRenderer renderer;
    renderer.colour = {0.0f, 0.5f, 1.0f, 1.0f};
    // 32 x 24 units at a scale of 2 cover the 64 x 48 window. The pixel read at (40, 30) lies
    // outside the unscaled size, so it has the colour only if the scale is applied.
    renderer.Attach(window, Size(32, 24), 2.0f, 2.0f);
    renderer.Render();
    ShowWindow(window, SW_SHOWNOACTIVATE);
    // Makes the window paint at once, before its DC is read.
    UpdateWindow(window);
    // The window's own surface holds what its paint composed.
    HDC dc = GetDC(window);
    const COLORREF inside = GetPixel(dc, 40, 30);
    ReleaseDC(window, dc);
    // Half of 255 is 127.5, which is expected to round up to 128.
    EXPECT_EQ(RGB(0, 128, 255), inside);
}

// While the program holds the drawing factory, each frame buffer draws through it, so that its
// rendering device is made once for all of them.
TEST_F(WindowRendererTest, FrameBuffersDrawThroughTheFactoryHeld)
{
    DComp2d::DrawingFactory held;
    for (int i = 0; i < 2; ++i) {
        DComp2d::FrameBuffer frame(window, Size(8, 8), 1.0f, 1.0f);
        ASSERT_NE(frame.GetDeviceContext(), nullptr);
        ID2D1Factory* drawnThrough = nullptr;
        frame.GetTarget()->GetFactory(&drawnThrough);
        EXPECT_EQ(drawnThrough, held.Get());
        drawnThrough->Release();
    }
}

TEST_F(WindowRendererTest, OnlyTheChangedPartsAreDrawnAgain)
{
    if (DComp2d::CompositionAvailable()) {
        GTEST_SKIP() << "the compositor's swap chain always gets the whole frame";
    }
    FlatRenderer renderer;
    renderer.Attach(window, Size(64, 48), 1.0f, 1.0f);
    renderer.Render();
    renderer.colour = {0.0f, 1.0f, 0.0f, 1.0f};
    // Right and bottom edges are exclusive: (63, 47) is the last pixel of the second part, while
    // (8, 3) is just outside the first and keeps the red of the full frame.
    const RECT parts[] = {{0, 0, 8, 8}, {40, 30, 64, 48}};
    renderer.Render(parts, 2);
    // One callback for the full frame and one for each of the two parts make 3.
    EXPECT_EQ(3, renderer.frames);
    ShowWindow(window, SW_SHOWNOACTIVATE);
    UpdateWindow(window);
    HDC dc = GetDC(window);
    EXPECT_EQ(RGB(0, 255, 0), GetPixel(dc, 3, 3));
    EXPECT_EQ(RGB(0, 255, 0), GetPixel(dc, 63, 47));
    EXPECT_EQ(RGB(255, 0, 0), GetPixel(dc, 20, 20));
    EXPECT_EQ(RGB(255, 0, 0), GetPixel(dc, 8, 3));
    ReleaseDC(window, dc);
}

}  // namespace
