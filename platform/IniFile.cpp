#include "platform/IniFile.h"

#include "platform/Errors.h"
#include "platform/RegularFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <iterator>
#include <limits>
#include <utility>

#include <unistd.h>

namespace {

// The longest value the profile reader hands out.
constexpr qsizetype kMaxValueLength = 2047;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

QByteArrayView Trimmed(QByteArrayView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

bool SameName(QByteArrayView a, QByteArrayView b)
{
    return a.size() == b.size() && a.compare(b, Qt::CaseInsensitive) == 0;
}

bool IsEnclosedInQuotes(QByteArrayView value)
{
    return value.size() >= 2 && (value.front() == '"' || value.front() == '\'')
        && value.back() == value.front();
}

// A section line "[name]" gives the trimmed name; other lines give false.
bool ParseSectionLine(QByteArrayView line, QByteArrayView& name)
{
    const QByteArrayView text = Trimmed(line);
    if (!text.startsWith('['))
        return false;
    const qsizetype close = text.indexOf(']');
    if (close < 0)
        return false;
    name = Trimmed(text.sliced(1, close - 1));
    return true;
}

// A key line gives its trimmed name and whether it has a value ('=').
// Blank lines and comments (';') hold no key.
bool ParseKeyLine(QByteArrayView line, QByteArrayView& name, QByteArrayView* value = nullptr)
{
    const QByteArrayView text = Trimmed(line);
    if (text.isEmpty() || text.front() == ';')
        return false;
    const qsizetype eq = text.indexOf('=');
    name = Trimmed(eq < 0 ? text : text.first(eq));
    if (value)
        *value = eq < 0 ? QByteArrayView() : Trimmed(text.sliced(eq + 1));
    return !name.isEmpty();
}

// Parses a whole value as a 32-bit integer: optional sign, then decimal digits,
// "$" hex or "0x" hex. Hex takes up to 32 bits and wraps into the signed range.
bool ParseInteger(QByteArrayView text, int& result)
{
    bool negative = false;
    if (!text.isEmpty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text = text.sliced(1);
    }
    int base = 10;
    if (text.startsWith('$')) {
        base = 16;
        text = text.sliced(1);
    } else if (text.startsWith("0x") || text.startsWith("0X")) {
        base = 16;
        text = text.sliced(2);
    }
    if (text.isEmpty())
        return false;
    const uint64_t limit = base == 16 ? 0xFFFFFFFFull
                                      : uint64_t(std::numeric_limits<int>::max()) + (negative ? 1 : 0);
    uint64_t value = 0;
    for (const char c : text) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return false;
        value = value * base + digit;
        if (value > limit)
            return false;
    }
    const uint32_t bits = static_cast<uint32_t>(negative ? 0 - value : value);
    result = static_cast<int>(bits);
    return true;
}

QString WriteErrorText(const QString& fileName)
{
    return QStringLiteral("Unable to write to %1").arg(fileName);
}

QString TooLargeText(const QString& fileName)
{
    return QStringLiteral("The file \"%1\" is larger than %2 MB: too large for a scheme or settings file.")
        .arg(QFileInfo(fileName).absoluteFilePath())
        .arg(kMaxIniFileSize / 1'000'000);
}

// The whole file, opened as books are: a FIFO, device or folder is refused with
// EFileError instead of blocking or reading without end, and so is a file past the
// size cap, by its size before anything is read.
QByteArray ReadRegularFile(const QString& fileName)
{
    const TRegularFile file(fileName);
    if (file.Size() > kMaxIniFileSize)
        throw EFileError(TooLargeText(fileName));
    QFile stream;
    if (!stream.open(file.Handle(), QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::DontCloseHandle))
        throw EFileError(TRegularFile::OpenErrorText(fileName, stream.errorString()));
    // At most one byte past the cap: a file that grew since it was opened is refused too.
    QByteArray data;
    while (data.size() <= kMaxIniFileSize) {
        const QByteArray chunk = stream.read(kMaxIniFileSize + 1 - data.size());
        if (chunk.isEmpty())
            break;
        data += chunk;
    }
    if (stream.error() != QFileDevice::NoError)
        throw EFileError(TRegularFile::OpenErrorText(fileName, stream.errorString()));
    if (data.size() > kMaxIniFileSize)
        throw EFileError(TooLargeText(fileName));
    return data;
}

// Every byte written so far reaches the disk, or false. A file system that cannot
// sync (EINVAL) has nothing left to report.
bool SyncToDisk(QFileDevice& file)
{
    return file.flush() && (::fdatasync(file.handle()) == 0 || errno == EINVAL);
}

constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

// "key=value", made in one allocation.
QByteArray KeyLine(QByteArrayView key, QByteArrayView value)
{
    QByteArray text;
    text.reserve(key.size() + 1 + value.size());
    text.append(key).append('=').append(value);
    return text;
}

} // namespace

