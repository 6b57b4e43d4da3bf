#include "capture/AnnotationRenderer.h"
#include <wrl/client.h>
#include <algorithm>
#include <climits>
#include <cmath>
#include "foundation/Check.h"
#include "foundation/ComUnknownPtr.h"
#include "framework/CompositionApi.h"
#include "framework/DrawingFactory.h"
#include "capture/LabelFont.h"
#include "capture/LayoutHitTest.h"
#include "imaging/BitmapLock.h"
#include "imaging/ComAttach.h"
#include "imaging/WIC.h"

using Microsoft::WRL::ComPtr;

namespace {

// The glyphs the text face must have: the program's texts are Japanese.
const wchar_t japaneseSample[] = L"Aa0\u3042\u30A2\u4E9C";

// The user-interface face: the one message boxes use.
wstring InterfaceFace()
{
    NONCLIENTMETRICSW metrics = {};
    metrics.cbSize = sizeof metrics;
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0) &&
        metrics.lfMessageFont.lfFaceName[0] != L'\0') {
        return wstring(metrics.lfMessageFont.lfFaceName);
    }
    return wstring(L"Meiryo UI");
}

using DWriteCreateFactoryFunction = HRESULT(WINAPI*)(DWRITE_FACTORY_TYPE type, REFIID iid, IUnknown** factory);

// The user-interface face, where DirectWrite has it with Japanese
// glyphs; else an interface face that has them, else any family with them, else one with
// Latin letters at least. DirectWrite makes a text format of a missing family without
// complaint and then draws nothing, so the family is found in the collection first.
wstring ResolveFamily(IDWriteFactory* factory)
{
    ComPtr<IDWriteFontCollection> fonts;
    CheckHr(factory->GetSystemFontCollection(&fonts, FALSE));
    const wstring face = InterfaceFace();
    const wstring family = LabelFamily(fonts.Get(), face, japaneseSample);
    UINT32 index = 0;
    BOOL exists = FALSE;
    if (SUCCEEDED(fonts->FindFamilyName(family.c_str(), &index, &exists)) && exists) {
        return family;
    }
    return LabelFamily(fonts.Get(), face, L"Aa0");
}

D2D1_COLOR_F Color(const ShapeColor& c, float alpha = 1.0f)
{
    return D2D1_COLOR_F{c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, alpha};
}

ID2D1Factory* TargetFactory(ID2D1RenderTarget* target)
{
    ID2D1Factory* factory = nullptr;
    target->GetFactory(&factory);
    return factory;
}

// An open path through the points, rounded at its joints and ends.
ComPtr<ID2D1PathGeometry> Path(ID2D1Factory* factory, const std::vector<D2D1_POINT_2F>& points)
{
    ComPtr<ID2D1PathGeometry> path;
    CheckHr(factory->CreatePathGeometry(&path));
    ComPtr<ID2D1GeometrySink> sink;
    CheckHr(path->Open(&sink));
    sink->BeginFigure(points[0], D2D1_FIGURE_BEGIN_HOLLOW);
    for (size_t i = 1; i < points.size(); ++i) {
        sink->AddLine(points[i]);
    }
    if (points.size() == 1) {
        // A single click still leaves a dot.
        sink->AddLine(D2D1_POINT_2F{points[0].x + 0.01f, points[0].y});
    }
    sink->EndFigure(D2D1_FIGURE_END_OPEN);
    CheckHr(sink->Close());
    return path;
}

ComPtr<ID2D1StrokeStyle> RoundStroke(ID2D1Factory* factory)
{
    D2D1_STROKE_STYLE_PROPERTIES properties = {};
    properties.startCap = D2D1_CAP_STYLE_ROUND;
    properties.endCap = D2D1_CAP_STYLE_ROUND;
    properties.dashCap = D2D1_CAP_STYLE_ROUND;
    properties.lineJoin = D2D1_LINE_JOIN_ROUND;
    properties.dashStyle = D2D1_DASH_STYLE_SOLID;
    ComPtr<ID2D1StrokeStyle> style;
    CheckHr(factory->CreateStrokeStyle(properties, nullptr, 0, &style));
    return style;
}

