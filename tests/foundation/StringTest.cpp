#include <gtest/gtest.h>
#include "foundation/wstring.h"
#include "foundation/wstringArray.h"
#include "ThrowCode.h"

// ---- Sharing and copy-on-write

TEST(StringSharing, CopiesShareOneBufferAndCount)
{
    wstring s(L"abc");
    wstring t(s);
    wstring u;
    u = t;
    // Equal pointers, not just equal text, prove that the buffer is shared.
    EXPECT_EQ(s.c_str(), t.c_str());
    EXPECT_EQ(s.c_str(), u.c_str());
    EXPECT_EQ(s.shareCount(), 3);
    // Assigning new text takes only u off the shared buffer, so the count drops from 3 to 2.
    u = L"other";
    EXPECT_EQ(s.shareCount(), 2);
    EXPECT_EQ(u.shareCount(), 1);
}

TEST(StringSharing, WritingToACopyLeavesTheOriginal)
{
    wstring s(L"abc");
    wstring t = s;
    // setLength must give t a buffer of its own before it returns a writable pointer, or the write
    // below would reach s too. The text is cut to "ab" and then becomes "xb".
    wchar_t* units = t.setLength(2);
    units[0] = L'x';
    EXPECT_STREQ(s.c_str(), L"abc");
    EXPECT_STREQ(t.c_str(), L"xb");
    EXPECT_NE(s.c_str(), t.c_str());
    EXPECT_EQ(s.shareCount(), 1);

    wstring a = s;
    a.append(L"d");
    EXPECT_STREQ(s.c_str(), L"abc");
    EXPECT_STREQ(a.c_str(), L"abcd");
}

TEST(StringSharing, SelfAssignmentAndOwnText)
{
    wstring s(L"hello world");
    const wstring& same = s;
    // Giving up the old buffer before taking the new one would destroy the text here, as both are
    // the same.
    s = same;
    EXPECT_STREQ(s.c_str(), L"hello world");
    EXPECT_EQ(s.shareCount(), 1);

    // The source points into the string's own buffer, so it has to be copied before that buffer is
    // released or changed. Five characters and the terminator give capacity 6.
    s.assign(s.c_str() + 6);
    EXPECT_STREQ(s.c_str(), L"world");
    EXPECT_EQ(s.capacity(), 6);

    s.append(s);
    EXPECT_STREQ(s.c_str(), L"worldworld");
    // Growing may move the buffer the argument points into. From offset 5 the text reads "world",
    // which is added a third time.
    s.append(s.c_str() + 5);
    EXPECT_STREQ(s.c_str(), L"worldworldworld");
}

TEST(StringSharing, ConcatenationLeavesBothSides)
{
    wstring left(L"ab");
    wstring right(L"cd");
    EXPECT_STREQ((left + right).c_str(), L"abcd");
    EXPECT_STREQ((left + L"x").c_str(), L"abx");
    EXPECT_STREQ((L"x" + right).c_str(), L"xcd");
    EXPECT_STREQ(left.c_str(), L"ab");
    EXPECT_STREQ(right.c_str(), L"cd");
}

// ---- Capacity: always exactly the last size asked for

TEST(StringCapacity, IsExactlyTheLastSizeAsked)
{
    wstring s;
    // An empty string still has one unit for its terminator, so c_str() can be read at once.
    EXPECT_EQ(s.capacity(), 1);
    EXPECT_STREQ(s.c_str(), L"");
    s = L"abc";
    EXPECT_EQ(s.capacity(), 4);
    s.append(L"de");
    EXPECT_EQ(s.capacity(), 6);
    s.append(L"");
    EXPECT_EQ(s.capacity(), 6);
    // The capacity becomes 10 + 1, but the length stays 5: the units gained are zero, and the text
    // ends at the first of them.
    s.setLength(10);
    EXPECT_EQ(s.capacity(), 11);
    EXPECT_EQ(s.length(), 5);
    // reserve also shrinks. Three units hold two characters and the terminator, so "abcde" is cut
    // to "ab".
    s.reserve(3);
    EXPECT_EQ(s.capacity(), 3);
    EXPECT_STREQ(s.c_str(), L"ab");
    EXPECT_EQ(wstring(L"abcdef").mid(1, 3).capacity(), 4);
    EXPECT_EQ(wstring(L"abc").toLower().capacity(), 4);
}

