// Books converted and saved end to end, read back with the tests' Wolf reader.

#include "FacadeTestSupport.h"
#include "common/FileSizeLimit.h"
#include "common/TestSupport.h"
#include "common/WolfReader.h"
#include "engine/facade/OperationGuard.h"
#include "engine/facade/QuillConvertor.h"
#include "engine/richtext/RVRecordingCanvas.h"
#include "platform/ProgramDir.h"
#include "platform/Win1251.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGlyphRun>
#include <QImage>
#include <QRawFont>
#include <QTextLayout>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// Options for PipelineBook, often given in order, as {2, true} for two paragraphs a section with a
// cover; publisher sets the description's publisher, so a name outside Windows-1251 can be put in.
struct BookOptions {
    int paragraphs = 10; // per section
    bool cover = true;
    QString publisher = QStringLiteral("Quill Press");
};

// A black 300 x 400 PNG, base64.
QByteArray CoverPng()
{
    // The cover tests find these exact bytes in a generated book and replace them, so they rely on
    // each call giving the same text.
    return FlatPngBase64(300, 400, 0x000000);
}

// Three sections; the second holds two subsections.
QByteArray PipelineBook(const BookOptions& o = {})
{
    // The paragraphs are built once and put into every section. With paragraphs = 0 a section
    // holds only its title and any subsections.
    QString paras;
    for (int i = 0; i < o.paragraphs; ++i)
        paras += QStringLiteral("<p>Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor "
                                "incididunt ut labore et dolore magna aliqua, number %1.</p>")
                     .arg(i);
    // Subsections go after the section's paragraphs. The three-argument arg fills %1, %2 and %3 in
    // one pass, so a '%' in a title or paragraph is not read as a placeholder.
    const auto section = [&](const QString& title, const QString& inner = QString()) {
        return QStringLiteral("<section><title><p>%1</p></title>%2%3</section>").arg(title, paras, inner);
    };
    // The reader later finds the author as "Ann Writer" in description[2], and the annotation's
    // text in description[7].
    QString text = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<FictionBook xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\" xmlns:l=\"http://www.w3.org/1999/xlink\">"
        "<description><title-info><author><first-name>Ann</first-name><last-name>Writer</last-name></author>"
        "<book-title>Pipeline Book</book-title><annotation><p>A short annotation.</p></annotation>");
    // The coverpage refers to the binary "cover.png", which is added after the body under the same
    // condition.
    if (o.cover)
        text += QStringLiteral("<coverpage><image l:href=\"#cover.png\"/></coverpage>");
    // The publisher and ISBN come back as description[5] and description[8].
    text += QStringLiteral("</title-info><publish-info><publisher>%1</publisher><isbn>978-0-00</isbn>"
                           "</publish-info></description><body>")
                .arg(o.publisher);
    // Five sections in all: "Part 2" holds "Chapter 2.1" and "Chapter 2.2", so its contents
    // entries are on level 2, and the three parts are on level 1.
    text += section("Part 1") +
            section("Part 2", section("Chapter 2.1") + section("Chapter 2.2")) + section("Part 3");
    text += QStringLiteral("</body>");
    if (o.cover)
        text += QStringLiteral("<binary id=\"cover.png\" content-type=\"image/png\">%1</binary>")
                    .arg(QString::fromLatin1(CoverPng()));
    text += QStringLiteral("</FictionBook>");
    // The bytes are UTF-8, matching the encoding the XML header declares.
    return text.toUtf8();
}

// Reads the whole saved file into memory and parses it with the tests' Wolf reader.
WolfFile ReadBack(const QString& path)
{
    return ReadWolfFile(ReadFileBytes(path));
}

// The first page (1-based) on which a text run holds the text, or -1.
int PageDrawing(TQuillConvertor& c, const QString& text)
{
    // Pages are counted from 1 for DrawPage; callers subtract 1 to compare with the 0-based page
    // index of a contents record. A heading split across runs matches no whole run, so it gives
    // -1.
    for (int p = 1; p <= c.PageCount; ++p) {
        // A fresh recording canvas for each page, so runs from earlier pages are not counted
        // again.
        TRVRecordingCanvas canvas;
        c.ReportHelper.DrawPage(p, canvas, 0, 0, c.Scheme.PageHeight);
        for (const TRVDrawCall& call : canvas.TextCalls())
            if (call.Text == text)
                return p;
    }
    return -1;
}

using TocEntry = std::tuple<int, int, int, QString, int>; // c1, c2, c3, name, page index

// Comparing as a set ignores the order of the records, and two identical records count as one.
// Names are decoded from Windows-1251 so they compare with Unicode titles.
std::set<TocEntry> TocOf(const WolfFile& f)
{
    std::set<TocEntry> entries;
    for (const WolfTocRecord& r : f.records)
        entries.insert({r.c1, r.c2, r.c3, Win1251ToUni(r.name), r.page});
    return entries;
}

// Whole columns or rows of an image that are black.
bool BlackColumn(const WolfImage& image, int x)
{
    // Grey 0 is black; a single pixel of any other grey rejects the column.
    for (int y = 0; y < image.height; ++y)
        if (image.Grey(x, y) != 0)
            return false;
    return true;
}

// Same as BlackColumn, along row y.
bool BlackRow(const WolfImage& image, int y)
{
    for (int x = 0; x < image.width; ++x)
        if (image.Grey(x, y) != 0)
            return false;
    return true;
}

// Only what lies in the rectangle [x0, x1) x [y0, y1) is black; the rest is white.
void ExpectBlackBlock(const WolfImage& image, int x0, int y0, int x1, int y1)
{
    // A fatal assertion here ends the scan at the first wrong pixel and names it. For a 300 x 400
    // picture centred on a 600 x 800 cover the block is x 150 to 450 and y 200 to 600: (600 - 300)
    // / 2 = 150 and (800 - 400) / 2 = 200.
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const bool inside = x >= x0 && x < x1 && y >= y0 && y < y1;
            ASSERT_EQ(image.Grey(x, y), inside ? 0 : 255) << x << "," << y;
        }
}

// Each test gets a new temporary folder and a new converter; every file a test writes or saves
// goes into that folder.
class Pipeline : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString Path(const QString& name) const { return dir.filePath(name); }
    // Writes the generated book as book.fb2 and loads it, replacing any book loaded before.
    void Load(const BookOptions& o = {})
    {
        WriteFileBytes(Path("book.fb2"), PipelineBook(o));
        c.LoadBook(Path("book.fb2"));
        ASSERT_TRUE(c.IsBookLoaded());
    }
    // The handler sets cancel on the report whose 0-based index equals cancelAt: 0 cancels the
    // first report, and -1 never matches. The flag is set before the report is stored, so the
    // index is the count of earlier reports.
    void Record(int cancelAt = -1)
    {
        reports.clear();
        c.OnProgress = [this, cancelAt](const QString& text, int percent, bool& cancel) {
            cancel = int(reports.size()) == cancelAt;
            reports.push_back({text, percent});
        };
    }
    // Folders are listed too, so a leftover folder shows up as well as a leftover file.
    QStringList Files() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot); }

    QTemporaryDir dir;
    TQuillConvertor c;
    // Every (text, percent) pair the converter reported since the last Record.
    std::vector<Report> reports;
};

