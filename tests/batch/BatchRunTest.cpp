// The batch run: books converted beside their sources or into one folder, the log of
// each book, errors that end one book only, and the destination folder question.

#include "BatchTestSupport.h"

#include "batch/BatchLog.h"
#include "batch/MainWindow.h"
#include "common/TestSupport.h"
#include "common/WolfReader.h"

#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>

#include <cerrno>
#include <cstring>

namespace {

// What one converted book of several sections and pages writes into the log. A step
// whose reports all repeat the last percentage written (100) keeps its line bare:
// formatting always, converting a book of one section, saving a single page.
std::vector<LogLine> ConvertedLog(const QString& source, bool oneSectionOnePage = false)
{
    // One flag sets both lines at once, so a book with one section but several pages fits neither
    // shape this helper builds.
    const QString converting = oneSectionOnePage ? QStringLiteral("Converting...") : QStringLiteral("Converting... 100%");
    const QString saving = oneSectionOnePage ? QStringLiteral("Save WOL...") : QStringLiteral("Save WOL... 100%");
    // Each book gives six lines in the order the batch writes them, and only the last is lkDone,
    // so LogOf(lkDone) counts converted books.
    return {
        {QStringLiteral("Start converting \"%1\"...").arg(source), lkInfo},
        {QStringLiteral("Loading... 100%"), lkInfo},
        {converting, lkInfo},
        {QStringLiteral("Format pages..."), lkInfo},
        {saving, lkInfo},
        {QStringLiteral("File \"%1\" converted.").arg(source), lkDone},
    };
}

// The log is compared as one list, so the expected lines of several books are joined here in batch
// order.
void Append(std::vector<LogLine>& to, const std::vector<LogLine>& lines)
{
    to.insert(to.end(), lines.begin(), lines.end());
}

// A Wolf file a device can read, with at least one page.
void ExpectWolf(const QString& path)
{
    // An ASSERT here returns from this helper only: the failure is recorded and the read of a
    // missing file is skipped, but the calling test goes on.
    ASSERT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    const WolfFile wolf = ReadWolfFile(path);
    EXPECT_FALSE(wolf.pages.empty()) << path.toStdString();
}

using BatchRunTest = BatchWindowTest;

// The three books sit in three subfolders: the second has 4 sections, and the third is a zip
// copied from the test data, so each output must land beside its own source.
TEST_F(BatchRunTest, ConvertsEachBookBesideItsSource)
{
    const QString first = WriteBook(QStringLiteral("one/first.fb2"));
    const QString second = WriteBook(QStringLiteral("two/second book.fb2"), 4);
    const QString zipped = TestDataPath(QStringLiteral("18_single_book.fb2.zip"));
    QUILL_REQUIRE_TESTDATA(zipped);
    const QString zip = WriteFile(QStringLiteral("three/book.fb2.zip"), ReadFileBytes(zipped));
    CreateWindow();
    AddFiles({first, second, zip});
    Start();

    std::vector<LogLine> expected;
    Append(expected, ConvertedLog(first));
    Append(expected, ConvertedLog(second));
    // The zipped book takes the bare converting and saving lines, so it converts as one section on
    // one page.
    Append(expected, ConvertedLog(zip, true));
    EXPECT_EQ(Log(), expected);
    ExpectWolf(Dir() + QStringLiteral("one/first.wol"));
    ExpectWolf(Dir() + QStringLiteral("two/second book.wol"));
    // Only the last extension goes.
    ExpectWolf(Dir() + QStringLiteral("three/book.fb2.wol"));
    // After the run the button reads Convert! again and the file list is enabled, which is the
    // state before Start.
    EXPECT_EQ(Control<QPushButton>("btnStartStop")->text(), QStringLiteral("Convert!"));
    EXPECT_TRUE(Control<QListWidget>("lbxFiles")->isEnabled());
}

TEST_F(BatchRunTest, ConvertsIntoTheChosenFolderWithUnicodeNames)
{
    const QString book = WriteBook(QStringLiteral("книги/Война и мир.fb2"));
    const QString out = Dir() + QStringLiteral("вывод");
    QDir().mkpath(out);
    CreateWindow();
    AddFiles({book});
    // Here the folder text ends in '/', while the test below passes it without one; the expected
    // file sits directly in the folder either way.
    UseFolder(out + u'/');
    Start();

    EXPECT_EQ(Log(), ConvertedLog(book));
    ExpectWolf(out + QStringLiteral("/Война и мир.wol"));
    // With a chosen folder, nothing is written beside the source.
    EXPECT_FALSE(QFileInfo::exists(Dir() + QStringLiteral("книги/Война и мир.wol")));
}

TEST_F(BatchRunTest, ErrorsEndOneBookAndTheBatchGoesOn)
{
    const QString bad = WriteFile(QStringLiteral("bad.fb2"), "<FictionBook><body>");
    const QString missing = Dir() + QStringLiteral("missing.fb2");
    const QString notZip = WriteFile(QStringLiteral("not.zip"), "this is no archive");
    const QString good = WriteBook(QStringLiteral("good.fb2"));
    CreateWindow();
    AddFiles({bad, missing, notZip, good});
    Start();

    const std::vector<LogLine> log = Log();
    // Three lines for the bad book plus six for the good one make at least 9, which keeps the
    // slices below inside the log.
    ASSERT_GE(log.size(), 9u);
    const std::vector<LogLine> badBook = {
        {QStringLiteral("Start converting \"%1\"...").arg(bad), lkInfo},
        {QStringLiteral("Loading... 100%"), lkInfo},
        {QStringLiteral("Can't read FB2 file!\nMake sure that file is correct.\n"
                        "Line 1: Premature end of data in tag body line 1"),
         lkError},
    };
    // The broken XML still reaches "Loading... 100%" and then ends with the parser's message as
    // one red line.
    EXPECT_EQ(std::vector<LogLine>(log.begin(), log.begin() + 3), badBook);
    // The missing file and the false archive each end with their own red line.
    const QStringList errors = LogOf(lkError);
    // There is one red line per failing file, in list order: index 1 belongs to the missing file
    // and index 2 to the false archive.
    ASSERT_EQ(errors.size(), 3);
    EXPECT_TRUE(errors[1].contains(QStringLiteral("missing.fb2"))) << errors[1].toStdString();
    // Only the false archive's message is checked to be non-empty, not its wording.
    EXPECT_FALSE(errors[2].isEmpty());
    const std::vector<LogLine> goodLog = ConvertedLog(good);
    // The good book's six lines close the log unchanged, so the three failures before it did not
    // disturb it.
    EXPECT_EQ(std::vector<LogLine>(log.end() - goodLog.size(), log.end()), goodLog);
    ExpectWolf(Dir() + QStringLiteral("good.wol"));
    EXPECT_FALSE(QFileInfo::exists(Dir() + QStringLiteral("bad.wol")));
}

TEST_F(BatchRunTest, RealBooksFromTheCollection)
{
    const QStringList names = {QStringLiteral("05_tolstoy_anna_karenina_excerpt_cover.cp1251.fb2"),
                               QStringLiteral("11_encoding_utf16le_bom.fb2"),
                               QStringLiteral("26_MALFORMED_htmlish_unclosed_tags.fb2"),
                               QStringLiteral("16_pandoc_tables.fb2")};
    QStringList sources;
    for (const QString& name : names) {
        const QString path = TestDataPath(name);
        QUILL_REQUIRE_TESTDATA(path);
        sources << path;
    }
    const QString out = Dir() + QStringLiteral("out");
    QDir().mkpath(out);
    CreateWindow();
    AddFiles(sources);
    UseFolder(out);
    Start();

    // The three outputs checked below account for the three done lines, so the single error
    // belongs to the fourth book.
    EXPECT_EQ(LogOf(lkDone).size(), 3);
    ASSERT_EQ(LogOf(lkError).size(), 1);
    // Only the fixed prefix up to "Line " is compared; the line number and the parser text after
    // it depend on the file.
    EXPECT_TRUE(LogOf(lkError)[0].startsWith(QStringLiteral("Can't read FB2 file!\nMake sure that file is correct.\nLine ")))
        << LogOf(lkError)[0].toStdString();
    ExpectWolf(out + QStringLiteral("/05_tolstoy_anna_karenina_excerpt_cover.cp1251.wol"));
    ExpectWolf(out + QStringLiteral("/11_encoding_utf16le_bom.wol"));
    ExpectWolf(out + QStringLiteral("/16_pandoc_tables.wol"));
}

TEST_F(BatchRunTest, TheLogStartsAfreshWithEachBatch)
{
    const QString book = WriteBook(QStringLiteral("book.fb2"));
    CreateWindow();
    AddFiles({book});
    // Index 1 replaces the default 0 so the second run can meet the existing .wol without a
    // dialog; no answer is queued, so any dialog would fail the test.
    SetOverrideMode(1);
    Start();
    Start();
    // Six lines, not twelve: the second batch cleared the first one's log.
    EXPECT_EQ(Log(), ConvertedLog(book));
}

TEST_F(BatchRunTest, AnEmptyListCannotBeStarted)
{
    CreateWindow();
    auto* button = Control<QPushButton>("btnStartStop");
    EXPECT_FALSE(button->isEnabled());
    AddFiles({Dir() + QStringLiteral("a.fb2")});
    EXPECT_TRUE(button->isEnabled());
    // The list is cleared directly, not through any window button, and start is still disabled, so
    // the button follows the list's contents.
    Control<QListWidget>("lbxFiles")->clear();
    EXPECT_FALSE(button->isEnabled());
}

// The destination folder does not exist: the answer decides.
TEST_F(BatchRunTest, MissingDestinationFolderIsCreatedOnOk)
{
    const QString book = WriteBook(QStringLiteral("book.fb2"));
    const QString out = Dir() + QStringLiteral("new/deeper/out/");
    CreateWindow();
    AddFiles({book});
    UseFolder(out);
    // The answer is queued before Start; the answerer's timer answers the box while the batch
    // waits on it, and each recorded list holds exactly one entry.
    Answers.AnswerBox(QStringLiteral("OK"));
    Start();

    EXPECT_EQ(Answers.Questions, QStringList{QStringLiteral("Destination directory doesn't exists.\nCreate?")});
    EXPECT_EQ(Answers.Titles, QStringList{QStringLiteral("Confirm")});
    EXPECT_EQ(Answers.Buttons, (QList<QStringList>{{QStringLiteral("OK"), QStringLiteral("Cancel")}}));
    EXPECT_EQ(Log(), ConvertedLog(book));
    // All three nested levels below the test folder were created before the save.
    ExpectWolf(out + QStringLiteral("book.wol"));
}

TEST_F(BatchRunTest, MissingDestinationFolderRefusedStopsTheBatch)
{
    for (const QString& answer : {QStringLiteral("Cancel"), QStringLiteral("<Escape>")}) {
        SCOPED_TRACE(answer.toStdString());
        const QString book = WriteBook(QStringLiteral("book.fb2"));
        const QString out = Dir() + QStringLiteral("nowhere");
        CreateWindow();
        AddFiles({book});
        UseFolder(out);
        // "<Escape>" rejects the box without pressing any button.
        Answers.AnswerBox(answer);
        Start();

        // A refusal writes one done-kind line and nothing for the book.
        EXPECT_EQ(Log(), (std::vector<LogLine>{{QStringLiteral("Conversion stopped."), lkDone}}));
        EXPECT_FALSE(QFileInfo::exists(out));
        EXPECT_TRUE(Control<QPushButton>("btnStartStop")->isEnabled());
        // Each round destroys its window so the next CreateWindow starts with an empty log; the
        // book file is simply rewritten.
        DestroyWindow();
    }
}

TEST_F(BatchRunTest, EmptyDestinationTextEndsTheBatchWithAnError)
{
    const QString book = WriteBook(QStringLiteral("book.fb2"));
    CreateWindow();
    AddFiles({book});
    // An OK is queued, and the answerer's destructor requires it to be used, so the empty text
    // still raises the create question before the error.
    UseFolder(QString());
    Answers.AnswerBox(QStringLiteral("OK"));
    Start();

    // This error carries no folder name or reason, unlike the cases in the next test.
    EXPECT_EQ(Log(), (std::vector<LogLine>{{QStringLiteral("Unable to create directory"), lkError}}));
    EXPECT_EQ(Control<QPushButton>("btnStartStop")->text(), QStringLiteral("Convert!"));
    EXPECT_TRUE(Control<QListWidget>("lbxFiles")->isEnabled());
}

TEST_F(BatchRunTest, ADestinationThatCannotBeMadeEndsTheBatchWithTheReason)
{
    // A file stands where a folder is needed (a parent without write access fails the
    // same way, but not for root).
    WriteFile(QStringLiteral("file"), "not a folder");
    const struct {
        const char* folder;
        int error;
    } cases[] = {{"file/out", ENOTDIR}, {"file/a/b/", ENOTDIR}, {"file", ENOTDIR}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        const QString book = WriteBook(QStringLiteral("book.fb2"));
        const QString folder = Dir() + QString::fromLatin1(c.folder);
        CreateWindow();
        AddFiles({book});
        UseFolder(folder);
        Answers.AnswerBox(QStringLiteral("OK"));
        Start();

        // The message drops a trailing '/': for "file/a/b/" it shows ".../file/a/b".
        const QString shown = folder.endsWith(u'/') ? folder.chopped(1) : folder;
        EXPECT_EQ(Log(), (std::vector<LogLine>{{QStringLiteral("Unable to create directory \"%1\": %2")
                                                    .arg(shown, QString::fromLocal8Bit(std::strerror(c.error))),
                                                lkError}}));
        // A failed folder also stops the book from being written beside its source.
        EXPECT_FALSE(QFileInfo::exists(Dir() + QStringLiteral("book.wol")));
        EXPECT_EQ(Control<QPushButton>("btnStartStop")->text(), QStringLiteral("Convert!"));
        EXPECT_TRUE(Control<QListWidget>("lbxFiles")->isEnabled());
        DestroyWindow();
    }
}

TEST_F(BatchRunTest, TheRootFolderIsAnExistingDestination)
{
    // "/" keeps its delimiter: no question, the save itself decides.
    CreateWindow();
    // The source does not exist, so no book can convert, and nothing is written under '/'.
    AddFiles({Dir() + QStringLiteral("missing.fb2")});
    UseFolder(QStringLiteral("/"));
    Start();
    // One error from the missing source and no done line: the batch passed the folder step without
    // a question, since none is queued.
    EXPECT_EQ(LogOf(lkError).size(), 1);
    EXPECT_EQ(LogOf(lkDone).size(), 0);
}

} // namespace
