#pragma once
#include <windows.h>
#include "foundation/Exception.h"
#include "foundation/wstring.h"

// The text of the warning for a refusal, in the program's own words: for the common codes of
// opening, pasting, saving and printing (damaged or cut-off data, a format that cannot be
// handled, memory, a missing file, no access, a full disk, the printer) what happened and
// what the user can do; for any other code a line of its own that the operation failed, and
// the system's text for the code (or the code itself, where there is none) as a second line.
// A code may come as a Win32 code or as the HRESULT made of it.
wstring WarningText(const Exception& exception);

// The same text on one line, its lines joined by a space, for the window-less run's messages.
wstring WarningLine(const Exception& exception);

// Shows WarningText in a warning box owned by owner with the caption.
void ShowWarning(HWND owner, const wchar_t* caption, const Exception& exception);
