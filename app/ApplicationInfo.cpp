/*
 * Loads a file's version block and copies three of its strings into the fields.
 */
#include "app/ApplicationInfo.h"
#include "app/FileVersionInfo.h"

ApplicationInfo::ApplicationInfo(const wstring& path)
{
    FileVersionInfo block;
    if (block.Load(path)) {
        productName = block.QueryString(L"ProductName");
        legalText = block.QueryString(L"LegalCopyright");
        productVersion = block.QueryString(L"ProductVersion");
    }
}
