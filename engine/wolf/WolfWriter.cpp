/*
 * Writes a Wolf file in one forward pass, keeping a 128-byte header image in memory. Its fields
 * are set as each section ends, and WriteHeader puts it at offset 0. Page positions recorded while
 * pages are written feed the catalog, the contents records and the page table. Offsets and sizes
 * bound for 32-bit fields go through Field32, which compares them with sizeLimit_ and raises the
 * too-large error at the first one past it.
 */
#include "engine/wolf/WolfWriter.h"

#include "engine/wolf/DeviceWrite.h"
#include "engine/wolf/LittleEndian.h"
#include "engine/wolf/Lzss.h"
#include "engine/wolf/PixelPacking.h"
#include "engine/wolf/WolfError.h"

#include <QBuffer>

#include <algorithm>
#include <cstring>

namespace {

// Header fields
constexpr int kHdrVersion = 17;
constexpr int kHdrDescription = 23;
constexpr int kHdrCover = 25;
constexpr int kHdrTOC = 30;
constexpr int kHdrCatalogCount = 34;
constexpr int kHdrPages = 38;
constexpr int kHdrPageTable = 60;
constexpr int kHdrOne = 64;
constexpr int kHdrOtherCount = 95;
constexpr int kHdrSubcatalog = 97;

constexpr uint32_t kEndOfBlock = 0xFFFFFFFFu;
// Fixed parts of the file
constexpr qint64 kPagesOpening = 17;     // "<wolf>\r\n<catalog>"
constexpr qint64 kPagesClosing = 17;     // "</catalog></wolf>"
constexpr qint64 kImgClosing = 6;        // "</img>"
// The 25-byte tag, 13 offsets of 4 bytes, the 12-byte "</pagetable>" and four 4-byte end values
// give 25 + 52 + 12 + 16 = 105.
constexpr qint64 kPageTableFixed = 105;  // tag, offsets, "</pagetable>", four end values
// Three blocks store two 4-byte values per page in each pass and one block stores one, so 2 × (8 +
// 8 + 4 + 8) = 56.
constexpr qint64 kPageTableEntries = 56; // per page: two passes over four blocks
// The page table's four blocks: whether each pass also holds every page's position.
constexpr bool kBlockFlags[4] = {true, true, false, true};

void WriteLE32(QIODevice& stream, uint32_t value)
{
    uint8_t bytes[4];
    PutLE32(bytes, value);
    WriteToDevice(stream, bytes, sizeof bytes);
}

// The checks EncodeBitmap makes; a cover must also fit the 16-bit fields of its record.
void CheckPackable(const TBitmap& bitmap, uint16_t bits, bool cover)
{
    // Only a cover is held to 65535, because only a cover's width and height go into 16-bit
    // fields; a page's go into the img tag.
    if (!CanEncodeBitmap(bitmap, bits) || (cover && (bitmap.Width() > 0xFFFF || bitmap.Height() > 0xFFFF)))
        RaiseWolfError(QStringLiteral("Bad input image!"));
}

} // namespace

void TWolfWriter::Reset()
{
    InitHeader();
    description_.Clear();
    coverHeader_.fill(0);
    tocList_.Clear();
    pageList_.Clear();
    wolfStart_ = catalogStart_ = 0;
}

void TWolfWriter::InitHeader()
{
    header_.fill(0);
    // Thirteen bytes with no terminating zero; the rest of the header stays zero until its fields
    // are set.
    std::memcpy(header_.data(), "WolfEbook1.11", 13);
    SetHeader16(kHdrVersion, 0x0201);
    SetHeader16(kHdrOne, 1);
}

void TWolfWriter::SetHeader16(int offset, uint16_t value)
{
    PutLE16(header_.data() + offset, value);
}

void TWolfWriter::SetHeader32(int offset, uint32_t value)
{
    PutLE32(header_.data() + offset, value);
}

uint16_t TWolfWriter::Header16(int offset) const
{
    return GetLE16(header_.data() + offset);
}

uint32_t TWolfWriter::Header32(int offset) const
{
    return GetLE32(header_.data() + offset);
}

uint32_t TWolfWriter::Field32(const QIODevice& stream, qint64 value) const
{
    // A negative value, such as a page position before wolfStart_, is refused the same way.
    if (value < 0 || uint64_t(value) > sizeLimit_)
        RaiseWolfTooLarge(DeviceFileName(stream));
    return uint32_t(value);
}

void TWolfWriter::CheckPagesFit(const QString& fileName, int pageCount, int width, int height, uint16_t bits) const
{
    if (pageCount <= 0 || width <= 0 || height <= 0)
        return;
    // Only what every such file holds: the tags as they will be, the image data as
    // short as the compressor could make it.
    const size_t rowBytes = (size_t(width) * bits + 7) / 8;
    // The extra byte is the closing 0x00 that each packed page ends with.
    const size_t leastData = LzssLeastSize(rowBytes * size_t(height)) + 1;
    // Built with length 0, whose single digit is no longer than any real length, so the tag size
    // is a lower bound.
    const size_t tag = size_t(TWolfPageItem{width, height, true, bits, 0, 0}.GetImgTag().size());
    const uint64_t perPage = tag + leastData + kImgClosing + kPageTableEntries;
    const uint64_t least =
        kHeaderSize + kPagesOpening + kPagesClosing + kPageTableFixed + uint64_t(pageCount) * perPage;
    if (least > sizeLimit_)
        RaiseWolfTooLarge(fileName);
}

