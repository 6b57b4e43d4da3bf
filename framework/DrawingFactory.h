#pragma once
#include <d2d1.h>

namespace DComp2d {

// The one Direct2D factory of the process for the targets that frame buffers and the shapes'
// layers draw on. A factory brings up a rendering device of its own with its first target,
// which takes 110-190 ms under some systems; sharing one, every later target of the process
// is made in a millisecond. Made for use from any thread. A new reference; Exception with the
// HRESULT when it cannot be made.
ID2D1Factory* SharedDrawingFactory();

}  // namespace DComp2d
