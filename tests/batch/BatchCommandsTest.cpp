// The window's commands outside a batch: caption, adding and removing books, the
// destination folder dialog, and the question box itself.

#include "BatchTestSupport.h"

#include "batch/BatchSettings.h"
#include "batch/ChooseDirectory.h"
#include "batch/ConfirmBox.h"
#include "batch/ElidingComboBox.h"
#include "common/TestSupport.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionComboBox>
#include <QTextDocument>
#include <QAbstractItemView>

namespace {

// Accepts a file dialog with the given names typed in (quoted when several).
std::function<void(QWidget*)> AcceptFiles(const QString& folder, const QStringList& names)
{
    // The returned callable receives the dialog widget and fails the test if it is not a file
    // dialog. For {"a.fb2", "b.zip"} it types "a.fb2" "b.zip", each name in quotes; a single name
    // is typed bare. trimmed() drops the trailing space.
    return [folder, names](QWidget* widget) {
        auto* dialog = qobject_cast<QFileDialog*>(widget);
        ASSERT_NE(dialog, nullptr);
        dialog->setDirectory(folder);
        QString typed;
        for (const QString& name : names)
            typed += (names.size() > 1 ? QStringLiteral("\"%1\" ").arg(name) : name);
        dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(typed.trimmed());
        static_cast<QDialog*>(dialog)->accept();
    };
}

std::function<void(QWidget*)> Reject(QStringList* shown = nullptr)
{
    // Cancels any dialog. When shown is given and the dialog is a file dialog, it first records
    // the files the dialog had preselected.
    return [shown](QWidget* widget) {
        auto* dialog = qobject_cast<QDialog*>(widget);
        ASSERT_NE(dialog, nullptr);
        if (auto* files = qobject_cast<QFileDialog*>(widget); files && shown)
            *shown = files->selectedFiles();
        dialog->reject();
    };
}

QStringList Items(const QListWidget* list)
{
    // Collects the rows' texts in row order, for comparison with the expected paths.
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->item(i)->text();
    return items;
}

using BatchCommandsTest = BatchWindowTest;

TEST_F(BatchCommandsTest, CaptionShowsTheVersion)
{
    // The caption carries the same long version text that VersionTest reads back from the
    // executable.
    EXPECT_EQ(CreateWindow().windowTitle(), QStringLiteral("Quillane Batch v.0.2.02"));
}

TEST_F(BatchCommandsTest, AtTheMinimumWidthTheLabelsStayWholeAndTheListsShrink)
{
    TfrmMain& window = CreateWindow();
    window.show();
    const auto* override = Control<QLabel>("TntLabel1");
    const auto* modes = Control<QComboBox>("cmbOverrideMode");
    window.resize(window.minimumSize());
    QCoreApplication::processEvents();
    ASSERT_EQ(window.width(), 350);
    for (const char* name : {"lblSchemeName", "TntLabel1"}) {
        const auto* label = Control<QLabel>(name);
        EXPECT_GE(label->width(), label->sizeHint().width()) << name;
    }
    // The override label's right edge lies at or left of the combo box's left edge, so the two
    // never overlap.
    EXPECT_LE(override->geometry().right(), modes->geometry().left());
    EXPECT_GT(modes->width(), 0);
    const int narrow = modes->width();
    // Wider windows give the room to the lists.
    window.resize(600, window.height());
    QCoreApplication::processEvents();
    EXPECT_GT(modes->width(), narrow);
    // Both lists grow by the same amount and so keep the same width.
    EXPECT_EQ(Control<QComboBox>("cmbScheme")->width(), modes->width());
}

// Narrowed lists shorten their text with an ellipsis instead of cutting it, show it
// whole as the tooltip, and open wide enough for every entry.
TEST_F(BatchCommandsTest, AtTheMinimumWidthTheListsShowTheirTextReadably)
{
    WriteScheme(QStringLiteral("Default"));
    WriteScheme(QStringLiteral("Large print for the evening reader"));
    TfrmMain& window = CreateWindow();
    window.show();
    window.resize(window.minimumSize());
    QCoreApplication::processEvents();
    for (const char* name : {"cmbScheme", "cmbOverrideMode"}) {
        auto* list = Control<TElidingComboBox>(name);
        ASSERT_NE(list, nullptr);
        QStyleOptionComboBox option;
        option.initFrom(list);
        // The width of the combo box's text area as the style computes it: the limit that the
        // shortened text must fit.
        const int field =
            list->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, list).width();
        for (int i = 0; i < list->count(); ++i) {
            list->setCurrentIndex(i);
            const QString text = list->currentText();
            const QString shown = list->ShownText();
            EXPECT_LE(list->fontMetrics().horizontalAdvance(shown), field) << name << " " << text.toStdString();
            // Text that is shown whole needs no tooltip.
            if (shown == text) {
                EXPECT_TRUE(list->toolTip().isEmpty()) << text.toStdString();
                continue;
            }
            EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
            // Without its ellipsis, the shown text is a prefix of the full text, so shortening
            // happens only at the end.
            EXPECT_TRUE(text.startsWith(shown.chopped(1))) << shown.toStdString();
            QTextDocument tip;
            // The tooltip may be rich text; putting it through QTextDocument compares only its
            // plain text with the entry.
            tip.setHtml(list->toolTip());
            EXPECT_EQ(tip.toPlainText(), text);
        }
        list->showPopup();
        QCoreApplication::processEvents();
        // The popup's viewport is at least as wide as the widest entry needs.
        EXPECT_GE(list->view()->viewport()->width(), list->view()->sizeHintForColumn(0)) << name;
        list->hidePopup();
    }
    // "Override" does not fit at this width: it is shortened, not cut.
    auto* modes = Control<TElidingComboBox>("cmbOverrideMode");
    // Index 1 is the "Override" entry.
    modes->setCurrentIndex(1);
    EXPECT_NE(modes->ShownText(), QStringLiteral("Override"));
}

