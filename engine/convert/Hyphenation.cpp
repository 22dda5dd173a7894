#include "engine/convert/Hyphenation.h"

#include <tuple>
#include <utility>
#include <vector>

namespace {

// One character of a word: where it starts in the text, how many UTF-16
// units it takes, its code point and its class.
struct WordChar {
    qsizetype start;
    qsizetype units;
    char32_t code;
    char cls;  // 'S' hyphen-minus, 'V' vowel, 'H' sign, 'C' any other letter
};

// The code point at pos and its length in units; a lone surrogate stands for
// itself (and is no letter).
std::pair<char32_t, qsizetype> CodeAt(const QString& text, qsizetype pos)
{
    const char16_t u = text.at(pos).unicode();
    if (QChar::isHighSurrogate(u) && pos + 1 < text.size()) {
        const char16_t low = text.at(pos + 1).unicode();
        if (QChar::isLowSurrogate(low))
            return {QChar::surrogateToUcs4(u, low), 2};
    }
    return {u, 1};
}

bool IsLetter(char32_t code)
{
    return QChar::isLetter(code);
}

bool InSet(std::u16string_view set, char32_t code)
{
    return code <= 0xFFFF && set.find(char16_t(code)) != std::u16string_view::npos;
}

char ClassOf(char32_t code)
{
    if (code == u'-')
        return 'S';
    if (InSet(HyphenVowels, code))
        return 'V';
    if (InSet(HyphenSigns, code))
        return 'H';
    return 'C';
}

// Whether a soft hyphen goes after word character i (0-based here).
bool BreakAfter(const std::vector<WordChar>& w, size_t i)
{
    const size_t n = w.size();
    if (i < 1 || i + 2 >= n)  // not after the first letter, two characters must follow
        return false;
    const char prev = w[i - 1].cls, cur = w[i].cls, next = w[i + 1].cls, next2 = w[i + 2].cls;
    if (prev == 'V' && cur == 'C' && next == 'C' && next2 != 'S')
        return true;
    if (prev == 'C' && cur == 'V' && next == 'C' && next2 == 'V')
        return true;
    if (cur == 'H')
        return true;
    if ((cur == 'C' || cur == 'V') && w[i + 1].code == w[i].code)
        return true;
    return next == 'S';
}

}  // namespace

QString Hyphenate(const QString& text)
{
    QString result;
    // A word can gain nearly one soft hyphen per letter; the string grows
    // past this first guess when it has to.
    result.reserve(text.size() + text.size() / 2);
    std::vector<WordChar> word;  // reused from word to word
    const qsizetype size = text.size();
    qsizetype pos = 0;
    while (pos < size) {
        auto [code, units] = CodeAt(text, pos);
        if (!IsLetter(code)) {
            result.append(text.constData() + pos, units);
            pos += units;
            continue;
        }
        word.clear();
        while (pos < size) {
            std::tie(code, units) = CodeAt(text, pos);
            if (code != u'-' && !IsLetter(code))
                break;
            word.push_back({pos, units, code, ClassOf(code)});
            pos += units;
        }
        for (size_t i = 0; i < word.size(); ++i) {
            result.append(text.constData() + word[i].start, word[i].units);
            if (BreakAfter(word, i))
                result.append(QChar(SoftHyphen));
        }
    }
    return result;
}
