/*
 * Checks a reference-counted string that copies its buffer on write, in narrow and wide form. Text
 * follows a header holding length, capacity and count; capacity is in bytes and includes the
 * terminator, so a wide string fits half as many units. Comparing text cannot tell a shared buffer
 * from a copied one, so the tests also look at SharesBufferWith, RefCount and Capacity. They move
 * from construction and sharing to growth, raw access, conversion, trimming and slots, and each
 * test builds its own strings.
 */
#include "framework/strings/tstring.h"

#include "test_text.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using Narrow = TString<char>;
using Wide = TString<WideChar>;

TEST(TStringBuffer, NullTextSharesTheEmptyBufferWhileEmptyTextGetsItsOwn) {
    Narrow first;
    // Other holders of the empty buffer may be alive, so the count is compared with its earlier
    // value and not with a fixed number.
    int32_t before = first.RefCount();
    Narrow fromNull(static_cast<const char*>(nullptr));
    EXPECT_TRUE(fromNull.SharesBufferWith(first));
    EXPECT_EQ(first.RefCount(), before + 1);
    // The framework's own reference keeps every holder's count at 2 or more.
    EXPECT_GE(first.RefCount(), 2);

    Narrow fromEmpty("");
    EXPECT_FALSE(fromEmpty.SharesBufferWith(first));
    EXPECT_EQ(fromEmpty.Length(), 0);
    EXPECT_EQ(fromEmpty.Capacity(), 8u);
    EXPECT_EQ(fromEmpty.RefCount(), 1);
}

TEST(TStringBuffer, CapacityFollowsTheRoundingRule) {
    struct Case {
        int32_t length;
        uint32_t narrow;
        uint32_t wide;
    };
    // Text and terminator are rounded up to a multiple of 8 bytes. Seven narrow characters need 8
    // bytes and get 8, eight need 9 and get 16; eight wide units need 18 and get 24.
    const Case cases[] = {{0, 8, 8},   {3, 8, 8},    {4, 8, 16},  {7, 8, 16},
                          {8, 16, 24}, {15, 16, 32}, {16, 24, 40}};
    const char letters[] = "abcdefghijklmnopqrstuvwxyz";
    const WideChar wideLetters[] = KV_WIDE("abcdefghijklmnopqrstuvwxyz");
    for (const Case& c : cases) {
        Narrow narrow(letters, c.length);
        Wide wide(wideLetters, c.length);
        EXPECT_EQ(narrow.Capacity(), c.narrow) << "length " << c.length;
        EXPECT_EQ(wide.Capacity(), c.wide) << "length " << c.length;
        EXPECT_EQ(narrow.Text()[c.length], 0);
        EXPECT_EQ(wide.Text()[c.length], 0);
    }
}

TEST(TStringBuffer, PointerAndCountKeepsZerosAndTheHeaderPrecedesTheText) {
    const char bytes[] = {'a', 0, 'b'};
    Narrow text(bytes, 3);
    ASSERT_EQ(text.Length(), 3);
    EXPECT_EQ(std::memcmp(text.Text(), bytes, 3), 0);
    // The header ends where the text begins, so one step back from the text pointer reaches it.
    // Nothing may be placed between the two.
    const auto* header = reinterpret_cast<const TStringHeader*>(text.Text()) - 1;
    EXPECT_EQ(header->length, 3);
    EXPECT_EQ(header->capacity, 8u);
    EXPECT_EQ(header->refCount, 1);

    Narrow fromOffset("0123456789", 4, 3);
    EXPECT_EQ(Show(fromOffset), "456");
}

TEST(TStringSharing, CopiesShareUntilOneOfThemWrites) {
    Narrow original("shared");
    Narrow copy(original);
    EXPECT_TRUE(copy.SharesBufferWith(original));
    EXPECT_EQ(original.RefCount(), 2);

    // With a count of 2 the insert has to move copy to its own buffer before writing, which gives
    // one reference back to original.
    copy.InsertChar(kStringEnd, '!');
    EXPECT_FALSE(copy.SharesBufferWith(original));
    EXPECT_EQ(Show(original), "shared");
    EXPECT_EQ(Show(copy), "shared!");
    EXPECT_EQ(original.RefCount(), 1);
    EXPECT_EQ(copy.RefCount(), 1);
}

TEST(TStringSharing, AssignmentToItselfOrToASharerKeepsTheCount) {
    Narrow a("text");
    Narrow& alias = a;
    // Source and target are one object with count 1. Dropping the old reference before taking the
    // new one would free the text being assigned.
    a = alias;
    EXPECT_EQ(a.RefCount(), 1);
    EXPECT_EQ(Show(a), "text");

    Narrow b(a);
    b = a;
    EXPECT_EQ(a.RefCount(), 2);
    a.Assign(b);
    EXPECT_EQ(a.RefCount(), 2);
}

