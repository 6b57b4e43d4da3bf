#pragma once
#include <windows.h>
#include "foundation/Exception.h"

// The code of the Exception that action throws, or 0 when it throws none.
template <class Action>
DWORD throwCode(Action action)
{
    try {
        action();
    } catch (const Exception& e) {
        return e.code;
    }
    return 0;
}
