#pragma once
#include <windows.h>

#include "foundation/GenericArray.h"
#include "foundation/ObjectArray.h"
#include "imaging/ImageList.h"

// Builds the two image lists of a toolbar (normal and disabled buttons) from icon resources
// and from frames of a bitmap strip. The disabled images are grey and lighter.
class ImageListGenerator {
public:
    enum Kind { BitmapStrip, Icon };

    // One image source, in the order the images appear in both lists.
    class Element {
    public:
        virtual ~Element() = default;

        HMODULE module = nullptr;
        UINT resourceId = 0;
        Kind kind = Icon;
        IntArray indices;  // frames of a strip, each size pixels wide
        // The icon used when the module is missing or lacks the icon (none when 0).
        HMODULE fallbackModule = nullptr;
        UINT fallbackId = 0;
    };

    // Every image is size × size pixels.
    explicit ImageListGenerator(int size) : size(size) {}
    virtual ~ImageListGenerator() = default;
    ImageListGenerator(const ImageListGenerator&) = delete;
    ImageListGenerator& operator=(const ImageListGenerator&) = delete;

    // The frames of bitmap resource 201 of the module; no index raises Exception 87.
    void AddBitmapStrip(HMODULE module, const IntArray& indices);
    // The same from another bitmap resource (a strip drawn for another image size).
    void AddBitmapStrip(HMODULE module, UINT resourceId, const IntArray& indices);
    void AddIcon(HMODULE module, UINT iconId);
    // An icon of a module that may be missing on this system (module null) or may lack the
    // icon: the fallback icon takes its place, so the list can always be built.
    void AddIcon(HMODULE module, UINT iconId, HMODULE fallbackModule, UINT fallbackId);

    // Fills both lists, replacing what they held. On failure both are destroyed and the
    // Exception passes on.
    void Generate(ImageList& normal, ImageList& disabled);

    int size;
    ObjectArray<Element> elements;

private:
    void Add(Element* element);
    void AddStripImages(const Element& element, ImageList& normal, ImageList& disabled);
    void AddIconImages(const Element& element, ImageList& normal, ImageList& disabled);
    void AddSquare(ImageList& list, const class Dib& dib, int x);
};
