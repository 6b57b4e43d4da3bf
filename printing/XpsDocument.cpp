/*
 * Assembles the object tree of a one-page XPS package: a fixed document, a page with one
 * image-filled rectangle, a print ticket and a thumbnail. BuildPackage is the whole sequence; Open
 * has to come before NewPage, and the thumbnail after the page has its content. Parts are tied
 * together by counted references: a Ref built from a raw pointer adopts a reference, so a pointer
 * that is merely borrowed gets an AddRef first.
 */
#include "printing/XpsDocument.h"
#include <new>
#include "foundation/Check.h"
#include "printing/XpsThumbnail.h"

namespace {

const wchar_t DocumentPart[] = L"/Documents/1/FixedDocument.fdoc";
const wchar_t PagesFolder[] = L"/Documents/1/Pages/";
const wchar_t MetadataFolder[] = L"/Documents/1/Metadata/";
const wchar_t ResourcesFolder[] = L"/Documents/1/Resources/";
const wchar_t SequencePart[] = L"/FixedDocumentSequence.fdseq";

void Rewind(IStream* stream)
{
    CheckArg(stream != nullptr);
    LARGE_INTEGER zero = {};
    CheckHr(stream->Seek(zero, STREAM_SEEK_SET, nullptr));
}

template <class T>
T* New(T* object)
{
    return CheckAlloc(object);
}

}

const float XpsDocument::ThumbnailSize = 256.0f;

XpsDocument::XpsDocument() : nextPageNumber(1)
{
}

XpsDocument::~XpsDocument() = default;

void XpsDocument::Open()
{
    document.reset(New(new (std::nothrow) Xps::Document(DocumentPart)));
}

Xps::Resource* XpsDocument::NewPrintTicket(const wstring& name, IStream* stream)
{
    Rewind(stream);
    return New(new (std::nothrow) Xps::Resource(Xps::Resource::PrintTicket, MetadataFolder + name, stream));
}

wstring XpsDocument::SystemLanguage()
{
    wchar_t name[256];
    CheckWin32(GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, LOCALE_SNAME, name, 256));
    return wstring(name);
}

Xps::Page* XpsDocument::NewPage(const SizeF& pageSize, Xps::Resource* ticket)
{
    // Open creates the document, and without it there is no page list to add to.
    if (!document) {
        throw Exception(ERROR_INVALID_FUNCTION);
    }
    wstring language = SystemLanguage();
    wstring partName = PagesFolder + wstring::fromInt(nextPageNumber) + L".fpage";
    Xps::Ref<Xps::Page> page(New(new (std::nothrow) Xps::Page(pageSize, language, partName)));
    // No advisory size: readers take the page's own.
    Xps::Ref<Xps::PageReference> reference(New(new (std::nothrow) Xps::PageReference(SizeF(-1, -1))));
    reference->page = page;
    if (ticket != nullptr) {
        // reset adopts a reference without adding one, and the caller keeps its own, so the page
        // reference needs a second.
        ticket->AddRef();
        reference->printTicket.reset(ticket);
    }
    document->pageReferences.push_back(reference);
    ++nextPageNumber;
    // The page now has three references: the local one, the document's and the caller's. The local
    // one goes on return, which leaves two.
    return page.share();
}

Xps::Resource* XpsDocument::NewImage(const wstring& name, IStream* stream)
{
    Rewind(stream);
    return New(new (std::nothrow) Xps::Resource(Xps::Resource::PngImage,
                                                 ResourcesFolder + wstring(L"Images/") + name, stream));
}

Xps::Resource* XpsDocument::MakeThumbnail(Xps::Page* page, const wstring& name)
{
    CheckArg(page != nullptr);
    IStream* png = XpsThumbnail::Render(*page, ThumbnailSize);
    // The resource takes its own reference to the stream, so the one from Render is released on
    // success and on failure alike.
    try {
        Rewind(png);
        Xps::Resource* resource = New(new (std::nothrow) Xps::Resource(Xps::Resource::PngImage,
                                                                        MetadataFolder + name, png));
        png->Release();
        return resource;
    } catch (...) {
        png->Release();
        throw;
    }
}

Xps::Package* XpsDocument::MakePackage(Xps::Document* fixedDocument)
{
    CheckArg(fixedDocument != nullptr);
    Xps::Package* package = New(new (std::nothrow) Xps::Package(SequencePart));
    fixedDocument->AddRef();
    package->documents.push_back(Xps::Ref<Xps::Document>(fixedDocument));
    return package;
}

Xps::Package* XpsDocument::BuildPackage(const PageLayout& layout, IStream* pageTicket, IStream* image,
                                        const Xps::RectF& viewbox, const SizeF& imageSize)
{
    // This builder is gone on return; the package keeps the document alive through the reference
    // MakePackage adds.
    XpsDocument xps;
    xps.Open();
    Xps::Ref<Xps::Resource> ticket(xps.NewPrintTicket(L"Page1_PT.xml", pageTicket));
    Xps::Ref<Xps::Page> page(xps.NewPage(layout.pageSize, ticket.get()));
    Xps::Ref<Xps::Resource> picture(xps.NewImage(L"ss.png", image));

    // The image brush stretches the image's own size onto the fitted size.
    Xps::RectF viewport = {0, 0, imageSize.width, imageSize.height};
    Xps::Ref<Xps::ImageBrush> brush(New(new (std::nothrow) Xps::ImageBrush(picture.get(), viewbox, viewport)));

    Xps::Ref<Xps::Canvas> canvas(New(new (std::nothrow) Xps::Canvas()));
    page->canvases.push_back(canvas);
    // With a print area at 48, 48 the canvas point 0, 0 lands on the page point 48, 48, so brush
    // and figure can both start at 0.
    canvas->transform = Xps::Matrix{1, 0, 0, 1, layout.areaX, layout.areaY};

    Xps::Ref<Xps::Path> path(New(new (std::nothrow) Xps::Path()));
    canvas->paths.push_back(path);
    Xps::Figure figure(0, 0);
    // For an image of 200 by 100 the outline runs from 0, 0 to 200, 0, then to 200, 100 and 0,
    // 100; closing the figure supplies the left edge.
    const float data[6] = {imageSize.width, 0, imageSize.width, imageSize.height, 0, imageSize.height};
    const bool stroked[3] = {false, false, false};
    figure.SetLineSegments(data, stroked, 3);
    figure.closed = true;
    figure.filled = true;
    path->figures.push_back(figure);
    path->fill = brush;

    // The thumbnail shows what the page holds at this moment, so this has to follow the canvas,
    // path and brush.
    Xps::Ref<Xps::Resource> thumbnail(xps.MakeThumbnail(page.get(), L"thumbnail.png"));
    Xps::Ref<Xps::Document> fixedDocument(xps.GetDocument());
    Xps::Package* package = xps.MakePackage(fixedDocument.get());
    package->thumbnail = thumbnail;
    return package;
}
