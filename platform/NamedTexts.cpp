/*
 * Maps constant names to built-in UTF-8 texts through one fixed table, searched in order at every
 * call.
 */
#include "platform/NamedTexts.h"

#include <cstring>

namespace {

struct Entry {
    const char* name;
    const char* text; // UTF-8
};

// Only the first of two entries with the same name would ever be found.
constexpr Entry kTexts[] = {
    // engine
    {"SMsgLoading", "Loading..."},
    {"SMsgConverting", "Converting..."},
    {"SMsgFormatting", "Format pages..."},
    {"SMsgSaveWolf", "Save WOL..."},
    {"SLblNoBookLoaded", "<no book loaded>"},
    {"SLblMissingAuthor", "(no author)"},
    {"SLblMissingTitle", "(no title)"},
    {"SErrUserBreak", "User break!"},
    {"SErrFB2ReadError", "Can't read FB2 file!\nMake sure that file is correct."},
    {"SErrNoFB2InZIP", "Can't found FB2-file in this ZIP."},
    // batch
    {"SBtnStart", "Convert!"},
    {"SBtnBreak", "Stop!"},
    {"SLogBegConvert", "Start converting \"%s\"..."},
    {"SLogEndConvert", "File \"%s\" converted."},
    {"SLogOverrideAsk", "Wol file \"%s\" already exist. Override?"},
    {"SLogWolfExists", "Wol file \"%s\" already exist. Skipped."},
    {"SLogStopConvert", "Conversion stopped."},
};

} // namespace

QString NamedText(const char* name)
{
    // A linear strcmp search, byte for byte and case-sensitive; an unknown name falls through the
    // loop and comes back as its own Latin-1 text.
    for (const Entry& e : kTexts)
        if (std::strcmp(e.name, name) == 0)
            return QString::fromUtf8(e.text);
    return QString::fromLatin1(name);
}
