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
