/*
 * Tests that book schemes load, save and list as INI files in the program directory, each with one
 * BookParams section and one section per style kind. The fixture points the program directory at a
 * temporary folder before each test and restores it afterwards, so every path is built through
 * PathOf. OutlineOf reduces a file to its section names and key lines, so written layouts can be
 * compared without regard to line ends or comments. ChangedScheme supplies a scheme that moves
 * each kind of field away from its default; it serves both as the value that must round-trip and
 * as the state that failed loads and saves must leave unchanged.
 */
#include "engine/scheme/BookScheme.h"
#include "platform/Errors.h"
#include "platform/IniFile.h"
#include "platform/ProgramDir.h"
#include "platform/Win1251.h"

#include "common/FileSizeLimit.h"
#include "common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <utility>
#include <vector>

namespace {

// Every style key in written order, with its default.
const char* const kStyleLines[] = {
    "BaseFontName=Arial", "BaseFontSize=18", "BaseFontBold=0", "BaseFontItalic=0",
    "Alignment=0", "Hyphenation=0", "SpaceBefore=0", "SpaceAfter=0",
    "LineSpacing=100", "SpaceAftBlock=0", "SpaceBefBlock=0", "LeftIndent=0",
    "RightIndent=0", "FirstIndent=0", "KeepLines=0", "KeepNext=0",
    "PageBreak=0", "SubSize=80", "SubOffset=20", "SupSize=80",
    "SupOffset=20", "CodeFontName=Courier New", "CodeFontSize=18", "CodeFontBold=0",
    "CodeFontItalic=0", "ApplyEmphasis=1", "ApplyStrong=1", "ApplyStrike=1",
};

// Every BookParams key in written order, with its default.
const char* const kSchemeLines[] = {
    "PageWidth=600", "PageHeight=800", "PageRotate=0", "RotateCover=1",
    "MarginLeft=0", "MarginRight=0", "MarginTop=0", "MarginBottom=0",
    "BookColors=1", "TOCLevels=3", "CoverPage=2", "EnlargeCover=1",
    "CopyHRefLink=1", "EnlargeImages=1", "ShowHeader=1", "HeaderDiffEvenPages=1",
    "HeaderLeftOddText=%T", "HeaderLeftEvenText=%A", "HeaderRightOddText=%P/%C", "HeaderRightEvenText=%P/%C",
    "HeaderLineSize=1", "HeaderOnFirstPage=0", "ShowFooter=0", "FooterDiffEvenPages=0",
    "FooterLeftOddText=", "FooterLeftEvenText=", "FooterRightOddText=%P/%C", "FooterRightEvenText=",
    "FooterLineSize=0", "FooterOnFirstPage=0",
};

// The section names and "key=value" lines of a file, in file order.
using Outline = std::vector<std::pair<QByteArray, std::vector<QByteArray>>>;

// Splitting on LF and trimming each line makes LF, CR LF and CR CR LF files outline alike. A line
// starting with '[' opens a section named by its text without the brackets, and ';' comments and
// lines before the first section are dropped.
Outline OutlineOf(const QByteArray& bytes)
{
    Outline outline;
    for (QByteArray line : bytes.split('\n')) {
        line = line.trimmed();
        if (line.startsWith('['))
            outline.push_back({line.mid(1, line.size() - 2), {}});
        else if (!line.isEmpty() && !line.startsWith(';') && !outline.empty())
            outline.back().second.push_back(line);
    }
    return outline;
}

// Copies a fixed array of C strings into QByteArrays so it can be compared with one outline
// section.
std::vector<QByteArray> Lines(const auto& list)
{
    return std::vector<QByteArray>(std::begin(list), std::end(list));
}

// A section with the default style lines, as the loader writes it back.
QByteArray DefaultStyleSection(const char* name, const QByteArray& eol)
{
    // The eol parameter lets the expected text match a file written with CR LF.
    QByteArray text = QByteArray("[") + name + "]" + eol;
    for (const char* line : kStyleLines)
        text += line + eol;
    return text;
}

// A scheme with every kind of field away from its default.
TBookScheme ChangedScheme()
{
    TBookScheme scheme;
    scheme.PageWidth = 800;
    scheme.PageHeight = 600;
    scheme.PageRotate = 2;
    scheme.RotateCover = false;
    scheme.MarginLeft = 12;
    // A negative margin makes the round trip keep the sign.
    scheme.MarginBottom = -3;
    scheme.BookColors = 2;
    scheme.CoverPage = 0;
    // Cyrillic letters, a dash and a doubled percent exercise the Windows-1251 conversion; the
    // padded and quoted texts check that spaces and quotes survive.
    scheme.HeaderLeftOddText = QStringLiteral("Глава «%T»; стр. %P, всего %C — %%");
    scheme.HeaderRightEvenText = QStringLiteral(" padded ");
    scheme.FooterLeftEvenText = QStringLiteral("\"quoted\"");
    scheme.ShowFooter = true;
    // GetStyle returns a reference, so these edits land in the scheme itself.
    TStyleParamsItem& footer = scheme.GetStyle(TStyleKind::Footer);
    footer.BaseFontName = "DejaVu Sans";
    footer.Alignment = 3;
    footer.SpaceBefBlock = 4;
    footer.SpaceAftBlock = 9;
    footer.ApplyStrike = false;
    // The trailing space in the font name must survive saving and loading.
    scheme.GetStyle(TStyleKind::SectionText).CodeFontName = "Liberation Mono ";
    return scheme;
}

class BookSchemeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // ProgramDir is process-wide state; it is saved here and restored in TearDown so later
        // tests see the original directory.
        savedProgramDir_ = ProgramDir();
        SetProgramDir(dir_.path());
    }
    void TearDown() override { SetProgramDir(savedProgramDir_); }

    QString PathOf(const QString& name) const { return ProgramDir() + name; }

    // QTemporaryDir removes the folder, and every file a test wrote, when the fixture is
    // destroyed.
    QTemporaryDir dir_;
    QString savedProgramDir_;
};

