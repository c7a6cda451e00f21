/*
 * Keeps the waiting messages packed at the front of one static array and walks them by index.
 * Posting either appends a message with the current tag or routes it at once; update, flush, drop
 * and release then pick entries by delay, tag, value or message type. Removal closes the gap, so a
 * walk that takes an entry out stays on the same index, and one that leaves it steps on. Routing
 * can re-enter these functions, which is why the walks read the count afresh on each pass.
 */
#include "game/flow/levels/delayed_messages.h"

#include <cstring>

#include "animation/services/game_player_local.h"
#include "animation/services/game_player_manager.h"
#include "game/flow/services/game_weapons_damage_records.h"
#include "entity/core/entity_set.h"
#include "foundation/time/clock.h"
#include "game/flow/game_message_kinds.h"
#include "game/flow/player_queries.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"

namespace {

// The delay is the time still to wait, in seconds. The value is the caller's own number, which
// Flush compares with a limit and Drop with an exact match.
struct DelayedMessageEntry {
  NetMessage* message;
  float delay;
  uint32_t value;
  uint32_t tag;
};

// Only the entries below count are valid; those behind it may hold stale pointers. The counter is
// the low byte of the tag.
struct DelayedMessageQueue {
  DelayedMessageEntry entries[kDelayedMessageCapacity];
  uint32_t count = 0;
  uint8_t counter = 0;
};

DelayedMessageQueue g_delayedMessages;

// Routing and freeing need the network game's message system.
bool DelayedMessagesSystemExists() { return NetGame_Get() != nullptr; }

void DelayedMessagesRoute(NetMessage* message) {
  if (DelayedMessagesSystemExists()) NetMessage_Route(message, true, true);
}

void DelayedMessagesFree(NetMessage* message) {
  if (DelayedMessagesSystemExists()) NetMessage_Free(message);
}

// Takes the entry out of the queue; the entries behind it move up by one.
NetMessage* DelayedMessagesTake(uint32_t index) {
  DelayedMessageQueue& q = g_delayedMessages;
  NetMessage* message = q.entries[index].message;
  // With 5 entries and index 2, the two entries 3 and 4 move to 2 and 3. Taking the last entry
  // moves nothing. The index must be below the count.
  std::memmove(&q.entries[index], &q.entries[index + 1], (q.count - index - 1) * sizeof(DelayedMessageEntry));
  --q.count;
  return message;
}

// Finds the entry of a message again after a route (a handler may have
// posted, flushed or dropped meanwhile); the count when it is gone.
uint32_t DelayedMessagesIndexOf(const NetMessage* message, uint32_t from) {
  const DelayedMessageQueue& q = g_delayedMessages;
  // The old place is tried first, then the whole queue, since removals may have shifted the entry.
  // Only pointers are compared, because the message may have been freed by now.
  if (from < q.count && q.entries[from].message == message) return from;
  for (uint32_t i = 0; i < q.count; ++i)
    if (q.entries[i].message == message) return i;
  return q.count;
}

uint32_t DelayedMessagesReadU32(const NetMessage* message) {
  uint32_t v = 0;
  // A payload shorter than four bytes reads as 0. The copy avoids relying on the payload's
  // alignment.
  if (message->payload && message->payloadLength >= 4) std::memcpy(&v, message->payload, 4);
  return v;
}

bool DelayedMessagesAlive(uint32_t guid) { return EntitySet_FindRuntimeByGuid(EntitySets_Runtime(), guid) != nullptr; }

}  // namespace

uint32_t DelayedMessages_CurrentTag() {
  const uint32_t counter = g_delayedMessages.counter;
  if (!GamePlayerManager_Get()->LocalPlayerManagerExists()) return counter;
  // Entity 5 with counter 3 gives 1283. Without a local player manager the tag is the bare
  // counter, so the same counter yields another tag once the manager exists.
  return (GamePlayerLocal_Get()->LocalPlayerEntityId() << 8) | counter;
}

uint32_t DelayedMessages_NextTag() {
  uint8_t& c = g_delayedMessages.counter;
  // The counter runs 0, 2, 3 up to 255 and then wraps to 0; the value 1 is never used. Tags
  // therefore repeat after 255 steps for the same player.
  c = c == 0 ? 2 : uint8_t(c + 1);
  return DelayedMessages_CurrentTag();
}

void DelayedMessages_Post(NetMessage* message, float delaySeconds, uint32_t value) {
  if (!message) return;
  DelayedMessageQueue& q = g_delayedMessages;
  // A message that finds the queue full, or has no positive delay, is delivered early rather than
  // lost.
  if (q.count < kDelayedMessageCapacity && delaySeconds > 0.0f) {
    q.entries[q.count++] = DelayedMessageEntry{message, delaySeconds, value, DelayedMessages_CurrentTag()};
    return;
  }
  DelayedMessagesRoute(message);
}

