#pragma once
#include <windows.h>
#include <oleauto.h>
#include "foundation/wstring.h"

// Owns one VARIANT: initialised empty, cleared by the destructor.
class Variant {
public:
    Variant() { VariantInit(&value); }
    Variant(const Variant&) = delete;
    Variant& operator=(const Variant&) = delete;
    virtual ~Variant() { VariantClear(&value); }

    VARIANT* get() { return &value; }
    const VARIANT* get() const { return &value; }
    VARTYPE type() const { return V_VT(&value); }

    // Each setter clears the old value first.
    void clear();
    void setInt(LONG number);
    // A copy of text as a BSTR; no memory: Exception(8).
    void setString(const wchar_t* text);
    // Holds its own reference to object (VT_UNKNOWN).
    void setUnknown(IUnknown* object);

    // Converts in place; nothing when the type is already vt. A failure throws its HRESULT
    // and leaves the value as it was.
    void changeType(VARTYPE vt);
    // The value as text, from a converted copy: this Variant is not changed.
    wstring toString() const;

private:
    VARIANT value;
};
