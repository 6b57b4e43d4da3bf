#pragma once
#include <windows.h>

// Owns one file handle, INVALID_HANDLE_VALUE when none; closed by the destructor.
class File {
public:
    File() : handle(INVALID_HANDLE_VALUE) {}
    explicit File(HANDLE handle) : handle(handle) {}
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    virtual ~File() { close(); }

    HANDLE get() const { return handle; }
    bool isOpen() const { return handle != INVALID_HANDLE_VALUE; }
    // Takes over handle, closing the one held before.
    void attach(HANDLE handle);
    // Gives the handle up without closing it.
    HANDLE detach();
    void close();

private:
    HANDLE handle;
};
