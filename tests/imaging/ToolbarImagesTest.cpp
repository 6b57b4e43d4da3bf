// The toolbar's two image lists: icons (from a module, or the program's own where that
// module lacks them), frames of the bitmap strip, and their greyed disabled versions.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "imaging/ColorValue.h"
#include "imaging/Dib.h"
#include "imaging/DibConvert.h"
#include "imaging/DynamicLinkLibrary.h"
#include "imaging/GrayScale.h"
#include "imaging/ImageListGenerator.h"
#include "ImageTestSupport.h"

using namespace imagetest;

namespace {

const UINT SaveIcon = 111;   // the program's own toolbar icons
const UINT PrintIcon = 112;
// Must stay absent from the program's resources, since the fallback and failure tests rely on its
// lookup failing.
const UINT MissingIcon = 9999;

// Holds no alpha, so comparisons between list images and Dib squares look at the colour alone.
struct Rgb {
    BYTE r, g, b;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

// Lies in the same namespace as Rgb so that GoogleTest finds it when it prints a failed
// comparison. The casts to int make the bytes print as numbers rather than characters.
std::ostream& operator<<(std::ostream& out, const Rgb& c)
{
    return out << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ")";
}

// The pixels of image i of a list, top row first.
std::vector<Rgb> ListImage(const ImageList& list, int index)
{
    // An image list keeps many images in one shared bitmap, and rcImage tells where this one lies.
    // The whole bitmap is therefore read first and the image cut out of it.
    IMAGEINFO info = {};
    EXPECT_TRUE(ImageList_GetImageInfo(list.Get(), index, &info));
    const int width = info.rcImage.right - info.rcImage.left;
    const int height = info.rcImage.bottom - info.rcImage.top;
    BITMAP object = {};
    GetObjectW(info.hbmImage, sizeof object, &object);
    BITMAPINFO bmi = {};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = object.bmWidth;
    // A negative height asks for the top row first, which makes the row arithmetic below match
    // rcImage.
    bmi.bmiHeader.biHeight = -object.bmHeight;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    std::vector<DWORD> all(size_t(object.bmWidth) * object.bmHeight);
    HDC screen = GetDC(nullptr);
    EXPECT_EQ(object.bmHeight, GetDIBits(screen, info.hbmImage, 0, object.bmHeight, all.data(), &bmi, DIB_RGB_COLORS));
    ReleaseDC(nullptr, screen);
    std::vector<Rgb> pixels;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Rows are as long as the shared bitmap, not the image. In a bitmap 32 wide with image
            // 1 starting at row 32, its pixel (3, 2) is at (32 + 2) * 32 + 3 = 1091.
            const DWORD p = all[size_t(info.rcImage.top + y) * object.bmWidth + info.rcImage.left + x];
            pixels.push_back(Rgb{BYTE(p >> 16), BYTE(p >> 8), BYTE(p)});
        }
    }
    return pixels;
}

// The pixels of the square at x of a Dib, top row first.
std::vector<Rgb> DibSquare(const Dib& dib, int x0, int size)
{
    std::vector<Rgb> pixels;
    HDC dc = dib.BeginDraw();
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Reading through GDI gives the colour whatever the Dib's bit depth. The square must
            // lie inside the Dib: outside it GetPixel returns CLR_INVALID, whose bytes read as
            // white.
            const COLORREF c = GetPixel(dc, x0 + x, y);
            pixels.push_back(Rgb{GetRValue(c), GetGValue(c), GetBValue(c)});
        }
    }
    dib.EndDraw();
    return pixels;
}

// Computes the expected disabled colour apart from the code under test. (30, 60, 90) averages 60
// and gives 92; an average of 240 would give 272 and is held at 255. With keepBlack, an average
// that rounds down to 0 stays black, so (0, 1, 1) counts as black too.
Rgb Disabled(const Rgb& c, bool keepBlack)
{
    const int grey = (c.r + c.g + c.b) / 3;
    if (keepBlack && grey == 0) {
        return Rgb{0, 0, 0};
    }
    const BYTE v = BYTE(grey + 32 > 255 ? 255 : grey + 32);
    return Rgb{v, v, v};
}

std::wstring ProgramPath()
{
    std::string path = QV_BINARY_DIR "/quorvane.exe";
    // Each byte is widened by itself, which is right only for an ASCII path. The directory has to
    // begin with a slash for the drive prefix to make an absolute path.
    return L"Z:" + std::wstring(path.begin(), path.end());
}

// The program's resources, loaded as data.
class ToolbarImages : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Loading as a data file gives access to the resources without running any of the
        // program's code.
        program = LoadLibraryExW(ProgramPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(nullptr, program) << "quorvane.exe is built with the tests";
    }
    void TearDown() override
    {
        // TearDown runs even after the assertion in SetUp has failed, when there is no module to
        // free.
        if (program) {
            FreeLibrary(program);
        }
    }
    HMODULE program = nullptr;
};

}  // namespace

