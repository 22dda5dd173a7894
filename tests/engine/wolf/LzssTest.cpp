#include "common/WolfReader.h"
#include "engine/wolf/Lzss.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QRandomGenerator>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

struct EncodeRun {
    QByteArray output;
    std::vector<int> writeCounts;
    int readCalls = 0;
};

// Feeds input in pieces of at most `piece` bytes per read.
EncodeRun Encode(const QByteArray& input, qsizetype piece = kLZSSBufferSize)
{
    EncodeRun run;
    qsizetype pos = 0;
    LZSSEncode(
        [&](uint8_t* buffer) {
            ++run.readCalls;
            const qsizetype n = std::min(piece, input.size() - pos);
            std::memcpy(buffer, input.constData() + pos, size_t(n));
            pos += n;
            return int(n);
        },
        [&](const uint8_t* buffer, int count) {
            run.writeCounts.push_back(count);
            run.output.append(reinterpret_cast<const char*>(buffer), count);
            return count;
        });
    return run;
}

QByteArray RandomBytes(qsizetype size, quint32 seed, int alphabet = 256)
{
    QRandomGenerator rng(seed);
    QByteArray bytes(size, '\0');
    for (char& c : bytes)
        c = char(rng.bounded(alphabet));
    return bytes;
}

// Mostly white packed rows with short dark strokes, like a page of text at 2 bits.
QByteArray PageLike(int rows, int bytesPerRow, quint32 seed)
{
    QRandomGenerator rng(seed);
    QByteArray bytes(qsizetype(rows) * bytesPerRow, char(0xFF));
    for (int y = 0; y < rows; ++y) {
        if (y % 24 >= 16)
            continue; // line gap
        for (int x = 8; x < bytesPerRow - 8; ++x)
            if (rng.bounded(4) == 0)
                bytes[qsizetype(y) * bytesPerRow + x] = char(rng.bounded(256));
    }
    return bytes;
}

// Keys that start with one byte and come, in a scrambled order, from both ends of a
// range: every new node of that tree lands at the bottom of a long chain on one side or
// the other, so the tree is splayed with rotations of every kind.
QByteArray ChainKeys(uint32_t count)
{
    QByteArray bytes;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t k = ((i * 2654435761u) >> 16) & 1 ? i : 2 * count - i;
        const char key[4] = {'A', char(k >> 8), char(k & 0xFF), 'B'};
        bytes.append(key, 4);
    }
    return bytes;
}

class Lzss : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(LZSSInit()); }
};

} // namespace

