/*
 * Checks the containers for ownership, element order, error codes and behaviour at their edges.
 * ObjectArray, ObjectList and Array report failure through a false or null result plus
 * GetLastError, while GenericArray, IntArray, Map and the collections throw, which throwCode turns
 * into a comparable code. Fixture tests store Tracked elements, whose shared live count must be
 * back at zero once the test body has ended. Map tests pick keys and hashes whose bucket can be
 * worked out by hand, and the collection tests add insertion order and rollback on top.
 */
#include <gtest/gtest.h>
#include <climits>
#include <vector>
#include "foundation/Array.h"
#include "foundation/Collection.h"
#include "foundation/GenericArray.h"
#include "foundation/Map.h"
#include "foundation/ObjectArray.h"
#include "foundation/ObjectList.h"
#include "foundation/wstringArray.h"
#include "ThrowCode.h"

namespace {

// Counts live instances, to see what the containers delete.
struct Tracked {
    explicit Tracked(int value) : value(value) { ++alive; }
    // Copies have to be counted too, since their destructors also lower alive; otherwise storing
    // by value would drive it below zero.
    Tracked(const Tracked& other) : value(other.value) { ++alive; }
    ~Tracked() { --alive; }
    int value;
    static int alive;
};
int Tracked::alive = 0;

class ContainerTest : public testing::Test {
protected:
    void SetUp() override { Tracked::alive = 0; }
    // Runs after the test body's locals are destroyed, so owning containers have already released
    // their elements. A positive count means a leak, a negative one a double delete.
    void TearDown() override { EXPECT_EQ(Tracked::alive, 0) << "leaked or double-deleted elements"; }
};

}  // namespace

// ---- ObjectArray

using ObjectArrayTest = ContainerTest;

TEST_F(ObjectArrayTest, NullIsRefusedWith87)
{
    ObjectArray<Tracked> array;
    ASSERT_TRUE(array.add(new Tracked(1)));
    SetLastError(0);
    EXPECT_FALSE(array.add(nullptr));
    EXPECT_EQ(GetLastError(), 87u);
    EXPECT_EQ(array.count(), 1);
}

TEST_F(ObjectArrayTest, RemoveShiftsAndDeletesOwnedItems)
{
    ObjectArray<Tracked> array;
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(array.add(new Tracked(i)));
    }
    EXPECT_EQ(Tracked::alive, 4);
    // Removing index 1 from 0, 1, 2, 3 leaves 0, 2, 3, and the removed object is deleted at once.
    ASSERT_TRUE(array.removeAt(1));
    EXPECT_EQ(Tracked::alive, 3);
    ASSERT_EQ(array.count(), 3);
    EXPECT_EQ(array.get(0)->value, 0);
    EXPECT_EQ(array.get(1)->value, 2);
    EXPECT_EQ(array.get(2)->value, 3);
    // Index 2 is now the last entry, so this covers removal with nothing behind it to shift.
    ASSERT_TRUE(array.removeAt(2));
    EXPECT_EQ(array.get(1)->value, 2);
    array.clear();
    EXPECT_EQ(array.count(), 0);
    EXPECT_EQ(Tracked::alive, 0);
}

TEST_F(ObjectArrayTest, RemovingTheOnlyElementEmptiesIt)
{
    ObjectArray<Tracked> array;
    ASSERT_TRUE(array.add(new Tracked(5)));
    ASSERT_TRUE(array.removeAt(0));
    EXPECT_EQ(array.count(), 0);
    SetLastError(0);
    EXPECT_EQ(array.get(0), nullptr);
    EXPECT_EQ(GetLastError(), 87u);
    SetLastError(0);
    EXPECT_FALSE(array.removeAt(0));
    EXPECT_EQ(GetLastError(), 87u);
    // Still usable afterwards.
    ASSERT_TRUE(array.add(new Tracked(6)));
    EXPECT_EQ(array.get(0)->value, 6);
}

TEST_F(ObjectArrayTest, WithoutOwnershipNothingIsDeleted)
{
    Tracked a(1), b(2);
    {
        // The inner scope runs the array's destructor before alive is checked. Both items live on
        // the stack, so deleting either would be invalid.
        ObjectArray<Tracked> array(false);
        ASSERT_TRUE(array.add(&a));
        ASSERT_TRUE(array.add(&b));
        ASSERT_TRUE(array.removeAt(0));
        EXPECT_EQ(array.get(0), &b);
    }
    EXPECT_EQ(Tracked::alive, 2);
}

