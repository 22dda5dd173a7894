// The version text: its two formats, and the record read back from executables.

#include "apps/common/Version.h"

#include "common/TestSupport.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

namespace {

// One formatting case. As PrintTo spells it out, ms holds the first number in its high 16 bits and
// the second in its low 16 bits, and ls holds the third and the build number the same way. mask
// and flags fill the record's flag fields, and betaMask is the bit that FormatFileVersion treats
// as beta.
struct FormatCase {
    uint32_t ms, ls, mask, flags, betaMask;
    const char* shortText;
    const char* longText;
};

// Holds no state of its own: each FormatCase in the Cases list runs ShortAndLongText once.
class FileVersionFormat : public testing::TestWithParam<FormatCase> {};

TEST_P(FileVersionFormat, ShortAndLongText)
{
    const FormatCase& c = GetParam();
    TFileVersionInfo info;
    info.FileVersionMS = c.ms;
    info.FileVersionLS = c.ls;
    info.FileFlagsMask = c.mask;
    info.FileFlags = c.flags;
    QString shortText, longText;
    // Traced with the second case: ms 0x00010003 gives "1.3" and the high half of ls gives 5,
    // written "05" in the long text. The build number 7 appears in neither text. Flags 2 matches
    // betaMask 2, so only the short text gets " (beta)".
    FormatFileVersion(info, c.betaMask, shortText, longText);
    EXPECT_EQ(shortText, QString::fromLatin1(c.shortText));
    EXPECT_EQ(longText, QString::fromLatin1(c.longText));
}

// Lets a failing case show its four version numbers and its flags in the test output, instead of
// raw bytes.
void PrintTo(const FormatCase& c, std::ostream* os)
{
    *os << "version " << (c.ms >> 16) << '.' << (c.ms & 0xFFFF) << '.' << (c.ls >> 16) << '.' << (c.ls & 0xFFFF)
        << ", flags " << c.flags << " in mask " << c.mask << ", beta mask " << c.betaMask << " -> \"" << c.shortText
        << "\", \"" << c.longText << '"';
}

// The 123 case shows that the third number is padded to at least two digits but never cut. The
// 0xFFFF case shows that each part prints up to 65535 without overflowing.
INSTANTIATE_TEST_SUITE_P(
    Cases, FileVersionFormat,
    testing::Values(
        FormatCase{0x00000002, 0x00020000, 0x3F, 0, 2, "0.2", "0.2.02"},
        // the build number is never shown
        FormatCase{0x00010003, 0x00050007, 0x3F, 2, 2, "1.3 (beta)", "1.3.05"},
        FormatCase{0x00010003, 0x007B0000, 0x3F, 0, 2, "1.3", "1.3.123"},
        // the flags count as they stand, whatever the mask says
        FormatCase{0x00010003, 0x00050007, 0x00, 2, 2, "1.3 (beta)", "1.3.05"},
        // another flag than the beta mask
        FormatCase{0x00010003, 0x00050007, 0x3F, 1, 2, "1.3", "1.3.05"},
        FormatCase{0xFFFFFFFF, 0xFFFF0000, 0x3F, 0, 2, "65535.65535", "65535.65535.65535"}));

TEST(FileVersion, ReadBackFromTheRunningExecutable)
{
    // Every program that reads its version carries the record of the project version.
    QString shortText, longText;
    // VS_FF_PRERELEASE is given as the beta bit. The record read back has flags 0, so no " (beta)"
    // is added.
    ASSERT_TRUE(GetFileVersion(QCoreApplication::applicationFilePath(), shortText, longText,
                               VS_FF_PRERELEASE));
    EXPECT_EQ(shortText, QStringLiteral("0.2"));
    EXPECT_EQ(longText, QStringLiteral("0.2.02"));
    // When the record is found, ProgramVersionText gives the long text.
    EXPECT_EQ(ProgramVersionText(QCoreApplication::applicationFilePath()), QStringLiteral("0.2.02"));
    const std::optional<TFileVersionInfo> info =
        ReadFileVersionInfo(QCoreApplication::applicationFilePath());
    ASSERT_TRUE(info);
    // The product version's first two numbers equal the file version's.
    EXPECT_EQ(info->ProductVersionMS, info->FileVersionMS);
    EXPECT_EQ(info->FileFlagsMask, 0x3Fu);
    EXPECT_EQ(info->FileFlags, 0u);
}

TEST(FileVersion, FilesWithoutARecordGiveFalseAndEmptyTexts)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The copy must be longer than 4096 bytes, so that the offsets patched below lie inside it and
    // the half-length copy is more than a header.
    const QByteArray exe = ReadFileBytes(QCoreApplication::applicationFilePath());
    ASSERT_GT(exe.size(), 4096);

    // The section table pointed past the end of the file.
    QByteArray badTable = exe;
    for (int i = 0; i < 8; ++i)
        badTable[0x28 + i] = char(0xFF);
    // The section-name table's index out of range.
    QByteArray badNames = exe;
    badNames[0x3E] = char(0xFF);
    badNames[0x3F] = char(0xFF);

    const struct {
        const char* name;
        QByteArray bytes;
    } files[] = {
        {"empty", QByteArray()},
        {"text", QByteArray("not an executable at all\n")},
        {"header-only", exe.left(64)},
        {"cut", exe.left(exe.size() / 2)},
        {"bad-table", badTable},
        {"bad-names", badNames},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        const QString path = dir.filePath(QString::fromLatin1(f.name));
        WriteFileBytes(path, f.bytes);
        // The outputs start as "x" and "y", so an empty result proves GetFileVersion clears them
        // rather than leaving them as they were.
        QString shortText = QStringLiteral("x"), longText = QStringLiteral("y");
        EXPECT_FALSE(GetFileVersion(path, shortText, longText, VS_FF_PRERELEASE));
        EXPECT_TRUE(shortText.isEmpty());
        EXPECT_TRUE(longText.isEmpty());
        // "?" is the text given when no version can be read.
        EXPECT_EQ(ProgramVersionText(path), QStringLiteral("?"));
    }
    QString shortText, longText;
    // A path that does not exist also gives false, here with 2 as the beta bit.
    EXPECT_FALSE(GetFileVersion(dir.filePath(QStringLiteral("missing")), shortText, longText, 2));
}

} // namespace
