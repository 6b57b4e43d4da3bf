#include "capture/ImageStore.h"

#include <wrl/client.h>
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <new>
#include <utility>

#include "foundation/Check.h"
#include "foundation/Decimal.h"
#include "framework/Monitor.h"
#include "framework/SizeConversion.h"
#include "imaging/BitmapGdiArea.h"
#include "imaging/ClipboardDib.h"
#include "imaging/ComAttach.h"
#include "imaging/ConvolutionKernels.h"
#include "imaging/Dib.h"
#include "imaging/Equalize.h"
#include "imaging/FrameLimit.h"
#include "imaging/GrayScale.h"
#include "imaging/InProcessDecoder.h"
#include "imaging/Mirror.h"
#include "imaging/Redaction.h"
#include "imaging/ScreenShot.h"
#include "imaging/Trimming.h"
#include "imaging/Turn.h"
#include "imaging/WIC.h"
#include "imaging/WorkingPixels.h"

using Microsoft::WRL::ComPtr;

namespace {

// Brings a pointer image to 32 bits per pixel (drawn 1 : 1) and gives every pixel the alpha
// byte, so that the raster operations below leave the target's alpha as it was: AND with
// 0xFF and XOR with 0x00.
void PrepareCursorImage(Dib& image, BYTE alpha)
{
    if (image.IsEmpty()) {
        return;
    }
    if (image.GetBitCount() != 32) {
        Dib wide;
        const LONG width = image.GetWidth();
        const LONG height = image.GetHeight();
        if (!wide.Create(width, height, 32)) {
            image.Destroy();
            return;
        }
        HDC dc = wide.BeginDraw();
        const bool drawn = image.StretchTo(dc, Rect(0, 0, width, height), Rect(0, 0, width, height), SRCCOPY);
        wide.EndDraw();
        GdiFlush();
        image.Destroy();
        if (!drawn || !image.CopyScaled(wide, 1.0)) {
            image.Destroy();
            return;
        }
    }
    // Nothing drawn through GDI may still be pending in the section's memory.
    GdiFlush();
    BYTE* bits = image.GetBits();
    const size_t bytes = size_t(image.GetStride()) * image.GetHeight();
    for (size_t i = 3; i < bytes; i += 4) {
        bits[i] = alpha;
    }
}

// The icon's two GDI bitmaps, deleted when the scope ends.
class IconBitmaps {
public:
    explicit IconBitmaps(const ICONINFO& info) : info(info) {}
    IconBitmaps(const IconBitmaps&) = delete;
    IconBitmaps& operator=(const IconBitmaps&) = delete;
    ~IconBitmaps()
    {
        if (info.hbmMask != nullptr) {
            DeleteObject(info.hbmMask);
        }
        if (info.hbmColor != nullptr) {
            DeleteObject(info.hbmColor);
        }
    }

private:
    ICONINFO info;
};

// Whether the system describes the pointer to this process.
bool HasPointerImage(HCURSOR pointer)
{
    ICONINFO info = {};
    if (pointer == nullptr || !GetIconInfo(pointer, &info)) {
        return false;
    }
    IconBitmaps owned(info);
    return true;
}

// A side scaled by the zoom factor, truncated, but never below one pixel: an image of one
// pixel's width stays one pixel wide at any zoom.
UINT ZoomedSide(UINT side, double factor)
{
    const UINT zoomed = static_cast<UINT>(side * factor);
    return zoomed == 0 ? 1 : zoomed;
}

}  // namespace

ImageStore::ImageStore() : outsideDecoder(&InProcessDecoder::shared) {}

ImageStore::~ImageStore()
{
    delete bitmap;
}

void ImageStore::Clear()
{
    delete bitmap;
    bitmap = nullptr;
    cursor = nullptr;
    shapes.Clear();
}

const AnnotationRenderer& ImageStore::Renderer()
{
    if (renderer == nullptr) {
        renderer.reset(CheckAlloc(new (std::nothrow) AnnotationRenderer));
    }
    return *renderer;
}

DocumentState ImageStore::Snapshot() const
{
    DocumentState state;
    if (bitmap != nullptr) {
        AttachNew(state.image, bitmap->QuerySource());
    }
    state.cursor = cursor;
    state.cursorPosition = cursorPosition;
    state.shapes = shapes;
    return state;
}