TEST_F(ObjectArrayTest, GrowsOneEntryAtATimeOverManyAdds)
{
    ObjectArray<Tracked> array;
    for (int i = 0; i < 300; ++i) {
        ASSERT_TRUE(array.add(new Tracked(i)));
        ASSERT_EQ(array.count(), i + 1);
    }
    for (int i = 0; i < 300; ++i) {
        ASSERT_EQ(array.get(i)->value, i);
    }
    // Draining from the front makes the remaining entries shift on each removal.
    while (array.count() > 0) {
        ASSERT_TRUE(array.removeAt(0));
    }
}

// ---- GenericArray and IntArray

using GenericArrayTest = ContainerTest;

TEST_F(GenericArrayTest, HoldsCopiesAndThrowsTheLastError)
{
    GenericArray<Tracked> array;
    Tracked original(3);
    array.add(original);
    original.value = 4;
    EXPECT_EQ(array.get(0).value, 3);
    // One is the local original, the other the copy held by the array, which is why changing
    // original.value left the stored 3 alone.
    EXPECT_EQ(Tracked::alive, 2);
    EXPECT_EQ(throwCode([&] { array.get(1); }), 87u);
    EXPECT_EQ(throwCode([&] { array.removeAt(-1); }), 87u);

    GenericArray<Tracked> copy(array);
    // The temporary dies at the end of this statement, so the array must hold its own copy.
    // Growing this array must not affect the one it was copied from.
    copy.add(Tracked(9));
    EXPECT_EQ(array.count(), 1);
    ASSERT_EQ(copy.count(), 2);
    EXPECT_EQ(copy.get(1).value, 9);
    copy.removeAt(0);
    EXPECT_EQ(copy.get(0).value, 9);
}

TEST(IntArray, AddAllKeepsOrder)
{
    IntArray a;
    a.add(10);
    a.add(20);
    IntArray b;
    b.add(5);
    b.addAll(a);
    ASSERT_EQ(b.count(), 3);
    EXPECT_EQ(b.get(0), 5);
    EXPECT_EQ(b.get(1), 10);
    EXPECT_EQ(b.get(2), 20);
    b.removeAt(0);
    EXPECT_EQ(b.get(0), 10);
    // Two entries remain after the removal, so index 2 is the first one past the end.
    EXPECT_EQ(throwCode([&] { b.get(2); }), 87u);
    b.clear();
    EXPECT_EQ(b.count(), 0);
}

// ---- Array

