// Hit and death reactions: the choosers over the hit-reaction sets, the
// reaction to a lethal hit, the held death and its release, vehicle deaths
// and passenger hits.
#include "game/characters/actor/actor_hit_reactions.h"
#include "animation/services/camera_service.h"

#include <cmath>
#include <cstring>

#include "animation/character/char_anim_ctrl.h"
#include "animation/services/game_characters_hit_reactions.h"
#include "game/flow/services/damage_record.h"
#include "animation/services/vehicle_service.h"
#include "game/characters/services/game_weapons_pickups.h"
#include "game/characters/services/game_weapons_item_state.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/text/name_hash.h"
#include "foundation/time/random.h"
#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_damage.h"
#include "game/characters/actor/actor_queries.h"
#include "game/characters/actor/actor_voice.h"
#include "game/characters/character/character.h"
#include "game/characters/character/character_damage.h"
#include "game/characters/moves/carry_moves.h"
#include "game/characters/moves/game_move.h"
#include "game/characters/moves/vehicle_moves.h"
#include "game/flow/game_message_kinds.h"
#include "network/base/net_message.h"
#include "resources/blueprint.h"

namespace {
constexpr uint32_t kDamageTypeNoTypeFlag = 0x264440F7u;
constexpr uint32_t kMountMove = 0xED563AA2u;  // "Corvane_Move_Mount"
constexpr uint32_t kVehicleCategory = 0x14638F2Cu;
constexpr uint32_t kVehiclePassengers = 0x8C67E927u;
// Seat keys are consecutive numbers; SeatEntry adds the seat's offset within its range to this
// one.
constexpr uint32_t kSeatKeyFirst = 0x992C9C1Bu;
constexpr uint32_t kPassengerHitSet = 0x6E42665Eu;
constexpr uint16_t kVehicleEventType = kGameMsgVehicleDoor;
constexpr uint16_t kMoveStartType = 186;

const char* const kDirectionNames[4] = {"FrontHit", "BackHit", "LeftHit", "RightHit"};
// These values index kDirectionNames, so both orders must stay the same.
enum { kFront = 0, kBack = 1, kLeft = 2, kRight = 3 };

float Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// A null set gives 0, which lets the lookups below be chained without a test at each link; the
// callers check the end of the chain.
uint32_t SetHash(const AttribSet* set, uint32_t key) { return set ? AttribSet_GetHash(set, key, 0) : 0; }

// prefix + "." + direction (0: the bare texts).
uint32_t DirectionPrefix(uint32_t region, int direction) {
  if (!region) return 0;
  return NameHash_Continue(NameHash_Continue(region, "."), kDirectionNames[direction]);
}

uint32_t ChooseVersion(const AttribSet* set, uint32_t region, int direction) {
  return SetHash(set, HitReaction_VersionKey(set, DirectionPrefix(region, direction), Random_Next()));
}

// The mask covers seat bits 0 to 12, the same range HitReaction_FindSet searches. A seat bit
// without a vehicle id does not count as seated.
bool ActorUsesVehicleSet(const Actor* a) {
  return (Actor_SeatWord(a) & 0x1FFFu) && Actor_SeatVehicleId(a) != kEntityGuidNone;
}

// The death pair: second, then first; answers whether the controller had a
// current entry (the pair then replaces nothing and its own ragdoll event
// ends it). A body whose data names no death pair has nothing to play that
// would ever hand it to its ragdoll: it answers false, so that it falls at
// once instead of standing dead for good.
bool PlayDeathPair(Actor* a) {
  CharAnimCtrl* c = a->animController;
  if (!c) return false;
  // Must be read before the pair is played, since it describes what the controller was doing until
  // now and also decides whether the pair replaces it.
  const bool hadEntry = c->GetCurrentCellEntry() != nullptr;
  const uint32_t first = HitReaction_PickDeathAnim(a, true);
  const uint32_t second = HitReaction_PickDeathAnim(a, false);
  if (!first && !second) return false;
  CharAnimCtrl_PlayFullBodyPair(c, second, first, !hadEntry);
  return hadEntry;
}

void RagdollWithStoredImpulse(Actor* a, const Vec3& point) {
  Actor_StartRagdoll(a, a->ragdollImpulse, point, nullptr, nullptr);
  // Cleared after the call and not before: Actor_ReleaseDeath passes ragdollPoint itself by
  // reference. Clearing makes each stored push count once.
  a->ragdollImpulse = Vec3{0, 0, 0};
  a->ragdollPoint = Vec3{0, 0, 0};
}

const AttribSet* BodyBlueprint(GameEntityBody* b) {
  return b ? Blueprint_FindProperty(b->blueprintKey, b->blueprintEntry) : nullptr;
}

// The seat entry of the lowest seat bit in [lowBit, highBit] (its key rises
// from 0x992c9c1b), through the vehicle's passengers blueprint.
const AttribSet* SeatEntry(GameEntityBody* vehicle, uint32_t seats, uint32_t lowBit, uint32_t highBit,
                           uint32_t* bitOut) {
  const AttribSet* passengers =
      Blueprint_FindProperty(kVehicleCategory, SetHash(BodyBlueprint(vehicle), kVehiclePassengers));
  // The lowest set bit wins, and the key counts from lowBit, not from bit 0: in the range 9 to 12,
  // bit 10 gives kSeatKeyFirst + 1. When no bit matches, bitOut is left untouched.
  for (uint32_t bit = lowBit; bit <= highBit; ++bit)
    if (seats & (1u << bit)) {
      if (bitOut) *bitOut = bit;
      return Blueprint_FindProperty(kHitReactionSetBlueprint, SetHash(passengers, kSeatKeyFirst + bit - lowBit));
    }
  return nullptr;
}

// Starts a vehicle death move on the body by message. The move id lies at offset 0. The checkpoint
// form is 64 bytes with e at 60 and ignores d; the other form is 68 bytes with d at 60 and e at
// 64.
bool SendVehicleDeath(Actor* a, uint32_t move, uint32_t d, uint32_t e, bool checkpoint) {
  uint8_t payload[68] = {};
  std::memcpy(payload, &move, 4);
  uint32_t size = 68;
  if (checkpoint) {
    size = 64;
    std::memcpy(payload + 60, &e, 4);
  } else {
    std::memcpy(payload + 60, &d, 4);
    std::memcpy(payload + 64, &e, 4);
  }
  NetMessage* m = NetMessage_Alloc(kMoveStartType, size, a->classId, payload);
  // Returning before the flag is set lets Actor_OnDamageReaction go on to the ordinary reaction.
  if (!m) return false;
  m->destination = kNetDestLocalObject;
  m->target = a->guid;
  NetMessage_Route(m, true, true);
  a->flags |= kActorFlagDeathReactionSent;
  return true;
}
}  // namespace

