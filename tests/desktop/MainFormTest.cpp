// The main window: start-up and the settings file, the commands with a real book,
// their states while they run, and the scheme editor's WM_APPLYSCHEME.

#include "DesktopTestSupport.h"
#include "common/TestSupport.h"
#include "desktop/AppMessages.h"
#include "desktop/EditScheme.h"
#include "desktop/MainForm.h"
#include "desktop/PreviewForm.h"
#include "desktop/ProgressForm.h"
#include "engine/facade/QuillConvertor.h"
#include "platform/IniFile.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QTextDocument>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>

namespace {

QString Text(const QLabel* label)
{
    return label->text();
}

// Joins the error texts one per line, so a failed expectation prints them all.
std::string Joined(const QStringList& list)
{
    return list.join(u'\n').toStdString();
}

// The list is sorted by name. The entry matching "Default" without regard to case is chosen, or
// else the first: "Beta", "Alpha" lists as "Alpha", "Beta" and selects "Alpha", whose margin 5 the
// converter then holds. With no scheme files, a single "Default" entry stands alone.
TEST(MainStartUp, SchemeChoiceAndCaption)
{
    const struct {
        std::vector<std::pair<QString, int>> schemes;
        QStringList listed;
        const char* selected;
        int marginLeft; // of the converter's scheme
    } cases[] = {
        {{}, {QStringLiteral("Default")}, "Default", 0},
        {{{QStringLiteral("Alpha"), 5}, {QStringLiteral("default"), 7}, {QStringLiteral("Zeta"), 9}},
         {QStringLiteral("Alpha"), QStringLiteral("default"), QStringLiteral("Zeta")},
         "default",
         7},
        {{{QStringLiteral("Beta"), 3}, {QStringLiteral("Alpha"), 5}},
         {QStringLiteral("Alpha"), QStringLiteral("Beta")},
         "Alpha",
         5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.selected);
        // Each case builds its own application from its own scheme list.
        DesktopApp app(c.schemes);
        const TfrmMain& main = app.windows->Main();
        QStringList listed;
        for (int i = 0; i < main.cmbScheme->count(); ++i)
            listed << main.cmbScheme->itemText(i);
        EXPECT_EQ(listed, c.listed);
        EXPECT_EQ(main.cmbScheme->currentText(), QString::fromLatin1(c.selected));
        // The converter's margin shows which scheme file was loaded: 7 occurs only in the file
        // named "default" in the second case.
        EXPECT_EQ(QuillConvertor->Scheme.MarginLeft, c.marginLeft);
        // No scheme file: nothing is loaded, so none is created either.
        if (c.schemes.empty()) {
            EXPECT_FALSE(QFile::exists(app.Path(QStringLiteral("Default.ini"))));
        }
        EXPECT_EQ(Text(main.lblFileNameValue), QStringLiteral("<no book loaded>"));
        EXPECT_EQ(Text(main.lblBookTitleValue), QStringLiteral("<no book loaded>"));
        EXPECT_FALSE(main.actConvert->isEnabled());
        EXPECT_FALSE(main.actSaveWol->isEnabled());
        EXPECT_TRUE(main.actQuillane->isEnabled());
        // The program file of this run does not exist: no version record.
        EXPECT_EQ(main.windowTitle(), QStringLiteral("Quillane v.?"));
        EXPECT_TRUE(app.errors.isEmpty()) << Joined(app.errors);
    }
    DesktopApp app;
    // Built from the running test program's path, which carries a version record, the caption
    // shows that version in place of "?".
    const TfrmMain withVersion(QCoreApplication::applicationFilePath());
    EXPECT_EQ(withVersion.windowTitle(), QStringLiteral("Quillane v.0.2.02"));
}

// With no settings file the main window gets its design size and place. Closing it emits Closed
// exactly once.
TEST(MainStartUp, WindowsAreCreatedHiddenAndTheMainWindowStarts)
{
    DesktopApp app;
    TAppWindows& w = *app.windows;
    EXPECT_FALSE(w.Main().isVisible());
    EXPECT_FALSE(w.Progress().isVisible());
    EXPECT_FALSE(w.EditScheme().isVisible());
    EXPECT_FALSE(w.Preview().isVisible());
    w.Main().show();
    EXPECT_TRUE(w.Main().isVisible());
    // The design geometry 497x193 at 368,238 reappears as the fallback in the settings tests
    // below.
    EXPECT_EQ(w.Main().size(), QSize(497, 193));
    EXPECT_EQ(w.Main().pos(), QPoint(368, 238));

    // Closing ends the program through Closed.
    int closed = 0;
    QObject::connect(&w.Main(), &TfrmMain::Closed, [&] { ++closed; });
    w.Main().close();
    EXPECT_EQ(closed, 1);
}

// The settings are applied at the main window's first show, the preview's geometry included,
// although the preview itself is not shown. "MainPosY=abc" is not a number, so only the main
// window's X changes.
TEST(MainSettings, ReadAtTheFirstShowWrittenAtShutdown)
{
    QString folder;
    {
        DesktopApp app({}, "; kept\r\n[QuillaneParams]\r\nMainPosX=100\r\nMainPosY=abc\r\n"
                           "PreviewPosX=20\r\nPreviewPosY=30\r\nPreviewSizeX=500\r\nPreviewSizeY=400\r\n");
        // The application writes the settings when it is destroyed at the end of the block;
        // keeping the folder lets the file be read afterwards.
        app.dir.setAutoRemove(false);
        folder = app.dir.path();
        TfrmMain& main = app.windows->Main();
        TfrmPreview& preview = app.windows->Preview();
        EXPECT_EQ(main.pos(), QPoint(368, 238));
        main.show();
        EXPECT_EQ(main.pos(), QPoint(100, 238)); // not a number: the design value stays
        EXPECT_EQ(preview.pos(), QPoint(20, 30));
        EXPECT_EQ(preview.size(), QSize(500, 400));

        // Read once only.
        main.move(110, 120);
        // A second show must not apply the file again, or the window would jump back to 100,238.
        main.hide();
        main.show();
        EXPECT_EQ(main.pos(), QPoint(110, 120));
        preview.move(40, 50);
        preview.resize(640, 480);
    }
    const TIniFile ini(folder + QStringLiteral("/Quillane.ini"));
    // The values read back are the last places and sizes: the main window moved to 110,120, and
    // the preview moved to 40,50 and was resized to 640x480.
    const int expected[] = {110, 120, 40, 50, 640, 480};
    const char* keys[] = {"MainPosX", "MainPosY", "PreviewPosX", "PreviewPosY", "PreviewSizeX", "PreviewSizeY"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(ini.ReadInteger("QuillaneParams", keys[i], -1), expected[i]) << keys[i];
    // The file's leading comment line survives the write.
    EXPECT_TRUE(ReadFileBytes(folder + QStringLiteral("/Quillane.ini")).startsWith("; kept\r\n"));
    // Auto-removal was turned off, so the folder is removed here by hand.
    QDir(folder).removeRecursively();
}

// Without a settings file both windows keep their design geometry, and no error is reported.
TEST(MainSettings, MissingFileKeepsTheDesignPositions)
{
    DesktopApp app;
    app.windows->Main().show();
    EXPECT_EQ(app.windows->Main().pos(), QPoint(368, 238));
    EXPECT_EQ(app.windows->Preview().pos(), QPoint(326, 159));
    EXPECT_EQ(app.windows->Preview().size(), QSize(656, 630));
    EXPECT_TRUE(app.errors.isEmpty()) << Joined(app.errors);
}

// Shows the program's two remembered windows, as a user who opens the preview does,
// and ends the program; returns the settings file it leaves.
QByteArray RunOnce(const QByteArray& settings, QPoint* mainAtShow = nullptr)
{
    DesktopApp app({}, settings);
    TfrmMain& main = app.windows->Main();
    // The probe records the main window's position when the Show event reaches it, so a move made
    // after showing would not count. It returns false, so the event is still delivered.
    struct ShowProbe : QObject {
        QPoint* pos = nullptr;
        bool eventFilter(QObject* watched, QEvent* e) override
        {
            if (pos && e->type() == QEvent::Show)
                *pos = static_cast<QWidget*>(watched)->pos();
            return false;
        }
    } probe;
    probe.pos = mainAtShow;
    main.installEventFilter(&probe);
    main.show();
    // Opening the preview makes its geometry part of what the program stores at shutdown.
    main.actPreview->trigger();
    QCoreApplication::processEvents();
    main.removeEventFilter(&probe);
    app.Shutdown();
    EXPECT_TRUE(app.errors.isEmpty()) << Joined(app.errors);
    // The bytes are read after Shutdown, so they are what this run left behind.
    return ReadFileBytes(app.Path(QStringLiteral("Quillane.ini")));
}

// Each run starts from the file the previous run wrote, and the bytes must equal the original
// every time. So a position never creeps between runs, and the comment line, the "[Other]" section
// and the CRLF line ends are all kept.
TEST(MainSettings, FiveRestartsLeaveTheFileAsItWas)
{
    const struct {
        QByteArray settings;
        QPoint main;
    } cases[] = {
        {"[QuillaneParams]\r\nMainPosX=100\r\nMainPosY=100\r\nPreviewPosX=20\r\nPreviewPosY=30\r\n"
         "PreviewSizeX=500\r\nPreviewSizeY=400\r\n",
         QPoint(100, 100)},
        {"; kept\r\n[QuillaneParams]\r\nMainPosX=0\r\nMainPosY=0\r\nPreviewPosX=290\r\nPreviewPosY=150\r\n"
         "PreviewSizeX=300\r\nPreviewSizeY=200\r\n[Other]\r\nA=1\r\n",
         QPoint(0, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings.toStdString());
        QByteArray file = c.settings;
        for (int run = 1; run <= 5; ++run) {
            QPoint atShow;
            // The returned file becomes the input of the next run.
            file = RunOnce(file, &atShow);
            // The window is in its place when it is shown, not moved afterwards.
            EXPECT_EQ(atShow, c.main) << "run " << run;
            EXPECT_EQ(file, c.settings) << "run " << run;
        }
    }
}

TEST(MainSettings, PositionsFromALargerScreenAreBroughtBack)
{
    // availableGeometry leaves out areas such as task bars, so the checks use only the space where
    // a window can be placed.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Every value lies off this screen. On a 1920x1080 screen at the origin, MainPosX is 2319,
    // MainPosY 1077, PreviewPosX -3000, PreviewPosY -500, and the preview's size is 3840x1180.
    const QByteArray settings = QStringLiteral("[QuillaneParams]\r\nMainPosX=%1\r\nMainPosY=%2\r\n"
                                               "PreviewPosX=-3000\r\nPreviewPosY=%3\r\n"
                                               "PreviewSizeX=%4\r\nPreviewSizeY=%5\r\n")
                                    .arg(screen.right() + 400)
                                    .arg(screen.bottom() - 2)
                                    .arg(screen.top() - 500)
                                    .arg(screen.width() * 2)
                                    .arg(screen.height() + 100)
                                    .toLatin1();
    DesktopApp app({}, settings);
    TfrmMain& main = app.windows->Main();
    TfrmPreview& preview = app.windows->Preview();
    main.show();
    main.actPreview->trigger();
    for (QWidget* window : {static_cast<QWidget*>(&main), static_cast<QWidget*>(&preview)}) {
        SCOPED_TRACE(window->windowTitle().toStdString());
        // frameGeometry includes the title bar, so a 10-pixel strip at its top lying inside the
        // screen means the bar can be grabbed.
        const QRect frame = window->frameGeometry();
        // The title bar can be reached, and the window is no larger than the screen.
        EXPECT_TRUE(screen.contains(QRect(frame.topLeft(), QSize(frame.width(), 10))))
            << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
        EXPECT_LE(frame.width(), screen.width());
        EXPECT_LE(window->height(), screen.height());
    }
    // The main window keeps its fixed size; it only moves.
    EXPECT_EQ(main.size(), QSize(497, 193));
    app.Shutdown();
    // What is stored next is the place the windows took.
    const TIniFile ini(app.Path(QStringLiteral("Quillane.ini")));
    // screen.right() + 1 is the first x past the screen, so the fixed 497-wide window fits only at
    // or left of that x minus 497: 1423 on a 1920-wide screen at the origin.
    EXPECT_LE(ini.ReadInteger("QuillaneParams", "MainPosX", -1), screen.right() + 1 - 497);
    EXPECT_GE(ini.ReadInteger("QuillaneParams", "PreviewPosX", -1), screen.left());
    EXPECT_LE(ini.ReadInteger("QuillaneParams", "PreviewSizeX", -1), screen.width());
}

// Each test gets a fresh DesktopApp. book() writes book.fb2 through it and returns the path.
class MainCommands : public testing::Test {
protected:
    TfrmMain& main() { return app.windows->Main(); }
    TfrmProgress& progress() { return app.windows->Progress(); }
    QString book() { return app.WriteBook(QStringLiteral("book.fb2")); }

    DesktopApp app;
};

// Opening shows the bare file name, the author and the title, and makes the book's folder current.
// Save stays disabled until a conversion has run.
TEST_F(MainCommands, OpenConvertAndSave)
{
    app.OpenBook(book());
    EXPECT_EQ(Text(main().lblFileNameValue), QStringLiteral("book.fb2"));
    EXPECT_EQ(Text(main().lblBookAuthorValue), QStringLiteral("Ann Writer"));
    EXPECT_EQ(Text(main().lblBookTitleValue), QStringLiteral("Desktop Book"));
    // canonicalPath resolves symbolic links in the temporary folder's path, so it can match the
    // current directory as reported.
    EXPECT_EQ(QDir::currentPath(), QDir(app.dir.path()).canonicalPath());
    EXPECT_TRUE(main().actConvert->isEnabled());
    EXPECT_FALSE(main().actSaveWol->isEnabled());
    EXPECT_FALSE(progress().isVisible());

    // Converting gives the book pages and enables Save.
    main().actConvert->trigger();
    EXPECT_GT(QuillConvertor->PageCount, 0);
    EXPECT_TRUE(main().actSaveWol->isEnabled());

    QString preset;
    bool progressShown = false;
    const QString target = app.Path(QStringLiteral("chosen.wol"));
    // Stands in for the save dialog: it records the name offered and whether the progress window
    // was already up, then returns the chosen target.
    main().AskSaveFileName = [&](const QString& name) {
        preset = name;
        progressShown = progress().isVisible();
        return target;
    };
    main().actSaveWol->trigger();
    // The offered name is the book's base name with ".wol", in the book's folder.
    EXPECT_EQ(preset, app.Path(QStringLiteral("book.wol")));
    EXPECT_TRUE(progressShown);
    // The progress window is hidden again once the save returns.
    EXPECT_FALSE(progress().isVisible());
    EXPECT_TRUE(ReadFileBytes(target).startsWith("WolfEbook1.11"));
    EXPECT_TRUE(app.errors.isEmpty()) << Joined(app.errors);
}

// The save dialog opens while the progress window is shown. The window manager
// stacks a window above the one it is transient for, and a later one above an
// earlier: both belong to the main window and the progress is not kept above all.
TEST_F(MainCommands, DialogsOfACommandStackAboveTheProgressWindow)
{
    app.OpenBook(book());
    main().actConvert->trigger();
    ASSERT_GT(QuillConvertor->PageCount, 0);
    main().show();
    const QWindow* mainWindow = main().windowHandle();
    ASSERT_NE(mainWindow, nullptr);

    // The progress window lets events through before the dialog opens: wait for it.
    bool checked = false;
    // The save dialog is modal, so trigger() does not return while it is open. This timer fires
    // inside the dialog's event loop, checks the stacking once a modal widget exists, and then
    // closes the dialog.
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog)
            return;
        poll.stop();
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Choose target name"));
        EXPECT_TRUE(progress().isVisible());
        // Without the stays-on-top flag, the progress window cannot cover the dialog; both are
        // stacked through the same main window.
        EXPECT_FALSE(progress().windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        EXPECT_EQ(progress().windowHandle()->transientParent(), mainWindow);
        EXPECT_EQ(dialog->windowHandle()->transientParent(), mainWindow);
        // So does a message box of the main window.
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Quillane"), QStringLiteral("Error."),
                        QMessageBox::Ok, &main());
        box.show();
        EXPECT_EQ(box.windowHandle()->transientParent(), mainWindow);
        box.hide();
        checked = true;
        // Closing the dialog lets actSaveWol->trigger() return.
        dialog->close();
    });
    poll.start();
    main().actSaveWol->trigger();
    // checked shows that the timer found the dialog at all; otherwise the expectations inside it
    // never ran.
    EXPECT_TRUE(checked);
    EXPECT_FALSE(progress().isVisible());
    EXPECT_TRUE(app.errors.isEmpty()) << Joined(app.errors);
}

