#pragma once
// Table-of-contents entries of a Wolf file. An entry is placed by three 8-bit counters
// (C1, C2, C3): the headings of a level are numbered from 1 within their parent, the
// levels below the entry's own are 0. Its key is C1 * 65536 + C2 * 256 + C3; a derived
// key of 0 means "none".

#include <QByteArray>

#include <array>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

class TWolfTOCItem {
public:
    static constexpr int kMaxNameLength = 254;

    TWolfTOCItem(uint8_t c1, uint8_t c2, uint8_t c3, const QByteArray& name, int page);

    uint8_t C1() const { return c_[0]; }
    uint8_t C2() const { return c_[1]; }
    uint8_t C3() const { return c_[2]; }
    // Cn for n = 1..3, else 0.
    uint8_t LevelNumber(int n) const;
    // 1 when C2 and C3 are 0, 2 when only C3 is 0, else 3.
    int Level() const { return level_; }
    const QByteArray& Name() const { return name_; }
    // Keeps the first 254 bytes.
    void SetName(const QByteArray& name);
    // 0-based index of the page on which the entry begins.
    int Page() const { return page_; }

    uint32_t Key() const;
    uint32_t ParentKey() const;     // own level's counter set to 0; 0 on level 1
    uint32_t PrevKey() const;       // own counter - 1; 0 when it is 0 or 1
    uint32_t NextKey() const;       // own counter + 1; 0 when it is 255
    uint32_t FirstChildKey() const; // next level's counter set to 1; 0 on level 3
    // Other is one level deeper and its parent key is this entry's key.
    bool IsParentOf(const TWolfTOCItem& other) const;

private:
    void UpdateLevel();
    uint32_t KeyWith(int level, uint8_t counter) const;

    std::array<uint8_t, 3> c_;
    int level_ = 1;
    QByteArray name_;
    int page_ = 0;
};

// The counter of the next heading under the same parent. After 255 it starts again at
// 1, never at 0: a 0 would move the heading to another level (or make the key "none").
uint8_t NextTOCCounter(uint8_t counter);

class TWolfTOCList {
public:
    static constexpr int kRecordSize = 80;
    using TOCRecord = std::array<uint8_t, kRecordSize>;

    // Appends an entry; the reference lasts until the list changes.
    TWolfTOCItem& AddItem(uint8_t c1, uint8_t c2, uint8_t c3, const QByteArray& name, int page);
    const TWolfTOCItem& Items(int index) const { return items_.at(size_t(index)); }
    int Count() const { return int(items_.size()); }
    bool Empty() const { return items_.empty(); }
    void Clear();

    // By level, then key; entries with equal level and key keep their order, so with
    // repeated keys the first in page order is the one every lookup finds.
    void Sort();
    // The first entry with the key, -1 if none.
    int IndexOfKey(uint32_t key) const;
    // The entry's record with its name length, child count, neighbour record offsets
    // (recordsStart + 80 * index; 0 for none), counters and first 40 name bytes. The
    // page offset (bytes 0..3) and name offset (4..7) are left 0 for the writer.
    void FillTOCRecord(int index, uint32_t recordsStart, TOCRecord& record) const;

private:
    // Where each key first stands and how many children it has, made on the first
    // look-up after a change: looking through every entry for each record would take
    // time in the square of the number of headings.
    struct KeyIndex {
        std::unordered_map<uint32_t, int> first;
        std::unordered_map<uint32_t, int> children;
    };
    const KeyIndex& Index() const;
    uint32_t RecordOffset(uint32_t key, uint32_t recordsStart) const;

    std::vector<TWolfTOCItem> items_;
    mutable std::optional<KeyIndex> index_; // none until asked for
};
