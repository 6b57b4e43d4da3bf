#pragma once
#include "capture/ImageStore.h"
#include "foundation/wstring.h"
#include "foundation/wstringArray.h"

// The window-less quick capture: the whole virtual screen or the top window, scaled, then
// saved, printed on the default printer and/or copied, in that order. No window or box is
// shown; what went wrong is left in message, one line for the console.
class QCapture {
public:
    QCapture();
    virtual ~QCapture();

    // Reads the options; true when there is something to do (a save path, print or copy).
    // False with message set for an unknown option, a save without a path, or nothing to do.
    bool Parse(const wstringArray& arguments);
    // The zoom in percent for the text of /z: a number beyond either end gives that end (a
    // negative one, also written in brackets, the lower), an unreadable or missing one 50.
    static unsigned int ZoomPercentFor(const wstring& value);
    // The process exit code: 0 when an image was captured and every requested output was
    // made, 1 otherwise, with message set. Outputs made before a failure stay made.
    int Run();

    bool topWindow;
    unsigned int zoomPercent;
    bool save;
    wstring savePath;
    bool print;
    bool copy;
    ImageStore document;
    // Empty, or what went wrong in the last Parse or Run.
    wstring message;

private:
    void CaptureTopWindowOrScreen();
};
