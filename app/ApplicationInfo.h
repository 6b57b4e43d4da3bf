#pragma once
#include "foundation/wstring.h"

// The values of a file's version block that the program shows about itself; each is empty
// when the file has no version block or the block lacks the key.
class ApplicationInfo {
public:
    // Raises Exception when the block exists but cannot be read.
    explicit ApplicationInfo(const wstring& path);
    virtual ~ApplicationInfo() = default;

    wstring productName;
    wstring legalText;
    wstring productVersion;
};
