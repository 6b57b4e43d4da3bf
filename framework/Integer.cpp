/*
 * Gives the boxed integer its text form by delegating to wstring.
 */
#include "framework/Integer.h"

wstring Integer::ToString() const
{
    return wstring::fromInt(value);
}
