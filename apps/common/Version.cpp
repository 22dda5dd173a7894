// The version record lives in an ELF section of its own, ".quillversion", laid out
// like a fixed file version block: 13 little-endian 32-bit words starting with the
// signature 0xFEEF04BD. Every program that reads its version links this file and so
// carries the record; the numbers come from the CMake project version.

#include "apps/common/Version.h"

#include <QFile>

#include <array>
#include <cstddef>

namespace {

// The first word of the record; the reader rejects a section whose first four bytes, read
// little-endian, differ from it.
constexpr uint32_t kSignature = 0xFEEF04BD;
constexpr uint32_t kStrucVersion = 0x00010000;
constexpr size_t kRecordWords = 13;
// 52 bytes; a section shorter than this is not taken as a record.
constexpr size_t kRecordSize = kRecordWords * 4;
// Must name the same section as the attribute on kVersionRecord below, or the reader finds nothing
// and every version reads as absent.
constexpr char kSectionName[] = ".quillversion";

// Serialises the words byte by byte, lowest byte first, so the section holds the same
// little-endian bytes whatever the host's byte order. For version 2.5, release 3, build 7 the
// third word is 0x00020005, stored as 05 00 02 00.
constexpr std::array<uint8_t, kRecordSize> MakeRecord()
{
    const std::array<uint32_t, kRecordWords> words = {
        kSignature,
        kStrucVersion,
        uint32_t(QUILL_VERSION_MAJOR) << 16 | uint32_t(QUILL_VERSION_MINOR),
        uint32_t(QUILL_VERSION_RELEASE) << 16 | uint32_t(QUILL_VERSION_BUILD),
        uint32_t(QUILL_VERSION_MAJOR) << 16 | uint32_t(QUILL_VERSION_MINOR),
        uint32_t(QUILL_VERSION_RELEASE) << 16 | uint32_t(QUILL_VERSION_BUILD),
        0x3F, // flags mask
        0,    // flags: no pre-release
        4,    // operating system
        1,    // file type: application
        0,    // subtype
        0, 0, // date
    };
    std::array<uint8_t, kRecordSize> bytes{};
    for (size_t i = 0; i < kRecordWords; ++i)
        for (size_t b = 0; b < 4; ++b)
            bytes[i * 4 + b] = uint8_t(words[i] >> (8 * b));
    return bytes;
}

// gnu::used keeps the array in the object file though no code refers to it, and gnu::section puts
// it where the reader looks; it is only ever read back from the file on disk.
[[gnu::used, gnu::section(".quillversion")]] const std::array<uint8_t, kRecordSize> kVersionRecord =
    MakeRecord();

// Assembles size bytes from offset into one number, lowest byte first; data must hold offset +
// size bytes.
uint64_t ReadLE(const QByteArray& data, size_t offset, size_t size)
{
    uint64_t value = 0;
    for (size_t i = 0; i < size; ++i)
        value |= uint64_t(uint8_t(data[qsizetype(offset + i)])) << (8 * i);
    return value;
}

// size bytes at offset, or an empty array when the file is shorter.
QByteArray ReadAt(QFile& file, uint64_t offset, uint64_t size)
{
    const uint64_t fileSize = uint64_t(file.size());
    // offset is compared first so that fileSize - offset cannot wrap around; a failed seek counts
    // like a short file.
    if (offset > fileSize || size > fileSize - offset || !file.seek(qint64(offset)))
        return {};
    QByteArray data = file.read(qint64(size));
    // A short read also gives an empty array, so callers only need to test for emptiness or size.
    return uint64_t(data.size()) == size ? data : QByteArray();
}

// The contents of the named section of a little-endian ELF file, or empty.
QByteArray ReadElfSection(QFile& file, const char* wanted)
{
    const QByteArray ident = ReadAt(file, 0, 16);
    // Needs the ELF magic in the first four bytes and data encoding 1, little-endian, in byte 5;
    // big-endian files are refused rather than misread.
    if (ident.size() != 16 || !ident.startsWith("\x7F" "ELF") || ident[5] != 1)
        return {};
    // Byte 4 is the ELF class: 2 means 64-bit, 1 means 32-bit, and any other value is refused
    // below.
    const bool is64 = ident[4] == 2;
    if (!is64 && ident[4] != 1)
        return {};
    // The whole ELF header, 64 or 52 bytes by class, so every header offset read below lies inside
    // it.
    const QByteArray header = ReadAt(file, 0, is64 ? 64 : 52);
    if (header.isEmpty())
        return {};
    // Section-header table offset, entry size, entry count and index of the section-name string
    // table, each at its standard place for the class.
    const uint64_t shoff = is64 ? ReadLE(header, 0x28, 8) : ReadLE(header, 0x20, 4);
    const size_t shentsize = ReadLE(header, is64 ? 0x3A : 0x2E, 2);
    const size_t shnum = ReadLE(header, is64 ? 0x3C : 0x30, 2);
    const size_t shstrndx = ReadLE(header, is64 ? 0x3E : 0x32, 2);
    // The smallest section-header entry of each class; a smaller entry size would put the field
    // reads below past the end of an entry.
    const size_t minEntry = is64 ? 64 : 40;
    if (shoff == 0 || shnum == 0 || shentsize < minEntry || shstrndx >= shnum)
        return {};
    // The table in one read; both factors are 16-bit values, so their product cannot overflow.
    const QByteArray table = ReadAt(file, shoff, uint64_t(shnum) * shentsize);
    if (table.isEmpty())
        return {};

    struct Section {
        uint32_t name, type;
        uint64_t offset, size;
    };
    // Decodes entry index into name offset, type, file offset and size; the two classes keep
    // offset and size at different places and widths.
    auto section = [&](size_t index) {
        const size_t at = index * shentsize;
        if (is64)
            return Section{uint32_t(ReadLE(table, at, 4)), uint32_t(ReadLE(table, at + 4, 4)),
                           ReadLE(table, at + 0x18, 8), ReadLE(table, at + 0x20, 8)};
        return Section{uint32_t(ReadLE(table, at, 4)), uint32_t(ReadLE(table, at + 4, 4)),
                       ReadLE(table, at + 0x10, 4), ReadLE(table, at + 0x14, 4)};
    };
    constexpr uint32_t SHT_NOBITS = 8;
    // The string table holding every section's name; a NOBITS section has no bytes in the file to
    // read.
    const Section names = section(shstrndx);
    if (names.type == SHT_NOBITS)
        return {};
    // When this read fails, strings is empty and every section is skipped below, so the result is
    // empty.
    const QByteArray strings = ReadAt(file, names.offset, names.size);
    const QByteArrayView wantedName(wanted);
    for (size_t i = 0; i < shnum; ++i) {
        const Section s = section(i);
        // A name offset outside the table cannot be looked up, and a NOBITS section's size has no
        // file bytes behind it.
        if (s.type == SHT_NOBITS || s.name >= uint64_t(strings.size()))
            continue;
        // A name ends at its NUL; a name with no NUL before the end of the table is skipped.
        const qsizetype end = strings.indexOf('\0', s.name);
        // The name must match exactly, so a section whose name only begins with wanted is passed
        // over.
        if (end < 0 || QByteArrayView(strings).sliced(s.name, end - s.name) != wantedName)
            continue;
        // The first section carrying the wanted name is the one read.
        return ReadAt(file, s.offset, s.size);
    }
    return {};
}

} // namespace

