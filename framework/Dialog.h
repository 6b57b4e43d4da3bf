#pragma once
#include <windows.h>
#include "foundation/ObjectArray.h"
#include "foundation/wstring.h"
#include "framework/Window.h"

// The base of the program's modal dialogs. The dialog runs from an in-memory copy of its
// template, so that the template's font can be replaced by the first installed face of a
// priority list.
class Dialog : public Window {
public:
    struct PriorityFont {
        PriorityFont(const wchar_t* faceName, WORD pointSize)
            : faceName(faceName), pointSize(pointSize) {}
        virtual ~PriorityFont() = default;

        wstring faceName;
        // 0 keeps the template's size.
        WORD pointSize;
    };

    static constexpr UINT TemplateId = 10001;

    Dialog() : modal(false), initParameter(0) {}
    // Ends a dialog that is still open.
    ~Dialog() override;

    // EndDialog(IDCANCEL) while the modal loop runs, else DestroyWindow.
    void Destroy() override;
    // The defaults that derived dialogs fall back on.
    LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnCommand(HWND window, int id, int notifyCode) override {}
    void OnStdException(const std::exception& exception) override {}
    void OnException(const Exception& exception) override {}

    // Runs the dialog modally from template resource TemplateId of module (the program's own
    // when null) and returns its result. Exception 1 while the dialog's window is open, the
    // system error when the template cannot be loaded, 1400 when the dialog cannot be shown.
    INT_PTR RunModal(HMODULE module, HWND parent);
    // The same from another template resource.
    INT_PTR RunModal(HMODULE module, UINT templateId, HWND parent);
    // EndDialog(result) while the modal loop runs.
    void End(INT_PTR result);

    // Appends a candidate face; a failed append raises Exception with the system error.
    void AddPriorityFont(const wchar_t* faceName, WORD pointSize);

    // A copy of the template (classic or extended) that uses faceName and, unless it is 0,
    // pointSize, with DS_SETFONT set. The caller frees the block with memoryAllocator.free.
    // Exception 87 for a template that ends before its items.
    static void* BuildTemplate(const void* resource, DWORD resourceSize, const wchar_t* faceName,
                               WORD pointSize);
    // Whether a font family of faceName (its first 31 characters) is installed.
    static bool IsFaceInstalled(const wchar_t* faceName);

    static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

protected:
    // Set while the window belongs to a running modal loop.
    bool modal;
    // What WindowProc receives as WM_INITDIALOG's lParam.
    LPARAM initParameter;
    ObjectArray<PriorityFont> priorityFonts;
};
