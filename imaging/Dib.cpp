/*
 * Holds a GDI bitmap section together with a normalised copy of its header, a memory device
 * context and, for bitmaps with a colour table, a logical palette. Creation runs through
 * CreateFromHeader, which builds the header copy and releases the old content, and then
 * CreateSection, which makes the GDI objects and paints them black. The other creation methods
 * then fill the pixels by a GDI call or a plain memory copy. GDI drawing is bracketed by BeginDraw
 * and EndDraw, which share a selection count. Destroy may change the last error, so several
 * failure paths save the code around it.
 */
#include "imaging/Dib.h"

#include <cstring>

#include "foundation/Allocator.h"

namespace {

const DWORD HeaderBytes = sizeof(BITMAPINFOHEADER);
// Three DWORD masks, in the order red, green, blue.
const DWORD MaskBytes = 12;

// GDI calls do not always set an error; a failure must still carry a code.
bool Fail(DWORD fallback)
{
    if (GetLastError() == ERROR_SUCCESS) {
        SetLastError(fallback);
    }
    return false;
}

// Unlike Fail, this replaces whatever code is already set, since the caller has found the cause
// itself.
bool FailWith(DWORD code)
{
    SetLastError(code);
    return false;
}

DWORD RowBytes(LONG width, WORD bitCount)
{
    // Rounds the bits of a row up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, (120 +
    // 31) / 32 gives 4 words, so 16 bytes.
    return (static_cast<DWORD>(bitCount) * static_cast<DWORD>(width) + 31) / 32 * 4;
}

// Writes straight after the 40-byte header, where the table would start without masks, so the
// caller's block needs 12 more bytes there.
void PutMasks(BITMAPINFO* info, DWORD red, DWORD green, DWORD blue)
{
    DWORD* masks = reinterpret_cast<DWORD*>(reinterpret_cast<BYTE*>(info) + HeaderBytes);
    masks[0] = red;
    masks[1] = green;
    masks[2] = blue;
}

// The halftone palette of the display, or false when no display context can be made.
bool HalftoneEntries(RGBQUAD* table)
{
    HDC display = CreateDCW(L"DISPLAY", nullptr, nullptr, nullptr);
    if (display == nullptr) {
        return Fail(ERROR_DC_NOT_FOUND);
    }
    HPALETTE halftone = CreateHalftonePalette(display);
    PALETTEENTRY entries[256] = {};
    // A null palette counts as zero entries read, so both failures meet in the one check after the
    // clean-up.
    UINT got = halftone ? GetPaletteEntries(halftone, 0, 256, entries) : 0;
    if (halftone) {
        DeleteObject(halftone);
    }
    DeleteDC(display);
    if (got == 0) {
        return Fail(ERROR_INVALID_HANDLE);
    }
    for (UINT i = 0; i < 256; ++i) {
        // PALETTEENTRY and RGBQUAD keep red and blue in opposite order, so the entries are copied
        // by field and not as a block.
        table[i].rgbRed = entries[i].peRed;
        table[i].rgbGreen = entries[i].peGreen;
        table[i].rgbBlue = entries[i].peBlue;
        table[i].rgbReserved = 0;
    }
    return true;
}

}  // namespace

Dib::~Dib()
{
    Destroy();
}

UINT Dib::ColorCount(const BITMAPINFOHEADER& info)
{
    // A count in the header wins at every depth, so even a 24-bit header can carry a table.
    if (info.biClrUsed != 0) {
        return info.biClrUsed;
    }
    switch (info.biBitCount) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
    }
}

DWORD Dib::InfoBytes(const BITMAPINFOHEADER& info)
{
    // An 8-bit header without masks needs 40 + 0 + 4 * 256 = 1064 bytes, a 32-bit one with masks
    // and no table 40 + 12 = 52.
    return HeaderBytes + (info.biCompression == BI_BITFIELDS ? MaskBytes : 0) + 4 * ColorCount(info);
}

DWORD Dib::GetStride() const
{
    return header ? RowBytes(header->bmiHeader.biWidth, header->bmiHeader.biBitCount) : 0;
}