TEST(StringCapacity, GrowingZeroesTheUnitsGained)
{
    wstring s(L"ab");
    s.reserve(8);
    for (int i = 2; i < 8; ++i) {
        EXPECT_EQ(s.c_str()[i], 0) << i;
    }
    // A shared string cannot grow in place, so this checks the zeroing again for a buffer that has
    // to be newly made.
    wstring shared = s;
    shared.reserve(12);
    for (int i = 2; i < 12; ++i) {
        EXPECT_EQ(shared.c_str()[i], 0) << i;
    }
}

TEST(StringCapacity, FailedReserveKeepsTheString)
{
    wstring s(L"keep");
    // 0x7FFFFFF0 units of two bytes are 0xFFFFFFE0 bytes, just under 4 GiB. Code 8 is
    // ERROR_NOT_ENOUGH_MEMORY.
    EXPECT_EQ(throwCode([&] { s.reserve(0x7FFFFFF0); }), 8u);
    EXPECT_STREQ(s.c_str(), L"keep");
    EXPECT_EQ(s.capacity(), 5);

    wstring shared = s;
    EXPECT_EQ(throwCode([&] { shared.reserve(0x7FFFFFF0); }), 8u);
    // The failed call must not have left the shared buffer: the pointers are still equal and the
    // count is still 2.
    EXPECT_EQ(shared.c_str(), s.c_str());
    EXPECT_EQ(s.shareCount(), 2);
}

// ---- Argument errors

TEST(StringErrors, NullTextAndBadSizesAre87)
{
    wstring s(L"abc");
    const wchar_t* none = nullptr;
    EXPECT_EQ(throwCode([&] { wstring t(none); }), 87u);
    EXPECT_EQ(throwCode([&] { s.assign(none); }), 87u);
    EXPECT_EQ(throwCode([&] { s.append(none); }), 87u);
    EXPECT_EQ(throwCode([&] { s.equals(none); }), 87u);
    EXPECT_EQ(throwCode([&] { s.endsWith(none); }), 87u);
    EXPECT_EQ(throwCode([&] { s.indexOf(none); }), 87u);
    EXPECT_EQ(throwCode([&] { s.lastIndexOf(none); }), 87u);
    EXPECT_EQ(throwCode([&] { s.replace(none, L"x"); }), 87u);
    EXPECT_EQ(throwCode([&] { s.replace(L"x", none); }), 87u);
    EXPECT_EQ(throwCode([&] { wstring::expandEnvironment(none); }), 87u);
    // A capacity of 0 would leave no room for the terminator, and a length of -1 would amount to
    // the same request.
    EXPECT_EQ(throwCode([&] { s.reserve(0); }), 87u);
    EXPECT_EQ(throwCode([&] { s.setLength(-1); }), 87u);
    // None of the refused calls may have changed the string.
    EXPECT_STREQ(s.c_str(), L"abc");
}

TEST(StringErrors, AtChecksAgainstCapacity)
{
    // The capacity is 4, but index 3 is refused because the last unit belongs to the terminator.
    // After reserve(6) the last unit is 5, so index 4 can be read.
    wstring s(L"abc");
    EXPECT_EQ(s.at(0), L'a');
    EXPECT_EQ(s.at(2), L'c');
    EXPECT_EQ(throwCode([&] { s.at(3); }), 87u);
    EXPECT_EQ(throwCode([&] { s.at(-1); }), 87u);
    // Past the text but inside the buffer: a zero unit, not an error.
    s.reserve(6);
    EXPECT_EQ(s.at(4), 0);
}

// ---- Searching

struct SearchCase {
    // Shared by both search directions: from is the lowest start of a match for indexOf and the
    // highest for lastIndexOf. An expected -1 means not found.
    const wchar_t* text;
    const wchar_t* find;
    int from;
    int expected;
};

class IndexOf : public testing::TestWithParam<SearchCase> {};
TEST_P(IndexOf, FindsFirstMatchAtOrAfter)
{
    const SearchCase& c = GetParam();
    EXPECT_EQ(wstring(c.text).indexOf(c.find, c.from), c.expected);
}
// An empty search text is never found, not even in an empty string. A negative start counts as 0,
// and a start past the end finds nothing. From 2, the "bc" at 1 is skipped and the one at 4 is
// found.
INSTANTIATE_TEST_SUITE_P(String, IndexOf, testing::Values(
    SearchCase{L"abcabc", L"bc", 0, 1},
    SearchCase{L"abcabc", L"bc", 2, 4},
    SearchCase{L"abc", L"", 0, -1},
    SearchCase{L"", L"", 0, -1},
    SearchCase{L"", L"a", 0, -1},
    SearchCase{L"abc", L"b", 5, -1},
    SearchCase{L"abc", L"c", -3, 2},
    SearchCase{L"abc", L"abcd", 0, -1},
    SearchCase{L"abc", L"B", 0, -1},
    SearchCase{L"画像.png", L".", 0, 2}));