void TWolfWriter::CheckTOCFits() const
{
    int catalog = 0;
    for (int i = 0; i < tocList_.Count(); ++i)
        catalog += tocList_.Items(i).Level() == 1 ? 1 : 0;
    // Level-1 entries and the rest are counted into separate 16-bit header fields, so each group
    // is checked on its own.
    const int largest = std::max(catalog, tocList_.Count() - catalog);
    if (largest > 0xFFFF)
        RaiseWolfError(QStringLiteral("The table of contents would list %1 headings of one level group, more than a "
                                      "Wolf file can count (65535): choose fewer table of contents levels in the "
                                      "scheme.")
                           .arg(largest));
}

void TWolfWriter::WriteHeader(QIODevice& stream)
{
    SeekDevice(stream, 0);
    WriteToDevice(stream, header_.data(), header_.size());
}

void TWolfWriter::WriteDescription(QIODevice& stream)
{
    WriteToDevice(stream, description_.GetText());
    // WriteTOC adds this length to the header size to find where "<wolf>" starts.
    SetHeader16(kHdrDescription, uint16_t(description_.Length()));
}

void TWolfWriter::WriteCover(QIODevice& stream, const TBitmap& bitmap, uint16_t bits)
{
    CheckPackable(bitmap, bits, true);
    uint8_t* const h = coverHeader_.data();
    PutLE16(h, 1);
    PutLE16(h + 2, uint16_t(bitmap.Width()));
    PutLE16(h + 4, bits);
    // Rounded up: the bytes each packed row really takes.
    PutLE16(h + 6, uint16_t((size_t(bits) * size_t(bitmap.Width()) + 7) / 8));
    PutLE16(h + 8, uint16_t(bitmap.Height()));
    WriteToDevice(stream, coverHeader_.data(), coverHeader_.size());
    const size_t n = EncodeBitmap(stream, bitmap, bits);
    if (n == 0)
        RaiseWolfError(QStringLiteral("Bad input image!"));
    // The header's cover size counts the 10-byte cover header as well as the encoded bytes.
    SetHeader32(kHdrCover, Field32(stream, qint64(n) + kCoverHeaderSize));
}

void TWolfWriter::BeginPages(QIODevice& stream)
{
    // Catalog item offsets count from wolfStart_; the page table stores catalogStart_ in place of
    // the first page's position.
    wolfStart_ = stream.pos();
    WriteToDevice(stream, QByteArrayLiteral("<wolf>\r\n"));
    catalogStart_ = stream.pos();
    WriteToDevice(stream, QByteArrayLiteral("<catalog>"));
    // Clearing here makes page indices start at 0 for this file's catalog and contents.
    pageList_.Clear();
}

void TWolfWriter::WritePage(QIODevice& stream, const TBitmap& bitmap, uint16_t bits)
{
    CheckPackable(bitmap, bits, false);
    // The tag, which comes first, carries the data's size: pack into memory first.
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    // A result of 0 bytes from EncodeBitmap is taken as a failure to pack.
    if (EncodeBitmap(buffer, bitmap, bits) == 0)
        RaiseWolfError(QStringLiteral("Bad input image!"));
    WritePackedPage(stream, bitmap.Width(), bitmap.Height(), bits, data);
}

void TWolfWriter::WritePackedPage(QIODevice& stream, int width, int height, uint16_t bits, const QByteArray& data)
{
    if (data.isEmpty())
        RaiseWolfError(QStringLiteral("Bad input image!"));
    const qint64 position = stream.pos();
    const QByteArray tag = TWolfPageItem{width, height, true, bits, position, size_t(data.size())}.GetImgTag();
    // Stopped here rather than gigabytes later at the page table.
    Field32(stream, position + tag.size() + data.size() + kImgClosing);
    pageList_.AddPage(width, height, true, bits, position, size_t(data.size()));
    WriteToDevice(stream, tag);
    WriteToDevice(stream, data);
    WriteToDevice(stream, QByteArrayLiteral("</img>"));
}

void TWolfWriter::EndPages(QIODevice& stream)
{
    WriteToDevice(stream, QByteArrayLiteral("</catalog></wolf>"));
    // The pages size runs from "<wolf>" to the end of "</catalog></wolf>".
    SetHeader32(kHdrPages, Field32(stream, stream.pos() - wolfStart_));
}

void TWolfWriter::WriteCatalogItem(QIODevice& stream, const QByteArray& name, int pageIndex)
{
    // Relative to "<wolf>"; a page index that was never written raises EWolf from the page list.
    const uint32_t offset = Field32(stream, pageList_.Items(pageIndex).Position - wolfStart_);
    WriteToDevice(stream, "<item>" + (name.isEmpty() ? QByteArrayLiteral("NoName") : name) + "</item>");
    WriteLE32(stream, offset);
}

