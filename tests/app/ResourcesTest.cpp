// Reads the resources back from the built quorvane.exe, so that a wrong id, a lost Japanese
// text (code page) or a changed template shows here rather than in the running program.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <vector>
#include "resources/resource.h"

namespace {

// QV_BINARY_DIR must be a macro for a string literal, because the three parts are joined at
// compile time. The result lies on drive Z:, so that drive has to reach the build directory
// wherever the tests run.
std::wstring ExePath()
{
    return L"Z:" QV_BINARY_DIR L"/quorvane.exe";
}

// Loads the executable once for the whole suite and shares it through the static module handle,
// which the tests only read from. SetUp checks the handle again, so no test body runs with a null
// module.
class Resources : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // As a data file the executable is mapped for its resources only: its entry point does not
        // run and its imports are not resolved.
        module = LoadLibraryExW(ExePath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(module, nullptr) << GetLastError();
    }
    static void TearDownTestSuite()
    {
        FreeLibrary(module);
        module = nullptr;
    }
    void SetUp() override { ASSERT_NE(module, nullptr); }

    // Returns a copy of the resource's bytes, or an empty vector when the id is not there, so
    // callers check the size before they read. LockResource hands out memory that belongs to the
    // module and needs no release.
    static std::vector<BYTE> Raw(LPCWSTR type, UINT id)
    {
        HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), type);
        if (found == nullptr) {
            return {};
        }
        const BYTE* data = static_cast<const BYTE*>(LockResource(LoadResource(module, found)));
        return std::vector<BYTE>(data, data + SizeofResource(module, found));
    }

    // LoadStringW returns 0 for an id without a string, so a missing text comes back as L"" just
    // like an empty one. Text beyond 1023 characters would be cut.
    static std::wstring String(UINT id)
    {
        wchar_t buffer[1024];
        int length = LoadStringW(module, id, buffer, 1024);
        return std::wstring(buffer, length > 0 ? length : 0);
    }

    static HMODULE module;
};

HMODULE Resources::module = nullptr;

// One menu entry in walk order: depth, id (0 for a pop-up, -1 for a separator) and text.
struct Entry {
    int depth;
    int id;
    std::wstring text;
    bool operator==(const Entry& o) const { return depth == o.depth && id == o.id && text == o.text; }
};

std::ostream& operator<<(std::ostream& out, const Entry& e)
{
    out << e.depth << " " << e.id << " ";
    for (wchar_t c : e.text) {
        out << "\\u" << std::hex << static_cast<int>(c) << std::dec;
    }
    return out;
}

// Appends the menu's items to out depth first, a pop-up before its own children, and pushes one
// type for each entry, so both vectors stay in step. It returns void because ASSERT_TRUE leaves
// with a plain return.
void Walk(HMENU menu, int depth, std::vector<Entry>& out, std::vector<UINT>& types)
{
    int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        wchar_t text[256] = {};
        // Filled in anew for each item, because GetMenuItemInfoW writes the text length back into
        // cch; reusing it would shrink the room for the next text.
        MENUITEMINFOW info = {};
        info.cbSize = sizeof(info);
        info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STRING | MIIM_SUBMENU;
        info.dwTypeData = text;
        info.cch = 256;
        ASSERT_TRUE(GetMenuItemInfoW(menu, i, TRUE, &info));
        types.push_back(info.fType);
        // Separators and pop-ups get the fixed ids -1 and 0 instead of whatever wID holds, so the
        // expected table does not depend on it.
        if (info.fType & MFT_SEPARATOR) {
            out.push_back({depth, -1, L""});
        } else if (info.hSubMenu != nullptr) {
            out.push_back({depth, 0, text});
            Walk(info.hSubMenu, depth + 1, out, types);
        } else {
            out.push_back({depth, static_cast<int>(info.wID), text});
        }
    }
}

