// What the running program's copy costs: ImageStore::CopyToClipboard of the captured screen
// through a ClipboardRenderer, as the copy command calls it, at 100 %, alone and with shapes
// drawn in, and of a part; the PNG made when another program asks for it; the two parts of the
// copy (composing and making the DIB's rows, and the platform taking the DIB); and the copy
// without a window, as the quick capture makes it. One line per case with the first run and
// the median, in milliseconds.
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

// Asks for the clipboard's PNG as another program would; its size, 0 when none came.
SIZE_T ReadPng()
{
    SIZE_T size = 0;
    if (OpenClipboard(nullptr)) {
        if (HANDLE data = GetClipboardData(RegisterClipboardFormatW(L"PNG"))) {
            size = GlobalSize(data);
        }
        CloseClipboard();
    }
    return size;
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
    SIZE_T pngBytes = 0;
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
    std::vector<Case> cases = {
        {"copy at 100 %", [&] {
             document.shapes.Clear();
             document.CopyToClipboard(&renderer, nullptr);
         }},
        {"  its PNG, when a program asks for it", [&] { pngBytes = ReadPng(); }},
        {"  of the copy: compose and the DIB's rows", [&] {
             ComPtr<IWICBitmapSource> composed;
             AttachNew(composed, document.Compose(true, nullptr));
             GlobalFree(MakeClipboardDib(composed.Get()));
         }},
        {"  of the copy: the DIB set on the clipboard", [&] {
             ComPtr<IWICBitmapSource> composed;
             AttachNew(composed, document.Compose(true, nullptr));
             HGLOBAL dib = MakeClipboardDib(composed.Get());
             const double t0 = Now();
             PutBlocksOnClipboard(dib, nullptr, renderer.Window());
             setTimes.push_back(Now() - t0);
         }},
        {"copy at 100 % with a rectangle and an arrow", [&] {
             marks(false);
             document.CopyToClipboard(&renderer, nullptr);
         }},
        {"copy at 100 % with a rectangle, an arrow, a text", [&] {
             marks(true);
             document.CopyToClipboard(&renderer, nullptr);
         }},
        {"copy at 100 % with a mosaic, a rectangle, an arrow", [&] {
             marks(false);
             document.shapes.Add(Box(ShapeKind::Mosaic, 300, 600, 900, 900));
             document.CopyToClipboard(&renderer, nullptr);
         }},
        {"copy of the middle quarter", [&] {
             document.shapes.Clear();
             document.CopyToClipboard(&renderer, &part);
         }},
        {"copy with no window (/c: both formats at once)", [&] {
             document.shapes.Clear();
             document.CopyToClipboard(nullptr, nullptr);
         }},
    };
    try {
        for (int i = 0; i < runs; ++i) {
            for (Case& c : cases) {
                // As a user's copies come, seconds apart: what the system does after a change
                // of the clipboard (Wine's desktop process takes the X selection) is over.
                Sleep(300);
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
    printf("  PNG bytes %lu\n", static_cast<unsigned long>(pngBytes));
    if (OpenClipboard(nullptr)) {
        EmptyClipboard();
        CloseClipboard();
    }
    OleUninitialize();
    return 0;
}
