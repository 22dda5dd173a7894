/*
 * Colours and measures the batch log's entries. LogKindColor turns the kind stored under
 * LogKindRole into a pen colour, and paint draws the display text with it. sizeHint lays the same
 * text out in the same font, so a row is as tall as the text that paint draws.
 */
#include "batch/BatchLog.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <limits>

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
    // A kind outside the enum is drawn in black, like lkInfo.
    painter->setPen(LogKindColor(index.data(LogKindRole).toInt()));
    const QRect textRect = option.rect.adjusted(kTextIndent, 0, 0, 0);
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                      index.data(Qt::DisplayRole).toString());
    painter->restore();
}

QSize TLogItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Laid out as it is drawn: a line whose characters come from fallback fonts
    // (Chinese, Japanese) is as tall as those fonts need.
    QTextLayout layout(index.data(Qt::DisplayRole).toString(), option.font);
    // The layout is used once and then discarded, so caching its glyphs would gain nothing.
    layout.setCacheEnabled(false);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (!line.isValid()) {
        layout.endLayout();
        // When no line can be made, the height falls back to the font's own line height, never
        // below 14 pixels.
        return QSize(kTextIndent, std::max(kMinItemHeight, QFontMetrics(option.font).height()));
    }
    // With no column limit the text stays on one line, matching the single-line drawing in paint.
    line.setNumColumns(std::numeric_limits<int>::max());
    layout.endLayout();
    // Ascent and descent are rounded up separately: 11.2 and 3.1 give 12 + 4 = 16 pixels, above
    // the 14-pixel floor.
    const int height = int(std::ceil(line.ascent()) + std::ceil(line.descent()));
    return QSize(kTextIndent + int(std::ceil(line.naturalTextWidth())), std::max(kMinItemHeight, height));
}
