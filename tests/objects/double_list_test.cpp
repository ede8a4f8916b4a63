/*
 * Checks a doubly linked list whose links live in the elements themselves. Most tests put elements
 * on the stack and build the list with false, because an owning list would delete them. Forward
 * compares the walks from both ends with the count, and Recorded elements log their destruction,
 * which shows what is deleted, in which order and in what state of the list.
 */
#include "framework/objects/double_list.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// An element that records the order in which elements are deleted, and how
// the list looked when its own deletion ran.
class Recorded : public TListElement {
public:
    // The log is held by reference and the list by pointer, so both must outlive the element.
    Recorded(int id, std::vector<int>& log, const TDoubleList* list = nullptr)
        : id_(id), log_(log), list_(list) {}
    ~Recorded() override {
        log_.push_back(id_);
        if (list_)
            countsSeen.push_back(list_->Count());
    }

    // Static, because the element is gone when the test reads the counts. Tests share it, so one
    // that uses it clears it first.
    static std::vector<int> countsSeen;

private:
    int id_;
    std::vector<int>& log_;
    const TDoubleList* list_;
};
std::vector<int> Recorded::countsSeen;

class Plain : public TListElement {};

// Walks the list both ways and checks the invariants of its links.
std::vector<TListElement*> Forward(const TDoubleList& list) {
    std::vector<TListElement*> forward;
    for (TListElement* at = list.Head(); at; at = at->Next())
        forward.push_back(at);
    std::vector<TListElement*> backward;
    // Inserting at the front turns the backward walk round, so both vectors must come out in the
    // same order.
    for (TListElement* at = list.Tail(); at; at = at->Prev())
        backward.insert(backward.begin(), at);
    EXPECT_EQ(forward, backward);
    EXPECT_EQ(static_cast<int32_t>(forward.size()), list.Count());
    EXPECT_EQ(list.Head() == nullptr, list.Count() == 0);
    EXPECT_EQ(list.Tail() == nullptr, list.Count() == 0);
    return forward;
}

TEST(TDoubleList, RemoveFromTheMiddleRelinksTheNeighbours) {
    Plain a, b, c;
    TDoubleList list(false);
    list.InsertLast(&a);
    list.InsertLast(&b);
    list.InsertLast(&c);
    EXPECT_EQ(list.Remove(&b), &b);
    EXPECT_EQ(Forward(list), (std::vector<TListElement*>{&a, &c}));
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(a.Next(), &c);
    EXPECT_EQ(c.Prev(), &a);
    // Remove leaves the links of the removed element as they were, so they do not tell whether an
    // element is in a list.
    EXPECT_EQ(b.Prev(), &a);
    EXPECT_EQ(b.Next(), &c);
}

TEST(TDoubleList, InsertAtBothEnds) {
    Plain a, b, c;
    TDoubleList list(false);
    list.InsertFirst(&b);
    EXPECT_EQ(list.Head(), &b);
    EXPECT_EQ(list.Tail(), &b);
    list.InsertFirst(&a);
    list.InsertLast(&c);
    EXPECT_EQ(Forward(list), (std::vector<TListElement*>{&a, &b, &c}));
    EXPECT_EQ(a.Prev(), nullptr);
    EXPECT_EQ(c.Next(), nullptr);
}

TEST(TDoubleList, InsertBeforeTheHeadOrInTheMiddle) {
    Plain a, b, c;
    TDoubleList list(false);
    list.InsertLast(&c);
    // Inserting before the head has to move Head as well, while the second insertion has a
    // neighbour on each side to relink.
    list.InsertBefore(&a, &c);
    EXPECT_EQ(list.Head(), &a);
    list.InsertBefore(&b, &c);
    EXPECT_EQ(Forward(list), (std::vector<TListElement*>{&a, &b, &c}));
    EXPECT_EQ(a.Prev(), nullptr);
    EXPECT_EQ(list.Tail(), &c);
}

TEST(TDoubleList, RemoveTheOnlyElementOrNone) {
    Plain a;
    TDoubleList list(false);
    EXPECT_EQ(list.Remove(nullptr), nullptr);
    list.InsertLast(&a);
    // Null is accepted by an empty list and by a filled one, and changes neither.
    EXPECT_EQ(list.Remove(nullptr), nullptr);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Remove(&a), &a);
    EXPECT_EQ(list.Head(), nullptr);
    EXPECT_EQ(list.Tail(), nullptr);
    EXPECT_EQ(list.Count(), 0);
    // Head and tail removals.
    Plain b, c;
    // A removed element may be inserted again, whatever its old links say.
    list.InsertLast(&a);
    list.InsertLast(&b);
    list.InsertLast(&c);
    list.Remove(&a);
    list.Remove(&c);
    EXPECT_EQ(Forward(list), std::vector<TListElement*>{&b});
}

TEST(TDoubleList, AnOwningListDeletesInOrderAtDestruction) {
    std::vector<int> log;
    {
        TDoubleList list;
        EXPECT_TRUE(list.OwnsElements());
        for (int id = 1; id <= 3; ++id)
            list.InsertLast(new Recorded(id, log));
    }
    EXPECT_EQ(log, (std::vector<int>{1, 2, 3}));
}

TEST(TDoubleList, ANonOwningListDeletesNothing) {
    std::vector<int> log;
    Recorded a(1, log), b(2, log);
    {
        TDoubleList list(false);
        list.InsertLast(&a);
        list.InsertLast(&b);
    }
    EXPECT_TRUE(log.empty());
    // The destroyed list did not touch its elements: a still points to b.
    EXPECT_EQ(a.Next(), &b);
}

TEST(TDoubleList, DeleteAllUnlinksEachElementBeforeItsDelete) {
    std::vector<int> log;
    Recorded::countsSeen.clear();
    TDoubleList list(false);
    // The list does not own its elements, yet DeleteAll deletes them. Each element gets the list
    // so that its destructor can read the count.
    for (int id = 1; id <= 3; ++id)
        list.InsertLast(new Recorded(id, log, &list));
    list.DeleteAll();
    EXPECT_EQ(log, (std::vector<int>{1, 2, 3}));
    // The count drops before the destructor runs: the first of three elements already sees 2. A
    // destructor may therefore look at the list without finding itself there.
    EXPECT_EQ(Recorded::countsSeen, (std::vector<int>{2, 1, 0}));
    EXPECT_EQ(list.Head(), nullptr);

    list.InsertLast(new Recorded(4, log));
    list.RemoveAndDelete(list.Head());
    list.RemoveAndDelete(nullptr);
    EXPECT_EQ(log.back(), 4);
    EXPECT_EQ(list.Count(), 0);
}

} // namespace
