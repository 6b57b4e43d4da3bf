#pragma once
#include "capture/ImageStore.h"
#include "foundation/wstring.h"
#include "foundation/wstringArray.h"

// The window-less quick capture: the whole virtual screen or the top window, scaled, then
// saved, printed on the default printer and/or copied, in that order. Nothing is shown.
class QCapture {
public:
    QCapture();
    virtual ~QCapture();

    // Reads the options; true when there is something to do (a save path, print or copy).
    bool Parse(const wstringArray& arguments);
    // The process exit code: 0 when an image was captured and every requested output was
    // made, 1 otherwise. Outputs made before a failure stay made.
    int Run();

    bool topWindow;
    unsigned int zoomPercent;
    bool save;
    wstring savePath;
    bool print;
    bool copy;
    ImageStore document;

private:
    void CaptureTopWindowOrScreen();
};
