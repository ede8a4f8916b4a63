#include "framework/objects/flex_hash_map.h"

#include <algorithm>
#include <iterator>

namespace {

// Bucket counts, ascending. Five entries between 4093 and 65521 do not sit
// just below a power of two as the others do; the table is used as it is.
constexpr int32_t kPrimes[] = {
    3,        7,        13,       31,        61,        127,       251,       509,
    1021,     2017,     4093,     5987,      9551,      15683,     19609,     31397,
    65521,    131071,   262139,   524287,    1048573,   2097143,   4194301,   8388593,
    16777213, 33554393, 67108859, 134217689, 268435399, 536870909, 1073741789};

THashableElement** NewBuckets(uint32_t count) {
    return new THashableElement* [count] {};
}

THashableElement* AsHashable(TListElement* element) {
    return static_cast<THashableElement*>(element);
}

} // namespace

TFlexHashMapImp::TFlexHashMapImp() : TDoubleList(true) {
    bucketCount_ = static_cast<uint32_t>(NextPrime(1));
    buckets_ = NewBuckets(bucketCount_);
}

TFlexHashMapImp::~TFlexHashMapImp() {
    delete[] buckets_;
}

int32_t TFlexHashMapImp::NextPrime(int32_t n) {
    int32_t lo = 0;
    int32_t hi = static_cast<int32_t>(std::size(kPrimes)) - 1;
    int32_t best = -1;
    while (lo <= hi) {
        int32_t mid = (lo + hi) / 2;
        // A plain comparison rather than a difference: a difference would
        // overflow for n far below zero.
        if (kPrimes[mid] <= n) {
            lo = mid + 1;
        } else {
            best = mid;
            hi = mid - 1;
        }
    }
    return best < 0 ? kNoPrime : kPrimes[best];
}

THashableElement* TFlexHashMapImp::Insert(THashableElement* element) {
    uint32_t hash = element->Hash();
    if (THashableElement* present = FindInBucket(hash, *element))
        return present;
    // Growing first: when the new bucket array cannot be had, the element
    // stays the caller's.
    int32_t count = count_ + 1;
    if (static_cast<uint32_t>(count) > bucketCount_) {
        int32_t grown = NextPrime(count > INT32_MAX / 2 ? INT32_MAX : count * 2);
        if (grown != kNoPrime)
            Rehash(static_cast<uint32_t>(grown));
    }
    element->SetStoredHash(hash);
    Link(element);
    return element;
}

THashableElement* TFlexHashMapImp::Find(const THashableElement& key) const {
    return FindInBucket(key.Hash(), key);
}

THashableElement* TFlexHashMapImp::Remove(THashableElement* element) {
    if (!element)
        return nullptr;
    uint32_t bucket = BucketOf(element->StoredHash());
    if (buckets_[bucket] == element) {
        THashableElement* next = AsHashable(element->Next());
        buckets_[bucket] = next && BucketOf(next->StoredHash()) == bucket ? next : nullptr;
    }
    TDoubleList::Remove(element);
    return element;
}

void TFlexHashMapImp::RemoveAndDelete(THashableElement* element) {
    if (THashableElement* removed = Remove(element))
        removed->Delete();
}

void TFlexHashMapImp::DeleteAll() {
    std::fill(buckets_, buckets_ + bucketCount_, nullptr);
    TDoubleList::DeleteAll();
}

THashableElement* TFlexHashMapImp::FindInBucket(uint32_t hash, const THashableElement& key) const {
    uint32_t bucket = BucketOf(hash);
    for (TListElement* at = buckets_[bucket]; at; at = at->Next()) {
        THashableElement* element = AsHashable(at);
        if (element->StoredHash() == hash && element->IsEqual(&key, mapFlag_))
            return element;
        if (BucketOf(element->StoredHash()) != bucket)
            break;
    }
    return nullptr;
}

// A new bucket run starts at the head of the list; a run grows at its front.
void TFlexHashMapImp::Link(THashableElement* element) {
    THashableElement*& first = buckets_[BucketOf(element->StoredHash())];
    if (first)
        InsertBefore(element, first);
    else
        InsertFirst(element);
    first = element;
}

// Re-links every element in place: those already re-linked stand in front of
// those still to do, since Link only ever adds in front of a re-linked one.
void TFlexHashMapImp::Rehash(uint32_t bucketCount) {
    THashableElement** buckets = NewBuckets(bucketCount);
    delete[] buckets_;
    buckets_ = buckets;
    bucketCount_ = bucketCount;
    TListElement* next = Head();
    while (next) {
        TListElement* element = next;
        next = element->Next();
        TDoubleList::Remove(element);
        Link(AsHashable(element));
    }
}
