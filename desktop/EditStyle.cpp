/*
 * The modal style editor: it edits one TStyleParamsItem on tabbed controls and redraws small
 * rich-text samples as the user changes them. EditStyle copies the caller's style into FStyle,
 * fills the controls with StyleToControls, refreshes the samples, shows only the tabs the style
 * kind uses and runs exec; only on OK does it read the controls back and copy FStyle into the
 * caller's style. Apply instead posts a TApplyStyleEvent with FStyle's address to schemeEditor_
 * and leaves the window open. Four font views share the rvsFontSample sheet and the paragraph view
 * uses rvsParaSample. FUpdating stops the two indent handlers from reacting to changes they make
 * to each other.
 */
#include "EditStyle.h"

#include "AppMessages.h"
#include "EditStyleFontBoxes.h"
#include "EditStyleFormParts.h"
#include "EditStyleSampleView.h"
#include "EditStyleSpinEdit.h"

#include "engine/richtext/RVCanvas.h"
#include "engine/richtext/RVTable.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

namespace {

// Sample view sizes.
constexpr int kWideSample = 409;
// Width of the subscript, superscript and code samples.
constexpr int kNarrowSample = 369;
// Also the cell height given to AddSampleTable, which sets the cell's BestHeight to two less.
constexpr int kSampleHeight = 97;
// Margin of the paragraph sample only; the font samples keep theirs.
constexpr int kParaSampleMargin = 5;

// Text styles of the font samples' sheet.
constexpr int kMainText = 0;
// These indices, with kMainText, are the positions of the TextStyles.Add calls in BuildSamples
// (main, peripheral, then three defaults), so the two must stay in the same order.
constexpr int kPeripheralText = 1;
constexpr int kSubscriptText = 2;
constexpr int kSuperscriptText = 3;
constexpr int kCodeText = 4;

// Entries of the line-spacing and special-indent lists.
enum { lsSingle, lsOneAndHalf, lsDouble, lsMultiple };
// Each value is the row of its text in the list NewDropDownList builds in BuildParagraphTab, so
// the text order there must match.
enum { siNone, siFirstLine, siHanging };

// The paragraph sample joins this sentence three times for a short paragraph and six times for a
// long one.
const QString kSentence = QStringLiteral("Text text text text text.");

// Sets a flag for its lifetime, so the indent handlers ignore the change being made.
class TUpdatingGuard {
public:
    // The previous value is kept, so a nested guard restores true rather than false and the outer
    // guard still covers the rest of its scope.
    explicit TUpdatingGuard(bool& flag) : flag_(flag), old_(flag) { flag_ = true; }
    ~TUpdatingGuard() { flag_ = old_; }
    // Copying is removed so that each guard restores the flag exactly once.
    TUpdatingGuard(const TUpdatingGuard&) = delete;
    TUpdatingGuard& operator=(const TUpdatingGuard&) = delete;

private:
    bool& flag_;
    bool old_;
};

// The default when the field is empty, else its value.
int SpinValueDef(const TRVSpinEdit& spin, int def)
{
    // An empty field reads as def, e.g. an empty left indent is stored as 0.
    return spin.Indeterminate() ? def : spin.IntValue();
}

// The number written in a font-size list, or def when it holds none.
int SizeNumber(const QComboBox& combo, int def)
{
    // Spaces are trimmed first, so " 12 " gives 12, while "12pt" or "" fails the conversion and
    // gives def.
    bool ok = false;
    const int size = combo.currentText().trimmed().toInt(&ok);
    return ok ? size : def;
}

// Selects the entry with that text, or writes the text when there is none.
void SetComboText(QComboBox& combo, const QString& text)
{
    const int index = combo.findText(text, Qt::MatchExactly);
    // Index -1 clears the selection before the text is written, so a size such as 13 that the list
    // lacks shows as typed text with no entry selected.
    combo.setCurrentIndex(index);
    if (index < 0)
        combo.setEditText(text);
}

// Holds a non-empty size text to 1..100.
void HoldSizeText(QComboBox& combo)
{
    // An empty text is left as it is; the readers of the field then fall back to their own
    // default.
    if (combo.currentText().isEmpty())
        return;
    // A text that is not a number yields 10, which is in range and changes nothing; "0" becomes
    // "1" and "250" becomes "100".
    const int size = SizeNumber(combo, 10);
    if (size < 1)
        SetComboText(combo, QStringLiteral("1"));
    else if (size > 100)
        SetComboText(combo, QStringLiteral("100"));
}

// The name of the entry selected in a font list; empty when none is (also while
// the user has typed a text of their own over the entry).
QString SelectedFont(const QComboBox& combo)
{
    const int index = combo.currentIndex();
    // With "Arial" selected and "Arial X" typed over it, the item text and the current text
    // differ, so the result is empty.
    if (index < 0 || combo.itemText(index) != combo.currentText())
        return {};
    return combo.itemText(index);
}

void SetFontBits(TFontInfo& font, bool bold, bool italic)
{
    // Only the bold and italic bits are cleared and reset; any other style bits the font has stay
    // as they were.
    TFontStyles style = font.Style & ~TFontStyles(fsBold | fsItalic);
    if (bold)
        style |= fsBold;
    if (italic)
        style |= fsItalic;
    font.Style = style;
}

// One run of a font sample: its text and an index into rvsFontSample's text styles.
struct TSampleItem {
    QString text;
    int styleNo;
};

// The one paragraph of a font sample's cell: the arrows around the sample items.
void FillFontSample(TRVTableItemInfo& table, std::initializer_list<TSampleItem> items)
{
    TRVTableCellData& cell = *table.Cells(0, 0);
    // Clearing first makes each call replace the sample rather than append to it.
    cell.Clear();
    // Paragraph style 0 is the centred, no-wrap style added in BuildSamples.
    cell.AddNL(QStringLiteral(">>>   "), kPeripheralText, 0);
    for (const TSampleItem& item : items)
        cell.AddNL(item.text, item.styleNo, -1);
    cell.AddNL(QStringLiteral("   <<<"), kPeripheralText, -1);
}

TRVTableItemInfo* AddSampleTable(TRVSampleView& view, int height)
{
    // One cell with no padding or spacing, so the sample text is all the view shows.
    auto table = std::make_unique<TRVTableItemInfo>(1, 1);
    table->CellPadding = 0;
    table->BorderVSpacing = 0;
    table->BorderHSpacing = 0;
    table->CellHSpacing = 0;
    table->CellVSpacing = 0;
    table->BestWidth = -100;
    TRVTableCellData& cell = *table->Cells(0, 0);
    cell.VAlign = rvcMiddle;
    cell.BestHeight = height - 2;
    TReportRichView& doc = view.Document();
    // Ownership of the table moves into the document; the pointer handed back is found from the
    // new item's index and is what the F...SampleTable fields keep.
    return doc.ItemTable(doc.AddItem(QString(), std::move(table)));
}

QGroupBox* NewGroup(QWidget* parent, const QString& title)
{
    // The parent widget owns the group box, so no one deletes it.
    return new QGroupBox(title, parent);
}

} // namespace

