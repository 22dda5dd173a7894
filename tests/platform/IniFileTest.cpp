/*
 * Tests TIniFile against files written into a temporary folder that each test gets afresh: reading
 * strings, integers and booleans, rewriting keys in place while keeping every untouched byte, and
 * refusing to replace a file it cannot handle. Most tests write bytes with WriteFileBytes and open
 * a TIniFile on that path. They then call the Read or Write methods and UpdateFile, and compare
 * what ReadFileBytes finds on disk with the expected bytes. Writes show up on disk only after
 * UpdateFile, and Modified reports whether any are pending. Failures come out as EFileError with
 * an exact message, and several cases check that a failed update leaves the old file and no other
 * file beside it.
 */
#include "platform/Errors.h"
#include "platform/IniFile.h"

#include "common/FileSizeLimit.h"
#include "common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Gives each test its own QTemporaryDir, so fixed names such as "t.ini" never meet a file left by
// another test.
class IniFileTest : public ::testing::Test {
protected:
    // Joins a bare file name onto the temporary folder with a single slash; names with sub-folders
    // such as "missing/x.ini" pass through unchanged.
    QString PathOf(const QString& name) const { return dir_.path() + QLatin1Char('/') + name; }
    // A file with the given bytes, opened as an INI file.
    TIniFile Open(const QByteArray& bytes, const QString& name = QStringLiteral("t.ini"))
    {
        // Calling Open again with the same name overwrites the earlier bytes, which the loops rely
        // on to start each case from its own contents.
        WriteFileBytes(PathOf(name), bytes);
        // The object is built only after the bytes are on disk, so it reads exactly what was just
        // written.
        return TIniFile(PathOf(name));
    }

    QTemporaryDir dir_;
};

// Root ignores permission bits; such tests only run for an ordinary user.
bool PermissionsApply()
{
    // Checks the effective user id, the one the kernel uses for permission checks.
    return geteuid() != 0;
}

// Mixes CRLF and LF endings ("Single" ends in LF alone), a comment and a key before any section, a
// second "[ main ]" header with blanks and other case, a key repeated in other case, and a last
// line with no newline. Each row of the next test picks out one of these.
const QByteArray kSample =
    "; leading comment\r\n"
    "orphan=before any section\r\n"
    "[Main]\r\n"
    "  Plain = value with  inner  blanks  \r\n"
    "Double=\"quoted \"\r\n"
    "Single='x'\n"
    "Half=\"open\r\n"
    "Inner=a \"b\" c\r\n"
    "Empty=\r\n"
    "Bare\r\n"
    "; Commented=no\r\n"
    "dup=first\r\n"
    "DUP=second\r\n"
    "Eq=a=b\r\n"
    "[ main ]\r\n"
    "Later=hidden by the first section\r\n"
    "[Other]\r\n"
    "dup=other section\r\n"
    "Last=no final newline";

