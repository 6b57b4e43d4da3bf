#pragma once
#include <windows.h>
#include "foundation/Exception.h"
#include "foundation/wstring.h"

// Shows the exception's system text in a warning box owned by owner with the caption. A code
// that the system has no text for is shown by its number, so that no failure passes silently.
void ShowWarning(HWND owner, const wchar_t* caption, const Exception& exception);
// The text that warning shows: the program's own for the codes whose system text helps nobody,
// else the system's, else the code's number.
wstring WarningText(const Exception& exception);
