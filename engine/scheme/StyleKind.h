#pragma once
// The 18 kinds of text a scheme has a style for, with their fixed tables.

#include <array>
#include <cstdint>

enum class TStyleKind : uint8_t {
    BookTitle,
    SectionTitle,
    Subtitle,
    SectionText,
    Epigraph,
    Cite,
    Annotation,
    Poem,
    PoemTitle,
    Stanza,
    Verse,
    Date,
    TextAuthor,
    TableHead,
    TableText,
    Footnote,
    Header,
    Footer,
};

inline constexpr int StyleKindCount = 18;

// Capability bits: which settings the editors offer for a kind.
inline constexpr uint8_t StyleCapText = 1;  // font, paragraph, pagination and modifiers
inline constexpr uint8_t StyleCapBlock = 2; // block spacing

// INI section of each kind.
inline constexpr std::array<const char*, StyleKindCount> StyleSectionNames = {
    "BookTitle", "SectionTitle", "Subtitle", "SectionText", "Epigraph", "Cite",
    "Annotation", "Poem", "PoemTitle", "Stanza", "Verse", "Date",
    "TextAuthor", "TableHead", "TableText", "Footnote", "Header", "Footer",
};

// Caption the scheme editor shows for each kind.
inline constexpr std::array<const char*, StyleKindCount> StyleCaptions = {
    "Book Title", "Section Title", "Subtitle", "Section (Body Text)", "Epigraph", "Cite",
    "Annotation", "Poem", "Poem Title", "Stanza", "Verse", "Date",
    "Text Author", "Table Header", "Table Text", "Footnote", "Header", "Footer",
};

inline constexpr std::array<uint8_t, StyleKindCount> StyleCapabilities = {
    3, 3, 3, 3, 3, 3, 3, // BookTitle .. Annotation
    2,                   // Poem
    3,                   // PoemTitle
    2,                   // Stanza
    3, 3,                // Verse, Date
    1, 1, 1,             // TextAuthor, TableHead, TableText
    3,                   // Footnote
    1, 1,                // Header, Footer
};

constexpr int StyleIndex(TStyleKind kind) { return static_cast<int>(kind); }