class LastIndexOf : public testing::TestWithParam<SearchCase> {};
TEST_P(LastIndexOf, FindsLastMatchAtOrBefore)
{
    const SearchCase& c = GetParam();
    EXPECT_EQ(wstring(c.text).lastIndexOf(c.find, c.from), c.expected);
}
// The limit applies to where a match starts, not where it ends: from 3, the "bc" at 4 is too late
// and the one at 1 is found. A limit past the end is accepted, while a negative one finds nothing.
INSTANTIATE_TEST_SUITE_P(String, LastIndexOf, testing::Values(
    SearchCase{L"abcabc", L"bc", 99, 4},
    SearchCase{L"abcabc", L"bc", 3, 1},
    SearchCase{L"abcabc", L"a", 0, 0},
    SearchCase{L"abcabc", L"c", 1, -1},
    SearchCase{L"abc", L"", 2, -1},
    SearchCase{L"abc", L"a", -1, -1},
    SearchCase{L"", L"a", 0, -1}));

// The steps from character to character are the platform's (CharNextW, CharPrevW) for every
// text, those taken without calling it included: over combining marks, voiced kana, dependent
// vowels and surrogate pairs, each search finds what one stepping with the platform's own
// functions finds.
TEST(StringSearch, StepsAsThePlatformDoesOverMarksKanaAndSurrogates)
{
    const wchar_t* texts[] = {L"e\u0301e\u0301x", L"\u304C\u304E\u304F\u3099\u304B", L"a\U0001F600b\U0001F600",
                              L"\u0915\u093F\u0915", L"C:\\\u753B\u50CF\\shot.png"};
    const wchar_t* finds[] = {L"e", L"\u0301", L"\u304B", L"\u3099", L"\U0001F600", L"\xDE00", L"b", L"\u093F", L".", L"\\"};
    auto same = [](const wchar_t* at, const wchar_t* find, int length) {
        return CompareStringW(0x400, 0, at, length, find, length) == CSTR_EQUAL;
    };
    for (const wchar_t* text : texts) {
        const int length = lstrlenW(text);
        for (const wchar_t* find : finds) {
            const int findLength = lstrlenW(find);
            int first = -1;
            for (const wchar_t* p = text; *p != 0 && first < 0; p = CharNextW(p)) {
                if (length - (p - text) >= findLength && same(p, find, findLength)) {
                    first = int(p - text);
                }
            }
            int last = -1;
            for (const wchar_t* p = text + length - 1;; p = CharPrevW(text, p)) {
                if (length - (p - text) >= findLength && same(p, find, findLength)) {
                    last = int(p - text);
                    break;
                }
                if (p == text) {
                    break;
                }
            }
            const wchar_t* from = text + length;
            for (const wchar_t* p = find + findLength; p != find && from != text;) {
                p = CharPrevW(find, p);
                from = CharPrevW(text, from);
            }
            const bool ends = CompareStringW(0x400, 0, from, -1, find, -1) == CSTR_EQUAL;
            const wstring s(text);
            EXPECT_EQ(s.indexOf(find, 0), first) << int(text[0]) << " " << int(find[0]);
            EXPECT_EQ(s.lastIndexOf(find, length), last) << int(text[0]) << " " << int(find[0]);
            EXPECT_EQ(s.endsWith(find), ends) << int(text[0]) << " " << int(find[0]);
        }
    }
}

struct EndsCase {
    const wchar_t* text;
    const wchar_t* end;
    bool expected;
};
class EndsWith : public testing::TestWithParam<EndsCase> {};
TEST_P(EndsWith, ComparesTheTail)
{
    const EndsCase& c = GetParam();
    EXPECT_EQ(wstring(c.text).endsWith(c.end), c.expected);
}
// The empty ending matches, although indexOf never finds empty text. An ending longer than the
// text gives false and must not lead to a read before its start.
INSTANTIATE_TEST_SUITE_P(String, EndsWith, testing::Values(
    EndsCase{L"C:\\data\\", L"\\", true},
    EndsCase{L"shot.png", L".png", true},
    EndsCase{L"shot.png", L".PNG", false},
    EndsCase{L"png", L"shot.png", false},
    EndsCase{L"abc", L"", true},
    EndsCase{L"", L"a", false}));

