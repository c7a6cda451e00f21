/*
 * Gives game objects plain functions for effects, sounds, containers, physical objects and
 * replication descriptors. Effect and sound calls fetch the resource layer's service each time,
 * while the rest go through file-level pointers that start at do-nothing defaults. Installing a
 * service redirects later calls, and installing null restores the default, so these pointers are
 * never null.
 */
#include "entity/objects/services/object_services.h"

#include "entity/objects/services/object_model.h"
#include "resources/services/audio_events.h"
#include "resources/services/render_effects_particles.h"

namespace {
// The pointers hold plain addresses and own nothing: an installed service must outlive its
// installation or be replaced first.
ContainerService g_svcNullContainers;
ContainerService* g_svcContainers = &g_svcNullContainers;
GameObjectPhysicsLink g_svcNullPhysics;
GameObjectPhysicsLink* g_svcPhysics = &g_svcNullPhysics;
NetDescriptorSource g_svcNullDescriptors;
NetDescriptorSource* g_svcDescriptors = &g_svcNullDescriptors;
IdList g_svcGlobalIds;
}  // namespace

IdList* Containers_GlobalIdList() { return &g_svcGlobalIds; }

uint32_t Fx_SpawnEffect(const Vec3& position, const Matrix3& orientation, uint32_t templateId, uint32_t kind,
                        EntityGuid owner) {
  return RenderEffectsParticles_Get()->Spawn(position, orientation, templateId, kind, owner);
}
void Fx_QueueSetActive(uint32_t effectId, bool active) {
  RenderEffectsParticles_Get()->QueueSetActive(effectId, active);
}
uint32_t Fx_SpawnEffect(const Vec3& position, const Matrix3& orientation, uint32_t templateId, const FxTarget* target,
                        uint32_t kind, EntityGuid owner, FxSpawnListener* listener) {
  return RenderEffectsParticles_Get()->SpawnPlaced(position, orientation, templateId, target, kind, owner, listener);
}

bool Sound_IsPlaying(EntityGuid owner) { return AudioEvents_Get()->IsPlaying(owner); }

void ContainerService_Install(ContainerService* service) {
  g_svcContainers = service ? service : &g_svcNullContainers;
}
ContainerService* ContainerService_Get() { return g_svcContainers; }
RuntimeObject* Container_FindByGuid(EntityGuid guid, bool liveOnly) {
  // The no-entity GUID is answered here and never reaches the installed service.
  if (guid == kEntityGuidNone) return nullptr;
  return g_svcContainers->Find(guid, liveOnly);
}
RuntimeObject* Container_FindAnyByGuid(EntityGuid guid) { return Container_FindByGuid(guid, false); }

void GameObjectPhysics_SetLink(GameObjectPhysicsLink* link) { g_svcPhysics = link ? link : &g_svcNullPhysics; }
GameObjectPhysicsLink* GameObjectPhysics_Link() { return g_svcPhysics; }

void NetDescriptors_SetSource(NetDescriptorSource* source) {
  g_svcDescriptors = source ? source : &g_svcNullDescriptors;
}
const NetStateDescriptor* NetDescriptors_Find(uint32_t key) { return g_svcDescriptors->Find(key); }
// Entry offsets already include the base: with baseOffset 16, fieldOffset 8 matches an entry at
// 24, and its flags 5 answer true because 5 & 4 is nonzero. The first match decides, so later
// duplicates are not read.
bool NetStateDescriptor_Skips(const NetStateDescriptor* d, uint32_t fieldOffset) {
  if (!d || !d->entries) return false;
  for (uint32_t i = 0; i < d->count; ++i)
    if (d->entries[i].offset == fieldOffset + d->baseOffset) return (d->entries[i].flags & kNetFieldNotApplied) != 0;
  return false;
}
