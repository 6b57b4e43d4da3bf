#include "imaging/ImageListGenerator.h"

#include <new>

#include "foundation/Check.h"
#include "imaging/ColorValue.h"
#include "imaging/Dib.h"
#include "imaging/DibConvert.h"
#include "imaging/GrayScale.h"

namespace {

const UINT StripResourceId = 201;
const DWORD BlackKey = 0x000000;

// Turns a false result into an exception for the last system error as it stands at this point.
void Check(bool succeeded)
{
    if (!succeeded) {
        ThrowLastError();
    }
}

// Grey average of every colour, then lighter by 32; in an icon black stays black (it is the
// transparent background).
void MakeDisabled(Dib& disabled, const Dib& source, bool keepBlack)
{
    // Works on a copy at full size, because the caller still needs the source for the normal list.
    Check(disabled.CopyScaled(source, 1.0));
    GrayScale grey(true);
    DibConvert::ColorFilter greying(&grey, false);
    Check(greying.Convert(disabled));
    // Runs after the greying, so a grey of 100 becomes 132. The key is compared with greyed
    // pixels: a nearly black (1, 1, 0) averages to 0 and counts as black too.
    ColorValue lighter(keepBlack ? ColorValue::AddExceptKey : ColorValue::AddToAll, 32, 32, 32, BlackKey);
    DibConvert::ColorFilter lightening(&lighter, false);
    Check(lightening.Convert(disabled));
}

// Deletes a GDI object when the scope ends.
class GdiObject {
public:
    explicit GdiObject(HGDIOBJ object) : object(object) {}
    ~GdiObject()
    {
        if (object) {
            DeleteObject(object);
        }
    }
    GdiObject(const GdiObject&) = delete;
    GdiObject& operator=(const GdiObject&) = delete;
    HGDIOBJ object;
};

// Icons must be freed with DestroyIcon, not DeleteObject, hence a holder of their own.
class IconHandle {
public:
    explicit IconHandle(HICON icon) : icon(icon) {}
    ~IconHandle()
    {
        if (icon) {
            DestroyIcon(icon);
        }
    }
    IconHandle(const IconHandle&) = delete;
    IconHandle& operator=(const IconHandle&) = delete;
    HICON icon;
};

}  // namespace

void ImageListGenerator::Add(Element* element)
{
    CheckAlloc(element);
    if (!elements.add(element)) {
        ThrowLastError();
    }
}

void ImageListGenerator::AddBitmapStrip(HMODULE module, const IntArray& indices)
{
    AddBitmapStrip(module, StripResourceId, indices);
}

void ImageListGenerator::AddBitmapStrip(HMODULE module, UINT resourceId, const IntArray& indices)
{
    CheckArg(indices.count() > 0);
    Element* element = CheckAlloc(new (std::nothrow) Element);
    element->module = module;
    element->resourceId = resourceId;
    element->kind = BitmapStrip;
    try {
        element->indices.addAll(indices);
    } catch (...) {
        delete element;
        throw;
    }
    Add(element);
}

void ImageListGenerator::AddIcon(HMODULE module, UINT iconId)
{
    // With no fallback module, an icon that cannot be loaded makes Generate fail.
    AddIcon(module, iconId, nullptr, 0);
}

void ImageListGenerator::AddIcon(HMODULE module, UINT iconId, HMODULE fallbackModule, UINT fallbackId)
{
    Element* element = CheckAlloc(new (std::nothrow) Element);
    element->module = module;
    element->resourceId = iconId;
    element->kind = Icon;
    element->fallbackModule = fallbackModule;
    element->fallbackId = fallbackId;
    Add(element);
}

void ImageListGenerator::Generate(ImageList& normal, ImageList& disabled)
{
    // One list passed twice would lose its first creation to the second and mix normal with grey
    // images.
    CheckArg(&normal != &disabled);
    normal.Destroy();
    disabled.Destroy();
    try {
        // The mask is needed because the images are added with a transparent colour.
        const UINT flags = ILC_COLOR32 | ILC_MASK;
        if (!normal.Create(size, size, flags, 8, 4) || !disabled.Create(size, size, flags, 8, 4)) {
            throw Exception(ERROR_NOT_ENOUGH_MEMORY);
        }
        for (int i = 0; i < elements.count(); ++i) {
            const Element& element = *elements.get(i);
            const int normalBefore = normal.GetImageCount();
            const int disabledBefore = disabled.GetImageCount();
            if (element.kind == BitmapStrip) {
                AddStripImages(element, normal, disabled);
            } else {
                AddIconImages(element, normal, disabled);
            }
            // With 5 images before a strip of 3 indices, each list must hold at least 8
            // afterwards. A shortfall would shift the index of every later button, so it ends the
            // whole build.
            const int expected = element.kind == BitmapStrip ? element.indices.count() : 1;
            if (normal.GetImageCount() - normalBefore < expected ||
                disabled.GetImageCount() - disabledBefore < expected) {
                throw Exception(ERROR_NOT_ENOUGH_MEMORY);
            }
        }
    } catch (...) {
        normal.Destroy();
        disabled.Destroy();
        throw;
    }
}

