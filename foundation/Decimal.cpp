/*
 * Wraps the OLE Automation decimal functions: an operation fills a local DECIMAL, has its HRESULT
 * checked, and only then becomes a Decimal, with any negative zero cleared on the way. For text,
 * FormatFixed and FormatLocal choose the separators, Format does the rounding, and ToPlainText
 * supplies its digits. Parse and FormatLocal depend on the calling thread's locale while
 * ToPlainText and FormatFixed always write a point, so their output need not parse back to the
 * same number under another locale.
 */
#include "foundation/Decimal.h"
#include "foundation/Check.h"
#include <memory>

namespace {

bool IsZero(const DECIMAL& d)
{
    // The scale is ignored, so 0.00 counts as zero too.
    return d.Hi32 == 0 && d.Lo64 == 0;
}

// A zero result is always positive.
DECIMAL Normalized(DECIMAL d)
{
    // The sign is stored apart from the mantissa, so a DECIMAL can hold a negative zero.
    if (IsZero(d)) {
        d.sign = 0;
    }
    return d;
}

bool IsNegative(const DECIMAL& d)
{
    return d.sign == DECIMAL_NEG;
}

// The text of one locale setting: first its length, then the text.
wstring LocaleText(LCTYPE type)
{
    LCID locale = GetThreadLocale();
    int size = CheckWin32(GetLocaleInfoW(locale, type, nullptr, 0));
    wstring text;
    // The size reported by the first call counts the terminating null, which the string's length
    // leaves out; the second call still writes that null, so the buffer needs room for it.
    wchar_t* buffer = text.setLength(size - 1);
    CheckWin32(GetLocaleInfoW(locale, type, buffer, size));
    return text;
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
    // An integer zero carries no sign, so nothing needs normalizing here.
    CheckHr(VarDecFromI4(number, &value));
}

Decimal::Decimal(const DECIMAL& number) : value(Normalized(number))
{
    // In a VARIANT this field shares its storage with the type tag, so a DECIMAL taken from one
    // may bring a stray value along.
    value.wReserved = 0;
}

int Decimal::Compare(const Decimal& a, const Decimal& b)
{
    // The ordering comes back as a success HRESULT, so CheckHr passes it through and raises only
    // on real failures.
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

void Decimal::Parse(const wstring& text)
{
    wstring number = text.trim().toLower();
    CheckArg(!number.isEmpty());
    // Parsed into a local first, so a failure leaves the old value in place.
    DECIMAL result = {};
    CheckHr(VarDecFromStr(const_cast<LPOLESTR>(number.c_str()), GetThreadLocale(), 0, &result));
    value = Normalized(result);
}

void Decimal::ParseOr(const wstring& text, const Decimal& fallback)
{
    try {
        Parse(text);
    } catch (const Exception& e) {
        // The first code comes from Parse's own check for empty text, the second from the
        // conversion.
        if (e.code != ERROR_INVALID_PARAMETER && e.code != static_cast<DWORD>(DISP_E_TYPEMISMATCH)) {
            throw;
        }
        value = fallback.value;
    }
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
    // Besides saving work, this keeps the subtraction below positive before it is narrowed to a
    // BYTE.
    if (places >= value.scale) {
        return *this;
    }
    // Reading the mantissa with a smaller scale multiplies by 10^places; cut that to an
    // integer and read the digits back with the scale places.
    DECIMAL shifted = value;
    // For 12.345 (mantissa 12345, scale 3) and one place, scale 2 reads as 123.45, which is cut to
    // 123 and becomes 12.3 with scale 1.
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

// The compound operators build the whole result before assigning it, so a raised error leaves this
// object unchanged, and x /= x reads intact operands.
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

wstring Decimal::ToPlainText() const
{
    // The mantissa as an integer gives exactly its digits.
    DECIMAL mantissa = value;
    // The sign is dropped here and put back at the end, so the zero padding works on digits alone.
    mantissa.sign = 0;
    mantissa.scale = 0;
    BSTR digitsText = nullptr;
    CheckHr(VarBstrFromDec(&mantissa, GetThreadLocale(), LOCALE_NOUSEROVERRIDE, &digitsText));
    // Frees the BSTR even when a later string operation throws.
    std::unique_ptr<OLECHAR, decltype(&SysFreeString)> owner(digitsText, SysFreeString);
    wstring digits(digitsText);

    int scale = value.scale;
    wstring text = digits;
    if (scale > 0) {
        // Guarantees a digit before the point: mantissa 5 with scale 2 is padded to 005 and
        // becomes 0.05.
        digits = digits.zeroPad(scale + 1);
        text = digits.left(digits.length() - scale) + L"." + digits.right(scale);
    }
    if (IsNegative(value)) {
        text = L"-" + text;
    }
    return text;
}

wstring Decimal::Format(INT32 places, const wstring& decimalSeparator,
                        const wstring& groupSeparator) const
{
    // The number formatter does not reject a digit count that wraps to a huge unsigned value.
    CheckArg(places >= 0);
    // GetNumberFormatW accepts only digits, a point and a leading minus as input, which
    // ToPlainText gives whatever the locale.
    wstring digits = Abs().ToPlainText();
    NUMBERFMTW format = {};
    format.NumDigits = static_cast<UINT>(places);
    format.LeadingZero = 1;
    format.Grouping = 0;
    format.lpDecimalSep = const_cast<LPWSTR>(decimalSeparator.c_str());
    format.lpThousandSep = const_cast<LPWSTR>(groupSeparator.c_str());
    format.NegativeOrder = 1;

    LCID locale = GetThreadLocale();
    int size = CheckWin32(GetNumberFormatW(locale, 0, digits.c_str(), &format, nullptr, 0));
    wstring text;
    wchar_t* buffer = text.setLength(size - 1);
    CheckWin32(GetNumberFormatW(locale, 0, digits.c_str(), &format, buffer, size));
    if (IsNegative(value)) {
        text = L"-" + text;
    }
    return text;
}

wstring Decimal::FormatFixed(INT32 places) const
{
    return Format(places, L".", L"");
}

wstring Decimal::FormatLocal(INT32 places) const
{
    wstring decimalSeparator = LocaleText(LOCALE_SDECIMAL);
    wstring groupSeparator = LocaleText(LOCALE_STHOUSAND);
    return Format(places, decimalSeparator, groupSeparator);
}
