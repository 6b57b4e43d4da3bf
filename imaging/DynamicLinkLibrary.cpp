/*
 * Holds at most one loaded module, releasing the old before loading another.
 */
#include "imaging/DynamicLinkLibrary.h"

bool DynamicLinkLibrary::Load(const wchar_t* name)
{
    Free();
    module = LoadLibraryW(name);
    return module != nullptr;
}

void DynamicLinkLibrary::Free()
{
    if (module) {
        FreeLibrary(module);
        module = nullptr;
    }
}
