/*
 * Parses and checks a Wolf file in a fixed order. The steps are the 128-byte header, the
 * description, the optional cover, the page section, the table of contents and the page table.
 * Each section's start is the previous start plus a size from the header, so the steps cannot be
 * reordered. Pages must be read before the TOC and the page table, which resolve offsets to page
 * indexes and compare against tag offsets. Cursor reads little-endian fields with bounds checks.
 * Every mismatch goes through Fail, which throws WolfFormatError with the byte offset.
 */
#include "common/WolfReader.h"

#include <QFile>
#include <QRegularExpression>

#include <bitset>
#include <string>

namespace {

[[noreturn]] void Fail(const std::string& what, qint64 offset)
{
    throw WolfFormatError(what + " (at byte " + std::to_string(offset) + ")");
}

// Reads fields in order from a byte range, failing on anything past its end.
class Cursor {
public:
    // Keeps a reference, so the array must outlive the cursor. Readers build cursors over
    // WolfFile::bytes for that reason.
    Cursor(const QByteArray& bytes, qint64 pos) : bytes_(bytes), pos_(pos) {}

    qint64 Pos() const { return pos_; }
    bool AtEnd() const { return pos_ >= bytes_.size(); }
    // Not checked; used only to step back over text just consumed.
    void Back(qint64 n) { pos_ -= n; }
    const uint8_t* Take(qint64 n, const char* what)
    {
        // A negative count is refused as well, so a size computed too small fails here instead of
        // reading backwards.
        if (n < 0 || pos_ + n > bytes_.size())
            Fail(std::string("file ends inside ") + what, pos_);
        const auto* p = reinterpret_cast<const uint8_t*>(bytes_.constData() + pos_);
        pos_ += n;
        return p;
    }
    QByteArray Bytes(qint64 n, const char* what)
    {
        const uint8_t* p = Take(n, what);
        return QByteArray(reinterpret_cast<const char*>(p), n);
    }
    uint8_t U8(const char* what) { return *Take(1, what); }
    uint16_t U16(const char* what)
    {
        const uint8_t* p = Take(2, what);
        return uint16_t(p[0] | (p[1] << 8));
    }
    uint32_t U32(const char* what)
    {
        const uint8_t* p = Take(4, what);
        return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
    }
    // Near the end, mid() returns fewer bytes, so the comparison fails instead of reading past the
    // array.
    bool Peek(const QByteArray& text) const { return bytes_.mid(pos_, text.size()) == text; }
    void Expect(const QByteArray& text)
    {
        if (!Peek(text))
            Fail("expected \"" + text.toStdString() + "\"", pos_);
        pos_ += text.size();
    }
    // The bytes up to the next occurrence of text, which is consumed too.
    QByteArray Until(const QByteArray& text, const char* what)
    {
        const qint64 end = bytes_.indexOf(text, pos_);
        if (end < 0)
            Fail(std::string("no end of ") + what, pos_);
        QByteArray value = bytes_.mid(pos_, end - pos_);
        pos_ = end + text.size();
        return value;
    }

private:
    const QByteArray& bytes_;
    qint64 pos_;
};

void ExpectEqual(qint64 actual, qint64 expected, const std::string& what, qint64 offset)
{
    // Both sides are widened to qint64, so unsigned 32-bit fields compare by value.
    if (actual != expected)
        Fail(what + " is " + std::to_string(actual) + ", expected " + std::to_string(expected), offset);
}

const char* const kDescriptionTags[9] = {"<title>",       "<subject>",   "<author>",
                                         "<adpter>",      "<translator>", "<publisher>",
                                         "<time_publish>", "<introduction>", "<ISBN>"};

WolfHeader ReadHeader(const QByteArray& bytes)
{
    // Checked up front because the field reads and the zero check below index bytes 0 to 127
    // directly.
    if (bytes.size() < 128)
        Fail("shorter than the 128-byte header", 0);
    Cursor c(bytes, 0);
    c.Expect("WolfEbook1.11");
    WolfHeader h;
    std::bitset<128> listed;
    // Reads a little-endian field at an absolute offset and marks its bytes as known. After the
    // reads, every unmarked byte must be 0.
    auto field = [&](int offset, int size) {
        for (int i = 0; i < size; ++i)
            listed.set(size_t(offset + i));
        Cursor f(bytes, offset);
        return size == 2 ? uint32_t(f.U16("header")) : f.U32("header");
    };
    // The 13 bytes of the magic text matched above.
    for (int i = 0; i < 13; ++i)
        listed.set(size_t(i));
    ExpectEqual(field(17, 2), 0x0201, "header version", 17);
    h.descriptionSize = uint16_t(field(23, 2));
    h.coverSize = field(25, 4);
    h.tocSize = field(30, 4);
    h.catalogCount = uint16_t(field(34, 2));
    h.pageSectionSize = field(38, 4);
    h.pageTableSize = field(60, 4);
    ExpectEqual(field(64, 2), 1, "header field 64", 64);
    h.otherCount = uint16_t(field(95, 2));
    h.subcatalogOffset = field(97, 4);
    for (int i = 0; i < 128; ++i)
        if (!listed.test(size_t(i)) && bytes[i] != 0)
            Fail("unlisted header byte is not 0", i);
    return h;
}

void ReadDescription(WolfFile& f)
{
    // A value may itself hold line breaks (a flattened annotation), so each one
    // runs up to the CR LF that precedes the next tag, the last one to the section's end.
    Cursor c(f.bytes, 128);
    for (int i = 0; i < 9; ++i) {
        c.Expect(kDescriptionTags[i]);
        if (i < 8) {
            // Until consumes the next tag as well, so Back rewinds over it for the next Expect.
            // For example, "<title>Foo\r\n<subject>" yields "Foo" and leaves the cursor on
            // "<subject>".
            f.description[size_t(i)] =
                c.Until(QByteArray("\r\n") + kDescriptionTags[i + 1], "description line");
            c.Back(qint64(qstrlen(kDescriptionTags[i + 1])));
        } else {
            // The last value ends 2 bytes before 128 + D, leaving the closing CR LF. If that point
            // lies behind the cursor, the negative count makes Bytes fail.
            const qint64 end = 128 + qint64(f.header.descriptionSize) - 2;
            f.description[8] = c.Bytes(end - c.Pos(), "description line");
            c.Expect("\r\n");
        }
    }
    // The description must fill exactly D bytes.
    ExpectEqual(c.Pos() - 128, f.header.descriptionSize, "description size", 23);
}

void ReadCover(WolfFile& f, qint64 start)
{
    Cursor c(f.bytes, start);
    // Checked before reading, so coverSize - 10 below cannot be negative.
    if (f.header.coverSize < 10)
        Fail("cover record shorter than its header", 25);
    WolfCover cover;
    cover.kind = c.U16("cover header");
    cover.width = c.U16("cover header");
    cover.bitsPerPixel = c.U16("cover header");
    cover.bytesPerRow = c.U16("cover header");
    cover.height = c.U16("cover header");
    ExpectEqual(cover.kind, 1, "cover kind", start);
    // Rows are packed to whole bytes: a width of 600 at 2 bits needs (1200 + 7) / 8 = 150 bytes.
    ExpectEqual(cover.bytesPerRow, (cover.bitsPerPixel * cover.width + 7) / 8, "cover bytes per row", start + 6);
    cover.data = c.Bytes(qint64(f.header.coverSize) - 10, "cover data");
    cover.image = DecodeWolfImage(cover.data, cover.width, cover.height, cover.bitsPerPixel);
    f.cover = std::move(cover);
}

int TagValue(const QRegularExpressionMatch& m, const char* name)
{
    return m.captured(name).toInt();
}

void ReadPages(WolfFile& f)
{
    Cursor c(f.bytes, f.wolfStart);
    c.Expect("<wolf>\r\n");
    // The position of "<catalog>", which the page table uses in place of the first page's tag
    // offset.
    f.catalogStart = c.Pos();
    c.Expect("<catalog>");
    static const QRegularExpression tagPattern(QStringLiteral(
        "^<img bitcount=(?<bits>\\d+) compact=(?<compact>\\d+) width=(?<width>\\d+) "
        "height=(?<height>\\d+) length=(?<length>\\d+)>$"));
    while (c.Peek("<img ")) {
        WolfPage page;
        page.tagOffset = c.Pos();
        // Until drops the '>' and it is put back. The anchored pattern then requires the exact
        // attribute order and single spaces.
        page.tag = c.Until(">", "img tag") + '>';
        const QRegularExpressionMatch m = tagPattern.match(QString::fromLatin1(page.tag));
        if (!m.hasMatch())
            Fail("malformed tag " + page.tag.toStdString(), page.tagOffset);
        page.bitCount = TagValue(m, "bits");
        page.compact = TagValue(m, "compact");
        page.width = TagValue(m, "width");
        page.height = TagValue(m, "height");
        page.data = c.Bytes(m.captured("length").toLongLong(), "page data");
        // A page with length 0 keeps a default image.
        if (!page.data.isEmpty())
            page.image = DecodeWolfImage(page.data, page.width, page.height, page.bitCount);
        c.Expect("</img>");
        f.pages.push_back(std::move(page));
    }
    c.Expect("</catalog></wolf>");
    // The section from "<wolf>" must span exactly P bytes.
    ExpectEqual(c.Pos() - f.wolfStart, f.header.pageSectionSize, "page section size", 38);
}

// Offsets are relative to "<wolf>" and must hit a page tag exactly. A linear search suffices, and
// Fail never returns.
int PageAtOffset(const WolfFile& f, uint32_t offsetFromWolf, qint64 where)
{
    for (size_t i = 0; i < f.pages.size(); ++i)
        if (f.pages[i].tagOffset - f.wolfStart == qint64(offsetFromWolf))
            return int(i);
    Fail("offset " + std::to_string(offsetFromWolf) + " is not a page's tag", where);
}

void ReadTOC(WolfFile& f)
{
    Cursor c(f.bytes, f.tocStart);
    c.Expect("<catalog>");
    while (c.Peek("<item>")) {
        c.Expect("<item>");
        WolfCatalogItem item;
        item.name = c.Until("</item>", "catalog item");
        const qint64 at = c.Pos();
        // The 4-byte page offset follows "</item>" directly.
        item.pageOffset = c.U32("catalog item");
        item.page = PageAtOffset(f, item.pageOffset, at);
        f.catalog.push_back(std::move(item));
    }
    c.Expect("</catalog>");
    ExpectEqual(qint64(f.catalog.size()), f.header.catalogCount, "catalog count", 34);

    if (f.header.subcatalogOffset == 0) {
        ExpectEqual(f.header.otherCount, 0, "entries below level 1 without a subcatalog", 95);
    } else {
        // Compared as an absolute file offset: the subcatalog must start right after "</catalog>".
        ExpectEqual(f.header.subcatalogOffset, c.Pos(), "subcatalog offset", 97);
        c.Expect("<subcatalog>");
        f.subcatalogRecords = c.Pos();
        const size_t count = size_t(f.header.catalogCount) + f.header.otherCount;
        // All records come first, 80 bytes each, then the names back to back in record order. With
        // three records starting at S, names start at S + 240, and a first name of 5 bytes puts
        // the second at S + 245.
        const qint64 namesStart = c.Pos() + 80 * qint64(count);
        qint64 nameOffset = namesStart;
        for (size_t i = 0; i < count; ++i) {
            WolfTocRecord r;
            r.offset = c.Pos();
            const uint8_t* raw = c.Take(80, "subcatalog record");
            Cursor rc(f.bytes, r.offset);
            // Record layout: page offset at 0, name offset at 4, name length at 8, child count at
            // 10, prev, next, first child and parent at 12 to 24, then c3, c2 and c1 at 28 to 30.
            // Byte 31 is 0, bytes 32 to 71 hold the name's first 40 bytes padded with zeros, and
            // bytes 72 to 79 are 0.
            r.pageOffset = rc.U32("record");
            r.nameOffset = rc.U32("record");
            r.nameLength = rc.U16("record");
            r.childCount = rc.U16("record");
            r.prev = rc.U32("record");
            r.next = rc.U32("record");
            r.firstChild = rc.U32("record");
            r.parent = rc.U32("record");
            r.c3 = rc.U8("record");
            r.c2 = rc.U8("record");
            r.c1 = rc.U8("record");
            ExpectEqual(raw[31], 0, "record byte 31", r.offset + 31);
            ExpectEqual(r.nameOffset, nameOffset, "record name offset", r.offset + 4);
            if (r.nameLength > 254)
                Fail("name longer than 254 bytes", r.offset + 8);
            r.name = f.bytes.mid(nameOffset, r.nameLength);
            // mid() truncates at the file's end, so this confirms that all the name bytes exist.
            ExpectEqual(r.name.size(), r.nameLength, "name bytes present", nameOffset);
            nameOffset += r.nameLength;
            for (int k = 0; k < 40; ++k) {
                const int expected = k < r.name.size() ? uint8_t(r.name[k]) : 0;
                ExpectEqual(raw[32 + k], expected, "record name byte", r.offset + 32 + k);
            }
            for (int k = 72; k < 80; ++k)
                ExpectEqual(raw[k], 0, "record tail byte", r.offset + k);
            if (r.pageOffset != 0)
                r.page = PageAtOffset(f, r.pageOffset, r.offset);
            f.records.push_back(std::move(r));
        }
        // Links may point to later records, so they are checked only once every record has been
        // read.
        for (const WolfTocRecord& r : f.records)
            for (uint32_t link : {r.prev, r.next, r.firstChild, r.parent})
                if (link != 0 && f.RecordIndexAt(link) < 0)
                    Fail("link " + std::to_string(link) + " is not a record", r.offset);
        // Moves past the names that were read directly by offset.
        c.Take(nameOffset - namesStart, "names");
        c.Expect(QByteArray("\x08</subcatalog>"));
    }
    ExpectEqual(c.Pos() - f.tocStart, f.header.tocSize, "table of contents size", 30);
}

void ReadPageTable(WolfFile& f)
{
    Cursor c(f.bytes, f.pageTableStart);
    c.Expect("<pagetable ver=\"021211 \">");
    // p is where O0 itself is stored. The 13 offsets take 52 bytes and "</pagetable>" takes 12, so
    // O0 = p + 64 is where the first block begins.
    const uint32_t p = uint32_t(c.Pos());
    const uint32_t n = uint32_t(f.pages.size());
    // Each offset marks the start of a pass or of a terminator. With n = 3 pages: O0 = p + 64, O1
    // = p + 88, O2 = p + 112, O3 = p + 116.
    const uint32_t steps[13] = {64, 8 * n, 8 * n, 4, 8 * n, 8 * n, 4, 4 * n, 4 * n, 4, 8 * n, 8 * n, 4};
    uint32_t expected = p;
    for (int i = 0; i < 13; ++i) {
        expected += steps[i];
        const qint64 at = c.Pos();
        f.pageTableOffsets[size_t(i)] = c.U32("page table offsets");
        ExpectEqual(f.pageTableOffsets[size_t(i)], expected, "page table offset O" + std::to_string(i), at);
    }
    c.Expect("</pagetable>");
    int block = 0;
    // Four blocks, each made of two passes over the pages and a 0xFFFFFFFF end. Each entry holds
    // A, the absolute tag offset, or catalogStart for page 0. Where positions are on, B, the tag
    // offset, follows. This gives steps of 8n, 8n and 4, or 4n, 4n and 4 for the third block.
    for (bool withPositions : {true, true, false, true}) {
        for (int pass = 0; pass < 2; ++pass)
            for (size_t i = 0; i < f.pages.size(); ++i) {
                const qint64 a = i == 0 ? f.catalogStart : f.pages[i].tagOffset;
                const qint64 at = c.Pos();
                ExpectEqual(c.U32("page table"), a, "page table block " + std::to_string(block) + " A", at);
                if (withPositions)
                    ExpectEqual(c.U32("page table"), f.pages[i].tagOffset,
                                "page table block " + std::to_string(block) + " B", at + 4);
            }
        const qint64 at = c.Pos();
        ExpectEqual(c.U32("page table"), 0xFFFFFFFF, "page table block end", at);
        ++block;
    }
    ExpectEqual(c.Pos() - f.pageTableStart, f.header.pageTableSize, "page table size", 60);
    // O12 must point at the table's end. The error is reported at p + 48, where O12 is stored.
    ExpectEqual(qint64(f.pageTableOffsets[12]), c.Pos(), "page table end offset", p + 48);
}

} // namespace