TEST_F(BookSchemeTest, LoadingANewNameCreatesTheFileWithDefaults)
{
    TBookScheme scheme = ChangedScheme();
    // Loading a name with no file resets the scheme to defaults and writes them out: the style
    // sections first, in StyleSectionNames order, and BookParams last.
    scheme.LoadFromFile(QStringLiteral("New"));
    EXPECT_TRUE(scheme.IsEqual(TBookScheme()));

    const Outline outline = OutlineOf(ReadFileBytes(PathOf("New.ini")));
    // The count is one section per style kind plus BookParams.
    ASSERT_EQ(outline.size(), size_t(StyleKindCount + 1));
    for (int k = 0; k < StyleKindCount; ++k) {
        EXPECT_EQ(outline[k].first, StyleSectionNames[k]);
        EXPECT_EQ(outline[k].second, Lines(kStyleLines)) << StyleSectionNames[k];
    }
    EXPECT_EQ(outline.back().first, "BookParams");
    EXPECT_EQ(outline.back().second, Lines(kSchemeLines));

    // Loading it again writes nothing.
    const QByteArray created = ReadFileBytes(PathOf("New.ini"));
    // The second load finds every key present, so it must leave the bytes as they were.
    TBookScheme again;
    again.LoadFromFile(QStringLiteral("New"));
    EXPECT_TRUE(again.IsEqual(scheme));
    EXPECT_EQ(ReadFileBytes(PathOf("New.ini")), created);
}

