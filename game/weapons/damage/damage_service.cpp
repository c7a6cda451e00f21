// The weapon service's answers over the damage family's payloads.
#include "app/console.h"
#include "game/flow/game_message_kinds.h"
#include "game/flow/profile/damage_filter.h"
#include "game/flow/levels/game_type.h"
#include "game/weapons/damage/damage_apply.h"
#include "game/weapons/damage/damage_records.h"
#include "game/weapons/combat_trace.h"
#include "game/weapons/firing/bullet_trail.h"
#include "game/weapons/game_weapons.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"

namespace {

// Puts the console line for a refused payload in one place for its callers. After a failure, out
// holds a fresh record, not a half-read one.
bool DecodeDamage(const void* payload, uint32_t size, bool packed, DamageRecord* out) {
  if (DamageFamily_Decode(kDamageFamilyDamage, out, packed, payload, size)) return true;
  Console_PrintfNarrow("Damage record of %u bytes dropped: not a %s record", size, packed ? "packed" : "raw");
  return false;
}

// Fills what body hits and exits have in common. The surface key and the bone are left to the
// caller, as they lie outside HitInfo.
void CopyHit(const HitInfo& h, BodyHitInfo* out) {
  for (int i = 0; i < 3; ++i) {
    out->position[i] = h.position[i];
    out->direction[i] = h.direction[i];
    out->normal[i] = h.normal[i];
  }
  out->effectKey = h.impactDef;
  out->attackerGuid = h.base.instigator;
}

}  // namespace

// With no message type to go by, the form is taken from the game kind. The guid is written on
// success only.
bool GameWeaponService::DamageRecord_TargetGuid(const void* payload, uint32_t size, uint32_t* guid) {
  DamageRecord r;
  if (!guid || !DecodeDamage(payload, size, !GameType_IsSinglePlayer(), &r)) return false;
  *guid = DamageRecord_Target(r);
  return true;
}

bool GameWeaponService::DamageRecord_Attacker(const void* payload, uint32_t size, bool packed, uint32_t* guid) {
  DamageRecord r;
  if (!guid || !DecodeDamage(payload, size, packed, &r)) return false;
  *guid = DamageRecord_Instigator(r);
  return true;
}

bool GameWeaponService::HitRecord_Decode(const void* payload, uint32_t size, uint32_t type, BodyHitInfo* out) {
  DamageFamilyKind kind;
  bool packed;
  if (!out || !DamageFamily_KindOf(type, &kind, &packed)) return false;
  // The message type settles just the kind of record. The form it implies is replaced by the one
  // the current game kind uses.
  packed = !GameType_IsSinglePlayer();
  if (kind == kDamageFamilyBodyHit) {
    BodyHitRecord h;
    if (!DamageFamily_Decode(kind, &h, packed, payload, size)) return false;
    CopyHit(h.hit, out);
    out->surfaceKey = h.hitKind;
    out->boneHash = h.partKey;
    return true;
  }
  if (kind == kDamageFamilyExit) {
    ExitRecord e;
    if (!DamageFamily_Decode(kind, &e, packed, payload, size)) return false;
    CopyHit(e.hit, out);
    // An exit record has no part key, so boneHash keeps whatever the caller had in it.
    out->surfaceKey = e.hitKind;
    return true;
  }
  return false;
}

// A bare payload has no sender, so the origin and acceptance tests of DamageMessage_Receive do not
// run on this path.
void GameWeaponService::DamageRecord_Deliver(const void* payload, uint32_t size, bool packed) {
  DamageRecord r;
  if (DecodeDamage(payload, size, packed, &r)) DamageRecord_Apply(&r);
}

// A sender counts as local by the fixed local id or by the net game's id for the local player.
// Without a net game, just the first can match.
bool DamageFamily_FromThisMachine(const NetMessage& message) {
  if (message.sender == kNetMachineLocal) return true;
  const NetGame* game = NetGame_Get();
  return game && message.sender == game->localPlayerId;
}

// The order matters: type, origin, decoding, acceptance and then effect. Nothing is applied until
// all the tests have passed, and false covers every way of dropping the message.
bool GameWeaponService::DamageMessage_Receive(NetMessage* message) {
  if (!message || (message->type != kGameMsgDamageRaw && message->type != kGameMsgDamagePacked)) return false;
  const bool packed = message->type == kGameMsgDamagePacked;
  // The raw form is this machine's own copy of a record: from anywhere else
  // it is not a record this game can trust.
  if (!packed && !DamageFamily_FromThisMachine(*message)) {
    Console_PrintfNarrow("Raw damage message from machine %u dropped", message->sender);
    return false;
  }
  DamageRecord r;
  if (!DecodeDamage(message->payload, message->payload ? message->payloadLength : 0, packed, &r)) return false;
  if (!DamageMessage_Accept(*message, r)) return false;
  DamageRecord_Apply(&r);
  return true;
}

bool GameWeaponService::EffectRecord_Start(const void* payload, uint32_t size, bool packed) {
  ShotTrace t;
  if (DamageFamily_Decode(kDamageFamilyTrace, &t, packed, payload, size)) {
    // The combat trace is told when at least one trail was spawned. A well-formed trace that
    // spawns none still returns true.
    if (BulletTrail_Spawn(t) > 0) CombatTrace_Trail(kEntityGuidNone, t);
    return true;
  }
  Console_PrintfNarrow("Shot trace of %u bytes dropped", size);
  return false;
}

// Only part of the record is handed on: the surface word, the shot id, the damage type and the
// amount stay behind. On failure out is not touched.
bool GameWeaponService::ImpactRecord_Decode(const void* payload, uint32_t size, bool packed, ImpactInfo* out) {
  ImpactRecord m;
  if (!out || !DamageFamily_Decode(kDamageFamilyImpact, &m, packed, payload, size)) return false;
  out->sourceDef = m.hit.base.sourceDef;
  for (int i = 0; i < 3; ++i) {
    out->position[i] = m.hit.position[i];
    out->direction[i] = m.hit.direction[i];
    out->normal[i] = m.hit.normal[i];
  }
  out->impactDef = m.hit.impactDef;
  out->materialId = m.materialId;
  out->owner = m.hit.base.owner;
  out->shakeDef = m.shakeDef;
  out->instigator = m.hit.base.instigator;
  return true;
}

void GameWeaponService::ImpactRecord_Played(const ImpactInfo& impact) {
  CombatTrace_Impact(impact.instigator, impact.position);
}
