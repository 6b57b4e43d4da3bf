#pragma once
#include <string>
#include <vector>
#include "foundation/wstring.h"

// The text of a text box while it is typed in: the caret and a selection (from the anchor to
// the caret) as positions between UTF-16 units, never inside a surrogate pair, and the undo
// and redo of the typing itself. Lines are separated by '\n'. Knows no window and no font:
// the view turns keys, characters and the input method's result strings into these calls.
class TextEdit {
public:
    enum Movement { Left, Right, Up, Down, LineStart, LineEnd, TextStart, TextEnd };

    // Starts on text with the caret at its end, nothing selected and nothing to undo.
    void Start(const wstring& text);
    wstring Text() const;
    int Caret() const { return caret; }
    int Anchor() const { return anchor; }
    bool HasSelection() const { return caret != anchor; }
    int SelectionStart() const { return caret < anchor ? caret : anchor; }
    int SelectionEnd() const { return caret < anchor ? anchor : caret; }
    wstring Selected() const;

    // Typed, pasted or composed text in place of the selection, at the caret. "\r\n" and a
    // lone '\r' become '\n'; other control characters are dropped. False when nothing changed.
    bool Insert(const wchar_t* typed);
    bool NewLine() { return Insert(L"\n"); }
    // Backspace and Delete: the selection, else the character before or after the caret.
    bool DeleteBack();
    bool DeleteForward();
    // The caret moved; extend keeps the anchor (Shift held), else the selection goes. Up and
    // Down keep the caret's column where the line is long enough.
    void Move(Movement movement, bool extend);
    void SelectAll();
    // The caret put at a position (a click), clamped to the text and kept out of surrogate pairs.
    void SetCaret(int position, bool extend);

    // The typing done since Start, one change at a time; false when there is none.
    bool Undo();
    bool Redo();

private:
    struct State {
        std::wstring text;
        int caret, anchor;
    };
    // Keeps the present state for Undo before a change; a run of typed characters is one.
    void Remember(bool typing);
    void Replace(int from, int to, const std::wstring& with);
    int LineStartOf(int position) const;
    int LineEndOf(int position) const;
    // Undo and Redo: the last state of from comes back, and the present one goes onto to.
    bool Step(std::vector<State>& from, std::vector<State>& to);

    std::wstring text;
    int caret = 0;
    int anchor = 0;
    std::vector<State> undo, redo;
    bool lastWasTyping = false;
};
