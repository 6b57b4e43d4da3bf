#include "app/RemoteCommand.h"
#include <cstdint>
#include "foundation/Exception.h"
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
