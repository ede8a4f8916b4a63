#pragma once
// TGlobalFileNotifier: the publisher of file events, and its one instance
// for the whole process, built at start-up and destroyed at exit.

#include "framework/threads/event_publisher.h"

class TGlobalFileNotifier : public TEventPublisher {
public:
    TGlobalFileNotifier();
    ~TGlobalFileNotifier() override = default;
};

// Named "GlobalFileNotifier"; built in the start-up order.
extern TGlobalFileNotifier GlobalFileNotifier;
