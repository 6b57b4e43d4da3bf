#include "app/Settings.h"
#include <shlobj.h>
#include <vector>

namespace {

const char section[] = "[Quorvane]";

std::string ToUtf8(const std::wstring& text)
{
    if (text.empty()) {
        return std::string();
    }
    int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    if (length <= 0) {
        return std::string();
    }
    std::string result(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &result[0], length, nullptr, nullptr);
    return result;
}

// Invalid UTF-8 gives an empty text.
std::wstring FromUtf8(const std::string& text)
{
    if (text.empty()) {
        return std::wstring();
    }
    int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (length <= 0) {
        return std::wstring();
    }
    std::wstring result(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), &result[0], length);
    return result;
}

// A decimal integer of at most 9 digits with an optional minus sign, within [low, high].
bool ReadInt(const std::string& text, int low, int high, int& value)
{
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && text[i] == '-') {
        negative = true;
        ++i;
    }
    if (i == text.size() || text.size() - i > 9) {
        return false;
    }
    long long result = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
        result = result * 10 + (text[i] - '0');
    }
    if (negative) {
        result = -result;
    }
    if (result < low || result > high) {
        return false;
    }
    value = static_cast<int>(result);
    return true;
}

void ReadBool(const std::string& text, bool& value)
{
    int number = 0;
    if (ReadInt(text, 0, 1, number)) {
        value = number != 0;
    }
}

// An absolute folder of printable characters that fits a file name buffer.
bool IsFolder(const std::wstring& path)
{
    if (path.size() < 3 || path.size() >= MAX_PATH - 16) {
        return false;
    }
    for (wchar_t c : path) {
        if (c < 0x20 || c == L'"' || c == L'<' || c == L'>' || c == L'|' || c == L'*' || c == L'?') {
            return false;
        }
    }
    bool drive = path[1] == L':' && path[2] == L'\\';
    bool share = path[0] == L'\\' && path[1] == L'\\';
    return drive || share;
}

bool IsExtension(const std::wstring& text)
{
    if (text.empty() || text.size() > 8) {
        return false;
    }
    for (wchar_t c : text) {
        bool alnum = (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9');
        if (!alnum) {
            return false;
        }
    }
    return true;
}

std::wstring FolderOf(const std::wstring& path)
{
    size_t slash = path.find_last_of(L'\\');
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

}  // namespace

std::wstring Settings::DefaultPath()
{
    wchar_t folder[MAX_PATH] = {};
    DWORD length = GetEnvironmentVariableW(L"APPDATA", folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        if (FAILED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder))) {
            return std::wstring();
        }
    }
    std::wstring path(folder);
    if (path.empty()) {
        return path;
    }
    if (path.back() != L'\\') {
        path += L'\\';
    }
    return path + L"Quorvane\\settings.ini";
}

