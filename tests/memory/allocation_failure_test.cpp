// Every operation of the framework that allocates, run against heaps that
// cannot serve it: with the framework's new handler it raises "Out of
// memory", without a handler, and while an exception propagates, it raises
// std::bad_alloc. It never crashes, leaks nothing and leaves its object as
// it was.

#include "refused_memory.h"

#include "framework/objects/slot_sequence.h"
#include "framework/platform/message_post.h"
#include "framework/platform/thread_id.h"
#include "framework/strings/lstring.h"
#include "framework/strings/string_list.h"
#include "framework/threads/error_post.h"

#include "test_text.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>

namespace {

// WhileUnwinding leaves the installed handler alone, so it tests how that handler behaves when an
// exception is already on its way; None removes the handler for the operation.
enum class Handler { Framework, None, WhileUnwinding };

const struct {
    Handler handler;
    const char* name;
    const char* raised;
} kHandlers[] = {
    {Handler::Framework, "the framework's handler", "Out of memory"},
    {Handler::None, "no handler", "std::bad_alloc"},
    {Handler::WhileUnwinding, "an exception propagating", "std::bad_alloc"},
};

// What `operation` raised.
std::string Raised(const std::function<void()>& operation) {
    try {
        operation();
    } catch (const TException& error) {
        // A missing message becomes a text of its own, so the comparison fails instead of a null
        // pointer being read.
        return error.Message() ? Show(*error.Message()) : "<no message>";
    } catch (const std::bad_alloc&) {
        return "std::bad_alloc";
    }
    return "nothing";
}

// Runs the operation from a destructor while an exception propagates.
struct RunsWhileUnwinding {
    // Both members refer to objects of the caller. The string has to outlive this struct, since
    // its destructor is what writes the result.
    const std::function<void()>& operation;
    std::string& raised;
    // An exception that leaves a destructor during unwinding ends the program, so Raised has to
    // catch the operation's exception in here.
    ~RunsWhileUnwinding() { raised = Raised(operation); }
};

// The address space is refused once for the operation (so that the
// framework's handler finds memory for its report) or always.
std::string RaisedWith(Handler handler, RefusedAddressSpace& refused,
                       const std::function<void()>& operation) {
    switch (handler) {
    case Handler::Framework:
        refused.RefuseOnce();
        return Raised(operation);
    case Handler::None: {
        // With no handler, operator new throws std::bad_alloc at once. Raised turns that into
        // text, so the line that puts the previous handler back is reached.
        std::new_handler previous = std::set_new_handler(nullptr);
        std::string raised = Raised(operation);
        std::set_new_handler(previous);
        return raised;
    }
    case Handler::WhileUnwinding: {
        std::string raised;
        try {
            // The throw destroys this object while the int is in flight, and that is when the
            // operation runs. The result string stands outside the try block so that it is still
            // there to return.
            RunsWhileUnwinding runs{operation, raised};
            throw 1;
        } catch (int) {
        }
        return raised;
    }
    }
    return "";
}

// Subjects of the string operations: texts that fill their buffers, so that
// one more character needs a larger one, and texts sharing their buffers.
struct Strings {
    // 47 characters and a terminator make 48 units. The leading blank gives Trim something to
    // remove, and the backslash ending the wide text makes EnsureEndsWith add its slash.
    TNarrowString narrow{" 47 narrow characters fill their buffer exactly"};
    TWideString wide{KV_WIDE(" 47 wide characters fill their buffers exactly\\")};
    // Copied from the members above, which therefore have to be declared first; each buffer then
    // has a count of 2.
    TNarrowString sharedNarrow{narrow};
    TWideString sharedWide{wide};
    TSlotSequence sequence{4, 4};
    TDoubleList list;

