// What the game asks of the sniper points; the game entities library answers
// it. The null default answers "absent" (see docs/seams.md).
#pragma once
#include "animation/services/game_entities_views.h"

class GameEntitiesSniperPoints {
 public:
  virtual ~GameEntitiesSniperPoints() = default;
  // ---- Combat tasks: the sniper points by id (SniperPointRegistry_Find),
  // found again at every use so that a destroyed point is never touched.
  // A point's view (false: none); whether it sees a target character from
  // some posture index (within 200 m; indices 2, 1, 0 tried) with the slot
  // and index; a slot of an index holding a direction; the slot of a
  // position (8 none); a new look slot (8 none) and a random direction in a
  // slot; the occupied flag. The null default has no sniper points.
  virtual bool SniperPoint_Find(uint32_t /*id*/, SniperPointView* /*out*/) { return false; }
  virtual bool SniperPoint_CanSee(uint32_t /*id*/, uint32_t /*targetId*/, uint32_t /*shooterId*/, uint32_t* /*slot*/,
                                  uint32_t* /*index*/) {
    return false;
  }
  virtual bool SniperPoint_FindSlot(uint32_t /*id*/, uint32_t /*index*/, const Vec3& /*direction*/,
                                    uint32_t* /*slot*/) {
    return false;
  }
  virtual uint32_t SniperPoint_SectorOf(uint32_t /*id*/, uint32_t /*index*/, const Vec3& /*position*/) { return 8; }
  virtual uint32_t SniperPoint_PickLookSlot(uint32_t /*id*/, uint32_t /*index*/, const Vec3& /*direction*/) {
    return 8;
  }
  virtual bool SniperPoint_GetLookPoint(uint32_t /*id*/, uint32_t /*index*/, uint32_t /*slot*/, Vec3* /*direction*/) {
    return false;
  }
  virtual void SniperPoint_SetOccupied(uint32_t /*id*/, bool /*occupied*/) {}
};

GameEntitiesSniperPoints* GameEntitiesSniperPoints_Get();
void GameEntitiesSniperPoints_Install(GameEntitiesSniperPoints* service);
