#include "capture/LabelFont.h"
#include <dwrite_1.h>
#include <wrl/client.h>
#include "foundation/Check.h"

using Microsoft::WRL::ComPtr;

namespace {

const wchar_t labelCharacters[] = L"0123456789 x";

// Sans-serif faces with Japanese glyphs first, as the program's texts are Japanese.
const wchar_t* const sansFamilies[] = {
    L"Meiryo UI",  L"Yu Gothic UI", L"Meiryo",    L"MS UI Gothic", L"Noto Sans CJK JP",
    L"Segoe UI",   L"Noto Sans",    L"DejaVu Sans", L"Liberation Sans", L"Arial",
};

// The family's regular face, or null.
ComPtr<IDWriteFont> RegularFace(IDWriteFontFamily* family)
{
    ComPtr<IDWriteFont> font;
    if (FAILED(family->GetFirstMatchingFont(DWRITE_FONT_WEIGHT_NORMAL, DWRITE_FONT_STRETCH_NORMAL,
                                            DWRITE_FONT_STYLE_NORMAL, &font))) {
        return nullptr;
    }
    return font;
}

bool HasLabelGlyphs(IDWriteFont* font, const wchar_t* characters)
{
    for (const wchar_t* c = characters; *c != L'\0'; ++c) {
        BOOL exists = FALSE;
        if (FAILED(font->HasCharacter(*c, &exists)) || !exists) {
            return false;
        }
    }
    return true;
}

// The face's own account of its letters: one of the sans-serif styles of its classification.
bool IsSansSerif(IDWriteFont* font)
{
    ComPtr<IDWriteFont1> described;
    if (FAILED(font->QueryInterface(__uuidof(IDWriteFont1), &described))) {
        return false;
    }
    DWRITE_PANOSE panose = {};
    described->GetPanose(&panose);
    if (panose.familyKind != DWRITE_PANOSE_FAMILY_TEXT_DISPLAY) {
        return false;
    }
    const UINT8 serif = panose.text.serifStyle;
    return serif >= DWRITE_PANOSE_SERIF_STYLE_NORMAL_SANS && serif <= DWRITE_PANOSE_SERIF_STYLE_ROUNDED;
}

// The family's name as the collection lists it first.
wstring FamilyName(IDWriteFontFamily* family)
{
    ComPtr<IDWriteLocalizedStrings> names;
    CheckHr(family->GetFamilyNames(&names));
    UINT32 length = 0;
    CheckHr(names->GetStringLength(0, &length));
    wstring name;
    CheckHr(names->GetString(0, name.setLength(int(length)), length + 1));
    return name;
}

// The family of that name when the collection has it and its regular face has the glyphs.
bool Usable(IDWriteFontCollection* fonts, const wchar_t* name, const wchar_t* characters)
{
    UINT32 index = 0;
    BOOL exists = FALSE;
    CheckHr(fonts->FindFamilyName(name, &index, &exists));
    if (!exists) {
        return false;
    }
    ComPtr<IDWriteFontFamily> family;
    CheckHr(fonts->GetFontFamily(index, &family));
    ComPtr<IDWriteFont> font = RegularFace(family.Get());
    return font != nullptr && HasLabelGlyphs(font.Get(), characters);
}

}  // namespace

wstring LabelFamily(IDWriteFontCollection* fonts, const wstring& wanted, const wchar_t* characters)
{
    if (characters == nullptr) {
        characters = labelCharacters;
    }
    if (Usable(fonts, wanted.c_str(), characters)) {
        return wanted;
    }
    for (const wchar_t* name : sansFamilies) {
        if (Usable(fonts, name, characters)) {
            return wstring(name);
        }
    }
    const UINT32 count = fonts->GetFontFamilyCount();
    for (UINT32 i = 0; i < count; ++i) {
        ComPtr<IDWriteFontFamily> family;
        CheckHr(fonts->GetFontFamily(i, &family));
        ComPtr<IDWriteFont> font = RegularFace(family.Get());
        if (font != nullptr && IsSansSerif(font.Get()) && HasLabelGlyphs(font.Get(), characters)) {
            return FamilyName(family.Get());
        }
    }
    return wanted;
}
