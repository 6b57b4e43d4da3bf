#pragma once
#include <windows.h>

// Owns one critical section, initialised with the object and deleted with it.
class CriticalSection {
public:
    CriticalSection() { InitializeCriticalSection(&section); }
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;
    virtual ~CriticalSection() { DeleteCriticalSection(&section); }

    void enter() { EnterCriticalSection(&section); }
    void leave() { LeaveCriticalSection(&section); }

    // Holds the section for the life of a block.
    class Lock {
    public:
        explicit Lock(CriticalSection& owner) : owner(owner) { owner.enter(); }
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;
        ~Lock() { owner.leave(); }

    private:
        CriticalSection& owner;
    };

private:
    CRITICAL_SECTION section;
};
