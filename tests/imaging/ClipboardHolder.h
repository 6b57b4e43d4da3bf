#pragma once
// Another program that keeps the clipboard open for a while: the end-to-end helper qvtestwin,
// started with "holdclipboard". The constructor returns once the clipboard is held.
#include <gtest/gtest.h>
#include <windows.h>

#include "foundation/wstring.h"

class ClipboardHolder {
public:
    explicit ClipboardHolder(DWORD milliseconds)
    {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        wchar_t name[MAX_PATH];
        wsprintfW(name, L"%sqv_clipheld_%lu_%lu", temp, GetCurrentProcessId(), GetTickCount());
        marker = name;
        DeleteFileW(marker.c_str());
        const wstring exe = L"Z:" QV_BINARY_DIR L"/tests/e2e/qvtestwin.exe";
        wchar_t line[2 * MAX_PATH];
        wsprintfW(line, L"\"%s\" holdclipboard %lu \"%s\"", exe.c_str(), milliseconds, marker.c_str());
        STARTUPINFOW startup = {};
        startup.cb = sizeof startup;
        if (!CreateProcessW(exe.c_str(), line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
            ADD_FAILURE() << "the clipboard holder did not start: " << GetLastError();
            return;
        }
        CloseHandle(process.hThread);
        // Generous: a loaded machine starts Wine processes slowly.
        for (int i = 0; i < 600 && GetFileAttributesW(marker.c_str()) == INVALID_FILE_ATTRIBUTES; ++i) {
            if (WaitForSingleObject(process.hProcess, 50) == WAIT_OBJECT_0) {
                break;
            }
        }
        held = GetFileAttributesW(marker.c_str()) != INVALID_FILE_ATTRIBUTES;
        EXPECT_TRUE(held) << "the holder never opened the clipboard";
    }
    ClipboardHolder(const ClipboardHolder&) = delete;
    ClipboardHolder& operator=(const ClipboardHolder&) = delete;
    ~ClipboardHolder() { Finish(); }

    // Waits until the holder has closed the clipboard and ended.
    void Finish()
    {
        if (process.hProcess != nullptr) {
            EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(process.hProcess, 60000));
            CloseHandle(process.hProcess);
            process.hProcess = nullptr;
        }
        DeleteFileW(marker.c_str());
    }

    bool held = false;

private:
    PROCESS_INFORMATION process = {};
    wstring marker;
};
