#pragma once
#include <windows.h>
#include "foundation/wstring.h"

// A boxed 32-bit integer with a text form.
class Integer {
public:
    Integer() : value(0) {}
    explicit Integer(INT32 value) : value(value) {}
    virtual ~Integer() = default;

    // The decimal text, without digit grouping.
    wstring ToString() const;

    INT32 value;
};
