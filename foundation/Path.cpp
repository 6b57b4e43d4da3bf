#include "foundation/Path.h"
#include "foundation/Check.h"

Path::Path(const wstring& text)
{
    CheckArg(!text.isEmpty());
    DWORD size = CheckWin32(GetFullPathNameW(text.c_str(), 0, nullptr, nullptr));
    wstring full;
    wchar_t* units = full.setLength(static_cast<int>(size));
    wchar_t* filePart = nullptr;
    CheckWin32(GetFullPathNameW(text.c_str(), size, units, &filePart));
    if (filePart != nullptr && *filePart != 0) {
        fileName = filePart;
        *filePart = 0;
    }
    directory = units;
    if (!directory.endsWith(L"\\")) {
        directory.append(L"\\");
    }
}

Path Path::ForModule()
{
    // A path that does not fit comes back cut to the buffer's size, so the buffer grows until
    // the result is shorter than it, up to the longest path the system knows.
    for (DWORD size = MAX_PATH;; size *= 2) {
        wstring buffer;
        wchar_t* units = buffer.setLength(static_cast<int>(size));
        const DWORD length = CheckWin32(GetModuleFileNameW(nullptr, units, size));
        if (length < size) {
            return Path(buffer);
        }
        if (size > 32767) {
            throw Exception(ERROR_FILENAME_EXCED_RANGE);
        }
    }
}

wstring Path::FullText() const
{
    return directory + fileName;
}

int Path::lastDot() const
{
    // Code units, not the locale's collation, which may take other characters (such as the
    // one dot leader) for a full stop.
    const wchar_t* start = fileName.c_str();
    for (int i = fileName.length(); i > 0; --i) {
        if (start[i - 1] == L'.') {
            return i - 1;
        }
    }
    return -1;
}

wstring Path::Extension() const
{
    int dot = lastDot();
    return dot < 0 ? wstring() : fileName.mid(dot + 1);
}

wstring Path::BaseName() const
{
    int dot = lastDot();
    return dot < 0 ? fileName : fileName.left(dot);
}

bool Path::Exists() const
{
    wstring name;
    if (!directory.isEmpty() && fileName.isEmpty()) {
        // A directory is tested without its final "\".
        name = Path(directory + L".").FullText();
    } else {
        name = FullText();
    }
    if (name.isEmpty()) {
        return false;
    }
    return GetFileAttributesW(name.c_str()) != INVALID_FILE_ATTRIBUTES;
}
