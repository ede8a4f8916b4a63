/*
 * Checks what the object base classes do when nothing is overridden, how the stored hash behaves
 * in copies, and that Delete ends an object's life.
 */
#include "framework/objects/hashable_element.h"

#include <gtest/gtest.h>

namespace {

// Counts destructions, to show that Delete destroys exactly once.
class Counted : public TListElement {
public:
    explicit Counted(int& destroyed) : destroyed_(destroyed) {}
    ~Counted() override { ++destroyed_; }

private:
    // A reference, because the count is read after the object is gone.
    int& destroyed_;
};

// An object does not even compare equal to itself: Compare gives -1 and IsEqual false for the same
// address. A class whose elements are to be found by equality must therefore override IsEqual.
TEST(TObject, DefaultsOfTheVirtualOperations) {
    TObject object;
    TObject other;
    EXPECT_EQ(object.Compare(&other, 0), -1);
    EXPECT_EQ(object.Compare(&object, 1), -1);
    EXPECT_FALSE(object.IsEqual(&object, 0));
    EXPECT_FALSE(object.IsEqual(&other, 1));
    EXPECT_EQ(object.Clone(0), nullptr);
    EXPECT_EQ(object.ReservedValue(7), 0u);
    EXPECT_FALSE(object.ReservedCheck(7));
    EXPECT_EQ(object.Hash(), 0u);
    EXPECT_FALSE(object.Load(nullptr, 0, "node", 0));
    object.Store(nullptr, 0, "node", 0);
    object.ReservedNotify(7);
}

TEST(TObject, ListElementsKeepTheDefaults) {
    TListElement element;
    EXPECT_EQ(element.Clone(0), nullptr);
    EXPECT_EQ(element.Compare(&element, 0), -1);
    THashableElement hashable;
    EXPECT_EQ(hashable.StoredHash(), 0u);
    EXPECT_EQ(hashable.Hash(), 0u);
    EXPECT_EQ(hashable.Clone(0), nullptr);
}

// Construction and assignment both carry the stored hash over, so a copy needs no new
// SetStoredHash.
TEST(TObject, HashIsCopiedLinksAreNot) {
    THashableElement original;
    original.SetStoredHash(0xABCD);
    THashableElement copy(original);
    EXPECT_EQ(copy.StoredHash(), 0xABCDu);
    THashableElement assigned;
    assigned = original;
    EXPECT_EQ(assigned.StoredHash(), 0xABCDu);
    EXPECT_EQ(copy.Next(), nullptr);
    EXPECT_EQ(copy.Prev(), nullptr);
}

TEST(TObject, DeleteDestroysAndFreesOnce) {
    int destroyed = 0;
    TObject* object = new Counted(destroyed);
    // Delete also frees the memory, so the object must come from new and the pointer is dead
    // afterwards.
    object->Delete();
    EXPECT_EQ(destroyed, 1);
}

} // namespace
