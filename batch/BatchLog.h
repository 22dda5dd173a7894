#pragma once
// The batch log: one list entry per event, each with its kind stored in the entry
// and drawn in the kind's colour.

#include <QColor>
#include <QStyledItemDelegate>

enum TLogKind { lkInfo = 0, lkError = 1, lkDone = 2 };

// The item data role that holds an entry's TLogKind.
inline constexpr int LogKindRole = Qt::UserRole;

// Red for errors, green for done lines, black for the rest.
QColor LogKindColor(int kind);

// Draws each entry in one line in its kind's colour, 3 pixels in from the left, on
// the window colour: a selected line looks like the others. Each line is as tall as
// the fonts that draw its characters (fallbacks included) need.
class TLogItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
