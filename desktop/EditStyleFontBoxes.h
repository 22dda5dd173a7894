#pragma once
// The font-name and font-size lists of the style editor. Both are editable lists;
// Click is raised when the user picks an entry (never when code selects one), and
// Exit when the edit line loses the focus.

#include <QComboBox>
#include <QString>

// The installed font families, sorted.
class TRVFontComboBox : public QComboBox {
    Q_OBJECT

public:
    explicit TRVFontComboBox(QWidget* parent = nullptr);

    // The entry of a font name (letter case aside), or -1. A name the system's font
    // configuration maps onto an installed family (as Arial onto a metric-compatible
    // one) counts as installed: it gets an entry of its own the first time it is
    // asked for.
    int IndexOfFont(const QString& name);

signals:
    void Click();
};

class TRVFontSizeComboBox : public QComboBox {
    Q_OBJECT

public:
    explicit TRVFontSizeComboBox(QWidget* parent = nullptr);

    // Refills the list with the sizes of that font (the usual sizes 8..72 for a
    // scalable font), selects the entry equal to the text, then raises Click.
    void SetFontName(const QString& family);

signals:
    void Click();
    void Exit();

protected:
    void focusOutEvent(QFocusEvent* event) override;
};
