// What the game asks of the anchor points, controlled zones, the sudden-death
// entity and the wind; the game entities library answers it. The null default
// answers "absent" (see docs/seams.md).
#pragma once
#include "animation/services/game_entities_views.h"

class GameEntitiesAreas {
 public:
  virtual ~GameEntitiesAreas() = default;
  // An anchor point's containment test (false when the anchor does not
  // exist).
  virtual bool Anchor_Contains(uint32_t /*anchorId*/, const Vec3& /*position*/, bool* /*inside*/) { return false; }
  // Whether the anchor point of the id exists and is running (the AI's
  // anchor-area rule holds only then).
  virtual bool Anchor_IsActive(uint32_t /*anchorId*/) { return false; }
  // A character takes or leaves an anchor point: the point lists its users
  // (nothing when the point does not exist).
  virtual void Anchor_AddUser(uint32_t /*anchorId*/, uint32_t /*userId*/) {}
  virtual void Anchor_RemoveUser(uint32_t /*anchorId*/, uint32_t /*userId*/) {}
  // The one live wind affector's vector, as explosions and bullets read it
  // (false, none: no wind).
  virtual bool WindAffector_Current(Vec3* /*wind*/) { return false; }
  // ---- Damage volumes, zones, sudden death and camera volumes: what the
  // match rules look up: the one sudden-death entity (whose event links
  // they fire), a controlled zone by GUID, and its position and selectable,
  // team and linked-zone words (false: no such zone).
  virtual Entity* SuddenDeathEntity_Find() { return nullptr; }
  virtual bool ControlledZone_Get(uint32_t /*guid*/, Vec3* /*position*/, bool* /*selectable*/, bool* /*teamFlag*/,
                                  uint32_t* /*linkedZone*/) {
    return false;
  }
};

GameEntitiesAreas* GameEntitiesAreas_Get();
void GameEntitiesAreas_Install(GameEntitiesAreas* service);
