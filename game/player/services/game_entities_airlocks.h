// What the game asks of the level's airlocks; the game entities library answers
// it. The null default answers "absent" (see docs/seams.md).
#pragma once
#include "animation/services/game_entities_views.h"

class GameEntitiesAirlocks {
 public:
  virtual ~GameEntitiesAirlocks() = default;
  // ---- the level's airlocks as the player's movement and cover read them:
  // the live entries of the AIRLOCK registry; the signed distance to the
  // compound volume (negative inside); the nearest hit of a ray along a
  // unit direction against the volume's shapes (1e30 when none) with its
  // normal; whether a point is inside; whether the volume meets the box
  // from lo to hi (false without a volume).
  virtual uint32_t Airlock_Count() { return 0; }
  virtual bool Airlock_Get(uint32_t /*index*/, AirlockView* /*out*/) { return false; }
  virtual float Airlock_SignedDistance(uint32_t /*index*/, const Vec3& /*point*/) { return 1e30f; }
  virtual float Airlock_RayCast(uint32_t /*index*/, const Vec3& /*origin*/, const Vec3& /*direction*/,
                                Vec3* /*normal*/) {
    return 1e30f;
  }
  virtual bool Airlock_Contains(uint32_t /*index*/, const Vec3& /*point*/) { return false; }
  virtual bool Airlock_IntersectsBox(uint32_t /*index*/, const Vec3& /*lo*/, const Vec3& /*hi*/) { return false; }
};

GameEntitiesAirlocks* GameEntitiesAirlocks_Get();
void GameEntitiesAirlocks_Install(GameEntitiesAirlocks* service);
