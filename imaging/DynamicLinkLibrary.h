#pragma once
#include <windows.h>

// Owns one loaded module; the destructor frees it.
class DynamicLinkLibrary {
public:
    DynamicLinkLibrary() = default;
    DynamicLinkLibrary(const DynamicLinkLibrary&) = delete;
    DynamicLinkLibrary& operator=(const DynamicLinkLibrary&) = delete;
    virtual ~DynamicLinkLibrary() { Free(); }

    // Frees what is held, then loads the module; false with the system error when it cannot
    // be loaded (the caller decides whether that matters).
    bool Load(const wchar_t* name);
    void Free();
    HMODULE Get() const { return module; }

private:
    HMODULE module = nullptr;
};