const Entry kMenu[] = {
    {0, 0, L"ファイル(&F)"},
    {1, 1001, L"名前を付けて保存(&A)...\tCtrl+S"},
    {1, 1002, L"クイック保存(&Q)\tCtrl+Q"},
    {1, -1, L""},
    {1, 1003, L"印刷(&P)...\tCtrl+P"},
    {1, -1, L""},
    {1, 1004, L"終了(&X)"},
    {0, 0, L"編集(&E)"},
    {1, 1401, L"元に戻す(&U)\tCtrl+Z"},
    {1, 1402, L"やり直し(&Y)\tCtrl+Y"},
    {1, -1, L""},
    {1, 1410, L"選択(&V)\tV"},
    {1, 1411, L"矩形(&R)\tR"},
    {1, 1412, L"楕円(&O)\tO"},
    {1, 1413, L"直線(&L)\tL"},
    {1, 1414, L"矢印(&A)\tA"},
    {1, 1415, L"ペン(&P)\tP"},
    {1, 1416, L"マーカー(&H)\tH"},
    {1, 1421, L"テキスト(&T)\tT"},
    {1, 1417, L"番号(&N)\tN"},
    {1, 1418, L"塗りつぶし(&B)\tB"},
    {1, 1419, L"モザイク(&M)\tM"},
    {1, 1420, L"切り抜き(&C)\tC"},
    {1, -1, L""},
    {1, 0, L"色(&K)"},
    {2, 1430, L"赤"},
    {2, 1431, L"橙"},
    {2, 1432, L"黄"},
    {2, 1433, L"緑"},
    {2, 1434, L"青"},
    {2, 1435, L"紫"},
    {2, 1436, L"黒"},
    {2, 1437, L"白"},
    {1, 0, L"線の太さ(&W)"},
    {2, 1440, L"2"},
    {2, 1441, L"4"},
    {2, 1442, L"8"},
    {1, 0, L"文字の大きさ(&F)"},
    {2, 1445, L"16"},
    {2, 1446, L"24"},
    {2, 1447, L"36"},
    {1, 1403, L"削除(&D)\tDel"},
    {0, 0, L"イメージ(&I)"},
    {1, 1101, L"クリアー(&R)"},
    {1, 0, L"キャプチャー(&D)"},
    {2, 1111, L"キャプチャー(&C)"},
    {2, 1112, L"トップウインドウをキャプチャー(&T)"},
    {2, 1113, L"指定ウインドウをキャプチャー(&W)"},
    {2, 1114, L"子要素をキャプチャー(&O)"},
    {2, 1115, L"画面全体をキャプチャー(&D)"},
    {1, 0, L"遅延(&L)"},
    {2, 1121, L"（なし）"},
    {2, -1, L""},
    {2, 1122, L"1秒"},
    {2, 1123, L"2秒"},
    {2, 1124, L"3秒"},
    {2, 1125, L"4秒"},
    {2, 1126, L"5秒"},
    {1, -1, L""},
    {1, 0, L"サイズ(&S)"},
    {2, 1131, L"50%"},
    {2, 1132, L"60%"},
    {2, 1133, L"70%"},
    {2, 1134, L"75%"},
    {2, 1135, L"80%"},
    {2, 1136, L"85%"},
    {2, 1137, L"90%"},
    {2, 1138, L"95%"},
    {2, 1139, L"100%"},
    {2, 1140, L"110%"},
    {2, 1141, L"120%"},
    {2, 1142, L"150%"},
    {2, 1143, L"200%"},
    {2, 1144, L"300%"},
    {2, 1145, L"400%"},
    {1, 0, L"効果(&E)"},
    {2, 1151, L"水平反転(&H)"},
    {2, 1152, L"垂直反転(&V)"},
    {2, 1153, L"右回転(&R)"},
    {2, 1154, L"左回転(&L)"},
    {2, 1155, L"トリミング(&T)"},
    {2, 1156, L"シャープ(&S)"},
    {2, 1157, L"ソフト(&F)"},
    {2, 1158, L"グレースケール(&G)"},
    {2, 1159, L"イコライズ(&Q)"},
    {1, -1, L""},
    {1, 1161, L"コピー(&C)\tCtrl+C"},
    {1, 1162, L"貼り付け(&P)\tCtrl+V"},
    {0, 0, L"表示(&V)"},
    {1, 1201, L"ツールバー(&T)"},
    {1, 1202, L"ステータスバー(&S)"},
    {1, -1, L""},
    {1, 1203, L"マウスポインター(&M)"},
    {1, -1, L""},
    {1, 0, L"ユニット(&U)"},
    {2, 1204, L"ピクセル(&P)"},
    {2, 1205, L"ピクセル(&96DPI)"},
    {2, 1206, L"ピクセル(&72DPI)"},
    {2, 1207, L"mm(&M)"},
    {1, -1, L""},
    {1, 1208, L"非表示(&V)"},
    {0, 0, L"ヘルプ(&H)"},
    {1, 1301, L"バージョン情報(&A)"},
};