void ImageStore::Restore(const DocumentState& state)
{
    Clear();
    if (state.image != nullptr) {
        state.image->AddRef();
        Replace(state.image.Get());
    }
    cursor = bitmap != nullptr ? state.cursor : nullptr;
    cursorPosition = state.cursorPosition;
    shapes = state.shapes;
}

void ImageStore::Adopt(IWICBitmapSource* source)
{
    if (source == nullptr) {
        return;
    }
    bitmap = new (std::nothrow) WIC::BitmapSource(source);
    if (bitmap == nullptr) {
        source->Release();
    }
}

void ImageStore::Replace(IWICBitmapSource* result)
{
    Clear();
    Adopt(result);
    if (bitmap == nullptr) {
        throw Exception(ERROR_NOT_ENOUGH_MEMORY);
    }
}

bool ImageStore::Capture(int x, int y, int width, int height)
{
    Clear();
    if (width <= 0 || height <= 0) {
        return false;
    }
    POINT position = {0, 0};
    GetCursorPos(&position);
    cursorPosition = Point(position.x - x, position.y - y);
    // A hidden pointer is kept as whatever handle the system reports.
    CURSORINFO info = {};
    info.cbSize = sizeof info;
    GetCursorInfo(&info);
    cursor = info.hCursor;
    if (!HasPointerImage(cursor)) {
        // The system reports no pointer that this process can read (under Wine, the one that a
        // window of another program set): the standard arrow, shared and never destroyed,
        // still shows where the pointer was.
        cursor = LoadCursorW(nullptr, IDC_ARROW);
    }
    try {
        // The grab counts from the virtual screen's top-left corner; the fields carry x, y,
        // width and height.
        const Rect surface(x - GetSystemMetrics(SM_XVIRTUALSCREEN), y - GetSystemMetrics(SM_YVIRTUALSCREEN),
                           width, height);
        ScreenShot shot(true);
        Adopt(shot.Capture(surface));
    } catch (const Exception&) {
        // Reported by the result alone: the document stays empty.
    }
    if (bitmap == nullptr) {
        cursor = nullptr;
    }
    return bitmap != nullptr;
}

bool ImageStore::CaptureFromPicture(const BYTE* pixels, LONG stride, const Size& size, const Point& origin,
                                    const Rect& rect, const Point& pointer)
{
    Clear();
    if (rect.right <= rect.left || rect.bottom <= rect.top) {
        return false;
    }
    cursorPosition = Point(pointer.x - rect.left, pointer.y - rect.top);
    cursor = LoadCursorW(nullptr, IDC_ARROW);
    try {
        Rect part(rect.left - origin.x, rect.top - origin.y, rect.right - origin.x, rect.bottom - origin.y);
        ScreenShot shot(true);
        Adopt(shot.FromPicture(pixels, stride, size, part));
    } catch (const Exception&) {
        // Reported by the result alone: the document stays empty.
    }
    if (bitmap == nullptr) {
        cursor = nullptr;
    }
    return bitmap != nullptr;
}

bool ImageStore::CheckComposable(bool applyZoom, const Rect* crop, UINT* zoomedWidth, UINT* zoomedHeight) const
{
    CheckArg(zoomIndex >= 0 && zoomIndex < INT32(sizeof zoomFactors / sizeof zoomFactors[0]));
    const Size size = GetImageSize();
    const UINT width = UINT(size.cx), height = UINT(size.cy);
    if (crop != nullptr) {
        // The clipper takes a negative origin or a reversed rectangle without complaint and
        // then reports a size near 2^32, so the rectangle is checked here, where no
        // difference can overflow.
        CheckArg(crop->left >= 0 && crop->top >= 0 && int64_t(crop->right) > crop->left &&
                 int64_t(crop->bottom) > crop->top && int64_t(crop->right) <= int64_t(width) &&
                 int64_t(crop->bottom) <= int64_t(height));
    }
    const double factor = zoomFactors[zoomIndex];
    if (!applyZoom || factor == 1.0) {
        return false;
    }
    // An output the program could not write whole is refused before any pixel is read.
    *zoomedWidth = ZoomedSide(crop != nullptr ? UINT(crop->right - crop->left) : width, factor);
    *zoomedHeight = ZoomedSide(crop != nullptr ? UINT(crop->bottom - crop->top) : height, factor);
    if (!FitsFrameLimit(*zoomedWidth, *zoomedHeight, 32)) {
        throw Exception(ZoomedImageTooLarge);
    }
    return true;
}

