/*
 * Supplies zero-filled process-heap memory in two layers. The lower one reports failure as null
 * plus a last error; the upper one forwards to it and turns that error into an Exception unless
 * the caller asked for null.
 */
#include "foundation/Allocator.h"
#include "foundation/Exception.h"

// memoryAllocator has no constructor to run; processAllocator is built in the first static
// initialisation group so that static strings elsewhere may use it.
MemoryAllocator memoryAllocator;
Allocator processAllocator __attribute__((init_priority(101)));

void* MemoryAllocator::allocate(size_t bytes)
{
    void* block = HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, bytes);
    if (block == nullptr) {
        // HeapAlloc does not set the thread's last error itself, so without this the upper layer
        // would throw a stale code.
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    }
    return block;
}

void* MemoryAllocator::reallocate(void* block, size_t bytes)
{
    // The zero flag affects only bytes added by growth; the block may move, so the old pointer is
    // invalid after success.
    void* moved = HeapReAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, block, bytes);
    if (moved == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    }
    return moved;
}

void MemoryAllocator::free(void* block)
{
    if (block != nullptr) {
        HeapFree(GetProcessHeap(), 0, block);
    }
}

void* Allocator::allocate(size_t bytes, bool nullOnFailure)
{
    void* block = memoryAllocator.allocate(bytes);
    if (block == nullptr && !nullOnFailure) {
        throw Exception(GetLastError());
    }
    return block;
}

void* Allocator::reallocate(void* block, size_t bytes, bool nullOnFailure)
{
    // HeapReAlloc, unlike realloc, cannot start from a null block, so that case is refused here.
    if (block == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        if (nullOnFailure) {
            return nullptr;
        }
        throw Exception(ERROR_INVALID_PARAMETER);
    }
    void* moved = memoryAllocator.reallocate(block, bytes);
    if (moved == nullptr && !nullOnFailure) {
        throw Exception(GetLastError());
    }
    return moved;
}

void Allocator::free(void* block)
{
    memoryAllocator.free(block);
}
