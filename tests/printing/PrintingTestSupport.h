#pragma once
#include <windows.h>
#include <objidl.h>
#include <string>

// Fixtures live beside the tests; the paths are the build's Linux paths, which Wine maps to
// drive Z:.
std::wstring FixturePath(const char* name);
// A new memory stream holding the file's bytes (the test fails when it cannot be read).
IStream* FixtureStream(const char* name);
// A new memory stream holding `text`.
IStream* TextStream(const std::string& text);
// The whole stream, from its start.
std::string StreamBytes(IStream* stream);