TEST_F(Resources, MenuHoldsEveryItemInOrderWithHelpRightAligned)
{
    HMENU menu = LoadMenuW(module, MAKEINTRESOURCEW(IDR_MAINMENU));
    ASSERT_NE(menu, nullptr) << GetLastError();
    std::vector<Entry> entries;
    std::vector<UINT> types;
    Walk(menu, 0, entries, types);
    ASSERT_EQ(entries.size(), std::size(kMenu));
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i], kMenu[i]) << "entry " << i;
    }

    // The image and view menus after the file and edit menus.
    HMENU image = GetSubMenu(menu, 2);
    HMENU view = GetSubMenu(menu, 3);
    EXPECT_EQ(GetMenuItemID(GetSubMenu(image, 5), 0), 1151u);
    EXPECT_EQ(GetMenuItemID(image, 7), 1161u);
    EXPECT_EQ(GetMenuItemID(image, 8), 1162u);
    EXPECT_EQ(GetMenuItemID(GetSubMenu(view, 5), 0), 1204u);

    // Only the help menu is pushed to the right edge of the bar.
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        MENUITEMINFOW info = {};
        info.cbSize = sizeof(info);
        info.fMask = MIIM_FTYPE;
        ASSERT_TRUE(GetMenuItemInfoW(menu, i, TRUE, &info));
        EXPECT_EQ((info.fType & MFT_RIGHTJUSTIFY) != 0, i == 4) << i;
    }
    DestroyMenu(menu);
}

struct Text {
    UINT id;
    const wchar_t* text;
};

