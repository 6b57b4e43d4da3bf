// The text of a text box as it is typed in: insertion at the caret and over a selection, the
// two deletions, line breaks, caret movement across lines and surrogate pairs, the input
// method's result strings, and undo and redo of the typing.
#include <gtest/gtest.h>
#include <string>
#include "capture/TextEdit.h"

namespace {

std::wstring TextOf(const TextEdit& edit)
{
    return edit.Text().c_str();
}

// The text with '|' at the caret.
std::wstring Shown(const TextEdit& edit)
{
    std::wstring text = TextOf(edit);
    text.insert(static_cast<size_t>(edit.Caret()), 1, L'|');
    return text;
}

}  // namespace

TEST(TextEditTest, TypingInsertsAtTheCaretAndTheDeletionsTakeOneCharacterEach)
{
    TextEdit edit;
    edit.Start(L"");
    for (const wchar_t* c = L"Helo"; *c != L'\0'; ++c) {
        const wchar_t typed[2] = {*c, L'\0'};
        EXPECT_TRUE(edit.Insert(typed));
    }
    edit.Move(TextEdit::Left, false);
    edit.Insert(L"l");
    EXPECT_EQ(L"Hell|o", Shown(edit));
    EXPECT_TRUE(edit.DeleteForward());
    EXPECT_EQ(L"Hell|", Shown(edit));
    EXPECT_FALSE(edit.DeleteForward());  // at the end
    EXPECT_TRUE(edit.DeleteBack());
    EXPECT_EQ(L"Hel|", Shown(edit));
    edit.Move(TextEdit::TextStart, false);
    EXPECT_FALSE(edit.DeleteBack());  // at the start
    EXPECT_EQ(L"|Hel", Shown(edit));
    // Control characters other than line breaks are not text; nothing typed changes nothing.
    EXPECT_FALSE(edit.Insert(L"\x1b\x03"));
    EXPECT_EQ(L"|Hel", Shown(edit));
}

TEST(TextEditTest, LineBreaksFromEnterAndPastesBecomeOneNewlineAndTheArrowsCrossLinesByColumn)
{
    TextEdit edit;
    edit.Start(L"abc");
    EXPECT_TRUE(edit.NewLine());
    edit.Insert(L"d\r\nefgh\rij");
    EXPECT_EQ(L"abc\nd\nefgh\nij|", Shown(edit));

    const struct {
        TextEdit::Movement move;
        const wchar_t* expected;
    } steps[] = {
        {TextEdit::Up, L"abc\nd\nef|gh\nij"},     // column 2 kept
        {TextEdit::Up, L"abc\nd|\nefgh\nij"},     // a short line: its end
        {TextEdit::Up, L"a|bc\nd\nefgh\nij"},     // column 1 from there
        {TextEdit::Up, L"|abc\nd\nefgh\nij"},     // above the first line: the start
        {TextEdit::LineEnd, L"abc|\nd\nefgh\nij"},
        {TextEdit::Right, L"abc\n|d\nefgh\nij"},  // over the line break
        {TextEdit::Left, L"abc|\nd\nefgh\nij"},
        {TextEdit::Down, L"abc\nd|\nefgh\nij"},
        {TextEdit::Down, L"abc\nd\ne|fgh\nij"},
        {TextEdit::LineStart, L"abc\nd\n|efgh\nij"},
        {TextEdit::Down, L"abc\nd\nefgh\n|ij"},
        {TextEdit::Down, L"abc\nd\nefgh\nij|"},   // below the last line: the end
        {TextEdit::TextStart, L"|abc\nd\nefgh\nij"},
        {TextEdit::TextEnd, L"abc\nd\nefgh\nij|"},
    };
    for (const auto& step : steps) {
        edit.Move(step.move, false);
        EXPECT_EQ(step.expected, Shown(edit)) << step.move;
    }
    // Backspace at a line's start joins it to the line before.
    edit.Move(TextEdit::LineStart, false);
    edit.DeleteBack();
    EXPECT_EQ(L"abc\nd\nefgh|ij", Shown(edit));
}