// The default scheme, converted and saved, then checked page by page, field by field and pixel by
// pixel in the file it wrote.
TEST_F(Pipeline, DefaultSchemeEndToEnd)
{
    Load();
    // Unenlarged, the 300 x 400 cover picture keeps its size, so its place on the cover can be
    // computed.
    c.Scheme.EnlargeCover = false;
    Record();
    c.Convert();
    ASSERT_GT(c.PageCount, 4);
    // Five sections, one report each and one at the end.
    const std::vector<Report> converting = {{"Converting...", 0},  {"Converting...", 20}, {"Converting...", 40},
                                            {"Converting...", 60}, {"Converting...", 80}, {"Converting...", 100},
                                            {"Converting...", 100}, {"Format pages...", 0}, {"Format pages...", 100}};
    // Each of the five sections adds 100 / 5 = 20 percent; a second 100 ends the conversion, and
    // page formatting reports only its start and end.
    EXPECT_EQ(reports, converting);

    Record();
    c.SaveWolf(QString()); // the default name: beside the book
    // One report per saved page, plus the 0 percent report at the start and one at the end.
    ASSERT_EQ(reports.size(), size_t(c.PageCount) + 2);
    EXPECT_EQ(reports.front(), (Report{"Save WOL...", 0}));
    // The percent uses integer division: with 8 pages the first page reports 100 / 8 = 12.
    EXPECT_EQ(reports[1], (Report{"Save WOL...", 100 / c.PageCount}));
    // The last page's report and the closing report both say 100.
    EXPECT_EQ(reports[reports.size() - 2], (Report{"Save WOL...", 100}));
    EXPECT_EQ(reports.back(), (Report{"Save WOL...", 100}));
    EXPECT_EQ(Files(), (QStringList{"book.fb2", "book.wol"}));

    const WolfFile f = ReadBack(Path("book.wol"));
    // With the default scheme every page is 600 x 800 at 1 bit per pixel.
    ASSERT_EQ(int(f.pages.size()), c.PageCount);
    for (const WolfPage& page : f.pages) {
        EXPECT_EQ(page.width, 600);
        EXPECT_EQ(page.height, 800);
        EXPECT_EQ(page.bitCount, 1);
    }
    // The reader returns the description as indexed strings; the test uses index 0 for the title,
    // 2 for the author, 5 for the publisher, 7 for the annotation and 8 for the ISBN.
    EXPECT_EQ(f.description[0], "Pipeline Book");
    EXPECT_EQ(f.description[2], "Ann Writer");
    EXPECT_EQ(f.description[5], "Quill Press");
    EXPECT_EQ(f.description[7], "A short annotation.");
    EXPECT_EQ(f.description[8], "978-0-00");

    // Every heading, on the page on which it is drawn.
    const std::set<TocEntry> expected = {
        {1, 0, 0, "Part 1", PageDrawing(c, "Part 1") - 1},
        {2, 0, 0, "Part 2", PageDrawing(c, "Part 2") - 1},
        {2, 1, 0, "Chapter 2.1", PageDrawing(c, "Chapter 2.1") - 1},
        {2, 2, 0, "Chapter 2.2", PageDrawing(c, "Chapter 2.2") - 1},
        {3, 0, 0, "Part 3", PageDrawing(c, "Part 3") - 1},
    };
    // Each record holds its position on each level, so "Chapter 2.2" is (2, 2, 0), and a 0-based
    // page index, hence PageDrawing(...) - 1.
    EXPECT_EQ(TocOf(f), expected);
    // The set's greatest tuple is Part 3's, as its first level is 3; a page index above 1 shows
    // that the headings spread over several pages, rather than all falling on the first two.
    EXPECT_GT(std::get<4>(*expected.rbegin()), 1);

    // The header from page 2 on, its rule the last row of the header.
    const int hh = c.HeadFootHeights.HeaderHeight(0);
    // File page 0 is the book's first page, which has no header and so no rule.
    EXPECT_FALSE(BlackRow(f.pages[0].image, hh - 1));
    for (size_t p = 1; p < f.pages.size(); ++p)
        EXPECT_TRUE(BlackRow(f.pages[p].image, hh - 1)) << p;

    // The cover: four greys, the picture unenlarged in the middle.
    ASSERT_TRUE(f.cover);
    // The cover takes the page size, and its 2 bits per pixel give four greys whatever BookColors
    // is.
    EXPECT_EQ(f.cover->width, 600);
    EXPECT_EQ(f.cover->height, 800);
    EXPECT_EQ(f.cover->bitsPerPixel, 2);
    // The picture keeps its 300 x 400 size and is centred, as traced in ExpectBlackBlock.
    ExpectBlackBlock(f.cover->image, 150, 200, 450, 600);
}

// colors is BookColors, 1 or 2, and equals the bit count of the saved pages; rotate is PageRotate:
// 0 upright, 1 turned left, 2 turned right. tocLevels is how many heading levels the contents
// keep.
struct Variation {
    int colors;
    int rotate;
    bool rotateCover;
    bool footer;
    int tocLevels;
};

// Google Test uses this to print a parameter in a test's name and its failure messages.
void PrintTo(const Variation& v, std::ostream* os)
{
    *os << "colours " << v.colors << ", rotate " << v.rotate << (v.rotateCover ? ", cover upright" : "")
        << (v.footer ? ", footer" : "") << ", contents levels " << v.tocLevels;
}

// The Pipeline fixture, run once for each Variation listed below.
class PipelineVariations : public Pipeline, public testing::WithParamInterface<Variation> {};

