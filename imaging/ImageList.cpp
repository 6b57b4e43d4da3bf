/*
 * Keeps the handle null whenever no list is held, so a repeated Destroy does nothing.
 */
#include "imaging/ImageList.h"

bool ImageList::Create(int width, int height, UINT flags, int initial, int grow)
{
    // The old list goes first, so a failed creation leaves the object empty.
    Destroy();
    handle = ImageList_Create(width, height, flags, initial, grow);
    return handle != nullptr;
}

void ImageList::Destroy()
{
    if (handle) {
        ImageList_Destroy(handle);
        handle = nullptr;
    }
}
