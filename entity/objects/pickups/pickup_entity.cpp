#include "entity/objects/pickups/pickup_entity.h"

#include <cstring>

#include "app/console.h"
#include "entity/core/guid_table.h"
#include "entity/objects/services/object_model.h"
#include "entity/objects/services/object_services.h"
#include "entity/scripts/message_scripts.h"
#include "entity/core/entity_set.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/time/clock.h"
#include "foundation/time/random.h"
#include "physics/bodies/physics_body.h"
#include "physics/bodies/physics_handle.h"

namespace {

struct PickupEntityRegistryHolder {
  EntitySet set;
  bool made = false;
  ~PickupEntityRegistryHolder() {
    if (made) EntitySet_Destroy(&set);
  }
};
PickupEntityRegistryHolder g_pickupEntityRegistry;

EntitySet* PickupEntityRegistrySet() {
  if (!g_pickupEntityRegistry.made) PickupEntityRegistry_Init();
  return &g_pickupEntityRegistry.set;
}

PhysicsBody* PickupEntityBody(const PickupEntity* pickup) {
  return pickup->handle ? Physics_GetBody(pickup->handle->bodyId) : nullptr;
}

// Fields 2 to 9 of the saved block as words.
struct PickupEntitySaved {
  float spawn[3];
  float rotation[9];
  float respawnTimer;
  float lifeTimer;
  int32_t value;
  uint32_t flags;
  int32_t respawnCount;
  float destroyCountdown;
};
static_assert(sizeof(PickupEntitySaved) == 18 * 4);

}  // namespace

// ---- registry -------------------------------------------------------------------

void PickupEntityRegistry_Init() {
  if (!g_pickupEntityRegistry.made) g_pickupEntityRegistry.made = EntitySet_InitEntities(&g_pickupEntityRegistry.set, 4);
}

void PickupEntityRegistry_Clear() {
  if (g_pickupEntityRegistry.made) EntitySet_Clear(&g_pickupEntityRegistry.set);
}

EntitySet* PickupEntityRegistry_Get() { return PickupEntityRegistrySet(); }

bool PickupEntityRegistry_Add(PickupEntity* pickup) {
  if (PickupEntity_FindByGuid(pickup->guid)) return false;
  return EntitySet_InsertEntity(PickupEntityRegistrySet(), pickup);
}

void PickupEntityRegistry_Remove(PickupEntity* pickup) {
  EntitySet_RemoveEntityBoth(PickupEntityRegistrySet(), pickup);
}

PickupEntity* PickupEntity_FindByGuid(EntityGuid guid) {
  Entity* e = EntitySet_FindEntityByGuid(PickupEntityRegistrySet(), guid);
  return e ? static_cast<PickupEntity*>(e) : nullptr;
}

// ---- construction -----------------------------------------------------------------

PickupEntity::PickupEntity(EntityGuid guid) : PhysicalObject(kPickupObjectClassId, guid) {
  PickupEntity_Construct(this);
}

PickupEntity::~PickupEntity() { PickupEntity_Destruct(this); }

void PickupEntity_Construct(PickupEntity* pickup) {
  pickup->visualHost.owner = pickup->guid;
  pickup->blueprintKey = kPickupDefinitionsBlueprint;
  if (!pickup->handle) pickup->handle = PhysicsHandle_Create(kPhysicsBodyDynamic);
  if (PhysicsBody* body = PickupEntityBody(pickup)) {
    body->flags |= kBodyNoKinematicPairs | kBodyNotInGrid;
    body->owner = pickup->guid;
  }
  Entity_RemoveFromGuidTable(pickup);
  pickup->inRegistry = PickupEntityRegistry_Add(pickup);
}

void PickupEntity_Destruct(PickupEntity* pickup) {
  if (pickup->inRegistry) PickupEntityRegistry_Remove(pickup);
  pickup->inRegistry = false;
  ContainerHost_Destroy(&pickup->visualHost);
}