void DelayedMessages_Update() {
  uint32_t first = 0, second = 0;
  const bool hold = GamePlayerManager_Get()->LocalPlayerManagerExists() &&
                    GamePlayerLocal_Get()->LocalPlayer_Counters(&first, &second) && second < first;
  const uint32_t holdTag = hold ? GamePlayerLocal_Get()->LocalPlayer_HoldTag() : 0;
  const float step = FrameClock_Get().gameDelta;
  DelayedMessageQueue& q = g_delayedMessages;
  // Each entry is counted down once: a message posted by a handler during
  // this walk lands behind the walked range and waits for the next update.
  uint32_t i = 0;
  uint32_t remaining = q.count;
  while (i < q.count && remaining > 0) {
    --remaining;
    DelayedMessageEntry& e = q.entries[i];
    e.delay -= step;
    // A held entry keeps counting down below zero, so it is routed by the first update after the
    // hold ends.
    if (e.delay > 0.0f || (hold && e.tag == holdTag)) {
      ++i;
      continue;
    }
    DelayedMessagesRoute(DelayedMessagesTake(i));
  }
}

void DelayedMessages_Flush(uint32_t maxValue, uint32_t tag) {
  DelayedMessageQueue& q = g_delayedMessages;
  uint32_t i = 0;
  while (i < q.count) {
    const DelayedMessageEntry& e = q.entries[i];
    // The remaining delay plays no part. With maxValue 1, entries of the tag with values 0 and 1
    // go out and one with value 2 stays. A matching message posted by a handler meanwhile is
    // reached by the same walk.
    if (e.tag != tag || e.value > maxValue) {
      ++i;
      continue;
    }
    DelayedMessagesRoute(DelayedMessagesTake(i));
  }
}

void DelayedMessages_Drop(uint16_t messageType, uint32_t tag, uint32_t value) {
  DelayedMessageQueue& q = g_delayedMessages;
  uint32_t i = 0;
  while (i < q.count) {
    const DelayedMessageEntry& e = q.entries[i];
    // A value of 0 stands for any value; the tag and the type must still match. Matches are freed
    // without being routed.
    const bool match = e.tag == tag && (value == 0 || e.value == value) && e.message->type == messageType;
    if (!match) {
      ++i;
      continue;
    }
    DelayedMessagesFree(DelayedMessagesTake(i));
  }
}

// Sends out the entries of one tag ahead of time, with the message type deciding how. Damage and
// hit info leave only if their target still exists, impacts are split between the two players, and
// other types are routed at once.
void DelayedMessages_Release(uint32_t tag) {
  DelayedMessageQueue& q = g_delayedMessages;
  uint32_t i = 0;
  while (i < q.count) {
    DelayedMessageEntry& e = q.entries[i];
    if (e.tag != tag) {
      ++i;
      continue;
    }
    NetMessage* m = e.message;
    switch (m->type) {
      case kGameMsgDamageRaw:
      case kGameMsgDamagePacked: {
        uint32_t guid = 0;
        // An unreadable record or a target no longer in the runtime set leaves the entry queued
        // with the delay it had.
        if (!GameWeaponsDamageRecords_Get()->DamageRecord_TargetGuid(m->payload, m->payloadLength, &guid) ||
            !DelayedMessagesAlive(guid)) {
          ++i;
          continue;
        }
        break;
      }
      case kGameMsgImpactRaw:
      case kGameMsgImpactPacked: {
        // A copy goes to the co-op partner now; the queued one is
        // readdressed to the local player and waits.
        m->target = Game_GetLocalPlayerId();
        if (DelayedMessagesSystemExists()) {
          NetMessage* copy = NetMessage_Clone(m);
          if (copy) {
            copy->target = Game_GetPartnerPlayerId();
            NetMessage_Route(copy, true, true);
          }
        }
        // The route above may have moved the entries, so the place is looked up again before
        // stepping past this message.
        i = DelayedMessagesIndexOf(m, i) + 1;
        continue;
      }
      case kGameMsgHitInfoPacked: case kGameMsgHitInfoRaw:
        // The first four payload bytes are the guid of the entity that was hit.
        if (!DelayedMessagesAlive(DelayedMessagesReadU32(m))) {
          ++i;
          continue;
        }
        break;
      default:
        break;
    }
    DelayedMessagesRoute(DelayedMessagesTake(i));
  }
}

// Frees the messages unrouted, taking them from the end so that no entries have to be moved.
void DelayedMessages_Clear() {
  DelayedMessageQueue& q = g_delayedMessages;
  while (q.count > 0) DelayedMessagesFree(DelayedMessagesTake(q.count - 1));
}

uint32_t DelayedMessages_Count() { return g_delayedMessages.count; }

// The message stays in the queue's ownership; the pointer is good only until the entry is routed
// or freed.
NetMessage* DelayedMessages_At(uint32_t index) {
  return index < g_delayedMessages.count ? g_delayedMessages.entries[index].message : nullptr;
}

void DelayedMessages_Reset() {
  DelayedMessages_Clear();
  g_delayedMessages.counter = 0;
}
