/*
 * Gives a test a scratch directory that lives as long as one object. The constructor makes it,
 * operator/ builds the full paths that the static writeFile expects, and the destructor walks the
 * tree to empty it.
 */
#pragma once
#include <windows.h>
#include "foundation/wstring.h"

// A fresh directory under the temporary directory, removed with everything in it at the end.
class TempDirectory {
public:
    explicit TempDirectory(const wchar_t* tag)
    {
        wchar_t base[MAX_PATH];
        GetTempPathW(MAX_PATH, base);
        wchar_t name[MAX_PATH];
        // GetTempPathW ends its result with a backslash, so the format adds none after the base.
        wsprintfW(name, L"%sqv_%s_%lu_%lu", base, tag, GetCurrentProcessId(), GetTickCount());
        path = name;
        CreateDirectoryW(path.c_str(), nullptr);
    }
    ~TempDirectory() { removeTree(path); }

    // path + "\" + relative
    wstring operator/(const wchar_t* relative) const { return path + L"\\" + relative; }

    static void writeFile(const wstring& name, const void* data, DWORD size)
    {
        HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD written = 0;
        if (size > 0) {
            WriteFile(file, data, size, &written, nullptr);
        }
        CloseHandle(file);
    }

    wstring path;

private:
    static void removeTree(const wstring& directory)
    {
        WIN32_FIND_DATAW found;
        HANDLE search = FindFirstFileW((directory + L"\\*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                wstring name(found.cFileName);
                // Entering these two would lead back into the same directory or its parent. The
                // continue still goes through the FindNextFileW test, so the search moves on.
                if (name == L"." || name == L"..") {
                    continue;
                }
                wstring full = directory + L"\\" + name;
                if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                    removeTree(full);
                } else {
                    // DeleteFileW refuses read-only files, so the attributes are reset first.
                    SetFileAttributesW(full.c_str(), FILE_ATTRIBUTE_NORMAL);
                    DeleteFileW(full.c_str());
                }
            } while (FindNextFileW(search, &found));
            // Closed before RemoveDirectoryW, because an open search handle would keep the
            // directory in place.
            FindClose(search);
        }
        RemoveDirectoryW(directory.c_str());
    }
};
