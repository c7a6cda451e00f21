// The damage step of every game entity: set-health requests, area events,
// damage records with the last-stand and wound rules, the result for the
// body and the scoring of kills.
#include "game/entities/base/game_entity_damage.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "animation/model/model_instance.h"
#include "game/flow/services/damage_record.h"
#include "game/entities/base/services/game_entities_damage.h"
#include "animation/services/game_player_local.h"
#include "entity/core/entity_core.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/time/clock.h"
#include "foundation/time/random.h"
#include "game/entities/base/game_entity.h"
#include "game/entities/base/game_entity_body.h"
#include "game/flow/game_message_kinds.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/profile/stats_block.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_scores.h"
#include "game/flow/services/game_multiplayer_stats.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"
#include "physics/bodies/physics_body.h"
#include "physics/bodies/physics_handle.h"
#include "resources/blueprint.h"
#include "game/flow/services/game_weapons_damage_records.h"

namespace {
constexpr uint32_t kDamageKindCategory = 0x9643CB29u;
constexpr uint32_t kAttrWoundable = 0xC6546D48u;
constexpr uint32_t kAttrRedirectToNodes = 0xBFF10309u;
// The attachment nodes an event of such a kind goes to: ten ids from this
// one, of the container kind.
constexpr uint32_t kEventNodeFirstId = 0xC01A3A6Au;
constexpr uint32_t kEventNodeCount = 10;
constexpr uint32_t kEventNodeKind = 0x61391646u;
constexpr uint32_t kDownMessage = kGameMsgIncapacitate;
constexpr uint32_t kKillNotice = kGameMsgShotSummary;
// Nine 32-bit words in size: SendKillNotice fills it with seven words (28 bytes) followed by eight
// single flag bytes.
constexpr uint32_t kKillNoticeBytes = 36;
constexpr uint32_t kPostureDown = 3;
constexpr uint32_t kStatWounds = 54;
constexpr float kWoundHealthLeft = 5.0f;
// What a co-op player who is already down keeps after the first lethal hit in that posture; the
// mark set then makes the next lethal hit take everything.
constexpr float kDownHealthLeft = 0.1f;
constexpr uint16_t kActorClass = 32769;
constexpr uint16_t kVehicleClassFirst = 32790;  // the vehicles' classes
constexpr uint16_t kVehicleClassLast = 32799;
constexpr uint32_t kWeaponCategory = 0x2D6282F8u;
constexpr uint32_t kKindSniperHead = 0xB75D8AB1u;
constexpr uint32_t kKindStealth = 0xD2C22890u;
constexpr uint32_t kKindVehicleExplosion = 0x41B0F569u;
constexpr uint32_t kAttrKillScore = 0x06833E92u;
constexpr uint32_t kAttrWeaponMultiplier = 0x97E32DD3u;
constexpr uint32_t kAttrKillIcon = 0x51DDE356u;
constexpr uint32_t kAttrTeamKillPenalty = 0x4D1DA5E0u;
constexpr uint32_t kRulesCategory = 0x72ADFECFu;
constexpr uint32_t kScoreCategory = 0xC53E9AE1u;
constexpr uint32_t kAttrNoWeaponMultiplier = 0x7E9797D1u;

// The game time of the last wound of any Character (none yet: long ago).
float g_lastWoundTime = -1e30f;

float F(uint32_t w) { return DamageRecord_Float(w); }
// Reads three consecutive record words as a vector, so `w` must point at the x word with y and z
// behind it; SetV is the reverse.
Vec3 V(const uint32_t* w) { return Vec3{F(w[0]), F(w[1]), F(w[2])}; }
void SetV(uint32_t* w, const Vec3& v) {
  DamageRecord_SetFloat(&w[0], v.x);
  DamageRecord_SetFloat(&w[1], v.y);
  DamageRecord_SetFloat(&w[2], v.z);
}
// The second guid wins over the first when it is set. The answer is still kEntityGuidNone when
// neither is set, as in the records built for area events, and ScoreKill then finds no killer.
EntityGuid Responsible(const DamageRecord& r) {
  return r.header[1] != kEntityGuidNone ? r.header[1] : r.header[0];
}
// Offline play is neither co-op nor versus: both helpers are false without a network game, so the
// last-stand and player-record rules stay off there.
bool OnlineCoop() { return NetGame_IsNetworked() && !GameType_IsAdversarial(); }
bool OnlineVersus() { return NetGame_IsNetworked() && GameType_IsAdversarial(); }

// Tells the entity's local object about the down state with a one-byte payload: 0 when the victim
// goes down, 1 when a down victim is marked. If no message can be allocated the notice is dropped,
// while the victim's own state has already changed.
void SendDown(GameEntity* e, uint8_t value) {
  NetMessage* m = NetMessage_Alloc(kDownMessage, 1, e->classId, &value);
  if (!m) return;
  m->destination = kNetDestLocalObject;
  m->target = e->guid;
  m->flags |= kNetMessageReliable;
  NetMessage_Route(m, true, true);
}

// The wound branch of a lethal hit on a soldier: true when the soldier is
// wounded instead (5 health left).
bool TryWound(GameEntity* e, DamageVictim* v, const DamageRecord& r, float health, float* amount) {
  // The cheap refusals come first, so the random number is drawn only for a hit that could still
  // wound. On every false return `*amount` is untouched and the caller turns the hit into a full
  // kill.
  if (e->IsPlayerControlled() || !r.bytes[5] || r.bytes[2]) return false;
  if (r.bytes[4] || r.bytes[0] || e->WoundOverride()) return false;
  Vec3 at{0, 0, 0};
  // The victim decides from the hit, a random roll and the time since any character was last
  // wounded. The starting time of -1e30 makes that interval huge for the first wound. `at` is
  // filled here for the Wound call below.
  if (!v->MayBeWounded(r, Random_Float01(), GameClock_Time() - g_lastWoundTime, &at)) return false;
  const AttribSet* kind = Blueprint_FindProperty(kDamageKindCategory, r.header[3]);
  if (!kind || !AttribSet_GetBool(kind, kAttrWoundable, false)) return false;
  *amount = health - kWoundHealthLeft;
  // Reached only after all refusals, because the wound, its time stamp and the flag are lasting
  // changes. The amount set above leaves 5 health: 40 gives 35. At 5 health or less it is not
  // positive, and the caller then leaves the health alone.
  v->Wound(at);
  g_lastWoundTime = GameClock_Time();
  e->gameFlags |= 0x4u;
  // The statistic counts only wounds dealt by the local player, named in either guid of the
  // record, to an entity of another faction. The local entity may be missing from the registry,
  // hence the null test.
  if (GamePlayerLocal_Get()->IsLocalPlayerEntity(r.header[0]) ||
      GamePlayerLocal_Get()->IsLocalPlayerEntity(r.header[1])) {
    GameEntity* local = GameEntityRegistry_Find(GamePlayerLocal_Get()->LocalPlayerEntityId());
    if (local && local->GetFaction() != e->GetFaction()) Stats_Add(kStatWounds, 1);
  }
  return true;
}

// Null for the empty guid, for a guid no longer registered and for an entity that is no damage
// victim, so callers need one test only.
DamageVictim* CharacterOf(EntityGuid guid) {
  GameEntity* e = guid == kEntityGuidNone ? nullptr : GameEntityRegistry_Find(guid);
  return e ? e->GetDamageVictim() : nullptr;
}
}  // namespace

