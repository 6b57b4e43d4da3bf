/*
 * Builds the list on an array of separately allocated strings: copying, assignment and split() all
 * put their elements in through add(), which makes a new wstring for each.
 */
#include "foundation/wstringArray.h"
#include <new>
#include "foundation/Check.h"

wstringArray::wstringArray(const wstringArray& other) : items(true)
{
    addAll(other);
}

wstringArray& wstringArray::operator=(const wstringArray& other)
{
    // Without this test a self-assignment would clear the list before copying from it.
    if (&other != this) {
        clear();
        addAll(other);
    }
    return *this;
}

void wstringArray::add(const wstring& text)
{
    wstring* element = CheckAlloc(new (std::nothrow) wstring(text));
    // A refused element has already been deleted by the array.
    if (!items.add(element)) {
        ThrowLastError();
    }
}

void wstringArray::addAll(const wstringArray& other)
{
    // Read once before the loop, so adding a list to itself doubles it and then ends.
    int n = other.count();
    for (int i = 0; i < n; ++i) {
        add(other.get(i));
    }
}

wstring& wstringArray::get(int index) const
{
    wstring* element = items.get(index);
    if (element == nullptr) {
        ThrowLastError();
    }
    return *element;
}

void wstringArray::split(const wstring& textArgument, const wstring& separatorArgument)
{
    // Shared copies: either argument may be one of the elements that clear() deletes.
    wstring text(textArgument);
    wstring separator(separatorArgument);
    clear();
    int separatorLength = separator.length();
    int start = 0;
    if (separatorLength > 0) {
        for (int at = text.indexOf(separator.c_str(), 0); at >= 0;
             at = text.indexOf(separator.c_str(), start)) {
            add(text.mid(start, at - start));
            start = at + separatorLength;
        }
    }
    // The piece after the last separator is added even when empty: "a,,b" gives "a", "" and "b",
    // and "a," gives "a" and "".
    add(text.mid(start));
}
