/*
 * Tests TWolfWriter end to end. WriteBook drives the writer through header, description, optional
 * cover, pages, contents, page table and the header again into a memory buffer. ReadWolfFile then
 * parses the result, so sizes, description values, pixels and contents links can be compared with
 * what went in. Other tests call the steps one by one to show that EWolf is thrown before the
 * refused part is written, for bad images, contents without pages, 16-bit count overflow and files
 * past kLargestFile. TCountingDevice lets offsets near 4 GB be reached with no storage. Device
 * failures must arrive as EFileError, and the reader's own checks are tested because the other
 * tests depend on it.
 */
#include "common/FileSizeLimit.h"
#include "common/WolfReader.h"
#include "engine/wolf/DeviceWrite.h"
#include "engine/wolf/PixelPacking.h"
#include "engine/wolf/WolfError.h"
#include "engine/wolf/WolfWriter.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <limits>
#include <optional>

namespace {

struct TocEntry {
    uint8_t c1, c2, c3;
    QByteArray name;
    int page;
};

// The cover has its own bit depth. All pages share bits.
struct Book {
    QByteArray title = "Title";
    std::optional<TBitmap> cover;
    uint16_t coverBits = 1;
    std::vector<TBitmap> pages;
    uint16_t bits = 1;
    std::vector<TocEntry> toc;
};

// A fresh file with the book's description and contents.
void StartBook(TWolfWriter& writer, const Book& book)
{
    // Reset comes before any value or heading is added, so the writer starts from an empty state.
    writer.Reset();
    writer.Description().SetValue(0, book.title);
    writer.Description().SetValue(2, "Author");
    for (const TocEntry& e : book.toc)
        writer.TOCList().AddItem(e.c1, e.c2, e.c3, e.name, e.page);
}

// Writes the sections in the order the saving pipeline uses.
QByteArray WriteBook(const Book& book)
{
    QByteArray bytes;
    QBuffer stream(&bytes);
    stream.open(QIODevice::ReadWrite);
    TWolfWriter writer;
    StartBook(writer, book);
    writer.WriteHeader(stream);
    writer.WriteDescription(stream);
    if (book.cover)
        writer.WriteCover(stream, *book.cover, book.coverBits);
    writer.BeginPages(stream);
    for (const TBitmap& page : book.pages)
        writer.WritePage(stream, page, book.bits);
    writer.EndPages(stream);
    writer.WriteTOC(stream);
    writer.WritePageTable(stream);
    // The header is written first and again at the end. The whole-file test requires the file to
    // be exactly 128 header bytes plus the sections, so the second write must not add bytes.
    writer.WriteHeader(stream);
    return bytes;
}

// A page of random pixels in the colours the pipeline gives pages: black and white
// (pf1bit) or the four greys of the 16-colour palette (pf4bit).
TBitmap RandomPage(int width, int height, uint16_t bits, quint32 seed)
{
    QRandomGenerator rng(seed);
    // 1-bit pages are pf1bit and 2-bit pages are pf4bit.
    TBitmap page(width, height, bits == 1 ? pf1bit : pf4bit);
    const int greys[4] = {0, 7, 8, 15};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (rng.bounded(3) == 0)
                page.SetPixelIndex(x, y, bits == 1 ? 0 : greys[rng.bounded(4)]);
    return page;
}

int ExpectedGrey(const TBitmap& bitmap, int x, int y)
{
    // The red component of the pixel's colour is taken as its grey, to compare with the reader's
    // Grey.
    return bitmap.PixelColor(x, y).red;
}

void ExpectSamePixels(const WolfImage& image, const TBitmap& bitmap, const std::string& what)
{
    ASSERT_EQ(image.width, bitmap.Width()) << what;
    ASSERT_EQ(image.height, bitmap.Height()) << what;
    int wrong = 0;
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x)
            wrong += image.Grey(x, y) != ExpectedGrey(bitmap, x, y);
    EXPECT_EQ(wrong, 0) << what;
}