// Writes each word lowest byte first whatever the machine's byte order, in the order header,
// field8, body, bytes, tail. `out` must have room for kDamageRecordWireSize bytes; nothing here
// checks it.
void DamageRecord_WriteRaw(const DamageRecord& r, uint8_t* out) {
  auto put = [&out](uint32_t w) {
    out[0] = uint8_t(w), out[1] = uint8_t(w >> 8), out[2] = uint8_t(w >> 16), out[3] = uint8_t(w >> 24);
    out += 4;
  };
  for (uint32_t w : r.header) put(w);
  for (uint32_t w : r.field8) put(w);
  for (uint32_t w : r.body) put(w);
  std::memcpy(out, r.bytes, sizeof r.bytes);
  out += sizeof r.bytes;
  put(r.tail);
}

// Turns the request into a damage record for the difference, so it passes through the same death,
// wound and down rules as a hit. Mode 0 is an absolute value, mode 1 a share of the maximum, mode
// 2 a change to the current health. With health 80 of 100, mode 1 and value 0.25 the target is 25
// and the damage 55.
void GameEntity_ApplySetHealth(GameEntity* e, const GameEntitySetHealth& q) {
  const float health = e->GetHealth();
  float target = health;
  if (q.mode == 0) target = q.value;
  else if (q.mode == 1) target = q.value * e->maxHealth;
  else if (q.mode == 2) target = q.value + health;
  // A NaN or infinite target is dropped here, before it can reach the health comparisons or the
  // health itself.
  if (!std::isfinite(target)) return;
  DamageRecord r;
  r.header[0] = q.attacker;
  // With the second guid empty, Responsible answers the requester, who is therefore credited with
  // a kill.
  r.header[1] = kEntityGuidNone;
  r.header[2] = e->guid;
  r.header[3] = q.damageKind;
  DamageRecord_SetFloat(&r.header[5], health - target);
  DamageRecord_SetHitPoint(&r, e->handle ? PhysicsHandle_GetPosition(e->handle) : Vec3{0, 0, 0});
  DamageRecord_SetHitPart(&r, e->classId == kActorClass ? 4 : -1);
  // A negative tail means the distance is not known; GameEntity_ApplyDamage then measures it from
  // the attacker.
  DamageRecord_SetFloat(&r.tail, -1.0f);
  e->ApplyDamageRecord(r, false, 1);
}

