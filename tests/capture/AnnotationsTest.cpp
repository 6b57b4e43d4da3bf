// The marks over the picture: hit tests and handles, step numbers, the undo history and its
// bounds, and the one drawing of the shapes onto an image.
#include <gtest/gtest.h>
#include <ole2.h>
#include <wrl/client.h>

#include "capture/AnnotationRenderer.h"
#include "capture/Annotations.h"
#include "capture/History.h"
#include "imaging/ComAttach.h"
#include "tests/imaging/ImageTestSupport.h"

using Microsoft::WRL::ComPtr;
using namespace imagetest;

namespace {

Shape Make(ShapeKind kind, std::vector<D2D1_POINT_2F> points, float width = 4.0f)
{
    Shape shape;
    shape.kind = kind;
    shape.points = std::move(points);
    shape.width = width;
    return shape;
}

Shape Step(float x, float y)
{
    return Make(ShapeKind::Step, {{x, y}});
}

std::vector<int> Numbers(const Annotations& shapes)
{
    std::vector<int> numbers;
    for (int i = 0; i < shapes.Count(); ++i) {
        numbers.push_back(shapes.At(i).number);
    }
    return numbers;
}

}  // namespace

TEST(AnnotationsTest, AClickPicksTheTopmostShapeNearItsOutlineOrInsideAFilledOne)
{
    Annotations shapes;
    shapes.Add(Make(ShapeKind::Rectangle, {{60, 30}, {160, 90}}));      // 0
    shapes.Add(Make(ShapeKind::Ellipse, {{200, 0}, {300, 100}}));       // 1
    shapes.Add(Make(ShapeKind::Arrow, {{0, 200}, {100, 200}}));         // 2
    shapes.Add(Make(ShapeKind::Pen, {{0, 300}, {50, 300}, {50, 350}}));  // 3
    shapes.Add(Step(400, 50));                                           // 4
    Shape text = Make(ShapeKind::Text, {{400, 200}, {500, 240}});
    text.text = L"abc";
    shapes.Add(text);  // 5
    shapes.Add(Make(ShapeKind::Rectangle, {{140, 70}, {180, 110}}));  // 6, over the first's corner

    const struct {
        D2D1_POINT_2F point;
        int expected;
    } cases[] = {
        {{60, 60}, 0},      // on the left edge
        {{55, 60}, 0},      // 5 off: half the width (2) and the tolerance (4) reach it
        {{53, 60}, -1},     // 7 off
        {{110, 60}, -1},    // inside an outlined box is not on it
        {{160, 80}, 0},     // the first's edge inside the later box: outlines only count
        {{140, 90}, 6},     // where both outlines cross, the later one wins
        {{250, 2}, 1},      // the ellipse's top
        {{250, 50}, -1},    // its middle
        {{50, 203}, 2},     // the arrow's shaft
        {{48, 325}, 3},     // the pen's second stroke
        {{410, 55}, 4},     // inside the step's disc
        {{450, 220}, 5},    // inside the text box
        {{600, 600}, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.expected, shapes.HitTest(c.point, 4.0f)) << c.point.x << "," << c.point.y;
    }
}

TEST(AnnotationsTest, HandlesResizeBoxesFromTheOppositeCornerAndLinesByTheirEnds)
{
    Annotations shapes;
    const int box = shapes.Add(Make(ShapeKind::Rectangle, {{160, 90}, {60, 30}}));
    const int line = shapes.Add(Make(ShapeKind::Line, {{0, 0}, {10, 10}}));
    const int pen = shapes.Add(Make(ShapeKind::Pen, {{0, 0}, {10, 10}}));

    ASSERT_EQ(4u, shapes.Handles(box).size());
    EXPECT_EQ(2, shapes.HandleAt(box, D2D1_POINT_2F{158, 92}, 4));  // bottom-right
    EXPECT_EQ(Annotations::NoShape, shapes.HandleAt(box, D2D1_POINT_2F{110, 60}, 4));
    shapes.MoveHandle(box, 2, D2D1_POINT_2F{200, 150});
    const D2D1_RECT_F moved = shapes.At(box).Box();
    EXPECT_EQ(60, moved.left);
    EXPECT_EQ(30, moved.top);
    EXPECT_EQ(200, moved.right);
    EXPECT_EQ(150, moved.bottom);

    shapes.MoveHandle(line, 0, D2D1_POINT_2F{5, -5});
    EXPECT_EQ(5, shapes.At(line).points.front().x);
    EXPECT_EQ(10, shapes.At(line).points.back().x);
    EXPECT_TRUE(shapes.Handles(pen).empty());
    const int text = shapes.Add(Make(ShapeKind::Text, {{20, 20}, {80, 50}}));
    EXPECT_TRUE(shapes.Handles(text).empty());
    EXPECT_EQ(Annotations::NoShape, shapes.HandleAt(text, D2D1_POINT_2F{80, 50}, 4));

    shapes.Move(line, 1, 10);
    EXPECT_EQ(6, shapes.At(line).points.front().x);
    EXPECT_EQ(5, shapes.At(line).points.front().y);
}

