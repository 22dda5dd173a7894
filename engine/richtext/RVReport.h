#pragma once
// The report: the main document with its margins and style sheet, paginated one
// page at a time to heights that may change from page to page, and drawn page by
// page. Formatting places content; drawing page n replays what was placed.

#include "engine/richtext/RVData.h"
#include "engine/richtext/RVStyle.h"

#include <memory>
#include <vector>

class TRVCanvas;

// The main document: items, checkpoints, margins and the style sheet it uses.
class TReportRichView : public TCustomRVData {
public:
    // The sheet is borrowed and must outlive its use here; null means default styles.
    void SetStyle(TRVStyle* style) { style_ = style; }
    TRVStyle* Style() const { return style_; }

    // Pixels; the text area lies inside them.
    int LeftMargin = 0;
    int RightMargin = 0;
    int TopMargin = 0;
    int BottomMargin = 0;

    // The next item appended to this document gets the checkpoint (name in
    // Windows-1251); a further request is ignored while one waits.
    void AddNamedCheckpoint(const QByteArray& name, int32_t tag) { RequestCheckpoint(name, tag); }

private:
    TRVStyle* style_ = nullptr;
};

// Which main-document items a formatted page holds.
struct TRVPageItems {
    int FirstItem = 0;
    bool FirstContinued = false; // the first item began on an earlier page
    int LastItem = -1;
    bool LastContinues = false;  // the last item goes on on a later page
};

enum TRVColorMode {
    rvcmColor,        // text and borders in their own colours
    rvcmBlackOnWhite, // text black; borders black unless white
};

// What drawing keeps from one page to the next: the fonts and the paragraph shaped
// last. Threads that draw pages of one report at the same time need one each, used
// only on the thread that draws with it (fonts belong to the thread that made them).
class TRVDrawCache {
public:
    TRVDrawCache();
    ~TRVDrawCache();
    TRVDrawCache(const TRVDrawCache&) = delete;
    TRVDrawCache& operator=(const TRVDrawCache&) = delete;

private:
    friend class TRVReportHelper;
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

class TRVReportHelper {
public:
    TRVReportHelper();
    ~TRVReportHelper();
    TRVReportHelper(const TRVReportHelper&) = delete;
    TRVReportHelper& operator=(const TRVReportHelper&) = delete;

    TReportRichView& RichView() { return richView_; }
    const TReportRichView& RichView() const { return richView_; }

    TRVColorMode ColorMode = rvcmBlackOnWhite;

    // Prepares pagination for pages of this width (margins included) with the
    // document, margins and style sheet as they are now; drops formatted pages.
    void Init(int width);
    // Formats the next page to this height (margins included). Answers whether
    // more of the document remains. Every page takes at least one line, picture
    // or table slice, so repeated calls always end. With nothing left no page is added.
    bool FormatNextPage(int height);
    int PagesCount() const;
    // Drops the formatted pages and the layout.
    void ClearPages();

    // Draws page pageNo (1-based) with the page's top-left corner at (x, y) in a band
    // of the given height; the text lies between the margins. Nothing is drawn for a
    // page number outside 1..PagesCount() or when the document changed since Init.
    void DrawPage(int pageNo, TRVCanvas& canvas, int x, int y, int height) const;
    // The same with the caller's cache instead of the report's own, so that several
    // threads can draw pages at once; the report must not change meanwhile.
    void DrawPage(int pageNo, TRVCanvas& canvas, int x, int y, int height, TRVDrawCache& cache) const;

    // Items of the page (1-based); throws std::out_of_range for another number.
    TRVPageItems PageItems(int pageNo) const;
    // The item at which the page begins and how far into it: 0 when the item begins
    // on this page, else a positive position inside it (characters into a text
    // item; for a table, the row the page starts in plus one).
    void GetFirstItemOnPage(int pageNo, int& itemNo, int& offsetInItem) const;

private:
    TReportRichView richView_;
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
