#include "app/DlgVersion.h"
#include <algorithm>
#include <vector>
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

Size DlgVersion::TextExtent(HWND control)
{
    int length = GetWindowTextLengthW(control);
    std::vector<wchar_t> text(length + 1);
    GetWindowTextW(control, text.data(), length + 1);
    RECT extent = {0, 0, 0, 0};
    HDC dc = GetDC(control);
    if (dc == nullptr) {
        return Size(0, 0);
    }
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
    // Measured as the static control draws it: one line, with "&" prefixes unless it says not.
    UINT format = DT_CALCRECT | DT_SINGLELINE | DT_LEFT | DT_EXPANDTABS;
    if (GetWindowLongW(control, GWL_STYLE) & SS_NOPREFIX) {
        format |= DT_NOPREFIX;
    }
    DrawTextW(dc, text.data(), length, &extent, format);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return Size(extent.right - extent.left, extent.bottom - extent.top);
}

void DlgVersion::FitTexts(HWND window)
{
    // The template's sizes are dialog units of its font, but the face that the font resolves to
    // (and its DPI scaling) may run wider or taller: each text grows its control, the lower
    // one moves down, and the dialog grows to keep its margins.
    HWND controls[] = {GetDlgItem(window, NameControl), GetDlgItem(window, LegalControl)};
    if (controls[0] == nullptr || controls[1] == nullptr) {
        return;
    }
    RECT client = {};
    ::GetClientRect(window, &client);
    RECT rects[2];
    for (int i = 0; i < 2; ++i) {
        GetWindowRect(controls[i], &rects[i]);
        MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&rects[i]), 2);
    }
    const LONG rightMargin = client.right - std::max(rects[0].right, rects[1].right);
    const LONG gap = rects[1].top - rects[0].bottom;
    const LONG bottomMargin = client.bottom - rects[1].bottom;
    LONG top = rects[0].top;
    LONG right = 0;
    for (int i = 0; i < 2; ++i) {
        Size extent = TextExtent(controls[i]);
        RECT& r = rects[i];
        LONG width = std::max(r.right - r.left, LONG(extent.cx));
        LONG height = std::max(r.bottom - r.top, LONG(extent.cy));
        if (i == 1) {
            top = std::max(r.top, top);
        }
        r = {r.left, top, r.left + width, top + height};
        top = r.bottom + gap;
        right = std::max(right, r.right);
        SetWindowPos(controls[i], nullptr, r.left, r.top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    LONG growX = std::max(LONG(0), right + rightMargin - client.right);
    LONG growY = std::max(LONG(0), rects[1].bottom + bottomMargin - client.bottom);
    if (growX > 0 || growY > 0) {
        RECT frame = {};
        GetWindowRect(window, &frame);
        SetWindowPos(window, nullptr, 0, 0, frame.right - frame.left + growX, frame.bottom - frame.top + growY,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void DlgVersion::OnInitDialog(HWND window)
{
    const Application* app = Application::current;
    SetDlgItemTextW(window, NameControl, FirstLine(app->applicationName, app->versionText).c_str());
    SetDlgItemTextW(window, LegalControl, app->legalText.c_str());
    FitTexts(window);

    RECT client = {};
    ::GetClientRect(window, &client);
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