TEST(AnnotationsTest, StepsCountOnFromTheHighestAndCloseUpWhenOneIsDeleted)
{
    Annotations shapes;
    shapes.Add(Step(10, 10));
    shapes.Add(Make(ShapeKind::Line, {{0, 0}, {1, 1}}));
    shapes.Add(Step(20, 10));
    shapes.Add(Step(30, 10));
    EXPECT_EQ((std::vector<int>{1, 0, 2, 3}), Numbers(shapes));

    shapes.Remove(2);  // step 2
    EXPECT_EQ((std::vector<int>{1, 0, 2}), Numbers(shapes));
    shapes.Add(Step(40, 10));
    EXPECT_EQ((std::vector<int>{1, 0, 2, 3}), Numbers(shapes));
    shapes.Remove(1);  // not a step: nothing renumbered
    EXPECT_EQ((std::vector<int>{1, 2, 3}), Numbers(shapes));
    EXPECT_THROW(shapes.Remove(3), Exception);
}

TEST(AnnotationsTest, ShiftMakesSquaresAndLinesIn45DegreeSteps)
{
    const struct {
        ShapeKind kind;
        D2D1_POINT_2F end;
        D2D1_POINT_2F expected;
    } cases[] = {
        {ShapeKind::Rectangle, {30, 12}, {30, 30}},
        {ShapeKind::Ellipse, {-5, 20}, {-20, 20}},
        {ShapeKind::Line, {50, 3}, {50, 0}},
        {ShapeKind::Arrow, {40, 38}, {39, 39}},
        {ShapeKind::Line, {-2, -60}, {0, -60}},
        {ShapeKind::Pen, {7, 9}, {7, 9}},
    };
    for (const auto& c : cases) {
        const D2D1_POINT_2F end = ConstrainedEnd(c.kind, D2D1_POINT_2F{0, 0}, c.end);
        EXPECT_NEAR(c.expected.x, end.x, 0.01) << int(c.kind);
        EXPECT_NEAR(c.expected.y, end.y, 0.01) << int(c.kind);
    }
}

// ---------------------------------------------------------------- history

namespace {

class HistoryTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))); }
    void TearDown() override { CoUninitialize(); }

    static DocumentState State(IWICBitmapSource* image, int shapeCount)
    {
        DocumentState state;
        state.image = image;
        for (int i = 0; i < shapeCount; ++i) {
            state.shapes.Add(Make(ShapeKind::Line, {{0, 0}, {float(i), 1}}));
        }
        return state;
    }
    // 32 x 32 x 4 bytes.
    static ComPtr<IWICBitmapSource> Image4K()
    {
        ComPtr<IWICBitmap> bitmap;
        AttachNew(bitmap, ToBitmap(MakeImage(32, 32)));
        return bitmap;
    }
};

}  // namespace

