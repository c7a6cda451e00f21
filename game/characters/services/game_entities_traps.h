// What the game asks of the traps and trip mines; the game entities library
// answers it. The null default answers "absent" (see docs/seams.md).
#pragma once
#include "animation/services/game_entities_views.h"

class GameEntitiesTraps {
 public:
  virtual ~GameEntitiesTraps() = default;
  // The trap code's message handler.
  virtual bool Trap_HandleMessage(NetMessage* /*message*/, uint32_t /*targetId*/) { return false; }
  // ---- what explosions and bullets ask of the game entities: the traps
  // and trip mines whose boxes (offset by their positions) meet a box,
  // bounds inclusive, not removed and with health left (ids written, at
  // most max; with max 0 the number there is).
  virtual uint32_t Traps_InBox(const float* /*boxMinMax6*/, uint32_t* /*ids*/, uint32_t /*max*/) { return 0; }
  // ---- the trap items' placed charges (message 32877's receiver): a trap
  // (class 32781) or its variant, the trip mine (32789, with the wire's end),
  // made with the next run-time GUID for the owner, its blueprint reference
  // (category, key) set and placed at the point with the rotation. The GUID
  // made; 999 when nothing was (the null default makes nothing). A trap
  // near a point: whether a running trap or trip mine lies closer than the
  // radius, as the spawn-point choice asks (null: none).
  virtual uint32_t TrapEntity_Construct(uint32_t /*owner*/, uint32_t /*category*/, uint32_t /*key*/,
                                        const Vec3& /*point*/, const Quat& /*rotation*/) {
    return 999;
  }
  virtual uint32_t TrapEntity_ConstructVariant(uint32_t /*owner*/, uint32_t /*category*/, uint32_t /*key*/,
                                               const Vec3& /*point*/, const Quat& /*rotation*/,
                                               const Vec3& /*endPoint*/, const Quat& /*endRotation*/) {
    return 999;
  }
  virtual bool Traps_RunningNear(const Vec3& /*point*/, float /*radius*/) { return false; }
};

GameEntitiesTraps* GameEntitiesTraps_Get();
void GameEntitiesTraps_Install(GameEntitiesTraps* service);
