/*
 * Provides the shared test machinery for the batch window. The fixture points ProgramDir at a
 * fresh temporary folder, resets the global batch settings and builds one converter holder before
 * any window exists. On teardown it destroys the window before the holder. Helpers write books,
 * schemes and settings files into that folder, drive the window's controls by object name, and
 * read the log list back as text and kind pairs. TModalAnswerer polls for an active modal widget
 * every 5 ms and runs the next queued answer on it, so a dialog raised while Start is running is
 * answered instead of blocking the test.
 */
#include "BatchTestSupport.h"

#include "batch/BatchSettings.h"
#include "batch/MainWindow.h"
#include "common/TestSupport.h"
#include "platform/ProgramDir.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QLineEdit>

QByteArray SmallBook(const QString& title, int sections)
{
    QString body;
    for (int s = 1; s <= sections; ++s) {
        // Each section gets a title paragraph plus 25 paragraphs; the default of 2 sections gives
        // 50.
        body += QStringLiteral("<section><title><p>Chapter %1</p></title>").arg(s);
        // A page or more per section.
        for (int p = 1; p <= 25; ++p)
            body += QStringLiteral("<p>Paragraph %1 of chapter %2, long enough to fill a line or two of the "
                                   "page with ordinary words.</p>")
                        .arg(p)
                        .arg(s);
        body += QStringLiteral("</section>");
    }
    // The two-argument arg fills %1 and %2 in one pass, so a '%' inside the title is not read
    // again.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                          "<FictionBook xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\">"
                          "<description><title-info><author><first-name>Ann</first-name>"
                          "<last-name>Writer</last-name></author><book-title>%1</book-title></title-info>"
                          "</description><body>%2</body></FictionBook>")
        .arg(title, body)
        .toUtf8();
}

TModalAnswerer::TModalAnswerer()
{
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { Poll(); });
    // The timer ticks inside the event loop a modal dialog runs, so a box raised during Start is
    // seen within about 5 ms.
    timer_.start(5);
}

TModalAnswerer::~TModalAnswerer()
{
    // An answer left in the queue fails the test, so a dialog that was expected but never shown is
    // caught.
    EXPECT_TRUE(answers_.empty()) << answers_.size() << " dialog answers were not used";
}

void TModalAnswerer::AnswerBox(const QString& caption)
{
    Answer([this, caption](QWidget* widget) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        ASSERT_NE(box, nullptr) << "a message box was expected";
        Questions << box->text();
        Titles << box->windowTitle();
        QStringList captions;
        QAbstractButton* wanted = nullptr;
        // Left to right as the button box lays them out.
        QList<QAbstractButton*> buttons = box->buttons();
        // The buttons are sorted by x so that Buttons records captions in on-screen order.
        std::sort(buttons.begin(), buttons.end(),
                  [](QAbstractButton* a, QAbstractButton* b) { return a->x() < b->x(); });
        for (QAbstractButton* b : buttons) {
            // Hidden buttons are neither recorded nor clickable.
            if (!b->isVisible())
                continue;
            captions << b->text();
            if (b->text() == caption)
                wanted = b;
        }
        Buttons << captions;
        if (caption == QLatin1String("<Escape>")) {
            box->reject();
            return;
        }
        ASSERT_NE(wanted, nullptr) << "no button " << caption.toStdString();
        wanted->click();
    });
}

void TModalAnswerer::Answer(std::function<void(QWidget*)> action)
{
    answers_.push_back(std::move(action));
}

void TModalAnswerer::Poll()
{
    // Only a visible active modal widget is answered; otherwise the poll waits for the next tick.
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible())
        return;
    if (answers_.empty()) {
        ADD_FAILURE() << "unexpected dialog \"" << modal->windowTitle().toStdString() << "\"";
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        return;
    }
    // The answer is taken off the queue before it runs, so a failing ASSERT inside it still uses
    // it up.
    auto action = std::move(answers_.front());
    answers_.pop_front();
    action(modal);
}

void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

void PrintTo(const LogLine& line, std::ostream* os)
{
    *os << "{\"" << line.text.toStdString() << "\", " << line.kind << "}";
}

BatchWindowTest::BatchWindowTest()
{
    // ProgramDir is set before the holder and any window are built, so settings and scheme files
    // are looked up in the temporary folder.
    SetProgramDir(dir_.path());
    // The settings are global, so they are reset here to keep one test's values out of the next.
    BatchSettings = TBatchSettings{};
    holder_.emplace();
}

BatchWindowTest::~BatchWindowTest()
{
    // The window is destroyed before the converter holder, the reverse of creation.
    window_.reset();
    holder_.reset();
}

QString BatchWindowTest::WriteFile(const QString& name, const QByteArray& bytes)
{
    const QString path = Dir() + name;
    QDir().mkpath(QFileInfo(path).absolutePath());
    WriteFileBytes(path, bytes);
    return path;
}

QString BatchWindowTest::WriteBook(const QString& name, int sections)
{
    // The title is the file name up to its first dot, for example "second book" for "two/second
    // book.fb2".
    return WriteFile(name, SmallBook(QFileInfo(name).baseName(), sections));
}

void BatchWindowTest::WriteScheme(const QString& name, int pageWidth)
{
    // PageWidth is written with CRLF endings under BookParams, and that section makes the scheme
    // appear in the list.
    WriteFile(name + QStringLiteral(".ini"), "[BookParams]\r\nPageWidth=" + QByteArray::number(pageWidth) + "\r\n");
}

QString BatchWindowTest::SettingsFile() const
{
    return QString::fromUtf8(ReadFileBytes(BatchSettingsFileName()));
}

TfrmMain& BatchWindowTest::CreateWindow()
{
    // A second call replaces the window, destroying the first one, which saves its settings.
    window_ = std::make_unique<TfrmMain>();
    return *window_;
}

void BatchWindowTest::DestroyWindow()
{
    window_.reset();
}

void BatchWindowTest::AddFiles(const QStringList& paths)
{
    Control<QListWidget>("lbxFiles")->addItems(paths);
}

void BatchWindowTest::UseFolder(const QString& folder)
{
    // Clicking rather than setting the radio button lets the window react as it would to a user,
    // enabling the destination edit.
    Control<QRadioButton>("rdoUseSpecialDir")->click();
    Control<QLineEdit>("edtDestinationDir")->setText(folder);
}

void BatchWindowTest::SetOverrideMode(int index)
{
    Control<QComboBox>("cmbOverrideMode")->setCurrentIndex(index);
}

void BatchWindowTest::Start()
{
    QPushButton* button = Control<QPushButton>("btnStartStop");
    // An ASSERT here returns from Start only, and a disabled button is never clicked.
    ASSERT_TRUE(button->isEnabled());
    button->click();
}

std::vector<LogLine> BatchWindowTest::Log() const
{
    std::vector<LogLine> lines;
    const QListWidget* log = Control<QListWidget>("lbxLog");
    for (int i = 0; i < log->count(); ++i)
        lines.push_back({log->item(i)->text(), log->item(i)->data(LogKindRole).toInt()});
    return lines;
}

QStringList BatchWindowTest::LogOf(int kind) const
{
    QStringList texts;
    for (const LogLine& line : Log())
        if (line.kind == kind)
            texts << line.text;
    return texts;
}
