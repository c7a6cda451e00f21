// The trap entity: construction and definition, placement, arming and
// detection, detonation, damage, messages, the saved record and the state.
#include "game/entities/objects/trap.h"

#include "animation/services/game_player_local.h"
#include <cmath>
#include <cstring>

#include "app/console.h"
#include "entity/core/entity_set.h"
#include "entity/core/guid_table.h"
#include "foundation/math/quat.h"
#include "network/base/net_game.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/streams/bit_stream.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/record_reader.h"
#include "foundation/time/clock.h"
#include "game/characters/character/character.h"
#include "game/characters/character/character_registry.h"
#include "game/characters/character/character_tree.h"
#include "game/entities/objects/trip_mine.h"
#include "game/entities/players/player_info.h"
#include "game/flow/levels/game_type.h"
#include "game/weapons/damage/area_damage.h"
#include "game/weapons/damage/damage_apply.h"
#include "game/weapons/damage/damage_records.h"
#include "game/weapons/items/weapon_def.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"
#include "physics/bodies/physics_handle.h"
#include "physics/geometry/box_volume.h"
#include "physics/geometry/oriented_box.h"
#include "physics/geometry/ray_query.h"
#include "resources/blueprint.h"

namespace {

bool g_traceTraps = false;
// Shared by all traps; Trap_NextShotSerial puts it in the low byte of a serial.
uint8_t g_shotCounter = 0;

constexpr uint32_t kAttrBlastEffect = 0x4728CC13u;
constexpr uint32_t kAttrDamageKind = 0xDE875A88u;
// The order is that of Trap::box: minimum then maximum for x, then y, then z. Trap_BoxToVolume and
// Traps_InBox rely on these pairs.
constexpr uint32_t kAttrBox[6] = {0x47E96FB3u, 0x47E96EC5u, 0x47E9E412u, 0x47E9E324u, 0x47EA5871u, 0x47EA5783u};
constexpr uint32_t kAttrHasBox = 0x46464AF8u;
constexpr uint32_t kAttrInnerRadius = 0xEAE512D6u;
constexpr uint32_t kAttrOuterRadius = 0x5C3EDFA5u;
constexpr uint32_t kAttrBlastDamage = 0x3E470834u;
constexpr uint32_t kAttrArmingDelay = 0x5CE659D4u;
constexpr uint32_t kAttrMode = 0x8060C0E6u;
constexpr uint32_t kAttrHealth = 0xB735025Cu;
constexpr uint32_t kAttrPhysicsBlueprint = 0x0035E57Du;
constexpr uint32_t kAttrNotAchievement = 0xE2AF55FBu;
constexpr uint32_t kAttrAchievementValue = 0x51DDE356u;

// The 32-bit value of a key of any type; false when absent.
bool Word(const AttribSet* set, uint32_t key, uint32_t* out) {
  // The raw word has to be read before the value is freed, and the free runs whether or not the
  // key was found. An absent key leaves the output untouched, which lets ApplyBlueprint keep a
  // field's current value.
  AttribValue v{};
  const bool found = AttribSet_Find(set, key, &v);
  const uint64_t raw = v.type == kAttribType_String ? 0 : v.raw;  // a string's word is no value
  AttribValue_FreeString(&v);
  if (!found) return false;
  *out = uint32_t(raw);
  return true;
}
// Copies the bits and converts nothing: the word 0x3F800000 becomes 1.0. The key must therefore
// hold a float.
bool Float(const AttribSet* set, uint32_t key, float* out) {
  uint32_t w = 0;
  if (!Word(set, key, &w)) return false;
  std::memcpy(out, &w, 4);
  return true;
}

void Trace(const Trap* t, const char* what) {
  if (g_traceTraps)
    Console_PrintfNarrow("Corvane.TraceTraps: trap %u (class %u, owner %u) %s", t->guid, uint32_t(t->classId),
                         t->spareId, what);
}

bool AllFinite(const float* v, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i)
    if (!std::isfinite(v[i])) return false;
  return true;
}
Quat SafeQuat(Quat q) {
  // The comparison is negated so that a NaN length also ends in the identity. A quaternion close
  // to zero has no direction to normalise.
  if (!(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w > 1e-12f)) return Quat{0, 0, 0, 1};
  Quat_Normalize(&q);
  return q;
}

