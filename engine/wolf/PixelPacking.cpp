#include "engine/wolf/PixelPacking.h"

#include "engine/wolf/DeviceWrite.h"
#include "engine/wolf/Lzss.h"
#include "engine/wolf/WolfError.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::array<uint8_t, 256> MakeGreyLevels()
{
    std::array<uint8_t, 256> levels{};
    for (int v = 0; v < 256; ++v)
        levels[size_t(v)] = v > 224 ? 3 : v > 160 ? 2 : v > 64 ? 1 : 0;
    return levels;
}
constexpr std::array<uint8_t, 256> kGreyLevels = MakeGreyLevels();

// pf4bit: the top two bits of each index of a source byte, placed as the first two
// (kHigh) or last two (kLow) fields of an output byte.
constexpr std::array<uint8_t, 256> MakeNibbleFields(bool high)
{
    std::array<uint8_t, 256> fields{};
    for (int s = 0; s < 256; ++s)
        fields[size_t(s)] = high ? uint8_t((s & 0xC0) | ((s & 0x0C) << 2))
                                 : uint8_t(((s & 0xC0) >> 4) | ((s & 0x0C) >> 2));
    return fields;
}
constexpr std::array<uint8_t, 256> kHigh = MakeNibbleFields(true);
constexpr std::array<uint8_t, 256> kLow = MakeNibbleFields(false);
constexpr uint8_t kWhiteFields = 0x0F; // two white fields at the end of a short pf4bit row

// What one encoding reads and how far it got; every encoding has its own.
struct PackingState;
using RowReaderProc = int (*)(PackingState& st, uint8_t* buffer, int count);

struct PackingState {
    const uint8_t* first = nullptr; // row 0
    size_t stride = 0;
    int width = 0;
    int height = 0;
    size_t srcBytesPerRow = 0; // bytes of a scan line that hold pixels
    size_t srcPerOut = 1;      // source bytes consumed per output byte
    size_t outPerRow = 0;
    int row = 0;
    size_t column = 0; // byte offset into the current scan line
    const uint8_t* scanLine = nullptr;
    RowReaderProc rowReader = nullptr;
    const uint8_t* levels = nullptr; // pf8bit palette index or grey value -> level
    std::array<uint8_t, 256> levelTable{};
};

void Pack1Bit(const PackingState&, const uint8_t* src, uint8_t* dst, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        dst[i] = uint8_t(~src[i]);
}

// A pf4bit row of width 4k + 2 has half a source pair in its last output byte; the
// spare fields are written white rather than taken from the row's alignment bytes.
void Pack4Bit(const PackingState& st, const uint8_t* src, uint8_t* dst, size_t n)
{
    const uint8_t* const rowEnd = st.scanLine + st.srcBytesPerRow;
    for (size_t i = 0; i < n; ++i, src += 2)
        dst[i] = uint8_t(kHigh[src[0]] | (src + 1 < rowEnd ? kLow[src[1]] : kWhiteFields));
}

void Pack8Bit(const PackingState& st, const uint8_t* src, uint8_t* dst, size_t n)
{
    const uint8_t* const l = st.levels;
    for (size_t i = 0; i < n; ++i, src += 4)
        dst[i] = uint8_t((l[src[0]] << 6) | (l[src[1]] << 4) | (l[src[2]] << 2) | l[src[3]]);
}

void Pack24Bit(const PackingState&, const uint8_t* src, uint8_t* dst, size_t n)
{
    const uint8_t* const l = kGreyLevels.data();
    for (size_t i = 0; i < n; ++i, src += 12)
        dst[i] = uint8_t((l[src[0]] << 6) | (l[src[3]] << 4) | (l[src[6]] << 2) | l[src[9]]);
}

// Greys, eight to a byte: the table gives 1 for a black (set) bit.
void PackGrey1(const PackingState& st, const uint8_t* src, uint8_t* dst, size_t n)
{
    const uint8_t* const l = st.levels;
    for (size_t i = 0; i < n; ++i, src += 8)
        dst[i] = uint8_t((l[src[0]] << 7) | (l[src[1]] << 6) | (l[src[2]] << 5) | (l[src[3]] << 4) |
                         (l[src[4]] << 3) | (l[src[5]] << 2) | (l[src[6]] << 1) | l[src[7]]);
}

