/*
 * Loads books into TQuillConvertor and exposes the loaded book's names, and it also keeps the
 * program-wide converter pointer. LoadBook runs under a TOperationGuard and picks the ZIP or plain
 * FB2 path by extension. Both paths hand a stream to LoadFromStream, which clears the old book
 * first and turns any reader failure into one EQuillError. Report copies OnProgress and sets
 * reporting_ while the handler runs, so Clear, ClearPages and LoadFromStream can refuse calls made
 * from inside a handler. TQuillConvertorHolder owns the single converter and publishes it here for
 * its lifetime.
 */
#include "engine/facade/QuillConvertor.h"

#include "engine/facade/DrawingThreads.h"
#include "engine/facade/MemoryFailure.h"
#include "engine/facade/OperationGuard.h"
#include "platform/Errors.h"
#include "platform/NamedTexts.h"
#include "platform/RegularFile.h"
#include "platform/XmlDocument.h"
#include "platform/ZipReader.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <exception>
#include <new>
#include <stdexcept>

// Set and cleared only by TQuillConvertorHolder.
TQuillConvertor* QuillConvertor = nullptr;

namespace {

// Position just past the last separator (0 when there is none).
qsizetype NameStart(const QString& path, bool backslashToo)
{
    // lastIndexOf gives -1 when there is no separator, so the +1 yields 0; for "a/b.fb2" it yields
    // 2.
    qsizetype start = path.lastIndexOf(QLatin1Char('/')) + 1;
    // Archive entries pass true and take either separator; file names pass false.
    if (backslashToo)
        start = std::max(start, path.lastIndexOf(QLatin1Char('\\')) + 1);
    return start;
}

// Position of the extension's '.', or -1 when the last name has none.
qsizetype ExtensionStart(const QString& path, bool backslashToo)
{
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // A dot before the last separator belongs to a folder. For "dir.v2/book" the dot at 3 lies
    // before NameStart 7, so the name has no extension.
    return dot >= NameStart(path, backslashToo) ? dot : -1;
}

bool HasExtension(const QString& path, const QString& extension, bool backslashToo)
{
    const qsizetype dot = ExtensionStart(path, backslashToo);
    // mid(dot) keeps the dot, so extension must include its leading '.'; ".ZIP" matches ".zip".
    return dot >= 0 && path.mid(dot).compare(extension, Qt::CaseInsensitive) == 0;
}

// Refused before any of it is read: its tree would take several gigabytes.
EQuillError BookTooLarge(const QString& book)
{
    // The limit is shown in decimal megabytes, rounded down by the integer division.
    return EQuillError(QStringLiteral("The book %1 is too large: its XML holds more than %2 MB, and larger books "
                                      "are not read.")
                           .arg(book)
                           .arg(kMaxXmlDocumentSize / 1'000'000));
}

} // namespace

TQuillConvertor::TQuillConvertor()
{
    PrepareDrawingThreads();
    // The document is styled by RVStyle and drawn black on white from construction on.
    ReportHelper.RichView().SetStyle(&RVStyle);
    ReportHelper.ColorMode = rvcmBlackOnWhite;
}

TQuillConvertor::~TQuillConvertor() = default;

void TQuillConvertor::Report(int percent)
{
    // A copy: the handler may replace OnProgress while it runs.
    const TConvertProgressEvent handler = OnProgress;
    bool cancel = false;
    // reporting_ is reset on both paths, so a throwing handler does not leave Clear and the
    // loaders refused for good.
    reporting_ = true;
    try {
        handler(StatusText, percent, cancel);
    } catch (...) {
        reporting_ = false;
        throw;
    }
    reporting_ = false;
    // Cancel is raised only after the handler has returned and reporting_ is cleared.
    if (cancel)
        throw EUserBreak(NamedText("SErrUserBreak"));
}

void TQuillConvertor::RefuseFromHandler() const
{
    // Only calls nested inside a handler are refused; the running operation calls these freely.
    if (reporting_)
        RefuseWhileBusy();
}

void TQuillConvertor::SetStatus(const QString& text)
{
    StatusText = text;
    // Without a handler the text is still kept, but nothing is reported.
    if (OnProgress)
        Report(0);
}

void TQuillConvertor::DoProgress(int64_t done)
{
    if (!OnProgress)
        return;
    // Nothing to count (a book without sections, a save without pages) counts as done.
    const int percent = ProgressTotal == 0 ? 100 : int((100 * done) / ProgressTotal);
    // With ProgressTotal 40 and done 10, percent is 1000 / 40 = 25. The product is formed in 64
    // bits, so large totals do not overflow.
    Report(percent);
}

void TQuillConvertor::LoadBook(const QString& name)
try {
    const TOperationGuard guard(busy_);
    // A fixed total of 100 makes the closing DoProgress(100) report exactly 100 %.
    ProgressTotal = 100;
    SetStatus(NamedText("SMsgLoading"));
    // The failure is held, not thrown at once, so the 100 % report still runs after a failed load.
    std::exception_ptr failure;
    try {
        if (HasExtension(name, QStringLiteral(".zip"), false))
            LoadFromZip(name);
        else
            LoadFromFB2File(name);
    } catch (...) {
        failure = std::current_exception();
    }
    DoProgress(100); // a Cancel here replaces the failure
    if (failure)
        std::rethrow_exception(failure);
} catch (...) {
    // When the failure is a memory failure, this names the step "load the book".
    RethrowMemoryFailure(QStringLiteral("load the book"));
}

