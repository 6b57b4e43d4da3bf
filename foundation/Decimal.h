#pragma once
#include <windows.h>
#include <oleauto.h>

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

    Decimal& operator+=(const Decimal& other);
    Decimal& operator*=(const Decimal& other);
    Decimal& operator/=(const Decimal& other);

private:
    DECIMAL value;
};
