// What drawing the shapes over an image costs, as a drag redraws them: the time of each
// Render of a 1920 x 1080 image with a rectangle whose corner moves (run by hand under Wine).
#include <windows.h>
#include <ole2.h>
#include <wrl/client.h>
#include <cstdio>
#include <vector>
#include "capture/AnnotationRenderer.h"
#include "imaging/ComAttach.h"
#include "imaging/WIC.h"

using Microsoft::WRL::ComPtr;

int wmain()
{
    OleInitialize(nullptr);
    const UINT width = 1920, height = 1080;
    std::vector<UINT32> pixels(size_t(width) * height, 0xFF808080u);
    ComPtr<IWICBitmap> image;
    AttachNew(image, WIC::CreateBitmapFromMemory(width, height, GUID_WICPixelFormat32bppPBGRA,
                                                 reinterpret_cast<const BYTE*>(pixels.data())));
    AnnotationRenderer renderer;
    Annotations shapes;
    Shape box;
    box.kind = ShapeKind::Rectangle;
    box.points = {{100, 100}, {300, 200}};
    shapes.Add(box);
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    for (int i = 0; i < 10; ++i) {
        shapes.At(0).points[1] = D2D1_POINT_2F{300.0f + 20 * i, 200.0f + 10 * i};
        QueryPerformanceCounter(&start);
        ComPtr<IWICBitmap> drawn;
        AttachNew(drawn, renderer.Render(image.Get(), shapes));
        QueryPerformanceCounter(&end);
        printf("render %d: %.1f ms\n", i, 1000.0 * double(end.QuadPart - start.QuadPart) / double(frequency.QuadPart));
    }
    OleUninitialize();
    return 0;
}