// Converts and saves under each variation, then checks size, greys, header rule, footer, cover
// placement and contents in the file read back.
TEST_P(PipelineVariations, ReadBackConsistent)
{
    const Variation v = GetParam();
    Load();
    c.Scheme.BookColors = v.colors;
    c.Scheme.PageRotate = uint8_t(v.rotate);
    c.Scheme.RotateCover = v.rotateCover;
    c.Scheme.ShowFooter = v.footer;
    c.Scheme.TOCLevels = v.tocLevels;
    c.Scheme.EnlargeCover = false;
    c.Convert();
    c.SaveWolf(Path("out.wol"));
    const WolfFile f = ReadBack(Path("out.wol"));

    // Any rotation swaps the sides: the saved pages are 800 x 600.
    const bool turned = v.rotate != 0;
    const int width = turned ? 800 : 600;
    const int height = turned ? 600 : 800;
    ASSERT_EQ(int(f.pages.size()), c.PageCount);
    // Every grey value found on any pixel of any page.
    std::set<int> greys;
    for (const WolfPage& page : f.pages) {
        ASSERT_EQ(page.width, width);
        ASSERT_EQ(page.height, height);
        ASSERT_EQ(page.bitCount, v.colors);
        // Scans every pixel, so a single grey outside the expected set fails the check.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                greys.insert(page.image.Grey(x, y));
    }
    // Antialiased text in four greys; black and white only otherwise.
    EXPECT_EQ(greys, v.colors == 2 ? (std::set<int>{0, 128, 192, 255}) : (std::set<int>{0, 255}));

    // The header's rule on the edge that was the page's top.
    const int hh = c.HeadFootHeights.HeaderHeight(0);
    // The second page, index 1, is the first that has a header.
    const WolfImage& second = f.pages[1].image;
    // For rotate 1, on an 800-pixel-wide page, the rule is column 800 - hh, the hh-th column
    // counted from the right.
    if (v.rotate == 0)
        EXPECT_TRUE(BlackRow(second, hh - 1));
    else if (v.rotate == 1)
        EXPECT_TRUE(BlackColumn(second, width - hh)); // turned left: the top is on the right
    else
        EXPECT_TRUE(BlackColumn(second, hh - 1)); // turned right: the top is on the left

    // The footer's page number in the corner that was the page's bottom right.
    if (v.footer) {
        // The footer's page number is looked for in a block fh rows high and 60 pixels wide, in
        // the bottom right corner of the upright page.
        const int fh = c.HeadFootHeights.FooterHeight(0);
        int black = 0;
        for (int i = 0; i < fh; ++i)
            for (int j = 0; j < 60; ++j) {
                // (x, y) on the upright page: x = 599 - j, y = 799 - i.
                const int x = 599 - j, y = 799 - i;
                // Maps an upright point to the saved page. The corner (599, 799) lands at (0, 599)
                // for rotate 1, where tx = 799 - 799 and ty = 599, and at (799, 0) for rotate 2,
                // where tx = 799 and ty = 599 - 599.
                const int tx = v.rotate == 0 ? x : v.rotate == 1 ? 799 - y : y;
                const int ty = v.rotate == 0 ? y : v.rotate == 1 ? x : 599 - x;
                black += second.Grey(tx, ty) == 0;
            }
        // One black pixel in the block is enough to show that the number was drawn there.
        EXPECT_GT(black, 0);
    }

    // The cover is always as wide as the pages; centred either way.
    ASSERT_TRUE(f.cover);
    // In every case the cover's size is the page size, which is 800 x 600 when the pages are
    // turned.
    EXPECT_EQ(f.cover->width, width);
    EXPECT_EQ(f.cover->height, height);
    EXPECT_EQ(f.cover->bitsPerPixel, 2);
    // Turned with the pages, the 300 x 400 picture becomes 400 x 300 in the 800 x 600 cover, so x
    // runs from (800 - 400) / 2 = 200 and y from (600 - 300) / 2 = 150. Kept upright, x runs from
    // (800 - 300) / 2 = 250 and y from (600 - 400) / 2 = 100.
    if (!turned)
        ExpectBlackBlock(f.cover->image, 150, 200, 450, 600);
    else if (v.rotateCover)
        ExpectBlackBlock(f.cover->image, 250, 100, 550, 500); // laid out upright in the turned box
    else
        ExpectBlackBlock(f.cover->image, 200, 150, 600, 450); // turned with the pages

    // Two of the five headings are on level 2.
    EXPECT_EQ(f.records.size(), size_t(v.tocLevels == 0 ? 0 : v.tocLevels == 1 ? 3 : 5));
    // Level 0 keeps no records, level 1 keeps the three parts, and levels 2 and 3 keep all five.
    // Each kept record must point at the 0-based page that draws its heading.
    for (const WolfTocRecord& r : f.records)
        EXPECT_EQ(r.page, PageDrawing(c, Win1251ToUni(r.name)) - 1) << r.name.toStdString();
}

// Six schemes that between them cover each rotation, both colour counts, the cover turned or
// upright, with and without a footer, and every contents depth from 0 to 3.
INSTANTIATE_TEST_SUITE_P(Schemes, PipelineVariations,
                         testing::Values(Variation{2, 0, true, false, 3}, Variation{1, 1, true, false, 3},
                                         Variation{1, 1, false, true, 2}, Variation{2, 2, true, true, 1},
                                         Variation{2, 2, false, false, 0}, Variation{1, 0, true, true, 3}));

// With no book loaded, Convert does nothing and reports nothing. SaveWolf refuses with the
// "convert first" error before any report, and no file is created.
TEST_F(Pipeline, NothingHappensWithoutABook)
{
    Record();
    c.Convert();
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(c.PageCount, 0);
    EXPECT_EQ(ErrorOf([&] { c.SaveWolf(Path("x.wol")); }),
              "There are no formatted pages to save: convert the book first.");
    EXPECT_TRUE(reports.empty());
    EXPECT_TRUE(Files().isEmpty());
}

