#pragma once
#include <windows.h>

// The base of a worker thread that is stopped cooperatively: run() tests isRunning() often
// and returns soon after a stop is asked, because stopping waits without a time limit.
//
// A subclass must call stop() in its own destructor: by the time this destructor runs the
// subclass's part of the object is gone, and the thread must not run in it any more.
class SafeThread {
public:
    SafeThread();
    SafeThread(const SafeThread&) = delete;
    SafeThread& operator=(const SafeThread&) = delete;
    virtual ~SafeThread();

    // The thread's work; its result is the thread's exit code.
    virtual DWORD run(UINT_PTR param) = 0;

    // Stops a thread that exists first, then starts a new one that calls run(param). False
    // (running back at 0, no handle, the last error set) when the thread cannot be started.
    bool start(UINT_PTR param);
    bool isRunning() const;
    HANDLE threadHandle() const { return thread; }
    DWORD id() const { return threadId; }

protected:
    // Asks the thread to end (running 1 to 0), waits for it without a time limit and closes
    // its handle. Nothing happens when there is no thread.
    void stop();

    // 1 while the thread is wanted; changed only by atomic compare-and-exchange.
    volatile LONG running;

private:
    static unsigned __stdcall entry(void* record);

    struct StartRecord {
        SafeThread* thread;
        UINT_PTR param;
    };

    HANDLE thread;
    DWORD threadId;
    StartRecord startRecord;
};