// An existing book.wol is overwritten without asking. AskSaveFileName would return an empty name,
// but it must not be called at all.
TEST_F(MainCommands, OneCommandOpensConvertsAndSavesUnderTheDefaultName)
{
    WriteFileBytes(app.Path(QStringLiteral("book.wol")), "old");
    int saveDialogs = 0;
    main().AskSaveFileName = [&](const QString&) {
        ++saveDialogs;
        return QString();
    };
    app.WriteBook(QStringLiteral("book.fb2"));
    // Through the open dialog, as the user would.
    main().AskOpenFileName = [&] { return app.Path(QStringLiteral("book.fb2")); };
    main().actQuillane->trigger();
    EXPECT_EQ(saveDialogs, 0);
    EXPECT_TRUE(ReadFileBytes(app.Path(QStringLiteral("book.wol"))).startsWith("WolfEbook1.11"));
    EXPECT_FALSE(progress().isVisible());
    EXPECT_TRUE(app.errors.isEmpty()) << Joined(app.errors);

    // From an archive: the entry's name, in the archive's folder.
    QDir(app.dir.path()).mkdir(QStringLiteral("zip"));
    const QString archive = app.Path(QStringLiteral("zip/order.zip"));
    QFile::copy(FixturePath(QStringLiteral("book/order.zip")), archive);
    // With the current folder set elsewhere, the output can land in "zip/" only by going next to
    // the archive.
    QDir::setCurrent(QDir::tempPath());
    main().AskOpenFileName = [&] { return archive; };
    main().actQuillane->trigger();
    const QString wol = QuillConvertor->GetDefaultWolName();
    // The output name is the shown entry's base name plus ".wol": an entry "x.fb2" gives "x.wol".
    EXPECT_EQ(wol, QFileInfo(Text(main().lblFileNameValue)).completeBaseName() + QStringLiteral(".wol"));
    EXPECT_TRUE(QFile::exists(app.Path(QStringLiteral("zip/") + wol))) << wol.toStdString();
    EXPECT_TRUE(app.errors.isEmpty()) << Joined(app.errors);
}

