#include "imaging/Deflate.h"
#include <algorithm>
#include <cstdint>
#include <cstring>

namespace Deflate {

namespace {

const int WindowSize = int(Reach);
const int WindowMask = WindowSize - 1;
const int HashBits = 15;
const int MinMatch = 3;
const int MaxMatch = 258;
// The search effort of the usual compressor one level above its default, the level image
// tools ask of it: chains of 256, content with 128, lazy up to 32, a quarter of the chain once
// a match of 8 is in hand. On screens of text the longer search is what keeps the file as
// small as theirs; on photographs, where matches are few, it costs next to nothing.
const int MaxChain = 256;
const int NiceLength = 128;
const int GoodLength = 8;
const int MaxLazy = 32;
// Filtered image rows are mostly small differences, which their Huffman codes pack better than
// short matches do: matches shorter than 6 are left as literals (the "filtered" strategy of
// the usual compressor, and what image encoders ask of it).
const int MinUsefulMatch = 6;
// Symbols per block: long enough for the code tables to pay (on noisy rows, where nearly
// every byte is a symbol, a table is a few hundred bytes), short enough to follow changes.
const size_t BlockSymbols = 65536;

const int LengthCodes = 29;
const int LiteralCodes = 286;
const int DistanceCodes = 30;

const int lengthBase[LengthCodes] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                     31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
const int lengthExtra[LengthCodes] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
const int distanceBase[DistanceCodes] = {1,    2,    3,    4,    5,    7,     9,     13,    17,  25,
                                         33,   49,   65,   97,   129,  193,   257,   385,   513, 769,
                                         1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
const int distanceExtra[DistanceCodes] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                          6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order in which the code-length code's lengths are sent.
const int lengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// Code of each match length and of each distance, made once before anything runs.
struct CodeTables {
    uint8_t lengthCode[MaxMatch + 1];
    uint8_t distanceCode[WindowSize + 1];
    CodeTables()
    {
        for (int code = 0; code < LengthCodes; ++code) {
            const int end = code + 1 < LengthCodes ? lengthBase[code + 1] : MaxMatch + 1;
            for (int length = lengthBase[code]; length < end && length <= MaxMatch; ++length) {
                lengthCode[length] = uint8_t(code);
            }
        }
        lengthCode[MaxMatch] = LengthCodes - 1;  // 258 has a code of its own
        for (int code = 0; code < DistanceCodes; ++code) {
            const int end = code + 1 < DistanceCodes ? distanceBase[code + 1] : WindowSize + 1;
            for (int distance = distanceBase[code]; distance < end; ++distance) {
                distanceCode[distance] = uint8_t(code);
            }
        }
    }
};
const CodeTables tables;

// Bits are sent least significant first, as deflate packs them. The output grows in large
// steps and is cut to its length by Finish.
class BitWriter {
public:
    explicit BitWriter(std::vector<BYTE>& out) : out(out), used(out.size()) {}
    void Put(uint32_t value, int bits)
    {
        buffer |= uint64_t(value) << count;
        count += bits;
        if (count >= 32) {
            Room(4);
            BYTE* p = out.data() + used;
            const uint32_t word = uint32_t(buffer);
            p[0] = BYTE(word);
            p[1] = BYTE(word >> 8);
            p[2] = BYTE(word >> 16);
            p[3] = BYTE(word >> 24);
            used += 4;
            buffer >>= 32;
            count -= 32;
        }
    }
    // Pads with zero bits to the next byte boundary.
    void Align()
    {
        Room(8);
        while (count > 0) {
            out[used++] = BYTE(buffer);
            buffer >>= 8;
            count = count > 8 ? count - 8 : 0;
        }
        buffer = 0;
    }
    void Bytes(const BYTE* data, size_t size)
    {
        Align();
        Room(size);
        std::copy(data, data + size, out.data() + used);
        used += size;
    }
    void Finish()
    {
        Align();
        out.resize(used);
    }

private:
    void Room(size_t bytes)
    {
        if (out.size() - used < bytes) {
            out.resize(std::max(out.size() * 2, used + bytes + 4096));
        }
    }

    std::vector<BYTE>& out;
    size_t used;
    uint64_t buffer = 0;
    int count = 0;
};

// Huffman code lengths for the frequencies, none longer than limit. Symbols that never occur
// get length 0; at least two symbols get a code, so that every code is complete.
void BuildLengths(const uint32_t* frequencies, int symbols, int limit, uint8_t* lengths)
{
    std::vector<uint32_t> weights(frequencies, frequencies + symbols);
    int used = 0;
    for (int s = 0; s < symbols; ++s) {
        used += weights[s] != 0;
    }
    for (int s = 0; used < 2 && s < symbols; ++s) {
        if (weights[s] == 0) {
            weights[s] = 1;
            ++used;
        }
    }
    std::vector<int> leaves;
    std::vector<uint32_t> weight;
    std::vector<int> parent;
    std::vector<int> depth;
    for (;;) {
        leaves.clear();
        for (int s = 0; s < symbols; ++s) {
            if (weights[s] != 0) {
                leaves.push_back(s);
            }
        }
        std::stable_sort(leaves.begin(), leaves.end(), [&](int a, int b) { return weights[a] < weights[b]; });
        const int n = static_cast<int>(leaves.size());
        // Nodes 0 .. n-1 are the leaves in ascending weight, n .. 2n-2 the inner nodes in the
        // order they are made, which is ascending weight too: two queues give the tree.
        weight.assign(2 * n - 1, 0);
        parent.assign(2 * n - 1, -1);
        for (int i = 0; i < n; ++i) {
            weight[i] = weights[leaves[i]];
        }
        int nextLeaf = 0, nextInner = n;
        for (int made = n; made < 2 * n - 1; ++made) {
            int pick[2];
            for (int& p : pick) {
                if (nextLeaf < n && (nextInner >= made || weight[nextLeaf] <= weight[nextInner])) {
                    p = nextLeaf++;
                } else {
                    p = nextInner++;
                }
            }
            weight[made] = weight[pick[0]] + weight[pick[1]];
            parent[pick[0]] = made;
            parent[pick[1]] = made;
        }
        depth.assign(2 * n - 1, 0);
        int longest = 0;
        for (int i = 2 * n - 3; i >= 0; --i) {
            depth[i] = depth[parent[i]] + 1;
            if (i < n) {
                longest = std::max(longest, depth[i]);
            }
        }
        if (longest <= limit) {
            std::fill(lengths, lengths + symbols, uint8_t(0));
            for (int i = 0; i < n; ++i) {
                lengths[leaves[i]] = uint8_t(depth[i]);
            }
            return;
        }
        // Too deep: flatten the frequencies and build again.
        for (uint32_t& w : weights) {
            if (w != 0) {
                w = (w >> 1) | 1;
            }
        }
    }
}

// Canonical codes from the lengths, bit-reversed for the least-significant-first order.
void BuildCodes(const uint8_t* lengths, int symbols, uint16_t* codes)
{
    int count[16] = {};
    for (int s = 0; s < symbols; ++s) {
        ++count[lengths[s]];
    }
    count[0] = 0;
    int next[16] = {};
    int code = 0;
    for (int bits = 1; bits < 16; ++bits) {
        code = (code + count[bits - 1]) << 1;
        next[bits] = code;
    }
    for (int s = 0; s < symbols; ++s) {
        const int bits = lengths[s];
        if (bits == 0) {
            codes[s] = 0;
            continue;
        }
        int value = next[bits]++;
        int reversed = 0;
        for (int b = 0; b < bits; ++b) {
            reversed = (reversed << 1) | (value & 1);
            value >>= 1;
        }
        codes[s] = uint16_t(reversed);
    }
}

struct Symbol {
    uint16_t length;    // 0 for a literal
    uint16_t distance;  // the literal's byte for a literal
};

// One run of the code-length sequence: symbol 0-15, or 16, 17, 18 with its extra bits.
struct LengthRun {
    uint8_t symbol;
    uint8_t extra;
};

void RunLengths(const uint8_t* lengths, int count, std::vector<LengthRun>& runs)
{
    runs.clear();
    for (int i = 0; i < count;) {
        const uint8_t value = lengths[i];
        int run = 1;
        while (i + run < count && lengths[i + run] == value) {
            ++run;
        }
        i += run;
        if (value == 0) {
            while (run >= 11) {
                const int take = std::min(run, 138);
                runs.push_back({18, uint8_t(take - 11)});
                run -= take;
            }
            if (run >= 3) {
                runs.push_back({17, uint8_t(run - 3)});
                run = 0;
            }
        } else {
            runs.push_back({value, 0});
            --run;
            while (run >= 3) {
                const int take = std::min(run, 6);
                runs.push_back({16, uint8_t(take - 3)});
                run -= take;
            }
        }
        for (; run > 0; --run) {
            runs.push_back({value, 0});
        }
    }
}

class Compressor {
public:
    // data[0, begin) comes before the piece: only searched, never sent.
    Compressor(const BYTE* data, size_t size, size_t begin, std::vector<BYTE>& out)
        : data(data), size(size), begin(begin), bits(out), head(size_t(1) << HashBits, -1), previous(WindowSize, -1)
    {
        symbols.resize(BlockSymbols);
    }

    void Run(bool last)
    {
        // Only the last window of what comes before can be reached.
        for (size_t p = begin > WindowSize ? begin - WindowSize : 0; p < begin; ++p) {
            Insert(p);
        }
        inserted = begin;
        size_t i = begin;
        size_t blockStart = begin;
        while (i < size) {
            int distance = 0;
            int length = Match(i, &distance);
            if (length < MinMatch) {
                symbols[count++] = {0, data[i]};
                ++i;
            } else {
                // Lazy: a longer match one byte on wins over this one.
                while (length < MaxLazy && i + 1 < size) {
                    int nextDistance = 0;
                    const int nextLength = Match(i + 1, &nextDistance, length);
                    if (nextLength <= length) {
                        break;
                    }
                    symbols[count++] = {0, data[i]};
                    if (count == BlockSymbols) {
                        Block(blockStart, i + 1, false);
                        blockStart = i + 1;
                    }
                    ++i;
                    length = nextLength;
                    distance = nextDistance;
                }
                symbols[count++] = {uint16_t(length), uint16_t(distance)};
                for (size_t p = inserted; p < i + length; ++p) {
                    Insert(p);
                }
                i += length;
            }
            if (count == BlockSymbols) {
                Block(blockStart, i, false);
                blockStart = i;
            }
        }
        if (count != 0 || last) {
            Block(blockStart, i, last);
        }
        if (!last) {
            // An empty stored block ends the piece on a byte boundary.
            bits.Put(0, 3);
            const BYTE empty[4] = {0, 0, 0xFF, 0xFF};
            bits.Bytes(empty, 4);
        }
        bits.Finish();
    }

private:
    // Over the first bytes of the shortest match worth taking, so that a chain holds almost
    // only places where one starts.
    uint32_t Hash(size_t p) const
    {
        const BYTE* b = data + p;
        const uint32_t low = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
        const uint32_t high = uint32_t(b[4]) | uint32_t(b[5]) << 8;
        return ((low * 2654435761u) ^ (high * 2246822519u)) >> (32 - HashBits);
    }

    // Puts position p at the head of its chain (positions too near the end for a match are
    // left out); returns the chain's previous head.
    int32_t Insert(size_t p)
    {
        inserted = p + 1;
        if (p + MinUsefulMatch > size) {
            return -1;
        }
        const uint32_t h = Hash(p);
        const int32_t first = head[h];
        previous[p & WindowMask] = first;
        head[h] = int32_t(p);
        return first;
    }

    // The longest earlier match at p (longer than better, when given), searched before p
    // itself joins its chain.
    int Match(size_t p, int* distance, int better = MinMatch - 1)
    {
        int32_t candidate = p >= inserted ? Insert(p) : -1;
        if (p + MinUsefulMatch > size) {
            return 0;
        }
        const int limit = int(std::min<size_t>(MaxMatch, size - p));
        int best = std::max(better, MinUsefulMatch - 1);
        if (best >= limit) {
            return 0;
        }
        int found = 0;
        int chain = better >= GoodLength ? MaxChain / 4 : MaxChain;
        const BYTE* here = data + p;
        while (candidate >= 0 && p - size_t(candidate) <= WindowSize && chain-- > 0) {
            const BYTE* there = data + candidate;
            if (there[best] == here[best] && there[0] == here[0] && there[1] == here[1]) {
                int length = 2;
                while (length < limit && there[length] == here[length]) {
                    ++length;
                }
                if (length > best) {
                    best = length;
                    found = int(p - candidate);
                    if (length >= NiceLength || length >= limit) {
                        break;
                    }
                }
            }
            const int32_t next = previous[candidate & WindowMask];
            if (next >= candidate) {
                break;  // the slot was reused by a newer position: the chain ends here
            }
            candidate = next;
        }
        if (found == 0) {
            return 0;
        }
        *distance = found;
        return best;
    }

    // The symbols gathered so far as one block over data[start, end).
    void Block(size_t start, size_t end, bool final)
    {
        uint32_t literalCounts[LiteralCodes] = {};
        uint32_t distanceCounts[DistanceCodes] = {};
        for (size_t k = 0; k < count; ++k) {
            const Symbol& s = symbols[k];
            if (s.length == 0) {
                ++literalCounts[s.distance];
            } else {
                ++literalCounts[257 + tables.lengthCode[s.length]];
                ++distanceCounts[tables.distanceCode[s.distance]];
            }
        }
        literalCounts[256] = 1;  // the end of the block
        uint8_t lengths[LiteralCodes + DistanceCodes];
        uint8_t* distanceLengths = lengths + LiteralCodes;
        BuildLengths(literalCounts, LiteralCodes, 15, lengths);
        BuildLengths(distanceCounts, DistanceCodes, 15, distanceLengths);
        int literals = LiteralCodes;
        while (literals > 257 && lengths[literals - 1] == 0) {
            --literals;
        }
        int distances = DistanceCodes;
        while (distances > 1 && distanceLengths[distances - 1] == 0) {
            --distances;
        }
        // The two length lists are sent as one sequence.
        uint8_t sequence[LiteralCodes + DistanceCodes];
        memcpy(sequence, lengths, literals);
        memcpy(sequence + literals, distanceLengths, distances);
        RunLengths(sequence, literals + distances, runs);
        uint32_t runCounts[19] = {};
        for (const LengthRun& r : runs) {
            ++runCounts[r.symbol];
        }
        uint8_t runLengths[19];
        BuildLengths(runCounts, 19, 7, runLengths);
        int orderCount = 19;
        while (orderCount > 4 && runLengths[lengthOrder[orderCount - 1]] == 0) {
            --orderCount;
        }

        // The block's size coded, against stored.
        uint64_t coded = 3 + 5 + 5 + 4 + 3 * uint64_t(orderCount);
        for (const LengthRun& r : runs) {
            coded += runLengths[r.symbol] + (r.symbol == 16 ? 2 : r.symbol == 17 ? 3 : r.symbol == 18 ? 7 : 0);
        }
        for (int s = 0; s < LiteralCodes; ++s) {
            coded += uint64_t(literalCounts[s]) * lengths[s];
        }
        for (int c = 0; c < LengthCodes; ++c) {
            coded += uint64_t(literalCounts[257 + c]) * lengthExtra[c];
        }
        for (int c = 0; c < DistanceCodes; ++c) {
            coded += uint64_t(distanceCounts[c]) * (distanceLengths[c] + distanceExtra[c]);
        }
        const size_t raw = end - start;
        const uint64_t stored = (raw / 65535 + 1) * (5 * 8 + 8) + uint64_t(raw) * 8;
        if (stored < coded) {
            Stored(start, end, final);
            count = 0;
            return;
        }

        uint16_t codes[LiteralCodes];
        uint16_t distanceCodes[DistanceCodes];
        uint16_t runCodes[19];
        BuildCodes(lengths, LiteralCodes, codes);
        BuildCodes(distanceLengths, DistanceCodes, distanceCodes);
        BuildCodes(runLengths, 19, runCodes);
        bits.Put(final ? 1 : 0, 1);
        bits.Put(2, 2);  // dynamic Huffman codes
        bits.Put(literals - 257, 5);
        bits.Put(distances - 1, 5);
        bits.Put(orderCount - 4, 4);
        for (int i = 0; i < orderCount; ++i) {
            bits.Put(runLengths[lengthOrder[i]], 3);
        }
        for (const LengthRun& r : runs) {
            bits.Put(runCodes[r.symbol], runLengths[r.symbol]);
            if (r.symbol == 16) {
                bits.Put(r.extra, 2);
            } else if (r.symbol == 17) {
                bits.Put(r.extra, 3);
            } else if (r.symbol == 18) {
                bits.Put(r.extra, 7);
            }
        }
        for (size_t k = 0; k < count; ++k) {
            const Symbol& s = symbols[k];
            if (s.length == 0) {
                bits.Put(codes[s.distance], lengths[s.distance]);
                continue;
            }
            const int lc = tables.lengthCode[s.length];
            bits.Put(codes[257 + lc], lengths[257 + lc]);
            if (lengthExtra[lc] != 0) {
                bits.Put(s.length - lengthBase[lc], lengthExtra[lc]);
            }
            const int dc = tables.distanceCode[s.distance];
            bits.Put(distanceCodes[dc], distanceLengths[dc]);
            if (distanceExtra[dc] != 0) {
                bits.Put(s.distance - distanceBase[dc], distanceExtra[dc]);
            }
        }
        bits.Put(codes[256], lengths[256]);
        count = 0;
    }

    void Stored(size_t start, size_t end, bool final)
    {
        do {
            const size_t take = std::min<size_t>(end - start, 65535);
            const bool lastPart = start + take == end;
            bits.Put(final && lastPart ? 1 : 0, 1);
            bits.Put(0, 2);
            const BYTE header[4] = {BYTE(take), BYTE(take >> 8), BYTE(~take), BYTE(~take >> 8)};
            bits.Bytes(header, 4);
            bits.Bytes(data + start, take);
            start += take;
        } while (start < end);
    }

    const BYTE* data;
    size_t size;
    size_t begin;
    BitWriter bits;
    std::vector<int32_t> head;
    std::vector<int32_t> previous;
    std::vector<Symbol> symbols;  // the block so far: count of them
    size_t count = 0;
    std::vector<LengthRun> runs;
    size_t inserted = 0;  // positions below this one are in their chains
};

}  // namespace

void CompressPiece(const BYTE* data, size_t size, bool last, std::vector<BYTE>& out)
{
    CompressPiece(data, size, 0, last, out);
}

void CompressPiece(const BYTE* data, size_t size, size_t before, bool last, std::vector<BYTE>& out)
{
    Compressor compressor(data - before, before + size, before, out);
    compressor.Run(last);
}

DWORD Adler32(DWORD adler, const BYTE* data, size_t size)
{
    const uint32_t mod = 65521;
    uint32_t a = adler & 0xFFFF, b = adler >> 16;
    while (size > 0) {
        // 5552 bytes is the most that cannot overflow 32 bits before the reduction.
        const size_t take = std::min<size_t>(size, 5552);
        for (size_t i = 0; i < take; ++i) {
            a += data[i];
            b += a;
        }
        a %= mod;
        b %= mod;
        data += take;
        size -= take;
    }
    return (b << 16) | a;
}

DWORD Adler32Join(DWORD first, DWORD second, size_t secondSize)
{
    // With A = 1 + the sum of the bytes and B = the sum of the A after each byte: the joined A
    // is A1 + A2 - 1, and every A of the second piece grows by A1 - 1, so B = B1 + B2 +
    // size2 × (A1 - 1).
    const uint64_t mod = 65521;
    const uint64_t a1 = first & 0xFFFF, b1 = first >> 16, a2 = second & 0xFFFF, b2 = second >> 16;
    const uint64_t a = (a1 + a2 + mod - 1) % mod;
    const uint64_t b = (b1 + b2 + (uint64_t(secondSize) % mod) * ((a1 + mod - 1) % mod)) % mod;
    return DWORD((b << 16) | a);
}

}  // namespace Deflate
