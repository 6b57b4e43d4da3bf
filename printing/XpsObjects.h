#pragma once
#include <windows.h>
#include <objidl.h>
#include <string>
#include <vector>
#include "foundation/wstring.h"
#include "framework/Geometry.h"
#include "printing/Utf8.h"

// The program's own XPS object model: the few objects a one-page fixed document needs, and
// their serialisation as an XPS package (a ZIP container with content types and
// relationships). Objects are reference counted like the platform objects they stand for:
// a new object carries one reference, owned by its creator.
namespace Xps {

class Object {
public:
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    void AddRef() { ++references; }
    void Release()
    {
        if (--references == 0) {
            delete this;
        }
    }

protected:
    Object() : references(1) {}
    virtual ~Object() = default;

private:
    long references;
};

// Holds one reference to an object and releases it in the destructor.
template <class T>
class Ref {
public:
    Ref() : object(nullptr) {}
    // Takes over a reference the caller owns.
    explicit Ref(T* owned) : object(owned) {}
    Ref(const Ref& other) : object(other.object)
    {
        if (object != nullptr) {
            object->AddRef();
        }
    }
    Ref& operator=(const Ref& other)
    {
        if (other.object != nullptr) {
            other.object->AddRef();
        }
        reset(other.object);
        return *this;
    }
    virtual ~Ref() { reset(nullptr); }

    // Takes over `owned`, releasing what was held.
    void reset(T* owned)
    {
        T* old = object;
        object = owned;
        if (old != nullptr) {
            old->Release();
        }
    }
    // A new reference for the caller.
    T* share() const
    {
        if (object != nullptr) {
            object->AddRef();
        }
        return object;
    }
    T* get() const { return object; }
    T* operator->() const { return object; }
    explicit operator bool() const { return object != nullptr; }

private:
    T* object;
};

struct Matrix {
    float m11, m12, m21, m22, dx, dy;
};

struct RectF {
    float x, y, width, height;
};

// A part whose content is a stream: a print ticket, an image or the thumbnail.
class Resource : public Object {
public:
    enum Kind { PrintTicket, PngImage };
    // Holds a reference to `stream`, which must not be null.
    Resource(Kind kind, const wstring& partName, IStream* stream);

    const Kind kind;
    const wstring partName;
    IStream* const stream;

protected:
    ~Resource() override;
};

class ImageBrush : public Object {
public:
    enum TileMode { TileNone };
    // Holds a reference to `image`.
    ImageBrush(Resource* image, const RectF& viewbox, const RectF& viewport);

    Ref<Resource> image;
    RectF viewbox;
    RectF viewport;
    TileMode tileMode;
};

// One figure of straight segments.
class Figure {
public:
    Figure(float startX, float startY) : startX(startX), startY(startY), closed(false), filled(false) {}
    virtual ~Figure() = default;
    // Line segments to the points data[2i], data[2i + 1]; stroked[i] for each segment.
    void SetLineSegments(const float* data, const bool* stroked, int segmentCount);

    float startX, startY;
    std::vector<float> points;
    std::vector<bool> stroked;
    bool closed;
    bool filled;
};

class Path : public Object {
public:
    std::vector<Figure> figures;
    Ref<ImageBrush> fill;
    // The program never strokes a path; a stroke brush would sit here.
};

class Canvas : public Object {
public:
    Canvas() : transform{1, 0, 0, 1, 0, 0} {}
    Matrix transform;
    std::vector<Ref<Path>> paths;
};

class Page : public Object {
public:
    Page(const SizeF& size, const wstring& language, const wstring& partName)
        : size(size), language(language), partName(partName) {}

    // The page markup.
    wstring Markup() const;
    // Every resource the page refers to.
    std::vector<Resource*> Resources() const;

    SizeF size;
    wstring language;
    wstring partName;
    std::vector<Ref<Canvas>> canvases;
};

class PageReference : public Object {
public:
    explicit PageReference(const SizeF& advisorySize) : advisorySize(advisorySize) {}
    // Below 0 on an axis: no advisory size.
    SizeF advisorySize;
    Ref<Page> page;
    Ref<Resource> printTicket;
};

class Document : public Object {
public:
    explicit Document(const wstring& partName) : partName(partName) {}
    wstring partName;
    std::vector<Ref<PageReference>> pageReferences;
};

class Package : public Object {
public:
    explicit Package(const wstring& sequencePartName) : sequencePartName(sequencePartName) {}
    // Writes the whole package to `target` from its current position.
    void WriteToStream(IStream* target) const;

    wstring sequencePartName;
    std::vector<Ref<Document>> documents;
    Ref<Resource> thumbnail;
};

// The shortest decimal text that reads back as the same single-precision value.
wstring FormatFloat(float value);

}