// Greys, four to a byte; a row of width 4k + 2 ends in two white fields, as a pf4bit
// row of that width does.
void PackGrey2(const PackingState& st, const uint8_t* src, uint8_t* dst, size_t n)
{
    const uint8_t* const l = st.levels;
    const uint8_t* const rowEnd = st.scanLine + st.srcBytesPerRow;
    for (size_t i = 0; i < n; ++i, src += 4)
        dst[i] = src + 2 < rowEnd
            ? uint8_t((l[src[0]] << 6) | (l[src[1]] << 4) | (l[src[2]] << 2) | l[src[3]])
            : uint8_t((l[src[0]] << 6) | (l[src[1]] << 4) | kWhiteFields);
}

// Fills the buffer with packed rows from the current row and column on; a row may be
// split between two calls. Returns fewer than count bytes only at the image's end.
template <void (*Pack)(const PackingState&, const uint8_t*, uint8_t*, size_t)>
int ReadRows(PackingState& st, uint8_t* buffer, int count)
{
    if (st.row >= st.height)
        return 0;
    size_t produced = 0;
    const size_t wanted = size_t(count);
    while (produced < wanted) {
        const size_t outColumn = st.column / st.srcPerOut;
        const size_t n = std::min(st.outPerRow - outColumn, wanted - produced);
        Pack(st, st.scanLine + st.column, buffer + produced, n);
        produced += n;
        st.column += n * st.srcPerOut;
        if (st.column >= st.srcBytesPerRow) {
            st.column = 0;
            if (++st.row >= st.height)
                return int(produced);
            st.scanLine = st.first + size_t(st.row) * st.stride;
        }
    }
    return count;
}

// A row reader: the pixel format it reads, the width it needs, how many source bytes
// make one output byte, and its function.
struct Format {
    TPixelFormat pixelFormat;
    int widthMultiple;
    size_t srcPerOut;
    RowReaderProc reader;
};

size_t SourceBytesPerRow(TPixelFormat format, int width)
{
    return (size_t(width) * size_t(TBitmap::BitsPerPixel(format))) / 8;
}

constexpr Format kRead1Bit{pf1bit, 8, 1, &ReadRows<Pack1Bit>};
constexpr Format kRead4Bit{pf4bit, 2, 2, &ReadRows<Pack4Bit>};
constexpr Format kRead8Bit{pf8bit, 4, 4, &ReadRows<Pack8Bit>};
constexpr Format kRead24Bit{pf24bit, 4, 12, &ReadRows<Pack24Bit>};

// The reader for this bitmap and bit count, or null when it cannot be packed.
const Format* ChooseFormat(const TBitmap& bitmap, uint16_t bits)
{
    const Format* format = nullptr;
    if (bits == 1) {
        format = &kRead1Bit;
    } else if (bits == 2) {
        switch (bitmap.PixelFormat()) {
        case pf4bit: format = &kRead4Bit; break;
        case pf8bit: format = &kRead8Bit; break;
        case pf24bit: format = &kRead24Bit; break;
        case pf1bit: break;
        }
    }
    // A bitmap without pixels has no rows to read.
    if (!format || bitmap.PixelFormat() != format->pixelFormat || bitmap.Empty() ||
        bitmap.Width() % format->widthMultiple != 0)
        return nullptr;
    return format;
}

void Start(PackingState& st, const uint8_t* first, size_t stride, int width, int height, size_t srcBytesPerRow,
           size_t srcPerOut, RowReaderProc reader)
{
    st.first = first;
    st.stride = stride;
    st.width = width;
    st.height = height;
    st.srcBytesPerRow = srcBytesPerRow;
    st.srcPerOut = srcPerOut;
    st.outPerRow = (st.srcBytesPerRow + st.srcPerOut - 1) / st.srcPerOut;
    st.row = 0;
    st.column = 0;
    st.scanLine = first;
    st.rowReader = reader;
}