TEST_F(BookSchemeTest, SavedSchemesLoadEqual)
{
    const TBookScheme changed = ChangedScheme();
    TBookScheme scheme;
    // This creates New.ini in the load layout, so the save that follows updates an existing file
    // in place.
    scheme.LoadFromFile(QStringLiteral("New"));
    changed.SaveToFile(QStringLiteral("New"));
    changed.SaveToFile(QStringLiteral("Fresh"));
    for (const char* name : {"New", "Fresh"}) {
        TBookScheme loaded;
        loaded.LoadFromFile(QString::fromLatin1(name));
        EXPECT_TRUE(loaded.IsEqual(changed)) << name;
    }
    // Saved into an existing file, sections keep their places; a new file has BookParams first.
    const Outline inNew = OutlineOf(ReadFileBytes(PathOf("New.ini")));
    const Outline inFresh = OutlineOf(ReadFileBytes(PathOf("Fresh.ini")));
    ASSERT_EQ(inFresh.size(), size_t(StyleKindCount + 1));
    // BookParams stays last in New.ini, where the load put it.
    EXPECT_EQ(inNew.back().first, "BookParams");
    EXPECT_EQ(inFresh.front().first, "BookParams");
    for (int k = 0; k < StyleKindCount; ++k)
        EXPECT_EQ(inFresh[k + 1].first, StyleSectionNames[k]);
    // Templates are Windows-1251 in the file.
    EXPECT_TRUE(ReadFileBytes(PathOf("Fresh.ini")).contains("HeaderLeftOddText=" + UniToWin1251(changed.HeaderLeftOddText)));
}

TEST_F(BookSchemeTest, HandWrittenFileReadsAsWrittenAndGainsOnlyTheMissingSection)
{
    // Mixed-case names, spaces around '=' and malformed numbers show how values are read: "abc"
    // falls back to 600, "0x0" reads as false, 258 keeps its low byte 2, "$101" is hex 0x101 and
    // so gives 1, and Alignment 259 gives 3.
    QByteArray text = "; edited by hand\r\n"
                      "[bookparams]\r\n"
                      "pagewidth = abc\r\n"
                      "PAGEHEIGHT=-20\r\n"
                      "MarginLeft=5000\r\n"
                      "ShowFooter=2\r\n"
                      "EnlargeImages=0x0\r\n"
                      "CoverPage=258\r\n"
                      "PageRotate=$101\r\n"
                      "TOCLevels=9\r\n"
                      "HeaderLeftOddText=" + UniToWin1251(QStringLiteral("%T; Глава, %P")) + "\r\n"
                      "FooterLeftOddText='  quoted  '\r\n"
                      "\r\n";
    // Every style section except Verse is written, so Verse is the only section the loader has to
    // add.
    for (int k = 0; k < StyleKindCount; ++k) {
        const TStyleKind kind = static_cast<TStyleKind>(k);
        if (kind == TStyleKind::Verse)
            continue;
        // A quoted font name and lower-case keys; the double quotes are stripped on reading, as
        // are the single quotes around the footer text.
        if (kind == TStyleKind::SectionText)
            text += "[SECTIONTEXT]\r\nbasefontname = \"Times New Roman\"\r\nAlignment=259\r\nkeepnext=1\r\n";
        else
            text += QByteArray("[") + StyleSectionNames[k] + "]\r\nBaseFontSize=18\r\n";
    }
    text.chop(2); // no final line break
    WriteFileBytes(PathOf("Hand.ini"), text);

    TBookScheme scheme;
    scheme.LoadFromFile(QStringLiteral("Hand"));
    EXPECT_EQ(scheme.PageWidth, 600);
    EXPECT_EQ(scheme.PageHeight, -20); // out-of-range values are kept as read
    EXPECT_EQ(scheme.MarginLeft, 5000);
    EXPECT_TRUE(scheme.ShowFooter);
    EXPECT_FALSE(scheme.EnlargeImages);
    EXPECT_EQ(scheme.CoverPage, 2); // low 8 bits
    EXPECT_EQ(scheme.PageRotate, 1);
    EXPECT_EQ(scheme.TOCLevels, 9);
    EXPECT_EQ(scheme.HeaderLeftOddText, QStringLiteral("%T; Глава, %P"));
    EXPECT_EQ(scheme.FooterLeftOddText, QStringLiteral("  quoted  "));
    EXPECT_EQ(scheme.HeaderRightOddText, QStringLiteral("%P/%C")); // missing key: default
    const TStyleParamsItem& body = scheme.GetStyle(TStyleKind::SectionText);
    EXPECT_EQ(body.BaseFontName, "Times New Roman");
    EXPECT_EQ(body.Alignment, 3);
    EXPECT_TRUE(body.KeepNext);
    EXPECT_EQ(body.Kind, TStyleKind::SectionText);
    // Verse, which is absent from the file, reads as the defaults for its kind.
    EXPECT_TRUE(scheme.GetStyle(TStyleKind::Verse).IsEqual(TStyleParamsItem(TStyleKind::Verse)));

    const QByteArray after = ReadFileBytes(PathOf("Hand.ini"));
    // The loader ends the unterminated last line, then appends the default Verse section using the
    // file's CR LF; nothing it read is rewritten.
    EXPECT_EQ(after, text + "\r\n" + DefaultStyleSection("Verse", "\r\n"));

    TBookScheme again;
    again.LoadFromFile(QStringLiteral("Hand"));
    EXPECT_TRUE(again.IsEqual(scheme));
    // The file is complete now, so a further load writes nothing.
    EXPECT_EQ(ReadFileBytes(PathOf("Hand.ini")), after);
}

