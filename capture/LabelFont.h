#pragma once
#include <windows.h>
#include <dwrite.h>
#include "foundation/wstring.h"

// The family the overlay writes its size label in: the wanted one where the collection has it;
// otherwise a sans-serif family that is there and has every glyph of the label ("0123456789 x"),
// from the usual Japanese interface faces on, and as a last resort any such family the
// collection marks as sans-serif. DirectWrite creates a text format for a missing family
// without complaint and then draws nothing, so the family must exist. The wanted name when
// nothing fits. Exception with the HRESULT when the collection cannot be read. characters
// names the glyphs the family must have, the label's when null.
wstring LabelFamily(IDWriteFontCollection* fonts, const wstring& wanted, const wchar_t* characters = nullptr);
