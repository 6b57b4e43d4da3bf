#pragma once
#include <d2d1.h>
#include "foundation/SafeThread.h"

namespace DComp2d {

// A reference to the Direct2D factory that the process's frame buffers and shapes' layers draw
// through while any such reference is held. Each factory brings up a rendering device of its
// own with its first target, which takes 110-190 ms on some systems (and its first drawing
// about 60 ms more); on one shared factory every later target is made in a millisecond. The
// last reference to go releases the factory, so that nothing of it outlives its users: the
// interactive program holds one for the life of its windows. Made for use from any thread.
class DrawingFactory {
public:
    // The shared factory, made when no reference is held; Exception with the HRESULT when it
    // cannot be made.
    DrawingFactory();
    ~DrawingFactory();
    DrawingFactory(const DrawingFactory&) = delete;
    DrawingFactory& operator=(const DrawingFactory&) = delete;

    ID2D1Factory* Get() const { return factory; }
    // Brings up the factory's rendering device now, by drawing once on a target of one pixel,
    // so that the first frame drawn later does not wait for it. Exception with the HRESULT or
    // system error when the device cannot be made.
    void Warm();

private:
    ID2D1Factory* factory;
};

// DrawingFactory::Warm on a thread of its own, beside the rest of the program's start; Finish
// waits for it. Nothing else may draw through the factory before Finish.
class DrawingWarmUp : private SafeThread {
public:
    // Starts the thread where frames are drawn into frame buffers (no compositor); where no
    // thread can start, Finish warms the factory itself.
    explicit DrawingWarmUp(DrawingFactory& factory);
    ~DrawingWarmUp() override;

    // Waits for the device, once. Never throws: where it cannot be made, the first frame drawn
    // makes it or reports why not.
    void Finish();

private:
    DWORD run(UINT_PTR param) override;

    DrawingFactory& factory;
    bool started;
};

// The properties of the DC render targets that frame buffers draw on.
D2D1_RENDER_TARGET_PROPERTIES FrameTargetProperties();

}  // namespace DComp2d
