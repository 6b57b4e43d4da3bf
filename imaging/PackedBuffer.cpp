/*
 * Allocates packed image buffers once their byte count is known to fit.
 */
#include "imaging/PackedBuffer.h"
#include "foundation/Allocator.h"

BYTE* AllocatePackedBuffer(UINT width, UINT height)
{
    size_t bytes = 0;
    if (!PackedBufferSize(width, height, bytes)) {
        // No allocation was tried, so the error is set by hand.
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return static_cast<BYTE*>(memoryAllocator.allocate(bytes));
}
