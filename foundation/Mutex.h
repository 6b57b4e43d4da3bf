#pragma once
#include <windows.h>

// Owns a mutex handle made by its owner; closes it unless it is null.
class Mutex {
public:
    explicit Mutex(HANDLE handle = nullptr) : handle(handle) {}
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;
    virtual ~Mutex()
    {
        if (handle != nullptr) {
            CloseHandle(handle);
        }
    }

    HANDLE get() const { return handle; }

private:
    HANDLE handle;
};