// Needs the live body and its model, since the nodes hang on the model; without either there is no
// node. Equal distances keep the node with the lower id.
AttachNode* GameEntity_NearestEventNode(GameEntity* e, const Vec3& position) {
  GameEntityBody* body = GameEntityBodyRegistry_Find(e->guid);
  ObjectModel* model = body ? body->GetModelInstance() : nullptr;
  if (!model) return nullptr;
  AttachNode* nearest = nullptr;
  float best = 1e30f;
  for (uint32_t i = 0; i < kEventNodeCount; ++i) {
    AttachNode* node = AttachNodeList_FindById(model->nodes, int32_t(kEventNodeFirstId + i));
    // Both the id and the type must match: an id in the range may be absent from this model or
    // belong to a node of another kind.
    if (!node || node->GetTypeId() != kEventNodeKind) continue;
    // Where the node stands: its bounds' centre, else its last transform.
    Vec3 at = node->storedPosition;
    float radius = 0.0f;
    node->GetBoundingSphere(&at, &radius);
    const Vec3 d = Vec3_Sub(at, position);
    // Squared distances order the nodes the same way as real ones and need no square root.
    const float distanceSq = Vec3_Dot(d, d);
    if (distanceSq < best) {
      best = distanceSq;
      nearest = node;
    }
  }
  return nearest;
}

// False when there is no suitable node, otherwise the node's own answer. GameEntity_HandleEvent
// ignores it.
bool GameEntity_RedirectEventToNodes(GameEntity* e, const Vec3& position, uint32_t eventKey, const void* event) {
  AttachNode* node = GameEntity_NearestEventNode(e, position);
  return node && node->HandleEvent(position, eventKey, event);
}