    // The reference counts belong to the state, so an operation that fails after taking or giving
    // up a reference is noticed even if the text is right.
    std::string State() const {
        return Show(narrow) + "|" + Show(wide) + "|" + std::to_string(narrow.RefCount()) + "|" +
               std::to_string(wide.RefCount()) + "|" + std::to_string(list.Count());
    }
};

struct StringOperation {
    const char* name;
    bool shared; // works on a string whose buffer is shared
    std::function<void(Strings&)> run;
};

const TErrorTarget kNoTarget{kNoTargetThread, nullptr};

const StringOperation kStringOperations[] = {
    {"a narrow string from text", false, [](Strings&) { TNarrowString made("made"); }},
    {"a narrow string from wide text", false, [](Strings&) { TNarrowString made(KV_WIDE("m")); }},
    {"a wide string from narrow text", false, [](Strings&) { TWideString made("made"); }},
    {"a string from a number", false, [](Strings&) { TNarrowString made(int32_t{12345}); }},
    {"Duplicate", false, [](Strings& s) { s.narrow.Duplicate(); }},
    {"Assign with text", false, [](Strings& s) { s.narrow.Assign("another text"); }},
    {"InsertChar", false, [](Strings& s) { s.narrow.InsertChar(kStringEnd, 'x'); }},
    {"InsertChars", false, [](Strings& s) { s.wide.InsertChars(0, KV_WIDE("ab"), 2); }},
    {"InsertText of its own text", false,
     [](Strings& s) { s.narrow.InsertText(0, s.narrow.Text()); }},
    {"InsertString of itself", false, [](Strings& s) { s.narrow.InsertString(0, s.narrow, 5); }},
    {"Reserve", false, [](Strings& s) { s.wide.Reserve(500); }},
    {"EnsureEndsWith", false, [](Strings& s) { s.wide.EnsureEndsWith(KV_WIDE("/")); }},
    {"MakeUnique", true, [](Strings& s) { s.narrow.MakeUnique(); }},
    {"GetBuffer", true, [](Strings& s) { s.wide.GetBuffer(); }},
    {"Reserve of a shared buffer", true, [](Strings& s) { s.narrow.Reserve(10); }},
    {"InsertChar into a shared buffer", true, [](Strings& s) { s.wide.InsertChar(0, 'x'); }},
    {"Trim", true, [](Strings& s) { s.narrow.Trim(" ", kTrimStart | kTrimEnd); }},
    {"SetLength", true, [](Strings& s) { s.narrow.SetLength(3); }},
    {"Erase", true, [](Strings& s) { s.wide.Erase(0, 3); }},
    {"Truncate", true, [](Strings& s) { s.wide.Truncate(3); }},
    {"Substring", false, [](Strings& s) { s.wide.Substring(1, 5); }},
    {"MakeIndexedName", false, [](Strings&) { MakeIndexedName("key:x", 3); }},
    {"LString Clone", false, [](Strings& s) { delete LString<char>(s.narrow).Clone(0); }},
    {"SplitToList", false,
     [](Strings& s) { SplitToList(s.list, KV_WIDE("a|b|c"), KV_WIDE("|"), false); }},
    {"SplitItemList", false,
     [](Strings& s) {
         // A zero ends each item and one more zero ends the list, so this holds the items a and b.
         const WideChar items[] = {'a', 0, 'b', 0, 0};
         SplitItemList(s.list, items, true);
     }},
    {"SplitPath", false, [](Strings& s) { SplitPath(s.list, "a/b/c"); }},
    {"PostError without a destination", false, [](Strings&) { PostError(kNoTarget, "a report"); }},
    {"PostError to a thread", false,
     [](Strings&) {
         // The target is the calling thread, so a report posted in spite of the failure would land
         // in the queue that NothingPosted reads.
         PostError({platform::CurrentThreadId(), nullptr}, TException(nullptr, 7));
     }},
};

constexpr uint32_t kSentinel = 0x8000 + 77;

// Nothing but the sentinel was posted to the calling thread.
bool NothingPosted() {
    // Posted messages come out in order, so one left by the operation would be read before the
    // sentinel. If the sentinel cannot be posted, waiting could block for good, hence the early
    // return. Reading it also leaves the queue empty for the next operation.
    if (!platform::PostToThread(platform::CurrentThreadId(), kSentinel, 0, 0))
        return false;
    platform::ThreadMessage message{};
    return platform::WaitForThreadMessage(&message) && message.message == kSentinel;
}

TEST(AllocationFailure, StringListAndErrorOperationsRaiseAndLeaveEverythingAsItWas) {
    // The queue has to exist before messages can be posted to this thread; opening it here keeps
    // that work out of the part where memory is refused.
    platform::OpenThreadMessageQueue();
    for (const auto& handler : kHandlers) {
        for (const StringOperation& operation : kStringOperations) {
            SCOPED_TRACE(std::string(operation.name) + " with " + handler.name);
            Strings strings;
            // Clearing the copies brings the counts to 1, so these operations fail for want of a
            // new or larger buffer and not while separating from a shared one. The shared ones,
            // such as Erase or Truncate, shorten the text and need memory because another string
            // uses the same buffer.
            if (!operation.shared) {
                strings.sharedNarrow.Clear();
                strings.sharedWide.Clear();
            }
            // Taken before memory is refused and compared once it is back, since State builds
            // strings of its own.
            const std::string before = strings.State();
            std::string raised;
            uint32_t liveBefore = 0, liveAfter = 0;
            {
                // Draining leaves the heap no free block to serve the operation, and the refusal
                // keeps it from growing, so the failure needs both. The end of the scope lifts
                // them in reverse order, before the checks run.
                DrainedHeap drained(StringHeap);
                RefusedAddressSpace refused;
                // Counted with both guards in place, here and after the operation, so blocks the
                // guards may hold appear on both sides.
                liveBefore = LiveBlocks(StringHeap);
                raised = RaisedWith(handler.handler, refused, [&] { operation.run(strings); });
                liveAfter = LiveBlocks(StringHeap);
            }
            EXPECT_EQ(raised, handler.raised);
            EXPECT_EQ(strings.State(), before);
            EXPECT_EQ(liveAfter, liveBefore);
            EXPECT_TRUE(NothingPosted());
        }
    }
}

// Sizes the heaps cannot give: beyond 32 bits, or more than any free block
// (which needs new address space).
constexpr int32_t kBeyondAnyFreeBlock = 64 << 20; // slots of 4 bytes: 256 MiB

struct SequenceOperation {
    const char* name;
    uint32_t growthStep; // a step this large leaves the sequence empty
    std::function<void(TSlotSequence&, TNarrowString&)> run;
};

// 0x40000000 slots of 4 bytes are 0x100000000 bytes, whose low 32 bits are 0: a size worked out in
// 32 bits would ask for an empty block and seem to succeed.
const SequenceOperation kSequenceOperations[] = {
    {"Reserve beyond 32 bits on an empty sequence", kBeyondAnyFreeBlock,
     [](TSlotSequence& s, TNarrowString&) { s.Reserve(0x40000000); }},
    {"Reserve of the largest count", 20,
     [](TSlotSequence& s, TNarrowString&) { s.Reserve(0x7FFFFFFF); }},
    {"Reserve beyond 32 bits", 4, [](TSlotSequence& s, TNarrowString&) { s.Reserve(0x40000000); }},
    {"Reserve beyond any free block", 4,
     [](TSlotSequence& s, TNarrowString&) { s.Reserve(kBeyondAnyFreeBlock); }},
    {"Append to a full sequence", kBeyondAnyFreeBlock,
     [](TSlotSequence& s, TNarrowString&) { s.Append(99); }},
    {"AppendString to a full sequence", kBeyondAnyFreeBlock,
     [](TSlotSequence& s, TNarrowString& text) { AppendString(s, text); }},
};

TEST(AllocationFailure, SequenceGrowthRaisesAndLeavesTheSequenceAsItWas) {
    for (const auto& handler : kHandlers) {
        for (const SequenceOperation& operation : kSequenceOperations) {
            SCOPED_TRACE(std::string(operation.name) + " with " + handler.name);
            TSlotSequence sequence(4, operation.growthStep);
            // Rows with a step of 4 start with four items that a failed growth could lose. The
            // others start empty, as a first append at the huge step would itself ask for 256 MiB.
            const int32_t filled = operation.growthStep == 4 ? 4 : 0;
            for (int32_t i = 0; i < filled; ++i)
                sequence.Append(static_cast<Slot>(i + 1));
            TNarrowString text("held");
            // Kept to show that the failed growth neither moved nor replaced the storage.
            const Slot* items = sequence.Items();
            const int32_t capacity = sequence.Capacity();
            std::string raised;
            {
                RefusedAddressSpace refused;
                raised =
                    RaisedWith(handler.handler, refused, [&] { operation.run(sequence, text); });
            }
            EXPECT_EQ(raised, handler.raised);
            EXPECT_EQ(sequence.Items(), items);
            EXPECT_EQ(sequence.Capacity(), capacity);
            // This check ends the test on failure because the At calls below rely on the count.
            ASSERT_EQ(sequence.Count(), filled);
            // Items is null while a sequence has no storage, and then there is no block to
            // measure.
            if (items) {
                EXPECT_EQ(BlockSize(items), static_cast<uint32_t>(capacity) * 4);
            }
            for (int32_t i = 0; i < filled; ++i)
                EXPECT_EQ(sequence.At(i), static_cast<Slot>(i + 1));
            // AppendString takes a reference for the slot it fills, so when no slot can be had the
            // count must be back at 1.
            EXPECT_EQ(text.RefCount(), 1);
        }
    }
}

TEST(AllocationFailure, FrameworkObjectsAndRecordsRaiseInsteadOfGivingNull) {
    for (const auto& handler : kHandlers) {
        SCOPED_TRACE(handler.name);
        std::string raised;
        uint32_t liveBefore = 0, liveAfter = 0;
        {
            DrainedHeap drained(StringHeap);
            RefusedAddressSpace refused;
            liveBefore = LiveBlocks(StringHeap);
            raised = RaisedWith(handler.handler, refused, [] {
                // If new gave null here, delete would do nothing and Raised would answer
                // "nothing", which fails the comparison below.
                TObject* object = new TListElement;
                delete object;
            });
            liveAfter = LiveBlocks(StringHeap);
        }
        EXPECT_EQ(raised, handler.raised);
        EXPECT_EQ(liveAfter, liveBefore);
    }
}

} // namespace
