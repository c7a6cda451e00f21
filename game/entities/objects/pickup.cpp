// The game's pickup entity: registries and the counted set, construction
// over the engine pickup part, the definition, the run-time spawn with the
// cap of 32, the enabled state, the frame, the Tag Harvest take request,
// the saved record, the state stream and the state record.
#include "game/entities/objects/pickup.h"

#include <cstring>
#include <new>

#include "app/console.h"
#include "entity/core/entity_registry.h"
#include "entity/core/entity_set.h"
#include "entity/core/guid_table.h"
#include "entity/objects/physical/physical_services.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/streams/bit_stream.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/record_reader.h"
#include "foundation/time/clock.h"
#include "foundation/time/random.h"
#include "game/characters/character/character.h"
#include "game/entities/players/player_info.h"
#include "game/entities/players/player_record.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_flags.h"
#include "game/flow/services/game_multiplayer_game_settings.h"
#include "game/player/context/context_move.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"
#include "physics/bodies/body_integration.h"
#include "physics/bodies/body_placement.h"
#include "physics/bodies/physics_body.h"
#include "physics/bodies/physics_handle.h"
#include "physics/geometry/box_volume.h"
#include "physics/world/overlap_cache.h"
#include "resources/blueprint.h"

namespace {

// Definition keys.
constexpr uint32_t kAttrWeaponKey = 0xA2AC3708u;
constexpr uint32_t kAttrItemKey = 0x86DFF4E0u;
constexpr uint32_t kAttrAmmoKey = 0x9AB887F7u;
constexpr uint32_t kAttrKind = 0xC689FBB6u;
constexpr uint32_t kAttrValueA = 0x51DDE356u;
constexpr uint32_t kAttrValueB = 0x463E48CDu;
constexpr uint32_t kAttrQuantity = 0xB368648Bu;
constexpr uint32_t kAttrAltPickupSound = 0x0AA2EC13u;
constexpr uint32_t kAttrPickupSound = 0x98322A24u;
constexpr uint32_t kAttrEffectB = 0xB53A9ACEu;
constexpr uint32_t kAttrEffectC = 0x7965491Au;
constexpr uint32_t kAttrDefinitionBool = 0x15F3C80Fu;
constexpr uint32_t kAttrMass = 0x003306F4u;
// Every collision group but bits 1-5.
constexpr uint32_t kPickupCollisionMask = uint32_t(-63);
// Engine pickup body flags that a fixed pickup loses.
constexpr uint32_t kFixedPickupDroppedBodyFlags = kBodyNotInGrid | kBodyNoKinematicPairs;
// The same bit as kBodyReportImpacts of the physics objects.
constexpr uint32_t kBodyReportsImpacts = 0x40000u;
// A flag lying within this of the ground stops simulating.
constexpr float kFlagGroundReach = 0.05f;

EntitySet* PickupEntities() {
  static EntitySet set;
  static bool made = (EntitySet_InitEntities(&set, 5), true);
  (void)made;
  return &set;
}
// The pickups that count towards the cap. CorvanePickupObject_Spawn inserts them and the
// destructor takes them out.
EntitySet* PickupCounted() {
  static EntitySet set;
  static bool made = (EntitySet_InitEntities(&set, 5), true);
  (void)made;
  return &set;
}

PhysicsBody* PickupBodyOf(PhysicsHandle* h) { return h ? h->body : nullptr; }

// The lookup goes by blueprintEntry, so that must be set first. The result can be null and has to
// be tested.
const AttribSet* PickupDefinitionOf(const CorvanePickupObject* p) {
  return Blueprint_FindProperty(kPickupCategory, p->blueprintEntry);
}

// A resting pickup stops simulating: body disabled, contacts cleared.
void PickupStopSimulating(CorvanePickupObject* p) { PhysicalObject_SetBodyDisabled(p, true); }

// The reverse of the packing in CorvanePickupObject_Spawn: team 5 is stored as 5 shifted up by
// kPickupTeamShift and comes back as 5.
uint32_t PickupTeamOf(const CorvanePickupObject* p) { return (p->gamePickupFlags & kPickupTeamMask) >> kPickupTeamShift; }

}  // namespace