bool GameEntity_HandleEvent(GameEntity* e, const Vec3& position, uint32_t eventKey, const void* event,
                            AreaEventFalloff falloff) {
  // Key 0 names no damage kind, so the lookup is skipped and the event always goes to the entity.
  if (eventKey) {
    // Events of this kind go to the body's attachment nodes; the game
    // entity itself takes nothing from them.
    const AttribSet* kind = Blueprint_FindProperty(kDamageKindCategory, eventKey);
    if (kind && AttribSet_GetBool(kind, kAttrRedirectToNodes, false)) {
      GameEntity_RedirectEventToNodes(e, position, eventKey, event);
      return false;
    }
  }
  Vec3 centre;
  float radius = 0.0f;
  // The sphere's centre gives both the distance and the hit point, so an entity without one cannot
  // be hit by an event.
  if (!e->GetBoundingSphere(&centre, &radius)) return false;
  Vec3 dir = Vec3_Sub(centre, position);
  // An event right at the centre has no direction, so one pointing along negative y is put in. The
  // length is taken afterwards: for a difference of (0, 0, 0) the falloff is handed distance 1,
  // not 0.
  if (Vec3_Length(dir) < 1e-3f) dir.y = -1.0f;
  const float distance = Vec3_Length(dir);
  if (distance > 0.0f) dir = Vec3_Scale(dir, 1.0f / distance);
  float damage = 0.0f, impulse = 0.0f;
  // Without a falloff function both values stay 0, yet the record is still applied and the body
  // still hears of the event.
  if (falloff) falloff(event, distance, &damage, &impulse);
  DamageRecord r;
  // Nobody is named as responsible, so a death from this record brings no score and no kill
  // notice.
  r.header[0] = kEntityGuidNone;
  r.header[1] = kEntityGuidNone;
  r.header[2] = e->guid;
  r.header[3] = eventKey;
  DamageRecord_SetFloat(&r.header[5], damage);
  SetV(&r.body[0], centre);
  // `dir` points from the event to the entity, so the impulse pushes it away; the three words
  // after it hold the opposite direction.
  SetV(&r.body[3], dir);
  SetV(&r.body[6], Vec3_Neg(dir));
  DamageRecord_SetImpulseStrength(&r, impulse);
  DamageRecord_SetReactionStrength(&r, -1.0f);
  DamageRecord_SetHitPart(&r, -1);
  r.body[14] = r.body[15] = uint32_t(-1);
  DamageRecord_SetFloat(&r.tail, -1.0f);
  e->ApplyDamageRecord(r, false, 1);
  // True means the event was turned into a record; whether the entity accepted that record is not
  // passed on.
  return true;
}

