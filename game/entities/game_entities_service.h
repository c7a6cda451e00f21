// The game entities' answers to what earlier subsystems ask of them
// (animation/services/game_entity_service.h). One implementation, grown
// topic by topic: each topic defines its overrides in a file of its own
// (damage/, messages/, ...) and declares them here in a block of its own.
#pragma once
#include "animation/services/game_entity_service.h"

class GameEntitiesService : public GameEntityService {
 public:
  // ---- damage: an amount from a responsible entity goes through the full
  // damage step of the entity (damage/game_entity_damage_step.cpp).
  bool GameEntity_DamageStep(uint32_t entityGuid, float amount, uint32_t responsible) override;
  // Effects
  // ---- the dissolve controllers of models (effects/plane_probe.cpp).
  bool PlaneProbe_Check(PlaneProbe* probe) override;
  void PlaneEffect_Stop(PlaneProbe* probe) override;
  void PlaneProbe_QueueDraw(PlaneProbe* probe, ModelInstance* model) override;
  void PlaneProbe_Destroy(PlaneProbe* probe) override;
  // ---- contact effects of hits (effects/timed_phys_object.cpp).
  void TimedPhysObject_SpawnAt(const Vec3& position, const Vec3& velocity, const Vec3& normal, uint32_t effectKey,
                               uint32_t tableKey, uint32_t decalSurface, uint32_t sourceGuid, uint32_t targetGuid,
                               uint32_t kind, int32_t boneHash, bool alternativeSound) override;
};
