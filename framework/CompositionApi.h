#pragma once
// The two entry points of the composition path, found at run time so that the program starts
// on systems whose DXGI or DirectComposition library lacks them. The interfaces themselves come
// from the cross compiler's headers (dxgi1_2.h, dcomp.h); their slot order was checked against
// the platform's documentation and metadata.
#include <windows.h>
#include <dxgi1_2.h>
#include <dcomp.h>

namespace DComp2d {

// CreateDXGIFactory2 of dxgi.dll.
using CreateDXGIFactory2Function = HRESULT(WINAPI*)(UINT flags, REFIID iid, void** factory);
// DCompositionCreateDevice of dcomp.dll.
using DCompositionCreateDeviceFunction = HRESULT(WINAPI*)(IDXGIDevice* dxgiDevice, REFIID iid,
                                                          void** device);

// The function exported by the system library under that name, or null with the system error
// set. The library stays loaded for the life of the process once a function was found in it.
FARPROC SystemFunction(const wchar_t* library, const char* name);

template <class F>
F ResolveSystemFunction(const wchar_t* library, const char* name)
{
    return reinterpret_cast<F>(SystemFunction(library, name));
}

}  // namespace DComp2d