TEST(StringCompare, EqualsIsCaseSensitive)
{
    wstring s(L"Quorvane");
    EXPECT_TRUE(s.equals(L"Quorvane"));
    EXPECT_FALSE(s.equals(L"quorvane"));
    EXPECT_TRUE(s == wstring(L"Quorvane"));
    EXPECT_TRUE(s != L"Quorvan");
}

// ---- Substrings

struct MidCase {
    const wchar_t* text;
    int start;
    int count;
    const wchar_t* expected;
};
class Mid : public testing::TestWithParam<MidCase> {};
TEST_P(Mid, CutsToTheText)
{
    const MidCase& c = GetParam();
    EXPECT_STREQ(wstring(c.text).mid(c.start, c.count).c_str(), c.expected);
}
// A negative start becomes 0 without shortening the count, so start -1 with count 2 gives "ab" and
// not "a". A count past the end is cut to the text, and a zero or negative count gives an empty
// string.
INSTANTIATE_TEST_SUITE_P(String, Mid, testing::Values(
    MidCase{L"abc", 5, 2, L""},
    MidCase{L"abc", 1, 99, L"bc"},
    MidCase{L"abc", -1, 2, L"ab"},
    MidCase{L"abc", 1, 0, L""},
    MidCase{L"abc", 1, -4, L""},
    MidCase{L"abc", 0, 3, L"abc"},
    MidCase{L"", 0, 1, L""}));

TEST(StringSubstrings, LeftRightAndMidFrom)
{
    wstring s(L"abcdef");
    EXPECT_STREQ(s.left(2).c_str(), L"ab");
    EXPECT_STREQ(s.left(99).c_str(), L"abcdef");
    EXPECT_STREQ(s.left(0).c_str(), L"");
    EXPECT_STREQ(s.right(2).c_str(), L"ef");
    EXPECT_STREQ(s.right(99).c_str(), L"abcdef");
    EXPECT_STREQ(s.mid(4).c_str(), L"ef");
    // Without a count, mid runs to the end of the text, and a negative start again means the
    // beginning.
    EXPECT_STREQ(s.mid(-2).c_str(), L"abcdef");
}

TEST(StringSubstrings, TrimStopsAtTheIdeographicSpace)
{
    // Only space, tab, carriage return and line feed are trimmed. U+3000 is white space in Unicode
    // but has to stay, so a general test such as iswspace would trim too much. The \x escapes end
    // where the next character is no hexadecimal digit; a letter from a to f right after 3000
    // would become part of the number.
    wstring s(L" \t\r\n\x3000x y\x3000\t \n");
    EXPECT_STREQ(s.trimLeft().c_str(), L"\x3000x y\x3000\t \n");
    EXPECT_STREQ(s.trimRight().c_str(), L" \t\r\n\x3000x y\x3000");
    EXPECT_STREQ(wstring(L" \t ").trimLeft().c_str(), L"");
    EXPECT_STREQ(wstring(L" \t ").trimRight().c_str(), L"");
}

// ---- Transformations

struct ReplaceCase {
    const wchar_t* text;
    const wchar_t* find;
    const wchar_t* with;
    const wchar_t* expected;
};
class Replace : public testing::TestWithParam<ReplaceCase> {};
TEST_P(Replace, ReplacesEveryMatchWithoutOverlap)
{
    const ReplaceCase& c = GetParam();
    wstring result = wstring(c.text).replace(c.find, c.with);
    EXPECT_STREQ(result.c_str(), c.expected);
    // The result has room for its text and terminator only, whether it grew, shrank or stayed the
    // same.
    EXPECT_EQ(result.capacity(), result.length() + 1);
}
// The search goes on after each match, so "aaaa" holds "aa" at 0 and 2 and becomes "bb", while
// "aaa" has one match and keeps its last "a". An empty search text leaves the string unchanged.
INSTANTIATE_TEST_SUITE_P(String, Replace, testing::Values(
    ReplaceCase{L"a.b.c", L".", L"::", L"a::b::c"},
    ReplaceCase{L"aaaa", L"aa", L"b", L"bb"},
    ReplaceCase{L"aaa", L"aa", L"", L"a"},
    ReplaceCase{L"abc", L"x", L"y", L"abc"},
    ReplaceCase{L"abc", L"", L"y", L"abc"},
    ReplaceCase{L"xab", L"x", L"", L"ab"},
    ReplaceCase{L"", L"a", L"b", L""}));

