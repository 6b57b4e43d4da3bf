#pragma once
#include "foundation/wstring.h"

// Writes one line for the user of a window-less run: to standard error when the process has
// one (a shell's redirection, or the descriptors a Unix shell hands to a program under Wine),
// else to the console of the parent process when it has one; otherwise nowhere. Never shows a
// box, so a script or a shortcut is never held up. Line breaks inside text become spaces.
void WriteConsoleLine(const wstring& text);
