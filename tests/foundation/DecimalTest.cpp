/*
 * Checks the Decimal class mostly through the raw mantissa, scale and sign of its results, so no
 * floating-point rounding blurs a check. Small helpers build operands from DECIMAL fields and turn
 * a thrown Exception into its code, which lets a failure be compared like a number. Where the
 * scale of a result is not fixed, the tests go through Compare and judge by value instead. Tests
 * whose text depends on separators hold a ThreadLocale for the scope in which they format or
 * parse.
 */
#include <gtest/gtest.h>
#include "foundation/Decimal.h"
#include "foundation/Exception.h"
#include "ThreadLocale.h"

namespace {

// The value is mantissa / 10^scale, negated on request: 987 with scale 2 and negative set is
// -9.87. The high argument fills bits 64 to 95 of the mantissa.
DECIMAL Raw(ULONGLONG mantissa, BYTE scale, bool negative = false, ULONG high = 0)
{
    DECIMAL d = {};
    d.Lo64 = mantissa;
    d.Hi32 = high;
    d.scale = scale;
    d.sign = negative ? DECIMAL_NEG : 0;
    return d;
}

Decimal Make(ULONGLONG mantissa, BYTE scale, bool negative = false)
{
    return Decimal(Raw(mantissa, scale, negative));
}

// The largest value: all 96 mantissa bits set, scale 0.
Decimal Max()
{
    return Decimal(Raw(~0ULL, 0, false, ~0UL));
}

// Compares the representation, not the value: 2.5 held as 25 with scale 1 passes, while 250 with
// scale 2 would fail. Hi32 must be 0, so it suits only results whose mantissa fits 64 bits.
void ExpectDecimal(const Decimal& d, ULONGLONG mantissa, BYTE scale, bool negative = false)
{
    EXPECT_EQ(d.Value().Hi32, 0u);
    EXPECT_EQ(d.Value().Lo64, mantissa);
    EXPECT_EQ(d.Value().scale, scale);
    EXPECT_EQ(d.Value().sign, negative ? DECIMAL_NEG : 0);
}

// Returns 0 when f throws nothing, so a missing exception shows up as a wrong code. An exception
// of another type is not caught here and fails the test.
template <class F>
DWORD CodeOf(F f)
{
    try {
        f();
    } catch (const Exception& e) {
        return e.code;
    }
    return 0;
}

const LANGID german = MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN);
const LANGID english = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);

// Parse fills an existing object, so this wraps it for use inside an expression. Callers set the
// thread locale first, because it decides which decimal separator is read.
Decimal Parsed(const wchar_t* text)
{
    Decimal d;
    d.Parse(text);
    return d;
}

}  // namespace

TEST(Decimal, ConstructionFromNumbers)
{
    ExpectDecimal(Decimal(), 0, 0);
    ExpectDecimal(Decimal(-42), 42, 0, true);
    ExpectDecimal(Decimal(2.5), 25, 1);
    EXPECT_DOUBLE_EQ(Make(987, 2, true).ToDouble(), -9.87);
}

TEST(Decimal, ZeroIsNeverNegative)
{
    // The double -0.0 carries a sign bit of its own, which must not reach the DECIMAL.
    ExpectDecimal(Decimal(-0.0), 0, 0);
    // Make passes a set sign bit with a zero mantissa, so the constructor itself has to clear it.
    EXPECT_EQ(Make(0, 3, true).Value().sign, 0);
    EXPECT_EQ(Decimal::Multiply(Decimal(-3), Decimal(0)).Value().sign, 0);
    EXPECT_EQ(Decimal::Add(Decimal(-3), Decimal(3)).Value().sign, 0);
    EXPECT_EQ(Make(4, 1, true).Fix().Value().sign, 0);  // -0.4 -> 0
    EXPECT_EQ(Make(1, 3, true).Truncate(2).Value().sign, 0);  // -0.001 -> 0.00
}

TEST(Decimal, CompareGivesPlatformOrder)
{
    EXPECT_EQ(Decimal::Compare(Decimal(1), Decimal(2)), VARCMP_LT);
    EXPECT_EQ(Decimal::Compare(Make(10, 1), Decimal(1)), VARCMP_EQ);
    // 10^-28 is the smallest step a DECIMAL can hold, so a comparison that went through a lossy
    // type could still pass only by luck of the sign.
    EXPECT_EQ(Decimal::Compare(Decimal(0), Make(1, 28, true)), VARCMP_GT);
}

