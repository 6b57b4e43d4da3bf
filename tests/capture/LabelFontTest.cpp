#include <gtest/gtest.h>
#include <dwrite_1.h>
#include <wrl/client.h>
#include <string>
#include "capture/LabelFont.h"

using Microsoft::WRL::ComPtr;

namespace {

class LabelFontTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ComPtr<IDWriteFactory> factory;
        ASSERT_EQ(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory),
                                      reinterpret_cast<IUnknown**>(factory.GetAddressOf())),
                  S_OK);
        ASSERT_EQ(factory->GetSystemFontCollection(&fonts, FALSE), S_OK);
    }

    bool Installed(const wchar_t* name)
    {
        UINT32 index = 0;
        BOOL exists = FALSE;
        return SUCCEEDED(fonts->FindFamilyName(name, &index, &exists)) && exists;
    }

    ComPtr<IDWriteFontCollection> fonts;
};

TEST_F(LabelFontTest, AnInstalledFamilyIsKept)
{
    ASSERT_TRUE(Installed(L"DejaVu Serif")) << "the test machine's fonts";
    // Even a serif one: the face named is the one wanted.
    EXPECT_EQ(std::wstring(LabelFamily(fonts.Get(), L"DejaVu Serif").c_str()), L"DejaVu Serif");
}

TEST_F(LabelFontTest, AMissingFamilyFallsBackToASansSerifFaceWithTheGlyphs)
{
    for (const wchar_t* missing : {L"meiryo UI", L"No Such Family At All"}) {
        ASSERT_FALSE(Installed(missing));
        const std::wstring family = LabelFamily(fonts.Get(), missing).c_str();
        ASSERT_TRUE(Installed(family.c_str())) << "an existing family, not the name asked for";
        // On the test machine: the Japanese interface face that is there, not the first family
        // of the collection.
        if (Installed(L"Noto Sans CJK JP")) {
            EXPECT_EQ(family, L"Noto Sans CJK JP");
        }
        UINT32 index = 0;
        BOOL exists = FALSE;
        ASSERT_EQ(fonts->FindFamilyName(family.c_str(), &index, &exists), S_OK);
        ComPtr<IDWriteFontFamily> found;
        ASSERT_EQ(fonts->GetFontFamily(index, &found), S_OK);
        ComPtr<IDWriteFont> font;
        ASSERT_EQ(found->GetFirstMatchingFont(DWRITE_FONT_WEIGHT_NORMAL, DWRITE_FONT_STRETCH_NORMAL,
                                              DWRITE_FONT_STYLE_NORMAL, &font),
                  S_OK);
        for (wchar_t c : std::wstring(L"0123456789 x")) {
            BOOL has = FALSE;
            font->HasCharacter(c, &has);
            EXPECT_TRUE(has) << int(c);
        }
    }
}

}  // namespace
