#pragma once
// TQuillConvertor: the one object through which the programs drive the engine.
// It owns the loaded book and the page bitmaps, runs one operation at a time and
// reports each step's progress through OnProgress.

#include "engine/book/FictionBook2.h"
#include "platform/Bitmap.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class QIODevice;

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
    // The steps of LoadBook. A file or archive that cannot be opened, or an archive
    // without an ".fb2" entry, leaves the loaded book, its name and pages as they were.
    void LoadFromFB2File(const QString& name);
    void LoadFromZip(const QString& name);
    // Drops the book and pages, then reads the stream; any failure leaves no book
    // and raises "Can't read FB2 file!\nMake sure that file is correct.".
    void LoadFromStream(QIODevice& stream);

    void Clear();      // no book, no pages
    void ClearPages(); // no formatted pages, no cover

    bool IsBookLoaded() const;
    QString GetBookFileName() const;
    QString GetBookAuthors() const;
    QString GetBookTitle() const;
    // FileName with its extension replaced by (or extended with) ".wol".
    QString GetDefaultWolName() const;

    // The front ends read and set these directly.
    QString FileName; // for a book from an archive: the entry's base name
    TFictionBook2 Book;
    TBitmap PageBitmap; // the page drawn last; 0 x 0 when none
    std::unique_ptr<TBitmap> CoverBitmap;
    int PageCount = 0;
    TConvertProgressEvent OnProgress;
    QString StatusText;
    int64_t ProgressTotal = 100;

private:
    void Report(int percent);

    bool busy_ = false; // an operation runs (TOperationGuard)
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
