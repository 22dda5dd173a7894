#pragma once
// TQuillConvertor: the one object through which the programs drive the engine.
// It owns the loaded book, the scheme, the rich-text document with its pages, the
// Wolf writer and the page bitmaps, runs one operation at a time and reports each
// step's progress through OnProgress. A memory failure that escapes an operation
// (loading, converting, saving, drawing a page, a scheme's file) is raised as
// EOutOfMemory "Not enough memory to ...".

#include "engine/book/FictionBook2.h"
#include "engine/convert/FB2RVConvertor.h"
#include "engine/facade/HeadFoot.h"
#include "engine/facade/HeadFootHeights.h"
#include "engine/richtext/RVReport.h"
#include "engine/richtext/RVStyle.h"
#include "engine/scheme/BookScheme.h"
#include "engine/wolf/WolfWriter.h"
#include "platform/Bitmap.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class QIODevice;
class QPainter;

// Step text, whole percentage 0..100, and Cancel (false on entry; true asks for a
// user break).
using TConvertProgressEvent = std::function<void(const QString& text, int percent, bool& cancel)>;

class TQuillConvertor {
public:
    TQuillConvertor();
    ~TQuillConvertor();
    TQuillConvertor(const TQuillConvertor&) = delete;
    TQuillConvertor& operator=(const TQuillConvertor&) = delete;

    // Progress protocol: a step sets ProgressTotal, calls SetStatus (the 0 % report),
    // then DoProgress with the amount done. A handler answering Cancel makes either
    // raise EUserBreak "User break!".
    void SetStatus(const QString& text);
    void DoProgress(int64_t done);

    // Loads a book: a name whose extension is ".zip" (any case) as an archive, any
    // other as FB2 XML. Reports "Loading..." 0 % and, after success or failure, 100 %.
    // Refused with EEngineBusy while another operation of this object runs.
    void LoadBook(const QString& name);
    // The steps of LoadBook. A file or archive that cannot be opened, an archive
    // without an ".fb2" entry, or a book whose XML is larger than kMaxXmlDocumentSize
    // leaves the loaded book, its name and pages as they were.
    void LoadFromFB2File(const QString& name);
    void LoadFromZip(const QString& name);
    // Drops the book and pages, then reads the stream; any failure leaves no book
    // and raises "Can't read FB2 file!", a line break, "Make sure that file is
    // correct." and one more line with the reader's reason.
    void LoadFromStream(QIODevice& stream);

    void Clear();      // no book, no pages
    void ClearPages(); // no formatted pages, no cover, an empty document
    // LoadFromStream (and so both loaders), Clear and ClearPages are refused with
    // EEngineBusy from a progress handler: the running operation still uses what
    // they would free.

    // --- Schemes (the file ProgramDir() + name + ".ini") ---
    // Drops the pages, then loads the scheme into Scheme. Refused while another
    // operation runs.
    void LoadScheme(const QString& name);
    // Saves Scheme; the pages stay.
    void SaveScheme(const QString& name) const;

    // --- Conversion ---
    // Does nothing when no book is loaded. Otherwise drops the pages, turns the book
    // into the document ("Converting..."), formats the pages ("Format pages...") and
    // prepares the cover. A page setup that leaves no room for the body, or a page
    // of more than 4096 x 4096 pixels, is refused before the book is converted. Any
    // failure (a cancel, a cover that cannot be decoded, text outside Windows-1251,
    // memory) leaves no pages, heights or cover, as before a conversion; the
    // document stays as far as it got.
    void Convert();
    // Paginates the document: page n gets the height the page leaves once its header
    // and footer are taken off. Fills HeadFootHeights and PageCount.
    void FormatPages();
    // Leaves page n (1..PageCount) with header, footer and body in PageBitmap: pf1bit
    // for BookColors 1, pf24bit otherwise.
    void DrawPage(int pageNo);
    // DrawPage, then for BookColors 2 reduced to the four greys in pf4bit.
    void RenderPage(int pageNo);
    // The cover picture centred on a white page into CoverBitmap, or no cover.
    void PrepareCover();
    // %A authors, %T title, %P pageNo, %C PageCount, %% one "%".
    QString ExpandHeadFootText(const QString& pattern, int pageNo) const;

    // --- Saving ---
    // Writes the Wolf file; an empty target means GetDefaultWolName(). What can be
    // checked is checked before any file is created (formatted pages, colour depths,
    // a page and cover the depth can pack, the page setup). The file is written under
    // a temporary name in the target's folder and renamed over the target only when
    // complete: a failure or a cancel leaves an existing target as it was. A cancel
    // answered to the last report comes after the rename. Refused while another
    // operation runs.
    void SaveWolf(const QString& target = QString());
    // The Writer's contents: one entry per heading, on the first page holding it.
    void BuildTOC();
    // The Writer's description from the book (Windows-1251; fails on other text).
    void FillDescription();

    bool IsBookLoaded() const;
    QString GetBookFileName() const;
    QString GetBookAuthors() const;
    QString GetBookTitle() const;
    // FileName with its extension replaced by (or extended with) ".wol".
    QString GetDefaultWolName() const;

    // The front ends read and set these directly.
    QString FileName; // for a book from an archive: the entry's base name
    TFictionBook2 Book;
    TBookScheme Scheme;
    TFB2RVConvertor RVConvertor;
    THeadFootHeights HeadFootHeights;
    TRVReportHelper ReportHelper; // the document (styled by RVStyle) and its pages
    TRVStyle RVStyle;
    TWolfWriter Writer;
    TBitmap PageBitmap; // the page drawn last; 0 x 0 when none
    std::unique_ptr<TBitmap> CoverBitmap;
    int PageCount = 0;
    TConvertProgressEvent OnProgress;
    QString StatusText;
    int64_t ProgressTotal = 100;

private:
    void Report(int percent);
    // Raises EEngineBusy while a progress handler runs: what it would drop, the
    // reporting operation still uses.
    void RefuseFromHandler() const;
    // ClearPages without the document.
    void DropPages();
    void ConvertBook(const TNominalHeights& nominal);
    void ConvertProgress(int32_t sectionsDone);
    // The page's header or footer; book gives the authors and title.
    void DrawHeadFoot(QPainter& painter, int pageNo, bool footer, const THeadFootValues& book) const;
    // Page pageNo, header, footer and body, in greys onto a white surface of the page's
    // size. With a cache it may run on any thread while the pages stay as they are.
    void DrawPageOn(QImage& surface, int pageNo, const THeadFootValues& book, TRVDrawCache* cache) const;
    // Writes the pages, drawn and packed on worker threads, in page order with a report
    // after each.
    void SavePages(QIODevice& file, bool rotate, bool left);
    // The scheme's page geometry and the nominal heights, or an error saying what is wrong.
    TNominalHeights CheckPageSetup() const;
    void CheckSaveSetup() const;

    QImage surface_; // pages are drawn here in greys, then copied into PageBitmap
    bool busy_ = false; // an operation runs (TOperationGuard)
    bool reporting_ = false; // OnProgress runs inside an operation
};

// The program's one converter; null outside the lifetime of its holder.
extern TQuillConvertor* QuillConvertor;

// Creates the program's converter and publishes it in QuillConvertor for the
// holder's lifetime. Programs create it before their windows.
class TQuillConvertorHolder {
public:
    TQuillConvertorHolder();
    ~TQuillConvertorHolder();
    TQuillConvertorHolder(const TQuillConvertorHolder&) = delete;
    TQuillConvertorHolder& operator=(const TQuillConvertorHolder&) = delete;

private:
    std::unique_ptr<TQuillConvertor> convertor_;
};