// The arrow's shaft stops where its head begins, so the head's point is sharp.
void DrawArrow(ID2D1RenderTarget* target, ID2D1SolidColorBrush* brush, const Shape& shape)
{
    const D2D1_POINT_2F from = shape.points.front(), to = shape.points.back();
    const float dx = to.x - from.x, dy = to.y - from.y;
    const float length = std::hypot(dx, dy);
    if (length < 0.5f) {
        return;
    }
    const float ux = dx / length, uy = dy / length;
    const float headLength = std::min(length, 3.0f * shape.width + 8.0f);
    const float headHalf = headLength * 0.5f;
    const D2D1_POINT_2F base = {to.x - ux * headLength, to.y - uy * headLength};
    target->DrawLine(from, D2D1_POINT_2F{base.x + ux, base.y + uy}, brush, shape.width);
    ComPtr<ID2D1Factory> factory;
    AttachNew(factory, TargetFactory(target));
    ComPtr<ID2D1PathGeometry> head;
    CheckHr(factory->CreatePathGeometry(&head));
    ComPtr<ID2D1GeometrySink> sink;
    CheckHr(head->Open(&sink));
    sink->BeginFigure(to, D2D1_FIGURE_BEGIN_FILLED);
    sink->AddLine(D2D1_POINT_2F{base.x - uy * headHalf, base.y + ux * headHalf});
    sink->AddLine(D2D1_POINT_2F{base.x + uy * headHalf, base.y - ux * headHalf});
    sink->EndFigure(D2D1_FIGURE_END_CLOSED);
    CheckHr(sink->Close());
    target->FillGeometry(head.Get(), brush);
}

// A target drawing on bitmap's premultiplied pixels, one target pixel for each bitmap pixel
// whatever the bitmap's resolution.
ComPtr<ID2D1RenderTarget> BitmapTarget(ID2D1Factory* factory, IWICBitmap* bitmap)
{
    D2D1_RENDER_TARGET_PROPERTIES properties = {};
    properties.type = D2D1_RENDER_TARGET_TYPE_DEFAULT;
    properties.pixelFormat = D2D1_PIXEL_FORMAT{DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED};
    properties.dpiX = 96.0f;
    properties.dpiY = 96.0f;
    ComPtr<ID2D1RenderTarget> target;
    CheckHr(factory->CreateWicBitmapRenderTarget(bitmap, properties, &target));
    return target;
}

// True when shapes drawn on a target of this system get soft edges: a thin slanted line on a
// small transparent target leaves some pixels partly covered. Some renderers draw every edge
// hard whatever the antialias mode asks.
bool DrawsSoftEdges(ID2D1Factory* factory)
{
    const UINT size = 16;
    ComPtr<IWICBitmap> bitmap;
    AttachNew(bitmap, WIC::CreateBitmap(size, size, GUID_WICPixelFormat32bppPBGRA));
    ComPtr<ID2D1RenderTarget> target = BitmapTarget(factory, bitmap.Get());
    ComPtr<ID2D1SolidColorBrush> brush;
    CheckHr(target->CreateSolidColorBrush(D2D1_COLOR_F{0, 0, 0, 1}, &brush));
    target->BeginDraw();
    target->SetAntialiasMode(D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
    target->Clear(D2D1_COLOR_F{0, 0, 0, 0});
    target->DrawLine(D2D1_POINT_2F{1.0f, 2.0f}, D2D1_POINT_2F{15.0f, 9.0f}, brush.Get(), 1.5f);
    CheckHr(target->EndDraw());
    const BitmapLock pixels(bitmap.Get(), nullptr, WICBitmapLockRead);
    for (UINT row = 0; row < size; ++row) {
        for (UINT column = 0; column < size; ++column) {
            const BYTE alpha = pixels.Row(row)[column * 4 + 3];
            if (alpha != 0 && alpha != 255) {
                return true;
            }
        }
    }
    return false;
}

// Lays a premultiplied layer over width x height premultiplied pixels, rows stride bytes
// apart: what the layer leaves transparent keeps the pixels' bytes. A layer drawn at scale
// times the size gives each pixel the mean of its scale x scale samples.
void BlendOver(BYTE* pixels, LONG stride, const BYTE* layer, UINT layerStride, UINT width, UINT height, UINT scale)
{
    const UINT samples = scale * scale;
    for (UINT row = 0; row < height; ++row) {
        const BYTE* source = layer + static_cast<size_t>(row) * scale * layerStride;
        BYTE* target = pixels + static_cast<ptrdiff_t>(row) * stride;
        for (UINT column = 0; column < width; ++column, source += 4 * scale, target += 4) {
            UINT sum[4] = {source[0], source[1], source[2], source[3]};
            if (scale > 1) {
                sum[0] = sum[1] = sum[2] = sum[3] = 0;
                for (UINT sy = 0; sy < scale; ++sy) {
                    const BYTE* sample = source + static_cast<size_t>(sy) * layerStride;
                    for (UINT sx = 0; sx < scale; ++sx, sample += 4) {
                        for (int c = 0; c < 4; ++c) {
                            sum[c] += sample[c];
                        }
                    }
                }
            }
            if (sum[3] == 0) {
                continue;
            }
            const UINT alpha = (sum[3] + samples / 2) / samples;
            for (int c = 0; c < 4; ++c) {
                const UINT part = std::min<UINT>((sum[c] + samples / 2) / samples, alpha);
                target[c] = static_cast<BYTE>(part + (target[c] * (255 - alpha) + 127) / 255);
            }
        }
    }
}

}  // namespace

