#pragma once
#include <windows.h>
#include <string>

// The user's choices kept between runs of the interactive program, in an INI file of
// key=value lines (UTF-8). Reading never fails: a value that is missing, unreadable or out
// of range keeps its default. Writing goes to a temporary file that then replaces the old
// one, so a run stopped half way leaves either file whole.
class Settings {
public:
    static const int MaxDelaySeconds = 5;
    static const int UnitCount = 4;
    static const int ZoomCount = 15;
    static const int ColorCount = 8;
    static const int WidthCount = 3;
    static const int TextSizeCount = 3;
    // Files larger than this are read only up to it.
    static const DWORD MaxFileSize = 64 * 1024;

    int delaySeconds = 0;
    int unitIndex = 0;
    bool showPointer = false;
    bool toolbarShown = true;
    bool statusBarShown = true;
    int zoomIndex = 8;
    // The drawing colour, line width and text size of the edit menu, as menu indexes.
    int colorIndex = 0;
    int widthIndex = 1;
    int textSizeIndex = 1;
    // The window's restored rectangle in screen coordinates; used only when hasWindowRect.
    bool hasWindowRect = false;
    RECT windowRect = {0, 0, 0, 0};
    // The folder of the last file written by Save As; empty for none.
    std::wstring saveFolder;
    // The extension (without the dot) of the last file written by Save As, which quick save
    // also writes.
    std::wstring saveType = L"png";

    // %APPDATA%\Quorvane\settings.ini; empty when the folder is not known.
    static std::wstring DefaultPath();
    // The values of path; the defaults for what it lacks or cannot be read.
    static Settings Load(const std::wstring& path);
    // Creates path's folder when missing; false when the file could not be written.
    bool Save(const std::wstring& path) const;

    // The file's text and back.
    static Settings Parse(const std::string& utf8);
    std::string Format() const;

    bool operator==(const Settings& other) const;
};
