/*
 * Runs the level-entity side of a pickup by handing its operations to the inherited PickupPart,
 * passing the object both as the PhysicalObject and as the part. A GUID-keyed set, made on first
 * use, holds the pickups: construction sets up the part and then joins the set, and destruction
 * leaves the set before the part is torn down. The virtual methods call the free functions, so a
 * free function must not call its own virtual back.
 */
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

// The flag tells whether the set was initialised, so teardown at exit skips a set that nothing
// asked for.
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

}  // namespace

// ---- registry -------------------------------------------------------------------

void PickupEntityRegistry_Init() {
  // A failed init leaves the flag false, so the next access tries again.
  if (!g_pickupEntityRegistry.made) g_pickupEntityRegistry.made = EntitySet_InitEntities(&g_pickupEntityRegistry.set, 4);
}

void PickupEntityRegistry_Clear() {
  if (g_pickupEntityRegistry.made) EntitySet_Clear(&g_pickupEntityRegistry.set);
}

EntitySet* PickupEntityRegistry_Get() { return PickupEntityRegistrySet(); }

bool PickupEntityRegistry_Add(PickupEntity* pickup) {
  // A GUID is held once: a second pickup with the same GUID gets false, and its inRegistry stays
  // false.
  if (PickupEntity_FindByGuid(pickup->guid)) return false;
  return EntitySet_InsertEntity(PickupEntityRegistrySet(), pickup);
}

void PickupEntityRegistry_Remove(PickupEntity* pickup) {
  EntitySet_RemoveEntityBoth(PickupEntityRegistrySet(), pickup);
}

PickupEntity* PickupEntity_FindByGuid(EntityGuid guid) {
  Entity* e = EntitySet_FindEntityByGuid(PickupEntityRegistrySet(), guid);
  // The downcast relies on members being inserted as PickupEntity, as Add does; code that inserts
  // through the raw set must keep to this.
  return e ? static_cast<PickupEntity*>(e) : nullptr;
}

// ---- construction -----------------------------------------------------------------

PickupEntity::PickupEntity(EntityGuid guid) : PhysicalObject(kPickupObjectClassId, guid) {
  PickupEntity_Construct(this);
}

PickupEntity::~PickupEntity() { PickupEntity_Destruct(this); }

void PickupEntity_Construct(PickupEntity* pickup) {
  PickupPart_Construct(pickup, pickup);
  pickup->inRegistry = PickupEntityRegistry_Add(pickup);
}

void PickupEntity_Destruct(PickupEntity* pickup) {
  // Only a pickup that got into the set is taken out, and clearing the flag makes a repeated call
  // skip the removal.
  if (pickup->inRegistry) PickupEntityRegistry_Remove(pickup);
  pickup->inRegistry = false;
  PickupPart_Destruct(pickup);
}

// ---- the part's operations as the engine pickup's ------------------------------------------

void PickupEntity_ApplyBlueprint(PickupEntity* pickup, const AttribSet* set) {
  PickupPart_ApplyBlueprint(pickup, pickup, set);
}

void PickupEntity::ApplyBlueprint(const AttribSet* blueprint) {
  // A null blueprint leaves the earlier settings in place; the free function passes its pointer on
  // unchecked.
  if (blueprint) PickupEntity_ApplyBlueprint(this, blueprint);
}

void PickupEntity_ShowDefinition(PickupEntity* pickup) { PickupPart_ShowDefinition(pickup); }

void PickupEntity_Update(PickupEntity* pickup) {
  // The part only reports that a respawn is due. Going through the virtual Respawn lets a deriving
  // class's override run.
  if (PickupPart_Update(pickup, pickup)) pickup->Respawn();
}

void PickupEntity::Update() { PickupEntity_Update(this); }
void PickupEntity_Collect(PickupEntity* pickup) { PickupPart_Collect(pickup, pickup); }
void PickupEntity_Respawn(PickupEntity* pickup) { PickupPart_Respawn(pickup, pickup); }

void PickupEntity::WriteFlags(ChunkWriter* writer) { ChunkWriter_WriteU32(writer, pickupFlags); }
void PickupEntity::Collect() { PickupEntity_Collect(this); }
void PickupEntity::Respawn() { PickupEntity_Respawn(this); }
void PickupEntity::MarkActive() { EntityGuidTable_AddActive(this); }

void PickupEntity_Save(PickupEntity* pickup, ChunkWriter* writer) { PickupPart_Save(pickup, writer); }
bool PickupEntity_Load(PickupEntity* pickup, ChunkReader* reader) { return PickupPart_Load(pickup, pickup, reader); }

// The override returns nothing, so a caller that must know of a refused block uses
// PickupEntity_Load.
void PickupEntity::Load(ChunkReader* reader) { PickupEntity_Load(this, reader); }
void PickupEntity::Save(ChunkWriter* writer) { PickupEntity_Save(this, writer); }
