#include <gtest/gtest.h>
#include <windows.h>
#include <wincodec.h>
#include <string>
#include <thread>
#include <vector>
#include "app/ExtensionRule.h"
#include "app/Saving.h"
#include "app/SimpleFileDialog.h"
#include "foundation/Exception.h"
#include "resources/resource.h"

namespace {

// Pairs of a description and its patterns, separated by bars; the same text as string 2101 in the
// resource test.
const wchar_t saveFilter[] =
    L"PNG ファイル (*.png)|*.png|ビットマップ ファイル (*.bmp)|*.bmp|JPEG ファイル (*.jpg;*jpeg)|"
    L"*.jpg;*jpeg|TIFF ファイル (*.tif;*.tiff)|*.tif;*.tiff|HD Photo ファイル (*.wdp)|*.wdp";

// A fresh empty folder made the current directory for one test, removed afterwards.
class WorkingFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        folder = std::wstring(temp) + L"qv-saving-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                 std::to_wstring(GetTickCount());
        ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr)) << GetLastError();
        GetCurrentDirectoryW(MAX_PATH, saved);
        ASSERT_TRUE(SetCurrentDirectoryW(folder.c_str()));
    }
    void TearDown() override
    {
        // The current directory has to be left before it can be removed.
        SetCurrentDirectoryW(saved);
        RemoveTree(folder);
    }

    // Works from the inside out, because RemoveDirectoryW takes only an empty directory: files are
    // deleted, subfolders go through the same call, and the folder itself comes last. A path that
    // cannot be searched skips straight to that last step.
    static void RemoveTree(const std::wstring& path)
    {
        WIN32_FIND_DATAW found;
        HANDLE search = FindFirstFileW((path + L"\\*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                std::wstring name = found.cFileName;
                // Following these two entries would lead back into the same folder or up into its
                // parent.
                if (name == L"." || name == L"..") {
                    continue;
                }
                std::wstring full = path + L"\\" + name;
                if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                    RemoveTree(full);
                } else {
                    DeleteFileW(full.c_str());
                }
            } while (FindNextFileW(search, &found));
            // Closed before the removal, since an open search keeps a handle on the directory.
            FindClose(search);
        }
        RemoveDirectoryW(path.c_str());
    }

    std::wstring InFolder(const wchar_t* name) const { return folder + L"\\" + name; }
    // Makes an empty file under a relative name, so it lands in the test's own folder.
    static void Touch(const wchar_t* name)
    {
        HANDLE file = CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        CloseHandle(file);
    }
    static bool Exists(const wchar_t* name) { return GetFileAttributesW(name) != INVALID_FILE_ATTRIBUTES; }

    std::wstring folder;
    wchar_t saved[MAX_PATH] = {};
};

// Records what a save asked for and makes the file, as the real encoder would.
struct RecordingWriter {
    std::vector<std::wstring> paths;
    std::vector<GUID> formats;

    ImageFileWriter Writer()
    {
        // The returned function points back to this recorder, which must therefore outlive it.
        return [this](const wstring& path, const GUID& format) {
            paths.push_back(path.c_str());
            formats.push_back(format);
            // The file must really appear: the next quick save looks for a free number, and
            // without it would pick the same one again.
            HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
            if (file == INVALID_HANDLE_VALUE) {
                throw Exception(GetLastError());
            }
            CloseHandle(file);
        };
    }
};

}  // namespace

TEST(ExtensionRule, CaseSensitiveWithPngForEverythingElse)
{
    struct Case { const wchar_t* extension; const GUID* format; };
    // The match is exact, so "JPG" and even "jpg " with a trailing blank fall through to PNG.
    const Case cases[] = {
        {L"jpeg", &GUID_ContainerFormatJpeg}, {L"jpg", &GUID_ContainerFormatJpeg},
        {L"tiff", &GUID_ContainerFormatTiff}, {L"tif", &GUID_ContainerFormatTiff},
        {L"bmp", &GUID_ContainerFormatBmp},   {L"wdp", &GUID_ContainerFormatWmp},
        {L"png", &GUID_ContainerFormatPng},   {L"", &GUID_ContainerFormatPng},
        {L"JPG", &GUID_ContainerFormatPng},   {L"Bmp", &GUID_ContainerFormatPng},
        {L"gif", &GUID_ContainerFormatPng},   {L"jpg ", &GUID_ContainerFormatPng},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(IsEqualGUID(ContainerFormatForExtension(c.extension), *c.format)) << c.extension;
    }
}

TEST(SimpleFileDialog, StartsWithEmptyBuffersAndTheSaveFlags)
{
    SimpleFileDialog dialog;
    ASSERT_TRUE(dialog.HasBuffers());
    const OPENFILENAMEW& data = dialog.DialogData();
    EXPECT_EQ(data.lStructSize, 88u);
    EXPECT_EQ(data.Flags, 14u);
    EXPECT_EQ(data.nMaxFile, 260u);
    EXPECT_EQ(data.nMaxFileTitle, 260u);
    EXPECT_STREQ(data.lpstrFile, L"");
    EXPECT_EQ(data.lpstrInitialDir, nullptr);
    EXPECT_EQ(data.lpstrTitle, nullptr);
    EXPECT_EQ(data.lpstrFilter, nullptr);
    EXPECT_EQ(data.lpstrDefExt, nullptr);
}

