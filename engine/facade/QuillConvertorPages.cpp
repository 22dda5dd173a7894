// Page layout and drawing of TQuillConvertor: pagination with a header and footer
// height per page, drawing a page with its header and footer, the cover page.

#include "engine/facade/QuillConvertor.h"

#include "engine/facade/HeadFoot.h"
#include "engine/facade/DrawingThreads.h"
#include "engine/facade/MemoryFailure.h"
#include "engine/facade/PagePixels.h"
#include "engine/richtext/RVCanvas.h"
#include "platform/Errors.h"
#include "platform/NamedTexts.h"
#include "platform/PictureDecoders.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace {

// The bound for both page sides and for the header and footer heights.
constexpr int kMaxHeight = 65535;
// Far above any reader's screen (under 10 million pixels), and still a page whose
// drawing surfaces fit in memory.
constexpr long long kMaxPageArea = 4096 * 4096;

// Header and footer texts take one line: line breaks and other controls show as spaces.
QString SingleLine(QString text)
{
    // Characters are replaced in place. Tab, CR and LF are Other_Control; the two Unicode
    // separators fall outside that category and are named separately.
    for (QChar& c : text)
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    return text;
}

// Text cut with an ending ellipsis when too wide, and clipped to its rectangle.
void DrawTextInRect(QPainter& painter, const QRect& rect, const QString& text, Qt::Alignment align)
{
    // An empty rectangle or an empty text draws nothing.
    if (rect.width() <= 0 || rect.height() <= 0 || text.isEmpty())
        return;
    // The text is measured with the painter's current font, so DrawHeadFoot sets the font before
    // calling this.
    const QString shown = painter.fontMetrics().elidedText(text, Qt::ElideRight, rect.width());
    // save/restore keeps the clip from reaching later drawing on the same painter.
    painter.save();
    painter.setClipRect(rect);
    painter.drawText(rect, int(align) | Qt::TextSingleLine, shown);
    painter.restore();
}

} // namespace

TNominalHeights TQuillConvertor::CheckPageSetup() const
{
    const TBookScheme& s = Scheme;
    // Checks run from the cheap ones to the measured ones: sides, area, margins, then header,
    // footer and body heights.
    if (s.PageWidth < 1 || s.PageWidth > kMaxHeight || s.PageHeight < 1 || s.PageHeight > kMaxHeight)
        throw EQuillError(QStringLiteral("The page size %1 x %2 is out of range: each side must be 1 to %3 pixels.")
                              .arg(s.PageWidth)
                              .arg(s.PageHeight)
                              .arg(kMaxHeight));
    // The product is taken in long long because 65535 x 65535 overflows int. A 4096 x 4097 page
    // passes the side check but fails here.
    if ((long long)s.PageWidth * s.PageHeight > kMaxPageArea)
        throw EQuillError(QStringLiteral("The page size %1 x %2 is too large: a page may have at most %3 pixels "
                                         "(4096 x 4096).")
                              .arg(s.PageWidth)
                              .arg(s.PageHeight)
                              .arg(kMaxPageArea));
    if (s.MarginLeft < 0 || s.MarginRight < 0 || s.MarginTop < 0 || s.MarginBottom < 0)
        throw EQuillError(QStringLiteral("The page margins must not be negative."));
    // Margins of 300 and 300 on a page 600 wide are refused: no column would be left.
    if ((long long)s.MarginLeft + s.MarginRight >= s.PageWidth)
        throw EQuillError(QStringLiteral("The left and right margins (%1 and %2 pixels) leave no room for the "
                                         "text on a page %3 pixels wide.")
                              .arg(s.MarginLeft)
                              .arg(s.MarginRight)
                              .arg(s.PageWidth));
    TNominalHeights nominal = MeasureNominalHeights(s);
    // A hidden header or footer is clamped rather than refused, because its height is never taken
    // from a page.
    const auto checkHeight = [](int& height, bool shown, const char* what) {
        if (!shown) {
            height = std::clamp(height, 0, kMaxHeight); // never reserved: only kept sane
            return;
        }
        if (height < 0 || height > kMaxHeight)
            throw EQuillError(QStringLiteral("The %1 would be %2 pixels high: it must be 0 to %3 pixels.")
                                  .arg(QLatin1String(what))
                                  .arg(height)
                                  .arg(kMaxHeight));
    };
    const bool header = HeaderEverShown(s);
    const bool footer = FooterEverShown(s);
    checkHeight(nominal.Header, header, "header");
    checkHeight(nominal.Footer, footer, "footer");
    // The message shows 0 for a hidden part, matching what is actually reserved.
    if (BodyBandHeight(s, nominal) < 1)
        throw EQuillError(QStringLiteral("A page %1 pixels high leaves no room for a line once the margins "
                                         "(%2 and %3 pixels), the header (%4) and the footer (%5) are taken off.")
                              .arg(s.PageHeight)
                              .arg(s.MarginTop)
                              .arg(s.MarginBottom)
                              .arg(header ? nominal.Header : 0)
                              .arg(footer ? nominal.Footer : 0));
    return nominal;
}