// A member of the trap registry as its trap (through the game entity of its
// GUID: the registry holds the virtual base).
Trap* Trap_FromMember(void* member) {
  // The class is tested on the member and again on the entity found by GUID, because the
  // static_cast to Trap is valid only for these two classes. Callers that walk the registry must
  // skip a null answer.
  const EntityCore* core = static_cast<EntityCore*>(member);
  if (core->classId != kTrapClassId && core->classId != kTripMineClassId) return nullptr;
  GameEntity* e = GameEntityRegistry_Find(core->guid);
  return e && (e->classId == kTrapClassId || e->classId == kTripMineClassId) ? static_cast<Trap*>(e) : nullptr;
}

}  // namespace

// Hands out the address of the switch, so a write through it takes effect at the next trace check.
bool* Traps_TraceSwitch() { return &g_traceTraps; }

// ---- construction and definition -----------------------------------------------------

Trap::Trap(uint16_t cls, EntityGuid id, EntityGuid owner) : GameEntity(cls, id) {
  // The owner's faction and player id are copied now, so later target checks and removal by player
  // need no lookup of the owner. An owner that is not a registered character leaves both at their
  // defaults.
  spareId = owner;
  if (Character* c = CharacterRegistry_Find(owner)) {
    faction = c->GetFaction();
    ownerPlayerId = c->playerInfoId;
  }
  Entity_RemoveFromGuidTable(this);
  coreFlags &= ~kCoreFlagFreezable;
  inTrapRegistry = EntitySet_Insert(TrapRegistry_Get(), this);
}

Trap::~Trap() {
  // Only a trap whose insertion succeeded is taken out again, so one that never joined the
  // registry does not touch it.
  if (inTrapRegistry) EntitySet_RemoveBoth(TrapRegistry_Get(), this);
}

// The trap starts without an owner; Trap_Load can fill it in from a saved record. The caller must
// expect null when the GUID is already in use.
Entity* Trap_Create(EntityGuid guid) {
  Trap* t = new Trap(kTrapClassId, guid, kEntityGuidNone);
  if (!t->registered) {
    Console_PrintfNarrow("Trap %u: the GUID is taken; not created", t->guid);
    delete t;
    return nullptr;
  }
  return t;
}

// Keys that the set lacks leave their fields as they were, so a second call with a smaller set
// changes only what that set names.
void Trap::ApplyBlueprint(const AttribSet* set) {
  GameEntity::ApplyBlueprint(set);
  if (set) {
    Word(set, kAttrBlastEffect, &blastEffectKey);
    Word(set, kAttrDamageKind, &damageKind);
    uint32_t w = 0;
    // Only the low byte of the word decides: 0x100 counts as no box. The six bounds below are read
    // only when the flag is set, whether by this set or earlier.
    if (Word(set, kAttrHasBox, &w)) hasBox = uint8_t(w & 0xFFu) != 0 ? 1 : 0;
    if (hasBox)
      for (uint32_t i = 0; i < 6; ++i) Float(set, kAttrBox[i], &box[i]);
    Float(set, kAttrInnerRadius, &innerRadius);
    Float(set, kAttrOuterRadius, &outerRadius);
    Float(set, kAttrBlastDamage, &blastDamage);
    Float(set, kAttrArmingDelay, &armingDelay);
    if (Word(set, kAttrMode, &w)) mode = int32_t(w);
    // Health goes through a temporary so that an absent key changes neither the health nor the
    // damageable flag. A health of exactly 0 in the blueprint clears the flag.
    float h = 0.0f;
    if (Float(set, kAttrHealth, &h)) {
      health = h;
      if (h != 0.0f) localFlags |= kPhysLocalDamageable;
      else localFlags &= ~kPhysLocalDamageable;
    }
    if (Word(set, kAttrPhysicsBlueprint, &w)) shapeKey = w;
  }
  // Runs even for a null set: each call starts the arming delay again from the current game time.
  armStartTime = GameClock_Time();
}

