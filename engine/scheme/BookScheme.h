#pragma once
// The settings of one scheme and the 18 styles it owns. A plain value; its name is
// not part of it: a scheme named N is the file ProgramDir() + N + ".ini".

#include "engine/scheme/StyleKind.h"
#include "engine/scheme/StyleParamsItem.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

class TIniFile;

// The scheme's styles, indexed by kind; entry k always has kind k. Assigning one
// list to another copies into the existing style objects.
class TSchemeStyles {
public:
    TSchemeStyles();

    TStyleParamsItem& operator[](TStyleKind kind) { return items_[StyleIndex(kind)]; }
    const TStyleParamsItem& operator[](TStyleKind kind) const { return items_[StyleIndex(kind)]; }
    bool operator==(const TSchemeStyles&) const = default;

    auto begin() { return items_.begin(); }
    auto end() { return items_.end(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    std::array<TStyleParamsItem, StyleKindCount> items_;
};

class TBookScheme {
public:
    // Every setting and style at its default.
    TBookScheme() = default;

    // Copies every setting, then each style into this scheme's own style objects.
    void Assign(const TBookScheme& source) { *this = source; }
    // All 30 settings (templates exactly) and all 18 styles equal.
    bool IsEqual(const TBookScheme& other) const { return *this == other; }
    bool operator==(const TBookScheme&) const = default;
    void SetDefaults();

    TStyleParamsItem& GetStyle(TStyleKind kind) { return Styles[kind]; }
    const TStyleParamsItem& GetStyle(TStyleKind kind) const { return Styles[kind]; }

    // Names of the schemes in ProgramDir(): every *.ini file whose BookParams section
    // holds a key, without its extension, sorted ignoring case.
    static QStringList ListSchemes();
    // The file of the scheme named name.
    static QString SchemeFileName(const QString& name);

    // Reads BookParams and the 18 style sections (missing keys give their defaults);
    // writes back every style section without keys and, when BookParams has no key,
    // the whole scheme.
    void LoadFromIni(TIniFile& ini);
    // Writes BookParams, then the 18 style sections. Every value is converted before
    // the first one is written: a template outside Windows-1251 fails with the
    // codec's error and leaves the INI file unchanged.
    void SaveToIni(TIniFile& ini) const;
    // Loads the named scheme; a missing file or section is created. Fails with
    // EFileError when such a write-back is refused; the values read stay. A file
    // that cannot be read (not a regular file, larger than kMaxIniFileSize) fails
    // with the reason before anything is loaded or written.
    void LoadFromFile(const QString& name);
    // Saves into the named scheme's file, replacing it in one step.
    void SaveToFile(const QString& name) const;

    int PageWidth = 600;
    int PageHeight = 800;
    uint8_t PageRotate = 0; // 0 none, 1 turned left, 2 turned right
    bool RotateCover = true;
    int MarginLeft = 0;
    int MarginRight = 0;
    int MarginTop = 0;
    int MarginBottom = 0;
    int BookColors = 1; // 1 black and white, 2 four greys
    int TOCLevels = 3;  // deepest title level in the contents, 0 = none
    uint8_t CoverPage = 2; // 0 none, 1 black and white, 2 four greys
    bool EnlargeCover = true;
    bool CopyHRefLink = true;
    bool EnlargeImages = true;
    bool ShowHeader = true;
    bool HeaderDiffEvenPages = true;
    QString HeaderLeftOddText = QStringLiteral("%T");
    QString HeaderLeftEvenText = QStringLiteral("%A");
    QString HeaderRightOddText = QStringLiteral("%P/%C");
    QString HeaderRightEvenText = QStringLiteral("%P/%C");
    int HeaderLineSize = 1;
    bool HeaderOnFirstPage = false;
    bool ShowFooter = false;
    bool FooterDiffEvenPages = false;
    QString FooterLeftOddText;
    QString FooterLeftEvenText;
    QString FooterRightOddText = QStringLiteral("%P/%C");
    QString FooterRightEvenText;
    int FooterLineSize = 0;
    bool FooterOnFirstPage = false;
    TSchemeStyles Styles;
};
