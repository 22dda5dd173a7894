/*
 * Opens the path through TRegularFile, so a directory or device fails before libzip sees it, then
 * hands that descriptor to libzip. Each entry access checks its index against EntryCount first.
 * Extract reads an entry in chunks and counts the bytes against a clamped limit. Every failure
 * goes through Fail, which prefixes the archive's full path.
 */
#include "platform/ZipReader.h"

#include "platform/RegularFile.h"

#include <QFileInfo>

#include <zip.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <new>

namespace {

struct ZipFileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

// A temporary zip_error_t turns the code into text; it is finished after the text is copied.
QString ZipErrorText(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString text = QString::fromLocal8Bit(zip_error_strerror(&error));
    zip_error_fini(&error);
    return text;
}

} // namespace

TZipReader::TZipReader(const QString& fileName)
    : fileName_(QFileInfo(fileName).absoluteFilePath())
{
    TRegularFile file(fileName);
    int code = 0;
    archive_ = zip_fdopen(file.Handle(), ZIP_RDONLY, &code);
    if (!archive_)
        Fail(ZipErrorText(code));
    // Release runs only after a successful open; if Fail throws first, TRegularFile's destructor
    // still closes the descriptor.
    file.Release(); // the archive owns the descriptor now
}

TZipReader::~TZipReader()
{
    if (archive_)
        zip_discard(archive_);
}

void TZipReader::Fail(const QString& what) const
{
    throw EZipError(QStringLiteral("Archive \"%1\": %2").arg(fileName_, what));
}

int TZipReader::EntryCount() const
{
    const zip_int64_t n = zip_get_num_entries(archive_, 0);
    // A negative (failed) count reads as no entries, and a huge one is capped at INT_MAX so every
    // valid index fits in an int.
    return n < 0 ? 0 : n > INT_MAX ? INT_MAX : int(n);
}

void TZipReader::CheckIndex(int index) const
{
    if (index < 0 || index >= EntryCount())
        Fail(QStringLiteral("no entry %1").arg(index));
}

QByteArray TZipReader::EntryRawName(int index) const
{
    CheckIndex(index);
    const char* name = zip_get_name(archive_, zip_uint64_t(index), ZIP_FL_ENC_RAW);
    if (!name)
        Fail(QString::fromLocal8Bit(zip_strerror(archive_)));
    return QByteArray(name);
}

QString TZipReader::EntryName(int index) const
{
    CheckIndex(index);
    const char* name = zip_get_name(archive_, zip_uint64_t(index), ZIP_FL_ENC_GUESS);
    if (!name)
        Fail(QString::fromLocal8Bit(zip_strerror(archive_)));
    return QString::fromUtf8(name);
}

QByteArray TZipReader::Extract(int index, qint64 maxSize) const
{
    CheckIndex(index);
    // A negative limit becomes 0, so only empty entries pass; anything above MaxEntrySize becomes
    // 1 GiB.
    maxSize = std::clamp<qint64>(maxSize, 0, MaxEntrySize);
    const auto tooLarge = [&] {
        throw EZipEntryTooLarge(QStringLiteral("Archive \"%1\": entry %2 is larger than %3 bytes")
                                    .arg(fileName_)
                                    .arg(index)
                                    .arg(maxSize));
    };
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(archive_, zip_uint64_t(index), 0, &st) != 0)
        Fail(QString::fromLocal8Bit(zip_strerror(archive_)));
    // A declared size over the limit is refused before any data is inflated, and it also bounds
    // the reserve below.
    if ((st.valid & ZIP_STAT_SIZE) && st.size > zip_uint64_t(maxSize))
        tooLarge();

    std::unique_ptr<zip_file_t, ZipFileCloser> entry(zip_fopen_index(archive_, zip_uint64_t(index), 0));
    if (!entry)
        Fail(QString::fromLocal8Bit(zip_strerror(archive_)));

    // The stored size is only a hint: read until the end and count what arrives.
    QByteArray data;
    try {
        if (st.valid & ZIP_STAT_SIZE)
            data.reserve(qsizetype(st.size));
        char buffer[65536];
        for (;;) {
            const zip_int64_t n = zip_fread(entry.get(), buffer, sizeof buffer);
            if (n < 0)
                Fail(QString::fromLocal8Bit(zip_file_strerror(entry.get())));
            if (n == 0)
                break;
            // Checked before appending: with maxSize 100, 90 bytes held and a 20-byte chunk, 110 >
            // 100 throws.
            if (data.size() + n > maxSize)
                tooLarge();
            data.append(buffer, qsizetype(n));
        }
    } catch (const std::bad_alloc&) {
        // Only allocation failures become EZipError here; the too-large exception passes through
        // unchanged.
        Fail(QStringLiteral("not enough memory for entry %1").arg(index));
    }
    return data;
}
