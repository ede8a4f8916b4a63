/*
 * Tests a string that is also a list element: how it compares, shares its text and behaves in a
 * TDoubleList. Most ownership checks keep a plain TString on the same buffer and read its
 * reference count, which stays readable after the items are deleted. The narrow and wide forms go
 * through the same operations.
 */
#include "framework/strings/lstring.h"

#include "framework/objects/double_list.h"
#include "test_text.h"

#include <gtest/gtest.h>

namespace {

using WideItem = LString<WideChar>;
using NarrowItem = LString<char>;

// Reduces a result to -1, 0 or 1, so that the table relies on its sign and not on its size.
int Sign(int32_t value) {
    return (value > 0) - (value < 0);
}

TEST(LString, CompareWithAndWithoutCase) {
    WideItem upper(TString<WideChar>(KV_WIDE("ABC")));
    WideItem lower(TString<WideChar>(KV_WIDE("abc")));
    EXPECT_EQ(upper.Compare(&lower, 1), 0);
    EXPECT_TRUE(upper.IsEqual(&lower, 1));
    EXPECT_LT(upper.Compare(&lower, 0), 0);
    EXPECT_GT(lower.Compare(&upper, 0), 0);
    EXPECT_FALSE(upper.IsEqual(&lower, 0));
    EXPECT_TRUE(upper.IsEqual(&upper, 0));
    // A null operand sorts before the string.
    EXPECT_GT(upper.Compare(nullptr, 0), 0);

    struct Case {
        const char* first;
        const char* second;
        int exact;
        int noCase;
    };
    const Case cases[] = {
        {"Name", "name", -1, 0}, {"a", "ab", -1, -1}, {"b", "A", 1, 1}, {"", "", 0, 0}};
    for (const Case& c : cases) {
        NarrowItem a{TString<char>(c.first)};
        NarrowItem b{TString<char>(c.second)};
        EXPECT_EQ(Sign(a.Compare(&b, 0)), c.exact) << c.first << " " << c.second;
        // Any nonzero argument ignores case, not just the 1 used above.
        EXPECT_EQ(Sign(a.Compare(&b, 7)), c.noCase) << c.first << " " << c.second;
    }
}

TEST(LString, HasNoOrderWithObjectsOfAnotherClass) {
    NarrowItem narrow(TString<char>("abc"));
    WideItem wide(TString<WideChar>(KV_WIDE("abc")));
    TListElement element;
    // The answer is -1 whichever side asks: narrow against wide and wide against narrow alike.
    // That is no consistent order, so a sort must not mix the classes.
    EXPECT_EQ(narrow.Compare(&element, 0), -1);
    EXPECT_EQ(narrow.Compare(&wide, 0), -1);
    EXPECT_EQ(wide.Compare(&narrow, 1), -1);
    EXPECT_FALSE(narrow.IsEqual(&wide, 0));
}

TEST(LString, SharesItsTextAndCloneSharesItToo) {
    TString<char> text("shared");
    NarrowItem item(text);
    EXPECT_TRUE(item.SharesBufferWith(text));
    EXPECT_EQ(text.RefCount(), 2);

    TObject* clone = item.Clone(0);
    ASSERT_NE(clone, nullptr);
    auto* copy = static_cast<NarrowItem*>(clone);
    EXPECT_TRUE(copy->SharesBufferWith(text));
    EXPECT_EQ(text.RefCount(), 3);
    EXPECT_EQ(copy->Compare(&item, 0), 0);
    // The caller owns the clone. Deleting it gives back one reference: 3 becomes 2, for text and
    // item.
    clone->Delete();
    EXPECT_EQ(text.RefCount(), 2);
}

TEST(LString, DestroyingOneSharerLeavesTheOtherIntact) {
    auto* first = new WideItem(TString<WideChar>(KV_WIDE("kept")));
    WideItem second(*first);
    EXPECT_TRUE(second.SharesBufferWith(*first));
    first->Delete();
    EXPECT_EQ(Show(second), "kept");
    EXPECT_EQ(second.RefCount(), 1);
}

TEST(LString, AnOwningListReleasesEachTextOnce) {
    TString<char> text("piece");
    {
        TDoubleList list;
        for (int i = 0; i < 3; ++i)
            list.InsertLast(new NarrowItem(text));
        // One reference for text and one for each of the three items. Removing the head leaves 3,
        // and the list's destructor releases the other two.
        EXPECT_EQ(text.RefCount(), 4);
        list.RemoveAndDelete(list.Head());
        EXPECT_EQ(text.RefCount(), 3);
    }
    EXPECT_EQ(text.RefCount(), 1);
    EXPECT_EQ(Show(text), "piece");
}

TEST(LString, ACopyIsInNoList) {
    // The false makes the list non-owning, which it must be here: its elements are local variables
    // and may not be deleted by it.
    TDoubleList list(false);
    NarrowItem a{TString<char>("a")};
    NarrowItem b{TString<char>("b")};
    list.InsertLast(&a);
    list.InsertLast(&b);
    NarrowItem copy(a);
    EXPECT_EQ(copy.Next(), nullptr);
    EXPECT_EQ(copy.Prev(), nullptr);
    // Assigning a value keeps the element's own place in its list.
    a = NarrowItem(TString<char>("z"));
    EXPECT_EQ(a.Next(), &b);
    EXPECT_EQ(Show(a), "z");
}

} // namespace