TEST_F(BatchCommandsTest, AddFilesAppendsInDialogOrderAndRemembersTheFolder)
{
    const QString a = WriteBook(QStringLiteral("src/a.fb2"));
    const QString b = WriteFile(QStringLiteral("src/b.zip"), "zip");
    CreateWindow();
    auto* files = Control<QListWidget>("lbxFiles");
    // The dialog opens in src and accepts both names. The folder it was in is stored as
    // LastSourceDir.
    Answers.Answer(AcceptFiles(Dir() + QStringLiteral("src"), {QStringLiteral("a.fb2"), QStringLiteral("b.zip")}));
    Control<QPushButton>("btnAddFiles")->click();
    EXPECT_EQ(Items(files), (QStringList{a, b}));
    EXPECT_EQ(BatchSettings.LastSourceDir, Dir() + QStringLiteral("src"));

    // A book already listed is listed again; a cancelled dialog adds nothing.
    Answers.Answer(AcceptFiles(Dir() + QStringLiteral("src"), {QStringLiteral("a.fb2")}));
    Control<QPushButton>("btnAddFiles")->click();
    Answers.Answer(Reject());
    Control<QPushButton>("btnAddFiles")->click();
    // Duplicates are not filtered, and a rejected dialog leaves the list as it was.
    EXPECT_EQ(Items(files), (QStringList{a, b, a}));
}