TEST_F(MainCommands, LongValuesAreElidedAndShownWholeInATooltip)
{
    // Twelve authors make a value far wider than the label.
    QString authors;
    for (int i = 0; i < 12; ++i)
        authors += QStringLiteral("<author><first-name>Writer</first-name><last-name>Number%1</last-name></author>").arg(i);
    // The entities decode to "<b>Not bold</b> & short", markup the label must show as text and not
    // render.
    const QString title = QStringLiteral("&lt;b&gt;Not bold&lt;/b&gt; &amp; short");
    WriteFileBytes(app.Path(QStringLiteral("many.fb2")),
                   QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                                  "<FictionBook xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\">"
                                  "<description><title-info>%1<book-title>%2</book-title></title-info>"
                                  "</description><body><section><p>Text.</p></section></body></FictionBook>")
                       .arg(authors, title)
                       .toUtf8());
    app.OpenBook(app.Path(QStringLiteral("many.fb2")));
    ASSERT_TRUE(app.errors.isEmpty()) << Joined(app.errors);
    const QString whole = QuillConvertor->GetBookAuthors();
    ASSERT_TRUE(whole.contains(QStringLiteral("Number11")));

    const QLabel* author = main().lblBookAuthorValue;
    // U+2026 is the ellipsis. With it dropped by chopped(1), what remains must be the start of the
    // whole list, and the shown text must fit the label's width.
    EXPECT_TRUE(author->text().endsWith(QChar(0x2026))) << author->text().toStdString();
    EXPECT_TRUE(whole.startsWith(author->text().chopped(1)));
    EXPECT_LE(author->fontMetrics().horizontalAdvance(author->text()), author->width());
    QTextDocument tip;
    // The tooltip is HTML, so it is parsed before the comparison, which turns escaped characters
    // back into plain text.
    tip.setHtml(author->toolTip());
    EXPECT_EQ(tip.toPlainText(), whole);

    // A value that fits shows whole, as plain text, without a tooltip.
    const QLabel* titleLabel = main().lblBookTitleValue;
    EXPECT_EQ(titleLabel->text(), QStringLiteral("<b>Not bold</b> & short"));
    EXPECT_EQ(titleLabel->textFormat(), Qt::PlainText);
    EXPECT_TRUE(titleLabel->toolTip().isEmpty());
    // A shorter book afterwards: the tooltip goes.
    app.OpenBook(book());
    // After the long book, a short one that fits leaves no tooltip behind.
    EXPECT_EQ(Text(main().lblBookAuthorValue), QStringLiteral("Ann Writer"));
    EXPECT_TRUE(main().lblBookAuthorValue->toolTip().isEmpty());
}