// ---- registries ----------------------------------------------------------------------------

CorvanePickupObject* CorvanePickupObjectRegistry_Find(EntityGuid guid) {
  if (guid == kEntityGuidNone || EntityLevel_IsClearing()) return nullptr;
  Entity* e = EntitySet_FindEntityByGuid(PickupEntities(), guid);
  // A pickup on its way out stays in the set until its destructor runs, so it is turned away here.
  if (!e || EntityCore_IsPending(e)) return nullptr;
  return static_cast<CorvanePickupObject*>(e);
}

void CorvanePickupObjectRegistry_Clear() {
  EntitySet_Clear(PickupEntities());
  EntitySet_Clear(PickupCounted());
  // The bodies' registry is emptied along with the two entity sets, so one call clears both
  // halves.
  CorvanePickupObjectBodyRegistry_Clear();
}

EntitySet* CorvanePickupObject_CountedSet() { return PickupCounted(); }
uint32_t CorvanePickupObject_CountedCount() { return uint32_t(EntitySet_Count(PickupCounted())); }

// ---- the entity ----------------------------------------------------------------------------

CorvanePickupObject::CorvanePickupObject(EntityGuid id) : GameEntity(kCorvanePickupClassId, id) {
  PickupPart_Construct(this, this);
  // A starting value: CorvanePickupObject_ReapplyEnabled widens it to every group for a fixed
  // pickup.
  if (PhysicsBody* body = PickupBodyOf(handle)) body->collisionMask = kPickupCollisionMask;
  spawnTime = GameClock_Time();
  // A second pickup under a live GUID is not inserted. Its inRegistry stays false and
  // CorvanePickupObject_Create deletes it again.
  if (!EntitySet_FindEntityByGuid(PickupEntities(), guid)) inRegistry = EntitySet_InsertEntity(PickupEntities(), this);
}

CorvanePickupObject::~CorvanePickupObject() {
  // The pickup leaves both sets before its pickup part is taken down, so no lookup or walk can
  // reach a half-destroyed object. The marks keep a refused duplicate from touching the sets.
  if (inRegistry) EntitySet_RemoveEntityBoth(PickupEntities(), this);
  if (counted) EntitySet_RemoveEntityBoth(PickupCounted(), this);
  inRegistry = counted = false;
  PickupPart_Destruct(this);
}

Entity* CorvanePickupObject_Create(EntityGuid guid) {
  CorvanePickupObject* p = new (std::nothrow) CorvanePickupObject(guid);
  if (!p) return nullptr;
  // A second pickup under a live GUID would stay alive but unfound.
  if (!p->inRegistry || !p->registered) {
    Console_PrintfNarrow("Pickup %u: a live object has this GUID; not made", guid);
    delete p;
    return nullptr;
  }
  Pickups_Trace("pickup", guid);
  return p;
}

void CorvanePickupObject::ApplyBlueprint(const AttribSet* set) {
  if (!set) return;
  PickupPart_ApplyBlueprint(this, this, set);
  GameEntity::ApplyBlueprint(set);
  // From here a key missing from the definition gives 0, so applying a second definition leaves
  // nothing behind from the first. CorvanePickupObject_Spawn relies on kind and quantity being
  // settled by this call.
  weaponKey = AttribSet_GetHash(set, kAttrWeaponKey, 0);
  itemKey = AttribSet_GetHash(set, kAttrItemKey, 0);
  ammoKey = AttribSet_GetHash(set, kAttrAmmoKey, 0);
  kind = AttribSet_GetInt(set, kAttrKind, 0);
  valueA = AttribSet_GetInt(set, kAttrValueA, 0);
  valueB = AttribSet_GetInt(set, kAttrValueB, 0);
  quantity = AttribSet_GetInt(set, kAttrQuantity, 0);
  altPickupSoundKey = AttribSet_GetHash(set, kAttrAltPickupSound, 0);
  pickupSoundKey = AttribSet_GetHash(set, kAttrPickupSound, 0);
  effectKeyB = AttribSet_GetHash(set, kAttrEffectB, 0);
  effectKeyC = AttribSet_GetHash(set, kAttrEffectC, 0);
  // Both branches are needed: without the clearing one, a flag set by an earlier definition would
  // stay.
  if (AttribSet_GetBool(set, kAttrDefinitionBool, false)) gamePickupFlags |= kPickupDefinitionBool;
  else gamePickupFlags &= ~kPickupDefinitionBool;
  if (PhysicsBody* body = PickupBodyOf(handle)) {
    const float mass = AttribSet_GetFloat(set, kAttrMass, 30.0f);
    // A mass of 0 (or below) leaves the body's own.
    if (mass > 0.0f) {
      // The body stores the inverse: a definition without a mass gets 30, stored as about 0.033.
      // The test above also keeps the division away from 0. Inertia depends on the mass and is
      // worked out anew after it.
      body->inverseMass = 1.0f / mass;
      PhysicsBody_UpdateInertia(body);
    }
  }
}

