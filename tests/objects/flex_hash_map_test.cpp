/*
 * Checks a hash map that keeps its elements in one linked list, where the elements of a bucket
 * stand in a row and the bucket points to the first of them. Keyed supplies colliding hashes and
 * an equality that depends on the mode, and can count its deletions. ExpectBucketRuns checks the
 * layout after growth and after random work, while the other tests cover ownership, duplicates,
 * prime sizes and agreement with a standard map.
 */
#include "framework/objects/flex_hash_map.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <unordered_map>

namespace {

// A keyed element with a value beside its key, like a file name: mode 1
// compares the keys alone, mode 0 the values as well. Three keys in a row
// share a hash, so equal hashes do not make equal elements.
class Keyed : public THashableElement {
public:
    // The counter is optional, so temporaries used as search keys do not disturb it. Where given,
    // it must outlive the element.
    explicit Keyed(int key, int value = 0, int* deleted = nullptr)
        : key_(key), value_(value), deleted_(deleted) {}
    ~Keyed() override {
        if (deleted_)
            ++*deleted_;
    }

    // Keys 0, 1 and 2 hash to 0, keys 3, 4 and 5 to 1.
    uint32_t Hash() const override { return static_cast<uint32_t>(key_ / 3); }
    // The cast is unchecked: a map in these tests must hold Keyed elements and be searched with
    // them.
    bool IsEqual(const TObject* other, int32_t mode) const override {
        const auto* keyed = static_cast<const Keyed*>(other);
        return keyed->key_ == key_ && (mode == 1 || keyed->value_ == value_);
    }

