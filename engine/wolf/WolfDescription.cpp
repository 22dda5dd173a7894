/*
 * Holds the nine description values, each cut to its line's limit and trimmed of bytes up to 32 at
 * both ends, and keeps length_ equal to the byte count GetText produces. Clear and SetValue call
 * UpdateLength after values change. GetText reserves that length and joins tag, value and CRLF for
 * each line. Tag and MaxValueLength read the same table.
 */
#include "engine/wolf/WolfDescription.h"

namespace {

struct Line {
    const char* tag;
    int maxLength;
};

// Table order is the value index used everywhere else. Tags are written exactly as they stand
// here.
constexpr Line kLines[TWolfDescription::kValueCount] = {
    {"<title>", 128},     {"<subject>", 128},  {"<author>", 128},
    {"<adpter>", 128},    {"<translator>", 128}, {"<publisher>", 128},
    {"<time_publish>", 16}, {"<introduction>", 1024}, {"<ISBN>", 128},
};

bool ValidIndex(int index)
{
    return index >= 0 && index < TWolfDescription::kValueCount;
}

bool IsBlank(char c)
{
    // The unsigned cast keeps bytes 128..255, Cyrillic in Windows-1251, from counting as blank.
    return uint8_t(c) <= 32;
}

} // namespace

QByteArray TWolfDescription::Tag(int index)
{
    return ValidIndex(index) ? QByteArray(kLines[index].tag) : QByteArray();
}

int TWolfDescription::MaxValueLength(int index)
{
    return ValidIndex(index) ? kLines[index].maxLength : 0;
}

void TWolfDescription::Clear()
{
    for (QByteArray& v : values_)
        v.clear();
    UpdateLength();
}

QByteArray TWolfDescription::GetValue(int index) const
{
    return ValidIndex(index) ? values_[size_t(index)] : QByteArray();
}

void TWolfDescription::SetValue(int index, const QByteArray& value)
{
    if (!ValidIndex(index))
        return;
    // Cut first, then trim: a cut can leave blanks at the end.
    const QByteArray cut = value.left(kLines[index].maxLength);
    qsizetype begin = 0, end = cut.size();
    while (begin < end && IsBlank(cut[begin]))
        ++begin;
    while (end > begin && IsBlank(cut[end - 1]))
        --end;
    const QByteArray trimmed = cut.mid(begin, end - begin);
    // Only a real change recomputes the length.
    if (trimmed != values_[size_t(index)]) {
        values_[size_t(index)] = trimmed;
        UpdateLength();
    }
}

QByteArray TWolfDescription::GetText() const
{
    QByteArray text;
    text.reserve(length_);
    for (int i = 0; i < kValueCount; ++i)
        text += kLines[i].tag + values_[size_t(i)] + "\r\n";
    return text;
}

void TWolfDescription::UpdateLength()
{
    // Two bytes per line for "\r\n". Setting the title to "Abc" adds 3 to the total.
    int length = 2 * kValueCount;
    for (int i = 0; i < kValueCount; ++i)
        length += int(qstrlen(kLines[i].tag)) + int(values_[size_t(i)].size());
    length_ = length;
}
