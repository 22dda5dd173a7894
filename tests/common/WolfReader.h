#pragma once
// Reads a Wolf file the way a device does, for tests: every section is parsed from the
// bytes, every size, count and offset is checked against what stands there, and the page
// and cover images are decompressed and unpacked. Any disagreement throws
// WolfFormatError saying what and where.

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

struct WolfFormatError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Decodes an LZSS stream (without the image data's closing 0x00). Strict: a pair may
// only copy ring positions already written, and the stream must end with a last group
// whose missing codes have flag bits 0 (a full last group is followed by a 0x00 flag).
QByteArray LzssDecode(const QByteArray& stream);

// Unpacked image: rows of bits (1 or 2) per pixel, top row first.
struct WolfImage {
    int width = 0;
    int height = 0;
    int bits = 0;
    int bytesPerRow = 0;
    QByteArray rows; // the packed rows as decompressed

    // The pixel's field: 1 bit 1 = black, 0 = white; 2 bits 0 = black .. 3 = white.
    int Field(int x, int y) const;
    // The grey a device shows: 1 bit 0 or 255; 2 bits 0, 128, 192 or 255.
    int Grey(int x, int y) const;
};

// Image data as stored (LZSS stream + 0x00) into an image; the stream must decode to
// exactly height rows of ceil(bits * width / 8) bytes.
WolfImage DecodeWolfImage(const QByteArray& data, int width, int height, int bits);

struct WolfHeader {
    uint16_t descriptionSize = 0; // D, offset 23
    uint32_t coverSize = 0;       // C, offset 25
    uint32_t tocSize = 0;         // T, offset 30
    uint16_t catalogCount = 0;    // offset 34
    uint32_t pageSectionSize = 0; // P, offset 38
    uint32_t pageTableSize = 0;   // Q, offset 60
    uint16_t otherCount = 0;      // entries on levels 2 and 3, offset 95
    uint32_t subcatalogOffset = 0; // offset 97
};

struct WolfCover {
    uint16_t kind = 0;
    uint16_t width = 0;
    uint16_t bitsPerPixel = 0;
    uint16_t bytesPerRow = 0;
    uint16_t height = 0;
    QByteArray data; // as stored, with the closing 0x00
    WolfImage image;
};

struct WolfPage {
    qint64 tagOffset = 0; // file offset of "<img"
    QByteArray tag;
    int bitCount = 0;
    int compact = 0;
    int width = 0;
    int height = 0;
    QByteArray data; // "length" bytes as stored
    WolfImage image; // empty when length is 0
};

struct WolfCatalogItem {
    QByteArray name;
    uint32_t pageOffset = 0; // relative to "<wolf>"
    int page = -1;           // the page whose tag stands there
};

struct WolfTocRecord {
    qint64 offset = 0; // file offset of the record
    uint32_t pageOffset = 0;
    uint32_t nameOffset = 0;
    uint16_t nameLength = 0;
    uint16_t childCount = 0;
    uint32_t prev = 0, next = 0, firstChild = 0, parent = 0; // record offsets, 0 for none
    uint8_t c1 = 0, c2 = 0, c3 = 0;
    QByteArray name; // read at nameOffset
    int page = -1;   // the page at pageOffset, -1 when pageOffset is 0
};

struct WolfFile {
    QByteArray bytes;
    WolfHeader header;
    std::array<QByteArray, 9> description; // values in file order, title first
    std::optional<WolfCover> cover;
    qint64 wolfStart = 0;    // "<wolf>"
    qint64 catalogStart = 0; // the page section's "<catalog>"
    std::vector<WolfPage> pages;
    qint64 tocStart = 0;
    std::vector<WolfCatalogItem> catalog;
    qint64 subcatalogRecords = 0; // just after "<subcatalog>"; 0 without one
    std::vector<WolfTocRecord> records;
    qint64 pageTableStart = 0;
    std::array<uint32_t, 13> pageTableOffsets{};

    // The record at a file offset taken from another record; -1 for 0 or none.
    int RecordIndexAt(uint32_t offset) const;
};

WolfFile ReadWolfFile(const QByteArray& bytes);
WolfFile ReadWolfFile(const QString& path);
