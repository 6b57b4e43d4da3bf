#include "capture/History.h"
#include <set>
#include "foundation/Check.h"

namespace {

// What an image holds in memory: the program keeps its images at 32 bits or less, so four
// bytes a pixel bound it.
UINT64 ImageBytes(IWICBitmapSource* image)
{
    UINT width = 0, height = 0;
    if (image == nullptr || FAILED(image->GetSize(&width, &height))) {
        return 0;
    }
    return 4ull * width * height;
}

}  // namespace

History::History(int maxSteps, UINT64 maxBytes) : maxSteps(maxSteps < 1 ? 1 : maxSteps), maxBytes(maxBytes) {}

void History::Record(DocumentState state)
{
    if (!states.empty()) {
        states.erase(states.begin() + static_cast<std::ptrdiff_t>(current) + 1, states.end());
    }
    states.push_back(std::move(state));
    current = states.size() - 1;
    while (Steps() > maxSteps || (states.size() > 1 && Bytes() > maxBytes)) {
        DropOldest();
    }
}

void History::DropOldest()
{
    states.erase(states.begin());
    if (current > 0) {
        --current;
    }
}

const DocumentState& History::Undo()
{
    CheckArg(CanUndo());
    return states[--current];
}

const DocumentState& History::Redo()
{
    CheckArg(CanRedo());
    return states[++current];
}

UINT64 History::Bytes() const
{
    std::set<IWICBitmapSource*> counted;
    UINT64 bytes = 0;
    for (const DocumentState& state : states) {
        if (state.image != nullptr && counted.insert(state.image.Get()).second) {
            bytes += ImageBytes(state.image.Get());
        }
    }
    return bytes;
}