// An empty name from a dialog stands for cancel.
TEST_F(MainCommands, CancelledDialogsEndSilently)
{
    app.OpenBook(book());
    main().actConvert->trigger();
    // Open cancelled: the labels and the book stay.
    app.OpenBook(QString());
    EXPECT_EQ(Text(main().lblFileNameValue), QStringLiteral("book.fb2"));
    EXPECT_GT(QuillConvertor->PageCount, 0);
    // FB2 -> Wolf with the open dialog cancelled: nothing else runs.
    main().AskOpenFileName = [] { return QString(); };
    main().actQuillane->trigger();
    EXPECT_FALSE(QFile::exists(app.Path(QStringLiteral("book.wol"))));
    // Save cancelled: the progress window shown before the dialog goes again.
    main().AskSaveFileName = [](const QString&) { return QString(); };
    main().actSaveWol->trigger();
    EXPECT_FALSE(progress().isVisible());
    EXPECT_FALSE(QFile::exists(app.Path(QStringLiteral("book.wol"))));
    EXPECT_TRUE(app.errors.isEmpty()) << Joined(app.errors);
}

// A failed load drops the earlier book too: the labels reset, Convert and Save are disabled, and
// exactly one error is shown.
TEST_F(MainCommands, FailuresAreReportedAndLeaveTheStateTheyLeft)
{
    app.OpenBook(book());
    main().actConvert->trigger();
    WriteFileBytes(app.Path(QStringLiteral("broken.fb2")), "<FictionBook><oops");
    app.OpenBook(app.Path(QStringLiteral("broken.fb2")));
    ASSERT_EQ(app.errors.size(), 1);
    // The fixed text on two lines, then the parser's reason with its line.
    EXPECT_TRUE(app.errors[0].startsWith(QStringLiteral("Can't read FB2 file!\nMake sure that file is correct.\nLine 1: ")))
        << app.errors[0].toStdString();
    EXPECT_EQ(Text(main().lblFileNameValue), QStringLiteral("<no book loaded>"));
    EXPECT_FALSE(main().actConvert->isEnabled());
    EXPECT_FALSE(main().actSaveWol->isEnabled());
    EXPECT_FALSE(progress().isVisible());
}