// Works in three stages: the rules choose how much health to take, the result goes to the body,
// then the impulse and a kill's score follow. False means the record was refused and nothing
// happened. True does not mean health was lost, since the later stages also run with an amount of
// 0.
bool GameEntity_ApplyDamage(GameEntity* e, const DamageRecord& r, bool forced, uint32_t extra) {
  if (!EntityCore_IsRunning(e) || !e->AcceptsDamageRecord(r, forced, extra)) return false;
  // Read before any health is taken, so that `killed` below is true only for the hit that crosses
  // zero and later hits on a corpse score nothing.
  const bool wasDead = e->health <= 0.0f;
  float health = e->GetHealth();
  DamageVictim* victim = e->GetDamageVictim();
  const EntityGuid responsible = Responsible(r);
  const uint32_t kind = r.header[3];
  float amount = 0.0f;
  // While the bullet camera's sequence plays, a player-controlled entity loses no health, except
  // in online versus.
  const bool bulletCamHolds =
      e->IsPlayerControlled() && !OnlineVersus() && GameEntitiesDamage_Get()->BulletCam_SequencePlaying();
  // While the entity sets are walked (the level being cleared) no rule
  // runs: the hit changes nothing.
  const bool inWorld = e->handle || (victim && victim->InWorldByBody());
  if (inWorld && health > 0.0f && !EntityCore_IsPending(e) && !EntityLevel_IsClearing() && !bulletCamHolds) {
    const bool down = victim && victim->PostureType() == kPostureDown;
    // A victim already down keeps the attacker recorded before, and the result for the body names
    // that one instead of whoever hits now.
    if (!down) e->lastAttacker = responsible;
    const bool fromVolume = GameEntitiesDamage_Get()->MultiDamageVolume_IsLethal(responsible);
    const float damage = F(r.header[5]);
    // Damage equal to the health is lethal: 30 against 30 kills. A forced record and a lethal
    // volume are lethal at any damage value.
    const bool lethal = forced || fromVolume || health <= damage;
    bool notify = true;
    // The victim may refuse a source, even for a forced record, but not a lethal volume.
    if (!fromVolume && victim && victim->RefusesDamageFrom(responsible)) {
      amount = 0.0f;
    } else if (!lethal) {
      amount = damage;
    } else {
      // A lethal volume, or an entity without victim rules, skips last stand and wounding and dies
      // at once.
      bool full = fromVolume || !victim;
      if (!full && !down) {
        // First chance of a co-op player: with last-stand time left the victim goes down and this
        // hit takes no health.
        if (OnlineCoop() && e->IsPlayerControlled() && victim->LastStandTime() > 0.0f) {
          victim->GoDown();
          SendDown(e, 0);
          amount = 0.0f;
        } else if (!TryWound(e, victim, r, health, &amount)) {
          full = true;
        }
      } else if (!full) {
        // Second chance: the first lethal hit on a down co-op player sets the mark and leaves 0.1,
        // so 20 health loses 19.9. With the mark set the next one falls through to the full kill.
        if (e->IsPlayerControlled() && !victim->DownMarked() && OnlineCoop()) {
          victim->SetDownMarked();
          SendDown(e, 1);
          amount = health - kDownHealthLeft;
        } else {
          full = true;
        }
      }
      if (full) {
        if (e->IsAiControlled()) e->gameFlags |= 0x4u;
        // Called while the entity still has its old health, which is taken further down. It stands
        // in for OnDamaged, which `notify` switches off for this hit.
        e->OnLethalDamage(r);
        amount = health;
        notify = false;
      }
    }
    // Refused hits and hits that only put the victim down arrive with 0 and leave the health as it
    // is. After a real loss the health is read again, so the result carries what the entity now
    // has.
    if (amount > 0.0f) {
      PhysicalObject_ApplyDamage(e, amount);
      health = e->GetHealth();
    }
    if (notify) e->OnDamaged(responsible, amount, kind);
  }
  // The result for the body.
  EntityGuid attacker = r.header[0], instigator = r.header[1];
  // The posture is asked again because GoDown above may have changed it. For a down victim the
  // recorded attacker replaces both guids of the incoming record.
  if (victim && victim->PostureType() == kPostureDown) {
    attacker = e->lastAttacker;
    instigator = kEntityGuidNone;
  }
  float distance = F(r.tail);
  // Measured from the instigator's character, else the attacker's. An attacker that is gone or no
  // character gives 0, so the result never carries the negative marker.
  if (distance < 0.0f) {
    DamageVictim* from = CharacterOf(instigator != kEntityGuidNone ? instigator : attacker);
    distance = from ? Vec3_Length(Vec3_Sub(from->Position(), e->GetWorldPosition())) : 0.0f;
  }
  DamageRecord out;
  out.header[0] = attacker;
  out.header[1] = instigator;
  out.header[2] = e->guid;
  out.header[3] = kind;
  out.header[4] = r.header[4];
  // The amount really taken, not the damage asked for: a lethal 200 against 60 health is reported
  // as 60. The same value is repeated in body word 10.
  DamageRecord_SetFloat(&out.header[5], amount);
  out.field8[0] = r.field8[0];
  DamageRecord_SetFloat(&out.field8[1], health);
  for (uint32_t i = 0; i < 9; ++i) out.body[i] = r.body[i];
  out.body[9] = r.body[9];
  DamageRecord_SetFloat(&out.body[10], amount);
  out.body[11] = r.body[11];
  out.body[12] = r.body[12];
  out.body[13] = r.body[13];
  out.body[14] = r.body[14];
  // A negative word 15 takes over word 14; an area event has -1 in both and keeps -1.
  out.body[15] = int32_t(r.body[15]) < 0 ? r.body[14] : r.body[15];
  out.bytes[0] = r.bytes[0];
  out.bytes[3] = r.bytes[3];
  out.bytes[4] = r.bytes[4];
  DamageRecord_SetFloat(&out.tail, distance);
  const bool killed = !wasDead && health <= 0.0f;
  // The message that reports a death is sent as reliable; other hits are not.
  e->SendDamageToBody(out, killed);
  // A sleeping physics body is woken for every accepted hit, before the impulse is added below.
  if (e->handle && e->handle->body && (e->handle->body->flags & kBodyAsleep)) PhysicsHandle_Wake(e->handle);
  e->OnDamageRecordApplied(out);
  if (e->handle) {
    Vec3 dir = V(&r.body[3]);
    // The direction is normalised so that only the strength sets the size of the push; a zero
    // direction gives no push.
    const float len = Vec3_Length(dir);
    if (len > 0.0f) dir = Vec3_Scale(dir, 1.0f / len);
    const Vec3 impulse = Vec3_Scale(dir, DamageRecord_ImpulseStrength(r));
    // One NaN or infinite component drops the whole impulse, which keeps such values out of the
    // physics body.
    if (std::isfinite(impulse.x) && std::isfinite(impulse.y) && std::isfinite(impulse.z))
      PhysicsHandle_AddImpulseAtPoint(e->handle, impulse, V(&r.body[0]), false);
  }
  if (killed) {
    // Scoring works on the incoming record with its own guids, not on the result, where a down
    // victim's attacker was replaced. Only the measured distance is carried over.
    DamageRecord copy = r;
    DamageRecord_SetFloat(&copy.tail, distance);
    GameEntity_ScoreKill(e, copy);
  }
  return true;
}

