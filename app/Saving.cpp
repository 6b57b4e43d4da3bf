#include "app/Saving.h"
#include <climits>
#include <wincodec.h>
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

Path QuickSave(const wstring& extension, const ImageFileWriter& write, bool* wroteAsPng)
{
    if (wroteAsPng != nullptr) {
        *wroteAsPng = false;
    }
    Path base(wstring::loadString(IDS_QUICKSAVE_BASE));
    Path target = NextQuickSavePath(base, extension);
    const GUID format = ContainerFormatForExtension(extension);
    try {
        write(target.FullText(), format);
        return target;
    } catch (const Exception& e) {
        // A type without an encoder here: the image still gets saved, in the one format every
        // system can write.
        if (e.code != static_cast<DWORD>(WINCODEC_ERR_COMPONENTNOTFOUND) || IsEqualGUID(format, GUID_ContainerFormatPng)) {
            throw;
        }
    }
    Path png = NextQuickSavePath(base, L"png");
    write(png.FullText(), GUID_ContainerFormatPng);
    if (wroteAsPng != nullptr) {
        *wroteAsPng = true;
    }
    return png;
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
        wstring extension = target.Extension();
        write(target.FullText(), ContainerFormatForExtension(extension));
        defaultExtension = extension;
        return true;
    } catch (const Exception& e) {
        ShowWarning(owner, caption, e);
        return false;
    }
}
