/*
 * Exercises TQuillConvertor's book loading through its public members. Each test writes a book or
 * copies a fixture into a fresh temporary directory, calls LoadBook, and checks the loaded state,
 * the information texts and the error messages. Progress is watched through the OnProgress
 * callback, whose reports the fixture records and can answer with a cancel. Failures come in two
 * kinds: those found before reading keep the book already loaded, while a document that cannot be
 * parsed leaves no book, file name, pages or cover. Further tests cover the size and markup
 * limits, one operation at a time, and the global holder.
 */
#include "FacadeTestSupport.h"
#include "common/LargeInputs.h"
#include "common/TestSupport.h"
#include "engine/facade/OperationGuard.h"
#include "engine/facade/QuillConvertor.h"
#include "platform/Win1251.h"
#include "platform/XmlDocument.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <utility>
#include <vector>

namespace {

// Read errors start with this fixed text, and ReadErrorReason expects exactly one more line after
// it.
const QString kReadError = QStringLiteral("Can't read FB2 file!\nMake sure that file is correct.");

// The line a read error adds to its fixed text: the reader's reason.
QString ReadErrorReason(const QString& message)
{
    // The newline belongs to the prefix, so a message made of only the fixed text fails the check
    // instead of yielding an empty reason.
    const QString start = kReadError + QLatin1Char('\n');
    if (!message.startsWith(start)) {
        ADD_FAILURE() << "not a read error: " << message.toStdString();
        return QString();
    }
    // After a recorded failure the helper returns an empty string, so the caller's own comparison
    // fails as well.
    const QString reason = message.mid(start.size());
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_FALSE(reason.contains(QLatin1Char('\n'))) << reason.toStdString();
    return reason;
}
// This is the exact message LoadBook gives for an archive with no FB2 entry; the cases below match
// it as a prefix.
const char* const kNoFB2 = "Can't found FB2-file in this ZIP.";

// An FB2 book in UTF-8 text; Encode turns it into the bytes of another encoding.
QString BookText(const QString& title, const QString& author, const QString& encoding = "utf-8")
{
    // The placeholders take the encoding, the first name and the title. The last name is always
    // "Last", so a book by "Ann" has the expected authors "Ann Last". The declared encoding is
    // only text, and the caller must make the bytes match it.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>\n"
                          "<FictionBook xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\">"
                          "<description><title-info><author><first-name>%2</first-name><last-name>Last</last-name>"
                          "</author><book-title>%3</book-title></title-info></description>"
                          "<body><section><p>Text</p></section></body></FictionBook>")
        .arg(encoding, author, title);
}

// Each test gets its own temporary directory and a fresh convertor; files written there are
// removed with the directory when the fixture is destroyed.
class QuillConvertorTest : public testing::Test {
protected:
    QString Path(const QString& name) const { return dir.filePath(name); }
    // Returns the full path so the result can go straight to LoadBook.
    QString Write(const QString& name, const QByteArray& bytes) const
    {
        WriteFileBytes(Path(name), bytes);
        return Path(name);
    }
    QString CopyFixture(const QString& fixture, const QString& name) const
    {
        return Write(name, ReadFileBytes(FixturePath(fixture)));
    }
    // Records every report; answers Cancel to the report numbered cancelAt (0-based).
    void Record(int cancelAt = -1)
    {
        reports.clear();
        // The cancel flag is set before the report is stored, so with cancelAt 0 the very first
        // report asks to cancel. EXPECT_FALSE checks that the convertor hands in a cleared flag
        // each time.
        convertor.OnProgress = [this, cancelAt](const QString& text, int percent, bool& cancel) {
            EXPECT_FALSE(cancel);
            cancel = int(reports.size()) == cancelAt;
            reports.push_back({text, percent});
        };
    }
    // Gives the later failure cases a loaded book that they must either keep or drop.
    void LoadGoodBook()
    {
        convertor.LoadBook(Write("good.fb2", BookText("Good", "Ann").toUtf8()));
        ASSERT_TRUE(convertor.IsBookLoaded());
    }