void GameEntity_SendDamageToBody(GameEntity* e, const DamageRecord& r, bool reliable) {
  // The weapons' own sender comes first. When it declines, the raw form is used offline only; in a
  // network game nothing more is sent.
  if (GameWeaponsDamageRecords_Get()->DamageRecord_SendToEntity(r, e->guid, reliable, e->GetHealth())) return;
  // Without the weapons an offline game still tells its body, in the
  // record's own raw form.
  if (NetGame_IsNetworked()) return;
  uint8_t raw[kDamageRecordWireSize];
  DamageRecord_WriteRaw(r, raw);
  NetMessage* m = NetMessage_Alloc(kGameMsgBodyHitRaw, kDamageRecordWireSize, e->classId, raw);
  if (!m) return;
  m->destination = kNetDestLocalObject;
  m->target = e->guid;
  if (reliable) m->flags |= kNetMessageReliable;
  NetMessage_Route(m, true, true);
}

bool GameEntity::ApplyDamageRecord(const DamageRecord& record, bool forced, uint32_t extra) {
  return GameEntity_ApplyDamage(this, record, forced, extra);
}

void GameEntity::SendDamageToBody(const DamageRecord& result, bool reliable) {
  GameEntity_SendDamageToBody(this, result, reliable);
}

// ---- kill scoring ------------------------------------------------------------------