// The pointer leads into the owned header and dies with it. Writing through it does not reach the
// section or the palette; SetColorTable updates those too.
RGBQUAD* Dib::GetColorTable() const
{
    if (header == nullptr || GetColorCount() == 0) {
        return nullptr;
    }
    const DWORD masks = header->bmiHeader.biCompression == BI_BITFIELDS ? MaskBytes : 0;
    return reinterpret_cast<RGBQUAD*>(reinterpret_cast<BYTE*>(header) + HeaderBytes + masks);
}

bool Dib::Create(LONG width, LONG height, WORD bitCount)
{
    if (width < 1 || height < 1) {
        return FailWith(ERROR_INVALID_PARAMETER);
    }
    // Sized for the largest case, header, masks and 256 entries, and zeroed so that fields and
    // entries not set below are 0.
    BYTE block[HeaderBytes + MaskBytes + 256 * sizeof(RGBQUAD)] = {};
    BITMAPINFO* info = reinterpret_cast<BITMAPINFO*>(block);
    BITMAPINFOHEADER& h = info->bmiHeader;
    h.biSize = HeaderBytes;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = bitCount;
    h.biCompression = BI_RGB;
    switch (bitCount) {
    case 1:
        // Entry 0 is already black from the zeroed block.
        info->bmiColors[1].rgbRed = info->bmiColors[1].rgbGreen = info->bmiColors[1].rgbBlue = 255;
        break;
    case 4: {
        PALETTEENTRY entries[16] = {};
        if (GetPaletteEntries(static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), 0, 16, entries) != 16) {
            return Fail(ERROR_INVALID_HANDLE);
        }
        for (int i = 0; i < 16; ++i) {
            info->bmiColors[i].rgbRed = entries[i].peRed;
            info->bmiColors[i].rgbGreen = entries[i].peGreen;
            info->bmiColors[i].rgbBlue = entries[i].peBlue;
        }
        break;
    }
    case 8:
        if (!HalftoneEntries(info->bmiColors)) {
            return false;
        }
        break;
    case 16:
        h.biCompression = BI_BITFIELDS;
        PutMasks(info, 0x7C00, 0x03E0, 0x001F);
        break;
    case 24:
        break;
    case 32:
        h.biCompression = BI_BITFIELDS;
        PutMasks(info, 0xFF0000, 0xFF00, 0xFF);
        break;
    default:
        return FailWith(ERROR_INVALID_PARAMETER);
    }
    // biSizeImage is still 0 here; CreateFromHeader works it out.
    return CreateFromHeader(info);
}

bool Dib::CreateFromHeader(const BITMAPINFO* info)
{
    if (info == nullptr) {
        Destroy();
        return FailWith(ERROR_INVALID_PARAMETER);
    }
    // Read everything from the given header before releasing what this Dib holds: it may be
    // this Dib's own header.
    BITMAPINFOHEADER h = info->bmiHeader;
    // The most negative height is refused because it has no positive counterpart, so the sign
    // change below would overflow.
    if (h.biSize < HeaderBytes || h.biWidth < 1 || h.biHeight == 0 || h.biHeight == LONG(0x80000000)) {
        Destroy();
        return FailWith(ERROR_INVALID_PARAMETER);
    }
    const BYTE* source = reinterpret_cast<const BYTE*>(info);
    const bool bitfields = h.biCompression == BI_BITFIELDS;
    // Masks follow a 40-byte header, or sit at the same place inside a longer one; the table
    // follows the header and the masks after it.
    const DWORD sourceTable = h.biSize + (bitfields && h.biSize == HeaderBytes ? MaskBytes : 0);
    h.biSize = HeaderBytes;
    h.biHeight = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    h.biPlanes = 1;
    // Only the copy loses another compression; CreateFromPacked still gives GDI the caller's
    // header, which describes the pixels as they are stored.
    if (!bitfields) {
        h.biCompression = BI_RGB;
    }
    // Computed anew, not taken from the caller: 5 by 3 pixels at 24 bits give 3 * 16 = 48.
    // CopyScaled relies on it as the exact size of the pixel memory.
    h.biSizeImage = static_cast<DWORD>(h.biHeight) * RowBytes(h.biWidth, h.biBitCount);
    const UINT colors = ColorCount(h);
    // MakePalette has a fixed block of 256 entries, and ColorFilter a table of the same size, so a
    // larger count must not get past here.
    if (colors > 256) {
        Destroy();
        return FailWith(ERROR_INVALID_PARAMETER);
    }
    const DWORD bytes = InfoBytes(h);
    BITMAPINFO* copy = static_cast<BITMAPINFO*>(memoryAllocator.allocate(bytes));
    if (copy == nullptr) {
        Destroy();
        return false;
    }
    memcpy(copy, &h, HeaderBytes);
    BYTE* target = reinterpret_cast<BYTE*>(copy) + HeaderBytes;
    if (bitfields) {
        memcpy(target, source + HeaderBytes, MaskBytes);
        target += MaskBytes;
    }
    // The two offsets can differ: with masks and a 108-byte source header the table is read at 108
    // but written at 52.
    memcpy(target, source + sourceTable, 4 * colors);

    Destroy();
    // Set before CreateSection, which reads the size, colour count and table through this field.
    header = copy;
    if (!CreateSection(copy)) {
        const DWORD error = GetLastError();
        Destroy();
        SetLastError(error);
        return false;
    }
    return true;
}

