#include "app/RemoteListener.h"
#include "foundation/Check.h"

namespace {

// A sender has this long to write its request and to close after reading the answer.
const DWORD kSenderTime = 2000;

}  // namespace

RemoteListener::~RemoteListener()
{
    Stop();
}

void RemoteListener::Start(const wstring& pipeName, Deliver newDeliver)
{
    Stop();
    deliver = std::move(newDeliver);
    stopping.create();
    io.create();
    // The first instance, or none: a name already served belongs to another process. Only
    // this user (the pipe's default access) and only this machine can write a request.
    HANDLE made = CreateNamedPipeW(pipeName.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                   PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1,
                                   16, 16, 0, nullptr);
    if (made == INVALID_HANDLE_VALUE) {
        ThrowLastError();
    }
    pipe.attach(made);
    if (!start(0)) {
        const DWORD error = GetLastError();
        pipe.close();
        throw Exception(error);
    }
}

void RemoteListener::Stop()
{
    if (stopping.get() != nullptr) {
        stopping.set();
    }
    stop();
    pipe.close();
}

bool RemoteListener::Finish(OVERLAPPED& overlapped, DWORD milliseconds, DWORD& bytes)
{
    const HANDLE events[2] = {io.get(), stopping.get()};
    const DWORD woken = WaitForMultipleObjects(2, events, FALSE, milliseconds);
    if (woken != WAIT_OBJECT_0) {
        CancelIo(pipe.get());
        GetOverlappedResult(pipe.get(), &overlapped, &bytes, TRUE);
        return false;
    }
    return GetOverlappedResult(pipe.get(), &overlapped, &bytes, FALSE) != FALSE;
}

DWORD RemoteListener::run(UINT_PTR)
{
    while (isRunning() && stopping.wait(0) != WAIT_OBJECT_0) {
        OVERLAPPED overlapped = {};
        overlapped.hEvent = io.get();
        io.reset();
        bool connected = ConnectNamedPipe(pipe.get(), &overlapped) != FALSE;
        if (!connected) {
            const DWORD error = GetLastError();
            DWORD bytes = 0;
            if (error == ERROR_PIPE_CONNECTED) {
                connected = true;
            } else if (error == ERROR_IO_PENDING) {
                connected = Finish(overlapped, INFINITE, bytes);
            }
            // ERROR_NO_DATA: a sender that has gone already; the pipe is freed below.
        }
        if (connected) {
            Serve();
        }
        DisconnectNamedPipe(pipe.get());
    }
    return 0;
}

bool RemoteListener::Transfer(bool writing, void* data, DWORD size, DWORD& bytes)
{
    OVERLAPPED overlapped = {};
    overlapped.hEvent = io.get();
    io.reset();
    bytes = 0;
    const BOOL done = writing ? WriteFile(pipe.get(), data, size, &bytes, &overlapped)
                              : ReadFile(pipe.get(), data, size, &bytes, &overlapped);
    return done || (GetLastError() == ERROR_IO_PENDING && Finish(overlapped, kSenderTime, bytes));
}

void RemoteListener::Serve()
{
    BYTE request[RemoteCommand::RequestSize] = {};
    DWORD got = 0;
    DWORD bytes = 0;
    // The request whole, in one write or several.
    while (got < sizeof request && Transfer(false, request + got, DWORD(sizeof request - got), bytes) && bytes > 0) {
        got += bytes;
    }
    const RemoteCommand::Kind kind = RemoteCommand::FromRequestBytes(request, got);
    BYTE answer = 0;
    if (kind != RemoteCommand::None && deliver) {
        answer = deliver(kind) ? 1 : 0;
    }
    if (!Transfer(true, &answer, 1, bytes)) {
        return;
    }
    // The answer is read before the pipe is freed (freeing it drops what is unread): the
    // sender closes its end once it has it.
    BYTE rest = 0;
    Transfer(false, &rest, 1, bytes);
}
