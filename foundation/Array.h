#pragma once
#include <windows.h>
#include <type_traits>
#include "foundation/Allocator.h"

// A plain resizable block of count entries, zero when new. It does not own what the entries
// point to, and moves its entries as raw bytes.
template <class T>
class Array {
    static_assert(std::is_trivially_copyable<T>::value, "entries are moved as raw bytes");

public:
    Array() : items(nullptr), itemCount(0) {}
    Array(const Array&) = delete;
    Array& operator=(const Array&) = delete;
    virtual ~Array() { memoryAllocator.free(items); }

    // n below 0: last error 87. A block that cannot be had leaves the old one (last error 8).
    bool resize(int n)
    {
        if (n < 0) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return false;
        }
        if (n == 0) {
            memoryAllocator.free(items);
            items = nullptr;
            itemCount = 0;
            return true;
        }
        size_t bytes = static_cast<size_t>(n) * sizeof(T);
        if (bytes / sizeof(T) != static_cast<size_t>(n)) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return false;
        }
        void* block = items == nullptr ? memoryAllocator.allocate(bytes) : memoryAllocator.reallocate(items, bytes);
        if (block == nullptr) {
            return false;
        }
        items = static_cast<T*>(block);
        itemCount = n;
        return true;
    }

    int count() const { return itemCount; }
    // Unchecked: index 0 .. count - 1.
    T& operator[](int index) { return items[index]; }
    const T& operator[](int index) const { return items[index]; }

private:
    T* items;
    int itemCount;
};
