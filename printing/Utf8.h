#pragma once
#include <string>
#include "foundation/wstring.h"

// UTF-16 text as UTF-8 bytes, the encoding of every XML part the printing code writes.
std::string ToUtf8(const wstring& text);
