#include "app/CommandLine.h"

namespace {

bool Contains(const wstringArray& names, const wstring& name)
{
    for (int i = 0; i < names.count(); ++i) {
        if (lstrcmpW(names.get(i).c_str(), name.c_str()) == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

CommandLine::CommandLine(const wstringArray& arguments)
{
    Parse(arguments, wstringArray(), wstringArray());
}

CommandLine::CommandLine(const wstringArray& arguments, const wstringArray& knownOptions,
                         const wstringArray& valueOptions)
{
    Parse(arguments, knownOptions, valueOptions);
}

void CommandLine::Parse(const wstringArray& arguments, const wstringArray& knownOptions,
                        const wstringArray& valueOptions)
{
    prefixes.add(wstring(L"/"));
    prefixes.add(wstring(L"-"));

    wstring current;
    bool expectingValue = false;
    for (int i = 0; i < arguments.count(); ++i) {
        const wstring& argument = arguments.get(i);
        wstring name;
        bool isOption = StartsWithPrefix(argument, name);
        if (isOption && expectingValue && !Contains(knownOptions, name)) {
            isOption = false;
        }
        expectingValue = false;
        if (isOption) {
            current = name;
            if (!options.contains(current)) {
                options.set(current, wstringArray());
            }
            if (knownOptions.count() > 0 && firstUnknown.isEmpty() && !Contains(knownOptions, name)) {
                firstUnknown = argument;
            }
            expectingValue = Contains(valueOptions, name);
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