// schemeEditor_ is the receiver of the TApplyStyleEvent that Apply posts. The tab pages are made
// without a parent; addTab gives them the tab widget as parent.
TfrmEditStyle::TfrmEditStyle(QObject* schemeEditor, QWidget* parent)
    : QDialog(parent), schemeEditor_(schemeEditor)
{
    setObjectName(QStringLiteral("frmEditStyle"));
    setWindowTitle(QStringLiteral("Edit Style"));
    setFont(EditorFormFont());
    setModal(true);

    pgcStyleParams = Named(new QTabWidget(this), "pgcStyleParams");
    tshBaseFont = Named(new QWidget, "tshBaseFont");
    tshParagraph = Named(new QWidget, "tshParagraph");
    tshBreaks = Named(new QWidget, "tshBreaks");
    tshBlocks = Named(new QWidget, "tshBlocks");
    tshModifiers = Named(new QWidget, "tshModifiers");
    pgcStyleParams->addTab(tshBaseFont, QStringLiteral("Base Font"));
    pgcStyleParams->addTab(tshParagraph, QStringLiteral("Paragraph"));
    pgcStyleParams->addTab(tshBreaks, QStringLiteral("Breaks"));
    pgcStyleParams->addTab(tshBlocks, QStringLiteral("Blocks"));
    pgcStyleParams->addTab(tshModifiers, QStringLiteral("Modifiers"));

    // BuildSamples must run before the tab builders, because they place rvwFontSample,
    // rvwParaSample and the sub, sup and code views into their layouts.
    BuildSamples();
    BuildBaseFontTab(tshBaseFont);
    BuildParagraphTab(tshParagraph);
    BuildBreaksTab(tshBreaks);
    BuildBlocksTab(tshBlocks);
    BuildModifiersTab(tshModifiers);

    const TDialogButtons buttons = AddDialogButtons(*this, pgcStyleParams);
    btnApply = buttons.apply;
    btnOK = buttons.ok;
    btnCancel = buttons.cancel;
    connect(btnApply, &QPushButton::clicked, this, &TfrmEditStyle::btnApplyClick);
    // OK goes through accept so exec returns Accepted and EditStyle copies the controls back;
    // Cancel makes EditStyle return false and leaves the caller's style as it was.
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    resize(489, 475);
    move(480, 180);
}

TfrmEditStyle::~TfrmEditStyle() = default;

void TfrmEditStyle::BuildSamples()
{
    // Font samples: the base font, sub- and superscript and code.
    TFontInfo main;
    // A placeholder; UpdateFontSamples overwrites this style with the edited base font.
    main.FontName = QStringLiteral("Small Fonts");
    main.Size = 6;
    rvsFontSample.TextStyles.Add(main);
    TFontInfo peripheral;
    // Grey for the ">>>" and "<<<" arrows; DrawBaseline draws each sample's baseline in this
    // colour too.
    peripheral.Color = QColor(192, 192, 192);
    rvsFontSample.TextStyles.Add(peripheral);
    // Subscript, superscript and code styles start as defaults and get their fonts in
    // UpdateFontSamples and UpdateCodeSample.
    rvsFontSample.TextStyles.Add(TFontInfo());
    rvsFontSample.TextStyles.Add(TFontInfo());
    rvsFontSample.TextStyles.Add(TFontInfo());
    // Paragraph style 0 of the font sheet, used by every font sample's single paragraph.
    TParaInfo centred;
    centred.Alignment = rvaCenter;
    centred.Options = rvpaoNoWrap;
    rvsFontSample.ParaStyles.Add(centred);
    rvsFontSample.OnDrawStyleText = [this](TRVCanvas& canvas, const TRVDrawTextEventInfo& info) {
        DrawBaseline(canvas, info);
    };

    // Paragraph sample: the edited paragraph between two peripheral ones.
    TFontInfo before = main;
    before.Color = QColor(192, 192, 192);
    rvsParaSample.TextStyles.Add(before);
    rvsParaSample.TextStyles.Add(main);
    rvsParaSample.ParaStyles.Add(TParaInfo());
    rvsParaSample.ParaStyles.Add(TParaInfo());
    rvsParaSample.ParaStyles.Add(TParaInfo());

    // All four font views draw from rvsFontSample, so a change to one of its text styles shows in
    // each view once it is formatted again.
    rvwFontSample = Named(new TRVSampleView(rvsFontSample, kWideSample, kSampleHeight), "rvwFontSample");
    rvwSubSample = Named(new TRVSampleView(rvsFontSample, kNarrowSample, kSampleHeight), "rvwSubSample");
    rvwSupSample = Named(new TRVSampleView(rvsFontSample, kNarrowSample, kSampleHeight), "rvwSupSample");
    rvwCodeSample = Named(new TRVSampleView(rvsFontSample, kNarrowSample, kSampleHeight), "rvwCodeSample");
    FFontSampleTable = AddSampleTable(*rvwFontSample, kSampleHeight);
    FSubSampleTable = AddSampleTable(*rvwSubSample, kSampleHeight);
    FSupSampleTable = AddSampleTable(*rvwSupSample, kSampleHeight);
    FCodeSampleTable = AddSampleTable(*rvwCodeSample, kSampleHeight);
    // The first sample's text is replaced by GetSampleText on every UpdateFontSamples.
    FillFontSample(*FFontSampleTable, {{QStringLiteral("Sample"), kMainText}});
    FillFontSample(*FSubSampleTable, {{QStringLiteral("Text"), kMainText}, {QStringLiteral("23"), kSubscriptText}});
    FillFontSample(*FSupSampleTable, {{QStringLiteral("Text"), kMainText}, {QStringLiteral("23"), kSuperscriptText}});
    FillFontSample(*FCodeSampleTable, {{QStringLiteral("Base "), kMainText}, {QStringLiteral("Code"), kCodeText}});

    rvwParaSample = Named(new TRVSampleView(rvsParaSample, kWideSample, kSampleHeight), "rvwParaSample");
    rvwParaSample->SetMargins(kParaSampleMargin);
    TReportRichView& para = rvwParaSample->Document();
    const QString three = kSentence + u' ' + kSentence + u' ' + kSentence;
    QString six = kSentence;
    for (int i = 1; i < 6; ++i)
        six += u' ' + kSentence;
    // The arguments are text, text style and paragraph style: a grey paragraph, two black
    // paragraphs of the edited style (the second twice as long, so spacing between the two shows),
    // then another grey one.
    para.AddNL(three, 0, 0);
    para.AddNL(three, 1, 1);
    para.AddNL(six, 1, 1);
    para.AddNL(three, 0, 2);

    // A first layout, so the views show something before EditStyle updates them.
    for (TRVSampleView* view : {rvwFontSample, rvwSubSample, rvwSupSample, rvwCodeSample, rvwParaSample})
        view->Format();
}

