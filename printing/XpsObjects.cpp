/*
 * Turns the object tree of a package into the bytes of an XPS file. Package::WriteToStream walks
 * documents, page references and pages in order, builds each markup part as a string and hands it
 * to a ZipWriter, with the image, ticket and thumbnail streams added beside them. One list of
 * written resources runs through the whole walk, so a shared resource is stored once. Numbers in
 * the markup go through FormatFloat and part names through Attribute, while links between parts
 * are gathered in Relationships.
 */
#include "printing/XpsObjects.h"
#include <cwchar>
#include <cstdlib>
#include "foundation/Check.h"
#include "printing/ZipWriter.h"

namespace Xps {

namespace {

// Readers compare namespace and relationship names character by character, so these strings are
// identifiers and have to stay exactly as they are.
const wchar_t XpsNamespace[] = L"http://schemas.microsoft.com/xps/2005/06";
const wchar_t RelationshipsNamespace[] = L"http://schemas.openxmlformats.org/package/2006/relationships";
const wchar_t ContentTypesNamespace[] = L"http://schemas.openxmlformats.org/package/2006/content-types";
const wchar_t FixedRepresentation[] = L"http://schemas.microsoft.com/xps/2005/06/fixedrepresentation";
const wchar_t RequiredResource[] = L"http://schemas.microsoft.com/xps/2005/06/required-resource";
const wchar_t PrintTicketRelationship[] = L"http://schemas.microsoft.com/xps/2005/06/printticket";
const wchar_t ThumbnailRelationship[] =
    L"http://schemas.openxmlformats.org/package/2006/relationships/metadata/thumbnail";
const wchar_t XmlDeclaration[] = L"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";

// Text safe inside a double-quoted attribute.
wstring Attribute(const wstring& text)
{
    // The ampersand has to be replaced first, or those brought in by the later replacements would
    // be escaped a second time.
    return text.replace(L"&", L"&amp;").replace(L"<", L"&lt;").replace(L"\"", L"&quot;");
}

wstring Pair(float x, float y)
{
    return FormatFloat(x) + L"," + FormatFloat(y);
}

wstring Rectangle(const RectF& r)
{
    return Pair(r.x, r.y) + L"," + Pair(r.width, r.height);
}

// "/a/b/c.ext" -> "/a/b/_rels/c.ext.rels"
wstring RelationshipsPartName(const wstring& partName)
{
    // For /Documents/1/Pages/1.fpage the last slash is at index 18: the left part keeps it, and
    // the rest, 1.fpage, goes behind _rels/ with .rels added.
    int slash = partName.lastIndexOf(L"/");
    return partName.left(slash + 1) + L"_rels/" + partName.mid(slash + 1) + L".rels";
}

// Collects the links of one source part. Ids count up from R0 in each instance, which is enough
// because they need to be unique only within one relationships part.
class Relationships {
public:
    void Add(const wchar_t* type, const wstring& target)
    {
        text += L"<Relationship Type=\"";
        text += type;
        text += L"\" Target=\"" + Attribute(target) + L"\" Id=\"R" + wstring::fromInt(count++) + L"\"/>";
    }
    wstring Markup() const
    {
        return wstring(XmlDeclaration) + L"<Relationships xmlns=\"" + RelationshipsNamespace + L"\">" +
               text + L"</Relationships>";
    }
    bool IsEmpty() const { return count == 0; }

private:
    wstring text;
    int count = 0;
};

void AddText(ZipWriter& zip, const wstring& partName, const wstring& markup)
{
    // The container's names carry no leading "/".
    std::string name = ToUtf8(partName.mid(1));
    std::string bytes = ToUtf8(markup);
    zip.Add(name, reinterpret_cast<const BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size()));
}

// Stores a resource unless it is already in the package. The same object or merely the same part
// name counts as a repeat, since a package must not hold two parts of one name; the first one
// stored stays.
void AddResource(ZipWriter& zip, std::vector<const Resource*>& written, const Resource* resource)
{
    for (const Resource* done : written) {
        if (done == resource || done->partName.equals(resource->partName)) {
            return;
        }
    }
    zip.Add(ToUtf8(resource->partName.mid(1)), resource->stream);
    written.push_back(resource);
}

}

