/*
 * Checks who owns the texts of an error record and who shares them. Each record has string holders
 * of its own, while the character buffers behind them are counted and may be shared, so the tests
 * compare holder addresses separately from SharesBufferWith and RefCount. A plain copy shares the
 * message buffer, a copy made with kOwnBuffers duplicates it, and an empty message is kept as no
 * holder at all.
 */
#include "framework/threads/exception.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string TextOf(const TNarrowString* text) {
    return text ? std::string(text->Text(), static_cast<size_t>(text->Length())) : "<none>";
}

TEST(AException, TheDefaultHoldsTheSharedEmptyString) {
    const TNarrowString* text = AException::Default().Text();
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->IsEmpty());
    // The comparison is with a newly made string, which shows that empty strings use one common
    // buffer.
    EXPECT_TRUE(text->SharesBufferWith(TNarrowString()));
}

TEST(AException, EveryRecordHasAHolderOfItsOwnSharingTheDefaultText) {
    AException first;
    AException copy(first);
    const TNarrowString* shared = AException::Default().Text();
    ASSERT_NE(first.Text(), nullptr);
    ASSERT_NE(copy.Text(), nullptr);
    // Different addresses over the same buffer: each record can destroy its own holder without
    // touching the default's.
    EXPECT_NE(first.Text(), shared);
    EXPECT_NE(copy.Text(), first.Text());
    EXPECT_TRUE(first.Text()->SharesBufferWith(*shared));
    EXPECT_TRUE(copy.Text()->SharesBufferWith(*shared));
}

TEST(TException, CarriesItsMessageAndCodes) {
    TException record("The disk is full.", 112);
    EXPECT_EQ(TextOf(record.Message()), "The disk is full.");
    EXPECT_EQ(record.Code(), 112);
    EXPECT_EQ(record.SecondCode(), 0);
    EXPECT_EQ(record.Detail(), nullptr);
    ASSERT_NE(record.Text(), nullptr);
    // The message does not replace the inherited text, which still shares the default's empty
    // buffer.
    EXPECT_TRUE(record.Text()->SharesBufferWith(*AException::Default().Text()));

    TException noCode("plain");
    EXPECT_EQ(noCode.Code(), 0);
}

TEST(TException, NullOrEmptyMessageTextGivesNoMessage) {
    EXPECT_EQ(TException(nullptr, 5).Message(), nullptr);
    EXPECT_EQ(TException("", 5).Message(), nullptr);
    // Copying has to cope with a source that has no message.
    EXPECT_EQ(TException(TException("", 5)).Message(), nullptr);
}

TEST(TException, CopiesShareTheMessageBufferThroughHoldersOfTheirOwn) {
    TException source("shared", -3);
    {
        TException copy(source);
        ASSERT_NE(copy.Message(), nullptr);
        EXPECT_NE(copy.Message(), source.Message());
        EXPECT_TRUE(copy.Message()->SharesBufferWith(*source.Message()));
        EXPECT_EQ(source.Message()->RefCount(), 2);
        EXPECT_EQ(copy.Code(), -3);
        EXPECT_EQ(copy.SecondCode(), 0);
        EXPECT_EQ(copy.Detail(), nullptr);
    }
    // The copy's holder went with the inner scope and gave up its reference, so the count drops
    // from 2 to 1.
    EXPECT_EQ(source.Message()->RefCount(), 1);
}

TEST(TException, ACopyWithOwnBuffersSharesNothingButTheDefaultText) {
    TException source("separate", 9);
    TException copy(source, TException::kOwnBuffers);
    ASSERT_NE(copy.Message(), nullptr);
    EXPECT_FALSE(copy.Message()->SharesBufferWith(*source.Message()));
    EXPECT_EQ(TextOf(copy.Message()), "separate");
    EXPECT_EQ(copy.Code(), 9);
    // The count stays at 1 because the copy took characters, not a reference. The plain copy in
    // the test above raises it to 2.
    EXPECT_EQ(source.Message()->RefCount(), 1);
    EXPECT_EQ(TException(TException(nullptr), TException::kOwnBuffers).Message(), nullptr);
}

TEST(TException, IsCaughtAsTExceptionAndAsAException) {
    try {
        throw TException("thrown", 4);
    } catch (const AException& caught) {
        // Catching by reference avoids slicing. Seen through the base, the text is the empty
        // default and not "thrown".
        ASSERT_NE(caught.Text(), nullptr);
        EXPECT_TRUE(caught.Text()->IsEmpty());
    }
    try {
        throw TException("thrown", 4);
    } catch (const TException& caught) {
        EXPECT_EQ(TextOf(caught.Message()), "thrown");
        EXPECT_EQ(caught.Code(), 4);
    }
}

TEST(TException, HeapRecordsLiveInStringHeapAndEndWithDelete) {
    auto* record = new TException("on the heap", 1);
    // The block is measured while it is live; after delete the pointer may no longer be used.
    EXPECT_EQ(BlockSize(record), sizeof(TException));
    delete record;
}

} // namespace
