// The style editor: tabs per kind, every field to its control and back, the indent
// and line-spacing rules, the samples, and Apply, OK and Cancel.

#include "EditStyleTestSupport.h"

#include "desktop/EditStyle.h"
#include "desktop/EditStyleFontBoxes.h"
#include "desktop/EditStyleSampleView.h"
#include "desktop/EditStyleSpinEdit.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QImage>
#include <QPushButton>
#include <QTabWidget>

namespace {

class EditStyleTest : public testing::Test {
protected:
    // The recorder stands in for the scheme editor. Its `styles` list keeps each style message
    // with the style address and a copy of the style.
    TMessageRecorder schemeEditor;
    // Declared after the recorder so the recorder exists when its address is passed and outlives
    // the dialog.
    TfrmEditStyle dialog{&schemeEditor};

    template <class T>
    T* C(const char* name)
    {
        return Control<T>(dialog, name);
    }
    TRVSpinEdit* Spin(const char* name) { return C<TRVSpinEdit>(name); }
    QComboBox* List(const char* name) { return C<QComboBox>(name); }

    // Opens the dialog on style, lets user act, then presses OK; answers the result.
    bool EditWithOK(TStyleParamsItem& style, const std::function<void()>& user = {})
    {
        // An empty `user` is skipped, so a caller can just open and OK.
        return RunEditStyle(dialog, style, [&](TfrmEditStyle& d) {
            if (user)
                user();
            PressOK(d);
        });
    }
    // Opens the dialog on style and hands it to check while it is shown; then cancels.
    void WhileOpen(TStyleParamsItem style, const std::function<void()>& check)
    {
        // The style is taken by value, so a caller's style cannot change whatever the dialog does.
        RunEditStyle(dialog, style, [&](TfrmEditStyle&) { check(); });
    }
};

// A style with every setting off its default, in values the controls can hold.
TStyleParamsItem EveryFieldChanged(const QByteArray& baseFont, const QByteArray& codeFont)
{
    // Chosen values also test the shown encodings: FirstIndent -15 appears as special entry 2 with
    // amount 15, and LineSpacing 120 appears as entry 3 with 1.2. ApplyStrike false is list entry
    // 0.
    TStyleParamsItem s(TStyleKind::SectionText);
    s.BaseFontName = baseFont;
    s.BaseFontSize = 14;
    s.BaseFontBold = true;
    s.BaseFontItalic = true;
    s.Alignment = 2;
    s.Hyphenation = true;
    s.SpaceBefore = 5;
    s.SpaceAfter = 6;
    s.LineSpacing = 120;
    s.SpaceBefBlock = 7;
    s.SpaceAftBlock = 8;
    s.LeftIndent = 40;
    s.RightIndent = 9;
    s.FirstIndent = -15;
    s.KeepLines = true;
    s.KeepNext = true;
    s.PageBreak = true;
    s.SubSize = 60;
    s.SubOffset = 11;
    s.SupSize = 70;
    s.SupOffset = 12;
    s.CodeFontName = codeFont;
    s.CodeFontSize = 11;
    s.CodeFontBold = true;
    s.CodeFontItalic = true;
    s.ApplyEmphasis = false;
    s.ApplyStrong = false;
    s.ApplyStrike = false;
    return s;
}

// Two installed families other than the first in the list.
QByteArray InstalledFont(int nth)
{
    const QStringList families = QFontDatabase::families();
    // nth 0 returns the second family and nth 1 the third. With fewer families it returns an empty
    // array, which the round-trip test rejects with an assertion.
    return families.size() > nth + 1 ? families.at(nth + 1).toLatin1() : QByteArray();
}

// --- tabs -------------------------------------------------------------------------

struct TabCase {
    // For one kind, whether the text tabs (0, 1, 2 and 4) and the block tab (3) are visible, and
    // the object name of the tab that opens first.
    TStyleKind kind;
    bool text;
    bool blocks;
    const char* current;
};

class EditStyleTabs : public EditStyleTest, public testing::WithParamInterface<TabCase> {};

TEST_P(EditStyleTabs, ShowTheTabsOfTheKindAndOpenOnTheFirst)
{
    const TabCase& c = GetParam();
    // A user who left the inner tabs elsewhere last time.
    C<QTabWidget>("pgcModifiers")->setCurrentIndex(2);
    WhileOpen(TStyleParamsItem(c.kind), [&] {
        auto* tabs = C<QTabWidget>("pgcStyleParams");
        EXPECT_EQ(tabs->isTabVisible(0), c.text);
        EXPECT_EQ(tabs->isTabVisible(1), c.text);
        EXPECT_EQ(tabs->isTabVisible(2), c.text);
        EXPECT_EQ(tabs->isTabVisible(3), c.blocks);
        EXPECT_EQ(tabs->isTabVisible(4), c.text);
        // A kind without text tabs, such as Poem or Stanza, opens on the blocks tab instead of the
        // base-font tab.
        EXPECT_EQ(tabs->currentWidget()->objectName(), c.current);
        EXPECT_EQ(C<QTabWidget>("pgcModifiers")->currentIndex(), 0);
    });
}

void PrintTo(const TabCase& c, std::ostream* os)
{
    *os << StyleSectionNames[size_t(StyleIndex(c.kind))] << (c.text ? ", text tabs" : "")
        << (c.blocks ? ", block tabs" : "") << ", opens on " << c.current;
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, EditStyleTabs,
    testing::Values(TabCase{TStyleKind::BookTitle, true, true, "tshBaseFont"},
                    TabCase{TStyleKind::SectionText, true, true, "tshBaseFont"},
                    TabCase{TStyleKind::Poem, false, true, "tshBlocks"},
                    TabCase{TStyleKind::Stanza, false, true, "tshBlocks"},
                    TabCase{TStyleKind::TextAuthor, true, false, "tshBaseFont"},
                    TabCase{TStyleKind::TableHead, true, false, "tshBaseFont"},
                    TabCase{TStyleKind::TableText, true, false, "tshBaseFont"},
                    TabCase{TStyleKind::Footnote, true, true, "tshBaseFont"},
                    TabCase{TStyleKind::Header, true, false, "tshBaseFont"},
                    TabCase{TStyleKind::Footer, true, false, "tshBaseFont"}),
    [](const testing::TestParamInfo<TabCase>& info) {
        // Test names come from the section names too, one per style kind.
        return std::string(StyleSectionNames[size_t(StyleIndex(info.param.kind))]);
    });

// --- fields ----------------------------------------------------------------------

TEST_F(EditStyleTest, EveryFieldMakesTheRoundTripAndOkCopiesIntoTheStyle)
{
    // Installed families are used so the font lists can select them. Two distinct names are needed
    // so the base and code fonts cannot pass by being mixed up.
    const QByteArray base = InstalledFont(0), code = InstalledFont(1);
    ASSERT_FALSE(base.isEmpty() || code.isEmpty()) << "needs three installed font families";
    const TStyleParamsItem expected = EveryFieldChanged(base, code);

    TStyleParamsItem style = expected;
    RunEditStyle(dialog, style, [&](TfrmEditStyle& d) {
        EXPECT_EQ(C<TRVFontComboBox>("cmbBaseFontName")->currentText(), QString::fromLatin1(base));
        EXPECT_EQ(List("cmbBaseFontSize")->currentText(), "14");
        EXPECT_EQ(List("cmbAlignment")->currentIndex(), 2);
        EXPECT_EQ(List("cmbLineSpacing")->currentIndex(), 3);
        EXPECT_DOUBLE_EQ(Spin("sedLineSpacingValue")->Value(), 1.2);
        EXPECT_EQ(List("cmbSpecialIndent")->currentIndex(), 2);
        EXPECT_EQ(Spin("sedFirstLineIndent")->IntValue(), 15);
        EXPECT_EQ(Spin("sedSpaceBeforeBlk")->IntValue(), 7);
        EXPECT_EQ(Spin("sedSpaceAfterBlk")->IntValue(), 8);
        EXPECT_EQ(List("cmbApplyStrike")->currentIndex(), 0);
        PressOK(d);
    });
    // OK copies every control back, so the style must be unchanged after the round trip.
    EXPECT_TRUE(style.IsEqual(expected));

    // From the defaults to the changed style by the controls alone.
    TStyleParamsItem fromDefaults(TStyleKind::SectionText);
    ASSERT_TRUE(EditWithOK(fromDefaults, [&] {
        C<TRVFontComboBox>("cmbBaseFontName")->setCurrentText(QString::fromLatin1(base));
        List("cmbBaseFontSize")->setEditText("14");
        C<QCheckBox>("chbBaseFontBold")->setChecked(true);
        C<QCheckBox>("chbBaseFontItalic")->setChecked(true);
        List("cmbAlignment")->setCurrentIndex(2);
        C<QCheckBox>("chbHyphenate")->setChecked(true);
        Spin("sedSpaceBeforePar")->SetValue(5);
        Spin("sedSpaceAfterPar")->SetValue(6);
        // The line-spacing entry is chosen before its value is typed, because choosing entry 3
        // fills the value in.
        Choose(List("cmbLineSpacing"), 3);
        Spin("sedLineSpacingValue")->SetValue(1.2);
        Spin("sedSpaceBeforeBlk")->SetValue(7);
        Spin("sedSpaceAfterBlk")->SetValue(8);
        Spin("sedLeftIndent")->SetValue(40);
        Spin("sedRightIndent")->SetValue(9);
        Spin("sedFirstLineIndent")->SetValue(15);
        // The amount is set before Hanging is chosen, because choosing Hanging with an empty
        // amount falls back to "(None)". The left indent of 40 is already above 15, so the hanging
        // rule leaves it alone.
        Choose(List("cmbSpecialIndent"), 2);
        C<QCheckBox>("chbKeepLines")->setChecked(true);
        C<QCheckBox>("chbKeepWithNext")->setChecked(true);
        C<QCheckBox>("chbPageBreakBefore")->setChecked(true);
        Spin("sedSubSize")->SetValue(60);
        Spin("sedSubOffs")->SetValue(11);
        Spin("sedSupSize")->SetValue(70);
        Spin("sedSupOffs")->SetValue(12);
        C<TRVFontComboBox>("cmbCodeFontName")->setCurrentText(QString::fromLatin1(code));
        List("cmbCodeFontSize")->setEditText("11");
        C<QCheckBox>("chbCodeFontBold")->setChecked(true);
        C<QCheckBox>("chbCodeFontItalic")->setChecked(true);
        for (const char* list : {"cmbApplyEmphasis", "cmbApplyStrong", "cmbApplyStrike"})
            List(list)->setCurrentIndex(0);
    }));
    EXPECT_TRUE(fromDefaults.IsEqual(expected));
}

// Both Cancel and closing the window make RunEditStyle answer false and leave the caller's style
// as it was.
TEST_F(EditStyleTest, CancelAndCloseWriteNothingIntoTheStyle)
{
    const TStyleParamsItem before(TStyleKind::Verse);
    TStyleParamsItem style = before;
    EXPECT_FALSE(RunEditStyle(dialog, style, [&](TfrmEditStyle&) {
        Spin("sedSpaceBeforePar")->SetValue(30);
        C<QPushButton>("btnCancel")->click();
    }));
    EXPECT_FALSE(RunEditStyle(dialog, style, [&](TfrmEditStyle& d) {
        Spin("sedSpaceBeforePar")->SetValue(30);
        d.close();
    }));
    EXPECT_TRUE(style.IsEqual(before));
}

TEST_F(EditStyleTest, SpecialIndentAndLineSpacingOpenAsStored)
{
    struct Case {
        int firstIndent, lineSpacing;
        int special;
        const char* by;
        int spacing;
        const char* at;
        int storedFirst, storedSpacing;
    };
    // FirstIndent below 0 opens as entry 2 and above 0 as entry 1, showing its size. 0 opens as
    // entry 0 with the amount empty. LineSpacing 100, 150 and 200 choose entries 0 to 2. Other
    // values choose entry 3 and show the value divided by 100 to two places, held between 1.00 and
    // 100.00: 50 is stored as 100 and 12345 as 10000. A first indent of -500 shows 100.
    const Case cases[] = {
        {-30, 100, 2, "30", 0, "", -30, 100},
        {25, 150, 1, "25", 1, "", 25, 150},
        {0, 200, 0, "", 2, "", 0, 200},
        {0, 120, 0, "", 3, "1.20", 0, 120},
        {0, 50, 0, "", 3, "1.00", 0, 100},
        {0, 12345, 0, "", 3, "100.00", 0, 10000},
        {-500, 100, 2, "100", 0, "", -100, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.firstIndent << " " << c.lineSpacing);
        TStyleParamsItem style(TStyleKind::SectionText);
        style.FirstIndent = c.firstIndent;
        style.LineSpacing = c.lineSpacing;
        // A left indent of 200 exceeds every hanging amount in the table, so the hanging rule
        // cannot change what is stored.
        style.LeftIndent = 200;
        ASSERT_TRUE(EditWithOK(style, [&] {
            EXPECT_EQ(List("cmbSpecialIndent")->currentIndex(), c.special);
            EXPECT_EQ(Spin("sedFirstLineIndent")->text(), c.by);
            EXPECT_EQ(List("cmbLineSpacing")->currentIndex(), c.spacing);
            EXPECT_EQ(Spin("sedLineSpacingValue")->text(), c.at);
        }));
        EXPECT_EQ(style.FirstIndent, c.storedFirst);
        EXPECT_EQ(style.LineSpacing, c.storedSpacing);
    }
}

// Out-of-range values are clamped when the dialog opens. LeftIndent 1500 becomes 1000, SubSize 5
// becomes 10, SupOffset 900 becomes 500 and SpaceBefore -4 becomes 0. Alignment 7 selects no
// entry: the sample draws it left-aligned and OK stores 255.
TEST_F(EditStyleTest, ValuesOutsideTheFieldsAreBroughtIntoThem)
{
    TStyleParamsItem style(TStyleKind::SectionText);
    style.LeftIndent = 1500;
    style.SubSize = 5;
    style.SupOffset = 900;
    style.SpaceBefore = -4;
    style.Alignment = 7;
    ASSERT_TRUE(EditWithOK(style, [&] {
        EXPECT_EQ(Spin("sedLeftIndent")->IntValue(), 1000);
        EXPECT_EQ(Spin("sedSubSize")->IntValue(), 10);
        EXPECT_EQ(List("cmbAlignment")->currentIndex(), -1);
        EXPECT_EQ(dialog.ParaSampleStyle().ParaStyles[1].Alignment, rvaLeft);
    }));
    EXPECT_EQ(style.LeftIndent, 1000);
    EXPECT_EQ(style.SubSize, 10);
    EXPECT_EQ(style.SupOffset, 500);
    EXPECT_EQ(style.SpaceBefore, 0);
    EXPECT_EQ(style.Alignment, 255);
}

// Unknown names open as the list's first font, and OK stores that font's name in place of the
// unknown one.
TEST_F(EditStyleTest, FontNamesNotInstalledOpenAsTheFirstListedFont)
{
    TStyleParamsItem style(TStyleKind::SectionText);
    style.BaseFontName = "No Such Font Here";
    style.CodeFontName = "No Such Font Either";
    QString first;
    ASSERT_TRUE(EditWithOK(style, [&] {
        auto* fonts = C<TRVFontComboBox>("cmbBaseFontName");
        first = fonts->itemText(0);
        EXPECT_EQ(fonts->currentIndex(), 0);
    }));
    EXPECT_EQ(style.BaseFontName, first.toLatin1());
    EXPECT_EQ(style.CodeFontName, first.toLatin1());
}

TEST_F(EditStyleTest, FontNamesAreFoundRegardlessOfLetterCase)
{
    const QByteArray font = InstalledFont(0);
    TStyleParamsItem style(TStyleKind::SectionText);
    style.BaseFontName = font.toUpper();
    ASSERT_TRUE(EditWithOK(style));
    // The lookup ignores letter case, and OK stores the name as the list spells it.
    EXPECT_EQ(style.BaseFontName, font);
}

TEST_F(EditStyleTest, FontNamesTheSystemMapsOntoAnInstalledFontAreKept)
{
    // Arial is drawn with an installed metric-compatible family on a system without
    // it; with Arial itself installed it is listed anyway.
    if (C<TRVFontComboBox>("cmbBaseFontName")->IndexOfFont("Arial") < 0 ||
        C<TRVFontComboBox>("cmbCodeFontName")->IndexOfFont("Courier New") < 0)
        GTEST_SKIP() << "Arial or Courier New is neither installed nor mapped onto an installed family";
    // A default style must come back from OK unchanged, keeping the names Arial and Courier New.
    TStyleParamsItem style(TStyleKind::SectionText);
    ASSERT_TRUE(EditWithOK(style));
    EXPECT_EQ(style.BaseFontName, "Arial");
    EXPECT_TRUE(style.IsEqual(TStyleParamsItem(TStyleKind::SectionText)));
}

TEST_F(EditStyleTest, HiddenFieldsOfAPoemAreWrittenBackAsShown)
{
    // A Poem has hidden text tabs, yet OK writes back every control. A RightIndent of 2000 is
    // therefore stored as the 1000 its control can hold.
    TStyleParamsItem style = EveryFieldChanged(InstalledFont(0), InstalledFont(1));
    style.Kind = TStyleKind::Poem;
    style.RightIndent = 2000;
    const TStyleParamsItem before = style;
    ASSERT_TRUE(EditWithOK(style, [&] { Spin("sedSpaceAfterBlk")->SetValue(20); }));
    TStyleParamsItem expected = before;
    expected.RightIndent = 1000;
    expected.SpaceAftBlock = 20;
    EXPECT_TRUE(style.IsEqual(expected));
}

TEST_F(EditStyleTest, SizeTextsAreHeldToOneToAHundredAndEmptyStoresTwenty)
{
    struct Case {
        const char* typed;
        const char* shown;
        int sample;
        int stored;
    };
    // A typed size is corrected to the range 1 to 100 when the field is left. Leaving it empty
    // shows nothing, draws the sample at 10 and stores 20.
    for (const Case& c : {Case{"0", "1", 1, 1}, Case{"250", "100", 100, 100}, Case{"", "", 10, 20},
                          Case{"36", "36", 36, 36}}) {
        SCOPED_TRACE(c.typed);
        TStyleParamsItem style(TStyleKind::SectionText);
        ASSERT_TRUE(EditWithOK(style, [&] {
            auto* base = C<TRVFontSizeComboBox>("cmbBaseFontSize");
            auto* code = C<TRVFontSizeComboBox>("cmbCodeFontSize");
            base->setEditText(c.typed);
            // Exit is emitted by hand because the correction runs only when the field is left.
            emit base->Exit();
            code->setEditText(c.typed);
            emit code->Exit();
            EXPECT_EQ(base->currentText(), c.shown);
            EXPECT_EQ(code->currentText(), c.shown);
            // Text style 0 is the base-font sample and 4 is the code-font sample.
            EXPECT_EQ(dialog.FontSampleStyle().TextStyles[0].Size, c.sample);
            EXPECT_EQ(dialog.FontSampleStyle().TextStyles[4].Size, c.sample);
        }));
        EXPECT_EQ(style.BaseFontSize, c.stored);
        EXPECT_EQ(style.CodeFontSize, c.stored);
    }
}

// --- indent and line-spacing rules ---------------------------------------------------

TEST_F(EditStyleTest, HangingIndentKeepsTheLeftIndentAtLeastTheHangingAmount)
{
    // The left indent must stay at least equal to the hanging amount, whichever of the two fields
    // changes.
    TStyleParamsItem style(TStyleKind::SectionText);
    WhileOpen(style, [&] {
        auto* special = List("cmbSpecialIndent");
        auto* left = Spin("sedLeftIndent");
        auto* by = Spin("sedFirstLineIndent");

        // Hanging with an empty amount falls back to "(None)" showing 0; chosen again it stays.
        Choose(special, 2);
        // The amount was empty, so Hanging falls back to "(None)" and the amount shows "0". The
        // second time the amount is "0" rather than empty, so Hanging stays.
        EXPECT_EQ(special->currentIndex(), 0);
        EXPECT_EQ(by->text(), "0");
        Choose(special, 2);
        EXPECT_EQ(special->currentIndex(), 2);

        // Hanging 20 over a left indent of 10 raises the left indent at once.
        Choose(special, 1);
        by->SetValue(20);
        // With entry 1 chosen, the amount of 20 may exceed the left indent of 10. Switching to
        // Hanging raises the left indent to 20.
        left->SetValue(10);
        Choose(special, 2);
        EXPECT_EQ(left->IntValue(), 20);

        // Stepping the left indent down below the amount takes the amount along.
        left->SetValue(30);
        EXPECT_EQ(by->IntValue(), 20);
        // Fifteen steps go from 30 down to 15. From 19 downwards, each step also pulls the amount
        // down to the new left indent.
        for (int i = 0; i < 15; ++i) {
            left->stepDown();
            if (left->IntValue() == 19) {
                EXPECT_EQ(by->IntValue(), 19);
            }
        }
        EXPECT_EQ(left->IntValue(), 15);
        EXPECT_EQ(by->IntValue(), 15);

        // Raising the amount raises the left indent.
        by->SetValue(40);
        EXPECT_EQ(left->IntValue(), 40);

        // Every change of the text counts: typing 15 over 30 passes through 1.
        by->SetValue(20);
        // Typing "15" over "30" passes through "1", which pulls the amount down to 1, and the
        // later "15" does not raise it again. The sample halves values, so -1 gives 0.
        left->SetValue(30);
        TypeOver(left, "15");
        EXPECT_EQ(left->IntValue(), 15);
        EXPECT_EQ(by->IntValue(), 1);
        EXPECT_EQ(dialog.ParaSampleStyle().ParaStyles[1].FirstIndent, 0) << "half of -1, toward zero";
    });
}

TEST_F(EditStyleTest, TypingTheFirstLineAmountChoosesTheSpecialIndent)
{
    TStyleParamsItem style(TStyleKind::SectionText);
    WhileOpen(style, [&] {
        auto* special = List("cmbSpecialIndent");
        auto* by = Spin("sedFirstLineIndent");
        // Typing a nonzero amount chooses entry 1. Emptying it or typing 0 chooses entry 0, and a
        // typed "0" remains visible.
        TypeOver(by, "12");
        EXPECT_EQ(special->currentIndex(), 1);
        TypeOver(by, "");
        EXPECT_EQ(special->currentIndex(), 0);
        TypeOver(by, "7");
        TypeOver(by, "0");
        EXPECT_EQ(special->currentIndex(), 0);
        EXPECT_EQ(by->text(), "0");

        // "(None)" chosen by the user empties the amount.
        TypeOver(by, "9");
        // Choosing "(None)" by hand empties the amount, unlike typing 0.
        Choose(special, 0);
        EXPECT_TRUE(by->Indeterminate());
    });
}

TEST_F(EditStyleTest, LineSpacingChoiceFillsOrEmptiesTheValue)
{
    TStyleParamsItem style(TStyleKind::SectionText);
    ASSERT_TRUE(EditWithOK(style, [&] {
        auto* spacing = List("cmbLineSpacing");
        auto* at = Spin("sedLineSpacingValue");
        // The default LineSpacing of 100 opens as entry 0 with the value empty.
        EXPECT_TRUE(at->Indeterminate());
        Choose(spacing, 3);
        // Entry 3 fills in 3.0, shown to two places in the current locale, and the sample's
        // LineSpacing is that value times 100.
        EXPECT_DOUBLE_EQ(at->Value(), 3.0);
        EXPECT_EQ(at->text(), QLocale().toString(3.0, 'f', 2));
        EXPECT_EQ(dialog.ParaSampleStyle().ParaStyles[1].LineSpacing, 300);
        at->stepUp();
        EXPECT_DOUBLE_EQ(at->Value(), 3.5);
        Choose(spacing, 0);
        EXPECT_TRUE(at->Indeterminate());
        Choose(spacing, 3);
        // 1.257 is stored as 126, that is the value times 100 and rounded.
        TypeOver(at, "1.257");
    }));
    EXPECT_EQ(style.LineSpacing, 126);
}

// --- samples ---------------------------------------------------------------------

TEST_F(EditStyleTest, SamplesFollowTheControls)
{
    // The samples are built from the controls while the dialog is open. Fonts: text style 0 is the
    // base font at 20. Subscript is 50% of 20, which is 10, shifted -30. Superscript is 75%, which
    // is 15, shifted +40. Code is 18. Paragraphs: the main sample halves each setting, so 9
    // becomes 4, 11 becomes 5, 21 becomes 10, 6 becomes 3 and 13 becomes 6. Block spacing of 15
    // and 17 goes halved to the paragraphs before and after, giving 7 and 8.
    TStyleParamsItem style(TStyleKind::SectionText);
    style.BaseFontSize = 20;
    style.SubSize = 50;
    style.SubOffset = 30;
    style.SupSize = 75;
    style.SupOffset = 40;
    style.SpaceBefore = 9;
    style.SpaceAfter = 11;
    style.LeftIndent = 21;
    style.RightIndent = 6;
    style.FirstIndent = 13;
    style.Alignment = 3;
    style.SpaceBefBlock = 15;
    style.SpaceAftBlock = 17;
    style.BaseFontBold = true;
    WhileOpen(style, [&] {
        const TRVStyle& fonts = dialog.FontSampleStyle();
        EXPECT_EQ(fonts.TextStyles[0].Size, 20);
        EXPECT_EQ(fonts.TextStyles[0].Style & fsBold, unsigned(fsBold));
        EXPECT_EQ(fonts.TextStyles[2].Size, 10);
        EXPECT_EQ(fonts.TextStyles[2].VShift, -30);
        EXPECT_EQ(fonts.TextStyles[3].Size, 15);
        EXPECT_EQ(fonts.TextStyles[3].VShift, 40);
        EXPECT_EQ(fonts.TextStyles[4].Size, 18);

        const TRVStyle& paras = dialog.ParaSampleStyle();
        const TParaInfo& main = paras.ParaStyles[1];
        EXPECT_EQ(main.Alignment, rvaJustify);
        EXPECT_EQ(main.SpaceBefore, 4);
        EXPECT_EQ(main.SpaceAfter, 5);
        EXPECT_EQ(main.LeftIndent, 10);
        EXPECT_EQ(main.RightIndent, 3);
        EXPECT_EQ(main.FirstIndent, 6);
        EXPECT_EQ(paras.ParaStyles[0].SpaceAfter, 7);
        EXPECT_EQ(paras.ParaStyles[2].SpaceBefore, 8);

        // The sample is not clamped: 200% of 20 gives 40. A block space of 3 halves to 1.
        Spin("sedSubSize")->SetValue(200);
        EXPECT_EQ(fonts.TextStyles[2].Size, 40);
        C<QCheckBox>("chbCodeFontItalic")->setChecked(true);
        EXPECT_EQ(fonts.TextStyles[4].Style & fsItalic, unsigned(fsItalic));
        Spin("sedSpaceAfterBlk")->SetValue(3);
        EXPECT_EQ(paras.ParaStyles[2].SpaceBefore, 1);
    });
}

TEST_F(EditStyleTest, FontSamplesDrawTheirBaselineAcrossTheView)
{
    TStyleParamsItem style(TStyleKind::SectionText);
    WhileOpen(style, [&] {
        auto* sample = C<TRVSampleView>("rvwFontSample");
        const QImage image = sample->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // A silver pixel at both the left and right edges marks the baseline. Exactly one row must
        // have them.
        const QRgb silver = qRgb(192, 192, 192);
        int rows = 0;
        for (int y = 0; y < image.height(); ++y) {
            if (image.pixel(0, y) == silver && image.pixel(image.width() - 1, y) == silver)
                ++rows;
        }
        EXPECT_EQ(rows, 1);
        // Something dark is drawn: the sample text.
        bool dark = false;
        for (int y = 0; y < image.height() && !dark; ++y)
            for (int x = 0; x < image.width() && !dark; ++x)
                dark = qGray(image.pixel(x, y)) < 64;
        EXPECT_TRUE(dark);
    });
}

// --- Apply -----------------------------------------------------------------------

TEST_F(EditStyleTest, ApplyPostsTheWorkingCopyAndKeepsTheDialogOpen)
{
    // Apply posts the dialog's working copy, with its address and the style kind, and leaves the
    // dialog open. Cancel afterwards still leaves the caller's style untouched.
    TStyleParamsItem style(TStyleKind::Epigraph);
    const TStyleParamsItem before = style;
    bool stillOpen = false;
    EXPECT_FALSE(RunEditStyle(dialog, style, [&](TfrmEditStyle& d) {
        Spin("sedRightIndent")->SetValue(33);
        C<QPushButton>("btnApply")->click();
        DeliverPosted();
        stillOpen = d.isVisible();
        C<QPushButton>("btnCancel")->click();
    }));
    EXPECT_TRUE(stillOpen);
    ASSERT_EQ(schemeEditor.styles.size(), 1u);
    EXPECT_EQ(schemeEditor.styles[0].address, &dialog.Style());
    EXPECT_EQ(schemeEditor.styles[0].style.RightIndent, 33);
    EXPECT_EQ(schemeEditor.styles[0].style.Kind, TStyleKind::Epigraph);
    EXPECT_TRUE(style.IsEqual(before));
}

// --- the spin field ----------------------------------------------------------------

TEST(RVSpinEditTest, ReadsWhatIsWrittenAndCorrectsOnlyWhenLeft)
{
    // SetValue clamps and rounds at once: 5 becomes 10 and 12.6 becomes 13. An empty field reads
    // as the minimum.
    TRVSpinEdit spin;
    spin.SetRange(10, 500);
    spin.SetValue(5);
    EXPECT_EQ(spin.text(), "10");
    spin.SetValue(12.6);
    EXPECT_EQ(spin.text(), "13");
    spin.SetIndeterminate(true);
    EXPECT_TRUE(spin.Indeterminate());
    EXPECT_EQ(spin.Value(), 10) << "empty reads as the minimum";
    spin.SetIndeterminate(false);
    EXPECT_EQ(spin.text(), "10");

    TypeOver(&spin, "900");
    // A typed value is clamped only when the field loses focus, so 900 reads as 900 until then and
    // becomes 500 afterwards.
    EXPECT_EQ(spin.Value(), 900) << "held until the field is left";
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(&spin, &out);
    EXPECT_EQ(spin.text(), "500");
    TypeOver(&spin, "");
    QApplication::sendEvent(&spin, &out);
    EXPECT_TRUE(spin.Indeterminate()) << "an empty field stays empty";

    TypeOver(&spin, "4x-");
    // Only digits are accepted, so "4x-" leaves "4".
    EXPECT_EQ(spin.text(), "4") << "only digits are typed";

    int changes = 0;
    QObject::connect(&spin, &TRVSpinEdit::Change, [&] { ++changes; });
    spin.SetValue(20);
    spin.SetValue(20);
    spin.stepBy(2);
    EXPECT_EQ(spin.IntValue(), 22);
    // Change fires only when the value changes. Setting 20 twice counts once, and stepBy(2) counts
    // once more, for a total of 2.
    EXPECT_EQ(changes, 2);
}

} // namespace