uint32_t Actor_SeatWord(const Actor* a) {
  const Character* c = CharacterRegistry_Find(a->guid);
  return c ? c->seatFlags : 0;
}
// The character's current vehicle comes first; the vehicle the actor was spawned in stands in when
// there is no character or it has no vehicle.
uint32_t Actor_SeatVehicleId(const Actor* a) {
  const Character* c = CharacterRegistry_Find(a->guid);
  if (c && c->vehicleId != kEntityGuidNone) return c->vehicleId;
  return a->spawnVehicleId;
}

uint32_t HitReaction_VersionKey(const AttribSet* set, uint32_t prefix, uint32_t x) {
  int32_t n = set ? AttribSet_GetInt(set, NameHash_Continue(prefix, ".NumberOfVersions"), 1) : 1;
  // A count below 1 in the data would otherwise make the modulo below divide by zero.
  if (n < 1) n = 1;
  // The version number is added to the hash as an integer, not as text. With 3 versions and x =
  // 10: 10 >> 1 is 5, 5 % 3 is 2, so the key is the ".Anim0" hash + 3.
  return NameHash_Continue(prefix, ".Anim0") + (x >> 1) % uint32_t(n) + 1;
}

// Picks an animation by the hit region and by the angle between the hit direction and the body's
// forward axis. A fall skips both and uses one fixed entry; a full blast reaction replaces the
// region but keeps the direction. The result is 0 when the set is null or has no such entry.
uint32_t HitReaction_ChooseIn(const AttribSet* set, const Matrix3& m, int32_t hitPart, const Vec3& direction,
                              bool fullReaction, bool fall, bool blast, bool randomNeighbour) {
  if (!set) return 0;
  if (fall) return SetHash(set, kHitRegionFall);
  uint32_t region = HitPart_GetRegion(hitPart);
  if (fullReaction && blast) region = kHitRegionBlast;
  const Vec3 forward = Vec3_Normalized(Matrix3_Column(m, 2));
  const float l = Dot(forward, direction);
  bool neighbour = false;
  // The bands lie 30 to 60 degrees off the forward or backward axis, where two names fit about
  // equally well; there a leg hit takes the neighbouring name half the time. The random number is
  // drawn only when region and band match.
  if (region == 0x0032A025u && randomNeighbour && ((l > 0.5f && l < 0.866f) || (l > -0.866f && l < -0.5f)))
    neighbour = (Random_Next() & 2u) != 0;
  // With forward (0, 0, 1) and direction (1, 0, 0) this is 1 and names LeftHit; exactly 0 names
  // RightHit.
  const float side = direction.x * forward.z - direction.z * forward.x;
  const int sideName = side <= 0.0f ? kRight : kLeft;
  int name;
  if (l > kHitDirectionBand) {
    // A hit travelling the way the body faces arrives from behind, hence BackHit for a large
    // positive l.
    name = neighbour ? sideName : kBack;
  } else if (l < -kHitDirectionBand) {
    name = neighbour ? sideName : kFront;
  } else {
    name = neighbour ? kFront : sideName;
  }
  return ChooseVersion(set, region, name);
}

