#pragma once
#include <windows.h>
#include <cstring>
#include "foundation/Allocator.h"

// A vector of pointers that grows and shrinks by exactly one entry per call. With owns set it
// deletes its elements on removal and on destruction. Failures set the thread's last error and
// return false or null; the typed wrappers above it turn that into an Exception.
template <class T>
class ObjectArray {
public:
    explicit ObjectArray(bool owns = true) : items(nullptr), itemCount(0), owns(owns) {}
    ObjectArray(const ObjectArray&) = delete;
    ObjectArray& operator=(const ObjectArray&) = delete;
    virtual ~ObjectArray() { clear(); }

    // Null: last error 87. A block that cannot grow: last error 8, and the item is deleted
    // when the array owns its elements, so it never leaks into the caller's hands.
    bool add(T* item)
    {
        if (item == nullptr) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return false;
        }
        size_t bytes = (static_cast<size_t>(itemCount) + 1) * sizeof(T*);
        void* grown = itemCount == 0 ? memoryAllocator.allocate(bytes)
                                     : memoryAllocator.reallocate(items, bytes);
        if (grown == nullptr) {
            if (owns) {
                delete item;
            }
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return false;
        }
        items = static_cast<T**>(grown);
        items[itemCount++] = item;
        return true;
    }

    // Null with last error 87 for an index outside the array.
    T* get(int index) const
    {
        if (index < 0 || index >= itemCount) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        return items[index];
    }

    bool removeAt(int index)
    {
        if (index < 0 || index >= itemCount) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return false;
        }
        if (owns) {
            delete items[index];
        }
        std::memmove(items + index, items + index + 1,
                     (static_cast<size_t>(itemCount) - index - 1) * sizeof(T*));
        --itemCount;
        if (itemCount == 0) {
            memoryAllocator.free(items);
            items = nullptr;
        } else {
            // When the smaller block cannot be had the larger one simply stays.
            void* shrunk = memoryAllocator.reallocate(items, static_cast<size_t>(itemCount) * sizeof(T*));
            if (shrunk != nullptr) {
                items = static_cast<T**>(shrunk);
            } else {
                items[itemCount] = nullptr;
            }
        }
        return true;
    }

    void clear()
    {
        if (owns) {
            for (int i = 0; i < itemCount; ++i) {
                if (items[i] != nullptr) {
                    delete items[i];
                }
            }
        }
        memoryAllocator.free(items);
        items = nullptr;
        itemCount = 0;
    }

    int count() const { return itemCount; }
    bool ownsItems() const { return owns; }

private:
    T** items;
    int itemCount;
    bool owns;
};
