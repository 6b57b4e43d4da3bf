#pragma once
#include <windows.h>

// The one error type of the program: thrown by value, caught by reference. The code is a
// Win32 error code or a failed HRESULT.
class Exception {
public:
    explicit Exception(DWORD code) : code(code) {}
    Exception(const Exception& other) = default;
    Exception& operator=(const Exception& other) = default;
    virtual ~Exception() = default;

    // The system's text for the code in the user's default language, or null when the
    // system has none. The caller frees the text with LocalFree when mustFree is set.
    virtual LPWSTR formatMessage(bool& mustFree) const;

    // Shows the text in a warning box; false (and nothing shown) when there is no text.
    bool showMessage(HWND owner, LPCWSTR caption) const;

    DWORD code;
};
