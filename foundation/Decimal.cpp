#include "foundation/Decimal.h"
#include "foundation/Check.h"

namespace {

const BYTE negativeSign = DECIMAL_NEG;

bool IsZero(const DECIMAL& d)
{
    return d.Hi32 == 0 && d.Lo64 == 0;
}

// A zero result is always positive.
DECIMAL Normalized(DECIMAL d)
{
    if (IsZero(d)) {
        d.sign = 0;
    }
    return d;
}

}  // namespace

Decimal::Decimal() : value{}
{
}

Decimal::Decimal(double number) : value{}
{
    CheckHr(VarDecFromR8(number, &value));
    value = Normalized(value);
}

Decimal::Decimal(INT32 number) : value{}
{
    CheckHr(VarDecFromI4(number, &value));
}

Decimal::Decimal(const DECIMAL& number) : value(Normalized(number))
{
    value.wReserved = 0;
}

int Decimal::Compare(const Decimal& a, const Decimal& b)
{
    return static_cast<int>(CheckHr(VarDecCmp(const_cast<DECIMAL*>(&a.value),
                                              const_cast<DECIMAL*>(&b.value))));
}

Decimal Decimal::Add(const Decimal& a, const Decimal& b)
{
    DECIMAL result = {};
    CheckHr(VarDecAdd(const_cast<DECIMAL*>(&a.value), const_cast<DECIMAL*>(&b.value), &result));
    return Decimal(result);
}

Decimal Decimal::Multiply(const Decimal& a, const Decimal& b)
{
    DECIMAL result = {};
    CheckHr(VarDecMul(const_cast<DECIMAL*>(&a.value), const_cast<DECIMAL*>(&b.value), &result));
    return Decimal(result);
}

Decimal Decimal::Divide(const Decimal& a, const Decimal& b)
{
    DECIMAL result = {};
    CheckHr(VarDecDiv(const_cast<DECIMAL*>(&a.value), const_cast<DECIMAL*>(&b.value), &result));
    return Decimal(result);
}

Decimal Decimal::Abs() const
{
    DECIMAL result = {};
    CheckHr(VarDecAbs(const_cast<DECIMAL*>(&value), &result));
    return Decimal(result);
}

Decimal Decimal::Fix() const
{
    DECIMAL result = {};
    CheckHr(VarDecFix(const_cast<DECIMAL*>(&value), &result));
    return Decimal(result);
}

Decimal Decimal::Truncate(INT32 places) const
{
    CheckArg(places >= 0);
    if (places >= value.scale) {
        return *this;
    }
    // Reading the mantissa with a smaller scale multiplies by 10^places; cut that to an
    // integer and read the digits back with the scale places.
    DECIMAL shifted = value;
    shifted.scale = static_cast<BYTE>(value.scale - places);
    DECIMAL result = {};
    CheckHr(VarDecFix(&shifted, &result));
    result.scale = static_cast<BYTE>(places);
    return Decimal(result);
}

double Decimal::ToDouble() const
{
    double result = 0.0;
    CheckHr(VarR8FromDec(const_cast<DECIMAL*>(&value), &result));
    return result;
}

Decimal& Decimal::operator+=(const Decimal& other)
{
    *this = Add(*this, other);
    return *this;
}

Decimal& Decimal::operator*=(const Decimal& other)
{
    *this = Multiply(*this, other);
    return *this;
}

Decimal& Decimal::operator/=(const Decimal& other)
{
    *this = Divide(*this, other);
    return *this;
}