IWICBitmapSource* ImageStore::Compose(bool applyZoom, const Rect* crop)
{
    if (bitmap == nullptr) {
        return nullptr;
    }
    UINT zoomedWidth = 0, zoomedHeight = 0;
    const bool zoom = CheckComposable(applyZoom, crop, &zoomedWidth, &zoomedHeight);
    ComPtr<IWICBitmapSource> result;
    AttachNew(result, bitmap->QuerySource());
    AttachNew(result, WithShapes(result.Get(), true));
    if (crop != nullptr) {
        const WICRect rect = {crop->left, crop->top, crop->right - crop->left, crop->bottom - crop->top};
        ComPtr<IWICBitmapSource> clipped;
        AttachNew(clipped, WIC::CreateClipper(result.Get(), rect));
        CheckArg(clipped != nullptr);
        result = clipped;
    }
    if (zoom) {
        ComPtr<IWICBitmapSource> scaled;
        AttachNew(scaled, WIC::CreateScaler(result.Get(), zoomedWidth, zoomedHeight));
        CheckArg(scaled != nullptr);
        result = scaled;
    }
    return result.Detach();
}

void ImageStore::DrawCursor(IWICBitmap* target)
{
    if (!showCursor || cursor == nullptr) {
        return;
    }
    CheckArg(target != nullptr);
    target->AddRef();
    const WIC::BitmapSource held(target);
    const LONG width = static_cast<LONG>(held.GetWidth());
    const LONG height = static_cast<LONG>(held.GetHeight());
    CheckArg(held.GetBitsPerPixel() == 32);

    ICONINFO info = {};
    if (!GetIconInfo(cursor, &info)) {
        return;
    }
    IconBitmaps owned(info);
    Dib mask, colour;
    mask.CreateFromBitmap(info.hbmMask);
    if (info.hbmColor != nullptr) {
        colour.CreateFromBitmap(info.hbmColor);
    }
    if (colour.IsEmpty() && !mask.IsEmpty()) {
        // A monochrome pointer: the AND mask above, the XOR mask below, in one bitmap.
        const LONG half = mask.GetHeight() / 2;
        colour.CopyRectScaled(mask, 1.0, Rect(0, half, mask.GetWidth(), half));
        mask.CopyRectScaled(mask, 1.0, Rect(0, 0, mask.GetWidth(), half));
    }
    PrepareCursorImage(mask, 0xFF);
    PrepareCursorImage(colour, 0x00);
    if (mask.IsEmpty() || colour.IsEmpty()) {
        return;
    }
    const LONG x = cursorPosition.x - static_cast<LONG>(info.xHotspot);
    const LONG y = cursorPosition.y - static_cast<LONG>(info.yHotspot);
    // GDI draws only where the pointer lies: the part of the image under it, in 64 bits since
    // the position may lie far outside the image.
    const LONGLONG right = LONGLONG(x) + std::max(mask.GetWidth(), colour.GetWidth());
    const LONGLONG bottom = LONGLONG(y) + std::max(mask.GetHeight(), colour.GetHeight());
    const Rect under(std::max(x, LONG(0)), std::max(y, LONG(0)), LONG(std::min(right, LONGLONG(width))),
                     LONG(std::min(bottom, LONGLONG(height))));
    if (under.left >= under.right || under.top >= under.bottom) {
        return;
    }
    BitmapGdiArea area(target, under);
    mask.StretchTo(area.dc, Rect(x, y, mask.GetWidth(), mask.GetHeight()),
                   Rect(0, 0, mask.GetWidth(), mask.GetHeight()), SRCAND);
    colour.StretchTo(area.dc, Rect(x, y, colour.GetWidth(), colour.GetHeight()),
                     Rect(0, 0, colour.GetWidth(), colour.GetHeight()), SRCINVERT);
    area.Commit();
}

void ImageStore::FlattenCursor()
{
    IWICBitmapSource* result = Compose(false, nullptr);
    Replace(result);
}

IWICBitmapSource* ImageStore::ComposeUnderDrawings()
{
    if (bitmap == nullptr) {
        return nullptr;
    }
    ComPtr<IWICBitmapSource> source;
    AttachNew(source, bitmap->QuerySource());
    return WithShapes(source.Get(), true, false);
}

