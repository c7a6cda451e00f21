/*
 * Keeps one table of creator functions for containers and makes blocks, entities and runtime
 * objects through it. Installation fills the block slots, and class registration points the entity
 * registry at wrappers that look up the table when called. A spawn takes a fresh GUID, creates the
 * entity and then starts it, while a full-state message builds the object side. Without an
 * installed creator these paths return null.
 */
#include "entity/containers/factory/container_factory.h"

#include "entity/containers/blocks/body_block.h"
#include "entity/containers/blocks/container_block.h"
#include "entity/containers/blocks/effect_block.h"
#include "entity/containers/blocks/group_block.h"
#include "entity/containers/blocks/light_block.h"
#include "entity/containers/blocks/render_block.h"
#include "entity/containers/blocks/sound_block.h"
#include "entity/core/entity_core.h"
#include "entity/core/entity_globals.h"
#include "entity/core/entity_registry.h"
#include "entity/core/entity_set.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"
// The timer, colour, health, damage, volume and joint blocks.
#include "entity/containers/blocks/colour_curve_block.h"
#include "entity/containers/blocks/damage_volume_block.h"
#include "entity/containers/blocks/health_block.h"
#include "entity/containers/blocks/joint_block.h"
#include "entity/containers/blocks/timed_message_block.h"
#include "entity/containers/blocks/toggle_timer_block.h"
#include "entity/containers/blocks/volume_block.h"

namespace {

constexpr uint16_t kMessageFullState = 153;

// Fills a slot only while it is empty, so a creator set earlier survives this call and a repeated
// installation changes nothing. A kind outside the table is ignored.
void SetBlockCreator(int32_t kind, BlockCreateFn create) {
  ContainerFactoryEntry* e = ContainerFactory_Kind(kind);
  if (e && !e->createBlock) e->createBlock = create;
}

// Returns null while no net game runs. A created entity is returned even when no spawn start is
// set, but then it has received neither definition, states nor transform.
Entity* Spawn(uint32_t definitionId, const StateVector* states, const TransformRecord& t, bool moving) {
  if (!NetGame_IsRunning()) return nullptr;
  const EntityGuid guid = EntityGuid_TakeDynamic();
  const ContainerFactory* f = ContainerFactory_Get();
  if (!f->entityCreator) return nullptr;
  Entity* c = f->entityCreator(guid);
  // The start gets the address of a record that may be the caller's temporary, so it must copy
  // whatever it keeps beyond this call.
  if (c && f->spawnStart) f->spawnStart(c, definitionId, states, &t, moving);
  return c;
}

}  // namespace

// The table is built on the first call, so installers may run in any order during start-up and
// never get null.
ContainerFactory* ContainerFactory_Get() {
  static ContainerFactory factory;
  return &factory;
}

// Kinds count from zero, one below the block type: type 1 uses entry 0, and type 0 would arrive as
// -1 and give null.
ContainerFactoryEntry* ContainerFactory_Kind(int32_t kind) {
  if (kind < 0 || kind >= int32_t(kContainerFactoryKinds)) return nullptr;
  return &ContainerFactory_Get()->entries[kind];
}

void ContainerFactory_InstallEngineCreators() {
  SetBlockCreator(kBlockType_Body - 1, &BodyBlock_Create);
  SetBlockCreator(kBlockType_Group - 1, &GroupBlock_Create);
  SetBlockCreator(kBlockType_Instance - 1, &InstanceBlock_Create);
  // Sounds, effects, render records and lights.
  SetBlockCreator(kBlockType_Sound - 1, &SoundBlock_Create);
  SetBlockCreator(kBlockType_Effect - 1, &EffectBlock_Create);
  SetBlockCreator(kBlockType_Render - 1, &RenderBlock_Create);
  SetBlockCreator(kBlockType_RangedRender - 1, &RangedRenderBlock_Create);
  SetBlockCreator(kBlockType_Light - 1, &LightBlock_Create);
  SetBlockCreator(kBlockType_BoxLight - 1, &BoxLightBlock_Create);
  // Physics parameters and blueprint links are data their group reads.
  SetBlockCreator(kBlockType_PhysicsParams - 1, &ContainerBlock_Create);
  SetBlockCreator(kBlockType_BlueprintLink - 1, &ContainerBlock_Create);
  SetBlockCreator(kBlockType_ToggleTimer - 1, &ToggleTimerBlock_Create);
  SetBlockCreator(kBlockType_ColourCurve - 1, &ColourCurveBlock_Create);
  SetBlockCreator(kBlockType_Health - 1, &HealthBlock_Create);
  SetBlockCreator(kBlockType_TimedMessage - 1, &TimedMessageBlock_Create);
  SetBlockCreator(kBlockType_DamageVolume - 1, &DamageVolumeBlock_Create);
  SetBlockCreator(kBlockType_Joint - 1, &JointBlock_Create);
  SetBlockCreator(kBlockType_SimpleJoint - 1, &SimpleJointBlock_Create);
  SetBlockCreator(kBlockType_Volume - 1, &VolumeBlock_Create);
  ContainerFactory_InstallEngineDefinitions();
}

// Reads the creator at each call, so the class may be registered before the creator is installed.
Entity* Container_CreateEntity(EntityGuid guid) {
  const ContainerFactory* f = ContainerFactory_Get();
  return f->entityCreator ? f->entityCreator(guid) : nullptr;
}

// Only a full-state message with a payload makes an object. The new object then handles that same
// message, taking its state from it before the caller receives it.
RuntimeObject* ContainerObject_CreateFromMessage(NetMessage* message) {
  if (!message || message->type != kMessageFullState || !message->payload) return nullptr;
  const ContainerFactory* f = ContainerFactory_Get();
  RuntimeObject* object = f->objectCreator ? f->objectCreator() : nullptr;
  if (object) object->HandleMessage(message);
  return object;
}

Entity* Container_Spawn(uint32_t definitionId, const StateVector* states, const Vec3& position,
                        const Quat& rotation) {
  // The record's last two vectors are zero and the moving flag is false, so the container starts
  // at rest; the moving variant passes the caller's record unchanged.
  return Spawn(definitionId, states, TransformRecord{position, rotation, {0, 0, 0}, {0, 0, 0}}, false);
}

Entity* Container_SpawnMoving(uint32_t definitionId, const StateVector* states, const TransformRecord& record) {
  return Spawn(definitionId, states, record, true);
}

bool ContainerTable_Add(Entity* container) {
  if (!container) return false;
  // A GUID already found is refused, so a second container can't enter under it; the caller sees
  // false, as for null.
  if (ContainerEntity_FindByGuid(container->guid, true)) return false;
  return EntitySet_InsertEntity(EntitySets_Containers(), container);
}

bool ContainerTable_Remove(Entity* container) {
  return container && EntitySet_RemoveEntityBoth(EntitySets_Containers(), container);
}

void ContainerTable_Clear() { EntitySet_Clear(EntitySets_Containers()); }

// The registry is given the two wrappers, not the table's own pointers, so replacing a creator
// later needs no new registration.
void ContainerFactory_RegisterClass() {
  EntityRegistry_SetEngineCreator(kContainerClassId, &Container_CreateEntity);
  EntityRegistry_SetEngineRuntimeCreators(kContainerClassId, &ContainerObject_CreateFromMessage, nullptr);
}
