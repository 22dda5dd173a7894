/*
 * Two editable combo boxes for the style editor: one lists installed font families and can add an
 * entry for a name the system maps onto one of them, the other offers sizes for a family and keeps
 * the typed size across refills. Both turn Qt's activated signal, which only user picks raise,
 * into Click, so code that selects entries raises nothing except where SetFontName emits Click
 * itself.
 */
#include "EditStyleFontBoxes.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QLineEdit>
#include <QRegularExpressionValidator>

namespace {

// The family the system draws a font name with.
QString ResolvedFamily(const QString& name)
{
    QFont font(name);
    return QFontInfo(font).family();
}

} // namespace

TRVFontComboBox::TRVFontComboBox(QWidget* parent) : QComboBox(parent)
{
    setEditable(true);
    // NoInsert keeps typed names out of the list; only IndexOfFont adds entries.
    setInsertPolicy(QComboBox::NoInsert);
    addItems(QFontDatabase::families());
    connect(this, &QComboBox::activated, this, [this] { emit Click(); });
}

int TRVFontComboBox::IndexOfFont(const QString& name)
{
    // Font names are found regardless of letter case, as the system finds them.
    int index = findText(name, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    // The exact spelling is tried first so it wins over an entry differing only in case;
    // MatchFixedString alone then ignores case.
    if (index < 0)
        index = findText(name, Qt::MatchFixedString);
    // A blank name returns -1 here and never reaches the resolver or the insertion below.
    if (index >= 0 || name.trimmed().isEmpty())
        return index;
    // Drawn with an installed family, and not merely with the one any unknown name gets.
    static const QString unknownFallback = ResolvedFamily(QStringLiteral("\x01 no such font \x01"));
    const QString family = ResolvedFamily(name);
    if (family == unknownFallback || findText(family, Qt::MatchFixedString) < 0)
        return -1;
    int at = 0;
    // The name goes in before the first entry that sorts after it ignoring case, so the list stays
    // sorted and the next call finds it by the first search.
    while (at < count() && QString::compare(itemText(at), name, Qt::CaseInsensitive) < 0)
        ++at;
    insertItem(at, name);
    return at;
}

TRVFontSizeComboBox::TRVFontSizeComboBox(QWidget* parent) : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    lineEdit()->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), this));
    connect(this, &QComboBox::activated, this, [this] { emit Click(); });
}

void TRVFontSizeComboBox::SetFontName(const QString& family)
{
    static const QStringList scalableSizes = {
        "8", "9", "10", "11", "12", "14", "16", "18", "20", "22", "24", "26", "28", "36", "48", "72",
    };
    QStringList sizes;
    if (!QFontDatabase::isScalable(family)) {
        for (const int size : QFontDatabase::pointSizes(family))
            sizes << QString::number(size);
    }
    if (sizes.isEmpty())
        sizes = scalableSizes;

    const QString text = currentText();
    // Blocked so the refill raises no index signals; Click follows exactly once after the list and
    // text are settled.
    QSignalBlocker blocker(this);
    clear();
    addItems(sizes);
    const int index = findText(text, Qt::MatchExactly);
    setCurrentIndex(index);
    if (index < 0)
        setEditText(text);
    blocker.unblock();
    emit Click();
}

void TRVFontSizeComboBox::focusOutEvent(QFocusEvent* event)
{
    QComboBox::focusOutEvent(event);
    emit Exit();
}
