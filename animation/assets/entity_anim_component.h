// EntityAnimComponent: the object animation component of the game's
// physical entities. On top of ObjectAnimComponent it plays the asset's exit
// clip when an asset ends without successor (and stays busy until that clip
// has finished), and reacts to marker bits of the animations under its blend
// node: it spawns and removes the asset's prop object in the owner's
// child-object table and tells the owner's actor to act on its weapon item
// (messages 32787, 32788 and 32895).
//
//   ObjectAnimComponent* c = GameEntityBody_CreateAnimComponent();
#pragma once
#include <cstdint>

#include "animation/assets/object_anim_component.h"

// Marker bits.
constexpr uint32_t kEntityMarkerSpawnProp = 0x1000000;
constexpr uint32_t kEntityMarkerRemoveProp = 0x8000000;
constexpr uint32_t kEntityMarkerTakeItem = 0x80;
constexpr uint32_t kEntityMarkerStowItem = 0x100;
constexpr uint32_t kEntityMarkerOtherItem = 0x2000;
constexpr uint32_t kEntityMarkerExitAllowed = 0x4000;

constexpr uint16_t kEntityMsgTakeItem = 32787;
constexpr uint16_t kEntityMsgStowItem = 32788;
constexpr uint16_t kEntityMsgOtherItem = 32895;

// The blueprint of prop sets and the attributes read from a prop set.
constexpr uint32_t kEntityPropBlueprint = 0xD3F3CBB0;
constexpr uint32_t kEntityPropKeyAttr = 3355;
constexpr uint32_t kEntityPropValueAttr = 0xACA6EACE;

class EntityAnimComponent : public ObjectAnimComponent {
 public:
  EntityAnimComponent();
  ~EntityAnimComponent() override;
  bool IsIdle() override;
  void OnUpdated() override;
  bool CanPlayExitClip() override;
  void PlayExitClip(const AnimTagQuery& tags, const AnimAssetClip* clip) override;

  uint32_t propKey = 0;
  uint32_t exitInstanceId = 0;
};

ObjectAnimComponent* GameEntityBody_CreateAnimComponent();
void EntityAnimComponent_Destruct(EntityAnimComponent* component);
bool EntityAnimComponent_IsIdle(EntityAnimComponent* component);
void EntityAnimComponent_OnUpdated(EntityAnimComponent* component);
bool EntityAnimComponent_CanPlayExitClip(EntityAnimComponent* component);
void EntityAnimComponent_PlayExitClip(EntityAnimComponent* component, const AnimTagQuery& tags,
                                      const AnimAssetClip* clip);