// Uses the start point and rotation only; the end pose of the record is not read here.
void Trap::Place(const TrapPlacement& r) {
  Matrix3 m;
  Quat_ToMatrix3(r.rotation, &m);
  SetTransform(r.point, m, false);
}

Trap* Trap_PlaceFromRecord(const TrapPlacement& record, EntityGuid owner) {
  TrapPlacement r = record;
  const float values[14] = {r.point.x,    r.point.y,    r.point.z,    r.rotation.x,    r.rotation.y,
                            r.rotation.z, r.rotation.w, r.endPoint.x, r.endPoint.y,    r.endPoint.z,
                            r.endRotation.x, r.endRotation.y, r.endRotation.z, r.endRotation.w};
  // All fourteen numbers are checked before anything is created, so a refused record leaves no
  // entity behind. SafeQuat runs afterwards and then only has to deal with length.
  if (!AllFinite(values, 14)) {
    Console_PrintfNarrow("Trap placement for %u refused: values not finite", owner);
    return nullptr;
  }
  r.rotation = SafeQuat(r.rotation);
  r.endRotation = SafeQuat(r.endRotation);
  // The definition is looked up before the entity is made for the same reason: an unknown item id
  // ends here with nothing to undo.
  const AttribSet* def = r.itemId ? Blueprint_FindProperty(kItemDefinitionBlueprint, r.itemId) : nullptr;
  if (!def) {
    Console_PrintfNarrow("Trap placement for %u refused: no definition %08x", owner, r.itemId);
    return nullptr;
  }
  // The item's creation step makes and places the charge through the
  // game entities' service (Trap_MakePlaced below).
  Trap* t = Trap_FindByGuid(TrapItem_CreateTrapEntity(r, owner));
  if (!t) return nullptr;
  t->ApplyBlueprint(def);
  // The charge set down shows as the item showed it while it was laid: the
  // definition's model (its physics blueprint). Without a model its body
  // would leave the drawn set, and a trip mine's anchor and wire with it.
  if (t->models[0] == 0) t->models[0] = AttribSet_GetHash(def, kAttrPhysicsBlueprint, 0);
  // The first enabling announces the state to everybody (message 153); an
  // entity announced before sends it here.
  const bool announced = (t->coreFlags & kCoreFlagStateAnnounced) != 0;
  // The announced flag was read before this call because the call itself may announce the state.
  // Read afterwards, it could not tell an earlier announcement from this one, and the state could
  // go out twice.
  t->InitialiseState();
  if (announced) GameEntity_SendState(t, kEntityGuidNone, true);
  Trace(t, "placed");
  if (g_traceTraps && r.wire)
    Console_PrintfNarrow("Corvane.TraceTraps: trap %u wire from %.2f %.2f %.2f to %.2f %.2f %.2f", t->guid,
                         double(r.point.x), double(r.point.y), double(r.point.z), double(r.endPoint.x),
                         double(r.endPoint.y), double(r.endPoint.z));
  return t;
}

// ---- arming, detection and the blast --------------------------------------------------

void Trap_BoxToVolume(const float b[6], const Matrix3& o, const Vec3& p, OrientedBox* out) {
  // The local centre is turned by the orientation before the position is added. Bounds {-1, 3, 0,
  // 2, -1, 1} at position (10, 0, 0) without rotation give the centre (11, 1, 0) and half extents
  // (2, 1, 1).
  const Vec3 local{(b[0] + b[1]) * 0.5f, (b[2] + b[3]) * 0.5f, (b[4] + b[5]) * 0.5f};
  const Vec3 c = Vec3_Add(Matrix3_MulVec3(o, local), p);
  out->halfExtents = Vec4{(b[1] - b[0]) * 0.5f, (b[3] - b[2]) * 0.5f, (b[5] - b[4]) * 0.5f, 0.0f};
  out->centre = Vec4{c.x, c.y, c.z, 0.0f};
  // The box axes are the matrix columns, the same directions along which the centre was turned;
  // rows would give the inverse rotation.
  for (int i = 0; i < 3; ++i) {
    const Vec3 a = Matrix3_Column(o, i);
    out->axes[i] = Vec4{a.x, a.y, a.z, 0.0f};
  }
}

