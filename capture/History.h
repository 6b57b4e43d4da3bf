#pragma once
#include <windows.h>
#include <wincodec.h>
#include <wrl/client.h>
#include <vector>
#include "capture/Annotations.h"

// What one step of the history brings back: the document's image (shared, unchanged, by the
// states that did not touch it), the pointer of its capture and the shapes over it.
struct DocumentState {
    Microsoft::WRL::ComPtr<IWICBitmapSource> image;
    HCURSOR cursor = nullptr;
    POINT cursorPosition = {0, 0};
    Annotations shapes;
};

// Undo and redo of every change of the document, as a list of whole states: the one shown and
// those before and after it. It keeps at most maxSteps changes and maxBytes of images, the
// oldest dropped first; the newest state is always kept, however large its image.
class History {
public:
    static const int DefaultSteps = 50;
    static const UINT64 DefaultBytes = 256ull << 20;

    explicit History(int maxSteps = DefaultSteps, UINT64 maxBytes = DefaultBytes);

    // The state after a change becomes the current one; states undone before it are dropped.
    void Record(DocumentState state);
    bool CanUndo() const { return current > 0; }
    bool CanRedo() const { return current + 1 < states.size(); }
    // Steps back (or forward) and returns the state to show; 87 when there is none.
    const DocumentState& Undo();
    const DocumentState& Redo();
    // Null before the first Record.
    const DocumentState* Current() const { return states.empty() ? nullptr : &states[current]; }

    // Changes that can be undone.
    int Steps() const { return states.empty() ? 0 : static_cast<int>(states.size()) - 1; }
    // The images kept, each counted once however many states share it.
    UINT64 Bytes() const;

private:
    void DropOldest();

    int maxSteps;
    UINT64 maxBytes;
    std::vector<DocumentState> states;
    size_t current = 0;
};
