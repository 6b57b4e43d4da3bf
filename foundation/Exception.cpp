/*
 * Turns an error code into system text and shows it, freeing the text afterwards when told to.
 */
#include "foundation/Exception.h"

LPWSTR Exception::formatMessage(bool& mustFree) const
{
    mustFree = true;
    LPWSTR text = nullptr;
    // With the allocate flag the system writes the address of its own buffer into text, hence the
    // cast.
    DWORD length = FormatMessageW(
        FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER,
        nullptr, code, 0x400, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
    if (length == 0) {
        return nullptr;
    }
    return text;
}

bool Exception::showMessage(HWND owner, LPCWSTR caption) const
{
    bool mustFree = false;
    LPWSTR text = formatMessage(mustFree);
    if (text == nullptr) {
        return false;
    }
    MessageBoxW(owner, text, caption, MB_ICONWARNING | MB_OK);
    // formatMessage is virtual, so an override may return text that must not be freed.
    if (mustFree) {
        LocalFree(text);
    }
    return true;
}