// Built from the current transform at each call, so a trap that has been moved watches its new
// place.
void Trap::GetTriggerVolume(OrientedBox* out) { Trap_BoxToVolume(box, GetOrientation(), GetWorldPosition(), out); }

// Decides whether one character sets the trap off. The cheap state tests come first and the
// overlap of two oriented boxes last. Equal factions never trigger, which spares the owner's side
// because the constructor copied the owner's faction.
bool Trap_AcceptsTarget(Trap* t, GameEntity* c) {
  if (!c || !EntityCore_IsRunning(c) || !(c->GetHealth() > 0.0f)) return false;
  if (c->GetFaction() == t->GetFaction()) return false;
  if (c->IsPlayerControlled()) {
    // This class test guards the static_cast below. Characters that no player controls skip the
    // whole block, so their gait and posture do not matter.
    if (!c->IsA(32769) && !c->IsA(32770)) return false;
    // A player sets a trap off running (his speed mode, as his own state
    // tells his Character, at 2 or above: the gaits that make noise) and
    // not lying down; a walking or still player and a prone one pass.
    const Character* ch = static_cast<Character*>(c);
    if (ch->noiseLevel < 2 || ch->postureType == 1) return false;
  }
  // The character's own handle is preferred, with that of its registered body as the fallback.
  // Without a shape there is no box to compare, and the character cannot set the trap off.
  PhysicsHandle* h = c->handle;
  if (!h) {
    GameEntityBody* body = GameEntityBodyRegistry_Find(c->guid);
    h = body ? body->physicsHandle : nullptr;
  }
  if (!h || !h->shape) return false;
  // The shape's box is in the character's own space, so it is placed by the character's
  // orientation and position before the comparison.
  const Aabb& s = h->shape->box;
  const float shape[6] = {s.minX, s.maxX, s.minY, s.maxY, s.minZ, s.maxZ};
  OrientedBox target, volume;
  Trap_BoxToVolume(shape, c->GetOrientation(), c->GetWorldPosition(), &target);
  t->GetTriggerVolume(&volume);
  return Obb_Overlaps(target, volume);
}

// Narrows the search in three steps: the tree is asked with the axis-aligned bounds of the volume,
// each hit node is tested against the oriented volume, and Trap_AcceptsTarget then judges the
// character. The answer is the first accepted character, not the nearest. A missing or empty tree
// gives null.
GameEntity* Trap_QueryTargets(Trap* t, const CharacterTree* tree, const OrientedBox& volume) {
  if (!tree || !tree->nodes) return nullptr;
  Aabb bounds;
  Bounds_FromOrientedBox(volume, &bounds);
  CharacterQueryList hits;
  CharacterTree_QueryBox(tree, bounds, &hits);
  GameEntity* found = nullptr;
  for (CharacterQueryBlock* b = hits.first; b && !found; b = b->next)
    for (uint32_t i = 0; i < b->count && !found; ++i) {
      const Aabb& n = tree->nodes[b->entries[i].node].bounds;
      const float nb[6] = {n.minX, n.maxX, n.minY, n.maxY, n.minZ, n.maxZ};
      OrientedBox nodeBox;
      // Node bounds are already in world space; the identity and zero origin only bring them into
      // the form that Obb_Overlaps takes.
      Trap_BoxToVolume(nb, Matrix3_Identity(), Vec3{0, 0, 0}, &nodeBox);
      if (!Obb_Overlaps(volume, nodeBox)) continue;
      if (Trap_AcceptsTarget(t, b->entries[i].character)) found = b->entries[i].character;
    }
  // Both loops stop through their conditions instead of returning, so the hit list is freed on
  // every path that filled it.
  CharacterQueryList_Free(&hits);
  return found;
}