TEST_F(MainCommands, EveryOperationDisablesWhatCannotRunUntilItEnds)
{
    TfrmPreview& preview = app.windows->Preview();
    const QString path = book();
    app.OpenBook(path);
    main().actConvert->trigger();
    // Converting and opening the preview first gives every command something to disable.
    main().actPreview->trigger();
    ASSERT_TRUE(preview.actShowNext->isEnabled());

    // At every progress report: toolbar, main panel, preview's commands, progress window.
    QStringList seen;
    // Each report records its text and five flags, each printed as 0 or 1: toolbar, main panel,
    // the preview's Next, the preview's Go to page, and whether the progress window is visible.
    app.WatchProgress([&](const QString& text, int) {
        seen << QStringLiteral("%1 %2%3%4%5%6")
                    .arg(text)
                    .arg(main().pnlToolbar->isEnabled())
                    .arg(main().pnlMain->isEnabled())
                    .arg(preview.actShowNext->isEnabled())
                    .arg(preview.actGoToPage->isEnabled())
                    .arg(progress().isVisible());
    });
    main().AskSaveFileName = [&](const QString&) {
        // The dialog's line carries only two flags: the toolbar and the preview's Next.
        seen << QStringLiteral("dialog %1%2").arg(main().pnlToolbar->isEnabled()).arg(preview.actShowNext->isEnabled());
        return app.Path(QStringLiteral("out.wol"));
    };
    TBookScheme wide = QuillConvertor->Scheme;
    wide.MarginLeft = 40;
    const struct {
        const char* name;
        std::function<void()> run;
        const char* steps; // the first step of each kind, in order
    } commands[] = {
        {"open", [&] { app.OpenBook(path); }, "Loading..."},
        {"convert", [&] { main().actConvert->trigger(); }, "Converting...|Format pages..."},
        {"save", [&] { main().actSaveWol->trigger(); }, "dialog|Save WOL..."},
        {"all in one",
         [&] {
             main().AskOpenFileName = [&] { return path; };
             main().actQuillane->trigger();
         },
         "Loading...|Converting...|Format pages...|Save WOL..."},
        {"apply",
         [&] {
             // wide differs from the current scheme by its margin of 40, so applying it converts
             // the loaded book again.
             QCoreApplication::postEvent(&main(), new TApplySchemeEvent(&wide, TApplySchemeCode::Apply));
             QCoreApplication::processEvents();
         },
         "Converting...|Format pages..."},
    };
    for (const auto& c : commands) {
        SCOPED_TRACE(c.name);
        seen.clear();
        c.run();
        QStringList steps;
        for (const QString& line : seen) {
            // section(' ', 0, -2) drops only the last field, the flags, and keeps spaces inside
            // the text: "Format pages... 00001" gives "Format pages...". Repeats are skipped, so
            // steps lists each kind once, in the order first seen.
            const QString step = line.section(u' ', 0, -2);
            if (!steps.contains(step))
                steps << step;
            // Everything disabled but the progress window (absent before the save dialog).
            EXPECT_TRUE(line.endsWith(QStringLiteral(" 00001")) || line == QStringLiteral("dialog 00"))
                << line.toStdString();
        }
        EXPECT_EQ(steps.join(u'|'), QString::fromLatin1(c.steps));
        // Enabled again once the command is over.
        EXPECT_TRUE(main().pnlToolbar->isEnabled());
        EXPECT_TRUE(main().pnlMain->isEnabled());
        // Go to page depends on the book having pages, so it is compared with PageCount rather
        // than expected true.
        EXPECT_EQ(preview.actGoToPage->isEnabled(), QuillConvertor->PageCount > 0);
        EXPECT_TRUE(app.errors.isEmpty()) << Joined(app.errors);
    }
}