struct PadCase {
    const wchar_t* text;
    int width;
    const wchar_t* expected;
};
class ZeroPad : public testing::TestWithParam<PadCase> {};
TEST_P(ZeroPad, PadsWithLeadingZeros)
{
    const PadCase& c = GetParam();
    EXPECT_STREQ(wstring(c.text).zeroPad(c.width).c_str(), c.expected);
}
// The width is a minimum: longer text is never cut, and a width of 0 adds nothing.
INSTANTIATE_TEST_SUITE_P(String, ZeroPad, testing::Values(
    PadCase{L"7", 3, L"007"},
    PadCase{L"1234", 3, L"1234"},
    PadCase{L"123", 3, L"123"},
    PadCase{L"", 2, L"00"},
    PadCase{L"5", 0, L"5"}));

TEST(StringTransform, ZeroPadOfALongStringShares)
{
    wstring s(L"1234");
    // With four characters for a width of 2 there is nothing to pad, so the result shares the
    // buffer of s instead of copying it.
    EXPECT_EQ(s.zeroPad(2).c_str(), s.c_str());
}

TEST(StringTransform, ToLowerMakesAnOwnBuffer)
{
    wstring s(L"ABC Äb");
    wstring lower = s.toLower();
    // Lowering must cover letters outside ASCII and must not write into the buffer of s.
    EXPECT_STREQ(lower.c_str(), L"abc äb");
    EXPECT_STREQ(s.c_str(), L"ABC Äb");
    EXPECT_EQ(lower.shareCount(), 1);
}

struct IntCase {
    const wchar_t* text;
    int expected;
};
class ToInt : public testing::TestWithParam<IntCase> {};
TEST_P(ToInt, ParsesOrGivesZero)
{
    EXPECT_EQ(wstring(GetParam().text).toInt(), GetParam().expected);
}
// Surrounding white space is ignored. A number one above the int range gives 0 instead of wrapping
// or stopping at the limit, so a caller cannot tell a failure from a real 0.
INSTANTIATE_TEST_SUITE_P(String, ToInt, testing::Values(
    IntCase{L" 42 ", 42},
    IntCase{L"", 0},
    IntCase{L"   ", 0},
    IntCase{L"x1", 0},
    IntCase{L"-17", -17},
    IntCase{L"\t300\n", 300},
    IntCase{L"2147483647", 2147483647},
    IntCase{L"2147483648", 0}));

TEST(StringConvert, DecimalTextOfIntegers)
{
    EXPECT_STREQ(wstring::fromInt(0).c_str(), L"0");
    EXPECT_STREQ(wstring::fromInt(12345).c_str(), L"12345");
    // Written as a subtraction because 2147483648 does not fit an int. Negating this value
    // overflows as well, so a conversion that simply flips the sign would fail here.
    EXPECT_STREQ(wstring::fromInt(-2147483647 - 1).c_str(), L"-2147483648");
}

// ---- System text

TEST(StringSystem, ExpandEnvironmentSizesExactly)
{
    // The variable is set for the whole process and stays set after the test.
    ASSERT_TRUE(SetEnvironmentVariableW(L"QV_FOUNDATION_TEST", L"value"));
    wstring s = wstring::expandEnvironment(L"a%QV_FOUNDATION_TEST%b%QV_NOT_SET_ANYWHERE%");
    // An unset variable stays as written, percent signs included.
    EXPECT_STREQ(s.c_str(), L"avalueb%QV_NOT_SET_ANYWHERE%");
    EXPECT_EQ(s.capacity(), s.length() + 1);
    EXPECT_STREQ(wstring::expandEnvironment(L"").c_str(), L"");
}

TEST(StringSystem, LoadStringFromTheProgramsModule)
{
    // The ids 501 to 503 must exist in the string table linked into the test program.
    EXPECT_STREQ(wstring::loadString(501).c_str(), L"Resource text");
    EXPECT_STREQ(wstring::loadString(GetModuleHandleW(nullptr), 503).c_str(), L"日本語");
    wstring longText = wstring::loadString(502);
    // With its terminator the text fills 1024 units, and the character at 1022 is its last, so a
    // cut at the end would be seen.
    ASSERT_EQ(longText.length(), 1023);
    EXPECT_EQ(longText.at(1022), L'2');
    EXPECT_EQ(longText.capacity(), 1024);
}

