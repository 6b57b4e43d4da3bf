#pragma once
#include <windows.h>
#include <msxml2.h>
#include "foundation/Collection.h"
#include "foundation/wstringArray.h"

// A print ticket or print capabilities document read with the MSXML 3 DOM. Queries walk
// the document along a path of "name" attribute values: each step descends into the first
// child element whose name matches; at the end of the path the named children are read.
class PrintSchema {
public:
    // Loads the document from the start of `stream` (null: 87; not well-formed: 87).
    explicit PrintSchema(IStream* stream);
    PrintSchema(const PrintSchema&) = delete;
    PrintSchema& operator=(const PrintSchema&) = delete;
    virtual ~PrintSchema();

    // The names of the "psf:Option" elements under the path.
    wstringArray GetOptions(const wstringArray& path) const;
    // name -> text of the first "psf:Value" inside each named element under the path.
    CollectionStringToString GetProperties(const wstringArray& path) const;

    // A path of one or two names.
    static wstringArray MakePath(const wchar_t* first, const wchar_t* second = nullptr);

private:
    void Walk(IXMLDOMElement* element, const wstringArray& path, int depth, wstringArray* options,
              CollectionStringToString* properties) const;

    IXMLDOMElement* documentElement;
};