QByteArray LzssDecode(const QByteArray& stream)
{
    // 4096-byte ring with writing starting at 4078. The bitset records which ring slots hold real
    // output.
    constexpr int N = 4096;
    uint8_t ring[N] = {};
    std::bitset<N> written;
    int r = N - 18;
    QByteArray out;
    const auto* in = reinterpret_cast<const uint8_t*>(stream.constData());
    const qint64 size = stream.size();
    auto put = [&](uint8_t b) {
        out.append(char(b));
        ring[r] = b;
        written.set(size_t(r));
        r = (r + 1) & (N - 1);
    };
    qint64 pos = 0;
    while (pos < size) {
        const qint64 flagAt = pos;
        const uint8_t flags = in[pos++];
        int code = 0;
        for (; code < 8; ++code) {
            // Flag bits are used from the lowest up: 1 is a literal byte, 0 a two-byte pair.
            const bool literal = (flags >> code) & 1;
            if (pos == size) {
                // When the input ends, the unused flag bits must all be 0. A lone trailing 0x00
                // flag byte therefore ends the loop with code 0.
                if (flags >> code)
                    Fail("stream ends before a flagged literal", pos);
                break;
            }
            if (literal) {
                put(in[pos++]);
                continue;
            }
            if (pos + 1 == size)
                Fail("stream ends inside a pair", pos);
            // The position takes 12 bits, the first byte plus the second byte's high nibble. The
            // length is the low nibble plus 3, so 3 to 18. Bytes 0x10 0x23 give position 0x210 =
            // 528 and length 6.
            const int position = in[pos] | ((in[pos + 1] >> 4) << 8);
            const int length = (in[pos + 1] & 15) + 3;
            pos += 2;
            for (int k = 0; k < length; ++k) {
                const int from = (position + k) & (N - 1);
                if (!written.test(size_t(from)))
                    Fail("pair copies ring position " + std::to_string(from) + " not yet written", pos - 2);
                // Bytes are copied one at a time through put, so a copy that overlaps the write
                // point repeats bytes it has just written.
                put(ring[from]);
            }
        }
        if (code == 8 && pos == size)
            Fail("a full last group has no closing flag byte 0x00", flagAt);
    }
    return out;
}

