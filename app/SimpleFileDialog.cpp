#include "app/SimpleFileDialog.h"
#include "foundation/Allocator.h"

namespace {

// A zero-filled copy of text with room for extra trailing zero units.
wchar_t* CopyText(const wchar_t* text, int extraZeros)
{
    // The length leaves out the terminator: "abc" with one extra zero needs 3 + 1 + 1 = 5 units.
    int length = lstrlenW(text);
    auto* copy = static_cast<wchar_t*>(
        processAllocator.allocate(sizeof(wchar_t) * (length + 1 + extraZeros), false));
    lstrcpyW(copy, text);
    return copy;
}

}  // namespace

SimpleFileDialog::SimpleFileDialog()
    : fileBuffer(nullptr), fileTitleBuffer(nullptr), filterText(nullptr),
      defaultExtensionText(nullptr), dialogData{}
{
    static_assert(sizeof(OPENFILENAMEW) == 88, "the dialog expects the full structure");
    fileBuffer = static_cast<wchar_t*>(processAllocator.allocate(sizeof(wchar_t) * bufferLength, true));
    fileTitleBuffer =
        static_cast<wchar_t*>(processAllocator.allocate(sizeof(wchar_t) * bufferLength, true));
    if (fileBuffer == nullptr || fileTitleBuffer == nullptr) {
        processAllocator.free(fileBuffer);
        processAllocator.free(fileTitleBuffer);
        fileBuffer = nullptr;
        fileTitleBuffer = nullptr;
    }
    dialogData.lStructSize = sizeof(OPENFILENAMEW);
    dialogData.lpstrFile = fileBuffer;
    dialogData.nMaxFile = fileBuffer != nullptr ? bufferLength : 0;
    dialogData.lpstrFileTitle = fileTitleBuffer;
    dialogData.nMaxFileTitle = fileTitleBuffer != nullptr ? bufferLength : 0;
    // OFN_NOCHANGEDIR restores the current directory after the user browses; quick saves go to
    // that directory.
    dialogData.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
}

SimpleFileDialog::~SimpleFileDialog()
{
    processAllocator.free(fileBuffer);
    processAllocator.free(fileTitleBuffer);
    processAllocator.free(filterText);
    processAllocator.free(defaultExtensionText);
}

void SimpleFileDialog::SetFilter(const wchar_t* text)
{
    processAllocator.free(filterText);
    filterText = nullptr;
    // Cleared along with the freed string, so that the structure holds no dangling pointer if this
    // returns early.
    dialogData.lpstrFilter = nullptr;
    if (text == nullptr) {
        return;
    }
    // The extra zero unit ends the list after the last pattern's own terminator.
    filterText = CopyText(text, 1);
    // Measured before any cut, since lstrlenW would afterwards stop at the first replaced
    // separator. "PNG|*.png" ends up as "PNG", a null, "*.png" and two nulls.
    wchar_t* end = filterText + lstrlenW(filterText);
    for (wchar_t* p = filterText; p < end;) {
        // Step on before cutting: a null in place would stop the walk.
        wchar_t* next = CharNextW(p);
        if (*p == L'|') {
            *p = 0;
        }
        p = next;
    }
    dialogData.lpstrFilter = filterText;
}

void SimpleFileDialog::SetInitialFolder(const wchar_t* folder)
{
    dialogData.lpstrInitialDir = nullptr;
    if (folder == nullptr || lstrlenW(folder) >= static_cast<int>(bufferLength)) {
        return;
    }
    lstrcpyW(initialFolder, folder);
    dialogData.lpstrInitialDir = initialFolder;
}

void SimpleFileDialog::SetDefaultExtension(const wchar_t* text)
{
    processAllocator.free(defaultExtensionText);
    defaultExtensionText = nullptr;
    dialogData.lpstrDefExt = nullptr;
    if (text == nullptr) {
        return;
    }
    defaultExtensionText = CopyText(text, 0);
    dialogData.lpstrDefExt = defaultExtensionText;
}

void SimpleFileDialog::SetFileName(const wchar_t* name)
{
    if (fileBuffer == nullptr) {
        return;
    }
    ZeroMemory(fileBuffer, sizeof(wchar_t) * bufferLength);
    if (name == nullptr) {
        return;
    }
    // A multiple-selection list ends with a second null.
    DWORD needed = static_cast<DWORD>(lstrlenW(name)) + 1;
    if (dialogData.Flags & OFN_ALLOWMULTISELECT) {
        ++needed;
    }
    // The count includes the terminator: with 260 units, a 259-character name fits, and a longer
    // one is dropped whole, not truncated.
    if (needed <= dialogData.nMaxFile) {
        lstrcpyW(fileBuffer, name);
    }
}

bool SimpleFileDialog::Show()
{
    if (fileBuffer == nullptr) {
        return false;
    }
    return GetSaveFileNameW(&dialogData) != FALSE;
}