TEST(SimpleFileDialog, FilterBecomesNullSeparatedPairs)
{
    SimpleFileDialog dialog;
    dialog.SetFilter(saveFilter);
    const wchar_t* p = dialog.DialogData().lpstrFilter;
    ASSERT_NE(p, nullptr);
    std::vector<std::wstring> parts;
    // Each part ends with a null, and an empty part ends the list, so the step is the part's
    // length plus one.
    for (; *p != 0; p += lstrlenW(p) + 1) {
        parts.push_back(p);
    }
    const std::vector<std::wstring> expected = {
        L"PNG ファイル (*.png)", L"*.png", L"ビットマップ ファイル (*.bmp)", L"*.bmp",
        L"JPEG ファイル (*.jpg;*jpeg)", L"*.jpg;*jpeg", L"TIFF ファイル (*.tif;*.tiff)",
        L"*.tif;*.tiff", L"HD Photo ファイル (*.wdp)", L"*.wdp"};
    EXPECT_EQ(parts, expected);

    // Each bar turns into a null: A at 0, null at 1, *.a at 2 to 4, null at 5 for the last bar.
    // Index 6 is the string's own end, which closes the list.
    dialog.SetFilter(L"A|*.a|");
    p = dialog.DialogData().lpstrFilter;
    EXPECT_STREQ(p, L"A");
    EXPECT_STREQ(p + 2, L"*.a");
    EXPECT_EQ(p[6], 0);
    dialog.SetFilter(nullptr);
    EXPECT_EQ(dialog.DialogData().lpstrFilter, nullptr);
}

TEST(SimpleFileDialog, DefaultExtensionIsCopied)
{
    SimpleFileDialog dialog;
    wchar_t text[] = L"png";
    dialog.SetDefaultExtension(text);
    // Changing the caller's array afterwards would show in the dialog if it had kept the pointer.
    text[0] = L'x';
    EXPECT_STREQ(dialog.DialogData().lpstrDefExt, L"png");
    dialog.SetDefaultExtension(nullptr);
    EXPECT_EQ(dialog.DialogData().lpstrDefExt, nullptr);
}

TEST(SimpleFileDialog, FileNameThatDoesNotFitLeavesTheBufferEmpty)
{
    SimpleFileDialog dialog;
    dialog.SetFileName(L"a window title");
    EXPECT_STREQ(dialog.FileName(), L"a window title");

    // 259 characters and the terminating null fill the 260 places exactly.
    std::wstring longest(259, L'n');
    dialog.SetFileName(longest.c_str());
    EXPECT_EQ(std::wstring(dialog.FileName()), longest);

    dialog.SetFileName(L"xy");
    EXPECT_STREQ(dialog.FileName(), L"xy");
    // "xy" takes indexes 0 to 2 with its null; index 3 would still hold an n if the buffer were
    // not cleared first.
    EXPECT_EQ(dialog.DialogData().lpstrFile[3], 0);  // nothing of the longer name is left

    // One character more leaves no room for the null. The name is dropped as a whole, not cut to a
    // different one.
    std::wstring tooLong(260, L'n');
    dialog.SetFileName(tooLong.c_str());
    EXPECT_STREQ(dialog.FileName(), L"");
    dialog.SetFileName(nullptr);
    EXPECT_STREQ(dialog.FileName(), L"");
}

using QuickSaveNames = WorkingFolder;

TEST_F(QuickSaveNames, FirstFreeNumberIsUsed)
{
    Path base{wstring(L"image")};
    auto next = [&] { return std::wstring(NextQuickSavePath(base, L"png").FullText().c_str()); };

    EXPECT_EQ(next(), InFolder(L"image0.png"));
    Touch(L"image0.png");
    EXPECT_EQ(next(), InFolder(L"image1.png"));
    Touch(L"image1.png");
    DeleteFileW(L"image0.png");
    // With only image1.png left, the search starts from 0 again and fills the gap rather than
    // going on to 2.
    EXPECT_EQ(next(), InFolder(L"image0.png"));

    // A directory takes up a number just as a file does: 0 is now the directory and 1 the file,
    // which leaves 2.
    ASSERT_TRUE(CreateDirectoryW(L"image0.png", nullptr));
    EXPECT_EQ(next(), InFolder(L"image2.png"));

    // Other extensions are numbered on their own.
    EXPECT_EQ(std::wstring(NextQuickSavePath(base, L"jpg").FullText().c_str()), InFolder(L"image0.jpg"));
}

