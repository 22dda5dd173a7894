// The page-number dialog: its prompt, the key filter and the result of Execute.

#include "DesktopTestSupport.h"
#include "desktop/PageNumForm.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Sends a single key press, with no release, straight to the edit, so whatever handles the edit's
// keys sees exactly this key, text and modifiers.
void Press(QLineEdit* edit, int key, const QString& text, Qt::KeyboardModifiers modifiers = {})
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(edit, &press);
}

// Types the characters as keys; "\b" is Backspace.
void Type(QLineEdit* edit, const QString& keys)
{
    // Each character becomes a Qt key code: a digit becomes Key_0 plus its value, and a letter
    // becomes Key_A plus its offset from 'A' after upper-casing. So "x" is sent as Key_X with the
    // text "x".
    for (const QChar c : keys) {
        if (c == QLatin1Char('\b'))
            Press(edit, Qt::Key_Backspace, QStringLiteral("\b"));
        else if (c.isDigit())
            Press(edit, Qt::Key_0 + c.digitValue(), QString(c));
        else
            Press(edit, Qt::Key_A + (c.toUpper().unicode() - 'A'), QString(c));
    }
}

// One typing case: the maximum given to Execute, the characters typed in order, and the text the
// edit must hold afterwards.
struct TypingCase {
    int maximum;
    const char* keys;
    const char* text;
};

class PageNumTyping : public testing::TestWithParam<TypingCase> {};

// Each case types its keys while Execute shows the dialog, then clicks Cancel. Execute must return
// false and leave page at the sentinel -7, so only the edit's text shows what the key handling
// kept.
TEST_P(PageNumTyping, OnlyDigitsThatKeepTheNumberWithinTheMaximum)
{
    const TypingCase& c = GetParam();
    TfrmPageNum dialog;
    WhenModal([&] {
        Type(dialog.edtPageNum, QString::fromLatin1(c.keys));
        dialog.btnCancel->click();
    });
    int page = -7;
    EXPECT_FALSE(dialog.Execute(page, c.maximum));
    EXPECT_EQ(page, -7);
    EXPECT_EQ(dialog.edtPageNum->text(), QString::fromLatin1(c.text));
}

// Lets gtest name a failing parameter readably, for example: maximum 250, typed "261" -> "26".
void PrintTo(const TypingCase& c, std::ostream* os)
{
    *os << "maximum " << c.maximum << ", typed \"" << c.keys << "\" -> \"" << c.text << '"';
}

// Worked cases with maximum 250. Typing "261" stops at "26" because 261 exceeds 250. "2500" keeps
// "250". "026" is kept, so a leading zero is allowed. "2x5" drops the letter. "25\b9" backspaces
// to "2", then gives "29". With maximum 9, "19" keeps only "1", and a lone "0" passes the key
// filter.
INSTANTIATE_TEST_SUITE_P(Cases, PageNumTyping,
                         testing::Values(TypingCase{250, "250", "250"}, TypingCase{250, "026", "026"},
                                         TypingCase{250, "261", "26"}, TypingCase{250, "305", "30"},
                                         TypingCase{250, "2500", "250"}, TypingCase{250, "2x5", "25"},
                                         TypingCase{250, "25\b9", "29"}, TypingCase{9, "19", "1"},
                                         TypingCase{9, "0", "0"}));

// The prompt shows the range 1..maximum. The length limit is 3, the digit count of 250.
TEST(PageNumForm, PromptLengthAndReplacedSelection)
{
    TfrmPageNum dialog;
    WhenModal([&] {
        EXPECT_EQ(dialog.lblPageNum->text(), QStringLiteral("Enter page (1..250):"));
        EXPECT_EQ(dialog.MaxLength(), 3);
        Type(dialog.edtPageNum, QStringLiteral("99"));
        // A selected digit is replaced: "99" with its first digit selected and 3 typed
        // would be 39; with 2 typed over both, 2.
        dialog.edtPageNum->setSelection(0, 1);
        Type(dialog.edtPageNum, QStringLiteral("3"));
        EXPECT_EQ(dialog.edtPageNum->text(), QStringLiteral("39"));
        // Typing over a whole selection must judge the text that would result, not the old text
        // plus the key. "992" would exceed 250, but the result "2" is accepted.
        dialog.edtPageNum->selectAll();
        Type(dialog.edtPageNum, QStringLiteral("2"));
        EXPECT_EQ(dialog.edtPageNum->text(), QStringLiteral("2"));
        dialog.btnOK->click();
    });
    int page = 0;
    // OK closes the dialog with "2" in the edit, so Execute returns true and writes 2 to page.
    EXPECT_TRUE(dialog.Execute(page, 250));
    EXPECT_EQ(page, 2);
}

