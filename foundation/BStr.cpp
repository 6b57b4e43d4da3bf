/*
 * Manages the lifetime of one BSTR, from allocation or an outside call to release or hand-over.
 */
#include "foundation/BStr.h"
#include "foundation/Check.h"

BStr::BStr(const wchar_t* value) : text(nullptr)
{
    // SysAllocString returns null for null input too, which would otherwise be reported as lack of
    // memory.
    CheckArg(value != nullptr);
    text = SysAllocString(value);
    if (text == nullptr) {
        throw Exception(ERROR_NOT_ENOUGH_MEMORY);
    }
}

BSTR* BStr::address()
{
    free();
    return &text;
}

BSTR BStr::detach()
{
    BSTR held = text;
    text = nullptr;
    return held;
}

void BStr::free()
{
    if (text != nullptr) {
        SysFreeString(text);
        text = nullptr;
    }
}

wstring BStr::toString() const
{
    return text != nullptr ? wstring(text) : wstring();
}