// Order matters throughout. The definition sets kind and quantity, the arguments then override,
// the enabled state is built from the result, velocities follow, and the state is sent last. Null
// comes back for a zero or unknown key, for GUID 999 and when the GUID is taken.
CorvanePickupObject* CorvanePickupObject_Spawn(EntityGuid entityId, const Vec3& position, const Matrix3& orientation,
                                               const Vec3& linearVelocity, const Vec3& angularVelocity,
                                               uint32_t definitionKey, int32_t quantity, uint32_t team,
                                               bool vanishAtRest, bool awake, uint32_t ownerId) {
  // 999 is no GUID: such a pickup could never be found again.
  if (definitionKey == 0 || entityId == kEntityGuidNone) return nullptr;
  // Looked up before the cap is applied, so an unknown key does not cost the level an existing
  // pickup.
  const AttribSet* definition = Blueprint_FindProperty(kPickupCategory, definitionKey);
  if (!definition) return nullptr;
  // With 31 counted pickups nothing happens; with 32 one is chosen to go before the new one is
  // made. A pickup that vanishes at rest skips this, since its short stay is not held against the
  // cap.
  if (!vanishAtRest && CorvanePickupObject_CountedCount() >= kPickupCountedCap) CorvanePickupObject_EvictOne();
  Entity* made = CorvanePickupObject_Create(entityId);
  if (!made) return nullptr;
  CorvanePickupObject* p = static_cast<CorvanePickupObject*>(made);
  // Set before the enabled state is applied below, which finds the definition again through this
  // key.
  p->blueprintEntry = definitionKey;
  EntityGuidTable_Add(p, true);
  p->SetWorldPosition(position);
  p->SetOrientation(orientation);
  p->ApplyBlueprint(definition);
  // A negative quantity asks for a roll between the definition's limits, each 1 when missing. Zero
  // is a real quantity and is kept. Either way this must follow ApplyBlueprint, which writes
  // quantity itself.
  if (quantity < 0) {
    const int32_t low = AttribSet_GetInt(definition, kPickupAttrQuantityLow, 1);
    const int32_t high = AttribSet_GetInt(definition, kPickupAttrQuantityHigh, 1);
    p->quantity = CorvanePickup_RollQuantity(low, high, Random_Next());
  } else {
    p->quantity = quantity;
  }
  p->ownerId = ownerId;
  // Only a flag pickup carries the unowned mark; for other kinds the bit is left as it was.
  if (p->kind == kPickupKindFlag) {
    if (ownerId == kEntityGuidNone) p->gamePickupFlags |= kPickupUnowned;
    else p->gamePickupFlags &= ~kPickupUnowned;
  }
  // The old team bits are cleared before the new ones are put in, as OR alone would mix two teams.
  // Three bits are kept, so teams run from 0 to 7.
  p->gamePickupFlags &= ~(kPickupVanishAtRest | kPickupTeamMask);
  p->gamePickupFlags |= kPickupSpawned | (vanishAtRest ? kPickupVanishAtRest : 0u) | ((team & 7u) << kPickupTeamShift);
  // This step reads kind and may change the body's type or stop it, so it comes after the fields
  // and before the velocities.
  CorvanePickupObject_ReapplyEnabled(p);
  if (p->handle) {
    PhysicsHandle_SetVelocities(p->handle, linearVelocity, angularVelocity);
    // A pickup spawned not awake is placed and given its velocities but does not simulate.
    if (!awake) PickupStopSimulating(p);
  }
  // Sent only now, so the receivers get the final quantity, owner, team and flags in one state.
  GameEntity_SendState(p, kEntityGuidNone, true);
  // The mark records whether the insertion succeeded, and the destructor removes the pickup only
  // if it did.
  if (CorvanePickup_IsCounted(p->kind, vanishAtRest)) p->counted = EntitySet_InsertEntity(PickupCounted(), p);
  return p;
}

