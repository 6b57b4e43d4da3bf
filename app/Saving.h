#pragma once
#include <windows.h>
#include <functional>
#include "app/SimpleFileDialog.h"
#include "foundation/Path.h"
#include "foundation/wstring.h"

// The two ways the main window saves its document. Both hand the chosen file and its
// container format to a writer, which is ImageStore::SaveFile in the program. Call them only
// while the document holds an image.
using ImageFileWriter = std::function<void(const wstring& path, const GUID& containerFormat)>;

// The first of base0.ext, base1.ext, ... that names neither a file nor a directory; the name
// with 2147483647 when every one before it is taken.
Path NextQuickSavePath(const Path& base, const wstring& extension);

// Writes to the next free quick-save name in the current directory (the base name is string
// resource 2102) in the format of extension, and returns that path. When the system has no
// encoder for that format, the image goes to the next free .png name as PNG instead, and
// wroteAsPng (if given) is set. Other errors propagate, and the caller keeps the image.
Path QuickSave(const wstring& extension, const ImageFileWriter& write, bool* wroteAsPng = nullptr);

// Asks for a file name with title suggested and writes the file; only once it is written does
// its extension become defaultExtension, so that quick save never takes up a type that could
// not be written. A failure is shown in a warning box owned by owner with caption. True when a
// file was written; false when cancelled or failed.
bool SaveAs(SimpleFileDialog& dialog, const wstring& title, wstring& defaultExtension,
            const ImageFileWriter& write, HWND owner, const wchar_t* caption);