// Takes every byte and keeps none, so that a file can pass 4 GB without a disk.
class TCountingDevice : public QIODevice {
public:
    // Opened unbuffered, so each write reaches writeData at once and size() is current after every
    // step.
    TCountingDevice() { open(QIODevice::ReadWrite | QIODevice::Unbuffered); }
    // Size is the furthest byte written. Seeking ahead and writing therefore grows it without
    // storing anything.
    qint64 size() const override { return end_; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 length) override
    {
        // For example, after a seek to 100 and a 10-byte write, end_ becomes 110. A later write
        // before that point leaves it at 110.
        end_ = std::max(end_, pos() + length);
        return length;
    }

private:
    qint64 end_ = 0;
};

uint32_t RecordAt(const WolfFile& f, int index)
{
    // The record's file offset: the first record's offset plus 80 bytes per record.
    return uint32_t(f.subcatalogRecords + 80 * index);
}

} // namespace

TEST(WolfWriter, WholeFilesReadBackAsWritten)
{
    const std::vector<TocEntry> threeLevels = {
        {1, 0, 0, "One", 0}, {1, 1, 0, "One.One", 1}, {1, 1, 1, "One.One.One", 1},
        {1, 1, 2, "One.One.Two", 2}, {2, 0, 0, "Two", 2},
    };
    struct Case {
        const char* name;
        int coverBits; // 0: no cover
        uint16_t bits;
        bool withToc;
    };
    const Case cases[] = {
        {"1 bit, no cover, empty contents", 0, 1, false},
        {"2 bits, no cover, contents", 0, 2, true},
        {"1 bit, 1-bit cover, contents", 1, 1, true},
        {"2 bits, 2-bit cover, empty contents", 2, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Book book;
        book.bits = c.bits;
        for (int i = 0; i < 3; ++i)
            book.pages.push_back(RandomPage(48, 40 + i, c.bits, quint32(100 * i + c.bits)));
        if (c.coverBits) {
            // The cover is 32 wide at 1 bit and 30 at 2 bits, matching widths pf1bit and pf4bit
            // accept.
            book.cover = RandomPage(c.coverBits == 1 ? 32 : 30, 50, uint16_t(c.coverBits), 7);
            book.coverBits = uint16_t(c.coverBits);
        }
        if (c.withToc)
            book.toc = threeLevels;
        const QByteArray bytes = WriteBook(book);
        const WolfFile f = ReadWolfFile(bytes);

        const WolfHeader& h = f.header;
        // The file must be exactly the 128-byte header plus the sizes the header records for each
        // section.
        EXPECT_EQ(bytes.size(), 128 + h.descriptionSize + qint64(h.coverSize) + h.pageSectionSize +
                                    h.tocSize + h.pageTableSize);
        EXPECT_EQ(f.description[0], QByteArray("Title"));
        EXPECT_EQ(f.description[2], QByteArray("Author"));
        EXPECT_EQ(f.description[1], QByteArray());
        // The first page's tag is 17 bytes into the Wolf data. The catalog entry below points to
        // the same 17.
        EXPECT_EQ(f.pages.front().tagOffset - f.wolfStart, 17);
        // The page table is 105 bytes plus 56 per page, and here there are three pages.
        EXPECT_EQ(h.pageTableSize, 105u + 56u * 3u);
        // Entry 12 of the page table's offsets must equal the file's total size.
        EXPECT_EQ(f.pageTableOffsets[12], uint32_t(bytes.size()));

        ASSERT_EQ(f.pages.size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(f.pages[i].bitCount, c.bits);
            EXPECT_EQ(f.pages[i].compact, 1);
            ExpectSamePixels(f.pages[i].image, book.pages[i], "page " + std::to_string(i));
        }
        EXPECT_EQ(f.cover.has_value(), c.coverBits != 0);
        if (f.cover) {
            EXPECT_EQ(f.cover->bitsPerPixel, c.coverBits);
            ExpectSamePixels(f.cover->image, *book.cover, "cover");
        }

        if (!c.withToc) {
            // With no contents, the catalog has a single entry named after the title, pointing at
            // offset 17, and there is no subcatalog.
            ASSERT_EQ(f.catalog.size(), 1u);
            EXPECT_EQ(f.catalog[0].name, QByteArray("Title"));
            EXPECT_EQ(f.catalog[0].pageOffset, 17u);
            EXPECT_EQ(h.otherCount, 0);
            EXPECT_EQ(h.subcatalogOffset, 0u);
            EXPECT_EQ(h.tocSize, 36u + 5u);
            EXPECT_TRUE(f.records.empty());
            continue;
        }
        // Sorted by level, then key: One, Two, One.One, One.One.One, One.One.Two.
        ASSERT_EQ(f.catalog.size(), 2u);
        EXPECT_EQ(f.catalog[0].name, QByteArray("One"));
        EXPECT_EQ(f.catalog[0].page, 0);
        EXPECT_EQ(f.catalog[1].name, QByteArray("Two"));
        EXPECT_EQ(f.catalog[1].page, 2);
        EXPECT_EQ(h.otherCount, 3);
        const char* order[] = {"One", "Two", "One.One", "One.One.One", "One.One.Two"};
        const int pages[] = {0, 2, 1, 1, 2};
        ASSERT_EQ(f.records.size(), 5u);
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(f.records[size_t(i)].name, QByteArray(order[i])) << i;
            EXPECT_EQ(f.records[size_t(i)].page, pages[i]) << i;
        }
        // One.One, record 2, has two children. Its first child is record 3, One.One.One, which
        // links back to record 2 as its parent.
        EXPECT_EQ(f.records[2].firstChild, RecordAt(f, 3));
        EXPECT_EQ(f.records[2].childCount, 2);
        EXPECT_EQ(f.records[3].parent, RecordAt(f, 2));
        EXPECT_EQ(f.records[4].prev, RecordAt(f, 3));
    }
}

