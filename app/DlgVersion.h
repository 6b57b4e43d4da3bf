#pragma once
#include <windows.h>
#include "foundation/wstring.h"
#include "framework/Dialog.h"
#include "framework/Geometry.h"
#include "imaging/Dib.h"

// The About box (template 10001): the program's name and short version, the legal text of
// its version block and the program icon on a horizontal colour gradient. Enter, Escape, the
// close box or a click anywhere in it closes it.
class DlgVersion : public Dialog {
public:
    static const int NameControl = 11001;
    static const int LegalControl = 11002;

    ~DlgVersion() override;

    LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    // Ends the dialog with IDOK or IDCANCEL; other commands are ignored.
    void OnCommand(HWND window, int id, int notifyCode) override;

    // "Quorvane ver.3.00": the name, " ver." and the version, with no space between.
    static wstring FirstLine(const wstring& name, const wstring& version);
    // 256 vertical stripes from white at the left to red 128, green 128, blue 255 at the
    // right, over a picture of width × height.
    static void PaintGradient(HDC dc, int width, int height);
    // 48 × 48 scaled by the effective DPI ÷ 96, truncated: 72 × 72 at 144 DPI.
    static Size IconSize(const SizeF& effectiveDpi);

    // The size of the control's text in its font, drawn on one line as the control draws it.
    static Size TextExtent(HWND control);

private:
    void OnInitDialog(HWND window);
    // Grows the two text controls to their texts, and the dialog around them.
    static void FitTexts(HWND window);

    // The background, painted once when the dialog opens.
    Dib picture;
};
