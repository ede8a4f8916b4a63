#include "framework/threads/event_publisher.h"

#include "framework/memory/heap_memory.h"
#include "framework/objects/slot_sequence.h"
#include "framework/platform/atomic.h"

namespace {

// The map's record of one subscriber, keyed by its address.
class TSubscription : public THashableElement {
public:
    explicit TSubscription(TEventSubscriber* subscriber) : subscriber_(subscriber) {}

    TEventSubscriber* Subscriber() const { return subscriber_; }

    uint32_t Hash() const override {
        return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(subscriber_));
    }
    bool IsEqual(const TObject* other, int32_t) const override {
        return static_cast<const TSubscription*>(other)->subscriber_ == subscriber_;
    }

private:
    TEventSubscriber* subscriber_;
};

platform::CriticalSection* NewLock() {
    auto* lock = NewInStringHeap<platform::CriticalSection>();
    platform::InitCriticalSection(lock);
    return lock;
}

void DeleteLock(platform::CriticalSection* lock) {
    platform::DeleteCriticalSection(lock);
    FreeBlock(lock);
}

} // namespace

void TEventSubscriber::Notify(TEventPublisher*, uint32_t, const void*) {}

// Holds the publisher's lock for a scope.
class TEventPublisher::Locked {
public:
    explicit Locked(TEventPublisher& publisher) : lock_(publisher.EnsureLock()) {
        platform::EnterCriticalSection(lock_);
    }
    ~Locked() { platform::LeaveCriticalSection(lock_); }

    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

private:
    platform::CriticalSection* lock_;
};

TEventPublisher::TEventPublisher(const char* name) : name_(name) {}

// Construction and destruction run while no other thread uses the
// publisher: the lock is not taken.
TEventPublisher::~TEventPublisher() {
    if (lock_)
        DeleteLock(lock_);
}

bool TEventPublisher::HasLock() const {
    return platform::AtomicLoad(&lock_) != nullptr;
}

// The first user makes the lock; when two race, the one that stores it
// first wins and the other deletes its own.
platform::CriticalSection* TEventPublisher::EnsureLock() {
    if (platform::CriticalSection* lock = platform::AtomicLoad(&lock_))
        return lock;
    platform::CriticalSection* made = NewLock();
    platform::CriticalSection* present = platform::AtomicCompareExchange(&lock_, nullptr, made);
    if (!present)
        return made;
    DeleteLock(made);
    return present;
}

bool TEventPublisher::Subscribe(TEventSubscriber* subscriber) {
    Locked locked(*this);
    auto* record = new TSubscription(subscriber);
    THashableElement* present;
    try {
        present = map_.Insert(record);
    } catch (...) {
        delete record;
        throw;
    }
    if (present == record)
        return true;
    delete record;
    return false;
}

bool TEventPublisher::Unsubscribe(TEventSubscriber* subscriber) {
    // Without a lock nobody has subscribed yet.
    if (!HasLock())
        return false;
    Locked locked(*this);
    THashableElement* record = map_.Find(TSubscription(subscriber));
    map_.RemoveAndDelete(record);
    return record != nullptr;
}

// The subscribers are taken down first, since a notification may change the
// map; each is looked up again before its turn.
void TEventPublisher::Publish(uint32_t event, const void* data) {
    if (!HasLock())
        return;
    Locked locked(*this);
    TSlotSequence subscribers(map_.Count(), map_.Count() > 0 ? map_.Count() : 1);
    for (TListElement* at = map_.Head(); at; at = at->Next())
        subscribers.AppendPointer(static_cast<TSubscription*>(at)->Subscriber());
    for (int32_t index = 0; index < subscribers.Count(); ++index) {
        auto* subscriber = subscribers.PointerAt<TEventSubscriber>(index);
        if (map_.Find(TSubscription(subscriber)))
            subscriber->Notify(this, event, data);
    }
}
