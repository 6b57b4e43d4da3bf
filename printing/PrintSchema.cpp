#include "printing/PrintSchema.h"
#include "foundation/BStr.h"
#include "foundation/Check.h"
#include "foundation/Variant.h"
#include "printing/ComRef.h"

namespace {

// MSXML 3's DOMDocument and the interfaces asked of it (the import library's GUIDs for
// these do not link, so they are spelt out here).
const CLSID DomDocument30 = {0xF5078F32, 0xC551, 0x11D3, {0x89, 0xB9, 0x00, 0x00, 0xF8, 0x1F, 0xE2, 0x21}};
const IID DomDocument2Interface = {0x2933BF95, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
const IID DomElementInterface = {0x2933BF86, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};

// The child nodes of `parent` (a new reference) and their number.
IXMLDOMNodeList* ChildNodes(IXMLDOMNode* parent, long* count)
{
    ComRef<IXMLDOMNodeList> children;
    CheckHr(parent->get_childNodes(children.address()));
    CheckHr(children->get_length(count));
    return children.detach();
}

// Item i of `children` when it is an element (a new reference); null for text, comments and
// the like.
IXMLDOMNode* ElementAt(IXMLDOMNodeList* children, long i)
{
    ComRef<IXMLDOMNode> node;
    CheckHr(children->get_item(i, node.address()));
    DOMNodeType type = NODE_INVALID;
    CheckHr(node->get_nodeType(&type));
    return type == NODE_ELEMENT ? node.detach() : nullptr;
}

// The first element below `parent`, in document order, whose tag name is `tagName`; null
// when there is none.
IXMLDOMNode* FirstDescendant(IXMLDOMNode* parent, const wchar_t* tagName)
{
    long count = 0;
    ComRef<IXMLDOMNodeList> children(ChildNodes(parent, &count));
    for (long i = 0; i < count; ++i) {
        ComRef<IXMLDOMNode> node(ElementAt(children.get(), i));
        if (node.get() == nullptr) {
            continue;
        }
        BStr name;
        CheckHr(node->get_nodeName(name.address()));
        if (name.toString().equals(tagName)) {
            return node.detach();
        }
        IXMLDOMNode* found = FirstDescendant(node.get(), tagName);
        if (found != nullptr) {
            return found;
        }
    }
    return nullptr;
}

}

PrintSchema::PrintSchema(IStream* stream) : documentElement(nullptr)
{
    CheckArg(stream != nullptr);
    LARGE_INTEGER zero = {};
    CheckHr(stream->Seek(zero, STREAM_SEEK_SET, nullptr));
    ComRef<IXMLDOMDocument2> document;
    CheckHr(CoCreateInstance(DomDocument30, nullptr, CLSCTX_INPROC_SERVER, DomDocument2Interface,
                             document.voidAddress()));
    CheckHr(document->put_preserveWhiteSpace(VARIANT_TRUE));
    CheckHr(document->put_async(VARIANT_FALSE));
    Variant source;
    source.setUnknown(stream);
    VARIANT_BOOL loaded = VARIANT_FALSE;
    HRESULT hr = document->load(*source.get(), &loaded);
    // A document that does not parse is bad input, whatever code the parser gives.
    CheckArg(loaded == VARIANT_TRUE);
    CheckHr(hr);
    CheckHr(document->get_documentElement(&documentElement));
    CheckArg(documentElement != nullptr);
}

PrintSchema::~PrintSchema()
{
    if (documentElement != nullptr) {
        documentElement->Release();
    }
}

wstringArray PrintSchema::MakePath(const wchar_t* first, const wchar_t* second)
{
    wstringArray path;
    path.add(first);
    if (second != nullptr) {
        path.add(second);
    }
    return path;
}

wstringArray PrintSchema::GetOptions(const wstringArray& path) const
{
    wstringArray options;
    Walk(documentElement, path, 0, &options, nullptr);
    return options;
}

CollectionStringToString PrintSchema::GetProperties(const wstringArray& path) const
{
    CollectionStringToString properties;
    Walk(documentElement, path, 0, nullptr, &properties);
    return properties;
}

void PrintSchema::Walk(IXMLDOMElement* element, const wstringArray& path, int depth, wstringArray* options,
                       CollectionStringToString* properties) const
{
    CheckArg(depth >= 0 && depth <= path.count());
    BStr nameAttribute(L"name");
    long count = 0;
    ComRef<IXMLDOMNodeList> children(ChildNodes(element, &count));
    for (long i = 0; i < count; ++i) {
        ComRef<IXMLDOMNode> node(ElementAt(children.get(), i));
        if (node.get() == nullptr) {
            continue;
        }
        ComRef<IXMLDOMElement> child;
        CheckHr(node->QueryInterface(DomElementInterface, child.voidAddress()));
        Variant name;
        // S_FALSE: no such attribute; the element is skipped.
        if (CheckHr(child->getAttribute(nameAttribute.get(), name.get())) != S_OK) {
            continue;
        }
        wstring nameText = name.toString();
        if (depth == path.count()) {
            if (options != nullptr) {
                BStr tag;
                CheckHr(child->get_tagName(tag.address()));
                if (tag.toString().equals(L"psf:Option")) {
                    options->add(nameText);
                }
            }
            if (properties != nullptr) {
                BStr valueTag(L"psf:Value");
                ComRef<IXMLDOMNodeList> values;
                CheckHr(child->getElementsByTagName(valueTag.get(), values.address()));
                long valueCount = 0;
                CheckHr(values->get_length(&valueCount));
                ComRef<IXMLDOMNode> value;
                if (valueCount > 0) {
                    CheckHr(values->get_item(0, value.address()));
                } else {
                    // Some DOMs find no prefixed tag names here; a search of our own gives
                    // the same answer where they do.
                    value.attach(FirstDescendant(child.get(), L"psf:Value"));
                }
                if (value.get() != nullptr) {
                    BStr text;
                    CheckHr(value->get_text(text.address()));
                    properties->add(nameText, text.toString());
                }
            }
        } else if (nameText.equals(path.get(depth))) {
            // Only the first sibling of a name is searched.
            Walk(child.get(), path, depth + 1, options, properties);
            return;
        }
    }
}
