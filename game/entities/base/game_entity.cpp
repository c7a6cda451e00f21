// GameEntity: construction and registry, its stored record, the state
// stream of its announcement, motion with a cached transform, updates and
// messages.
#include "game/entities/base/game_entity.h"
#include "game/entities/base/game_entity_queries.h"

#include <cmath>
#include <cstring>

#include "game/entities/base/services/game_entities_damage.h"
#include "animation/services/game_weapons_holders.h"
#include "app/console.h"
#include "entity/core/entity_set.h"
#include "entity/objects/game_object.h"
#include "entity/objects/game_object_net_state.h"
#include "entity/scripts/message_scripts.h"
#include "foundation/math/quat.h"
#include "foundation/memory/heap.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/streams/bit_stream.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/time/clock.h"
#include "foundation/streams/record_reader.h"
#include "foundation/streams/variant.h"
#include "game/flow/game_message_kinds.h"
#include "network/base/net_bits.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"
#include "physics/bodies/physics_body.h"
#include "physics/bodies/physics_handle.h"

namespace {
EntitySet g_gameEntities;
bool g_gameEntitiesReady = false;

constexpr uint32_t kStateStreamBytes = 352;
// Room for the weapon holder's state behind the bits.
constexpr uint32_t kHolderStateBytes = 4096;
constexpr uint32_t kAttrContactTable = 0xAC705D67u;
constexpr uint32_t kAttrContactDefinition = 0xA3D05343u;
constexpr uint32_t kAttrFaction = 0x843F8D15u;

uint32_t RecordWord(const uint8_t* record, uint32_t offset) {
  uint32_t v = 0;
  std::memcpy(&v, record + offset, 4);
  return v;
}
float RecordFloat(const uint8_t* record, uint32_t offset) {
  float v = 0.0f;
  std::memcpy(&v, record + offset, 4);
  return v;
}
}  // namespace

EntitySet* GameEntityRegistry() {
  if (!g_gameEntitiesReady) g_gameEntitiesReady = EntitySet_InitEntities(&g_gameEntities, 5);
  return &g_gameEntities;
}

GameEntity* GameEntityRegistry_Find(EntityGuid guid) {
  Entity* e = EntitySet_FindEntityByGuid(GameEntityRegistry(), guid);
  return static_cast<GameEntity*>(e);
}

GameEntity::GameEntity(uint16_t cls, EntityGuid id) : PhysicalObject(cls, id) {
  blueprintKey = kGameEntityBlueprintCategory;
  EntitySet* set = GameEntityRegistry();
  // A second live entity under the GUID is refused by the registry.
  if (!EntitySet_FindEntityByGuid(set, guid)) registered = EntitySet_InsertEntity(set, this);
}

GameEntity::~GameEntity() {
  if (registered) EntitySet_RemoveEntityBoth(GameEntityRegistry(), this);
}

Entity* GameEntity_CreatePhysicalObject(EntityGuid guid) { return new GameEntity(kPhysicalObjectClassId, guid); }

// ---- the stored record ---------------------------------------------------------

bool GameEntity_Load(GameEntity* e, ChunkReader* r) {
  RecordReader in{r};
  const uint32_t version = in.U32();
  if (!in.ok || version > kGameEntityVersion) {
    Console_PrintfNarrow("Game entity %u: record version %u not known (up to %u)", e->guid, version,
                         kGameEntityVersion);
    return false;
  }
  if (!PhysicalObject_Load(e, r)) return false;
  uint32_t gameFlags = in.U32();
  if (version == 3) gameFlags &= 0x1u;
  uint32_t definitionKey = e->contactEffectDefinitionKey, tableKey = e->contactEffectTableKey;
  if (version >= 2) {
    definitionKey = in.U32();
    tableKey = in.U32();
  }
  const uint32_t faction = version >= 3 ? in.U32() : e->faction;
  uint32_t scriptValue = version >= 5 ? in.U32() : e->scriptValue;
  EntityGuid lastAttacker = version >= 7 ? in.U32() : e->lastAttacker;
  const uint8_t tagged = version >= 6 ? (in.U8() != 0 ? 1 : 0) : e->tagged;
  const EntityGuid carriedId = version >= 9 ? in.U32() : e->carriedId;
  if (!in.ok) {
    Console_PrintfNarrow("Game entity %u: record of version %u cut short; its fields are kept", e->guid, version);
    return false;
  }
  if (version == 7) {
    if (lastAttacker != kEntityGuidNone && scriptValue == kEntityGuidNone) scriptValue = lastAttacker;
    lastAttacker = kEntityGuidNone;
  }
  e->gameFlags = gameFlags;
  e->contactEffectDefinitionKey = definitionKey;
  e->contactEffectTableKey = tableKey;
  e->faction = faction;
  e->scriptValue = scriptValue;
  e->lastAttacker = lastAttacker;
  e->tagged = tagged;
  e->carriedId = carriedId;
  return true;
}