TEST(WolfWriter, SiblingChildAndParentLinks)
{
    Book book;
    book.pages = {TBitmap(8, 2, pf1bit), TBitmap(8, 2, pf1bit)};
    book.toc = {{1, 0, 0, "A", 0}, {1, 1, 0, "A1", 0}, {1, 2, 0, "A2", 1}, {2, 0, 0, "B", 1}};
    const WolfFile f = ReadWolfFile(WriteBook(book));
    ASSERT_EQ(f.records.size(), 4u);
    // s is the first record's offset. A, B, A1 and A2 then sit at s, s+80, s+160 and s+240.
    const uint32_t s = uint32_t(f.subcatalogRecords);
    struct Expected {
        const char* name;
        uint16_t children;
        uint32_t prev, next, firstChild, parent;
    };
    // A links next to B and first child to A1. A1 links next to A2, A2 links prev to A1, and both
    // link parent to A. Any missing link is 0.
    const Expected expected[] = {
        {"A", 2, 0, s + 80, s + 160, 0},
        {"B", 0, s, 0, 0, 0},
        {"A1", 0, 0, s + 240, 0, s},
        {"A2", 0, s + 160, 0, 0, s},
    };
    for (size_t i = 0; i < 4; ++i) {
        const WolfTocRecord& r = f.records[i];
        const Expected& e = expected[i];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(r.name, QByteArray(e.name));
        EXPECT_EQ(r.childCount, e.children);
        EXPECT_EQ(r.prev, e.prev);
        EXPECT_EQ(r.next, e.next);
        EXPECT_EQ(r.firstChild, e.firstChild);
        EXPECT_EQ(r.parent, e.parent);
    }
    // A and B are level 1. A1 and A2 are the deeper pair.
    EXPECT_EQ(f.header.catalogCount, 2);
    EXPECT_EQ(f.header.otherCount, 2);
    EXPECT_EQ(f.records[2].c1, 1);
    EXPECT_EQ(f.records[2].c2, 1);
    EXPECT_EQ(f.records[2].c3, 0);
}

