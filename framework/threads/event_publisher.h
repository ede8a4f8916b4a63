#pragma once
// TEventPublisher: the base of the framework's event publishers. Subscribers
// are kept in the publisher's hash map, one record each; subscribing,
// unsubscribing and publishing take the publisher's lock, which the first of
// them creates. A publish notifies the subscribers of its start that are
// still subscribed at their turn, so a subscriber may unsubscribe itself or
// others (and subscribe others, who hear from the next publish on) from its
// notification. Notifications run under the lock, on the publishing thread.

#include "framework/objects/flex_hash_map.h"
#include "framework/platform/sync.h"

#include <cstdint>

class TEventPublisher;

// The receiving side: a subscriber that does not care for an event ignores it.
class TEventSubscriber {
public:
    virtual ~TEventSubscriber() = default;
    virtual void Notify(TEventPublisher* publisher, uint32_t event, const void* data);
};

class TEventPublisher {
public:
    // `name` is not copied: it must outlive the publisher.
    explicit TEventPublisher(const char* name);
    virtual ~TEventPublisher();

    TEventPublisher(const TEventPublisher&) = delete;
    TEventPublisher& operator=(const TEventPublisher&) = delete;

    const char* Name() const { return name_; }
    bool HasLock() const;
    const TFlexHashMapImp& Subscriptions() const { return map_; }

    // False when the subscriber is already subscribed.
    bool Subscribe(TEventSubscriber* subscriber);
    // False when the subscriber was not subscribed.
    bool Unsubscribe(TEventSubscriber* subscriber);
    void Publish(uint32_t event, const void* data);

private:
    class Locked;

    platform::CriticalSection* EnsureLock();

    const char* name_;
    TFlexHashMapImp map_;
    platform::CriticalSection* lock_ = nullptr;
    [[maybe_unused]] uint32_t reserved_ = 0;
};