TEST(Array, ResizeZeroesNewEntriesAndKeepsOld)
{
    Array<int> array;
    SetLastError(0);
    EXPECT_FALSE(array.resize(-1));
    EXPECT_EQ(GetLastError(), 87u);
    ASSERT_TRUE(array.resize(3));
    ASSERT_EQ(array.count(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(array[i], 0);
        array[i] = i + 1;
    }
    ASSERT_TRUE(array.resize(100));
    EXPECT_EQ(array[2], 3);
    for (int i = 3; i < 100; ++i) {
        ASSERT_EQ(array[i], 0) << i;
    }
    ASSERT_TRUE(array.resize(0));
    EXPECT_EQ(array.count(), 0);
    SetLastError(0);
    // The count is not negative, so it is no argument error; the request fails on memory with 8
    // instead, and the array stays empty.
    EXPECT_FALSE(array.resize(0x7FFFFFFF));
    EXPECT_EQ(GetLastError(), 8u);
    EXPECT_EQ(array.count(), 0);
}

// ---- ObjectList

using ObjectListTest = ContainerTest;

namespace {
// Walks the list from the front and so moves its cursor; a caller must reposition it before
// relying on currentItem. An empty list gives an empty vector because moveFirst returns false.
std::vector<int> valuesOf(ObjectList<Tracked>& list)
{
    std::vector<int> values;
    for (bool more = list.moveFirst(); more; more = list.moveNext()) {
        values.push_back(list.currentItem()->value);
    }
    return values;
}
}  // namespace

TEST_F(ObjectListTest, AppendAndInsertBeforeTheCursor)
{
    ObjectList<Tracked> list;
    ASSERT_TRUE(list.append(new Tracked(1)));
    ASSERT_TRUE(list.append(new Tracked(3)));
    // The cursor is on 3, the last appended.
    ASSERT_TRUE(list.insertBefore(new Tracked(2)));
    // Inserting moves the cursor onto the new item, just as appending does.
    EXPECT_EQ(list.currentItem()->value, 2);
    list.moveFirst();
    // Inserting before the first item must also make the new item the head.
    ASSERT_TRUE(list.insertBefore(new Tracked(0)));
    EXPECT_EQ(valuesOf(list), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(list.count(), 4);

    SetLastError(0);
    EXPECT_FALSE(list.append(nullptr));
    EXPECT_EQ(GetLastError(), 87u);
    EXPECT_FALSE(list.insertBefore(nullptr));
    EXPECT_EQ(list.count(), 4);

    list.clear();
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(Tracked::alive, 0);
    EXPECT_FALSE(list.moveFirst());
}

// ---- Map

TEST(StringHashKey, SumsTheCodeUnits)
{
    StringHashKey hasher;
    EXPECT_EQ(hasher.hash(L""), 0);
    // 97 + 98 = 195. Addition ignores order, so "ab" and "ba" always collide, which later tests
    // rely on.
    EXPECT_EQ(hasher.hash(L"ab"), 195);
    EXPECT_EQ(hasher.hash(L"ba"), 195);
    // 0xFFFF twice gives 0x1FFFE: units are added as unsigned values and the sum is not cut to 16
    // bits.
    EXPECT_EQ(hasher.hash(L"\xFFFF\xFFFF"), 0x1FFFE);
}

TEST(Map, RefusesBadBucketCounts)
{
    StringHashKey hasher;
    EXPECT_EQ(throwCode([] { Map<wstring, int> m(0, nullptr); }), 87u);
    // The hasher is valid here, so the negative count alone is what gets refused.
    EXPECT_EQ(throwCode([&] { Map<wstring, int> m(-1, &hasher); }), 87u);
    // More than one bucket needs a hasher to choose between them; a single bucket does without.
    EXPECT_EQ(throwCode([] { Map<wstring, int> m(2, nullptr); }), 87u);
}

TEST(Map, OneBucketWithoutHasherHoldsEverything)
{
    Map<wstring, int> map(1, nullptr);
    map.set(L"x", 1);
    map.set(L"y", 2);
    map.set(L"z", 3);
    EXPECT_EQ(map.get(L"x"), 1);
    EXPECT_EQ(map.get(L"y"), 2);
    EXPECT_EQ(map.get(L"z"), 3);
    EXPECT_EQ(map.bucket(0)->count(), 3);
}

TEST(Map, SetReplacesAndMissingKeysAre87)
{
    StringKeyMap<int> map;
    EXPECT_EQ(map.bucketCount(), 11);
    map.set(L"key", 1);
    map.set(L"key", 2);
    EXPECT_EQ(map.get(L"key"), 2);
    EXPECT_EQ(map.size(), 1);
    EXPECT_EQ(throwCode([&] { map.get(L"Key"); }), 87u);
    EXPECT_FALSE(map.contains(L"other"));
    // get returns a reference into the map, so assigning to it changes the stored value.
    map.get(L"key") = 5;
    EXPECT_EQ(map.get(L"key"), 5);
}

TEST(Map, CollidingKeysShareABucketNewestFirst)
{
    StringKeyMap<int> map;
    map.set(L"ab", 1);
    map.set(L"ba", 2);
    // Both keys hash to 195, and 195 % 11 = 8.
    EXPECT_EQ(map.bucketOf(L"ab"), 8);
    EXPECT_EQ(map.bucketOf(L"ba"), 8);
    EXPECT_EQ(map.get(L"ab"), 1);
    EXPECT_EQ(map.get(L"ba"), 2);
    ObjectList<Map<wstring, int>::Entry>* chain = map.bucket(8);
    ASSERT_EQ(chain->count(), 2);
    chain->moveFirst();
    EXPECT_STREQ(chain->currentItem()->key.c_str(), L"ba");
    // Replacing a value keeps the chain's order.
    map.set(L"ab", 3);
    // The walk restarts at the front, so the result does not depend on where the cursor was left.
    chain->moveFirst();
    EXPECT_STREQ(chain->currentItem()->key.c_str(), L"ba");
    chain->moveNext();
    EXPECT_STREQ(chain->currentItem()->key.c_str(), L"ab");
    EXPECT_EQ(chain->currentItem()->value, 3);
}

namespace {
// Ignores the key and returns a preset hash, so a test can steer an entry to a chosen bucket.
class FixedHash : public KeyHash<int> {
public:
    explicit FixedHash(int value) : value(value) {}
    int hash(const int&) const override { return value; }
    int value;
};
}  // namespace

TEST(Map, NegativeHashesLandInsideTheBuckets)
{
    struct Case {
        int hash;
        int bucket;
    };
    // With 7 buckets the sign is dropped from the remainder: -23 leaves 2. INT_MIN is special, as
    // its magnitude does not fit in an int; it goes to bucket 0, although 2147483648 % 7 would be
    // 2.
    for (Case c : {Case{-5, 5}, Case{-23, 2}, Case{INT_MIN, 0}, Case{INT_MAX, INT_MAX % 7}, Case{14, 0}}) {
        // Declared before the map, which is given its address, so that it is destroyed after the
        // map.
        FixedHash hasher(c.hash);
        Map<int, int> map(7, &hasher);
        EXPECT_EQ(map.bucketOf(1), c.bucket) << c.hash;
        map.set(1, 10);
        EXPECT_EQ(map.get(1), 10);
    }
}

TEST(Map, ClearEmptiesButKeepsTheBuckets)
{
    StringKeyMap<wstringArray> map;
    wstringArray values;
    values.add(L"a");
    map.set(L"/s", values);
    values.add(L"b");
    // The map holds a copy taken when set was called, so the "b" added afterwards is not in it.
    EXPECT_EQ(map.get(L"/s").count(), 1);
    map.clear();
    EXPECT_FALSE(map.contains(L"/s"));
    map.set(L"/s", values);
    EXPECT_EQ(map.get(L"/s").count(), 2);
}

// ---- Ordered collections

TEST(CollectionStringToString, KeepsInsertionOrderAndRefusesDuplicates)
{
    CollectionStringToString properties;
    // Deliberately not in alphabetical order, and "ab" and "ba" share a hash, so neither sorting
    // nor bucket order could reproduce this sequence.
    const wchar_t* keys[] = {L"psk:PageMediaSize", L"zeta", L"alpha", L"ab", L"ba"};
    for (int i = 0; i < 5; ++i) {
        properties.add(keys[i], wstring::fromInt(i));
    }
    // Unlike Map::set, add does not replace: the existing value "1" must survive the refused call.
    EXPECT_EQ(throwCode([&] { properties.add(L"zeta", L"again"); }), 87u);
    ASSERT_EQ(properties.count(), 5);
    EXPECT_STREQ(properties.get(L"zeta").c_str(), L"1");
    for (int i = 0; i < 5; ++i) {
        EXPECT_STREQ(properties.keyAt(i).c_str(), keys[i]);
        EXPECT_STREQ(properties.get(keys[i]).c_str(), wstring::fromInt(i).c_str());
    }
    SetLastError(0);
    EXPECT_EQ(throwCode([&] { properties.keyAt(5); }), 87u);
    EXPECT_EQ(GetLastError(), 87u);
    EXPECT_EQ(throwCode([&] { properties.get(L"missing"); }), 87u);

    CollectionStringToString copy(properties);
    // The copy has its own keys and values, so this sixth entry must not show up in properties.
    copy.add(L"extra", L"x");
    EXPECT_EQ(properties.count(), 5);
    ASSERT_EQ(copy.count(), 6);
    for (int i = 0; i < 5; ++i) {
        EXPECT_STREQ(copy.keyAt(i).c_str(), keys[i]);
    }
    EXPECT_STREQ(copy.get(L"ba").c_str(), L"4");
}

namespace {
// A value whose copy fails on demand, as a failed allocation inside the map would.
struct Fragile {
    Fragile() = default;
    Fragile(const Fragile& other)
    {
        if (failCopies) {
            throw Exception(ERROR_NOT_ENOUGH_MEMORY);
        }
        (void)other;
    }
    static bool failCopies;
};
bool Fragile::failCopies = false;
}  // namespace

TEST(Collection, AFailedSetTakesTheKeyBackOut)
{
    StringHashKey hasher;
    Collection<wstring, Fragile> collection(11, &hasher);
    Fragile value;
    collection.add(L"kept", value);
    Fragile::failCopies = true;
    // Storing the value copies it and throws. The key must not stay behind, or count and keyAt
    // would report an entry that has no value.
    DWORD code = throwCode([&] { collection.add(L"lost", value); });
    Fragile::failCopies = false;
    EXPECT_EQ(code, 8u);
    EXPECT_EQ(collection.count(), 1);
    EXPECT_FALSE(collection.contains(L"lost"));
    // A leftover key would make this second attempt fail as a duplicate. Success puts it at index
    // 1, right after "kept".
    collection.add(L"lost", value);
    EXPECT_STREQ(collection.keyAt(1).c_str(), L"lost");
}
