#include "app/ConsoleMessage.h"
#include <windows.h>
#include <vector>

namespace {

// A console gets wide characters; a file or pipe gets UTF-8.
bool WriteLine(HANDLE handle, const wstring& line)
{
    DWORD mode = 0;
    DWORD written = 0;
    if (GetConsoleMode(handle, &mode)) {
        return WriteConsoleW(handle, line.c_str(), static_cast<DWORD>(line.length()), &written, nullptr) != 0;
    }
    int bytes = WideCharToMultiByte(CP_UTF8, 0, line.c_str(), line.length(), nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) {
        return false;
    }
    std::vector<char> utf8(bytes);
    WideCharToMultiByte(CP_UTF8, 0, line.c_str(), line.length(), utf8.data(), bytes, nullptr, nullptr);
    return WriteFile(handle, utf8.data(), static_cast<DWORD>(bytes), &written, nullptr) != 0;
}

}  // namespace

void WriteConsoleLine(const wstring& text)
{
    wstring line = text.replace(L"\r\n", L" ").replace(L"\n", L" ").replace(L"\r", L" ").trim() + L"\r\n";
    HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    if (error != nullptr && error != INVALID_HANDLE_VALUE && WriteLine(error, line)) {
        return;
    }
    // A program started from a console window without redirection has no standard handles.
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) {
        return;
    }
    HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, 0, nullptr);
    if (console != INVALID_HANDLE_VALUE) {
        WriteLine(console, line);
        CloseHandle(console);
    }
    FreeConsole();
}
