/*
 * Links elements through the pointers they carry, updating head or tail wherever a neighbour is
 * missing, so both are null when the list is empty. Each insertion and removal adjusts the count
 * by one, and deletion goes through Remove first.
 */
#include "framework/objects/double_list.h"

TDoubleList::TDoubleList(bool ownsElements) : TCollection(ownsElements ? 1 : 0) {}

TDoubleList::~TDoubleList() {
    // In a TFlexHashMapImp the buckets are already freed at this point; DeleteAll is not virtual,
    // so this call uses only the list's links.
    if (OwnsElements() && count_ != 0)
        DeleteAll();
}

void TDoubleList::InsertFirst(TListElement* element) {
    element->prev_ = nullptr;
    element->next_ = head_;
    if (head_)
        head_->prev_ = element;
    else
        tail_ = element;
    head_ = element;
    ++count_;
}

void TDoubleList::InsertLast(TListElement* element) {
    element->next_ = nullptr;
    element->prev_ = tail_;
    if (tail_)
        tail_->next_ = element;
    else
        head_ = element;
    tail_ = element;
    ++count_;
}

void TDoubleList::InsertBefore(TListElement* element, TListElement* position) {
    element->next_ = position;
    element->prev_ = position->prev_;
    if (position->prev_)
        position->prev_->next_ = element;
    else
        head_ = element;
    // Set after the old predecessor has been read from it; earlier, the element would be linked to
    // itself.
    position->prev_ = element;
    ++count_;
}

TListElement* TDoubleList::Remove(TListElement* element) {
    if (!element)
        return nullptr;
    if (element->prev_)
        element->prev_->next_ = element->next_;
    else
        head_ = element->next_;
    if (element->next_)
        element->next_->prev_ = element->prev_;
    else
        tail_ = element->prev_;
    --count_;
    return element;
}

void TDoubleList::RemoveAndDelete(TListElement* element) {
    if (TListElement* removed = Remove(element))
        removed->Delete();
}

void TDoubleList::DeleteAll() {
    // The head is read afresh on each pass, so no pointer to a deleted element is followed.
    while (head_)
        RemoveAndDelete(head_);
}
