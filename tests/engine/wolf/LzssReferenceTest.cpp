// The encoder against a plain transcription of the algorithm: one tree per first byte,
// byte-by-byte comparisons, splaying from level 30, the same tie-break. The real encoder
// walks its trees with word compares, skips walks it can predict and renames the node of
// a run once per code; its stream must stay the same byte for byte.
#include "engine/wolf/Lzss.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QRandomGenerator>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

class ReferenceEncoder {
public:
    QByteArray Encode(const QByteArray& input)
    {
        QByteArray out;
        qsizetype pos = 0;
        std::fill(ring_.begin(), ring_.end(), 0);
        std::fill(parent_.begin(), parent_.end(), NIL);
        std::fill(right_.begin() + N + 1, right_.end(), NIL);
        uint8_t code[17] = {0};
        int codeLength = 1;
        uint8_t mask = 1;
        int s = 0, r = N - F, len = 0;
        while (len < F && pos < input.size())
            ring_[size_t(r + len++)] = uint8_t(input[pos++]);
        if (len == 0)
            return out;
        Insert(r);
        do {
            matchLength_ = std::min(matchLength_, len);
            if (matchLength_ <= 2) {
                matchLength_ = 1;
                code[0] |= mask;
                code[codeLength++] = ring_[size_t(r)];
            } else {
                code[codeLength++] = uint8_t(matchPosition_);
                code[codeLength++] = uint8_t(((matchPosition_ >> 8) << 4) | (matchLength_ - 3));
            }
            mask = uint8_t(mask << 1);
            if (mask == 0) {
                out.append(reinterpret_cast<const char*>(code), codeLength);
                code[0] = 0;
                codeLength = 1;
                mask = 1;
            }
            const int last = matchLength_;
            int i = 0;
            for (; i < last && pos < input.size(); ++i) {
                const auto c = uint8_t(input[pos++]);
                Delete(s);
                ring_[size_t(s)] = c;
                if (s < F - 1)
                    ring_[size_t(s + N)] = c;
                s = (s + 1) % N;
                r = (r + 1) % N;
                Insert(r);
            }
            for (; i < last; ++i) {
                Delete(s);
                s = (s + 1) % N;
                r = (r + 1) % N;
                if (--len != 0)
                    Insert(r);
            }
        } while (len > 0);
        out.append(reinterpret_cast<const char*>(code), codeLength);
        return out;
    }

private:
    static constexpr int N = 4096, F = 18, NIL = N;

    bool IsRoot(int node) const { return node > N; }

    void Insert(int r)
    {
        int cmp = 1, p = N + 1 + ring_[size_t(r)], depth = 0;
        left_[size_t(r)] = right_[size_t(r)] = NIL;
        matchLength_ = 0;
        for (;;) {
            ++depth;
            std::vector<int>& links = cmp >= 0 ? right_ : left_;
            if (links[size_t(p)] == NIL) {
                links[size_t(p)] = r;
                parent_[size_t(r)] = p;
                break;
            }
            p = links[size_t(p)];
            int i = 1;
            cmp = 0;
            for (; i < F; ++i)
                if ((cmp = int(ring_[size_t(r + i)]) - int(ring_[size_t(p + i)])) != 0)
                    break;
            if (i > matchLength_) {
                matchPosition_ = p;
                matchLength_ = i;
            }
            if (i == F) {
                parent_[size_t(r)] = parent_[size_t(p)];
                left_[size_t(r)] = left_[size_t(p)];
                right_[size_t(r)] = right_[size_t(p)];
                parent_[size_t(left_[size_t(p)])] = r;
                parent_[size_t(right_[size_t(p)])] = r;
                ReplaceChild(parent_[size_t(p)], p, r);
                parent_[size_t(p)] = NIL;
                break;
            }
        }
        if (depth >= 30)
            Splay(r);
    }

    // The parent's link that held child (right if it was the right child) gets node.
    void ReplaceChild(int parent, int child, int node)
    {
        if (right_[size_t(parent)] == child)
            right_[size_t(parent)] = node;
        else
            left_[size_t(parent)] = node;
    }

    void SetLeft(int node, int child)
    {
        left_[size_t(node)] = child;
        parent_[size_t(child)] = node;
    }