// Differs from HitReaction_ChooseIn in its naming: the direction that gives BackHit there gives
// FrontHit here, and the reverse. Keep the two apart when changing either. It knows no fall or
// blast case.
uint32_t HitReaction_ChooseMovingIn(const AttribSet* set, const Matrix3& m, int32_t hitPart,
                                    const Vec3& direction) {
  if (!set) return 0;
  const uint32_t region = HitPart_GetRegion(hitPart);
  const Vec3 forward = Vec3_Normalized(Matrix3_Column(m, 2));
  const float l = Dot(forward, direction);
  // Only the legs take the neighbour, with no flag asked, in the same bands
  // of the direction as the layered choice.
  const bool neighbour = region == 0x0032A025u && ((l > 0.5f && l < 0.866f) || (l > -0.866f && l < -0.5f)) &&
                         (Random_Next() & 2u) != 0;
  int name;
  if (l > kHitDirectionBand) {
    name = kFront;
  } else if (l < -kHitDirectionBand) {
    // Reached only between the two direction bands, so a neighbour drawn for a larger l has no
    // effect.
    name = kBack;
  } else if (neighbour) {
    name = kBack;
  } else {
    name = Dot(Matrix3_Column(m, 0), direction) >= 0.0f ? kRight : kLeft;
  }
  return ChooseVersion(set, region, name);
}

// Splits a slanted hit between two animations. The primary one belongs to the nearest body axis,
// the secondary one to what is left of the direction. Returns 0 when there is no primary or when a
// secondary was looked up, otherwise the small leftover weight.
float HitReaction_ChooseBlendIn(const AttribSet* set, const Matrix3& m, int32_t hitPart, const Vec3& direction,
                                HitReactionPick* out) {
  out->primary = HitReaction_ChooseIn(set, m, hitPart, direction, false, false, false, false);
  if (!out->primary) return 0.0f;
  const Vec3 forward = Vec3_Normalized(Matrix3_Column(m, 2));
  const float l = Dot(forward, direction);
  Vec3 axis;
  if (l > kHitDirectionBand) {
    axis = forward;
  } else if (l < -kHitDirectionBand) {
    axis = Vec3_Neg(forward);
  } else {
    const Vec3 right = Vec3_Normalized(Matrix3_Column(m, 0));
    axis = direction.x * forward.z - direction.z * forward.x > 0.0f ? right : Vec3_Neg(right);
  }
  float x = Dot(direction, axis);
  // Rounding can push the dot product of unit vectors just past 1, for which acos gives NaN.
  x = x > 1.0f ? 1.0f : (x < -1.0f ? -1.0f : x);
  // Maps the angle to the axis linearly onto a weight: 0 degrees gives 1 and 90 degrees gives 0.
  // At x = 0.866 the angle is 30 degrees, so the primary weight is about 0.67 and the secondary
  // about 0.33.
  out->primaryWeight = (1.5707964f - std::acos(x)) * 0.63661975f;
  out->secondaryWeight = 1.0f - out->primaryWeight;
  // At a leftover of 0.01 or less the direction nearly equals the axis, and normalising the tiny
  // remainder would give an arbitrary direction.
  if (out->secondaryWeight > 0.01f) {
    const Vec3 rest = Vec3_Normalized(Vec3_Sub(direction, Vec3_Scale(axis, x)));
    out->secondary = HitReaction_ChooseIn(set, m, hitPart, rest, false, false, false, false);
    return 0.0f;
  }
  return out->secondaryWeight;
}