// On failure the handles made so far stay in their fields, and CreateFromHeader releases them
// through Destroy.
bool Dib::CreateSection(BITMAPINFO* info)
{
    // GDI allocates the pixel memory and ties it to the section, so bits is never freed on its
    // own.
    section = CreateDIBSection(nullptr, info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (section == nullptr) {
        return Fail(ERROR_NOT_ENOUGH_MEMORY);
    }
    dc = CreateCompatibleDC(nullptr);
    if (dc == nullptr) {
        return Fail(ERROR_DC_NOT_FOUND);
    }
    if (GetColorCount() != 0 && !MakePalette()) {
        return false;
    }
    HDC drawing = BeginDraw();
    RECT all = {0, 0, GetWidth(), GetHeight()};
    // Filling through GDI finds the table entry nearest to black, which need not be entry 0, so
    // clearing the memory would not do the same.
    const bool filled = FillRect(drawing, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))) != 0;
    EndDraw();
    return filled || Fail(ERROR_INVALID_HANDLE);
}

// Rebuilds the palette from the table in the header, so that table must be up to date first. The
// old palette goes first; if the new one cannot be made, none is left and StretchTo draws without
// one.
bool Dib::MakePalette()
{
    if (palette) {
        DeleteObject(palette);
        palette = nullptr;
    }
    const UINT colors = GetColorCount();
    BYTE block[sizeof(LOGPALETTE) + 256 * sizeof(PALETTEENTRY)] = {};
    LOGPALETTE* logical = reinterpret_cast<LOGPALETTE*>(block);
    logical->palVersion = 0x300;
    logical->palNumEntries = static_cast<WORD>(colors);
    const RGBQUAD* table = GetColorTable();
    for (UINT i = 0; i < colors; ++i) {
        logical->palPalEntry[i].peRed = table[i].rgbRed;
        logical->palPalEntry[i].peGreen = table[i].rgbGreen;
        logical->palPalEntry[i].peBlue = table[i].rgbBlue;
        logical->palPalEntry[i].peFlags = 0;
    }
    palette = CreatePalette(logical);
    return palette != nullptr || Fail(ERROR_NOT_ENOUGH_MEMORY);
}

// The header is read again after CreateFromHeader has released the old content, so packed must not
// be this Dib's own header. GDI converts the rows, including the order of a top-down source.
bool Dib::CreateFromPacked(const BITMAPINFO* packed)
{
    if (!CreateFromHeader(packed)) {
        return false;
    }
    const BITMAPINFOHEADER& h = packed->bmiHeader;
    const bool bitfields = h.biCompression == BI_BITFIELDS;
    // Uses the caller's header size, not the normalised one: 40 bytes, 8 bits and biClrUsed 0 put
    // the pixels at 40 + 1024 = 1064.
    const DWORD pixelsAt = h.biSize + (bitfields && h.biSize == HeaderBytes ? MaskBytes : 0) + 4 * ColorCount(h);
    const BYTE* pixels = reinterpret_cast<const BYTE*>(packed) + pixelsAt;
    const DWORD rows = static_cast<DWORD>(GetHeight());
    HDC drawing = BeginDraw();
    const int lines = SetDIBitsToDevice(drawing, 0, 0, GetWidth(), rows, 0, 0, 0, rows, pixels, packed,
                                        DIB_RGB_COLORS);
    EndDraw();
    if (lines < 1) {
        const DWORD error = GetLastError();
        Destroy();
        SetLastError(error == ERROR_SUCCESS ? ERROR_INVALID_DATA : error);
        return false;
    }
    return true;
}

