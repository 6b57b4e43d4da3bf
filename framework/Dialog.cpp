/*
 * Runs a modal dialog from a memory copy of its template, whose font may have been replaced, and
 * routes the window's messages to a Dialog object. RunModal loads the resource, takes the first
 * installed face of the priority list, has BuildTemplate rewrite the template for it and blocks
 * until the dialog ends. DialogProc ties window and object together: WM_INITDIALOG stores the
 * object's pointer in the window's user data, later messages find it there, and WM_DESTROY clears
 * it. End and Destroy test the shared hwnd and modal before they act.
 */
#include "framework/Dialog.h"
#include <new>
#include "foundation/Check.h"

namespace {

// A template being read: every field is checked against the resource's size.
class TemplateReader {
public:
    TemplateReader(const BYTE* data, DWORD size) : data(data), size(size) {}

    WORD WordAt(DWORD offset) const
    {
        CheckArg(offset + 2 <= size);
        return static_cast<WORD>(data[offset] | (data[offset + 1] << 8));
    }
    DWORD DwordAt(DWORD offset) const
    {
        return WordAt(offset) | (static_cast<DWORD>(WordAt(offset + 2)) << 16);
    }
    // The offset after a field that is either 0xFFFF and an ordinal or a terminated string.
    DWORD SkipNameOrOrdinal(DWORD offset) const
    {
        if (WordAt(offset) == 0xFFFF) {
            return offset + 4;
        }
        return SkipString(offset);
    }
    DWORD SkipString(DWORD offset) const
    {
        // WordAt checks each step, so a string without a terminator raises at the end of the
        // resource. An empty string is just its terminator and moves the offset by 2.
        while (WordAt(offset) != 0) {
            offset += 2;
        }
        return offset + 2;
    }

private:
    const BYTE* data;
    DWORD size;
};

DWORD AlignToDword(DWORD offset)
{
    // Rounds up to a multiple of 4: 50 becomes 52, and 52 stays 52.
    return (offset + 3) & ~3u;
}

int CALLBACK FaceFound(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM)
{
    // Returning 0 stops the enumeration at the first match, and EnumFontFamiliesExW passes that 0
    // on to IsFaceInstalled as its result.
    return 0;
}

}  // namespace

Dialog::~Dialog()
{
    if (IsWindow(hwnd)) {
        // Destroy clears hwnd, and EndDialog only tells the modal loop to finish, so the window
        // can outlive the call and is needed again below.
        HWND window = hwnd;
        Destroy();
        // Whatever still reaches the window must not find this object.
        if (IsWindow(window)) {
            SetWindowLongW(window, GWL_USERDATA, 0);
        }
    }
}

void Dialog::Destroy()
{
    if (IsWindow(hwnd)) {
        if (modal) {
            EndDialog(hwnd, IDCANCEL);
        } else {
            DestroyWindow(hwnd);
        }
    }
    hwnd = nullptr;
}

LRESULT Dialog::WindowProc(HWND window, UINT message, WPARAM, LPARAM lParam)
{
    switch (message) {
    case WM_GETMINMAXINFO: {
        MINMAXINFO* info = reinterpret_cast<MINMAXINFO*>(lParam);
        info->ptMinTrackSize.x = 100;
        info->ptMinTrackSize.y = 100;
        return TRUE;
    }
    case WM_COMMAND:
        // DialogProc has already passed the command to OnCommand by now; this only reports it as
        // handled.
        return TRUE;
    case WM_QUERYNEWPALETTE:
        if (IsWindow(window)) {
            InvalidateRect(window, nullptr, TRUE);
        }
        return TRUE;
    default:
        return FALSE;
    }
}

void Dialog::AddPriorityFont(const wchar_t* faceName, WORD pointSize)
{
    CheckArg(faceName != nullptr);
    PriorityFont* font = CheckAlloc(new (std::nothrow) PriorityFont(faceName, pointSize));
    CheckWin32(priorityFonts.add(font));
}

bool Dialog::IsFaceInstalled(const wchar_t* faceName)
{
    HDC dc = CreateDCW(L"DISPLAY", nullptr, nullptr, nullptr);
    if (dc == nullptr) {
        return false;
    }
    LOGFONTW font = {};
    font.lfCharSet = DEFAULT_CHARSET;
    // The count includes the terminator, so longer names are cut to 31 characters, the most a
    // LOGFONTW can hold.
    lstrcpynW(font.lfFaceName, faceName, 32);
    int last = EnumFontFamiliesExW(dc, &font, FaceFound, 0, 0);
    DeleteDC(dc);
    return last == 0;
}

