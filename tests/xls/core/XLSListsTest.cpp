/*
 * Checks the index rules of three lists that keep entries under small integer indexes. The key
 * list counts references: AddKey moves a reference from an old index to the entry holding the key,
 * and BuildWriteMap then numbers the entries to be written from 1, so the tests call it again
 * after counts change. The object list replaces an entry whose key comes again, and the string
 * list starts at 0 and hands back the index a text already has.
 */
#include "xls/core/XLSLists.h"

#include <gtest/gtest.h>

namespace {

// A key list with first index 1 and two built-in entries.
struct TwoFixed : TXLSKeyList {
    TwoFixed()
    {
        SetFixedCount(2);
        SetKey(1, u"f1");
        SetKey(2, u"f2");
    }
    std::int32_t Refs(std::int32_t index) const { return Entry(index) ? Entry(index)->refCount : -1; }
};

} // namespace

TEST(KeyList, AddKeyMovesReferences)
{
    TwoFixed list;
    EXPECT_EQ(list.UsedCount(), 0) << "built-in entries are not counted";
    // Old index 0 means there is no reference to give back, so the new key takes the first index
    // after the two built-in entries, with one reference.
    EXPECT_EQ(list.AddKey(0, u"k"), 3);
    EXPECT_EQ(list.Refs(3), 1);
    EXPECT_EQ(list.UsedCount(), 1);

    EXPECT_EQ(list.AddKey(3, u"k"), 3) << "same key at the old index";
    EXPECT_EQ(list.Refs(3), 1);
    EXPECT_EQ(list.UsedCount(), 1);

    EXPECT_EQ(list.AddKey(0, u"k"), 3) << "found: one more reference";
    EXPECT_EQ(list.Refs(3), 2);
    EXPECT_EQ(list.AddKey(3, u"f1"), 1) << "found a built-in entry";
    EXPECT_EQ(list.Refs(3), 1);
    EXPECT_EQ(list.Refs(1), 0);

    // Index 3 loses its last reference as 4 gains its first, so the used count stays at 1; k keeps
    // its slot with a count of 0.
    EXPECT_EQ(list.AddKey(3, u"m"), 4) << "the only reference moves to a new key";
    EXPECT_EQ(list.Refs(3), 0);
    EXPECT_EQ(list.Refs(4), 1);
    EXPECT_EQ(list.UsedCount(), 1);

    EXPECT_EQ(list.GetKey(99), u"") << "default key outside the list";
}

TEST(KeyList, WriteMapSkipsUnusedEntriesWithoutGaps)
{
    TwoFixed list;
    list.AddKey(0, u"a"); // 3
    list.AddKey(0, u"b"); // 4
    list.AddKey(0, u"c"); // 5
    list.MoveRef(4, 5);   // b loses its only reference
    list.BuildWriteMap();
    EXPECT_EQ(list.WrittenCount(), 4);
    EXPECT_EQ(list.UsedCount(), 4);
    struct Case {
        std::int32_t index, writeIndex;
    };
    // The map closes the gap left by b: a keeps 3, c moves from 5 to 4, and 0 marks both the
    // unreferenced entry 4 and index 6, which is past the list.
    for (Case c : {Case{1, 1}, Case{2, 2}, Case{3, 3}, Case{4, 0}, Case{5, 4}, Case{6, 0}})
        EXPECT_EQ(list.GetWriteIndex(c.index), c.writeIndex) << c.index;
    EXPECT_EQ(list.WrittenIndex(3), 5);
    EXPECT_EQ(list.WrittenIndex(4), -1);

    list.ClearRefs();
    list.BuildWriteMap();
    EXPECT_EQ(list.WrittenCount(), 2) << "built-in entries are written even without references";
}

TEST(KeyList, ReleasingBelowZeroAndUncountedIndexesIsIgnored)
{
    TwoFixed list;
    std::int32_t a = list.AddKey(0, u"a");
    list.MoveRef(a, 0);
    list.MoveRef(a, 0);
    EXPECT_EQ(list.Refs(a), 0);
    EXPECT_EQ(list.UsedCount(), 0);
    list.AddRef(1);
    list.AddRef(77);
    EXPECT_EQ(list.Refs(1), 0);
    EXPECT_EQ(list.UsedCount(), 0);
}

TEST(KeyList, SetKeyExtendsTheListAndClearKeepsFixedCount)
{
    TwoFixed list;
    list.SetKey(6, u"six");
    EXPECT_EQ(list.Count(), 6);
    EXPECT_EQ(list.Entry(4), nullptr) << "skipped slots stay empty";
    list.SetKey(0x40000000, u"far");
    list.SetKey(-3, u"negative");
    EXPECT_EQ(list.Count(), 6) << "indexes no record can carry are ignored";
    EXPECT_EQ(list.Refs(6), 1);
    EXPECT_EQ(list.AddKey(0, u"six"), 6);
    list.BuildWriteMap();
    // The two built-in entries and index 6 make 3; the empty slots 3 to 5 get no number.
    EXPECT_EQ(list.WrittenCount(), 3);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.FixedCount(), 2);
    EXPECT_EQ(list.AddKey(0, u"six"), 1) << "the key index was emptied";
}

TEST(ObjList, ReplacesByKeyAndStartsAtTheFirstIndex)
{
    TXLSObjList list;
    auto make = [](const char16_t* key) {
        auto e = std::make_unique<TXLSObjEntry>();
        e->key = key;
        return e;
    };
    EXPECT_EQ(list.Add(make(u"x")), 1);
    EXPECT_EQ(list.Add(make(u"y")), 2);
    auto again = make(u"x");
    TXLSObjEntry* raw = again.get();
    EXPECT_EQ(list.Add(std::move(again)), 1);
    EXPECT_EQ(list.GetEntry(1), raw);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.GetEntry(0), nullptr);
    EXPECT_EQ(list.GetEntry(3), nullptr);
    list.Clear();
    EXPECT_EQ(list.Add(make(u"y")), 1);
}

TEST(StringList, AddFindsAndSetReplaces)
{
    TXLSStringList list;
    EXPECT_EQ(list.AddString(u"a"), 0);
    EXPECT_EQ(list.AddString(u"b"), 1);
    EXPECT_EQ(list.AddString(u"a"), 0);
    EXPECT_EQ(list.Count(), 2);
    // A missing text gives 0, which is also the index of the first string, so Contains has to tell
    // the two cases apart.
    EXPECT_EQ(list.IndexOf(u"zz"), 0);
    EXPECT_FALSE(list.Contains(u"zz"));
    EXPECT_TRUE(list.Contains(u"a"));

    list.SetString(-1, u"neg");
    EXPECT_FALSE(list.Contains(u"neg"));
    list.SetString(4, u"e");
    EXPECT_EQ(list.Count(), 5);
    EXPECT_EQ(list.GetString(3), u"");
    EXPECT_EQ(list.GetString(5), u"");

    // The replaced text no longer finds the index it lost.
    list.SetString(1, u"bee");
    EXPECT_FALSE(list.Contains(u"b"));
    EXPECT_EQ(list.IndexOf(u"bee"), 1);
    // The text comes back at the end, as index 5: its old slot belongs to bee now, and the empty
    // slots 2 and 3 are not reused.
    EXPECT_EQ(list.AddString(u"b"), 5);
    EXPECT_EQ(list.GetString(1), u"bee");
}