TEST_F(BatchCommandsTest, RemoveAsksOnlyForSeveralEntries)
{
    CreateWindow();
    auto* files = Control<QListWidget>("lbxFiles");
    auto* remove = Control<QPushButton>("btnRemoveFiles");
    AddFiles({QStringLiteral("/a.fb2"), QStringLiteral("/b.fb2"), QStringLiteral("/c.fb2"), QStringLiteral("/d.fb2")});
    // Remove stays disabled until a row is selected.
    EXPECT_FALSE(remove->isEnabled());

    files->item(1)->setSelected(true);
    EXPECT_TRUE(remove->isEnabled());
    // A single selected row is removed without a question.
    remove->click();
    EXPECT_EQ(Items(files), (QStringList{QStringLiteral("/a.fb2"), QStringLiteral("/c.fb2"), QStringLiteral("/d.fb2")}));

    files->selectAll();
    // Answers are queued before each click, because the question box opens during the click.
    Answers.AnswerBox(QStringLiteral("Cancel"));
    remove->click();
    EXPECT_EQ(files->count(), 3);
    Answers.AnswerBox(QStringLiteral("OK"));
    remove->click();
    EXPECT_EQ(files->count(), 0);
    // Both clicks asked the same question, which names the count 3. The box offers OK, then
    // Cancel.
    EXPECT_EQ(Answers.Questions, QStringList(2, QStringLiteral("Remove selected 3 files from list?")));
    EXPECT_EQ(Answers.Buttons.front(), (QStringList{QStringLiteral("OK"), QStringLiteral("Cancel")}));
    EXPECT_FALSE(remove->isEnabled());
}

TEST_F(BatchCommandsTest, BrowseFillsTheDestinationFolder)
{
    // A non-ASCII folder name checks that the path survives the round trip through the dialog
    // unchanged.
    const QString chosen = Dir() + QStringLiteral("выбор");
    QDir().mkpath(chosen);
    CreateWindow();
    auto* browse = Control<QPushButton>("btnBrowseDestDir");
    auto* edit = Control<QLineEdit>("edtDestinationDir");
    EXPECT_FALSE(browse->isEnabled()) << "only for \"This directory:\"";
    Control<QRadioButton>("rdoUseSpecialDir")->click();
    EXPECT_TRUE(browse->isEnabled());
    EXPECT_TRUE(edit->isEnabled());

    Answers.Answer(AcceptFiles(Dir(), {QStringLiteral("выбор")}));
    browse->click();
    EXPECT_EQ(edit->text(), chosen);

    // Cancelled: the text stays, also when it names no folder.
    edit->setText(QStringLiteral("/no/such/folder"));
    Answers.Answer(Reject());
    browse->click();
    EXPECT_EQ(edit->text(), QStringLiteral("/no/such/folder"));
}

TEST(ChooseDirectoryTest, PreselectsAnExistingFolderOnly)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/inner");
    QDir().mkpath(folder);
    TModalAnswerer answers;
    QStringList shown;
    answers.Answer([&](QWidget* widget) {
        auto* dialog = qobject_cast<QFileDialog*>(widget);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Destination directory"));
        shown = dialog->selectedFiles();
        static_cast<QDialog*>(dialog)->accept();
    });
    QString directory = folder + u'/';
    // The trailing slash is dropped: the dialog preselects the folder itself, and on accept the
    // output holds the folder without the slash.
    EXPECT_TRUE(ChooseDirectory(QStringLiteral("Destination directory"), QString(), directory));
    EXPECT_EQ(shown, QStringList{folder});
    EXPECT_EQ(directory, folder);

    answers.Answer(Reject());
    directory = dir.path() + QStringLiteral("/gone");
    EXPECT_FALSE(ChooseDirectory(QStringLiteral("Destination directory"), QString(), directory));
    // After a cancel the result is false and the output is emptied, even though it held a path
    // before.
    EXPECT_TRUE(directory.isEmpty());
}

TEST(ConfirmBoxTest, DefaultButtonAndCaptions)
{
    TModalAnswerer answers;
    QString defaultCaption;
    answers.Answer([&](QWidget* widget) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->icon(), QMessageBox::Question);
        // Plain text, so "<b>x</b>" is shown literally and not as markup.
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
        defaultCaption = box->defaultButton()->text();
        box->defaultButton()->click();
    });
    // Clicking the default button returns its value. Here that is Yes, whatever the order of the
    // other four buttons.
    EXPECT_EQ(ConfirmBox(QStringLiteral("<b>x</b>"), {TConfirmButton::Yes, TConfirmButton::No, TConfirmButton::Cancel,
                                                      TConfirmButton::NoToAll, TConfirmButton::YesToAll}),
              TConfirmButton::Yes);
    // The caption keeps its "&" accelerator marker.
    EXPECT_EQ(defaultCaption, QStringLiteral("&Yes"));
}

} // namespace