// A cancel clicked at the first "Converting..." report ends the conversion with "User break!" and
// no pages. The panels come back, but Save stays disabled.
TEST_F(MainCommands, CancelInTheProgressWindowEndsWithUserBreak)
{
    app.OpenBook(book());
    app.WatchProgress([&](const QString& text, int) {
        if (text == QStringLiteral("Converting..."))
            progress().btnCancel->click();
    });
    main().actConvert->trigger();
    EXPECT_EQ(app.errors, QStringList{QStringLiteral("User break!")});
    EXPECT_EQ(QuillConvertor->PageCount, 0);
    EXPECT_FALSE(progress().isVisible());
    EXPECT_TRUE(main().pnlToolbar->isEnabled());
    EXPECT_TRUE(main().pnlMain->isEnabled());
    EXPECT_FALSE(main().actSaveWol->isEnabled());
}

TEST_F(MainCommands, CommandsDuringAnOperationStartNothing)
{
    // The fixture's application is shut down first, so a second one with two schemes, "Default" at
    // margin 0 and "Wide" at 40, takes its place.
    app.Shutdown();
    DesktopApp two({{QStringLiteral("Default"), 0}, {QStringLiteral("Wide"), 40}});
    TfrmMain& m = two.windows->Main();
    const QString path = two.WriteBook(QStringLiteral("book.fb2"));
    bool tried = false;
    // tried makes the commands fire at the first loading report only.
    two.WatchProgress([&](const QString& text, int) {
        if (text != QStringLiteral("Loading...") || tried)
            return;
        tried = true;
        m.actOpenFB2->trigger();
        m.actConvert->trigger();
        // Index 1 is "Wide", since the list is sorted by name.
        m.cmbScheme->setCurrentIndex(1);
    });
    two.OpenBook(path);
    EXPECT_TRUE(tried);
    // Only OpenBook's own dialog is counted: the Open triggered during loading asked for no file.
    EXPECT_EQ(two.openDialogs, 1);
    EXPECT_EQ(m.cmbScheme->currentText(), QStringLiteral("Default"));
    EXPECT_EQ(QuillConvertor->Scheme.MarginLeft, 0);
    EXPECT_EQ(QuillConvertor->PageCount, 0);
    // The book did load, but no conversion ran and the scheme change was refused.
    EXPECT_TRUE(QuillConvertor->IsBookLoaded());
    EXPECT_TRUE(two.errors.isEmpty()) << Joined(two.errors);
}

