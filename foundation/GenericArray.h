#pragma once
#include <new>
#include "foundation/Check.h"
#include "foundation/ObjectArray.h"

// An array of values: each element is a heap copy owned by the array.
template <class T>
class GenericArray {
public:
    GenericArray() : items(true) {}
    GenericArray(const GenericArray& other) : items(true) { addAll(other); }
    GenericArray& operator=(const GenericArray& other)
    {
        if (&other != this) {
            clear();
            addAll(other);
        }
        return *this;
    }
    virtual ~GenericArray() = default;

    void add(const T& value)
    {
        T* copy = CheckAlloc(new (std::nothrow) T(value));
        // A refused copy has already been deleted by the array.
        if (!items.add(copy)) {
            ThrowLastError();
        }
    }

    void addAll(const GenericArray& other)
    {
        int n = other.count();
        for (int i = 0; i < n; ++i) {
            add(other.get(i));
        }
    }

    // An index outside the array: Exception(87).
    T& get(int index) const
    {
        T* item = items.get(index);
        if (item == nullptr) {
            ThrowLastError();
        }
        return *item;
    }

    void removeAt(int index)
    {
        if (!items.removeAt(index)) {
            ThrowLastError();
        }
    }

    int count() const { return items.count(); }
    void clear() { items.clear(); }

private:
    ObjectArray<T> items;
};

// The integer array (hot-key ids, image list indices).
class IntArray {
public:
    virtual ~IntArray() = default;

    void add(int value) { values.add(value); }
    void addAll(const IntArray& other) { values.addAll(other.values); }
    int get(int index) const { return values.get(index); }
    void removeAt(int index) { values.removeAt(index); }
    int count() const { return values.count(); }
    void clear() { values.clear(); }

private:
    GenericArray<int> values;
};
