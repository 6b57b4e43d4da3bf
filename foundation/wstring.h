#pragma once
#include <windows.h>

// The program's one string type: UTF-16 text in a heap buffer that copies share. The reference
// count is a plain integer, so a string and all that share its buffer belong to one thread at
// a time. Every write goes through reserve(), which first gives the string a buffer of its own
// when it is shared, and sizes the buffer to exactly what was asked: there is no spare
// capacity. Lengths are in UTF-16 code units; comparisons and searches follow the user's
// locale.
class wstring {
public:
    wstring();
    // Null text: Exception(87).
    wstring(const wchar_t* text);
    // Shares other's buffer; nothing is copied.
    wstring(const wstring& other);
    virtual ~wstring();

    wstring& operator=(const wstring& other) { return assign(other); }
    wstring& operator=(const wchar_t* text) { return assign(text); }
    wstring& assign(const wstring& other);
    // Text inside this string's own buffer is allowed.
    wstring& assign(const wchar_t* text);

    // A string resource of at most 1023 units; a missing one throws Exception(last error).
    static wstring loadString(HMODULE module, UINT id);
    // The same from resourceModule, or from the program's own module when that is null.
    static wstring loadString(UINT id);
    // The module that loadString(id) reads; the application sets it when it has one.
    static HMODULE resourceModule;
    // text with its %NAME% references expanded from the environment.
    static wstring expandEnvironment(const wchar_t* text);
    // The decimal text of value, without digit grouping.
    static wstring fromInt(int value);

    const wchar_t* c_str() const { return buffer; }
    int length() const { return lstrlenW(buffer); }
    bool isEmpty() const { return buffer[0] == 0; }
    // Units the buffer holds, terminator included: always the size last asked for.
    int capacity() const { return bufferCapacity; }
    // How many strings share this buffer.
    int shareCount() const { return *refCount; }

    // The one routine that sizes the buffer: exactly n units (n below 1: Exception(87)), a
    // private buffer when it was shared, units gained zero. On failure the string is unchanged.
    void reserve(int n);
    // Units index 0 .. capacity - 2; anything else: Exception(87).
    wchar_t at(int index) const;
    // Sizes the buffer to n + 1 units, ends it at n and returns it for the caller to fill.
    wchar_t* setLength(int n);

    wstring& append(const wchar_t* text);
    wstring& append(const wstring& text) { return append(text.c_str()); }
    wstring& operator+=(const wchar_t* text) { return append(text); }
    wstring& operator+=(const wstring& text) { return append(text.c_str()); }

    // Case-sensitive, by lstrcmpW.
    bool equals(const wchar_t* text) const;
    bool equals(const wstring& text) const { return equals(text.c_str()); }
    bool endsWith(const wchar_t* text) const;
    // -1 when there is no match (also for an empty search text).
    int indexOf(const wchar_t* text, int from = 0) const;
    int lastIndexOf(const wchar_t* text, int from = 0x7FFFFFFF) const;

    wstring mid(int start, int count) const;
    wstring mid(int start) const;
    wstring left(int n) const;
    wstring right(int n) const;
    // Without leading (trailing) units of 0x20 or less.
    wstring trimLeft() const;
    wstring trimRight() const;
    wstring trim() const;
    wstring toLower() const;
    wstring replace(const wchar_t* find, const wchar_t* with) const;
    // Leading "0"s up to width units; a string as long or longer comes back shared.
    wstring zeroPad(int width) const;
    // The trimmed text as a 32-bit integer in the user's locale; 0 when it is not one.
    int toInt() const;

private:
    void release();
    bool ownsUnit(const wchar_t* text) const;

    wchar_t* buffer;
    int bufferCapacity;
    int* refCount;
};

wstring operator+(const wstring& left, const wstring& right);
wstring operator+(const wstring& left, const wchar_t* right);
wstring operator+(const wchar_t* left, const wstring& right);
bool operator==(const wstring& left, const wstring& right);
bool operator==(const wstring& left, const wchar_t* right);
bool operator!=(const wstring& left, const wstring& right);
bool operator!=(const wstring& left, const wchar_t* right);
