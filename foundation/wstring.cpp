#include "foundation/wstring.h"
#include <oleauto.h>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include "foundation/Allocator.h"
#include "foundation/Check.h"

namespace {
const LCID userLocale = 0x400;

// Whether unit starts a character of its own: not a combining mark (none lies below U+0300)
// and not half of a surrogate pair. Before such a unit the character steps of CharNextW and
// CharPrevW are one unit; taken without them, the texts of a start that shows no window (its
// paths, options and messages) never load the user-interface library, which such a start
// does not otherwise need.
bool StartsCharacter(wchar_t unit)
{
    if (unit < 0x300) {
        return true;
    }
    if (unit >= 0xD800 && unit <= 0xDFFF) {
        return false;
    }
    WORD type = 0;
    // A letter with its mark in one unit (a voiced kana) is marked diacritic too, and stands
    // alone.
    return GetStringTypeW(CT_CTYPE3, &unit, 1, &type) && (type & (C3_NONSPACING | C3_VOWELMARK)) == 0 &&
           ((type & C3_DIACRITIC) == 0 || (type & C3_ALPHA) != 0);
}

const wchar_t* NextCharacter(const wchar_t* p)
{
    if (p[0] != 0 && StartsCharacter(p[0]) && StartsCharacter(p[1])) {
        return p + 1;
    }
    return CharNextW(p);
}

const wchar_t* PreviousCharacter(const wchar_t* start, const wchar_t* p)
{
    if (p > start && StartsCharacter(p[-1])) {
        return p - 1;
    }
    return CharPrevW(start, p);
}
}  // namespace

HMODULE wstring::resourceModule = nullptr;

wstring::wstring() : buffer(nullptr), bufferCapacity(0), refCount(nullptr)
{
    // Even an empty string gets a real one-unit buffer holding the terminator, so the other
    // methods can read buffer[0] without a null test.
    reserve(1);
}

wstring::wstring(const wchar_t* text) : buffer(nullptr), bufferCapacity(0), refCount(nullptr)
{
    CheckArg(text != nullptr);
    reserve(lstrlenW(text) + 1);
    lstrcpyW(buffer, text);
}

wstring::wstring(const wstring& other)
    : buffer(other.buffer), bufferCapacity(other.bufferCapacity), refCount(other.refCount)
{
    ++*refCount;
}

wstring::~wstring()
{
    release();
}

void wstring::release()
{
    // Null when a constructor makes its first reserve() call: there is no old buffer to give back
    // yet.
    if (refCount != nullptr) {
        if (--*refCount <= 0) {
            processAllocator.free(refCount);
            processAllocator.free(buffer);
        }
    }
    buffer = nullptr;
    bufferCapacity = 0;
    refCount = nullptr;
}

bool wstring::ownsUnit(const wchar_t* text) const
{
    // Compared as integers, because ordering pointers that may belong to different blocks is not
    // defined by the language.
    auto at = reinterpret_cast<uintptr_t>(text);
    auto start = reinterpret_cast<uintptr_t>(buffer);
    return at >= start && at < start + static_cast<uintptr_t>(bufferCapacity) * sizeof(wchar_t);
}

wstring& wstring::assign(const wstring& other)
{
    // Covers self-assignment and two strings that already share a buffer; the counter is right as
    // it stands.
    if (other.buffer == buffer) {
        return *this;
    }
    ++*other.refCount;
    release();
    buffer = other.buffer;
    bufferCapacity = other.bufferCapacity;
    refCount = other.refCount;
    return *this;
}

wstring& wstring::assign(const wchar_t* text)
{
    CheckArg(text != nullptr);
    if (ownsUnit(text)) {
        // Resizing would move or cut the text being copied: take it out first.
        wstring copy(text);
        return assign(copy);
    }
    reserve(lstrlenW(text) + 1);
    lstrcpyW(buffer, text);
    return *this;
}