TEST_F(HistoryTest, UndoAndRedoWalkShapeAndImageStepsAndANewChangeDropsTheRedo)
{
    ComPtr<IWICBitmapSource> first = Image4K(), second = Image4K();
    History history;
    EXPECT_EQ(nullptr, history.Current());
    history.Record(State(first.Get(), 0));   // captured
    history.Record(State(first.Get(), 1));   // a shape added
    history.Record(State(second.Get(), 0));  // an effect or a new capture
    EXPECT_FALSE(history.CanRedo());

    EXPECT_EQ(1, history.Undo().shapes.Count());
    const DocumentState& back = history.Undo();
    EXPECT_EQ(first.Get(), back.image.Get());
    EXPECT_EQ(0, back.shapes.Count());
    EXPECT_FALSE(history.CanUndo());
    EXPECT_THROW(history.Undo(), Exception);

    EXPECT_EQ(1, history.Redo().shapes.Count());
    history.Record(State(first.Get(), 2));
    EXPECT_FALSE(history.CanRedo());
    EXPECT_EQ(2, history.Steps());
    EXPECT_EQ(2, history.Current()->shapes.Count());
}

TEST_F(HistoryTest, KeepsAtMostItsStepsAndBytesOldestFirstButAlwaysTheNewest)
{
    ComPtr<IWICBitmapSource> image = Image4K();
    History bySteps(3, 1ull << 30);
    for (int i = 0; i < 10; ++i) {
        bySteps.Record(State(image.Get(), i));
    }
    EXPECT_EQ(3, bySteps.Steps());
    while (bySteps.CanUndo()) {
        bySteps.Undo();
    }
    EXPECT_EQ(6, bySteps.Current()->shapes.Count());

    // An image shared by states counts once: two distinct images fit in 8 KiB, three do not.
    History byBytes(50, 8192);
    byBytes.Record(State(image.Get(), 0));
    byBytes.Record(State(image.Get(), 1));
    EXPECT_EQ(4096u, byBytes.Bytes());
    byBytes.Record(State(Image4K().Get(), 0));
    EXPECT_EQ(2, byBytes.Steps());
    byBytes.Record(State(Image4K().Get(), 0));
    EXPECT_EQ(8192u, byBytes.Bytes());
    EXPECT_EQ(1, byBytes.Steps());

    History tiny(50, 100);
    tiny.Record(State(Image4K().Get(), 0));
    tiny.Record(State(Image4K().Get(), 7));
    EXPECT_EQ(0, tiny.Steps());
    EXPECT_EQ(7, tiny.Current()->shapes.Count());
}

// ---------------------------------------------------------------- drawing

namespace {

class AnnotationRendererTest : public HistoryTest {
protected:
    Image Draw(const Image& image, const Annotations& shapes, const AnnotationRenderer* with = nullptr)
    {
        ComPtr<IWICBitmap> source;
        AttachNew(source, ToBitmap(image));
        ComPtr<IWICBitmap> drawn;
        try {
            AttachNew(drawn, (with != nullptr ? *with : renderer).Render(source.Get(), shapes));
        } catch (const Exception& e) {
            ADD_FAILURE() << "drawing failed with " << std::hex << e.code;
            return Image();
        }
        return FromSource(drawn.Get());
    }
    // A text in a box fitted to its extent, drawn, measured and hit-tested by renderer.
    void CheckFittedText(const AnnotationRenderer& renderer);
    AnnotationRenderer renderer;
    // Texts through the layer of the program's own that stands in where DirectWrite is missing.
    AnnotationRenderer gdiRenderer{AnnotationRenderer::Texts::ThroughGdi};
};

const uint32_t white = 0xFFFFFFFF;
const uint32_t red = 0xFFFF0000;

}  // namespace

TEST_F(AnnotationRendererTest, ARectangleIsAnOutlineOfItsWidthCentredOnItsEdges)
{
    Annotations shapes;
    shapes.Add(Make(ShapeKind::Rectangle, {{60, 30}, {160, 90}}));
    const Image drawn = Draw(MakeImage(220, 120, white), shapes);
    // Opaque red in the middle of each edge's 4-pixel stroke (58..61 around x = 60).
    for (UINT x : {58u, 59u, 60u, 61u}) {
        EXPECT_EQ(red, drawn.at(x, 60)) << x;
    }
    EXPECT_EQ(red, drawn.at(160, 60));
    EXPECT_EQ(red, drawn.at(110, 30));
    EXPECT_EQ(red, drawn.at(110, 89));
    // Inside and outside untouched.
    for (UINT x = 64; x < 156; ++x) {
        for (UINT y = 34; y < 86; ++y) {
            ASSERT_EQ(white, drawn.at(x, y)) << x << "," << y;
        }
    }
    for (UINT y = 0; y < 120; ++y) {
        ASSERT_EQ(white, drawn.at(54, y)) << y;
        ASSERT_EQ(white, drawn.at(166, y)) << y;
    }
    EXPECT_EQ(white, drawn.at(110, 25));
}