TEST(StringSystem, LoadStringFollowsTheResourceModule)
{
    // A module without the program's strings: the id is not found there.
    wstring::resourceModule = GetModuleHandleW(L"kernel32.dll");
    DWORD code = throwCode([] { wstring::loadString(501); });
    // The static affects later loadString calls, so it is reset before the checks. Null selects
    // the program's own strings again.
    wstring::resourceModule = nullptr;
    EXPECT_NE(code, 0u);
    EXPECT_STREQ(wstring::loadString(501).c_str(), L"Resource text");
}

TEST(StringSystem, MissingStringThrowsTheLastError)
{
    DWORD code = throwCode([] { wstring::loadString(9999); });
    // The exact code is left open; it just must not be 0, which would mean no error.
    EXPECT_NE(code, 0u);
}

// ---- wstringArray

TEST(StringArray, AddSharesAndKeepsOrder)
{
    wstringArray array;
    wstring a(L"first");
    array.add(a);
    array.add(L"second");
    ASSERT_EQ(array.count(), 2);
    // The array keeps the buffer of a instead of copying the text, so the count rises to 2.
    EXPECT_EQ(array.get(0).c_str(), a.c_str());
    EXPECT_EQ(a.shareCount(), 2);
    EXPECT_STREQ(array.get(1).c_str(), L"second");

    wstringArray more;
    more.add(L"zero");
    more.addAll(array);
    ASSERT_EQ(more.count(), 3);
    EXPECT_STREQ(more.get(2).c_str(), L"second");
    // addAll shares as well: a and the two arrays now hold the same buffer, and clear gives one
    // share back.
    EXPECT_EQ(a.shareCount(), 3);

    more.clear();
    EXPECT_EQ(more.count(), 0);
    EXPECT_EQ(a.shareCount(), 2);
}

TEST(StringArray, IndexOutsideIs87WithTheLastErrorSet)
{
    wstringArray array;
    array.add(L"x");
    // Clears the last error first, so the 87 read below must come from get.
    SetLastError(0);
    EXPECT_EQ(throwCode([&] { array.get(1); }), 87u);
    EXPECT_EQ(GetLastError(), 87u);
    EXPECT_EQ(throwCode([&] { array.get(-1); }), 87u);
}

TEST(StringArray, CopyIsIndependent)
{
    wstringArray array;
    array.add(L"a");
    wstringArray copy(array);
    // Adding to the copy must leave the first array at one element. The assignment then replaces
    // the copy's contents rather than adding to them.
    copy.add(L"b");
    EXPECT_EQ(array.count(), 1);
    EXPECT_EQ(copy.count(), 2);
    copy = array;
    EXPECT_EQ(copy.count(), 1);
}

TEST(StringArray, SplitMaySplitItsOwnElement)
{
    wstringArray array;
    array.add(L"a;b");
    // The text comes from the element that split replaces, so it must stay alive while the array
    // is emptied and refilled.
    array.split(array.get(0), L";");
    ASSERT_EQ(array.count(), 2);
    EXPECT_STREQ(array.get(0).c_str(), L"a");
    EXPECT_STREQ(array.get(1).c_str(), L"b");
}

struct SplitCase {
    const wchar_t* text;
    const wchar_t* separator;
    // Holds bare pointers, which is fine for string literals because they live as long as the
    // program.
    std::vector<const wchar_t*> pieces;
};
class Split : public testing::TestWithParam<SplitCase> {};
TEST_P(Split, GivesEveryPieceEmptyOnesIncluded)
{
    const SplitCase& c = GetParam();
    wstringArray array;
    // Split must discard this old element, or the count would be one too high.
    array.add(L"stale");
    array.split(c.text, c.separator);
    ASSERT_EQ(array.count(), static_cast<int>(c.pieces.size()));
    for (size_t i = 0; i < c.pieces.size(); ++i) {
        EXPECT_STREQ(array.get(static_cast<int>(i)).c_str(), c.pieces[i]) << i;
    }
}
// Each separator adds a piece, so two of them in "a,,b" give three with an empty one between.
// Empty text still gives one empty piece, and an empty separator leaves the text whole.
INSTANTIATE_TEST_SUITE_P(String, Split, testing::Values(
    SplitCase{L"a,,b", L",", {L"a", L"", L"b"}},
    SplitCase{L"a,", L",", {L"a", L""}},
    SplitCase{L",a", L",", {L"", L"a"}},
    SplitCase{L"", L",", {L""}},
    SplitCase{L"abc", L";", {L"abc"}},
    SplitCase{L"a,b", L"", {L"a,b"}},
    SplitCase{L"1, 2, 3", L", ", {L"1", L"2", L"3"}}));