void wstring::reserve(int n)
{
    CheckArg(n >= 1);
    if (refCount != nullptr && *refCount <= 1) {
        if (n == bufferCapacity) {
            return;
        }
        // Throws and leaves the string as it was when the heap refuses.
        void* resized = processAllocator.reallocate(buffer, static_cast<size_t>(n) * sizeof(wchar_t), false);
        buffer = static_cast<wchar_t*>(resized);
        bufferCapacity = n;
        // A shrunk buffer must still end in a terminator.
        buffer[n - 1] = 0;
        return;
    }
    // Reached by a string that has no buffer yet or shares one. Both new blocks are obtained
    // before the old buffer is released, so a failure leaves the string intact.
    int* counter = static_cast<int*>(processAllocator.allocate(sizeof(int), false));
    *counter = 1;
    auto* fresh = static_cast<wchar_t*>(processAllocator.allocate(static_cast<size_t>(n) * sizeof(wchar_t), true));
    if (fresh == nullptr) {
        processAllocator.free(counter);
        throw Exception(ERROR_NOT_ENOUGH_MEMORY);
    }
    if (buffer != nullptr) {
        // Cutting a shared "abcdef" (capacity 7) with n = 4 copies the four units "abcd"; the
        // terminator then overwrites the last one and leaves "abc".
        int keep = n < bufferCapacity ? n : bufferCapacity;
        std::memcpy(fresh, buffer, static_cast<size_t>(keep) * sizeof(wchar_t));
        fresh[n - 1] = 0;
    }
    // Other holders of the old buffer go on using it.
    release();
    buffer = fresh;
    bufferCapacity = n;
    refCount = counter;
}

wchar_t wstring::at(int index) const
{
    // The last unit of the buffer is refused too: "abc" in a buffer of 4 accepts indexes 0 to 2.
    CheckArg(index >= 0 && index < bufferCapacity - 1);
    return buffer[index];
}

wchar_t* wstring::setLength(int n)
{
    CheckArg(n >= 0);
    reserve(n + 1);
    buffer[n] = 0;
    return buffer;
}

wstring& wstring::append(const wchar_t* text)
{
    CheckArg(text != nullptr);
    // The reserve() below could move or free the text being appended. The copy has a buffer of its
    // own, so the nested call does not come back into this branch.
    if (ownsUnit(text)) {
        wstring copy(text);
        return append(copy.c_str());
    }
    int textLength = lstrlenW(text);
    // Appending "cde" to "ab" asks for 2 + 3 + 1 = 6 units, exactly what lstrcatW fills.
    reserve(length() + textLength + 1);
    lstrcatW(buffer, text);
    return *this;
}

wstring wstring::loadString(HMODULE module, UINT id)
{
    // Read from the string table as LoadStringW reads it (blocks of 16 counted strings, the
    // block found for the thread's language), at most 1023 units; through the resource
    // functions of the base library, so that a start that only prints a message does not
    // load the user-interface library.
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id / 16 + 1), MAKEINTRESOURCEW(6));
    HGLOBAL loaded = found != nullptr ? LoadResource(module, found) : nullptr;
    const WORD* entry = loaded != nullptr ? static_cast<const WORD*>(LockResource(loaded)) : nullptr;
    if (entry == nullptr) {
        ThrowLastError();
    }
    const WORD* end = entry + SizeofResource(module, found) / sizeof(WORD);
    for (UINT skip = id % 16; skip > 0 && entry < end; --skip) {
        entry += 1 + *entry;
    }
    if (entry >= end || *entry == 0) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        ThrowLastError();
    }
    const int units = static_cast<int>(std::min<ptrdiff_t>({*entry, end - entry - 1, 1023}));
    wstring text;
    text.reserve(units + 1);
    std::memcpy(text.buffer, entry + 1, static_cast<size_t>(units) * sizeof(wchar_t));
    text.buffer[units] = 0;
    return text;
}

wstring wstring::loadString(UINT id)
{
    return loadString(resourceModule != nullptr ? resourceModule : GetModuleHandleW(nullptr), id);
}