IWICBitmapSource* ImageStore::WithShapes(IWICBitmapSource* image, bool withCursor, bool withDrawings)
{
    ComPtr<IWICBitmapSource> result(image);
    const bool drawsCursor = withCursor && showCursor && cursor != nullptr;
    if (drawsCursor || shapes.HasRedactions()) {
        // The stored image is never written: redactions and the pointer go into a copy.
        // Without them the stored image itself is handed out, for reading only, and no copy
        // of the whole image is made.
        WICPixelFormatGUID format = {};
        CheckHr(result->GetPixelFormat(&format));
        if (!IsEqualGUID(format, GUID_WICPixelFormat32bppPBGRA) && !IsEqualGUID(format, GUID_WICPixelFormat32bppBGRA)) {
            ComPtr<IWICFormatConverter> converted;
            AttachNew(converted, WIC::CreateFormatConverter(result.Get(), GUID_WICPixelFormat32bppPBGRA));
            CheckArg(converted != nullptr);
            result = converted;
        }
        ComPtr<IWICBitmap> copy;
        AttachNew(copy, WIC::CreateBitmapCopy(result.Get()));
        CheckArg(copy != nullptr);
        // Redactions first, on the image's own pixels: nothing they hide reaches the pointer,
        // the drawing or a scaler.
        Redaction::Apply(copy.Get(), shapes.Redactions());
        if (drawsCursor) {
            DrawCursor(copy.Get());
        }
        result = copy;
    }
    if (withDrawings && shapes.HasDrawings()) {
        // Over the pointer, before any crop or zoom: an output at 100 % holds what the view
        // shows, and a part copied holds the shapes that cross into it.
        ComPtr<IWICBitmap> drawn;
        AttachNew(drawn, Renderer().Render(result.Get(), shapes));
        result = drawn;
    }
    return result.Detach();
}

void ImageStore::FlattenShapes()
{
    if (bitmap == nullptr || shapes.IsEmpty()) {
        return;
    }
    ComPtr<IWICBitmapSource> source;
    AttachNew(source, bitmap->QuerySource());
    IWICBitmapSource* drawn = WithShapes(source.Get(), false);
    // The pointer stays apart, as it was.
    const HCURSOR keptCursor = cursor;
    Replace(drawn);
    cursor = keptCursor;
}

void ImageStore::ApplyConverter(BitmapSourceConvert::BitmapSourceConverter& converter)
{
    // A shown pointer becomes part of the pixels the effect changes.
    FlattenCursor();
    ComPtr<IWICBitmapSource> source;
    AttachNew(source, bitmap->QuerySource());
    CheckArg(source != nullptr);
    Replace(converter.Convert(source.Get()));
}

void ImageStore::FlipHorizontal()
{
    Mirror mirror(false);
    BitmapSourceConvert::Transform converter(&mirror, false);
    ApplyConverter(converter);
}

void ImageStore::FlipVertical()
{
    Mirror mirror(true);
    BitmapSourceConvert::Transform converter(&mirror, false);
    ApplyConverter(converter);
}

void ImageStore::RotateRight()
{
    Turn turn(1);
    BitmapSourceConvert::Transform converter(&turn, false);
    ApplyConverter(converter);
}

void ImageStore::RotateLeft()
{
    Turn turn(0);
    BitmapSourceConvert::Transform converter(&turn, false);
    ApplyConverter(converter);
}

void ImageStore::Sharpen()
{
    Sharp sharp;
    BitmapSourceConvert::ConvolutionFilter converter(&sharp, false, 1);
    ApplyConverter(converter);
}

void ImageStore::Soften()
{
    Soft soft;
    BitmapSourceConvert::ConvolutionFilter converter(&soft, false, 1);
    ApplyConverter(converter);
}

void ImageStore::MakeGrayScale()
{
    GrayScale gray(false);
    BitmapSourceConvert::ColorFilter converter(&gray, false);
    ApplyConverter(converter);
}

void ImageStore::EqualizeColors()
{
    Equalize equalize;
    BitmapSourceConvert::PixelFilter converter(&equalize, false);
    ApplyConverter(converter);
}