TEST_F(BookSchemeTest, EmptyBookParamsCountsAsMissing)
{
    // The BookParams header holds only a comment and a blank line, so it has no keys; the Foreign
    // section is not a scheme section.
    WriteFileBytes(PathOf("Empty.ini"), "[BookParams]\n; nothing yet\n\n[Foreign]\nKeep=me\n");
    // A file without any BookParams key is not listed as a scheme.
    EXPECT_TRUE(TBookScheme::ListSchemes().isEmpty());
    TBookScheme scheme;
    scheme.LoadFromFile(QStringLiteral("Empty"));
    const QByteArray after = ReadFileBytes(PathOf("Empty.ini"));
    // The defaults go right after the existing comment inside BookParams, ahead of the blank line.
    EXPECT_TRUE(after.startsWith("[BookParams]\n; nothing yet\nPageWidth=600\n"));
    // The unknown section is kept as it was, and the missing style sections follow it, starting
    // with BookTitle.
    EXPECT_TRUE(after.contains("\n\n[Foreign]\nKeep=me\n[BookTitle]\n"));
    // Now that BookParams holds keys, the file is listed.
    EXPECT_EQ(TBookScheme::ListSchemes(), QStringList{QStringLiteral("Empty")});
}

TEST_F(BookSchemeTest, ListsSchemeFilesSortedIgnoringCase)
{
    const QByteArray scheme = "[BookParams]\nPageWidth=700\n";
    // The names include an inner dot, an upper-case extension, and two files that differ only in
    // the case of their extension.
    for (const char* name : {"zeta.ini", "Default.ini", "Alpha.ini", "a.b.ini", "Upper.INI", "Both.ini", "Both.INI"})
        WriteFileBytes(PathOf(name), scheme);
    // Both.INI gets a different PageWidth so the loads below show which Both file is read.
    WriteFileBytes(PathOf("Both.INI"), "[BookParams]\nPageWidth=900\n");
    // A file without BookParams, a section holding only a comment, another extension, a bare "ini"
    // name and a directory named like a scheme must all be left out.
    WriteFileBytes(PathOf("Quillane.ini"), "[QuillaneParams]\nMainPosX=3\n"); // a settings file
    WriteFileBytes(PathOf("Blank.ini"), "[BookParams]\n; comment only\n");
    WriteFileBytes(PathOf("notes.txt"), scheme);
    WriteFileBytes(PathOf("ini"), scheme);
    QDir(dir_.path()).mkdir(QStringLiteral("folder.ini"));

    // The sort ignores case: "a.b" comes before "Alpha" and "Upper" before "zeta", and "Both"
    // appears once.
    const QStringList expected = {"a.b", "Alpha", "Both", "Default", "Upper", "zeta"};
    EXPECT_EQ(TBookScheme::ListSchemes(), expected);

    // Every listed name loads the file it was listed from.
    for (const char* name : {"a.b", "Upper", "Both"}) {
        TBookScheme loaded;
        loaded.LoadFromFile(QString::fromLatin1(name));
        // Both loads Both.ini's 700 rather than Both.INI's 900, and Upper loads Upper.INI.
        EXPECT_EQ(loaded.PageWidth, 700) << name;
    }
    // Upper was found as Upper.INI, so no defaults file with a lower-case extension was created.
    EXPECT_FALSE(QFile::exists(PathOf("Upper.ini")));
    EXPECT_EQ(TBookScheme::ListSchemes(), expected);
}

