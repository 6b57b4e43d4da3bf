#include "foundation/Map.h"

int StringHashKey::hash(const wstring& key) const
{
    // Summed with wrap-around as unsigned, then read as a signed 32-bit value.
    unsigned int sum = 0;
    const wchar_t* units = key.c_str();
    int n = lstrlenW(units);
    for (int i = 0; i < n; ++i) {
        sum += static_cast<unsigned short>(units[i]);
    }
    return static_cast<int>(sum);
}