// A seated body takes its set from the vehicle seat and never falls back to its weapon, even if
// the vehicle is not found. Any other body goes from its weapon item to the weapon's animation
// set, then by state (full reaction) or locomotion (layered reaction) to the hit-reaction set.
const AttribSet* HitReaction_FindSet(Actor* a, bool fullReaction) {
  if (!a) return nullptr;
  if (ActorUsesVehicleSet(a)) {
    GameEntityBody* vehicle = GameEntityBodyRegistry_Find(Actor_SeatVehicleId(a));
    if (!vehicle) return nullptr;
    return SeatEntry(vehicle, Actor_SeatWord(a), 0, 12, nullptr);
  }
  const uint32_t item = Actor_GetWeaponItem(a);
  const AttribSet* itemSet = item ? GameWeaponsItemState_Get()->WeaponItem_AttribSet(a->weaponHolder, item) : nullptr;
  const AttribSet* animSet = Blueprint_FindProperty(kWeaponAnimSetBlueprint, SetHash(itemSet, kWeaponAnimSetKey));
  if (!animSet) return nullptr;
  AttribValue value{};
  const bool found = fullReaction ? Actor_FindStateProperty(a, animSet, kHitReactionFullKey, &value, true)
                                  : Actor_FindLocomotionProperty(a, animSet, kHitReactionLayeredKey, &value, true);
  return found ? Blueprint_FindProperty(kHitReactionSetBlueprint, value.hash) : nullptr;
}

uint32_t HitReaction_Choose(Actor* a, int32_t hitPart, const Vec3& direction, bool fullReaction, bool fall,
                            bool blast, bool randomNeighbour) {
  // Without a current cell entry no reaction is chosen; 0 tells the caller to use another way.
  if (!a || !a->animController || !a->animController->GetCurrentCellEntry()) return 0;
  return HitReaction_ChooseIn(HitReaction_FindSet(a, fullReaction), a->GetOrientation(), hitPart, direction,
                              fullReaction, fall, blast, randomNeighbour);
}

float HitReaction_ChooseBlend(Actor* a, int32_t hitPart, const Vec3& direction, HitReactionPick* out) {
  *out = HitReactionPick();
  if (!a || !a->animController || !a->animController->GetCurrentCellEntry()) return 0.0f;
  return HitReaction_ChooseBlendIn(HitReaction_FindSet(a, false), a->GetOrientation(), hitPart, direction, out);
}

uint32_t HitReaction_ChooseMoving(Actor* a, int32_t hitPart, const Vec3& direction) {
  if (!a || !a->animController || !a->animController->GetCurrentCellEntry()) return 0;
  return HitReaction_ChooseMovingIn(HitReaction_FindSet(a, false), a->GetOrientation(), hitPart, direction);
}

// The pair hangs off the full-reaction set. Each call draws its own random number, so the first
// and second animation of a pair can have different versions.
uint32_t HitReaction_PickDeathAnim(Actor* a, bool first) {
  const AttribSet* pair =
      Blueprint_FindProperty(kHitReactionSetBlueprint, SetHash(HitReaction_FindSet(a, true), kHitReactionDeathPair));
  if (!pair) return 0;
  const uint32_t prefix = first ? kDeathPairFirst : kDeathPairSecond;
  return SetHash(pair, HitReaction_VersionKey(pair, prefix, Random_Next()));
}

