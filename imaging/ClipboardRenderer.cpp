#include "imaging/ClipboardRenderer.h"

#include <exception>

#include "foundation/Check.h"
#include "foundation/Exception.h"
#include "imaging/ClipboardDib.h"
#include "imaging/ClipboardOpen.h"

namespace {

const wchar_t ClassName[] = L"QvClipboardRenderer";

}  // namespace

ClipboardRenderer::~ClipboardRenderer()
{
    if (window != nullptr) {
        // The system sends the clipboard's owner WM_RENDERALLFORMATS before it goes.
        DestroyWindow(window);
        window = nullptr;
    }
    snapshot.Reset();
}

void ClipboardRenderer::Put(IWICBitmapSource* image)
{
    CheckArg(image != nullptr);
    if (window == nullptr) {
        static const ATOM registered = [] {
            WNDCLASSW windowClass = {};
            windowClass.lpfnWndProc = WindowProc;
            windowClass.hInstance = GetModuleHandleW(nullptr);
            windowClass.lpszClassName = ClassName;
            return RegisterClassW(&windowClass);
        }();
        if (registered == 0) {
            ThrowLastError();
        }
        window = CheckWin32(CreateWindowExW(0, ClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                            GetModuleHandleW(nullptr), this));
    }
    // Emptying the clipboard drops the snapshot of an earlier copy (WM_DESTROYCLIPBOARD): the
    // new one is kept only once the copy is on it.
    PutBlocksOnClipboard(MakeClipboardDib(image), nullptr, window);
    snapshot = image;
}

void ClipboardRenderer::Render()
{
    if (snapshot == nullptr) {
        return;
    }
    HGLOBAL png = MakeClipboardPng(snapshot.Get());
    if (SetClipboardData(PngClipboardFormat(), png) == nullptr) {
        GlobalFree(png);
        ThrowLastError();
    }
    // The clipboard holds the PNG itself now.
    snapshot.Reset();
}

void ClipboardRenderer::RenderAll()
{
    if (snapshot == nullptr) {
        return;
    }
    if (OpenClipboardWithRetry(window)) {
        // Another program that emptied the clipboard meanwhile owns it now.
        if (GetClipboardOwner() == window) {
            try {
                Render();
            } catch (...) {
                // The program is ending: the PNG is left out, the DIB stays.
            }
        }
        CloseClipboard();
    }
    snapshot.Reset();
}

LRESULT CALLBACK ClipboardRenderer::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        const CREATESTRUCTW* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    ClipboardRenderer* self = reinterpret_cast<ClipboardRenderer*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    // No failure may leave the window procedure: a PNG that cannot be made is not given, and
    // the program that asked gets nothing.
    try {
        switch (message) {
        case WM_RENDERFORMAT:
            if (static_cast<UINT>(wParam) == PngClipboardFormat()) {
                self->Render();
            }
            return 0;
        case WM_RENDERALLFORMATS:
            self->RenderAll();
            return 0;
        case WM_DESTROYCLIPBOARD:
            self->snapshot.Reset();
            return 0;
        case WM_NCDESTROY:
            SetWindowLongPtrW(window, GWLP_USERDATA, 0);
            break;
        default:
            break;
        }
    } catch (const Exception&) {
        return 0;
    } catch (const std::exception&) {
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}
