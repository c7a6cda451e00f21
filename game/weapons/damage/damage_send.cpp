// Posting the damage family's messages.
#include "game/flow/levels/delayed_messages.h"
#include "game/flow/levels/game_type.h"
#include "game/weapons/damage/damage_records.h"
#include "game/weapons/game_weapons.h"
#include "network/base/net_message.h"

namespace {

// Destination kind 0: the server (the host handles it).
constexpr uint32_t kDamageDestServer = 0;

// One test of the game kind picks both the encoding and the message type, so the type tells a
// receiver which form the payload has. The address words are filled in here, and the caller must
// pass the message on or it is lost.
NetMessage* BuildMessage(DamageFamilyKind kind, const void* record, uint32_t targetWord, uint32_t destWord) {
  const bool packed = !GameType_IsSinglePlayer();
  uint8_t buffer[kDamageBufferMax];
  const uint32_t length = DamageFamily_Encode(kind, record, packed, buffer, sizeof buffer);
  // Length 0 means the record could not be encoded, for instance a trace of more than 20 points.
  // No message is allocated then.
  if (length == 0) return nullptr;
  NetMessage* m = NetMessage_Alloc(packed ? kDamagePackedType[kind] : kDamageRawType[kind], length, 0, buffer);
  if (!m) return nullptr;
  m->target = targetWord;
  m->destination = destWord;
  return m;
}

void Post(DamageFamilyKind kind, const void* record, uint32_t targetWord, uint32_t destWord, float delay,
          uint32_t tag, bool reliable) {
  NetMessage* m = BuildMessage(kind, record, targetWord, destWord);
  if (!m) return;
  // The flag is set before the message enters the queue, since the pointer is not used here after
  // posting.
  if (reliable) m->flags |= 1u;
  DelayedMessages_Post(m, delay, tag);
}

}  // namespace

void DamageRecord_Post(const DamageRecord& record, uint32_t targetWord, uint32_t destWord, float delaySeconds,
                       uint32_t tag, bool reliable) {
  Post(kDamageFamilyDamage, &record, targetWord, destWord, delaySeconds, tag, reliable);
}
void ImpactRecord_Send(const ImpactRecord& record, uint32_t targetWord, uint32_t destWord, float delaySeconds,
                       uint32_t tag) {
  Post(kDamageFamilyImpact, &record, targetWord, destWord, delaySeconds, tag, false);
}
void ExitRecord_Send(const ExitRecord& record, uint32_t targetWord, uint32_t destWord, float delaySeconds,
                     uint32_t tag) {
  Post(kDamageFamilyExit, &record, targetWord, destWord, delaySeconds, tag, false);
}
void AreaDamage_Send(const AreaDamageRequest& request, uint32_t targetWord, float delaySeconds, uint32_t tag) {
  Post(kDamageFamilyArea, &request, targetWord, kDamageDestServer, delaySeconds, tag, false);
}
// Delay and tag are both zero, so a trace is not tied to a path entry of its shot.
void ShotTrace_Send(const ShotTrace& record, uint32_t targetWord) {
  Post(kDamageFamilyTrace, &record, targetWord, kDamageDestServer, 0.0f, 0, false);
}
// This skips the delayed queue that Post uses and routes the message straight away, so there is no
// delay or tag to give.
void BodyHitRecord_Send(const BodyHitRecord& record, uint32_t targetWord, bool reliable) {
  NetMessage* m = BuildMessage(kDamageFamilyBodyHit, &record, targetWord, kNetDestLocalObject);
  if (!m) return;
  if (reliable) m->flags |= 1u;
  NetMessage_Route(m, true, true);
}
// This has to choose by the same test as BuildMessage, or a type compared against it would not
// match the messages sent. ExitRecord_MessageType follows the same rule.
uint16_t BodyHitRecord_MessageType() {
  return GameType_IsSinglePlayer() ? kDamageRawType[kDamageFamilyBodyHit] : kDamagePackedType[kDamageFamilyBodyHit];
}
uint16_t ExitRecord_MessageType() {
  return GameType_IsSinglePlayer() ? kDamageRawType[kDamageFamilyExit] : kDamagePackedType[kDamageFamilyExit];
}

// The fall moves and other senders: the sender's id as the target word, the
// receiving entity as the destination.
void GameWeaponService::DamageRecord_Send(const DamageRecord& record, uint32_t fromId, uint32_t toId, float delay) {
  DamageRecord_Post(record, fromId, toId, delay, 0, false);
}
