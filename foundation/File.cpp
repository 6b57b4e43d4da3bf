/*
 * Transfers and closes a single file handle, resetting it whenever ownership ends.
 */
#include "foundation/File.h"

void File::attach(HANDLE other)
{
    // Attaching the handle already held must not close it.
    if (other != handle) {
        close();
        handle = other;
    }
}

HANDLE File::detach()
{
    HANDLE held = handle;
    handle = INVALID_HANDLE_VALUE;
    return held;
}

void File::close()
{
    if (handle != INVALID_HANDLE_VALUE) {
        CloseHandle(handle);
        handle = INVALID_HANDLE_VALUE;
    }
}