// Every way out of Convert with an error leaves no pages: a file saved from them would
// silently lack its cover or its end.
TEST_F(Pipeline, AFailedConversionLeavesNoPages)
{
    // Two paragraphs a section with a cover; the broken books below are copies of these bytes with
    // one part replaced.
    const QByteArray good = PipelineBook({2, true});
    // "asdf" declared as a JPEG picture.
    const QByteArray badCover = QByteArray(good).replace(CoverPng(), "YXNkZg==").replace("image/png", "image/jpeg");
    // A section title (a contents name) that Windows-1251 cannot hold.
    const QByteArray cjkTitle = QByteArray(good).replace("<p>Part 3</p>", QString::fromUtf8("<p>第三</p>").toUtf8());
    // A first, successful conversion of the good book counts how many reports there are to cancel
    // at.
    Load({2, true});
    Record();
    c.Convert();
    // A run that throws nothing gives ErrorOf the text "<no error>", as the checks after
    // successful runs expect.
    const int reportCount = int(reports.size());
    ASSERT_EQ(reportCount, 9); // "Converting..." 0 %, five sections, the end; "Format pages..." 0 %, 100 %

    // One way for a conversion to fail: the book it converts, and the report at which the failure
    // is raised, if any.
    struct Failure {
        std::string name;
        QByteArray book;
        int failAt; // the report (0-based) answered with a failure; -1 for none
        std::function<void()> fail; // raised there; none answers Cancel
        QString error; // its beginning
    };
    // One cancel at each of the nine reports, then an out-of-memory error raised at the last
    // report, then two books that fail on their content with no report targeted.
    std::vector<Failure> failures;
    for (int k = 0; k < reportCount; ++k)
        failures.push_back({"cancel at report " + std::to_string(k), good, k, nullptr, "User break!"});
    // The handler throws std::bad_alloc at the last report; Convert must turn it into its own
    // message.
    failures.push_back({"memory at the last report", good, reportCount - 1, [] { throw std::bad_alloc(); },
                        "Not enough memory to convert the book."});
    failures.push_back({"undecodable cover", badCover, -1, nullptr, "The cover picture cannot be decoded: "});
    failures.push_back({"title outside Windows-1251", cjkTitle, -1, nullptr, "Unicode code point $7B2C has no "});

    // The save target; no case may create it.
    const QString target = Path("out.wol");
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.name);
        WriteFileBytes(Path("book.fb2"), f.book);
        // Loading runs with no handler, so the previous case's handler cannot cancel or throw
        // during the load.
        c.OnProgress = nullptr;
        c.LoadBook(Path("book.fb2"));
        // A black-and-white cover makes the converter decode the cover picture, so the broken
        // picture fails; with CoverPage 0 it is not decoded.
        c.Scheme.CoverPage = 1;
        // With a throwing failure, cancelling is switched off, and the handler installed next
        // throws instead, on the (failAt + 1)-th report, which is the one at 0-based index failAt.
        Record(f.fail ? -1 : f.failAt);
        if (f.fail)
            c.OnProgress = [&](const QString& text, int percent, bool&) {
                reports.push_back({text, percent});
                if (int(reports.size()) == f.failAt + 1)
                    f.fail();
            };
        // The message is checked only by its beginning, as the cover and code point errors go on
        // with details.
        const QString error = ErrorOf([&] { c.Convert(); });
        EXPECT_TRUE(error.startsWith(f.error)) << error.toStdString();
        // No report follows the one that failed: Convert stops there.
        if (f.failAt >= 0) {
            EXPECT_EQ(int(reports.size()), f.failAt + 1);
        }

        // As before any conversion: nothing to preview, nothing to save.
        EXPECT_EQ(c.PageCount, 0);
        // The pages, header and footer heights and cover bitmap must all be gone, and the preview
        // of page 1 stays empty.
        EXPECT_EQ(c.ReportHelper.PagesCount(), 0);
        EXPECT_EQ(c.HeadFootHeights.Count(), 0);
        EXPECT_FALSE(c.CoverBitmap);
        c.RenderPage(1);
        EXPECT_TRUE(c.PageBitmap.Empty());
        c.OnProgress = nullptr;
        // Saving then fails as if nothing had been converted, and writes nothing.
        EXPECT_EQ(ErrorOf([&] { c.SaveWolf(target); }),
                  "There are no formatted pages to save: convert the book first.");
        EXPECT_EQ(Files(), QStringList{"book.fb2"});
    }

    // The converter is free again, and a conversion that ends well keeps its pages.
    WriteFileBytes(Path("book.fb2"), good);
    c.LoadBook(Path("book.fb2"));
    c.Convert();
    EXPECT_GT(c.PageCount, 0);
    EXPECT_TRUE(c.CoverBitmap);
    c.SaveWolf(target);
    EXPECT_TRUE(ReadBack(target).cover.has_value());
}

// Each save report in turn is cancelled; the old file must survive every cancel but the last.
TEST_F(Pipeline, CancelAtEachSaveReportKeepsTheOldFile)
{
    Load({2, true});
    c.Convert();
    const QString target = Path("out.wol");
    // Page count plus two, as counted in the end-to-end test.
    const int reportCount = c.PageCount + 2;
    for (int k = 0; k < reportCount; ++k) {
        SCOPED_TRACE(k);
        // Old contents are written before each attempt, so a change to the target shows in the
        // check that follows.
        WriteFileBytes(target, "old contents");
        Record(k);
        // A cancel comes out of SaveWolf as EUserBreak.
        EXPECT_THROW(c.SaveWolf(target), EUserBreak);
        EXPECT_EQ(int(reports.size()), k + 1);
        EXPECT_EQ(Files(), (QStringList{"book.fb2", "out.wol"})); // no temporary file left
        // Every report but the last.
        if (k + 1 < reportCount) {
            EXPECT_EQ(ReadFileBytes(target), "old contents");
        } else {
            // A cancel at the last report comes after the file is complete.
            EXPECT_EQ(int(ReadBack(target).pages.size()), c.PageCount);
        }
    }
}

// Saves that fail on the path or on the book's description must leave the target as it was.
TEST_F(Pipeline, FailedSavesLeaveTheTargetAlone)
{
    Load({2, true});
    c.Convert();

    // The target folder does not exist.
    EXPECT_EQ(ErrorOf([&] { c.SaveWolf(Path("missing/out.wol")); }).left(20), "Cannot create file \"");
    // The target is a folder.
    QDir(dir.path()).mkdir("folder.wol");
    // A folder as the target makes SaveWolf throw EFileError, and the folder remains.
    EXPECT_THROW(c.SaveWolf(Path("folder.wol")), EFileError);
    EXPECT_TRUE(QFileInfo(Path("folder.wol")).isDir());

    // A description outside Windows-1251 fails before the file is created.
    const QString target = Path("out.wol");
    WriteFileBytes(target, "old contents");
    // Only the publisher is outside Windows-1251: conversion succeeds, and SaveWolf then fails
    // with EConvertError.
    WriteFileBytes(Path("book.fb2"), PipelineBook({2, true, QString::fromUtf8("出版社")}));
    c.LoadBook(Path("book.fb2"));
    c.Convert();
    EXPECT_THROW(c.SaveWolf(target), EConvertError);
    // The old file is untouched, and no file is left beside the folder and the target.
    EXPECT_EQ(ReadFileBytes(target), "old contents");
    EXPECT_EQ(Files(), (QStringList{"book.fb2", "folder.wol", "out.wol"}));
}

TEST_F(Pipeline, FilesTooLargeAndFullDisksKeepTheOldFile)
{
    Load({2, true});
    c.Convert();
    const QString target = Path("out.wol");
    c.SaveWolf(target);
    // The size of a good save, restored and compared again at the end.
    const auto size = uint64_t(QFileInfo(target).size());
    const QString tooLarge = QStringLiteral("The Wolf file would be larger than 4 GB: \"%1\".").arg(target);
    // A lower limit stands in for 4 GB: one that no file of these pages fits is found
    // before any work, one a page short of this file only at the write.
    const struct {
        const char* name;
        std::function<void()> limit;
        QString error;
        bool beforeWork;
    } cases[] = {
        {"too many pages for any file", [&] { c.Writer.SetSizeLimit(1000); }, tooLarge, true},
        {"too large at the write", [&] { c.Writer.SetSizeLimit(size - 1); }, tooLarge, false},
        {"full disk", nullptr, QStringLiteral("Stream write error \"%1\": No space left on device").arg(target), false},
    };
    // Each case starts from old contents and fresh reports.
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        WriteFileBytes(target, "old contents");
        Record();
        QString error;
        if (k.limit) {
            // Sets the writer's size limit for this case's save only.
            k.limit();
            error = ErrorOf([&] { c.SaveWolf(target); });
            // The largest file size is set again, so later saves are not cut short.
            c.Writer.SetSizeLimit(TWolfWriter::kLargestFile);
        } else {
            // The limit object lasts only for this save; with it in place the save must fail with
            // the "No space left on device" write error.
            const TFileSizeLimit disk(100);
            error = ErrorOf([&] { c.SaveWolf(target); });
        }
        EXPECT_EQ(error, k.error);
        // A limit of 1000 bytes is refused before any report; a limit one byte under the good
        // file's size fails only when the pages are written.
        EXPECT_EQ(reports.empty(), k.beforeWork);
        EXPECT_EQ(ReadFileBytes(target), "old contents");
        EXPECT_EQ(Files(), (QStringList{"book.fb2", "out.wol"})); // no temporary file left
    }
    // With the limit restored, the save writes the same number of bytes as the first.
    c.SaveWolf(target);
    EXPECT_EQ(uint64_t(QFileInfo(target).size()), size);
}

