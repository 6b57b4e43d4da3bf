#pragma once
#include <windows.h>
#include <commdlg.h>

// The state of the system's Save As dialog. One object serves every Save As of a run, so the
// filter the user last chose is offered again.
class SimpleFileDialog {
public:
    static const DWORD bufferLength = 260;

    // When a buffer cannot be allocated the object holds none, and Show does nothing.
    SimpleFileDialog();
    SimpleFileDialog(const SimpleFileDialog&) = delete;
    SimpleFileDialog& operator=(const SimpleFileDialog&) = delete;
    virtual ~SimpleFileDialog();

    bool HasBuffers() const { return fileBuffer != nullptr; }
    void SetOwner(HWND owner) { dialogData.hwndOwner = owner; }
    // text is pairs of description and pattern separated by "|"; null removes the filter.
    void SetFilter(const wchar_t* text);
    // Appended by the dialog when the user types no extension; null removes it.
    void SetDefaultExtension(const wchar_t* text);
    // Clears the name; then takes name when it fits the buffer, else leaves it empty.
    void SetFileName(const wchar_t* name);
    // Where the dialog opens when the name holds no folder; null or too long for none.
    void SetInitialFolder(const wchar_t* folder);

    // Shows the dialog; false when the user cancels, the dialog fails or there are no buffers.
    bool Show();

    // The chosen (or suggested) file name; empty without buffers.
    const wchar_t* FileName() const { return fileBuffer != nullptr ? fileBuffer : L""; }
    const OPENFILENAMEW& DialogData() const { return dialogData; }

private:
    wchar_t* fileBuffer;
    wchar_t* fileTitleBuffer;
    wchar_t* filterText;
    wchar_t* defaultExtensionText;
    OPENFILENAMEW dialogData;
    wchar_t initialFolder[bufferLength] = {};
};
