#pragma once
#include <windows.h>
#include <wincodec.h>
#include <wrl/client.h>

// The clipboard's owner after a copy in the interactive program, through a message-only window
// of its own. A copy puts the image's DIB on the clipboard at once, made straight from its
// pixels, and only lists its PNG: the PNG is encoded when a program asks for it
// (WM_RENDERFORMAT) or when the window goes at the end of the program (WM_RENDERALLFORMATS),
// so that a copy costs the DIB's rows alone. It is made from the image given to Put, kept until
// then as the snapshot of the copy, or dropped when another copy empties the clipboard
// (WM_DESTROYCLIPBOARD). That image must never be written again (the document never writes an
// image once it holds it), so nothing done after the copy changes what it pastes as.
// User-interface thread only: the window answers on the thread that made it.
class ClipboardRenderer {
public:
    ClipboardRenderer() = default;
    // Destroys the window, which renders a PNG still owed.
    ~ClipboardRenderer();
    ClipboardRenderer(const ClipboardRenderer&) = delete;
    ClipboardRenderer& operator=(const ClipboardRenderer&) = delete;

    // Empties the clipboard and puts the image on it, as above; the window is made at the first
    // copy. Failures raise as PutBlocksOnClipboard does, and the clipboard then holds neither
    // format.
    void Put(IWICBitmapSource* image);
    // Whether the PNG of the last copy is listed and not rendered yet.
    bool Owes() const { return snapshot != nullptr; }
    // The clipboard's owner after a copy; null before the first.
    HWND Window() const { return window; }

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // The PNG, set on the clipboard that a program holds open to ask for it.
    void Render();
    // The PNG, still owed, set on the clipboard opened here, while this window owns it.
    void RenderAll();

    HWND window = nullptr;
    Microsoft::WRL::ComPtr<IWICBitmapSource> snapshot;
};