Settings Settings::Parse(const std::string& utf8)
{
    Settings settings;
    size_t start = 0;
    while (start < utf8.size()) {
        size_t end = utf8.find('\n', start);
        if (end == std::string::npos) {
            end = utf8.size();
        }
        std::string line = utf8.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        size_t equals = line.find('=');
        if (equals == std::string::npos) {
            continue;
        }
        std::string key = line.substr(0, equals);
        std::string value = line.substr(equals + 1);

        if (key == "delay") {
            ReadInt(value, 0, MaxDelaySeconds, settings.delaySeconds);
        } else if (key == "unit") {
            ReadInt(value, 0, UnitCount - 1, settings.unitIndex);
        } else if (key == "pointer") {
            ReadBool(value, settings.showPointer);
        } else if (key == "toolbar") {
            ReadBool(value, settings.toolbarShown);
        } else if (key == "statusbar") {
            ReadBool(value, settings.statusBarShown);
        } else if (key == "zoom") {
            ReadInt(value, 0, ZoomCount - 1, settings.zoomIndex);
        } else if (key == "color") {
            ReadInt(value, 0, ColorCount - 1, settings.colorIndex);
        } else if (key == "width") {
            ReadInt(value, 0, WidthCount - 1, settings.widthIndex);
        } else if (key == "textSize") {
            ReadInt(value, 0, TextSizeCount - 1, settings.textSizeIndex);
        } else if (key == "window") {
            // left,top,width,height; a window at most 32767 pixels wide and high, starting
            // within the coordinates a monitor can have.
            int parts[4] = {};
            size_t from = 0;
            bool valid = true;
            for (int i = 0; i < 4 && valid; ++i) {
                size_t comma = i < 3 ? value.find(',', from) : value.size();
                if (comma == std::string::npos) {
                    valid = false;
                    break;
                }
                valid = i < 2 ? ReadInt(value.substr(from, comma - from), -32768, 32767, parts[i])
                              : ReadInt(value.substr(from, comma - from), 1, 32767, parts[i]);
                from = comma + 1;
            }
            if (valid) {
                settings.hasWindowRect = true;
                settings.windowRect = {parts[0], parts[1], parts[0] + parts[2], parts[1] + parts[3]};
            }
        } else if (key == "saveFolder") {
            std::wstring folder = FromUtf8(value);
            if (IsFolder(folder)) {
                settings.saveFolder = folder;
            }
        } else if (key == "saveType") {
            std::wstring type = FromUtf8(value);
            if (IsExtension(type)) {
                settings.saveType = type;
            }
        }

    }
    return settings;
}

std::string Settings::Format() const
{
    std::string text = std::string(section) + "\r\n";
    text += "delay=" + std::to_string(delaySeconds) + "\r\n";
    text += "unit=" + std::to_string(unitIndex) + "\r\n";
    text += "pointer=" + std::to_string(showPointer ? 1 : 0) + "\r\n";
    text += "toolbar=" + std::to_string(toolbarShown ? 1 : 0) + "\r\n";
    text += "statusbar=" + std::to_string(statusBarShown ? 1 : 0) + "\r\n";
    text += "zoom=" + std::to_string(zoomIndex) + "\r\n";
    text += "color=" + std::to_string(colorIndex) + "\r\n";
    text += "width=" + std::to_string(widthIndex) + "\r\n";
    text += "textSize=" + std::to_string(textSizeIndex) + "\r\n";
    if (hasWindowRect) {
        text += "window=" + std::to_string(windowRect.left) + "," + std::to_string(windowRect.top) + "," +
                std::to_string(windowRect.right - windowRect.left) + "," +
                std::to_string(windowRect.bottom - windowRect.top) + "\r\n";
    }
    if (!saveFolder.empty()) {
        text += "saveFolder=" + ToUtf8(saveFolder) + "\r\n";
    }
    text += "saveType=" + ToUtf8(saveType) + "\r\n";
    return text;
}

Settings Settings::Load(const std::wstring& path)
{
    if (path.empty()) {
        return Settings();
    }
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return Settings();
    }
    std::string text(MaxFileSize, '\0');
    DWORD read = 0;
    BOOL ok = ReadFile(file, &text[0], MaxFileSize, &read, nullptr);
    CloseHandle(file);
    if (!ok) {
        return Settings();
    }
    text.resize(read);
    return Parse(text);
}

bool Settings::Save(const std::wstring& path) const
{
    if (path.empty()) {
        return false;
    }
    std::wstring folder = FolderOf(path);
    if (!folder.empty()) {
        SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    }
    std::wstring temporary = path + L".tmp";
    HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    std::string text = Format();
    DWORD written = 0;
    bool ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) && written == text.size();
    ok = FlushFileBuffers(file) && ok;
    CloseHandle(file);
    if (!ok || !MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DeleteFileW(temporary.c_str());
        return false;
    }
    return true;
}

bool Settings::operator==(const Settings& other) const
{
    return Format() == other.Format();
}
