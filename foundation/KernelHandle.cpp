#include "foundation/KernelHandle.h"
#include "foundation/Check.h"

void MappedView::map(HANDLE section, DWORD access, SIZE_T bytes)
{
    unmap();
    view = static_cast<BYTE*>(CheckWin32(MapViewOfFile(section, access, 0, 0, bytes)));
}

void MappedView::unmap()
{
    if (view != nullptr) {
        UnmapViewOfFile(view);
        view = nullptr;
    }
}