void GameEntity_Save(GameEntity* e, ChunkWriter* w) {
  ChunkWriter_WriteU32(w, kGameEntityVersion);
  PhysicalObject_Save(e, w);
  ChunkWriter_WriteU32(w, e->gameFlags);
  ChunkWriter_WriteU32(w, e->contactEffectDefinitionKey);
  ChunkWriter_WriteU32(w, e->contactEffectTableKey);
  ChunkWriter_WriteU32(w, e->faction);
  ChunkWriter_WriteU32(w, e->scriptValue);
  ChunkWriter_WriteU32(w, e->lastAttacker);
  ChunkWriter_WriteU8(w, e->tagged);
  ChunkWriter_WriteU32(w, e->carriedId);
}

void GameEntity::Load(ChunkReader* reader) { GameEntity_Load(this, reader); }
void GameEntity::Save(ChunkWriter* writer) { GameEntity_Save(this, writer); }

// ---- the state stream -------------------------------------------------------------

void GameEntity_WriteStateBits(GameEntity* e, BitWriter* w) {
  uint8_t record[kGameObjNetStateBytes];
  PhysicalObject_WriteNetState(e, record);
  float q[4];
  std::memcpy(q, record + kNetStateRotation, 16);
  BitWriter_WriteBits(w, Quat_Compress32(Quat{q[0], q[1], q[2], q[3]}), 32);
  Vec3 p;
  std::memcpy(&p, record + kNetStatePosition, 12);
  NetBits_WriteQuantisedVector(p, w);
  BitWriter_WritePackedFloat(w, RecordFloat(record, kNetStateHealth));
  for (uint32_t i = 0; i < 3; ++i) NetBits_WriteOptionalUInt32(RecordWord(record, kNetStateModels + 4 * i), w);
  NetBits_WriteOptionalUInt32(RecordWord(record, kNetStateAnimId), w);
  BitWriter_WriteBits(w, RecordWord(record, kNetStateAnimFlags), 32);
  BitWriter_WritePackedFloat(w, RecordFloat(record, kNetStateElapsed));
  BitWriter_WritePackedFloat(w, RecordFloat(record, kNetStateAnimEnd));
  BitWriter_WriteBits(w, RecordWord(record, kNetStateFlags), 32);
  NetBits_WriteOptionalId(RecordWord(record, kNetStateParent), w);
  NetBits_WriteOptionalUInt32(RecordWord(record, kNetStateParentBone), w);
  NetBits_WriteOptionalUInt32(RecordWord(record, kNetStateBlueprint), w);
  uint16_t texSpeed = 0;
  std::memcpy(&texSpeed, record + kNetStateTexSpeed, 2);
  BitWriter_WriteBits(w, texSpeed, 16);
  BitWriter_WriteBits(w, record[kNetStateTexIndex], 8);
  // The record above carries the blueprint's property key; its category
  // follows, so that the body finds the same definition.
  NetBits_WriteOptionalUInt32(e->blueprintKey, w);
  BitWriter_WriteBits(w, e->handle ? 1u : 0u, 1);  // in the world
  NetBits_WriteOptionalUInt32(e->contactEffectDefinitionKey, w);
  NetBits_WriteOptionalUInt32(e->contactEffectTableKey, w);
  NetBits_WriteOptionalUInt32(e->faction, w);
  BitWriter_WriteBits(w, 0u, 1);  // no attached listener object
  NetBits_WriteOptionalUInt32(e->scriptValue, w);
  BitWriter_WriteBits(w, e->tagged ? 1u : 0u, 1);
  NetBits_WriteOptionalId(e->carriedId, w);
}

void GameEntity::WriteState(BitWriter* w) { GameEntity_WriteStateBits(this, w); }