// Close is requested at every report until Closed arrives.
TEST_F(MainCommands, ClosingDuringACommandWaitsForItsEnd)
{
    main().show();
    app.OpenBook(book());
    int closed = 0;
    QObject::connect(&main(), &TfrmMain::Closed, [&] { ++closed; });
    app.WatchProgress([&](const QString&, int) {
        if (closed == 0)
            main().close();
    });
    main().actConvert->trigger();
    EXPECT_GT(QuillConvertor->PageCount, 0);
    // Right after trigger() returns, the close has not yet happened: the window stays until the
    // next event processing.
    EXPECT_EQ(closed, 0);
    EXPECT_TRUE(main().isVisible());
    QCoreApplication::processEvents();
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(main().isVisible());
}

class ApplyScheme : public MainCommands {
protected:
    // The event holds the scheme's address, so the scheme must outlive the processEvents that
    // handles it, as the callers' locals do.
    void Post(const TBookScheme& scheme, TApplySchemeCode code)
    {
        QCoreApplication::postEvent(&main(), new TApplySchemeEvent(&scheme, code));
        QCoreApplication::processEvents();
    }
    // Counts the conversions that start from now on.
    int* CountConversions()
    {
        auto count = std::make_shared<int>(0);
        // counters_ keeps each counter alive for the whole test, so the returned pointer stays
        // valid as long as the watcher holds its copy.
        counters_.push_back(count);
        // Only the 0-percent report of "Converting..." is counted, once per conversion start.
        app.WatchProgress([count](const QString& text, int percent) {
            if (text == QStringLiteral("Converting...") && percent == 0)
                ++*count;
        });
        return count.get();
    }
    // A copy of the converter's current scheme that differs only in MarginLeft.
    TBookScheme Changed(int marginLeft) const
    {
        TBookScheme s = QuillConvertor->Scheme;
        s.MarginLeft = marginLeft;
        return s;
    }

private:
    std::vector<std::shared_ptr<int>> counters_;
};

// Apply converts again only when the scheme differs, and it never writes the file. OK writes the
// file under the selected name even when nothing changed.
TEST_F(ApplyScheme, ApplyOKAndCancel)
{
    app.OpenBook(book());
    main().actConvert->trigger();
    main().actEditScheme->trigger(); // the backup is taken here
    EXPECT_TRUE(app.windows->EditScheme().isVisible());
    int* conversions = CountConversions();
    const QString schemeFile = app.Path(QStringLiteral("Default.ini"));

    // Nothing changed: nothing happens.
    const TBookScheme same = QuillConvertor->Scheme;
    Post(same, TApplySchemeCode::Apply);
    EXPECT_EQ(*conversions, 0);
    EXPECT_GT(QuillConvertor->PageCount, 0);

    const TBookScheme wide = Changed(40);
    Post(wide, TApplySchemeCode::Apply);
    EXPECT_EQ(*conversions, 1);
    EXPECT_TRUE(QuillConvertor->Scheme.IsEqual(wide));
    EXPECT_GT(QuillConvertor->PageCount, 0);
    EXPECT_FALSE(QFile::exists(schemeFile));

    const TBookScheme wider = Changed(60);
    Post(wider, TApplySchemeCode::Apply);
    // Cancel goes back to the scheme as it was when the editor opened.
    Post(wider, TApplySchemeCode::Cancel);
    // Three conversions: the Apply of wide, the Apply of wider, and the Cancel, which goes back to
    // margin 0.
    EXPECT_EQ(*conversions, 3);
    EXPECT_EQ(QuillConvertor->Scheme.MarginLeft, 0);

    // OK with an unchanged scheme: no conversion, but the scheme is saved under the
    // selected name (the file "Default" comes into being).
    Post(same, TApplySchemeCode::OK);
    EXPECT_EQ(*conversions, 3);
    ASSERT_TRUE(QFile::exists(schemeFile));
    Post(wide, TApplySchemeCode::OK);
    // OK with a changed scheme converts once more and then saves: the file read back has margin
    // 40.
    EXPECT_EQ(*conversions, 4);
    TBookScheme saved;
    saved.LoadFromFile(QStringLiteral("Default"));
    EXPECT_EQ(saved.MarginLeft, 40);
    EXPECT_TRUE(app.errors.isEmpty()) << Joined(app.errors);
}

