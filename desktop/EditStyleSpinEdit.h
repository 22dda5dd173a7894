#pragma once
// The spin field of the scheme and style editors. Unlike QSpinBox it may be left
// empty, holds a typed number outside its range until the user leaves the field,
// and raises Change for every change of its text, also one made from code.

#include <QAbstractSpinBox>

class TRVSpinEdit : public QAbstractSpinBox {
    Q_OBJECT

public:
    explicit TRVSpinEdit(QWidget* parent = nullptr);

    // Whole numbers (the default) or fractions shown with two decimals.
    void SetIntegerValue(bool integer);
    void SetRange(double minValue, double maxValue);
    void SetIncrement(double increment) { increment_ = increment; }
    void SetMaxLength(int characters);
    double MinValue() const { return min_; }
    double MaxValue() const { return max_; }

    // The number written in the text, even outside the range; an empty or
    // unreadable text reads as 0 brought into the range.
    double Value() const;
    // Value rounded to the nearest whole number.
    int IntValue() const;
    // Writes value brought into the range (and rounded for whole numbers).
    void SetValue(double value);

    // True while the text is empty. Setting it empties the field; clearing it fills
    // an empty field with 0 brought into the range.
    bool Indeterminate() const;
    void SetIndeterminate(bool empty);

    void stepBy(int steps) override;
    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void Change();

protected:
    StepEnabled stepEnabled() const override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    double Bounded(double value) const;
    bool ReadText(double& value) const;

    double min_ = 0;
    double max_ = 100;
    double increment_ = 1;
    bool integer_ = true;
};
