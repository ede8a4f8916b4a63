#pragma once
// TDoubleList: an intrusive doubly linked list of TListElements. It keeps head,
// tail and count; when it owns its elements it deletes what it still holds at
// destruction. Users iterate from Head() along Next() or from Tail() along
// Prev(); one that removes the element it stands on takes its Next() first.
//
// Not tested, by design: an element given to InsertFirst, InsertLast or
// InsertBefore is in no list, and one given to Remove is in this list. The list has no lock.

#include "framework/objects/collection.h"
#include "framework/objects/list_element.h"

class TDoubleList : public TCollection {
public:
    explicit TDoubleList(bool ownsElements = true);
    ~TDoubleList() override;

    TDoubleList(const TDoubleList&) = delete;
    TDoubleList& operator=(const TDoubleList&) = delete;

    TListElement* Head() const { return head_; }
    TListElement* Tail() const { return tail_; }

    void InsertFirst(TListElement* element);
    void InsertLast(TListElement* element);
    // Links the element in directly in front of `position`, an element of
    // this list.
    void InsertBefore(TListElement* element, TListElement* position);
    // Unlinks the element and returns it, leaving its own links as they
    // were; none gives none.
    TListElement* Remove(TListElement* element);
    void RemoveAndDelete(TListElement* element);
    // Deletes every element in list order; each is already unlinked when its
    // Delete runs.
    void DeleteAll();

private:
    [[maybe_unused]] uint32_t listReserved_ = 0;
    TListElement* head_ = nullptr;
    TListElement* tail_ = nullptr;
};
