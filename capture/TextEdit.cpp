#include "capture/TextEdit.h"
#include <algorithm>

namespace {

bool IsTrailSurrogate(wchar_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

bool IsLeadSurrogate(wchar_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

}  // namespace

void TextEdit::Start(const wstring& start)
{
    text.assign(start.c_str());
    caret = anchor = static_cast<int>(text.size());
    undo.clear();
    redo.clear();
    lastWasTyping = false;
}

wstring TextEdit::Text() const
{
    return wstring(text.c_str());
}

wstring TextEdit::Selected() const
{
    return wstring(text.substr(static_cast<size_t>(SelectionStart()),
                               static_cast<size_t>(SelectionEnd() - SelectionStart())).c_str());
}

void TextEdit::Remember(bool typing)
{
    if (!(typing && lastWasTyping && !undo.empty())) {
        undo.push_back(State{text, caret, anchor});
    }
    redo.clear();
    lastWasTyping = typing;
}

void TextEdit::Replace(int from, int to, const std::wstring& with)
{
    text.replace(static_cast<size_t>(from), static_cast<size_t>(to - from), with);
    caret = anchor = from + static_cast<int>(with.size());
}

bool TextEdit::Insert(const wchar_t* typed)
{
    std::wstring clean;
    for (const wchar_t* c = typed; c != nullptr && *c != L'\0'; ++c) {
        if (*c == L'\r') {
            clean += L'\n';
            if (c[1] == L'\n') {
                ++c;
            }
        } else if (*c == L'\n' || *c == L'\t' || *c >= 0x20) {
            clean += *c == L'\t' ? L' ' : *c;
        }
    }
    if (clean.empty() && !HasSelection()) {
        return false;
    }
    // A single typed character joins the run before it; a line break, a paste or a
    // replaced selection is a change of its own.
    const bool oneCharacter = clean.size() == 1 || (clean.size() == 2 && IsLeadSurrogate(clean[0]));
    Remember(oneCharacter && clean != L"\n" && !HasSelection());
    Replace(SelectionStart(), SelectionEnd(), clean);
    return true;
}

bool TextEdit::DeleteBack()
{
    if (HasSelection()) {
        Remember(false);
        Replace(SelectionStart(), SelectionEnd(), std::wstring());
        return true;
    }
    if (caret == 0) {
        return false;
    }
    int from = caret - 1;
    if (from > 0 && IsTrailSurrogate(text[static_cast<size_t>(from)]) &&
        IsLeadSurrogate(text[static_cast<size_t>(from - 1)])) {
        --from;
    }
    Remember(false);
    Replace(from, caret, std::wstring());
    return true;
}

bool TextEdit::DeleteForward()
{
    if (HasSelection()) {
        return DeleteBack();
    }
    const int size = static_cast<int>(text.size());
    if (caret >= size) {
        return false;
    }
    int to = caret + 1;
    if (to < size && IsLeadSurrogate(text[static_cast<size_t>(caret)]) && IsTrailSurrogate(text[static_cast<size_t>(to)])) {
        ++to;
    }
    Remember(false);
    Replace(caret, to, std::wstring());
    return true;
}

int TextEdit::LineStartOf(int position) const
{
    while (position > 0 && text[static_cast<size_t>(position - 1)] != L'\n') {
        --position;
    }
    return position;
}

int TextEdit::LineEndOf(int position) const
{
    const int size = static_cast<int>(text.size());
    while (position < size && text[static_cast<size_t>(position)] != L'\n') {
        ++position;
    }
    return position;
}

void TextEdit::Move(Movement movement, bool extend)
{
    lastWasTyping = false;
    const int size = static_cast<int>(text.size());
    if (!extend && HasSelection() && (movement == Left || movement == Right)) {
        // An arrow first drops the selection at its side.
        caret = anchor = movement == Left ? SelectionStart() : SelectionEnd();
        return;
    }
    int to = caret;
    switch (movement) {
    case Left:
        if (to > 0) {
            --to;
            if (to > 0 && IsTrailSurrogate(text[static_cast<size_t>(to)]) &&
                IsLeadSurrogate(text[static_cast<size_t>(to - 1)])) {
                --to;
            }
        }
        break;
    case Right:
        if (to < size) {
            ++to;
            if (to < size && IsTrailSurrogate(text[static_cast<size_t>(to)]) &&
                IsLeadSurrogate(text[static_cast<size_t>(to - 1)])) {
                ++to;
            }
        }
        break;
    case Up:
    case Down: {
        const int lineStart = LineStartOf(caret);
        const int column = caret - lineStart;
        if (movement == Up) {
            if (lineStart == 0) {
                to = 0;
                break;
            }
            const int previous = LineStartOf(lineStart - 1);
            to = std::min(previous + column, lineStart - 1);
        } else {
            const int lineEnd = LineEndOf(caret);
            if (lineEnd == size) {
                to = size;
                break;
            }
            to = std::min(lineEnd + 1 + column, LineEndOf(lineEnd + 1));
        }
        if (to > 0 && to < size && IsTrailSurrogate(text[static_cast<size_t>(to)])) {
            --to;
        }
        break;
    }
    case LineStart:
        to = LineStartOf(caret);
        break;
    case LineEnd:
        to = LineEndOf(caret);
        break;
    case TextStart:
        to = 0;
        break;
    case TextEnd:
        to = size;
        break;
    }
    caret = to;
    if (!extend) {
        anchor = caret;
    }
}

void TextEdit::SelectAll()
{
    lastWasTyping = false;
    anchor = 0;
    caret = static_cast<int>(text.size());
}

void TextEdit::SetCaret(int position, bool extend)
{
    lastWasTyping = false;
    const int size = static_cast<int>(text.size());
    caret = std::clamp(position, 0, size);
    if (caret > 0 && caret < size && IsTrailSurrogate(text[static_cast<size_t>(caret)])) {
        --caret;
    }
    if (!extend) {
        anchor = caret;
    }
}

bool TextEdit::Undo()
{
    return Step(undo, redo);
}

bool TextEdit::Redo()
{
    return Step(redo, undo);
}

bool TextEdit::Step(std::vector<State>& from, std::vector<State>& to)
{
    if (from.empty()) {
        return false;
    }
    to.push_back(State{text, caret, anchor});
    const State& back = from.back();
    text = back.text;
    caret = back.caret;
    anchor = back.anchor;
    from.pop_back();
    lastWasTyping = false;
    return true;
}
