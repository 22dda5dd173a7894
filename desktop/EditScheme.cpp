/*
 * A non-modal dialog that edits a working copy of a book scheme, FScheme, and reports it to the
 * main window through posted events. EditScheme loads a scheme into FScheme and fills every
 * control from it. Apply and OK read the controls back into FScheme and then post a
 * TApplySchemeEvent that points at it; Cancel posts without reading them. Styles are not edited
 * through controls here: the Styles tab shows a summary of the selected entry of FScheme.Styles
 * and opens the style editor on it, and each style that editor posts back is copied into that
 * entry and forwarded to the main window as an Apply.
 */
#include "EditScheme.h"

#include "AppMessages.h"
#include "EditStyle.h"
#include "EditStyleFormParts.h"
#include "EditStyleSpinEdit.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <utility>

namespace {

// Caps only the four header text edits; BuildHeadFootTab gives the footer edits no limit.
constexpr int kHeaderTextLength = 100;

// Selects entry index; a value the list has no entry for leaves none selected.
void SelectEntry(QComboBox& list, int index)
{
    // For example, index 3 on the three-entry rotation list selects none (-1), and
    // ControlsToScheme then reads -1 back from that list.
    list.setCurrentIndex(index >= 0 && index < list.count() ? index : -1);
}

// A bold 11-pixel label with no text yet; UpdateStyleInfo fills it from the selected style.
QLabel* NewValueLabel(QWidget* parent, const char* name)
{
    auto* label = Named(NewLabel(parent, QString()), name);
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    font.setBold(true);
    label->setFont(font);
    return label;
}

} // namespace

// Joins the name, the size and whichever flags are set, as "Serif 12, bold, italic"; with neither
// flag set it gives just "Serif 12".
QByteArray FontDescription(const QByteArray& name, int size, bool bold, bool italic)
{
    QByteArray text = name + ' ' + QByteArray::number(size);
    if (bold)
        text += ", bold";
    if (italic)
        text += ", italic";
    return text;
}

TfrmEditScheme::TfrmEditScheme(QObject* mainWindow, QWidget* parent)
    : QDialog(parent), mainWindow_(mainWindow)
{
    setObjectName(QStringLiteral("frmEditScheme"));
    setWindowTitle(QStringLiteral("Book Scheme"));
    setFont(EditorFormFont());

    pgcBookScheme = Named(new QTabWidget(this), "pgcBookScheme");
    const auto addTab = [this](const char* name, const QString& caption) {
        auto* page = Named(new QWidget, name);
        pgcBookScheme->addTab(page, caption);
        return page;
    };
    // Tabs are added in display order, so Page is index 0 and Styles index 4; BuildHeadFootTab
    // serves both Header and Footer and fills header_ or footer_ depending on its flag.
    BuildPageTab(addTab("tshPage", QStringLiteral("Page")));
    BuildBookTab(addTab("tshBook", QStringLiteral("Book")));
    BuildHeadFootTab(addTab("tshHeader", QStringLiteral("Header")), true);
    BuildHeadFootTab(addTab("tshFooter", QStringLiteral("Footer")), false);
    BuildStylesTab(addTab("tshStyles", QStringLiteral("Styles")));
    pgcBookScheme->setCurrentIndex(0);

    const TDialogButtons buttons = AddDialogButtons(*this, pgcBookScheme);
    btnApply = buttons.apply;
    btnOK = buttons.ok;
    btnCancel = buttons.cancel;
    // Apply and OK both read the controls into FScheme before posting; Cancel posts without
    // reading them. Only OK and Cancel hide the dialog.
    connect(btnApply, &QPushButton::clicked, this, &TfrmEditScheme::btnApplyClick);
    connect(btnOK, &QPushButton::clicked, this, &TfrmEditScheme::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmEditScheme::btnCancelClick);

    // A dialog frame: fixed size, close button only.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // The dialog keeps its layout's size hint and cannot be resized, which matches the fixed frame
    // set just above.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    move(537, 159);

    // Created after every control exists. It is given this dialog, whose event() handles the
    // WM_APPLYSTYLE events.
    frmEditStyle_ = std::make_unique<TfrmEditStyle>(this, this);
}