void CorvanePickupObject_EvictOne() {
  // The players' characters first: their positions do not change during
  // the walk.
  PlayerInfoEntity* infos[64];
  const uint32_t infoCount = PlayerInfoEntities_List(infos, 64);
  Vec3 players[64];
  uint32_t playerCount = 0;
  for (uint32_t i = 0; i < infoCount; ++i) {
    // A player without a live character adds no position, so playerCount can be smaller than
    // infoCount.
    Character* c = CharacterRegistry_Find(infos[i]->playerId);
    if (c) players[playerCount++] = c->GetWorldPosition();
  }
  constexpr uint32_t kMaxCandidates = 256;
  // The two arrays run in step: candidates[i] describes pickups[i], so the index that comes back
  // from the choice names the pickup directly.
  PickupEvictionCandidate candidates[kMaxCandidates];
  CorvanePickupObject* pickups[kMaxCandidates];
  uint32_t n = 0;
  {
    EntitySetListWalk walk(PickupCounted(), true);
    while (void* member = walk.Next()) {
      CorvanePickupObject* p = static_cast<CorvanePickupObject*>(static_cast<Entity*>(member));
      // A pickup whose countdown is running is already leaving; choosing it would free no extra
      // place. Once 256 candidates are gathered the rest of the walk adds none.
      if (p->destroyCountdown > 0.0f || n >= kMaxCandidates) continue;
      candidates[n].position = p->GetWorldPosition();
      candidates[n].spawnTime = p->spawnTime;
      pickups[n++] = p;
    }
  }
  const int32_t best = CorvanePickup_ChooseEviction(candidates, n, players, playerCount, GameClock_Time());
  // A negative index means that there was nothing to choose, as with an empty set. The destruction
  // is replicated so that the pickup goes on the other machines too.
  if (best >= 0) Entity_DestroyAndReplicate(pickups[best]);
}

void CorvanePickupObject_ReapplyEnabled(CorvanePickupObject* p) {
  // The call names the base class on purpose. A plain virtual call would come back through
  // CorvanePickupObject::InitialiseState to this function and never end.
  p->GameEntity::InitialiseState();
  PhysicsBody* body = PickupBodyOf(p->handle);
  if (body) {
    if (p->kind == kPickupKindFixed) {
      // A fixed pickup becomes a static body that meets every collision group, in place of the
      // narrower mask from the constructor.
      body->flags &= ~kFixedPickupDroppedBodyFlags;
      body->collisionMask = 0xFFFFFFFFu;
      PhysicsHandle_SetType(p->handle, kPhysicsBodyStatic);
      // Fetched again after the type change, because the lines below must work on the body that
      // the handle holds now.
      body = PickupBodyOf(p->handle);
    } else {
      body->flags |= kBodyReportsImpacts;
      OverlapCache_Clear(&body->overlapCache);
      // All kinds handled here get the flag except a tag pickup while the setting for no tag
      // impacts is on.
      if (p->kind != kPickupKindTag || !GameMultiplayerGameSettings_Get()->GameSettings_TagNoImpacts())
        PhysicalObject_SetNetFlags(p, p->netFlags | kPhysNetRayIgnored2);
    }
  }
  const AttribSet* definition = PickupDefinitionOf(p);
  if (body && definition) {
    const int32_t shapeKind = AttribSet_GetInt(definition, kCorvanePickupAttrShapeKind, 0);
    // The presence test matters: a missing attribute reads as 0, and without it that 0 would
    // replace the body's own shape kind. Inertia, bounds and contacts were made for the old shape,
    // so they follow a change.
    if (AttribSet_HasId(definition, kCorvanePickupAttrShapeKind, false) && shapeKind != body->shapeKind) {
      body->shapeKind = shapeKind;
      PhysicsBody_UpdateInertia(body);
      PhysicsBody_UpdateBounds(body, 0);
      PhysicsBody_ClearContacts(body);
    }
  }
  // A flag that is still simulating is tested against the world with its own box. Without a shape
  // there is nothing to sweep, so it counts as no hit and is stopped.
  if (p->kind == kPickupKindFlag && body && !(body->flags & kBodyDisabled)) {
    bool hit = false;
    if (p->handle->shape) {
      const Aabb& b = p->handle->shape->box;
      const ContextBox box{b.minX, b.maxX, b.minY, b.maxY, b.minZ, b.maxZ};
      hit = ContextMove_SweepBox(box, p->GetWorldPosition(), p->GetOrientation(), 0, -1, true, true, true, false);
    }
    if (hit) {
      // Resting on something: it keeps simulating, settled.
      body->flags = (body->flags & ~0x100000u & ~0x400000u) | 0x200000u;
      body->freeVelocity.y = 0.0f;
      // This path leaves early, so it takes the time itself. Both ways out restart the age that
      // the eviction looks at.
      p->spawnTime = GameClock_Time();
      return;
    }
    PickupStopSimulating(p);
  }
  p->spawnTime = GameClock_Time();
}

