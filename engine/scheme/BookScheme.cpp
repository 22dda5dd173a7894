/*
 * Reads and writes a book scheme as an INI file in the program directory. A table pairs each
 * BookParams key with a TBookScheme field, and each of the scheme's styles reads and writes its
 * own section. Loading fills every field from the file or its default, then writes back any
 * section that had no keys. LoadFromFile refuses an unreadable file before anything changes.
 * SchemeFileName and ListSchemes map names to files, preferring the exact ".ini" extension over
 * one that differs only in letter case.
 */
#include "engine/scheme/BookScheme.h"

#include "engine/scheme/IniFields.h"
#include "platform/Errors.h"
#include "platform/ProgramDir.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <utility>

namespace {

constexpr const char* kBookParams = "BookParams";

using Scheme = TBookScheme;

// ReadIniFields and WriteIniFields both walk this table, so a key read is always the key written,
// and keys are written in this order.
const std::array<TIniField<Scheme>, 30> kSchemeFields = {{
    {"PageWidth", &Scheme::PageWidth},
    {"PageHeight", &Scheme::PageHeight},
    {"PageRotate", &Scheme::PageRotate},
    {"RotateCover", &Scheme::RotateCover},
    {"MarginLeft", &Scheme::MarginLeft},
    {"MarginRight", &Scheme::MarginRight},
    {"MarginTop", &Scheme::MarginTop},
    {"MarginBottom", &Scheme::MarginBottom},
    {"BookColors", &Scheme::BookColors},
    {"TOCLevels", &Scheme::TOCLevels},
    {"CoverPage", &Scheme::CoverPage},
    {"EnlargeCover", &Scheme::EnlargeCover},
    {"CopyHRefLink", &Scheme::CopyHRefLink},
    {"EnlargeImages", &Scheme::EnlargeImages},
    {"ShowHeader", &Scheme::ShowHeader},
    {"HeaderDiffEvenPages", &Scheme::HeaderDiffEvenPages},
    {"HeaderLeftOddText", &Scheme::HeaderLeftOddText},
    {"HeaderLeftEvenText", &Scheme::HeaderLeftEvenText},
    {"HeaderRightOddText", &Scheme::HeaderRightOddText},
    {"HeaderRightEvenText", &Scheme::HeaderRightEvenText},
    {"HeaderLineSize", &Scheme::HeaderLineSize},
    {"HeaderOnFirstPage", &Scheme::HeaderOnFirstPage},
    {"ShowFooter", &Scheme::ShowFooter},
    {"FooterDiffEvenPages", &Scheme::FooterDiffEvenPages},
    {"FooterLeftOddText", &Scheme::FooterLeftOddText},
    {"FooterLeftEvenText", &Scheme::FooterLeftEvenText},
    {"FooterRightOddText", &Scheme::FooterRightOddText},
    {"FooterRightEvenText", &Scheme::FooterRightEvenText},
    {"FooterLineSize", &Scheme::FooterLineSize},
    {"FooterOnFirstPage", &Scheme::FooterOnFirstPage},
}};

// Expands to one TStyleParamsItem per index, each built with its own kind; for example, entry 3
// gets TStyleKind(3), SectionText. This is how entry k comes to have kind k.
template <size_t... K>
std::array<TStyleParamsItem, StyleKindCount> MakeStyles(std::index_sequence<K...>)
{
    return {TStyleParamsItem(static_cast<TStyleKind>(K))...};
}

// Matches the extension in any letter case, so "a.INI" and "a.Ini" both count.
bool HasIniExtension(const QString& fileName)
{
    return fileName.endsWith(QLatin1String(".ini"), Qt::CaseInsensitive);
}

} // namespace

// The items are built in place because TStyleParamsItem can only be constructed with a kind.
TSchemeStyles::TSchemeStyles()
    : items_(MakeStyles(std::make_index_sequence<StyleKindCount>()))
{
}

// Assigning a fresh default scheme resets all settings and copies default styles into the existing
// style objects.
void TBookScheme::SetDefaults()
{
    *this = TBookScheme();
}

QString TBookScheme::SchemeFileName(const QString& name)
{
    // Prefer name.ini; a file whose extension differs only in letter case
    // (name.INI, copied from another system) is taken when name.ini is absent.
    const QString exact = ProgramDir() + name + QLatin1String(".ini");
    if (QFileInfo(exact).isFile())
        return exact;
    const QDir dir(ProgramDir());
    const QStringList candidates = dir.entryList({name + QLatin1String(".ini")},
                                                 QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString& candidate : candidates) {
        // The name part must match case-sensitively and be followed by exactly four characters,
        // only the extension's case may differ. For example, "Kindle" takes "Kindle.INI" but not
        // "kindle.ini".
        if (candidate.size() == name.size() + 4 && candidate.startsWith(name)
            && HasIniExtension(candidate))
            return ProgramDir() + candidate;
    }
    // When nothing matches, the exact path is returned, so saving under a new name creates
    // name.ini.
    return exact;
}

QStringList TBookScheme::ListSchemes()
{
    const QDir dir(ProgramDir());
    QStringList names;
    const QFileInfoList files = dir.entryInfoList({QStringLiteral("*.ini")}, QDir::Files | QDir::Hidden);
    for (const QFileInfo& file : files) {
        if (!HasIniExtension(file.fileName()))
            continue;
        // Strips the four-character extension to give the scheme name.
        const QString name = file.fileName().chopped(4);
        // Of two files that differ only in the extension's case, list the one the name loads.
        if (SchemeFileName(name) != ProgramDir() + file.fileName())
            continue;
        // Only a file whose BookParams section holds at least one key is listed as a scheme.
        if (TIniFile(file.filePath()).SectionHasKeys(kBookParams))
            names.append(name);
    }
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        // Names equal apart from case, such as "abc" and "ABC", are ordered case-sensitively, so
        // "ABC" comes first and the result does not depend on directory order.
        const int order = a.compare(b, Qt::CaseInsensitive);
        return order != 0 ? order < 0 : a < b;
    });
    return names;
}

void TBookScheme::LoadFromIni(TIniFile& ini)
{
    // A default-constructed scheme supplies the value of every key missing from the file.
    const TBookScheme defaults;
    ReadIniFields<Scheme>(ini, kBookParams, kSchemeFields, defaults, *this);
    for (TStyleParamsItem& style : Styles)
        style.LoadFromIni(ini);
    // The check runs after all reads, so the write-back stores what was just read, which is the
    // defaults where keys were absent.
    if (!ini.SectionHasKeys(kBookParams))
        SaveToIni(ini);
}

void TBookScheme::SaveToIni(TIniFile& ini) const
{
    // The templates are converted before the first key is written.
    WriteIniFields<Scheme>(ini, kBookParams, kSchemeFields, *this);
    for (const TStyleParamsItem& style : Styles)
        style.SaveToIni(ini);
}

void TBookScheme::LoadFromFile(const QString& name)
{
    TIniFile ini(SchemeFileName(name));
    // A file that exists but cannot be read (a FIFO, one too large) is refused before
    // anything changes: its defaults are not loaded, nor written back.
    if (!ini.ReadError().isEmpty())
        throw EFileError(ini.ReadError());
    LoadFromIni(ini);
    // Runs after LoadFromIni, so the values read are already held even if this write-back fails.
    ini.UpdateFile();
}

void TBookScheme::SaveToFile(const QString& name) const
{
    TIniFile ini(SchemeFileName(name));
    SaveToIni(ini);
    ini.UpdateFile();
}
