// The delayed game-message queue: network messages delivered a little later
// than now (damage after a bullet's flight, an effect after a delay). At
// most 32 wait, in posting order; the level's update step counts them down
// and routes the due ones as if posted at that moment. Each entry carries
// the tag current at posting ((player manager id << 8) | counter), so a
// batch can be flushed, dropped, released or held together.
//
//   uint32_t tag = DelayedMessages_NextTag();
//   DelayedMessages_Post(message, 0.25f, 1);   // the queue owns it now
//   DelayedMessages_Flush(1, tag);              // routed at once
//
// Routing is synchronous and a handler may post or flush: each entry is
// taken out of the queue before its message is routed. Main thread only.
#pragma once
#include <cstdint>

struct NetMessage;

constexpr uint32_t kDelayedMessageCapacity = 32;

void DelayedMessages_Post(NetMessage* message, float delaySeconds, uint32_t value);
uint32_t DelayedMessages_NextTag();
// The tag posts are stamped with now.
uint32_t DelayedMessages_CurrentTag();
void DelayedMessages_Update();
void DelayedMessages_Flush(uint32_t maxValue, uint32_t tag);
void DelayedMessages_Drop(uint16_t messageType, uint32_t tag, uint32_t value);
void DelayedMessages_Release(uint32_t tag);
void DelayedMessages_Clear();
uint32_t DelayedMessages_Count();
// The queued message at an index (null past the end); for tests.
NetMessage* DelayedMessages_At(uint32_t index);
// An empty queue and the counter back to 0 (tests).
void DelayedMessages_Reset();
