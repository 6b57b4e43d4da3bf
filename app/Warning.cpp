#include "app/Warning.h"

#include <wincodec.h>

#include "imaging/FrameLimit.h"
#include "imaging/ImageDecoder.h"
#include "resources/resource.h"

namespace {

struct OwnText {
    DWORD code;
    UINT text;
};
// Win32 codes stand for themselves and for the HRESULTs made of them.
const OwnText ownTexts[] = {
    // Another program keeps the clipboard open: the system says only that the open failed.
    {DWORD(CLIPBRD_E_CANT_OPEN), IDS_CLIPBOARD_BUSY},
    // No codec knows the file, or the codec cannot give its pixels in a form the program
    // handles.
    {DWORD(WINCODEC_ERR_COMPONENTNOTFOUND), IDS_IMAGE_FORMAT},
    {DWORD(WINCODEC_ERR_UNKNOWNIMAGEFORMAT), IDS_IMAGE_FORMAT},
    {DWORD(WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT), IDS_IMAGE_FORMAT},
    {DWORD(WINCODEC_ERR_UNSUPPORTEDOPERATION), IDS_IMAGE_FORMAT},
    {DWORD(WINCODEC_ERR_COMPONENTINITIALIZEFAILURE), IDS_IMAGE_FORMAT},
    {DWORD(E_NOTIMPL), IDS_IMAGE_FORMAT},
    // A codec knows the format, but the data is not what it says.
    {DWORD(WINCODEC_ERR_BADHEADER), IDS_IMAGE_DAMAGED},
    {DWORD(WINCODEC_ERR_BADIMAGE), IDS_IMAGE_DAMAGED},
    {DWORD(WINCODEC_ERR_BADSTREAMDATA), IDS_IMAGE_DAMAGED},
    {DWORD(WINCODEC_ERR_STREAMREAD), IDS_IMAGE_DAMAGED},
    {DWORD(WINCODEC_ERR_FRAMEMISSING), IDS_IMAGE_DAMAGED},
    {DWORD(WINCODEC_ERR_BADMETADATAHEADER), IDS_IMAGE_DAMAGED},
    {ERROR_INVALID_DATA, IDS_IMAGE_DAMAGED},
    // What the platform's codecs answer for most damaged files.
    {DWORD(E_FAIL), IDS_OPERATION_FAILED},
    // Sizes or values that do not fit together (a clipboard block shorter than its header
    // says, a rectangle outside the image).
    {ERROR_INVALID_PARAMETER, IDS_INVALID_VALUES},
    {ERROR_NOT_ENOUGH_MEMORY, IDS_OUT_OF_MEMORY},
    {ERROR_OUTOFMEMORY, IDS_OUT_OF_MEMORY},
    {DWORD(WINCODEC_ERR_INSUFFICIENTBUFFER), IDS_OUT_OF_MEMORY},
    {ERROR_FILE_NOT_FOUND, IDS_FILE_NOT_FOUND},
    {ERROR_PATH_NOT_FOUND, IDS_FILE_NOT_FOUND},
    {ERROR_INVALID_DRIVE, IDS_FILE_NOT_FOUND},
    {ERROR_BAD_NETPATH, IDS_FILE_NOT_FOUND},
    {ERROR_INVALID_NAME, IDS_FILE_NOT_FOUND},
    {ERROR_DIRECTORY, IDS_FILE_NOT_FOUND},
    {ERROR_ACCESS_DENIED, IDS_ACCESS_DENIED},
    {ERROR_SHARING_VIOLATION, IDS_ACCESS_DENIED},
    {ERROR_LOCK_VIOLATION, IDS_ACCESS_DENIED},
    {ERROR_WRITE_PROTECT, IDS_ACCESS_DENIED},
    {DWORD(STG_E_ACCESSDENIED), IDS_ACCESS_DENIED},
    {DWORD(STG_E_SHAREVIOLATION), IDS_ACCESS_DENIED},
    {DWORD(STG_E_LOCKVIOLATION), IDS_ACCESS_DENIED},
    {ERROR_DISK_FULL, IDS_DISK_FULL},
    {ERROR_HANDLE_DISK_FULL, IDS_DISK_FULL},
    {DWORD(STG_E_MEDIUMFULL), IDS_DISK_FULL},
    {ERROR_INVALID_PRINTER_NAME, IDS_PRINTER_UNAVAILABLE},
    {ERROR_PRINTER_NOT_FOUND, IDS_PRINTER_UNAVAILABLE},
    {ERROR_PRINTER_DELETED, IDS_PRINTER_UNAVAILABLE},
    // A save or copy whose zoomed size is over the program's size limit.
    {ZoomedImageTooLarge, IDS_ZOOMED_TOO_LARGE},
    // The decode worker crashed or ran out of time: the program's own codes, no system text.
    {DWORD(QV_E_DECODER_CRASHED), IDS_IMAGE_UNREADABLE},
    {DWORD(QV_E_DECODER_TIMEOUT), IDS_IMAGE_UNREADABLE},
};

UINT OwnTextFor(DWORD code)
{
    // An HRESULT made of a Win32 code is that code.
    const DWORD win32 = HRESULT_FACILITY(code) == FACILITY_WIN32 && (code & 0x80000000) != 0 ? HRESULT_CODE(code) : code;
    for (const OwnText& own : ownTexts) {
        if (own.code == code || own.code == win32) {
            return own.text;
        }
    }
    return 0;
}

// The system's text for the code, without the line break it ends in; or the code.
wstring SystemText(const Exception& exception)
{
    bool mustFree = false;
    LPWSTR text = exception.formatMessage(mustFree);
    wstring result;
    if (text != nullptr) {
        try {
            result = wstring(text).trimRight();
        } catch (const Exception&) {
        }
        if (mustFree) {
            LocalFree(text);
        }
    }
    if (result.isEmpty()) {
        wchar_t code[32];
        wsprintfW(code, L"エラー 0x%08X", static_cast<unsigned>(exception.code));
        result = code;
    }
    return result;
}

}  // namespace

wstring WarningText(const Exception& exception)
{
    const UINT own = OwnTextFor(exception.code);
    try {
        if (own != 0) {
            return wstring::loadString(own);
        }
        wstring text = wstring::loadString(IDS_UNKNOWN_FAILURE);
        text += L"\n";
        text += SystemText(exception);
        return text;
    } catch (const Exception&) {
        // No text of the program's own (a module without it): the system's still says something.
        return SystemText(exception);
    }
}

wstring WarningLine(const Exception& exception)
{
    return WarningText(exception).replace(L"\n", L" ");
}

void ShowWarning(HWND owner, const wchar_t* caption, const Exception& exception)
{
    MessageBoxW(owner, WarningText(exception).c_str(), caption, MB_ICONWARNING);
}
