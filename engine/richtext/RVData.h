#pragma once
// A document part: the main document or one table cell. It holds items in order;
// an item with a paragraph style number starts a paragraph, an item with -1
// continues the paragraph open before it.

#include "platform/Bitmap.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class TRVTableItemInfo;

enum class TRVItemKind { Text, Picture, Table };

// A named place in the main document (a heading for the table of contents).
struct TRVCheckpoint {
    QByteArray Name; // Windows-1251
    int32_t Tag = 0;
};

class TCustomRVData {
public:
    TCustomRVData();
    virtual ~TCustomRVData();
    TCustomRVData(const TCustomRVData&) = delete;
    TCustomRVData& operator=(const TCustomRVData&) = delete;

    // Building. paraNo >= 0 starts a new paragraph in that style, -1 continues the
    // open one (the first item of a part always starts a paragraph). Each answers
    // the number of the new item. Line breaks and other control characters in a
    // text show as spaces.
    int AddNL(const QString& text, int styleNo, int paraNo, int32_t tag = 0);
    // The item takes the picture over; it is drawn at its pixel size with its bottom
    // on the baseline. Items may share one picture: a book shows one many times.
    int AddPicture(const QString& name, TBitmap picture, int paraNo);
    int AddPicture(const QString& name, std::shared_ptr<const TBitmap> picture, int paraNo);
    // The table always makes a block of its own, placed by its ParaNo's alignment.
    // Only tables of the main document are laid out; one inside a cell is skipped.
    int AddItem(const QString& name, std::unique_ptr<TRVTableItemInfo> table);
    // Removes every item (and a checkpoint still waiting for its item).
    virtual void Clear();
    // Moves every item of other to the end of this part (merged table cells).
    void TakeItemsFrom(TCustomRVData& other);

    // A page break before the paragraph holding the item (inside a table cell:
    // before the table), unless that already starts a page.
    void SetPageBreakBefore(int itemNo, bool on);
    bool PageBreakBefore(int itemNo) const;

    // Reading. Item numbers outside 0..ItemCount()-1 throw std::out_of_range.
    int ItemCount() const;
    TRVItemKind ItemKind(int itemNo) const;
    const QString& ItemName(int itemNo) const;
    const QString& ItemText(int itemNo) const;         // empty for pictures and tables
    int ItemStyleNo(int itemNo) const;                 // text style; -1 for others
    int ItemParaNo(int itemNo) const;                  // as added: -1 continues
    bool IsParaStart(int itemNo) const;
    int32_t ItemTag(int itemNo) const;
    const TBitmap* ItemPicture(int itemNo) const;      // nullptr unless a picture
    TRVTableItemInfo* ItemTable(int itemNo);            // nullptr unless a table
    const TRVTableItemInfo* ItemTable(int itemNo) const;
    const TRVCheckpoint* ItemCheckpoint(int itemNo) const; // nullptr when none

    // Counts every change of this part's items and of the cells of its tables;
    // lets a layout notice it is stale.
    uint64_t Generation() const { return generation_; }

protected:
    // The next item appended takes this checkpoint; ignored while one waits.
    void RequestCheckpoint(const QByteArray& name, int32_t tag);

private:
    friend class TRVTableItemInfo;
    void Changed();
    TCustomRVData* owner_ = nullptr; // the part holding the table this cell belongs to

    struct Item;
    Item& Append(TRVItemKind kind, const QString& name, int paraNo);
    const Item& At(int itemNo) const;
    Item& At(int itemNo);

    std::vector<Item> items_;
    std::unique_ptr<TRVCheckpoint> pendingCheckpoint_;
    uint64_t generation_ = 0;
};