void ImageStore::Crop(const Rect& rect)
{
    if (bitmap == nullptr) {
        throw Exception(ERROR_INVALID_FUNCTION);
    }
    const Size size = GetImageSize();
    CheckArg(rect.left >= 0 && rect.top >= 0 && rect.right > rect.left && rect.bottom > rect.top &&
             rect.right <= size.cx && rect.bottom <= size.cy);
    ComPtr<IWICBitmapSource> source;
    AttachNew(source, bitmap->QuerySource());
    ComPtr<IWICBitmapClipper> clipped;
    AttachNew(clipped, WIC::CreateClipper(source.Get(), WICRect{rect.left, rect.top, rect.right - rect.left,
                                                                rect.bottom - rect.top}));
    CheckArg(clipped != nullptr);
    // A copy of its own, so that the cut-away pixels are not kept alive by the clipper.
    IWICBitmapSource* cut = WIC::CreateBitmapCopy(clipped.Get());
    const HCURSOR keptCursor = cursor;
    const Point keptPosition = cursorPosition;
    Annotations moved = shapes;
    moved.MoveAll(static_cast<float>(-rect.left), static_cast<float>(-rect.top));
    Replace(cut);
    cursor = keptCursor;
    cursorPosition = Point(keptPosition.x - rect.left, keptPosition.y - rect.top);
    shapes = moved;
}

void ImageStore::Trim(bool useBottomRight)
{
    if (bitmap == nullptr) {
        throw Exception(ERROR_INVALID_FUNCTION);
    }
    // Measured on the stored pixels with the shapes drawn in, without the pointer, where they
    // lie when they are in the working format already (a copy otherwise).
    FlattenShapes();
    ComPtr<IWICBitmapSource> source;
    AttachNew(source, bitmap->QuerySource());
    Trimming trimming;
    UINT left = 0, top = 0, right = 0, bottom = 0, lockedWidth = 0;
    bool measured = false;
    {
        const WorkingPixels pixels(source.Get());
        const UINT32* colours = reinterpret_cast<const UINT32*>(pixels.data);
        const UINT32 reference = useBottomRight ? colours[size_t(pixels.height) * pixels.width - 1] : colours[0];
        measured = FindUniformBorders(pixels.data, pixels.width, pixels.height, reference, &left, &top, &right, &bottom);
        lockedWidth = pixels.width;
    }
    source.Reset();
    if (!measured || left >= lockedWidth) {
        return;  // one colour throughout: nothing to cut, and the pointer stays apart
    }
    trimming.left = left;
    trimming.top = top;
    trimming.right = right;
    trimming.bottom = bottom;
    BitmapSourceConvert::Transform converter(&trimming, false);
    ApplyConverter(converter);
}

namespace {

// The document as it was at a copy, composed only when the clipboard first needs its image:
// the image itself is shared (a stored image is never written), the pointer and the shapes
// are copies.
class CopiedDocument : public ClipboardImage {
public:
    explicit CopiedDocument(const Rect* crop) : cropped(crop != nullptr), crop(crop != nullptr ? *crop : Rect()) {}
    IWICBitmapSource* Make() override
    {
        IWICBitmapSource* image = document.Compose(true, cropped ? &crop : nullptr);
        if (image == nullptr) {
            throw Exception(ERROR_NOT_ENOUGH_MEMORY);
        }
        return image;
    }

    ImageStore document;

private:
    bool cropped;
    Rect crop;
};

}  // namespace

void ImageStore::CopyToClipboard(ClipboardRenderer* clipboard, const Rect* crop)
{
    if (bitmap == nullptr) {
        throw Exception(ERROR_NOT_ENOUGH_MEMORY);
    }
    if (clipboard != nullptr) {
        // What Compose would refuse is refused now, before the clipboard is emptied; the
        // drawing waits until a program asks for the image.
        UINT zoomedWidth = 0, zoomedHeight = 0;
        CheckComposable(true, crop, &zoomedWidth, &zoomedHeight);
        std::unique_ptr<CopiedDocument> copy(CheckAlloc(new (std::nothrow) CopiedDocument(crop)));
        copy->document.Restore(Snapshot());
        copy->document.showCursor = showCursor;
        copy->document.zoomIndex = zoomIndex;
        std::copy(std::begin(zoomFactors), std::end(zoomFactors), std::begin(copy->document.zoomFactors));
        if (shapes.HasDrawings()) {
            // One drawing for the document and its copies: its surface is costly to make, and
            // is made once, at the first drawing.
            Renderer();
        }
        copy->document.ShareDrawing(renderer);
        clipboard->Put(std::move(copy));
        return;
    }
    ComPtr<IWICBitmapSource> result;
    AttachNew(result, Compose(true, crop));
    if (result == nullptr) {
        throw Exception(ERROR_NOT_ENOUGH_MEMORY);
    }
    PutImageOnClipboard(result.Get());
}

