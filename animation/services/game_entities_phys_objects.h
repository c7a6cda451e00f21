// What the game asks of the game physics objects and containers as shots and
// probes read them; the game entities library answers it. The null default
// answers "absent" (see docs/seams.md).
#pragma once
#include "animation/services/game_entities_views.h"

class GameEntitiesPhysObjects {
 public:
  virtual ~GameEntitiesPhysObjects() = default;
  // The model of the live game object of this GUID (objects pending
  // destruction skipped); null when there is none or it has no model.
  virtual ModelInstance* ObjectTable_FindModelById(uint32_t /*guid*/) { return nullptr; }
  // ---- the three context-probe marking bytes of a game physics object
  // (bytes under probe flags 0x400, 0x4000 and 0x2000 let probes pass);
  // false and all zero while the object has none.
  virtual bool PhysObject_ContextMarkings(uint32_t /*guid*/, uint8_t markings[3]) {
    markings[0] = markings[1] = markings[2] = 0;
    return false;
  }
  // ---- AI shot placement: whether an AI miss may aim at a game physics
  // object (its shootable flag, and the physical object's check when its
  // flag 2 is set) and at a container's block body (a container whose
  // blocks can be shot, the body one of its blocks'). The null default
  // has neither.
  virtual bool PhysObject_IsShootable(uint32_t /*guid*/) { return false; }
  virtual bool Container_IsShootableBlock(uint32_t /*containerGuid*/, int32_t /*bodyId*/) { return false; }
};

GameEntitiesPhysObjects* GameEntitiesPhysObjects_Get();
void GameEntitiesPhysObjects_Install(GameEntitiesPhysObjects* service);