// Under OK the scheme is taken before the new conversion. Cancelling that conversion reports "User
// break!" and keeps the scheme in memory, but writes no file.
TEST_F(ApplyScheme, CancelledReconversionAfterOKSavesNothing)
{
    app.OpenBook(book());
    const TBookScheme wide = Changed(40);
    app.WatchProgress([&](const QString& text, int) {
        if (text == QStringLiteral("Converting..."))
            progress().btnCancel->click();
    });
    Post(wide, TApplySchemeCode::OK);
    EXPECT_EQ(app.errors, QStringList{QStringLiteral("User break!")});
    EXPECT_TRUE(QuillConvertor->Scheme.IsEqual(wide));
    EXPECT_FALSE(QFile::exists(app.Path(QStringLiteral("Default.ini"))));
    EXPECT_FALSE(progress().isVisible());
}

// Without a book there is nothing to convert: the scheme is taken and no progress window appears.
TEST_F(ApplyScheme, WithoutABookTheSchemeIsOnlyTakenOver)
{
    int* conversions = CountConversions();
    const TBookScheme wide = Changed(40);
    Post(wide, TApplySchemeCode::Apply);
    EXPECT_TRUE(QuillConvertor->Scheme.IsEqual(wide));
    EXPECT_EQ(*conversions, 0);
    EXPECT_FALSE(progress().isVisible());
    EXPECT_TRUE(app.errors.isEmpty()) << Joined(app.errors);
}

// The Apply posted during the conversion is not handled inside it. The conversion ends with margin
// 0, and only the next event processing runs the second one with wide.
TEST_F(ApplyScheme, AnApplyDuringACommandIsHandledAfterIt)
{
    app.OpenBook(book());
    int* conversions = CountConversions();
    const TBookScheme wide = Changed(40);
    bool posted = false;
    app.WatchProgress([&](const QString& text, int) {
        if (text == QStringLiteral("Converting...") && !posted) {
            posted = true;
            QCoreApplication::postEvent(&main(), new TApplySchemeEvent(&wide, TApplySchemeCode::Apply));
        }
    });
    main().actConvert->trigger();
    // The first conversion ran to its end with the old scheme.
    EXPECT_EQ(*conversions, 1);
    EXPECT_EQ(QuillConvertor->Scheme.MarginLeft, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(*conversions, 2);
    EXPECT_TRUE(QuillConvertor->Scheme.IsEqual(wide));
    EXPECT_GT(QuillConvertor->PageCount, 0);
    EXPECT_TRUE(app.errors.isEmpty()) << Joined(app.errors);
}

TEST_F(ApplyScheme, ChangingTheChoiceReopensAShownEditor)
{
    app.Shutdown();
    DesktopApp two({{QStringLiteral("Default"), 0}, {QStringLiteral("Wide"), 40}});
    TfrmMain& m = two.windows->Main();
    m.actEditScheme->trigger();
    // Switching to "Wide" while the editor is shown reloads it, so the editor then holds margin
    // 40.
    m.cmbScheme->setCurrentIndex(m.cmbScheme->findText(QStringLiteral("Wide")));
    EXPECT_EQ(two.windows->EditScheme().Scheme().MarginLeft, 40);
    // The backup is now the newly chosen scheme: Cancel keeps it.
    const TBookScheme other = QuillConvertor->Scheme;
    TBookScheme changed = other;
    changed.MarginLeft = 70;
    QCoreApplication::postEvent(&m, new TApplySchemeEvent(&changed, TApplySchemeCode::Apply));
    QCoreApplication::postEvent(&m, new TApplySchemeEvent(&changed, TApplySchemeCode::Cancel));
    // The Cancel arrives while the Apply runs: it is taken up once the Apply is done.
    QCoreApplication::processEvents();
    EXPECT_EQ(QuillConvertor->Scheme.MarginLeft, 70);
    // This second pass handles the Cancel, which restores the backup, Wide's margin of 40.
    QCoreApplication::processEvents();
    EXPECT_EQ(QuillConvertor->Scheme.MarginLeft, 40);
    EXPECT_TRUE(two.errors.isEmpty()) << Joined(two.errors);
}

} // namespace
