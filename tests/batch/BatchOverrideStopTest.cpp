// Existing Wolf files under each override policy, Stop, closing during a batch, and
// the progress lines of the log.

#include "BatchTestSupport.h"

#include "batch/BatchLog.h"
#include "common/TestSupport.h"
#include "common/WolfReader.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>

namespace {

// The stale Wolf file's content. Replaced compares the file byte for byte with it to tell whether
// it was rewritten.
const QByteArray kOldWolf = "an older Wolf file";

QString OverrideAsk(const QString& wolf)
{
    // The question's wording is compared character for character with the box's text.
    return QStringLiteral("Wol file \"%1\" already exist. Override?").arg(wolf);
}

QString Skipped(const QString& wolf)
{
    return QStringLiteral("Wol file \"%1\" already exist. Skipped.").arg(wolf);
}

// Adds to BatchWindowTest the helpers for books whose Wolf files already exist.
class BatchOverrideTest : public BatchWindowTest {
protected:
    // Books a.fb2, b.fb2, ... each with an older Wolf file beside it.
    QStringList BooksWithWolfFiles(int count)
    {
        QStringList books;
        for (int i = 0; i < count; ++i) {
            // Names follow 'a' by code point, so a count of 3 gives a, b and c.
            const QString name = QString(QChar(u'a' + i));
            books << WriteBook(name + QStringLiteral(".fb2"));
            WriteFile(name + QStringLiteral(".wol"), kOldWolf);
        }
        return books;
    }
    // Drops the last four characters and appends ".wol": "/x/a.fb2" becomes "/x/a.wol". This
    // assumes a three-letter extension.
    QString Wolf(const QString& book) const { return book.left(book.size() - 4) + QStringLiteral(".wol"); }
    // Returns false when the file still holds kOldWolf. Otherwise the file must parse as a Wolf
    // file with at least one page (if not, the test fails), and true is returned.
    bool Replaced(const QString& book) const
    {
        const QByteArray bytes = ReadFileBytes(Wolf(book));
        if (bytes == kOldWolf)
            return false;
        EXPECT_FALSE(ReadWolfFile(bytes).pages.empty());
        return true;
    }
};

struct PolicyCase {
    const char* name;
    // The index of the cmbOverrideMode entry. In these cases 0 asks, 1 replaces and 2 skips.
    int mode;
    const char* answer; // nullptr: no question
    bool replaced;
    const char* error;  // nullptr: converted; "skip": the skip line
};

class BatchPolicyTest : public BatchOverrideTest, public testing::WithParamInterface<PolicyCase> {};

TEST_P(BatchPolicyTest, OneExistingWolfFile)
{
    const PolicyCase& c = GetParam();
    const QStringList books = BooksWithWolfFiles(1);
    CreateWindow();
    AddFiles(books);
    SetOverrideMode(c.mode);
    // The answer is queued before Start, because the question box opens while Start is running.
    if (c.answer)
        Answers.AnswerBox(QString::fromUtf8(c.answer));
    Start();

    if (c.answer) {
        EXPECT_EQ(Answers.Questions, QStringList{OverrideAsk(Wolf(books[0]))});
        // The five buttons, in order, with their accelerator markers.
        EXPECT_EQ(Answers.Buttons,
                  (QList<QStringList>{{QStringLiteral("&Yes"), QStringLiteral("&No"), QStringLiteral("Cancel"),
                                       QStringLiteral("N&o to All"), QStringLiteral("Yes to &All")}}));
    }
    EXPECT_EQ(Replaced(books[0]), c.replaced);
    if (!c.error) {
        EXPECT_EQ(LogOf(lkDone).size(), 1);
        EXPECT_TRUE(LogOf(lkError).isEmpty());
    } else {
        // "skip" stands for the book's Skipped line; any other text is the expected error line as
        // it stands.
        const QString error = QByteArrayView(c.error) == "skip" ? Skipped(Wolf(books[0])) : QString::fromUtf8(c.error);
        // Start line, then the red line; nothing converted.
        EXPECT_EQ(Log(), (std::vector<LogLine>{{QStringLiteral("Start converting \"%1\"...").arg(books[0]), lkInfo},
                                               {error, lkError}}));
    }
}

void PrintTo(const PolicyCase& c, std::ostream* os)
{
    *os << c.name;
}

// Escape ends the book like Cancel does, with "User break!" and no replacement.
INSTANTIATE_TEST_SUITE_P(
    Policies, BatchPolicyTest,
    testing::Values(PolicyCase{"Override", 1, nullptr, true, nullptr},
                    PolicyCase{"DontConvert", 2, nullptr, false, "skip"},
                    PolicyCase{"AskYes", 0, "&Yes", true, nullptr},
                    PolicyCase{"AskYesToAll", 0, "Yes to &All", true, nullptr},
                    PolicyCase{"AskNo", 0, "&No", false, "skip"},
                    PolicyCase{"AskNoToAll", 0, "N&o to All", false, "skip"},
                    PolicyCase{"AskCancel", 0, "Cancel", false, "User break!"},
                    PolicyCase{"AskEscape", 0, "<Escape>", false, "User break!"}),
    [](const testing::TestParamInfo<PolicyCase>& info) { return std::string(info.param.name); });

TEST_F(BatchOverrideTest, AnswersForAllHoldForTheRestOfTheBatchOnly)
{
    const QStringList books = BooksWithWolfFiles(3);
    CreateWindow();
    AddFiles(books);
    Answers.AnswerBox(QStringLiteral("Yes to &All"));
    Start();
    // Three books raised one question: Yes to All answered for the other two.
    EXPECT_EQ(Answers.Questions.size(), 1);
    EXPECT_EQ(LogOf(lkDone).size(), 3);
    for (const QString& book : books)
        EXPECT_TRUE(Replaced(book));

    // The next batch asks again.
    for (const QString& book : books)
        WriteFile(QFileInfo(Wolf(book)).fileName(), kOldWolf);
    Answers.AnswerBox(QStringLiteral("N&o to All"));
    Start();
    EXPECT_EQ(Answers.Questions.size(), 2);
    QStringList skipped;
    for (const QString& book : books) {
        EXPECT_FALSE(Replaced(book));
        skipped << Skipped(Wolf(book));
    }
    EXPECT_EQ(LogOf(lkError), skipped);
}

TEST_F(BatchOverrideTest, AfterCancelTheNextBookIsAskedAgain)
{
    const QStringList books = BooksWithWolfFiles(2);
    CreateWindow();
    AddFiles(books);
    // Two answers are queued in order. The Cancel stops only the first book, and the second book
    // asks again and gets Yes.
    Answers.AnswerBox(QStringLiteral("Cancel"));
    Answers.AnswerBox(QStringLiteral("&Yes"));
    Start();
    EXPECT_EQ(Answers.Questions, (QStringList{OverrideAsk(Wolf(books[0])), OverrideAsk(Wolf(books[1]))}));
    EXPECT_EQ(LogOf(lkError), QStringList{QStringLiteral("User break!")});
    EXPECT_FALSE(Replaced(books[0]));
    EXPECT_TRUE(Replaced(books[1]));
}

TEST_F(BatchOverrideTest, OverrideReplacesAReadOnlyWolfFile)
{
    const QStringList books = BooksWithWolfFiles(1);
    // With owner and group write permission removed, Override still replaces the file.
    QFile::setPermissions(Wolf(books[0]), QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    CreateWindow();
    AddFiles(books);
    SetOverrideMode(1);
    Start();
    EXPECT_TRUE(LogOf(lkError).isEmpty());
    EXPECT_TRUE(Replaced(books[0]));
}

TEST_F(BatchOverrideTest, AFailedBookKeepsTheOlderWolfFile)
{
    // Replacing happens only when the new file is complete.
    WriteFile(QStringLiteral("a.fb2"), "not a book");
    WriteFile(QStringLiteral("a.wol"), kOldWolf);
    CreateWindow();
    AddFiles({Dir() + QStringLiteral("a.fb2")});
    SetOverrideMode(1);
    Start();
    // A book that cannot be read gives one error line, and a.wol keeps its old bytes.
    EXPECT_EQ(LogOf(lkError).size(), 1);
    EXPECT_EQ(ReadFileBytes(Dir() + QStringLiteral("a.wol")), kOldWolf);
}

TEST_F(BatchOverrideTest, TheSameOutputTwiceInOneBatchMeetsThePolicy)
{
    // The same book twice beside its source, then two books of one name into a folder.
    const QString book = WriteBook(QStringLiteral("one/book.fb2"));
    const QString namesake = WriteBook(QStringLiteral("two/book.fb2"));
    CreateWindow();
    // On the second pass, the book.wol written by the first pass already exists. The question is
    // asked and answered No, so only one book is done.
    AddFiles({book, book});
    Answers.AnswerBox(QStringLiteral("&No"));
    Start();
    EXPECT_EQ(Answers.Questions, QStringList{OverrideAsk(Dir() + QStringLiteral("one/book.wol"))});
    EXPECT_EQ(LogOf(lkDone).size(), 1);

    Control<QListWidget>("lbxFiles")->clear();
    AddFiles({book, namesake});
    // Both books now write Dir()/book.wol. The first creates it, and the second meets it under
    // mode 2 and is skipped.
    UseFolder(Dir());
    SetOverrideMode(2);
    Start();
    EXPECT_EQ(LogOf(lkDone).size(), 1);
    EXPECT_EQ(LogOf(lkError), QStringList{Skipped(Dir() + QStringLiteral("book.wol"))});
}

// Stop pressed while the second of five books converts.
TEST_F(BatchOverrideTest, StopEndsTheCurrentBookAndEveryLaterOne)
{
    QStringList books;
    for (int i = 1; i <= 5; ++i)
        books << WriteBook(QStringLiteral("book%1.fb2").arg(i));
    // Stop asks nothing more: an existing Wolf file of a later book stays as it was.
    WriteFile(QStringLiteral("book4.wol"), kOldWolf);
    CreateWindow();
    AddFiles(books);
    auto* button = Control<QPushButton>("btnStartStop");
    auto* files = Control<QListWidget>("lbxFiles");
    // Saves the window's progress handler and wraps it. The wrapper forwards every report, so the
    // log fills as usual.
    const TConvertProgressEvent handler = QuillConvertor->OnProgress;
    int started = 0;
    bool inputDisabled = false;
    QString runningCaption;
    // A report of "Loading..." at 0 marks the start of a book. At "Converting..." 0 of the second
    // book, the wrapper records the button caption and whether the inputs are disabled, then
    // presses Stop. The isEnabled check confines this to the moment the button is enabled.
    QuillConvertor->OnProgress = [&](const QString& text, int percent, bool& cancel) {
        if (text == QStringLiteral("Loading...") && percent == 0)
            ++started;
        if (started == 2 && text == QStringLiteral("Converting...") && percent == 0 && button->isEnabled()) {
            runningCaption = button->text();
            inputDisabled = !files->isEnabled() && !Control<QPushButton>("btnAddFiles")->isEnabled()
                && !Control<QComboBox>("cmbScheme")->isEnabled();
            button->click();
        }
        handler(text, percent, cancel);
    };
    Start();

    // The first book is logged in full. The second stops at a bare "Converting..." because its 0%
    // line was never rewritten. Each later book still logs its start and "Loading..." before "User
    // break!".
    std::vector<LogLine> expected = {
        {QStringLiteral("Start converting \"%1\"...").arg(books[0]), lkInfo},
        {QStringLiteral("Loading... 100%"), lkInfo},
        {QStringLiteral("Converting... 100%"), lkInfo},
        {QStringLiteral("Format pages..."), lkInfo},
        {QStringLiteral("Save WOL... 100%"), lkInfo},
        {QStringLiteral("File \"%1\" converted.").arg(books[0]), lkDone},
        {QStringLiteral("Start converting \"%1\"...").arg(books[1]), lkInfo},
        {QStringLiteral("Loading... 100%"), lkInfo},
        {QStringLiteral("Converting..."), lkInfo},
        {QStringLiteral("User break!"), lkError},
    };
    for (int i = 2; i < 5; ++i) {
        expected.push_back({QStringLiteral("Start converting \"%1\"...").arg(books[i]), lkInfo});
        expected.push_back({QStringLiteral("Loading..."), lkInfo});
        expected.push_back({QStringLiteral("User break!"), lkError});
    }
    EXPECT_EQ(Log(), expected);
    EXPECT_EQ(runningCaption, QStringLiteral("Stop!"));
    EXPECT_TRUE(inputDisabled);
    EXPECT_EQ(ReadFileBytes(Dir() + QStringLiteral("book4.wol")), kOldWolf);
    // The stopped book's output was never written.
    EXPECT_FALSE(QFileInfo::exists(Dir() + QStringLiteral("book2.wol")));
    EXPECT_EQ(button->text(), QStringLiteral("Convert!"));
    EXPECT_TRUE(button->isEnabled());
    EXPECT_TRUE(files->isEnabled());

    // The next start runs normally.
    QuillConvertor->OnProgress = handler;
    // Mode 1, so the Wolf files now beside the books are replaced without any question.
    SetOverrideMode(1);
    Start();
    EXPECT_EQ(LogOf(lkDone).size(), 5);
    EXPECT_TRUE(LogOf(lkError).isEmpty());
}

TEST_F(BatchOverrideTest, ClosingWaitsForTheBatchAndCancelsItsQuestions)
{
    const QString first = WriteBook(QStringLiteral("first.fb2"));
    const QStringList later = BooksWithWolfFiles(1); // a.fb2 with a.wol
    TfrmMain& window = CreateWindow();
    window.show();
    AddFiles({first, later[0]});
    const TConvertProgressEvent handler = QuillConvertor->OnProgress;
    // Closes the window once, when the first book reaches "Converting..." at 0.
    QuillConvertor->OnProgress = [&](const QString& text, int percent, bool& cancel) {
        if (text == QStringLiteral("Converting...") && percent == 0 && window.isVisible())
            window.close();
        handler(text, percent, cancel);
    };
    Start();

    // The first book went on; the question for the second was answered Cancel at once.
    EXPECT_EQ(LogOf(lkDone).size(), 1);
    EXPECT_EQ(LogOf(lkError), QStringList{QStringLiteral("User break!")});
    // The question for the second book never reached the answerer: it was answered at once.
    EXPECT_EQ(Answers.Questions.size(), 0);
    EXPECT_FALSE(Replaced(later[0]));
    // Lets the deferred close take effect before the window's visibility is checked.
    QCoreApplication::processEvents();
    EXPECT_FALSE(window.isVisible());
}

// Progress reports as the log shows them: a new step adds a line, a new percentage
// of the same step rewrites it, a repeated percentage leaves it.
TEST_F(BatchOverrideTest, ProgressLines)
{
    CreateWindow();
    AddFiles({Dir() + QStringLiteral("a.fb2")});
    const std::vector<std::pair<const char*, int>> reports = {
        {"Step A", 0}, {"Step A", 50}, {"Step A", 50}, {"Step B", 0}, {"Step B", 50},
        {"Step B", 100}, {"Step C", 0}, {"Step C", 100}, {"Step C", 7},
    };
    // The reports go straight to the handler, so nothing is converted; the log lines come only
    // from these calls.
    for (const auto& [text, percent] : reports) {
        bool cancel = false;
        QuillConvertor->OnProgress(QString::fromUtf8(text), percent, cancel);
        EXPECT_FALSE(cancel);
    }
    // A report at 0 adds the bare step text, and later percentages rewrite that line: "Step A"
    // becomes "Step A 50%", and the repeated 50 changes nothing. Step C goes from 100 to 7, so the
    // percentage need not rise to rewrite the line.
    EXPECT_EQ(Log(), (std::vector<LogLine>{{QStringLiteral("Step A 50%"), lkInfo},
                                           {QStringLiteral("Step B 100%"), lkInfo},
                                           {QStringLiteral("Step C 7%"), lkInfo}}));
    // The step text stands as it is: a "%1" in it is no placeholder.
    bool cancel = false;
    QuillConvertor->OnProgress(QStringLiteral("Odd %1 %2 step"), 0, cancel);
    QuillConvertor->OnProgress(QStringLiteral("Odd %1 %2 step"), 30, cancel);
    EXPECT_EQ(Log().back().text, QStringLiteral("Odd %1 %2 step 30%"));
}

TEST(BatchLogTest, KindColours)
{
    EXPECT_EQ(LogKindColor(lkInfo), QColor(0, 0, 0));
    EXPECT_EQ(LogKindColor(lkError), QColor(255, 0, 0));
    EXPECT_EQ(LogKindColor(lkDone), QColor(0, 128, 0));
    // An unknown kind such as 7 falls back to black, the same as lkInfo.
    EXPECT_EQ(LogKindColor(7), QColor(0, 0, 0));
}

} // namespace
