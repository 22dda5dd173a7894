/*
 * Tests the ZIP reader against fixture archives and generated files. It checks that entries are
 * listed in archive order and extracted by index, that archives with non-ASCII paths open, and
 * that every open or extraction error names the archive. It also checks that inflated size is
 * capped by counting bytes as they come, whatever size the archive declares.
 */
#include "common/TestSupport.h"
#include "common/LargeInputs.h"
#include "platform/ZipReader.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

TEST(ZipReader, ListsEntriesInArchiveOrderAndExtracts)
{
    const TZipReader zip(FixturePath("book/order.zip"));
    ASSERT_EQ(zip.EntryCount(), 3);
    EXPECT_EQ(zip.EntryRawName(0), "readme.txt");
    EXPECT_EQ(zip.EntryName(1), "b.FB2");
    EXPECT_EQ(zip.EntryName(2), "c.fb2");
    EXPECT_EQ(zip.Extract(0), "hello");
    EXPECT_TRUE(zip.Extract(2).contains("<book-title>Book C</book-title>"));
    // An index past the end or below zero throws EZipError instead of returning an empty result.
    EXPECT_THROW(zip.Extract(3), EZipError);
    EXPECT_THROW(zip.EntryName(-1), EZipError);

    const TZipReader nested(FixturePath("book/folders.zip"));
    // The name is returned as stored: parent steps and backslashes are left unchanged.
    EXPECT_EQ(nested.EntryName(0), "../up/Deep\\Win.fb2");
}

TEST(ZipReader, OpensByUnicodeName)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("Книги 中文 €.zip"));
    WriteFileBytes(name, ReadFileBytes(FixturePath("book/order.zip")));
    EXPECT_EQ(TZipReader(name).EntryCount(), 3);
}

TEST(ZipReader, ErrorsNameTheArchive)
{
    QTemporaryDir dir;
    const QString notZip = dir.filePath("text.zip");
    WriteFileBytes(notZip, "this is not an archive at all, only text");
    const QString fifo = dir.filePath("pipe.zip");
    // A named pipe is a path that is neither missing nor an archive file, and opening it must
    // still fail with the name in the message.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    const struct {
        QString path;
        QString mentions;
    } openCases[] = {
        {dir.filePath("missing.zip"), "missing.zip"},
        {notZip, "text.zip"},
        {dir.path(), dir.path()},
        {fifo, "pipe.zip"},
    };
    for (const auto& c : openCases) {
        SCOPED_TRACE(c.path.toStdString());
        try {
            TZipReader zip(c.path);
            ADD_FAILURE() << "opened";
        } catch (const EQuillError& e) {
            EXPECT_TRUE(e.message().contains(c.mentions)) << e.message().toStdString();
        }
    }

    // This archive opens; the damage is found only during Extract.
    const TZipReader broken(FixturePath("book/badcrc.zip"));
    try {
        broken.Extract(0);
        ADD_FAILURE() << "a damaged entry was extracted";
    } catch (const EZipError& e) {
        EXPECT_TRUE(e.message().contains("badcrc.zip")) << e.message().toStdString();
    }
}

// The bytes are counted as they inflate: the size an archive declares is never trusted.
TEST(ZipReader, EntriesInflatingPastTheLimitAreRefused)
{
    QTemporaryDir dir;
    // DeflatedZip writes a header size that is independent of the real inflated length, so the two
    // can disagree.
    const auto archive = [&](const char* name, int64_t inflated, uint32_t declared) {
        const QString path = dir.filePath(name);
        WriteFileBytes(path, DeflatedZip("book.fb2", "<FictionBook>", inflated, declared));
        return path;
    };
    const int64_t limit = 3'000'000;
    const QString truthful = archive("truthful.zip", limit, uint32_t(limit));
    const QString lying = archive("lying.zip", 8'000'000, 100);
    const QString honestlyLarge = archive("large.zip", limit + 1, uint32_t(limit + 1));
    // The lying archive is under 50 KB on disk yet inflates to 8 MB, so only counting inflated
    // bytes catches it.
    EXPECT_LT(QFileInfo(lying).size(), 50'000);

    // An entry exactly at the limit is accepted, so the limit is inclusive.
    EXPECT_EQ(TZipReader(truthful).Extract(0, limit).size(), limit);
    for (const QString& path : {lying, honestlyLarge}) {
        SCOPED_TRACE(path.toStdString());
        try {
            TZipReader(path).Extract(0, limit);
            ADD_FAILURE() << "extracted";
        } catch (const EZipEntryTooLarge& e) {
            // The message gives the entry index and the limit in bytes, not the size the header
            // declares.
            EXPECT_EQ(e.message(), QStringLiteral("Archive \"%1\": entry 0 is larger than 3000000 bytes").arg(path));
        }
    }
    // Within the limit the whole entry comes out, not the size it declares.
    EXPECT_EQ(TZipReader(lying).Extract(0, 10'000'000).size(), 8'000'000);
}