    QTemporaryDir dir;
    TQuillConvertor convertor;
    // Each entry holds a text and a percent, in the order the callback received them.
    std::vector<Report> reports;
};

} // namespace

TEST_F(QuillConvertorTest, StartsEmpty)
{
    EXPECT_TRUE(convertor.FileName.isEmpty());
    EXPECT_FALSE(convertor.IsBookLoaded());
    EXPECT_EQ(convertor.PageCount, 0);
    EXPECT_TRUE(convertor.PageBitmap.Empty());
    EXPECT_FALSE(convertor.CoverBitmap);
    EXPECT_FALSE(convertor.OnProgress);
    // ProgressTotal starts at 100, so DoProgress(n) reports n percent until a step changes the
    // total.
    EXPECT_EQ(convertor.ProgressTotal, 100);
    EXPECT_EQ(convertor.GetBookFileName(), "<no book loaded>");
    EXPECT_EQ(convertor.GetBookAuthors(), "<no book loaded>");
    EXPECT_EQ(convertor.GetBookTitle(), "<no book loaded>");
    EXPECT_EQ(convertor.GetDefaultWolName(), ".wol");
}

TEST_F(QuillConvertorTest, LoadReportsZeroThenHundred)
{
    Record();
    LoadGoodBook();
    // A load sets the status text and reports only its start and its end, 0 and 100.
    EXPECT_EQ(reports, (std::vector<Report>{{"Loading...", 0}, {"Loading...", 100}}));
    EXPECT_EQ(convertor.StatusText, "Loading...");

    // A failure still makes the 100 % report before the error reaches the caller.
    Record();
    // left(16) compares only the start, because the rest of the message carries the path and the
    // system's reason.
    EXPECT_EQ(ErrorOf([&] { convertor.LoadBook(Path("missing.fb2")); }).left(16), "Cannot open file");
    EXPECT_EQ(reports, (std::vector<Report>{{"Loading...", 0}, {"Loading...", 100}}));
}

TEST_F(QuillConvertorTest, CancelAtStartLoadsNothing)
{
    // Cancelling on the first report stops LoadBook before the file is read.
    Record(0);
    const QString name = Write("book.fb2", BookText("T", "A").toUtf8());
    EXPECT_EQ(ErrorOf([&] { convertor.LoadBook(name); }), "User break!");
    EXPECT_EQ(reports, (std::vector<Report>{{"Loading...", 0}}));
    EXPECT_FALSE(convertor.IsBookLoaded());
}

TEST_F(QuillConvertorTest, CancelAtTheEndKeepsTheBookAndReplacesErrors)
{
    // Cancel is answered on the second report, the 100 % one, which comes after the book is read.
    // The book therefore stays loaded even though EUserBreak is thrown.
    Record(1);
    const QString name = Write("book.fb2", BookText("T", "A").toUtf8());
    try {
        convertor.LoadBook(name);
        ADD_FAILURE() << "no user break";
    } catch (const EUserBreak& e) {
        EXPECT_EQ(e.message(), "User break!");
    }
    EXPECT_EQ(reports.size(), 2u);
    EXPECT_TRUE(convertor.IsBookLoaded());
    EXPECT_EQ(convertor.FileName, name);

    // The 100 % report also comes after a failed open, so the user break replaces the file error.
    Record(1);
    EXPECT_EQ(ErrorOf([&] { convertor.LoadBook(Path("missing.fb2")); }), "User break!");
}

TEST_F(QuillConvertorTest, PercentagesOfAStep)
{
    Record();
    convertor.DoProgress(5); // without SetStatus the text is the last step's (empty here)
    // With ProgressTotal 7, DoProgress(3) gives 3 * 100 / 7 = 42.86, cut to 42. SetStatus itself
    // makes a 0 % report first.
    convertor.ProgressTotal = 7;
    convertor.SetStatus("Converting...");
    convertor.DoProgress(3);
    convertor.ProgressTotal = 3;
    // With a total of 3 the pages give 33, 66 and 100, which shows the fractions are cut, not
    // rounded.
    for (int page = 1; page <= 3; ++page)
        convertor.DoProgress(page);
    // Repeating the final count reports 100 again.
    convertor.DoProgress(3);
    convertor.ProgressTotal = 0; // nothing to count: done
    convertor.DoProgress(0);
    EXPECT_EQ(reports, (std::vector<Report>{{"", 5},
                                            {"Converting...", 0},
                                            {"Converting...", 42},
                                            {"Converting...", 33},
                                            {"Converting...", 66},
                                            {"Converting...", 100},
                                            {"Converting...", 100},
                                            {"Converting...", 100}}));

    // Without a callback, SetStatus and DoProgress still run and keep the status text.
    convertor.OnProgress = nullptr;
    convertor.SetStatus("Quiet");
    convertor.DoProgress(1);
    EXPECT_EQ(convertor.StatusText, "Quiet");
}

