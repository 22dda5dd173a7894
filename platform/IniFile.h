#pragma once
// A Windows-style INI file (the private-profile format) read and edited as bytes.
//
// Section and key names compare ignoring ASCII case; the first matching section and,
// inside it, the first matching key win. Values are read trimmed of blanks, with one
// pair of enclosing quotes removed, at most 2047 bytes. Writing replaces a key's line
// in place, adds a new key at the end of its section and a new section at the end of
// the file; every other line (comments, foreign keys and sections, line endings) is
// kept byte for byte.
//
// The file is read once by the constructor. A leading UTF-8 byte-order mark is
// skipped, and every CR before a line break (CR CR LF) belongs to the break, never to
// a value; both are written back as they were. Writes change the copy in memory;
// UpdateFile() replaces the file on disk in one step (temporary file, flushed to the
// disk, then renamed), so a failed or abandoned write leaves the old file as it was.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstddef>
#include <vector>

// The largest file read: schemes and settings files hold a few kilobytes. A larger
// one (a sparse file of gigabytes, say) is refused before any of it is read.
inline constexpr qint64 kMaxIniFileSize = 1'000'000;

class TIniFile {
public:
    // Reads the file; a missing file reads as empty (it is created by UpdateFile). A
    // file that cannot be read, is not a regular file (a FIFO, a device: never waited
    // on) or is larger than kMaxIniFileSize (never read at all) reads as empty too,
    // ReadError() says why, and UpdateFile refuses to replace it.
    explicit TIniFile(const QString& fileName);

    const QString& FileName() const { return fileName_; }
    // Why an existing file could not be read; empty when it was read (or is missing).
    const QString& ReadError() const { return readError_; }

    // The value, or def when the key is missing or has no '='.
    QByteArray ReadString(QByteArrayView section, QByteArrayView key, const QByteArray& def) const;
    // Decimal, $hex or 0x hex with an optional sign; anything else gives def.
    int ReadInteger(QByteArrayView section, QByteArrayView key, int def) const;
    // Read as an integer with the default 1 or 0; every value but 0 is true.
    bool ReadBool(QByteArrayView section, QByteArrayView key, bool def) const;
    // True when the section exists and holds at least one key (comments do not count).
    bool SectionHasKeys(QByteArrayView section) const;

    // A value that would not read back as written (blanks at its ends, enclosing
    // quotes) is stored inside double quotes. A value with a line break is refused
    // with EFileError, before anything changes.
    void WriteString(QByteArrayView section, QByteArrayView key, QByteArrayView value);
    void WriteInteger(QByteArrayView section, QByteArrayView key, int value);
    void WriteBool(QByteArrayView section, QByteArrayView key, bool value);

    // True when writes are waiting for UpdateFile().
    bool Modified() const { return modified_; }
    // The bytes UpdateFile() would write.
    QByteArray Contents() const;
    // Writes the changed file atomically; nothing happens when nothing changed.
    // Fails with EFileError "Unable to write to <file>" when the file cannot be
    // written in full (read-only folder or file, a full disk), and with ReadError()
    // when it could not be read; the old file stays as it was, and the writes stay
    // waiting.
    void UpdateFile();

private:
    struct Line {
        Line(QByteArray lineText, QByteArray lineBreak);
        // The key's name, trimmed; empty for blank lines, comments and section lines.
        QByteArrayView Key() const { return QByteArrayView(text).sliced(keyStart, keyLength); }

        QByteArray text; // without the line break
        QByteArray eol;  // the break with every CR before it: "\n", "\r\n", "\r\r\n"; on the last line maybe only CRs
        qsizetype keyStart = 0; // found once: lookups compare names only
        qsizetype keyLength = 0;
    };
    struct Section {
        QByteArray name;         // trimmed; empty for the lines before the first section
        std::vector<Line> lines; // lines[0] is the "[name]" line, except for the leading part
    };

    void Parse(QByteArray file);
    // The value as ReadString gives it, or false.
    bool FindValue(QByteArrayView section, QByteArrayView key, QByteArrayView& value) const;
    const Section* FindSection(QByteArrayView name) const;
    Section* FindSection(QByteArrayView name);
    // Index of the key's line in the section, or -1.
    static std::ptrdiff_t FindKey(const Section& section, QByteArrayView key);
    // Gives a line break to the file's last line, so that a line can follow it.
    void EndLastLine();

    QString fileName_;
    std::vector<Section> sections_; // sections_[0] holds the lines before the first section
    QByteArray text_;               // the file as read, without the mark; lines read point into it
    QByteArray byteOrderMark_;      // as the file began, written back unchanged
    QByteArray newline_ = "\r\n";   // the file's own line break for lines we add
    QString readError_;             // an existing file that could not be read
    mutable size_t lastSection_ = 0; // the section found last (0: none)

    bool modified_ = false;
};
