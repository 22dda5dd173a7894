#pragma once
// A drop-down list that stays readable when the window is narrowed to its minimum:
// a current text wider than the box is shortened with "…" and shown whole as the
// tooltip, and the open list is always wide enough for its longest entry.

#include <QComboBox>
#include <QString>

class TElidingComboBox : public QComboBox {
public:
    explicit TElidingComboBox(QWidget* parent = nullptr);

    // The current text as the box draws it.
    QString ShownText() const;

    void showPopup() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void UpdateToolTip();
};