TEST_F(AnnotationRendererTest, AnArrowEndsInAFilledHeadAndStepsAndTextsDrawTheirGlyphs)
{
    Annotations shapes;
    shapes.Add(Make(ShapeKind::Arrow, {{10, 50}, {150, 50}}));
    shapes.Add(Step(200, 50));
    Shape text = Make(ShapeKind::Text, {{10, 100}, {200, 140}});
    text.text = L"Ab 日本";
    shapes.Add(text);
    const Image drawn = Draw(MakeImage(260, 160, white), shapes);

    // The head is wider than the shaft just before the tip and filled across.
    EXPECT_EQ(red, drawn.at(140, 50));
    EXPECT_EQ(red, drawn.at(135, 55));
    EXPECT_EQ(white, drawn.at(60, 55));
    EXPECT_EQ(white, drawn.at(155, 50));
    // The step's disc is red, with white digits at its centre.
    EXPECT_EQ(red, drawn.at(200, 35));
    EXPECT_EQ(white, drawn.at(200, 30));
    int light = 0;
    for (UINT x = 195; x < 205; ++x) {
        for (UINT y = 42; y < 58; ++y) {
            light += (drawn.at(x, y) & 0xFF) > 0xC0;
        }
    }
    EXPECT_GT(light, 5);
    // Glyphs in the text box, among them the Japanese ones at its right.
    int inked = 0, inkedRight = 0;
    for (UINT x = 10; x < 200; ++x) {
        for (UINT y = 100; y < 140; ++y) {
            if (drawn.at(x, y) != white) {
                ++inked;
                inkedRight += x >= 60;
            }
        }
    }
    EXPECT_GT(inked, 50);
    EXPECT_GT(inkedRight, 20) << "face " << renderer.FamilyName().length();
}

TEST_F(AnnotationRendererTest, TheMarkerLeavesDarkTextUnderItReadable)
{
    Image image = MakeImage(100, 40, white);
    for (UINT x = 20; x < 80; ++x) {
        image.at(x, 20) = 0xFF000000;
    }
    Annotations shapes;
    Shape marker = Make(ShapeKind::Marker, {{10, 20}, {90, 20}});
    marker.color = ShapeColor{255, 220, 0};
    shapes.Add(marker);
    const Image drawn = Draw(image, shapes);
    const uint32_t over = drawn.at(50, 20), beside = drawn.at(50, 16);
    EXPECT_NE(white, beside);
    // Dark stays far darker than the highlighted white around it.
    EXPECT_LT((over >> 8 & 0xFF) + 100, beside >> 8 & 0xFF);
}

TEST_F(AnnotationRendererTest, SlantedAndCurvedEdgesAreSoftAndStraightOnesStayExact)
{
    const Image image = MakeImage(120, 80, white);
    for (ShapeKind kind : {ShapeKind::Line, ShapeKind::Ellipse}) {
        Annotations shapes;
        shapes.Add(Make(kind, {{10, 10}, {110, 60}}));
        const Image drawn = Draw(image, shapes);
        // Pixels the edge crosses are blends of red and white: green between the two ends.
        int blended = 0;
        for (uint32_t pixel : drawn.pixels) {
            const int green = pixel >> 8 & 0xFF;
            blended += green > 20 && green < 235;
        }
        EXPECT_GT(blended, 40) << int(kind);
    }
    // A box on whole pixels keeps hard edges: its 4-pixel outline is red or untouched.
    Annotations box;
    box.Add(Make(ShapeKind::Rectangle, {{20, 20}, {100, 60}}));
    const Image drawn = Draw(image, box);
    for (uint32_t pixel : drawn.pixels) {
        ASSERT_TRUE(pixel == white || pixel == 0xFFFF0000) << std::hex << pixel;
    }
}