TEST(TStringSharing, AssignFromTextInsideItsOwnBuffer) {
    Narrow text("abcdef");
    // The source lies inside the buffer being replaced, so it must be read before that buffer is
    // released or overwritten.
    text.Assign(text.Text() + 2);
    EXPECT_EQ(Show(text), "cdef");
    // Assigning empty text returns to the shared empty buffer, whereas constructing from empty
    // text makes a private one.
    text.Assign("");
    Narrow empty;
    EXPECT_TRUE(text.SharesBufferWith(empty));
}

TEST(TStringSharing, WritingToAnEmptyStringGivesItABufferOfItsOwn) {
    Narrow empty;
    Narrow written;
    written.InsertChar(0, 'x');
    EXPECT_FALSE(written.SharesBufferWith(empty));
    EXPECT_EQ(written.Capacity(), 8u);
    EXPECT_EQ(Show(written), "x");
    EXPECT_EQ(empty.Length(), 0);
    EXPECT_EQ(empty.Text()[0], 0);

    Narrow big;
    // Ten characters, one more as headroom and the terminator make 12 bytes, rounded up to 16.
    big.InsertText(0, "0123456789");
    EXPECT_EQ(big.Capacity(), 16u);
}

TEST(TStringSharing, DuplicateOwnsAnExactlySizedBuffer) {
    Narrow text;
    // The large reserve makes it visible if Duplicate took over the capacity instead of fitting
    // the three characters.
    text.Reserve(100);
    text.InsertText(0, "abc");
    Narrow copy = text.Duplicate();
    EXPECT_FALSE(copy.SharesBufferWith(text));
    EXPECT_EQ(copy.Capacity(), 8u);
    EXPECT_EQ(Show(copy), "abc");
}

TEST(TStringGrowth, AppendingKeepsATenthOfTheLengthAsHeadroom) {
    struct Case {
        int32_t length;
        uint32_t capacityAfter;
    };
    // The buffer starts with the capacity of exactly `length` characters.
    const Case cases[] = {{7, 16}, {103, 120}, {102, 104}, {0, 8}, {15, 24}};
    for (const Case& c : cases) {
        std::string letters(static_cast<size_t>(c.length), 'a');
        Narrow text(letters.c_str(), c.length);
        // From 102 characters the new text needs 104 bytes, which the buffer already has. From 103
        // it needs 105, so it grows to 104 + 10 + 1 = 115, rounded to 120; without headroom it
        // would be 112.
        text.InsertChar(kStringEnd, 'b');
        EXPECT_EQ(text.Capacity(), c.capacityAfter) << "length " << c.length;
        EXPECT_EQ(text.Length(), c.length + 1);
        EXPECT_EQ(text.Text()[c.length], 'b');
        EXPECT_EQ(text.Text()[c.length + 1], 0);
    }
}

TEST(TStringGrowth, WideGrowthCountsCharactersNotBytes) {
    Wide text(KV_WIDE("abc"));
    ASSERT_EQ(text.Capacity(), 8u);
    // Five units with the terminator take 10 bytes. Reading the capacity of 8 as units would
    // wrongly let them fit.
    text.InsertChar(kStringEnd, KV_WIDE('d'));
    EXPECT_EQ(text.Capacity(), 16u);
    EXPECT_EQ(Show(text), "abcd");
}

TEST(TStringGrowth, InsertPositionsAreClamped) {
    Narrow text("bc");
    // The text grows through abc, abce and abcde to abcdef.
    text.InsertChar(0, 'a');
    text.InsertChar(kStringEnd, 'e');
    text.InsertChar(3, 'd');
    text.InsertChars(-1, "f", 1); // unsigned clamp: the end
    EXPECT_EQ(Show(text), "abcdef");

    Narrow shared(text);
    // Inserting nothing is no write, so the buffer stays shared.
    shared.InsertChars(0, "zz", 0);
    EXPECT_TRUE(shared.SharesBufferWith(text));
}

TEST(TStringRawAccess, ReserveAndSetLengthFollowTheCapacity) {
    Narrow text;
    text.Reserve(20);
    EXPECT_EQ(text.Capacity(), 24u);
    std::strcpy(text.GetBuffer(), "written");
    // A length of -1 measures the text up to its terminator, which is how writes through the raw
    // pointer become known to the string.
    text.SetLength(-1);
    EXPECT_EQ(text.Length(), 7);
    text.Reserve(3);
    EXPECT_EQ(text.Capacity(), 24u);
    EXPECT_EQ(Show(text), "written");

    // Length 24 leaves no byte for the terminator, so the call changes nothing.
    text.SetLength(24);
    EXPECT_EQ(text.Length(), 7);
    text.SetLength(3);
    EXPECT_EQ(Show(text), "wri");

    Wide wide(KV_WIDE("abcd"));
    ASSERT_EQ(wide.Capacity(), 16u);
    // Sixteen bytes hold eight units, one of them the terminator, so 7 is the largest length
    // accepted.
    wide.SetLength(8);
    EXPECT_EQ(wide.Length(), 4);
    wide.SetLength(7);
    EXPECT_EQ(wide.Length(), 7);
    EXPECT_EQ(wide.Text()[7], 0);
}