void CorvanePickupObject::InitialiseState() { CorvanePickupObject_ReapplyEnabled(this); }

void CorvanePickupObject_Update(CorvanePickupObject* p) {
  // The pickup part's update answers true when the pickup is due to come back, and the respawn
  // follows at once.
  if (PickupPart_Update(p, p)) PickupPart_Respawn(p, p);
  // Either update can leave the pickup pending, so the test is made after each; nothing below
  // should work on an object that is going.
  if (EntityCore_IsPending(p)) return;
  p->GameEntity::Update();
  if (EntityCore_IsPending(p)) return;
  PhysicsBody* body = PickupBodyOf(p->handle);
  if (!body) return;
  // A static body is left out, so a fixed pickup does not vanish or get stopped by this rule.
  if (p->handle->type != kPhysicsBodyStatic && (body->flags & kBodyAsleep)) {
    if (p->gamePickupFlags & kPickupVanishAtRest) {
      Entity_DestroyAndReplicate(p);
      return;
    }
    // The test keeps a body that was already stopped from being disabled again every frame.
    if (!(body->flags & kBodyDisabled)) PickupStopSimulating(p);
  }
  if (p->kind == kPickupKindFlag && !(body->flags & kBodyDisabled)) {
    const float d = ContextMove_RayTest(p->GetWorldPosition(), kFlagGroundReach, Vec3{0, 1, 0}, 0, -1, 0.0f, false,
                                        nullptr);
    // The ray gives a distance: 0.03 is within the reach of 0.05 and stops the flag, 0.2 lets it
    // go on. A flag can so stop before its body falls asleep.
    if (d <= kFlagGroundReach) PickupStopSimulating(p);
  }
}

void CorvanePickupObject::Update() { CorvanePickupObject_Update(this); }

bool CorvanePickupObject::HandleMessage(NetMessage* m) {
  // The game entity has the first say, and only a message it does not take goes on to the physical
  // object.
  if (GameEntity::HandleMessage(m)) return true;
  return PhysicalObject::HandleMessage(m);
}