namespace {
bool IsVehicleClass(uint16_t cls) { return cls >= kVehicleClassFirst && cls <= kVehicleClassLast; }

// A float taken as a score integer: NaN gives 0, values past the 32-bit
// range the nearest bound (a converted float outside it is undefined).
int32_t ScoreInt(double v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return int32_t(v);
}
// The sum is made in 64 bits, where two 32-bit scores cannot overflow, and then held at the
// bounds: 2147483647 plus 1 stays 2147483647.
int32_t ScoreAdd(int64_t a, int64_t b) { return ScoreInt(double(a + b)); }

int32_t KillPoints(uint32_t type, float v, const MpScoreRecord& killer, const MpScoreRecord& victim) {
  if (type == 4 || type == 5) return 1;
  // The distance value rounded up, so 2.1 gives 3. The caller leaves it at 0 for kills that do not
  // count by distance, which then earn nothing in these modes.
  if (type == 6 || type == 7) return ScoreInt(std::ceil(double(v)));
  if (type == 13) return killer.team == 1 && victim.team == 0 ? 1 : 0;
  return 0;
}

void SendKillNotice(GameEntity* victim, GameEntity* killer, const DamageRecord& r, bool character) {
  const AttribSet* weapon = Blueprint_FindProperty(kWeaponCategory, r.field8[0]);
  const uint32_t kind = r.header[3];
  // A kill without a known weapon is announced only for the stealth and vehicle explosion kinds.
  if (!weapon && kind != kKindStealth && kind != kKindVehicleExplosion) return;
  const AttribSet* entry = Blueprint_FindProperty(victim->blueprintKey, victim->blueprintEntry);
  float multiplier = 1.0f;
  if (weapon) {
    multiplier = AttribSet_GetFloat(weapon, kAttrWeaponMultiplier, 1.0f);
  } else if (const AttribSet* rules = Blueprint_FindProperty(kScoreCategory, kRulesCategory)) {
    multiplier = AttribSet_GetFloat(rules, kAttrNoWeaponMultiplier, 1.0f);
  }
  // A victim without a blueprint entry scores 0. With a kill score of 100, a weapon multiplier of
  // 1.5 and a settings multiplier of 2 the notice says 300.
  const float score = (entry ? AttribSet_GetFloat(entry, kAttrKillScore, 0.0f) : 0.0f) * multiplier *
                      GameMultiplayerScores_Get()->Settings_ScoreMultiplier();
  uint32_t words[9] = {};
  words[0] = victim->guid;
  words[1] = r.header[4];
  std::memcpy(&words[2], &score, 4);
  std::memcpy(&words[3], &r.tail, 4);
  words[4] = character || IsVehicleClass(victim->classId) ? 1u : 0u;
  words[5] = character ? 1u : 0u;
  words[6] = weapon ? uint32_t(AttribSet_GetInt(weapon, kAttrKillIcon, 0)) : 0u;
  uint8_t payload[kKillNoticeBytes];
  // Only the first seven words are copied; the eight flag bytes below complete the 36.
  std::memcpy(payload, words, 28);
  const uint8_t tail[8] = {r.bytes[3], r.bytes[4], 0, uint8_t(kind == kKindStealth), 0,
                           uint8_t(kind == kKindVehicleExplosion), 0, 0};
  std::memcpy(payload + 28, tail, 8);
  NetMessage* m = NetMessage_Alloc(kKillNotice, kKillNoticeBytes, victim->classId, payload);
  if (!m) return;
  // Addressed to the killer's entity itself: the host delivers it there and
  // the Character relays it to its body, whose player's record takes it on
  // the killer's machine. (An object destination would name a player.)
  m->destination = killer->guid;
  m->target = killer->guid;
  NetMessage_Route(m, true, true);
}
}  // namespace