AnnotationRenderer::AnnotationRenderer(Texts texts)
{
    // Found at run time, so that a system without the library still draws every shape.
    const auto create = texts == Texts::Best ? DComp2d::ResolveSystemFunction<DWriteCreateFactoryFunction>(
                                                   L"dwrite.dll", "DWriteCreateFactory")
                                             : nullptr;
    if (create != nullptr && SUCCEEDED(create(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory),
                                              reinterpret_cast<IUnknown**>(&writeFactory)))) {
        family = ResolveFamily(writeFactory);
    } else {
        writeFactory = nullptr;
        // GDI's font mapper stands in for a face it does not have.
        family = InterfaceFace();
        gdiText.reset(CheckAlloc(new (std::nothrow) GdiText(family)));
    }
}

AnnotationRenderer::~AnnotationRenderer()
{
    ReleaseRef(writeFactory);
}

ID2D1RenderTarget* AnnotationRenderer::LayerTarget(UINT width, UINT height) const
{
    if (layerTarget != nullptr && width <= layerWidth && height <= layerHeight) {
        return layerTarget.Get();
    }
    layerTarget.Reset();
    layer.Reset();
    if (factory == nullptr) {
        // The frame buffers' factory, whose rendering device is then made once.
        DComp2d::DrawingFactory shared;
        factory = shared.Get();
    }
    // Grown in steps, so that a drag that widens the shapes does not make a target each move.
    const UINT step = 256;
    const UINT grownWidth = std::max(width, (std::max(width, layerWidth) + step - 1) / step * step);
    const UINT grownHeight = std::max(height, (std::max(height, layerHeight) + step - 1) / step * step);
    AttachNew(layer, WIC::CreateBitmap(grownWidth, grownHeight, GUID_WICPixelFormat32bppPBGRA));
    layerTarget = BitmapTarget(factory.Get(), layer.Get());
    layerWidth = grownWidth;
    layerHeight = grownHeight;
    return layerTarget.Get();
}