void GameEntity_SendState(GameEntity* e, uint32_t playerId, bool reliable) {
  uint8_t buffer[4 + kStateStreamBytes + kHolderStateBytes] = {};
  BitWriter w;
  BitWriter_Init(&w, buffer + 4, kStateStreamBytes, false);
  e->WriteState(&w);
  const uint32_t count = BitWriter_BytesUsed(&w);
  std::memcpy(buffer, &count, 4);
  // The weapon holder's state follows the bits, so the body holds what the
  // entity holds; a state too large for the message is left out whole.
  uint32_t holderBytes = 0;
  if (WeaponHolder* holder = e->GetWeaponHolder()) {
    if (MemoryStream* ms = MemoryStream_Create(kHolderStateBytes)) {
      MemoryStreamWriter writer(ms);
      GameWeaponsHolders_Get()->WeaponHolder_WriteNetState(holder, &writer);
      if (!ms->overflowed && ms->BytesWritten() <= kHolderStateBytes) {
        holderBytes = ms->BytesWritten();
        std::memcpy(buffer + 4 + count, ms->Data(), holderBytes);
      } else {
        Console_PrintfNarrow("Entity %u: weapon holder state too large to send", e->guid);
      }
      MemoryStream_Destroy(ms);
    }
  }
  NetMessage* m = NetMessage_Alloc(153, 4 + count + holderBytes, e->classId, buffer);
  if (!m) return;
  m->destination = kNetDestLocalObject;
  m->target = e->guid;
  if (reliable) m->flags |= kNetMessageReliable;
  // One player's copy goes the same road: the router hands it to the
  // transport, which knows the machines; without a network game it is this
  // machine's.
  (void)playerId;
  NetMessage_Route(m, true, true);
}

void GameEntity::SendInitialState(uint8_t newState) {
  PhysicalObject::SendInitialState(newState);
  if (newState == 1 && IsReplicated() && HasRuntimeClass()) SendRuntimeCreate(kEntityGuidNone, false);
}

void GameEntity::SendRuntimeCreate(uint32_t playerId, bool /*notInGuidTable*/) {
  GameEntity_SendState(this, playerId, true);
}

// ---- motion --------------------------------------------------------------------------

Vec3 GameEntity::GetWorldPosition() { return handle ? PhysicsHandle_GetPosition(handle) : position; }
Matrix3 GameEntity::GetOrientation() { return handle ? PhysicsHandle_GetOrientation(handle) : orientation; }
Vec3 GameEntity::GetVelocity() { return handle ? PhysicsHandle_GetLinearVelocity(handle) : velocity; }

void GameEntity::SetLinearVelocity(const Vec3& v) {
  if (handle) PhysicsHandle_SetLinearVelocity(handle, v);
  velocity = v;
}

void GameEntity::SetWorldPosition(const Vec3& p) {
  if (handle) {
    if (handle->body && (handle->body->flags & kBodyKinematic)) PhysicsHandle_SetPosition(handle, p);
    else PhysicsHandle_Teleport(handle, p);
  }
  previousPosition = position;
  position = p;
}

void GameEntity::SetOrientation(const Matrix3& m) {
  if (handle) PhysicsHandle_SetOrientation(handle, m);
  orientation = m;
}

void GameEntity::SetTransform(const Vec3& p, const Matrix3& rotation, bool send) {
  PhysicalObject::SetTransform(p, rotation, send);
  position = p;
  orientation = rotation;
}

void GameEntity::OnKilled() {
  // The body learns of the death from the sync (it sees health 0) before
  // the hit's own message reaches it, on this machine as on the others.
  health = 0.0f;
  SendDeathSync();
  PhysicalObject::OnKilled();
  if (handle) {
    position = PhysicsHandle_GetPosition(handle);
    orientation = PhysicsHandle_GetOrientation(handle);
  }
}

// The plain entity's body learns of its death from the hit's own message;
// classes whose body keeps the entity's health (the Character) send their
// state record here.
void GameEntity::SendDeathSync() {}

void GameEntity_Teleport(GameEntity* e, const Vec3& p, const Quat& q) {
  Matrix3 m;
  Quat_ToMatrix3(q, &m);
  e->SetTransform(p, m, false);
  const float payload[7] = {p.x, p.y, p.z, q.x, q.y, q.z, q.w};
  PhysicalObject_Post(e, kGameMsgRespawnPlace, payload, sizeof(payload), true);
}

