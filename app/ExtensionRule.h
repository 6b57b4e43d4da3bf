#pragma once
#include <windows.h>
#include "foundation/wstring.h"

// The container format a file is written in, chosen by its extension (without the "."). The
// comparison is case-sensitive and everything unknown, empty included, is PNG: a name is
// never changed to match its data.
GUID ContainerFormatForExtension(const wstring& extension);