void AnnotationRenderer::Draw(ID2D1RenderTarget* target, const Annotations& shapes) const
{
    CheckArg(target != nullptr);
    if (shapes.IsEmpty()) {
        return;
    }
    ComPtr<ID2D1SolidColorBrush> brush;
    CheckHr(target->CreateSolidColorBrush(D2D1_COLOR_F{0, 0, 0, 1}, &brush));
    const D2D1_ANTIALIAS_MODE previous = target->GetAntialiasMode();
    target->SetAntialiasMode(D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
    for (int i = 0; i < shapes.Count(); ++i) {
        DrawShape(target, brush.Get(), shapes.At(i));
    }
    target->SetAntialiasMode(previous);
}

void AnnotationRenderer::DrawShape(ID2D1RenderTarget* target, ID2D1SolidColorBrush* brush, const Shape& shape) const
{
    brush->SetColor(Color(shape.color));
    const D2D1_RECT_F box = shape.Box();
    ComPtr<ID2D1Factory> targetFactory;
    AttachNew(targetFactory, TargetFactory(target));
    switch (shape.kind) {
    case ShapeKind::Rectangle:
        target->DrawRectangle(box, brush, shape.width);
        break;
    case ShapeKind::Ellipse:
        target->DrawEllipse(D2D1_ELLIPSE{{(box.left + box.right) / 2, (box.top + box.bottom) / 2},
                                         (box.right - box.left) / 2, (box.bottom - box.top) / 2},
                            brush, shape.width);
        break;
    case ShapeKind::Line:
        target->DrawLine(shape.points.front(), shape.points.back(), brush, shape.width,
                         RoundStroke(targetFactory.Get()).Get());
        break;
    case ShapeKind::Arrow:
        DrawArrow(target, brush, shape);
        break;
    case ShapeKind::Pen:
        target->DrawGeometry(Path(targetFactory.Get(), shape.points).Get(), brush, shape.width,
                             RoundStroke(targetFactory.Get()).Get());
        break;
    case ShapeKind::Marker:
        DrawMarker(target, shape);
        break;
    case ShapeKind::Text:
        DrawText(target, brush, shape);
        break;
    case ShapeKind::Step:
        DrawStep(target, brush, shape);
        break;
    case ShapeKind::Blackout:
    case ShapeKind::Mosaic:
        // Applied to the image's pixels by its owner, before anything is drawn.
        break;
    }
}

// Translucent and wide. The stroke is drawn opaque on a surface of its own and then laid down
// at the marker's opacity, so that where the stroke crosses or joins itself (some renderers
// stroke each segment apart) it does not darken: the text under it stays evenly readable.
void AnnotationRenderer::DrawMarker(ID2D1RenderTarget* target, const Shape& shape) const
{
    D2D1_MATRIX_3X2_F transform;
    target->GetTransform(&transform);
    const RECT bounds = shape.PaintedBounds();
    const D2D1::Matrix3x2F& matrix = *D2D1::Matrix3x2F::ReinterpretBaseType(&transform);
    const D2D1_POINT_2F a = matrix.TransformPoint(D2D1_POINT_2F{float(bounds.left), float(bounds.top)});
    const D2D1_POINT_2F b = matrix.TransformPoint(D2D1_POINT_2F{float(bounds.right), float(bounds.bottom)});
    const D2D1_SIZE_F size = target->GetSize();
    // The part of the target the stroke covers, in whole target units.
    const float left = std::max(0.0f, std::floor(std::min(a.x, b.x)));
    const float top = std::max(0.0f, std::floor(std::min(a.y, b.y)));
    const float right = std::min(size.width, std::ceil(std::max(a.x, b.x)));
    const float bottom = std::min(size.height, std::ceil(std::max(a.y, b.y)));
    if (right <= left || bottom <= top) {
        return;
    }
    ComPtr<ID2D1BitmapRenderTarget> surface;
    CheckHr(target->CreateCompatibleRenderTarget(D2D1_SIZE_F{right - left, bottom - top}, &surface));
    ComPtr<ID2D1SolidColorBrush> opaque;
    CheckHr(surface->CreateSolidColorBrush(Color(shape.color), &opaque));
    ComPtr<ID2D1Factory> surfaceFactory;
    AttachNew(surfaceFactory, TargetFactory(surface.Get()));
    surface->BeginDraw();
    surface->Clear(D2D1_COLOR_F{0, 0, 0, 0});
    surface->SetAntialiasMode(target->GetAntialiasMode());
    surface->SetTransform(matrix * D2D1::Matrix3x2F::Translation(-left, -top));
    surface->DrawGeometry(Path(surfaceFactory.Get(), shape.points).Get(), opaque.Get(), 3.0f * shape.width,
                          RoundStroke(surfaceFactory.Get()).Get());
    CheckHr(surface->EndDraw());
    ComPtr<ID2D1Bitmap> stroke;
    CheckHr(surface->GetBitmap(&stroke));
    target->SetTransform(D2D1::Matrix3x2F::Identity());
    target->DrawBitmap(stroke.Get(), D2D1_RECT_F{left, top, right, bottom}, 0.4f,
                       D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR);
    target->SetTransform(transform);
}

ComPtr<IDWriteTextLayout> AnnotationRenderer::TextLayout(const Shape& shape) const
{
    ComPtr<IDWriteTextFormat> format;
    CheckHr(writeFactory->CreateTextFormat(family.c_str(), nullptr, DWRITE_FONT_WEIGHT_NORMAL, DWRITE_FONT_STYLE_NORMAL,
                                           DWRITE_FONT_STRETCH_NORMAL, std::max(1.0f, shape.textSize), L"ja-jp",
                                           &format));
    CheckHr(format->SetWordWrapping(DWRITE_WORD_WRAPPING_NO_WRAP));
    // Laid out from the box's top-left corner, unbounded: the box is fitted to the text.
    ComPtr<IDWriteTextLayout> layout;
    CheckHr(writeFactory->CreateTextLayout(shape.text.c_str(), static_cast<UINT32>(shape.text.length()), format.Get(),
                                           100000.0f, 100000.0f, &layout));
    return layout;
}

float AnnotationRenderer::TextMargin(const Shape& shape)
{
    // Room at either side for glyphs that reach past their advance (an italic, a 'j').
    return std::ceil(std::max(1.0f, shape.textSize) / 8.0f);
}

D2D1_POINT_2F AnnotationRenderer::TextOrigin(const Shape& shape)
{
    const D2D1_RECT_F box = shape.Box();
    return D2D1_POINT_2F{box.left + TextMargin(shape), box.top};
}

D2D1_SIZE_F AnnotationRenderer::TextExtent(const Shape& shape) const
{
    if (gdiText != nullptr) {
        const D2D1_SIZE_F extent = gdiText->Extent(shape.text, shape.textSize);
        return D2D1_SIZE_F{std::ceil(extent.width + 2 * TextMargin(shape)), std::ceil(extent.height)};
    }
    DWRITE_TEXT_METRICS metrics = {};
    CheckHr(TextLayout(shape)->GetMetrics(&metrics));
    return D2D1_SIZE_F{std::ceil(metrics.widthIncludingTrailingWhitespace + 2 * TextMargin(shape)),
                       std::ceil(metrics.height)};
}

// The layout's own hit tests where it has them; where they answer E_NOTIMPL, the same worked
// out from its lines and clusters.
D2D1_RECT_F AnnotationRenderer::CaretRect(const Shape& shape, int position) const
{
    FLOAT x = 0, y = 0, height = 0;
    const UINT32 at = static_cast<UINT32>(std::clamp(position, 0, shape.text.length()));
    ComPtr<IDWriteTextLayout> layout;
    DWRITE_HIT_TEST_METRICS hit = {};
    const HRESULT tested =
        gdiText != nullptr ? S_FALSE : (layout = TextLayout(shape))->HitTestTextPosition(at, FALSE, &x, &y, &hit);
    if (gdiText != nullptr) {
        gdiText->Position(shape.text, shape.textSize, static_cast<int>(at), x, y, height);
    } else if (tested == E_NOTIMPL) {
        LayoutHitTest(layout.Get()).Position(at, x, y, height);
    } else {
        CheckHr(tested);
        height = hit.height;
    }
    const D2D1_POINT_2F origin = TextOrigin(shape);
    const float width = std::max(1.0f, shape.textSize / 16.0f);
    return D2D1_RECT_F{origin.x + x - width / 2, origin.y + y, origin.x + x + width / 2, origin.y + y + height};
}

std::vector<D2D1_RECT_F> AnnotationRenderer::RangeRects(const Shape& shape, int from, int to) const
{
    std::vector<D2D1_RECT_F> rects;
    from = std::clamp(from, 0, shape.text.length());
    to = std::clamp(to, 0, shape.text.length());
    if (to <= from) {
        return rects;
    }
    const UINT32 start = static_cast<UINT32>(from), length = static_cast<UINT32>(to - from);
    ComPtr<IDWriteTextLayout> layout;
    UINT32 count = 0;
    const HRESULT sized =
        gdiText != nullptr ? S_FALSE : (layout = TextLayout(shape))->HitTestTextRange(start, length, 0, 0, nullptr, 0, &count);
    if (gdiText != nullptr) {
        rects = gdiText->Range(shape.text, shape.textSize, from, to);
    } else if (sized == E_NOTIMPL) {
        rects = LayoutHitTest(layout.Get()).Range(start, start + length);
    } else {
        if (sized != E_NOT_SUFFICIENT_BUFFER) {
            CheckHr(sized);
        }
        std::vector<DWRITE_HIT_TEST_METRICS> hits(count);
        if (count > 0) {
            CheckHr(layout->HitTestTextRange(start, length, 0, 0, hits.data(), count, &count));
        }
        for (UINT32 i = 0; i < count; ++i) {
            const DWRITE_HIT_TEST_METRICS& hit = hits[i];
            rects.push_back(D2D1_RECT_F{hit.left, hit.top, hit.left + hit.width, hit.top + hit.height});
        }
    }
    const D2D1_POINT_2F origin = TextOrigin(shape);
    for (D2D1_RECT_F& rect : rects) {
        // A selected line break shows as a little room at the line's end.
        rect.right = std::max(rect.right, rect.left + shape.textSize / 4.0f);
        rect = D2D1_RECT_F{origin.x + rect.left, origin.y + rect.top, origin.x + rect.right, origin.y + rect.bottom};
    }
    return rects;
}

int AnnotationRenderer::TextPositionAt(const Shape& shape, D2D1_POINT_2F point) const
{
    const D2D1_POINT_2F origin = TextOrigin(shape);
    if (gdiText != nullptr) {
        return std::clamp(gdiText->PositionAt(shape.text, shape.textSize, D2D1_POINT_2F{point.x - origin.x, point.y - origin.y}),
                          0, shape.text.length());
    }
    ComPtr<IDWriteTextLayout> layout = TextLayout(shape);
    BOOL trailing = FALSE, inside = FALSE;
    DWRITE_HIT_TEST_METRICS hit = {};
    const HRESULT tested = layout->HitTestPoint(point.x - origin.x, point.y - origin.y, &trailing, &inside, &hit);
    int position = 0;
    if (tested == E_NOTIMPL) {
        position = static_cast<int>(LayoutHitTest(layout.Get()).PositionAt(point.x - origin.x, point.y - origin.y));
    } else {
        CheckHr(tested);
        position = static_cast<int>(hit.textPosition + (trailing ? hit.length : 0));
    }
    return std::clamp(position, 0, shape.text.length());
}

void AnnotationRenderer::DrawText(ID2D1RenderTarget* target, ID2D1SolidColorBrush* brush, const Shape& shape) const
{
    if (shape.text.length() == 0) {
        return;
    }
    if (gdiText != nullptr) {
        gdiText->Draw(target, shape.text, shape.textSize, TextOrigin(shape), brush->GetColor());
        return;
    }
    target->DrawTextLayout(TextOrigin(shape), TextLayout(shape).Get(), brush, D2D1_DRAW_TEXT_OPTIONS_NONE);
}

void AnnotationRenderer::DrawStep(ID2D1RenderTarget* target, ID2D1SolidColorBrush* brush, const Shape& shape) const
{
    const float r = shape.StepRadius();
    const D2D1_POINT_2F centre = shape.points[0];
    target->FillEllipse(D2D1_ELLIPSE{centre, r, r}, brush);
    // White digits, or black ones on a white or yellow disc.
    const bool light = shape.color.r + shape.color.g + shape.color.b > 3 * 200 ||
                       (shape.color.r > 200 && shape.color.g > 200);
    brush->SetColor(light ? D2D1_COLOR_F{0, 0, 0, 1} : D2D1_COLOR_F{1, 1, 1, 1});
    wchar_t digits[16];
    const int count = wsprintfW(digits, L"%d", shape.number);
    if (gdiText != nullptr) {
        const wstring number(digits);
        const D2D1_SIZE_F extent = gdiText->Extent(number, r * 1.2f, true);
        gdiText->Draw(target, number, r * 1.2f, D2D1_POINT_2F{centre.x - extent.width / 2, centre.y - extent.height / 2},
                      brush->GetColor(), true);
        return;
    }
    ComPtr<IDWriteTextFormat> format;
    CheckHr(writeFactory->CreateTextFormat(family.c_str(), nullptr, DWRITE_FONT_WEIGHT_BOLD, DWRITE_FONT_STYLE_NORMAL,
                                           DWRITE_FONT_STRETCH_NORMAL, r * 1.2f, L"ja-jp", &format));
    CheckHr(format->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_CENTER));
    CheckHr(format->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_CENTER));
    target->DrawText(digits, static_cast<UINT32>(count), format.Get(),
                     D2D1_RECT_F{centre.x - r, centre.y - r, centre.x + r, centre.y + r}, brush);
}

