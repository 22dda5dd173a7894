// The conversion and saving pipeline of TQuillConvertor: schemes, converting the
// book into pages, and writing the Wolf file.

#include "engine/facade/QuillConvertor.h"

#include "engine/facade/DrawingThreads.h"
#include "engine/facade/MemoryFailure.h"
#include "engine/facade/OperationGuard.h"
#include "engine/facade/RotateBitmap.h"
#include "engine/wolf/DeviceWrite.h"
#include "engine/wolf/PixelPacking.h"
#include "platform/Errors.h"
#include "platform/NamedTexts.h"
#include "platform/Win1251.h"

#include <QFileInfo>
#include <QSaveFile>

void TQuillConvertor::LoadScheme(const QString& name)
try {
    const TOperationGuard guard(busy_);
    // The pages go first: they are gone also when reading fails.
    ClearPages();
    Scheme.LoadFromFile(name);
} catch (...) {
    RethrowMemoryFailure(QStringLiteral("load the scheme"));
}

void TQuillConvertor::SaveScheme(const QString& name) const
try {
    Scheme.SaveToFile(name);
} catch (...) {
    RethrowMemoryFailure(QStringLiteral("save the scheme"));
}

void TQuillConvertor::Convert()
try {
    const TOperationGuard guard(busy_);
    if (!IsBookLoaded())
        return;
    ClearPages();
    try {
        // Checked before the long conversion, not only at formatting.
        ConvertBook(CheckPageSetup());
        FormatPages();
        PrepareCover();
    } catch (...) {
        // Pages formatted before the failure lack their cover (or their end): saved,
        // they would make a Wolf file that is silently incomplete.
        DropPages();
        throw;
    }
} catch (...) {
    RethrowMemoryFailure(QStringLiteral("convert the book"));
}

void TQuillConvertor::ConvertBook(const TNominalHeights& nominal)
{
    ProgressTotal = Book.SectionCount();
    SetStatus(NamedText("SMsgConverting"));
    // Block pictures are fitted to the band the body keeps on a page with header and footer.
    const int headFoot = Scheme.PageHeight - Scheme.MarginTop - Scheme.MarginBottom - BodyBandHeight(Scheme, nominal);
    RVConvertor.Convert(
        Book, ReportHelper.RichView(), Scheme, [this](int32_t sectionsDone) { ConvertProgress(sectionsDone); },
        headFoot);
}

void TQuillConvertor::ConvertProgress(int32_t sectionsDone)
{
    DoProgress(sectionsDone);
}

void TQuillConvertor::CheckSaveSetup() const
{
    // Converted, but into nothing: converting again would not help.
    if (!surface_.isNull() && ReportHelper.RichView().ItemCount() == 0)
        throw EQuillError(QStringLiteral("The book has no text to lay out."));
    if (PageCount <= 0 || surface_.isNull())
        throw EQuillError(QStringLiteral("There are no formatted pages to save: convert the book first."));
    if (Scheme.BookColors != 1 && Scheme.BookColors != 2)
        throw EQuillError(QStringLiteral("BookColors is %1: it must be 1 (black and white) or 2 (four greys).")
                              .arg(Scheme.BookColors));
    if (Scheme.CoverPage > 2)
        throw EQuillError(
            QStringLiteral("CoverPage is %1: it must be 0 (no cover), 1 (black and white) or 2 (four greys).")
                .arg(Scheme.CoverPage));
    CheckPageSetup();
    CheckDrawingThreads();
    // The width the device gets: a turned page is as wide as the page is high.
    const int width = Scheme.PageRotate != 0 ? surface_.height() : surface_.width();
    if (Scheme.BookColors == 1 && width % 8 != 0)
        throw EQuillError(QStringLiteral("Pages %1 pixels wide cannot be packed at 1 bit per pixel: the width "
                                         "must be a multiple of 8.")
                              .arg(width));
    if (Scheme.BookColors == 2 && width % 2 != 0)
        throw EQuillError(QStringLiteral("Pages %1 pixels wide cannot be packed at 2 bits per pixel: the width "
                                         "must be even.")
                              .arg(width));
}

