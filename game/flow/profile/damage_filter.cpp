/*
 * Unpacks damage records, decides whether a received one is applied, and clears the multiplayer
 * notice. A payload is first turned into a record, then checked for a permitted sender, and last
 * compared with the copy kept for its victim. That copy and its time live in the hit-reaction
 * service and are replaced on each accepted hit that has a slot.
 */
#include "game/flow/profile/damage_filter.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "game/flow/services/damage_record.h"
#include "animation/services/game_characters_hit_reactions.h"
#include "game/flow/services/game_entities_player_info.h"
#include "animation/services/net_service.h"
#include "animation/services/game_weapons_records.h"
#include "app/console.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/services/hud_service.h"
#include "game/flow/services/hud_notices.h"
#include "network/base/net_message.h"

namespace {

// The record's words: header 1 is the attacker id, header 3 the victim id.
constexpr uint32_t kDamageAttackerWord = 0;
// Comments count header words from 1 and the array from 0, so header 3 is header[2].
constexpr uint32_t kDamageVictimWord = 2;

float DamageWordAsFloat(uint32_t w) {
  float f;
  std::memcpy(&f, &w, sizeof f);
  return f;
}

// Zero and minus zero are equal although their bits differ, and a NaN counts as equal to any
// value.
bool DamageFloatEqual(uint32_t a, uint32_t b) {
  const float x = DamageWordAsFloat(a), y = DamageWordAsFloat(b);
  return !(x < y) && !(y < x);
}

// Built byte by byte, so neither alignment nor the machine's byte order matters: 02 01 00 00 gives
// 258.
uint32_t DamageReadU32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

bool DamageRecord_Read(const void* payload, uint32_t size, DamageRecord* out) {
  if (!payload || !out || size < kDamageRecordWireSize) return false;
  const uint8_t* p = static_cast<const uint8_t*>(payload);
  DamageRecord r;
  // The order of these loops is the wire layout: header, field8, body, raw bytes, tail.
  for (uint32_t& w : r.header) w = DamageReadU32(p), p += 4;
  for (uint32_t& w : r.field8) w = DamageReadU32(p), p += 4;
  for (uint32_t& w : r.body) w = DamageReadU32(p), p += 4;
  std::memcpy(r.bytes, p, sizeof r.bytes);
  p += sizeof r.bytes;
  r.tail = DamageReadU32(p);
  *out = r;
  return true;
}

bool DamageRecord_Equal(const DamageRecord& a, const DamageRecord& b) {
  // Header words 1, 3, 4 and 6 (the sixth a float); words 2 and 5 differ
  // between copies of one hit.
  if (a.header[0] != b.header[0] || a.header[2] != b.header[2] || a.header[3] != b.header[3]) return false;
  if (!DamageFloatEqual(a.header[5], b.header[5])) return false;
  if (a.field8[0] != b.field8[0]) return false;
  if (a.body[0] != b.body[0]) return false;
  // Body words 11 and 12 are left out of the comparison; 13 to 15 are compared as integers, 1 to
  // 10 as floats.
  for (uint32_t i = 13; i <= 15; ++i) {
    if (a.body[i] != b.body[i]) return false;
  }
  for (uint32_t i = 1; i <= 10; ++i) {
    if (!DamageFloatEqual(a.body[i], b.body[i])) return false;
  }
  if (std::memcmp(a.bytes, b.bytes, sizeof a.bytes) != 0) return false;
  return DamageFloatEqual(a.tail, b.tail);
}

bool DamageMessage_Accept(const NetMessage& message, const DamageRecord& record) {
  if (GameType_IsSinglePlayer()) return true;
  const uint32_t attacker = record.header[kDamageAttackerWord];
  NetService* net = NetService_Get();
  // Damage from another machine is taken only from the host or from the
  // machine that owns the attacker.
  if (message.sender != kNetMachineLocal && !net->IsHostMachine(message.sender) &&
      net->OwnerMachineOf(attacker) != message.sender) {
    Console_PrintfNarrow("Damage message %u from machine %u dropped: neither the host nor the attacker's owner",
                         uint32_t(message.type), message.sender);
    return false;
  }
  float liveTime = 0.0f;
  // An attacker whose live record has time 0 does no damage. One without such a record passes on
  // to the repeat check.
  if (GameEntitiesPlayerInfo_Get()->LivePlayerRecordTime(attacker, &liveTime) && liveTime == 0.0f) return false;
  DamageCopySlot* slot = GameCharactersHitReactions_Get()->Character_DamageCopy(record.header[kDamageVictimWord]);
  // Without a slot for the victim there is nothing to compare with, so the damage is accepted.
  if (!slot) return true;
  // Both the fields and the time must match: the same record at time 500 is dropped the second
  // time, but accepted at 501.
  if (slot->copy && DamageRecord_Equal(*slot->copy, record) && slot->time == message.time) return false;
  // Allocated once per slot and then reused. If allocation fails the hit is still accepted, and
  // the next one has no copy to match.
  if (!slot->copy) slot->copy = new (std::nothrow) DamageRecord();
  if (slot->copy) DamageRecord_Copy(slot->copy, &record);
  slot->time = message.time;
  return true;
}

void MpNotice_Reset() {
  MpNoticeState* notice = HudNotices_Get()->NoticeState();
  if (!notice) return;
  if (notice->text) {
    // The text must go back through its own release function when it has one; only otherwise does
    // it belong to the C heap.
    if (notice->release) {
      notice->release(notice->text);
    } else {
      std::free(notice->text);
    }
  }
  // Cleared after the release, so a second reset does not free the text again.
  notice->text = nullptr;
  notice->length = 0;
  notice->capacity = 0;
  std::memset(notice->flags, 0, sizeof notice->flags);
}