wstring FormatFloat(float value)
{
    // Fixed notation: markup numbers carry no exponent.
    wchar_t text[64];
    // Tries more decimals until the text reads back as the same float: 793.7 fails as 794 and
    // stops at 793.7, while 816 needs no decimals. A value that no try reproduces keeps its
    // nine-decimal text.
    for (int decimals = 0; decimals <= 9; ++decimals) {
        _snwprintf(text, 64, L"%.*f", decimals, static_cast<double>(value));
        // _snwprintf leaves a full buffer without a terminator, so the last place is set by hand.
        text[63] = 0;
        if (static_cast<float>(wcstod(text, nullptr)) == value) {
            break;
        }
    }
    return wstring(text);
}

Resource::Resource(Kind kind, const wstring& partName, IStream* stream)
    : kind(kind), partName(partName), stream(stream)
{
    // A throw here comes before the reference is taken, and the destructor does not run for an
    // object whose constructor threw, so the count stays balanced.
    CheckArg(stream != nullptr);
    stream->AddRef();
}

Resource::~Resource()
{
    stream->Release();
}

ImageBrush::ImageBrush(Resource* image, const RectF& viewbox, const RectF& viewport)
    : viewbox(viewbox), viewport(viewport), tileMode(TileNone)
{
    CheckArg(image != nullptr);
    // The caller keeps its own reference; this one belongs to the member, as reset adopts it
    // without adding to the count.
    image->AddRef();
    this->image.reset(image);
}

void Figure::SetLineSegments(const float* data, const bool* strokedFlags, int segmentCount)
{
    // Null arrays are accepted only together with zero segments.
    CheckArg(segmentCount >= 0 && (segmentCount == 0 || (data != nullptr && strokedFlags != nullptr)));
    // Three segments copy six coordinates and three flags. Page::Markup relies on this ratio,
    // because it counts the flags and reads two coordinates for each.
    points.assign(data, data + 2 * segmentCount);
    stroked.assign(strokedFlags, strokedFlags + segmentCount);
}

wstring Page::Markup() const
{
    wstring text = wstring(XmlDeclaration) + L"<FixedPage xmlns=\"" + XpsNamespace + L"\" Width=\"" +
                   FormatFloat(size.width) + L"\" Height=\"" + FormatFloat(size.height) +
                   L"\" xml:lang=\"" + Attribute(language) + L"\">";
    for (const Ref<Canvas>& canvas : canvases) {
        // The six numbers go out row by row: a shift by 48, 48 becomes 1,0,0,1,48,48.
        const Matrix& m = canvas->transform;
        text += L"<Canvas RenderTransform=\"" + Pair(m.m11, m.m12) + L"," + Pair(m.m21, m.m22) + L"," +
                Pair(m.dx, m.dy) + L"\">";
        for (const Ref<Path>& path : canvas->paths) {
            text += L"<Path>";
            if (path->fill) {
                const ImageBrush& brush = *path->fill.get();
                // Absolute units: the viewbox is in the image's own 1/96 inch, the viewport
                // in page units.
                text += L"<Path.Fill><ImageBrush ImageSource=\"" + Attribute(brush.image->partName) +
                        L"\" Viewbox=\"" + Rectangle(brush.viewbox) +
                        L"\" ViewboxUnits=\"Absolute\" Viewport=\"" + Rectangle(brush.viewport) +
                        L"\" ViewportUnits=\"Absolute\" TileMode=\"None\"/></Path.Fill>";
            }
            text += L"<Path.Data><PathGeometry>";
            for (const Figure& figure : path->figures) {
                text += L"<PathFigure StartPoint=\"" + Pair(figure.startX, figure.startY) +
                        L"\" IsClosed=\"" + (figure.closed ? L"true" : L"false") + L"\" IsFilled=\"" +
                        (figure.filled ? L"true" : L"false") + L"\">";
                // One segment element per line keeps each segment's stroke flag.
                for (size_t i = 0; i < figure.stroked.size(); ++i) {
                    text += L"<PolyLineSegment Points=\"" +
                            Pair(figure.points[2 * i], figure.points[2 * i + 1]) + L"\" IsStroked=\"" +
                            (figure.stroked[i] ? L"true" : L"false") + L"\"/>";
                }
                text += L"</PathFigure>";
            }
            text += L"</PathGeometry></Path.Data></Path>";
        }
        text += L"</Canvas>";
    }
    text += L"</FixedPage>";
    return text;
}

// The pointers are borrowed and add no reference, so they are good only while the page's brushes
// hold the images. An image used by two paths is listed twice.
std::vector<Resource*> Page::Resources() const
{
    std::vector<Resource*> result;
    for (const Ref<Canvas>& canvas : canvases) {
        for (const Ref<Path>& path : canvas->paths) {
            if (path->fill) {
                result.push_back(path->fill->image.get());
            }
        }
    }
    return result;
}