void TQuillConvertor::SaveWolf(const QString& target)
try {
    const TOperationGuard guard(busy_);
    CheckSaveSetup();
    // Absolute, so that every error of the writer names the file in full.
    const QString fileName = QFileInfo(target.isEmpty() ? GetDefaultWolName() : target).absoluteFilePath();
    const bool rotate = Scheme.PageRotate != 0;
    Writer.CheckPagesFit(fileName, PageCount, rotate ? surface_.height() : surface_.width(),
                         rotate ? surface_.width() : surface_.height(), uint16_t(Scheme.BookColors));
    ProgressTotal = PageCount;
    SetStatus(NamedText("SMsgSaveWolf"));
    Writer.Reset();
    BuildTOC();
    Writer.CheckTOCFits();
    FillDescription();

    const bool left = Scheme.PageRotate == 1;
    const auto coverBits = uint16_t(Scheme.CoverPage);
    TBitmap turned;
    const TBitmap* cover = CoverBitmap.get();
    if (cover && rotate && !Scheme.RotateCover) {
        RotateBitmap(*cover, turned, left);
        cover = &turned;
    }
    // The cover is as wide as the pages the device gets, but may have the other depth.
    if (cover && !CanEncodeBitmap(*cover, coverBits))
        throw EQuillError(QStringLiteral("The cover (%1 x %2 pixels) cannot be packed at %3: its width must be %4.")
                              .arg(cover->Width())
                              .arg(cover->Height())
                              .arg(coverBits == 1 ? QStringLiteral("1 bit per pixel")
                                                  : QStringLiteral("%1 bits per pixel").arg(coverBits))
                              .arg(coverBits == 1 ? QStringLiteral("a multiple of 8 for a black-and-white cover")
                                                  : QStringLiteral("even for a four-grey cover")));

    // Written under a temporary name beside the target; dropped unless committed.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw EFileError(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, file.errorString()));
    Writer.WriteHeader(file);
    Writer.WriteDescription(file);
    if (cover)
        Writer.WriteCover(file, *cover, coverBits);
    Writer.BeginPages(file);
    SavePages(file, rotate, left);
    Writer.EndPages(file);
    Writer.WriteTOC(file);
    Writer.WritePageTable(file);
    Writer.WriteHeader(file);
    if (!file.commit())
        throw EFileError(QStringLiteral("Cannot write file \"%1\". %2").arg(fileName, DeviceErrorString(file)));
    DoProgress(PageCount);
} catch (...) {
    RethrowMemoryFailure(QStringLiteral("save the Wolf file"));
}

void TQuillConvertor::BuildTOC()
{
    if (Scheme.TOCLevels == 0)
        return;
    TWolfTOCList& toc = Writer.TOCList();
    const TReportRichView& document = ReportHelper.RichView();
    uint8_t c1 = 0, c2 = 0, c3 = 0;
    int last = -1; // a heading whose lines cross a page break counts once
    for (int p = 1; p <= ReportHelper.PagesCount(); ++p) {
        const TRVPageItems items = ReportHelper.PageItems(p);
        for (int item = items.FirstItem; item <= items.LastItem; ++item) {
            const TRVCheckpoint* checkpoint = document.ItemCheckpoint(item);
            if (!checkpoint || item == last)
                continue;
            last = item;
            switch (checkpoint->Tag) {
            case 1:
                c1 = NextTOCCounter(c1);
                c2 = c3 = 0;
                break;
            case 2:
                c2 = NextTOCCounter(c2);
                c3 = 0;
                break;
            case 3:
                c3 = NextTOCCounter(c3);
                break;
            default:
                continue;
            }
            toc.AddItem(c1, c2, c3, checkpoint->Name, p - 1);
        }
    }
}

void TQuillConvertor::FillDescription()
{
    TWolfDescription& description = Writer.Description();
    description.SetValue(0, UniToWin1251(GetBookTitle()));
    description.SetValue(2, UniToWin1251(GetBookAuthors()));
    description.SetValue(4, UniToWin1251(Book.GetTranslators()));
    description.SetValue(5, UniToWin1251(Book.GetPublisher()));
    description.SetValue(7, UniToWin1251(Book.GetAnnotation()));
    description.SetValue(8, UniToWin1251(Book.GetISBN()));
}
