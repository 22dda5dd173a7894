#include "engine/wolf/Lzss.h"

#include <algorithm>
#include <bit>
#include <cstddef>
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

// Node links are 16 bits wide (every index is below N + 257), so that the ring and the
// links, about 29 KiB, stay in the first-level cache while the trees are walked.
using Link = uint16_t;
constexpr int kLeft = 0;
constexpr int kRight = 1;

struct Dictionary {
    uint8_t ring[N + F - 1]; // 0..4095, then a mirror of 0..16
    // child[p][kLeft] and child[p][kRight], side by side. N + 1 + c: root slot of the
    // tree of first byte c, whose top node is its right child. child[NIL] belongs to
    // no node: walks read it ahead for a NIL child, deletions write into it instead of
    // branching, and what it holds is never used.
    alignas(4) Link child[N + 257][2];
    Link parent[N + 1]; // parent[NIL] takes writes for empty subtrees
};

} // namespace

struct TLzssEncoder::State {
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
    // The level of the node inserted last (at most that, in a run), which is below
    // kSplayDepth: a deeper node is splayed to the top, level 1.
    uint32_t depth = 0;
    uint32_t fullMatch = NIL; // the node the last insertion replaced, or NIL
    uint8_t group[kGroupSize] = {};
    const TLZSSReadProc* readProc = nullptr;
    const TLZSSWriteProc* writeProc = nullptr;
};

