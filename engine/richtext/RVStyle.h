#pragma once
// The style sheet of a rich-text document: numbered text styles (fonts) and
// paragraph styles. Items refer to styles by their index, so a style number is
// only meaningful together with the sheet the document was built with.

#include <QColor>
#include <QString>

#include <functional>
#include <vector>

// Font style flags, combined with |.
enum TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = unsigned;

// One text style. Units: Size in points (pixels = MulDiv(Size, 96, 72)); a negative
// Size is the height of the character cell in pixels. VShift raises the text by that
// percentage of the font's pixel size (negative lowers it).
struct TFontInfo {
    QString FontName = QStringLiteral("Arial");
    int Size = 10;
    TFontStyles Style = 0;
    int Charset = 1;               // kept for equality only; text is Unicode
    QColor Color = QColor(Qt::black);
    QColor BackColor;              // kept for equality only; pages stay white
    int CharScale = 100;           // horizontal stretch in percent
    int CharSpacing = 0;           // extra pixels after every character
    int VShift = 0;

    bool operator==(const TFontInfo&) const = default;
};

enum TRVAlignment { rvaLeft, rvaRight, rvaCenter, rvaJustify };

// Paragraph options, combined with |.
enum TRVParaOption : unsigned {
    rvpaoKeepLinesTogether = 1, // all lines on one page (unless taller than a page)
    rvpaoKeepWithNext = 2,      // last line on the page of the next paragraph's first line
    rvpaoNoWrap = 4,            // one line, never broken
};
using TRVParaOptions = unsigned;

// One paragraph style; lengths in pixels. FirstIndent is relative to LeftIndent
// (negative: hanging). LineSpacing in percent: (LineSpacing - 100) % of each line's
// height is added below every line but the paragraph's last.
struct TParaInfo {
    TRVAlignment Alignment = rvaLeft;
    int FirstIndent = 0;
    int LeftIndent = 0;
    int RightIndent = 0;
    int SpaceBefore = 0;
    int SpaceAfter = 0;
    int LineSpacing = 100;
    TRVParaOptions Options = 0;

    bool operator==(const TParaInfo&) const = default;
};

// A numbered list of styles with find-or-add by equality of every property.
template <class T>
class TRVStyleList {
public:
    int Count() const { return int(items_.size()); }
    T& operator[](int index) { return items_.at(size_t(index)); }
    const T& operator[](int index) const { return items_.at(size_t(index)); }
    // Appends a copy (a default style when none is given); answers its number.
    int Add(const T& item = T())
    {
        items_.push_back(item);
        return Count() - 1;
    }
    void Clear() { items_.clear(); }
    // The lowest number of a style equal to item, or -1.
    int Find(const T& item) const
    {
        for (size_t i = 0; i < items_.size(); ++i)
            if (items_[i] == item)
                return int(i);
        return -1;
    }
    int FindOrAdd(const T& item)
    {
        const int found = Find(item);
        return found >= 0 ? found : Add(item);
    }
    // The style of that number, or a default style for a number outside the list.
    const T& ItemOrDefault(int index) const
    {
        static const T fallback{};
        return index >= 0 && size_t(index) < items_.size() ? items_[size_t(index)] : fallback;
    }

private:
    std::vector<T> items_;
};

class TRVCanvas;
class TCustomRVData;

// What the draw-text event learns about the text about to be drawn (page coordinates).
struct TRVDrawTextEventInfo {
    const TCustomRVData* Data = nullptr; // the document part holding the item
    int ItemNo = 0;
    int StyleNo = 0;
    int Top = 0;      // top of the text's line box
    int Baseline = 0; // baseline of the text (after its vertical shift)
    int Ascent = 0;   // ascent of the text's font
};

class TRVStyle {
public:
    TRVStyleList<TFontInfo> TextStyles;
    TRVStyleList<TParaInfo> ParaStyles;
    // Raised before each piece of text is drawn; the text is drawn afterwards as usual.
    std::function<void(TRVCanvas& canvas, const TRVDrawTextEventInfo& info)> OnDrawStyleText;
};