bool Dib::CreateFromBitmap(HBITMAP bitmap)
{
    BITMAP object = {};
    if (bitmap == nullptr || GetObjectW(bitmap, sizeof object, &object) != sizeof object) {
        Destroy();
        return Fail(ERROR_INVALID_HANDLE);
    }
    // Planes times bits gives the depth, so 4 planes of 1 bit become a 4-bit Dib. Create refuses a
    // product it does not support.
    if (!Create(object.bmWidth, object.bmHeight, static_cast<WORD>(object.bmPlanes * object.bmBitsPixel))) {
        return false;
    }
    HDC temporary = CreateCompatibleDC(nullptr);
    if (temporary == nullptr) {
        Destroy();
        return Fail(ERROR_DC_NOT_FOUND);
    }
    // GDI lets a bitmap be selected into only one context at a time, so the caller's must not be
    // in use elsewhere. It is deselected again before the context goes.
    HGDIOBJ old = SelectObject(temporary, bitmap);
    HDC drawing = BeginDraw();
    const BOOL copied = BitBlt(drawing, 0, 0, object.bmWidth, object.bmHeight, temporary, 0, 0, SRCCOPY);
    EndDraw();
    SelectObject(temporary, old);
    DeleteDC(temporary);
    if (!copied) {
        Destroy();
        return Fail(ERROR_INVALID_HANDLE);
    }
    return true;
}

bool Dib::CopyScaled(const Dib& source, double scale)
{
    if (source.IsEmpty()) {
        Destroy();
        return FailWith(ERROR_INVALID_FUNCTION);
    }
    if (&source == this) {
        if (scale == 1.0) {
            return true;
        }
        // Creating the new bitmap would release the source, so a full copy is taken first. The
        // nested call then sees two different objects and does not come back here.
        Dib temporary;
        if (!temporary.CopyScaled(source, 1.0)) {
            const DWORD error = GetLastError();
            Destroy();
            SetLastError(error);
            return false;
        }
        return CopyScaled(temporary, scale);
    }
    if (scale == 1.0) {
        if (!CreateFromHeader(source.header)) {
            return false;
        }
        // Both headers are normalised with the same size and depth, so the pixel blocks match byte
        // for byte and no colour matching is needed.
        memcpy(bits, source.bits, header->bmiHeader.biSizeImage);
        return true;
    }
    return CopyRectScaled(source, scale, Rect(0, 0, source.GetWidth(), source.GetHeight()));
}

bool Dib::CopyRectScaled(const Dib& source, double scale, const Rect& rect)
{
    if (source.IsEmpty()) {
        Destroy();
        return FailWith(ERROR_INVALID_FUNCTION);
    }
    if (&source == this) {
        Dib temporary;
        if (!temporary.CopyScaled(source, 1.0)) {
            const DWORD error = GetLastError();
            Destroy();
            SetLastError(error);
            return false;
        }
        return CopyRectScaled(temporary, scale, rect);
    }
    // right and bottom carry width and height. The product is truncated, so 5 * 0.5 gives 2, while
    // 1 * 0.5 gives 0 and is refused below.
    const LONG width = static_cast<LONG>(rect.right * scale);
    const LONG height = static_cast<LONG>(rect.bottom * scale);
    if (width < 1 || height < 1) {
        Destroy();
        return FailWith(ERROR_INVALID_PARAMETER);
    }
    const DWORD bytes = InfoBytes(source.header->bmiHeader);
    BITMAPINFO* info = static_cast<BITMAPINFO*>(memoryAllocator.allocate(bytes));
    if (info == nullptr) {
        Destroy();
        return false;
    }
    // Copying masks and table as well gives the result the source's colours. The old biSizeImage
    // does no harm, as CreateFromHeader recomputes it.
    memcpy(info, source.header, bytes);
    info->bmiHeader.biWidth = width;
    info->bmiHeader.biHeight = height;
    const bool created = CreateFromHeader(info);
    memoryAllocator.free(info);
    if (!created) {
        return false;
    }
    HDC drawing = BeginDraw();
    const bool drawn = source.StretchTo(drawing, Rect(0, 0, width, height), rect, SRCCOPY);
    EndDraw();
    if (!drawn) {
        const DWORD error = GetLastError();
        Destroy();
        SetLastError(error);
        return false;
    }
    return true;
}

