#include "framework/memory/heap_lock.h"

NH_Lock GlobalHeapLock;
