#pragma once
#include "foundation/wstring.h"
#include "foundation/wstringArray.h"
#include "foundation/Map.h"

// The quick capture's option parser. Options start with "/" or "-" and are named by the rest
// of the argument, compared case-sensitively; every other argument is a value of the option
// before it. Values are separate arguments: "/z 150", never "/z150".
class CommandLine {
public:
    explicit CommandLine(const wstringArray& arguments);
    virtual ~CommandLine();

    bool HasOption(const wchar_t* name) const;
    // The option's first value; empty when the option is absent or has none.
    wstring GetValue(const wchar_t* name) const;

private:
    bool StartsWithPrefix(const wstring& argument, wstring& rest) const;

    wstringArray prefixes;
    StringKeyMap<wstringArray> options;
};