TEST(TextEditTest, TheSelectionIsReplacedByTypingAndDeletedWholeAndTheArrowsDropIt)
{
    TextEdit edit;
    edit.Start(L"one two");
    edit.Move(TextEdit::Left, true);
    edit.Move(TextEdit::Left, true);
    edit.Move(TextEdit::Left, true);
    EXPECT_EQ(L"two", std::wstring(edit.Selected().c_str()));
    EXPECT_TRUE(edit.Insert(L"2"));
    EXPECT_EQ(L"one 2|", Shown(edit));
    EXPECT_FALSE(edit.HasSelection());

    edit.Move(TextEdit::LineStart, true);
    EXPECT_EQ(L"one 2", std::wstring(edit.Selected().c_str()));
    edit.Move(TextEdit::Right, false);  // drops it at its right end
    EXPECT_EQ(L"one 2|", Shown(edit));
    EXPECT_FALSE(edit.HasSelection());

    edit.SelectAll();
    EXPECT_TRUE(edit.DeleteForward());
    EXPECT_EQ(L"|", Shown(edit));
    // A selection with nothing in its place still changes the text.
    edit.Start(L"abc");
    edit.SelectAll();
    EXPECT_TRUE(edit.Insert(L""));
    EXPECT_EQ(L"", TextOf(edit));
}

TEST(TextEditTest, AnInputMethodsResultStringGoesInAsOneChangeAndSurrogatePairsStayWhole)
{
    TextEdit edit;
    edit.Start(L"ab");
    edit.Move(TextEdit::Left, false);
    EXPECT_TRUE(edit.Insert(L"\u65E5\u672C\u8A9E"));  // 日本語 as a composed result
    EXPECT_EQ(L"a\u65E5\u672C\u8A9E|b", Shown(edit));
    EXPECT_TRUE(edit.Undo());
    EXPECT_EQ(L"a|b", Shown(edit));
    EXPECT_TRUE(edit.Redo());
    EXPECT_EQ(L"a\u65E5\u672C\u8A9E|b", Shown(edit));

    // U+20B9F (a kanji outside the basic plane) is two units; caret moves, the deletions and
    // a caret put between them treat it as one.
    const std::wstring pair = L"\xD842\xDF9F";
    edit.Start((L"x" + pair + L"y").c_str());
    edit.Move(TextEdit::Left, false);
    edit.Move(TextEdit::Left, false);
    EXPECT_EQ(1, edit.Caret());
    edit.Move(TextEdit::Right, false);
    EXPECT_EQ(3, edit.Caret());
    edit.SetCaret(2, false);
    EXPECT_EQ(1, edit.Caret());
    EXPECT_TRUE(edit.DeleteForward());
    EXPECT_EQ(L"x|y", Shown(edit));
    edit.Start((L"x" + pair).c_str());
    EXPECT_TRUE(edit.DeleteBack());
    EXPECT_EQ(L"x|", Shown(edit));
}

TEST(TextEditTest, UndoTakesBackARunOfTypingAtOnceThenEachEditAndRedoReplaysThem)
{
    TextEdit edit;
    edit.Start(L"start");
    EXPECT_FALSE(edit.Undo());  // nothing typed yet
    edit.Insert(L" ");
    edit.Insert(L"a");
    edit.Insert(L"b");       // one run: " ab"
    edit.NewLine();          // a change of its own
    edit.Insert(L"c");
    edit.Move(TextEdit::Left, false);
    edit.Insert(L"d");       // a move ends the run
    EXPECT_EQ(L"start ab\nd|c", Shown(edit));

    const wchar_t* const back[] = {L"start ab\n|c", L"start ab\n|", L"start ab|", L"start|"};
    for (const wchar_t* expected : back) {
        EXPECT_TRUE(edit.Undo());
        EXPECT_EQ(expected, Shown(edit));
    }
    EXPECT_FALSE(edit.Undo());
    EXPECT_TRUE(edit.Redo());
    EXPECT_TRUE(edit.Redo());
    EXPECT_EQ(L"start ab\n|", Shown(edit));
    // A new change drops what could be redone.
    edit.Insert(L"z");
    EXPECT_FALSE(edit.Redo());
    EXPECT_EQ(L"start ab\nz|", Shown(edit));
}