// Each bad setting must be refused by Convert or by SaveWolf, with its message, and never leave a
// file behind.
TEST_F(Pipeline, SettingsCheckedBeforeAnyFile)
{
    // AtConvert: Convert throws and leaves no pages. AtSave: Convert succeeds and SaveWolf throws.
    // Never: both succeed.
    enum Stage { AtConvert, AtSave, Never };
    const struct {
        const char* name;
        // Captureless lambdas convert to this function pointer.
        void (*change)(TBookScheme&);
        Stage refused;
        const char* error; // its beginning
    } cases[] = {
        {"colours", [](TBookScheme& s) { s.BookColors = 3; }, AtSave,
         "BookColors is 3: it must be 1 (black and white) or 2 (four greys)."},
        {"cover", [](TBookScheme& s) { s.CoverPage = 3; }, AtSave,
         "CoverPage is 3: it must be 0 (no cover), 1 (black and white) or 2 (four greys)."},
        {"1 bit width", [](TBookScheme& s) { s.PageWidth = 604; }, AtSave,
         "Pages 604 pixels wide cannot be packed at 1 bit per pixel: the width must be a multiple of 8."},
        {"2 bit width", [](TBookScheme& s) { s.PageWidth = 601, s.BookColors = 2; }, AtSave,
         "Pages 601 pixels wide cannot be packed at 2 bits per pixel: the width must be even."},
        // The four-grey pages pack, the black-and-white cover of their width does not.
        {"1 bit cover", [](TBookScheme& s) { s.PageWidth = 604, s.BookColors = 2, s.CoverPage = 1; }, AtSave,
         "The cover (604 x 800 pixels) cannot be packed at 1 bit per pixel: its width must be a multiple of 8 for "
         "a black-and-white cover."},
        {"turned 1 bit cover",
         [](TBookScheme& s) {
             // Turned with RotateCover set, the cover is laid out in a box 804 pixels wide, and
             // 804 is not a multiple of 8, so its 1-bit rows cannot be packed.
             s.PageHeight = 804, s.PageRotate = 1, s.RotateCover = true, s.BookColors = 2, s.CoverPage = 1;
         },
         AtSave,
         "The cover (804 x 600 pixels) cannot be packed at 1 bit per pixel: its width must be a multiple of 8 for "
         "a black-and-white cover."},
        {"2 bit cover", [](TBookScheme& s) { s.PageWidth = 604, s.BookColors = 2, s.CoverPage = 2; }, Never, ""},
        {"turned height", [](TBookScheme& s) { s.PageHeight = 804, s.PageRotate = 2; }, AtSave,
         "Pages 804 pixels wide cannot be packed at 1 bit per pixel: the width must be a multiple of 8."},
        // Turned, it is the page height that must pack.
        {"turned, 601 wide", [](TBookScheme& s) { s.PageWidth = 601, s.PageRotate = 1; }, Never, ""},
        {"no width", [](TBookScheme& s) { s.PageWidth = 0; }, AtConvert,
         "The page size 0 x 800 is out of range: each side must be 1 to 65535 pixels."},
        {"too high", [](TBookScheme& s) { s.PageHeight = 70000; }, AtConvert,
         "The page size 600 x 70000 is out of range: each side must be 1 to 65535 pixels."},
        {"too large", [](TBookScheme& s) { s.PageWidth = 4096, s.PageHeight = 4097; }, AtConvert,
         "The page size 4096 x 4097 is too large: a page may have at most 16777216 pixels (4096 x 4096)."},
        {"negative margin", [](TBookScheme& s) { s.MarginTop = -1; }, AtConvert,
         "The page margins must not be negative."},
        {"side margins", [](TBookScheme& s) { s.MarginLeft = s.MarginRight = 300; }, AtConvert,
         "The left and right margins (300 and 300 pixels) leave no room for the text on a page 600 pixels wide."},
        {"header height", [](TBookScheme& s) { s.HeaderLineSize = 70000; }, AtConvert, "The header would be "},
        {"footer height",
         [](TBookScheme& s) {
             // A footer is shown, with its style's space before set to -100, so the footer height
             // check fails; only the beginning of the message is compared.
             s.ShowFooter = true;
             s.Styles[TStyleKind::Footer].SpaceBefore = -100;
         },
         AtConvert, "The footer would be "},
        {"no room", [](TBookScheme& s) { s.MarginTop = 400, s.MarginBottom = 380; }, AtConvert,
         "A page 800 pixels high leaves no room for a line"},
    };
    // The book is loaded once, and each case starts from the default scheme, so no change carries
    // over to the next case.
    Load({2, true});
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        c.Scheme = TBookScheme();
        k.change(c.Scheme);
        QString error = ErrorOf([&] { c.Convert(); });
        if (k.refused == AtConvert) {
            EXPECT_EQ(c.PageCount, 0);
        } else {
            // A case refused at save or never must convert first, with pages to save.
            ASSERT_EQ(error, "<no error>");
            ASSERT_GT(c.PageCount, 0);
            error = ErrorOf([&] { c.SaveWolf(Path("out.wol")); });
        }
        if (k.refused == Never) {
            EXPECT_EQ(error, "<no error>");
            // A successful save is deleted, so the file list check holds for every case.
            QFile::remove(Path("out.wol"));
        } else {
            // Only the length of the expected text is compared, as some entries give just the
            // message's start.
            EXPECT_EQ(error.left(qsizetype(strlen(k.error))), QString::fromLatin1(k.error));
        }
        // The book alone: no case leaves an output or temporary file.
        EXPECT_EQ(Files(), QStringList{"book.fb2"});
    }
}

