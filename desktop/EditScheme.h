#pragma once
// The scheme editor: a modeless window that edits a scheme of its own and hands it
// to the main window with posted WM_APPLYSCHEME events (Apply, OK, Cancel). Styles
// are edited one at a time in the modal style editor, which this window owns; that
// editor's Apply reaches this window as a posted WM_APPLYSTYLE.

#include "engine/scheme/BookScheme.h"

#include <QByteArray>
#include <QDialog>

#include <memory>

enum class TApplySchemeCode : int;
class TfrmEditStyle;
class TRVSpinEdit;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QWidget;

// "Courier New 18, bold, italic": the style summary's text of a font.
QByteArray FontDescription(const QByteArray& name, int size, bool bold, bool italic);

class TfrmEditScheme : public QDialog {
    Q_OBJECT

public:
    // WM_APPLYSCHEME goes to mainWindow, which must outlive this window. Created
    // hidden, on a scheme with the defaults.
    explicit TfrmEditScheme(QObject* mainWindow, QWidget* parent = nullptr);
    ~TfrmEditScheme() override;

    // Copies scheme (no reference is kept), fills the controls and shows the window,
    // or brings it to the front when it is shown already.
    void EditScheme(const TBookScheme& scheme);

    // The editor's own scheme; every WM_APPLYSCHEME carries its address, and the
    // receiver reads it when it handles the event.
    const TBookScheme& Scheme() const { return FScheme; }
    TfrmEditStyle& StyleEditor() { return *frmEditStyle_; }

protected:
    bool event(QEvent* e) override;       // WM_APPLYSTYLE
    void closeEvent(QCloseEvent* e) override; // title-bar button: only hides
    void reject() override;                // Escape: Cancel

private:
    void BuildPageTab(QWidget* page);
    void BuildBookTab(QWidget* page);
    void BuildHeadFootTab(QWidget* page, bool header);
    void BuildStylesTab(QWidget* page);

    void SchemeToControls(const TBookScheme& s);
    void ControlsToScheme(TBookScheme& s) const;
    TStyleParamsItem* SelectedStyle();
    void UpdateStyleInfo();
    void UpdateHeaderControls();
    void UpdateFooterControls();
    void WMApplyStyle(const TStyleParamsItem& style);
    void PostApplyScheme(TApplySchemeCode code);

    void cmbPageSizeClick();
    void cmbPageRotateClick();
    void cmbCoverPageClick();
    void btnEditStyleClick();
    void btnApplyClick();
    void btnOKClick();
    void btnCancelClick();

    QObject* mainWindow_;
    TBookScheme FScheme;
    TStyleParamsItem* FCurStyle = nullptr; // a style of FScheme; lives as long as it
    TStyleParamsItem FStyleBackup{TStyleKind::BookTitle};
    std::unique_ptr<TfrmEditStyle> frmEditStyle_;

    QTabWidget* pgcBookScheme = nullptr;
    // Page
    QComboBox* cmbPageSize = nullptr;
    TRVSpinEdit* sedPageWidth = nullptr;
    TRVSpinEdit* sedPageHeight = nullptr;
    QComboBox* cmbPageRotate = nullptr;
    QCheckBox* chbRotateCover = nullptr;
    TRVSpinEdit* sedMarginLeft = nullptr;
    TRVSpinEdit* sedMarginRight = nullptr;
    TRVSpinEdit* sedMarginTop = nullptr;
    TRVSpinEdit* sedMarginBottom = nullptr;
    // Book
    QComboBox* cmbBookColors = nullptr;
    QComboBox* cmbTOCLevels = nullptr;
    QComboBox* cmbCoverPage = nullptr;
    QCheckBox* chbEnlargeCover = nullptr;
    QCheckBox* chbCopyHRefLink = nullptr;
    QCheckBox* chbEnlargeImages = nullptr;

    // The controls of the Header tab and, alike, of the Footer tab.
    struct THeadFootControls {
        QCheckBox* chbShow = nullptr;
        QLabel* lblOddPages = nullptr;
        QCheckBox* chbDiffEven = nullptr;
        QLabel* lblLeft = nullptr;
        QLabel* lblRight = nullptr;
        QLineEdit* edtOddL = nullptr;
        QLineEdit* edtOddR = nullptr;
        QLineEdit* edtEvenL = nullptr;
        QLineEdit* edtEvenR = nullptr;
        QLabel* lblLine = nullptr;
        TRVSpinEdit* sedLine = nullptr;
        QCheckBox* chbOnFirstPage = nullptr;
    };
    void UpdateHeadFootControls(const THeadFootControls& c);
    THeadFootControls header_;
    THeadFootControls footer_;

    // Styles
    QComboBox* cmbStyleName = nullptr;
    QLabel* lblBaseFontValue = nullptr;
    QLabel* lblAlignmentValue = nullptr;
    QLabel* lblIndentsValue = nullptr;
    QLabel* lblParaSpaceValue = nullptr;
    QLabel* lblBlockSpaceValue = nullptr;
    QLabel* lblSubscriptValue = nullptr;
    QLabel* lblSuperscriptValue = nullptr;
    QLabel* lblCodeFontValue = nullptr;
    QPushButton* btnEditStyle = nullptr;

    QPushButton* btnApply = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
};