void Package::WriteToStream(IStream* target) const
{
    CheckArg(target != nullptr);
    ZipWriter zip(target);
    std::vector<const Resource*> written;

    wstring types = wstring(XmlDeclaration) + L"<Types xmlns=\"" + ContentTypesNamespace + L"\">" +
                    L"<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                    L"<Default Extension=\"png\" ContentType=\"image/png\"/>"
                    L"<Default Extension=\"fdseq\" ContentType=\"application/vnd.ms-package.xps-fixeddocumentsequence+xml\"/>"
                    L"<Default Extension=\"fdoc\" ContentType=\"application/vnd.ms-package.xps-fixeddocument+xml\"/>"
                    L"<Default Extension=\"fpage\" ContentType=\"application/vnd.ms-package.xps-fixedpage+xml\"/>";
    // The defaults above go by file extension and have none for xml, so a ticket part is declared
    // by its full name.
    for (const Ref<Document>& document : documents) {
        for (const Ref<PageReference>& reference : document->pageReferences) {
            if (reference->printTicket) {
                types += L"<Override PartName=\"" + Attribute(reference->printTicket->partName) +
                         L"\" ContentType=\"application/vnd.ms-printing.printticket+xml\"/>";
            }
        }
    }
    types += L"</Types>";
    AddText(zip, L"/[Content_Types].xml", types);

    Relationships packageRelationships;
    // A reader starts from the package relationships and follows this link to the sequence, then
    // on to documents and pages.
    packageRelationships.Add(FixedRepresentation, sequencePartName);
    if (thumbnail) {
        packageRelationships.Add(ThumbnailRelationship, thumbnail->partName);
    }
    AddText(zip, L"/_rels/.rels", packageRelationships.Markup());

    wstring sequence = wstring(XmlDeclaration) + L"<FixedDocumentSequence xmlns=\"" + XpsNamespace + L"\">";
    for (const Ref<Document>& document : documents) {
        sequence += L"<DocumentReference Source=\"" + Attribute(document->partName) + L"\"/>";
    }
    sequence += L"</FixedDocumentSequence>";
    AddText(zip, sequencePartName, sequence);

    for (const Ref<Document>& document : documents) {
        wstring fixedDocument = wstring(XmlDeclaration) + L"<FixedDocument xmlns=\"" + XpsNamespace + L"\">";
        for (const Ref<PageReference>& reference : document->pageReferences) {
            // The second loop below uses the page without a test, so a reference lacking one must
            // be stopped here.
            CheckArg(static_cast<bool>(reference->page));
            fixedDocument += L"<PageContent Source=\"" + Attribute(reference->page->partName) + L"\"";
            // Both axes must be 0 or more; the -1, -1 from XpsDocument::NewPage writes neither
            // attribute.
            if (reference->advisorySize.width >= 0 && reference->advisorySize.height >= 0) {
                fixedDocument += L" Width=\"" + FormatFloat(reference->advisorySize.width) + L"\" Height=\"" +
                                 FormatFloat(reference->advisorySize.height) + L"\"";
            }
            fixedDocument += L"/>";
        }
        fixedDocument += L"</FixedDocument>";
        AddText(zip, document->partName, fixedDocument);

        for (const Ref<PageReference>& reference : document->pageReferences) {
            const Page& page = *reference->page.get();
            AddText(zip, page.partName, page.Markup());
            Relationships pageRelationships;
            std::vector<Resource*> resources = page.Resources();
            for (Resource* resource : resources) {
                pageRelationships.Add(RequiredResource, resource->partName);
            }
            if (reference->printTicket) {
                pageRelationships.Add(PrintTicketRelationship, reference->printTicket->partName);
            }
            // A page with neither image nor ticket gets no relationships part.
            if (!pageRelationships.IsEmpty()) {
                AddText(zip, RelationshipsPartName(page.partName), pageRelationships.Markup());
            }
            for (Resource* resource : resources) {
                AddResource(zip, written, resource);
            }
            if (reference->printTicket) {
                AddResource(zip, written, reference->printTicket.get());
            }
        }
    }
    // The link to it was already written with the package relationships, and the png default
    // covers its content type.
    if (thumbnail) {
        AddResource(zip, written, thumbnail.get());
    }
    // A ZIP archive ends with the directory of its entries, so this has to come after the last
    // part.
    zip.Finish();
}

}
