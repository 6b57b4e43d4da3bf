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
    // As above, with the program's options named. The argument right after an option of
    // valueOptions is its value even when it begins with a prefix (an absolute path such as
    // /tmp/x.png, a negative number), unless it names one of knownOptions: a forgotten value
    // then stays a missing value instead of swallowing the next option.
    CommandLine(const wstringArray& arguments, const wstringArray& knownOptions, const wstringArray& valueOptions);
    virtual ~CommandLine();

    bool HasOption(const wchar_t* name) const;
    // The option's first value; empty when the option is absent or has none.
    wstring GetValue(const wchar_t* name) const;
    // The first option argument, as typed, that names none of knownOptions; empty when every
    // option is known (or no option names were given).
    const wstring& FirstUnknownOption() const { return firstUnknown; }

private:
    void Parse(const wstringArray& arguments, const wstringArray& knownOptions, const wstringArray& valueOptions);
    bool StartsWithPrefix(const wstring& argument, wstring& rest) const;

    wstringArray prefixes;
    StringKeyMap<wstringArray> options;
    wstring firstUnknown;
};
