#pragma once
#include <windows.h>

// Opening the clipboard while another program may hold it open for a moment.

// OpenClipboard(owner), tried again while it fails: at once, then after 10, 20, 40, 80 and
// 160 ms, then every 200 ms, for at most ClipboardOpenWaitMs of waiting in all. Other
// programs hold the clipboard for milliseconds at a time, so the short first waits catch
// almost every case quickly; the bound keeps the calling (user-interface) thread from
// stalling long. While it waits, the messages other threads send to this thread's windows are
// answered (a program may hold the clipboard open to ask one of them to render a format).
// Returns false, with the last error of the final attempt set, when the clipboard stayed held.
bool OpenClipboardWithRetry(HWND owner);

// The total waiting time of OpenClipboardWithRetry.
const DWORD ClipboardOpenWaitMs = 1700;
