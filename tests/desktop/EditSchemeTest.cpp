// The scheme editor: every field to its control and back, the enabling rules, the
// style summary, and the messages posted to the main window for Apply, OK, Cancel
// and for the style editor's Apply.

#include "EditStyleTestSupport.h"

#include "desktop/EditScheme.h"
#include "desktop/EditStyle.h"
#include "desktop/EditStyleSpinEdit.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include <functional>

namespace {

// Fixture for the scheme editor. The recorder `main` stands in for the main window. Its `schemes`
// list keeps each message it receives, with the code, the scheme address and a copy of the scheme.
// The editor is given main's address as its target.
class EditSchemeTest : public testing::Test {
protected:
    TMessageRecorder main;
    // Members are built in declaration order, so `main` exists before the editor that receives its
    // address, and it is destroyed after that editor.
    TfrmEditScheme editor{&main};

    template <class T>
    T* C(const char* name)
    {
        // Looks up a child of the scheme editor by object name and type through the shared Control
        // helper.
        return Control<T>(editor, name);
    }
    QString Text(const char* label) { return C<QLabel>(label)->text(); }
    void Click(const char* button)
    {
        // The editor posts its messages rather than sending them, so a click alone leaves
        // `main.schemes` unchanged. DeliverPosted flushes the queue before the test looks at the
        // recorder.
        C<QPushButton>(button)->click();
        DeliverPosted();
    }
    void SelectStyle(TStyleKind kind)
    {
        // The list entry comes from StyleIndex, so the test names a style kind and does not depend
        // on the list order.
        Choose(C<QComboBox>("cmbStyleName"), StyleIndex(kind));
    }
    // "Edit Style" on the selected style, with user acting in the style editor.
    void EditStyleWith(const std::function<void(TfrmEditStyle&)>& user)
    {
        // The click on Edit Style does not return while the style editor is open. The user's
        // actions are therefore queued on a zero timer, so they run inside that dialog's own event
        // loop. Any dialog the user leaves open is rejected, so the click can return.
        TfrmEditStyle& dialog = editor.StyleEditor();
        // The dialog is captured by reference and the function by value. The dialog belongs to the
        // scheme editor and outlives the timer.
        QTimer::singleShot(0, &dialog, [&dialog, user] {
            user(dialog);
            if (dialog.isVisible())
                dialog.reject();
        });
        C<QPushButton>("btnEditStyle")->click();
        // Flushes anything posted while the style editor was closing, such as a scheme message
        // from its OK.
        DeliverPosted();
    }
    // The style editor's Apply, with its message and the scheme editor's answer delivered.
    static void ApplyInStyleEditor(TfrmEditStyle& dialog)
    {
        Control<QPushButton>(dialog, "btnApply")->click();
        // The first round delivers the style editor's message to the scheme editor. That answer is
        // posted again, so a second round is needed before it reaches `main`.
        DeliverPosted();
        DeliverPosted();
    }
};

// --- every field: scheme to control and control to scheme --------------------------

struct FieldCase {
    const char* control;
    // Uses the encoding ReadControl returns, so values compare directly. A list shows its entry
    // index, not the stored value: BookColors 2 shows entry 1.
    QVariant shown; // check state (0/1), list entry, spin value or text
    // Changes exactly one setting of a default scheme. The test checks that it really differs from
    // the defaults.
    std::function<void(TBookScheme&)> set;
};

// Maps the control's type to a QVariant in the same encoding as FieldCase::shown: a checkbox to 0
// or 1, a list to its index, a spin edit to its integer, and anything else is read as a line
// edit's text.
QVariant ReadControl(QWidget* w)
{
    if (auto* check = qobject_cast<QCheckBox*>(w))
        return int(check->isChecked());
    if (auto* list = qobject_cast<QComboBox*>(w))
        return list->currentIndex();
    if (auto* spin = qobject_cast<TRVSpinEdit*>(w))
        return spin->IntValue();
    return qobject_cast<QLineEdit*>(w)->text();
}

// The inverse of ReadControl: it writes a FieldCase::shown value into the control the way a user
// would set it.
void WriteControl(QWidget* w, const QVariant& value)
{
    if (auto* check = qobject_cast<QCheckBox*>(w))
        check->setChecked(value.toInt() != 0);
    else if (auto* list = qobject_cast<QComboBox*>(w))
        list->setCurrentIndex(value.toInt());
    else if (auto* spin = qobject_cast<TRVSpinEdit*>(w))
        spin->SetValue(value.toInt());
    else
        qobject_cast<QLineEdit*>(w)->setText(value.toString());
}

// One entry per scheme field. Each boolean case is set to the opposite of its default; for
// example, RotateCover defaults to true, so its case unchecks the box.
const FieldCase kFieldCases[] = {
    {"sedPageWidth", 640, [](TBookScheme& s) { s.PageWidth = 640; }},
    {"sedPageHeight", 480, [](TBookScheme& s) { s.PageHeight = 480; }},
    {"cmbPageRotate", 2, [](TBookScheme& s) { s.PageRotate = 2; }},
    {"chbRotateCover", 0, [](TBookScheme& s) { s.RotateCover = false; }},
    {"sedMarginLeft", 3, [](TBookScheme& s) { s.MarginLeft = 3; }},
    {"sedMarginRight", 4, [](TBookScheme& s) { s.MarginRight = 4; }},
    {"sedMarginTop", 5, [](TBookScheme& s) { s.MarginTop = 5; }},
    {"sedMarginBottom", 6, [](TBookScheme& s) { s.MarginBottom = 6; }},
    {"cmbBookColors", 1, [](TBookScheme& s) { s.BookColors = 2; }},
    {"cmbTOCLevels", 1, [](TBookScheme& s) { s.TOCLevels = 1; }},
    {"cmbCoverPage", 1, [](TBookScheme& s) { s.CoverPage = 1; }},
    {"chbEnlargeCover", 0, [](TBookScheme& s) { s.EnlargeCover = false; }},
    {"chbCopyHRefLink", 0, [](TBookScheme& s) { s.CopyHRefLink = false; }},
    {"chbEnlargeImages", 0, [](TBookScheme& s) { s.EnlargeImages = false; }},
    {"chbShowHeader", 0, [](TBookScheme& s) { s.ShowHeader = false; }},
    {"chbHeadDiffEven", 0, [](TBookScheme& s) { s.HeaderDiffEvenPages = false; }},
    {"edtHeaderOddL", "hol", [](TBookScheme& s) { s.HeaderLeftOddText = "hol"; }},
    {"edtHeaderEvenL", "hel", [](TBookScheme& s) { s.HeaderLeftEvenText = "hel"; }},
    {"edtHeaderOddR", "hor", [](TBookScheme& s) { s.HeaderRightOddText = "hor"; }},
    {"edtHeaderEvenR", "her", [](TBookScheme& s) { s.HeaderRightEvenText = "her"; }},
    {"sedHeaderLine", 3, [](TBookScheme& s) { s.HeaderLineSize = 3; }},
    {"chbHeaderOnFirstPage", 1, [](TBookScheme& s) { s.HeaderOnFirstPage = true; }},
    {"chbShowFooter", 1, [](TBookScheme& s) { s.ShowFooter = true; }},
    {"chbFootDiffEven", 1, [](TBookScheme& s) { s.FooterDiffEvenPages = true; }},
    {"edtFooterOddL", "fol", [](TBookScheme& s) { s.FooterLeftOddText = "fol"; }},
    {"edtFooterEvenL", "fel", [](TBookScheme& s) { s.FooterLeftEvenText = "fel"; }},
    {"edtFooterOddR", "for", [](TBookScheme& s) { s.FooterRightOddText = "for"; }},
    {"edtFooterEvenR", "fer", [](TBookScheme& s) { s.FooterRightEvenText = "fer"; }},
    {"sedFooterLine", 2, [](TBookScheme& s) { s.FooterLineSize = 2; }},
    {"chbFooterOnFirstPage", 1, [](TBookScheme& s) { s.FooterOnFirstPage = true; }},
};

// Parameterised over kFieldCases, so each field is reported as its own test.
class EditSchemeField : public EditSchemeTest, public testing::WithParamInterface<FieldCase> {};

TEST_P(EditSchemeField, SchemeToControlAndControlToScheme)
{
    const FieldCase& c = GetParam();
    TBookScheme changed;
    c.set(changed);
    // A case that left the defaults unchanged would pass both directions without testing anything.
    ASSERT_FALSE(changed.IsEqual(TBookScheme())) << "the case must change a setting";

    editor.EditScheme(changed);
    // Scheme to control: the changed field must appear in its control in the FieldCase encoding.
    EXPECT_EQ(ReadControl(C<QWidget>(c.control)), c.shown);

    // From the defaults, the one control changed: Apply hands over exactly that field.
    editor.EditScheme(TBookScheme());
    // Control to scheme: every other control still holds its default. IsEqual against `changed`
    // therefore also proves that no other field was altered on the way back.
    WriteControl(C<QWidget>(c.control), c.shown);
    Click("btnApply");
    ASSERT_EQ(main.schemes.size(), 1u);
    EXPECT_TRUE(main.schemes[0].scheme.IsEqual(changed));
}

// Found by googletest through argument lookup, so a failing case prints its control and value
// instead of raw bytes.
void PrintTo(const FieldCase& c, std::ostream* os)
{
    *os << c.control << " shows " << c.shown.toString().toStdString();
}

// The control names are unique, so each one serves as the test's name suffix.
INSTANTIATE_TEST_SUITE_P(AllFields, EditSchemeField, testing::ValuesIn(kFieldCases),
                         [](const testing::TestParamInfo<FieldCase>& info) { return std::string(info.param.control); });

// --- enabling rules --------------------------------------------------------------

TEST_F(EditSchemeTest, PageSizePresetFollowsTheSizeAndLocksTheFields)
{
    // One size case: the width and height stored, the page-size entry expected, and whether both
    // size fields are editable.
    struct Case {
        int width, height, entry;
        bool enabled;
    };
    // Only 600x800 (entry 0) and 800x600 (entry 1) lock the size fields. Any other size, including
    // the square 600x600, opens as entry 2 with the fields unlocked.
    for (const Case& c : {Case{600, 800, 0, false}, Case{800, 600, 1, false}, Case{640, 480, 2, true},
                          Case{600, 600, 2, true}}) {
        TBookScheme s;
        s.PageWidth = c.width;
        s.PageHeight = c.height;
        editor.EditScheme(s);
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        EXPECT_EQ(C<QComboBox>("cmbPageSize")->currentIndex(), c.entry);
        EXPECT_EQ(C<TRVSpinEdit>("sedPageWidth")->isEnabled(), c.enabled);
        EXPECT_EQ(C<TRVSpinEdit>("sedPageHeight")->isEnabled(), c.enabled);
    }

    // Landscape sets the size and locks it; Custom unlocks and keeps it.
    Choose(C<QComboBox>("cmbPageSize"), 1);
    // Choosing entry 1 writes 800 x 600 into the size fields.
    EXPECT_EQ(C<TRVSpinEdit>("sedPageWidth")->IntValue(), 800);
    EXPECT_EQ(C<TRVSpinEdit>("sedPageHeight")->IntValue(), 600);
    EXPECT_FALSE(C<TRVSpinEdit>("sedPageWidth")->isEnabled());
    Choose(C<QComboBox>("cmbPageSize"), 2);
    EXPECT_TRUE(C<TRVSpinEdit>("sedPageWidth")->isEnabled());
    // Going back to entry 2 keeps the values the preset wrote.
    EXPECT_EQ(C<TRVSpinEdit>("sedPageWidth")->IntValue(), 800);

    // A custom size set to 600 x 800 opens next time as the portrait preset.
    C<TRVSpinEdit>("sedPageWidth")->SetValue(600);
    // The preset is worked out from the stored size when the editor opens, not from the entry
    // chosen last. A hand-typed 600 x 800 therefore opens as entry 0.
    C<TRVSpinEdit>("sedPageHeight")->SetValue(800);
    Click("btnApply");
    editor.EditScheme(main.schemes.back().scheme);
    EXPECT_EQ(C<QComboBox>("cmbPageSize")->currentIndex(), 0);
}

// The stored RotateCover is shown on opening even when rotation is 0. Choosing rotation 0 unchecks
// and disables the cover box. Choosing a rotation re-enables it and restores the check from the
// editor's scheme, which changes only on Apply.
TEST_F(EditSchemeTest, RotationRuleTakesTheCoverSwitchFromTheAppliedScheme)
{
    auto* rotate = C<QComboBox>("cmbPageRotate");
    auto* cover = C<QCheckBox>("chbRotateCover");
    TBookScheme s;
    s.PageRotate = 0;
    s.RotateCover = true;
    editor.EditScheme(s);
    EXPECT_TRUE(cover->isChecked()) << "opens with the stored value even without rotation";
    EXPECT_TRUE(cover->isEnabled());

    Choose(rotate, 0);
    EXPECT_FALSE(cover->isChecked());
    EXPECT_FALSE(cover->isEnabled());
    Choose(rotate, 1);
    EXPECT_TRUE(cover->isChecked()) << "as the editor's scheme holds it";
    EXPECT_TRUE(cover->isEnabled());

    Choose(rotate, 0);
    Click("btnApply");
    // Apply stored the unchecked box, so the editor's scheme now holds false, and choosing
    // rotation 2 brings back false rather than the opening value.
    EXPECT_FALSE(main.schemes.back().scheme.RotateCover);
    Choose(rotate, 2);
    EXPECT_FALSE(cover->isChecked()) << "the applied scheme now holds false";

    // Opening does not run the rule: the box keeps the enabled state of the last choice.
    Choose(rotate, 0);
    // Opening with rotation 0 and RotateCover true shows the check but leaves the box disabled
    // from the last choice of 0.
    editor.EditScheme(s);
    EXPECT_TRUE(cover->isChecked());
    EXPECT_FALSE(cover->isEnabled());
}

// Choosing cover entry 0 disables Enlarge Cover but keeps its check, and Apply still stores
// EnlargeCover true. Unlike the rotation rule, opening on CoverPage 0 applies this rule, so the
// box opens disabled.
TEST_F(EditSchemeTest, CoverRuleDisablesEnlargeCoverButKeepsItsCheck)
{
    editor.EditScheme(TBookScheme());
    auto* enlarge = C<QCheckBox>("chbEnlargeCover");
    EXPECT_TRUE(enlarge->isEnabled());
    Choose(C<QComboBox>("cmbCoverPage"), 0);
    EXPECT_FALSE(enlarge->isEnabled());
    EXPECT_TRUE(enlarge->isChecked());
    Click("btnApply");
    EXPECT_TRUE(main.schemes.back().scheme.EnlargeCover);
    EXPECT_EQ(main.schemes.back().scheme.CoverPage, 0);

    TBookScheme noCover;
    noCover.CoverPage = 0;
    editor.EditScheme(noCover);
    EXPECT_FALSE(enlarge->isEnabled());
    Choose(C<QComboBox>("cmbCoverPage"), 2);
    EXPECT_TRUE(enlarge->isEnabled());
}

TEST_F(EditSchemeTest, HeaderAndFooterControlsFollowShowAndDifferentEven)
{
    // Controls for the header or the footer: the Show box, the different-even box, the controls
    // that follow Show alone, the even-page edits, and a legend label.
    struct Part {
        const char* show;
        const char* diffEven;
        std::vector<const char*> oddControls; // enabled with show
        std::vector<const char*> evenEdits;   // enabled with show and different even
        const char* legend;
    };
    const Part parts[] = {
        {"chbShowHeader", "chbHeadDiffEven",
         {"lblHeadOddPages", "chbHeadDiffEven", "lblHeaderLeft", "edtHeaderOddL", "lblHeaderRight", "edtHeaderOddR",
          "lblHeaderLine", "sedHeaderLine", "chbHeaderOnFirstPage"},
         {"edtHeaderEvenL", "edtHeaderEvenR"}, "lblHeaderLegend"},
        {"chbShowFooter", "chbFootDiffEven",
         {"lblFootOddPages", "chbFootDiffEven", "lblFooterLeft", "edtFooterOddL", "lblFooterRight", "edtFooterOddR",
          "lblFooterLine", "sedFooterLine", "chbFooterOnFirstPage"},
         {"edtFooterEvenL", "edtFooterEvenR"}, "lblFooterLegend"},
    };
    // The different-even box is set before Show in each pass, so each of the four combinations is
    // reached from the previous one. The Show box and the legend must stay enabled in all of them.
    editor.EditScheme(TBookScheme());
    for (const Part& p : parts) {
        for (const bool show : {false, true}) {
            for (const bool even : {false, true}) {
                SCOPED_TRACE(testing::Message() << p.show << " " << show << " " << even);
                C<QCheckBox>(p.diffEven)->setChecked(even);
                C<QCheckBox>(p.show)->setChecked(show);
                for (const char* name : p.oddControls)
                    EXPECT_EQ(C<QWidget>(name)->isEnabled(), show) << name;
                for (const char* name : p.evenEdits)
                    EXPECT_EQ(C<QWidget>(name)->isEnabled(), show && even) << name;
                EXPECT_TRUE(C<QWidget>(p.show)->isEnabled());
                EXPECT_TRUE(C<QWidget>(p.legend)->isEnabled());
            }
        }
    }

    // Texts of disabled edits are stored too.
    C<QCheckBox>("chbShowHeader")->setChecked(false);
    // Text typed into an edit that is disabled because Show is off still reaches the scheme on
    // Apply.
    C<QLineEdit>("edtHeaderEvenR")->setText("kept");
    Click("btnApply");
    EXPECT_FALSE(main.schemes.back().scheme.ShowHeader);
    EXPECT_EQ(main.schemes.back().scheme.HeaderRightEvenText, "kept");
}

// A 150-character text is opened into both parts. The header edit keeps only the first 100
// characters, while the footer edit keeps all 150.
TEST_F(EditSchemeTest, HeaderTextsHoldAHundredCharactersFooterTextsMore)
{
    TBookScheme s;
    s.HeaderLeftOddText = QString(150, u'h');
    s.FooterLeftOddText = QString(150, u'f');
    editor.EditScheme(s);
    Click("btnApply");
    EXPECT_EQ(main.schemes.back().scheme.HeaderLeftOddText, QString(100, u'h'));
    EXPECT_EQ(main.schemes.back().scheme.FooterLeftOddText, QString(150, u'f'));
}

// A list value with no matching entry opens with no entry selected (index -1). Apply then stores
// PageRotate and CoverPage as 255, BookColors as 0 and TOCLevels as -1.
TEST_F(EditSchemeTest, ValuesOutsideTheControlsAreStoredAsTheControlsHoldThem)
{
    TBookScheme s;
    s.PageRotate = 9;
    s.CoverPage = 7;
    s.BookColors = 5;
    s.TOCLevels = 4;
    s.MarginLeft = 80;
    s.MarginTop = -3;
    s.HeaderLineSize = 9;
    s.PageWidth = 20000;
    editor.EditScheme(s);
    for (const char* list : {"cmbPageRotate", "cmbCoverPage", "cmbBookColors", "cmbTOCLevels"})
        EXPECT_EQ(C<QComboBox>(list)->currentIndex(), -1) << list;
    // With no cover entry selected, the cover rule treats the list as having no cover and disables
    // Enlarge Cover.
    EXPECT_FALSE(C<QCheckBox>("chbEnlargeCover")->isEnabled());
    Click("btnApply");
    const TBookScheme& got = main.schemes.back().scheme;
    EXPECT_EQ(got.PageRotate, 255);
    EXPECT_EQ(got.CoverPage, 255);
    EXPECT_EQ(got.BookColors, 0);
    EXPECT_EQ(got.TOCLevels, -1);
    // Spin values are clamped to the control's range: MarginLeft 80 becomes 50, MarginTop -3
    // becomes 0, HeaderLineSize 9 becomes 5 and PageWidth 20000 becomes 9999.
    EXPECT_EQ(got.MarginLeft, 50);
    EXPECT_EQ(got.MarginTop, 0);
    EXPECT_EQ(got.HeaderLineSize, 5);
    EXPECT_EQ(got.PageWidth, 9999);

    // An emptied size field reads as its minimum, an emptied margin as 0.
    TypeOver(C<TRVSpinEdit>("sedPageHeight"), QString());
    // An emptied spin edit reads as its minimum, so the size field gives 50 and the margin gives
    // 0.
    TypeOver(C<TRVSpinEdit>("sedMarginLeft"), QString());
    Click("btnApply");
    EXPECT_EQ(main.schemes.back().scheme.PageHeight, 50);
    EXPECT_EQ(main.schemes.back().scheme.MarginLeft, 0);
}

// --- style summary ---------------------------------------------------------------

TEST_F(EditSchemeTest, FontDescriptionNamesSizeAndStyle)
{
    // The output is the name and size, then ", bold" and ", italic" in that order. The size is
    // printed as given, even when it is negative.
    EXPECT_EQ(FontDescription("Courier New", 18, true, true), "Courier New 18, bold, italic");
    EXPECT_EQ(FontDescription("Arial", 18, false, false), "Arial 18");
    EXPECT_EQ(FontDescription("Arial", 9, false, true), "Arial 9, italic");
    EXPECT_EQ(FontDescription("Arial", -2, true, false), "Arial -2, bold");
}

// Each label shows a value only for settings the selected kind has and "-" otherwise. Poem has
// only block spacing, while TextAuthor has everything but block spacing.
TEST_F(EditSchemeTest, StyleSummaryShowsTheSettingsTheKindHas)
{
    TBookScheme s;
    TStyleParamsItem& poem = s.Styles[TStyleKind::Poem];
    poem.SpaceBefBlock = 7;
    poem.SpaceAftBlock = 9;
    TStyleParamsItem& author = s.Styles[TStyleKind::TextAuthor];
    author.LeftIndent = 20;
    author.FirstIndent = -20;
    author.Alignment = 3;
    author.SubSize = 70;
    author.SupOffset = 35;
    author.CodeFontBold = true;
    editor.EditScheme(s);

    // Entry 0 with the defaults.
    EXPECT_EQ(C<QComboBox>("cmbStyleName")->currentIndex(), 0);
    // Entry 0 opens with default values: Arial 18 left-aligned, zero indents and spacing, 80% size
    // and 20% offset for subscript and superscript, and Courier New 18 for code.
    EXPECT_EQ(Text("lblBaseFontValue"), "Arial 18");
    EXPECT_EQ(Text("lblAlignmentValue"), "Left");
    EXPECT_EQ(Text("lblIndentsValue"), "Left: 0, Right: 0, First line: 0");
    EXPECT_EQ(Text("lblParaSpaceValue"), "Before: 0, After: 0");
    EXPECT_EQ(Text("lblBlockSpaceValue"), "Before: 0, After: 0");
    EXPECT_EQ(Text("lblSubscriptValue"), "Size: 80%, Offset: 20%");
    EXPECT_EQ(Text("lblSuperscriptValue"), "Size: 80%, Offset: 20%");
    EXPECT_EQ(Text("lblCodeFontValue"), "Courier New 18");

    // Poem has only block spacing, so its changed SpaceBefBlock and SpaceAftBlock (7 and 9) appear
    // and every other label shows "-".
    SelectStyle(TStyleKind::Poem);
    for (const char* label : {"lblBaseFontValue", "lblAlignmentValue", "lblIndentsValue", "lblParaSpaceValue",
                              "lblSubscriptValue", "lblSuperscriptValue", "lblCodeFontValue"})
        EXPECT_EQ(Text(label), "-") << label;
    EXPECT_EQ(Text("lblBlockSpaceValue"), "Before: 7, After: 9");

    SelectStyle(TStyleKind::TextAuthor);
    EXPECT_EQ(Text("lblBlockSpaceValue"), "-");
    EXPECT_EQ(Text("lblIndentsValue"), "Left: 20, Right: 0, First line: -20");
    // Alignment 3 is named Justify, and a negative first indent is shown with its sign. The
    // subscript and superscript labels each mix one changed value with one default.
    EXPECT_EQ(Text("lblAlignmentValue"), "Justify");
    EXPECT_EQ(Text("lblSubscriptValue"), "Size: 70%, Offset: 20%");
    EXPECT_EQ(Text("lblSuperscriptValue"), "Size: 80%, Offset: 35%");
    EXPECT_EQ(Text("lblCodeFontValue"), "Courier New 18, bold");

    // An alignment without a name leaves the label as it was.
    TBookScheme odd;
    // TableText is selected first so the label holds "Center". TableHead's alignment 9 has no
    // name, so the label keeps "Center".
    odd.Styles[TStyleKind::TableText].Alignment = 2;
    odd.Styles[TStyleKind::TableHead].Alignment = 9;
    editor.EditScheme(odd);
    SelectStyle(TStyleKind::TableText);
    EXPECT_EQ(Text("lblAlignmentValue"), "Center");
    SelectStyle(TStyleKind::TableHead);
    EXPECT_EQ(Text("lblAlignmentValue"), "Center");

    // Opening again resets the list to its first entry.
    editor.EditScheme(s);
    // Opening again resets the style list to entry 0. The list holds one entry per style kind, and
    // entry 3 reads "Section (Body Text)".
    EXPECT_EQ(C<QComboBox>("cmbStyleName")->currentIndex(), 0);
    EXPECT_EQ(C<QComboBox>("cmbStyleName")->count(), StyleKindCount);
    EXPECT_EQ(C<QComboBox>("cmbStyleName")->itemText(3), "Section (Body Text)");
}

// --- Apply, OK, Cancel and the title-bar button ------------------------------------

TEST_F(EditSchemeTest, ApplyOkAndCancelPostTheirCodesWithTheEditorsScheme)
{
    // Each message carries its code, the address of the editor's own scheme, and a copy of that
    // scheme's contents.
    TBookScheme s;
    s.MarginLeft = 10;
    editor.EditScheme(s);
    EXPECT_TRUE(editor.isVisible());

    // Apply without a change still posts; the window stays open.
    Click("btnApply");
    // Apply posts even when nothing changed, and the editor stays open.
    ASSERT_EQ(main.schemes.size(), 1u);
    EXPECT_EQ(main.schemes[0].code, TApplySchemeCode::Apply);
    EXPECT_EQ(main.schemes[0].address, &editor.Scheme());
    EXPECT_TRUE(main.schemes[0].scheme.IsEqual(s));
    EXPECT_TRUE(editor.isVisible());

    // OK stores the controls, posts 1 and hides.
    C<TRVSpinEdit>("sedMarginLeft")->SetValue(12);
    // OK copies the controls into the scheme before posting, so the new margin of 12 travels with
    // the message.
    Click("btnOK");
    ASSERT_EQ(main.schemes.size(), 2u);
    EXPECT_EQ(main.schemes[1].code, TApplySchemeCode::OK);
    EXPECT_EQ(main.schemes[1].scheme.MarginLeft, 12);
    EXPECT_FALSE(editor.isVisible());

    // Cancel posts 2 without storing the controls, then hides.
    editor.EditScheme(s);
    // Cancel posts the scheme as last stored, so the margin is 10, not the 30 left in the control.
    C<TRVSpinEdit>("sedMarginLeft")->SetValue(30);
    Click("btnCancel");
    ASSERT_EQ(main.schemes.size(), 3u);
    EXPECT_EQ(main.schemes[2].code, TApplySchemeCode::Cancel);
    EXPECT_EQ(main.schemes[2].scheme.MarginLeft, 10);
    EXPECT_FALSE(editor.isVisible());

    // Escape is Cancel.
    editor.EditScheme(s);
    // Escape is sent as a key event and has to take the same path as Cancel: code Cancel, then
    // hidden.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&editor, &escape);
    DeliverPosted();
    ASSERT_EQ(main.schemes.size(), 4u);
    EXPECT_EQ(main.schemes[3].code, TApplySchemeCode::Cancel);
    EXPECT_FALSE(editor.isVisible());
}

// Closing by the title bar hides the editor, posts nothing and does not store the controls, so
// MarginTop stays 0.
TEST_F(EditSchemeTest, TitleBarCloseOnlyHides)
{
    editor.EditScheme(TBookScheme());
    C<TRVSpinEdit>("sedMarginTop")->SetValue(5);
    EXPECT_TRUE(editor.close());
    DeliverPosted();
    EXPECT_FALSE(editor.isVisible());
    EXPECT_TRUE(main.schemes.empty());
    EXPECT_EQ(editor.Scheme().MarginTop, 0);
}

TEST_F(EditSchemeTest, OpeningAgainReplacesUnappliedEditsAndKeepsTheTab)
{
    TBookScheme s;
    editor.EditScheme(s);
    // The tab is set by hand to show that opening again does not reset it, while every control is
    // reloaded from the new scheme.
    C<QTabWidget>("pgcBookScheme")->setCurrentIndex(3);
    C<TRVSpinEdit>("sedMarginRight")->SetValue(9);
    s.MarginBottom = 4;
    editor.EditScheme(s);
    EXPECT_EQ(C<TRVSpinEdit>("sedMarginRight")->IntValue(), 0);
    EXPECT_EQ(C<TRVSpinEdit>("sedMarginBottom")->IntValue(), 4);
    EXPECT_EQ(C<QTabWidget>("pgcBookScheme")->currentIndex(), 3);
    EXPECT_TRUE(editor.Scheme().IsEqual(s));
}

// --- with the style editor ---------------------------------------------------------

TEST_F(EditSchemeTest, StyleApplyPostsAnApplyOfTheLastAppliedControls)
{
    // The margin is changed without Apply. The style editor's Apply must carry the new style
    // together with the scheme as last applied, so MarginLeft is 10, not 40.
    TBookScheme s;
    s.MarginLeft = 10;
    editor.EditScheme(s);
    // Changed but not applied: the main window must not see it.
    C<TRVSpinEdit>("sedMarginLeft")->SetValue(40);
    SelectStyle(TStyleKind::Cite);

    EditStyleWith([&](TfrmEditStyle& dialog) {
        Control<TRVSpinEdit>(dialog, "sedSpaceBeforeBlk")->SetValue(12);
        ApplyInStyleEditor(dialog);
        ASSERT_EQ(main.schemes.size(), 1u);
        EXPECT_EQ(main.schemes[0].code, TApplySchemeCode::Apply);
        EXPECT_EQ(main.schemes[0].scheme.Styles[TStyleKind::Cite].SpaceBefBlock, 12);
        EXPECT_EQ(main.schemes[0].scheme.MarginLeft, 10);
        EXPECT_EQ(Text("lblBlockSpaceValue"), "Before: 12, After: 0");

        // A second Apply without a change in between changes nothing.
        ApplyInStyleEditor(dialog);
        // Nothing changed since the first Apply, so the second produces no message, and OK after
        // it posts nothing more.
        EXPECT_EQ(main.schemes.size(), 1u);
        PressOK(dialog);
    });
    EXPECT_EQ(main.schemes.size(), 1u);
    EXPECT_EQ(editor.Scheme().Styles[TStyleKind::Cite].SpaceBefBlock, 12);
}

TEST_F(EditSchemeTest, StyleCancelRestoresTheStyleAsBeforeEditStyleAndPostsNothing)
{
    TBookScheme s;
    s.Styles[TStyleKind::Date].SpaceAfter = 3;
    editor.EditScheme(s);
    SelectStyle(TStyleKind::Date);
    EditStyleWith([&](TfrmEditStyle& dialog) {
        Control<TRVSpinEdit>(dialog, "sedSpaceAfterPar")->SetValue(44);
        ApplyInStyleEditor(dialog);
        Control<TRVSpinEdit>(dialog, "sedSpaceAfterPar")->SetValue(55);
        Control<QPushButton>(dialog, "btnCancel")->click();
    });
    // The main window holds the applied style; the editor's copy is back as it was.
    ASSERT_EQ(main.schemes.size(), 1u);
    EXPECT_EQ(main.schemes[0].scheme.Styles[TStyleKind::Date].SpaceAfter, 44);
    EXPECT_TRUE(editor.Scheme().IsEqual(s));
    EXPECT_EQ(Text("lblParaSpaceValue"), "Before: 0, After: 3");

    // The next Apply sends the restored style.
    Click("btnApply");
    EXPECT_TRUE(main.schemes.back().scheme.IsEqual(s));
}

// OK in the style editor updates the editor's scheme and its summary labels but posts nothing. The
// style keeps its Kind, and the change reaches `main` only with the scheme editor's own Apply or
// OK.
TEST_F(EditSchemeTest, StyleOkWithoutApplyReachesTheMainWindowOnlyWithTheNextApply)
{
    editor.EditScheme(TBookScheme());
    SelectStyle(TStyleKind::Footnote);
    EditStyleWith([](TfrmEditStyle& dialog) {
        Control<QCheckBox>(dialog, "chbBaseFontBold")->setChecked(true);
        Control<TRVSpinEdit>(dialog, "sedSupSize")->SetValue(60);
        PressOK(dialog);
    });
    EXPECT_TRUE(main.schemes.empty());
    EXPECT_TRUE(Text("lblBaseFontValue").endsWith(", bold"));
    EXPECT_EQ(Text("lblSuperscriptValue"), "Size: 60%, Offset: 20%");
    EXPECT_EQ(editor.Scheme().Styles[TStyleKind::Footnote].SupSize, 60);
    EXPECT_EQ(editor.Scheme().Styles[TStyleKind::Footnote].Kind, TStyleKind::Footnote);

    Click("btnOK");
    ASSERT_EQ(main.schemes.size(), 1u);
    EXPECT_TRUE(main.schemes[0].scheme.Styles[TStyleKind::Footnote].BaseFontBold);
}

} // namespace