TEST_F(QuickSaveNames, QuickSaveWritesNumberedFilesInTheWorkingFolder)
{
    HMODULE resources =
        LoadLibraryExW(L"Z:" QV_BINARY_DIR L"/quorvane.exe", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(resources, nullptr) << GetLastError();
    // Has to be set before the first QuickSave, which is given an extension and a writer but no
    // base name.
    wstring::resourceModule = resources;

    RecordingWriter writer;
    EXPECT_STREQ(QuickSave(L"png", writer.Writer()).FullText().c_str(), InFolder(L"image0.png").c_str());
    EXPECT_STREQ(QuickSave(L"png", writer.Writer()).FullText().c_str(), InFolder(L"image1.png").c_str());
    DeleteFileW(L"image0.png");
    QuickSave(L"png", writer.Writer());
    // No file image0.JPG exists yet, so this gets number 0. The lower-case save after it finds
    // that name taken, since file names ignore case, and moves on to 1.
    QuickSave(L"JPG", writer.Writer());
    QuickSave(L"jpg", writer.Writer());

    const std::vector<std::wstring> paths = {InFolder(L"image0.png"), InFolder(L"image1.png"),
                                             InFolder(L"image0.png"), InFolder(L"image0.JPG"),
                                             InFolder(L"image1.jpg")};  // names ignore case
    EXPECT_EQ(writer.paths, paths);
    ASSERT_EQ(writer.formats.size(), 5u);
    EXPECT_TRUE(IsEqualGUID(writer.formats[2], GUID_ContainerFormatPng));
    EXPECT_TRUE(IsEqualGUID(writer.formats[3], GUID_ContainerFormatPng));  // upper case: PNG data
    EXPECT_TRUE(IsEqualGUID(writer.formats[4], GUID_ContainerFormatJpeg));

    // A failing write propagates to the caller.
    ImageFileWriter failing = [](const wstring&, const GUID&) { throw Exception(ERROR_ACCESS_DENIED); };
    try {
        QuickSave(L"png", failing);
        // Reached only when QuickSave swallows the error, which would otherwise let the test pass
        // without checking anything.
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.code, static_cast<DWORD>(ERROR_ACCESS_DENIED));
    }

    // Cleared before the library is freed, because the pointer is shared and would leave later
    // code with a dead module handle.
    wstring::resourceModule = nullptr;
    FreeLibrary(resources);
}

// Quick save in a type that the system cannot write (no encoder, as for HD Photo under Wine)
// writes the next free PNG name as PNG and says so; any other failure, and a PNG that cannot
// be written, reach the caller with nothing reported as saved.
TEST_F(QuickSaveNames, ATypeWithoutAnEncoderIsSavedAsPng)
{
    HMODULE resources =
        LoadLibraryExW(L"Z:" QV_BINARY_DIR L"/quorvane.exe", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(resources, nullptr) << GetLastError();
    wstring::resourceModule = resources;

    RecordingWriter writer;
    ImageFileWriter record = writer.Writer();
    // Only PNG has an encoder.
    ImageFileWriter pngOnly = [&](const wstring& path, const GUID& format) {
        if (!IsEqualGUID(format, GUID_ContainerFormatPng)) {
            throw Exception(static_cast<DWORD>(WINCODEC_ERR_COMPONENTNOTFOUND));
        }
        record(path, format);
    };
    Touch(L"image0.png");
    bool asPng = false;
    EXPECT_STREQ(QuickSave(L"wdp", pngOnly, &asPng).FullText().c_str(), InFolder(L"image1.png").c_str());
    EXPECT_TRUE(asPng);
    EXPECT_STREQ(QuickSave(L"png", pngOnly, &asPng).FullText().c_str(), InFolder(L"image2.png").c_str());
    EXPECT_FALSE(asPng);
    ASSERT_EQ(writer.formats.size(), 2u);
    EXPECT_TRUE(IsEqualGUID(writer.formats[0], GUID_ContainerFormatPng));
    EXPECT_FALSE(Exists(L"image0.wdp"));

    struct Case {
        const wchar_t* extension;
        DWORD code;     // what every write raises
        int attempts;   // writes tried before the error reaches the caller
    } cases[] = {
        {L"wdp", ERROR_ACCESS_DENIED, 1},
        {L"wdp", static_cast<DWORD>(WINCODEC_ERR_COMPONENTNOTFOUND), 2},  // and the PNG too
        {L"png", static_cast<DWORD>(WINCODEC_ERR_COMPONENTNOTFOUND), 1},
    };
    for (const Case& c : cases) {
        int attempts = 0;
        ImageFileWriter failing = [&](const wstring&, const GUID&) {
            ++attempts;
            throw Exception(c.code);
        };
        asPng = true;
        try {
            QuickSave(c.extension, failing, &asPng);
            ADD_FAILURE() << "no exception for " << c.extension << " " << c.code;
        } catch (const Exception& e) {
            EXPECT_EQ(e.code, c.code);
        }
        EXPECT_EQ(attempts, c.attempts) << c.extension << " " << c.code;
        EXPECT_FALSE(asPng);
    }

    wstring::resourceModule = nullptr;
    FreeLibrary(resources);
}
