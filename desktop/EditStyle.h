#pragma once
// The style editor: a modal dialog on a copy of one text style. It shows only the
// tabs that apply to the style's kind, draws live samples with the engine's
// typesetter, and its Apply posts WM_APPLYSTYLE with its working copy to the
// scheme editor without closing.

#include "engine/richtext/RVStyle.h"
#include "engine/scheme/StyleParamsItem.h"

#include <QDialog>

class TRVFontComboBox;
class TRVFontSizeComboBox;
class TRVSampleView;
class TRVSpinEdit;
class TRVTableItemInfo;
class QCheckBox;
class QComboBox;
class QPushButton;
class QTabWidget;
class QWidget;

class TfrmEditStyle : public QDialog {
    Q_OBJECT

public:
    // WM_APPLYSTYLE goes to schemeEditor, which must outlive this dialog.
    explicit TfrmEditStyle(QObject* schemeEditor, QWidget* parent = nullptr);
    ~TfrmEditStyle() override;

    // Shows the dialog modally on a copy of style. True when the user pressed OK:
    // style then holds the dialog's settings; otherwise style is left as it was.
    bool EditStyle(TStyleParamsItem& style);

    // The working copy; WM_APPLYSTYLE carries its address.
    const TStyleParamsItem& Style() const { return FStyle; }
    // The samples' style sheets: fonts (base, sub, sup, code) and paragraphs.
    const TRVStyle& FontSampleStyle() const { return rvsFontSample; }
    const TRVStyle& ParaSampleStyle() const { return rvsParaSample; }

private:
    // Object names and captions of a font page's controls.
    struct TFontControlNames {
        const char* fontName;
        const char* fontSize;
        const char* bold;
        const char* italic;
        const char* fontLabel;
        const char* sizeLabel;
    };
    void BuildFontControls(QWidget* page, const TFontControlNames& names, TRVFontComboBox*& fontName,
                           TRVFontSizeComboBox*& fontSize, QCheckBox*& bold, QCheckBox*& italic,
                           TRVSampleView* sampleView);
    void BuildBaseFontTab(QWidget* page);
    void BuildParagraphTab(QWidget* page);
    void BuildBreaksTab(QWidget* page);
    void BuildBlocksTab(QWidget* page);
    void BuildModifiersTab(QWidget* page);
    void BuildSamples();

    void StyleToControls(const TStyleParamsItem& s);
    void ControlsToStyle(TStyleParamsItem& s) const;
    void UpdateFontSamples();
    void UpdateParaSample();
    void UpdateCodeSample();
    QString GetSampleText() const;
    void ApplyBaseFont(TFontInfo& font) const;
    void DrawBaseline(TRVCanvas& canvas, const TRVDrawTextEventInfo& info) const;

    void cmbBaseFontNameClick();
    void cmbCodeFontNameClick();
    void cmbLineSpacingClick();
    void cmbSpecialIndentClick();
    void sedLeftIndentChange();
    void sedFirstLineIndentChange();
    void btnApplyClick();

    QObject* schemeEditor_;
    TStyleParamsItem FStyle{TStyleKind::BookTitle};
    bool FUpdating = false;
    TRVStyle rvsFontSample;
    TRVStyle rvsParaSample;
    // Owned by their sample views' documents.
    TRVTableItemInfo* FFontSampleTable = nullptr;
    TRVTableItemInfo* FSubSampleTable = nullptr;
    TRVTableItemInfo* FSupSampleTable = nullptr;
    TRVTableItemInfo* FCodeSampleTable = nullptr;

    QTabWidget* pgcStyleParams = nullptr;
    QTabWidget* pgcModifiers = nullptr;
    QWidget* tshBaseFont = nullptr;
    QWidget* tshParagraph = nullptr;
    QWidget* tshBreaks = nullptr;
    QWidget* tshBlocks = nullptr;
    QWidget* tshModifiers = nullptr;
    QWidget* tshModSub = nullptr;

    TRVFontComboBox* cmbBaseFontName = nullptr;
    TRVFontSizeComboBox* cmbBaseFontSize = nullptr;
    QCheckBox* chbBaseFontBold = nullptr;
    QCheckBox* chbBaseFontItalic = nullptr;
    TRVSampleView* rvwFontSample = nullptr;

    QComboBox* cmbAlignment = nullptr;
    QCheckBox* chbHyphenate = nullptr;
    TRVSpinEdit* sedSpaceBeforePar = nullptr;
    TRVSpinEdit* sedSpaceAfterPar = nullptr;
    QComboBox* cmbLineSpacing = nullptr;
    TRVSpinEdit* sedLineSpacingValue = nullptr;
    TRVSpinEdit* sedLeftIndent = nullptr;
    TRVSpinEdit* sedRightIndent = nullptr;
    QComboBox* cmbSpecialIndent = nullptr;
    TRVSpinEdit* sedFirstLineIndent = nullptr;
    TRVSampleView* rvwParaSample = nullptr;

    QCheckBox* chbKeepLines = nullptr;
    QCheckBox* chbKeepWithNext = nullptr;
    QCheckBox* chbPageBreakBefore = nullptr;

    TRVSpinEdit* sedSpaceBeforeBlk = nullptr;
    TRVSpinEdit* sedSpaceAfterBlk = nullptr;

    TRVSpinEdit* sedSubSize = nullptr;
    TRVSpinEdit* sedSubOffs = nullptr;
    TRVSampleView* rvwSubSample = nullptr;
    TRVSpinEdit* sedSupSize = nullptr;
    TRVSpinEdit* sedSupOffs = nullptr;
    TRVSampleView* rvwSupSample = nullptr;
    TRVFontComboBox* cmbCodeFontName = nullptr;
    TRVFontSizeComboBox* cmbCodeFontSize = nullptr;
    QCheckBox* chbCodeFontBold = nullptr;
    QCheckBox* chbCodeFontItalic = nullptr;
    TRVSampleView* rvwCodeSample = nullptr;
    QComboBox* cmbApplyEmphasis = nullptr;
    QComboBox* cmbApplyStrong = nullptr;
    QComboBox* cmbApplyStrike = nullptr;

    QPushButton* btnApply = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
};