// Player records change only in online versus, but the statistics report and the kill notice go
// out in every mode for a player's kill of another faction. Own kills, kills within a faction and
// kills by anyone but a player return before those two.
void GameEntity_ScoreKill(GameEntity* e, const DamageRecord& r) {
  const EntityGuid killerGuid = Responsible(r);
  GameMultiplayerScores* mp = GameMultiplayerScores_Get();
  const uint32_t type = GameType_Current();
  DamageVictim* victimCharacter = e->GetDamageVictim();
  MpScoreRecord victimRecord, killerRecord;
  const bool victimHasRecord = victimCharacter && mp->ScoreRecord_Get(victimCharacter->PlayerId(), &victimRecord);
  // Killing oneself adds a death to the player's record and costs no score.
  if (killerGuid == e->guid) {
    if (OnlineVersus() && victimCharacter && e->IsPlayerControlled() && victimHasRecord) {
      ++victimRecord.deaths;
      mp->ScoreRecord_Put(victimRecord);
    }
    return;
  }
  GameEntity* killer = killerGuid == kEntityGuidNone ? nullptr : GameEntityRegistry_Find(killerGuid);
  if (!killer) return;
  DamageVictim* killerCharacter = killer->GetDamageVictim();
  const bool killerIsPlayer = killerCharacter && killer->IsPlayerControlled();
  const bool killerHasRecord = killerIsPlayer && mp->ScoreRecord_Get(killerCharacter->PlayerId(), &killerRecord);
  if (killer->GetFaction() == e->GetFaction()) {
    if (OnlineVersus() && GameType_IsTeamGame(type) && e->IsPlayerControlled() && killerIsPlayer) {
      if (killerHasRecord) {
        // The rules are keyed by the mode's settings entry, not its code.
        const uint32_t settings = type < kGameModeHashCount ? kGameModeHashes[type] : 0;
        const AttribSet* rules = settings ? Blueprint_FindProperty(kRulesCategory, settings) : nullptr;
        // The magnitude in 64 bits: |INT_MIN| does not fit 32.
        const int64_t stored = rules ? AttribSet_GetInt(rules, kAttrTeamKillPenalty, 0) : 0;
        const int64_t penalty = stored < 0 ? -stored : stored;
        // The score stops at 0: 300 less a penalty of 100 leaves 200, while 50 less 100 leaves 0.
        // The kill count is not touched.
        const int64_t left = int64_t(killerRecord.score) - penalty;
        killerRecord.score = left > 0 ? ScoreInt(double(left)) : 0;
        mp->ScoreRecord_Put(killerRecord);
      }
      if (victimHasRecord) {
        ++victimRecord.deaths;
        mp->ScoreRecord_Put(victimRecord);
      }
    }
    return;
  }
  if (!killerIsPlayer) return;
  if (OnlineVersus() && killerHasRecord) {
    float v = 0.0f;
    int32_t best = 0;
    if (r.header[3] == kKindSniperHead || r.bytes[3]) {
      // The distance is held at 0 or above, since a negative base with a fractional exponent would
      // give NaN. Distance 100 with exponent 0.5 gives 10, and `best` keeps it in tenths as 100.
      v = std::pow(F(r.tail) > 0.0f ? F(r.tail) : 0.0f, mp->Match_DistanceExponent());
      best = ScoreInt(std::round(double(v) * 10.0));
    }
    const int32_t points = KillPoints(type, v, killerRecord, victimRecord);
    killerRecord.score = ScoreAdd(killerRecord.score, points);
    killerRecord.kills = ScoreAdd(killerRecord.kills, 1);
    if (best > killerRecord.bestDistance) killerRecord.bestDistance = best;
    // Mode 13 keeps no team totals here. In the others any team but 0 counts as index 1, which
    // keeps the index within the two totals.
    if (type != 13) {
      const uint8_t team = killerRecord.team ? 1 : 0;
      killerRecord.teamTotals[team] = ScoreAdd(killerRecord.teamTotals[team], points);
      if (GameType_IsTeamGame(type) && points != 0) mp->ScoreRecords_SetTeamTotal(team, killerRecord.teamTotals[team]);
    }
    // Written after the team total was raised; this copy already holds the new total, so storing
    // it does not bring back the old one.
    mp->ScoreRecord_Put(killerRecord);
    // The victim's record is read again: it holds its copy of the team
    // total just raised, which the copy read before the kill would undo.
    if (victimHasRecord && mp->ScoreRecord_Get(victimCharacter->PlayerId(), &victimRecord)) {
      ++victimRecord.deaths;
      mp->ScoreRecord_Put(victimRecord);
    }
  }
  GameMultiplayerStats_Get()->EndGameStats_ReportKill(killerGuid, e->guid, r.header[3]);
  SendKillNotice(e, killer, r, victimCharacter != nullptr);
}