// A cover that cannot be decoded fails the conversion with advice on how to skip it, and following
// that advice works.
TEST_F(Pipeline, UndecodableCoverSaysSoAndHowToConvertWithout)
{
    // "asdf" declared as a JPEG picture.
    const QByteArray book = PipelineBook({2, true}).replace(CoverPng(), "YXNkZg==").replace("image/png", "image/jpeg");
    WriteFileBytes(Path("book.fb2"), book);
    c.LoadBook(Path("book.fb2"));
    // A black-and-white cover makes the converter decode the broken picture.
    c.Scheme.CoverPage = 1;
    EXPECT_EQ(ErrorOf([&] { c.Convert(); }),
              "The cover picture cannot be decoded: Not a JPEG file: starts with 0x61 0x73. The book converts "
              "without it when the scheme's cover page is set to \"Don't add cover page\".");
    EXPECT_EQ(c.PageCount, 0);
    EXPECT_FALSE(c.CoverBitmap);

    // 0 is "Don't add cover page": the picture is not decoded, and the saved file has no cover.
    c.Scheme.CoverPage = 0;
    c.Convert();
    EXPECT_GT(c.PageCount, 0);
    c.SaveWolf(Path("out.wol"));
    EXPECT_FALSE(ReadBack(Path("out.wol")).cover.has_value());
}

TEST_F(Pipeline, HugePagesAreRefusedBeforeAnyWork)
{
    // The program folder is saved here and restored at the end; pointing it at the temporary
    // folder makes LoadScheme("Huge") read Huge.ini from there.
    const QString saved = ProgramDir();
    SetProgramDir(dir.path());
    // Each side is within 1 to 65535, but 65528 x 65535 is far more than 16777216 pixels.
    WriteFileBytes(Path("Huge.ini"), "[BookParams]\nPageWidth=65528\nPageHeight=65535\n");
    Load({2, true});
    c.LoadScheme(QStringLiteral("Huge"));
    Record();
    EXPECT_EQ(ErrorOf([&] { c.Convert(); }),
              "The page size 65528 x 65535 is too large: a page may have at most 16777216 pixels (4096 x 4096).");
    // No report at all: the size is checked before any work starts.
    EXPECT_EQ(reports, std::vector<Report>{});
    EXPECT_EQ(c.PageCount, 0);

    // The largest page passes the check.
    c.Scheme.PageWidth = c.Scheme.PageHeight = 4096;
    Load({2, false});
    EXPECT_EQ(ErrorOf([&] { c.Convert(); }), "<no error>");
    EXPECT_GT(c.PageCount, 0);
    SetProgramDir(saved);
}

// An out-of-memory or length error raised mid-step is reported as a message naming that step.
TEST_F(Pipeline, MemoryFailuresSayWhatCouldNotBeDone)
{
    Load({2, true});
    c.Convert();
    const struct {
        const char* name;
        std::function<void()> operation;
        const char* message;
    } operations[] = {
        {"save", [&] { c.SaveWolf(Path("out.wol")); }, "Not enough memory to save the Wolf file."},
        {"load", [&] { c.LoadBook(Path("book.fb2")); }, "Not enough memory to load the book."},
        {"convert", [&] { c.Convert(); }, "Not enough memory to convert the book."},
    };
    // reserve(size_t(-1)) asks for more than max_size(), so std::vector throws std::length_error.
    const std::function<void()> failures[] = {
        [] { throw std::bad_alloc(); },
        [] { std::vector<int>().reserve(size_t(-1)); }, // std::length_error
    };
    // The save runs first, while the pages from the Convert above are still there to save.
    for (const auto& op : operations) {
        for (const auto& fail : failures) {
            // At the second report: the step is under way (a page of the save is written).
            int count = 0;
            // A new counter and handler for each pair: the second report of the operation throws.
            c.OnProgress = [&](const QString&, int, bool&) {
                if (++count == 2)
                    fail();
            };
            // Both kinds of failure give the same message for a given operation.
            EXPECT_EQ(ErrorOf(op.operation), QString::fromLatin1(op.message)) << op.name;
            // No report comes after the one that threw.
            EXPECT_EQ(count, 2) << op.name;
        }
    }
    // The failed save left no output file.
    EXPECT_EQ(Files(), QStringList{"book.fb2"});
}

// While Convert or SaveWolf runs, a progress handler that starts any of the four operations is
// refused with EEngineBusy, and the running operation still finishes.
TEST_F(Pipeline, OneOperationAtATime)
{
    Load({2, true});
    QStringList refused;
    // Tries each operation once and writes "busy" for each refusal; any other exception
    // propagates.
    const auto tryAll = [&] {
        for (const auto& op : std::vector<std::function<void()>>{
                 [&] { c.Convert(); }, [&] { c.SaveWolf(Path("nested.wol")); },
                 [&] { c.LoadScheme("Nested"); }, [&] { c.LoadBook(Path("book.fb2")); }}) {
            try {
                op();
            } catch (const EEngineBusy&) {
                refused << "busy";
            }
        }
    };
    // Only the first report tries them all, as refused is empty only then, so four refusals are
    // expected.
    c.OnProgress = [&](const QString&, int, bool&) {
        if (refused.isEmpty())
            tryAll();
    };
    c.Convert();
    EXPECT_EQ(refused, (QStringList{"busy", "busy", "busy", "busy"}));
    EXPECT_GT(c.PageCount, 0);

    // A page drawn for a preview while saving leaves the file as it would be.
    c.OnProgress = nullptr;
    // A save with no handler, used as the reference for the busy save below.
    c.SaveWolf(Path("quiet.wol"));
    refused.clear();
    c.OnProgress = [&](const QString&, int percent, bool&) {
        // percent % PageCount is 0 to PageCount - 1, so the page is always 1 to PageCount: with 5
        // pages and 33 percent, 33 % 5 = 3 gives page 2.
        c.RenderPage(c.PageCount - (percent % c.PageCount));
        if (refused.isEmpty())
            tryAll();
    };
    c.SaveWolf(Path("busy.wol"));
    EXPECT_EQ(refused, (QStringList{"busy", "busy", "busy", "busy"}));
    // Previews drawn during the save do not change a byte of the file.
    EXPECT_EQ(ReadFileBytes(Path("busy.wol")), ReadFileBytes(Path("quiet.wol")));
    // The nested SaveWolf was refused before it made a file.
    EXPECT_FALSE(QFile::exists(Path("nested.wol")));
}

// During load, conversion and save, a handler's Clear, ClearPages or LoadFromStream is refused
// with EEngineBusy, so the running step keeps its data.
TEST_F(Pipeline, AHandlerCannotFreeWhatTheOperationUses)
{
    Load({2, true});
    c.Convert();
    c.SaveWolf(Path("quiet.wol"));
    // A second, small book without a cover, read from memory by LoadFromStream.
    QByteArray book = PipelineBook({1, false});
    int refused = 0;
    QStringList ran;
    c.OnProgress = [&](const QString& text, int, bool&) {
        // A fresh read-only buffer for each report, so each attempt starts reading at the
        // beginning.
        QBuffer stream(&book);
        stream.open(QIODevice::ReadOnly);
        const std::pair<const char*, std::function<void()>> ops[] = {
            {"Clear", [&] { c.Clear(); }},
            {"ClearPages", [&] { c.ClearPages(); }},
            {"LoadFromStream", [&] { c.LoadFromStream(stream); }},
        };
        for (const auto& [name, op] : ops) {
            try {
                // An operation that did not throw is noted with the report text that was current.
                op();
                ran << text + QLatin1Char(' ') + QLatin1String(name);
            } catch (const EEngineBusy&) {
                ++refused;
            }
        }
    };
    c.LoadBook(Path("book.fb2"));
    c.Convert();
    c.SaveWolf(Path("busy.wol"));
    EXPECT_EQ(ran, QStringList{});
    // Each report refuses all three operations, so the count is three times the reports; more than
    // 18 needs at least seven reports across the three steps.
    EXPECT_GT(refused, 3 * 6); // at least two reports of each step
    // The save under a refusing handler is still the same as the quiet save.
    EXPECT_EQ(ReadFileBytes(Path("busy.wol")), ReadFileBytes(Path("quiet.wol")));

    // Outside an operation they run.
    c.OnProgress = nullptr;
    // ClearPages drops only the conversion, and the book stays loaded; Clear then unloads the
    // book.
    c.ClearPages();
    EXPECT_EQ(c.PageCount, 0);
    EXPECT_TRUE(c.IsBookLoaded());
    c.Clear();
    EXPECT_FALSE(c.IsBookLoaded());
}

