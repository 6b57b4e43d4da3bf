#pragma once
#include <windows.h>
#include <d2d1.h>
#include <dwrite.h>
#include <wincodec.h>
#include <wrl/client.h>
#include <memory>
#include <vector>
#include "capture/Annotations.h"
#include "capture/GdiText.h"

// The one drawing of the shapes, anti-aliased, for the view and for every output alike, so
// that an output at 100 % holds what the view shows. Holds its DirectWrite factory and the
// face its texts are drawn in: the user-interface face where it is installed, else one that is
// and has Japanese glyphs (a text format of a missing family is made without error and then
// draws nothing). Where DirectWrite cannot be had, texts are measured and drawn through GDI
// instead (GdiText). Failures raise Exception.
class AnnotationRenderer {
public:
    // How texts are drawn: by DirectWrite where it can be had, or always through GDI.
    enum class Texts { Best, ThroughGdi };
    explicit AnnotationRenderer(Texts texts = Texts::Best);
    ~AnnotationRenderer();
    AnnotationRenderer(const AnnotationRenderer&) = delete;
    AnnotationRenderer& operator=(const AnnotationRenderer&) = delete;

    // Draws the shapes onto target, between its BeginDraw and EndDraw; the target's transform
    // maps image pixels onto it.
    void Draw(ID2D1RenderTarget* target, const Annotations& shapes) const;
    // A new 32bppPBGRA bitmap: image with the shapes drawn over it, at image's resolution.
    IWICBitmap* Render(IWICBitmapSource* image, const Annotations& shapes) const;
    // Draws the shapes over the image's pixels within part (image pixels), held at pixels in
    // premultiplied BGRA with rows stride bytes apart: each pixel ends as the same pixel of
    // Render's result, wherever the part lies.
    void ComposePart(BYTE* pixels, LONG stride, const RECT& part, const Annotations& shapes) const;
    // Whether targets here draw soft edges themselves (asked once); where they do not, each
    // pixel of Render's result is the mean of four samples drawn at twice the size.
    bool SoftEdges() const;

    // The family texts are drawn in.
    const wstring& FamilyName() const { return family; }
    // Whether texts go through GDI.
    bool DrawsTextsThroughGdi() const { return gdiText != nullptr; }

    // A text shape's layout, in image pixels: the size its box needs from its top-left
    // corner (one line's height when it is empty), the caret before text position `position`,
    // the boxes that show a selected range, and the position nearest a point.
    D2D1_SIZE_F TextExtent(const Shape& shape) const;
    D2D1_RECT_F CaretRect(const Shape& shape, int position) const;
    std::vector<D2D1_RECT_F> RangeRects(const Shape& shape, int from, int to) const;
    int TextPositionAt(const Shape& shape, D2D1_POINT_2F point) const;

private:
    void DrawShape(ID2D1RenderTarget* target, ID2D1SolidColorBrush* brush, const Shape& shape) const;
    void DrawText(ID2D1RenderTarget* target, ID2D1SolidColorBrush* brush, const Shape& shape) const;
    void DrawMarker(ID2D1RenderTarget* target, const Shape& shape) const;
    Microsoft::WRL::ComPtr<IDWriteTextLayout> TextLayout(const Shape& shape) const;
    static float TextMargin(const Shape& shape);
    static D2D1_POINT_2F TextOrigin(const Shape& shape);
    void DrawStep(ID2D1RenderTarget* target, ID2D1SolidColorBrush* brush, const Shape& shape) const;

    // The transparent layer the shapes are drawn on before they are laid over the image, kept
    // from one drawing to the next (making a target costs far more than drawing on one).
    ID2D1RenderTarget* LayerTarget(UINT width, UINT height) const;
    // Draws the shapes on the layer's top left width x height pixels: the image from (left,
    // top) on, at scale layer pixels an image pixel.
    void DrawLayer(const Annotations& shapes, LONG left, LONG top, UINT width, UINT height, UINT scale) const;

    IDWriteFactory* writeFactory = nullptr;
    std::unique_ptr<GdiText> gdiText;
    mutable Microsoft::WRL::ComPtr<ID2D1Factory> factory;
    mutable Microsoft::WRL::ComPtr<IWICBitmap> layer;
    mutable Microsoft::WRL::ComPtr<ID2D1RenderTarget> layerTarget;
    mutable UINT layerWidth = 0;
    mutable UINT layerHeight = 0;
    mutable int softEdges = -1;
    wstring family;
};
