/*
 * Stores a document part's items as Item records in order. AddNL, AddPicture and AddItem all go
 * through Append, which normalises the paragraph number, hands over any pending checkpoint and
 * calls Changed. Changed raises generation_ on this part and on each owner_ above it, so an edit
 * inside a table cell also marks the parts that hold the table. Every per-item accessor goes
 * through At, which throws std::out_of_range for a bad item number.
 */
#include "engine/richtext/RVData.h"

#include "engine/richtext/RVTable.h"

#include <stdexcept>

// One record serves every kind: picture is filled only for pictures, table only for tables, and
// text, styleNo and tag by AddNL.
struct TCustomRVData::Item {
    TRVItemKind kind = TRVItemKind::Text;
    QString name;
    QString text;
    int styleNo = -1;
    int paraNo = -1;
    int32_t tag = 0;
    bool pageBreak = false;
    std::shared_ptr<const TBitmap> picture;
    std::unique_ptr<TRVTableItemInfo> table;
    std::unique_ptr<TRVCheckpoint> checkpoint;
};

namespace {

// Control characters would be taken as breaks or drawn as boxes; RichView text
// items hold one line, so they become spaces.
QString WithoutControls(const QString& text)
{
    // The length is unchanged: C0 controls, DEL and the Unicode line and paragraph separators
    // become spaces, so "a\tb" gives "a b".
    QString result = text;
    for (QChar& c : result) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7F || u == 0x2028 || u == 0x2029)
            c = QLatin1Char(' ');
    }
    return result;
}

} // namespace

TCustomRVData::TCustomRVData() = default;
TCustomRVData::~TCustomRVData() = default;

int TCustomRVData::ItemCount() const { return int(items_.size()); }

TCustomRVData::Item& TCustomRVData::Append(TRVItemKind kind, const QString& name, int paraNo)
{
    Item& item = items_.emplace_back();
    item.kind = kind;
    item.name = name;
    // Any negative paraNo is stored as -1, marking an item that continues the previous paragraph.
    item.paraNo = paraNo < 0 ? -1 : paraNo;
    // A pending checkpoint is moved onto this item, so it attaches once; the next item gets none
    // unless one is requested again.
    item.checkpoint = std::move(pendingCheckpoint_);
    Changed();
    return item;
}

int TCustomRVData::AddNL(const QString& text, int styleNo, int paraNo, int32_t tag)
{
    Item& item = Append(TRVItemKind::Text, QString(), paraNo);
    item.text = WithoutControls(text);
    item.styleNo = styleNo;
    item.tag = tag;
    return ItemCount() - 1;
}

int TCustomRVData::AddPicture(const QString& name, TBitmap picture, int paraNo)
{
    return AddPicture(name, std::make_shared<const TBitmap>(std::move(picture)), paraNo);
}

int TCustomRVData::AddPicture(const QString& name, std::shared_ptr<const TBitmap> picture, int paraNo)
{
    // A null picture becomes an empty bitmap, so ItemPicture gives a picture item a non-null
    // pointer.
    if (!picture)
        picture = std::make_shared<const TBitmap>();
    Item& item = Append(TRVItemKind::Picture, name, paraNo);
    item.picture = std::move(picture);
    return ItemCount() - 1;
}

int TCustomRVData::AddItem(const QString& name, std::unique_ptr<TRVTableItemInfo> table)
{
    if (!table)
        throw std::invalid_argument("TCustomRVData::AddItem: no table");
    // A negative table ParaNo is stored as 0.
    const int paraNo = table->ParaNo < 0 ? 0 : table->ParaNo;
    table->SetOwner(this);
    Item& item = Append(TRVItemKind::Table, name, paraNo);
    item.table = std::move(table);
    return ItemCount() - 1;
}

void TCustomRVData::Clear()
{
    items_.clear();
    pendingCheckpoint_.reset();
    Changed();
}

void TCustomRVData::Changed()
{
    for (TCustomRVData* part = this; part; part = part->owner_)
        ++part->generation_;
}

void TCustomRVData::TakeItemsFrom(TCustomRVData& other)
{
    // Moving a part's items into itself would clear them all afterwards.
    if (&other == this)
        return;
    // Tables are re-owned before the move; other's pending checkpoint stays with other.
    for (Item& item : other.items_) {
        if (item.table)
            item.table->SetOwner(this);
        items_.push_back(std::move(item));
    }
    other.items_.clear();
    Changed();
    other.Changed();
}

void TCustomRVData::RequestCheckpoint(const QByteArray& name, int32_t tag)
{
    // Only the first request is kept until an appended item consumes it.
    if (!pendingCheckpoint_)
        pendingCheckpoint_ = std::make_unique<TRVCheckpoint>(TRVCheckpoint{name, tag});
}

const TCustomRVData::Item& TCustomRVData::At(int itemNo) const
{
    if (itemNo < 0 || size_t(itemNo) >= items_.size())
        throw std::out_of_range("rich-text item number out of range");
    return items_[size_t(itemNo)];
}

TCustomRVData::Item& TCustomRVData::At(int itemNo)
{
    return const_cast<Item&>(std::as_const(*this).At(itemNo));
}

void TCustomRVData::SetPageBreakBefore(int itemNo, bool on)
{
    At(itemNo).pageBreak = on;
    Changed();
}

bool TCustomRVData::PageBreakBefore(int itemNo) const { return At(itemNo).pageBreak; }
TRVItemKind TCustomRVData::ItemKind(int itemNo) const { return At(itemNo).kind; }
const QString& TCustomRVData::ItemName(int itemNo) const { return At(itemNo).name; }
const QString& TCustomRVData::ItemText(int itemNo) const { return At(itemNo).text; }
int TCustomRVData::ItemStyleNo(int itemNo) const { return At(itemNo).styleNo; }
int TCustomRVData::ItemParaNo(int itemNo) const { return At(itemNo).paraNo; }
int32_t TCustomRVData::ItemTag(int itemNo) const { return At(itemNo).tag; }

bool TCustomRVData::IsParaStart(int itemNo) const
{
    const Item& item = At(itemNo);
    // After text, a table, then text with -1, item 2 still starts a paragraph because a table
    // precedes it.
    return itemNo == 0 || item.paraNo >= 0 || item.kind == TRVItemKind::Table
        || items_[size_t(itemNo) - 1].kind == TRVItemKind::Table;
}

const TBitmap* TCustomRVData::ItemPicture(int itemNo) const
{
    const Item& item = At(itemNo);
    return item.kind == TRVItemKind::Picture ? item.picture.get() : nullptr;
}

TRVTableItemInfo* TCustomRVData::ItemTable(int itemNo) { return At(itemNo).table.get(); }
const TRVTableItemInfo* TCustomRVData::ItemTable(int itemNo) const { return At(itemNo).table.get(); }
const TRVCheckpoint* TCustomRVData::ItemCheckpoint(int itemNo) const { return At(itemNo).checkpoint.get(); }
