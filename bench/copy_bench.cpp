// What the running program's copy costs: ImageStore::CopyToClipboard of the captured screen
// through a ClipboardRenderer, as the copy command calls it, at 100 %, alone and with shapes
// drawn in, and of a part: the time until the call returns, which is what the user waits for,
// since it only lists the formats; then what another program's request costs the program
// later (the DIB asked for first: composing with the shapes and the DIB's rows; then the PNG);
// and, for comparison, the two parts of setting the DIB at the copy (composing and making its
// rows, and the platform taking the 6 MB block), and the copy without a window, as the quick
// capture makes it. Between runs the thread answers its messages for 300 ms, as the program's
// does between a user's copies, and the benchmark says whether any format was asked for in
// that time (it would be work done right after the copy). One line per case with the first
// run and the median, in milliseconds.
//
//   copy_bench.exe [RUNS]
#include <windows.h>
#include <ole2.h>
#include <stdio.h>
#include <algorithm>
#include <functional>
#include <vector>
#include "bench/BenchClock.h"
#include "capture/ImageStore.h"
#include "foundation/Exception.h"
#include "imaging/ClipboardDib.h"
#include "imaging/ClipboardRenderer.h"
#include "imaging/ComAttach.h"
#include <wrl/client.h>
using Microsoft::WRL::ComPtr;

namespace {

Shape Box(ShapeKind kind, float left, float top, float right, float bottom)
{
    Shape shape;
    shape.kind = kind;
    shape.points = {{left, top}, {right, bottom}};
    return shape;
}

// Asks for the clipboard's data in the format as another program would; its size, 0 when none
// came.
SIZE_T Read(UINT format)
{
    SIZE_T size = 0;
    if (OpenClipboard(nullptr)) {
        if (HANDLE data = GetClipboardData(format)) {
            size = GlobalSize(data);
        }
        CloseClipboard();
    }
    return size;
}

// Answers the thread's messages for the milliseconds, as a user-interface thread does.
void Pump(DWORD milliseconds)
{
    const double until = Now() + milliseconds;
    for (double now = Now(); now < until; now = Now()) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, DWORD(until - now) + 1, QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
}

struct Case {
    const char* name;
    std::function<void()> run;
    std::vector<double> times;
};

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    const int runs = argc > 1 ? std::max(1, _wtoi(argv[1])) : 9;
    if (FAILED(OleInitialize(nullptr))) {
        return 2;
    }
    ClipboardRenderer renderer;
    ImageStore document;
    if (!document.Capture(GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                          GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN))) {
        fprintf(stderr, "no capture\n");
        return 1;
    }
    const Size size = document.GetImageSize();
    const Rect part(size.cx / 4, size.cy / 4, size.cx * 3 / 4, size.cy * 3 / 4);
    const UINT png = RegisterClipboardFormatW(L"PNG");
    SIZE_T pngBytes = 0, dibBytes = 0;
    std::vector<double> setTimes;
    // A rectangle and an arrow, as a user marks a screen; then a text too.
    auto marks = [&](bool withText) {
        document.shapes.Clear();
        document.shapes.Add(Box(ShapeKind::Rectangle, 100, 100, 700, 400));
        document.shapes.Add(Box(ShapeKind::Arrow, 900, 500, 1200, 300));
        if (withText) {
            Shape text = Box(ShapeKind::Text, 120, 450, 600, 520);
            text.text = L"Quorvane 1920 x 1080";
            document.shapes.Add(text);
        }
    };
    auto dib = [&] { dibBytes = Read(CF_DIB); };
    auto pngAfter = [&] { pngBytes = Read(png); };
    std::vector<Case> cases = {
        {"copy at 100 %", [&] {
             document.shapes.Clear();
             document.CopyToClipboard(&renderer, nullptr);
         }},
        {"  later, its DIB asked for (compose, rows, set)", dib},
        {"  later, its PNG asked for (encode, set)", pngAfter},
        {"copy at 100 % with a rectangle and an arrow", [&] {
             marks(false);
             document.CopyToClipboard(&renderer, nullptr);
         }},
        {"  later, its DIB asked for (the drawing too)", dib},
        {"  later, its PNG asked for", pngAfter},
        {"copy at 100 % with a rectangle, an arrow, a text", [&] {
             marks(true);
             document.CopyToClipboard(&renderer, nullptr);
         }},
        {"  later, its DIB asked for", dib},
        {"copy at 100 % with a mosaic, a rectangle, an arrow", [&] {
             marks(false);
             document.shapes.Add(Box(ShapeKind::Mosaic, 300, 600, 900, 900));
             document.CopyToClipboard(&renderer, nullptr);
         }},
        {"  later, its DIB asked for", dib},
        {"copy of the middle quarter", [&] {
             document.shapes.Clear();
             document.CopyToClipboard(&renderer, &part);
         }},
        {"the DIB set at the copy instead: compose, rows", [&] {
             document.shapes.Clear();
             ComPtr<IWICBitmapSource> composed;
             AttachNew(composed, document.Compose(true, nullptr));
             GlobalFree(MakeClipboardDib(composed.Get()));
         }},
        {"  compose, rows, the DIB set on the clipboard", [&] {
             ComPtr<IWICBitmapSource> composed;
             AttachNew(composed, document.Compose(true, nullptr));
             HGLOBAL block = MakeClipboardDib(composed.Get());
             const double t0 = Now();
             PutBlocksOnClipboard(block, nullptr, renderer.Window());
             setTimes.push_back(Now() - t0);
         }},
        {"copy with no window (/c: both formats at once)", [&] {
             document.shapes.Clear();
             document.CopyToClipboard(nullptr, nullptr);
         }},
    };
    int askedMeanwhile = 0;
    try {
        for (int i = 0; i < runs; ++i) {
            for (Case& c : cases) {
                // As a user's copies come, seconds apart: what the system does after a change
                // of the clipboard (Wine's desktop process takes the X selection) is over.
                const bool owed = renderer.Owes();
                Pump(300);
                if (owed && !renderer.Owes()) {
                    ++askedMeanwhile;
                }
                const double t0 = Now();
                c.run();
                c.times.push_back(Now() - t0);
            }
        }
    } catch (const Exception& error) {
        fprintf(stderr, "failed: 0x%08lx\n", static_cast<unsigned long>(error.code));
        return 1;
    }
    printf("screen %ldx%ld, %d runs, ms: the first run, the median\n", size.cx, size.cy, runs);
    for (const Case& c : cases) {
        printf("  %-48s %8.1f %8.1f\n", c.name, c.times.front(), Median(c.times));
    }
    printf("  (the DIB set on the clipboard alone: median %.1f ms)\n", Median(setTimes));
    printf("  DIB bytes %lu, PNG bytes %lu; formats asked for while the program waited: %d\n",
           static_cast<unsigned long>(dibBytes), static_cast<unsigned long>(pngBytes), askedMeanwhile);
    if (OpenClipboard(nullptr)) {
        EmptyClipboard();
        CloseClipboard();
    }
    OleUninitialize();
    return 0;
}