TfrmEditScheme::~TfrmEditScheme() = default;

void TfrmEditScheme::BuildPageTab(QWidget* page)
{
    auto* layoutGroup = new QGroupBox(QStringLiteral(" Layout "), page);
    // cmbPageSizeClick and SchemeToControls match on these entry indices: 0 is 600x800, 1 is
    // 800x600, and 2 leaves both sizes free.
    cmbPageSize = NewDropDownList(layoutGroup, "cmbPageSize",
                                  {QStringLiteral("V8 Portrait (600x800)"), QStringLiteral("V8 Landscape (800x600)"),
                                   QStringLiteral("Custom")});
    sedPageWidth = NewSpinEdit(layoutGroup, "sedPageWidth", 50, 9999, 4);
    sedPageHeight = NewSpinEdit(layoutGroup, "sedPageHeight", 50, 9999, 4);
    cmbPageRotate = NewDropDownList(layoutGroup, "cmbPageRotate",
                                    {QStringLiteral("None"), QStringLiteral("Left"), QStringLiteral("Right")});
    chbRotateCover = Named(new QCheckBox(QStringLiteral("Rotate cover page"), layoutGroup), "chbRotateCover");
    auto* grid = new QGridLayout(layoutGroup);
    grid->addWidget(NewLabel(layoutGroup, QStringLiteral("Page size:"), cmbPageSize), 0, 0);
    grid->addWidget(cmbPageSize, 0, 1, 1, 3);
    AddLabelled(grid, 1, 0, QStringLiteral("Dimensions:"), sedPageWidth);
    grid->addWidget(NewLabel(layoutGroup, QStringLiteral("x")), 1, 2);
    grid->addWidget(sedPageHeight, 1, 3);
    grid->addWidget(NewLabel(layoutGroup, QStringLiteral("Rotate page:"), cmbPageRotate), 2, 0);
    grid->addWidget(cmbPageRotate, 2, 1, 1, 3);
    grid->addWidget(chbRotateCover, 3, 1, 1, 3);

    auto* margins = new QGroupBox(QStringLiteral(" Margins "), page);
    sedMarginLeft = NewSpinEdit(margins, "sedMarginLeft", 0, 50, 4);
    sedMarginRight = NewSpinEdit(margins, "sedMarginRight", 0, 50, 4);
    sedMarginTop = NewSpinEdit(margins, "sedMarginTop", 0, 50, 4);
    sedMarginBottom = NewSpinEdit(margins, "sedMarginBottom", 0, 50, 4);
    auto* marginGrid = new QGridLayout(margins);
    AddLabelled(marginGrid, 0, 0, QStringLiteral("Left:"), sedMarginLeft);
    AddLabelled(marginGrid, 1, 0, QStringLiteral("Right:"), sedMarginRight);
    AddLabelled(marginGrid, 2, 0, QStringLiteral("Top:"), sedMarginTop);
    AddLabelled(marginGrid, 3, 0, QStringLiteral("Bottom:"), sedMarginBottom);

    auto* layout = new QHBoxLayout(page);
    layout->addWidget(layoutGroup, 1);
    layout->addWidget(margins);

    // QComboBox::activated fires only when the user chooses an entry, not on setCurrentIndex, so
    // SchemeToControls calls cmbPageSizeClick itself after filling the lists.
    connect(cmbPageSize, &QComboBox::activated, this, &TfrmEditScheme::cmbPageSizeClick);
    connect(cmbPageRotate, &QComboBox::activated, this, &TfrmEditScheme::cmbPageRotateClick);
}

