#pragma once
#include <windows.h>
#include <objidl.h>
#include "printing/XpsObjects.h"

// Renders a page of the program's own XPS object model into a small PNG: white paper with the
// page's image brushes drawn where the page puts them.
namespace XpsThumbnail {

// A new memory stream holding the PNG; the longer side of the page becomes `maxSize` pixels.
IStream* Render(const Xps::Page& page, float maxSize);

}