TEST(WolfWriter, LevelThreeStraightBelowLevelOne)
{
    Book book;
    book.pages = {TBitmap(8, 2, pf1bit)};
    book.toc = {{1, 0, 0, "A", 0}, {1, 0, 1, "A..1", 0}};
    const WolfFile f = ReadWolfFile(WriteBook(book));
    ASSERT_EQ(f.records.size(), 2u);
    // A..1 links to A as its parent, but A counts no children and has no first-child link,
    // matching IsParentOf.
    EXPECT_EQ(f.records[1].parent, RecordAt(f, 0));
    EXPECT_EQ(f.records[0].childCount, 0);
    EXPECT_EQ(f.records[0].firstChild, 0u);
}

TEST(WolfWriter, EmptyAndLongNames)
{
    Book book;
    book.pages = {TBitmap(8, 2, pf1bit)};
    book.toc = {{1, 0, 0, "", 0}, {2, 0, 0, QByteArray(300, 'n'), 0}, {3, 0, 0, "C", 0}};
    const WolfFile f = ReadWolfFile(WriteBook(book));
    ASSERT_EQ(f.catalog.size(), 3u);
    // The empty name appears as "NoName" in the catalog, while its record still stores a length of
    // 0.
    EXPECT_EQ(f.catalog[0].name, QByteArray("NoName"));
    EXPECT_EQ(f.catalog[1].name, QByteArray(254, 'n'));
    ASSERT_EQ(f.records.size(), 3u);
    EXPECT_EQ(f.records[0].nameLength, 0);
    EXPECT_EQ(f.records[1].nameLength, 254);
    // Names follow the records without separators; the empty one adds nothing.
    EXPECT_EQ(f.records[1].nameOffset, f.records[0].nameOffset);
    // Record 2's name starts 254 bytes after record 1's, right where the long name ends.
    EXPECT_EQ(f.records[2].nameOffset, f.records[1].nameOffset + 254);
    EXPECT_EQ(f.records[2].name, QByteArray("C"));
}

TEST(WolfWriter, MoreThan255HeadingsUnderOneParent)
{
    // Numbered as the pipeline numbers them, the 256th child is 1 again: the keys repeat
    // but no entry changes level, and equal keys stay in page order.
    Book book;
    const int children = 300;
    // 31 pages, with child i on page i/10, so pages 0 to 29 are used.
    for (int i = 0; i <= children / 10; ++i)
        book.pages.push_back(TBitmap(8, 1, pf1bit));
    book.toc.push_back({1, 0, 0, "Parent", 0});
    uint8_t c2 = 0;
    for (int i = 0; i < children; ++i) {
        // After 255 the counter gives 1 again, so C255 gets the same key as C0.
        c2 = NextTOCCounter(c2);
        book.toc.push_back({1, c2, 0, "C" + QByteArray::number(i), i / 10});
    }
    const WolfFile f = ReadWolfFile(WriteBook(book));
    EXPECT_EQ(f.header.catalogCount, 1);
    EXPECT_EQ(f.header.otherCount, children);
    ASSERT_EQ(f.records.size(), size_t(children) + 1);
    const WolfTocRecord& parent = f.records[0];
    EXPECT_EQ(parent.childCount, children);
    // Counter 1 occurs twice: C0 then C255, in page order, and every link finds C0.
    EXPECT_EQ(f.records[1].name, QByteArray("C0"));
    EXPECT_EQ(f.records[2].name, QByteArray("C255"));
    // C255 is on page 255/10 = 25.
    EXPECT_EQ(f.records[2].page, 25);
    EXPECT_EQ(parent.firstChild, RecordAt(f, 1));
    // Sorted: C0, C255 (counter 1), C1, C256 (counter 2), C2, ...
    EXPECT_EQ(f.records[1].prev, 0u);
    EXPECT_EQ(f.records[2].prev, 0u);
    EXPECT_EQ(f.records[2].next, RecordAt(f, 3));
    EXPECT_EQ(f.records[4].prev, RecordAt(f, 1));
    EXPECT_EQ(f.records[5].prev, RecordAt(f, 3));
    // Every child, past 255 as well, links to the parent at record 0.
    for (size_t i = 1; i < f.records.size(); ++i)
        EXPECT_EQ(f.records[i].parent, RecordAt(f, 0)) << i;
}

