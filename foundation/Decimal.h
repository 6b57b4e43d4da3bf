#pragma once
#include <windows.h>
#include <oleauto.h>
#include "foundation/wstring.h"

// An exact decimal number over the OLE Automation DECIMAL: a 96-bit mantissa, a scale of 0 to
// 28 digits after the point and a sign. Every value it produces keeps zero positive, so no
// "-0" is ever shown. A failing platform function raises Exception with its HRESULT.
class Decimal {
public:
    Decimal();
    explicit Decimal(double value);
    explicit Decimal(INT32 value);
    explicit Decimal(const DECIMAL& value);
    virtual ~Decimal() = default;

    const DECIMAL& Value() const { return value; }

    // Replaces the value by the number in text, read with the thread locale's separators;
    // blanks around it are ignored. Empty text raises 87, text that is no number
    // DISP_E_TYPEMISMATCH; on failure the value is unchanged.
    void Parse(const wstring& text);
    // As Parse, but empty text or text that is no number gives fallback. Other failures
    // (overflow) still raise.
    void ParseOr(const wstring& text, const Decimal& fallback);

    // 0 less, 1 equal, 2 greater (VARCMP_LT, VARCMP_EQ, VARCMP_GT).
    static int Compare(const Decimal& a, const Decimal& b);
    static Decimal Add(const Decimal& a, const Decimal& b);
    static Decimal Multiply(const Decimal& a, const Decimal& b);
    static Decimal Divide(const Decimal& a, const Decimal& b);

    Decimal Abs() const;
    // Truncated toward zero to an integer.
    Decimal Fix() const;
    // Cut (not rounded) to at most places digits after the point; never adds digits.
    Decimal Truncate(INT32 places) const;
    double ToDouble() const;

    // The digits with a "." before the last scale digits and a leading "-" when negative: no
    // grouping, no exponent, the same in every locale.
    wstring ToPlainText() const;
    // Rounded to places decimals (negative: 87) with the given separators. Digits are never grouped, and the
    // sign comes from the unrounded value, so -0.04 with one place is "-0.0".
    wstring Format(INT32 places, const wstring& decimalSeparator,
                   const wstring& groupSeparator) const;
    // Format with "." as the decimal point in every locale.
    wstring FormatFixed(INT32 places) const;
    // Format with the thread locale's separators.
    wstring FormatLocal(INT32 places) const;

    Decimal& operator+=(const Decimal& other);
    Decimal& operator*=(const Decimal& other);
    Decimal& operator/=(const Decimal& other);

private:
    DECIMAL value;
};
