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

void ShowWarning(HWND owner, const wchar_t* caption, const Exception& exception)
{
    for (const OwnText& own : ownTexts) {
        if (exception.code != static_cast<DWORD>(own.code)) {
            continue;
        }
        try {
            MessageBoxW(owner, wstring::loadString(own.text).c_str(), caption, MB_ICONWARNING);
            return;
        } catch (const Exception&) {
            // No text of the program's own (a module without it): the code below still shows one.
        }
        break;
    }
    if (!exception.showMessage(owner, caption)) {
        wchar_t text[64];
        wsprintfW(text, L"エラー 0x%08X", static_cast<unsigned>(exception.code));
        MessageBoxW(owner, text, caption, MB_ICONWARNING);
    }
}