void Prepare(PackingState& st, const TBitmap& bitmap, const Format& format)
{
    Start(st, bitmap.ScanLine(0), bitmap.Stride(), bitmap.Width(), bitmap.Height(),
          SourceBytesPerRow(format.pixelFormat, bitmap.Width()), format.srcPerOut, format.reader);
    if (format.pixelFormat == pf8bit) {
        st.levelTable.fill(3);
        const auto& palette = bitmap.Palette();
        const size_t entries = std::min<size_t>(palette.size(), 256);
        for (size_t i = 0; i < entries; ++i) {
            const TPaletteEntry& c = palette[i];
            st.levelTable[i] = GreyLevel(uint8_t((77 * c.red + 150 * c.green + 29 * c.blue) >> 8));
        }
        st.levels = st.levelTable.data();
    }
}

void StartEncoder(TLzssEncoder& encoder)
{
    if (!encoder.Initialized())
        encoder.Init();
    if (!encoder.Initialized())
        RaiseWolfError(QStringLiteral("Can't start the compressor!"));
}

// Runs the compressor over what read delivers; every compressed byte and the closing
// 0x00 go to sink. Returns their number.
template <class Sink>
size_t Compress(TLzssEncoder& encoder, const TLZSSReadProc& read, Sink&& sink)
{
    size_t total = 0;
    const TLZSSWriteProc writePacked = [&sink, &total](const uint8_t* buffer, int count) {
        sink(buffer, size_t(count));
        total += size_t(count);
        return count;
    };
    encoder.Encode(read, writePacked);
    const uint8_t end = 0;
    sink(&end, 1);
    return total + 1;
}

} // namespace

uint8_t GreyLevel(uint8_t value)
{
    return kGreyLevels[value];
}

bool CanEncodeBitmap(const TBitmap& bitmap, uint16_t bits)
{
    return ChooseFormat(bitmap, bits) != nullptr;
}

size_t EncodeBitmap(QIODevice& stream, const TBitmap& bitmap, uint16_t bits)
{
    const Format* format = ChooseFormat(bitmap, bits);
    if (!format)
        return 0;
    TLzssEncoder& encoder = ProgramLzssEncoder();
    StartEncoder(encoder);
    PackingState st;
    Prepare(st, bitmap, *format);
    return Compress(encoder, [&st](uint8_t* buffer) { return st.rowReader(st, buffer, kLZSSBufferSize); },
                    [&stream](const uint8_t* bytes, size_t count) { WriteToDevice(stream, bytes, count); });
}

bool CanEncodeGreys(const TGreyRows& rows, uint16_t bits)
{
    return rows.first && rows.levels && rows.width > 0 && rows.height > 0 &&
           ((bits == 1 && rows.width % 8 == 0) || (bits == 2 && rows.width % 2 == 0));
}

bool PackGreys(const TGreyRows& rows, uint16_t bits, QByteArray& packed)
{
    if (!CanEncodeGreys(rows, bits))
        return false;
    PackingState st;
    Start(st, rows.first, rows.stride, rows.width, rows.height, size_t(rows.width), bits == 1 ? 8 : 4,
          bits == 1 ? &ReadRows<PackGrey1> : &ReadRows<PackGrey2>);
    st.levels = rows.levels->data();
    const size_t size = st.outPerRow * size_t(rows.height);
    packed.resize(qsizetype(size));
    st.rowReader(st, reinterpret_cast<uint8_t*>(packed.data()), int(size));
    return true;
}

size_t EncodePacked(TLzssEncoder& encoder, QByteArrayView packed, QByteArray& out)
{
    StartEncoder(encoder);
    qsizetype done = 0;
    const TLZSSReadProc readPacked = [&packed, &done](uint8_t* buffer) {
        const qsizetype n = std::min<qsizetype>(packed.size() - done, kLZSSBufferSize);
        std::copy_n(packed.data() + done, n, buffer);
        done += n;
        return int(n);
    };
    return Compress(encoder, readPacked, [&out](const uint8_t* bytes, size_t count) {
        out.append(reinterpret_cast<const char*>(bytes), qsizetype(count));
    });
}

size_t EncodeGreys(TLzssEncoder& encoder, const TGreyRows& rows, uint16_t bits, QByteArray& out)
{
    QByteArray packed;
    return PackGreys(rows, bits, packed) ? EncodePacked(encoder, packed, out) : 0;
}

void InitCompressor()
{
    if (!LZSSInitialized())
        LZSSInit();
}

void DoneCompressor()
{
    if (LZSSInitialized())
        LZSSDone();
}