TEST(ColorValue, AddsClampedAmountsAndSparesTheKeyColour)
{
    ColorValue add(ColorValue::AddToAll, 32, -20, 32);
    // The amounts push two channels past their limits: 250 + 32 is held at 255 and 10 - 20 at 0.
    // Alpha has no amount and must come back as 7.
    BYTE a = 7, r = 250, g = 10, b = 0;
    add.Filter(&a, &r, &g, &b);
    EXPECT_EQ(7, a);
    EXPECT_EQ(255, r);
    EXPECT_EQ(0, g);
    EXPECT_EQ(32, b);

    ColorValue keyed(ColorValue::AddExceptKey, 32, 32, 32, 0x000000);
    BYTE black[4] = {0, 0, 0, 0};
    keyed.Filter(&black[3], &black[2], &black[1], &black[0]);
    EXPECT_EQ(0, black[0] | black[1] | black[2]);
    // Only an exact match is spared. One step of blue away from the black key, all channels are
    // raised, giving 32 and 33.
    r = 0, g = 0, b = 1;
    keyed.Filter(&a, &r, &g, &b);
    EXPECT_EQ(32, r);
    EXPECT_EQ(33, b);

    // The key is 0x00BBGGRR.
    ColorValue blueKey(ColorValue::AddExceptKey, 1, 1, 1, 0x00FF0000);
    // Pure blue equals this key, so red must stay 0. Were the key read as 0x00RRGGBB, it would
    // mean red and this pixel would be raised.
    r = 0, g = 0, b = 255;
    blueKey.Filter(&a, &r, &g, &b);
    EXPECT_EQ(0, r);
}

// The disabled look: grey average, then 32 lighter. White stays white, black becomes 32.
TEST(DibConvert, GreyAndLighterOverPixelsAndColourTables)
{
    // At 24 bits the three pixels take 9 bytes in a row padded to 12, so the conversion has to
    // step by the row's real length.
    for (WORD bits : {32, 24}) {
        Dib dib;
        ASSERT_TRUE(dib.Create(3, 1, bits));
        HDC dc = dib.BeginDraw();
        SetPixel(dc, 0, 0, RGB(255, 255, 255));
        SetPixel(dc, 1, 0, RGB(0, 0, 0));
        SetPixel(dc, 2, 0, RGB(30, 60, 90));
        dib.EndDraw();
        GrayScale grey(true);
        DibConvert::ColorFilter greying(&grey, false);
        ASSERT_TRUE(greying.Convert(dib));
        // The second argument is true for the object made with new here and false for the one on
        // the stack above, which has to outlive its filter.
        DibConvert::ColorFilter lighter(new ColorValue(ColorValue::AddToAll, 32, 32, 32), true);
        ASSERT_TRUE(lighter.Convert(dib));
        dc = dib.BeginDraw();
        EXPECT_EQ(RGB(255, 255, 255), GetPixel(dc, 0, 0)) << bits;
        EXPECT_EQ(RGB(32, 32, 32), GetPixel(dc, 1, 0)) << bits;
        EXPECT_EQ(RGB(92, 92, 92), GetPixel(dc, 2, 0)) << bits;
        dib.EndDraw();
    }

    // An indexed Dib changes its table, not its indices.
    Dib mono;
    ASSERT_TRUE(mono.Create(2, 1, 1));
    DibConvert::ColorFilter lighter(new ColorValue(ColorValue::AddToAll, 32, 32, 32), true);
    ASSERT_TRUE(lighter.Convert(mono));
    // The two entries begin as black and white, so one becomes 32 and the other stays at its limit
    // of 255.
    EXPECT_EQ(32, mono.GetColorTable()[0].rgbRed);
    EXPECT_EQ(255, mono.GetColorTable()[1].rgbGreen);

    Dib empty;
    // Clears the code left by earlier calls, so that the value checked below must come from this
    // one. An empty Dib gives 87, ERROR_INVALID_PARAMETER, and a missing filter gives 1.
    SetLastError(0);
    EXPECT_FALSE(lighter.Convert(empty));
    EXPECT_EQ(87u, GetLastError());
    DibConvert::ColorFilter none(nullptr, false);
    SetLastError(0);
    EXPECT_FALSE(none.Convert(mono));
    EXPECT_EQ(1u, GetLastError());
}