const Text kStrings[] = {
    {1001, L"イメージをファイルに保存します。"},
    {1002, L"イメージを作業フォルダに保存します。"},
    {1003, L"イメージを印刷します。"},
    {1004, L"アプリケーションを終了します。"},
    {1101, L"イメージをクリアーします。"},
    {1111, L"画面の一部をキャプチャーします。"},
    {1112, L"トップウインドウをキャプチャーします。"},
    {1113, L"指定ウインドウをキャプチャーします。"},
    {1114, L"ウインドウ内の要素をキャプチャーします。"},
    {1115, L"画面全体をキャプチャーします。"},
    {1151, L"イメージを水平反転します。"},
    {1152, L"イメージを垂直反転します。"},
    {1153, L"イメージを右回転します。"},
    {1154, L"イメージを左回転します。"},
    {1155, L"左上隅と右下隅の色を使用してイメージをトリミングします。"},
    {1156, L"イメージをシャープ化します。"},
    {1157, L"イメージをソフト化します。"},
    {1158, L"イメージをグレースケール化します。"},
    {1159, L"イメージの色を平均化します。"},
    {1161, L"イメージをクリップボードにコピーします。"},
    {1162, L"イメージをクリップボードから貼り付けします。"},
    {1201, L"ツールバーの表示/非表示を切り替えます。"},
    {1202, L"ステータスバーの表示/非表示を切り替えます。"},
    {1203, L"イメージ上のマウスポインターの表示/非表示を切り替えます。"},
    {1204, L"イメージをピクセル単位で表示します。"},
    {1205, L"イメージを96DPI相当の大きさのピクセル単位で表示します。"},
    {1206, L"イメージを72DPI相当の大きさのピクセル単位で表示します。"},
    {1207, L"イメージのDPI値を使用してミリメートル単位で表示します。"},
    {1208, L"ウインドウを非表示にしてシステムトレイに入れます。"},
    {1301, L"バージョン情報を表示します。"},
    {2001, L"ウインドウ表示(&V)"},
    {2002, L"キャプチャー(&C)"},
    {2003, L"トップウインドウをキャプチャー(&T)"},
    {2004, L"指定ウインドウをキャプチャー(&W)"},
    {2005, L"子要素をキャプチャー(&O)"},
    {2006, L"画面全体をキャプチャー(&D)"},
    {2007, L"終了(&X)"},
    {2011, L"名前を付けて保存"},
    {2012, L"印刷"},
    {2013, L"キャプチャー"},
    {2014, L"トップウインドウをキャプチャー"},
    {2015, L"指定ウインドウをキャプチャー"},
    {2016, L"子要素をキャプチャー"},
    {2017, L"画面全体をキャプチャー"},
    {2018, L"非表示"},
    {2020, L"選択"},
    {2021, L"矩形"},
    {2022, L"楕円"},
    {2023, L"直線"},
    {2024, L"矢印"},
    {2025, L"ペン"},
    {2026, L"マーカー"},
    {2027, L"テキスト"},
    {2028, L"番号"},
    {2029, L"塗りつぶし"},
    {2030, L"モザイク"},
    {2031, L"切り抜き"},
    {2101, L"PNG ファイル (*.png)|*.png|ビットマップ ファイル (*.bmp)|*.bmp|"
           L"JPEG ファイル (*.jpg;*jpeg)|*.jpg;*jpeg|TIFF ファイル (*.tif;*.tiff)|*.tif;*.tiff|"
           L"HD Photo ファイル (*.wdp)|*.wdp"},
    {2102, L"image"},
    {2103, L"meiryo UI"},
    {2108, L"拡大後の画像が大きすぎるため、保存またはコピーできません。サイズの倍率を小さくしてから、もう一度実行してください。"},
};

TEST_F(Resources, StringTableHoldsEveryTextAndNoHelpForDelayOrSize)
{
    for (const Text& t : kStrings) {
        EXPECT_EQ(String(t.id), t.text) << t.id;
    }
    // The delay and size items show no help text: their ids have no string.
    for (UINT id : {1121u, 1126u, 1131u, 1145u}) {
        // Takes the first and last id of each range: 1121 and 1126 for the delay, 1131 and 1145
        // for the size.
        EXPECT_EQ(String(id), L"") << id;
    }
}

TEST_F(Resources, AcceleratorsMapTheControlKeys)
{
    HACCEL table = LoadAcceleratorsW(module, MAKEINTRESOURCEW(IDR_ACCELERATORS));
    ASSERT_NE(table, nullptr) << GetLastError();
    ACCEL entries[16] = {};
    int count = CopyAcceleratorTableW(table, entries, 16);
    ASSERT_EQ(count, 8);
    const struct {
        WORD key;
        WORD command;
        BYTE shift;
    } expected[] = {{'S', 1001, 0}, {'Q', 1002, 0}, {'C', 1161, 0},    {'V', 1162, 0},
                    {'P', 1003, 0}, {'Z', 1401, 0}, {'Y', 1402, 0}, {'Z', 1402, FSHIFT}};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(entries[i].fVirt & ~0x80, FVIRTKEY | FCONTROL | expected[i].shift) << i;
        EXPECT_EQ(entries[i].key, expected[i].key) << i;
        EXPECT_EQ(entries[i].cmd, expected[i].command) << i;
    }
    DestroyAcceleratorTable(table);
}

