/*
 * Picks a page's header or footer templates, decides whether the part shows, expands the %
 * sequences, splits the line between left and right text, and builds the font and its height.
 * HeadFootShown asks HeadFootTemplates for the page's pair, so a part whose two templates are both
 * empty never shows. Only the raw templates are tested, not what they expand to.
 */
#include "engine/facade/HeadFoot.h"

#include "engine/richtext/RVFontCache.h"
#include "engine/scheme/BookScheme.h"

#include <QFontMetrics>

#include <cmath>

THeadFootTemplates HeadFootTemplates(const TBookScheme& scheme, THeadFootPart part, int pageNo)
{
    // A negative odd page gives -1, not 0, so it counts as odd. Page 0 counts as even.
    const bool even = pageNo % 2 == 0;
    if (part == THeadFootPart::Header) {
        if (even && scheme.HeaderDiffEvenPages)
            return {scheme.HeaderLeftEvenText, scheme.HeaderRightEvenText};
        return {scheme.HeaderLeftOddText, scheme.HeaderRightOddText};
    }
    if (even && scheme.FooterDiffEvenPages)
        return {scheme.FooterLeftEvenText, scheme.FooterRightEvenText};
    return {scheme.FooterLeftOddText, scheme.FooterRightOddText};
}

bool HeadFootShown(const TBookScheme& scheme, THeadFootPart part, int pageNo)
{
    const bool header = part == THeadFootPart::Header;
    const bool show = header ? scheme.ShowHeader : scheme.ShowFooter;
    const bool onFirst = header ? scheme.HeaderOnFirstPage : scheme.FooterOnFirstPage;
    // Page 1 and any lower number count as the first page, so they need the on-first-page switch.
    if (!show || (pageNo <= 1 && !onFirst))
        return false;
    const THeadFootTemplates t = HeadFootTemplates(scheme, part, pageNo);
    // A template of only "%A" counts as shown even when the authors are empty.
    return !t.Left.isEmpty() || !t.Right.isEmpty();
}

QString ExpandHeadFootTemplate(const QString& pattern, const THeadFootValues& values)
{
    QString result;
    result.reserve(pattern.size());
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        // A "%" at the very end is copied as it is. Anywhere else it and the next character are
        // consumed together.
        if (c != QLatin1Char('%') || i + 1 == pattern.size()) {
            result += c;
            continue;
        }
        const QChar next = pattern[++i];
        switch (next.unicode()) {
        case 'A': result += values.Authors; break;
        case 'T': result += values.Title; break;
        case 'P': result += QString::number(values.PageNo); break;
        case 'C': result += QString::number(values.PageCount); break;
        case '%': result += QLatin1Char('%'); break;
        // The unknown pair is copied whole and its second character is not read again, so "%x"
        // stays "%x". In "%%P", the "%%" gives "%" and "P" is copied, giving "%P".
        default:
            result += c;
            result += next;
        }
    }
    return result;
}

int HeadFootSplit(int avail, int wl, int wr)
{
    // 64-bit product: wide pages with long texts must not overflow.
    const long long total = (long long)wl + wr;
    // With no width at all, the line is halved. Otherwise the left text gets its share, rounded to
    // nearest: avail 100, wl 30, wr 70 gives 30.
    int split = total == 0 ? avail / 2 : int(std::nearbyint(double((long long)avail * wl) / double(total)));
    // When the texts are too wide together, the narrower one keeps its whole width if it fits
    // alone: avail 100, wl 20, wr 120 gives 20 instead of 14, and wl 120, wr 20 gives 80. With
    // equal widths the right text is kept. If the narrower does not fit either, the proportional
    // split stays.
    if (total > avail) {
        if (wl < wr) {
            if (wl <= avail)
                split = wl;
        } else if (wr <= avail) {
            split = avail - wr;
        }
    }
    return split;
}

QFont HeadFootFont(const TStyleParamsItem& style, int bookColors)
{
    TFontInfo info;
    info.FontName = QString::fromLatin1(style.BaseFontName);
    info.Size = style.BaseFontSize;
    // A fresh font: nothing of the page's last text item (underline, strike-out) is kept.
    QFont font(info.FontName);
    font.setPixelSize(TRVFontCache::PixelSize(info));
    font.setBold(style.BaseFontBold);
    font.setItalic(style.BaseFontItalic);
    // A BookColors of 2 keeps greyscale antialiasing. Any other value turns it off.
    font.setStyleStrategy(bookColors == 2 ? QFont::NoSubpixelAntialias : QFont::NoAntialias);
    return font;
}

int HeadFootTextHeight(const QFont& font)
{
    const QFontMetrics metrics(font);
    // Leading is not included.
    return metrics.ascent() + metrics.descent();
}
