#include "app/Warning.h"

#include <wincodec.h>

#include "foundation/wstring.h"
#include "resources/resource.h"

namespace {

// Codes whose system text, where the system has one at all, says nothing a user can act on.
struct OwnText {
    HRESULT code;
    UINT text;
};
const OwnText ownTexts[] = {
    // Another program keeps the clipboard open: the system says only that the open failed.
    {CLIPBRD_E_CANT_OPEN, IDS_CLIPBOARD_BUSY},
    // No codec knows the file (or the format asked for).
    {WINCODEC_ERR_COMPONENTNOTFOUND, IDS_IMAGE_FORMAT},
    {WINCODEC_ERR_UNKNOWNIMAGEFORMAT, IDS_IMAGE_FORMAT},
    // A codec knows the format, but the data is not what it says.
    {WINCODEC_ERR_BADHEADER, IDS_IMAGE_DAMAGED},
    {WINCODEC_ERR_BADIMAGE, IDS_IMAGE_DAMAGED},
    {WINCODEC_ERR_BADSTREAMDATA, IDS_IMAGE_DAMAGED},
    {WINCODEC_ERR_STREAMREAD, IDS_IMAGE_DAMAGED},
    {WINCODEC_ERR_FRAMEMISSING, IDS_IMAGE_DAMAGED},
};

}  // namespace

wstring WarningText(const Exception& exception)
{
    for (const OwnText& own : ownTexts) {
        if (exception.code != static_cast<DWORD>(own.code)) {
            continue;
        }
        try {
            return wstring::loadString(own.text);
        } catch (const Exception&) {
            // No text of the program's own (a module without it): the code below still gives one.
        }
        break;
    }
    bool mustFree = false;
    LPWSTR system = exception.formatMessage(mustFree);
    if (system != nullptr) {
        wstring text(system);
        if (mustFree) {
            LocalFree(system);
        }
        return text;
    }
    wchar_t code[64];
    wsprintfW(code, L"エラー 0x%08X", static_cast<unsigned>(exception.code));
    return wstring(code);
}

void ShowWarning(HWND owner, const wchar_t* caption, const Exception& exception)
{
    MessageBoxW(owner, WarningText(exception).c_str(), caption, MB_ICONWARNING);
}