void TfrmEditScheme::BuildBookTab(QWidget* page)
{
    auto* group = new QGroupBox(QStringLiteral(" Book Settings "), page);
    // The entry index is BookColors minus one: Monochrome stores 1 and Gray stores 2.
    cmbBookColors = NewDropDownList(group, "cmbBookColors",
                                    {QStringLiteral("Monochrome"), QStringLiteral("Gray (4 levels)")});
    // The entry index equals TOCLevels, from 0 (no table) to 3.
    cmbTOCLevels = NewDropDownList(group, "cmbTOCLevels",
                                   {QStringLiteral("No table of contents"), QStringLiteral("1 level"),
                                    QStringLiteral("2 levels"), QStringLiteral("3 levels")});
    // Index 0 means no cover, so cmbCoverPageClick enables Enlarge cover only for index 1 or 2.
    cmbCoverPage = NewDropDownList(group, "cmbCoverPage",
                                   {QStringLiteral("Don't add cover page"), QStringLiteral("Monochrome"),
                                    QStringLiteral("Gray (4 levels)")});
    chbEnlargeCover = Named(new QCheckBox(QStringLiteral("Enlarge cover page"), group), "chbEnlargeCover");
    chbCopyHRefLink =
        Named(new QCheckBox(QStringLiteral("Copy reference text in footnotes"), group), "chbCopyHRefLink");
    chbEnlargeImages = Named(new QCheckBox(QStringLiteral("Enlarge inpage images"), group), "chbEnlargeImages");
    auto* grid = new QGridLayout(group);
    AddLabelled(grid, 0, 0, QStringLiteral("Book pages colors:"), cmbBookColors);
    AddLabelled(grid, 1, 0, QStringLiteral("Table of contents:"), cmbTOCLevels);
    AddLabelled(grid, 2, 0, QStringLiteral("Cover page:"), cmbCoverPage);
    grid->addWidget(chbEnlargeCover, 3, 1);
    grid->addWidget(chbCopyHRefLink, 4, 0, 1, 2);
    grid->addWidget(chbEnlargeImages, 5, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(group);
    layout->addStretch();

    connect(cmbCoverPage, &QComboBox::activated, this, &TfrmEditScheme::cmbCoverPageClick);
}

void TfrmEditScheme::BuildHeadFootTab(QWidget* page, bool header)
{
    // Every control built here goes into header_ or footer_, whose fields UpdateHeadFootControls,
    // SchemeToControls and ControlsToScheme read; only the object names and captions differ
    // between the two.
    THeadFootControls& c = header ? header_ : footer_;
    const auto name = [header](const char* headerName, const char* footerName) {
        return header ? headerName : footerName;
    };
    const QString what = header ? QStringLiteral("header") : QStringLiteral("footer");
    const QString What = header ? QStringLiteral("Header") : QStringLiteral("Footer");

    c.chbShow = Named(new QCheckBox(QStringLiteral("Show ") + what, page), name("chbShowHeader", "chbShowFooter"));

    auto* texts = new QGroupBox(QStringLiteral(" ") + What + QStringLiteral(" text "), page);
    c.lblOddPages =
        Named(NewLabel(texts, QStringLiteral("Odd (all) pages:")), name("lblHeadOddPages", "lblFootOddPages"));
    c.chbDiffEven =
        Named(new QCheckBox(QStringLiteral("Different even pages"), texts), name("chbHeadDiffEven", "chbFootDiffEven"));
    c.edtOddL = Named(new QLineEdit(texts), name("edtHeaderOddL", "edtFooterOddL"));
    c.edtOddR = Named(new QLineEdit(texts), name("edtHeaderOddR", "edtFooterOddR"));
    c.edtEvenL = Named(new QLineEdit(texts), name("edtHeaderEvenL", "edtFooterEvenL"));
    c.edtEvenR = Named(new QLineEdit(texts), name("edtHeaderEvenR", "edtFooterEvenR"));
    if (header) {
        for (QLineEdit* edit : {c.edtOddL, c.edtOddR, c.edtEvenL, c.edtEvenR})
            edit->setMaxLength(kHeaderTextLength);
    }
    c.lblLeft = Named(NewLabel(texts, QStringLiteral("Left text:")), name("lblHeaderLeft", "lblFooterLeft"));
    c.lblRight = Named(NewLabel(texts, QStringLiteral("Right text:")), name("lblHeaderRight", "lblFooterRight"));
    // Column 1 holds the odd-page texts and column 2 the even-page ones, under the Different even
    // pages box.
    auto* grid = new QGridLayout(texts);
    grid->addWidget(c.lblOddPages, 0, 1);
    grid->addWidget(c.chbDiffEven, 0, 2);
    grid->addWidget(c.lblLeft, 1, 0);
    grid->addWidget(c.edtOddL, 1, 1);
    grid->addWidget(c.edtEvenL, 1, 2);
    grid->addWidget(c.lblRight, 2, 0);
    grid->addWidget(c.edtOddR, 2, 1);
    grid->addWidget(c.edtEvenR, 2, 2);

    auto* params = new QGroupBox(QStringLiteral(" ") + What + QStringLiteral(" params "), page);
    c.lblLine = Named(NewLabel(params, header ? QStringLiteral("Line under header (in pixels):")
                                              : QStringLiteral("Line above footer (in pixels):")),
                      name("lblHeaderLine", "lblFooterLine"));
    c.sedLine = NewSpinEdit(params, name("sedHeaderLine", "sedFooterLine"), 0, 5, 1);
    c.lblLine->setBuddy(c.sedLine);
    c.chbOnFirstPage = Named(new QCheckBox(QStringLiteral("Show ") + what + QStringLiteral(" on first page"), params),
                             name("chbHeaderOnFirstPage", "chbFooterOnFirstPage"));
    auto* paramsLayout = new QGridLayout(params);
    paramsLayout->addWidget(c.lblLine, 0, 0);
    paramsLayout->addWidget(c.sedLine, 0, 1);
    paramsLayout->addWidget(c.chbOnFirstPage, 1, 0, 1, 2);
    paramsLayout->setColumnStretch(2, 1);

    auto* legend = Named(NewLabel(page, QStringLiteral("%T - Book title;  %A - Authors;   %P - Page number;  "
                                                       "%C - Pages count")),
                         name("lblHeaderLegend", "lblFooterLegend"));

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(c.chbShow);
    layout->addWidget(texts);
    layout->addWidget(params);
    layout->addWidget(legend);
    layout->addStretch();

    // The slot takes no argument, so each set of controls gets its own member function, which
    // passes header_ or footer_ on.
    const auto update = header ? &TfrmEditScheme::UpdateHeaderControls : &TfrmEditScheme::UpdateFooterControls;
    // toggled fires only when the state actually changes, which is why SchemeToControls still
    // calls the update itself after setChecked.
    connect(c.chbShow, &QCheckBox::toggled, this, update);
    connect(c.chbDiffEven, &QCheckBox::toggled, this, update);
}

void TfrmEditScheme::BuildStylesTab(QWidget* page)
{
    auto* group = new QGroupBox(QStringLiteral(" Style Params "), page);
    cmbStyleName = Named(new QComboBox(group), "cmbStyleName");
    // Entries are added in kind order, so an entry's index equals its kind, and SelectedStyle
    // relies on this; the kind is also stored as item data.
    for (int kind = 0; kind < StyleKindCount; ++kind)
        cmbStyleName->addItem(QString::fromLatin1(StyleCaptions[size_t(kind)]), kind);
    cmbStyleName->setMaxVisibleItems(20);
    cmbStyleName->setCurrentIndex(0);

    auto* separator = new QFrame(group);
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Sunken);

    lblBaseFontValue = NewValueLabel(group, "lblBaseFontValue");
    lblAlignmentValue = NewValueLabel(group, "lblAlignmentValue");
    lblIndentsValue = NewValueLabel(group, "lblIndentsValue");
    lblParaSpaceValue = NewValueLabel(group, "lblParaSpaceValue");
    lblBlockSpaceValue = NewValueLabel(group, "lblBlockSpaceValue");
    lblSubscriptValue = NewValueLabel(group, "lblSubscriptValue");
    lblSuperscriptValue = NewValueLabel(group, "lblSuperscriptValue");
    lblCodeFontValue = NewValueLabel(group, "lblCodeFontValue");
    btnEditStyle = Named(new QPushButton(QStringLiteral("Edit Style"), group), "btnEditStyle");
    btnEditStyle->setAutoDefault(false);

    auto* grid = new QGridLayout(group);
    AddLabelled(grid, 0, 0, QStringLiteral("Style name:"), cmbStyleName);
    grid->addWidget(btnEditStyle, 0, 2);
    grid->addWidget(separator, 1, 0, 1, 3);
    const std::pair<const char*, QLabel*> rows[] = {
        {"Base Font:", lblBaseFontValue},     {"Alignment:", lblAlignmentValue},
        {"Indents:", lblIndentsValue},        {"Paragraph Spacing:", lblParaSpaceValue},
        {"Block Spacing:", lblBlockSpaceValue}, {"Subscript:", lblSubscriptValue},
        {"Superscript:", lblSuperscriptValue}, {"Code Font:", lblCodeFontValue},
    };
    // Rows 0 and 1 hold the style name and the separator, so the value rows start at row 2.
    int row = 2;
    for (const auto& [title, value] : rows) {
        grid->addWidget(NewLabel(group, QString::fromLatin1(title)), row, 0);
        grid->addWidget(value, row, 1, 1, 2);
        ++row;
    }
    grid->setColumnStretch(1, 1);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(group);
    layout->addStretch();

    // Choosing a style only refreshes the summary; nothing is edited until Edit Style is pressed.
    connect(cmbStyleName, &QComboBox::activated, this, &TfrmEditScheme::UpdateStyleInfo);
    connect(btnEditStyle, &QPushButton::clicked, this, &TfrmEditScheme::btnEditStyleClick);
}

