/*
 * Builds the status bar strings purely from the values passed in, keeping no state and touching no
 * window.
 */
#include "app/StatusText.h"
#include "foundation/Decimal.h"
#include "framework/Integer.h"

namespace {

// One side in millimetres: computed in single precision, shown with one decimal and "." in
// every locale.
wstring Millimetres(LONG pixels, float dpi)
{
    // Pixels divided by dpi are inches, at 25.4 mm each: 800 / 96 * 25.4 is about 211.67, shown as
    // 211.7.
    float millimetres = static_cast<float>(pixels) / dpi * 25.4f;
    return Decimal(static_cast<double>(millimetres)).FormatFixed(1);
}

}  // namespace

namespace StatusText {

wstring ImageSize(const Size& pixels, int unitMode, const SizeF& resolution,
                  const wstring& resolutionText)
{
    wstring text;
    if (unitMode == 0) {
        // Each side uses its own axis's resolution, since the two may differ.
        text = Millimetres(pixels.cx, resolution.width) + L" x " + Millimetres(pixels.cy, resolution.height) +
               L" mm";
    } else {
        text = Integer(pixels.cx).ToString() + L" x " + Integer(pixels.cy).ToString();
    }
    if (!resolutionText.isEmpty()) {
        text += L" (" + resolutionText + L")";
    }
    return text;
}

wstring Zoom(double zoomFactor)
{
    return Integer(static_cast<INT32>(zoomFactor * 100)).ToString() + L"%";
}

}  // namespace StatusText
