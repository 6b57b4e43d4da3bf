#pragma once
#include <windows.h>

// Shows the wait cursor for the life of the object, then the arrow (not whatever cursor was
// shown before).
class WaitCursor {
public:
    WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
    virtual ~WaitCursor();

private:
    HCURSOR restore;
};
