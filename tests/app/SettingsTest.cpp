// The user's kept choices: written and read back whole, and a file that is missing, cut
// short, garbage or out of range read as the defaults for what it cannot give; a place that
// cannot be written is reported, never thrown, and leaves the old file as it was.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include "app/Settings.h"
#include "tests/foundation/TempDirectory.h"

namespace {

Settings Changed()
{
    Settings s;
    s.delaySeconds = 3;
    s.unitIndex = 2;
    s.showPointer = true;
    s.toolbarShown = false;
    s.statusBarShown = false;
    s.zoomIndex = 14;
    s.colorIndex = 7;
    s.widthIndex = 2;
    s.textSizeIndex = 0;
    s.hasWindowRect = true;
    s.windowRect = {-120, 40, 680, 640};
    s.saveFolder = L"C:\\users\\写真 folder";
    s.saveType = L"jpg";
    return s;
}

std::string ReadAll(const wstring& path)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return "<missing>";
    }
    std::string text(1 << 16, '\0');
    DWORD read = 0;
    ReadFile(file, &text[0], static_cast<DWORD>(text.size()), &read, nullptr);
    CloseHandle(file);
    text.resize(read);
    return text;
}

TEST(Settings, RoundTripThroughTheFileKeepsEveryValue)
{
    TempDirectory dir(L"settings");
    // The folder of the file is made when missing.
    std::wstring path = (dir / L"Quorvane\\settings.ini").c_str();
    Settings written = Changed();
    ASSERT_TRUE(written.Save(path));
    Settings read = Settings::Load(path);
    EXPECT_EQ(read.Format(), written.Format());
    EXPECT_EQ(read.delaySeconds, 3);
    EXPECT_EQ(read.unitIndex, 2);
    EXPECT_TRUE(read.showPointer);
    EXPECT_FALSE(read.toolbarShown);
    EXPECT_FALSE(read.statusBarShown);
    EXPECT_EQ(read.zoomIndex, 14);
    EXPECT_EQ(read.colorIndex, 7);
    EXPECT_EQ(read.widthIndex, 2);
    EXPECT_EQ(read.textSizeIndex, 0);
    EXPECT_TRUE(read.hasWindowRect);
    EXPECT_EQ(read.windowRect.left, -120);
    EXPECT_EQ(read.windowRect.bottom, 640);
    EXPECT_EQ(read.saveFolder, L"C:\\users\\写真 folder");
    EXPECT_EQ(read.saveType, L"jpg");
    // Nothing is left beside it, and a second write replaces the first.
    EXPECT_EQ(ReadAll(dir / L"Quorvane\\settings.ini.tmp"), "<missing>");
    Settings defaults;
    ASSERT_TRUE(defaults.Save(path));
    EXPECT_EQ(Settings::Load(path).Format(), defaults.Format());
}