// Reads a DLGTEMPLATEEX: the fields are packed, strings are 0-terminated UTF-16 or an
// 0xFFFF ordinal, and each item starts on a 4-byte boundary.
class TemplateReader {
public:
    // Keeps only a reference, so the vector must outlive the reader. Every read moves pos on, and
    // the caller therefore has to read the fields in template order, including those it does not
    // check.
    explicit TemplateReader(const std::vector<BYTE>& data) : data(data) {}
    // Copies the bytes because a packed field may lie at an address that does not suit its type.
    WORD Word() { WORD v; memcpy(&v, &data.at(pos), 2); pos += 2; return v; }
    DWORD Dword() { DWORD v; memcpy(&v, &data.at(pos), 4); pos += 4; return v; }
    short Short() { return static_cast<short>(Word()); }
    // Consumes a whole string or ordinal field in either form. A first word of 0xFFFF makes the
    // next word an ordinal, returned as text such as "#130"; a first word of 0 is an empty string
    // and takes just two bytes.
    std::wstring Sz()
    {
        std::wstring s;
        WORD first = Word();
        if (first == 0xFFFF) {
            return L"#" + std::to_wstring(Word());
        }
        for (WORD c = first; c != 0; c = Word()) {
            s += static_cast<wchar_t>(c);
        }
        return s;
    }
    // Rounds up to a multiple of 4 counted from the start of the template: 5 becomes 8, and 8
    // stays 8.
    void Align() { pos = (pos + 3) & ~size_t(3); }

private:
    const std::vector<BYTE>& data;
    size_t pos = 0;
};

TEST_F(Resources, AboutDialogTemplateMatchesItsLayout)
{
    std::vector<BYTE> data = Raw(RT_DIALOG, IDD_VERSION);
    ASSERT_FALSE(data.empty());
    TemplateReader r(data);
    EXPECT_EQ(r.Word(), 1);           // dlgVer
    EXPECT_EQ(r.Word(), 0xFFFF);      // extended template
    r.Dword();                        // help id
    EXPECT_EQ(r.Dword(), 0u);         // extended style
    EXPECT_EQ(r.Dword(), 0x80C800C8u);
    WORD items = r.Word();
    EXPECT_EQ(items, 2);
    // Position and size of the dialog, in dialog units.
    EXPECT_EQ(r.Short(), 0);
    EXPECT_EQ(r.Short(), 0);
    EXPECT_EQ(r.Short(), 162);
    EXPECT_EQ(r.Short(), 58);
    EXPECT_EQ(r.Sz(), L"");           // no menu
    EXPECT_EQ(r.Sz(), L"");           // default class
    EXPECT_EQ(r.Sz(), L"バージョン情報");
    // The font fields from here on exist only when the dialog style includes DS_SETFONT; without
    // it the items would begin at this point.
    EXPECT_EQ(r.Word(), 8);           // point size
    r.Word();                         // weight
    r.Word();                         // italic, charset
    EXPECT_EQ(r.Sz(), L"meiryo UI");

    const struct {
        DWORD id;
        DWORD style;
        short x, y, cx, cy;
    } expected[] = {
        {IDC_VERSION_NAME, WS_CHILD | WS_VISIBLE | SS_NOPREFIX | WS_GROUP, 42, 18, 115, 8},
        {IDC_VERSION_LEGAL, WS_CHILD | WS_VISIBLE | WS_GROUP, 42, 30, 115, 8},
    };
    // The item count above is checked without stopping the test, so the loop also stops at the
    // real count and does not read an item that is not there.
    for (int i = 0; i < 2 && i < items; ++i) {
        r.Align();
        r.Dword();                    // help id
        EXPECT_EQ(r.Dword(), 0u) << i;
        EXPECT_EQ(r.Dword(), expected[i].style) << i;
        EXPECT_EQ(r.Short(), expected[i].x) << i;
        EXPECT_EQ(r.Short(), expected[i].y) << i;
        EXPECT_EQ(r.Short(), expected[i].cx) << i;
        EXPECT_EQ(r.Short(), expected[i].cy) << i;
        EXPECT_EQ(r.Dword(), expected[i].id) << i;
        std::wstring cls = r.Sz();
        // A template may name the static control's class by its ordinal, 130, or by text in upper
        // or lower case; both are accepted.
        EXPECT_TRUE(cls == L"#130" || _wcsicmp(cls.c_str(), L"static") == 0) << i;
        EXPECT_EQ(r.Sz(), L"") << i;  // initially empty
        r.Word();                     // creation data size
    }
}