    void SetRight(int node, int child)
    {
        right_[size_t(node)] = child;
        parent_[size_t(child)] = node;
    }

    void Splay(int x)
    {
        for (;;) {
            const int p = parent_[size_t(x)];
            if (IsRoot(p))
                return;
            const int g = parent_[size_t(p)];
            if (IsRoot(g)) {
                if (left_[size_t(p)] == x) {
                    SetLeft(p, right_[size_t(x)]);
                    right_[size_t(x)] = p;
                } else {
                    SetRight(p, left_[size_t(x)]);
                    left_[size_t(x)] = p;
                }
                right_[size_t(g)] = x;
                parent_[size_t(p)] = x;
                parent_[size_t(x)] = g;
                return;
            }
            const int gg = parent_[size_t(g)];
            const bool xRight = right_[size_t(p)] == x;
            const bool pRight = right_[size_t(g)] == p;
            if (xRight && pRight) {
                SetRight(g, left_[size_t(p)]);
                SetRight(p, left_[size_t(x)]);
                SetLeft(p, g);
                SetLeft(x, p);
            } else if (!xRight && !pRight) {
                SetLeft(g, right_[size_t(p)]);
                SetLeft(p, right_[size_t(x)]);
                SetRight(p, g);
                SetRight(x, p);
            } else if (xRight) { // p is g's left child
                SetLeft(g, right_[size_t(x)]);
                SetRight(p, left_[size_t(x)]);
                SetRight(x, g);
                SetLeft(x, p);
            } else {
                SetRight(g, left_[size_t(x)]);
                SetLeft(p, right_[size_t(x)]);
                SetLeft(x, g);
                SetRight(x, p);
            }
            if (IsRoot(gg))
                right_[size_t(gg)] = x;
            else if (left_[size_t(gg)] == g)
                left_[size_t(gg)] = x;
            else
                right_[size_t(gg)] = x;
            parent_[size_t(x)] = gg;
        }
    }

    void Delete(int p)
    {
        if (parent_[size_t(p)] == NIL)
            return;
        int q;
        if (right_[size_t(p)] == NIL) {
            q = left_[size_t(p)];
        } else if (left_[size_t(p)] == NIL) {
            q = right_[size_t(p)];
        } else {
            q = left_[size_t(p)];
            if (right_[size_t(q)] != NIL) {
                while (right_[size_t(q)] != NIL)
                    q = right_[size_t(q)];
                SetRight(parent_[size_t(q)], left_[size_t(q)]);
                SetLeft(q, left_[size_t(p)]);
            }
            SetRight(q, right_[size_t(p)]);
        }
        parent_[size_t(q)] = parent_[size_t(p)];
        ReplaceChild(parent_[size_t(p)], p, q);
        parent_[size_t(p)] = NIL;
    }

    std::vector<uint8_t> ring_ = std::vector<uint8_t>(N + F - 1);
    std::vector<int> left_ = std::vector<int>(N + 1);
    std::vector<int> right_ = std::vector<int>(N + 257);
    std::vector<int> parent_ = std::vector<int>(N + 1);
    int matchPosition_ = 0;
    int matchLength_ = 0;
};

QByteArray EncodeWhole(const QByteArray& input)
{
    QByteArray output;
    bool given = false;
    LZSSEncode(
        [&](uint8_t* buffer) {
            if (given)
                return 0;
            given = true;
            std::memcpy(buffer, input.constData(), size_t(input.size()));
            return int(input.size());
        },
        [&](const uint8_t* buffer, int count) {
            output.append(reinterpret_cast<const char*>(buffer), count);
            return count;
        });
    return output;
}

// Rows of a page: white with dark marks; with `repeat`, most rows copy one a few rows
// up, so that long full matches run on from node to node, also across the ring's end.
QByteArray Rows(int rows, int bytesPerRow, quint32 seed, uint8_t white, bool repeat)
{
    QRandomGenerator rng(seed);
    QByteArray bytes(qsizetype(rows) * bytesPerRow, char(white));
    for (int y = 0; y < rows; ++y) {
        char* row = bytes.data() + qsizetype(y) * bytesPerRow;
        if (repeat && y >= 4 && rng.bounded(8) != 0) {
            std::memcpy(row, row - qsizetype(1 + rng.bounded(4)) * bytesPerRow, size_t(bytesPerRow));
            row[rng.bounded(bytesPerRow)] = char(rng.bounded(4)); // a little change now and then
            continue;
        }
        if (y % 20 >= 14)
            continue; // line gap
        for (int x = 2; x < bytesPerRow - 2; ++x)
            if (rng.bounded(3) == 0)
                row[x] = char(rng.bounded(256));
    }
    return bytes;
}

