#include "app/RemoteCommand.h"
#include <cstdint>
#include "foundation/Exception.h"
#include "foundation/KernelHandle.h"
#include "resources/resource.h"

namespace {

const wchar_t* const kNames[RemoteCommand::KindCount] = {
    L"region", L"window", L"element", L"top", L"screen", L"top-print", L"screen-print",
};

// The program's text id with %1 replaced by what; what alone where the module has no texts.
wstring Text(UINT id, const wstring& what = wstring())
{
    try {
        return wstring::loadString(id).replace(L"%1", what.c_str());
    } catch (const Exception&) {
        return what;
    }
}

}  // namespace

bool RemoteCommand::IsRequest(const wstringArray& arguments)
{
    return arguments.count() > 0 && (arguments.get(0) == L"/i" || arguments.get(0) == L"-i");
}

RemoteCommand::Kind RemoteCommand::Parse(const wstringArray& arguments, wstring& message)
{
    message = wstring();
    if (arguments.count() < 2) {
        message = Text(IDS_REMOTE_NO_KIND);
        return None;
    }
    Kind kind = KindFromName(arguments.get(1));
    if (kind == None) {
        message = Text(IDS_REMOTE_UNKNOWN_KIND, arguments.get(1));
        return None;
    }
    if (arguments.count() > 2) {
        message = Text(IDS_REMOTE_EXTRA_ARGUMENT, arguments.get(2));
        return None;
    }
    return kind;
}

RemoteCommand::Kind RemoteCommand::KindFromName(const wstring& name)
{
    for (int i = 0; i < KindCount; ++i) {
        if (name == kNames[i]) {
            return static_cast<Kind>(i);
        }
    }
    return None;
}

HWND RemoteCommand::FindMainWindow(const wstring& className, const wstring& title)
{
    return FindWindowExW(HWND_DESKTOP, nullptr, className.c_str(), title.c_str());
}

bool RemoteCommand::Send(HWND window, Kind kind)
{
    if (kind < 0 || kind >= KindCount) {
        return false;
    }
    uint32_t number = static_cast<uint32_t>(kind);
    COPYDATASTRUCT data = {};
    data.dwData = Tag;
    data.cbData = sizeof number;
    data.lpData = &number;
    DWORD_PTR answer = 0;
    // The receiver only posts the command to itself, so it answers at once unless it hangs.
    LRESULT sent = SendMessageTimeoutW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data),
                                       SMTO_ABORTIFHUNG | SMTO_BLOCK, 5000, &answer);
    return sent != 0 && answer == TRUE;
}

RemoteCommand::Kind RemoteCommand::Receive(LPARAM copyData)
{
    const COPYDATASTRUCT* data = reinterpret_cast<const COPYDATASTRUCT*>(copyData);
    if (data == nullptr || data->dwData != Tag || data->cbData != sizeof(uint32_t) || data->lpData == nullptr) {
        return None;
    }
    uint32_t number = *static_cast<const uint32_t*>(data->lpData);
    return number < static_cast<uint32_t>(KindCount) ? static_cast<Kind>(number) : None;
}

wstring RemoteCommand::PipeName(const wstring& applicationName)
{
    DWORD session = 0;
    ProcessIdToSessionId(GetCurrentProcessId(), &session);
    return wstring(L"\\\\.\\pipe\\") + applicationName + L".remote." + wstring::fromInt(static_cast<int>(session));
}

void RemoteCommand::ToRequestBytes(Kind kind, BYTE (&bytes)[RequestSize])
{
    const uint32_t words[2] = {static_cast<uint32_t>(Tag), static_cast<uint32_t>(kind)};
    for (int i = 0; i < 8; ++i) {
        bytes[i] = static_cast<BYTE>(words[i / 4] >> (8 * (i % 4)));
    }
}

RemoteCommand::Kind RemoteCommand::FromRequestBytes(const BYTE* bytes, DWORD count)
{
    if (bytes == nullptr || count != RequestSize) {
        return None;
    }
    uint32_t words[2] = {0, 0};
    for (int i = 0; i < 8; ++i) {
        words[i / 4] |= static_cast<uint32_t>(bytes[i]) << (8 * (i % 4));
    }
    return words[0] == Tag && words[1] < static_cast<uint32_t>(KindCount) ? static_cast<Kind>(words[1]) : None;
}

RemoteCommand::PipeAnswer RemoteCommand::SendThroughPipe(const wstring& pipeName, Kind kind)
{
    if (kind < 0 || kind >= KindCount) {
        return NotTaken;
    }
    // Identification only: the program at the other end cannot act as this user.
    const DWORD flags = SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION;
    HANDLE opened = INVALID_HANDLE_VALUE;
    // The program serves one sender at a time: a busy pipe is waited for, 5 s at most.
    for (int attempt = 0; attempt < 20; ++attempt) {
        opened = CreateFileW(pipeName.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, flags, nullptr);
        if (opened != INVALID_HANDLE_VALUE) {
            break;
        }
        if (GetLastError() != ERROR_PIPE_BUSY) {
            return NoPipe;
        }
        WaitNamedPipeW(pipeName.c_str(), 250);
    }
    if (opened == INVALID_HANDLE_VALUE) {
        return NotTaken;
    }
    KernelHandle pipe(opened);
    BYTE request[RequestSize];
    ToRequestBytes(kind, request);
    DWORD bytes = 0;
    if (!WriteFile(pipe.get(), request, RequestSize, &bytes, nullptr) || bytes != RequestSize) {
        return NotTaken;
    }
    BYTE answer = 0;
    if (!ReadFile(pipe.get(), &answer, 1, &bytes, nullptr) || bytes != 1) {
        return NotTaken;
    }
    return answer == 1 ? Taken : NotTaken;
}
