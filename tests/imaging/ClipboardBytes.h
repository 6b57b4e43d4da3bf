#pragma once
#include <gtest/gtest.h>
#include <windows.h>
#include <vector>

// What a program reading the clipboard gets for the format: the block's bytes, or none.
inline std::vector<BYTE> ClipboardBytes(UINT format)
{
    std::vector<BYTE> bytes;
    if (!OpenClipboard(nullptr)) {
        ADD_FAILURE() << "clipboard not opened";
        return bytes;
    }
    if (HANDLE data = GetClipboardData(format)) {
        const BYTE* p = static_cast<const BYTE*>(GlobalLock(data));
        bytes.assign(p, p + GlobalSize(data));
        GlobalUnlock(data);
    }
    CloseClipboard();
    return bytes;
}