void TfrmEditScheme::EditScheme(const TBookScheme& scheme)
{
    // FScheme becomes the working copy whose address every posted TApplySchemeEvent carries; the
    // caller's scheme is only read.
    FScheme.Assign(scheme);
    SchemeToControls(FScheme);
    // show() rather than exec(): the dialog stays non-modal and this returns at once, and the
    // results reach the main window later as events.
    show();
    raise();
    activateWindow();
}

void TfrmEditScheme::SchemeToControls(const TBookScheme& s)
{
    sedPageWidth->SetValue(s.PageWidth);
    sedPageHeight->SetValue(s.PageHeight);
    // A size that matches neither preset selects Custom; for example, 1024x768 gives index 2, and
    // cmbPageSizeClick then leaves both spin edits enabled.
    if (s.PageWidth == 600 && s.PageHeight == 800)
        cmbPageSize->setCurrentIndex(0);
    else if (s.PageWidth == 800 && s.PageHeight == 600)
        cmbPageSize->setCurrentIndex(1);
    else
        cmbPageSize->setCurrentIndex(2);
    SelectEntry(*cmbPageRotate, s.PageRotate);
    chbRotateCover->setChecked(s.RotateCover);
    sedMarginLeft->SetValue(s.MarginLeft);
    sedMarginRight->SetValue(s.MarginRight);
    sedMarginTop->SetValue(s.MarginTop);
    sedMarginBottom->SetValue(s.MarginBottom);
    // BookColors 2 selects Gray (index 1); a BookColors of 0 or 3 selects nothing.
    SelectEntry(*cmbBookColors, s.BookColors - 1);
    SelectEntry(*cmbTOCLevels, s.TOCLevels);
    SelectEntry(*cmbCoverPage, s.CoverPage);
    chbEnlargeCover->setChecked(s.EnlargeCover);
    chbCopyHRefLink->setChecked(s.CopyHRefLink);
    chbEnlargeImages->setChecked(s.EnlargeImages);
    // The list setters above emit no activated signal, so the dependent enabling is done by
    // calling the handlers directly.
    cmbPageSizeClick();
    cmbCoverPageClick();

    // The Styles tab always reopens on the first style and shows its values from the new FScheme.
    cmbStyleName->setCurrentIndex(0);
    UpdateStyleInfo();

    header_.chbShow->setChecked(s.ShowHeader);
    header_.chbDiffEven->setChecked(s.HeaderDiffEvenPages);
    header_.edtOddL->setText(s.HeaderLeftOddText);
    header_.edtEvenL->setText(s.HeaderLeftEvenText);
    header_.edtOddR->setText(s.HeaderRightOddText);
    header_.edtEvenR->setText(s.HeaderRightEvenText);
    header_.sedLine->SetValue(s.HeaderLineSize);
    header_.chbOnFirstPage->setChecked(s.HeaderOnFirstPage);
    // Called even when setChecked changed nothing, because toggled would not fire in that case.
    UpdateHeaderControls();

    footer_.chbShow->setChecked(s.ShowFooter);
    footer_.chbDiffEven->setChecked(s.FooterDiffEvenPages);
    footer_.edtOddL->setText(s.FooterLeftOddText);
    footer_.edtEvenL->setText(s.FooterLeftEvenText);
    footer_.edtOddR->setText(s.FooterRightOddText);
    footer_.edtEvenR->setText(s.FooterRightEvenText);
    footer_.sedLine->SetValue(s.FooterLineSize);
    footer_.chbOnFirstPage->setChecked(s.FooterOnFirstPage);
    UpdateFooterControls();
}

