/*
 * Checksums a buffer one byte at a time through a 256-entry table built during static
 * initialisation.
 */
#include "foundation/Crc32.h"

namespace {

// Made before anything runs, so threads only ever read it.
struct CrcTable {
    DWORD entries[256];
    CrcTable()
    {
        for (DWORD n = 0; n < 256; ++n) {
            DWORD c = n;
            for (int k = 0; k < 8; ++k) {
                c = (c & 1) ? 0xEDB88320 ^ (c >> 1) : c >> 1;
            }
            entries[n] = c;
        }
    }
};
const CrcTable table;

}  // namespace

DWORD Crc32(DWORD crc, const BYTE* data, size_t size)
{
    // Undoes the inversion that ended the previous call, so chained calls match one call over all
    // the bytes.
    crc ^= 0xFFFFFFFF;
    for (size_t i = 0; i < size; ++i) {
        crc = table.entries[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    }
    return crc ^ 0xFFFFFFFF;
}
