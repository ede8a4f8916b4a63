/*
 * Checks that a publisher notifies each subscriber once, copes with subscriptions that change in
 * the middle of a publish, makes its lock only on demand and gives back what it allocated.
 * Listener is the probe: it logs what it hears and can call back into the publisher that is still
 * notifying it. Subscriber drives one publisher from several threads at once. Live slots counted
 * in StringHeap show what a publisher holds.
 */
#include "framework/threads/event_publisher.h"
#include "framework/threads/global_file_notifier.h"
#include "framework/threads/thread.h"
#include "memory/heap_census.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

constexpr uint32_t kEvent = 7;

// Records what it hears; on a notification it may unsubscribe or subscribe
// the subscribers it was given.
class Listener : public TEventSubscriber {
public:
    // The calls below re-enter the publisher on the publishing thread while its Publish is still
    // running, which is the situation the tests with toUnsubscribe and toSubscribe are about.
    void Notify(TEventPublisher* publisher, uint32_t event, const void* data) override {
        heard.push_back(event);
        lastData = data;
        for (TEventSubscriber* other : toUnsubscribe)
            publisher->Unsubscribe(other);
        for (TEventSubscriber* other : toSubscribe)
            publisher->Subscribe(other);
        // Makes the additions happen once, so a second publish does not try to subscribe the same
        // listeners again.
        toSubscribe.clear();
    }

    std::vector<uint32_t> heard;
    const void* lastData = nullptr;
    std::vector<TEventSubscriber*> toUnsubscribe;
    std::vector<TEventSubscriber*> toSubscribe;
};

size_t TotalHeard(const std::vector<Listener>& listeners) {
    size_t total = 0;
    for (const Listener& listener : listeners)
        total += listener.heard.size();
    return total;
}

// The tests compare this with an earlier reading instead of a fixed number, because other objects
// in the process may hold slots too.
uint32_t LiveStringHeapSlots() {
    return TakeCensus(StringHeap).liveSlots;
}

TEST(TEventPublisher, PublishReachesEachSubscriberOnce) {
    TEventPublisher publisher("files");
    EXPECT_STREQ(publisher.Name(), "files");
    // The vector gets its full size at once and never grows, so the addresses handed to the
    // publisher stay valid.
    std::vector<Listener> listeners(40);
    for (Listener& listener : listeners)
        EXPECT_TRUE(publisher.Subscribe(&listener));
    // A second subscription of the same listener is refused; were it stored, that listener would
    // hear the first publish twice.
    EXPECT_FALSE(publisher.Subscribe(&listeners[3]));
    int data = 0;
    publisher.Publish(kEvent, &data);
    for (const Listener& listener : listeners) {
        EXPECT_EQ(listener.heard, std::vector<uint32_t>{kEvent});
        EXPECT_EQ(listener.lastData, &data);
    }
    EXPECT_TRUE(publisher.Unsubscribe(&listeners[3]));
    EXPECT_FALSE(publisher.Unsubscribe(&listeners[3]));
    publisher.Publish(kEvent + 1, nullptr);
    EXPECT_EQ(listeners[3].heard.size(), 1u);
    // All 40 heard the first event and 39 the second, since listener 3 had left in between: 79 in
    // all.
    EXPECT_EQ(TotalHeard(listeners), 40u + 39u);
}

TEST(TEventPublisher, WithoutSubscribersNothingIsMade) {
    TEventPublisher publisher("quiet");
    Listener stranger;
    publisher.Publish(kEvent, nullptr);
    EXPECT_FALSE(publisher.Unsubscribe(&stranger));
    // Neither the publish nor the failed unsubscribe may create the lock; only a first
    // subscription is expected to do so.
    EXPECT_FALSE(publisher.HasLock());
    EXPECT_EQ(publisher.Subscriptions().Count(), 0);
}

// Subscribers that unsubscribe during a publish: each only itself, or each
// every one of them (then only the first notified hears anything).
TEST(TEventPublisher, SubscribersMayUnsubscribeDuringAPublish) {
    const struct {
        bool everyone;
        size_t heardFirst;
    } cases[] = {{false, 3}, {true, 1}};
    for (const auto& c : cases) {
        TEventPublisher publisher("files");
        std::vector<Listener> listeners(3);
        for (Listener& listener : listeners) {
            publisher.Subscribe(&listener);
            if (!c.everyone)
                listener.toUnsubscribe = {&listener};
            else
                for (Listener& other : listeners)
                    listener.toUnsubscribe.push_back(&other);
        }
        publisher.Publish(kEvent, nullptr);
        // In the second case the first listener notified removes the other two before their turn.
        // A publish that walked a list copied at its start, without looking again, would give 3
        // there instead of 1.
        EXPECT_EQ(TotalHeard(listeners), c.heardFirst) << c.everyone;
        EXPECT_EQ(publisher.Subscriptions().Count(), 0);
        publisher.Publish(kEvent, nullptr);
        // Nobody is subscribed any more, so the second publish must leave the total as it was.
        EXPECT_EQ(TotalHeard(listeners), c.heardFirst) << c.everyone;
    }
}

