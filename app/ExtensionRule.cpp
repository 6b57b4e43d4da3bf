/*
 * Looks the extension up in a small table by exact comparison and falls back to PNG, so "png"
 * needs no entry of its own.
 */
#include "app/ExtensionRule.h"
#include <wincodec.h>

GUID ContainerFormatForExtension(const wstring& extension)
{
    struct Rule {
        const wchar_t* extension;
        const GUID* format;
    };
    static const Rule rules[] = {
        {L"jpeg", &GUID_ContainerFormatJpeg},
        {L"jpg", &GUID_ContainerFormatJpeg},
        {L"tiff", &GUID_ContainerFormatTiff},
        {L"tif", &GUID_ContainerFormatTiff},
        {L"bmp", &GUID_ContainerFormatBmp},
        {L"wdp", &GUID_ContainerFormatWmp},
    };
    for (const Rule& rule : rules) {
        // lstrcmpW tells case apart: "JPG" matches nothing and gives PNG.
        if (lstrcmpW(extension.c_str(), rule.extension) == 0) {
            return *rule.format;
        }
    }
    return GUID_ContainerFormatPng;
}