TEST_F(BookSchemeTest, FailedSaveLeavesTheOldFileIntact)
{
    TBookScheme scheme;
    scheme.SaveToFile(QStringLiteral("Keep"));
    const QByteArray before = ReadFileBytes(PathOf("Keep.ini"));

    TBookScheme bad = ChangedScheme();
    // A character with no Windows-1251 form makes the conversion fail.
    bad.FooterRightEvenText = QStringLiteral("%P 中 %C");
    try {
        bad.SaveToFile(QStringLiteral("Keep"));
        ADD_FAILURE() << "saved a template without a Windows-1251 form";
    } catch (const EConvertError& e) {
        // The message gives the code point in hex with a '$' prefix.
        EXPECT_EQ(e.message(), QStringLiteral("Unicode code point $4E2D has no equivalent in Windows-1251"));
    }
    // The failed save left the old file byte for byte.
    EXPECT_EQ(ReadFileBytes(PathOf("Keep.ini")), before);

    TIniFile ini(PathOf("Keep.ini"));
    // Saving into an already open TIniFile fails the same way.
    EXPECT_THROW(bad.SaveToIni(ini), EConvertError);
    EXPECT_FALSE(ini.Modified()); // converted before the first write

    TBookScheme broken = ChangedScheme();
    // Written as is, this font name would add a line that opens another BookParams section, so the
    // save is refused with EFileError and the file stays as it was.
    broken.GetStyle(TStyleKind::Header).BaseFontName = "Arial\n[BookParams]\nPageWidth=1";
    EXPECT_THROW(broken.SaveToFile(QStringLiteral("Keep")), EFileError);
    EXPECT_EQ(ReadFileBytes(PathOf("Keep.ini")), before);
}

TEST_F(BookSchemeTest, RefusedWriteBackFailsNamingTheFile)
{
    // The program directory now points at a folder that does not exist, so the defaults file
    // cannot be written.
    SetProgramDir(dir_.path() + QStringLiteral("/missing"));
    TBookScheme scheme;
    try {
        scheme.LoadFromFile(QStringLiteral("New"));
        ADD_FAILURE() << "no error";
    } catch (const EFileError& e) {
        // The error names the full path of the file that could not be written.
        EXPECT_EQ(e.message(), QStringLiteral("Unable to write to ") + PathOf("New.ini"));
    }
}

TEST_F(BookSchemeTest, ReadOnlyProgramDirectoryLoadsCompleteSchemesOnly)
{
    // The super-user ignores the write bit, so a refused write could not be observed.
    if (geteuid() == 0)
        GTEST_SKIP() << "permission bits do not bind the super-user";
    ChangedScheme().SaveToFile(QStringLiteral("Complete"));
    const QByteArray partial = "[BookParams]\nPageWidth=700\n";
    WriteFileBytes(PathOf("Partial.ini"), partial);
    // With the directory read-only, a complete file needs no write-back and loads, while a file
    // that lacks sections cannot be completed.
    QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::ExeOwner);

    TBookScheme complete;
    complete.LoadFromFile(QStringLiteral("Complete"));
    EXPECT_TRUE(complete.IsEqual(ChangedScheme()));

    TBookScheme scheme;
    try {
        scheme.LoadFromFile(QStringLiteral("Partial"));
        ADD_FAILURE() << "no error";
    } catch (const EFileError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Unable to write to ") + PathOf("Partial.ini"));
    }
    EXPECT_EQ(scheme.PageWidth, 700); // what was read stays
    // Write permission is restored so the temporary folder can be removed and the file read back.
    QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The failed write-back left the partial file untouched.
    EXPECT_EQ(ReadFileBytes(PathOf("Partial.ini")), partial);
}