TEST_F(AnnotationRendererTest, AMarkerThatGoesBackOverItselfIsAsLightWhereItCrossesAsElsewhere)
{
    const Image image = MakeImage(120, 40, white);
    Annotations shapes;
    Shape marker = Make(ShapeKind::Marker, {{10, 20}, {60, 20}, {30, 20}, {50, 21}, {100, 20}});
    shapes.Add(marker);
    const Image drawn = Draw(image, shapes);
    // Red at 0.4 over white, whether one stroke covers the pixel or several.
    const uint32_t once = drawn.at(80, 20);
    EXPECT_NEAR(int(once >> 8 & 0xFF), 153, 3) << std::hex << once;
    for (UINT x : {20u, 40u, 50u, 60u}) {
        EXPECT_EQ(drawn.at(x, 20), once) << x;
    }
}

TEST_F(AnnotationRendererTest, ATextFittedToItsExtentInksOnlyInsideItsBoxInItsColourWithTheCaretOnItsLines)
{
    ASSERT_FALSE(renderer.DrawsTextsThroughGdi());
    ASSERT_TRUE(gdiRenderer.DrawsTextsThroughGdi());
    for (const AnnotationRenderer* drawing : {&renderer, &gdiRenderer}) {
        SCOPED_TRACE(drawing == &renderer ? "DirectWrite" : "GDI");
        CheckFittedText(*drawing);
    }
    // The GDI layer's step numbers: light digits at the disc's centre.
    Annotations steps;
    Shape step;
    step.kind = ShapeKind::Step;
    step.points = {{30, 30}};
    steps.Add(step);
    const Image drawn = Draw(MakeImage(60, 60, white), steps, &gdiRenderer);
    EXPECT_EQ(red, drawn.at(30, 15));
    int light = 0;
    for (UINT x = 24; x < 36; ++x) {
        for (UINT y = 22; y < 38; ++y) {
            light += (drawn.at(x, y) & 0xFF) > 0xC0;
        }
    }
    EXPECT_GT(light, 5);
}

void AnnotationRendererTest::CheckFittedText(const AnnotationRenderer& renderer)
{
    Shape text = Make(ShapeKind::Text, {{20, 30}});
    text.color = ShapeColor{0, 112, 192};
    text.text = L"Ag\u65E5\u672C\nxy";
    const D2D1_SIZE_F extent = renderer.TextExtent(text);
    text.points.push_back(D2D1_POINT_2F{20 + extent.width, 30 + extent.height});
    Annotations shapes;
    shapes.Add(text);
    const Image drawn = Draw(MakeImage(240, 160, white), shapes, &renderer);

    const uint32_t blue = 0xFF0070C0;
    int inked = 0, solid = 0;
    // The pixel with least red, the most covered one: the text's own blue, or nearly.
    uint32_t darkest = 0xFF, darkestPixel = white;
    for (UINT y = 0; y < 160; ++y) {
        for (UINT x = 0; x < 240; ++x) {
            if (drawn.at(x, y) == white) {
                continue;
            }
            ++inked;
            solid += drawn.at(x, y) == blue;
            darkest = std::min(darkest, drawn.at(x, y) >> 16 & 0xFF);
            if ((drawn.at(x, y) >> 16 & 0xFF) == darkest) {
                darkestPixel = drawn.at(x, y);
            }
            ASSERT_TRUE(x >= 20 && x < 20 + extent.width && y >= 30 && y < 30 + extent.height)
                << x << "," << y << " outside " << extent.width << " x " << extent.height;
        }
    }
    EXPECT_GT(inked, 100);
    EXPECT_EQ(blue, darkestPixel) << std::hex << darkestPixel;
    EXPECT_GT(solid, 3);

    // Two lines of 24-pixel text, the first wider than two glyphs of its size.
    EXPECT_GT(extent.height, 2 * 24.0f);
    EXPECT_LT(extent.height, 4 * 24.0f);
    EXPECT_GT(extent.width, 2 * 24.0f);
    Shape larger = text;
    larger.textSize = 36;
    EXPECT_GT(renderer.TextExtent(larger).width, extent.width);
    // An empty box is a line high, so that its caret shows.
    Shape empty = text;
    empty.text = L"";
    EXPECT_GT(renderer.TextExtent(empty).height, 20.0f);

    const D2D1_RECT_F start = renderer.CaretRect(text, 0);
    const D2D1_RECT_F lineEnd = renderer.CaretRect(text, 4);
    const D2D1_RECT_F second = renderer.CaretRect(text, 5);
    EXPECT_NEAR(23.0f, (start.left + start.right) / 2, 1.0f);  // after the box's margin
    EXPECT_NEAR(30.0f, start.top, 0.5f);
    EXPECT_GT(lineEnd.left, start.left + 40);
    EXPECT_NEAR(start.left, second.left, 0.5f);
    EXPECT_GT(second.top, start.top + 20);
    for (int position : {0, 2, 4, 5, 7}) {
        const D2D1_RECT_F caret = renderer.CaretRect(text, position);
        EXPECT_EQ(position, renderer.TextPositionAt(text, D2D1_POINT_2F{caret.left + 0.5f, caret.top + 5}));
    }
    // The selection of the first line covers its glyphs.
    const std::vector<D2D1_RECT_F> range = renderer.RangeRects(text, 0, 4);
    ASSERT_EQ(1u, range.size());
    EXPECT_NEAR(start.left, range[0].left, 1.0f);
    EXPECT_NEAR(lineEnd.left, range[0].right, 1.0f);
}

