#pragma once
#include <windows.h>
#include <vector>

// Raw deflate (the compressed data format of zlib and PNG) of one piece of a longer stream, so
// that pieces can be compressed side by side and joined: back references stay inside the
// piece (or reach into the bytes given as coming before it), every piece but the last ends with an empty stored block (which leaves the stream
// on a byte boundary) and the last one ends with the final block. Matches are searched as a
// general-purpose compressor at its default level does (lazy matching over hash chains), and
// every block gets the Huffman codes of its own symbols, or is stored when that is shorter.
// Failure to allocate raises std::bad_alloc.
namespace Deflate {

// How far back a reference reaches.
const size_t Reach = 32768;

void CompressPiece(const BYTE* data, size_t size, bool last, std::vector<BYTE>& out);
// The same, where the before bytes just ahead of data (data - before up to data) end the
// previous piece: back references may reach into them as the decoder has them already, and
// a piece cut from a longer stream packs as tight as the stream would there.
void CompressPiece(const BYTE* data, size_t size, size_t before, bool last, std::vector<BYTE>& out);

// The Adler-32 checksum of a zlib stream, continued from adler (1 for a new stream).
DWORD Adler32(DWORD adler, const BYTE* data, size_t size);
// The checksum of two pieces one after the other, from the checksum of each (both begun at 1)
// and the second's size.
DWORD Adler32Join(DWORD first, DWORD second, size_t secondSize);

}  // namespace Deflate
