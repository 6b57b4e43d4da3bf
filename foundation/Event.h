#pragma once
#include <windows.h>

// Owns one unnamed manual-reset event; closed by the destructor.
class Event {
public:
    Event() : handle(nullptr) {}
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;
    virtual ~Event();

    // Closes a handle already held, then makes a new event, not signalled. Failure:
    // Exception with the last error.
    void create();
    void close();
    HANDLE get() const { return handle; }
    void set() const { SetEvent(handle); }
    void reset() const { ResetEvent(handle); }
    // WaitForSingleObject's result.
    DWORD wait(DWORD milliseconds) const { return WaitForSingleObject(handle, milliseconds); }

private:
    HANDLE handle;
};