TEST_F(AnnotationRendererTest, APartComposedAloneHoldsThePixelsOfTheWholeDrawingWhereverItLies)
{
    // The view composes the parts it draws again one by one: every part must match the output.
    const Image image = NoiseImage(200, 140, 7, true);
    Annotations shapes;
    shapes.Add(Make(ShapeKind::Ellipse, {{12.5f, 9.0f}, {121.0f, 83.5f}}));
    shapes.Add(Make(ShapeKind::Arrow, {{30.0f, 120.0f}, {181.5f, 31.0f}}, 8.0f));
    shapes.Add(Make(ShapeKind::Line, {{150.0f, 10.0f}, {60.0f, 131.0f}}, 2.0f));
    shapes.Add(Make(ShapeKind::Pen, {{20.0f, 60.0f}, {45.5f, 71.0f}, {70.0f, 52.5f}, {95.0f, 90.0f}}));
    shapes.Add(Make(ShapeKind::Marker, {{100.0f, 100.0f}, {130.0f, 110.0f}, {160.0f, 95.0f}}));
    shapes.Add(Make(ShapeKind::Rectangle, {{140.0f, 60.0f}, {190.0f, 130.0f}}));
    shapes.Add(Step(170.0f, 20.0f));
    Shape text = Make(ShapeKind::Text, {{60.0f, 40.0f}, {150.0f, 70.0f}});
    text.text = L"Ab 日本";
    shapes.Add(text);
    const Image whole = Draw(image, shapes);
    ASSERT_EQ(image.width, whole.width);

    const RECT parts[] = {
        {0, 0, 200, 140}, {1, 1, 199, 139}, {37, 23, 38, 24}, {64, 41, 137, 77}, {11, 8, 58, 61},
        {100, 92, 165, 117}, {163, 12, 178, 29}, {25, 26, 176, 129}, {150, 5, 151, 139},
    };
    for (const RECT& part : parts) {
        Image composed = image;
        const LONG stride = static_cast<LONG>(image.width * 4);
        BYTE* at = reinterpret_cast<BYTE*>(composed.pixels.data()) + part.top * stride + part.left * 4;
        renderer.ComposePart(at, stride, part, shapes);
        int differing = 0;
        for (UINT y = 0; y < image.height; ++y) {
            for (UINT x = 0; x < image.width; ++x) {
                const bool inside = LONG(x) >= part.left && LONG(x) < part.right && LONG(y) >= part.top && LONG(y) < part.bottom;
                differing += composed.at(x, y) != (inside ? whole.at(x, y) : image.at(x, y));
            }
        }
        EXPECT_EQ(0, differing) << "part " << part.left << "," << part.top << " - " << part.right << "," << part.bottom;
    }
}