IWICBitmap* AnnotationRenderer::Render(IWICBitmapSource* image, const Annotations& shapes) const
{
    CheckArg(image != nullptr);
    ComPtr<IWICImagingFactory> imaging;
    AttachNew(imaging, WIC::CreateImagingFactory());
    ComPtr<IWICFormatConverter> converter;
    AttachNew(converter, WIC::CreateFormatConverter(image, GUID_WICPixelFormat32bppPBGRA));
    ComPtr<IWICBitmap> bitmap;
    CheckHr(imaging->CreateBitmapFromSource(converter.Get(), WICBitmapCacheOnLoad, &bitmap));
    double dpiX = 96, dpiY = 96;
    if (SUCCEEDED(image->GetResolution(&dpiX, &dpiY)) && dpiX > 0 && dpiY > 0) {
        CheckHr(bitmap->SetResolution(dpiX, dpiY));
    }
    UINT width = 0, height = 0;
    CheckHr(bitmap->GetSize(&width, &height));
    const BitmapLock pixels(bitmap.Get(), nullptr, WICBitmapLockRead | WICBitmapLockWrite);
    ComposePart(pixels.Data(), static_cast<LONG>(pixels.Stride()),
                RECT{0, 0, static_cast<LONG>(width), static_cast<LONG>(height)}, shapes);
    return bitmap.Detach();
}

