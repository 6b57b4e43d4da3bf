/*
 * Prepares the dialog's background picture once, at WM_INITDIALOG, and copies it to the window at
 * each WM_PAINT. The texts are controls on top of it, drawn without a background so that the
 * gradient shows through. A click is turned into a posted IDOK command, so it ends in OnCommand as
 * a button would.
 */
#include "app/DlgVersion.h"
#include "app/Application.h"
#include "framework/Monitor.h"
#include "resources/resource.h"

DlgVersion::~DlgVersion() = default;

wstring DlgVersion::FirstLine(const wstring& name, const wstring& version)
{
    return name + L" ver." + version;
}

void DlgVersion::PaintGradient(HDC dc, int width, int height)
{
    for (int i = 0; i < 256; ++i) {
        // Each stripe ends where the next begins, so rounding leaves no gaps: at width 300 stripe
        // 0 covers 0 to 1 and stripe 1 covers 1 to 2. Below 256 pixels some stripes are empty.
        RECT stripe = {MulDiv(i, width, 256), 0, MulDiv(i + 1, width, 256), height};
        // Red and green fall from 128 + 127 = 255 at i = 0 to 128 at i = 255.
        int c = 128 + (255 - i) / 2;
        HBRUSH brush = CreateSolidBrush(RGB(c, c, 255));
        FillRect(dc, &stripe, brush);
        DeleteObject(brush);
    }
}

Size DlgVersion::IconSize(const SizeF& effectiveDpi)
{
    return Size(static_cast<LONG>(48 * effectiveDpi.width / 96), static_cast<LONG>(48 * effectiveDpi.height / 96));
}

void DlgVersion::OnInitDialog(HWND window)
{
    const Application* app = Application::current;
    SetDlgItemTextW(window, NameControl, FirstLine(app->applicationName, app->versionText).c_str());
    SetDlgItemTextW(window, LegalControl, app->legalText.c_str());

    RECT client = {};
    ::GetClientRect(window, &client);
    // Without a picture the dialog still opens with its texts; WM_PAINT draws only a picture that
    // is not empty.
    if (!picture.Create(client.right, client.bottom, 24)) {
        return;
    }
    HDC dc = picture.BeginDraw();
    PaintGradient(dc, client.right, client.bottom);
    Size size = IconSize(PrimaryEffectiveDpi());
    HICON icon = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_PROGRAM), IMAGE_ICON,
                                               size.cx, size.cy, LR_DEFAULTCOLOR));
    if (icon != nullptr) {
        // DrawIcon draws at the icon's own size.
        DrawIcon(dc, client.right / 12, (client.bottom - size.cy) / 2, icon);
        // The icon was loaded without LR_SHARED, so it must be destroyed here.
        DestroyIcon(icon);
    }
    picture.EndDraw();
}

LRESULT DlgVersion::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        try {
            OnInitDialog(window);
        } catch (const Exception&) {
            EndDialog(window, -1);
        }
        return TRUE;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        if (!picture.IsEmpty()) {
            Rect whole(0, 0, picture.GetWidth(), picture.GetHeight());
            picture.StretchTo(dc, whole, whole, SRCCOPY);
        }
        EndPaint(window, &paint);
        return TRUE;
    }
    case WM_CTLCOLORSTATIC:
        SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
        // The null brush keeps the control from painting over the gradient.
        return reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
    case WM_LBUTTONDOWN:
        // As a click on an OK button would: id 1 with notification 0xF5.
        PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDOK, 0xF5), 0);
        return TRUE;
    default:
        return Dialog::WindowProc(window, message, wParam, lParam);
    }
}

void DlgVersion::OnCommand(HWND window, int id, int notifyCode)
{
    if (id == IDOK || id == IDCANCEL) {
        End(id);
    }
}