wstring ImageStore::PasteFromClipboard(HWND owner)
{
    // Read before the document is touched: a busy clipboard or data that does not decode
    // leaves the image as it was. The first format listed decides, in the order of
    // ReadClipboardPng, ReadClipboardDib and ReadClipboardFile.
    ComPtr<IStream> png;
    AttachNew(png, ReadClipboardPng(owner));
    if (png != nullptr) {
        // Another program's file: decoded whole by the outside decoder, like an opened one.
        HGLOBAL memory = nullptr;
        CheckHr(GetHGlobalFromStream(png.Get(), &memory));
        STATSTG stat = {};
        CheckHr(png->Stat(&stat, STATFLAG_NONAME));
        ComPtr<IWICBitmap> copy;
        {
            const BYTE* bytes = static_cast<const BYTE*>(GlobalLock(memory));
            CheckArg(bytes != nullptr);
            try {
                AttachNew(copy, outsideDecoder->DecodeBytes(bytes, static_cast<size_t>(stat.cbSize.QuadPart)));
            } catch (...) {
                GlobalUnlock(memory);
                throw;
            }
            GlobalUnlock(memory);
        }
        Clear();
        Adopt(copy.Detach());
        return wstring();
    }
    ComPtr<IWICBitmapSource> pasted;
    AttachNew(pasted, DecodeClipboardDib(owner));
    if (pasted != nullptr) {
        CheckFrameSize(pasted.Get());
        Clear();
        Adopt(pasted.Detach());
        return wstring();
    }
    const wstring file = ReadClipboardFile(owner);
    if (!file.isEmpty()) {
        LoadFile(file);
        return file;
    }
    Clear();  // no image on the clipboard: the document is empty
    return wstring();
}

void ImageStore::LoadFile(const wstring& path)
{
    // Decoded whole, now, before the document is touched: a damaged or oversized file fails
    // here and leaves the image as it was, instead of failing at every later save, copy or
    // effect; and the document no longer depends on the decoder or the file.
    ComPtr<IWICBitmap> copy;
    AttachNew(copy, outsideDecoder->DecodeFile(path));
    CheckArg(copy != nullptr);
    Clear();
    Adopt(copy.Detach());
}

void ImageStore::SaveFile(const wstring& path, const GUID& container)
{
    const WIC::BitmapSource result(Compose(true, nullptr));
    if (result.IsEmpty()) {
        throw Exception(ERROR_NOT_ENOUGH_MEMORY);
    }
    WIC::EncodeImage(container, result, path);
}

IStream* ImageStore::EncodeForPrint(const GUID& container, XPS_RECT* out)
{
    CheckArg(out != nullptr);
    const WIC::BitmapSource result(Compose(false, nullptr));
    if (result.IsEmpty()) {
        throw Exception(ERROR_NOT_ENOUGH_MEMORY);
    }
    const SizeF pixels(static_cast<FLOAT>(result.GetWidth()), static_cast<FLOAT>(result.GetHeight()));
    const SizeF size = PixelsTo96Dpi(GetResolution(), pixels);
    IStream* stream = WIC::EncodeToMemory(container, result);
    out->x = 0.0f;
    out->y = 0.0f;
    out->width = size.width;
    out->height = size.height;
    return stream;
}

SizeF ImageStore::GetResolution() const
{
    if (bitmap != nullptr) {
        const double x = bitmap->GetDpiX();
        const double y = bitmap->GetDpiY();
        if (x > 0.0 && y > 0.0) {
            return SizeF(static_cast<FLOAT>(x), static_cast<FLOAT>(y));
        }
    }
    return PrimaryRawDpi();
}

wstring ImageStore::GetResolutionText() const
{
    wstring text;
    const Decimal x(bitmap != nullptr ? bitmap->GetDpiX() : 0.0);
    const Decimal y(bitmap != nullptr ? bitmap->GetDpiY() : 0.0);
    const Decimal zero(0);
    if (Decimal::Compare(x, zero) != VARCMP_GT || Decimal::Compare(y, zero) != VARCMP_GT) {
        return text;
    }
    text = x.FormatFixed(0);
    if (Decimal::Compare(x, y) != VARCMP_EQ) {
        text += L" x ";
        text += y.FormatFixed(0);
    }
    text += L" dpi";
    return text;
}

Size ImageStore::GetImageSize() const
{
    if (bitmap == nullptr) {
        return Size();
    }
    return Size(static_cast<LONG>(bitmap->GetWidth()), static_cast<LONG>(bitmap->GetHeight()));
}