// Styles are not read here: the style editor's results are written straight into FScheme.Styles,
// so reading the controls never overwrites them.
void TfrmEditScheme::ControlsToScheme(TBookScheme& s) const
{
    s.PageWidth = sedPageWidth->IntValue();
    s.PageHeight = sedPageHeight->IntValue();
    // A list without a selected entry stores -1; as 255 in the 8-bit fields.
    s.PageRotate = uint8_t(cmbPageRotate->currentIndex());
    s.RotateCover = chbRotateCover->isChecked();
    s.MarginLeft = sedMarginLeft->IntValue();
    s.MarginRight = sedMarginRight->IntValue();
    s.MarginTop = sedMarginTop->IntValue();
    s.MarginBottom = sedMarginBottom->IntValue();
    // A list with nothing selected gives 0 here, while TOCLevels below gets -1.
    s.BookColors = cmbBookColors->currentIndex() + 1;
    s.TOCLevels = cmbTOCLevels->currentIndex();
    s.CoverPage = uint8_t(cmbCoverPage->currentIndex());
    s.EnlargeCover = chbEnlargeCover->isChecked();
    s.CopyHRefLink = chbCopyHRefLink->isChecked();
    s.EnlargeImages = chbEnlargeImages->isChecked();

    s.ShowHeader = header_.chbShow->isChecked();
    s.HeaderDiffEvenPages = header_.chbDiffEven->isChecked();
    s.HeaderLeftOddText = header_.edtOddL->text();
    s.HeaderLeftEvenText = header_.edtEvenL->text();
    s.HeaderRightOddText = header_.edtOddR->text();
    s.HeaderRightEvenText = header_.edtEvenR->text();
    s.HeaderLineSize = header_.sedLine->IntValue();
    s.HeaderOnFirstPage = header_.chbOnFirstPage->isChecked();

    s.ShowFooter = footer_.chbShow->isChecked();
    s.FooterDiffEvenPages = footer_.chbDiffEven->isChecked();
    s.FooterLeftOddText = footer_.edtOddL->text();
    s.FooterLeftEvenText = footer_.edtEvenL->text();
    s.FooterRightOddText = footer_.edtOddR->text();
    s.FooterRightEvenText = footer_.edtEvenR->text();
    s.FooterLineSize = footer_.sedLine->IntValue();
    s.FooterOnFirstPage = footer_.chbOnFirstPage->isChecked();
}

