/*
 * Tests TWolfDescription, a list of nine tagged text values whose serialized text must always be
 * as long as Length() reports, and the cutting and trimming applied to each value. Also tests
 * TWolfTOCItem, whose three 8-bit counters form a heading's key, level and the keys of its parent,
 * siblings and first child. NextTOCCounter's wrap is checked too. Finally it tests TWolfTOCList:
 * the links and child counts FillTOCRecord writes must match a brute-force search over every
 * entry, before and after Sort, after adding past the end, and after Clear.
 */
#include "engine/wolf/WolfDescription.h"
#include "engine/wolf/WolfToc.h"

#include <gtest/gtest.h>

TEST(WolfDescription, EmptyValuesMake107Bytes)
{
    TWolfDescription d;
    // With every value empty, the 107 bytes are only the nine tags, each followed by CRLF.
    EXPECT_EQ(d.Length(), 107);
    EXPECT_EQ(d.GetText(), QByteArray("<title>\r\n<subject>\r\n<author>\r\n<adpter>\r\n<translator>\r\n"
                                      "<publisher>\r\n<time_publish>\r\n<introduction>\r\n<ISBN>\r\n"));
    d.SetValue(0, "Title");
    d.SetValue(8, "978");
    // Adding "Title" (5 bytes) and "978" (3 bytes) gives 107 + 8 = 115, so a value adds only its
    // own length.
    EXPECT_EQ(d.Length(), 115);
    EXPECT_EQ(d.GetText().size(), 115);
    d.Clear();
    EXPECT_EQ(d.Length(), 107);
    EXPECT_TRUE(d.GetValue(0).isEmpty());
}

TEST(WolfDescription, ValuesAreCutThenTrimmed)
{
    struct Case {
        int index;
        QByteArray value;
        QByteArray stored;
    };
    const Case cases[] = {
        {0, QByteArray(130, 'a'), QByteArray(128, 'a')},
        // Cut to 128 bytes first: the blank that is then last goes too.
        {0, QByteArray(127, 'a') + " bb", QByteArray(127, 'a')},
        {2, "  \t\x01" "Author\r\n ", "Author"},
        {6, "2011-01-01 12:00:00", "2011-01-01 12:00"},
        {7, QByteArray(1100, 'x'), QByteArray(1024, 'x')},
        {5, "\xC8\xE7\xE4\xE0\xF2", "\xC8\xE7\xE4\xE0\xF2"}, // Windows-1251 bytes stay
        {4, "   ", ""},
    };
    for (const Case& c : cases) {
        TWolfDescription d;
        d.SetValue(c.index, c.value);
        EXPECT_EQ(d.GetValue(c.index), c.stored) << c.index;
        EXPECT_EQ(d.Length(), 107 + c.stored.size()) << c.index;
        EXPECT_EQ(d.GetText().size(), d.Length());
    }
}

TEST(WolfDescription, IndicesOutsideTheNineAreIgnored)
{
    TWolfDescription d;
    // Both indices fall outside 0..8, so neither changes the length.
    d.SetValue(-1, "x");
    d.SetValue(9, "x");
    EXPECT_EQ(d.Length(), 107);
    EXPECT_TRUE(d.GetValue(9).isEmpty());
    TWolfDescription copy;
    d.SetValue(3, "adapter");
    // Assign must carry over both the values and the length.
    copy.Assign(d);
    EXPECT_EQ(copy.GetValue(3), QByteArray("adapter"));
    EXPECT_EQ(copy.Length(), d.Length());
}

TEST(WolfTOCItem, LevelsAndDerivedKeys)
{
    struct Case {
        uint8_t c1, c2, c3;
        int level;
        uint32_t key, parent, prev, next, firstChild;
    };
    // The key is c1<<16 | c2<<8 | c3, and the level follows the last nonzero counter. Prev and
    // next step the deepest counter. Prev is 0 when the counter would reach 0, and next is 0 at
    // 255. Level-3 items get no first child. In row 1,0,1, the level is 3 and the parent is
    // 0x010000 because c2 is 0.
    const Case cases[] = {
        {1, 0, 0, 1, 0x010000, 0, 0, 0x020000, 0x010100},
        {2, 0, 0, 1, 0x020000, 0, 0x010000, 0x030000, 0x020100},
        {255, 0, 0, 1, 0xFF0000, 0, 0xFE0000, 0, 0xFF0100},
        {1, 2, 0, 2, 0x010200, 0x010000, 0x010100, 0x010300, 0x010201},
        {1, 1, 3, 3, 0x010103, 0x010100, 0x010102, 0x010104, 0},
        {1, 0, 1, 3, 0x010001, 0x010000, 0, 0x010002, 0}, // level 3 straight below level 1
        {0, 0, 0, 1, 0, 0, 0, 0x010000, 0x000100},
    };
    for (const Case& c : cases) {
        const TWolfTOCItem item(c.c1, c.c2, c.c3, "x", 0);
        SCOPED_TRACE(testing::Message() << int(c.c1) << "," << int(c.c2) << "," << int(c.c3));
        EXPECT_EQ(item.Level(), c.level);
        EXPECT_EQ(item.Key(), c.key);
        EXPECT_EQ(item.ParentKey(), c.parent);
        EXPECT_EQ(item.PrevKey(), c.prev);
        EXPECT_EQ(item.NextKey(), c.next);
        EXPECT_EQ(item.FirstChildKey(), c.firstChild);
        // LevelNumber counts from 1. Level 4 is past the three counters and gives 0.
        EXPECT_EQ(item.LevelNumber(1), c.c1);
        EXPECT_EQ(item.LevelNumber(3), c.c3);
        EXPECT_EQ(item.LevelNumber(4), 0);
    }
    const TWolfTOCItem parent(1, 0, 0, "", 0);
    EXPECT_TRUE(parent.IsParentOf(TWolfTOCItem(1, 5, 0, "", 0)));
    // 1,0,1 has the parent key 0x010000, yet IsParentOf refuses it: only items exactly one level
    // down count as children.
    EXPECT_FALSE(parent.IsParentOf(TWolfTOCItem(1, 0, 1, "", 0)));
    EXPECT_FALSE(parent.IsParentOf(TWolfTOCItem(2, 1, 0, "", 0)));
    // Names are cut to 254 bytes.
    EXPECT_EQ(TWolfTOCItem(1, 0, 0, QByteArray(300, 'n'), 0).Name().size(), 254);
}

