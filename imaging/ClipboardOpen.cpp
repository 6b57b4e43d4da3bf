#include "imaging/ClipboardOpen.h"

namespace {

// Waits the milliseconds, answering meanwhile the messages other threads send to this one's
// windows: the program that holds the clipboard open may be waiting for this thread's window
// to render a format it owes (WM_RENDERFORMAT), and would otherwise hold it until every retry
// had run out.
void WaitAnsweringSentMessages(DWORD milliseconds)
{
    const DWORD start = GetTickCount();
    for (;;) {
        const DWORD waited = GetTickCount() - start;
        if (waited >= milliseconds) {
            return;
        }
        if (MsgWaitForMultipleObjects(0, nullptr, FALSE, milliseconds - waited, QS_SENDMESSAGE) == WAIT_OBJECT_0) {
            MSG message;
            // Answers the sent messages; nothing posted is taken.
            PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        }
    }
}

}  // namespace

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
        const DWORD step = wait < ClipboardOpenWaitMs - waited ? wait : ClipboardOpenWaitMs - waited;
        WaitAnsweringSentMessages(step);
        waited += step;
        wait = wait * 2 > 200 ? 200 : wait * 2;
    }
}
