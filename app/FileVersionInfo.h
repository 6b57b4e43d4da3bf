#pragma once
#include <windows.h>
#include "foundation/wstring.h"

// The version block of one file, and its string values under the block's first translation.
class FileVersionInfo {
public:
    FileVersionInfo() = default;
    FileVersionInfo(const FileVersionInfo&) = delete;
    FileVersionInfo& operator=(const FileVersionInfo&) = delete;
    virtual ~FileVersionInfo();

    // False when the file has no version block (not an error); a block that cannot be read
    // raises Exception.
    bool Load(const wstring& path);
    // The value of key in the first translation's string table; empty when the key is absent.
    // Exception(1) when no block is loaded.
    wstring QueryString(const wstring& key) const;

private:
    void Free();

    void* data = nullptr;
};