// A preset writes its fixed size and locks both spin edits. Custom, or no selection (-1), unlocks
// them and keeps the current numbers; for example, switching from Landscape to Custom leaves
// 800x600 editable.
void TfrmEditScheme::cmbPageSizeClick()
{
    sedPageWidth->setEnabled(false);
    sedPageHeight->setEnabled(false);
    switch (cmbPageSize->currentIndex()) {
    case 0:
        sedPageWidth->SetValue(600);
        sedPageHeight->SetValue(800);
        break;
    case 1:
        sedPageWidth->SetValue(800);
        sedPageHeight->SetValue(600);
        break;
    default:
        sedPageWidth->setEnabled(true);
        sedPageHeight->setEnabled(true);
        break;
    }
}

void TfrmEditScheme::cmbPageRotateClick()
{
    // With no rotation the cover cannot be rotated, so the box is cleared and locked. Choosing
    // Left or Right again restores FScheme's value, not what the box showed before.
    if (cmbPageRotate->currentIndex() == 0) {
        chbRotateCover->setChecked(false);
        chbRotateCover->setEnabled(false);
    } else {
        // The value of the last EditScheme, Apply or OK.
        chbRotateCover->setChecked(FScheme.RotateCover);
        chbRotateCover->setEnabled(true);
    }
}