// Enough newcomers that the map grows in the middle of the publish.
TEST(TEventPublisher, SubscribersAddedDuringAPublishHearTheNextOne) {
    TEventPublisher publisher("files");
    Listener first;
    std::vector<Listener> newcomers(30);
    for (Listener& newcomer : newcomers)
        first.toSubscribe.push_back(&newcomer);
    publisher.Subscribe(&first);
    publisher.Publish(kEvent, nullptr);
    // All 30 are subscribed by now, but they joined after the publish had begun and must not hear
    // it. The next publish reaches each of them once, which gives 30.
    EXPECT_EQ(TotalHeard(newcomers), 0u);
    publisher.Publish(kEvent, nullptr);
    EXPECT_EQ(TotalHeard(newcomers), 30u);
    EXPECT_EQ(first.heard.size(), 2u);
}

// Destruction deletes the lock when there is one and the subscription
// records; the subscribers are their owners' and hear nothing.
TEST(TEventPublisher, DestructionWithAndWithoutALock) {
    for (bool subscribed : {false, true}) {
        Listener listener;
        uint32_t before = LiveStringHeapSlots();
        {
            TEventPublisher publisher("files");
            if (subscribed)
                publisher.Subscribe(&listener);
            EXPECT_EQ(publisher.HasLock(), subscribed);
            // One subscription costs two slots, the lock and the subscription record; a publisher
            // nobody has used costs none.
            EXPECT_EQ(LiveStringHeapSlots(), before + (subscribed ? 2u : 0u));
        }
        EXPECT_EQ(LiveStringHeapSlots(), before) << subscribed;
        EXPECT_TRUE(listener.heard.empty());
    }
}

// Threads whose first use of one publisher comes at once share one lock and
// lose no subscription.
class Subscriber : public TThread {
public:
    explicit Subscriber(TEventPublisher* publisher)
        : TThread("Subscriber"), publisher_(publisher) {}
    uint32_t Run() override {
        for (Listener& listener : listeners) {
            // Publishing after each subscription makes notifications in one thread overlap with
            // map changes in the others. Listener has no lock of its own, so the test counts on
            // the publisher to keep two threads from notifying the same listener at once.
            publisher_->Subscribe(&listener);
            publisher_->Publish(kEvent, nullptr);
        }
        return 0;
    }
    // Sized once, like the other listener vectors, because the publisher keeps pointers to the
    // elements.
    std::vector<Listener> listeners = std::vector<Listener>(50);

private:
    TEventPublisher* publisher_;
};

TEST(TEventPublisher, ThreadsSubscribeAndPublishAtOnce) {
    TEventPublisher publisher("files");
    std::vector<std::unique_ptr<Subscriber>> threads;
    for (int i = 0; i < 4; ++i)
        threads.push_back(std::make_unique<Subscriber>(&publisher));
    for (auto& thread : threads)
        ASSERT_TRUE(thread->Start());
    for (auto& thread : threads)
        thread->Join();
    // Four threads with 50 listeners each make 200; a smaller count would mean that a subscription
    // was lost in a race.
    EXPECT_EQ(publisher.Subscriptions().Count(), 200);
    for (auto& thread : threads)
        EXPECT_GE(thread->listeners.back().heard.size(), 1u);
}

TEST(TGlobalFileNotifier, TheProcessWideNotifierIsNamed) {
    EXPECT_STREQ(GlobalFileNotifier.Name(), "GlobalFileNotifier");
    TEventPublisher& base = GlobalFileNotifier;
    EXPECT_EQ(base.Subscriptions().BucketCount(), 3u);
    // A second instance shows that the name belongs to the type and not just to the process-wide
    // object.
    TGlobalFileNotifier another;
    EXPECT_STREQ(another.Name(), "GlobalFileNotifier");
    EXPECT_FALSE(another.HasLock());
}

} // namespace