// ---- blueprint and visual -------------------------------------------------------------

void PickupEntity_ApplyBlueprint(PickupEntity* pickup, const AttribSet* set) {
  pickup->definitionId = AttribSet_GetHash(set, kPickupAttrDefinitionId, 0);
  const uint32_t model = AttribSet_GetHash(set, kPickupAttrModel, 0);
  pickup->lifetime = AttribSet_GetFloat(set, kPickupAttrLifetime, 0.0f);
  pickup->respawnDelay = AttribSet_GetFloat(set, kPickupAttrRespawnDelay, 0.0f);
  pickup->pickupValue = AttribSet_GetInt(set, kPickupAttrValue, 0);
  pickup->maxRespawns = AttribSet_GetInt(set, kPickupAttrMaxRespawns, -1);
  const bool render2 = AttribSet_GetBool(set, kPickupAttrRender2, true);
  const bool render4 = AttribSet_GetBool(set, kPickupAttrRender4, render2);
  PhysicalObject_SetNetFlags(pickup, render2 ? pickup->netFlags & ~kPhysNetRender2 : pickup->netFlags | kPhysNetRender2);
  PhysicalObject_SetNetFlags(pickup, render4 ? pickup->netFlags & ~kPhysNetRender4 : pickup->netFlags | kPhysNetRender4);
  if (pickup->definitionId != 0) {
    PickupEntity_ShowDefinition(pickup);
  } else if (model != 0) {
    pickup->models[0] = model;
    pickup->animId = AttribSet_GetHash(set, kPickupAttrAnim, 0);
    PhysicalObject_RebuildShape(pickup);
    pickup->animElapsed = float(Random_Next() >> 1) * (1.0f / 2147483648.0f);
  }
}

void PickupEntity::ApplyBlueprint(const AttribSet* blueprint) {
  if (blueprint) PickupEntity_ApplyBlueprint(this, blueprint);
}

void PickupEntity_ShowDefinition(PickupEntity* pickup) {
  if (pickup->definitionId == 0) return;
  const IdList ids = *Containers_GlobalIdList();
  ContainerHost_Destroy(&pickup->visualHost);
  ContainerHost_Create(&pickup->visualHost, pickup->definitionId, ids);
}

// ---- per frame --------------------------------------------------------------------------

void PickupEntity_Update(PickupEntity* pickup) {
  const float dt = GameClock_Step();
  if (pickup->destroyCountdown > 0.0f) {
    pickup->destroyCountdown -= dt;
    if (!(pickup->destroyCountdown > 0.0f)) Entity_DestroyAndReplicate(pickup);
    return;
  }
  if ((pickup->pickupFlags & kPickupLimitedLifetime) && pickup->lifetime > 0.0f) {
    pickup->lifeTimer += dt;
    if (pickup->lifetime < pickup->lifeTimer) Entity_DestroyAndReplicate(pickup);
    return;
  }
  if (!(pickup->pickupFlags & kPickupCollected)) return;
  if (pickup->maxRespawns >= 0 && pickup->respawnCount >= pickup->maxRespawns) return;
  pickup->respawnTimer += dt;
  if (pickup->respawnDelay <= pickup->respawnTimer) {
    pickup->Respawn();
    pickup->respawnCount += 1;
    pickup->respawnTimer = 0.0f;
  }
}

void PickupEntity::Update() { PickupEntity_Update(this); }

void PickupEntity_Collect(PickupEntity* pickup) {
  Entity_FireEventLinks(pickup, kPickupEventCollected);
  pickup->pickupFlags |= kPickupCollected;
  EntityGuidTable_AddActive(pickup);
  if (pickup->handle) {
    PhysicsHandle_SetVelocities(pickup->handle, Vec3{0, 0, 0}, Vec3{0, 0, 0});
    if (PhysicsBody* body = PickupEntityBody(pickup)) body->freeVelocity = Vec4{0, 0, 0, 0};
    PhysicalObject_SetBodyDisabled(pickup, true);
  }
  if ((pickup->pickupFlags & kPickupLimitedLifetime) || pickup->respawnDelay == 0.0f)
    pickup->destroyCountdown = kPickupDestroyDelay;
}