QByteArray Random(qsizetype size, quint32 seed, int alphabet)
{
    QRandomGenerator rng(seed);
    QByteArray bytes(size, '\0');
    for (char& c : bytes)
        c = char(rng.bounded(alphabet));
    return bytes;
}

// Keys of one first byte from both ends of a range in a scrambled order, so that new
// nodes land deep; in the middle a stretch of them again, whose strings match deep nodes
// in full one after the other, and the trees those leave are searched afterwards.
QByteArray DeepKeysWithARepeat(uint32_t count)
{
    QByteArray bytes;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t k = ((i * 2654435761u) >> 16) & 1 ? i : 2 * count - i;
        const char key[4] = {'A', char(k >> 8), char(k & 0xFF), 'B'};
        bytes.append(key, 4);
        if (i == count / 2)
            bytes += bytes.mid(bytes.size() - 3000, 2000);
    }
    return bytes;
}

// Runs of one byte value of every length from 1 to 40 and some far longer than the
// ring, ending at every point of a code, between keys that keep the trees deep, so
// that runs start on deep nodes and near splays.
QByteArray RunsAmongDeepKeys(uint32_t count, quint32 seed)
{
    QRandomGenerator rng(seed);
    const QByteArray keys = DeepKeysWithARepeat(count);
    const char values[] = {'\xFF', '\0', 'A', 'B', '\x01'};
    QByteArray bytes;
    int length = 1;
    for (qsizetype at = 0; at < keys.size(); at += 4 * qsizetype(rng.bounded(1, 60))) {
        bytes += keys.mid(at, 4 * qsizetype(rng.bounded(1, 60)));
        const int runLength = rng.bounded(30) == 0 ? int(rng.bounded(100, 5000)) : length;
        length = length % 40 + 1;
        bytes += QByteArray(runLength, values[rng.bounded(int(sizeof values))]);
        if (rng.bounded(2) == 0)
            bytes += char(rng.bounded(256));
    }
    return bytes;
}

// Short periods: strings repeat at many distances, so equal matches compete.
QByteArray Periodic(qsizetype size, quint32 seed)
{
    QRandomGenerator rng(seed);
    QByteArray bytes;
    while (bytes.size() < size) {
        const QByteArray unit = Random(1 + rng.bounded(9), rng.generate(), 3);
        for (int k = int(rng.bounded(1, 40)); k > 0; --k)
            bytes += unit;
    }
    return bytes.left(size);
}

} // namespace

TEST(LzssReference, StreamsEqualAPlainTranscription)
{
    ASSERT_TRUE(LZSSInit());
    struct Case {
        const char* name;
        QByteArray input;
    };
    const Case cases[] = {
        {"1-bit text rows", Rows(800, 75, 1, 0x00, false)},
        {"2-bit text rows", Rows(800, 150, 2, 0xFF, false)},
        {"repeated rows", Rows(1500, 75, 3, 0x00, true)},
        {"random bytes", Random(60000, 4, 256)},
        {"three symbols", Random(60000, 5, 3)},
        {"periodic", Periodic(80000, 6)},
        {"deep full matches", DeepKeysWithARepeat(6000)},
        {"one run", QByteArray(20000, '\x55')},
        {"runs among deep keys", RunsAmongDeepKeys(8000, 8)},
        {"a run then other bytes", QByteArray(5000, '\0') + Random(40, 7, 2) + QByteArray(30, '\0')},
        {"shorter than a match", QByteArray("abcabcabcabcabcab")},
    };
    for (const Case& c : cases) {
        ReferenceEncoder reference;
        const QByteArray expected = reference.Encode(c.input);
        const QByteArray actual = EncodeWhole(c.input);
        EXPECT_EQ(actual.size(), expected.size()) << c.name;
        EXPECT_TRUE(actual == expected) << c.name;
    }
}