TEST_F(BookSchemeTest, FilesFromOtherEditorsLoadAndSaveAgain)
{
    // A leading byte-order mark, and CR CR LF line ends.
    for (const char* fixture : {"scheme/bom.ini", "scheme/crcrlf.ini"}) {
        SCOPED_TRACE(fixture);
        // Each fixture is copied under a scheme name in the temporary program directory.
        const QByteArray original = ReadFileBytes(FixturePath(QString::fromLatin1(fixture)));
        WriteFileBytes(PathOf("Edited.ini"), original);
        EXPECT_EQ(TBookScheme::ListSchemes(), QStringList{"Edited"});

        TBookScheme scheme;
        scheme.LoadFromFile(QStringLiteral("Edited"));
        EXPECT_EQ(scheme.PageWidth, 640);
        EXPECT_EQ(scheme.PageHeight, 480);
        EXPECT_EQ(scheme.HeaderLeftOddText, QStringLiteral("%A: %T"));
        EXPECT_EQ(scheme.GetStyle(TStyleKind::SectionText).BaseFontName, "DejaVu Serif");
        EXPECT_EQ(scheme.GetStyle(TStyleKind::SectionText).BaseFontSize, 20);
        // The loader only added the missing style sections after what was there.
        const QByteArray loaded = ReadFileBytes(PathOf("Edited.ini"));
        // The original bytes, byte-order mark and odd line ends included, remain a prefix of the
        // file.
        EXPECT_TRUE(loaded.startsWith(original));
        EXPECT_EQ(loaded.count("[BookParams]"), 1);
        EXPECT_EQ(loaded.count('['), 19); // BookParams and the 18 style sections

        // Changing one style and saving must then round-trip through the same file.
        scheme.GetStyle(TStyleKind::Footer).BaseFontSize = 12;
        scheme.SaveToFile(QStringLiteral("Edited"));
        TBookScheme again;
        again.LoadFromFile(QStringLiteral("Edited"));
        EXPECT_TRUE(again.IsEqual(scheme));
    }
}

TEST_F(BookSchemeTest, AFullDiskKeepsTheOldScheme)
{
    ChangedScheme().SaveToFile(QStringLiteral("Full"));
    const QByteArray before = ReadFileBytes(PathOf("Full.ini"));
    ASSERT_GT(before.size(), 4096);
    {
        // While this object is alive, writes are limited to 4096 bytes, which is less than the
        // saved scheme, so every write is cut short.
        const TFileSizeLimit disk(4096);
        for (const char* name : {"Full", "Fresh"}) {
            try {
                TBookScheme scheme;
                // "Full" overwrites an existing file; "Fresh" is the defaults file that a load
                // creates.
                if (QByteArray(name) == "Full")
                    scheme.SaveToFile(QString::fromLatin1(name));
                else
                    scheme.LoadFromFile(QString::fromLatin1(name)); // writes the new file
                ADD_FAILURE() << "a cut scheme was reported as written: " << name;
            } catch (const EFileError& e) {
                EXPECT_EQ(e.message(), QStringLiteral("Unable to write to ") + PathOf(QString::fromLatin1(name) + ".ini"));
            }
        }
    }
    // The old Full.ini is intact, and no Fresh.ini or other file, hidden ones included, was left
    // behind.
    EXPECT_EQ(ReadFileBytes(PathOf("Full.ini")), before);
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Full.ini"});
}