void TfrmEditScheme::cmbCoverPageClick()
{
    // Only a cover page, index 1 or 2, can be enlarged; index 0 or no selection locks the box but
    // keeps its check.
    chbEnlargeCover->setEnabled(cmbCoverPage->currentIndex() > 0);
}

void TfrmEditScheme::UpdateHeadFootControls(const THeadFootControls& c)
{
    // The Show box itself stays enabled and everything else follows it. The even-page edits also
    // need Different even pages: with Show on and Different off, only the odd-page texts can be
    // edited.
    const bool show = c.chbShow->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{c.lblOddPages, c.chbDiffEven, c.lblLeft, c.edtOddL, c.lblRight,
                                                      c.edtOddR, c.lblLine, c.sedLine, c.chbOnFirstPage})
        w->setEnabled(show);
    const bool even = show && c.chbDiffEven->isChecked();
    c.edtEvenL->setEnabled(even);
    c.edtEvenR->setEnabled(even);
}

void TfrmEditScheme::UpdateHeaderControls()
{
    UpdateHeadFootControls(header_);
}

void TfrmEditScheme::UpdateFooterControls()
{
    UpdateHeadFootControls(footer_);
}

TStyleParamsItem* TfrmEditScheme::SelectedStyle()
{
    const int index = cmbStyleName->currentIndex();
    // No selection (-1) or an index past the last kind gives nullptr, which both callers treat as
    // nothing to do.
    if (index < 0 || index >= StyleKindCount)
        return nullptr;
    // The pointer points into FScheme, so changes made through it go straight into the working
    // copy.
    return &FScheme.Styles[TStyleKind(index)];
}

void TfrmEditScheme::UpdateStyleInfo()
{
    const TStyleParamsItem* style = SelectedStyle();
    if (!style)
        return;
    const QString none = QStringLiteral("-");
    const auto spacing = [](int before, int after) {
        return QStringLiteral("Before: %1, After: %2").arg(before).arg(after);
    };
    const auto script = [](int size, int offset) {
        return QStringLiteral("Size: %1%, Offset: %2%").arg(size).arg(offset);
    };
    // A style without text params shows "-" in every text row. Block spacing is decided separately
    // below, so a style may show only one of the two groups.
    if (style->HasTextParams()) {
        lblBaseFontValue->setText(QString::fromLatin1(FontDescription(
            style->BaseFontName, style->BaseFontSize, style->BaseFontBold, style->BaseFontItalic)));
        static const char* const alignments[] = {"Left", "Right", "Center", "Justify"};
        if (style->Alignment <= 3)
            lblAlignmentValue->setText(QString::fromLatin1(alignments[style->Alignment]));
        lblIndentsValue->setText(QStringLiteral("Left: %1, Right: %2, First line: %3")
                                     .arg(style->LeftIndent)
                                     .arg(style->RightIndent)
                                     .arg(style->FirstIndent));
        lblParaSpaceValue->setText(spacing(style->SpaceBefore, style->SpaceAfter));
        lblSubscriptValue->setText(script(style->SubSize, style->SubOffset));
        lblSuperscriptValue->setText(script(style->SupSize, style->SupOffset));
        lblCodeFontValue->setText(QString::fromLatin1(FontDescription(
            style->CodeFontName, style->CodeFontSize, style->CodeFontBold, style->CodeFontItalic)));
    } else {
        for (QLabel* label : {lblBaseFontValue, lblAlignmentValue, lblIndentsValue, lblParaSpaceValue,
                              lblSubscriptValue, lblSuperscriptValue, lblCodeFontValue})
            label->setText(none);
    }
    lblBlockSpaceValue->setText(style->HasBlockParams() ? spacing(style->SpaceBefBlock, style->SpaceAftBlock) : none);
}