TEST(Settings, DamagedFilesGiveTheDefaultsForWhatTheyCannotGive)
{
    const Settings defaults;
    const std::string good = Changed().Format();
    std::string garbage;
    for (int i = 0; i < 4096; ++i) {
        garbage += static_cast<char>((i * 2654435761u) >> 13);
    }
    std::string huge(Settings::MaxFileSize * 3, 'x');
    huge = "delay=" + huge;
    struct Case {
        const char* what;
        std::string text;
        int delay, unit, zoom;
        bool toolbar, window;
        std::wstring type;
    } cases[] = {
        {"empty", "", 0, 0, 8, true, false, L"png"},
        {"cut inside the window line", good.substr(0, good.find("window=") + 12), 3, 2, 14, false, false, L"png"},
        {"cut inside a number", "[Quorvane]\r\ndelay=3\r\nunit=", 3, 0, 8, true, false, L"png"},
        {"binary garbage", garbage, 0, 0, 8, true, false, L"png"},
        {"garbage after good lines", good + garbage, 3, 2, 14, false, true, L"jpg"},
        {"a line far beyond the size read", huge, 0, 0, 8, true, false, L"png"},
        {"huge values", "delay=99999999999999999999\nunit=2147483648\nzoom=4294967297\ntoolbar=7\n"
                        "window=0,0,999999999999,10\nsaveType=averyverylongtype",
         0, 0, 8, true, false, L"png"},
        {"negative values", "delay=-1\nunit=-2147483648\nzoom=-8\ntoolbar=-1\nwindow=0,0,-640,480", 0, 0, 8, true,
         false, L"png"},
        {"values beyond the menus", "delay=6\nunit=4\nzoom=15\ncolor=8\nwidth=3\ntextSize=-1", 0, 0, 8, true, false,
         L"png"},
        {"not numbers", "delay=3s\nunit= 1\nzoom=0x3\nwindow=1,2,3", 0, 0, 8, true, false, L"png"},
        {"a type that is a path", "saveType=..\\..\\x\nsaveFolder=relative\\dir", 0, 0, 8, true, false, L"png"},
        {"the largest values taken", "delay=5\nunit=3\nzoom=0\nwindow=-32768,-32768,32767,32767", 5, 3, 0, true, true,
         L"png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Settings s = Settings::Parse(c.text);
        EXPECT_EQ(s.delaySeconds, c.delay);
        EXPECT_EQ(s.unitIndex, c.unit);
        EXPECT_EQ(s.zoomIndex, c.zoom);
        EXPECT_EQ(s.toolbarShown, c.toolbar);
        EXPECT_EQ(s.hasWindowRect, c.window);
        EXPECT_EQ(s.saveType, c.type);
        // The drawing choices come whole from the good lines, else are the defaults.
        const bool kept = c.text.find("color=7\r\nwidth=2\r\ntextSize=0\r\n") != std::string::npos;
        EXPECT_EQ(s.colorIndex, kept ? 7 : defaults.colorIndex);
        EXPECT_EQ(s.widthIndex, kept ? 2 : defaults.widthIndex);
        EXPECT_EQ(s.textSizeIndex, kept ? 0 : defaults.textSizeIndex);
        EXPECT_TRUE(s.saveFolder.empty() || s.saveFolder == Changed().saveFolder);
    }
}

TEST(Settings, LoadReadsFilesAsParseReadsText)
{
    TempDirectory dir(L"settings");
    // Missing file, a folder in the file's place, and a file far larger than is read.
    EXPECT_EQ(Settings::Load((dir / L"none.ini").c_str()).Format(), Settings().Format());
    EXPECT_EQ(Settings::Load(L"").Format(), Settings().Format());
    CreateDirectoryW((dir / L"folder.ini").c_str(), nullptr);
    EXPECT_EQ(Settings::Load((dir / L"folder.ini").c_str()).Format(), Settings().Format());
    std::string big = "delay=4\r\n" + std::string(Settings::MaxFileSize * 4, '\n') + "unit=1\r\n";
    TempDirectory::writeFile(dir / L"big.ini", big.data(), static_cast<DWORD>(big.size()));
    Settings read = Settings::Load((dir / L"big.ini").c_str());
    EXPECT_EQ(read.delaySeconds, 4);
    EXPECT_EQ(read.unitIndex, 0);
}

TEST(Settings, AFailedWriteIsReportedAndKeepsTheOldFile)
{
    TempDirectory dir(L"settings");
    std::wstring path = (dir / L"settings.ini").c_str();
    ASSERT_TRUE(Changed().Save(path));
    const std::string before = ReadAll(dir / L"settings.ini");
    // The temporary file cannot be made: a folder holds its name.
    CreateDirectoryW((dir / L"settings.ini.tmp").c_str(), nullptr);
    Settings other;
    EXPECT_FALSE(other.Save(path));
    EXPECT_EQ(ReadAll(dir / L"settings.ini"), before);
    RemoveDirectoryW((dir / L"settings.ini.tmp").c_str());
    // The file cannot be replaced: a folder in its place; the temporary file is removed.
    std::wstring folderPath = (dir / L"taken.ini").c_str();
    CreateDirectoryW(folderPath.c_str(), nullptr);
    EXPECT_FALSE(other.Save(folderPath));
    EXPECT_EQ(GetFileAttributesW((folderPath + L".tmp").c_str()), INVALID_FILE_ATTRIBUTES);
    // The folder cannot be made: a file stands where it would be; nor a path at all.
    TempDirectory::writeFile(dir / L"plain", "x", 1);
    EXPECT_FALSE(other.Save((dir / L"plain\\Quorvane\\settings.ini").c_str()));
    EXPECT_FALSE(other.Save(L""));
    // A read-only file in the way.
    std::wstring locked = (dir / L"locked.ini").c_str();
    ASSERT_TRUE(Changed().Save(locked));
    SetFileAttributesW(locked.c_str(), FILE_ATTRIBUTE_READONLY);
    other.Save(locked);  // either outcome; it must not throw
    SetFileAttributesW(locked.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(Settings, TheDefaultPathIsUnderTheApplicationDataFolder)
{
    wchar_t old[MAX_PATH] = {};
    DWORD length = GetEnvironmentVariableW(L"APPDATA", old, MAX_PATH);
    SetEnvironmentVariableW(L"APPDATA", L"C:\\somewhere\\Roaming");
    EXPECT_EQ(Settings::DefaultPath(), L"C:\\somewhere\\Roaming\\Quorvane\\settings.ini");
    SetEnvironmentVariableW(L"APPDATA", length > 0 ? old : nullptr);
}

}  // namespace