// Shared by the Base Font tab and the <code> tab; the new controls are handed back through the
// reference arguments. Labels go on row 0, the lists on row 1, the style box spans both rows in
// column 2, row 2 stretches, and the sample fills row 3 across the three columns.
void TfrmEditStyle::BuildFontControls(QWidget* page, const TFontControlNames& names, TRVFontComboBox*& fontName,
                                      TRVFontSizeComboBox*& fontSize, QCheckBox*& bold, QCheckBox*& italic,
                                      TRVSampleView* sampleView)
{
    fontName = Named(new TRVFontComboBox(page), names.fontName);
    fontSize = Named(new TRVFontSizeComboBox(page), names.fontSize);
    auto* style = NewGroup(page, QStringLiteral(" Style "));
    bold = Named(new QCheckBox(QStringLiteral("&Bold"), style), names.bold);
    italic = Named(new QCheckBox(QStringLiteral("&Italic"), style), names.italic);
    auto* styleLayout = new QVBoxLayout(style);
    styleLayout->addWidget(bold);
    styleLayout->addWidget(italic);
    styleLayout->addStretch();
    auto* sample = NewGroup(page, QStringLiteral(" Sample "));
    (new QVBoxLayout(sample))->addWidget(sampleView);

    auto* grid = new QGridLayout(page);
    grid->addWidget(NewLabel(page, QString::fromLatin1(names.fontLabel), fontName), 0, 0);
    grid->addWidget(NewLabel(page, QString::fromLatin1(names.sizeLabel), fontSize), 0, 1);
    grid->addWidget(fontName, 1, 0, Qt::AlignTop);
    grid->addWidget(fontSize, 1, 1, Qt::AlignTop);
    grid->addWidget(style, 0, 2, 2, 1);
    grid->setRowStretch(2, 1);
    grid->addWidget(sample, 3, 0, 1, 3);
    grid->setColumnStretch(0, 1);
}

void TfrmEditStyle::BuildBaseFontTab(QWidget* page)
{
    BuildFontControls(page,
                      {"cmbBaseFontName", "cmbBaseFontSize", "chbBaseFontBold", "chbBaseFontItalic", "&Font:", "&Size:"},
                      cmbBaseFontName, cmbBaseFontSize, chbBaseFontBold, chbBaseFontItalic, rvwFontSample);
    // Choosing a name also reloads the size list for that font; the size list refreshes on a
    // choice and on leaving the field, so a typed size takes effect too.
    connect(cmbBaseFontName, &TRVFontComboBox::Click, this, &TfrmEditStyle::cmbBaseFontNameClick);
    connect(cmbBaseFontSize, &TRVFontSizeComboBox::Click, this, &TfrmEditStyle::UpdateFontSamples);
    connect(cmbBaseFontSize, &TRVFontSizeComboBox::Exit, this, &TfrmEditStyle::UpdateFontSamples);
    connect(chbBaseFontBold, &QCheckBox::toggled, this, &TfrmEditStyle::UpdateFontSamples);
    connect(chbBaseFontItalic, &QCheckBox::toggled, this, &TfrmEditStyle::UpdateFontSamples);
}