uint32_t HitReaction_PickExtra(Actor* a, bool /*fullReaction*/) {
  // A null body leaves item at 0, and the weapon holder is then not read on the next line.
  const uint32_t item = a ? Actor_GetWeaponItem(a) : 0;
  const AttribSet* itemSet = item ? GameWeaponsItemState_Get()->WeaponItem_AttribSet(a->weaponHolder, item) : nullptr;
  const AttribSet* animSet = Blueprint_FindProperty(kWeaponAnimSetBlueprint, SetHash(itemSet, kWeaponAnimSetKey));
  const AttribSet* extra = Blueprint_FindProperty(kHitReactionExtra, SetHash(animSet, kHitReactionExtra));
  if (!extra) return 0;
  return SetHash(extra, HitReaction_VersionKey(extra, kHitReactionExtra, Random_Next()));
}

float HitReaction_ImpulseModifier(Actor* a) {
  const AttribSet* set = HitReaction_FindSet(a, true);
  const AttribSet* entry = Blueprint_FindProperty(kHitReactionBlueprint, SetHash(set, kHitReactionBlueprint));
  // The default of 1 leaves an impulse unchanged when the set or the value is missing.
  return entry ? AttribSet_GetFloat(entry, kHitReactionImpulseModifier, 1.0f) : 1.0f;
}

// Runs once per death, guarded by kActorFlagDeathReactionSent. The vehicle death is tried first
// and sets that flag itself; if it declines, the full-body choice follows.
void Actor_OnDamageReaction(Actor* a, const DamageRecord& r) {
  if (!a || (a->flags & kActorFlagDeathReactionSent) || Actor_IsRagdolled(a)) return;
  if (ActorUsesVehicleSet(a) && Actor_ChooseVehicleDeath(a, r)) return;
  const bool blast = DamageType_Bool(r.header[3], kDamageTypeIsExplosive);
  const bool fall = r.header[0] == a->guid && (a->flags & kActorFlagSelfHitFalls);
  if (!a->animController) return;
  a->flags |= kActorFlagDeathReactionSent;
  const uint32_t key =
      HitReaction_Choose(a, DamageRecord_HitPart(r), DamageRecord_Direction(r), true, fall, blast, false);
  if (key) {
    CharAnimCtrl_PlayFullBodyPair(a->animController, key, 0, false);
  } else if (!a->externallyPlaced) {
    Actor_PlayDamageReaction(a, r, true);
  }
}

// Plays the layered reaction and, for a lethal hit, the step towards the ragdoll. Returns the busy
// state only on the path without a layered reaction (no controller, or a lethal blast); every
// other path returns false.
bool Actor_PlayDamageReaction(Actor* a, const DamageRecord& r, bool lethal) {
  if (!a) return false;
  const uint32_t type = r.header[3];
  const bool blast = DamageType_Bool(type, kDamageTypeIsExplosive);
  const bool mounting = Actor_IsAIBody(a) && Actor_HasCurrentMove(a) && Actor_GetCurrentMove(a)->moveId == kMountMove;
  const bool typeFlag = type != kDamageTypeNoTypeFlag && !mounting;
  const uint32_t held = Actor_GetHeldItem(a);
  bool busy = held && a->weaponHolder && GameWeaponsItemState_Get()->WeaponItem_IsBusy(a->weaponHolder, held, false);
  if (!busy) busy = (a->flags & kActorFlag7) != 0;
  const bool flag = blast || busy;
  Vec3 dir = DamageRecord_Direction(r);
  // The layered reaction works with the horizontal direction alone.
  dir.y = 0.0f;
  dir = Vec3_Normalized(dir);
  // A body held in place by something else may not fall until Actor_ReleaseDeath has set the
  // released flag.
  const bool released = !a->externallyPlaced || (a->flags & kActorFlagDeathReleased);
  if (!a->animController || (lethal && blast)) {
    if (!(lethal && released)) return busy;
    PlayDeathPair(a);
    RagdollWithStoredImpulse(a, DamageRecord_HitPoint(r));
    return busy;
  }
  float strength = 1.0f;
  if (Actor* attacker = ActorRegistry_Find(r.header[0]))
    if (const uint32_t weapon = Actor_GetWeaponItem(attacker))
      strength = GameWeaponsPickups_Get()->WeaponItem_HitReactionStrength(attacker->weaponHolder, weapon);
  CharAnimCtrl_HitReaction(a->animController, DamageRecord_HitPart(r), strength, dir, flag, lethal, typeFlag);
  if (!lethal) return false;
  // PlayDeathPair runs for every lethal hit that gets here, since it is the left operand. True
  // means the pair ends in its own ragdoll event; otherwise the body falls now, unless it is still
  // held.
  if (PlayDeathPair(a) || !released) return false;
  RagdollWithStoredImpulse(a, DamageRecord_HitPoint(r));
  return false;
}