TEST_F(Lzss, EncodesTheKnownExamplesByteForByte)
{
    struct Case {
        const char* name;
        QByteArray input;
        QByteArray stream;
    };
    const Case cases[] = {
        {"empty", "", ""},
        {"one byte", "x", "\x01x"},
        {"overlapping pair", "aaaa", QByteArray::fromHex("0161EEF0")},
        {"seven literals", "abcdefg", QByteArray::fromHex("7F61626364656667")},
        {"full group, empty last group", "abcdefgh", QByteArray::fromHex("FF616263646566676800")},
        {"pair of 15", "abcabcabcabcabcabc", QByteArray::fromHex("07616263EEFC")},
        // The zero ring would match further: the pair is cut at the last input byte.
        {"match cut at the end", QByteArray(5, '\0'), QByteArray::fromHex("0100EEF1")},
        // Two candidates of length 3 (4078 and 4082): the first one met wins.
        {"first of equal matches", "abcXabcYabcZ", QByteArray::fromHex("AF61626358EEF059EEF05A00")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Encode(c.input).output.toHex(' '), c.stream.toHex(' ')) << c.name;
}

TEST_F(Lzss, EmptyInputReadsOnceAndWritesNothing)
{
    const EncodeRun run = Encode({});
    EXPECT_EQ(run.readCalls, 1);
    EXPECT_EQ(run.writeCounts, std::vector<int>{0});
}

TEST_F(Lzss, DecoderRestoresEveryInput)
{
    struct Case {
        const char* name;
        QByteArray input;
    };
    const Case cases[] = {
        {"random", RandomBytes(100000, 1)},
        {"small alphabet", RandomBytes(100000, 2, 3)},
        {"page-like", PageLike(800, 150, 3)},
        {"all zero", QByteArray(70000, '\0')},
        {"chain keys", ChainKeys(5000)},
        {"short runs", QByteArray("ab") + QByteArray(40, 'a') + "abab" + QByteArray(17, 'b')},
    };
    for (const Case& c : cases) {
        const QByteArray stream = Encode(c.input).output;
        EXPECT_EQ(LzssDecode(stream), c.input) << c.name;
    }
}

TEST_F(Lzss, DeepTreesAreSplayedTheSameWayEveryTime)
{
    // This input's trees reach level 30 and are splayed with every kind of rotation:
    // without the splaying, or with a wrong rotation on either side, its stream differs.
    // The digest was taken from a line-by-line transcription of the tree operations.
    const QByteArray stream = Encode(ChainKeys(20000)).output;
    EXPECT_EQ(stream.size(), 62132);
    EXPECT_EQ(QCryptographicHash::hash(stream, QCryptographicHash::Sha1).toHex().toStdString(),
              "47128cbac50536a4b9b0a912e59ad674b1deb035");
    EXPECT_EQ(LzssDecode(stream), ChainKeys(20000));
}

TEST_F(Lzss, OutputDoesNotDependOnHowTheInputIsCut)
{
    // Random bytes barely compress: the output passes 262144 bytes.
    const QByteArray input = RandomBytes(300000, 4) + PageLike(400, 150, 5);
    const EncodeRun whole = Encode(input);
    ASSERT_GT(whole.output.size(), kLZSSBufferSize);
    for (qsizetype piece : {1, 7}) {
        const EncodeRun cut = Encode(input, piece);
        EXPECT_TRUE(cut.output == whole.output) << "pieces of " << piece;
    }
    EXPECT_EQ(LzssDecode(whole.output), input);
}

TEST_F(Lzss, LongOutputArrivesInFullBlocksThenTheRemainder)
{
    const QByteArray input = RandomBytes(600000, 6);
    const EncodeRun run = Encode(input);
    ASSERT_GE(run.writeCounts.size(), 3u);
    for (size_t i = 0; i + 1 < run.writeCounts.size(); ++i)
        EXPECT_EQ(run.writeCounts[i], kLZSSBufferSize) << i;
    EXPECT_EQ(run.output.size() % kLZSSBufferSize, run.writeCounts.back());
}

TEST_F(Lzss, DoesNothingUnlessInitialised)
{
    EXPECT_TRUE(LZSSInit()); // a second start keeps the buffers
    EXPECT_TRUE(LZSSInitialized());
    LZSSDone();
    EXPECT_FALSE(LZSSInitialized());
    bool called = false;
    LZSSEncode(
        [&](uint8_t*) {
            called = true;
            return 0;
        },
        [&](const uint8_t*, int) {
            called = true;
            return 0;
        });
    EXPECT_FALSE(called);
    EXPECT_TRUE(LZSSInit());
    EXPECT_EQ(Encode("aaaa").output, QByteArray::fromHex("0161EEF0"));
}

TEST_F(Lzss, AnInterruptedEncodingLeavesNothingBehind)
{
    const QByteArray input = RandomBytes(400000, 7, 16);
    const QByteArray expected = Encode(input).output;
    qsizetype pos = 0;
    EXPECT_THROW(LZSSEncode(
                     [&](uint8_t* buffer) {
                         const qsizetype n = std::min<qsizetype>(kLZSSBufferSize, input.size() - pos);
                         std::memcpy(buffer, input.constData() + pos, size_t(n));
                         pos += n;
                         return int(n);
                     },
                     [](const uint8_t*, int) -> int { throw std::runtime_error("disk full"); }),
                 std::runtime_error);
    EXPECT_TRUE(Encode(input).output == expected);
}

namespace {

// Encoders of their own on several threads at once give the program encoder's streams.
TEST_F(Lzss, EncodersOnSeveralThreadsGiveTheSameStreams)
{
    const std::vector<QByteArray> inputs = {PageLike(800, 150, 1), PageLike(800, 75, 2), ChainKeys(20000),
                                            RandomBytes(70000, 3, 4)};
    std::vector<QByteArray> expected;
    for (const QByteArray& input : inputs)
        expected.push_back(Encode(input).output);
    std::vector<std::vector<QByteArray>> outputs(inputs.size());
    std::vector<std::thread> threads;
    for (size_t t = 0; t < inputs.size(); ++t)
        threads.emplace_back([&, t] {
            TLzssEncoder encoder;
            if (!encoder.Init())
                return;
            for (int round = 0; round < 3; ++round) {
                const QByteArray& input = inputs[(t + size_t(round)) % inputs.size()];
                QByteArray out;
                bool read = false;
                encoder.Encode(
                    [&](uint8_t* buffer) {
                        if (read)
                            return 0;
                        read = true;
                        std::memcpy(buffer, input.constData(), size_t(input.size()));
                        return int(input.size());
                    },
                    [&](const uint8_t* buffer, int count) {
                        out.append(reinterpret_cast<const char*>(buffer), count);
                        return count;
                    });
                outputs[t].push_back(out);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    for (size_t t = 0; t < inputs.size(); ++t) {
        ASSERT_EQ(outputs[t].size(), 3u) << t;
        for (size_t round = 0; round < 3; ++round)
            EXPECT_EQ(outputs[t][round], expected[(t + round) % inputs.size()]) << t << " " << round;
    }
}

} // namespace
