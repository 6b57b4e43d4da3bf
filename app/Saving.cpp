/*
 * Chooses a target file and leaves the writing to the caller's writer, with the container format
 * derived from the extension. QuickSave probes numbered names and lets exceptions through; SaveAs
 * takes the name from the dialog and turns an Exception into a warning and false.
 */
#include "app/Saving.h"
#include <climits>
#include "app/ExtensionRule.h"
#include "app/Warning.h"
#include "foundation/Exception.h"
#include "resources/resource.h"

Path NextQuickSavePath(const Path& base, const wstring& extension)
{
    const wstring prefix = base.FullText();
    for (int i = 0;; ++i) {
        Path candidate(prefix + wstring::fromInt(i) + L"." + extension);
        // Stopping at INT_MAX keeps ++i from overflowing.
        if (!candidate.Exists() || i == INT_MAX) {
            return candidate;
        }
    }
}

Path QuickSave(const wstring& extension, const ImageFileWriter& write)
{
    Path base(wstring::loadString(IDS_QUICKSAVE_BASE));
    Path target = NextQuickSavePath(base, extension);
    write(target.FullText(), ContainerFormatForExtension(extension));
    return target;
}

bool SaveAs(SimpleFileDialog& dialog, const wstring& title, wstring& defaultExtension,
            const ImageFileWriter& write, HWND owner, const wchar_t* caption)
{
    dialog.SetFileName(title.c_str());
    if (!dialog.HasBuffers() || !dialog.Show()) {
        return false;
    }
    try {
        Path target{wstring(dialog.FileName())};
        // Set before the write, so the new extension stays recorded even when write throws.
        defaultExtension = target.Extension();
        write(target.FullText(), ContainerFormatForExtension(defaultExtension));
        return true;
    } catch (const Exception& e) {
        ShowWarning(owner, caption, e);
        return false;
    }
}
