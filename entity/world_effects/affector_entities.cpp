/*
 * Connects two entity classes to the engine's pools of local affectors and global winds. Each
 * entity holds just a record id; the constructor takes a record and fills in defaults, Load
 * exchanges it for a new one, and the destructor gives it back. Enabling or disabling updates sets
 * or clears the active flag in that record. Entities also join a table of their class by GUID, and
 * WorldAffectors_PushAt works from the pool records without touching the entities.
 */
#include <cmath>
#include <new>

#include "entity/core/entity_registry.h"
#include "entity/core/entity_set.h"
#include "entity/world_effects/world_effects.h"
#include "foundation/environment/affectors.h"
#include "foundation/math/aabb.h"
#include "foundation/streams/chunk_stream.h"

namespace {
EntitySet& AffectorClassSet() {
  // Being local statics, the set and its initialization come into being at the first call, so a
  // constructor can use the table whenever it runs. The initializer of made runs the setup once,
  // before the set is returned.
  static EntitySet set;
  static bool made = (EntitySet_InitEntities(&set, 2), true);
  (void)made;
  return set;
}

EntitySet& WindClassSet() {
  static EntitySet set;
  static bool made = (EntitySet_InitEntities(&set, 2), true);
  (void)made;
  return set;
}

void AffectorJoinTable(EntitySet* set, Entity* e) {
  // An entity whose GUID is already in the table is not inserted; the earlier one keeps the place.
  if (!EntitySet_FindEntityByGuid(set, e->guid)) EntitySet_InsertEntity(set, e);
}

int32_t AffectorNewRecord() {
  const int32_t id = LocalAffector_Allocate();
  // The pool may have no record to give, so the pointer is checked here and again wherever the id
  // is used.
  if (LocalAffector* a = LocalAffector_Get(id)) LocalAffector_SetDefaults(a);
  return id;
}

int32_t AffectorNewWind() {
  const int32_t id = GlobalWind_Allocate();
  if (GlobalWind* w = GlobalWind_Get(id)) GlobalWind_SetDefaults(w);
  return id;
}

void AffectorLeaveUpdateSet(Entity* e) {
  // Checking and then clearing the flag makes a second call do nothing.
  if (!(e->regFlags & kEntityRegInUpdateSet)) return;
  EntitySet_RemoveEntityBoth(EntitySets_Update(), e);
  e->regFlags &= ~kEntityRegInUpdateSet;
}

}  // namespace

Entity* Affector_Create(EntityGuid guid) { return new (std::nothrow) Affector(guid); }
Entity* Affector_Wind_Create(EntityGuid guid) { return new (std::nothrow) Affector_Wind(guid); }

// ---- affectors ---------------------------------------------------------------

Affector::Affector(EntityGuid id) : EntityCore(), Entity(kAffectorClassId, id), recordId(AffectorNewRecord()) {
  AffectorJoinTable(&AffectorClassSet(), this);
}

Affector::~Affector() {
  if (recordId >= 0) LocalAffector_Release(recordId);
  EntitySet_RemoveEntityBoth(&AffectorClassSet(), this);
}

void Affector::EnableUpdates() {
  Entity::EnableUpdates();
  // The pool record needs its own active flag because it is used apart from the entity.
  if (LocalAffector* a = LocalAffector_Get(recordId)) a->flags |= kAffectorActive;
}

void Affector::DisableUpdates() {
  Entity::DisableUpdates();
  if (LocalAffector* a = LocalAffector_Get(recordId)) a->flags &= ~kAffectorActive;
}

void Affector::Load(ChunkReader* r) {
  uint32_t version = 0;
  if (!ChunkReader_ReadChecked(r, &version, 4) || version > 2) return;
  // Only version 2 carries the base entity data; in versions 0 and 1 the record follows directly.
  if (version == 2) Entity::Load(r);
  // The old record goes back first, so the entity does not hold two and the pool can reuse its
  // place. The new one starts from defaults, not from old values.
  if (recordId >= 0) LocalAffector_Release(recordId);
  recordId = AffectorNewRecord();
  LocalAffector* a = LocalAffector_Get(recordId);
  if (!a) return;
  LocalAffector_Read(a, r);  // a refused record version keeps the defaults
}

