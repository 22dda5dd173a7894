#include "engine/wolf/Lzss.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <new>

namespace {

constexpr uint32_t N = 4096;          // ring size
constexpr uint32_t F = 18;            // longest match
constexpr uint32_t kThreshold = 2;    // longer matches become pairs
constexpr uint32_t NIL = N;           // no node
constexpr uint32_t kStart = N - F;    // ring position of the first input byte
constexpr uint32_t kSplayDepth = 30;
constexpr uint32_t kGroupSize = 17;   // flag byte + eight codes of up to two bytes

struct Dictionary {
    uint8_t ring[N + F - 1];  // 0..4095, then a mirror of 0..16
    uint32_t left[N + 1];
    uint32_t right[N + 257];  // N + 1 + c: root slot of the tree of first byte c
    uint32_t parent[N + 1];   // parent[NIL] takes writes for empty subtrees
};

struct LzssModule {
    std::unique_ptr<uint8_t[]> input;
    std::unique_ptr<uint8_t[]> output;
    std::unique_ptr<Dictionary> dict;
    bool initialized = false;

    uint32_t inputPos = 0;
    uint32_t inputCount = 0;
    uint32_t outputCount = 0;
    uint32_t matchPosition = 0;
    uint32_t matchLength = 0;
    uint32_t lastMatchLength = 0;
    uint32_t depth = 0;
    uint8_t group[kGroupSize] = {};
    const TLZSSReadProc* readProc = nullptr;
    const TLZSSWriteProc* writeProc = nullptr;
};

LzssModule g;

inline bool IsRootSlot(uint32_t node)
{
    return node > N;
}

void InitTree()
{
    Dictionary& d = *g.dict;
    std::fill(std::begin(d.parent), std::end(d.parent), NIL);
    std::fill(d.right + N + 1, d.right + N + 257, NIL);
}

// Moves x up two levels at a time (one at the top) until it is the top node of its tree.
// The rotations are written for one side; `side` and `other` are the left and right
// link arrays in either order, which gives the mirrored case.
void Splay(uint32_t x)
{
    Dictionary& d = *g.dict;
    uint32_t* const left = d.left;
    uint32_t* const right = d.right;
    uint32_t* const parent = d.parent;
    auto link = [parent](uint32_t* links, uint32_t node, uint32_t child) {
        links[node] = child;
        parent[child] = node;
    };
    for (;;) {
        const uint32_t p = parent[x];
        if (IsRootSlot(p))
            return;
        const uint32_t g2 = parent[p];
        if (IsRootSlot(g2)) { // single rotation; x is p's child on `side`
            uint32_t* const side = left[p] == x ? left : right;
            uint32_t* const other = side == left ? right : left;
            link(side, p, other[x]);
            other[x] = p;
            right[g2] = x;
            parent[p] = x;
            parent[x] = g2;
            return;
        }
        const uint32_t gg = parent[g2];
        uint32_t* const xSide = right[p] == x ? right : left;
        uint32_t* const pSide = right[g2] == p ? right : left;
        if (xSide == pSide) { // ZigZig: x and p on the same side
            uint32_t* const inner = xSide == right ? left : right;
            link(xSide, g2, inner[p]);
            link(xSide, p, inner[x]);
            link(inner, p, g2);
            link(inner, x, p);
        } else { // ZigZag: x on one side of p, p on the other side of g
            link(pSide, g2, xSide[x]);
            link(xSide, p, pSide[x]);
            link(xSide, x, g2);
            link(pSide, x, p);
        }
        if (IsRootSlot(gg))
            right[gg] = x;
        else if (left[gg] == g2)
            left[gg] = x;
        else
            right[gg] = x;
        parent[x] = gg;
    }
}

// Compares bytes 1 to 17 of the 18-byte strings at a and b (byte 0 is equal within a
// tree): returns the offset of the first difference, or 18 when there is none, and sets
// cmp to a's byte minus b's byte there (0 when equal).
inline uint32_t MatchedBytes(const uint8_t* a, const uint8_t* b, int& cmp)
{
    if constexpr (std::endian::native == std::endian::little) {
        for (uint32_t offset : {1u, 9u}) {
            uint64_t x, y;
            std::memcpy(&x, a + offset, 8);
            std::memcpy(&y, b + offset, 8);
            if (x != y) {
                const int shift = std::countr_zero(x ^ y) & ~7;
                cmp = int((x >> shift) & 0xFF) - int((y >> shift) & 0xFF);
                return offset + uint32_t(shift / 8);
            }
        }
        cmp = int(a[17]) - int(b[17]);
        return cmp != 0 ? 17 : 18;
    } else {
        uint32_t i = 1;
        while (i < F && a[i] == b[i])
            ++i;
        cmp = i < F ? int(a[i]) - int(b[i]) : 0;
        return i;
    }
}

// Inserts ring position r into its tree and leaves the longest match in
// matchPosition/matchLength; the first of equally long candidates wins.
void InsertNode(uint32_t r)
{
    Dictionary& d = *g.dict;
    uint32_t* const left = d.left;
    uint32_t* const right = d.right;
    uint32_t* const parent = d.parent;
    const uint8_t* const key = d.ring + r;
    int cmp = 1;
    uint32_t p = N + 1 + key[0];
    right[r] = left[r] = NIL;
    uint32_t matchLength = 0;
    uint32_t matchPosition = g.matchPosition;
    uint32_t depth = 0;
    for (;;) {
        ++depth;
        if (cmp >= 0) {
            if (right[p] == NIL) {
                right[p] = r;
                parent[r] = p;
                break;
            }
            p = right[p];
        } else {
            if (left[p] == NIL) {
                left[p] = r;
                parent[r] = p;
                break;
            }
            p = left[p];
        }
        const uint8_t* const other = d.ring + p;
        const uint32_t i = MatchedBytes(key, other, cmp);
        if (i > matchLength) {
            matchPosition = p;
            matchLength = i;
        }
        if (i == F) { // r replaces p, which is older
            parent[r] = parent[p];
            left[r] = left[p];
            right[r] = right[p];
            parent[left[p]] = r;
            parent[right[p]] = r;
            if (right[parent[p]] == p)
                right[parent[p]] = r;
            else
                left[parent[p]] = r;
            parent[p] = NIL;
            break;
        }
    }
    g.matchLength = matchLength;
    g.matchPosition = matchPosition;
    g.depth = depth;
    if (depth >= kSplayDepth)
        Splay(r);
}

void DeleteNode(uint32_t p)
{
    Dictionary& d = *g.dict;
    uint32_t* const left = d.left;
    uint32_t* const right = d.right;
    uint32_t* const parent = d.parent;
    if (parent[p] == NIL)
        return;
    uint32_t q;
    if (right[p] == NIL) {
        q = left[p];
    } else if (left[p] == NIL) {
        q = right[p];
    } else {
        q = left[p];
        if (right[q] != NIL) {
            do {
                q = right[q];
            } while (right[q] != NIL);
            right[parent[q]] = left[q];
            parent[left[q]] = parent[q];
            left[q] = left[p];
            parent[left[p]] = q;
        }
        right[q] = right[p];
        parent[right[p]] = q;
    }
    parent[q] = parent[p];
    if (right[parent[p]] == p)
        right[parent[p]] = q;
    else
        left[parent[p]] = q;
    parent[p] = NIL;
}

void FlushOutput()
{
    (*g.writeProc)(g.output.get(), int(g.outputCount));
}

inline void PutByte(uint8_t byte)
{
    g.output[g.outputCount++] = byte;
    if (g.outputCount == uint32_t(kLZSSBufferSize)) {
        FlushOutput();
        g.outputCount = 0;
    }
}

bool FillInput()
{
    const int count = (*g.readProc)(g.input.get());
    if (count <= 0)
        return false; // position unchanged: the next request asks again
    g.inputCount = uint32_t(std::min(count, kLZSSBufferSize));
    g.inputPos = 0;
    return true;
}

inline bool GetByte(uint8_t& c)
{
    if (g.inputPos >= g.inputCount && !FillInput())
        return false;
    c = g.input[g.inputPos++];
    return true;
}

void PutGroup(uint32_t length)
{
    for (uint32_t i = 0; i < length; ++i)
        PutByte(g.group[i]);
}

void Encode()
{
    uint8_t* const ring = g.dict->ring;
    InitTree();
    uint32_t groupLength = 1;
    uint8_t mask = 1;
    uint32_t s = 0;
    uint32_t r = kStart;
    uint32_t len = 0;
    uint8_t c = 0;
    while (len < F && GetByte(c))
        ring[r + len++] = c;
    if (len != 0) {
        InsertNode(r);
        do {
            if (g.matchLength > len)
                g.matchLength = len;
            if (g.matchLength <= kThreshold) {
                g.matchLength = 1;
                g.group[0] |= mask;
                g.group[groupLength++] = ring[r];
            } else {
                g.group[groupLength++] = uint8_t(g.matchPosition);
                g.group[groupLength++] = uint8_t(((g.matchPosition >> 8) << 4) | (g.matchLength - 3));
            }
            mask = uint8_t(mask << 1);
            if (mask == 0) {
                PutGroup(groupLength);
                g.group[0] = 0;
                groupLength = 1;
                mask = 1;
            }
            g.lastMatchLength = g.matchLength;
            uint32_t i = 0;
            for (; i < g.lastMatchLength && GetByte(c); ++i) {
                DeleteNode(s);
                ring[s] = c;
                if (s < F - 1)
                    ring[s + N] = c;
                s = (s + 1) & (N - 1);
                r = (r + 1) & (N - 1);
                InsertNode(r);
            }
            while (i < g.lastMatchLength) {
                ++i;
                DeleteNode(s);
                s = (s + 1) & (N - 1);
                r = (r + 1) & (N - 1);
                if (--len != 0)
                    InsertNode(r);
            }
        } while (len > 0);
        // The last group goes out even when it holds no code.
        PutGroup(groupLength);
    }
    FlushOutput();
}

} // namespace

bool LZSSInit()
{
    if (g.initialized)
        return true;
    g.initialized = true;
    try {
        g.input = std::make_unique<uint8_t[]>(kLZSSBufferSize);
        g.output = std::make_unique<uint8_t[]>(kLZSSBufferSize);
        g.dict = std::make_unique<Dictionary>();
    } catch (const std::bad_alloc&) {
        LZSSDone();
    }
    return g.initialized;
}

void LZSSDone()
{
    g.input.reset();
    g.output.reset();
    g.dict.reset();
    g.initialized = false;
}

bool LZSSInitialized()
{
    return g.initialized;
}

void LZSSEncode(const TLZSSReadProc& readProc, const TLZSSWriteProc& writeProc)
{
    if (!g.initialized)
        return;
    g.inputPos = g.inputCount = uint32_t(kLZSSBufferSize);
    g.outputCount = 0;
    g.matchPosition = g.matchLength = g.lastMatchLength = g.depth = 0;
    std::memset(g.dict.get(), 0, sizeof(Dictionary));
    std::memset(g.group, 0, sizeof g.group);
    g.readProc = &readProc;
    g.writeProc = &writeProc;
    Encode();
}