void TfrmEditScheme::btnEditStyleClick()
{
    TStyleParamsItem* style = SelectedStyle();
    if (!style)
        return;
    // FCurStyle is the entry that later WM_APPLYSTYLE events update. The backup is taken before
    // the style editor opens, so that a false result from EditStyle can restore it.
    FCurStyle = style;
    FStyleBackup.Assign(*FCurStyle);
    // Cancel also takes back every Apply the style editor sent meanwhile.
    if (!frmEditStyle_->EditStyle(*FCurStyle))
        FCurStyle->Assign(FStyleBackup);
    // Refreshes the summary however the editor closed, since the entry may have changed through
    // applies or through the restore.
    UpdateStyleInfo();
}

void TfrmEditScheme::WMApplyStyle(const TStyleParamsItem& style)
{
    // Ignored before any Edit Style and when the posted style already matches the entry, so an
    // unchanged Apply posts nothing to the main window.
    if (!FCurStyle || FCurStyle->IsEqual(style))
        return;
    FCurStyle->Assign(style);
    UpdateStyleInfo();
    // The other tabs' controls are not stored: FScheme keeps their last applied values.
    PostApplyScheme(TApplySchemeCode::Apply);
}

void TfrmEditScheme::PostApplyScheme(TApplySchemeCode code)
{
    // Posted, not sent, so the main window reads FScheme when it handles the event and sees
    // FScheme as it is at that moment. Qt's event queue takes ownership of the heap-allocated
    // event and deletes it.
    QCoreApplication::postEvent(mainWindow_, new TApplySchemeEvent(&FScheme, code));
}

void TfrmEditScheme::btnApplyClick()
{
    ControlsToScheme(FScheme);
    // The dialog stays open, so more Applies may follow.
    PostApplyScheme(TApplySchemeCode::Apply);
}

void TfrmEditScheme::btnOKClick()
{
    ControlsToScheme(FScheme);
    PostApplyScheme(TApplySchemeCode::OK);
    hide();
}

void TfrmEditScheme::btnCancelClick()
{
    // The controls are not read, so FScheme keeps the values of the last EditScheme, Apply or OK,
    // plus any styles applied since then.
    PostApplyScheme(TApplySchemeCode::Cancel);
    hide();
}

void TfrmEditScheme::reject()
{
    // QDialog calls reject() when Escape is pressed; routing it here posts Cancel and hides the
    // dialog, just as the Cancel button does.
    btnCancelClick();
}

// The event is not passed to QDialog::closeEvent, which skips the reject() it would call, so
// closing from the title bar never reaches btnCancelClick.
void TfrmEditScheme::closeEvent(QCloseEvent* e)
{
    // The title-bar button only hides the window; nothing is posted.
    e->accept();
}

bool TfrmEditScheme::event(QEvent* e)
{
    if (e->type() == WM_APPLYSTYLE) {
        // A null style is dropped, but the event still counts as handled and never reaches
        // QDialog::event.
        if (const TStyleParamsItem* style = static_cast<TApplyStyleEvent*>(e)->style())
            WMApplyStyle(*style);
        return true;
    }
    return QDialog::event(e);
}