// ---- properties -------------------------------------------------------------------------

namespace {
constexpr uint32_t kPropIsPlayer = 0x811D042Au;
constexpr uint32_t kPropFaction = 0xEAC16301u;
constexpr uint32_t kFactionRefWord = 0x03B215FEu;
}  // namespace

bool GameEntity::GetProperty(uint32_t key, VariantPtr* out, const VariantPtr* argument) {
  if (key == kPropIsPlayer) {
    VariantPtr_SetBool(out, false);
    return true;
  }
  if (key == kPropFaction) {
    VariantPtr_SetBlueprintRef(out, kFactionRefWord, GetFaction());
    return true;
  }
  return PhysicalObject::GetProperty(key, out, argument);
}

// ---- life cycle ------------------------------------------------------------------------

bool GameEntity::ApplyDamageAmount(float amount, EntityGuid responsible) {
  if (GameEntitiesDamage_Get()->GameEntity_DamageStep(guid, amount, responsible)) return true;
  if (!AcceptsDamage(responsible)) return false;
  lastAttacker = responsible;
  PhysicalObject_ApplyDamage(this, amount);
  OnDamageApplied(amount, responsible);
  return true;
}

void GameEntity::FallOutOfWorld() {
  Entity_FireEventLinks(this, kEventFellOutOfWorld);
  Entity_DestroyAndReplicate(this);
}

void GameEntity::InitialiseState() {
  PhysicalObject::InitialiseState();
  // Game type 1's end phase marks the last hostile enemies.
  if (!tagged && GameEntity_EndPhaseTagsHostiles() && IsHostileToLocalPlayer(true)) tagged = 1;
}

void GameEntity::ApplyBlueprint(const AttribSet* set) {
  PhysicalObject::ApplyBlueprint(set);
  if (!set) return;
  AttribValue v{};  // found values only (a string one is a copy, freed below)
  if (AttribSet_Find(set, kAttrContactTable, &v)) SetContactEffectTableKey(AttribSet_GetHash(set, kAttrContactTable, 0));
  if (AttribSet_Find(set, kAttrContactDefinition, &v))
    SetContactEffectDefinitionKey(AttribSet_GetHash(set, kAttrContactDefinition, 0));
  if (AttribSet_Find(set, kAttrFaction, &v)) faction = AttribSet_GetHash(set, kAttrFaction, faction);
  AttribValue_FreeString(&v);
}

// Activation follows the freeze bit of the network flags: a frozen entity's
// body is disabled (its contacts cleared), otherwise the body takes the
// ray-ignored bit as its disabled state.
void GameEntity::EnableUpdates() {
  PhysicalObject::EnableUpdates();
  if (!handle || !handle->body) return;
  const bool frozen = (netFlags & kPhysNetCollisionsOff) != 0;
  PhysicalObject_SetBodyDisabled(this, frozen);
  if (!frozen) PhysicsHandle_SetDisabled(handle, (netFlags & kPhysNetRayIgnored) != 0);
}

// The mirror of activation: the body is disabled unless the entity is
// frozen, in which case it takes the ray-ignored bit.
void GameEntity::DisableUpdates() {
  PhysicalObject::DisableUpdates();
  if (!handle || !handle->body) return;
  const bool frozen = (netFlags & kPhysNetCollisionsOff) != 0;
  PhysicalObject_SetBodyDisabled(this, !frozen);
  if (frozen) PhysicsHandle_SetDisabled(handle, (netFlags & kPhysNetRayIgnored) != 0);
}

void GameEntity::Update() {
  PhysicalObject::Update();
  if (handle && handle->body && handle->type != kPhysicsBodyStatic && !(handle->body->flags & kBodyAsleep) &&
      GetWorldPosition().y > kGameEntityFallOutY) {
    FallOutOfWorld();
    return;
  }
  const float dt = GameClock_Step();
  if (dotTime > 0.0f && dotRate > 0.0f) PhysicalObject_ApplyDamage(this, dotRate * dt);
  dotTime = dotTime - dt > 0.0f ? dotTime - dt : 0.0f;
  if (dotTime == 0.0f) {
    dotRate = 0.0f;
    dotSource = kEntityGuidNone;
  }
}
