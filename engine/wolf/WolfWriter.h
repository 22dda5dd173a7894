#pragma once
// Writes a Wolf file: header, description, optional cover, pages, table of contents and
// page table. Call in this order on one device: Reset; fill Description() and TOCList();
// WriteHeader (placeholder); WriteDescription; WriteCover (books with a cover);
// BeginPages; WritePage per page; EndPages; WriteTOC; WritePageTable; WriteHeader again.
//
// Every write goes to the device's current position, except WriteHeader, which writes at
// offset 0. The writer does not own the device; a failure leaves the file as far as it
// got, with the placeholder header.
//
// Offsets and sizes are 32-bit fields, so a file may not pass 4 GB: the writer checks
// each one it stores, and a page that would end past the limit raises EWolf before any
// byte of it is written.

#include "engine/wolf/WolfDescription.h"
#include "engine/wolf/WolfPages.h"
#include "engine/wolf/WolfToc.h"
#include "platform/Bitmap.h"

#include <QIODevice>

#include <array>
#include <cstdint>

class TWolfWriter {
public:
    static constexpr int kHeaderSize = 128;
    static constexpr int kCoverHeaderSize = 10;
    // The largest offset or size the fields hold, and so the largest file.
    static constexpr uint64_t kLargestFile = 0xFFFFFFFFu;

    TWolfWriter() = default;
    TWolfWriter(const TWolfWriter&) = delete;
    TWolfWriter& operator=(const TWolfWriter&) = delete;

    // Starts a new file: fresh header image, empty description, contents and pages.
    void Reset();

    TWolfDescription& Description() { return description_; }
    TWolfTOCList& TOCList() { return tocList_; }
    const TWolfPageList& PageList() const { return pageList_; }
    const std::array<uint8_t, kHeaderSize>& Header() const { return header_; }
    const std::array<uint8_t, kCoverHeaderSize>& CoverHeader() const { return coverHeader_; }
    qint64 WolfStart() const { return wolfStart_; }
    qint64 CatalogStart() const { return catalogStart_; }

    // Raises EWolf, naming fileName, when pageCount pages of this size at this bit count
    // cannot fit in a file however well they compress; a book that may fit passes.
    void CheckPagesFit(const QString& fileName, int pageCount, int width, int height, uint16_t bits) const;
    // Raises EWolf when the contents hold more level-1 entries, or more entries of
    // levels 2 and 3, than the header's 16-bit counts can say.
    void CheckTOCFits() const;
    // Stands in for kLargestFile, so that tests reach the limit without writing gigabytes.
    void SetSizeLimit(uint64_t bytes) { sizeLimit_ = bytes; }

    void WriteHeader(QIODevice& stream);
    void WriteDescription(QIODevice& stream);
    // Bits 1 or 2. A bitmap that cannot be packed (see EncodeBitmap), or one wider or
    // higher than 65535, raises EWolf "Bad input image!" before anything is written.
    void WriteCover(QIODevice& stream, const TBitmap& bitmap, uint16_t bits);
    void BeginPages(QIODevice& stream);
    // A page that cannot be packed raises EWolf "Bad input image!" too: never written empty.
    void WritePage(QIODevice& stream, const TBitmap& bitmap, uint16_t bits);
    // A page packed already (EncodeGreys or EncodeBitmap: the compressed image and its
    // closing 0x00); empty data raises EWolf "Bad input image!".
    void WritePackedPage(QIODevice& stream, int width, int height, uint16_t bits, const QByteArray& data);
    void EndPages(QIODevice& stream);
    // Sorts the entries. With no entries the catalog holds the title on the first page,
    // so at least one page must have been written; an entry's page must exist (EWolf).
    void WriteTOC(QIODevice& stream);
    void WritePageTable(QIODevice& stream);

private:
    void InitHeader();
    void SetHeader16(int offset, uint16_t value);
    void SetHeader32(int offset, uint32_t value);
    uint16_t Header16(int offset) const;
    uint32_t Header32(int offset) const;
    // The value as a 32-bit field; EWolf naming the stream's file when it does not fit.
    uint32_t Field32(const QIODevice& stream, qint64 value) const;
    void WriteCatalogItem(QIODevice& stream, const QByteArray& name, int pageIndex);
    void WritePageTableBlock(QIODevice& stream, bool withPositions);

    std::array<uint8_t, kHeaderSize> header_{};
    TWolfDescription description_;
    std::array<uint8_t, kCoverHeaderSize> coverHeader_{};
    TWolfTOCList tocList_;
    TWolfPageList pageList_;
    qint64 wolfStart_ = 0;
    qint64 catalogStart_ = 0;
    uint64_t sizeLimit_ = kLargestFile;
};
