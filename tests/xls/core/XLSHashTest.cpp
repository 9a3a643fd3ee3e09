/*
 * Checks the string-keyed hash tables and the index arrays that offer the same storage under
 * integer indexes. The hash function is verified first, because the tests on growth and on key
 * order depend on which bucket a key falls into. The object tests count live instances to show
 * when a table frees what it holds.
 */
#include "xls/core/XLSHash.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The counter belongs to the test and must outlive each instance, since the destructor writes to
// it.
struct Counted : TXLSObject {
    explicit Counted(int* alive) : alive(alive) { ++*alive; }
    ~Counted() override { --*alive; }
    int* alive;
};

} // namespace

TEST(HashKey, WorkedValues)
{
    struct Case {
        std::u16string key;
        std::uint32_t hash;
    };
    // h := h * 33 + unit, then h + (h >> 5), all modulo 2^32.
    const Case cases[] = {
        {u"", 0},
        {u"a", 97 + (97 >> 5)},                        // 100
        {u"A", 65 + (65 >> 5)},                        // 67
        {u"ab", 97 * 33 + 98 + ((97 * 33 + 98) >> 5)}, // 3299 + 103
        {u"1", 49 + 1},
        {u"\u20AC", 0x20AC + (0x20AC >> 5)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(THash::HashKey(c.key), c.hash) << std::string(c.key.begin(), c.key.end());
    // Wraps modulo 2^32 without trouble on a long key.
    std::u16string longKey(1000, u'z');
    // The expected value is computed with the same unsigned 32-bit wrap-around; 1000 characters
    // overflow it many times.
    std::uint32_t h = 0;
    for (char16_t c : longKey)
        h = h * 33 + c;
    EXPECT_EQ(THash::HashKey(longKey), h + (h >> 5));
}

// The table doubles when a new key would make more keys than buckets: the 9th takes it from 8 to
// 16, the 17th from 16 to 32. Entries have to be placed anew then, so the earlier keys are read
// again afterwards.
TEST(HashTable, GrowsAtTheNinthKeyAndKeepsEveryKey)
{
    THashInteger t;
    EXPECT_EQ(t.BucketCount(), 8u);
    for (int i = 0; i < 8; ++i)
        t.SetValue(IndexKey(i), i * 10);
    EXPECT_EQ(t.BucketCount(), 8u);
    t.SetValue(u"ninth", 90);
    EXPECT_EQ(t.BucketCount(), 16u);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(t.GetValue(IndexKey(i)), i * 10);
    EXPECT_EQ(t.GetValue(u"ninth"), 90);
    EXPECT_EQ(t.Count(), 9);
    // Seven more keys, for indexes 109 to 115, bring the count from 9 to exactly 16, which still
    // fits.
    for (int i = 9; i < 16; ++i)
        t.SetValue(IndexKey(100 + i), i);
    EXPECT_EQ(t.BucketCount(), 16u);
    t.SetValue(u"seventeen-th", 1);
    EXPECT_EQ(t.BucketCount(), 32u);
    EXPECT_EQ(t.GetValue(IndexKey(108)), 0) << "missing key reads 0";
    EXPECT_EQ(t.GetValue(IndexKey(109)), 9);
}

TEST(HashTable, KeysAreCaseSensitiveAndRemoveOfMissingKeyChangesNothing)
{
    THashString t;
    t.SetValue(u"a", "lower");
    t.SetValue(u"A", "upper");
    EXPECT_EQ(t.Count(), 2);
    EXPECT_EQ(t.GetValue(u"a"), "lower");
    EXPECT_EQ(t.GetValue(u"A"), "upper");
    EXPECT_EQ(t.GetValue(u"b"), "");
    t.Remove(u"b");
    EXPECT_EQ(t.Count(), 2);
    t.Remove(u"a");
    EXPECT_EQ(t.Count(), 1);
    EXPECT_FALSE(t.Contains(u"a"));
    EXPECT_TRUE(t.Contains(u"A"));
}

TEST(HashTable, KeysOfOneBucketComeNewestFirst)
{
    // "A" (67), "I" (73 + 2 = 75) and "Q" (81 + 2 = 83) all fall into bucket 3 of 8.
    THashBool t;
    // These guard the test itself: with a different hash the keys would spread out and the order
    // below would mean nothing. 67, 75 and 83 each leave 3 when divided by 8.
    ASSERT_EQ(THash::HashKey(u"A") & 7, 3u);
    ASSERT_EQ(THash::HashKey(u"I") & 7, 3u);
    ASSERT_EQ(THash::HashKey(u"Q") & 7, 3u);
    t.SetValue(u"A", true);
    t.SetValue(u"I", true);
    t.SetValue(u"Q", false);
    // A key stored with the value false is still listed, as presence does not depend on the value.
    EXPECT_EQ(t.GetKeys(), (std::vector<std::string>{"Q", "I", "A"}));
}

TEST(IndexArrays, DefaultsAndNegativeIndexes)
{
    TIntegerArray ints;
    // An unset index reads -1 here, unlike the 0 a THashInteger gives for a missing key.
    EXPECT_EQ(ints.GetItem(5), -1);
    ints.SetItem(5, 50);
    ints.SetItem(-5, -50);
    EXPECT_EQ(ints.GetItem(5), 50);
    EXPECT_EQ(ints.GetItem(-5), -50);
    // An index is stored under its decimal text, which is why negative ones work too.
    EXPECT_TRUE(ints.Contains(u"-5"));
    ints.Delete(5);
    EXPECT_EQ(ints.GetItem(5), -1);

    TWideStringArray texts;
    EXPECT_EQ(texts.GetItem(3), u"");
    texts.SetItem(3, u"drei");
    EXPECT_EQ(texts.GetItem(3), u"drei");

    TBoolArray flags;
    EXPECT_FALSE(flags.GetItem(0));
    flags.SetItem(0, true);
    EXPECT_TRUE(flags.GetItem(0));

    THashInteger named;
    EXPECT_EQ(named.GetValue(u"missing"), 0);
}

TEST(ObjectArray, OwningArrayFreesReplacedAndDeletedObjects)
{
    int alive = 0;
    {
        TObjectArray owning;
        auto* first = new Counted(&alive);
        owning.SetItem(7, first);
        // Storing the pointer already held must not free it, or the entry would be left dangling.
        owning.SetItem(7, first); // the same object again is kept
        EXPECT_EQ(alive, 1);
        owning.SetItem(7, new Counted(&alive));
        EXPECT_EQ(alive, 1) << "the first object was freed";
        EXPECT_TRUE(owning.Contains(7));
        owning.Delete(7);
        EXPECT_EQ(alive, 0);
        EXPECT_FALSE(owning.Contains(7));
        EXPECT_EQ(owning.GetItem(7), nullptr);
        owning.SetItem(1, new Counted(&alive));
    }
    EXPECT_EQ(alive, 0) << "the destructor frees what is left";

    // This object lives on the stack, so an array that tried to free it would corrupt memory; the
    // borrowing array is told not to own.
    Counted kept(&alive);
    {
        TObjectArray borrowing(false);
        borrowing.SetItem(1, &kept);
        borrowing.Delete(1);
        borrowing.SetItem(2, &kept);
    }
    EXPECT_EQ(alive, 1);
}

// Ownership is fixed for each entry when it is stored. Switching the flag on later must not make
// the table delete "old", which is a stack object, while "new" is freed with the table.
TEST(ObjectArray, OwnsFlagAffectsOnlyNewEntries)
{
    int alive = 0;
    Counted stays(&alive);
    {
        THashObject t(false);
        t.SetObject(u"old", &stays);
        t.SetOwnsObjects(true);
        t.SetObject(u"new", new Counted(&alive));
        EXPECT_EQ(alive, 2);
    }
    EXPECT_EQ(alive, 1);
}
