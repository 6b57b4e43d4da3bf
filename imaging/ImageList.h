#pragma once
#include <windows.h>
#include <commctrl.h>

// Owns one image list; the destructor destroys it.
class ImageList {
public:
    ImageList() = default;
    ImageList(const ImageList&) = delete;
    ImageList& operator=(const ImageList&) = delete;
    virtual ~ImageList() { Destroy(); }

    // Replaces what is held by a new list; false (system error set) when none can be made.
    bool Create(int width, int height, UINT flags, int initial, int grow);
    void Destroy();
    HIMAGELIST Get() const { return handle; }
    // Exchanges the lists held.
    void Swap(ImageList& other)
    {
        HIMAGELIST held = handle;
        handle = other.handle;
        other.handle = held;
    }
    int GetImageCount() const { return handle ? ImageList_GetImageCount(handle) : 0; }

private:
    HIMAGELIST handle = nullptr;
};