void TQuillConvertor::FormatPages()
{
    ProgressTotal = 100;
    SetStatus(NamedText("SMsgFormatting"));
    // Checked before allocating, so an invalid setup leaves the previous surface and bitmap
    // untouched.
    const TNominalHeights nominal = CheckPageSetup();

    const int width = Scheme.PageWidth;
    const int height = Scheme.PageHeight;
    // A null QImage means the allocation failed; it is reported instead of drawing into nothing.
    surface_ = QImage(width, height, QImage::Format_Grayscale8);
    if (surface_.isNull())
        throw EQuillError(QStringLiteral("A page of %1 x %2 pixels is too large to draw.").arg(width).arg(height));
    PageBitmap = TBitmap(width, height, Scheme.BookColors == 1 ? pf1bit : pf24bit);

    HeadFootHeights.Clear();
    // Entry 0 holds the nominal heights, and pages count from 1, so the loop's first AddHeights
    // belongs to page 1.
    HeadFootHeights.AddHeights(nominal.Header, nominal.Footer);
    TReportRichView& view = ReportHelper.RichView();
    view.TopMargin = Scheme.MarginTop;
    view.BottomMargin = Scheme.MarginBottom;
    view.LeftMargin = Scheme.MarginLeft;
    view.RightMargin = Scheme.MarginRight;
    ReportHelper.Init(width);
    // Each page's heights are recorded before FormatNextPage fills that page. On an 800-pixel page
    // with a 30-pixel header shown and a footer hidden, the body gets 770.
    for (int n = 1;; ++n) {
        const int hh = HeadFootShown(Scheme, THeadFootPart::Header, n) ? nominal.Header : 0;
        const int fh = HeadFootShown(Scheme, THeadFootPart::Footer, n) ? nominal.Footer : 0;
        HeadFootHeights.AddHeights(hh, fh);
        if (!ReportHelper.FormatNextPage(height - hh - fh))
            break;
    }
    PageCount = ReportHelper.PagesCount();
    // The last round may have found nothing left to place.
    HeadFootHeights.Truncate(PageCount + 1);
    DoProgress(100);
}

QString TQuillConvertor::ExpandHeadFootText(const QString& pattern, int pageNo) const
{
    // Taken from the getters, so an unloaded book or a missing author shows the fallback texts.
    return ExpandHeadFootTemplate(pattern, {GetBookAuthors(), GetBookTitle(), pageNo, PageCount});
}

void TQuillConvertor::DrawHeadFoot(QPainter& painter, int pageNo, bool footer, const THeadFootValues& book) const
{
    // A height of 0 means the part is hidden on this page, and not even its rule is drawn.
    const int height = footer ? HeadFootHeights.FooterHeight(pageNo) : HeadFootHeights.HeaderHeight(pageNo);
    if (height <= 0)
        return;
    const THeadFootPart part = footer ? THeadFootPart::Footer : THeadFootPart::Header;
    const TStyleParamsItem& style = Scheme.GetStyle(footer ? TStyleKind::Footer : TStyleKind::Header);
    const THeadFootTemplates templates = HeadFootTemplates(Scheme, part, pageNo);
    // The page number from book is ignored: DrawPage passes 0, and the page being drawn supplies
    // the value.
    const THeadFootValues values{book.Authors, book.Title, pageNo, PageCount};
    const QString left = SingleLine(ExpandHeadFootTemplate(templates.Left, values));
    const QString right = SingleLine(ExpandHeadFootTemplate(templates.Right, values));

    painter.setFont(HeadFootFont(style, Scheme.BookColors));
    painter.setPen(Qt::black);
    const QFontMetrics metrics = painter.fontMetrics();
    const int avail = Scheme.PageWidth - Scheme.MarginLeft - Scheme.MarginRight;
    // Each text gets 5 pixels of slack before the width is shared; split is an offset from the
    // left margin.
    const int split =
        HeadFootSplit(avail, metrics.horizontalAdvance(left) + 5, metrics.horizontalAdvance(right) + 5);

    // The header band runs from SpaceBefore down to its height. On an 800-pixel page, a 40-pixel
    // footer with SpaceAfter 5 covers rows 760 to 794.
    const int top = footer ? Scheme.PageHeight - height : style.SpaceBefore;
    const int bottom = footer ? Scheme.PageHeight - style.SpaceAfter : height;
    const Qt::Alignment vertical = footer ? Qt::AlignBottom : Qt::AlignTop;
    const int middle = Scheme.MarginLeft + split;
    // QPoint corners are inclusive, hence the -1 on the right and bottom.
    DrawTextInRect(painter, QRect(QPoint(Scheme.MarginLeft, top), QPoint(middle - 1, bottom - 1)), left,
                   Qt::AlignLeft | vertical);
    DrawTextInRect(painter, QRect(QPoint(middle, top), QPoint(Scheme.PageWidth - Scheme.MarginRight - 1, bottom - 1)),
                   right, Qt::AlignRight | vertical);

    // The rules run from the left margin to as far from the right edge.
    const int lineSize = footer ? Scheme.FooterLineSize : Scheme.HeaderLineSize;
    // Mirrors the left margin, not MarginRight: with MarginLeft 20 on a page 600 wide, the rule is
    // 560 wide.
    const int ruleWidth = Scheme.PageWidth - 2 * Scheme.MarginLeft;
    for (int i = 1; i <= lineSize && ruleWidth > 0; ++i) {
        // Header rules stack upward from the band's bottom row, footer rules downward. A lineSize
        // of 2 on a header 30 high fills rows 29 and 28.
        const int y = footer ? Scheme.PageHeight - height + i : height - i;
        painter.fillRect(QRect(Scheme.MarginLeft, y, ruleWidth, 1), Qt::black);
    }
}

