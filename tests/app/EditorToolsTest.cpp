// The tools on the shapes: what a drag makes, moves or resizes, what a click without a drag
// leaves, Escape, the styles chosen, and the crop rectangle.
#include <gtest/gtest.h>
#include "app/EditorTools.h"

namespace {

void DragWith(EditorTools& tools, Annotations& shapes, D2D1_POINT_2F from, D2D1_POINT_2F to, bool shift = false)
{
    ASSERT_TRUE(tools.Begin(shapes, from, 4));
    tools.Drag(shapes, D2D1_POINT_2F{(from.x + to.x) / 2, (from.y + to.y) / 2}, shift);
    tools.Drag(shapes, to, shift);
}

}  // namespace

TEST(EditorToolsTest, ADragDrawsTheToolsShapeInTheChosenStyleAndAClickAloneDrawsNoBox)
{
    EditorTools tools;
    Annotations shapes;
    tools.SetTool(EditorTools::EllipseTool);
    tools.SetColor(shapes, 4);
    tools.SetWidth(shapes, 2);
    DragWith(tools, shapes, {10, 10}, {50, 30}, true);
    EXPECT_TRUE(tools.End(shapes));
    ASSERT_EQ(1, shapes.Count());
    const Shape& ellipse = shapes.At(0);
    EXPECT_EQ(ShapeKind::Ellipse, ellipse.kind);
    EXPECT_TRUE(ellipse.color == EditorTools::colors[4]);
    EXPECT_EQ(8.0f, ellipse.width);
    EXPECT_EQ(50.0f, ellipse.points.back().y);  // Shift: a circle

    ASSERT_TRUE(tools.Begin(shapes, {70, 70}, 4));
    EXPECT_FALSE(tools.End(shapes));
    EXPECT_EQ(1, shapes.Count());

    tools.SetTool(EditorTools::StepTool);
    ASSERT_TRUE(tools.Begin(shapes, {90, 90}, 4));
    EXPECT_TRUE(tools.End(shapes));
    EXPECT_EQ(1, shapes.At(1).number);
}

TEST(EditorToolsTest, TheSelectionToolMovesAndResizesAndEscapePutsItBack)
{
    EditorTools tools;
    Annotations shapes;
    tools.SetTool(EditorTools::RectangleTool);
    DragWith(tools, shapes, {10, 10}, {50, 40});
    tools.End(shapes);
    tools.SetTool(EditorTools::Select);
    // Off every shape the press is not taken: the view pans as before.
    EXPECT_FALSE(tools.Begin(shapes, {30, 25}, 4));
    // On the outline: a move.
    DragWith(tools, shapes, {10, 25}, {20, 35});
    EXPECT_TRUE(tools.End(shapes));
    EXPECT_EQ(20.0f, shapes.At(0).Box().left);
    EXPECT_EQ(20.0f, shapes.At(0).Box().top);
    // On the selected shape's bottom-right handle: a resize from the opposite corner.
    DragWith(tools, shapes, {60, 50}, {90, 70});
    tools.Cancel(shapes);
    EXPECT_EQ(60.0f, shapes.At(0).Box().right);
    DragWith(tools, shapes, {60, 50}, {90, 70});
    EXPECT_TRUE(tools.End(shapes));
    EXPECT_EQ(20.0f, shapes.At(0).Box().left);
    EXPECT_EQ(90.0f, shapes.At(0).Box().right);
    // A colour chosen restyles the selected shape; Delete removes it.
    EXPECT_TRUE(tools.SetColor(shapes, 6));
    EXPECT_TRUE(shapes.At(0).color == EditorTools::colors[6]);
    EXPECT_TRUE(tools.MoveSelected(shapes, 10, 0));
    EXPECT_EQ(30.0f, shapes.At(0).Box().left);
    EXPECT_TRUE(tools.DeleteSelected(shapes));
    EXPECT_TRUE(shapes.IsEmpty());
    EXPECT_FALSE(tools.DeleteSelected(shapes));
}

TEST(EditorToolsTest, ACropRectangleIsInWholePixelsInsideTheImage)
{
    EditorTools tools;
    Annotations shapes;
    tools.SetTool(EditorTools::CropTool);
    DragWith(tools, shapes, {120.4f, 5.5f}, {-10, 30.2f});
    EXPECT_FALSE(tools.End(shapes));
    EXPECT_TRUE(shapes.IsEmpty());
    Rect crop;
    ASSERT_TRUE(tools.PendingCrop(Size(100, 50), crop));
    EXPECT_TRUE(crop == Rect(0, 5, 100, 31));
    tools.Cancel(shapes);
    EXPECT_FALSE(tools.PendingCrop(Size(100, 50), crop));
    EXPECT_EQ(EditorTools::CropTool, EditorTools::ToolOfKey('C'));
    EXPECT_EQ(-1, EditorTools::ToolOfKey('X'));
}