// A FIFO is never waited on, and a file past the size cap never read: neither is
// listed, and loading or saving one fails with the reason, changing nothing.
TEST_F(BookSchemeTest, UnreadableSchemeFilesAreRefusedUntouched)
{
    const QString fifo = PathOf("Pipe.ini");
    // A FIFO named like a scheme; opening it to read would block while no writer exists.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString big = PathOf("Big.ini");
    WriteFileBytes(big, "[BookParams]\nPageWidth=700\n");
    // Extends the file to one byte past the size cap without writing data.
    ASSERT_EQ(truncate(QFile::encodeName(big).constData(), kMaxIniFileSize + 1), 0); // sparse
    // Neither file is listed as a scheme.
    EXPECT_EQ(TBookScheme::ListSchemes(), QStringList{});
    const struct {
        const char* name;
        QString message;
    } cases[] = {
        {"Pipe", "Cannot open file \"" + fifo + "\". Not a regular file"},
        {"Big", "The file \"" + big + "\" is larger than 1 MB: too large for a scheme or settings file."},
    };
    for (const auto& c : cases) {
        for (const bool load : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (load ? " load" : " save"));
            // Starting from ChangedScheme means an unchanged scheme afterwards shows that the
            // failed load read nothing into it.
            TBookScheme scheme = ChangedScheme();
            try {
                if (load)
                    scheme.LoadFromFile(QString::fromLatin1(c.name));
                else
                    scheme.SaveToFile(QString::fromLatin1(c.name));
                ADD_FAILURE() << "no error";
            } catch (const EFileError& e) {
                EXPECT_EQ(e.message(), c.message);
            }
            EXPECT_TRUE(scheme.IsEqual(ChangedScheme()));
        }
    }
    struct stat st {};
    // The FIFO is still a FIFO, so no save replaced it with a regular file.
    ASSERT_EQ(stat(QFile::encodeName(fifo).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    const QByteArray after = ReadFileBytes(big);
    // The oversized file keeps its size and its original start.
    EXPECT_EQ(after.size(), kMaxIniFileSize + 1);
    EXPECT_TRUE(after.startsWith("[BookParams]\nPageWidth=700\n"));
    // QDir::System is needed to list the FIFO; only the two starting files remain, with no
    // temporary or new ones.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
              (QStringList{"Big.ini", "Pipe.ini"}));
}

TEST(StyleParamsItem, CopiesComparesAndResets)
{
    TBookScheme target;
    // This address is kept to check that Assign copies values into the existing style objects
    // rather than replacing them.
    const TStyleParamsItem* before = &target.GetStyle(TStyleKind::Footer);
    const TBookScheme source = ChangedScheme();
    target.Assign(source);
    EXPECT_EQ(&target.GetStyle(TStyleKind::Footer), before); // the same objects, new values
    EXPECT_TRUE(target.IsEqual(source));
    for (int k = 0; k < StyleKindCount; ++k)
        EXPECT_EQ(target.GetStyle(static_cast<TStyleKind>(k)).Kind, static_cast<TStyleKind>(k));

    TBookScheme lower = source;
    lower.GetStyle(TStyleKind::Footer).BaseFontName = "dejavu sans";
    EXPECT_FALSE(lower.IsEqual(source)); // font names compare with their letter case
    TBookScheme other = source;
    // This differs from " padded " only in letter case, and the difference still counts.
    other.HeaderRightEvenText = QStringLiteral(" Padded ");
    EXPECT_FALSE(other.IsEqual(source));

    TStyleParamsItem style = source.GetStyle(TStyleKind::Footer);
    // SetDefaults resets the values but keeps the Kind, so the item matches a fresh item of that
    // kind.
    style.SetDefaults();
    EXPECT_TRUE(style.IsEqual(TStyleParamsItem(TStyleKind::Footer)));
    target.SetDefaults();
    EXPECT_TRUE(target.IsEqual(TBookScheme()));
    EXPECT_EQ(&target.GetStyle(TStyleKind::Footer), before);
}

TEST(StyleParamsItem, CapabilitiesFollowTheKind)
{
    struct Case {
        TStyleKind kind;
        bool text;
        bool block;
    };
    // Poem and Stanza carry only block settings, TextAuthor and Footer only text settings, and
    // SectionText and Footnote carry both.
    const Case cases[] = {
        {TStyleKind::SectionText, true, true}, {TStyleKind::Poem, false, true},
        {TStyleKind::Stanza, false, true},     {TStyleKind::TextAuthor, true, false},
        {TStyleKind::Footer, true, false},     {TStyleKind::Footnote, true, true},
    };
    for (const Case& c : cases) {
        const TStyleParamsItem style(c.kind);
        // StyleIndex maps a kind to its position in StyleSectionNames, which names the failing
        // case.
        EXPECT_EQ(style.HasTextParams(), c.text) << StyleSectionNames[StyleIndex(c.kind)];
        EXPECT_EQ(style.HasBlockParams(), c.block) << StyleSectionNames[StyleIndex(c.kind)];
    }
}

} // namespace
