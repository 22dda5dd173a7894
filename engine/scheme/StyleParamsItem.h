#pragma once
// One text style of a scheme: font, paragraph layout, block spacing, pagination
// switches, sub/sup sizes, code font and the emphasis switches. A plain value:
// copy it, compare it, read it from and write it to its INI section.

#include "engine/scheme/StyleKind.h"

#include <QByteArray>

#include <cstdint>

class TIniFile;

class TStyleParamsItem {
public:
    explicit TStyleParamsItem(TStyleKind kind) : Kind(kind) {}

    bool HasTextParams() const { return (StyleCapabilities[StyleIndex(Kind)] & StyleCapText) != 0; }
    bool HasBlockParams() const { return (StyleCapabilities[StyleIndex(Kind)] & StyleCapBlock) != 0; }

    // Copies every field, the kind included.
    void Assign(const TStyleParamsItem& source) { *this = source; }
    // Every field equal; font names byte for byte (letter case counts).
    bool IsEqual(const TStyleParamsItem& other) const { return *this == other; }
    bool operator==(const TStyleParamsItem&) const = default;
    // Every field but the kind takes its default.
    void SetDefaults();

    // Reads the kind's section (a missing key gives its default). A section without
    // keys is written back with the values just read.
    void LoadFromIni(TIniFile& ini);
    // Writes the 28 keys of the kind's section.
    void SaveToIni(TIniFile& ini) const;

    // The INI section of this style.
    const char* SectionName() const { return StyleSectionNames[StyleIndex(Kind)]; }

    TStyleKind Kind;
    QByteArray BaseFontName = "Arial"; // 8-bit text; widen with QString::fromLatin1
    int BaseFontSize = 18;
    bool BaseFontBold = false;
    bool BaseFontItalic = false;
    uint8_t Alignment = 0; // 0 left, 1 right, 2 centred, 3 justified
    bool Hyphenation = false;
    int SpaceBefore = 0;
    int SpaceAfter = 0;
    int LineSpacing = 100; // percent
    int SpaceBefBlock = 0;
    int SpaceAftBlock = 0;
    int LeftIndent = 0;
    int RightIndent = 0;
    int FirstIndent = 0;
    bool KeepLines = false;
    bool KeepNext = false;
    bool PageBreak = false;
    int SubSize = 80;   // percent of the current size
    int SubOffset = 20; // percent
    int SupSize = 80;
    int SupOffset = 20;
    QByteArray CodeFontName = "Courier New"; // 8-bit text, like BaseFontName
    int CodeFontSize = 18;
    bool CodeFontBold = false;
    bool CodeFontItalic = false;
    bool ApplyEmphasis = true;
    bool ApplyStrong = true;
    bool ApplyStrike = true;
};