TEST(WolfWriter, UnpackablePagesAndCoversAreErrorsBeforeAnyByte)
{
    struct Case {
        const char* name;
        TBitmap bitmap;
        uint16_t bits;
        bool pageToo;
    };
    const Case cases[] = {
        {"width not a multiple of 8", TBitmap(12, 4, pf1bit), 1, true},
        {"wrong format", TBitmap(8, 4, pf4bit), 1, true},
        {"bits 3", TBitmap(8, 4, pf4bit), 3, true},
        {"empty", TBitmap(), 2, true},
        {"too high for the cover record", TBitmap(8, 70000, pf1bit), 1, false},
    };
    for (const Case& c : cases) {
        for (bool cover : {true, false}) {
            // The height case is only checked as a cover.
            if (!cover && !c.pageToo)
                continue;
            SCOPED_TRACE(std::string(c.name) + (cover ? " (cover)" : " (page)"));
            QByteArray bytes;
            QBuffer stream(&bytes);
            stream.open(QIODevice::ReadWrite);
            TWolfWriter writer;
            writer.Reset();
            writer.WriteHeader(stream);
            writer.BeginPages(stream);
            // After the throw, position and size must still be here, and the page list must stay
            // empty.
            const qint64 before = stream.pos();
            try {
                if (cover)
                    writer.WriteCover(stream, c.bitmap, c.bits);
                else
                    writer.WritePage(stream, c.bitmap, c.bits);
                ADD_FAILURE() << "no error";
            } catch (const EWolf& e) {
                EXPECT_EQ(e.message(), QStringLiteral("Bad input image!"));
            }
            EXPECT_EQ(stream.pos(), before);
            EXPECT_EQ(bytes.size(), before);
            EXPECT_EQ(writer.PageList().Count(), 0);
        }
    }
}

TEST(WolfWriter, ContentsWithoutPagesIsAnError)
{
    for (bool withEntry : {false, true}) {
        QByteArray bytes;
        QBuffer stream(&bytes);
        stream.open(QIODevice::ReadWrite);
        TWolfWriter writer;
        writer.Reset();
        // Whether or not an entry is added, WriteTOC must throw when no page has been written.
        if (withEntry)
            writer.TOCList().AddItem(1, 0, 0, "A", 3);
        writer.WriteHeader(stream);
        writer.WriteDescription(stream);
        writer.BeginPages(stream);
        writer.EndPages(stream);
        EXPECT_THROW(writer.WriteTOC(stream), EWolf) << withEntry;
    }
}

TEST(WolfWriter, ContentsCountsPast16BitsAreRefused)
{
    // The header counts level-1 entries and deeper entries in 16 bits each; the 8-bit
    // counters repeat, so nothing else stops a book of that many headings.
    struct Case {
        int level1;
        int deeper;
        bool fits;
    };
    // 65535 headings in a group fit. 65536 in either group are refused. The deeper headings all
    // sit under the last level-1 heading, and c2 wraps past 255.
    for (const Case c : {Case{0xFFFF, 0xFFFF, true}, Case{0x10000, 1, false}, Case{1, 0x10000, false}}) {
        Book book;
        book.pages.push_back(TBitmap(8, 1, pf1bit));
        uint8_t c1 = 0;
        for (int i = 0; i < c.level1; ++i) {
            c1 = NextTOCCounter(c1);
            book.toc.push_back({c1, 0, 0, "H", 0});
        }
        uint8_t c2 = 0;
        for (int i = 0; i < c.deeper; ++i) {
            c2 = NextTOCCounter(c2);
            book.toc.push_back({c1, c2, 0, "S", 0});
        }
        if (c.fits) {
            const WolfFile f = ReadWolfFile(WriteBook(book));
            EXPECT_EQ(f.header.catalogCount, c.level1);
            EXPECT_EQ(f.header.otherCount, c.deeper);
            continue;
        }
        TWolfWriter writer;
        StartBook(writer, book);
        try {
            // CheckTOCFits works from the contents alone, so it can refuse before any byte of the
            // file.
            writer.CheckTOCFits();
            ADD_FAILURE() << c.level1 << " " << c.deeper;
        } catch (const EWolf& e) {
            EXPECT_EQ(e.message(), QStringLiteral("The table of contents would list 65536 headings of one level "
                                                  "group, more than a Wolf file can count (65535): choose fewer "
                                                  "table of contents levels in the scheme."));
        }
        // The writer checks again where it stores them, before any byte of the contents.
        QByteArray bytes;
        QBuffer stream(&bytes);
        stream.open(QIODevice::ReadWrite);
        writer.WriteHeader(stream);
        writer.WriteDescription(stream);
        writer.BeginPages(stream);
        writer.WritePage(stream, book.pages[0], 1);
        writer.EndPages(stream);
        // WriteTOC must throw without changing the stream's size.
        const qint64 before = stream.size();
        EXPECT_THROW(writer.WriteTOC(stream), EWolf);
        EXPECT_EQ(stream.size(), before);
    }
}

