#pragma once
#include "foundation/wstring.h"

// A full path split into its directory (always ending in "\") and its last component
// (empty when the path names a directory).
class Path {
public:
    // Resolves text against the current directory, removing "." and ".." components. Empty
    // text: Exception(87); a text the system cannot resolve: Exception with the last error.
    explicit Path(const wstring& text);
    virtual ~Path() = default;

    // The running executable.
    static Path ForModule();

    wstring FullText() const;
    // After the last "." of the file name, or empty.
    wstring Extension() const;
    // The file name up to its last ".", or the whole name.
    wstring BaseName() const;
    // A file or directory of that name exists (hidden and system ones too).
    bool Exists() const;

    wstring directory;
    wstring fileName;

private:
    // The unit index of the last "." in fileName, or -1.
    int lastDot() const;
};