wstring wstring::expandEnvironment(const wchar_t* text)
{
    CheckArg(text != nullptr);
    // Without a buffer the call only reports the size needed. That size counts the terminator, so
    // it goes to reserve() without adding 1.
    DWORD size = ExpandEnvironmentStringsW(text, nullptr, 0);
    if (size == 0) {
        ThrowLastError();
    }
    wstring result;
    result.reserve(static_cast<int>(size));
    result.buffer[size - 1] = 0;
    if (ExpandEnvironmentStringsW(text, result.buffer, size) == 0) {
        ThrowLastError();
    }
    return result;
}

wstring wstring::fromInt(int value)
{
    // The C library's "%d" writes what wsprintfW writes, without the user-interface library.
    wchar_t text[16] = {};
    _snwprintf(text, 15, L"%d", value);
    return wstring(text);
}

bool wstring::equals(const wchar_t* text) const
{
    CheckArg(text != nullptr);
    return lstrcmpW(buffer, text) == 0;
}

bool wstring::endsWith(const wchar_t* text) const
{
    CheckArg(text != nullptr);
    const wchar_t* textEnd = text + lstrlenW(text);
    const wchar_t* end = buffer + length();
    const wchar_t* from = end;
    // Step back over as many characters as text has, never before the start.
    for (const wchar_t* p = textEnd; p != text;) {
        p = PreviousCharacter(text, p);
        if (from == buffer) {
            break;
        }
        from = PreviousCharacter(buffer, from);
    }
    return CompareStringW(userLocale, 0, from, -1, text, -1) == CSTR_EQUAL;
}

int wstring::indexOf(const wchar_t* text, int from) const
{
    CheckArg(text != nullptr);
    int textLength = lstrlenW(text);
    if (textLength == 0) {
        return -1;
    }
    int len = length();
    if (from < 0) {
        from = 0;
    }
    if (from >= len) {
        return -1;
    }
    for (const wchar_t* p = buffer + from; *p != 0; p = NextCharacter(p)) {
        int position = static_cast<int>(p - buffer);
        if (len - position < textLength) {
            break;
        }
        if (CompareStringW(userLocale, 0, p, textLength, text, textLength) == CSTR_EQUAL) {
            return position;
        }
    }
    return -1;
}

int wstring::lastIndexOf(const wchar_t* text, int from) const
{
    CheckArg(text != nullptr);
    int textLength = lstrlenW(text);
    int len = length();
    if (textLength == 0 || from < 0) {
        return -1;
    }
    if (from >= len) {
        from = len - 1;
    }
    if (from < 0) {
        return -1;
    }
    for (const wchar_t* p = buffer + from;; p = PreviousCharacter(buffer, p)) {
        int position = static_cast<int>(p - buffer);
        if (len - position >= textLength &&
            CompareStringW(userLocale, 0, p, textLength, text, textLength) == CSTR_EQUAL) {
            return position;
        }
        if (p == buffer) {
            return -1;
        }
    }
}

wstring wstring::mid(int start, int count) const
{
    int len = length();
    if (start < 0) {
        start = 0;
    }
    if (start >= len) {
        return wstring();
    }
    // A count that runs past the end is cut down: mid(3, 10) of "hello" takes 2 units and gives
    // "lo".
    if (count > len - start) {
        count = len - start;
    }
    if (count < 1) {
        return wstring();
    }
    wstring result;
    result.reserve(count + 1);
    std::memcpy(result.buffer, buffer + start, static_cast<size_t>(count) * sizeof(wchar_t));
    result.buffer[count] = 0;
    return result;
}

wstring wstring::mid(int start) const
{
    if (start < 0) {
        start = 0;
    }
    return mid(start, length() - start);
}

wstring wstring::left(int n) const
{
    return mid(0, n);
}

wstring wstring::right(int n) const
{
    // An n above the length makes the start negative, which mid() raises to 0, so the whole text
    // comes back; an n of 0 or less gives an empty string.
    return mid(length() - n);
}

