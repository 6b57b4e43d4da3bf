#pragma once
#include <windows.h>
#include <wincodec.h>
#include <xpsobjectmodel.h>

#include <memory>
#include "capture/AnnotationRenderer.h"
#include "capture/Annotations.h"
#include "capture/History.h"
#include "foundation/wstring.h"
#include "framework/Geometry.h"
#include "imaging/BitmapSourceConvert.h"
#include "imaging/ClipboardRenderer.h"
#include "imaging/ImageDecoder.h"
#include "imaging/WicBitmapSource.h"

// The document: the one image that was captured, pasted or opened, with the mouse pointer of
// the last capture and the user's shapes kept beside it. The pointer (while showCursor is on)
// and then the shapes are drawn into every image handed out, and become part of the pixels
// only when an effect runs. Every image
// handed out is a new reference owned by the caller. Failures raise Exception.
class ImageStore {
public:
    ImageStore();
    ImageStore(const ImageStore&) = delete;
    ImageStore& operator=(const ImageStore&) = delete;
    virtual ~ImageStore();

    // Grabs the rectangle of the virtual screen (physical pixels) and the pointer. The
    // document is empty afterwards unless this returns true; an empty rectangle or a failed
    // grab gives false.
    bool Capture(int x, int y, int width, int height);
    // The same from a picture of the screen taken earlier (top-down 32-bit rows, stride bytes
    // apart, size large, its first pixel at the virtual-screen point origin): the rectangle
    // (virtual-screen pixels, right and bottom exclusive) as a grab then would have given it,
    // with the standard arrow at pointer (virtual-screen pixels) as the pointer.
    bool CaptureFromPicture(const BYTE* pixels, LONG stride, const Size& size, const Point& origin,
                            const Rect& rect, const Point& pointer);

    // The image as shown, saved, copied or printed: with the pointer and the shapes drawn in
    // (into a copy), cut to crop (image pixels, right and bottom exclusive) and, with applyZoom, scaled by the
    // current zoom factor, each side at least one pixel. Without a pointer to draw the result
    // reads the stored image itself: it is for reading only. Null for an empty document. A crop
    // with a negative origin, without width or height, or leaving the image raises 87; with
    // applyZoom, a zoomed size over the frame limit raises ZoomedImageTooLarge before any
    // pixel is read.
    IWICBitmapSource* Compose(bool applyZoom, const Rect* crop);
    // The image as a view that draws the shapes itself shows it under them: with the
    // redactions applied and the pointer drawn, unzoomed; the stored image itself when there is
    // neither. Null for an empty document.
    IWICBitmapSource* ComposeUnderDrawings();
    // Draws the captured pointer into target (32bppPBGRA) when showCursor is on and a capture
    // left one; colour bytes only, alpha untouched.
    void DrawCursor(IWICBitmap* target);
    // The composed, unzoomed image becomes the stored one; the pointer is forgotten and the
    // shapes are emptied. Exception 8 for an empty document.
    void FlattenCursor();
    // Flattens, then replaces the image by the converter's result.
    void ApplyConverter(BitmapSourceConvert::BitmapSourceConverter& converter);

    void FlipHorizontal();
    void FlipVertical();
    void RotateRight();
    void RotateLeft();
    void Sharpen();
    void Soften();
    void MakeGrayScale();
    void EqualizeColors();
    // Cuts the image to rect (image pixels, inside the image); the shapes and the pointer
    // move with it. 87 for a rectangle that does not lie inside the image.
    void Crop(const Rect& rect);
    // Removes the uniform margins in the colour of the top-left (or bottom-right) pixel,
    // measured with the shapes drawn in but without the pointer; an image of that one colour
    // stays as it is (its shapes then drawn in).
    void Trim(bool useBottomRight);

