#pragma once
#include <windows.h>
#include <functional>
#include "app/RemoteCommand.h"
#include "foundation/Event.h"
#include "foundation/KernelHandle.h"
#include "foundation/SafeThread.h"

// Takes "/i KIND" requests on the running program's pipe (RemoteCommand::PipeName), one at a
// time on a thread of its own, so that a request reaches the program without the sender
// loading the user-interface library: a request is the 8 bytes RemoteCommand::RequestBytes
// makes, answered by one byte, 1 when deliver took the kind, 0 otherwise (anything else is
// answered 0 and starts nothing). deliver runs on the listener's thread.
class RemoteListener : private SafeThread {
public:
    using Deliver = std::function<bool(RemoteCommand::Kind)>;
    RemoteListener() = default;
    ~RemoteListener() override;
    // Makes the pipe and starts taking requests. Exception with the last error when the pipe
    // or the thread cannot be made (the name taken by another process, for one).
    void Start(const wstring& pipeName, Deliver deliver);
    // Stops taking requests and closes the pipe; a request under way is answered 0.
    void Stop();

private:
    DWORD run(UINT_PTR) override;
    // One connected sender: its request read, delivered and answered.
    void Serve();
    // Waits for the overlapped operation on the pipe at most milliseconds; false (the
    // operation cancelled) when it did not end in time, failed, or the listener is stopping.
    bool Finish(OVERLAPPED& overlapped, DWORD milliseconds, DWORD& bytes);
    // Reads into or writes from data, size bytes at most, giving the sender its time; false when
    // it failed or did not end in time. bytes: what was moved.
    bool Transfer(bool writing, void* data, DWORD size, DWORD& bytes);

    KernelHandle pipe;
    Event stopping;
    Event io;
    Deliver deliver;
};