wstring wstring::trimLeft() const
{
    int k = 0;
    // The terminator is itself below 0x20, so without the first test a string of blanks would be
    // read past its end.
    while (buffer[k] != 0 && buffer[k] <= 0x20) {
        ++k;
    }
    return right(length() - k);
}

wstring wstring::trimRight() const
{
    int len = length();
    int k = 0;
    // Nothing marks the front of the buffer, so k < len is what stops the loop in a string of
    // blanks.
    while (k < len && buffer[len - 1 - k] <= 0x20) {
        ++k;
    }
    return left(len - k);
}

wstring wstring::trim() const
{
    return trimLeft().trimRight();
}

wstring wstring::toLower() const
{
    wstring result;
    result.reserve(length() + 1);
    lstrcpyW(result.buffer, buffer);
    CharLowerW(result.buffer);
    return result;
}

wstring wstring::replace(const wchar_t* find, const wchar_t* with) const
{
    CheckArg(find != nullptr && with != nullptr);
    int findLength = lstrlenW(find);
    int withLength = lstrlenW(with);
    int len = length();
    int matches = 0;
    // The first pass only counts the matches, which do not overlap. An empty find makes indexOf()
    // return -1 at once; otherwise the position would never advance.
    for (int at = indexOf(find, 0); at >= 0; at = indexOf(find, at + findLength)) {
        ++matches;
    }
    // Replacing "-" by three units in "a-b-c" gives 5 + 2 * (3 - 1) = 9 units.
    int resultLength = len + matches * (withLength - findLength);
    wstring result;
    result.reserve(resultLength + 1);
    wchar_t* out = result.buffer;
    int done = 0;
    // The second pass must visit the same matches as the first, because the buffer was sized for
    // them. done is the index just after the last match, where the next unchanged stretch begins.
    for (int at = matches > 0 ? indexOf(find, 0) : -1; at >= 0; at = indexOf(find, at + findLength)) {
        std::memcpy(out, buffer + done, static_cast<size_t>(at - done) * sizeof(wchar_t));
        out += at - done;
        std::memcpy(out, with, static_cast<size_t>(withLength) * sizeof(wchar_t));
        out += withLength;
        done = at + findLength;
    }
    std::memcpy(out, buffer + done, static_cast<size_t>(len - done) * sizeof(wchar_t));
    out += len - done;
    *out = 0;
    return result;
}

wstring wstring::zeroPad(int width) const
{
    if (length() >= width) {
        return *this;
    }
    wstring zeros;
    wchar_t* units = zeros.setLength(width);
    for (int i = 0; i < width; ++i) {
        units[i] = L'0';
    }
    // With width 5, "42" becomes "0000042", and the last five units are "00042".
    return (zeros + *this).right(width);
}

int wstring::toInt() const
{
    wstring text = trim();
    if (text.isEmpty()) {
        return 0;
    }
    LONG value = 0;
    if (FAILED(VarI4FromStr(const_cast<OLECHAR*>(text.c_str()), userLocale, 0, &value))) {
        return 0;
    }
    return value;
}

wstring operator+(const wstring& left, const wstring& right)
{
    // result shares left's buffer only until append() reserves space; it then gets its own, so
    // left is not changed.
    wstring result(left);
    result.append(right.c_str());
    return result;
}

wstring operator+(const wstring& left, const wchar_t* right)
{
    wstring result(left);
    result.append(right);
    return result;
}

wstring operator+(const wchar_t* left, const wstring& right)
{
    wstring result(left);
    result.append(right.c_str());
    return result;
}

bool operator==(const wstring& left, const wstring& right)
{
    return left.equals(right.c_str());
}

bool operator==(const wstring& left, const wchar_t* right)
{
    return left.equals(right);
}

bool operator!=(const wstring& left, const wstring& right)
{
    return !left.equals(right.c_str());
}

bool operator!=(const wstring& left, const wchar_t* right)
{
    return !left.equals(right);
}