void Actor_ReleaseDeath(Actor* a) {
  if (!a) return;
  // Set even when no reaction has been sent yet, so that a lethal reaction arriving later finds
  // the body released and may drop it at once.
  a->flags |= kActorFlagDeathReleased;
  if (!(a->flags & kActorFlagDeathReactionSent) || Actor_IsRagdolled(a)) return;
  // A body a bullet-camera shot still holds in place falls when the hold
  // ends (the hold's end releases it again): the shot shows it where the
  // bullet met it.
  if (a->externallyPlaced && CameraService_Get()->BulletCam_ShotRunning()) return;
  if (const GameMove* m = Actor_GetCurrentMove(a)) {
    static const uint32_t kDeathMoves[4] = {NameHash_Compute("Corvane_Move_VehicleDeath"),
                                            NameHash_Compute("Corvane_Move_VehicleDeathIdle"),
                                            NameHash_Compute("Corvane_Move_VehicleDeathSpecial"),
                                            NameHash_Compute("Corvane_Move_VehicleDeathIdleFromCheckPoint")};
    for (uint32_t id : kDeathMoves)
      if (m->moveId == id) return;
  }
  PlayDeathPair(a);
  RagdollWithStoredImpulse(a, a->ragdollPoint);
}

// Chooses two death animations, d and e, by vehicle class and seat, and sends the matching move.
// False means that nothing was sent and the caller should use the ordinary reaction, as for any
// class not listed.
bool Actor_ChooseVehicleDeath(Actor* a, const DamageRecord& r) {
  GameEntityBody* vehicle = GameEntityBodyRegistry_Find(Actor_SeatVehicleId(a));
  if (!vehicle) return false;
  const uint32_t seats = Actor_SeatWord(a);
  const bool checkpoint = (a->flags & kActorFlagCheckpointDeath) != 0;
  const Vec3 against = Vec3_Neg(DamageRecord_Direction(r));
  const Matrix3 m = a->GetOrientation();
  uint32_t d = 0, e = 0;
  const AttribSet* seat = nullptr;
  uint32_t bit = 0;
  switch (vehicle->classId) {
    case 32790:
      seat = SeatEntry(vehicle, seats, 1, 8, &bit);
      if (!seat) return false;
      if (bit <= 2) {
        d = SetHash(seat, 0xBACDB057u);
        e = SetHash(seat, 0xE96F670Bu);
      } else {
        // One k serves both lookups, so d and e come from the same of four variants: a random 6
        // gives k = 3.
        const uint32_t k = (Random_Next() >> 1) & 3u;
        d = SetHash(seat, 0x9EE85ABAu + k);
        e = SetHash(seat, 0x447D7A86u + k);
      }
      break;
    case 32791: {
      if (!(seats & 1u)) return false;
      seat = BodyBlueprint(vehicle);
      const float c = Dot(Matrix3_Column(m, 2), against);
      // The limit of 0.707 is the cosine of 45 degrees, so the first two cases each cover a
      // quarter turn around the forward axis.
      if (c > 0.707f) {
        d = SetHash(seat, 0xFF357DE4u), e = SetHash(seat, 0x0F7B099Eu);
      } else if (c < -0.707f) {
        d = e = SetHash(seat, 0x4CCBA2DEu);
      } else if (Dot(Matrix3_Column(m, 1), against) > 0.0f) {
        d = SetHash(seat, 0xD0507A88u), e = SetHash(seat, 0xFBB8537Au);
      } else {
        d = SetHash(seat, 0x3A1537BBu), e = SetHash(seat, 0xE768DE27u);
      }
      break;
    }
    case 32797: {
      seat = SeatEntry(vehicle, seats, 9, 12, &bit);
      if (!seat) return false;
      if (DamageRecord_SpecialFlag(r) || checkpoint || !(seats & ((1u << 9) | (1u << 10)))) {
        d = SetHash(seat, 0xBACDB057u);
        e = SetHash(seat, 0xE96F670Bu);
        break;
      }
      d = SetHash(seat, 0x401EBA22u);
      // Checked before the vehicle is notified, so a missing animation does not leave the vehicle
      // reacting to a death that never plays.
      if (!d) return false;
      const bool nine = (seats & (1u << 9)) != 0;
      uint8_t payload[8] = {};
      const uint32_t event = SetHash(BodyBlueprint(vehicle), nine ? 0x813015D9u : 0xEC18110Au);
      std::memcpy(payload, &event, 4);
      payload[4] = nine ? 1 : 0;
      NetMessage event32883{};
      event32883.type = kVehicleEventType;
      event32883.target = vehicle->guid;
      event32883.destination = a->guid;
      event32883.payload = payload;
      event32883.payloadLength = sizeof payload;
      event32883.sender = kNetMachineLocal;
      // Handed directly to the vehicle rather than routed, so the message and its payload can live
      // on the stack for the length of this call.
      vehicle->HandleMessage(&event32883);
      // Uses the short payload: the single animation travels as e, and the 0 for d is not written.
      return SendVehicleDeath(a, NameHash_Compute("Corvane_Move_VehicleDeathSpecial"), 0, d, true);
    }
    default:
      return false;
  }
  if (!d || !e) return false;
  if (checkpoint) return SendVehicleDeath(a, NameHash_Compute("Corvane_Move_VehicleDeathIdleFromCheckPoint"), d, e, true);
  return SendVehicleDeath(a, NameHash_Compute("Corvane_Move_VehicleDeath"), d, e, false);
}

