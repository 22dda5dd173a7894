#include "batch/BatchLog.h"

#include <QPainter>

#include <algorithm>

namespace {

constexpr int kTextIndent = 3;
constexpr int kMinItemHeight = 14;

} // namespace

QColor LogKindColor(int kind)
{
    switch (kind) {
    case lkError:
        return QColor(255, 0, 0);
    case lkDone:
        return QColor(0, 128, 0);
    default:
        return QColor(0, 0, 0);
    }
}

void TLogItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    painter->save();
    painter->fillRect(option.rect, option.palette.color(QPalette::Base));
    painter->setFont(option.font);
    painter->setPen(LogKindColor(index.data(LogKindRole).toInt()));
    const QRect textRect = option.rect.adjusted(kTextIndent, 0, 0, 0);
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                      index.data(Qt::DisplayRole).toString());
    painter->restore();
}

QSize TLogItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QString text = index.data(Qt::DisplayRole).toString();
    const QFontMetrics metrics(option.font);
    // One fixed line height, tall enough for the font in use.
    return QSize(kTextIndent + metrics.horizontalAdvance(text), std::max(kMinItemHeight, metrics.height()));
}