TEST_F(Resources, ProgramIconComesInEverySize)
{
    std::vector<BYTE> group = Raw(RT_GROUP_ICON, IDI_PROGRAM);
    ASSERT_GE(group.size(), 6u);
    WORD count;
    memcpy(&count, &group[4], 2);
    // An icon group is a 6-byte header, with the count at offset 4, followed by 14 bytes for each
    // image. The seven sizes expected below make 6 + 14 * 7 = 104 bytes.
    ASSERT_EQ(group.size(), 6u + 14u * count);
    std::vector<int> sizes;
    for (WORD i = 0; i < count; ++i) {
        const BYTE* e = &group[6 + 14 * i];
        // The width is stored in a single byte, which cannot hold 256, so 0 stands for it.
        sizes.push_back(e[0] == 0 ? 256 : e[0]);
        WORD bits;
        memcpy(&bits, e + 6, 2);
        EXPECT_EQ(bits, 32) << sizes.back();
    }
    EXPECT_EQ(sizes, (std::vector<int>{16, 24, 32, 48, 64, 128, 256}));

    // The About box and the tray load it at their own size.
    for (int size : {16, 48, 72}) {
        HICON icon = static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(IDI_PROGRAM), IMAGE_ICON,
                                                   size, size, LR_DEFAULTCOLOR));
        EXPECT_NE(icon, nullptr) << size << " " << GetLastError();
        if (icon != nullptr) {
            DestroyIcon(icon);
        }
    }
}

TEST_F(Resources, ToolbarStripHasSixDistinctImagesWithTransparentCorner)
{
    // A bitmap resource has no file header; its bytes begin directly with the BITMAPINFOHEADER.
    std::vector<BYTE> data = Raw(RT_BITMAP, IDB_TOOLBAR);
    ASSERT_GE(data.size(), sizeof(BITMAPINFOHEADER));
    BITMAPINFOHEADER header;
    memcpy(&header, data.data(), sizeof(header));
    ASSERT_EQ(header.biWidth, 6 * 32);
    // A positive height means that the rows are stored from the bottom up, which the pixel lookup
    // below relies on.
    ASSERT_EQ(header.biHeight, 32);
    ASSERT_EQ(header.biBitCount, 24);
    ASSERT_EQ(header.biCompression, static_cast<DWORD>(BI_RGB));
    // Rows are padded to 4 bytes. 192 pixels of 3 bytes make 576, already a multiple of 4, so
    // nothing is added here.
    const size_t stride = (header.biWidth * 3 + 3) & ~3;
    ASSERT_GE(data.size(), header.biSize + stride * 32);
    auto pixel = [&](int x, int y) {            // y counted from the top
        // The pixels follow the header directly, since a 24-bit image needs no colour table, and
        // each is stored as blue, green, red. With a 40-byte header, pixel(32, 0) lies at 40 + 576
        // * 31 + 96 = 17992.
        const BYTE* p = data.data() + header.biSize + stride * (31 - y) + 3 * x;
        return RGB(p[2], p[1], p[0]);
    };
    const COLORREF key = pixel(0, 0);
    std::vector<std::vector<COLORREF>> frames(6);
    for (int f = 0; f < 6; ++f) {
        // The image list takes each frame's top-left pixel as its transparent colour.
        EXPECT_EQ(pixel(32 * f, 0), key) << f;
        int drawn = 0;
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                COLORREF c = pixel(32 * f + x, y);
                frames[f].push_back(c);
                drawn += c != key;
            }
        }
        // Of a frame's 32 * 32 = 1024 pixels, more than 150 must differ from the transparent
        // colour, which rules out an empty or nearly empty image.
        EXPECT_GT(drawn, 150) << f;
        EXPECT_LT(drawn, 1024) << f;
        // Compares with the earlier frames only, so each pair is looked at once.
        for (int g = 0; g < f; ++g) {
            EXPECT_NE(frames[f], frames[g]) << f << " " << g;
        }
    }
}

