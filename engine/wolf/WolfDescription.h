#pragma once
// The description of a Wolf file: nine tagged lines of Windows-1251 text, each value
// cut to its line's longest length and trimmed of control characters and blanks.

#include <QByteArray>

#include <array>

class TWolfDescription {
public:
    static constexpr int kValueCount = 9; // title, subject, author, adapter, translator,
                                          // publisher, time of publishing, introduction, ISBN

    TWolfDescription() { Clear(); }

    // Byte count of GetText(): 18 + the tags and values; 107 when all values are empty.
    int Length() const { return length_; }
    void Clear();
    // Empty for an index outside 0..8.
    QByteArray GetValue(int index) const;
    // Ignored for an index outside 0..8.
    void SetValue(int index, const QByteArray& value);
    // "<title>value\r\n<subject>value\r\n..." with no closing tags.
    QByteArray GetText() const;
    void Assign(const TWolfDescription& source) { *this = source; }

    static QByteArray Tag(int index);
    static int MaxValueLength(int index);

private:
    void UpdateLength();

    std::array<QByteArray, kValueCount> values_;
    int length_ = 0;
};
