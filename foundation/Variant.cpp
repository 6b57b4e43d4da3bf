/*
 * Changes the one VARIANT the object owns, releasing the old value before a new one takes its
 * place.
 */
#include "foundation/Variant.h"
#include "foundation/Check.h"

void Variant::clear()
{
    VariantClear(&value);
}

void Variant::setInt(LONG number)
{
    clear();
    V_VT(&value) = VT_I4;
    V_I4(&value) = number;
}

void Variant::setString(const wchar_t* text)
{
    CheckArg(text != nullptr);
    // Copied before clear(), so a failed allocation keeps the old value and text may even point
    // into the BSTR held now.
    BSTR copy = SysAllocString(text);
    if (copy == nullptr) {
        throw Exception(ERROR_NOT_ENOUGH_MEMORY);
    }
    clear();
    V_VT(&value) = VT_BSTR;
    V_BSTR(&value) = copy;
}

void Variant::setUnknown(IUnknown* object)
{
    clear();
    if (object != nullptr) {
        object->AddRef();
    }
    V_VT(&value) = VT_UNKNOWN;
    V_UNKNOWN(&value) = object;
}

void Variant::changeType(VARTYPE vt)
{
    if (V_VT(&value) == vt) {
        return;
    }
    VARIANT converted;
    VariantInit(&converted);
    CheckHr(VariantChangeType(&converted, &value, 0, vt));
    VariantClear(&value);
    // This plain structure copy moves ownership of the converted value, so converted must not be
    // cleared afterwards.
    value = converted;
}

wstring Variant::toString() const
{
    Variant copy;
    CheckHr(VariantCopy(&copy.value, const_cast<VARIANT*>(&value)));
    copy.changeType(VT_BSTR);
    CheckArg(V_BSTR(&copy.value) != nullptr);
    return wstring(V_BSTR(&copy.value));
}