TEST(PageNumForm, ControlCharactersAreDropped)
{
    // The clipboard holds digits so that a paste would show: had Ctrl+V gone through after "3",
    // the text would read "312" instead of "3".
    QApplication::clipboard()->setText(QStringLiteral("12"));
    TfrmPageNum dialog;
    WhenModal([&] {
        Type(dialog.edtPageNum, QStringLiteral("3"));
        // The key event carries a control character as its text. Like the space and minus that
        // follow, it must leave the edit unchanged.
        Press(dialog.edtPageNum, Qt::Key_V, QStringLiteral("\x16"), Qt::ControlModifier);
        Press(dialog.edtPageNum, Qt::Key_Space, QStringLiteral(" "));
        Press(dialog.edtPageNum, Qt::Key_Minus, QStringLiteral("-"));
        dialog.btnOK->click();
    });
    int page = 0;
    EXPECT_TRUE(dialog.Execute(page, 250));
    EXPECT_EQ(dialog.edtPageNum->text(), QStringLiteral("3"));
    EXPECT_EQ(page, 3);
}

// Execute reads whatever text the edit holds when the dialog closes. Empty or non-numeric text,
// Cancel, or a value above the maximum all return false with page still 0. "0" is accepted even
// though the prompt starts at 1.
TEST(PageNumForm, ExecuteAcceptsOnlyANumberNotAboveTheMaximum)
{
    TfrmPageNum dialog;
    const struct {
        const char* text; // left in the edit (as after an earlier use or a paste)
        bool ok;          // OK or Cancel
        int maximum;
        bool result;
        int page;
    } cases[] = {
        {"", true, 10, false, 0},      {"abc", true, 10, false, 0}, {"7", true, 10, true, 7},
        {"0", true, 10, true, 0},      {"7", false, 10, false, 0},  {"300", true, 250, false, 0},
        {"250", true, 250, true, 250}, {"250", true, 9, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // setText goes around the key filter, so "abc" and "300" reach Execute as they would after
        // a paste.
        dialog.edtPageNum->setText(QString::fromLatin1(c.text));
        WhenModal([&] { (c.ok ? dialog.btnOK : dialog.btnCancel)->click(); });
        int page = 0;
        EXPECT_EQ(dialog.Execute(page, c.maximum), c.result);
        EXPECT_EQ(page, c.page);
        // The text stays for the next use.
        EXPECT_EQ(dialog.edtPageNum->text(), QString::fromLatin1(c.text));
    }
}

TEST(PageNumForm, EnterEscapeAndTabAreTheDialogsOwnKeys)
{
    TfrmPageNum dialog;
    // Enter presses the default OK, keypad Enter too; Escape cancels.
    const struct {
        const char* name;
        Qt::Key key;
        bool result;
    } cases[] = {{"Return", Qt::Key_Return, true}, {"Enter", Qt::Key_Enter, true}, {"Escape", Qt::Key_Escape, false}};
    // Each round clears the edit, types "12" through QTest, which passes the same key filter, then
    // clicks one key. Return and Enter must give true and page 12, and Escape false and page 0.
    // The "12" stays in every case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dialog.edtPageNum->clear();
        WhenModal([&] {
            QTest::keyClicks(dialog.edtPageNum, QStringLiteral("12"));
            QTest::keyClick(dialog.edtPageNum, c.key);
            // Still open: the key did not reach the dialog.
            if (dialog.isVisible())
                dialog.done(QDialog::Rejected);
        });
        int page = 0;
        EXPECT_EQ(dialog.Execute(page, 250), c.result);
        EXPECT_EQ(page, c.result ? 12 : 0);
        EXPECT_EQ(dialog.edtPageNum->text(), QStringLiteral("12"));
    }

    // Tab leaves the edit for the buttons, Shift+Tab comes back.
    WhenModal([&] {
        // The dialog is activated and the edit focused first, so QApplication::focusWidget reports
        // focus inside this dialog. Tab from the edit must then land on OK.
        dialog.activateWindow();
        dialog.edtPageNum->setFocus();
        QTest::keyClick(dialog.edtPageNum, Qt::Key_Tab);
        EXPECT_NE(QApplication::focusWidget(), dialog.edtPageNum);
        EXPECT_EQ(QApplication::focusWidget(), dialog.btnOK);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(QApplication::focusWidget(), dialog.edtPageNum);
        dialog.done(QDialog::Rejected);
    });
    int page = 0;
    // The lambda ends with done(Rejected), so Execute reports false.
    EXPECT_FALSE(dialog.Execute(page, 250));
}

} // namespace
