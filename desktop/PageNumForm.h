#pragma once
// TfrmPageNum: the modal dialog that asks the preview for a page number. Typing is
// limited to digits that keep the number within the maximum; the edit keeps its text
// from one use to the next.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class TfrmPageNum : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPageNum(QWidget* parent = nullptr);

    // True with the number when the user pressed OK on a number not above maximum.
    // There is no lower bound: 0 is accepted. The dialog opens over owner's window
    // when one is given.
    bool Execute(int& page, int maximum, const QWidget* owner = nullptr);

    // How many digits can be typed: those of the current maximum.
    int MaxLength() const { return FMaxLength; }

    QLabel* lblPageNum;
    QLineEdit* edtPageNum;
    QPushButton* btnOK;
    QPushButton* btnCancel;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Whether the typed text may reach the edit.
    bool edtPageNumKeyPress(const QString& typed) const;

    int FMaxPage = 0;
    int FMaxLength = 0;
};