int WolfImage::Field(int x, int y) const
{
    // Pixels are packed from the most significant bit down. With 2 bits and x = 5, byte 1 is read
    // with a shift of 8 - 2 - 2 = 4.
    const uint8_t byte = uint8_t(rows[qsizetype(y) * bytesPerRow + (x * bits) / 8]);
    const int shift = 8 - bits - (x * bits) % 8;
    return (byte >> shift) & ((1 << bits) - 1);
}

int WolfImage::Grey(int x, int y) const
{
    static const int kGreys[4] = {0, 128, 192, 255};
    const int field = Field(x, y);
    return bits == 1 ? (field ? 0 : 255) : kGreys[field];
}

WolfImage DecodeWolfImage(const QByteArray& data, int width, int height, int bits)
{
    if (bits != 1 && bits != 2)
        Fail("bits per pixel " + std::to_string(bits), 0);
    if (data.isEmpty() || data.back() != 0)
        Fail("image data does not end with 0x00", data.size());
    WolfImage image;
    image.width = width;
    image.height = height;
    image.bits = bits;
    image.bytesPerRow = (bits * width + 7) / 8;
    // The closing 0x00 is stripped before decoding; LzssDecode never sees it.
    image.rows = LzssDecode(data.first(data.size() - 1));
    ExpectEqual(image.rows.size(), qint64(image.bytesPerRow) * height, "unpacked image size", 0);
    return image;
}