void TQuillConvertor::LoadFromFB2File(const QString& name)
{
    const TRegularFile file(name);
    // The size is taken from the open file before anything is read, so an oversized book never
    // replaces the loaded one.
    if (file.Size() > kMaxXmlDocumentSize)
        throw BookTooLarge(QStringLiteral("\"%1\"").arg(QFileInfo(name).absoluteFilePath()));
    QFile stream;
    // DontCloseHandle: the QFile only borrows the handle of file.
    if (!stream.open(file.Handle(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        throw EFileError(TRegularFile::OpenErrorText(name, stream.errorString()));
    LoadFromStream(stream);
    // Set only after a successful read; LoadFromStream has already cleared it.
    FileName = name;
}

void TQuillConvertor::LoadFromZip(const QString& name)
{
    // The archive is opened by its own name: no 8-bit code page lies on the way.
    const TZipReader archive(name);
    const int count = archive.EntryCount();
    // Only the first entry ending in ".fb2" is read; any later one is ignored.
    for (int i = 0; i < count; ++i) {
        const QString entry = archive.EntryName(i);
        if (!HasExtension(entry, QStringLiteral(".fb2"), true))
            continue;
        QByteArray data;
        try {
            // Extract stops at kMaxXmlDocumentSize; the resulting EZipEntryTooLarge becomes the
            // plain-file message, naming both the entry and the archive.
            data = archive.Extract(i, kMaxXmlDocumentSize);
        } catch (const EZipEntryTooLarge&) {
            throw BookTooLarge(
                QStringLiteral("\"%1\" in the archive \"%2\"").arg(entry, QFileInfo(name).absoluteFilePath()));
        }
        // The buffer reads data in place, and data outlives it until the return.
        QBuffer stream(&data);
        stream.open(QIODevice::ReadOnly);
        LoadFromStream(stream);
        // Only the base name: the default Wolf name must not reach into the
        // archive's folders (or out of the target folder through "..").
        FileName = entry.mid(NameStart(entry, true));
        return;
    }
    // Reached when no entry qualifies, an empty archive included.
    throw EQuillError(NamedText("SErrNoFB2InZIP"));
}

void TQuillConvertor::LoadFromStream(QIODevice& stream)
{
    // Checked before Clear, so a handler cannot free a book the running operation still reads.
    RefuseFromHandler();
    Clear();
    // Every reading failure starts with the same text; the reader's reason (with the
    // line, for a parse error) follows on a line of its own.
    QString reason;
    try {
        Book.LoadFromStream(stream);
        return;
    } catch (const EQuillError& e) {
        reason = e.message();
    } catch (const std::bad_alloc&) {
        reason = QStringLiteral("Not enough memory to read the book.");
    } catch (const std::exception& e) {
        reason = QString::fromLocal8Bit(e.what());
    } catch (...) {
    }
    // A half-read book is dropped again, so any failure leaves no book.
    Clear();
    QString message = NamedText("SErrFB2ReadError");
    // An unknown exception leaves reason empty, and the message then has no reason line.
    if (!reason.isEmpty())
        message += QLatin1Char('\n') + reason;
    throw EQuillError(message);
}

void TQuillConvertor::Clear()
{
    RefuseFromHandler();
    FileName.clear();
    Book.ClearDocument();
    ClearPages();
}

void TQuillConvertor::ClearPages()
{
    RefuseFromHandler();
    DropPages();
    ReportHelper.RichView().Clear();
}

// Keeps the document, so Convert's failure path drops the pages but leaves the document as far as
// it got.
void TQuillConvertor::DropPages()
{
    ReportHelper.ClearPages();
    PageCount = 0;
    PageBitmap.Clear();
    // A null surface_ means nothing is formatted: DrawPage returns early and CheckSaveSetup
    // refuses to save.
    surface_ = QImage();
    CoverBitmap.reset();
    HeadFootHeights.Clear();
}

bool TQuillConvertor::IsBookLoaded() const
{
    // A book counts as loaded only with at least one body.
    return Book.BodyCount() > 0;
}

QString TQuillConvertor::GetBookFileName() const
{
    if (!IsBookLoaded())
        return NamedText("SLblNoBookLoaded");
    // Backslashes are kept; a name from an archive is already a base name.
    return FileName.mid(NameStart(FileName, false));
}

QString TQuillConvertor::GetBookAuthors() const
{
    const QString authors = IsBookLoaded() ? Book.GetAuthors() : NamedText("SLblNoBookLoaded");
    // An empty result, as for a loaded book without authors, becomes the missing-author text.
    return authors.isEmpty() ? NamedText("SLblMissingAuthor") : authors;
}

QString TQuillConvertor::GetBookTitle() const
{
    const QString title = IsBookLoaded() ? Book.GetBookTitle() : NamedText("SLblNoBookLoaded");
    return title.isEmpty() ? NamedText("SLblMissingTitle") : title;
}

QString TQuillConvertor::GetDefaultWolName() const
{
    const qsizetype dot = ExtensionStart(FileName, false);
    // "book.fb2" gives "book.wol"; "a.b/book" has no extension and gives "a.b/book.wol".
    return (dot >= 0 ? FileName.left(dot) : FileName) + QStringLiteral(".wol");
}

TQuillConvertorHolder::TQuillConvertorHolder()
{
    // A second holder is refused, so at most one converter is published at a time.
    if (QuillConvertor)
        throw std::logic_error("the program's converter exists already");
    convertor_ = std::make_unique<TQuillConvertor>();
    QuillConvertor = convertor_.get();
}

TQuillConvertorHolder::~TQuillConvertorHolder()
{
    // The body runs before convertor_ is destroyed, so the pointer is cleared while its object
    // still exists.
    QuillConvertor = nullptr;
}