void Affector::Save(ChunkWriter* w) {
  ChunkWriter_WriteU32(w, 2);
  Entity::Save(w);
  if (const LocalAffector* a = LocalAffector_Get(recordId)) LocalAffector_Write(a, w);
}

// ---- winds -------------------------------------------------------------------

Affector_Wind::Affector_Wind(EntityGuid id)
    : EntityCore(), Entity(kAffectorWindClassId, id), recordId(AffectorNewWind()) {
  AffectorJoinTable(&WindClassSet(), this);
}

Affector_Wind::~Affector_Wind() {
  if (recordId >= 0) GlobalWind_Release(recordId);
  EntitySet_RemoveEntityBoth(&WindClassSet(), this);
}

void Affector_Wind::EnableUpdates() {
  Entity::EnableUpdates();
  if (GlobalWind* g = GlobalWind_Get(recordId)) g->flags |= kAffectorActive;
}

void Affector_Wind::DisableUpdates() {
  Entity::DisableUpdates();
  if (GlobalWind* g = GlobalWind_Get(recordId)) g->flags &= ~kAffectorActive;
}

void Affector_Wind::Load(ChunkReader* r) {
  uint32_t version = 0;
  if (ChunkReader_ReadChecked(r, &version, 4)) {
    if (version >= 2) Entity::Load(r);
    // Unlike Affector::Load, a version above 2 still loads the base entity; only the wind record
    // is left unread.
    if (version <= 2) {
      if (recordId >= 0) GlobalWind_Release(recordId);
      recordId = AffectorNewWind();
      if (GlobalWind* g = GlobalWind_Get(recordId)) {
        GlobalWind_Read(g, r);
      } else {
        // With a negative id the destructor releases nothing.
        recordId = -1;
        GlobalWind skipped{};
        GlobalWind_Read(&skipped, r);  // read past the record the entity cannot keep
      }
    }
  }
  AffectorLeaveUpdateSet(this);  // winds do not update
}

void Affector_Wind::Save(ChunkWriter* w) {
  ChunkWriter_WriteU32(w, 2);
  Entity::Save(w);
  if (const GlobalWind* g = GlobalWind_Get(recordId)) GlobalWind_Write(g, w);
}

void WorldAffectors_PushAt(const Aabb& instanceBox, const float* position, float* out) {
  out[0] = out[1] = out[2] = 0.0f;
  // The margin of 1 matches the one added to the radius in reach below.
  const Aabb grown{instanceBox.minX - 1, instanceBox.maxX + 1, instanceBox.minY - 1,
                   instanceBox.maxY + 1, instanceBox.minZ - 1, instanceBox.maxZ + 1};
  LocalAffector* found[kAffectorQueryMax];
  uint32_t count = 0;
  Affectors_QueryLocal(grown, found, &count);
  for (uint32_t i = 0; i < count; ++i) {
    const LocalAffector* a = found[i];
    const float d3[3] = {position[0] - a->position[0], position[1] - a->position[1], position[2] - a->position[2]};
    const float d = std::sqrt(d3[0] * d3[0] + d3[1] * d3[1] + d3[2] * d3[2]);
    const float reach = a->radius + 1.0f;
    // The negated comparison also drops a NaN distance, and the zero test protects the division by
    // d.
    if (!(d <= reach) || d <= 0.0f) continue;  // out of reach, or no direction
    // The push falls linearly from strength at the centre to 0 at reach; dividing by d turns d3
    // into a unit direction. With radius 9, strength 2 and d = 5, scale is 0.5 * 2 / 5 = 0.2 and
    // the push has length 1.
    const float scale = (1.0f - d / reach) * a->strength / d;
    for (int k = 0; k < 3; ++k) out[k] += d3[k] * scale;
  }
}

EntitySet* Affectors_ClassTable() { return &AffectorClassSet(); }
EntitySet* Winds_ClassTable() { return &WindClassSet(); }

void WorldEffects_RegisterClasses() {
  EntityRegistry_SetEngineCreator(kAffectorClassId, &Affector_Create);
  EntityRegistry_SetEngineCreator(kAffectorWindClassId, &Affector_Wind_Create);
  EntityRegistry_SetEngineCreator(kEnvTextureAnimControlClassId, &EnvTextureAnimControl_Create);
  EntityRegistry_SetEngineCreator(kAttractorControllerClassId, &AttractorController_Create);
}