TEST(EditorToolsTest, TheTextToolPlacesABoxThatFitsItsTextAndAnEmptyOneAddsNothing)
{
    AnnotationRenderer layout;
    EditorTools tools;
    tools.SetTextLayout(&layout);
    Annotations shapes;
    EXPECT_EQ(EditorTools::TextTool, EditorTools::ToolOfKey('T'));
    tools.SetTool(EditorTools::TextTool);
    tools.SetColor(shapes, 5);
    // A press is no drag: the click places the box.
    EXPECT_FALSE(tools.Begin(shapes, {40, 20}, 4));
    tools.PlaceText(shapes, {40, 20});
    ASSERT_TRUE(tools.IsEditingText());
    ASSERT_EQ(1, shapes.Count());
    EXPECT_EQ(ShapeKind::Text, shapes.At(0).kind);
    EXPECT_TRUE(shapes.At(0).color == EditorTools::colors[5]);
    const float emptyWidth = shapes.At(0).Box().right - shapes.At(0).Box().left;

    tools.text.Insert(L"Hi");
    tools.TextChanged(shapes);
    const D2D1_RECT_F one = shapes.At(0).Box();
    EXPECT_EQ(40.0f, one.left);
    EXPECT_EQ(20.0f, one.top);
    EXPECT_GT(one.right - one.left, emptyWidth + 10);
    tools.text.NewLine();
    tools.text.Insert(L"\u65E5\u672C");
    tools.TextChanged(shapes);
    EXPECT_GT(shapes.At(0).Box().bottom, one.bottom + 20);
    EXPECT_EQ(std::wstring(L"Hi\n\u65E5\u672C"), shapes.At(0).text.c_str());
    // The caret at the text's end, on its second line.
    EXPECT_GT(tools.TextCaret(shapes).top, one.top + 20);
    // The box hit-tests as the text: a click inside it is in it.
    EXPECT_TRUE(tools.InEditedText(shapes, {45, 25}));
    EXPECT_FALSE(tools.InEditedText(shapes, {30, 25}));
    EXPECT_TRUE(tools.EndText(shapes));
    EXPECT_FALSE(tools.IsEditingText());
    EXPECT_EQ(0, shapes.HitTest({45, 25}, 4));

    tools.PlaceText(shapes, {150, 100});
    EXPECT_EQ(2, shapes.Count());
    EXPECT_FALSE(tools.EndText(shapes));
    EXPECT_EQ(1, shapes.Count());
}

TEST(EditorToolsTest, ADoubleClickEditsATextAgainAndOnlyAChangeSinceTheLastRecordIsAStep)
{
    AnnotationRenderer layout;
    EditorTools tools;
    tools.SetTextLayout(&layout);
    Annotations shapes;
    tools.SetTool(EditorTools::TextTool);
    tools.PlaceText(shapes, {10, 10});
    tools.text.Insert(L"abcd");
    tools.TextChanged(shapes);
    ASSERT_TRUE(tools.EndText(shapes));

    tools.SetTool(EditorTools::Select);
    EXPECT_FALSE(tools.EditTextAt(shapes, {300, 300}, 4));
    const D2D1_RECT_F box = shapes.At(0).Box();
    // In the middle of the text: the caret between its second and third letters.
    ASSERT_TRUE(tools.EditTextAt(shapes, {(box.left + box.right) / 2, (box.top + box.bottom) / 2}, 4));
    EXPECT_EQ(2, tools.text.Caret());
    EXPECT_FALSE(tools.EndText(shapes));  // unchanged: no step

    tools.EditTextAt(shapes, {box.right - 2, box.top + 5}, 4);
    tools.text.Insert(L"e");
    tools.TextChanged(shapes);
    tools.TextRecorded();  // a style chosen meanwhile recorded it
    EXPECT_FALSE(tools.EndText(shapes));

    tools.EditTextAt(shapes, {box.left + 5, box.top + 5}, 4);
    tools.text.SelectAll();
    tools.text.DeleteBack();
    tools.TextChanged(shapes);
    EXPECT_TRUE(tools.EndText(shapes));  // the emptied text goes: a change
    EXPECT_EQ(0, shapes.Count());
}

TEST(EditorToolsTest, TheTextSizeAndColourRestyleTheSelectedTextAndRefitItsBox)
{
    AnnotationRenderer layout;
    EditorTools tools;
    tools.SetTextLayout(&layout);
    Annotations shapes;
    tools.SetTool(EditorTools::TextTool);
    tools.PlaceText(shapes, {10, 10});
    tools.text.Insert(L"Text");
    tools.TextChanged(shapes);
    tools.EndText(shapes);
    const D2D1_RECT_F before = shapes.At(0).Box();
    EXPECT_EQ(24.0f, shapes.At(0).textSize);
    EXPECT_TRUE(tools.SetTextSize(shapes, 2));
    EXPECT_EQ(36.0f, shapes.At(0).textSize);
    const D2D1_RECT_F after = shapes.At(0).Box();
    EXPECT_EQ(before.left, after.left);
    EXPECT_EQ(before.top, after.top);
    EXPECT_GT(after.right - after.left, (before.right - before.left) * 1.3f);
    EXPECT_GT(after.bottom - after.top, (before.bottom - before.top) * 1.3f);
    EXPECT_TRUE(tools.SetColor(shapes, 3));
    EXPECT_TRUE(shapes.At(0).color == EditorTools::colors[3]);
}