// Runs the trap's watch: the base update, then detection once the delay has passed, then the
// health check. The health check lies outside the arming test, so a trap that is still arming, or
// whose mode has no detection, goes off when its health is gone.
void Trap::Update() {
  GameEntity::Update();
  if (triggered) return;
  // The trap lives on the host: a client's copy neither watches nor goes
  // off (the host's blast and the trap's end reach it).
  if (NetGame_IsNetworked() && !NetGame_IsAuthority()) return;
  // The comparison is strict: with a start at 10 and a delay of 2, detection begins at the first
  // update after time 12.
  if (GameClock_Time() > armStartTime + armingDelay && mode != int32_t(kTrapModeNoDetection)) {
    // The flag makes the trace line appear once; in this method detection depends on the clock
    // test and the mode, not on the flag.
    if (!armed) {
      armed = true;
      Trace(this, "armed");
    }
    OrientedBox volume;
    GetTriggerVolume(&volume);
    if (GameEntity* target = Trap_QueryTargets(this, CharacterTree_Get(), volume)) {
      if (g_traceTraps)
        Console_PrintfNarrow("Corvane.TraceTraps: trap %u sees target %u", guid, target->guid);
      Trap_Detonate(this);
    }
  }
  // The health check runs after detection; a trap that already went off
  // keeps still (one blast, one Destroy).
  if (GetHealth() <= 0.0f) Trap_Detonate(this);
}

// Packs the low byte of the player's GUID above the counter: GUID 0x1234 with the counter moving
// from 5 to 6 gives 0x3406. The step from 0 goes to 2, so the low byte is never 1. Without a local
// player the counter is returned alone.
uint32_t Trap_NextShotSerial(uint32_t localPlayerGuid) {
  g_shotCounter = g_shotCounter == 0 ? 2 : uint8_t(g_shotCounter + 1);
  if (localPlayerGuid == kEntityGuidNone) return g_shotCounter;
  return ((localPlayerGuid & 0xFFu) << 8) | g_shotCounter;
}
void Trap_ResetShotCounter() { g_shotCounter = 0; }

void Trap_Detonate(Trap* t) {
  if (!t || t->triggered) return;
  // Set before the blast, so that a call coming back to this trap while the damage is applied
  // returns at once.
  t->triggered = 1;
  // Whoever destroyed the trap answers for the blast; the owner does so only when no destroyer is
  // known.
  const EntityGuid responsible = t->destroyerId != kEntityGuidNone ? t->destroyerId : t->spareId;
  // A serial taken over from the destroying shot is kept, which ties the blast to that shot. A new
  // one is drawn only when a player's entity is responsible.
  if (t->shotSerial == 0 && PlayerInfo_IsPlayerEntity(responsible))
    t->shotSerial = Trap_NextShotSerial(GamePlayerLocal_Get()->LocalPlayerEntityId());
  AreaDamageRequest r;
  r.base.damageType = t->damageKind;
  r.base.sourceDef = t->blueprintEntry;
  // The trap itself is the instigator, while the responsible entity travels as the owner. Another
  // trap destroyed by this blast therefore records this trap's GUID as its destroyer.
  r.base.instigator = t->guid;
  r.base.owner = responsible;
  r.base.shotId = t->shotSerial;
  r.base.amount = t->blastDamage;
  r.impulse = 1.0f;
  r.excludedId = t->guid;
  r.innerRadius = t->innerRadius;
  r.outerRadius = t->outerRadius;
  const Vec3 p = t->GetWorldPosition();
  r.centre[0] = p.x, r.centre[1] = p.y, r.centre[2] = p.z;
  r.lineOfSight = 1;
  AreaDamage_Apply(r);
  Trace(t, "detonated");
  // Comes after the blast, and after the triggered flag is set, because Remove sends that flag in
  // its message.
  t->Remove();
}

