/*
 * Exercises the bitmap class Dib by making images, changing them and reading them back. Pixels are
 * checked in two ways: 32-bit images through their raw rows, other depths mostly through GDI's
 * GetPixel between BeginDraw and EndDraw. The tests cover creation, scaled and partial copies,
 * import from a GDI bitmap or a packed block, colour tables, and the counting of nested BeginDraw
 * calls. Several failure cases also check that a Dib ends up empty and that the last error is set.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "imaging/Dib.h"

namespace {

// The 32-bit pixel at (x, y) counted from the top, as 0x00RRGGBB.
DWORD Pixel32(const Dib& dib, LONG x, LONG y)
{
    // Rows lie bottom-up in memory, so with 3 rows the top one (y = 0) starts at 2 * stride.
    const BYTE* row = dib.GetBits() + (dib.GetHeight() - 1 - y) * dib.GetStride();
    DWORD value;
    memcpy(&value, row + 4 * x, 4);
    // The fourth byte of a 32-bit pixel carries no colour and is masked off, so comparisons depend
    // on the colour alone.
    return value & 0xFFFFFF;
}

// Writes all four bytes at (x, y) counted from the top. The bitmap must be 32-bit and the position
// inside it, as nothing is checked here.
void SetPixel32(Dib& dib, LONG x, LONG y, DWORD value)
{
    BYTE* row = dib.GetBits() + (dib.GetHeight() - 1 - y) * dib.GetStride();
    memcpy(row + 4 * x, &value, 4);
}

}  // namespace

TEST(Dib, CreateRejectsBadSizesAndBitCounts)
{
    // Each row breaks one rule: zero width, zero height, negative width, then bit counts of 2, 0
    // and 48.
    const struct { LONG w, h; WORD bits; } cases[] = {{0, 1, 24}, {1, 0, 24}, {-5, 1, 24}, {1, 1, 2}, {1, 1, 0}, {1, 1, 48}};
    for (const auto& c : cases) {
        Dib dib;
        // Cleared in each round so that the code left by the previous case cannot satisfy the
        // check below.
        SetLastError(0);
        EXPECT_FALSE(dib.Create(c.w, c.h, c.bits)) << c.w << " " << c.h << " " << c.bits;
        EXPECT_EQ(87u, GetLastError());
        EXPECT_TRUE(dib.IsEmpty());
    }
}

TEST(Dib, CreateGivesBlackBitmapsWithTheirTablesAndMasks)
{
    for (WORD bits : {1, 4, 8, 16, 24, 32}) {
        Dib dib;
        ASSERT_TRUE(dib.Create(5, 3, bits)) << bits;
        const BITMAPINFOHEADER& h = dib.GetHeader()->bmiHeader;
        EXPECT_EQ(40u, h.biSize);
        EXPECT_EQ(3, h.biHeight);
        EXPECT_EQ(1, h.biPlanes);
        // 16 and 32 bits carry explicit colour masks; the other depths are plain BI_RGB.
        EXPECT_EQ(bits == 16 || bits == 32 ? DWORD(BI_BITFIELDS) : DWORD(BI_RGB), h.biCompression);
        EXPECT_EQ(3 * dib.GetStride(), h.biSizeImage);
        EXPECT_EQ(0u, dib.GetStride() % 4);
        // Reads the last pixel of the bottom row. The colour must be fetched before EndDraw, which
        // takes the bitmap out of the DC. For the indexed depths it is black only if table entry 0
        // is black.
        COLORREF black = GetPixel(dib.BeginDraw(), 4, 2);
        dib.EndDraw();
        EXPECT_EQ(RGB(0, 0, 0), black) << bits;
    }
    Dib mono;
    ASSERT_TRUE(mono.Create(1, 1, 1));
    ASSERT_EQ(2u, mono.GetColorCount());
    EXPECT_EQ(0, mono.GetColorTable()[0].rgbRed);
    EXPECT_EQ(255, mono.GetColorTable()[1].rgbBlue);

    Dib four;
    ASSERT_TRUE(four.Create(1, 1, 4));
    ASSERT_EQ(16u, four.GetColorCount());
    PALETTEENTRY defaults[16];
    // The expected colours come from the system's stock palette. PALETTEENTRY starts with red and
    // RGBQUAD with blue, so the loop compares channel by channel instead of whole entries.
    ASSERT_EQ(16u, GetPaletteEntries(static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), 0, 16, defaults));
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(defaults[i].peRed, four.GetColorTable()[i].rgbRed) << i;
        EXPECT_EQ(defaults[i].peGreen, four.GetColorTable()[i].rgbGreen) << i;
        EXPECT_EQ(defaults[i].peBlue, four.GetColorTable()[i].rgbBlue) << i;
    }

    Dib eight;
    ASSERT_TRUE(eight.Create(1, 1, 8));
    ASSERT_EQ(256u, eight.GetColorCount());
    HDC display = CreateDCW(L"DISPLAY", nullptr, nullptr, nullptr);
    // The 256 expected colours are those of the halftone palette for the display, so they are
    // asked for at run time and not listed here.
    HPALETTE halftone = CreateHalftonePalette(display);
    PALETTEENTRY entries[256];
    ASSERT_EQ(256u, GetPaletteEntries(halftone, 0, 256, entries));
    DeleteObject(halftone);
    DeleteDC(display);
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(entries[i].peRed, eight.GetColorTable()[i].rgbRed) << i;
        ASSERT_EQ(entries[i].peGreen, eight.GetColorTable()[i].rgbGreen) << i;
        ASSERT_EQ(entries[i].peBlue, eight.GetColorTable()[i].rgbBlue) << i;
    }
}

TEST(Dib, CopyScaledHalvesWithTruncationAndCopiesPixelsAtOne)
{
    Dib source;
    // An odd size makes the rounding visible: 33 * 0.5 = 16.5 must become 16.
    ASSERT_TRUE(source.Create(33, 33, 32));
    // Two different colours in opposite corners would expose a flipped or shifted copy.
    SetPixel32(source, 0, 0, 0x123456);
    SetPixel32(source, 32, 32, 0xABCDEF);

    Dib half;
    ASSERT_TRUE(half.CopyScaled(source, 0.5));
    EXPECT_EQ(16, half.GetWidth());
    EXPECT_EQ(16, half.GetHeight());
    EXPECT_EQ(32, half.GetBitCount());

    Dib same;
    ASSERT_TRUE(same.CopyScaled(source, 1.0));
    EXPECT_EQ(33, same.GetWidth());
    EXPECT_EQ(0x123456u, Pixel32(same, 0, 0));
    EXPECT_EQ(0xABCDEFu, Pixel32(same, 32, 32));

    // Onto itself: through a temporary copy.
    ASSERT_TRUE(same.CopyScaled(same, 2.0));
    // At double size each source pixel covers a 2 × 2 block: (0, 0) reaches (1, 1), and (32, 32)
    // fills 64 to 65 in both directions.
    EXPECT_EQ(66, same.GetWidth());
    EXPECT_EQ(0x123456u, Pixel32(same, 1, 1));
    EXPECT_EQ(0xABCDEFu, Pixel32(same, 65, 65));

    Dib empty, target;
    // The target starts with an image, so finding it empty afterwards is the work of the failed
    // copy.
    ASSERT_TRUE(target.Create(2, 2, 24));
    EXPECT_FALSE(target.CopyScaled(empty, 1.0));
    EXPECT_TRUE(target.IsEmpty()) << "a failed copy leaves the target empty";
}

TEST(Dib, CopyRectScaledTakesTheRowsAskedFor)
{
    Dib source;
    ASSERT_TRUE(source.Create(4, 6, 32));
    for (LONG y = 0; y < 6; ++y) {
        for (LONG x = 0; x < 4; ++x) {
            // Every pixel encodes its own position, row in the red byte and column in the blue
            // one: (3, 5) holds 0x050003.
            SetPixel32(source, x, y, 0x010000 * y + x);
        }
    }
    Dib lower;
    // The rectangle is x, y, width, height, with y counted from the top: rows 3 to 5 become rows 0
    // to 2.
    ASSERT_TRUE(lower.CopyRectScaled(source, 1.0, Rect(0, 3, 4, 3)));
    ASSERT_EQ(4, lower.GetWidth());
    ASSERT_EQ(3, lower.GetHeight());
    EXPECT_EQ(0x030000u, Pixel32(lower, 0, 0));
    EXPECT_EQ(0x050003u, Pixel32(lower, 3, 2));

    // Source and target are the same object, so the old rows must survive until they have been
    // copied.
    ASSERT_TRUE(source.CopyRectScaled(source, 1.0, Rect(0, 0, 4, 3)));
    ASSERT_EQ(3, source.GetHeight());
    EXPECT_EQ(0x000000u, Pixel32(source, 0, 0));
    EXPECT_EQ(0x020003u, Pixel32(source, 3, 2));
}

TEST(Dib, CreateFromBitmapCopiesColourAndMonochromeBitmaps)
{
    const BYTE monoBits[] = {0x80, 0, 0x40, 0};  // 2 rows of 2 bytes, top row first: pixel (0,0) and (1,1) set
    HBITMAP mono = CreateBitmap(3, 2, 1, 1, monoBits);
    Dib monoDib;
    ASSERT_TRUE(monoDib.CreateFromBitmap(mono));
    EXPECT_EQ(1, monoDib.GetBitCount());
    HDC dc = monoDib.BeginDraw();
    // The highest bit of a byte is the leftmost pixel: 0x80 sets column 0 and 0x40 column 1. A set
    // bit picks table entry 1, which shows white.
    EXPECT_EQ(RGB(255, 255, 255), GetPixel(dc, 0, 0));
    EXPECT_EQ(RGB(0, 0, 0), GetPixel(dc, 1, 0));
    EXPECT_EQ(RGB(255, 255, 255), GetPixel(dc, 1, 1));
    monoDib.EndDraw();
    DeleteObject(mono);

    const DWORD colourBits[] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0x00FFFFFF};
    HBITMAP colour = CreateBitmap(2, 2, 1, 32, colourBits);
    Dib colourDib;
    ASSERT_TRUE(colourDib.CreateFromBitmap(colour));
    EXPECT_EQ(32, colourDib.GetBitCount());
    // The first value is red at the top left and the third is blue at the start of the second row,
    // so both channel order and row order are checked.
    EXPECT_EQ(0xFF0000u, Pixel32(colourDib, 0, 0));
    EXPECT_EQ(0x0000FFu, Pixel32(colourDib, 0, 1));
    DeleteObject(colour);

    SetLastError(0);
    EXPECT_FALSE(colourDib.CreateFromBitmap(nullptr));
    EXPECT_NE(0u, GetLastError());
    EXPECT_TRUE(colourDib.IsEmpty());
}

TEST(Dib, CreateFromPackedSetsTheRowsAndNormalisesTopDown)
{
    // A top-down 24-bit block of 3 × 2: rows of 12 bytes.
    std::vector<BYTE> block(40 + 24);
    BITMAPINFOHEADER h = {};
    h.biSize = 40;
    h.biWidth = 3;
    // A negative height marks the rows as stored top-down; the Dib must report +2 and still show
    // the same picture.
    h.biHeight = -2;
    h.biPlanes = 1;
    h.biBitCount = 24;
    memcpy(block.data(), &h, 40);
    block[40] = 0x11;  // top row, first pixel: blue
    // Pixels are blue, green, red, so the red of pixel 2 is byte 2 * 3 + 2 = 8 of its row. Nine
    // bytes of pixels are padded to 12.
    block[40 + 12 + 8] = 0x77;  // bottom row, last pixel: red
    Dib dib;
    ASSERT_TRUE(dib.CreateFromPacked(reinterpret_cast<BITMAPINFO*>(block.data())));
    EXPECT_EQ(2, dib.GetHeight());
    HDC dc = dib.BeginDraw();
    EXPECT_EQ(RGB(0, 0, 0x11), GetPixel(dc, 0, 0));
    EXPECT_EQ(RGB(0x77, 0, 0), GetPixel(dc, 2, 1));
    dib.EndDraw();
}

TEST(Dib, ColorTableOnlyForIndexedBitmaps)
{
    Dib truecolour;
    ASSERT_TRUE(truecolour.Create(2, 2, 24));
    RGBQUAD red = {0, 0, 255, 0};
    SetLastError(0);
    EXPECT_FALSE(truecolour.SetColorTable(&red, 1));
    EXPECT_EQ(1u, GetLastError());

    Dib mono;
    ASSERT_TRUE(mono.Create(2, 2, 1));
    RGBQUAD table[2] = {{0, 0, 255, 0}, {0, 255, 0, 0}};
    ASSERT_TRUE(mono.SetColorTable(table, 2));
    EXPECT_EQ(255, mono.GetColorTable()[0].rgbRed);
    HDC dc = mono.BeginDraw();
    // The pixels are still the zeros from Create; changing the table alone recolours them.
    EXPECT_EQ(RGB(255, 0, 0), GetPixel(dc, 0, 0)) << "index 0 now shows red";
    mono.EndDraw();
}

TEST(Dib, BeginDrawCountsSelections)
{
    Dib dib;
    EXPECT_EQ(nullptr, dib.BeginDraw());
    ASSERT_TRUE(dib.Create(2, 2, 24));
    HDC dc = dib.BeginDraw();
    ASSERT_NE(nullptr, dc);
    HGDIOBJ selected = GetCurrentObject(dc, OBJ_BITMAP);
    // A nested call hands out the same DC, and each BeginDraw needs its own EndDraw; only the last
    // one deselects the bitmap.
    EXPECT_EQ(dc, dib.BeginDraw());
    dib.EndDraw();
    EXPECT_EQ(selected, GetCurrentObject(dc, OBJ_BITMAP)) << "still selected after one EndDraw";
    dib.EndDraw();
    EXPECT_NE(selected, GetCurrentObject(dc, OBJ_BITMAP));
}