void TQuillConvertor::DrawPageOn(QImage& surface, int pageNo, const THeadFootValues& book, TRVDrawCache* cache) const
{
    const bool mono = Scheme.BookColors == 1;
    // Filled first, so an invalid page number still yields a blank page instead of the previous
    // one.
    surface.fill(Qt::white);
    // The Count() test keeps page numbers without a height entry from being read.
    if (pageNo < 1 || pageNo > PageCount || pageNo >= HeadFootHeights.Count())
        return;
    QPainter painter(&surface);
    // Without antialiasing, monochrome text stays pure black for the mid-grey threshold.
    painter.setRenderHint(QPainter::TextAntialiasing, !mono);
    DrawHeadFoot(painter, pageNo, false, book);
    DrawHeadFoot(painter, pageNo, true, book);
    const int hh = HeadFootHeights.HeaderHeight(pageNo);
    const int fh = HeadFootHeights.FooterHeight(pageNo);
    TRVPainterCanvas canvas(painter, mono ? TRVTextQuality::Monochrome : TRVTextQuality::Greyscale);
    // The body starts below the header at x 0, since the view keeps its own margins, and gets the
    // height the header and footer leave.
    if (cache)
        ReportHelper.DrawPage(pageNo, canvas, 0, hh, Scheme.PageHeight - hh - fh, *cache);
    else
        ReportHelper.DrawPage(pageNo, canvas, 0, hh, Scheme.PageHeight - hh - fh);
}

void TQuillConvertor::DrawPage(int pageNo)
{
    // Without a formatted page set, PageBitmap is left as it is.
    if (surface_.isNull())
        return; // nothing formatted yet
    CheckDrawingThreads();
    DrawPageOn(surface_, pageNo, {GetBookAuthors(), GetBookTitle(), 0, PageCount}, nullptr);
    SurfaceToBitmap(surface_, PageBitmap, Scheme.BookColors == 1 ? pf1bit : pf24bit);
}

void TQuillConvertor::RenderPage(int pageNo)
try {
    DrawPage(pageNo);
    // Only BookColors 2 is reduced; BookColors 1 is already pf1bit from DrawPage.
    if (Scheme.BookColors == 2)
        ReduceToFourGreys(PageBitmap);
} catch (...) {
    RethrowMemoryFailure(QStringLiteral("draw page %1").arg(pageNo));
}

void TQuillConvertor::PrepareCover()
{
    // Reset first, so an early return or an error leaves no stale cover.
    CoverBitmap.reset();
    if (Scheme.CoverPage == 0)
        return;
    int boxWidth = Scheme.PageWidth;
    int boxHeight = Scheme.PageHeight;
    // A cover that turns with the pages is laid out in the turned box; otherwise SaveWolf rotates
    // it later.
    if (Scheme.PageRotate != 0 && Scheme.RotateCover)
        std::swap(boxWidth, boxHeight);
    TBitmap picture;
    try {
        // A false return leaves the book without a cover and raises no error.
        if (!Book.GetCoverImage(picture, boxWidth, boxHeight, Scheme.EnlargeCover, Scheme.CoverPage))
            return;
    } catch (const EPictureError& e) {
        // The decoder's text alone does not say which picture failed, nor the way out.
        QString reason = e.message();
        // The reason ends with a period, so the added sentence reads on after it.
        if (!reason.endsWith(QLatin1Char('.')))
            reason += QLatin1Char('.');
        throw EPictureError(QStringLiteral("The cover picture cannot be decoded: %1 The book converts without it "
                                           "when the scheme's cover page is set to \"Don't add cover page\".")
                                .arg(reason));
    }
    auto cover = std::make_unique<TBitmap>(boxWidth, boxHeight, Scheme.CoverPage == 1 ? pf1bit : pf24bit);
    // Centred by integer halves: a 500 x 300 picture in a 600 x 800 box lands at (50, 250). A
    // larger picture gets negative offsets and is cut at the edges.
    DrawBitmapAt(*cover, picture, (boxWidth - picture.Width()) / 2, (boxHeight - picture.Height()) / 2);
    if (Scheme.CoverPage == 2)
        ReduceToFourGreys(*cover);
    // Published only when finished, so an exception while drawing leaves CoverBitmap empty.
    CoverBitmap = std::move(cover);
}
