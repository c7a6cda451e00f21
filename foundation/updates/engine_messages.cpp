// A small fixed table: a few engine messages have handlers.
#include "foundation/updates/engine_messages.h"

namespace {
struct EngineMessageSlot {
  uint32_t message;
  EngineMessageHandler handler;
};
EngineMessageSlot g_engineMessageSlots[kEngineMessageHandlerMax];
uint32_t g_engineMessageCount = 0;

// Scans only the first g_engineMessageCount slots; entries beyond that may be stale, which is why
// Clear can simply reset the count.
int32_t EngineMessages_Index(uint32_t message) {
  for (uint32_t i = 0; i < g_engineMessageCount; ++i)
    if (g_engineMessageSlots[i].message == message) return int32_t(i);
  return -1;
}
}  // namespace

bool EngineMessageHandlers_Register(uint32_t message, EngineMessageHandler handler) {
  if (!handler || EngineMessages_Index(message) >= 0 || g_engineMessageCount >= kEngineMessageHandlerMax) return false;
  g_engineMessageSlots[g_engineMessageCount++] = EngineMessageSlot{message, handler};
  return true;
}

bool EngineMessageHandlers_Unregister(uint32_t message) {
  const int32_t i = EngineMessages_Index(message);
  if (i < 0) return false;
  // The last entry fills the gap, so the used slots stay contiguous but their order can change:
  // with three entries, removing index 0 moves entry 2 there and leaves a count of 2.
  g_engineMessageSlots[i] = g_engineMessageSlots[--g_engineMessageCount];
  return true;
}

EngineMessageHandler EngineMessageHandlers_Find(uint32_t message) {
  const int32_t i = EngineMessages_Index(message);
  return i < 0 ? nullptr : g_engineMessageSlots[i].handler;
}

bool EngineMessageHandlers_Send(uint32_t message) {
  // The pointer is copied out first and the table is not read after the call, so a handler may
  // unregister itself while it runs.
  EngineMessageHandler h = EngineMessageHandlers_Find(message);
  if (!h) return false;
  h(message);
  return true;
}

void EngineMessageHandlers_Clear() { g_engineMessageCount = 0; }
