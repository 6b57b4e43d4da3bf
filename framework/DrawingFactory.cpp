#include "framework/DrawingFactory.h"
#include "foundation/Check.h"

namespace DComp2d {

ID2D1Factory* SharedDrawingFactory()
{
    struct Made {
        ID2D1Factory* factory = nullptr;
        HRESULT result = E_FAIL;
        Made()
        {
            result = D2D1CreateFactory(D2D1_FACTORY_TYPE_MULTI_THREADED, __uuidof(ID2D1Factory), nullptr,
                                       reinterpret_cast<void**>(&factory));
        }
    };
    // Made once, by whichever thread asks first; kept for the life of the process (released by
    // nobody: the process's end takes it with the library).
    static Made made;
    CheckHr(made.result);
    made.factory->AddRef();
    return made.factory;
}

}  // namespace DComp2d