void AnnotationRenderer::ComposePart(BYTE* pixels, LONG stride, const RECT& part, const Annotations& shapes) const
{
    CheckArg(pixels != nullptr);
    // Only what the shapes paint is drawn, on a layer of its own that starts transparent (a
    // target over the image itself may start from a blank surface), then laid over the
    // image: pixels no shape touches keep their bytes exactly.
    RECT painted = {0, 0, 0, 0};
    for (int i = 0; i < shapes.Count(); ++i) {
        const ShapeKind kind = shapes.At(i).kind;
        if (kind == ShapeKind::Blackout || kind == ShapeKind::Mosaic) {
            continue;
        }
        const RECT bounds = shapes.At(i).PaintedBounds();
        UnionRect(&painted, &painted, &bounds);
    }
    RECT area;
    if (!IntersectRect(&area, &painted, &part)) {
        return;
    }
    // Where the system draws hard edges, the layer is drawn at twice the size and each pixel
    // takes the mean of its four samples, in tiles so that the layer stays small.
    const UINT scale = SoftEdges() ? 1 : 2;
    const LONG tile = scale == 1 ? LONG_MAX / 2 : 1024;
    for (LONG top = area.top; top < area.bottom; top += tile) {
        for (LONG left = area.left; left < area.right; left += tile) {
            const UINT tileWidth = static_cast<UINT>(std::min(tile, area.right - left));
            const UINT tileHeight = static_cast<UINT>(std::min(tile, area.bottom - top));
            DrawLayer(shapes, left, top, tileWidth * scale, tileHeight * scale, scale);
            const WICRect layerRect = {0, 0, static_cast<INT>(tileWidth * scale), static_cast<INT>(tileHeight * scale)};
            const BitmapLock over(layer.Get(), &layerRect, WICBitmapLockRead);
            BYTE* under = pixels + static_cast<ptrdiff_t>(top - part.top) * stride + (left - part.left) * 4;
            BlendOver(under, stride, over.Data(), over.Stride(), tileWidth, tileHeight, scale);
        }
    }
}

