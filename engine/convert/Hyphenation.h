#pragma once
// Soft hyphens at likely syllable boundaries, so the layout may break long
// words at line ends. A small letter-class pattern tuned for Russian with the
// Latin vowels added; no dictionary.

#include <QString>

#include <string_view>

// Vowels of both alphabets in both cases. Latin j counts as a vowel; Latin y
// and Cyrillic й do not.
inline constexpr std::u16string_view HyphenVowels = u"аеёиоуэыюяeuioajАЕЁИОУЭЫЮЯEUIOAJ";
// The Cyrillic hard and soft signs in both cases.
inline constexpr std::u16string_view HyphenSigns = u"ъьЪЬ";

// The soft hyphen the result carries (U+00AD).
inline constexpr char16_t SoftHyphen = 0x00AD;

// Returns text with a soft hyphen after every character of a word where the
// pattern allows a break. Letters are told by their Unicode category, per code
// point (a surrogate pair is one character and never split); everything but
// the inserted soft hyphens is kept as it was.
QString Hyphenate(const QString& text);
