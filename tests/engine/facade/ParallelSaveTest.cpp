// Saving with several workers: the same bytes as one page after the other, the same
// reports, and cancels and errors that behave as they do with one.

#include "FacadeTestSupport.h"
#include "common/TestSupport.h"
#include "common/WolfReader.h"
#include "engine/facade/PagePixels.h"
#include "engine/facade/QuillConvertor.h"
#include "engine/facade/RotateBitmap.h"
#include "engine/facade/SaveWorkers.h"

#include <QBuffer>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Forces the worker count for its lifetime.
class WorkersForced {
public:
    // Keeps any value the variable had before, so the destructor can put it back, then sets it to
    // the forced count; a variable that held an empty string is removed, not restored, when the
    // object goes.
    explicit WorkersForced(int workers)
    {
        if (const char* old = std::getenv(kSaveWorkersVariable))
            old_ = old;
        // Overwrite flag 1 replaces a value already set, so the count given here always takes
        // effect.
        setenv(kSaveWorkersVariable, std::to_string(workers).c_str(), 1);
    }
    ~WorkersForced()
    {
        if (old_.empty())
            unsetenv(kSaveWorkersVariable);
        else
            setenv(kSaveWorkersVariable, old_.c_str(), 1);
    }
    // Copying is deleted so only one object ever restores the variable.
    WorkersForced(const WorkersForced&) = delete;
    WorkersForced& operator=(const WorkersForced&) = delete;

private:
    // The variable's value before this object set it; empty means it was unset.
    std::string old_;
};

// The file as the converter wrote it page after page into its page bitmap: each page
// drawn or rendered, turned as a bitmap, reduced and packed by the writer.
QByteArray SerialWolf(TQuillConvertor& c)
{
    // Builds the reference file in memory, page after page on one thread, calling the writer in
    // the same order each time: header, description, optional cover, pages, TOC, page table, then
    // the header once more.
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::ReadWrite);
    TWolfWriter& w = c.Writer;
    // Reset comes before BuildTOC so TOC entries from an earlier save do not remain in the list
    // BuildTOC fills.
    w.Reset();
    c.BuildTOC();
    c.FillDescription();
    // PageRotate 0 keeps pages upright, 1 turns them left, and any other non-zero value turns them
    // right, as the cases named in kSchemes use 2.
    const bool rotate = c.Scheme.PageRotate != 0;
    const bool left = c.Scheme.PageRotate == 1;
    TBitmap turnedCover;
    const TBitmap* cover = c.CoverBitmap.get();
    // The cover is turned only when the pages are and RotateCover is false; turnedCover holds the
    // turned copy for the rest of the function.
    if (cover && rotate && !c.Scheme.RotateCover) {
        RotateBitmap(*cover, turnedCover, left);
        cover = &turnedCover;
    }
    w.WriteHeader(out);
    w.WriteDescription(out);
    if (cover)
        w.WriteCover(out, *cover, uint16_t(c.Scheme.CoverPage));
    w.BeginPages(out);
    TBitmap page;
    for (int i = 1; i <= c.PageCount; ++i) {
        // Upright pages come straight from RenderPage, which leaves the final bitmap in
        // PageBitmap.
        const TBitmap* bitmap = &c.PageBitmap;
        // Turned pages are drawn, turned, and only then reduced to four greys when BookColors is
        // 2; with BookColors 1 the turned drawing is passed on as it is.
        if (rotate) {
            c.DrawPage(i);
            RotateBitmap(c.PageBitmap, page, left);
            if (c.Scheme.BookColors == 2)
                ReduceToFourGreys(page);
            bitmap = &page;
        } else {
            c.RenderPage(i);
        }
        w.WritePage(out, *bitmap, uint16_t(c.Scheme.BookColors));
    }
    w.EndPages(out);
    w.WriteTOC(out);
    w.WritePageTable(out);
    w.WriteHeader(out);
    return bytes;
}

struct SchemeCase {
    const char* name;
    int bookColors;
    int rotate;
    bool rotateCover;
    bool footer;
};