bool AnnotationRenderer::SoftEdges() const
{
    if (softEdges < 0) {
        LayerTarget(1, 1);
        softEdges = DrawsSoftEdges(factory.Get()) ? 1 : 0;
    }
    return softEdges == 1;
}

void AnnotationRenderer::DrawLayer(const Annotations& shapes, LONG left, LONG top, UINT width, UINT height,
                                   UINT scale) const
{
    ID2D1RenderTarget* target = LayerTarget(width, height);
    target->BeginDraw();
    target->SetTransform(D2D1::Matrix3x2F::Identity());
    target->PushAxisAlignedClip(D2D1_RECT_F{0, 0, static_cast<float>(width), static_cast<float>(height)},
                                D2D1_ANTIALIAS_MODE_ALIASED);
    target->Clear(D2D1_COLOR_F{0, 0, 0, 0});
    target->SetTransform(D2D1::Matrix3x2F::Translation(static_cast<float>(-left), static_cast<float>(-top)) *
                         D2D1::Matrix3x2F::Scale(static_cast<float>(scale), static_cast<float>(scale)));
    try {
        Draw(target, shapes);
    } catch (const Exception&) {
        target->PopAxisAlignedClip();
        target->EndDraw();
        throw;
    }
    target->PopAxisAlignedClip();
    const HRESULT drawn = target->EndDraw();
    if (FAILED(drawn)) {
        // A lost target is made again next time.
        layerTarget.Reset();
        layer.Reset();
        CheckHr(drawn);
    }
}
