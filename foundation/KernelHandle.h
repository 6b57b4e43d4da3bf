#pragma once
#include <windows.h>

// Owns one kernel object handle (a process, section or event), null when none; closed by the
// destructor. For file handles, whose "none" is INVALID_HANDLE_VALUE, see File.
class KernelHandle {
public:
    KernelHandle() = default;
    explicit KernelHandle(HANDLE handle) : handle(handle) {}
    KernelHandle(const KernelHandle&) = delete;
    KernelHandle& operator=(const KernelHandle&) = delete;
    virtual ~KernelHandle() { close(); }

    HANDLE get() const { return handle; }
    bool isOpen() const { return handle != nullptr; }
    // Takes over other, closing the handle held before.
    void attach(HANDLE other)
    {
        if (other != handle) {
            close();
            handle = other;
        }
    }
    void close()
    {
        if (handle != nullptr) {
            CloseHandle(handle);
            handle = nullptr;
        }
    }

private:
    HANDLE handle = nullptr;
};

// Owns one mapped view of a section; unmapped by the destructor.
class MappedView {
public:
    MappedView() = default;
    MappedView(const MappedView&) = delete;
    MappedView& operator=(const MappedView&) = delete;
    virtual ~MappedView() { unmap(); }

    // Maps bytes from the start of the section (0: all of it) with the access of
    // MapViewOfFile; a section smaller than bytes, or any other failure, raises the last error.
    void map(HANDLE section, DWORD access, SIZE_T bytes);
    void unmap();
    BYTE* get() const { return view; }

private:
    BYTE* view = nullptr;
};