TEST(WolfWriter, DeviceWriteErrorsReachTheCaller)
{
    QByteArray bytes;
    QBuffer stream(&bytes);
    // A read-only buffer makes every write fail. Both the writer and EncodeBitmap must raise
    // EFileError.
    stream.open(QIODevice::ReadOnly);
    TWolfWriter writer;
    writer.Reset();
    EXPECT_THROW(writer.WriteHeader(stream), EFileError);
    EXPECT_THROW(EncodeBitmap(stream, TBitmap(8, 8, pf1bit), 1), EFileError);
}

TEST(WolfWriter, ReaderRejectsDamagedFiles)
{
    // The reader is what the other tests trust: it must notice each kind of damage.
    Book book;
    book.pages = {RandomPage(16, 16, 1, 1), RandomPage(16, 16, 1, 2)};
    book.toc = {{1, 0, 0, "A", 0}, {1, 1, 0, "B", 1}};
    book.cover = RandomPage(16, 8, 1, 3);
    const QByteArray good = WriteBook(book);
    ASSERT_NO_THROW(ReadWolfFile(good));
    const WolfFile f = ReadWolfFile(good);
    struct Case {
        const char* name;
        qint64 offset;
        char value;
    };
    const Case cases[] = {
        {"description size", 23, char(good[23] + 1)},
        {"cover bytes per row", 128 + f.header.descriptionSize + 6, 1},
        {"page's first flag byte", f.pages[1].tagOffset + f.pages[1].tag.size(), 0},
        {"catalog count", 34, 2},
        {"record parent link", f.records[1].offset + 24, 5},
        {"page table offset", f.pageTableStart + 25, 0},
        {"page table entry", f.pageTableStart + 25 + 52 + 12, 0},
        {"unlisted header byte", 100, 1},
    };
    for (const Case& c : cases) {
        QByteArray bad = good;
        bad[c.offset] = c.value;
        EXPECT_THROW(ReadWolfFile(bad), WolfFormatError) << c.name;
    }
    EXPECT_THROW(ReadWolfFile(good.chopped(1)), WolfFormatError);
    EXPECT_THROW(ReadWolfFile(good + '\0'), WolfFormatError);
}