void TfrmEditStyle::BuildParagraphTab(QWidget* page)
{
    auto* general = NewGroup(page, QStringLiteral(" General "));
    // The row of each entry is its TRVAlignment value, which UpdateParaSample casts from the index
    // and StyleToControls compares against 3.
    cmbAlignment = NewDropDownList(general, "cmbAlignment",
                                   {QStringLiteral("Left"), QStringLiteral("Right"), QStringLiteral("Centered"),
                                    QStringLiteral("Justified")});
    chbHyphenate = Named(new QCheckBox(QStringLiteral("Allow hyphenation"), general), "chbHyphenate");
    auto* generalLayout = new QHBoxLayout(general);
    generalLayout->addWidget(NewLabel(general, QStringLiteral("Ali&gnment:"), cmbAlignment));
    generalLayout->addWidget(cmbAlignment);
    generalLayout->addWidget(chbHyphenate);

    auto* spacing = NewGroup(page, QStringLiteral(" Spacing "));
    sedSpaceBeforePar = NewSpinEdit(spacing, "sedSpaceBeforePar", 0, 100, 3);
    sedSpaceAfterPar = NewSpinEdit(spacing, "sedSpaceAfterPar", 0, 100, 3);
    cmbLineSpacing = NewDropDownList(spacing, "cmbLineSpacing",
                                     {QStringLiteral("Single"), QStringLiteral("1.5 lines"), QStringLiteral("Double"),
                                      QStringLiteral("Multiple")});
    // A multiple of single spacing, 1 to 100 in steps of 0.5, so the field takes fractions; the
    // stored value is it times 100.
    sedLineSpacingValue = NewSpinEdit(spacing, "sedLineSpacingValue", 1, 100, 6);
    sedLineSpacingValue->SetIntegerValue(false);
    sedLineSpacingValue->SetIncrement(0.5);
    auto* spacingLayout = new QGridLayout(spacing);
    AddLabelled(spacingLayout, 0, 0, QStringLiteral("&Before paragraph:"), sedSpaceBeforePar);
    AddLabelled(spacingLayout, 0, 2, QStringLiteral("Li&ne spacing:"), cmbLineSpacing);
    AddLabelled(spacingLayout, 1, 0, QStringLiteral("Aft&er paragraph:"), sedSpaceAfterPar);
    AddLabelled(spacingLayout, 1, 2, QStringLiteral("&At:"), sedLineSpacingValue);

    auto* indents = NewGroup(page, QStringLiteral(" Indents "));
    sedLeftIndent = NewSpinEdit(indents, "sedLeftIndent", 0, 1000, 5);
    sedRightIndent = NewSpinEdit(indents, "sedRightIndent", 0, 1000, 5);
    cmbSpecialIndent = NewDropDownList(indents, "cmbSpecialIndent",
                                       {QStringLiteral("(None)"), QStringLiteral("First Line"),
                                        QStringLiteral("Hanging")});
    sedFirstLineIndent = NewSpinEdit(indents, "sedFirstLineIndent", 0, 100, 4);
    auto* indentsLayout = new QGridLayout(indents);
    AddLabelled(indentsLayout, 0, 0, QStringLiteral("&Left:"), sedLeftIndent);
    AddLabelled(indentsLayout, 0, 2, QStringLiteral("&Special:"), cmbSpecialIndent);
    AddLabelled(indentsLayout, 1, 0, QStringLiteral("&Right:"), sedRightIndent);
    AddLabelled(indentsLayout, 1, 2, QStringLiteral("B&y:"), sedFirstLineIndent);

    auto* sample = NewGroup(page, QStringLiteral(" Sample "));
    (new QVBoxLayout(sample))->addWidget(rvwParaSample);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(general);
    layout->addWidget(spacing);
    layout->addWidget(indents);
    layout->addWidget(sample);

    // The left and first-line indents get their own handlers instead, because each may adjust the
    // other before the sample is redrawn.
    const auto paraChanged = [this] { UpdateParaSample(); };
    connect(cmbAlignment, &QComboBox::activated, this, paraChanged);
    for (TRVSpinEdit* spin : {sedSpaceBeforePar, sedSpaceAfterPar, sedRightIndent})
        connect(spin, &TRVSpinEdit::Change, this, paraChanged);
    connect(cmbLineSpacing, &QComboBox::activated, this, &TfrmEditStyle::cmbLineSpacingClick);
    connect(sedLeftIndent, &TRVSpinEdit::Change, this, &TfrmEditStyle::sedLeftIndentChange);
    connect(cmbSpecialIndent, &QComboBox::activated, this, &TfrmEditStyle::cmbSpecialIndentClick);
    connect(sedFirstLineIndent, &TRVSpinEdit::Change, this, &TfrmEditStyle::sedFirstLineIndentChange);
}

void TfrmEditStyle::BuildBreaksTab(QWidget* page)
{
    // Nothing here is connected, as the paragraph sample does not show breaks.
    auto* pagination = NewGroup(page, QStringLiteral(" Pagination "));
    chbKeepLines = Named(new QCheckBox(QStringLiteral("&Keep lines together"), pagination), "chbKeepLines");
    chbKeepWithNext = Named(new QCheckBox(QStringLiteral("Keep with ne&xt"), pagination), "chbKeepWithNext");
    chbPageBreakBefore = Named(new QCheckBox(QStringLiteral("Page break be&fore"), pagination), "chbPageBreakBefore");
    auto* group = new QVBoxLayout(pagination);
    group->addWidget(chbKeepLines);
    group->addWidget(chbKeepWithNext);
    group->addWidget(chbPageBreakBefore);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(pagination);
    layout->addStretch();
}

void TfrmEditStyle::BuildBlocksTab(QWidget* page)
{
    auto* spacing = NewGroup(page, QStringLiteral(" Block spacing "));
    sedSpaceBeforeBlk = NewSpinEdit(spacing, "sedSpaceBeforeBlk", 0, 100, 3);
    sedSpaceAfterBlk = NewSpinEdit(spacing, "sedSpaceAfterBlk", 0, 100, 3);
    auto* grid = new QGridLayout(spacing);
    AddLabelled(grid, 0, 0, QStringLiteral("Before block:"), sedSpaceBeforeBlk);
    AddLabelled(grid, 1, 0, QStringLiteral("After block:"), sedSpaceAfterBlk);
    grid->setColumnStretch(2, 1);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(spacing);
    layout->addStretch();

    // Block spacing is drawn as the gap to the grey paragraphs, so changes redraw the paragraph
    // sample.
    for (TRVSpinEdit* spin : {sedSpaceBeforeBlk, sedSpaceAfterBlk})
        connect(spin, &TRVSpinEdit::Change, this, &TfrmEditStyle::UpdateParaSample);
}

