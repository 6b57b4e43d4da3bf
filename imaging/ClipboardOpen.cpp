/*
 * Retries OpenClipboard with sleeps in between until it succeeds, the window handle is invalid or
 * the waiting budget is spent.
 */
#include "imaging/ClipboardOpen.h"

bool OpenClipboardWithRetry(HWND owner)
{
    DWORD waited = 0;
    DWORD wait = 10;
    for (;;) {
        if (OpenClipboard(owner)) {
            return true;
        }
        const DWORD error = GetLastError();
        if (error == ERROR_INVALID_WINDOW_HANDLE || waited >= ClipboardOpenWaitMs) {
            // A window that is gone never gets the clipboard.
            SetLastError(error);
            return false;
        }
        // After 1510 ms the step is cut to 190, so waited reaches exactly 1700.
        const DWORD step = wait < ClipboardOpenWaitMs - waited ? wait : ClipboardOpenWaitMs - waited;
        Sleep(step);
        waited += step;
        wait = wait * 2 > 200 ? 200 : wait * 2;
    }
}
