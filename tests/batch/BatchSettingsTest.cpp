// The batch settings: read when the window is created, written when it is destroyed,
// and the scheme choice they carry.

#include "BatchTestSupport.h"

#include "batch/BatchSettings.h"
#include "common/TestSupport.h"
#include "platform/Errors.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QScreen>

namespace {

using BatchSettingsTest = BatchWindowTest;

TEST_F(BatchSettingsTest, NoSettingsFileGivesTheDefaults)
{
    TfrmMain& window = CreateWindow();
    // The settings file is test_batch.ini in ProgramDir, which the fixture points at the temporary
    // folder.
    EXPECT_EQ(BatchSettingsFileName(), Dir() + QStringLiteral("test_batch.ini"));
    EXPECT_FALSE(QFileInfo::exists(BatchSettingsFileName())) << "reading creates nothing";
    // With no file, the window keeps its design position 377,195 and size 433x500.
    EXPECT_EQ(window.pos(), QPoint(377, 195));
    EXPECT_EQ(window.size(), QSize(433, 500));
    EXPECT_TRUE(Control<QRadioButton>("rdoUseSourceDir")->isChecked());
    EXPECT_FALSE(Control<QLineEdit>("edtDestinationDir")->isEnabled());
    // The destination text defaults to the program folder with its trailing '/'.
    EXPECT_EQ(Control<QLineEdit>("edtDestinationDir")->text(), Dir());
    EXPECT_EQ(Control<QComboBox>("cmbOverrideMode")->currentText(), QStringLiteral("Ask"));
    EXPECT_TRUE(BatchSettings.LastSourceDir.isEmpty());
    // No scheme file: one entry "Default", nothing loaded or created.
    auto* schemes = Control<QComboBox>("cmbScheme");
    ASSERT_EQ(schemes->count(), 1);
    EXPECT_EQ(schemes->currentText(), QStringLiteral("Default"));
    // Comparing with a default-built TBookScheme shows the converter's scheme was left untouched.
    EXPECT_TRUE(QuillConvertor->Scheme.IsEqual(TBookScheme()));
    EXPECT_FALSE(QFileInfo::exists(Dir() + QStringLiteral("Default.ini")));
}

TEST_F(BatchSettingsTest, StoredValuesShapeTheWindow)
{
    WriteScheme(QStringLiteral("First"), 600);
    WriteScheme(QStringLiteral("Second"), 480);
    // The lines end in CRLF, and SchemeName differs in case from the listed "Second".
    WriteFile(QStringLiteral("test_batch.ini"), QStringLiteral("[QuillaneBatch]\r\n"
                                                               "FormXPos=-5\r\nFormYPos=40\r\n"
                                                               "FormXLen=0\r\nFormYLen=620\r\n"
                                                               "LastSourceDir=/книги\r\nUseSourceDir=0\r\n"
                                                               "DestinationDir=/вывод/\r\n"
                                                               "SchemeName=SECOND\r\nOverrideMode=2\r\n")
                                                    .toUtf8());
    TfrmMain& window = CreateWindow();
    // A negative left edge and a zero width are not applied: the design left edge
    // stays, unless the screen ends before the window does.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The x check also allows a narrow screen to push the window left of 377, as long as its right
    // edge stays on screen.
    EXPECT_TRUE(window.x() == 377 || (window.x() < 377 && window.geometry().right() <= screen.right()))
        << window.x();
    EXPECT_EQ(window.y(), 40);
    // The height 620 is applied as stored, while the zero width falls back to 433.
    EXPECT_EQ(window.size(), QSize(433, 620));
    EXPECT_EQ(BatchSettings.LastSourceDir, QStringLiteral("/книги"));
    EXPECT_TRUE(Control<QRadioButton>("rdoUseSpecialDir")->isChecked());
    EXPECT_TRUE(Control<QLineEdit>("edtDestinationDir")->isEnabled());
    EXPECT_EQ(Control<QLineEdit>("edtDestinationDir")->text(), QStringLiteral("/вывод/"));
    // The scheme is sought ignoring case, selected and loaded.
    EXPECT_EQ(Control<QComboBox>("cmbScheme")->currentText(), QStringLiteral("Second"));
    EXPECT_EQ(BatchSettings.SchemeName, QStringLiteral("Second"));
    // PageWidth 480 shows the Second scheme's file was read, not just its name selected.
    EXPECT_EQ(QuillConvertor->Scheme.PageWidth, 480);
    EXPECT_EQ(Control<QComboBox>("cmbOverrideMode")->currentIndex(), 2);
}

TEST_F(BatchSettingsTest, OddStoredValues)
{
    struct Case {
        const char* line;
        bool useSourceDir;
        int overrideMode;
    };
    // Only "0" turns UseSourceDir off; 2 and text both count as on. OverrideMode keeps 1 and reads
    // "$2" as 2, while text, 7 and -1 fall back to 0.
    const Case cases[] = {
        {"UseSourceDir=2", true, 0},  {"UseSourceDir=abc", true, 0}, {"UseSourceDir=0", false, 0},
        {"OverrideMode=abc", true, 0}, {"OverrideMode=1", true, 1},  {"OverrideMode=7", true, 0},
        {"OverrideMode=-1", true, 0},  {"OverrideMode=$2", true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The section header is lowercase, so the section is found ignoring case; each case
        // rewrites the file and reloads without a window.
        WriteFile(QStringLiteral("test_batch.ini"), QByteArray("[quillanebatch]\n") + c.line + "\n");
        LoadBatchSettings();
        EXPECT_EQ(BatchSettings.UseSourceDir, c.useSourceDir);
        EXPECT_EQ(BatchSettings.OverrideMode, c.overrideMode);
    }
}

TEST_F(BatchSettingsTest, FirstSaveWritesTheNineKeysInOrder)
{
    WriteScheme(QStringLiteral("First"));
    WriteScheme(QStringLiteral("Second"));
    TfrmMain& window = CreateWindow();
    Control<QRadioButton>("rdoUseSpecialDir")->click();
    Control<QLineEdit>("edtDestinationDir")->setText(QStringLiteral("/вывод"));
    auto* schemes = Control<QComboBox>("cmbScheme");
    schemes->setCurrentIndex(1);
    // setCurrentIndex alone does not emit activated, so the signal is emitted by hand, as a user's
    // choice would, to make the window record it.
    emit schemes->activated(1);
    auto* modes = Control<QComboBox>("cmbOverrideMode");
    modes->setCurrentIndex(1);
    emit modes->activated(1);
    // The position and size set here are what the save writes: 10,20 and 500x600.
    window.move(10, 20);
    window.resize(500, 600);
    BatchSettings.LastSourceDir = QStringLiteral("/books");
    DestroyWindow();

    // With no file beforehand, the nine keys come out in this fixed order with CRLF line ends.
    EXPECT_EQ(SettingsFile(), QStringLiteral("[QuillaneBatch]\r\nFormXPos=10\r\nFormYPos=20\r\nFormXLen=500\r\n"
                                             "FormYLen=600\r\nLastSourceDir=/books\r\nUseSourceDir=0\r\n"
                                             "DestinationDir=/вывод\r\nSchemeName=Second\r\nOverrideMode=1\r\n"));
}

TEST_F(BatchSettingsTest, SavingKeepsEverythingElseInTheFile)
{
    WriteScheme(QStringLiteral("Only"));
    // The file holds a comment, another section and an unknown key in the batch section, all with
    // LF line ends.
    WriteFile(QStringLiteral("test_batch.ini"), "; mine\n[Other]\nKey=Value\n[QuillaneBatch]\nUseSourceDir=2\n"
                                                "SchemeName=Gone\nExtra=kept\n");
    CreateWindow();
    // A stored scheme that is no longer listed: the first listed one, which is stored.
    EXPECT_EQ(Control<QComboBox>("cmbScheme")->currentText(), QStringLiteral("Only"));
    DestroyWindow();

    const QString file = SettingsFile();
    // Existing keys are rewritten in place with LF kept: UseSourceDir=2 comes back as 1, the gone
    // scheme becomes Only, and Extra stays.
    EXPECT_TRUE(file.startsWith(QStringLiteral("; mine\n[Other]\nKey=Value\n[QuillaneBatch]\nUseSourceDir=1\n"
                                               "SchemeName=Only\nExtra=kept\n")))
        << file.toStdString();
    // Keys missing from the file are still written, also with LF.
    EXPECT_TRUE(file.contains(QStringLiteral("\nOverrideMode=0\n")));
}

TEST_F(BatchSettingsTest, FiveRestartsLeaveTheFileAsItWas)
{
    const QByteArray settings = QStringLiteral("[QuillaneBatch]\r\nFormXPos=120\r\nFormYPos=90\r\nFormXLen=450\r\n"
                                               "FormYLen=520\r\nLastSourceDir=/books\r\nUseSourceDir=0\r\n"
                                               "DestinationDir=/out/\r\nSchemeName=Default\r\nOverrideMode=1\r\n")
                                    .toUtf8();
    WriteFile(QStringLiteral("test_batch.ini"), settings);
    for (int run = 1; run <= 5; ++run) {
        TfrmMain& window = CreateWindow();
        QPoint atShow;
        // The probe catches the position at the Show event, before any later move by the window
        // system.
        struct ShowProbe : QObject {
            QPoint* pos = nullptr;
            bool eventFilter(QObject* watched, QEvent* e) override
            {
                if (e->type() == QEvent::Show)
                    *pos = static_cast<QWidget*>(watched)->pos();
                return false;
            }
        } probe;
        probe.pos = &atShow;
        window.installEventFilter(&probe);
        window.show();
        // processEvents delivers the show so the filter sees it before it is removed.
        QCoreApplication::processEvents();
        window.removeEventFilter(&probe);
        EXPECT_EQ(atShow, QPoint(120, 90)) << "run " << run;
        DestroyWindow();
        // After each run the bytes match exactly, so reading and writing the same values leaves
        // the file as it was.
        EXPECT_EQ(ReadFileBytes(BatchSettingsFileName()), settings) << "run " << run;
    }
}

TEST_F(BatchSettingsTest, AWindowFromALargerScreenIsBroughtBack)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The stored position lies past the bottom-right of the screen, and the size is three screens
    // wide and two high.
    WriteFile(QStringLiteral("test_batch.ini"), QStringLiteral("[QuillaneBatch]\r\nFormXPos=%1\r\nFormYPos=%2\r\n"
                                                               "FormXLen=%3\r\nFormYLen=%4\r\n")
                                                    .arg(screen.right() + 500)
                                                    .arg(screen.bottom() + 10)
                                                    .arg(screen.width() * 3)
                                                    .arg(screen.height() * 2)
                                                    .toUtf8());
    TfrmMain& window = CreateWindow();
    window.show();
    const QRect frame = window.frameGeometry();
    // The whole frame, decorations included, must fit the available area.
    EXPECT_TRUE(screen.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                        << frame.height();
    DestroyWindow();
    // The save writes the fitted size, not the stored one.
    EXPECT_LE(BatchSettings.FormXLen, screen.width());
    EXPECT_LE(BatchSettings.FormYLen, screen.height());
}

TEST_F(BatchSettingsTest, ARefusedWriteRaisesAndTheWindowSwallowsIt)
{
    // The settings file's name is taken by a folder: it cannot be replaced.
    QDir().mkpath(BatchSettingsFileName());
    // mkpath with the settings file's name has left a folder where the file should be.
    LoadBatchSettings();
    try {
        SaveBatchSettings();
        ADD_FAILURE() << "no error";
    } catch (const EFileError& e) {
        // The message names the file and gives the system's reason.
        EXPECT_EQ(e.message(), "Cannot open file \"" + BatchSettingsFileName() + "\". Is a directory");
    }
    // The window's destruction swallows it.
    CreateWindow();
    DestroyWindow();
    // The folder is left in place after the failed save.
    EXPECT_TRUE(QFileInfo(BatchSettingsFileName()).isDir());
}

TEST_F(BatchSettingsTest, ChoosingASchemeLoadsIt)
{
    WriteScheme(QStringLiteral("Narrow"), 320);
    WriteScheme(QStringLiteral("Wide"), 640);
    CreateWindow();
    auto* schemes = Control<QComboBox>("cmbScheme");
    // With no stored name, the first listed scheme is chosen and loaded.
    ASSERT_EQ(schemes->currentText(), QStringLiteral("Narrow"));
    EXPECT_EQ(QuillConvertor->Scheme.PageWidth, 320);
    schemes->setCurrentIndex(1);
    emit schemes->activated(1);
    EXPECT_EQ(QuillConvertor->Scheme.PageWidth, 640);
    EXPECT_EQ(BatchSettings.SchemeName, QStringLiteral("Wide"));
}

TEST_F(BatchSettingsTest, AFailingCommandBecomesARedLine)
{
    WriteScheme(QStringLiteral("Good"));
    WriteScheme(QStringLiteral("Lost"));
    CreateWindow();
    // The scheme's file is gone and its name taken by a folder: loading cannot write
    // the missing sections back.
    QFile::remove(Dir() + QStringLiteral("Lost.ini"));
    QDir().mkpath(Dir() + QStringLiteral("Lost.ini"));
    auto* schemes = Control<QComboBox>("cmbScheme");
    schemes->setCurrentIndex(1);
    emit schemes->activated(1);
    const QStringList errors = LogOf(lkError);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(QStringLiteral("Lost.ini"))) << errors[0].toStdString();
    // The error is the only log line; nothing else is written for the failed load.
    EXPECT_EQ(Log().size(), 1u);
}

} // namespace
