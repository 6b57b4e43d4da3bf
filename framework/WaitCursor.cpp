/*
 * Swaps the cursor on construction and destruction, using shared system cursors that need no
 * freeing.
 */
#include "framework/WaitCursor.h"

WaitCursor::WaitCursor() : restore(LoadCursorW(nullptr, IDC_ARROW))
{
    SetCursor(LoadCursorW(nullptr, IDC_WAIT));
}

WaitCursor::~WaitCursor()
{
    SetCursor(restore);
}
