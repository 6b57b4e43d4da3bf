/*
 * Sorts arguments into options and their values in one pass: current holds the name of the latest
 * option, and an argument without a prefix is added to its list. HasOption and GetValue then only
 * look up the finished map.
 */
#include "app/CommandLine.h"

CommandLine::CommandLine(const wstringArray& arguments)
{
    prefixes.add(wstring(L"/"));
    prefixes.add(wstring(L"-"));

    wstring current;
    for (int i = 0; i < arguments.count(); ++i) {
        const wstring& argument = arguments.get(i);
        wstring name;
        if (StartsWithPrefix(argument, name)) {
            current = name;
            // A repeated option keeps its list: "/z 100 /z 150" stores 100 and 150 under "z", and
            // GetValue returns 100.
            if (!options.contains(current)) {
                options.set(current, wstringArray());
            }
            continue;
        }
        if (current.isEmpty()) {
            // Of several values before the first option only the last survives.
            options.set(current, wstringArray());
        }
        options.get(current).add(argument);
    }
}

CommandLine::~CommandLine() = default;

bool CommandLine::StartsWithPrefix(const wstring& argument, wstring& rest) const
{
    for (int p = 0; p < prefixes.count(); ++p) {
        const wstring& prefix = prefixes.get(p);
        int length = prefix.length();
        // The length is tested first because CompareStringW is told to read length characters.
        if (argument.length() >= length &&
            CompareStringW(LOCALE_USER_DEFAULT, 0, argument.c_str(), length, prefix.c_str(), length) == CSTR_EQUAL) {
            rest = argument.mid(length);
            return true;
        }
    }
    return false;
}

bool CommandLine::HasOption(const wchar_t* name) const
{
    return options.contains(wstring(name));
}

wstring CommandLine::GetValue(const wchar_t* name) const
{
    wstring key(name);
    if (!options.contains(key)) {
        return wstring();
    }
    const wstringArray& values = options.get(key);
    return values.count() > 0 ? values.get(0) : wstring();
}
