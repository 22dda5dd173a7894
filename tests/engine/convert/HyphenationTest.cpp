#include "engine/convert/Hyphenation.h"

#include "common/TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// Results are compared with each soft hyphen written as '='.
QString Shown(const QString& s)
{
    QString out = s;
    out.replace(QChar(SoftHyphen), QLatin1Char('='));
    return out;
}

struct Case {
    const char16_t* input;
    const char16_t* expected;
};

class HyphenateTable : public testing::TestWithParam<Case> {};

TEST_P(HyphenateTable, InsertsSoftHyphens)
{
    const QString input = QString::fromUtf16(GetParam().input);
    const QString result = Hyphenate(input);
    EXPECT_EQ(Shown(result).toStdString(), QString::fromUtf16(GetParam().expected).toStdString());
}

void PrintTo(const Case& c, std::ostream* os)
{
    *os << '"' << QString::fromUtf16(c.input).toStdString() << "\" -> \"" << QString::fromUtf16(c.expected).toStdString()
        << '"';
}

INSTANTIATE_TEST_SUITE_P(
    Words, HyphenateTable,
    testing::Values(
        // the pattern's own examples
        Case{u"молоко", u"мо=ло=ко"}, Case{u"коллега", u"кол=ле=га"},
        Case{u"объявление", u"объ=яв=ле=ние"}, Case{u"кто-нибудь", u"кто=-ни=будь"},
        Case{u"information", u"in=for=ma=tion"}, Case{u"assessment", u"as=ses=sment"},
        Case{u"well-known", u"wel=l=-known"}, Case{u"abcd", u"ab=cd"}, Case{u"abc", u"abc"},
        // nothing to do
        Case{u"", u""}, Case{u"12 345, -- !?\t\n", u"12 345, -- !?\t\n"},
        // words end at digits, punctuation and apostrophes; a leading hyphen is no part of one
        Case{u"informa123tion", u"in=for=ma123tion"}, Case{u"ab'abcd", u"ab'ab=cd"},
        Case{u"молоко, молоко!", u"мо=ло=ко, мо=ло=ко!"}, Case{u"-молоко", u"-мо=ло=ко"},
        // a vowel and two consonants, not when a hyphen follows; a break before the hyphen
        Case{u"abc-d", u"abc=-d"},
        // a run of one vowel gains a soft hyphen at every allowed place
        Case{u"ааааааааааа", u"аа=а=а=а=а=а=а=а=аа"},
        // doubled letters compare exact code units
        Case{u"оооо", u"оо=оо"}, Case{u"ооОо", u"ооОо"},
        // й, y and letters of other scripts are consonants; j is a vowel
        Case{u"айда", u"ай=да"}, Case{u"myopic", u"myo=pic"}, Case{u"kajak", u"kajak"},
        Case{u"aλλa", u"aλ=λa"},
        // a combining accent is no letter: it ends the word
        Case{u"мо\u0301локо", u"мо\u0301ло=ко"},
        // a supplementary letter is one character, never split; an emoji or a lone
        // surrogate is no letter
        Case{u"a\U0001D400\U0001D400a", u"a\U0001D400=\U0001D400a"},
        Case{u"мол\U0001F600око", u"мол\U0001F600око"}, Case{u"ab\xD800" u"cd", u"ab\xD800" u"cd"}));

TEST(Hyphenate, GrowsPastOneAndAHalfTimesTheInput)
{
    const QString word(1000, QChar(u'о'));
    const QString result = Hyphenate(word);
    EXPECT_EQ(result.size(), 1000 + 997);
    EXPECT_EQ(result.count(QChar(SoftHyphen)), 997);
    EXPECT_EQ(QString(result).remove(QChar(SoftHyphen)), word);
}

TEST(Hyphenate, KeepsEveryCharacterOfARealBook)
{
    const QString path = TestDataPath("01_tolstoy_war_and_peace_book1.utf8.fb2");
    QUILL_REQUIRE_TESTDATA(path);
    const QString text = QString::fromUtf8(ReadFileBytes(path));
    ASSERT_FALSE(text.contains(QChar(SoftHyphen)));
    const QString result = Hyphenate(text);
    EXPECT_GT(result.size(), text.size() + text.size() / 20);
    EXPECT_EQ(QString(result).remove(QChar(SoftHyphen)), text);
}

}  // namespace
