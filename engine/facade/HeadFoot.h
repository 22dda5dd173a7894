#pragma once
// The rules of the header and footer: which templates a page uses, whether it
// carries them, what they expand to, how the line is split between the left and
// right text, and the font they are drawn in.

#include <QFont>
#include <QString>

class TBookScheme;
class TStyleParamsItem;

enum class THeadFootPart { Header, Footer };

struct THeadFootTemplates {
    QString Left;
    QString Right;
};

// The odd templates on odd pages and whenever even pages are not set apart; the
// even ones on even pages otherwise.
THeadFootTemplates HeadFootTemplates(const TBookScheme& scheme, THeadFootPart part, int pageNo);

// Page pageNo carries the part when it is shown (on page 1 only with its
// on-first-page switch) and one of its two raw templates for the page is not empty.
bool HeadFootShown(const TBookScheme& scheme, THeadFootPart part, int pageNo);

// What the template sequences stand for on one page.
struct THeadFootValues {
    QString Authors; // %A
    QString Title;   // %T
    int PageNo = 0;  // %P
    int PageCount = 0; // %C
};

// %A, %T, %P, %C and %% are replaced (upper case only); a "%" before any other
// character, or at the end, stays as it is.
QString ExpandHeadFootTemplate(const QString& pattern, const THeadFootValues& values);

// Where the left text's rectangle ends, counted from the left margin. wl and wr are
// the two texts' widths plus 5. The line is shared in proportion; when both do not
// fit, the narrower text keeps its full width if it fits alone.
int HeadFootSplit(int avail, int wl, int wr);

// The style's font (name, size, bold, italic; never underlined or struck out), with
// greyscale antialiasing for four-grey books and none otherwise.
QFont HeadFootFont(const TStyleParamsItem& style, int bookColors);

// The height the font's text takes: ascent plus descent.
int HeadFootTextHeight(const QFont& font);
