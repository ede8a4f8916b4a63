/*
 * Constructs the file-event publisher under a string literal, which outlives it.
 */
#include "framework/threads/global_file_notifier.h"

TGlobalFileNotifier::TGlobalFileNotifier() : TEventPublisher("GlobalFileNotifier") {}