TEST(WolfTOCItem, CountersRestartAtOneAfter255)
{
    // The counter wraps from 255 to 1, never to 0, which the keys above treat as no counter at
    // that level.
    EXPECT_EQ(NextTOCCounter(0), 1);
    EXPECT_EQ(NextTOCCounter(1), 2);
    EXPECT_EQ(NextTOCCounter(254), 255);
    EXPECT_EQ(NextTOCCounter(255), 1);
}

// Record links and child counts come from an index of the keys: they must be what a
// search through every entry finds, also after the list changes.
TEST(WolfTOCList, RecordsMatchASearchThroughEveryEntry)
{
    // Takes each record as 80 bytes, with the first at base 1000 as passed to FillTOCRecord. The
    // first entry with the key wins. Key 0, or a key no entry has, gives 0.
    const auto firstWithKey = [](const TWolfTOCList& list, uint32_t key) {
        if (key == 0)
            return 0u;
        for (int i = 0; i < list.Count(); ++i)
            if (list.Items(i).Key() == key)
                return 1000u + 80u * uint32_t(i);
        return 0u;
    };
    const auto expectRecords = [&](const TWolfTOCList& list) {
        for (int i = 0; i < list.Count(); ++i) {
            const TWolfTOCItem& item = list.Items(i);
            TWolfTOCList::TOCRecord record;
            list.FillTOCRecord(i, 1000, record);
            int children = 0;
            for (int j = 0; j < list.Count(); ++j)
                children += item.IsParentOf(list.Items(j));
            // Reads a little-endian field of the given size from the record.
            const auto le = [&](int at, int size) {
                uint32_t v = 0;
                for (int b = size - 1; b >= 0; --b)
                    v = v << 8 | record[size_t(at + b)];
                return v;
            };
            SCOPED_TRACE(i);
            // The record holds the child count in 16 bits at 10, then prev, next, first child and
            // parent as 32-bit links at 12, 16, 20 and 24.
            EXPECT_EQ(le(10, 2), uint32_t(uint16_t(children)));
            EXPECT_EQ(le(12, 4), firstWithKey(list, item.PrevKey()));
            EXPECT_EQ(le(16, 4), firstWithKey(list, item.NextKey()));
            EXPECT_EQ(le(20, 4), firstWithKey(list, item.FirstChildKey()));
            EXPECT_EQ(le(24, 4), firstWithKey(list, item.ParentKey()));
        }
    };
    // Headings numbered as the pipeline numbers them, counters passing 255, a level 3
    // straight below a level 1, and keys of 0 in the lower counters.
    TWolfTOCList list;
    uint8_t c1 = 0, c2 = 0, c3 = 0;
    for (int i = 0; i < 700; ++i) {
        // A new c1 comes every 300 entries. A new c2 comes every third entry, or whenever c2 is
        // still 0. Otherwise the entry gets a new c3.
        if (i % 300 == 0) {
            c1 = NextTOCCounter(c1);
            c2 = c3 = 0;
        } else if (i % 3 == 0 || c2 == 0) {
            c2 = NextTOCCounter(c2);
            c3 = 0;
        } else {
            c3 = NextTOCCounter(c3);
        }
        list.AddItem(c1, c2, c3, "h", i);
    }
    // 1,0,7 sits at level 3 under a level-1 entry. 0,3,0 has parent key 0, so its parent link must
    // be 0.
    list.AddItem(1, 0, 7, "deep", 0);
    list.AddItem(0, 3, 0, "no parent", 0);
    expectRecords(list);
    // Sort moves entries, so the links must follow their new positions.
    list.Sort();
    expectRecords(list);
    // After sorting, the first level-1 heading of the loop is at index 0.
    EXPECT_EQ(list.IndexOfKey(0x010000), 0);
    list.AddItem(9, 0, 0, "late", 0);
    // An entry added after Sort must be found at its own index, so the index of keys takes in
    // additions.
    EXPECT_EQ(list.IndexOfKey(0x090000), list.Count() - 1);
    expectRecords(list);
    list.Clear();
    // A cleared list finds no key and returns -1.
    EXPECT_EQ(list.IndexOfKey(0x010000), -1);
}