void TfrmEditStyle::BuildModifiersTab(QWidget* page)
{
    pgcModifiers = Named(new QTabWidget(page), "pgcModifiers");
    (new QVBoxLayout(page))->addWidget(pgcModifiers);

    // <sub> and <sup>: size and offset in percent, with a sample.
    const auto scriptPage = [this](const char* pageName, const QString& title, const char* sizeName,
                                   const char* offsName, TRVSampleView* sampleView, TRVSpinEdit*& size,
                                   TRVSpinEdit*& offs) {
        auto* tab = Named(new QWidget, pageName);
        auto* group = NewGroup(tab, title);
        size = NewSpinEdit(group, sizeName, 10, 500, 4);
        offs = NewSpinEdit(group, offsName, 0, 500, 4);
        auto* grid = new QGridLayout(group);
        AddLabelled(grid, 0, 0, QStringLiteral("Size:"), size);
        grid->addWidget(NewLabel(group, QStringLiteral("%")), 0, 2);
        AddLabelled(grid, 1, 0, QStringLiteral("Offset:"), offs);
        grid->addWidget(NewLabel(group, QStringLiteral("%")), 1, 2);
        grid->setColumnStretch(3, 1);
        auto* sample = NewGroup(tab, QStringLiteral(" Sample "));
        (new QVBoxLayout(sample))->addWidget(sampleView);
        auto* layout = new QVBoxLayout(tab);
        layout->addWidget(group);
        layout->addWidget(sample);
        for (TRVSpinEdit* spin : {size, offs})
            connect(spin, &TRVSpinEdit::Change, this, &TfrmEditStyle::UpdateFontSamples);
        return tab;
    };
    // The subscript page is kept so EditStyle can open the Modifiers tab on it each time.
    tshModSub = scriptPage("tshModSub", QStringLiteral(" Subscript "), "sedSubSize", "sedSubOffs", rvwSubSample,
                           sedSubSize, sedSubOffs);
    pgcModifiers->addTab(tshModSub, QStringLiteral("<sub>"));
    pgcModifiers->addTab(scriptPage("tshModSup", QStringLiteral(" Superscript "), "sedSupSize", "sedSupOffs",
                                    rvwSupSample, sedSupSize, sedSupOffs),
                         QStringLiteral("<sup>"));

    auto* code = Named(new QWidget, "tshModCode");
    BuildFontControls(code,
                      {"cmbCodeFontName", "cmbCodeFontSize", "chbCodeFontBold", "chbCodeFontItalic", "Font:", "Size:"},
                      cmbCodeFontName, cmbCodeFontSize, chbCodeFontBold, chbCodeFontItalic, rvwCodeSample);
    pgcModifiers->addTab(code, QStringLiteral("<code>"));
    // The name handler calls UpdateFontSamples, which ends with UpdateCodeSample; the other code
    // controls refresh only the code sample.
    connect(cmbCodeFontName, &TRVFontComboBox::Click, this, &TfrmEditStyle::cmbCodeFontNameClick);
    connect(cmbCodeFontSize, &TRVFontSizeComboBox::Click, this, &TfrmEditStyle::UpdateCodeSample);
    connect(cmbCodeFontSize, &TRVFontSizeComboBox::Exit, this, &TfrmEditStyle::UpdateCodeSample);
    connect(chbCodeFontBold, &QCheckBox::toggled, this, &TfrmEditStyle::UpdateCodeSample);
    connect(chbCodeFontItalic, &QCheckBox::toggled, this, &TfrmEditStyle::UpdateCodeSample);

    auto* other = Named(new QWidget, "tshModOther");
    auto* group = NewGroup(other, QStringLiteral(" Emphasis / Strong / Strikethrough "));
    const QString inherit = QStringLiteral("Inherit base font");
    // Entry 0 inherits, entry 1 applies; ControlsToStyle stores any index above 0 as true.
    cmbApplyEmphasis = NewDropDownList(group, "cmbApplyEmphasis", {inherit, QStringLiteral("Make font italic")});
    cmbApplyStrong = NewDropDownList(group, "cmbApplyStrong", {inherit, QStringLiteral("Make font bold")});
    cmbApplyStrike = NewDropDownList(group, "cmbApplyStrike", {inherit, QStringLiteral("Make font strikethrough")});
    auto* grid = new QGridLayout(group);
    AddLabelled(grid, 0, 0, QStringLiteral("On <emphasis> tag:"), cmbApplyEmphasis);
    AddLabelled(grid, 1, 0, QStringLiteral("On <strong> tag:"), cmbApplyStrong);
    AddLabelled(grid, 2, 0, QStringLiteral("On <strikethrough> tag:"), cmbApplyStrike);
    auto* otherLayout = new QVBoxLayout(other);
    otherLayout->addWidget(group);
    otherLayout->addStretch();
    pgcModifiers->addTab(other, QStringLiteral("Other"));
    for (QComboBox* list : {cmbApplyEmphasis, cmbApplyStrong, cmbApplyStrike})
        connect(list, &QComboBox::activated, this, &TfrmEditStyle::UpdateParaSample);
}

