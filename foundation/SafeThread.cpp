/*
 * Runs a subclass's work on one thread at a time: start() first ends an earlier thread, raises the
 * running flag and hands entry() a record kept inside the object, while stop() lowers the flag and
 * waits.
 */
#include "foundation/SafeThread.h"
#include <process.h>

SafeThread::SafeThread() : running(0), thread(nullptr), threadId(0), startRecord{nullptr, 0} {}

SafeThread::~SafeThread()
{
    stop();
}

void SafeThread::stop()
{
    if (thread == nullptr) {
        return;
    }
    InterlockedCompareExchange(&running, 0, 1);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    thread = nullptr;
    threadId = 0;
}

bool SafeThread::start(UINT_PTR param)
{
    stop();
    startRecord.thread = this;
    startRecord.param = param;
    // Raised before the thread exists, so that run() does not find 0 at its first isRunning() test
    // and return at once.
    InterlockedCompareExchange(&running, 1, 0);
    unsigned id = 0;
    // The C runtime's thread start prepares its per-thread data before calling CreateThread.
    uintptr_t handle = _beginthreadex(nullptr, 0, &SafeThread::entry, &startRecord, 0, &id);
    if (handle == 0) {
        DWORD error = GetLastError();
        InterlockedCompareExchange(&running, 0, 1);
        SetLastError(error);
        return false;
    }
    thread = reinterpret_cast<HANDLE>(handle);
    threadId = id;
    return true;
}

bool SafeThread::isRunning() const
{
    // Exchanging 0 for 0 leaves the flag as it is, which makes this an atomic read.
    return InterlockedCompareExchange(const_cast<volatile LONG*>(&running), 0, 0) != 0;
}

unsigned __stdcall SafeThread::entry(void* record)
{
    auto* start = static_cast<StartRecord*>(record);
    return start->thread->run(start->param);
}