TEST_F(QuillConvertorTest, BooksInTheirOwnEncodings)
{
    const QString russian = QStringLiteral("Война и мир");
    // The Windows-1251 bytes come from the project's converter, and the expected title keeps the
    // appended character through the round trip.
    QByteArray cp1251 = UniToWin1251(BookText(russian + QChar(0x98), "Лев", "windows-1251"));
    // Latin-1 keeps the ASCII placeholders as single bytes, so they can be swapped for raw KOI8-R
    // bytes below.
    QByteArray koi8 = BookText("@@", "@@@", "koi8-r").toLatin1();
    // "@@@" is replaced first because "@@" is a prefix of it; the other order would split the
    // three-character placeholder.
    koi8.replace("@@@", QByteArray::fromHex("ecc5d7")); // Лев
    koi8.replace("@@", QByteArray::fromHex("f7cfcacec120c920cdc9d2")); // Война и мир
    const struct {
        const char* name;
        QByteArray bytes;
        QString title;
        QString authors;
    } cases[] = {
        {"utf8.fb2", BookText(russian, "Лев").toUtf8(), russian, "Лев Last"},
        {"cp1251.fb2", cp1251, russian + QChar(0x98), "Лев Last"},
        {"koi8.fb2", koi8, russian, "Лев Last"},
    };
    // The same convertor loads every case in turn, so each load replaces the previous book.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = Write(c.name, c.bytes);
        convertor.LoadBook(name);
        EXPECT_EQ(convertor.GetBookTitle(), c.title);
        EXPECT_EQ(convertor.GetBookAuthors(), c.authors);
        EXPECT_EQ(convertor.FileName, name);
        // GetBookFileName gives only the name part of FileName.
        EXPECT_EQ(convertor.GetBookFileName(), c.name);
    }
}

TEST_F(QuillConvertorTest, ArchiveNamesOpenTheFirstFB2Entry)
{
    const QByteArray plain = BookText("Plain XML", "Ann").toUtf8();
    const struct {
        const char* name;
        bool archive;
    } cases[] = {
        {"a.zip", true},      {"b.ZIP", true},       {"c.fb2.zip", true},       {"d.zip.fb2", false},
        {"e.xml", false},     {"noext", false},      {"dir.zip/book", false},
    };
    // The directory named like an archive makes "dir.zip/book" a real path. Its last part has no
    // .zip extension, so it is read as XML.
    ASSERT_TRUE(QDir(dir.path()).mkdir("dir.zip"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.archive)
            CopyFixture("book/order.zip", c.name);
        else
            Write(c.name, plain);
        // The cases show that the archive test looks only at the final extension and ignores its
        // case: "b.ZIP" and "c.fb2.zip" are archives, "d.zip.fb2" is not.
        convertor.LoadBook(Path(c.name));
        EXPECT_EQ(convertor.GetBookTitle(), c.archive ? "Book B" : "Plain XML");
        // For an archive, FileName becomes the entry's name inside it rather than the archive's
        // path.
        EXPECT_EQ(convertor.FileName, c.archive ? QString("b.FB2") : Path(c.name));
    }
    // An archive under another name is read as XML, and is no XML.
    const QString disguised = CopyFixture("book/order.zip", "archive.fb2");
    EXPECT_TRUE(ReadErrorReason(ErrorOf([&] { convertor.LoadBook(disguised); })).startsWith("Line 1: "));
}