TEST_F(IniFileTest, ReadsValuesLikeTheProfileFunctions)
{
    const TIniFile ini = Open(kSample);
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    };
    // Sections and keys are looked up in varying case, so a match ignores case, and "<def>" shows
    // that the default came back. Surrounding blanks are trimmed but inner ones kept, as with
    // Plain. A matched pair of quotes is stripped and what is inside them stays ("quoted "), while
    // a lone opening quote is kept, as with Half.
    const Case cases[] = {
        {"Main", "plain", "value with  inner  blanks"},
        {"MAIN", "Double", "quoted "},
        {"main", "Single", "x"},
        {"Main", "Half", "\"open"},
        {"Main", "Inner", "a \"b\" c"},
        {"Main", "Empty", ""},
        {"Main", "Bare", "<def>"},      // a key without '=' has no value
        {"Main", "Commented", "<def>"},  // comments are not keys
        {"Main", "dup", "first"},       // first match wins
        {"Main", "Eq", "a=b"},
        {"Main", "Later", "<def>"},     // only the first section of a name is searched
        {"Main", "orphan", "<def>"},    // lines before any section belong to none
        {"Other", "dup", "other section"},
        {"Other", "last", "no final newline"},
        {"Missing", "dup", "<def>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ini.ReadString(c.section, c.key, "<def>"), QByteArray(c.expected)) << c.section << "/" << c.key;

    // Only key lines count: a section holding just a comment and a blank line, or a header with
    // nothing after it, reports no keys.
    EXPECT_TRUE(ini.SectionHasKeys("main"));
    EXPECT_FALSE(ini.SectionHasKeys("Missing"));
    EXPECT_FALSE(Open("[Comments]\n; a=1\n\n[Next]\nk=v\n").SectionHasKeys("Comments"));
    EXPECT_FALSE(Open("[Empty]").SectionHasKeys("Empty"));
}

TEST_F(IniFileTest, CutsLongValuesAt2047Bytes)
{
    // At 3000 bytes the value is well past the limit. Quoted or not, the result is the first 2047
    // bytes of the value itself.
    const QByteArray value(3000, 'v');
    const TIniFile ini = Open("[S]\nLong=" + value + "\nQuoted=\"" + value + "\"\n");
    EXPECT_EQ(ini.ReadString("S", "Long", {}), value.left(2047));
    EXPECT_EQ(ini.ReadString("S", "Quoted", {}), value.left(2047));
}

TEST_F(IniFileTest, ReadsIntegersAndBooleans)
{
    struct Case {
        const char* text;
        int expected; // with the default 77
    };
    // Accepted forms are an optional sign, surrounding blanks, single quotes, and hex written with
    // "$" or "0x"/"0X". Hex is taken as 32 bits, so "$FFFFFFFF" gives -1, and "-$10" is minus hex
    // 10, that is -16. Anything wider than 32 bits, a decimal outside int range, trailing
    // characters, inner blanks, a bare prefix or sign, or a fraction gives the default 77.
    const Case cases[] = {
        {"12", 12},           {"-5", -5},           {"+7", 7},
        {" 42 ", 42},         {"'9'", 9},           {"$1F", 31},
        {"0x1f", 31},         {"0X1F", 31},         {"-$10", -16},
        {"$FFFFFFFF", -1},    {"$100000000", 77},   {"2147483647", 2147483647},
        {"2147483648", 77},   {"-2147483648", int(-2147483647 - 1)},
        {"abc", 77},          {"", 77},             {"12abc", 77},
        {"1 2", 77},          {"0x", 77},           {"$", 77},
        {"-", 77},            {"1.5", 77},          {"$G", 77},
    };
    for (const Case& c : cases) {
        // The key is written as "V" and read as "v", so every case also checks that lookup ignores
        // case.
        const TIniFile ini = Open(QByteArray("[S]\nV=") + c.text + "\n");
        EXPECT_EQ(ini.ReadInteger("S", "v", 77), c.expected) << "'" << c.text << "'";
    }
    const TIniFile ini = Open("[S]\nTwo=2\nZero=0x0\nWord=yes\n");
    // A non-zero number is true and "0x0" is false. A non-number such as "yes" returns whichever
    // default is passed, as the two Word lines show.
    EXPECT_TRUE(ini.ReadBool("S", "Two", false));
    EXPECT_FALSE(ini.ReadBool("S", "Zero", true));
    EXPECT_TRUE(ini.ReadBool("S", "Word", true));
    EXPECT_FALSE(ini.ReadBool("S", "Word", false));
    EXPECT_TRUE(ini.ReadBool("S", "Missing", true));
}

TEST_F(IniFileTest, WritesInPlaceAndKeepsEveryOtherByte)
{
    struct Case {
        const char* name;
        QByteArray before;
        QByteArray after;
    };
    // All four cases get the same writes. An existing line is rewritten as Key=value in the key's
    // case from the file ("width", "Width"), and its old spacing and trailing comment are dropped.
    // A new key goes after the last key of its section, ahead of blank lines, and a new section
    // goes at the end. The file's own line break is reused, CRLF is used when the file has none,
    // and a missing final newline is added.
    const Case cases[] = {
        {"lf, no final newline",
         "; comment\n[Main]\n  Width = 5 ; old\nother=x\n\n[Foreign]\nk=v",
         "; comment\n[Main]\nWidth=7\nother=x\nAdded=new\n\n[Foreign]\nk=v\nAdded=new\n[Fresh]\nKey=1\n"},
        {"crlf",
         "[main]\r\nwidth=1\r\n[Foreign]\r\nk=v\r\n",
         "[main]\r\nwidth=7\r\nAdded=new\r\n[Foreign]\r\nk=v\r\nAdded=new\r\n[Fresh]\r\nKey=1\r\n"},
        {"header only", "[Main]",
         "[Main]\r\nWIDTH=7\r\nAdded=new\r\n[Foreign]\r\nAdded=new\r\n[Fresh]\r\nKey=1\r\n"},
        {"empty file", "",
         "[Main]\r\nWIDTH=7\r\nAdded=new\r\n[Foreign]\r\nAdded=new\r\n[Fresh]\r\nKey=1\r\n"},
    };
    for (const Case& c : cases) {
        TIniFile ini = Open(c.before);
        ini.WriteInteger("Main", "WIDTH", 7);
        ini.WriteString("main", "Added", "new");
        ini.WriteString("Foreign", "Added", "new");
        ini.WriteBool("Fresh", "Key", true);
        // Modified is true while writes are pending and false once UpdateFile has written them.
        EXPECT_TRUE(ini.Modified());
        ini.UpdateFile();
        EXPECT_FALSE(ini.Modified());
        EXPECT_EQ(ReadFileBytes(PathOf("t.ini")), c.after) << c.name;
    }
}

TEST_F(IniFileTest, ValuesReadBackAsWritten)
{
    // Each value holds something a plain reading would change, given the trimming and quote
    // stripping shown above. Getting every one back unchanged means the writer stores them so that
    // reading undoes it.
    const QByteArray values[] = {" lead", "trail ", "'single'", "\"double\"", "\"half", "", "a=b;c", "\t"};
    {
        // This scope destroys the writer before the file is reopened, so the reader sees only what
        // UpdateFile put on disk. r.ini does not exist beforehand.
        TIniFile ini(PathOf("r.ini"));
        for (size_t i = 0; i < std::size(values); ++i)
            ini.WriteString("S", "K" + QByteArray::number(int(i)), values[i]);
        ini.UpdateFile();
    }
    const TIniFile ini(PathOf("r.ini"));
    for (size_t i = 0; i < std::size(values); ++i)
        EXPECT_EQ(ini.ReadString("S", "K" + QByteArray::number(int(i)), "<def>"), values[i]);
}

TEST_F(IniFileTest, RefusesLineBreaksInValues)
{
    const QByteArray before = "[S]\nK=old\n";
    TIniFile ini = Open(before);
    // Each value holds a CR or LF that would split the line; the second would start a new section
    // header. Both an existing key and a new section are tried, and each write throws before
    // anything is recorded.
    for (const char* value : {"a\nb", "a\r\n[Injected]", "x\r"}) {
        EXPECT_THROW(ini.WriteString("S", "K", value), EFileError) << value;
        EXPECT_THROW(ini.WriteString("New", "K", value), EFileError) << value;
    }
    EXPECT_FALSE(ini.Modified());
    EXPECT_EQ(ini.ReadString("S", "K", {}), "old");
    EXPECT_FALSE(ini.SectionHasKeys("New"));
    ini.UpdateFile();
    // Nothing was recorded, so the file still holds its original bytes after UpdateFile.
    EXPECT_EQ(ReadFileBytes(PathOf("t.ini")), before);
}

TEST_F(IniFileTest, WritesOnlyWhenChangedAndReportsRefusedWrites)
{
    // With no writes, UpdateFile leaves a missing file missing.
    TIniFile untouched(PathOf("none.ini"));
    untouched.UpdateFile();
    EXPECT_FALSE(QFile::exists(PathOf("none.ini")));

    // A target that cannot be replaced, whoever runs the test: a folder, a missing folder.
    QDir(dir_.path()).mkdir(QStringLiteral("folder.ini"));
    // The messages are compared exactly. A folder in place of the file gives the OS reason, and a
    // missing parent folder gives "Unable to write to".
    const struct {
        QString path;
        QString message;
    } cases[] = {
        {PathOf("folder.ini"), "Cannot open file \"" + PathOf("folder.ini") + "\". Is a directory"},
        {PathOf("missing/x.ini"), "Unable to write to " + PathOf("missing/x.ini")},
    };
    // UpdateFile must throw; reaching ADD_FAILURE means it returned normally.
    for (const auto& c : cases) {
        TIniFile ini(c.path);
        ini.WriteString("S", "K", "v");
        try {
            ini.UpdateFile();
            ADD_FAILURE() << "no error for " << c.path.toStdString();
        } catch (const EFileError& e) {
            EXPECT_EQ(e.message(), c.message);
        }
    }
}

TEST_F(IniFileTest, ReadOnlyFilesAndFoldersStayIntact)
{
    if (!PermissionsApply())
        GTEST_SKIP() << "permission bits do not bind the super-user";
    const QByteArray before = "[S]\nK=old\n";
    struct Case {
        const char* name;
        QFile::Permissions file;
        QFile::Permissions folder;
    };
    const QFile::Permissions rw = QFile::ReadOwner | QFile::WriteOwner;
    const QFile::Permissions rwx = rw | QFile::ExeOwner;
    // The read-only file fails on the file itself. The read-only folder (read and search bits but
    // no write) fails because nothing in it can be created or renamed. The write-only file fails
    // because its old contents could not be read first.
    const Case cases[] = {
        {"read-only file", QFile::ReadOwner, rwx},
        {"read-only folder", rw, QFile::ReadOwner | QFile::ExeOwner},
        {"unreadable file", QFile::WriteOwner, rwx}, // never replace what could not be read
    };
    for (const Case& c : cases) {
        // Each case gets its own sub-folder, so the file count below sees only that case's
        // leftovers.
        const QString sub = dir_.path() + QLatin1Char('/') + QLatin1String(c.name);
        QDir().mkpath(sub);
        const QString path = sub + QStringLiteral("/t.ini");
        WriteFileBytes(path, before);
        QFile::setPermissions(path, c.file);
        QFile::setPermissions(sub, c.folder);
        TIniFile ini(path);
        ini.WriteString("S", "K", "new");
        EXPECT_THROW(ini.UpdateFile(), EFileError) << c.name;
        // Rights are restored before reading back; otherwise the write-only file could not be
        // compared.
        QFile::setPermissions(sub, rwx);
        QFile::setPermissions(path, rw);
        EXPECT_EQ(ReadFileBytes(path), before) << c.name;
        EXPECT_EQ(QDir(sub).entryList(QDir::Files | QDir::Hidden).size(), 1) << c.name; // no temporary left
    }
}

TEST_F(IniFileTest, SkipsAByteOrderMarkAndCarriageReturnsBeforeTheBreak)
{
    struct Case {
        const char* name;
        QByteArray before;
        QByteArray after; // once K is rewritten and Added added to Main
    };
    // The byte-order mark stays at the front, and keys after it are still found. Extra CRs before
    // the LF are taken as part of the break: a rewritten line keeps its "\r\r\n", while an added
    // line gets a plain "\r\n". When the last line ends in "\r\r" with no LF, a "\r\n" is appended
    // after those CRs, giving "\r\r\r\n".
    const Case cases[] = {
        {"byte-order mark", "\xEF\xBB\xBF[Main]\r\nK=old\r\nQ='q'\r\n",
         "\xEF\xBB\xBF[Main]\r\nK=new\r\nQ='q'\r\nAdded=1\r\n"},
        {"CR CR LF", "[Main]\r\r\nK=old\r\r\nQ='q'\r\r\n[Next]\r\r\n",
         "[Main]\r\r\nK=new\r\r\nQ='q'\r\r\nAdded=1\r\n[Next]\r\r\n"},
        {"both, last line without LF", "\xEF\xBB\xBF[Main]\r\r\nK=old\r\r\nQ='q'\r\r",
         "\xEF\xBB\xBF[Main]\r\r\nK=new\r\r\nQ='q'\r\r\r\nAdded=1\r\n"},
    };
    for (const Case& c : cases) {
        TIniFile ini = Open(c.before);
        EXPECT_TRUE(ini.SectionHasKeys("Main")) << c.name;
        EXPECT_EQ(ini.ReadString("Main", "K", {}), "old") << c.name;
        EXPECT_EQ(ini.ReadString("Main", "Q", {}), "q") << c.name;
        ini.WriteString("Main", "K", "new");
        ini.WriteInteger("Main", "Added", 1);
        ini.UpdateFile();
        EXPECT_EQ(ReadFileBytes(PathOf("t.ini")), c.after) << c.name;
    }
}

TEST_F(IniFileTest, AFullDiskKeepsTheOldFile)
{
    const QByteArray before = "[S]\r\nK=old\r\n";
    // One file Qt buffers whole and writes at its last flush, one it writes at once.
    for (const qsizetype size : {qsizetype(8600), qsizetype(100000)}) {
        const QString path = PathOf("full.ini");
        WriteFileBytes(path, before);
        TIniFile ini(path);
        ini.WriteString("S", "K", QByteArray(size, 'x'));
        {
            // The limit lives only in this block, so the second UpdateFile below runs without it.
            const TFileSizeLimit disk(4096);
            try {
                ini.UpdateFile();
                ADD_FAILURE() << "a cut file was reported as written, size " << size;
            } catch (const EFileError& e) {
                EXPECT_EQ(e.message(), QStringLiteral("Unable to write to ") + path);
            }
        }
        // After the failure the old bytes are intact and full.ini is the only file in the folder.
        EXPECT_EQ(ReadFileBytes(path), before) << size;
        EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"full.ini"}) << size;
        // The writes wait for a disk with room.
        EXPECT_TRUE(ini.Modified());
        ini.UpdateFile();
        // "K=old" becomes K plus size bytes of x, so for 8600 the 12-byte file grows to 12 - 3 +
        // 8600 = 8609 bytes.
        EXPECT_EQ(QFileInfo(path).size(), qint64(before.size() - 3 + size));
    }
}

