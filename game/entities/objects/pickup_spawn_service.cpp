// The service's answer for a pickup that a stuck projectile leaves.
#include <cstring>

#include "game/entities/game_entities_service.h"
#include "game/entities/objects/pickup.h"

// The pickup starts with no velocity and no spin. False means that no object was spawned.
bool GameEntitiesService::Pickup_Spawn(uint32_t id, const Vec3& position, const float* rows9, uint32_t key,
                                       int32_t quantity, uint32_t team, bool vanishAtRest, bool awake,
                                       uint32_t ownerId) {
  Matrix3 m = Matrix3_Identity();
  // The source must hold nine floats in the layout of m.m; a null pointer keeps the identity
  // orientation.
  if (rows9) std::memcpy(m.m, rows9, sizeof(m.m));
  return CorvanePickupObject_Spawn(id, position, m, Vec3{0, 0, 0}, Vec3{0, 0, 0}, key, quantity, team, vanishAtRest,
                                   awake, ownerId) != nullptr;
}
