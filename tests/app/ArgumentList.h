#pragma once
#include <initializer_list>
#include "foundation/wstringArray.h"

// An argument list as the start-up hands it over, from literals.
inline wstringArray Args(std::initializer_list<const wchar_t*> items)
{
    wstringArray list;
    for (const wchar_t* item : items) {
        list.add(wstring(item));
    }
    return list;
}