TIniFile::TIniFile(const QString& fileName)
    : fileName_(fileName)
{
    QByteArray data;
    if (QFileInfo::exists(fileName_)) {
        try {
            data = ReadRegularFile(fileName_);
        } catch (const EFileError& e) {
            readError_ = e.message(); // reads give the defaults; never replace what we could not read
        }
    }
    Parse(data);
}

void TIniFile::Parse(QByteArray file)
{
    sections_.assign(1, Section{});
    // An editor's byte-order mark must not hide the first section; it is written back as it was.
    if (file.startsWith(kByteOrderMark)) {
        byteOrderMark_ = kByteOrderMark;
        file.remove(0, byteOrderMark_.size());
    }
    // Lines read from the file point into it instead of each holding a copy; the
    // buffer is never changed, and a written line gets its own bytes.
    text_ = std::move(file);
    const QByteArray& data = text_;
    // Line breaks share these two (no copy per line).
    static const QByteArray kLf("\n");
    static const QByteArray kCrLf("\r\n");
    const qsizetype firstBreak = data.indexOf('\n');
    if (firstBreak >= 0)
        newline_ = firstBreak > 0 && data[firstBreak - 1] == '\r' ? kCrLf : kLf;

    // Every line first, then each section's lines moved in at once: vectors grown
    // line by line would be copied over and over.
    std::vector<Line> lines;
    lines.reserve(size_t(data.count('\n')) + 1);
    std::vector<std::pair<QByteArray, size_t>> starts; // a section's name and its first line
    qsizetype pos = 0;
    while (pos < data.size()) {
        const qsizetype lf = data.indexOf('\n', pos);
        const qsizetype end = lf < 0 ? data.size() : lf + 1;
        // Every CR before the break belongs to it (CR CR LF): none may end up in a value.
        qsizetype textEnd = lf < 0 ? end : lf;
        while (textEnd > pos && data[textEnd - 1] == '\r')
            --textEnd;
        const QByteArrayView eol(data.constData() + textEnd, end - textEnd);
        Line line(QByteArray::fromRawData(data.constData() + pos, textEnd - pos),
                  eol == kLf ? kLf : eol == kCrLf ? kCrLf : eol.toByteArray());
        pos = end;
        QByteArrayView name;
        if (ParseSectionLine(line.text, name))
            starts.emplace_back(QByteArray::fromRawData(name.data(), name.size()), lines.size());
        lines.push_back(std::move(line));
    }
    sections_.reserve(starts.size() + 1);
    for (size_t i = 0; i <= starts.size(); ++i) {
        const size_t first = i == 0 ? 0 : starts[i - 1].second;
        const size_t last = i < starts.size() ? starts[i].second : lines.size();
        if (i > 0)
            sections_.push_back(Section{std::move(starts[i - 1].first), {}});
        std::vector<Line>& target = sections_.back().lines;
        target.reserve(last - first);
        std::move(lines.begin() + std::ptrdiff_t(first), lines.begin() + std::ptrdiff_t(last),
                  std::back_inserter(target));
    }
}

const TIniFile::Section* TIniFile::FindSection(QByteArrayView name) const
{
    // Keys are mostly read and written a section at a time. Sections are only ever
    // added at the end, so the first one found for a name stays the first for it.
    if (lastSection_ > 0 && lastSection_ < sections_.size() && SameName(sections_[lastSection_].name, name))
        return &sections_[lastSection_];
    for (size_t i = 1; i < sections_.size(); ++i) {
        if (SameName(sections_[i].name, name)) {
            lastSection_ = i;
            return &sections_[i];
        }
    }
    return nullptr;
}

TIniFile::Section* TIniFile::FindSection(QByteArrayView name)
{
    return const_cast<Section*>(std::as_const(*this).FindSection(name));
}

TIniFile::Line::Line(QByteArray lineText, QByteArray lineBreak)
    : text(std::move(lineText)), eol(std::move(lineBreak))
{
    QByteArrayView name;
    if (ParseKeyLine(text, name)) {
        keyStart = name.data() - text.constData();
        keyLength = name.size();
    }
}

std::ptrdiff_t TIniFile::FindKey(const Section& section, QByteArrayView key)
{
    for (size_t i = 1; i < section.lines.size(); ++i) {
        if (section.lines[i].keyLength != key.size()) // most lines, without making a view
            continue;
        const QByteArrayView name = section.lines[i].Key();
        if (!name.isEmpty() && SameName(name, key))
            return std::ptrdiff_t(i);
    }
    return -1;
}

