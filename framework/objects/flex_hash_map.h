#pragma once
// TFlexHashMapImp: a hash table of THashableElements that is itself their
// list. The elements of one bucket stand together in the list and the bucket
// points at the first of them, so the table needs no node of its own. An
// element's stored hash is set from its Hash when it enters and picks its
// bucket (the hash modulo the bucket count, a prime from a fixed table).
//
// Keys are unique: an element equal (IsEqual in the map's comparison mode) to
// one already in is not entered. The map owns what it holds and deletes it
// when destroyed. Iteration is the list's: from Head() along Next(); a user
// that removes the element it stands on takes its Next() first.

#include "framework/objects/double_list.h"
#include "framework/objects/hashable_element.h"

#include <cstdint>

class TFlexHashMapImp : public TDoubleList {
public:
    // NextPrime's answer when no table entry is greater.
    static constexpr int32_t kNoPrime = 0;
    // Comparison mode given to IsEqual at construction: for file names, the
    // names alone decide.
    static constexpr uint8_t kDefaultMapFlag = 1;

    TFlexHashMapImp();
    ~TFlexHashMapImp() override;

    // The smallest entry of the prime table greater than n, or kNoPrime.
    static int32_t NextPrime(int32_t n);

    uint32_t BucketCount() const { return bucketCount_; }
    // The first element of a bucket, or none.
    THashableElement* Bucket(uint32_t index) const { return buckets_[index]; }
    // The mode the map passes to IsEqual when it compares elements.
    uint8_t MapFlag() const { return mapFlag_; }
    void SetMapFlag(uint8_t mode) { mapFlag_ = mode; }

    // Enters the element and returns it, unless an equal one is already in:
    // then that one is returned and `element` stays the caller's. The table
    // grows when the count passes the bucket count.
    THashableElement* Insert(THashableElement* element);
    // The element equal to `key` (an element of the same class), or none.
    THashableElement* Find(const THashableElement& key) const;
    // Takes an element of this map out and gives it to the caller; none
    // gives none.
    THashableElement* Remove(THashableElement* element);
    void RemoveAndDelete(THashableElement* element);
    // Deletes every element in list order.
    void DeleteAll();

private:
    // Only the map places elements in its list.
    using TDoubleList::InsertBefore;
    using TDoubleList::InsertFirst;
    using TDoubleList::InsertLast;

    uint32_t BucketOf(uint32_t hash) const { return hash % bucketCount_; }
    THashableElement* FindInBucket(uint32_t hash, const THashableElement& key) const;
    void Link(THashableElement* element);
    void Rehash(uint32_t bucketCount);

    THashableElement** buckets_ = nullptr;
    uint32_t bucketCount_ = 0;
    uint8_t mapFlag_ = kDefaultMapFlag;
};