bool TfrmEditStyle::EditStyle(TStyleParamsItem& style)
{
    // FStyle is the working copy; the caller's style is written only after OK.
    FStyle.Assign(style);
    StyleToControls(FStyle);
    UpdateFontSamples();
    UpdateParaSample();
    UpdateCodeSample();

    // Text styles show the four text tabs; the Blocks tab depends on HasBlockParams alone.
    const bool text = style.HasTextParams();
    pgcStyleParams->setTabVisible(pgcStyleParams->indexOf(tshBaseFont), text);
    pgcStyleParams->setTabVisible(pgcStyleParams->indexOf(tshParagraph), text);
    pgcStyleParams->setTabVisible(pgcStyleParams->indexOf(tshBreaks), text);
    pgcStyleParams->setTabVisible(pgcStyleParams->indexOf(tshModifiers), text);
    pgcStyleParams->setTabVisible(pgcStyleParams->indexOf(tshBlocks), style.HasBlockParams());
    pgcModifiers->setCurrentWidget(tshModSub);
    // The first visible tab after Modifiers, wrapping to the start.
    const int count = pgcStyleParams->count();
    const int from = pgcStyleParams->indexOf(tshModifiers);
    for (int step = 1; step <= count; ++step) {
        const int index = (from + step) % count;
        if (pgcStyleParams->isTabVisible(index)) {
            pgcStyleParams->setCurrentIndex(index);
            break;
        }
    }

    // The handlers that adjust indents and line spacing return early while the window is hidden,
    // so filling the controls above triggers none of their rules.
    if (exec() != QDialog::Accepted)
        return false;
    // FStyle came from the caller's style, so fields with no control keep their values when it is
    // copied back.
    ControlsToStyle(FStyle);
    style.Assign(FStyle);
    return true;
}

void TfrmEditStyle::StyleToControls(const TStyleParamsItem& s)
{
    // Font names are 8-bit text.
    int font = cmbBaseFontName->IndexOfFont(QString::fromLatin1(s.BaseFontName));
    cmbBaseFontName->setCurrentIndex(font >= 0 ? font : 0);
    cmbBaseFontSize->SetFontName(SelectedFont(*cmbBaseFontName));
    // A size the list lacks is written as text, as SetComboText does.
    SetComboText(*cmbBaseFontSize, QString::number(s.BaseFontSize));
    chbBaseFontBold->setChecked(s.BaseFontBold);
    chbBaseFontItalic->setChecked(s.BaseFontItalic);

    {
        const TUpdatingGuard updating(FUpdating);
        // Only 0 to 3 are list rows; any other value, such as the 255 stored for no selection,
        // shows no entry.
        cmbAlignment->setCurrentIndex(s.Alignment <= 3 ? s.Alignment : -1);
        chbHyphenate->setChecked(s.Hyphenation);
        sedSpaceBeforePar->SetValue(s.SpaceBefore);
        sedSpaceAfterPar->SetValue(s.SpaceAfter);

        // The At field is emptied here and gets a value only for Multiple: 150 shows "1.5 lines"
        // with At empty, 120 shows Multiple at 1.2.
        sedLineSpacingValue->SetValue(0);
        sedLineSpacingValue->SetIndeterminate(true);
        switch (s.LineSpacing) {
        case 100: cmbLineSpacing->setCurrentIndex(lsSingle); break;
        case 150: cmbLineSpacing->setCurrentIndex(lsOneAndHalf); break;
        case 200: cmbLineSpacing->setCurrentIndex(lsDouble); break;
        default:
            cmbLineSpacing->setCurrentIndex(lsMultiple);
            sedLineSpacingValue->SetValue(s.LineSpacing / 100.0);
            break;
        }

        sedLeftIndent->SetValue(s.LeftIndent);
        sedRightIndent->SetValue(s.RightIndent);
        // The sign picks the special indent: -20 shows Hanging by 20, 20 shows First Line by 20,
        // and 0 shows (None) with an empty By field.
        if (s.FirstIndent < 0) {
            cmbSpecialIndent->setCurrentIndex(siHanging);
            sedFirstLineIndent->SetValue(-double(s.FirstIndent));
        } else if (s.FirstIndent > 0) {
            cmbSpecialIndent->setCurrentIndex(siFirstLine);
            sedFirstLineIndent->SetValue(s.FirstIndent);
        } else {
            cmbSpecialIndent->setCurrentIndex(siNone);
            sedFirstLineIndent->SetIndeterminate(true);
        }

        chbKeepLines->setChecked(s.KeepLines);
        chbKeepWithNext->setChecked(s.KeepNext);
        chbPageBreakBefore->setChecked(s.PageBreak);
        sedSpaceBeforeBlk->SetValue(s.SpaceBefBlock);
        sedSpaceAfterBlk->SetValue(s.SpaceAftBlock);
    }

    // Outside the guard: the sub and sup handlers only refresh the font samples.
    sedSubSize->SetValue(s.SubSize);
    sedSubOffs->SetValue(s.SubOffset);
    sedSupSize->SetValue(s.SupSize);
    sedSupOffs->SetValue(s.SupOffset);

    font = cmbCodeFontName->IndexOfFont(QString::fromLatin1(s.CodeFontName));
    cmbCodeFontName->setCurrentIndex(font >= 0 ? font : 0);
    cmbCodeFontSize->SetFontName(SelectedFont(*cmbCodeFontName));
    SetComboText(*cmbCodeFontSize, QString::number(s.CodeFontSize));
    chbCodeFontBold->setChecked(s.CodeFontBold);
    chbCodeFontItalic->setChecked(s.CodeFontItalic);

    cmbApplyEmphasis->setCurrentIndex(s.ApplyEmphasis ? 1 : 0);
    cmbApplyStrong->setCurrentIndex(s.ApplyStrong ? 1 : 0);
    cmbApplyStrike->setCurrentIndex(s.ApplyStrike ? 1 : 0);
}

