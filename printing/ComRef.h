#pragma once
#include "foundation/ComUnknownPtr.h"

// ComUnknownPtr with the interface's own type, for calls made through it.
template <class T>
class ComRef : public ComUnknownPtr {
public:
    ComRef() = default;
    // Takes over the caller's reference.
    explicit ComRef(T* object) : ComUnknownPtr(object) {}
    T* get() const { return static_cast<T*>(ComUnknownPtr::get()); }
    T* operator->() const { return get(); }
    // For a call that returns a new reference (the one held is released first).
    T** address() { return reinterpret_cast<T**>(ComUnknownPtr::address()); }
    void** voidAddress() { return reinterpret_cast<void**>(address()); }
    T* detach() { return static_cast<T*>(ComUnknownPtr::detach()); }
};