int WolfFile::RecordIndexAt(uint32_t offset) const
{
    // Valid offsets are subcatalogRecords + 80k for an existing k. With records at 1000, 1160 is
    // index 2 and 1170 is -1.
    if (offset == 0 || subcatalogRecords == 0 || offset < subcatalogRecords || (offset - subcatalogRecords) % 80)
        return -1;
    const size_t index = size_t((offset - subcatalogRecords) / 80);
    return index < records.size() ? int(index) : -1;
}

WolfFile ReadWolfFile(const QByteArray& bytes)
{
    WolfFile f;
    // Stored first because every later step builds its cursors over f.bytes.
    f.bytes = bytes;
    f.header = ReadHeader(bytes);
    ReadDescription(f);
    const qint64 coverStart = 128 + qint64(f.header.descriptionSize);
    if (f.header.coverSize != 0)
        ReadCover(f, coverStart);
    f.wolfStart = coverStart + f.header.coverSize;
    ReadPages(f);
    f.tocStart = f.wolfStart + f.header.pageSectionSize;
    ReadTOC(f);
    f.pageTableStart = f.tocStart + f.header.tocSize;
    ReadPageTable(f);
    // Nothing may follow the page table.
    ExpectEqual(bytes.size(), f.pageTableStart + f.header.pageTableSize, "file size", bytes.size());
    return f;
}

WolfFile ReadWolfFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw WolfFormatError("cannot open " + path.toStdString());
    return ReadWolfFile(file.readAll());
}