TEST(WolfWriter, NoOffsetOrSizePastWhat32BitsHold)
{
    Book book;
    book.pages = {RandomPage(16, 16, 1, 1), RandomPage(16, 16, 1, 2)};
    book.toc = {{1, 0, 0, "A", 0}, {1, 1, 0, "B", 1}};
    book.cover = RandomPage(16, 8, 1, 3);
    const WolfFile plain = ReadWolfFile(WriteBook(book));
    // The pages, contents and page table, moved up by a gap after the page section's
    // "<catalog>": every offset from there on grows by the gap.
    const qint64 pagesFrom = plain.catalogStart + 9;
    const qint64 tail = plain.bytes.size() - pagesFrom;
    const qint64 last = qint64(TWolfWriter::kLargestFile);
    const struct {
        const char* name;
        qint64 skipTo;
        const char* refusedAt; // nullptr: written
    } cases[] = {
        {"the file ends at the last offset", last - tail, nullptr},
        {"one byte more", last - tail + 1, "page table"},
        {"the subcatalog starts past it", last - (qint64(plain.header.subcatalogOffset) - pagesFrom) + 1, "contents"},
        {"the first page ends past it", last - 20, "pages"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TCountingDevice device;
        TWolfWriter writer;
        StartBook(writer, book);
        writer.WriteHeader(device);
        writer.WriteDescription(device);
        writer.WriteCover(device, *book.cover, book.coverBits);
        writer.BeginPages(device);
        // The seek leaves a gap that TCountingDevice counts but never stores.
        ASSERT_TRUE(device.seek(c.skipTo));
        const std::pair<const char*, std::function<void()>> steps[] = {
            {"pages",
             [&] {
                 for (const TBitmap& page : book.pages)
                     writer.WritePage(device, page, book.bits);
                 writer.EndPages(device);
             }},
            {"contents", [&] { writer.WriteTOC(device); }},
            {"page table", [&] { writer.WritePageTable(device); }},
            {"header", [&] { writer.WriteHeader(device); }},
        };
        const char* refusedAt = nullptr;
        qint64 sizeBefore = 0;
        // Steps run in order. The first EWolf records that step's name and stops the rest.
        for (const auto& [name, step] : steps) {
            sizeBefore = device.size();
            try {
                step();
            } catch (const EWolf& e) {
                EXPECT_EQ(e.message(), QStringLiteral("The Wolf file would be larger than 4 GB."));
                refusedAt = name;
                break;
            }
        }
        EXPECT_STREQ(refusedAt, c.refusedAt);
        if (!c.refusedAt) {
            EXPECT_EQ(device.size(), last);
            // Reads a little-endian 32-bit value from the writer's header bytes.
            const auto field = [&](int offset) {
                return uint32_t(writer.Header()[size_t(offset)]) | uint32_t(writer.Header()[size_t(offset) + 1]) << 8 |
                       uint32_t(writer.Header()[size_t(offset) + 2]) << 16 |
                       uint32_t(writer.Header()[size_t(offset) + 3]) << 24;
            };
            // The page section size and the subcatalog offset grow by the gap. The contents and
            // page table sizes stay as in the plain file.
            EXPECT_EQ(field(38), plain.header.pageSectionSize + uint32_t(c.skipTo - pagesFrom));
            EXPECT_EQ(field(30), plain.header.tocSize);
            EXPECT_EQ(field(60), plain.header.pageTableSize);
            EXPECT_EQ(field(97), plain.header.subcatalogOffset + uint32_t(c.skipTo - pagesFrom));
        } else if (std::string(c.refusedAt) != "contents") {
            // Refused before a byte of the page or the table.
            EXPECT_EQ(device.size(), sizeBefore);
        }
    }
}

TEST(WolfWriter, PagesPast4GBStopAtTheFirstThatWouldNotFit)
{
    // Compressed pages of 1 MiB, as many as come: about 4,096 pass, and then one must fail
    // before anything of it is written, not gigabytes later and not wrapped.
    TCountingDevice device;
    TWolfWriter writer;
    writer.Reset();
    writer.WriteHeader(device);
    writer.WriteDescription(device);
    writer.BeginPages(device);
    // A megabyte of 0x55 bytes, passed to WritePackedPage as page data.
    const QByteArray data(1 << 20, '\x55');
    int written = 0;
    try {
        for (; written < 5000; ++written)
            writer.WritePackedPage(device, 4096, 4096, 1, data);
        ADD_FAILURE() << "5000 pages of 1 MiB were taken";
    } catch (const EWolf& e) {
        EXPECT_EQ(e.message(), QStringLiteral("The Wolf file would be larger than 4 GB."));
    }
    EXPECT_EQ(writer.PageList().Count(), written);
    const TWolfPageItem& lastPage = writer.PageList().Items(written - 1);
    // The size a page takes here: its tag, its data, and 6 more bytes.
    const qint64 pageSize = lastPage.GetImgTag().size() + data.size() + 6;
    // The device ends right after the last page that was accepted, so the refused page wrote
    // nothing.
    EXPECT_EQ(device.size(), lastPage.Position + pageSize);
    EXPECT_LE(device.size(), qint64(TWolfWriter::kLargestFile));
    // One more page would have passed the limit, so the first page refused is the first that could
    // not fit.
    EXPECT_GT(device.size() + pageSize, qint64(TWolfWriter::kLargestFile));
}

TEST(WolfWriter, BooksThatCannotFitAreRefusedBeforeWriting)
{
    // Blank pages compress as well as any can: their file is the smallest that many
    // pages of that size can make, and a limit of its size must let them through.
    Book blank;
    blank.pages.assign(40, TBitmap(1024, 64, pf1bit));
    for (TBitmap& page : blank.pages)
        for (int y = 0; y < page.Height(); ++y)
            for (int x = 0; x < page.Width(); ++x)
                page.SetPixelIndex(x, y, 1);
    const qint64 smallest = WriteBook(blank).size();
    const QString name = QStringLiteral("/books/blank.wol");
    // True only when CheckPagesFit throws. The message must name the file.
    const auto refused = [&](uint64_t limit, int pages, int width, int height, uint16_t bits) {
        TWolfWriter writer;
        writer.SetSizeLimit(limit);
        try {
            writer.CheckPagesFit(name, pages, width, height, bits);
        } catch (const EWolf& e) {
            EXPECT_EQ(e.message(), QStringLiteral("The Wolf file would be larger than 4 GB: \"/books/blank.wol\"."));
            return true;
        }
        return false;
    };
    // A limit equal to a real blank book's size must pass, while 90% of it must be refused.
    EXPECT_FALSE(refused(uint64_t(smallest), 40, 1024, 64, 1));
    // Not so loose that it lets everything through.
    EXPECT_TRUE(refused(uint64_t(smallest) * 9 / 10, 40, 1024, 64, 1));

    const uint64_t limit = TWolfWriter::kLargestFile;
    // 1,900 pages of 4096 x 4096 at 1 bit may fit, as text does; 20,000 cannot.
    EXPECT_FALSE(refused(limit, 1900, 4096, 4096, 1));
    EXPECT_TRUE(refused(limit, 20000, 4096, 4096, 1));
    EXPECT_TRUE(refused(limit, 20000, 4096, 4096, 2));
    // Only a page table and tags would pass 4 GB.
    EXPECT_TRUE(refused(limit, std::numeric_limits<int>::max(), 8, 1, 1));
    // Zero pages always pass.
    EXPECT_FALSE(refused(limit, 0, 4096, 4096, 2));
}

TEST(WolfWriter, AFullDiskSaysSoAndNamesTheFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Small writes wait in Qt's buffer, which then reaches the disk only in part; a
    // device with no room refuses every byte.
    struct Case {
        QString path;
        qint64 chunk;
    };
    std::vector<Case> cases = {{dir.filePath("out.wol"), 1000}};
    if (QFileInfo::exists(QStringLiteral("/dev/full")))
        cases.push_back({QStringLiteral("/dev/full"), 1000});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        QFile file(c.path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        const QByteArray chunk(c.chunk, 'w');
        try {
            // Writes reach 100 chunks of 1000 bytes, five times the 20000 given to TFileSizeLimit.
            // The limit lives only within the try block.
            const TFileSizeLimit disk(20000);
            for (int i = 0; i < 100; ++i)
                WriteToDevice(file, chunk);
            // Data still in Qt's buffer may fail only at the flush. The seek is the last chance
            // before ADD_FAILURE reports that nothing was raised.
            file.flush();
            SeekDevice(file, 0);
            ADD_FAILURE() << "no error";
        } catch (const EFileError& e) {
            // The message must name the path and give the system's reason.
            EXPECT_EQ(e.message(), QStringLiteral("Stream write error \"%1\": No space left on device").arg(c.path));
        }
    }
}