bool Dib::StretchTo(HDC target, const Rect& destination, const Rect& source, DWORD rop) const
{
    if (IsEmpty()) {
        return FailWith(ERROR_INVALID_FUNCTION);
    }
    if (target == nullptr) {
        return FailWith(ERROR_INVALID_PARAMETER);
    }
    // Saves the target's state so that the palette and stretch mode set below do not stay with the
    // caller.
    const int saved = SaveDC(target);
    if (palette) {
        SelectPalette(target, palette, FALSE);
        RealizePalette(target);
    }
    // Drops surplus rows and columns when shrinking instead of combining their pixels.
    SetStretchBltMode(target, COLORONCOLOR);
    HDC drawing = BeginDraw();
    const BOOL drawn = StretchBlt(target, destination.left, destination.top, destination.right, destination.bottom,
                                  drawing, source.left, source.top, source.right, source.bottom, rop);
    EndDraw();
    if (saved) {
        RestoreDC(target, -1);
    }
    return drawn || Fail(ERROR_INVALID_HANDLE);
}

// The colours live in three places, the header, the section and the palette, and are updated in
// that order because MakePalette reads the header. Entries from count on keep their colours.
bool Dib::SetColorTable(const RGBQUAD* entries, UINT count)
{
    const UINT colors = GetColorCount();
    if (colors == 0) {
        return FailWith(ERROR_INVALID_FUNCTION);
    }
    if (entries == nullptr || count == 0 || count > colors) {
        return FailWith(ERROR_INVALID_PARAMETER);
    }
    memcpy(GetColorTable(), entries, count * sizeof(RGBQUAD));
    HDC drawing = BeginDraw();
    // This call changes the table of the section selected into the context, so it has to stand
    // between BeginDraw and EndDraw.
    const UINT set = SetDIBColorTable(drawing, 0, count, entries);
    EndDraw();
    if (set != count) {
        return Fail(ERROR_INVALID_HANDLE);
    }
    return MakePalette();
}

HDC Dib::BeginDraw() const
{
    if (dc == nullptr) {
        SetLastError(ERROR_INVALID_FUNCTION);
        return nullptr;
    }
    // Only the outermost call selects, and it alone stores the previous object. A nested call
    // storing it again would put the section itself there.
    if (selectionCount++ == 0) {
        previous = SelectObject(dc, section);
    }
    return dc;
}

void Dib::EndDraw() const
{
    // A call without a matching BeginDraw is ignored, so the count cannot go below 0.
    if (dc == nullptr || selectionCount == 0) {
        return;
    }
    if (--selectionCount == 0) {
        SelectObject(dc, previous);
        previous = nullptr;
    }
}

void Dib::Destroy()
{
    if (dc) {
        // An open BeginDraw is undone here whatever its depth, because GDI does not delete a
        // bitmap that is still selected into a context.
        if (selectionCount > 0) {
            SelectObject(dc, previous);
        }
        DeleteDC(dc);
    }
    if (section) {
        DeleteObject(section);
    }
    if (palette) {
        DeleteObject(palette);
    }
    memoryAllocator.free(header);
    // With the fields cleared, the object can be created anew, and a repeated call finds no
    // handles to release.
    header = nullptr;
    bits = nullptr;
    dc = nullptr;
    section = nullptr;
    previous = nullptr;
    palette = nullptr;
    selectionCount = 0;
}