TEST(TStringRawAccess, SetLengthWithoutTerminatorStaysInsideTheBuffer) {
    Narrow text;
    text.Reserve(7);
    char* buffer = text.GetBuffer();
    // With every byte filled there is no terminator to find. The search must end at the capacity,
    // and the last byte is given up for the terminator.
    std::memset(buffer, 'x', text.Capacity());
    text.SetLength(-1);
    EXPECT_EQ(text.Length(), 7);
    EXPECT_EQ(text.Text()[7], 0);
}

TEST(TStringRawAccess, MakeUniqueCopiesTheWholeAreaIntoTheLargerCapacity) {
    Narrow original("abc");
    Narrow copy(original);
    copy.MakeUnique(30);
    EXPECT_FALSE(copy.SharesBufferWith(original));
    EXPECT_EQ(copy.Capacity(), 32u);
    EXPECT_EQ(copy.RefCount(), 1);
    EXPECT_EQ(Show(copy), "abc");
    EXPECT_EQ(original.RefCount(), 1);

    Narrow again(copy);
    // The request for 2 is below the present capacity, which is kept. This also leaves copy as
    // sole owner for the next call.
    again.MakeUnique(2);
    EXPECT_EQ(again.Capacity(), 32u);
    copy.MakeUnique(100); // count 1: nothing
    EXPECT_EQ(copy.Capacity(), 32u);
}

TEST(TStringConversion, SingleByteCodePageMapsBytesToTheSameValues) {
    const char narrow[] = {'a', static_cast<char>(0xE9), 0};
    Wide wide(narrow);
    ASSERT_EQ(wide.Length(), 2);
    EXPECT_EQ(static_cast<uint16_t>(wide.Text()[1]), 0x00E9);
    EXPECT_EQ(wide.Capacity(), 8u);

    const WideChar lstroke[] = {0x0141, 0};
    Narrow low(lstroke);
    ASSERT_EQ(low.Length(), 1);
    EXPECT_EQ(static_cast<unsigned char>(low.Text()[0]), 0x41);

    // The low byte of 0x0100 is zero and ends the narrow text, so b is lost. Capacity still
    // follows the three source units: 2 * 3 + 1 = 7, rounded to 8.
    const WideChar stops[] = {KV_WIDE('a'), 0x0100, KV_WIDE('b'), 0};
    Narrow cut(stops, 3);
    EXPECT_EQ(Show(cut), "a");
    EXPECT_EQ(cut.Capacity(), 8u);

    const char zeroInside[] = {'x', 0, 'y'};
    EXPECT_EQ(Show(Wide(zeroInside, 3)), "x");
}

TEST(TStringConversion, NullOrEmptySourcesGiveEmptyText) {
    Wide empty;
    Wide fromNull(static_cast<const char*>(nullptr));
    EXPECT_TRUE(fromNull.SharesBufferWith(empty));
    Wide fromNothing("abc", 0);
    EXPECT_TRUE(fromNothing.IsEmpty());
    Narrow narrowEmpty(static_cast<const WideChar*>(nullptr));
    EXPECT_TRUE(narrowEmpty.IsEmpty());
}

TEST(TStringTrim, RemovesSetCharactersAtEitherEnd) {
    const char blanks[] = " \t";
    struct Case {
        const char* text;
        uint32_t flags;
        const char* expected;
    };
    // Given as plain numbers, 5 trims both ends and 2 trims neither. Text made up of blanks must
    // end up empty without the two ends crossing.
    const Case cases[] = {
        {"   ", kTrimStart | kTrimEnd, ""},
        {"a  ", kTrimEnd, "a"},
        {"  a  ", kTrimStart, "a  "},
        {"\t a \t", 5, "a"},
        {" a ", 2, " a "},
    };
    for (const Case& c : cases) {
        Narrow text(c.text);
        text.Trim(blanks, c.flags);
        EXPECT_EQ(Show(text), c.expected) << '"' << c.text << "\" flags " << c.flags;
    }

    Narrow untouched("a");
    Narrow sharer(untouched);
    untouched.Trim(blanks, kTrimStart | kTrimEnd);
    EXPECT_TRUE(untouched.SharesBufferWith(sharer));
}

TEST(TStringSlots, ASlotHoldsOneReference) {
    Narrow text("slot");
    // The slot counts as a holder until ReleaseSlot gives its reference back; FromSlot adds a
    // separate one that ends with the viewing string.
    uint32_t slot = text.ShareAsSlot();
    EXPECT_EQ(text.RefCount(), 2);
    {
        Narrow viewed = Narrow::FromSlot(slot);
        EXPECT_TRUE(viewed.SharesBufferWith(text));
        EXPECT_EQ(text.RefCount(), 3);
    }
    Narrow::ReleaseSlot(slot);
    EXPECT_EQ(text.RefCount(), 1);
}

} // namespace
