/*
 * A number field over QAbstractSpinBox that keeps its own range, step and whole/fraction mode and
 * reads its value back from the edit text on every call rather than storing it. validate checks
 * only characters, so an out-of-range number stays typed until focusOutEvent brings it into range,
 * and an empty text counts as indeterminate.
 */
#include "EditStyleSpinEdit.h"

#include <QLineEdit>
#include <QLocale>
#include <QStyle>
#include <QStyleOptionSpinBox>

#include <algorithm>
#include <cmath>

TRVSpinEdit::TRVSpinEdit(QWidget* parent) : QAbstractSpinBox(parent)
{
    setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    // textChanged also fires for setText and clear from code, which is why Change follows every
    // change.
    connect(lineEdit(), &QLineEdit::textChanged, this, [this] { emit Change(); });
}

void TRVSpinEdit::SetIntegerValue(bool integer)
{
    integer_ = integer;
}

void TRVSpinEdit::SetRange(double minValue, double maxValue)
{
    min_ = minValue;
    // A maximum below the minimum is raised to it: SetRange(10, 5) gives the range 10..10.
    max_ = std::max(minValue, maxValue);
}

void TRVSpinEdit::SetMaxLength(int characters)
{
    lineEdit()->setMaxLength(characters);
}

bool TRVSpinEdit::ReadText(double& value) const
{
    const QString text = lineEdit()->text().trimmed();
    if (text.isEmpty())
        return false;
    bool ok = false;
    value = QLocale().toDouble(text, &ok);
    // Falls back to the C locale so "1.5" still reads where the decimal separator is a comma.
    if (!ok)
        value = QLocale::c().toDouble(text, &ok);
    return ok && std::isfinite(value);
}

double TRVSpinEdit::Bounded(double value) const
{
    value = std::clamp(value, min_, max_);
    return integer_ ? std::round(value) : value;
}

double TRVSpinEdit::Value() const
{
    double value = 0;
    // Empty or unreadable text yields the bounded zero: with range 5..20 this returns 5.
    if (!ReadText(value))
        return Bounded(0);
    return value;
}

int TRVSpinEdit::IntValue() const
{
    // Far outside any field's range: kept within int so the rounding stays defined.
    return int(std::lround(std::clamp(Value(), -1e9, 1e9)));
}

void TRVSpinEdit::SetValue(double value)
{
    // Non-finite input becomes 0 before clamping; whole numbers are already rounded by Bounded, so
    // the qint64 cast drops nothing.
    const double v = Bounded(std::isfinite(value) ? value : 0);
    lineEdit()->setText(integer_ ? QString::number(qint64(v)) : QLocale().toString(v, 'f', 2));
}

bool TRVSpinEdit::Indeterminate() const
{
    return lineEdit()->text().trimmed().isEmpty();
}

void TRVSpinEdit::SetIndeterminate(bool empty)
{
    if (empty)
        lineEdit()->clear();
    else if (Indeterminate())
        SetValue(0);
}

void TRVSpinEdit::stepBy(int steps)
{
    // An empty field steps from Value's substitute: with range 0..100, one step up writes 1.
    SetValue(Value() + steps * increment_);
    lineEdit()->selectAll();
}

QAbstractSpinBox::StepEnabled TRVSpinEdit::stepEnabled() const
{
    if (isReadOnly())
        return StepNone;
    const double v = Value();
    StepEnabled enabled = StepNone;
    if (v < max_)
        enabled |= StepUpEnabled;
    if (v > min_)
        enabled |= StepDownEnabled;
    return enabled;
}

QValidator::State TRVSpinEdit::validate(QString& input, int& pos) const
{
    (void)pos;
    // Digits, a leading minus where the range allows it and, for fractions, one
    // decimal separator; the range itself is checked when the field is left.
    const QChar point = QLocale().decimalPoint().front();
    bool seenPoint = false;
    for (qsizetype i = 0; i < input.size(); ++i) {
        const QChar c = input.at(i);
        if (c.isDigit())
            continue;
        if (c == u'-' && i == 0 && min_ < 0)
            continue;
        if (!integer_ && !seenPoint && (c == point || c == u'.')) {
            seenPoint = true;
            continue;
        }
        return QValidator::Invalid;
    }
    // Empty input also reaches here, so the field can be cleared; "-3" with minimum 0 was already
    // rejected at its minus sign.
    return QValidator::Acceptable;
}

void TRVSpinEdit::fixup(QString& input) const
{
    (void)input; // an empty field stays empty
}

QSize TRVSpinEdit::sizeHint() const
{
    // Room for as many digits as the field takes (at least two), like the fields
    // QSpinBox sizes from its range.
    ensurePolished();
    const int maxLength = lineEdit()->maxLength();
    // QLineEdit's default maxLength is 32767, so a field without a set limit is sized for 8
    // digits.
    const int digits = std::clamp(maxLength, 2, 8);
    const int width = fontMetrics().horizontalAdvance(QString(digits, u'0')) + 4;
    QStyleOptionSpinBox option;
    initStyleOption(&option);
    return style()->sizeFromContents(QStyle::CT_SpinBox, &option, QSize(width, lineEdit()->sizeHint().height()), this);
}

void TRVSpinEdit::focusOutEvent(QFocusEvent* event)
{
    double value = 0;
    // Only a readable out-of-range number is rewritten: with range 0..100 a typed 250 becomes 100,
    // while empty text stays empty.
    if (ReadText(value) && (value < min_ || value > max_))
        SetValue(value);
    QAbstractSpinBox::focusOutEvent(event);
}
