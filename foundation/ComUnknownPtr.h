#pragma once
#include <unknwn.h>

// Owns one COM interface reference (null when none); released by the destructor.
class ComUnknownPtr {
public:
    ComUnknownPtr() : object(nullptr) {}
    // Takes over the caller's reference.
    explicit ComUnknownPtr(IUnknown* object) : object(object) {}
    ComUnknownPtr(const ComUnknownPtr&) = delete;
    ComUnknownPtr& operator=(const ComUnknownPtr&) = delete;
    virtual ~ComUnknownPtr() { release(); }

    IUnknown* get() const { return object; }
    // For a call that returns a new reference: the one held is released first.
    IUnknown** address()
    {
        release();
        return &object;
    }
    // Takes over a reference, releasing the one held before.
    void attach(IUnknown* other)
    {
        if (other != object) {
            release();
            object = other;
        }
    }
    // Hands the reference to the caller.
    IUnknown* detach()
    {
        IUnknown* held = object;
        object = nullptr;
        return held;
    }
    void release()
    {
        if (object != nullptr) {
            object->Release();
            object = nullptr;
        }
    }

private:
    IUnknown* object;
};

// For a member that holds a reference of its own as a plain pointer: releases it, if any,
// and leaves the member null.
template <class T>
void ReleaseRef(T*& ref)
{
    if (ref != nullptr) {
        ref->Release();
        ref = nullptr;
    }
}