// SaveScheme keeps the converted pages; LoadScheme drops the pages and the cover, and applies the
// saved setting.
TEST_F(Pipeline, SchemesDropThePagesOnLoadOnly)
{
    // Schemes are saved and loaded as ini files in the program folder, here the temporary folder,
    // as the check for Mine.ini shows.
    SetProgramDir(dir.path());
    Load({2, true});
    c.Convert();
    c.Scheme.MarginLeft = 16;
    c.SaveScheme("Mine");
    EXPECT_GT(c.PageCount, 0); // saving keeps the pages
    // The default scheme is set again, so the margin checked below can come only from the loaded
    // file.
    c.Scheme = TBookScheme();
    c.LoadScheme("Mine");
    EXPECT_EQ(c.PageCount, 0);
    EXPECT_FALSE(c.CoverBitmap);
    EXPECT_EQ(c.Scheme.MarginLeft, 16);
    EXPECT_TRUE(QFile::exists(Path("Mine.ini")));
}

// A book with only a title in its description; the notes body is added only when notes are given.
QByteArray BookWithBody(const QString& body, const QString& notes = QString())
{
    QString text = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<FictionBook xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\" xmlns:l=\"http://www.w3.org/1999/xlink\">"
        "<description><title-info><book-title>Small</book-title></title-info></description><body>%1</body>")
                       .arg(body);
    if (!notes.isEmpty())
        text += QStringLiteral("<body name=\"notes\">%1</body>").arg(notes);
    return (text + QStringLiteral("</FictionBook>")).toUtf8();
}

// A book whose body yields no text converts to no pages without an error, and SaveWolf says so.
TEST_F(Pipeline, ABookWithoutTextSaysSoAtTheSave)
{
    // An empty body, text only inside an unknown element, and an empty section.
    for (const char* body : {"", "<unknown><p>dropped</p></unknown>", "<section/>"}) {
        SCOPED_TRACE(body);
        WriteFileBytes(Path("empty.fb2"), BookWithBody(QString::fromLatin1(body)));
        c.LoadBook(Path("empty.fb2"));
        ASSERT_TRUE(c.IsBookLoaded());
        c.Convert();
        EXPECT_EQ(c.PageCount, 0);
        EXPECT_EQ(ErrorOf([&] { c.SaveWolf(Path("empty.wol")); }), "The book has no text to lay out.");
        EXPECT_EQ(Files(), QStringList{"empty.fb2"});
        // Loading again drops the conversion: then it is "convert first" again.
        c.LoadBook(Path("empty.fb2"));
        EXPECT_EQ(ErrorOf([&] { c.SaveWolf(Path("empty.wol")); }),
                  "There are no formatted pages to save: convert the book first.");
    }
}

// A paragraph with a note link and a subtitle stand outside any section, and the notes body holds
// a table inside a cite; all of it fits on one page, and each text must be drawn there.
TEST_F(Pipeline, LooseBodyTextAndANotesTableAreDrawn)
{
    WriteFileBytes(Path("small.fb2"),
                   BookWithBody(QStringLiteral("<p>Loose paragraph<a l:href=\"#n1\">1</a></p><subtitle>Loose subtitle</subtitle>"),
                                QStringLiteral("<section id=\"n1\"><p>Note text</p><cite><table><tr><td>Note cell</td>"
                                               "</tr></table></cite><p>Note end</p></section>")));
    c.LoadBook(Path("small.fb2"));
    c.Convert();
    ASSERT_EQ(c.PageCount, 1);
    for (const char* text : {"Loose paragraph", "Loose subtitle", "Note text", "Note cell", "Note end"})
        EXPECT_EQ(PageDrawing(c, QString::fromLatin1(text)), 1) << text;
}

// The fonts of the project's package list cover Chinese, Japanese and Korean: none of
// their characters falls back to the empty box (glyph 0) in the default text font.
TEST(PipelineFonts, CjkTextHasGlyphs)
{
    // Chinese, Japanese and Korean text laid out in the default scheme's section text font.
    const QString text = QStringLiteral("中文书籍 日本語のテキスト、ひらがなとカタカナ 한국어 텍스트");
    const TBookScheme scheme;
    // The section text style of a default scheme gives the base font name.
    const TStyleParamsItem& style = scheme.GetStyle(TStyleKind::SectionText);
    QFont font(QString::fromLatin1(style.BaseFontName));
    font.setPixelSize(24);
    QTextLayout layout(text, font);
    // A single line with no width set, enough to shape the whole string.
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    int glyphs = 0;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        // Glyph index 0 is the font's missing-character box; a failure names the font of the run,
        // which may be a fallback font.
        for (const quint32 glyph : run.glyphIndexes()) {
            EXPECT_NE(glyph, 0u) << run.rawFont().familyName().toStdString();
            ++glyphs;
        }
    }
    // Glyphs are counted across every run and font, and must at least nearly match the number of
    // characters.
    EXPECT_GE(glyphs, int(text.size()) - 4);
}

