#pragma once
#include <windows.h>
#include <cstddef>

// The CRC-32 of ZIP and PNG (polynomial 0xEDB88320, reflected), continued from crc: 0 for a new
// checksum, or the result over the bytes before these. Safe to call from several threads.
DWORD Crc32(DWORD crc, const BYTE* data, size_t size);