// Works out whether a hit on the pickup counts as taking it and, if so, sends a request. The
// pickup itself is not changed here; that is left to whoever receives the message.
void CorvanePickupObject_OnDamageApplied(CorvanePickupObject* p, EntityGuid attacker) {
  const uint32_t type = GameType_Current();
  if (type != 9 && type != 10) return;
  RuntimeObject* shooter = EntitySet_FindRuntimeByGuid(EntitySets_Runtime(), attacker);
  if (!shooter) return;
  GameEntityBody* body = GameEntityBodyRegistry_Find(attacker);
  // An attacker without a game body gives player id 999. In type 9 that equals the owner id of a
  // pickup without an owner, so no request is sent.
  const uint32_t playerId = body ? body->GetAssociatedId() : kEntityGuidNone;
  if (type == 9) {
    // In type 9 the owner's own hit takes nothing. In type 10 the team decides instead, and a
    // player without an info or record is ignored.
    if (p->ownerId == playerId) return;
  } else {
    PlayerInfo* info = PlayerInfo_FindById(playerId);
    if (!info || !info->record || info->record->team == PickupTeamOf(p)) return;
  }
  uint32_t payload[2] = {p->guid, 0};
  NetMessage* m = NetMessage_Alloc(kPickupTakeMessage, sizeof(payload), kCorvanePickupClassId, payload);
  if (!m) return;  // an empty pool drops the request
  // The message travels to the attacker and names the pickup as its target.
  m->destination = attacker != kEntityGuidNone ? attacker : p->guid;
  m->target = p->guid;
  m->flags |= kNetMessageReliable;
  NetMessage_Route(m, true, true);
}

void CorvanePickupObject::OnDamageApplied(float /*amount*/, EntityGuid responsible) {
  CorvanePickupObject_OnDamageApplied(this, responsible);
}

// ---- the saved record ----------------------------------------------------------------------

void CorvanePickupObject_Save(CorvanePickupObject* p, ChunkWriter* w) {
  // CorvanePickupObject_Load reads in this order: version, pickup part, game entity record, nine
  // words, spawn time, two sound keys. The first seven words are in every version; what follows
  // them depends on it.
  ChunkWriter_WriteU32(w, kCorvanePickupVersion);
  PickupPart_Save(p, w);
  GameEntity_Save(p, w);
  const uint32_t words[9] = {p->weaponKey,         p->itemKey,         p->ammoKey,  uint32_t(p->kind),
                             uint32_t(p->valueA),  uint32_t(p->valueB), uint32_t(p->quantity), p->ownerId,
                             uint32_t(p->collectibleIndex)};
  for (uint32_t v : words) ChunkWriter_WriteU32(w, v);
  ChunkWriter_WriteF32(w, p->spawnTime);
  ChunkWriter_WriteU32(w, p->altPickupSoundKey);
  ChunkWriter_WriteU32(w, p->pickupSoundKey);
}

bool CorvanePickupObject_Load(CorvanePickupObject* p, ChunkReader* r) {
  RecordReader in{r};
  const uint32_t version = in.U32();
  if (!in.ok) {
    Console_PrintfNarrow("Pickup %u: record missing", p->guid);
    return false;
  }
  // A newer record is left unread beyond its version word and still counts as loaded, so the
  // pickup keeps what it had.
  if (version > kCorvanePickupVersion) {
    Console_PrintfNarrow("Pickup %u: record version %u not known; its fields keep their defaults", p->guid, version);
    return true;
  }
  if (!PickupPart_Load(p, p, r) || !GameEntity_Load(p, r)) return false;
  uint32_t words[7];
  for (uint32_t& v : words) v = in.U32();
  // Fields are read in their place in the record, not by the version that brought them. Version 3
  // has the seven words, then index, time and two sound keys, but no owner; version 0 ends after
  // the seven words. A missing field keeps the pickup's present value.
  const uint32_t owner = version >= 5 ? in.U32() : p->ownerId;
  const int32_t index = version >= 3 ? int32_t(in.U32()) : p->collectibleIndex;
  const float spawned = version >= 2 ? in.F32() : p->spawnTime;
  const uint32_t alt = version >= 1 ? in.U32() : p->altPickupSoundKey;
  const uint32_t sound = version >= 1 ? in.U32() : p->pickupSoundKey;
  // Everything was read into locals, so a record that ends early leaves the class's own fields
  // untouched. The pickup part and the game entity record have been applied by then.
  if (!in.ok) {
    Console_PrintfNarrow("Pickup %u: record of version %u cut short; its fields are kept", p->guid, version);
    return false;
  }
  p->weaponKey = words[0];
  p->itemKey = words[1];
  p->ammoKey = words[2];
  p->kind = int32_t(words[3]);
  p->valueA = int32_t(words[4]);
  p->valueB = int32_t(words[5]);
  p->quantity = int32_t(words[6]);
  p->ownerId = owner;
  p->collectibleIndex = index;
  p->spawnTime = spawned;
  p->altPickupSoundKey = alt;
  p->pickupSoundKey = sound;
  PhysicsBody* body = PickupBodyOf(p->handle);
  // Done only for a pickup whose body is not asleep, and only after the whole record was accepted.
  if (body && !(body->flags & kBodyAsleep)) EntityGuidTable_Add(p, true);
  return true;
}