TEST_F(ToolbarImages, StripFramesAreTheChosenSquaresAndTheirDisabledVersionsGreyPlus32)
{
    HRSRC found = FindResourceW(program, MAKEINTRESOURCEW(201), RT_BITMAP);
    ASSERT_NE(nullptr, found);
    Dib strip;
    ASSERT_TRUE(strip.CreateFromPacked(static_cast<const BITMAPINFO*>(LockResource(LoadResource(program, found)))));
    // Frame 2 covers columns 64 to 95, so the strip needs at least 96 for DibSquare to stay inside
    // it.
    ASSERT_GE(strip.GetWidth(), 3 * 32);

    ImageListGenerator generator(32);
    IntArray indices;
    indices.add(0);
    indices.add(2);
    generator.AddBitmapStrip(program, indices);
    ImageList normal, disabled;
    generator.Generate(normal, disabled);
    ASSERT_EQ(2, normal.GetImageCount());
    ASSERT_EQ(2, disabled.GetImageCount());

    // List position and frame number differ: image 1 of the list comes from frame 2, whose square
    // starts at x = 64.
    const int frames[] = {0, 2};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const std::vector<Rgb> square = DibSquare(strip, 32 * frames[i], 32);
        const std::vector<Rgb> shown = ListImage(normal, i);
        const std::vector<Rgb> grey = ListImage(disabled, i);
        int compared = 0;
        for (size_t p = 0; p < square.size(); ++p) {
            // The frame's top-left colour is the transparent one; the list blacks it out.
            if (square[p] == square[0]) {
                continue;
            }
            ASSERT_EQ(square[p], shown[p]) << "pixel " << p;
            // Strip frames don't keep black, unlike icons: an opaque black pixel must come out as
            // 32 in the disabled image.
            ASSERT_EQ(Disabled(square[p], false), grey[p]) << "pixel " << p;
            ++compared;
        }
        // Guards against a frame that is almost wholly transparent, for which the loop would skip
        // nearly everything and prove nothing.
        EXPECT_GT(compared, 100);
    }
}

TEST_F(ToolbarImages, IconsComeFromTheModuleOrTheProgramsOwnAndKeepBlackWhenDisabled)
{
    // Images are expected in the order they were added, which the indices below rely on: 0 and 1
    // are both the save icon, 2 is the print icon.
    ImageListGenerator generator(32);
    generator.AddIcon(program, SaveIcon);
    // The system icon library missing altogether, or lacking the icon: the program's own.
    generator.AddIcon(nullptr, 28, program, SaveIcon);
    generator.AddIcon(program, MissingIcon, program, PrintIcon);
    ImageList normal, disabled;
    generator.Generate(normal, disabled);
    ASSERT_EQ(3, normal.GetImageCount());
    ASSERT_EQ(3, disabled.GetImageCount());

    const std::vector<Rgb> save = ListImage(normal, 0);
    EXPECT_EQ(save, ListImage(normal, 1));
    EXPECT_NE(save, ListImage(normal, 2));
    const std::vector<Rgb> greySave = ListImage(disabled, 0);
    // Counting both kinds shows that each branch of Disabled was exercised, the spared black and
    // the lightened colours.
    int black = 0, coloured = 0;
    for (size_t p = 0; p < save.size(); ++p) {
        ASSERT_EQ(Disabled(save[p], true), greySave[p]) << "pixel " << p;
        (save[p] == Rgb{0, 0, 0} ? black : coloured)++;
    }
    EXPECT_GT(black, 0) << "the transparent corners";
    EXPECT_GT(coloured, 300);
}

TEST_F(ToolbarImages, FailuresDestroyBothListsAndRaise)
{
    ImageList normal, disabled;
    {
        ImageListGenerator generator(32);
        // A valid icon comes first, so the failure strikes when there is already an image to clean
        // up.
        generator.AddIcon(program, SaveIcon);
        generator.AddIcon(program, MissingIcon);
        const DWORD code = CodeOf([&] { generator.Generate(normal, disabled); });
        EXPECT_NE(0u, code);
        EXPECT_EQ(nullptr, normal.Get());
        EXPECT_EQ(nullptr, disabled.Get());
    }
    {
        ImageListGenerator generator(32);
        // No module and no fallback to turn to, so Generate has nothing to load from.
        generator.AddIcon(nullptr, 28);
        EXPECT_NE(0u, CodeOf([&] { generator.Generate(normal, disabled); }));
        EXPECT_EQ(nullptr, normal.Get());
    }
    ImageListGenerator generator(32);
    // An empty list of frames is refused when it is added, not later in Generate. The next line
    // passes one list for both results, which is refused with the same code.
    EXPECT_EQ(87u, CodeOf([&] { generator.AddBitmapStrip(program, IntArray()); }));
    EXPECT_EQ(87u, CodeOf([&] { generator.Generate(normal, normal); }));
}

TEST(DynamicLinkLibrary, MissingModuleLeavesItEmpty)
{
    DynamicLinkLibrary library;
    SetLastError(0);
    EXPECT_FALSE(library.Load(L"no-such-module-here.dll"));
    EXPECT_NE(0u, GetLastError());
    EXPECT_EQ(nullptr, library.Get());
    // The same object loads a module after the failure, so a failed Load must leave it usable.
    EXPECT_TRUE(library.Load(L"kernel32.dll"));
    EXPECT_NE(nullptr, library.Get());
}
