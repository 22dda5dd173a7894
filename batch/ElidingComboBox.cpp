#include "batch/ElidingComboBox.h"

#include <QAbstractItemView>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyleOptionComboBox>
#include <QStylePainter>

#include <algorithm>

TElidingComboBox::TElidingComboBox(QWidget* parent)
    : QComboBox(parent)
{
    connect(this, &QComboBox::currentTextChanged, this, [this] { UpdateToolTip(); });
}

QString TElidingComboBox::ShownText() const
{
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    // The styles draw the label a pixel in from each side of the field.
    return fontMetrics().elidedText(currentText(), Qt::ElideRight, std::max(0, field.width() - 2));
}

void TElidingComboBox::showPopup()
{
    const int widest = view()->sizeHintForColumn(0);
    const int frame = view()->frameWidth() * 2 + view()->verticalScrollBar()->sizeHint().width();
    view()->setMinimumWidth(widest + frame);
    QComboBox::showPopup();
}

void TElidingComboBox::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    option.currentText = ShownText();
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

void TElidingComboBox::resizeEvent(QResizeEvent* event)
{
    QComboBox::resizeEvent(event);
    UpdateToolTip();
}

void TElidingComboBox::UpdateToolTip()
{
    // Plain text in a tooltip could be taken for rich text: a scheme name is a file name.
    const QString text = currentText();
    setToolTip(ShownText() == text ? QString() : QStringLiteral("<qt>%1</qt>").arg(text.toHtmlEscaped()));
}