void TfrmEditStyle::ControlsToStyle(TStyleParamsItem& s) const
{
    // The typed text is stored as it stands, even a name the list lacks, unlike the samples, which
    // fall back to Arial.
    s.BaseFontName = cmbBaseFontName->currentText().toLatin1();
    // A size text that is not a number is stored as 20.
    s.BaseFontSize = SizeNumber(*cmbBaseFontSize, 20);
    s.BaseFontBold = chbBaseFontBold->isChecked();
    s.BaseFontItalic = chbBaseFontItalic->isChecked();
    // No entry selected stores -1 in the 8-bit field, as 255.
    s.Alignment = uint8_t(cmbAlignment->currentIndex());
    s.Hyphenation = chbHyphenate->isChecked();
    s.SpaceBefore = SpinValueDef(*sedSpaceBeforePar, 0);
    s.SpaceAfter = SpinValueDef(*sedSpaceAfterPar, 0);
    switch (cmbLineSpacing->currentIndex()) {
    case lsSingle: s.LineSpacing = 100; break;
    case lsOneAndHalf: s.LineSpacing = 150; break;
    case lsDouble: s.LineSpacing = 200; break;
    // Multiple at 1.25 is stored as 125; this case also takes index -1 when no entry is selected.
    default: s.LineSpacing = int(std::lround(sedLineSpacingValue->Value() * 100)); break;
    }
    s.LeftIndent = SpinValueDef(*sedLeftIndent, 0);
    s.RightIndent = SpinValueDef(*sedRightIndent, 0);
    switch (cmbSpecialIndent->currentIndex()) {
    // A hanging indent is stored negative: Hanging by 15 gives -15.
    case siFirstLine: s.FirstIndent = SpinValueDef(*sedFirstLineIndent, 0); break;
    case siHanging: s.FirstIndent = -SpinValueDef(*sedFirstLineIndent, 0); break;
    default: s.FirstIndent = 0; break;
    }
    s.KeepLines = chbKeepLines->isChecked();
    s.KeepNext = chbKeepWithNext->isChecked();
    s.PageBreak = chbPageBreakBefore->isChecked();
    s.SpaceBefBlock = SpinValueDef(*sedSpaceBeforeBlk, 0);
    s.SpaceAftBlock = SpinValueDef(*sedSpaceAfterBlk, 0);
    // These fields are read directly, without the default that SpinValueDef gives an empty field.
    s.SubSize = sedSubSize->IntValue();
    s.SubOffset = sedSubOffs->IntValue();
    s.SupSize = sedSupSize->IntValue();
    s.SupOffset = sedSupOffs->IntValue();
    s.CodeFontName = cmbCodeFontName->currentText().toLatin1();
    s.CodeFontSize = SizeNumber(*cmbCodeFontSize, 20);
    s.CodeFontBold = chbCodeFontBold->isChecked();
    s.CodeFontItalic = chbCodeFontItalic->isChecked();
    s.ApplyEmphasis = cmbApplyEmphasis->currentIndex() > 0;
    s.ApplyStrong = cmbApplyStrong->currentIndex() > 0;
    s.ApplyStrike = cmbApplyStrike->currentIndex() > 0;
}

QString TfrmEditStyle::GetSampleText() const
{
    const QString font = SelectedFont(*cmbBaseFontName);
    // The base font sample shows the font's own name, or "Sample Text" when no list entry is
    // selected.
    return font.isEmpty() ? QStringLiteral("Sample Text") : font;
}

void TfrmEditStyle::ApplyBaseFont(TFontInfo& font) const
{
    const QString name = SelectedFont(*cmbBaseFontName);
    // Arial stands in when no entry is selected, and size 10 when the size text is not a number.
    font.FontName = name.isEmpty() ? QStringLiteral("Arial") : name;
    font.Size = SizeNumber(*cmbBaseFontSize, 10);
    font.Charset = 1;
    SetFontBits(font, chbBaseFontBold->isChecked(), chbBaseFontItalic->isChecked());
}

void TfrmEditStyle::UpdateFontSamples()
{
    // The size text is brought into 1..100 first, so the size read below is in that range whenever
    // the text is a number.
    HoldSizeText(*cmbBaseFontSize);
    FillFontSample(*FFontSampleTable, {{GetSampleText(), kMainText}});

    ApplyBaseFont(rvsFontSample.TextStyles[kMainText]);
    TFontInfo& sub = rvsFontSample.TextStyles[kSubscriptText];
    ApplyBaseFont(sub);
    // Sizes are percents of the base size, rounded: base 10 at 70 gives 7, base 11 at 60 gives
    // 6.6, rounded to 7.
    sub.Size = int(std::lround(sedSubSize->Value() * sub.Size / 100));
    // The subscript gets its offset negated and the superscript gets it as entered.
    sub.VShift = -sedSubOffs->IntValue();
    TFontInfo& sup = rvsFontSample.TextStyles[kSuperscriptText];
    ApplyBaseFont(sup);
    sup.Size = int(std::lround(sedSupSize->Value() * sup.Size / 100));
    sup.VShift = sedSupOffs->IntValue();

    rvwFontSample->Format();
    rvwSubSample->Format();
    rvwSupSample->Format();
    // Also formats the code sample and holds its size text.
    UpdateCodeSample();
}

void TfrmEditStyle::UpdateCodeSample()
{
    // The same fallbacks as ApplyBaseFont (Arial, size 10), taken from the code controls only, so
    // the code font never follows the base font.
    HoldSizeText(*cmbCodeFontSize);
    TFontInfo& code = rvsFontSample.TextStyles[kCodeText];
    const QString name = SelectedFont(*cmbCodeFontName);
    code.FontName = name.isEmpty() ? QStringLiteral("Arial") : name;
    code.Size = SizeNumber(*cmbCodeFontSize, 10);
    code.Charset = 1;
    SetFontBits(code, chbCodeFontBold->isChecked(), chbCodeFontItalic->isChecked());
    rvwCodeSample->Format();
}