void* Dialog::BuildTemplate(const void* resource, DWORD resourceSize, const wchar_t* faceName,
                            WORD pointSize)
{
    CheckArg(resource != nullptr && faceName != nullptr);
    const BYTE* source = static_cast<const BYTE*>(resource);
    TemplateReader reader(source, resourceSize);
    // The extended form has 0xFFFF in its second word, where the classic form has the upper half
    // of its style. The form decides where the style lies and whether the fixed header takes 26 or
    // 18 bytes.
    const bool extended = reader.WordAt(2) == 0xFFFF;
    const DWORD styleOffset = extended ? 12 : 0;
    const DWORD style = reader.DwordAt(styleOffset);
    DWORD offset = reader.SkipNameOrOrdinal(extended ? 26 : 18);  // menu
    offset = reader.SkipNameOrOrdinal(offset);                    // class
    const DWORD fieldsStart = reader.SkipString(offset);          // title
    // Point size, and in the extended form weight, italic and character set.
    const DWORD fieldsLength = extended ? 6 : 2;
    DWORD itemsStart = fieldsStart;
    if (style & DS_SETFONT) {
        itemsStart = reader.SkipString(fieldsStart + fieldsLength);
    }
    itemsStart = AlignToDword(itemsStart);
    // Keeps resourceSize - itemsStart below from wrapping when the alignment moved past the end.
    CheckArg(itemsStart <= resourceSize);

    const DWORD faceBytes = (static_cast<DWORD>(lstrlenW(faceName)) + 1) * sizeof(wchar_t);
    const DWORD faceStart = fieldsStart + fieldsLength;
    // The items must start on a DWORD boundary again after the new name. With fieldsStart 50 in a
    // classic template, "Arial" takes 12 bytes from 52 and the items start at 64. If they started
    // at 80 in a resource of 200 bytes, the new size is 64 + 120 = 184.
    const DWORD newItemsStart = AlignToDword(faceStart + faceBytes);
    const DWORD newSize = newItemsStart + (resourceSize - itemsStart);
    BYTE* result = static_cast<BYTE*>(memoryAllocator.allocate(newSize));
    if (result == nullptr) {
        throw Exception(ERROR_NOT_ENOUGH_MEMORY);
    }
    memcpy(result, source, fieldsStart);
    if (style & DS_SETFONT) {
        memcpy(result + fieldsStart, source + fieldsStart, fieldsLength);
    }
    // A face name is written in any case, so the flag must say that the font fields are there,
    // even if the source had none.
    const DWORD newStyle = style | DS_SETFONT;
    memcpy(result + styleOffset, &newStyle, sizeof(newStyle));
    if (pointSize != 0) {
        memcpy(result + fieldsStart, &pointSize, sizeof(pointSize));
    }
    memcpy(result + faceStart, faceName, faceBytes);
    memcpy(result + newItemsStart, source + itemsStart, resourceSize - itemsStart);
    return result;
}

INT_PTR Dialog::RunModal(HMODULE module, HWND parent)
{
    return RunModal(module, TemplateId, parent);
}

INT_PTR Dialog::RunModal(HMODULE module, UINT templateId, HWND parent)
{
    if (IsWindow(hwnd)) {
        throw Exception(ERROR_INVALID_FUNCTION);
    }
    HMODULE source = module != nullptr ? module : GetModuleHandleW(nullptr);
    HRSRC found = CheckWin32(FindResourceW(source, MAKEINTRESOURCEW(templateId), RT_DIALOG));
    DWORD size = CheckWin32(SizeofResource(source, found));
    HGLOBAL loaded = CheckWin32(LoadResource(source, found));
    const void* resource = CheckWin32(LockResource(loaded));

    void* block = nullptr;
    // Candidates are tried in list order, and the first installed one ends the loop.
    for (int i = 0; i < priorityFonts.count() && block == nullptr; ++i) {
        PriorityFont* font = priorityFonts.get(i);
        if (IsFaceInstalled(font->faceName.c_str())) {
            block = BuildTemplate(resource, size, font->faceName.c_str(), font->pointSize);
        }
    }
    if (block == nullptr) {
        block = memoryAllocator.allocate(size);
        if (block == nullptr) {
            throw Exception(ERROR_NOT_ENOUGH_MEMORY);
        }
        memcpy(block, resource, size);
    }
    // Set before the window exists, so that End already works from within WM_INITDIALOG.
    modal = true;
    initParameter = 0;
    INT_PTR result = DialogBoxIndirectParamW(source, static_cast<LPCDLGTEMPLATEW>(block), parent,
                                             DialogProc, reinterpret_cast<LPARAM>(this));
    memoryAllocator.free(block);
    modal = false;
    // DialogBoxIndirectParamW reports failure as -1, so a dialog must not use that value as a
    // result of its own: it would raise here.
    if (result == -1) {
        initParameter = 0;
        throw Exception(ERROR_INVALID_WINDOW_HANDLE);
    }
    return result;
}

void Dialog::End(INT_PTR result)
{
    if (IsWindow(hwnd) && modal) {
        EndDialog(hwnd, result);
    }
}

INT_PTR CALLBACK Dialog::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    Dialog* object;
    if (message == WM_INITDIALOG) {
        object = reinterpret_cast<Dialog*>(lParam);
        SetWindowLongW(window, GWL_USERDATA, reinterpret_cast<LONG>(object));
        object->hwnd = window;
        lParam = object->initParameter;
    } else {
        object = reinterpret_cast<Dialog*>(GetWindowLongW(window, GWL_USERDATA));
    }
    // Some messages, WM_SETFONT for one, arrive before WM_INITDIALOG and others after WM_DESTROY;
    // with no object to ask, they get the default handling.
    if (object == nullptr) {
        return FALSE;
    }
    INT_PTR result = TRUE;
    // C++ exceptions must not travel through the system's code that calls this procedure, so they
    // end here and go to the object's handlers.
    try {
        if (message == WM_COMMAND) {
            object->OnCommand(window, LOWORD(wParam), HIWORD(wParam));
        }
        result = object->WindowProc(window, message, wParam, lParam);
    } catch (const Exception& exception) {
        object->OnException(exception);
        result = TRUE;
    } catch (const std::exception& exception) {
        object->OnStdException(exception);
        result = TRUE;
    }
    // Done after WindowProc, so that a derived class still has a valid hwnd while it handles
    // WM_DESTROY.
    if (message == WM_DESTROY) {
        SetWindowLongW(window, GWL_USERDATA, 0);
        object->hwnd = nullptr;
        object->modal = false;
        object->initParameter = 0;
    }
    return result;
}