TEST_F(IniFileTest, NonRegularFilesAreNeitherWaitedOnNorReplaced)
{
    const QString fifo = PathOf("fifo.ini");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QStringList paths{fifo};
    // A character device is tried as well, when the system has one.
    if (QFileInfo(QStringLiteral("/dev/zero")).exists())
        paths << QStringLiteral("/dev/zero"); // would read without end
    for (const QString& path : paths) {
        TIniFile ini(path); // returns at once: no writer is waited for
        EXPECT_EQ(ini.ReadString("S", "K", "<def>"), "<def>") << path.toStdString();
        EXPECT_FALSE(ini.SectionHasKeys("S"));
        // Nothing is being written yet: the reason is what the file is.
        const QString reason = "Cannot open file \"" + path + "\". Not a regular file";
        // ReadError holds why the file was not read, and UpdateFile throws that same reason rather
        // than writing.
        EXPECT_EQ(ini.ReadError(), reason);
        ini.WriteString("S", "K", "v");
        try {
            ini.UpdateFile();
            ADD_FAILURE() << "replaced " << path.toStdString();
        } catch (const EFileError& e) {
            EXPECT_EQ(e.message(), reason);
        }
    }
    // The path is still a FIFO afterwards, so it was not replaced by a regular file.
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(fifo).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// A file past the cap is judged by its size: none of it is read, and it is never
// replaced. One of exactly the cap is read.
TEST_F(IniFileTest, FilesLargerThanTheCapAreNeitherReadNorReplaced)
{
    const QString big = PathOf("big.ini");
    WriteFileBytes(big, "[S]\nK=v\n");
    // truncate grows the file to one byte past the cap without writing data, and the first eight
    // bytes stay as written.
    ASSERT_EQ(truncate(QFile::encodeName(big).constData(), kMaxIniFileSize + 1), 0); // sparse
    const QString reason = "The file \"" + big + "\" is larger than 1 MB: too large for a scheme or settings file.";
    {
        TIniFile ini(big);
        EXPECT_EQ(ini.ReadError(), reason);
        EXPECT_EQ(ini.ReadString("S", "K", "<def>"), "<def>");
        ini.WriteString("S", "K", "new");
        try {
            ini.UpdateFile();
            ADD_FAILURE() << "replaced";
        } catch (const EFileError& e) {
            EXPECT_EQ(e.message(), reason);
        }
    }
    // The big file keeps its size and first bytes, and no other file appears beside it.
    const QByteArray after = ReadFileBytes(big);
    EXPECT_EQ(after.size(), kMaxIniFileSize + 1);
    EXPECT_TRUE(after.startsWith("[S]\nK=v\n"));
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"big.ini"});

    // A comment line padded with x brings the file to exactly kMaxIniFileSize bytes without
    // changing the value of K.
    QByteArray atCap = "[S]\nK=v\n;";
    atCap += QByteArray(kMaxIniFileSize - atCap.size(), 'x');
    const TIniFile ini = Open(atCap);
    EXPECT_TRUE(ini.ReadError().isEmpty());
    EXPECT_EQ(ini.ReadString("S", "K", {}), "v");
}

} // namespace
