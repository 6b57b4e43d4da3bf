#pragma once
#include <windows.h>
#include <functional>
#include <vector>
#include "framework/Geometry.h"

// Tells, from grabs of the area a hidden window covered, when the screen has repainted it:
// once no tile of the area still holds exactly the window's own pixels and two grabs in a
// row agree. A tile that shows the same pixels as the window did (a window below that has
// not painted yet leaves the old ones) keeps it waiting.
class RepaintWatch {
public:
    // before: the area's pixels while the window was shown, rows of width.cx, top down.
    RepaintWatch(std::vector<DWORD> before, const Size& size);
    // Takes the next grab (same layout); true once the area has settled.
    bool Settled(std::vector<DWORD> grab);

    static const LONG Tile = 16;

private:
    bool ShowsWindow(const std::vector<DWORD>& grab) const;

    std::vector<DWORD> before;
    std::vector<DWORD> last;
    Size size;
};

// The timing of the wait without a compositor: grabs every Interval ms; settles no sooner
// than Minimum ms and gives up at Maximum ms. grab fills the area's pixels (false: the screen
// could not be read, which ends the wait at the limit). Returns the milliseconds waited.
struct RepaintPoll {
    static const DWORD Minimum = 20;
    static const DWORD Maximum = 300;
    static const DWORD Interval = 8;
    std::function<bool(std::vector<DWORD>&)> grab;
    std::function<DWORD()> now;
    std::function<void(DWORD)> sleep;
    DWORD Run(RepaintWatch& watch) const;
};

// Waits, after a window has been hidden, until the screen shows what lay under it, so that a
// grab never holds the window. With a compositor, its next flush; without one (or where the
// flush fails), the area the window covered is grabbed until it has repainted (RepaintWatch).
class RepaintWait {
public:
    // Reads the window's area as the screen shows it now: construct it while the window is
    // still shown, hide the window, then Wait.
    explicit RepaintWait(HWND window);
    RepaintWait(const RepaintWait&) = delete;
    RepaintWait& operator=(const RepaintWait&) = delete;
    // Returns the milliseconds waited.
    DWORD Wait();

private:
    bool Grab(std::vector<DWORD>& pixels) const;

    bool composed;
    Rect area;
    std::vector<DWORD> before;
};
