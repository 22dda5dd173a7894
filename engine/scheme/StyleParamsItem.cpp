/*
 * Reads and writes one style's INI section through a key table shared by loading and saving. The
 * section name comes from the style's kind. A new item of the same kind supplies every default.
 */
#include "engine/scheme/StyleParamsItem.h"

#include "engine/scheme/IniFields.h"

#include <array>

namespace {

using Item = TStyleParamsItem;

// The keys in the order they are written (SpaceAftBlock before SpaceBefBlock).
const std::array<TIniField<Item>, 28> kStyleFields = {{
    {"BaseFontName", &Item::BaseFontName},
    {"BaseFontSize", &Item::BaseFontSize},
    {"BaseFontBold", &Item::BaseFontBold},
    {"BaseFontItalic", &Item::BaseFontItalic},
    {"Alignment", &Item::Alignment},
    {"Hyphenation", &Item::Hyphenation},
    {"SpaceBefore", &Item::SpaceBefore},
    {"SpaceAfter", &Item::SpaceAfter},
    {"LineSpacing", &Item::LineSpacing},
    {"SpaceAftBlock", &Item::SpaceAftBlock},
    {"SpaceBefBlock", &Item::SpaceBefBlock},
    {"LeftIndent", &Item::LeftIndent},
    {"RightIndent", &Item::RightIndent},
    {"FirstIndent", &Item::FirstIndent},
    {"KeepLines", &Item::KeepLines},
    {"KeepNext", &Item::KeepNext},
    {"PageBreak", &Item::PageBreak},
    {"SubSize", &Item::SubSize},
    {"SubOffset", &Item::SubOffset},
    {"SupSize", &Item::SupSize},
    {"SupOffset", &Item::SupOffset},
    {"CodeFontName", &Item::CodeFontName},
    {"CodeFontSize", &Item::CodeFontSize},
    {"CodeFontBold", &Item::CodeFontBold},
    {"CodeFontItalic", &Item::CodeFontItalic},
    {"ApplyEmphasis", &Item::ApplyEmphasis},
    {"ApplyStrong", &Item::ApplyStrong},
    {"ApplyStrike", &Item::ApplyStrike},
}};

} // namespace

// Rebuilding from Kind resets every other field while keeping the style's kind.
void TStyleParamsItem::SetDefaults()
{
    *this = TStyleParamsItem(Kind);
}

void TStyleParamsItem::LoadFromIni(TIniFile& ini)
{
    // A temporary TStyleParamsItem of this kind supplies the value for each missing key.
    ReadIniFields<Item>(ini, SectionName(), kStyleFields, TStyleParamsItem(Kind), *this);
    // Checked after reading, so a section without keys is written back with exactly the defaults.
    if (!ini.SectionHasKeys(SectionName()))
        SaveToIni(ini);
}

void TStyleParamsItem::SaveToIni(TIniFile& ini) const
{
    WriteIniFields<Item>(ini, SectionName(), kStyleFields, *this);
}
