#pragma once
#include <windows.h>
#include "foundation/wstring.h"

// The stream and file interfaces that the file and COM stream owners implement.

class InputStream {
public:
    virtual ~InputStream() = default;
    virtual void close() = 0;
    // Zero-fills buffer, then reads up to size bytes; eof is set when fewer came. Returns the
    // number of bytes read.
    virtual DWORD read(void* buffer, DWORD size, bool& eof) = 0;
};

class OutputStream {
public:
    virtual ~OutputStream() = default;
    virtual void close() = 0;
    // The number of bytes written.
    virtual DWORD write(const void* buffer, DWORD size) = 0;
    virtual void flush() = 0;
};

class BaseFile {
public:
    virtual ~BaseFile() = default;
    // Opens path and returns the file's size.
    virtual DWORD open(const wstring& path) = 0;
};
