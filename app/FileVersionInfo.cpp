#include "app/FileVersionInfo.h"
#include <wchar.h>
#include "foundation/Allocator.h"
#include "foundation/Check.h"

FileVersionInfo::~FileVersionInfo()
{
    Free();
}

void FileVersionInfo::Free()
{
    processAllocator.free(data);
    data = nullptr;
}

bool FileVersionInfo::Load(const wstring& path)
{
    Free();
    DWORD handle = 0;
    DWORD length = GetFileVersionInfoSizeW(path.c_str(), &handle);
    if (length == 0) {
        return false;
    }
    data = processAllocator.allocate(length, false);
    if (!GetFileVersionInfoW(path.c_str(), 0, length, data)) {
        DWORD error = GetLastError();
        Free();
        throw Exception(error);
    }
    return true;
}

wstring FileVersionInfo::QueryString(const wstring& key) const
{
    if (data == nullptr) {
        throw Exception(ERROR_INVALID_FUNCTION);
    }
    void* translation = nullptr;
    UINT translationBytes = 0;
    CheckWin32(VerQueryValueW(data, L"\\VarFileInfo\\Translation", &translation, &translationBytes));
    // A translation value too short for one entry would make us read past it.
    if (translationBytes < 2 * sizeof(WORD)) {
        throw Exception(ERROR_RESOURCE_DATA_NOT_FOUND);
    }
    const WORD* entry = static_cast<const WORD*>(translation);
    // Formatted by the C library: every start reads this block, and a start that shows no
    // window has no other use for the user-interface library's formatting.
    wchar_t prefix[64] = {};
    _snwprintf(prefix, 63, L"\\StringFileInfo\\%04x%04x\\", entry[0], entry[1]);
    wstring subBlock = wstring(prefix) + key;

    void* value = nullptr;
    UINT units = 0;
    if (!VerQueryValueW(data, subBlock.c_str(), &value, &units)) {
        DWORD error = GetLastError();
        if (error == 0 || error == ERROR_RESOURCE_TYPE_NOT_FOUND) {
            return wstring();
        }
        throw Exception(error);
    }
    // The value need not be terminated within the block when it is empty: copy at most the
    // units that the block says it has.
    const wchar_t* text = static_cast<const wchar_t*>(value);
    int length = 0;
    while (length < static_cast<int>(units) && text[length] != 0) {
        ++length;
    }
    wstring result;
    if (length > 0) {
        wchar_t* buffer = result.setLength(length);
        CopyMemory(buffer, text, length * sizeof(wchar_t));
    }
    return result;
}