void PickupEntity_Respawn(PickupEntity* pickup) {
  Entity_FireEventLinks(pickup, kPickupEventRespawned);
  pickup->pickupFlags &= ~kPickupCollected;
  EntityGuidTable_AddActive(pickup);
  pickup->SetTransform(pickup->spawnPosition, pickup->spawnRotation, true);
  if (pickup->handle) PhysicalObject_SetBodyDisabled(pickup, false);
}

void PickupEntity::WriteFlags(ChunkWriter* writer) { ChunkWriter_WriteU32(writer, pickupFlags); }
void PickupEntity::Collect() { PickupEntity_Collect(this); }
void PickupEntity::Respawn() { PickupEntity_Respawn(this); }
void PickupEntity::MarkActive() { EntityGuidTable_AddActive(this); }

// ---- saved block ----------------------------------------------------------------------------

void PickupEntity_Save(PickupEntity* pickup, ChunkWriter* writer) {
  ChunkWriter_WriteU32(writer, kPickupEntityBlockVersion);
  ChunkWriter_WriteVec3(writer, &pickup->spawnPosition.x);
  for (int r = 0; r < 3; ++r) ChunkWriter_WriteVec3(writer, pickup->spawnRotation.m[r]);
  ChunkWriter_WriteF32(writer, pickup->respawnTimer);
  ChunkWriter_WriteF32(writer, pickup->lifeTimer);
  ChunkWriter_WriteI32(writer, pickup->pickupValue);
  ChunkWriter_WriteU32(writer, pickup->pickupFlags);
  ChunkWriter_WriteI32(writer, pickup->respawnCount);
  ChunkWriter_WriteF32(writer, pickup->destroyCountdown);
}

bool PickupEntity_Load(PickupEntity* pickup, ChunkReader* reader) {
  uint32_t version = reader->PeekU32();
  if (version >= kPickupEntityBlockSplit) {
    uint32_t skipped = 0;
    if (!ChunkReader_ReadChecked(reader, &skipped, 4)) return false;
  }
  if (version <= kPickupEntityBlockSplit && !PhysicalObject_Load(pickup, reader)) return false;
  if (version < kPickupEntityBlockSplit && !ChunkReader_ReadChecked(reader, &version, 4)) {
    Console_PrintfNarrow("Pickup %u: saved block cut short", pickup->guid);
    return false;
  }
  if (version > kPickupEntityBlockVersion) {
    Console_PrintfNarrow("Pickup %u: saved block version %u not known", pickup->guid, version);
    return false;
  }
  PickupEntitySaved saved{};
  const uint32_t words = version >= 1003 ? 18u : version > 1001 ? 17u : 16u;
  if (!ChunkReader_ReadChecked(reader, &saved, words * 4u)) {
    Console_PrintfNarrow("Pickup %u: saved block cut short", pickup->guid);
    return false;
  }
  pickup->spawnPosition = Vec3{saved.spawn[0], saved.spawn[1], saved.spawn[2]};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) pickup->spawnRotation.m[r][c] = saved.rotation[r * 3 + c];
  pickup->respawnTimer = saved.respawnTimer;
  pickup->lifeTimer = saved.lifeTimer;
  pickup->pickupValue = saved.value;
  pickup->pickupFlags = saved.flags;
  if (words >= 17) pickup->respawnCount = saved.respawnCount;
  if (words >= 18) pickup->destroyCountdown = saved.destroyCountdown;
  return true;
}

void PickupEntity::Load(ChunkReader* reader) { PickupEntity_Load(this, reader); }
void PickupEntity::Save(ChunkWriter* writer) { PickupEntity_Save(this, writer); }
