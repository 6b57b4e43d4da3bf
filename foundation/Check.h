#pragma once
#include <windows.h>
#include "foundation/Exception.h"

// The checking helpers: every platform failure becomes an Exception at the point of the call.

// A failed HRESULT is thrown as it is.
inline HRESULT CheckHr(HRESULT hr)
{
    if (FAILED(hr)) {
        throw Exception(static_cast<DWORD>(hr));
    }
    return hr;
}

[[noreturn]] inline void ThrowLastError()
{
    throw Exception(GetLastError());
}

// A Win32 call that reports failure with a zero, FALSE or null result: throws the thread's
// last error.
template <class T>
inline T CheckWin32(T result)
{
    if (!result) {
        ThrowLastError();
    }
    return result;
}

// A null argument, bad index or bad value.
inline void CheckArg(bool valid)
{
    if (!valid) {
        throw Exception(ERROR_INVALID_PARAMETER);
    }
}

// An object made with the non-throwing new: null becomes Exception 8.
template <class T>
inline T* CheckAlloc(T* object)
{
    if (object == nullptr) {
        throw Exception(ERROR_NOT_ENOUGH_MEMORY);
    }
    return object;
}

// CreateFileW and its kin report failure with INVALID_HANDLE_VALUE rather than null.
inline HANDLE CheckFileHandle(HANDLE handle)
{
    if (handle == INVALID_HANDLE_VALUE) {
        ThrowLastError();
    }
    return handle;
}
