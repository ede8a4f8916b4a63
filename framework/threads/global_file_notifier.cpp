#include "framework/threads/global_file_notifier.h"

#include "framework/platform/init_order.h"

TGlobalFileNotifier::TGlobalFileNotifier() : TEventPublisher("GlobalFileNotifier") {}

KV_INIT_STAGE(kv::init::FileNotifier) TGlobalFileNotifier GlobalFileNotifier;