std::optional<TFileVersionInfo> ReadFileVersionInfo(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray record = ReadElfSection(file, kSectionName);
    // Only the signature is checked; the structure version and the words after the flags are not
    // read.
    if (size_t(record.size()) < kRecordSize || ReadLE(record, 0, 4) != kSignature)
        return std::nullopt;
    TFileVersionInfo info;
    // Words three to six hold the file and product versions, each split into a most and a least
    // significant half.
    info.FileVersionMS = uint32_t(ReadLE(record, 8, 4));
    info.FileVersionLS = uint32_t(ReadLE(record, 12, 4));
    info.ProductVersionMS = uint32_t(ReadLE(record, 16, 4));
    info.ProductVersionLS = uint32_t(ReadLE(record, 20, 4));
    info.FileFlagsMask = uint32_t(ReadLE(record, 24, 4));
    info.FileFlags = uint32_t(ReadLE(record, 28, 4));
    return info;
}

void FormatFileVersion(const TFileVersionInfo& info, uint32_t betaMask, QString& shortText,
                       QString& longText)
{
    const unsigned major = info.FileVersionMS >> 16;
    const unsigned minor = info.FileVersionMS & 0xFFFF;
    const unsigned release = info.FileVersionLS >> 16;
    shortText = QString::asprintf("%u.%u", major, minor);
    // The flags are tested as they stand; the mask is not applied first.
    if (info.FileFlags & betaMask)
        shortText += QStringLiteral(" (beta)");
    // %2.2u pads the release to at least two digits: major 2, minor 5, release 3 gives "2.5.03";
    // release 12 gives "2.5.12".
    longText = QString::asprintf("%u.%u.%2.2u", major, minor, release);
}

bool GetFileVersion(const QString& fileName, QString& shortText, QString& longText,
                    uint32_t betaMask)
{
    // Cleared before the lookup so that every false return leaves both texts empty.
    shortText.clear();
    longText.clear();
    const std::optional<TFileVersionInfo> info = ReadFileVersionInfo(fileName);
    if (!info)
        return false;
    FormatFileVersion(*info, betaMask, shortText, longText);
    return true;
}

QString ProgramVersionText(const QString& executable)
{
    QString shortText;
    QString longText;
    // Only the long text is returned, so the beta mask has no effect on the result.
    if (!GetFileVersion(executable, shortText, longText, VS_FF_PRERELEASE))
        return QStringLiteral("?");
    return longText;
}