    // The composed, cropped and zoomed image as a CF_DIB and, beside it, as a PNG file under
    // the registered format "PNG": through the clipboard's renderer, which lists both and
    // makes them only when asked for, from the document as it is now (composed then); without
    // one (no window to answer later) both at once, with no owner. An empty document raises 8,
    // a crop or zoom that Compose refuses raises as it does, before the clipboard is touched.
    void CopyToClipboard(ClipboardRenderer* clipboard, const Rect* crop);
    // The clipboard's image becomes the document: its "PNG", else its CF_DIBV5 or CF_DIB,
    // else the first file of a copied file list, opened as LoadFile opens it (its path is
    // returned; an empty text otherwise). None leaves the document empty. A clipboard that
    // stays busy, data that does not decode or an image over the frame limit raises and
    // leaves the document as it was.
    wstring PasteFromClipboard(HWND owner);
    // Frame 0 of the file, decoded whole by the outside decoder, becomes the document; the file
    // is not kept open. A file that cannot be read or decoded, or an image over the frame
    // limit, raises and leaves the document as it was.
    void LoadFile(const wstring& path);
    // The composed, zoomed image, written as 24-bit BGR in the container format.
    void SaveFile(const wstring& path, const GUID& container);
    // The composed, unzoomed image encoded into a new memory stream; out gets its size in
    // 1/96 inch at the image's resolution, at (0, 0).
    IStream* EncodeForPrint(const GUID& container, XPS_RECT* out);

    // The image's resolution in dpi, or the primary monitor's when the image has none (or
    // there is no image).
    SizeF GetResolution() const;
    // "96 dpi", "96 x 120 dpi", or empty for an empty document.
    wstring GetResolutionText() const;
    // The stored image's width and height in pixels; 0 x 0 when empty.
    Size GetImageSize() const;

    void Clear();
    bool IsEmpty() const { return bitmap == nullptr; }

    // The whole document as the history keeps it: the image shared, not copied (an image is
    // never written once stored), the pointer and the shapes.
    DocumentState Snapshot() const;
    void Restore(const DocumentState& state);

    // Over the image, bottom first, in image pixels.
    Annotations shapes;
    // What decodes the files and data that come from outside the program; not owned, and it
    // must outlive the document. In-process (InProcessDecoder) unless the program gives
    // another, such as a worker process.
    void SetOutsideDecoder(IImageDecoder& decoder) { outsideDecoder = &decoder; }
    IImageDecoder& OutsideDecoder() const { return *outsideDecoder; }
    // Documents that follow one another share one drawing of their shapes, whose surface is
    // costly to make.
    void ShareDrawing(const std::shared_ptr<AnnotationRenderer>& drawing) { renderer = drawing; }

    bool showCursor = false;
    INT32 zoomIndex = 8;
    double zoomFactors[15] = {0.5, 0.6, 0.7, 0.75, 0.8, 0.85, 0.9, 0.95, 1.0,
                              1.1, 1.2, 1.5, 2.0, 3.0, 4.0};

private:
    // The checks of Compose, made before any pixel is read; whether the zoom applies, and then
    // the zoomed size.
    bool CheckComposable(bool applyZoom, const Rect* crop, UINT* zoomedWidth, UINT* zoomedHeight) const;
    // Takes over the caller's reference as the new image; released again if the wrapper
    // cannot be allocated.
    void Adopt(IWICBitmapSource* source);
    // A new reference: image with the redactions applied, the pointer drawn (withCursor, when
    // shown) and the other shapes drawn over them; image itself when there is nothing to add.
    IWICBitmapSource* WithShapes(IWICBitmapSource* image, bool withCursor, bool withDrawings = true);
    // The shapes drawn into the stored image and emptied; the pointer stays apart.
    void FlattenShapes();
    // Replaces the image by a converter's or the composer's result; Exception 8 when there
    // is none.
    void Replace(IWICBitmapSource* result);

    // The shapes drawn into the image: made at the first drawing unless one was given.
    const AnnotationRenderer& Renderer();

    WIC::BitmapSource* bitmap = nullptr;
    std::shared_ptr<AnnotationRenderer> renderer;
    IImageDecoder* outsideDecoder;
    // The system's shared handle of the pointer at the last capture; never destroyed here.
    HCURSOR cursor = nullptr;
    // The pointer's position relative to the captured rectangle's top-left corner.
    Point cursorPosition;
};
