#pragma once
#include <windows.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <memory>

#include "imaging/ClipboardImage.h"

// The clipboard's owner after a copy in the interactive program, through a message-only window
// of its own. A copy only lists the image's DIB and PNG (handing a whole DIB to the system
// takes longer than a copy may); each is made when a program asks for it (WM_RENDERFORMAT) or,
// for those still owed, when the window goes at the end of the program (WM_RENDERALLFORMATS).
// Both come from the one image of the copy, made at the first request from what Put was given
// and kept until both are made, or dropped with it when another copy empties the clipboard
// (WM_DESTROYCLIPBOARD). The DIB is a header and the rows (MakeClipboardDib), no encoder.
// User-interface thread only: the window answers on the thread that made it.
class ClipboardRenderer {
public:
    ClipboardRenderer() = default;
    // Destroys the window, which renders the formats still owed.
    ~ClipboardRenderer();
    ClipboardRenderer(const ClipboardRenderer&) = delete;
    ClipboardRenderer& operator=(const ClipboardRenderer&) = delete;

    // Empties the clipboard and lists the image on it, as above; the window is made at the
    // first copy. Failures raise as ListImageOnClipboard does, and the clipboard then holds
    // neither format.
    void Put(std::unique_ptr<ClipboardImage> image);
    // Whether a format of the last copy is listed and not rendered yet.
    bool Owes() const { return owesDib || owesPng; }
    // The clipboard's owner after a copy; null before the first.
    HWND Window() const { return window; }

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // The format, when owed, set on the clipboard that a program holds open to ask for it.
    void Render(UINT format);
    // The formats still owed, set on the clipboard opened here, while this window owns it.
    void RenderAll();
    // Forgets the copy.
    void Drop();

    HWND window = nullptr;
    bool owesDib = false;
    bool owesPng = false;
    // What makes the image, until it is made; then the image, until both formats are.
    std::unique_ptr<ClipboardImage> pending;
    Microsoft::WRL::ComPtr<IWICBitmapSource> made;
};