// Asks for the destruction and then tells the other copies. The fields are still read after the
// request, so this relies on the object outliving the call. If no message can be allocated, the
// request still stands.
void Trap::Remove() {
  EntityCore_RequestDestroy(this);
  // The one byte tells the receiver how the trap ended: nonzero after a blast, 0 for a plain
  // removal.
  const uint8_t payload = triggered;
  NetMessage* m = NetMessage_Alloc(2, 1, classId, &payload);
  Trace(this, triggered ? "removed after its blast" : "removed");
  if (!m) return;
  m->destination = kNetDestLocalObject;
  m->target = guid;
  m->flags |= kNetMessageReliable;
  NetMessage_Route(m, true, true);
}

// The registry gives the core of the entity, which Trap_FromMember then turns into a trap.
Trap* Trap_FindByGuid(EntityGuid guid) {
  if (guid == kEntityGuidNone) return nullptr;
  EntityCore* core = TrapRegistry_Find(guid);
  return core ? Trap_FromMember(core) : nullptr;
}

// Makes the entity and places it but applies no blueprint; Trap_PlaceFromRecord does that
// afterwards. Null means that the GUID could not be registered.
Trap* Trap_MakePlaced(bool tripMine, EntityGuid owner, uint32_t category, uint32_t key, const TrapPlacement& r) {
  const EntityGuid guid = EntityGuid_TakeDynamic();
  Trap* t = tripMine ? new TripMine(guid, owner) : new Trap(kTrapClassId, guid, owner);
  if (!t->registered) {
    Console_PrintfNarrow("Trap %u: the GUID is taken; not created", guid);
    delete t;
    return nullptr;
  }
  // Both keys are needed later: Trap_Detonate names the entry as the damage source, and
  // OnDamageRecordApplied finds the definition through the pair.
  t->blueprintKey = category;
  t->blueprintEntry = key;
  t->Place(r);
  return t;
}

// Traps waiting for destruction do not count. The limit is exclusive: a trap offset by (3, 4, 0)
// is not near for a radius of 5, since 25 is not below 25.
bool Traps_RunningNear(const Vec3& point, float radius) {
  EntitySetListWalk walk(TrapRegistry_Get(), true);
  while (void* member = walk.Next()) {
    Trap* t = Trap_FromMember(member);
    if (!t || !EntityCore_IsRunning(t) || EntityCore_IsPending(t)) continue;
    if (Vec3_DistanceSq(t->GetWorldPosition(), point) < radius * radius) return true;
  }
  return false;
}

// An empty payload or a first byte of 0 asks for nothing. True means that at least one trap was
// removed, not merely that the request was valid.
bool Traps_OnSpawnRequest(uint32_t playerId, const uint8_t* payload, uint32_t length) {
  if (!payload || length < 1 || payload[0] == 0) return false;
  if (!NetGame_IsNetworked() || !GameType_IsAdversarial()) return false;
  const uint32_t removed = Traps_RemoveOwnedBy(playerId);
  if (g_traceTraps && removed)
    Console_PrintfNarrow("Corvane.TraceTraps: %u trap(s) of player %u removed for its spawn", removed, playerId);
  return removed != 0;
}

// The penalty is flat: one trap in range costs as much as several, and the owner is not
// considered.
float Traps_SpawnPointPenalty(const Vec3& point) {
  if (!NetGame_IsNetworked() || !GameType_IsAdversarial()) return 0.0f;
  return Traps_RunningNear(point, kTrapSpawnPenaltyRadius) ? kTrapSpawnPenalty : 0.0f;
}