TEST(Decimal, Arithmetic)
{
    // 1.5 + 0.25 = 1.75. Compare ignores how many trailing zeros the result carries.
    EXPECT_EQ(Decimal::Compare(Decimal::Add(Make(15, 1), Make(25, 2)), Make(175, 2)), VARCMP_EQ);
    EXPECT_EQ(Decimal::Compare(Decimal::Multiply(Make(15, 1), Decimal(-2)), Decimal(-3)), VARCMP_EQ);
    EXPECT_EQ(Decimal::Compare(Decimal::Divide(Decimal(1), Decimal(8)), Make(125, 3)), VARCMP_EQ);
    // In steps: 10 + 5 = 15, times 0.1 is 1.5, divided by -3 is -0.5.
    Decimal d(10);
    d += Decimal(5);
    d *= Make(1, 1);
    d /= Decimal(-3);
    EXPECT_EQ(Decimal::Compare(d, Decimal(-0.5)), VARCMP_EQ);
    ExpectDecimal(Make(25, 1, true).Abs(), 25, 1);
    // -2.9 becomes -2: Fix drops the fraction instead of rounding, and the sign stays because the
    // result is not zero.
    ExpectDecimal(Make(29, 1, true).Fix(), 2, 0, true);
}

TEST(Decimal, OverflowAndDivisionByZeroRaiseTheirHresults)
{
    // Max is 2^96 - 1 with scale 0, so there are no decimals to give up and the doubled value
    // cannot fit 96 bits.
    EXPECT_EQ(CodeOf([] { Decimal::Multiply(Max(), Decimal(2)); }),
              static_cast<DWORD>(DISP_E_OVERFLOW));
    EXPECT_EQ(CodeOf([] { Decimal::Add(Max(), Decimal(1)); }), static_cast<DWORD>(DISP_E_OVERFLOW));
    EXPECT_EQ(CodeOf([] { Decimal::Divide(Decimal(1), Decimal(0)); }),
              static_cast<DWORD>(DISP_E_DIVBYZERO));
    // The largest DECIMAL is about 7.9 * 10^28, so the conversion from double has to raise as
    // well.
    EXPECT_EQ(CodeOf([] { Decimal(1e30); }), static_cast<DWORD>(DISP_E_OVERFLOW));
    Decimal d(7);
    EXPECT_EQ(CodeOf([&] { d /= Decimal(); }), static_cast<DWORD>(DISP_E_DIVBYZERO));
    ExpectDecimal(d, 7, 0);  // a failed in-place operation leaves the operand as it was
}