// Each case changes colours, turning, cover turning and footer together; the fifth case, used
// alone by the long-book test, turns everything right but the cover.
const SchemeCase kSchemes[] = {
    {"default", 1, 0, false, false},
    {"four greys", 2, 0, false, false},
    {"four greys turned left", 2, 1, false, false},
    {"black and white turned right", 1, 2, false, false},
    {"four greys turned right, cover upright, footer", 2, 2, true, true},
    {"black and white with footer", 1, 0, false, true},
};

void Apply(TBookScheme& s, const SchemeCase& k)
{
    // The scheme is reset to defaults first so no setting from the previous case carries into this
    // one.
    s = TBookScheme();
    s.BookColors = k.bookColors;
    s.CoverPage = k.bookColors;
    s.PageRotate = uint8_t(k.rotate);
    s.RotateCover = k.rotateCover;
    if (k.footer) {
        s.ShowFooter = true;
        s.FooterOnFirstPage = true;
        s.FooterLeftOddText = s.FooterLeftEvenText = QStringLiteral("%T");
        s.FooterRightOddText = s.FooterRightEvenText = QStringLiteral("%P/%C");
        s.FooterLineSize = 2;
    }
}

// What PageBitmap held after a save must not depend on the workers either.
TEST(ParallelSave, SameBytesWithOneWorkerAndWithSeveral)
{
    const char* books[] = {
        "05_tolstoy_anna_karenina_excerpt_cover.cp1251.fb2", "13_test_book_all_features.ru.utf8.fb2",
        "16_pandoc_tables.fb2", "09_fbreader_minihelp_ru.koi8r.fb2",
    };
    QUILL_REQUIRE_TESTDATA(TestDataPath(books[0]));
    QTemporaryDir dir;
    const QString target = dir.filePath("book.wol");
    TQuillConvertor c;
    for (const char* book : books) {
        c.LoadBook(TestDataPath(book));
        for (const SchemeCase& k : kSchemes) {
            SCOPED_TRACE(std::string(book) + ", " + k.name);
            Apply(c.Scheme, k);
            c.Convert();
            ASSERT_GT(c.PageCount, 0);
            const QByteArray serial = SerialWolf(c);
            // Kept so that each parallel save can be checked to leave the same page in PageBitmap.
            const TBitmap lastPage = c.PageBitmap;
            for (int workers : {1, 3, 8}) {
                SCOPED_TRACE(workers);
                const WorkersForced forced(workers);
                // Clearing PageBitmap means the comparison below only passes if SaveWolf itself
                // filled it.
                c.PageBitmap = TBitmap();
                c.SaveWolf(target);
                ASSERT_EQ(ReadFileBytes(target), serial);
                EXPECT_TRUE(c.PageBitmap == lastPage);
            }
        }
    }
}

// A long book, where the workers run far ahead of the writer.
TEST(ParallelSave, LongBookSameBytes)
{
    const QString path = TestDataPath("03_twain_tom_sawyer.en.utf8.fb2");
    QUILL_REQUIRE_TESTDATA(path);
    QTemporaryDir dir;
    const QString target = dir.filePath("book.wol");
    TQuillConvertor c;
    c.LoadBook(path);
    Apply(c.Scheme, kSchemes[4]);
    c.Convert();
    QByteArray first;
    for (int workers : {1, 6}) {
        const WorkersForced forced(workers);
        c.SaveWolf(target);
        // The run with one worker records the reference that the run with six must match.
        if (first.isEmpty())
            first = ReadFileBytes(target);
        else
            EXPECT_EQ(ReadFileBytes(target), first);
    }
    EXPECT_EQ(int(ReadWolfFile(target).pages.size()), c.PageCount);
}

