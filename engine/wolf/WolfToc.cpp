/*
 * Places contents headings by three 8-bit counters packed into one 24-bit key, and derives from
 * that key the keys of an entry's parent, neighbours and first child. The list keeps entries in
 * insertion order until Sort. A key index, built on the first lookup and dropped on every change,
 * maps keys to entries and counts children. FillTOCRecord turns derived keys into offsets of
 * records laid out in list order, so the records must be written in that same order.
 */
#include "engine/wolf/WolfToc.h"

#include "engine/wolf/LittleEndian.h"

#include <algorithm>
#include <cstring>

TWolfTOCItem::TWolfTOCItem(uint8_t c1, uint8_t c2, uint8_t c3, const QByteArray& name, int page)
    : c_{c1, c2, c3}, page_(page)
{
    SetName(name);
    UpdateLevel();
}

uint8_t TWolfTOCItem::LevelNumber(int n) const
{
    return n >= 1 && n <= 3 ? c_[size_t(n - 1)] : 0;
}

void TWolfTOCItem::SetName(const QByteArray& name)
{
    name_ = name.left(kMaxNameLength);
}

void TWolfTOCItem::UpdateLevel()
{
    // Decided by the lowest nonzero counter, so (2, 0, 5) is level 3 even though C2 is 0.
    level_ = C3() != 0 ? 3 : C2() != 0 ? 2 : 1;
}

uint32_t TWolfTOCItem::Key() const
{
    return (uint32_t(C1()) << 16) | (uint32_t(C2()) << 8) | C3();
}

uint32_t TWolfTOCItem::KeyWith(int level, uint8_t counter) const
{
    const int shift = 8 * (3 - level);
    // Replaces one level's byte, shifting 16 for level 1 and 0 for level 3; key 0x010203 with
    // level 2 and counter 7 gives 0x010703.
    return (Key() & ~(0xFFu << shift)) | (uint32_t(counter) << shift);
}

uint32_t TWolfTOCItem::ParentKey() const
{
    // For (2, 0, 5) this gives 0x020000, a level-1 key, so such an entry has no parent one level
    // up.
    return level_ == 1 ? 0 : KeyWith(level_, 0);
}

uint32_t TWolfTOCItem::PrevKey() const
{
    const uint8_t own = LevelNumber(level_);
    return own <= 1 ? 0 : KeyWith(level_, uint8_t(own - 1));
}

uint32_t TWolfTOCItem::NextKey() const
{
    const uint8_t own = LevelNumber(level_);
    return own == 255 ? 0 : KeyWith(level_, uint8_t(own + 1));
}

uint32_t TWolfTOCItem::FirstChildKey() const
{
    return level_ == 3 ? 0 : KeyWith(level_ + 1, 1);
}

bool TWolfTOCItem::IsParentOf(const TWolfTOCItem& other) const
{
    return other.level_ == level_ + 1 && other.ParentKey() == Key();
}

uint8_t NextTOCCounter(uint8_t counter)
{
    return counter == 255 ? 1 : uint8_t(counter + 1);
}

TWolfTOCItem& TWolfTOCList::AddItem(uint8_t c1, uint8_t c2, uint8_t c3, const QByteArray& name,
                                    int page)
{
    index_.reset();
    return items_.emplace_back(c1, c2, c3, name, page);
}

void TWolfTOCList::Clear()
{
    index_.reset();
    items_.clear();
}

void TWolfTOCList::Sort()
{
    index_.reset();
    std::stable_sort(items_.begin(), items_.end(), [](const TWolfTOCItem& a, const TWolfTOCItem& b) {
        if (a.Level() != b.Level())
            return a.Level() < b.Level();
        return a.Key() < b.Key();
    });
}

const TWolfTOCList::KeyIndex& TWolfTOCList::Index() const
{
    if (!index_) {
        KeyIndex index;
        for (size_t i = 0; i < items_.size(); ++i)
            index.first.emplace(items_[i].Key(), int(i)); // the first with a key stays
        // A child is one level below an entry whose key is its parent key; the parent's
        // level follows from that key, so counting by parent key is enough.
        for (const TWolfTOCItem& item : items_) {
            if (item.Level() == 1)
                continue;
            const uint32_t parent = item.ParentKey();
            // The parent's level comes from its counters, so an entry like (2, 0, 5), whose parent
            // key is level 1, is not counted as anyone's child.
            const TWolfTOCItem parentItem(uint8_t(parent >> 16), uint8_t(parent >> 8), uint8_t(parent), {}, 0);
            if (parentItem.IsParentOf(item))
                ++index.children[parent];
        }
        index_ = std::move(index);
    }
    return *index_;
}

int TWolfTOCList::IndexOfKey(uint32_t key) const
{
    const auto& first = Index().first;
    const auto it = first.find(key);
    return it == first.end() ? -1 : it->second;
}

uint32_t TWolfTOCList::RecordOffset(uint32_t key, uint32_t recordsStart) const
{
    if (key == 0)
        return 0;
    const int index = IndexOfKey(key);
    // A key that no entry has, such as the next key after the last heading, also becomes 0.
    return index < 0 ? 0 : recordsStart + uint32_t(kRecordSize) * uint32_t(index);
}

void TWolfTOCList::FillTOCRecord(int index, uint32_t recordsStart, TOCRecord& record) const
{
    const TWolfTOCItem& item = Items(index);
    record.fill(0);
    const auto& counts = Index().children;
    const auto found = counts.find(item.Key());
    // Fits 16 bits once CheckTOCFits has passed, which WriteTOC runs first.
    const uint16_t children = uint16_t(found == counts.end() ? 0 : found->second);
    uint8_t* const r = record.data();
    // The full name length, up to 254, though the record holds at most 40 bytes of the name.
    PutLE16(r + 8, uint16_t(item.Name().size()));
    PutLE16(r + 10, children);
    PutLE32(r + 12, RecordOffset(item.PrevKey(), recordsStart));
    PutLE32(r + 16, RecordOffset(item.NextKey(), recordsStart));
    PutLE32(r + 20, RecordOffset(item.FirstChildKey(), recordsStart));
    PutLE32(r + 24, RecordOffset(item.ParentKey(), recordsStart));
    // The counters are stored lowest level first.
    r[28] = item.C3();
    r[29] = item.C2();
    r[30] = item.C1();
    std::memcpy(r + 32, item.Name().constData(), size_t(std::min<qsizetype>(item.Name().size(), 40)));
}
