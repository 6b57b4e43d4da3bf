#include "capture/RepaintWait.h"
#include <dwmapi.h>
#include <algorithm>
#include <utility>
#include "capture/WindowBounds.h"
#include "framework/FrameBuffer.h"

RepaintWatch::RepaintWatch(std::vector<DWORD> before, const Size& size)
    : before(std::move(before)), size(size)
{
}

bool RepaintWatch::ShowsWindow(const std::vector<DWORD>& grab) const
{
    for (LONG top = 0; top < size.cy; top += Tile) {
        const LONG bottom = std::min(top + Tile, LONG(size.cy));
        for (LONG left = 0; left < size.cx; left += Tile) {
            const LONG right = std::min(left + Tile, LONG(size.cx));
            bool same = true;
            for (LONG y = top; y < bottom && same; ++y) {
                const size_t row = size_t(y) * size_t(size.cx);
                for (LONG x = left; x < right; ++x) {
                    if (grab[row + size_t(x)] != before[row + size_t(x)]) {
                        same = false;
                        break;
                    }
                }
            }
            if (same) {
                return true;
            }
        }
    }
    return false;
}

bool RepaintWatch::Settled(std::vector<DWORD> grab)
{
    const bool settled = !ShowsWindow(grab) && grab == last;
    last = std::move(grab);
    return settled;
}

DWORD RepaintPoll::Run(RepaintWatch& watch) const
{
    const DWORD start = now();
    std::vector<DWORD> pixels;
    for (;;) {
        const DWORD waited = now() - start;
        if (waited >= Maximum) {
            return waited;
        }
        if (grab(pixels) && watch.Settled(pixels) && waited >= Minimum) {
            return waited;
        }
        sleep(Interval);
    }
}

namespace {

// Whether windows are shown by a compositor whose flush works. Under some systems the flush
// answers S_OK without a compositor, so composition must be reported on as well.
bool ComposedScreen()
{
    BOOL enabled = FALSE;
    return SUCCEEDED(DwmIsCompositionEnabled(&enabled)) && enabled;
}

}  // namespace

RepaintWait::RepaintWait(HWND window) : composed(ComposedScreen())
{
    RECT bounds;
    if (composed || !GetWindowRect(window, &bounds)) {
        return;
    }
    area = IntersectRects(Rect(bounds), VirtualScreenRect());
    if (area.right <= area.left || area.bottom <= area.top || !Grab(before)) {
        area = Rect();
        before.clear();
    }
}

bool RepaintWait::Grab(std::vector<DWORD>& pixels) const
{
    const Size size(area.right - area.left, area.bottom - area.top);
    DComp2d::FrameBitmap bitmap;
    try {
        bitmap.Create(size);
    } catch (const Exception&) {
        return false;
    }
    HDC screen = GetDC(nullptr);
    if (screen == nullptr) {
        return false;
    }
    const BOOL copied = BitBlt(bitmap.GetDC(), 0, 0, size.cx, size.cy, screen, area.left, area.top,
                               SRCCOPY | CAPTUREBLT);
    ReleaseDC(nullptr, screen);
    if (!copied) {
        return false;
    }
    GdiFlush();
    const DWORD* bits = reinterpret_cast<const DWORD*>(bitmap.GetBits());
    pixels.assign(bits, bits + size_t(size.cx) * size_t(size.cy));
    return true;
}

DWORD RepaintWait::Wait()
{
    const DWORD start = GetTickCount();
    if (composed) {
        if (FAILED(DwmFlush())) {
            // The compositor does not say when it has shown the change: the longest wait.
            Sleep(RepaintPoll::Maximum);
        }
        return GetTickCount() - start;
    }
    if (before.empty()) {
        // Nothing of the window was on the screen: nothing below it needs repainting.
        return 0;
    }
    RepaintWatch watch(before, Size(area.right - area.left, area.bottom - area.top));
    RepaintPoll poll;
    poll.grab = [this](std::vector<DWORD>& pixels) { return Grab(pixels); };
    poll.now = [] { return GetTickCount(); };
    poll.sleep = [](DWORD ms) { Sleep(ms); };
    return poll.Run(watch);
}
