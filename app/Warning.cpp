#include "app/Warning.h"

#include "foundation/wstring.h"
#include "resources/resource.h"

void ShowWarning(HWND owner, const wchar_t* caption, const Exception& exception)
{
    // A clipboard that another program keeps open: the system's text, where it has one, says
    // only that the open failed, not why or what to do.
    if (exception.code == static_cast<DWORD>(CLIPBRD_E_CANT_OPEN)) {
        try {
            MessageBoxW(owner, wstring::loadString(IDS_CLIPBOARD_BUSY).c_str(), caption, MB_ICONWARNING);
            return;
        } catch (const Exception&) {
            // No text of the program's own (a module without it): the code below still shows one.
        }
    }
    if (!exception.showMessage(owner, caption)) {
        wchar_t text[64];
        wsprintfW(text, L"エラー 0x%08X", static_cast<unsigned>(exception.code));
        MessageBoxW(owner, text, caption, MB_ICONWARNING);
    }
}