namespace {

using State = TLzssEncoder::State;

inline bool IsRootSlot(uint32_t node)
{
    return node > N;
}

void InitTree(Dictionary& d)
{
    std::fill(std::begin(d.parent), std::end(d.parent), Link(NIL));
    for (uint32_t slot = N + 1; slot < N + 257; ++slot)
        d.child[slot][kRight] = Link(NIL);
}

inline void Attach(Dictionary& d, uint32_t node, int side, uint32_t child)
{
    d.child[node][side] = Link(child);
    d.parent[child] = Link(node);
}

// The link of node's parent that holds node: its right child if node is that, else its left.
inline Link& LinkFromParent(Dictionary& d, uint32_t node)
{
    const uint32_t parent = d.parent[node];
    return d.child[parent][d.child[parent][kRight] == node ? kRight : kLeft];
}

// Moves x up two levels at a time (one at the top) until it is the top node of its tree.
// The rotations are written for one side; the mirrored case swaps kLeft and kRight.
void Splay(Dictionary& d, uint32_t x)
{
    for (;;) {
        const uint32_t p = d.parent[x];
        if (IsRootSlot(p))
            return;
        const uint32_t g2 = d.parent[p];
        if (IsRootSlot(g2)) { // single rotation; x is p's child on `side`
            const int side = d.child[p][kLeft] == x ? kLeft : kRight;
            const int other = 1 - side;
            Attach(d, p, side, d.child[x][other]);
            d.child[x][other] = Link(p);
            d.child[g2][kRight] = Link(x);
            d.parent[p] = Link(x);
            d.parent[x] = Link(g2);
            return;
        }
        const uint32_t gg = d.parent[g2];
        const int xSide = d.child[p][kRight] == x ? kRight : kLeft;
        const int pSide = d.child[g2][kRight] == p ? kRight : kLeft;
        if (xSide == pSide) { // ZigZig: x and p on the same side
            const int inner = 1 - xSide;
            Attach(d, g2, xSide, d.child[p][inner]);
            Attach(d, p, xSide, d.child[x][inner]);
            Attach(d, p, inner, g2);
            Attach(d, x, inner, p);
        } else { // ZigZag: x on one side of p, p on the other side of g
            Attach(d, g2, pSide, d.child[x][xSide]);
            Attach(d, p, xSide, d.child[x][pSide]);
            Attach(d, x, xSide, g2);
            Attach(d, x, pSide, p);
        }
        if (IsRootSlot(gg))
            d.child[gg][kRight] = Link(x);
        else
            d.child[gg][d.child[gg][kLeft] == g2 ? kLeft : kRight] = Link(x);
        d.parent[x] = Link(gg);
    }
}

// r, not in any tree, takes the place of p, which is older and has the same string.
void ReplaceNode(Dictionary& d, uint32_t p, uint32_t r)
{
    d.parent[r] = d.parent[p];
    d.child[r][kLeft] = d.child[p][kLeft];
    d.child[r][kRight] = d.child[p][kRight];
    d.parent[d.child[p][kLeft]] = Link(r);
    d.parent[d.child[p][kRight]] = Link(r);
    LinkFromParent(d, p) = Link(r);
    d.parent[p] = Link(NIL);
}

// Eight bytes from p as a big-endian number: comparing two of them compares the
// bytes in order.
inline uint64_t LoadOrdered(const uint8_t* p)
{
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    if constexpr (std::endian::native == std::endian::little)
        v = __builtin_bswap64(v);
    return v;
}

inline bool Greater(uint64_t a1, uint64_t a2, uint64_t b1, uint64_t b2)
{
#ifdef __SIZEOF_INT128__
    using U128 = unsigned __int128;
    return ((U128(a1) << 64) | a2) > ((U128(b1) << 64) | b2);
#else
    return a1 != b1 ? a1 > b1 : a2 > b2;
#endif
}

// When the last insertion replaced node m, the string at r, one byte further on,
// equals m + 1's in bytes 0 to 16 (in-tree strings never change). If byte 17 is equal
// too, the walk would end at m + 1, as strings in a tree are unique: r takes its place
// without walking down, and only m + 1's level is counted. Answers whether it did.
bool ContinueFullMatch(State& g, Dictionary& d, uint32_t r)
{
    const uint32_t last = g.fullMatch;
    g.fullMatch = NIL;
    if (last == NIL)
        return false;
    const uint32_t c = (last + 1) & (N - 1);
    if (d.parent[c] == NIL || d.ring[r + F - 1] != d.ring[c + F - 1])
        return false;
    // In a run of one byte value c is the node inserted last, at level g.depth; the
    // deletion since then can only have lifted it. Other nodes' levels are counted.
    uint32_t depth = g.depth;
    if (c != ((r - 1) & (N - 1))) {
        depth = 0;
        for (uint32_t x = c; !IsRootSlot(x); x = d.parent[x])
            ++depth;
    }
    ReplaceNode(d, c, r);
    g.fullMatch = c;
    g.matchPosition = c;
    g.matchLength = F;
    g.depth = depth;
    return true;
}

// One step of a walk below p, whose bytes 1 to 16 are other1/other2 (LoadOrdered) and
// whose children are left and right: picks the side the key (key1/key2) goes to, and
// leaves that child in left, its bytes 1 to 16 as read from the ring (not yet ordered)
// in other1/other2 and its children in nextLeft/nextRight. Both children's bytes and
// links are read while the key is compared, so the next step finds its loads done; the
// side is as good as random, so it is picked with conditional moves, never a branch. A
// NIL child reads the unused slot of NIL and ring bytes inside the ring's mirror.
inline void Descend(const Dictionary& d, uint64_t key1, uint64_t key2, uint64_t& other1, uint64_t& other2,
                    uint32_t& left, uint32_t right, uint32_t& nextLeft, uint32_t& nextRight)
{
#if defined(__GNUC__) && defined(__x86_64__)
    // Addressed from one base register, so that unoptimised builds find registers too;
    // the whole dictionary is named as read.
    uint64_t l = left;
    const uint64_t rt = right;
    uint64_t nl, nr;
    asm("cmp %[key2], %[other2]\n\t"
        "sbb %[key1], %[other1]\n\t" // carry: the key is greater
        "mov 1(%[base],%[left]), %[other1]\n\t"
        "mov 9(%[base],%[left]), %[other2]\n\t"
        "movzwl %c[childLeft](%[base],%[left],4), %k[nextLeft]\n\t"
        "movzwl %c[childRight](%[base],%[left],4), %k[nextRight]\n\t"
        "cmovc 1(%[base],%[right]), %[other1]\n\t"
        "cmovc 9(%[base],%[right]), %[other2]\n\t"
        "cmovc %c[childLeft](%[base],%[right],4), %w[nextLeft]\n\t"
        "cmovc %c[childRight](%[base],%[right],4), %w[nextRight]\n\t"
        "cmovc %[right], %[left]"
        : [other1] "+r"(other1), [other2] "+r"(other2), [left] "+r"(l), [nextLeft] "=&r"(nl), [nextRight] "=&r"(nr)
        : [base] "r"(&d), [key1] "r"(key1), [key2] "r"(key2), [right] "r"(rt),
          [childLeft] "i"(offsetof(Dictionary, child)), [childRight] "i"(offsetof(Dictionary, child) + sizeof(Link)),
          "m"(d)
        : "cc");
    left = uint32_t(l);
    nextLeft = uint32_t(nl);
    nextRight = uint32_t(nr);
#else
    const uint32_t next = Greater(key1, key2, other1, other2) ? right : left;
    std::memcpy(&other1, d.ring + next + 1, sizeof other1);
    std::memcpy(&other2, d.ring + next + 9, sizeof other2);
    nextLeft = d.child[next][kLeft];
    nextRight = d.child[next][kRight];
    left = next;
#endif
}

inline uint64_t Ordered(uint64_t v)
{
    if constexpr (std::endian::native == std::endian::little)
        v = __builtin_bswap64(v);
    return v;
}

// Inserts ring position r into its tree and leaves the longest match in
// matchPosition/matchLength; the first of equally long candidates wins.
void InsertNode(State& g, Dictionary& d, uint32_t r)
{
    if (ContinueFullMatch(g, d, r)) {
        if (g.depth >= kSplayDepth) {
            Splay(d, r);
            g.depth = 1;
        }
        return;
    }
    const uint8_t* const ring = d.ring;
    // Bytes 1 to 16 of r's string, held in registers for the walk (byte 0 is the
    // same for every node of the tree, byte 17 rarely decides).
    const uint64_t key1 = LoadOrdered(ring + r + 1);
    const uint64_t key2 = LoadOrdered(ring + r + 9);
    d.child[r][kLeft] = d.child[r][kRight] = Link(NIL);
    const uint32_t root = N + 1 + ring[r];
    uint32_t p = d.child[root][kRight];
    if (p == NIL) {
        Attach(d, root, kRight, r);
        g.matchLength = 0;
        g.depth = 1;
        return;
    }
    uint32_t matchLength = 0;
    uint32_t matchPosition = p;
    uint32_t depth = 1;
    uint64_t other1 = LoadOrdered(ring + p + 1);
    uint64_t other2 = LoadOrdered(ring + p + 9);
    uint32_t left = d.child[p][kLeft];
    uint32_t right = d.child[p][kRight];
    for (;;) {
        ++depth;
        const uint64_t x1 = key1 ^ other1;
        const uint64_t x2 = key2 ^ other2;
        if ((x1 | x2) == 0) [[unlikely]] { // bytes 1 to 16 equal: byte 17 decides
            const uint8_t k = ring[r + F - 1];
            const uint8_t o = ring[p + F - 1];
            if (k == o) {
                if (F > matchLength)
                    matchPosition = p;
                matchLength = F;
                ReplaceNode(d, p, r);
                g.fullMatch = p;
                --depth; // p's level, not one below it
                break;
            }
            if (F - 1 > matchLength) {
                matchPosition = p;
                matchLength = F - 1;
            }
            const uint32_t next = k > o ? right : left;
            if (next == NIL) {
                Attach(d, p, k > o ? kRight : kLeft, r);
                break;
            }
            p = next;
            other1 = LoadOrdered(ring + p + 1);
            other2 = LoadOrdered(ring + p + 9);
            left = d.child[p][kLeft];
            right = d.child[p][kRight];
            continue;
        }
        // The match length i: the offset of the first difference, in the first word
        // that has one (x | 1 counts the same whole bytes as x when x is not 0).
        const uint64_t differing = x1 != 0 ? x1 : x2;
        const uint32_t i = (x1 != 0 ? 1 : 9) + (uint32_t(std::countl_zero(differing | 1)) >> 3);
        const bool longer = i > matchLength;
        matchPosition = longer ? p : matchPosition;
        matchLength = longer ? i : matchLength;
        uint32_t nextLeft, nextRight;
        Descend(d, key1, key2, other1, other2, left, right, nextLeft, nextRight);
        if (left == NIL) {
            const bool greater = Greater(key1, key2, LoadOrdered(ring + p + 1), LoadOrdered(ring + p + 9));
            Attach(d, p, greater ? kRight : kLeft, r);
            break;
        }
        p = left;
        other1 = Ordered(other1);
        other2 = Ordered(other2);
        left = nextLeft;
        right = nextRight;
    }
    g.matchLength = matchLength;
    g.matchPosition = matchPosition;
    g.depth = depth;
    if (depth >= kSplayDepth) {
        Splay(d, r);
        g.depth = 1;
    }
}

// c ? a : b without a branch, for choices that follow no pattern.
inline uint32_t Pick(bool c, uint32_t a, uint32_t b)
{
    return b ^ ((a ^ b) & (0 - uint32_t(c)));
}

void DeleteNode(Dictionary& d, uint32_t p)
{
    const uint32_t up = d.parent[p];
    if (up == NIL)
        return;
    // Which of the four ways p goes is as good as random; only the one that looks for
    // p's predecessor takes a branch. NIL is the one index with its bit set.
    static_assert(NIL == N && (N & (N - 1)) == 0);
    const uint32_t left = d.child[p][kLeft];
    const uint32_t right = d.child[p][kRight];
    const uint32_t leftRight = d.child[left][kRight]; // NIL's unused slot when left is NIL
    uint32_t q;
    if (((left | right | leftRight) & NIL) == 0) {
        // p's predecessor, the rightmost node below its left child, takes its place.
        // The first two steps down are taken without a branch: a step from the
        // rightmost node stays there and reads NIL again.
        q = leftRight;
        uint32_t next = d.child[q][kRight];
        q = Pick(next != NIL, next, q);
        next = d.child[q][kRight];
        q = Pick(next != NIL, next, q);
        for (next = d.child[q][kRight]; next != NIL; next = d.child[q][kRight])
            q = next;
        Attach(d, d.parent[q], kRight, d.child[q][kLeft]);
        Attach(d, q, kLeft, left);
        Attach(d, q, kRight, right);
    } else {
        // p's only child takes its place, or its left child, which has no right child,
        // and takes p's right subtree. The writes of the other cases put back what is
        // there or land in NIL's unused slots.
        q = Pick(left == NIL, right, left);
        d.child[left][kRight] = Link(Pick(((left | right) & NIL) == 0, right, leftRight));
        d.parent[right] = Link(q);
    }
    d.parent[q] = Link(up);
    d.child[up][d.child[up][kRight] == p ? kRight : kLeft] = Link(q);
    d.parent[p] = Link(NIL);
}

void FlushOutput(State& g)
{
    (*g.writeProc)(g.output.get(), int(g.outputCount));
}

inline void PutByte(State& g, uint8_t byte)
{
    g.output[g.outputCount++] = byte;
    if (g.outputCount == uint32_t(kLZSSBufferSize)) {
        FlushOutput(g);
        g.outputCount = 0;
    }
}

bool FillInput(State& g)
{
    const int count = (*g.readProc)(g.input.get());
    if (count <= 0)
        return false; // position unchanged: the next request asks again
    g.inputCount = uint32_t(std::min(count, kLZSSBufferSize));
    g.inputPos = 0;
    return true;
}

inline bool GetByte(State& g, uint8_t& c)
{
    if (g.inputPos >= g.inputCount && !FillInput(g))
        return false;
    c = g.input[g.inputPos++];
    return true;
}

void PutGroup(State& g, uint32_t length)
{
    if (g.outputCount + length < uint32_t(kLZSSBufferSize)) { // no block fills up
        std::memcpy(g.output.get() + g.outputCount, g.group, length);
        g.outputCount += length;
        return;
    }
    for (uint32_t i = 0; i < length; ++i)
        PutByte(g, g.group[i]);
}

void EncodeAll(State& g)
{
    Dictionary& d = *g.dict;
    uint8_t* const ring = d.ring;
    InitTree(d);
    uint32_t groupLength = 1;
    uint8_t mask = 1;
    uint32_t s = 0;
    uint32_t r = kStart;
    uint32_t len = 0;
    uint8_t c = 0;
    while (len < F && GetByte(g, c))
        ring[r + len++] = c;
    if (len != 0) {
        InsertNode(g, d, r);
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
                PutGroup(g, groupLength);
                g.group[0] = 0;
                groupLength = 1;
                mask = 1;
            }
            g.lastMatchLength = g.matchLength;
            // In a run of one byte value r replaced the node before it, and each byte
            // that goes on with the run would let the next position replace r's in the
            // same way: the node keeps its place and only its name moves on. It is
            // renamed once, when the run or the code ends. The deletions in between
            // take positions 18 ahead, never one of the names it passes through, and
            // can only lift it, so it stays above the splaying depth as it was.
            const uint32_t last = g.lastMatchLength;
            uint32_t i = 0;
            bool ended = false;
            if (g.fullMatch == ((r - 1) & (N - 1))) {
                const uint32_t runNode = r;
                const uint8_t runByte = ring[r + F - 1];
                while (i < last) {
                    if (g.inputPos >= g.inputCount && !FillInput(g)) {
                        ended = true;
                        break;
                    }
                    const uint8_t* const in = g.input.get() + g.inputPos;
                    const uint32_t n = std::min(last - i, g.inputCount - g.inputPos);
                    uint32_t k = 0;
                    for (; k < n && in[k] == runByte; ++k) {
                        DeleteNode(d, s);
                        ring[s] = runByte;
                        if (s < F - 1)
                            ring[s + N] = runByte;
                        s = (s + 1) & (N - 1);
                    }
                    g.inputPos += k;
                    i += k;
                    r = (r + k) & (N - 1);
                    if (k < n)
                        break; // a byte that ends the run
                }
                if (r != runNode) {
                    ReplaceNode(d, runNode, r);
                    g.fullMatch = g.matchPosition = (r - 1) & (N - 1);
                    g.matchLength = F;
                }
            }
            for (; !ended && i < last && GetByte(g, c); ++i) {
                DeleteNode(d, s);
                ring[s] = c;
                if (s < F - 1)
                    ring[s + N] = c;
                s = (s + 1) & (N - 1);
                r = (r + 1) & (N - 1);
                InsertNode(g, d, r);
            }
            while (i < g.lastMatchLength) {
                ++i;
                DeleteNode(d, s);
                s = (s + 1) & (N - 1);
                r = (r + 1) & (N - 1);
                if (--len != 0)
                    InsertNode(g, d, r);
            }
        } while (len > 0);
        // The last group goes out even when it holds no code.
        PutGroup(g, groupLength);
    }
    FlushOutput(g);
}

} // namespace

