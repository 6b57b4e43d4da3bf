#pragma once
#include <wrl/client.h>

// Takes over a new reference (one that a creating call handed out) into a ComPtr, releasing
// the one it held. The cross compiler's ComPtr::Attach adds a reference of its own, so a
// reference adopted through it would never be released and its object (an image of many
// megabytes) would stay in memory for good.
template <class T, class U>
void AttachNew(Microsoft::WRL::ComPtr<T>& holder, U* reference)
{
    *holder.ReleaseAndGetAddressOf() = reference;
}
