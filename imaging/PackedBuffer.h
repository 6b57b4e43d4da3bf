#pragma once
#include <windows.h>
#include <cstddef>
#include <cstdint>

// The byte size of a packed 32-bit image (width × 4 bytes per row); false when it does not
// fit the address space, so that a huge decoded image cannot wrap the size around.
inline bool PackedBufferSize(UINT width, UINT height, size_t& bytes)
{
    const uint64_t size = uint64_t(width) * 4u * uint64_t(height);
    if (size > SIZE_MAX) {
        return false;
    }
    bytes = static_cast<size_t>(size);
    return true;
}

// A new zero-filled packed buffer from the process allocator, or null (too large, or no
// memory).
BYTE* AllocatePackedBuffer(UINT width, UINT height);