    int Key() const { return key_; }

private:
    int key_;
    int value_;
    int* deleted_;
};

Keyed* KeyedAt(TListElement* element) {
    return static_cast<Keyed*>(element);
}

// Every element sits in the run of its bucket, and the runs hold them all.
void ExpectBucketRuns(const TFlexHashMapImp& map) {
    // An element counts for a bucket when the walk reaches it before meeting one of another
    // bucket. One that stands apart from its run is missed, and the sum falls short of Count().
    int32_t reached = 0;
    for (uint32_t bucket = 0; bucket < map.BucketCount(); ++bucket)
        for (TListElement* at = map.Bucket(bucket);
             at && KeyedAt(at)->StoredHash() % map.BucketCount() == bucket; at = at->Next())
            ++reached;
    EXPECT_EQ(reached, map.Count());
}

// The result is the next entry of a fixed series, strictly above n, and not the nearest prime: 3
// gives 7, although 5 is prime. Negative numbers give the first entry, and from 1073741789 on
// there is no further one.
TEST(TFlexHashMapImp, NextPrime) {
    const struct {
        int32_t n;
        int32_t expected;
    } cases[] = {
        {0, 3},
        {1, 3},
        {2, 3},
        {3, 7},
        {4093, 5987},
        {65520, 65521},
        {1073741788, 1073741789},
        {1073741789, TFlexHashMapImp::kNoPrime},
        {INT32_MAX, TFlexHashMapImp::kNoPrime},
        {-1, 3},
        {INT32_MIN, 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TFlexHashMapImp::NextPrime(c.n), c.expected) << c.n;
}

TEST(TFlexHashMapImp, ANewMapHasThreeEmptyBuckets) {
    TFlexHashMapImp map;
    EXPECT_EQ(map.BucketCount(), 3u);
    for (uint32_t bucket = 0; bucket < 3; ++bucket)
        EXPECT_EQ(map.Bucket(bucket), nullptr);
    EXPECT_EQ(map.Count(), 0);
    EXPECT_TRUE(map.OwnsElements());
    EXPECT_EQ(map.MapFlag(), 1);
}

TEST(TFlexHashMapImp, DestructionDeletesExactlyTheElementsItHolds) {
    int deleted = 0;
    Keyed* taken = nullptr;
    {
        TFlexHashMapImp map;
        for (int key = 0; key < 5; ++key)
            map.Insert(new Keyed(key, 0, &deleted));
        // Remove unlinks the element and hands it back to the caller, so of five elements the map
        // deletes four and the test deletes the fifth.
        taken = KeyedAt(map.Remove(map.Find(Keyed(2))));
    }
    EXPECT_EQ(deleted, 4);
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->Key(), 2);
    taken->Delete();
    EXPECT_EQ(deleted, 5);
}

TEST(TFlexHashMapImp, AnEqualElementIsNotEnteredTwice) {
    TFlexHashMapImp map;
    Keyed* first = new Keyed(4, 1);
    EXPECT_EQ(map.Insert(first), first);
    // This element is on the stack, and the map would delete it if it took it in. Insert returns
    // the element already there instead, and the caller keeps the one it offered.
    Keyed second(4, 2);
    EXPECT_EQ(map.Insert(&second), first);
    EXPECT_EQ(map.Count(), 1);
}

TEST(TFlexHashMapImp, TheMapFlagIsTheComparisonMode) {
    TFlexHashMapImp map;
    map.Insert(new Keyed(9, 5));
    // A new map has flag 1, which compares keys alone, so the value 7 still finds the element with
    // 5. With flag 0 the values must match too.
    EXPECT_NE(map.Find(Keyed(9, 7)), nullptr);
    map.SetMapFlag(0);
    EXPECT_EQ(map.Find(Keyed(9, 7)), nullptr);
    EXPECT_NE(map.Find(Keyed(9, 5)), nullptr);
}

// Growth comes when the count would exceed the buckets: the fourth element makes 2 * 4 = 8, and
// the next entry is 13; the fourteenth makes 28, hence 31. Growing changes the bucket of many
// elements, so the runs are checked after each step.
TEST(TFlexHashMapImp, GrowsToTheNextPrimeAboveTwiceTheCount) {
    TFlexHashMapImp map;
    const struct {
        int inserted;
        uint32_t buckets;
    } steps[] = {{3, 3}, {4, 13}, {13, 13}, {14, 31}, {31, 31}, {32, 127}};
    int key = 0;
    for (const auto& step : steps) {
        while (key < step.inserted)
            map.Insert(new Keyed(key++));
        EXPECT_EQ(map.BucketCount(), step.buckets) << step.inserted;
        ExpectBucketRuns(map);
    }
}

// Random inserts, finds and removes against std::unordered_map as the model.
TEST(TFlexHashMapImp, BehavesLikeAnUnorderedMap) {
    // The fixed seed makes a failure repeatable, and 300 keys over 5000 rounds give many repeats
    // of a key.
    std::mt19937 random(13);
    std::uniform_int_distribution<int> keys(0, 299);
    std::uniform_int_distribution<int> operations(0, 2);
    TFlexHashMapImp map;
    std::unordered_map<int, Keyed*> model;
    for (int round = 0; round < 5000; ++round) {
        int key = keys(random);
        auto modelled = model.find(key);
        switch (operations(random)) {
        case 0: {
            Keyed* element = new Keyed(key);
            THashableElement* present = map.Insert(element);
            if (modelled == model.end()) {
                EXPECT_EQ(present, element);
                model[key] = element;
            } else {
                EXPECT_EQ(present, modelled->second);
                // The map refused this duplicate, so it still belongs to the test.
                delete element;
            }
            break;
        }
        case 1:
            EXPECT_EQ(map.Find(Keyed(key)), modelled == model.end() ? nullptr : modelled->second);
            break;
        default:
            if (modelled == model.end()) {
                // Find gives null for an absent key, and Remove must pass that through unchanged.
                EXPECT_EQ(map.Remove(map.Find(Keyed(key))), nullptr);
            } else {
                map.RemoveAndDelete(map.Find(Keyed(key)));
                // The model's pointer refers to a deleted element from here on, so its entry has
                // to go in the same round.
                model.erase(modelled);
            }
        }
        // Stops at the first round that differs, before later rounds build on a wrong state.
        ASSERT_EQ(map.Count(), static_cast<int32_t>(model.size()));
    }
    ExpectBucketRuns(map);
    std::set<int> iterated;
    for (TListElement* at = map.Head(); at; at = at->Next())
        iterated.insert(KeyedAt(at)->Key());
    std::set<int> expected;
    for (const auto& entry : model)
        expected.insert(entry.first);
    EXPECT_EQ(iterated, expected);
    // The map holds no more elements than buckets, however the inserts and removes were mixed.
    EXPECT_LE(static_cast<uint32_t>(map.Count()), map.BucketCount());
}

TEST(TFlexHashMapImp, DeleteAllEmptiesTheBuckets) {
    int deleted = 0;
    TFlexHashMapImp map;
    for (int key = 0; key < 20; ++key)
        map.Insert(new Keyed(key, 0, &deleted));
    map.DeleteAll();
    EXPECT_EQ(deleted, 20);
    EXPECT_EQ(map.Count(), 0);
    EXPECT_EQ(map.Find(Keyed(3)), nullptr);
    // A bucket left as it was would point to a deleted element, and the next Find or Insert would
    // read it.
    for (uint32_t bucket = 0; bucket < map.BucketCount(); ++bucket)
        EXPECT_EQ(map.Bucket(bucket), nullptr);
    map.Insert(new Keyed(3, 0, &deleted));
    EXPECT_NE(map.Find(Keyed(3)), nullptr);
}

} // namespace