void TWolfWriter::WriteTOC(QIODevice& stream)
{
    const qint64 start = stream.pos();
    CheckTOCFits();
    tocList_.Sort();
    // "<wolf>" as the header places it; the same as wolfStart_ when written in order.
    const qint64 base = kHeaderSize + Header16(kHdrDescription) + qint64(Header32(kHdrCover));

    WriteToDevice(stream, QByteArrayLiteral("<catalog>"));
    uint16_t catalogCount = 0;
    uint16_t otherCount = 0;
    if (tocList_.Empty()) {
        // Empty contents still get one catalog item: value 0 of the description, on page 0.
        WriteCatalogItem(stream, description_.GetValue(0), 0);
        catalogCount = 1;
    } else {
        for (int i = 0; i < tocList_.Count(); ++i) {
            const TWolfTOCItem& item = tocList_.Items(i);
            if (item.Level() == 1) {
                WriteCatalogItem(stream, item.Name(), item.Page());
                ++catalogCount;
            } else {
                ++otherCount;
            }
        }
    }
    WriteToDevice(stream, QByteArrayLiteral("</catalog>"));

    if (tocList_.Empty()) {
        SetHeader32(kHdrSubcatalog, 0);
    } else {
        // An absolute file offset, where the other 32-bit header fields set here hold section
        // sizes.
        SetHeader32(kHdrSubcatalog, Field32(stream, stream.pos()));
        WriteToDevice(stream, QByteArrayLiteral("<subcatalog>"));
        const qint64 recordsStart = stream.pos();
        // The names follow all the records: three entries with records starting at 1000 put the
        // first name at 1240.
        qint64 nameOffset = recordsStart + qint64(TWolfTOCList::kRecordSize) * tocList_.Count();
        // Every record's offset lies below the first name's.
        Field32(stream, nameOffset);
        TWolfTOCList::TOCRecord record;
        for (int i = 0; i < tocList_.Count(); ++i) {
            const TWolfTOCItem& item = tocList_.Items(i);
            tocList_.FillTOCRecord(i, uint32_t(recordsStart), record);
            // An entry with a negative page keeps page offset 0 from FillTOCRecord.
            if (item.Page() >= 0)
                PutLE32(record.data(), Field32(stream, pageList_.Items(item.Page()).Position - base));
            PutLE32(record.data() + 4, Field32(stream, nameOffset));
            // Names are laid end to end in list order, the same order in which the loop below
            // writes them.
            nameOffset += item.Name().size();
            WriteToDevice(stream, record.data(), record.size());
        }
        for (int i = 0; i < tocList_.Count(); ++i)
            WriteToDevice(stream, tocList_.Items(i).Name());
        WriteToDevice(stream, QByteArrayLiteral("\x08</subcatalog>"));
    }
    // The contents size runs from "<catalog>" through the subcatalog, if there is one.
    SetHeader32(kHdrTOC, Field32(stream, stream.pos() - start));
    SetHeader16(kHdrCatalogCount, catalogCount);
    SetHeader16(kHdrOtherCount, otherCount);
}

void TWolfWriter::WritePageTableBlock(QIODevice& stream, bool withPositions)
{
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < pageList_.Count(); ++i) {
            const uint32_t position = Field32(stream, pageList_.Items(i).Position);
            // Each pass puts catalogStart_ where page 0's position would go; the position field,
            // when there is one, stays the page's own.
            WriteLE32(stream, i == 0 ? Field32(stream, catalogStart_) : position);
            if (withPositions)
                WriteLE32(stream, position);
        }
    WriteLE32(stream, kEndOfBlock);
}

void TWolfWriter::WritePageTable(QIODevice& stream)
{
    const qint64 start = stream.pos();
    const QByteArray tag = QByteArrayLiteral("<pagetable ver=\"021211 \">");
    const qint64 p = start + tag.size();
    const qint64 n = pageList_.Count();
    // Per block: its first pass, its second pass, its end value; then the section's end,
    // which is the file's, so all are checked before the section is written.
    std::array<uint32_t, 13> o;
    // The 13 offsets (52 bytes) and "</pagetable>" (12 bytes) come first, hence the 64.
    qint64 next = p + 64;
    size_t k = 0;
    for (bool withPositions : kBlockFlags) {
        // With 10 pages, a block with positions has 80-byte passes, so its offsets are next, next
        // + 80 and next + 160, and the next block starts 164 bytes on.
        const qint64 pass = (withPositions ? 8 : 4) * n;
        o[k++] = Field32(stream, next);
        o[k++] = Field32(stream, next + pass);
        o[k++] = Field32(stream, next + 2 * pass);
        next += 2 * pass + 4;
    }
    o[12] = Field32(stream, next);
    WriteToDevice(stream, tag);
    for (uint32_t offset : o)
        WriteLE32(stream, offset);
    WriteToDevice(stream, QByteArrayLiteral("</pagetable>"));
    for (bool withPositions : kBlockFlags)
        WritePageTableBlock(stream, withPositions);
    // Stored as the section's size, measured from its tag.
    SetHeader32(kHdrPageTable, Field32(stream, stream.pos() - start));
}
