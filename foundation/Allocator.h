#pragma once
#include <windows.h>
#include <cstddef>

// Every heap block of the program comes from the process heap, zero-filled. The string and
// container code relies on that zero fill instead of clearing new memory itself.

// The layer over the process heap. It never throws: a failed allocate or reallocate returns
// null with the thread's last error set to 8. The containers call it directly and report
// failures themselves.
class MemoryAllocator {
public:
    void* allocate(size_t bytes);
    // Keeps the contents up to the smaller size and zeroes every byte beyond the old size; on
    // failure the old block stays valid and unchanged.
    void* reallocate(void* block, size_t bytes);
    // A null block is ignored.
    void free(void* block);
};

class IAllocator {
public:
    virtual ~IAllocator() = default;
    virtual void* allocate(size_t bytes, bool nullOnFailure) = 0;
    virtual void* reallocate(void* block, size_t bytes, bool nullOnFailure) = 0;
    virtual void free(void* block) = 0;
};

// Forwards to the one MemoryAllocator; a failure throws Exception(8) unless the caller asked
// for null.
class Allocator final : public IAllocator {
public:
    void* allocate(size_t bytes, bool nullOnFailure) override;
    // block must not be null (Exception(87), or null with last error 87 when nullOnFailure).
    void* reallocate(void* block, size_t bytes, bool nullOnFailure) override;
    void free(void* block) override;
};

// The one instance of each for the life of the process. processAllocator is constructed
// before, and destroyed after, every other static object of the program (strings included).
extern MemoryAllocator memoryAllocator;
extern Allocator processAllocator;