uint32_t Traps_RemoveOwnedBy(uint32_t playerId) {
  if (playerId == kEntityGuidNone) return 0;
  uint32_t removed = 0;
  EntitySetListWalk walk(TrapRegistry_Get(), true);
  while (void* member = walk.Next()) {
    Trap* t = Trap_FromMember(member);
    // Traps already waiting for destruction are passed over, so they send no second removal
    // message and are not counted again.
    if (!t || t->ownerPlayerId != playerId || EntityCore_IsPending(t)) continue;
    t->Remove();
    ++removed;
  }
  return removed;
}

// With max 0 it counts every match and writes no ids; otherwise it stops once max is reached.
// Touching faces count as a meeting: a box from -1 to 1 at x = 10 meets a query that ends at x =
// 9.
uint32_t Traps_InBox(const float q[6], uint32_t* ids, uint32_t max) {
  uint32_t n = 0;
  EntitySetListWalk walk(TrapRegistry_Get(), true);
  while (void* member = walk.Next()) {
    Trap* t = Trap_FromMember(member);
    if (!t || !(t->GetHealth() > 0.0f)) continue;
    const Vec3 p = t->GetWorldPosition();
    if (t->box[0] + p.x > q[1] || t->box[1] + p.x < q[0] || t->box[2] + p.y > q[3] || t->box[3] + p.y < q[2] ||
        t->box[4] + p.z > q[5] || t->box[5] + p.z < q[4])
      continue;
    if (max == 0) {
      ++n;
      continue;
    }
    if (n == max) break;
    if (ids) ids[n] = t->guid;
    ++n;
  }
  return n;
}

// ---- damage, shots and messages ----------------------------------------------------------

void Trap::OnDamageRecordApplied(const DamageRecord& d) {
  // The base method runs first, so the health test below sees the result of this hit. Nothing is
  // detonated here: the next Update on the authority finds the health gone and uses the destroyer
  // and serial stored below.
  GameEntity::OnDamageRecordApplied(d);
  if (GetHealth() > 0.0f) return;
  destroyerId = DamageRecord_Instigator(d) != kEntityGuidNone ? DamageRecord_Instigator(d) : DamageRecord_Owner(d);
  const Character* c = CharacterRegistry_Find(destroyerId);
  destroyerPlayerId = c ? c->playerInfoId : 999u;
  shotSerial = DamageRecord_ShotId(d);
  const uint32_t kind = DamageRecord_DamageType(d);
  const AttribSet* type = kind ? Blueprint_FindProperty(kDamageTypeBlueprint, kind) : nullptr;
  // An unknown damage type, or one marked with this key, sends no event. The destroyer is already
  // stored by then, so the credit for the blast is not affected.
  if (!type || AttribSet_GetBool(type, kAttrNotAchievement, false)) return;
  const AttribSet* def = Blueprint_FindProperty(blueprintKey, blueprintEntry);
  const uint32_t payload[2] = {kAreaDamageNonExplosiveEvent, uint32_t(AttribSet_GetInt(def, kAttrAchievementValue, 0))};
  NetMessage* m = NetMessage_Alloc(kAreaDamageEventMessage, sizeof payload, classId, payload);
  if (!m) return;
  m->flags |= kNetMessageReliable;
  Entity_PostMessage(this, m, destroyerPlayerId);
}

// The box is built in the trap's own space and placed by the position and orientation passed to
// the cast. The owner GUID is written only on a hit, so that the caller can tell which entity was
// struck.
bool Trap::RayTest(const RayQuery& query, RayHit* hit) {
  if (!hittable) return false;
  BoxVolume volume;
  BoxVolume_ConstructFromMinMax(&volume, box[0], box[1], box[2], box[3], box[4], box[5]);
  const Vec3 p = GetWorldPosition();
  const Matrix3 o = GetOrientation();
  if (!volume.RayCast(&p, &o, query, hit)) return false;
  hit->ownerGuid = guid;
  return true;
}

bool Trap::HandleMessage(NetMessage* m) {
  if (m && m->type == kMsgTrapStateRequest) {
    // Any member may ask; the host's entity answers the one who asked.
    if (NetGame_IsNetworked() && !NetGame_IsHost()) return true;
    GameEntity_SendState(this, m->target, true);
    return true;
  }
  return GameEntity_HandleMessage(this, m);
}

