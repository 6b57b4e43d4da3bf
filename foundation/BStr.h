#pragma once
#include <windows.h>
#include <oleauto.h>
#include "foundation/wstring.h"

// Owns one BSTR (null when none); freed by the destructor.
class BStr {
public:
    BStr() : text(nullptr) {}
    // A copy of value; no memory: Exception(8). Null value: Exception(87).
    explicit BStr(const wchar_t* value);
    BStr(const BStr&) = delete;
    BStr& operator=(const BStr&) = delete;
    virtual ~BStr() { free(); }

    BSTR get() const { return text; }
    // For a call that returns a new BSTR: the one held is freed first.
    BSTR* address();
    // Hands the BSTR to the caller, who then frees it.
    BSTR detach();
    void free();
    // The text up to its first 0 unit; empty for a null BSTR.
    wstring toString() const;

private:
    BSTR text;
};