TEST_F(QuillConvertorTest, ArchiveEntryBaseNameGivesTheWolfName)
{
    // FileName keeps only the entry's base name, without the folders it sits in inside the
    // archive.
    convertor.LoadBook(CopyFixture("book/folders.zip", "folders.zip"));
    EXPECT_EQ(convertor.GetBookTitle(), "Deep Book");
    EXPECT_EQ(convertor.FileName, "Win.fb2");
    EXPECT_EQ(convertor.GetBookFileName(), "Win.fb2");
    // GetDefaultWolName swaps the extension of FileName for .wol.
    EXPECT_EQ(convertor.GetDefaultWolName(), "Win.wol");
}

TEST_F(QuillConvertorTest, FailuresBeforeReadingKeepTheLoadedBook)
{
    LoadGoodBook();
    const QString goodName = convertor.FileName;
    convertor.PageCount = 3; // pages of an earlier conversion stay too

    const QString fifo = Path("pipe.fb2");
    // A fifo exists as a path but is not a regular file; the expected message shows it is refused
    // by its type.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString fifoZip = Path("pipe.zip");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifoZip).constData(), 0600), 0);
    // Each message is only a start, because the text that follows varies.
    const struct {
        QString name;
        QString message; // its start
    } cases[] = {
        {CopyFixture("book/nofb2.zip", "nofb2.zip"), kNoFB2},
        {Path("missing.fb2"), "Cannot open file \"" + Path("missing.fb2") + "\". "},
        {Path("missing.zip"), "Cannot open file \"" + Path("missing.zip") + "\". "},
        {dir.path(), "Cannot open file \"" + dir.path() + "\". Is a directory"},
        {fifo, "Cannot open file \"" + fifo + "\". Not a regular file"},
        {fifoZip, "Cannot open file \"" + fifoZip + "\". Not a regular file"},
        {CopyFixture("book/badcrc.zip", "badcrc.zip"), "Archive \"" + Path("badcrc.zip") + "\": "},
        {TestDataPath("28_NOTZIP_text_named_zip.zip"), "Archive \""},
    };
    for (const auto& c : cases) {
        if (c.name.isEmpty())
            continue; // shared test data absent
        SCOPED_TRACE(c.name.toStdString());
        // Every case must leave the good book, its name and its page count untouched.
        const QString message = ErrorOf([&] { convertor.LoadBook(c.name); });
        EXPECT_TRUE(message.startsWith(c.message)) << message.toStdString();
        EXPECT_TRUE(convertor.IsBookLoaded());
        EXPECT_EQ(convertor.GetBookTitle(), "Good");
        EXPECT_EQ(convertor.FileName, goodName);
        EXPECT_EQ(convertor.PageCount, 3);
    }
}

