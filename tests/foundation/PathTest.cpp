/*
 * Checks how Path resolves text against the current directory and splits it into directory, file
 * name, extension and base name. The fixture builds a small tree for each of its tests and makes
 * the work directory current, so relative names have a known base. The current directory belongs
 * to the whole process, so these tests must not run on parallel threads. The parameterized name
 * cases use absolute paths and need nothing on disk.
 */
#include <gtest/gtest.h>
#include "foundation/Path.h"
#include "TempDirectory.h"
#include "ThrowCode.h"

namespace {

// Works in <temp>\work\sub and restores the current directory afterwards.
class PathTest : public testing::Test {
protected:
    PathTest() : temp(L"path")
    {
        GetCurrentDirectoryW(MAX_PATH, saved);
        CreateDirectoryW((temp / L"work").c_str(), nullptr);
        CreateDirectoryW((temp / L"work\\sub").c_str(), nullptr);
        // A directory named like a file, so Exists cannot judge by the extension.
        CreateDirectoryW((temp / L"work\\image0.png").c_str(), nullptr);
        CreateDirectoryW((temp / L"data").c_str(), nullptr);
        TempDirectory::writeFile(temp / L"work\\file.txt", "x", 1);
        TempDirectory::writeFile(temp / L"work\\hidden.txt", "x", 1);
        SetFileAttributesW((temp / L"work\\hidden.txt").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
        SetCurrentDirectoryW((temp / L"work").c_str());
        // The system's own spelling of the directory, in case the temporary path is a short name.
        wchar_t here[MAX_PATH];
        GetCurrentDirectoryW(MAX_PATH, here);
        // The trailing backslash matches the form of Path's directory field, so tests can compare
        // directly or append a name.
        work = wstring(here) + L"\\";
    }
    // This body runs before the members are destroyed, so the process has left the tree by the
    // time temp goes. Windows does not remove a directory that is still current for a process.
    ~PathTest() override { SetCurrentDirectoryW(saved); }

    TempDirectory temp;
    wchar_t saved[MAX_PATH];
    wstring work;
};

}  // namespace

TEST_F(PathTest, RelativeNameIsResolvedAndSplit)
{
    Path path(L"shot.png");
    EXPECT_STREQ(path.directory.c_str(), work.c_str());
    EXPECT_STREQ(path.fileName.c_str(), L"shot.png");
    EXPECT_STREQ(path.Extension().c_str(), L"png");
    EXPECT_STREQ(path.BaseName().c_str(), L"shot");
    EXPECT_STREQ(path.FullText().c_str(), (work + L"shot.png").c_str());
    EXPECT_FALSE(path.Exists());
}

TEST_F(PathTest, DotsAndParentsAreRemoved)
{
    // Relative to work, which the fixture made current. From work\sub, the text ..\x.png leads
    // back to work\x.png.
    SetCurrentDirectoryW(L"sub");
    Path path(L"..\\x.png");
    EXPECT_STREQ(path.directory.c_str(), work.c_str());
    EXPECT_STREQ(path.fileName.c_str(), L"x.png");
    // Goes up from sub to work and down into sub again. Nothing named y exists there, so resolving
    // must not depend on the file being present.
    Path same(L".\\..\\sub\\.\\y");
    EXPECT_STREQ(same.FullText().c_str(), (work + L"sub\\y").c_str());
}

TEST_F(PathTest, TrailingBackslashNamesADirectory)
{
    wstring data = temp.path + L"\\data\\";
    Path path(data);
    EXPECT_STREQ(path.directory.c_str(), data.c_str());
    EXPECT_STREQ(path.fileName.c_str(), L"");
    EXPECT_STREQ(path.Extension().c_str(), L"");
    EXPECT_TRUE(path.Exists());
    EXPECT_FALSE(Path(temp.path + L"\\nothing\\").Exists());
    // A drive root has neither a name nor a parent to look it up in, yet it must count as
    // existing.
    EXPECT_TRUE(Path(L"C:\\").Exists());
}

TEST_F(PathTest, ExistsCountsFilesDirectoriesAndHiddenOnes)
{
    EXPECT_TRUE(Path(L"file.txt").Exists());
    EXPECT_TRUE(Path(L"image0.png").Exists());
    EXPECT_TRUE(Path(L"hidden.txt").Exists());
    EXPECT_TRUE(Path(L"sub").Exists());
    EXPECT_FALSE(Path(L"image1.png").Exists());
}

TEST_F(PathTest, EmptyTextIs87)
{
    // 87 is ERROR_INVALID_PARAMETER.
    EXPECT_EQ(throwCode([] { Path path(L""); }), 87u);
}

struct NameCase {
    const wchar_t* text;
    const wchar_t* fileName;
    const wchar_t* extension;
    const wchar_t* baseName;
};
class PathName : public testing::TestWithParam<NameCase> {};
TEST_P(PathName, SplitsAtTheLastDotOfTheFileName)
{
    const NameCase& c = GetParam();
    Path path(c.text);
    EXPECT_STREQ(path.fileName.c_str(), c.fileName);
    EXPECT_STREQ(path.Extension().c_str(), c.extension);
    EXPECT_STREQ(path.BaseName().c_str(), c.baseName);
}
// Without a dot the extension is empty and the base name is the whole name. A leading dot counts
// as the last one, so .hidden is all extension with an empty base name. The dot in the directory
// w.x must not be taken for the file's, and the full-width dot is an ordinary character.
INSTANTIATE_TEST_SUITE_P(Path, PathName, testing::Values(
    NameCase{L"C:\\w\\a.b.c", L"a.b.c", L"c", L"a.b"},
    NameCase{L"C:\\w\\README", L"README", L"", L"README"},
    NameCase{L"C:\\w\\.hidden", L".hidden", L"hidden", L""},
    NameCase{L"C:\\w.x\\name", L"name", L"", L"name"},
    NameCase{L"C:\\w\\画像.ＰＮＧ", L"画像.ＰＮＧ", L"ＰＮＧ", L"画像"},
    NameCase{L"C:\\w\\a．b", L"a．b", L"", L"a．b"},
    // A one dot leader is no dot, whatever the locale's collation says.
    NameCase{L"C:\\w\\shot\u2024png", L"shot\u2024png", L"", L"shot\u2024png"},
    NameCase{L"C:\\w\\a.b\u2024c", L"a.b\u2024c", L"b\u2024c", L"a"}));

TEST(PathModule, NamesTheRunningExecutable)
{
    // The expected name ties this test to the executable being built as test_foundation.exe.
    Path path = Path::ForModule();
    EXPECT_STREQ(path.fileName.c_str(), L"test_foundation.exe");
    EXPECT_STREQ(path.BaseName().c_str(), L"test_foundation");
    EXPECT_TRUE(path.directory.endsWith(L"\\"));
    EXPECT_TRUE(path.Exists());
}
