#pragma once
#include <windows.h>
#include <objidl.h>
#include "foundation/wstring.h"
#include "framework/Geometry.h"
#include "printing/PageLayout.h"
#include "printing/XpsObjects.h"

// The one fixed document of a print job under construction, built with the program's own XPS
// object model (the platform's is not available everywhere, and one writer on every system
// means the package tested is the package printed). Every object returned is a new
// reference owned by the caller.
class XpsDocument {
public:
    XpsDocument();
    XpsDocument(const XpsDocument&) = delete;
    XpsDocument& operator=(const XpsDocument&) = delete;
    virtual ~XpsDocument();

    // The fixed document "/Documents/1/FixedDocument.fdoc" with an empty page list.
    void Open();
    // The part "/Documents/1/Metadata/" + name holding `stream` (rewound; null: 87).
    Xps::Resource* NewPrintTicket(const wstring& name, IStream* stream);
    // Page number n as "/Documents/1/Pages/n.fpage" in the system locale's language, added
    // to the document with `ticket` (may be null) as its print ticket.
    Xps::Page* NewPage(const SizeF& pageSize, Xps::Resource* ticket);
    // The PNG part "/Documents/1/Resources/Images/" + name holding `stream` (rewound).
    Xps::Resource* NewImage(const wstring& name, IStream* stream);
    // A PNG rendering of `page` (its images in place on white), at most 256 pixels on its
    // longer side, as the part "/Documents/1/Metadata/" + name.
    Xps::Resource* MakeThumbnail(Xps::Page* page, const wstring& name);
    // The package "/FixedDocumentSequence.fdseq" holding `document`.
    Xps::Package* MakePackage(Xps::Document* document);

    Xps::Document* GetDocument() const { return document.share(); }

    // The one-page package of a print job: `image` (a PNG whose own size in 1/96 inch is
    // `viewbox`) drawn at the top-left corner of the layout's print area at `imageSize`, with
    // `pageTicket` as the page's print ticket and a thumbnail of the page.
    static Xps::Package* BuildPackage(const PageLayout& layout, IStream* pageTicket, IStream* image,
                                      const Xps::RectF& viewbox, const SizeF& imageSize);

    // The system locale's name, a language tag such as "ja-JP".
    static wstring SystemLanguage();

    static const float ThumbnailSize;

private:
    Xps::Ref<Xps::Document> document;
    int nextPageNumber;
};