// For a living passenger. A current move other than the passenger idle blocks the reaction, while
// having no current move does not.
bool Actor_PlayPassengerHit(Actor* a, const DamageRecord& r) {
  if (!a || a->GetHealth() <= 0.0f || !ActorUsesVehicleSet(a) || !a->animController) return false;
  if (const GameMove* m = Actor_GetCurrentMove(a))
    if (m->moveId != NameHash_Compute("Corvane_Move_VehiclePassengerIdle")) return false;
  GameEntityBody* vehicle = GameEntityBodyRegistry_Find(Actor_SeatVehicleId(a));
  if (!vehicle) return false;
  const AttribSet* seat = vehicle->classId == 32791 ? BodyBlueprint(vehicle)
                                                    : SeatEntry(vehicle, Actor_SeatWord(a), 1, 12, nullptr);
  const AttribSet* hits = Blueprint_FindProperty(kHitReactionSetBlueprint, SetHash(seat, kPassengerHitSet));
  if (!hits) return false;
  const Vec3 against = Vec3_Neg(DamageRecord_Direction(r));
  const Matrix3 m = a->GetOrientation();
  const float dd = Dot(Matrix3_Column(m, 2), against), ee = Dot(Matrix3_Column(m, 1), against);
  uint32_t k1, k2;
  const bool front = dd > 0.707f ? ee > 0.0f : (dd < -0.707f ? false : ee <= 0.0f);
  if (dd < -0.707f) {
    k1 = 0x43BE8063u, k2 = 0xE13D9590u;
  } else if (front) {
    k1 = 0xADD6E0E4u, k2 = 0xC03A7157u;
  } else {
    k1 = 0x08E66943u, k2 = 0xA6657E70u;
  }
  const uint32_t anim = SetHash(hits, k1);
  // The first animation is required. The second may be 0, as in Actor_OnDamageReaction, which also
  // plays a single animation that way.
  if (!anim) return false;
  CharAnimCtrl_PlayFullBodyPair(a->animController, anim, SetHash(hits, k2), false);
  return true;
}
