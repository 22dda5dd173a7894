#include "engine/wolf/WolfWriter.h"

#include "engine/wolf/DeviceWrite.h"
#include "engine/wolf/LittleEndian.h"
#include "engine/wolf/PixelPacking.h"
#include "engine/wolf/WolfError.h"

#include <QBuffer>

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

void TWolfWriter::WriteHeader(QIODevice& stream)
{
    SeekDevice(stream, 0);
    WriteToDevice(stream, header_.data(), header_.size());
}

void TWolfWriter::WriteDescription(QIODevice& stream)
{
    WriteToDevice(stream, description_.GetText());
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
    SetHeader32(kHdrCover, uint32_t(n + kCoverHeaderSize));
}

void TWolfWriter::BeginPages(QIODevice& stream)
{
    wolfStart_ = stream.pos();
    WriteToDevice(stream, QByteArrayLiteral("<wolf>\r\n"));
    catalogStart_ = stream.pos();
    WriteToDevice(stream, QByteArrayLiteral("<catalog>"));
    pageList_.Clear();
}

void TWolfWriter::WritePage(QIODevice& stream, const TBitmap& bitmap, uint16_t bits)
{
    CheckPackable(bitmap, bits, false);
    // The tag, which comes first, carries the data's size: pack into memory first.
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    if (EncodeBitmap(buffer, bitmap, bits) == 0)
        RaiseWolfError(QStringLiteral("Bad input image!"));
    WritePackedPage(stream, bitmap.Width(), bitmap.Height(), bits, data);
}

void TWolfWriter::WritePackedPage(QIODevice& stream, int width, int height, uint16_t bits, const QByteArray& data)
{
    if (data.isEmpty())
        RaiseWolfError(QStringLiteral("Bad input image!"));
    pageList_.AddPage(width, height, true, bits, stream.pos(), size_t(data.size()));
    WriteToDevice(stream, pageList_.Items(pageList_.Count() - 1).GetImgTag());
    WriteToDevice(stream, data);
    WriteToDevice(stream, QByteArrayLiteral("</img>"));
}

void TWolfWriter::EndPages(QIODevice& stream)
{
    WriteToDevice(stream, QByteArrayLiteral("</catalog></wolf>"));
    SetHeader32(kHdrPages, uint32_t(stream.pos() - wolfStart_));
}

void TWolfWriter::WriteCatalogItem(QIODevice& stream, const QByteArray& name, int pageIndex)
{
    const qint64 offset = pageList_.Items(pageIndex).Position - wolfStart_;
    WriteToDevice(stream, "<item>" + (name.isEmpty() ? QByteArrayLiteral("NoName") : name) + "</item>");
    WriteLE32(stream, uint32_t(offset));
}

void TWolfWriter::WriteTOC(QIODevice& stream)
{
    const qint64 start = stream.pos();
    tocList_.Sort();
    // "<wolf>" as the header places it; the same as wolfStart_ when written in order.
    const qint64 base = kHeaderSize + Header16(kHdrDescription) + qint64(Header32(kHdrCover));

    WriteToDevice(stream, QByteArrayLiteral("<catalog>"));
    uint16_t catalogCount = 0;
    uint16_t otherCount = 0;
    if (tocList_.Empty()) {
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
        SetHeader32(kHdrSubcatalog, uint32_t(stream.pos()));
        WriteToDevice(stream, QByteArrayLiteral("<subcatalog>"));
        const uint32_t recordsStart = uint32_t(stream.pos());
        uint32_t nameOffset = recordsStart + uint32_t(TWolfTOCList::kRecordSize) * uint32_t(tocList_.Count());
        TWolfTOCList::TOCRecord record;
        for (int i = 0; i < tocList_.Count(); ++i) {
            const TWolfTOCItem& item = tocList_.Items(i);
            tocList_.FillTOCRecord(i, recordsStart, record);
            if (item.Page() >= 0)
                PutLE32(record.data(), uint32_t(pageList_.Items(item.Page()).Position - base));
            PutLE32(record.data() + 4, nameOffset);
            nameOffset += uint32_t(item.Name().size());
            WriteToDevice(stream, record.data(), record.size());
        }
        for (int i = 0; i < tocList_.Count(); ++i)
            WriteToDevice(stream, tocList_.Items(i).Name());
        WriteToDevice(stream, QByteArrayLiteral("\x08</subcatalog>"));
    }
    SetHeader32(kHdrTOC, uint32_t(stream.pos() - start));
    SetHeader16(kHdrCatalogCount, catalogCount);
    SetHeader16(kHdrOtherCount, otherCount);
}

void TWolfWriter::WritePageTableBlock(QIODevice& stream, bool withPositions)
{
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < pageList_.Count(); ++i) {
            const qint64 position = pageList_.Items(i).Position;
            WriteLE32(stream, uint32_t(i == 0 ? catalogStart_ : position));
            if (withPositions)
                WriteLE32(stream, uint32_t(position));
        }
    WriteLE32(stream, kEndOfBlock);
}

void TWolfWriter::WritePageTable(QIODevice& stream)
{
    const qint64 start = stream.pos();
    WriteToDevice(stream, QByteArrayLiteral("<pagetable ver=\"021211 \">"));
    const uint32_t p = uint32_t(stream.pos());
    const uint32_t n = uint32_t(pageList_.Count());
    // Per block: its first pass, its second pass, its end value; then the section's end.
    std::array<uint32_t, 13> o;
    uint32_t next = p + 64;
    size_t k = 0;
    for (bool withPositions : kBlockFlags) {
        const uint32_t pass = (withPositions ? 8 : 4) * n;
        o[k++] = next;
        o[k++] = next + pass;
        o[k++] = next + 2 * pass;
        next += 2 * pass + 4;
    }
    o[12] = next;
    for (uint32_t offset : o)
        WriteLE32(stream, offset);
    WriteToDevice(stream, QByteArrayLiteral("</pagetable>"));
    for (bool withPositions : kBlockFlags)
        WritePageTableBlock(stream, withPositions);
    SetHeader32(kHdrPageTable, uint32_t(stream.pos() - start));
}