void TfrmEditStyle::UpdateParaSample()
{
    // The sample shows the paragraph at half scale; an empty field counts as its minimum.
    const auto half = [](const TRVSpinEdit* spin) { return spin->IntValue() / 2; };
    TParaInfo& main = rvsParaSample.ParaStyles[1];
    const int alignment = cmbAlignment->currentIndex();
    // With no entry selected (index -1) the sample is left-aligned.
    main.Alignment = alignment >= 0 && alignment <= 3 ? TRVAlignment(alignment) : rvaLeft;
    main.SpaceBefore = half(sedSpaceBeforePar);
    main.SpaceAfter = half(sedSpaceAfterPar);
    main.LeftIndent = half(sedLeftIndent);
    main.RightIndent = half(sedRightIndent);
    switch (cmbSpecialIndent->currentIndex()) {
    case siFirstLine: main.FirstIndent = half(sedFirstLineIndent); break;
    case siHanging: main.FirstIndent = -half(sedFirstLineIndent); break;
    default: main.FirstIndent = 0; break;
    }
    switch (cmbLineSpacing->currentIndex()) {
    case lsSingle: main.LineSpacing = 100; break;
    case lsOneAndHalf: main.LineSpacing = 150; break;
    case lsDouble: main.LineSpacing = 200; break;
    case lsMultiple: main.LineSpacing = int(std::lround(sedLineSpacingValue->Value() * 100)); break;
    // With no entry selected the sample keeps its previous line spacing.
    default: break;
    }
    // Block spacing becomes the space after the grey paragraph before and the space before the
    // grey paragraph after, e.g. Before block 10 gives 5.
    rvsParaSample.ParaStyles[0].SpaceAfter = half(sedSpaceBeforeBlk);
    rvsParaSample.ParaStyles[2].SpaceBefore = half(sedSpaceAfterBlk);
    rvwParaSample->Format();
}

void TfrmEditStyle::DrawBaseline(TRVCanvas& canvas, const TRVDrawTextEventInfo& info) const
{
    // Before the leading arrows of each font sample: its baseline across the view,
    // in the arrows' colour.
    if (info.ItemNo != 0)
        return;
    const QColor colour = rvsFontSample.TextStyles.ItemOrDefault(info.StyleNo).Color;
    canvas.FillRect(QRect(0, info.Baseline, width(), 1), colour);
}

void TfrmEditStyle::cmbBaseFontNameClick()
{
    // A typed name with no matching entry leaves the size list as it is; the samples still
    // refresh.
    const QString font = SelectedFont(*cmbBaseFontName);
    if (!font.isEmpty())
        cmbBaseFontSize->SetFontName(font);
    UpdateFontSamples();
}

void TfrmEditStyle::cmbCodeFontNameClick()
{
    const QString font = SelectedFont(*cmbCodeFontName);
    if (!font.isEmpty())
        cmbCodeFontSize->SetFontName(font);
    UpdateFontSamples();
}

void TfrmEditStyle::cmbLineSpacingClick()
{
    // Ignored while hidden, i.e. while StyleToControls sets the list before exec.
    if (!isVisible())
        return;
    // Any fixed choice empties At, as ControlsToStyle then stores the fixed value; choosing
    // Multiple with At empty starts it at 3.
    if (cmbLineSpacing->currentIndex() != lsMultiple)
        sedLineSpacingValue->SetIndeterminate(true);
    else if (sedLineSpacingValue->Indeterminate())
        sedLineSpacingValue->SetValue(3);
    UpdateParaSample();
}

void TfrmEditStyle::cmbSpecialIndentClick()
{
    if (!isVisible())
        return;
    if (cmbSpecialIndent->currentIndex() == siNone) {
        sedFirstLineIndent->SetIndeterminate(true);
    } else {
        if (cmbSpecialIndent->currentIndex() == siHanging) {
            // A hanging indent needs the left indent to be at least By plus the left field's
            // minimum: with By 20, minimum 0 and left 10, left becomes 20. The guard stops
            // sedLeftIndentChange from trimming By back.
            const int hanging = SpinValueDef(*sedFirstLineIndent, 0) + int(sedLeftIndent->MinValue());
            if (sedLeftIndent->IntValue() < hanging) {
                const TUpdatingGuard updating(FUpdating);
                sedLeftIndent->SetValue(hanging);
            }
        }
        // Runs the first-line rule, which selects "(None)" again for 0.
        if (sedFirstLineIndent->Indeterminate())
            sedFirstLineIndent->SetValue(0);
    }
    UpdateParaSample();
}

void TfrmEditStyle::sedLeftIndentChange()
{
    // Skipped while hidden, and while another handler sets this field under the guard.
    if (!isVisible() || FUpdating)
        return;
    const int hanging = SpinValueDef(*sedFirstLineIndent, 0);
    // room is how far the left indent is above its minimum; a hanging indent larger than that is
    // cut to it: left lowered to 10 with Hanging by 20 and minimum 0 sets By to 10.
    const int room = sedLeftIndent->IntValue() - int(sedLeftIndent->MinValue());
    if (cmbSpecialIndent->currentIndex() == siHanging && hanging > 0 && hanging > room) {
        // The guard keeps sedFirstLineIndentChange from raising the left indent again.
        const TUpdatingGuard updating(FUpdating);
        sedFirstLineIndent->SetValue(room);
    }
    UpdateParaSample();
}

void TfrmEditStyle::sedFirstLineIndentChange()
{
    if (!isVisible() || FUpdating)
        return;
    // An empty or 0 By field means no special indent; entering a number while (None) is shown
    // switches to First Line.
    if (sedFirstLineIndent->Indeterminate() || sedFirstLineIndent->IntValue() == 0) {
        cmbSpecialIndent->setCurrentIndex(siNone);
    } else if (cmbSpecialIndent->currentIndex() == siNone) {
        cmbSpecialIndent->setCurrentIndex(siFirstLine);
    } else if (cmbSpecialIndent->currentIndex() == siHanging) {
        // For Hanging, the left indent grows to By plus its minimum when it is smaller: By 25,
        // left 10, minimum 0 sets left to 25.
        const int hanging = sedFirstLineIndent->IntValue() + int(sedLeftIndent->MinValue());
        if (sedLeftIndent->IntValue() < hanging) {
            const TUpdatingGuard updating(FUpdating);
            sedLeftIndent->SetValue(hanging);
        }
    }
    UpdateParaSample();
}

void TfrmEditStyle::btnApplyClick()
{
    // The controls go into FStyle and the event carries FStyle's address, so the scheme editor
    // reads the style as it is when it handles the event. The event is posted, so it is handled by
    // the event loop exec keeps running while this window stays open.
    ControlsToStyle(FStyle);
    QCoreApplication::postEvent(schemeEditor_, new TApplyStyleEvent(&FStyle));
}
