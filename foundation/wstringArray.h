#pragma once
#include "foundation/ObjectArray.h"
#include "foundation/wstring.h"

// An ordered list of strings that owns its elements; each element shares the text it was
// added with.
class wstringArray {
public:
    wstringArray() : items(true) {}
    wstringArray(const wstringArray& other);
    wstringArray& operator=(const wstringArray& other);
    virtual ~wstringArray() = default;

    void add(const wstring& text);
    void addAll(const wstringArray& other);
    // An index outside the array: last error 87 and Exception(87).
    wstring& get(int index) const;
    int count() const { return items.count(); }
    void clear() { items.clear(); }
    // Replaces the contents with the pieces of text between separators, empty pieces
    // included; an empty or absent separator gives the whole text as the one piece.
    void split(const wstring& text, const wstring& separator);

private:
    ObjectArray<wstring> items;
};