TEST_F(Resources, ToolsStripsHaveTwelveDistinctImagesAtEachSizeWithTransparentCorner)
{
    const struct {
        UINT id;
        int size;
    } strips[] = {{IDB_TOOLS, 24}, {IDB_TOOLS_36, 36}, {IDB_TOOLS_48, 48}};
    for (const auto& strip : strips) {
        SCOPED_TRACE(testing::Message() << strip.id);
        const int s = strip.size;
        std::vector<BYTE> data = Raw(RT_BITMAP, strip.id);
        ASSERT_GE(data.size(), sizeof(BITMAPINFOHEADER));
        BITMAPINFOHEADER header;
        memcpy(&header, data.data(), sizeof(header));
        ASSERT_EQ(header.biWidth, 12 * s);
        ASSERT_EQ(header.biHeight, s);
        ASSERT_EQ(header.biBitCount, 24);
        const size_t stride = (header.biWidth * 3 + 3) & ~3;
        ASSERT_GE(data.size(), header.biSize + stride * s);
        auto pixel = [&](int x, int y) {  // y counted from the top
            const BYTE* p = data.data() + header.biSize + stride * (s - 1 - y) + 3 * x;
            return RGB(p[2], p[1], p[0]);
        };
        const COLORREF key = pixel(0, 0);
        std::vector<std::vector<COLORREF>> frames(12);
        for (int f = 0; f < 12; ++f) {
            EXPECT_EQ(pixel(s * f, 0), key) << f;
            int drawn = 0;
            for (int y = 0; y < s; ++y) {
                for (int x = 0; x < s; ++x) {
                    const COLORREF c = pixel(s * f + x, y);
                    frames[f].push_back(c);
                    drawn += c != key;
                }
            }
            EXPECT_GT(drawn, s * s / 16) << f;
            EXPECT_LT(drawn, s * s) << f;
            for (int g = 0; g < f; ++g) {
                EXPECT_NE(frames[f], frames[g]) << f << " " << g;
            }
        }
    }
}

// Both the program and the tests' exes (this one stands for them) are linked large-address-
// aware, and the flag takes effect: more than 2 GiB of address space can be reserved at once.
TEST(LargeAddressAware, TheProgramAndTheTestsMayUseMoreThanTwoGigabytes)
{
    auto flagged = [](const BYTE* image) {
        const IMAGE_DOS_HEADER* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image);
        const IMAGE_NT_HEADERS* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(image + dos->e_lfanew);
        return (nt->FileHeader.Characteristics & IMAGE_FILE_LARGE_ADDRESS_AWARE) != 0;
    };
    HANDLE file = CreateFileW(ExePath().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << GetLastError();
    std::vector<BYTE> head(4096);
    DWORD read = 0;
    EXPECT_TRUE(ReadFile(file, head.data(), DWORD(head.size()), &read, nullptr));
    CloseHandle(file);
    ASSERT_EQ(read, head.size());
    EXPECT_TRUE(flagged(head.data())) << "quorvane.exe";
    EXPECT_TRUE(flagged(reinterpret_cast<const BYTE*>(GetModuleHandleW(nullptr)))) << "the test exe";

    // Reserved only, never committed: three pieces of 768 MiB.
    std::vector<void*> reserved;
    for (int i = 0; i < 3; ++i) {
        void* block = VirtualAlloc(nullptr, 768u << 20, MEM_RESERVE, PAGE_NOACCESS);
        EXPECT_NE(block, nullptr) << "piece " << i << ": " << GetLastError();
        if (block != nullptr) {
            reserved.push_back(block);
        }
    }
    for (void* block : reserved) {
        VirtualFree(block, 0, MEM_RELEASE);
    }
}

TEST_F(Resources, ManifestAsksForCommonControls6AndPerMonitorDpi)
{
    std::vector<BYTE> data = Raw(RT_MANIFEST, 1);
    std::string text(data.begin(), data.end());
    // These are plain byte searches, so the order of the attributes and the spaces between them
    // count. A missing manifest gives an empty text and fails all three.
    EXPECT_NE(text.find("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""), std::string::npos);
    EXPECT_NE(text.find("level=\"asInvoker\" uiAccess=\"false\""), std::string::npos);
    EXPECT_NE(text.find(">true/PM</dpiAware>"), std::string::npos);
}

}  // namespace