TEST(Decimal, TruncateCutsTowardZero)
{
    struct Case { ULONGLONG mantissa; BYTE scale; bool negative; INT32 places;
                  ULONGLONG resultMantissa; BYTE resultScale; };
    // Cutting to fewer places drops digits: 2789 with scale 3 becomes 278 with scale 2. Asking for
    // as many places as there are, or more, leaves mantissa and scale alone and adds no zeros. The
    // negative flag is also the expected sign, so a negative case that truncates to zero does not
    // belong in this table.
    const Case cases[] = {
        {2789, 3, false, 2, 278, 2},  // 2.789 -> 2.78
        {2789, 3, true, 2, 278, 2},   // -2.789 -> -2.78
        {9999, 3, false, 2, 999, 2},  // 9.999 -> 9.99
        {15, 1, false, 0, 1, 0},      // 1.5 -> 1
        {15, 1, true, 0, 1, 0},       // -1.5 -> -1
        {25, 1, false, 3, 25, 1},     // 2.5 stays 2.5 with scale 1
        {25, 1, false, 1, 25, 1},
        {42, 0, false, 0, 42, 0},
    };
    for (const Case& c : cases) {
        // The cast matters, as a BYTE would be printed as a character. A trace reads like "2789e-3
        // to 2".
        SCOPED_TRACE(testing::Message() << c.mantissa << "e-" << int(c.scale) << " to " << c.places);
        ExpectDecimal(Make(c.mantissa, c.scale, c.negative).Truncate(c.places), c.resultMantissa,
                      c.resultScale, c.negative);
    }
    EXPECT_EQ(CodeOf([] { Make(15, 1).Truncate(-1); }), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(Decimal, PlainTextIsTheSameInEveryLocale)
{
    struct Case { ULONGLONG mantissa; BYTE scale; bool negative; const wchar_t* text; };
    // The scale alone sets the number of decimals: 2850 with scale 1 keeps its last zero as 285.0,
    // and 5 with scale 2 needs zeros put in front. The negative zero prints without a sign because
    // construction has already cleared it.
    const Case cases[] = {
        {7, 3, false, L"0.007"},
        {987, 2, true, L"-9.87"},
        {5, 2, false, L"0.05"},
        {2850, 1, false, L"285.0"},
        {1234567891, 3, false, L"1234567.891"},
        {0, 0, false, L"0"},
        {0, 2, true, L"0.00"},
        {1, 28, true, L"-0.0000000000000000000000000001"},
    };
    // German writes a decimal comma, so output that followed the thread locale would fail in the
    // second round.
    for (LANGID language : {english, german}) {
        ThreadLocale locale(language);
        for (const Case& c : cases) {
            EXPECT_STREQ(Make(c.mantissa, c.scale, c.negative).ToPlainText().c_str(), c.text);
        }
        EXPECT_STREQ(Max().ToPlainText().c_str(), L"79228162514264337593543950335");
    }
}

TEST(Decimal, FormatRoundsWithoutGroupingAndKeepsTheSign)
{
    ThreadLocale locale(english);
    struct Case { Decimal value; INT32 places; const wchar_t* decimal; const wchar_t* group;
                  const wchar_t* text; };
    // Halves round away from zero, so -1.25 to one place gives -1.3. A value that rounds to zero
    // keeps its minus sign in the text, as -0.04 gives -0.0, although a Decimal zero has none.
    // Missing decimals are filled up, as 1.5 to three places gives 1.500. The group separator is
    // passed in but must not appear between the digits.
    const Case cases[] = {
        {Make(2850, 1), 1, L".", L",", L"285.0"},
        {Make(5, 2), 0, L".", L",", L"0"},
        {Make(4, 2, true), 1, L".", L",", L"-0.0"},
        {Make(1234567891, 3), 2, L".", L",", L"1234567.89"},
        {Make(1234567891, 3), 2, L",", L".", L"1234567,89"},
        {Make(1234567891, 3), 0, L".", L",", L"1234568"},
        {Make(125, 2, true), 1, L".", L"", L"-1.3"},
        {Make(15, 1), 3, L".", L"", L"1.500"},
        {Decimal(-42), 0, L".", L"", L"-42"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(c.value.Format(c.places, c.decimal, c.group).c_str(), c.text);
    }
    EXPECT_EQ(CodeOf([] { Make(15, 1).FormatFixed(-1); }), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(Decimal, FormatFixedAndFormatLocal)
{
    Decimal d = Make(1234567891, 3);
    {
        ThreadLocale locale(english);
        EXPECT_STREQ(d.FormatFixed(1).c_str(), L"1234567.9");
        EXPECT_STREQ(d.FormatLocal(2).c_str(), L"1234567.89");
    }
    {
        // Under German only FormatLocal changes to a comma; FormatFixed keeps the point.
        ThreadLocale locale(german);
        EXPECT_STREQ(d.FormatFixed(1).c_str(), L"1234567.9");
        EXPECT_STREQ(d.FormatLocal(2).c_str(), L"1234567,89");
        EXPECT_STREQ(Make(4, 2, true).FormatLocal(1).c_str(), L"-0,0");
    }
}

TEST(Decimal, ParseTrimsAndReadsTheThreadLocale)
{
    ThreadLocale locale(english);
    ExpectDecimal(Parsed(L" \t1.5\r\n "), 15, 1);
    ExpectDecimal(Parsed(L"-9.87"), 987, 2, true);
    // The scale of a parsed zero is left open, so the sign and the value are checked separately.
    Decimal zero = Parsed(L"-0.000");
    EXPECT_EQ(zero.Value().sign, 0);
    EXPECT_EQ(Decimal::Compare(zero, Decimal()), VARCMP_EQ);
    {
        // The separators must be read at the time of the call: the same comma text belongs to the
        // inner locale, not to the English one set before.
        ThreadLocale germanLocale(german);
        ExpectDecimal(Parsed(L"1,5"), 15, 1);
    }
}

TEST(Decimal, ParseErrors)
{
    ThreadLocale locale(english);
    const DWORD typeMismatch = static_cast<DWORD>(DISP_E_TYPEMISMATCH);
    struct Case { const wchar_t* text; DWORD code; };
    // Empty and all-blank text count as a bad argument, which keeps them apart from text that is
    // no number. One stray letter after a valid number is still a mismatch. The 32 nines are
    // numeric but exceed the 29 digits of the largest value.
    const Case cases[] = {
        {L"", ERROR_INVALID_PARAMETER},
        {L" \t\r\n", ERROR_INVALID_PARAMETER},
        {L"abc", typeMismatch},
        {L"1.5x", typeMismatch},
        {L"99999999999999999999999999999999", static_cast<DWORD>(DISP_E_OVERFLOW)},
    };
    for (const Case& c : cases) {
        // The 7 is a marker: a Parse that wrote its result before failing would change it.
        Decimal d(7);
        EXPECT_EQ(CodeOf([&] { d.Parse(c.text); }), c.code) << c.text;
        ExpectDecimal(d, 7, 0);
    }
}

TEST(Decimal, ParseOrFallsBackOnlyForEmptyOrNonNumericText)
{
    ThreadLocale locale(english);
    Decimal fallback = Make(25, 1);
    for (const wchar_t* text : {L"", L"   ", L"abc"}) {
        Decimal d(7);
        d.ParseOr(text, fallback);
        ExpectDecimal(d, 25, 1);
    }
    Decimal d(7);
    d.ParseOr(L" 3.25 ", fallback);
    ExpectDecimal(d, 325, 2);
    // Overflow is not covered by the fallback: the text is a number, only too large, so the error
    // gets through and d keeps 3.25.
    EXPECT_EQ(CodeOf([&] { d.ParseOr(L"99999999999999999999999999999999", fallback); }),
              static_cast<DWORD>(DISP_E_OVERFLOW));
    ExpectDecimal(d, 325, 2);
}