void CorvanePickupObject::Load(ChunkReader* reader) { CorvanePickupObject_Load(this, reader); }
void CorvanePickupObject::Save(ChunkWriter* writer) { CorvanePickupObject_Save(this, writer); }

// ---- state stream and record ---------------------------------------------------------------

void CorvanePickupObject::WriteState(BitWriter* w) {
  // The pickup part's flags go ahead of the game entity's bits, unlike in the physics object's
  // stream, so a reader must take these 32 bits first.
  BitWriter_WriteBits(w, pickupFlags, 32);
  GameEntity_WriteStateBits(this, w);
  // Thirteen words of 32 bits in a fixed order. The signed values are cast and keep their bit
  // pattern, so -1 travels as 0xFFFFFFFF.
  const uint32_t words[13] = {weaponKey,          itemKey,        ammoKey,          uint32_t(kind),
                              uint32_t(valueA),   uint32_t(valueB), uint32_t(quantity), ownerId,
                              uint32_t(collectibleIndex), altPickupSoundKey, pickupSoundKey, effectKeyB,
                              effectKeyC};
  for (uint32_t v : words) BitWriter_WriteBits(w, v, 32);
  // This one is sent as its masked bit, while the two other marks are turned into 1 or 0.
  BitWriter_WriteBits(w, gamePickupFlags & kPickupSpawned, 8);
  BitWriter_WriteBits(w, (gamePickupFlags & kPickupVanishAtRest) ? 1u : 0u, 8);
  BitWriter_WriteBits(w, PickupTeamOf(this), 32);
  BitWriter_WriteBits(w, GameMultiplayerFlags_Get()->FlagDrop_TimeWord(), 32);
  BitWriter_WriteBits(w, (gamePickupFlags & kPickupUnowned) ? 1u : 0u, 8);
}

void CorvanePickupObject_SendStateRecord(CorvanePickupObject* p) {
  uint8_t record[kCorvanePickupRecordBytes] = {};
  PhysicalObject_WriteNetState(p, record);
  // Of gamePickupFlags only the unowned mark is in this record; team, spawned and vanish-at-rest
  // travel in the full state alone. The flags copied below are the pickup part's.
  record[kCorvanePickupUnownedAt] = (p->gamePickupFlags & kPickupUnowned) ? 1 : 0;
  std::memcpy(record + kCorvanePickupFlagsAt, &p->pickupFlags, 4);
  PhysicalObject_Post(p, 152, record, sizeof(record), false);
}

// There is no sent mark as the physics objects have, so every call builds and posts a record.
void CorvanePickupObject::NetUpdate() { CorvanePickupObject_SendStateRecord(this); }

bool CorvanePickupObject_BuildStateRecordDescriptor(uint32_t messageType, uint32_t classId) {
  if (messageType != 152) return false;
  NetMsgDescService* s = NetMsgDescService_Get();
  // The physical object's 16 fields, the unowned byte and the flags.
  NetMsgDesc* d = s->Create(152, classId, 18, kCorvanePickupRecordBytes);
  if (!d) return false;
  PhysicalObject_AddNetFields(d);
  // The unowned byte and the 32-bit flags bring the 16 shared fields to the 18 given to Create.
  // Offsets and widths must match what CorvanePickupObject_SendStateRecord writes.
  s->AddField(d, 14, kCorvanePickupUnownedAt, 8, 1, 1, 0.0f, 0.0f);
  s->AddField(d, 14, kCorvanePickupFlagsAt, 32, 1, 1, 0.0f, 0.0f);
  s->Finalise(d);
  return true;
}