TEST(ParallelSave, ReportsInPageOrderAndCancelMidwayKeepsTheOldFile)
{
    const QString path = TestDataPath("03_twain_tom_sawyer.en.utf8.fb2");
    QUILL_REQUIRE_TESTDATA(path);
    QTemporaryDir dir;
    const QString target = dir.filePath("book.wol");
    TQuillConvertor c;
    c.LoadBook(path);
    c.Scheme.BookColors = 2;
    c.Convert();
    ASSERT_GT(c.PageCount, 100);
    const WorkersForced forced(4);

    std::vector<Report> reports;
    // The first report is at 0 %, so the report at index cancelAt, the cancelAt + 1st, comes after
    // cancelAt pages; with 300 pages, cancelAt is 150 and the cancel falls on the 50 % report.
    const int cancelAt = c.PageCount / 2; // the report after that many pages
    c.OnProgress = [&](const QString& text, int percent, bool& cancel) {
        reports.push_back({text, percent});
        cancel = int(reports.size()) == cancelAt + 1;
    };
    // Written first so the test can see that a cancelled save leaves the existing file as it was.
    WriteFileBytes(target, "old contents");
    EXPECT_THROW(c.SaveWolf(target), EUserBreak);
    ASSERT_EQ(int(reports.size()), cancelAt + 1);
    for (int i = 0; i <= cancelAt; ++i)
        EXPECT_EQ(reports[size_t(i)], (Report{"Save WOL...", int(100LL * i / c.PageCount)})) << i;
    EXPECT_EQ(ReadFileBytes(target), "old contents");
    // Only the target is left in the directory: the cancelled save leaves no other file behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList{"book.wol"});
    // The preview's page is the one the save stopped at.
    const TBitmap stoppedAt = c.PageBitmap;
    c.RenderPage(cancelAt);
    EXPECT_TRUE(c.PageBitmap == stoppedAt);

    // The converter works on as before.
    c.OnProgress = nullptr;
    c.Convert();
    c.SaveWolf(target);
    EXPECT_EQ(int(ReadWolfFile(target).pages.size()), c.PageCount);
}

// A count outside 1..256 is ignored with one warning, and the cores decide.
TEST(SaveWorkers, ForcedCountOnlyFromOneTo256WarnedOnce)
{
    int cores = 0;
    {
        const char* old = std::getenv(kSaveWorkersVariable);
        // The value is copied because unsetenv can invalidate the pointer getenv returned.
        const std::string keep = old ? old : "";
        unsetenv(kSaveWorkersVariable);
        // The count chosen with no variable set, which every rejected value below must fall back
        // to.
        cores = SaveWorkerCount();
        if (old)
            setenv(kSaveWorkersVariable, keep.c_str(), 1);
    }
    {
        const WorkersForced forced(256);
        EXPECT_EQ(SaveWorkerCount(), 256);
    }
    testing::internal::CaptureStderr();
    // Out of range, signed, with trailing or leading characters, empty and non-numeric values are
    // all rejected.
    for (const char* bad : {"0", "257", "-3", "+4", "4x", "", " 5", "many"}) {
        SCOPED_TRACE(bad);
        setenv(kSaveWorkersVariable, bad, 1);
        EXPECT_EQ(SaveWorkerCount(), cores);
    }
    unsetenv(kSaveWorkersVariable);
    const std::string warnings = testing::internal::GetCapturedStderr();
    // Once per process: an earlier test may have had it already.
    EXPECT_LE(std::count(warnings.begin(), warnings.end(), '\n'), 1);
    if (!warnings.empty()) {
        EXPECT_NE(warnings.find("must be a whole number from 1 to 256"), std::string::npos) << warnings;
    }
}

// Workers hold about a byte a page pixel each: large pages get fewer of them.
TEST(SaveWorkers, CountCappedByWhatThePagesHold)
{
    // 600 × 800 pages allow all 256 workers, 4096 × 4096 pages allow fewer, a request of 8 stays
    // 8, 60000 × 60000 pages still get one worker, and a request of 0 gets one.
    EXPECT_EQ(CapSaveWorkers(256, 600, 800), 256);
    const int huge = CapSaveWorkers(256, 4096, 4096);
    EXPECT_LT(huge, 256);
    // The cap keeps workers × (page pixels + kSaveWorkerFixedBytes) within kSaveWorkersMemory.
    EXPECT_LE(size_t(huge) * (4096u * 4096u + kSaveWorkerFixedBytes), kSaveWorkersMemory);
    EXPECT_EQ(CapSaveWorkers(8, 4096, 4096), 8);
    EXPECT_EQ(CapSaveWorkers(256, 60000, 60000), 1);
    EXPECT_EQ(CapSaveWorkers(0, 600, 800), 1);
}

} // namespace