bool TIniFile::FindValue(QByteArrayView section, QByteArrayView key, QByteArrayView& value) const
{
    const Section* found = FindSection(section);
    if (!found)
        return false;
    const std::ptrdiff_t index = FindKey(*found, key);
    if (index < 0)
        return false;
    QByteArrayView name;
    ParseKeyLine(found->lines[size_t(index)].text, name, &value);
    if (value.isNull())
        return false; // a key line without '='
    if (IsEnclosedInQuotes(value))
        value = value.sliced(1, value.size() - 2);
    value = value.first(std::min(value.size(), kMaxValueLength));
    return true;
}

QByteArray TIniFile::ReadString(QByteArrayView section, QByteArrayView key, const QByteArray& def) const
{
    QByteArrayView value;
    return FindValue(section, key, value) ? value.toByteArray() : def;
}

int TIniFile::ReadInteger(QByteArrayView section, QByteArrayView key, int def) const
{
    QByteArrayView value;
    int result = def;
    return FindValue(section, key, value) && ParseInteger(value, result) ? result : def;
}

bool TIniFile::ReadBool(QByteArrayView section, QByteArrayView key, bool def) const
{
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

bool TIniFile::SectionHasKeys(QByteArrayView section) const
{
    const Section* found = FindSection(section);
    if (!found)
        return false;
    for (size_t i = 1; i < found->lines.size(); ++i) {
        if (!found->lines[i].Key().isEmpty())
            return true;
    }
    return false;
}

void TIniFile::WriteString(QByteArrayView section, QByteArrayView key, QByteArrayView value)
{
    if (value.contains('\n') || value.contains('\r'))
        throw EFileError(WriteErrorText(fileName_) + QStringLiteral(": the value of %1 holds a line break")
                             .arg(QString::fromLatin1(key)));
    QByteArray quoted;
    QByteArrayView stored = value;
    if (!value.isEmpty() && (IsBlank(value.front()) || IsBlank(value.back()) || IsEnclosedInQuotes(value))) {
        quoted = '"' + value.toByteArray() + '"';
        stored = quoted;
    }

    Section* target = FindSection(section);
    if (!target) {
        EndLastLine();
        sections_.push_back(Section{section.toByteArray(), {}});
        target = &sections_.back();
        target->lines.push_back(Line{'[' + section.toByteArray() + ']', newline_});
    }
    const std::ptrdiff_t index = FindKey(*target, key);
    if (index >= 0) {
        Line& line = target->lines[size_t(index)];
        const QByteArrayView name = line.Key();
        const QByteArray& text = line.text; // read only: a written line must not be copied
        const bool same = text.size() == name.size() + 1 + stored.size() && text.startsWith(name)
            && text.at(name.size()) == '=' && text.endsWith(stored);
        if (!same)
            line = Line(KeyLine(name, stored), line.eol);
    } else {
        // After the section's last line that is not blank, so that blank lines
        // separating it from the next section stay where they are.
        size_t at = target->lines.size();
        while (at > 1 && Trimmed(target->lines[at - 1].text).isEmpty())
            --at;
        if (!target->lines[at - 1].eol.endsWith('\n'))
            target->lines[at - 1].eol += newline_;
        target->lines.insert(target->lines.begin() + std::ptrdiff_t(at),
                             Line{KeyLine(key, stored), newline_});
    }
    modified_ = true;
}

void TIniFile::WriteInteger(QByteArrayView section, QByteArrayView key, int value)
{
    char digits[16];
    const auto end = std::to_chars(std::begin(digits), std::end(digits), value).ptr;
    WriteString(section, key, QByteArrayView(digits, end - digits));
}

void TIniFile::WriteBool(QByteArrayView section, QByteArrayView key, bool value)
{
    WriteString(section, key, value ? QByteArrayView("1") : QByteArrayView("0"));
}

void TIniFile::EndLastLine()
{
    for (auto section = sections_.rbegin(); section != sections_.rend(); ++section) {
        if (!section->lines.empty()) {
            Line& last = section->lines.back();
            if (!last.eol.endsWith('\n'))
                last.eol += newline_;
            return;
        }
    }
}

QByteArray TIniFile::Contents() const
{
    QByteArray data = byteOrderMark_;
    for (const Section& section : sections_) {
        for (const Line& line : section.lines) {
            data += line.text;
            data += line.eol;
        }
    }
    return data;
}

void TIniFile::UpdateFile()
{
    if (!modified_)
        return;
    if (!readError_.isEmpty())
        throw EFileError(readError_);
    // QSaveFile writes a temporary file beside the target and renames it over the
    // target on commit; it refuses an existing file that is not writable. Every byte
    // must be on the disk before the rename: Qt 6.4's commit() ignores a failed last
    // flush (a full disk) and would put a cut file in place of the old one. Unless
    // committed, the temporary file is removed.
    QSaveFile file(fileName_);
    const QByteArray data = Contents();
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !SyncToDisk(file)
        || !file.commit())
        throw EFileError(WriteErrorText(fileName_));
    modified_ = false;
}