TLzssEncoder::TLzssEncoder() : g_(std::make_unique<State>()) {}
TLzssEncoder::~TLzssEncoder() = default;
TLzssEncoder::TLzssEncoder(TLzssEncoder&&) noexcept = default;
TLzssEncoder& TLzssEncoder::operator=(TLzssEncoder&&) noexcept = default;

bool TLzssEncoder::Init()
{
    State& g = *g_;
    if (g.initialized)
        return true;
    g.initialized = true;
    try {
        // Not cleared: only what an image needs is touched, which keeps the memory of
        // many encoders down.
        g.input = std::make_unique_for_overwrite<uint8_t[]>(kLZSSBufferSize);
        g.output = std::make_unique_for_overwrite<uint8_t[]>(kLZSSBufferSize);
        g.dict = std::make_unique<Dictionary>();
    } catch (const std::bad_alloc&) {
        Done();
    }
    return g.initialized;
}

void TLzssEncoder::Done()
{
    State& g = *g_;
    g.input.reset();
    g.output.reset();
    g.dict.reset();
    g.initialized = false;
}

bool TLzssEncoder::Initialized() const
{
    return g_->initialized;
}

void TLzssEncoder::Encode(const TLZSSReadProc& readProc, const TLZSSWriteProc& writeProc)
{
    State& g = *g_;
    if (!g.initialized)
        return;
    g.inputPos = g.inputCount = uint32_t(kLZSSBufferSize);
    g.outputCount = 0;
    g.matchPosition = g.matchLength = g.lastMatchLength = g.depth = 0;
    g.fullMatch = NIL;
    std::memset(g.dict.get(), 0, sizeof(Dictionary));
    std::memset(g.group, 0, sizeof g.group);
    g.readProc = &readProc;
    g.writeProc = &writeProc;
    EncodeAll(g);
}

TLzssEncoder& ProgramLzssEncoder()
{
    static TLzssEncoder encoder;
    return encoder;
}

size_t LzssLeastSize(size_t inputSize)
{
    return inputSize / (8 * F) * kGroupSize;
}

bool LZSSInit()
{
    return ProgramLzssEncoder().Init();
}

void LZSSDone()
{
    ProgramLzssEncoder().Done();
}

bool LZSSInitialized()
{
    return ProgramLzssEncoder().Initialized();
}

void LZSSEncode(const TLZSSReadProc& readProc, const TLZSSWriteProc& writeProc)
{
    ProgramLzssEncoder().Encode(readProc, writeProc);
}