// ---- the saved record and the state ---------------------------------------------------------

bool Trap_Load(Trap* t, ChunkReader* reader) {
  RecordReader in{reader};
  const uint32_t version = in.U32();
  if (!in.ok || version > kTrapSaveVersion) {
    Console_PrintfNarrow("Trap %u: record version %u not known (up to %u)", t->guid, version, kTrapSaveVersion);
    return false;
  }
  if (!GameEntity_Load(t, reader)) return false;
  // The values go into locals first and reach the trap only after the whole record has been read.
  // A short record leaves the fields below untouched, although the base part has been loaded by
  // then.
  const uint32_t owner = in.U32(), blast = in.U32(), kind = in.U32();
  float b[6];
  for (float& f : b) f = in.F32();
  const uint8_t hittable = in.U8(), hasBox = in.U8(), triggered = in.U8();
  const float inner = in.F32(), outer = in.F32();
  // Version 0 has one more word at this place. It is read and dropped; otherwise the damage and
  // everything after it would be taken from the wrong position.
  if (version == 0) in.U32();
  const float damage = in.F32(), armStart = in.F32(), delay = in.F32();
  const uint32_t destroyerPlayer = in.U32();
  const int32_t mode = int32_t(in.U32());
  if (!in.ok) {
    Console_PrintfNarrow("Trap %u: record cut short; its fields are kept", t->guid);
    return false;
  }
  t->spareId = owner;
  t->blastEffectKey = blast;
  t->damageKind = kind;
  std::memcpy(t->box, b, sizeof b);
  t->hittable = hittable;
  t->hasBox = hasBox;
  t->triggered = triggered;
  t->innerRadius = inner;
  t->outerRadius = outer;
  t->blastDamage = damage;
  // Replaces the start time that ApplyBlueprint set, so the saved arming progress is kept relative
  // to the game clock.
  t->armStartTime = armStart;
  t->armingDelay = delay;
  t->destroyerPlayerId = destroyerPlayer;
  t->mode = mode;
  return true;
}

// A change to the order or the set of fields here needs the same change in Trap_Load, with a new
// version number so that older records can still be told apart.
void Trap_Save(Trap* t, ChunkWriter* w) {
  ChunkWriter_WriteU32(w, kTrapSaveVersion);
  GameEntity_Save(t, w);
  ChunkWriter_WriteU32(w, t->spareId);
  ChunkWriter_WriteU32(w, t->blastEffectKey);
  ChunkWriter_WriteU32(w, t->damageKind);
  for (float f : t->box) ChunkWriter_WriteF32(w, f);
  ChunkWriter_WriteU8(w, t->hittable);
  ChunkWriter_WriteU8(w, t->hasBox);
  ChunkWriter_WriteU8(w, t->triggered);
  ChunkWriter_WriteF32(w, t->innerRadius);
  ChunkWriter_WriteF32(w, t->outerRadius);
  ChunkWriter_WriteF32(w, t->blastDamage);
  ChunkWriter_WriteF32(w, t->armStartTime);
  ChunkWriter_WriteF32(w, t->armingDelay);
  ChunkWriter_WriteU32(w, t->destroyerPlayerId);
  ChunkWriter_WriteU32(w, uint32_t(t->mode));
}

void Trap::Load(ChunkReader* reader) { Trap_Load(this, reader); }
void Trap::Save(ChunkWriter* writer) { Trap_Save(this, writer); }

// Appends 64 bits to the base state: the owner, then the arming start. The float travels as its
// raw bits, so the receiver can restore exactly the same time; a reader must take the parts in
// this order.
void Trap::WriteState(BitWriter* w) {
  GameEntity_WriteStateBits(this, w);
  BitWriter_WriteBits(w, spareId, 32);
  uint32_t f = 0;
  std::memcpy(&f, &armStartTime, 4);
  BitWriter_WriteBits(w, f, 32);
}