TEST(PipelineRealBooks, ConvertAndSaveWithVariations)
{
    // War and Peace is left to the benchmark, and Tom Sawyer (287 pages) is saved
    // once: their pages take too long here.
    const struct {
        const char* name;
        int variants;
        bool cover; // 13's cover is typed "image/jpg"
    } books[] = {
        {"03_twain_tom_sawyer.en.utf8.fb2", 1, true},
        {"05_tolstoy_anna_karenina_excerpt_cover.cp1251.fb2", 2, true},
        {"09_fbreader_minihelp_ru.koi8r.fb2", 2, false},
        {"11_encoding_utf16le_bom.fb2", 2, false},
        {"13_test_book_all_features.ru.utf8.fb2", 2, true},
        {"16_pandoc_tables.fb2", 2, false},
        {"18_single_book.fb2.zip", 2, true},
    };
    // The check is made with the first book's path only.
    QUILL_REQUIRE_TESTDATA(TestDataPath(books[0].name));
    QTemporaryDir dir;
    const QString target = dir.filePath("book.wol");
    // One converter for every book and variant, so each conversion replaces the last.
    TQuillConvertor c;
    for (const auto& book : books) {
        c.LoadBook(TestDataPath(book.name));
        for (int variant = 0; variant < book.variants; ++variant) {
            SCOPED_TRACE(std::string(book.name) + (variant ? " turned, four greys, footer" : " default"));
            // Each variant starts from the default scheme, so variant 0 never keeps the turned
            // settings.
            c.Scheme = TBookScheme();
            if (variant) {
                c.Scheme.BookColors = 2;
                c.Scheme.PageRotate = 2;
                c.Scheme.RotateCover = false;
                c.Scheme.ShowFooter = true;
            }
            c.Convert();
            ASSERT_GT(c.PageCount, 0);
            c.SaveWolf(target);
            const WolfFile f = ReadBack(target);
            ASSERT_EQ(int(f.pages.size()), c.PageCount);
            // The expected title and annotation are converted to Windows-1251 and cut to 128 and
            // 1024 characters, the annotation also trimmed, before comparing.
            EXPECT_EQ(f.description[0], UniToWin1251(c.GetBookTitle()).left(128));
            // Annotations of several paragraphs keep their line breaks.
            EXPECT_EQ(f.description[7], UniToWin1251(c.Book.GetAnnotation()).left(1024).trimmed());
            // A cover bitmap and a saved cover exist exactly when the book is expected to have
            // one.
            EXPECT_EQ(c.CoverBitmap != nullptr, book.cover);
            EXPECT_EQ(f.cover.has_value(), book.cover);
            for (const WolfTocRecord& r : f.records)
                EXPECT_GE(r.page, 0);
            // Turned pages are 800 wide, upright ones 600.
            for (const WolfPage& page : f.pages)
                ASSERT_EQ(page.width, variant ? 800 : 600);
        }
    }
}


// The text of 09 stands directly in its body.
TEST(PipelineRealBooks, TextDirectlyInTheBodyFillsPages)
{
    const QString path = TestDataPath("09_fbreader_minihelp_ru.koi8r.fb2");
    QUILL_REQUIRE_TESTDATA(path);
    TQuillConvertor c;
    c.LoadBook(path);
    c.Convert();
    EXPECT_GT(c.PageCount, 2);
    // Every page draws text; the last paragraph comes last.
    int lastPage = 0;
    // Every page must draw at least one run; lastPage ends as the last page whose joined text
    // holds the phrase, and that must be the final page.
    for (int p = 1; p <= c.PageCount; ++p) {
        TRVRecordingCanvas canvas;
        c.ReportHelper.DrawPage(p, canvas, 0, 0, c.Scheme.PageHeight);
        EXPECT_FALSE(canvas.TextCalls().empty()) << p;
        if (canvas.JoinedText().contains(QStringLiteral("The Independent JPEG Group")))
            lastPage = p;
    }
    EXPECT_EQ(lastPage, c.PageCount);
}

// The first page drawing the longest beginning of the heading's name, -1 if none.
int HeadingPage(TQuillConvertor& c, const QString& name)
{
    // Runs shorter than 3 characters are ignored. The strict comparison keeps the earlier page on
    // a tie: if page 3 draws "Cha" and page 4 draws "Chapter" for a heading "Chapter One", page 4
    // wins as its run is longer.
    int best = -1;
    qsizetype longest = 0;
    for (int p = 1; p <= c.PageCount; ++p) {
        TRVRecordingCanvas canvas;
        c.ReportHelper.DrawPage(p, canvas, 0, 0, c.Scheme.PageHeight);
        for (const TRVDrawCall& call : canvas.TextCalls())
            if (call.Text.size() > longest && call.Text.size() >= 3 && name.startsWith(call.Text)) {
                longest = call.Text.size();
                best = p;
            }
    }
    return best;
}

TEST(PipelineRealBooks, EveryContentsEntryPointsAtItsHeading)
{
    const QString path = TestDataPath("13_test_book_all_features.ru.utf8.fb2");
    QUILL_REQUIRE_TESTDATA(path);
    QTemporaryDir dir;
    TQuillConvertor c;
    c.LoadBook(path);
    c.Convert();
    c.SaveWolf(dir.filePath("book.wol"));
    const WolfFile f = ReadBack(dir.filePath("book.wol"));
    // The book's contents must have more than ten records for the check to mean much.
    ASSERT_GT(f.records.size(), 10u);
    for (const WolfTocRecord& r : f.records) {
        const QString name = Win1251ToUni(r.name);
        // Each record's 0-based page must be the page that draws most of its heading's beginning.
        EXPECT_EQ(r.page, HeadingPage(c, name) - 1) << name.toStdString();
    }
}

// At 480 x 640, pages 1 and 2 of 16 end inside tables; other sizes end elsewhere in them.
// A row taller than what is left of a page still splits at line boundaries.
TEST(PipelineRealBooks, NoPageEndsInBareTableBorders)
{
    const QString path = TestDataPath("16_pandoc_tables.fb2");
    QUILL_REQUIRE_TESTDATA(path);
    TQuillConvertor c;
    c.LoadBook(path);
    // Five page sizes, 480 x 640 among them, so page ends fall at different places in the tables.
    for (const auto& [width, height] : {std::pair{480, 640}, {600, 800}, {800, 600}, {480, 400}, {320, 480}}) {
        SCOPED_TRACE(testing::Message() << width << " x " << height);
        c.Scheme.PageWidth = width;
        c.Scheme.PageHeight = height;
        c.Convert();
        ASSERT_GT(c.PageCount, 1);
        for (int p = 1; p <= c.PageCount; ++p) {
            TRVRecordingCanvas canvas;
            // The height given is the page height less the header of page p.
            c.ReportHelper.DrawPage(p, canvas, 0, 0, c.Scheme.PageHeight - c.HeadFootHeights.HeaderHeight(p));
            // The lowest row whose top is on the page (more than the border it shares with
            // the row above) shows a line there.
            int rowTop = -1, textTop = -1;
            // textTop is the top of the lowest text run. rowTop is the top of the lowest vertical
            // border one pixel wide whose top is inside the clip with more than one pixel of the
            // clip below it, that is, a row that starts on this page.
            for (const TRVDrawCall& call : canvas.Calls()) {
                if (call.What == TRVDrawCall::TextRun)
                    textTop = std::max(textTop, call.Box.top());
                else if (call.What == TRVDrawCall::Rect && call.Box.width() == 1 && call.Box.height() > 1
                         && call.Clip.contains(call.Box.topLeft()) && call.Clip.bottom() > call.Box.top() + 1)
                    rowTop = std::max(rowTop, call.Box.top());
            }
            // Some text below the lowest such row shows that the row carries a line of its text on
            // this page, not just its border.
            EXPECT_GT(textTop, rowTop) << "page " << p;
        }
    }
}

} // namespace
