#include "app/Warning.h"

void ShowWarning(HWND owner, const wchar_t* caption, const Exception& exception)
{
    if (!exception.showMessage(owner, caption)) {
        wchar_t text[64];
        wsprintfW(text, L"エラー 0x%08X", static_cast<unsigned>(exception.code));
        MessageBoxW(owner, text, caption, MB_ICONWARNING);
    }
}
