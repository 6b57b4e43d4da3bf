#include "imaging/ClipboardRenderer.h"

#include <exception>
#include <utility>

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
    Drop();
}

void ClipboardRenderer::Put(std::unique_ptr<ClipboardImage> image)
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
    // Emptying the clipboard drops an earlier copy (WM_DESTROYCLIPBOARD): the new one is kept
    // only once it is listed.
    ListImageOnClipboard(window);
    pending = std::move(image);
    made.Reset();
    owesDib = true;
    owesPng = true;
}

void ClipboardRenderer::Drop()
{
    owesDib = false;
    owesPng = false;
    pending.reset();
    made.Reset();
}

void ClipboardRenderer::Render(UINT format)
{
    const bool dib = format == CF_DIB;
    if (dib ? !owesDib : (format != PngClipboardFormat() || !owesPng)) {
        return;
    }
    if (made == nullptr) {
        CheckArg(pending != nullptr);
        Microsoft::WRL::ComPtr<IWICBitmapSource> image;
        image.Attach(pending->Make());
        CheckArg(image != nullptr);
        made = image;
        pending.reset();
    }
    HGLOBAL block = dib ? MakeClipboardDib(made.Get()) : MakeClipboardPng(made.Get());
    if (SetClipboardData(format, block) == nullptr) {
        GlobalFree(block);
        ThrowLastError();
    }
    // The clipboard holds the block itself now.
    (dib ? owesDib : owesPng) = false;
    if (!Owes()) {
        made.Reset();
    }
}

void ClipboardRenderer::RenderAll()
{
    if (!Owes()) {
        return;
    }
    if (OpenClipboardWithRetry(window)) {
        // Another program that emptied the clipboard meanwhile owns it now.
        if (GetClipboardOwner() == window) {
            for (UINT format : {UINT(CF_DIB), PngClipboardFormat()}) {
                try {
                    Render(format);
                } catch (...) {
                    // The program is ending: a format that cannot be made is left out.
                }
            }
        }
        CloseClipboard();
    }
    Drop();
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
    // No failure may leave the window procedure: a format that cannot be made is not given,
    // and the program that asked gets nothing.
    try {
        switch (message) {
        case WM_RENDERFORMAT:
            self->Render(static_cast<UINT>(wParam));
            return 0;
        case WM_RENDERALLFORMATS:
            self->RenderAll();
            return 0;
        case WM_DESTROYCLIPBOARD:
            self->Drop();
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
