#pragma once
// Thread-local slots: one pointer-sized value per thread and slot.

#include <cstdint>

namespace platform {

constexpr uint32_t kNoThreadSlot = 0xFFFFFFFFu;

// A new slot whose value is null on every thread, or kNoThreadSlot.
uint32_t AllocateThreadSlot();
void FreeThreadSlot(uint32_t slot);
void* GetThreadSlot(uint32_t slot);
bool SetThreadSlot(uint32_t slot, void* value);

} // namespace platform