// A zip bomb or a huge XML file would take gigabytes once its tree is built: it is
// refused before reading, whatever size an archive declares, and the loaded book stays.
TEST_F(QuillConvertorTest, OversizedBooksAreRefusedBeforeReading)
{
    LoadGoodBook();
    const QString goodName = convertor.FileName;
    const QByteArray head = BookText("Bomb", "Ann").toUtf8().replace("</FictionBook>", "");
    const QString bomb = Write("bomb.zip", DeflatedZip("inner/bomb.fb2", head, kMaxXmlDocumentSize + 1, 4096));
    // The small size on disk shows that the refusal cannot rest on the archive file's own size.
    EXPECT_LT(QFileInfo(bomb).size(), 1'000'000);
    const QString huge = Path("huge.fb2");
    {
        QFile file(huge); // sparse: nothing is written
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // resize grows the file without writing data, so one byte over the limit costs no writing.
        ASSERT_TRUE(file.resize(kMaxXmlDocumentSize + 1));
    }
    const struct {
        QString name;
        QString message;
    } cases[] = {
        {bomb, "The book \"inner/bomb.fb2\" in the archive \"" + bomb +
                   "\" is too large: its XML holds more than 100 MB, and larger books are not read."},
        {huge, "The book \"" + huge + "\" is too large: its XML holds more than 100 MB, and larger books are not read."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // The message names the archive entry and the archive, or the plain file, and the good
        // book survives each refusal.
        EXPECT_EQ(ErrorOf([&] { convertor.LoadBook(c.name); }), c.message);
        EXPECT_EQ(convertor.GetBookTitle(), "Good");
        EXPECT_EQ(convertor.FileName, goodName);
    }
    // A book of exactly the limit is read (here: found to hold no XML).
    {
        QFile file(huge);
        // Shrinking the same file to exactly kMaxXmlDocumentSize shows that the limit itself is
        // allowed.
        ASSERT_TRUE(file.resize(kMaxXmlDocumentSize));
    }
    EXPECT_TRUE(ReadErrorReason(ErrorOf([&] { convertor.LoadBook(huge); })).startsWith("Line 1: "));
}

// Markup is counted as the book is read: a book just past the cap is refused with the
// reason, one at it loads. The real cap is far above any novel; this one is lowered.
TEST_F(QuillConvertorTest, BooksWithTooMuchMarkupAreRefused)
{
    // The convertor's book starts with the full kMaxXmlNodes cap.
    EXPECT_EQ(convertor.Book.MarkupLimit(), kMaxXmlNodes);
    const QString book = Write("many.fb2", "<?xml version=\"1.0\"?>\n<FictionBook><body><section>" +
                                               QByteArray("<p>a</p>").repeated(200) +
                                               "</section></body></FictionBook>");
    // 203 is the FictionBook, body and section elements plus the 200 paragraphs.
    const qint64 elements = 203;
    convertor.Book.SetMarkupLimit(elements - 1);
    // The good book is loaded under the lowered cap and fits, so the failed load that follows must
    // drop it.
    LoadGoodBook();
    // The reason names the cap, 202, rather than the count reached.
    EXPECT_EQ(ReadErrorReason(ErrorOf([&] { convertor.LoadBook(book); })), XmlTooManyNodesText(elements - 1));
    EXPECT_FALSE(convertor.IsBookLoaded());

    convertor.Book.SetMarkupLimit(elements);
    convertor.LoadBook(book);
    EXPECT_TRUE(convertor.IsBookLoaded());
}

// A picture of 8 MB makes a text node of 11 MB. Without a DOCTYPE the book loads with it;
// with one, libxml2's text-size limit stays and the reason says so.
TEST_F(QuillConvertorTest, LargePicturesLoadInBooksWithoutDoctype)
{
    // Base64 writes four characters for every three bytes, which is why the text node comes out
    // larger than the picture.
    const QByteArray picture = PaddedPng(FlatPng(40, 30, 0xA0A0A4), 8'000'000).toBase64();
    ASSERT_GT(picture.size(), 10'000'000);
    const QByteArray book = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                            "<FictionBook xmlns:l=\"http://www.w3.org/1999/xlink\"><body><section><p>Text</p>"
                            "<image l:href=\"#big\"/></section></body><binary id=\"big\" content-type=\"image/png\">"
        + picture + "</binary></FictionBook>";

    convertor.LoadBook(Write("picture.fb2", book));
    TBitmap bitmap;
    // The decoded image keeps its 40 x 30 size, so the large node was read whole.
    ASSERT_TRUE(convertor.Book.GetImage("big", bitmap, 0, 0, false, 0));
    EXPECT_EQ(bitmap.Width(), 40);
    EXPECT_EQ(bitmap.Height(), 30);

    QByteArray withDoctype = book;
    withDoctype.insert(withDoctype.indexOf('\n') + 1, "<!DOCTYPE FictionBook>\n");
    EXPECT_EQ(ReadErrorReason(ErrorOf([&] { convertor.LoadBook(Write("doctype.fb2", withDoctype)); })),
              "Line 3: xmlSAX2Characters: huge text node");
    EXPECT_FALSE(convertor.IsBookLoaded());
}

TEST_F(QuillConvertorTest, UnreadableDocumentsLeaveNoBook)
{
    // A root written with a prefix is not taken for FictionBook even in the right namespace, and
    // the mismatch case shows the reason keeps the parser's line numbers.
    const struct {
        const char* name;
        QByteArray bytes;
        const char* reason; // the error's last line
    } cases[] = {
        {"text.fb2", "This is not XML.\n", "Line 1: Start tag expected, '<' not found"},
        {"empty.fb2", "", "Line 1: Document is empty"},
        {"html.fb2", "<html><body><p>x</p></body></html>", "The document has no FictionBook element"},
        {"prefixed.fb2", "<fb:FictionBook xmlns:fb=\"http://www.gribuser.ru/xml/fictionbook/2.0\"><body/></fb:FictionBook>",
         "The document has no FictionBook element"},
        {"mismatch.fb2", "<FictionBook>\n<body>\n<section>\n<p>text\n</section>\n</body>\n</FictionBook>\n",
         "Line 5: Opening and ending tag mismatch: p line 4 and section"},
        {"notxml.zip", ReadFileBytes(FixturePath("book/notxml.zip")), "Line 1: Start tag expected, '<' not found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a loaded book with pages and a cover, so the checks below prove
        // that a parse failure clears all of them.
        LoadGoodBook();
        convertor.PageCount = 2;
        convertor.CoverBitmap = std::make_unique<TBitmap>(2, 2, pf24bit);
        EXPECT_EQ(ReadErrorReason(ErrorOf([&] { convertor.LoadBook(Write(c.name, c.bytes)); })), c.reason);
        EXPECT_FALSE(convertor.IsBookLoaded());
        EXPECT_TRUE(convertor.FileName.isEmpty());
        EXPECT_EQ(convertor.PageCount, 0);
        EXPECT_FALSE(convertor.CoverBitmap);
        EXPECT_EQ(convertor.GetBookTitle(), "<no book loaded>");
    }
}

TEST_F(QuillConvertorTest, BookInformationTexts)
{
    convertor.LoadBook(Write("bare.fb2", "<FictionBook><body><p>x</p></body></FictionBook>"));
    EXPECT_EQ(convertor.GetBookAuthors(), "(no author)");
    EXPECT_EQ(convertor.GetBookTitle(), "(no title)");
    EXPECT_EQ(convertor.GetBookFileName(), "bare.fb2");

    // A document without a content body loads, but is no book.
    const QString notesOnly = Write("notes.fb2", "<FictionBook><body name=\"notes\"><section/></body></FictionBook>");
    // A document whose only body is named notes still sets FileName, but IsBookLoaded stays false
    // and the getters give the no-book text.
    convertor.LoadBook(notesOnly);
    EXPECT_EQ(convertor.FileName, notesOnly);
    EXPECT_FALSE(convertor.IsBookLoaded());
    EXPECT_EQ(convertor.GetBookFileName(), "<no book loaded>");
    EXPECT_EQ(convertor.GetBookAuthors(), "<no book loaded>");

    const struct {
        const char* fileName;
        const char* wolName;
    } names[] = {
        {"/books/my.book.fb2", "/books/my.book.wol"},
        {"/dir.x/book", "/dir.x/book.wol"},
        {"/dir/.fb2", "/dir/.wol"},
        {"", ".wol"},
    };
    // Only the extension of the last path part is replaced. "/dir.x/book" has none and gains .wol,
    // while "/dir/.fb2" counts its whole name as the extension.
    for (const auto& n : names) {
        convertor.FileName = n.fileName;
        EXPECT_EQ(convertor.GetDefaultWolName(), n.wolName);
    }
}

TEST_F(QuillConvertorTest, OneOperationAtATime)
{
    const QString name = Write("book.fb2", BookText("Outer", "Ann").toUtf8());
    const QString other = Write("other.fb2", BookText("Inner", "Bob").toUtf8());
    QString nested;
    // The callback runs inside LoadBook, so a nested LoadBook meets the running operation and is
    // refused while the outer one finishes.
    convertor.OnProgress = [&](const QString&, int, bool&) {
        nested = ErrorOf([&] { convertor.LoadBook(other); });
    };
    convertor.LoadBook(name);
    EXPECT_EQ(nested, "Another operation of the converter is still running.");
    EXPECT_EQ(convertor.GetBookTitle(), "Outer");

    // Once finished (also by an error), the next operation runs.
    convertor.OnProgress = nullptr;
    // A load that ends in an error still releases the operation, so the next load runs.
    EXPECT_THROW(convertor.LoadBook(Path("missing.fb2")), EFileError);
    convertor.LoadBook(other);
    EXPECT_EQ(convertor.GetBookTitle(), "Inner");
}

TEST(QuillConvertorGlobal, HolderPublishesTheProgramsConvertor)
{
    // QuillConvertor is a global pointer that is set only while a holder exists.
    EXPECT_EQ(QuillConvertor, nullptr);
    {
        const TQuillConvertorHolder holder;
        ASSERT_NE(QuillConvertor, nullptr);
        EXPECT_FALSE(QuillConvertor->IsBookLoaded());
        // A second holder throws std::logic_error and leaves the first holder's convertor
        // published.
        EXPECT_THROW(TQuillConvertorHolder second, std::logic_error);
        EXPECT_NE(QuillConvertor, nullptr);
    }
    EXPECT_EQ(QuillConvertor, nullptr);
}

TEST(QuillConvertorRealBooks, LoadWithTheirDescriptions)
{
    const struct {
        const char* file;
        const char* title; // null: the document cannot be read
        const char* authors;
    } books[] = {
        {"01_tolstoy_war_and_peace_book1.utf8.fb2", "Война и мир. Книга 1", "Лев Николаевич Толстой"},
        {"03_twain_tom_sawyer.en.utf8.fb2", "The Adventures of Tom Sawyer", "Mark Twain"},
        {"05_tolstoy_anna_karenina_excerpt_cover.cp1251.fb2", "Анна Каренина", "Лев Николаевич Толстой"},
        {"09_fbreader_minihelp_ru.koi8r.fb2", "О программе FBReader", "FBReader"},
        {"11_encoding_utf16le_bom.fb2", "Encoding Test", "(no author)"},
        {"12_encoding_utf16be_bom.fb2", "Encoding Test", "(no author)"},
        {"13_test_book_all_features.ru.utf8.fb2", "Тестовая книга",
         "Иван Иванович Иванов, Пётр Петрович Петров, Сидор Сидорович Сидоров"},
        {"16_pandoc_tables.fb2", "(no title)", "(no author)"},
        {"18_single_book.fb2.zip", "Test Book Title", "John Doe, Jane Smith"},
        {"24_MALFORMED_cp1251_bytes_declared_utf8.fb2", nullptr, nullptr},
        {"26_MALFORMED_htmlish_unclosed_tags.fb2", nullptr, nullptr},
    };
    const QString first = TestDataPath(books[0].file);
    // The test is gated on the first file; after that, the ASSERT below requires every other file
    // to be present too.
    QUILL_REQUIRE_TESTDATA(first);
    TQuillConvertor convertor;
    for (const auto& b : books) {
        SCOPED_TRACE(b.file);
        const QString path = TestDataPath(b.file);
        ASSERT_FALSE(path.isEmpty());
        // A null title marks a document the parser rejects, and its reason starts with a line
        // number.
        if (!b.title) {
            EXPECT_TRUE(ReadErrorReason(ErrorOf([&] { convertor.LoadBook(path); })).startsWith("Line "));
            EXPECT_FALSE(convertor.IsBookLoaded());
            continue;
        }
        convertor.LoadBook(path);
        EXPECT_TRUE(convertor.IsBookLoaded());
        EXPECT_EQ(convertor.GetBookTitle(), QString::fromUtf8(b.title));
        EXPECT_EQ(convertor.GetBookAuthors(), QString::fromUtf8(b.authors));
    }
    // The last case failed to read, and a read failure clears FileName.
    EXPECT_EQ(convertor.FileName, QString());

    convertor.LoadBook(TestDataPath("18_single_book.fb2.zip"));
    // A zip again gives the entry's name, not the archive path.
    EXPECT_EQ(convertor.FileName, "test_book.fb2");
    convertor.LoadBook(TestDataPath("01_tolstoy_war_and_peace_book1.utf8.fb2"));
    EXPECT_EQ(convertor.Book.SectionCount(), 173); // the 520 note sections do not count
    EXPECT_FALSE(convertor.Book.NotesBody().IsNull());
}