void ImageListGenerator::AddStripImages(const Element& element, ImageList& normal, ImageList& disabled)
{
    HRSRC found = FindResourceW(element.module, MAKEINTRESOURCEW(element.resourceId), RT_BITMAP);
    Check(found != nullptr);
    HGLOBAL loaded = LoadResource(element.module, found);
    Check(loaded != nullptr);
    // Points straight at the module's resource data, which needs no unlocking or freeing. A bitmap
    // resource starts at its info header, without the file header of a .bmp file.
    const BITMAPINFO* packed = static_cast<const BITMAPINFO*>(LockResource(loaded));
    Check(packed != nullptr);
    Dib source;
    Check(source.CreateFromPacked(packed));
    Dib grey;
    // The whole strip is greyed once, before the loop, rather than once per frame.
    MakeDisabled(grey, source, false);
    for (int i = 0; i < element.indices.count(); ++i) {
        // Frames lie side by side: at size 16, index 3 starts at x = 48. A repeated index adds the
        // frame again.
        const int x = size * element.indices.get(i);
        AddSquare(normal, source, x);
        AddSquare(disabled, grey, x);
    }
}

void ImageListGenerator::AddIconImages(const Element& element, ImageList& normal, ImageList& disabled)
{
    HICON icon = nullptr;
    // A null module is skipped because LoadImageW would then look among the system's own images
    // instead of failing.
    if (element.module != nullptr) {
        icon = static_cast<HICON>(LoadImageW(element.module, MAKEINTRESOURCEW(element.resourceId), IMAGE_ICON,
                                             size, size, LR_DEFAULTCOLOR));
    }
    if (icon == nullptr && element.fallbackModule != nullptr) {
        icon = static_cast<HICON>(LoadImageW(element.fallbackModule, MAKEINTRESOURCEW(element.fallbackId),
                                             IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
    }
    // With neither module given no load was tried, so the last error would be a leftover from some
    // earlier call.
    if (icon == nullptr && element.module == nullptr && element.fallbackModule == nullptr) {
        SetLastError(ERROR_MOD_NOT_FOUND);
    }
    Check(icon != nullptr);
    // The icon was loaded without LR_SHARED, so it must be destroyed, also when a later step
    // throws.
    IconHandle owner(icon);
    Dib picture;
    Check(picture.Create(size, size, 32));
    HDC dc = picture.BeginDraw();
    const BOOL drawn = DrawIconEx(dc, 0, 0, icon, size, size, 0, nullptr, DI_NORMAL);
    // Drawing is ended before the result is checked, so the failing path closes it too, and before
    // the pixels are read for the grey copy.
    picture.EndDraw();
    Check(drawn != FALSE);
    Dib grey;
    MakeDisabled(grey, picture, true);
    AddSquare(normal, picture, 0);
    AddSquare(disabled, grey, 0);
}

// The square of the Dib at x, 0 into a bitmap compatible with the screen, added with the
// colour of its top-left pixel as the transparent colour.
void ImageListGenerator::AddSquare(ImageList& list, const Dib& dib, int x)
{
    HDC screen = GetDC(nullptr);
    Check(screen != nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, size, size);
    HDC memory = CreateCompatibleDC(screen);
    // The screen context serves only to create the two objects and is returned before anything can
    // throw.
    ReleaseDC(nullptr, screen);
    // Takes ownership before the null check, so the bitmap is also freed when only the memory
    // context failed. The image list copies the pixels, so the bitmap can go at the end of the
    // method.
    GdiObject bitmapOwner(bitmap);
    if (bitmap == nullptr || memory == nullptr) {
        if (memory) {
            DeleteDC(memory);
        }
        throw Exception(ERROR_NOT_ENOUGH_MEMORY);
    }
    HGDIOBJ old = SelectObject(memory, bitmap);
    const bool drawn = dib.StretchTo(memory, Rect(0, 0, size, size), Rect(x, 0, size, size), SRCCOPY);
    // The bitmap must be out of the context before the image list can use it. The drawing result
    // is checked only after this cleanup, so a failed stretch leaves no context behind.
    SelectObject(memory, old);
    DeleteDC(memory);
    Check(drawn);
    // A failed add shows in the image count, checked by the caller.
    ImageList_AddMasked(list.Get(), bitmap, CLR_DEFAULT);
}
