// What the game asks of the AI markup: cover points, tactical nodes, shoot-at
// points and sound maskers; the game entities library answers it. The null
// default answers "absent" (see docs/seams.md).
#pragma once
#include "animation/services/game_entities_views.h"

class GameEntitiesAiMarkup {
 public:
  virtual ~GameEntitiesAiMarkup() = default;
  virtual bool SoundMasker_IsMasked(const Vec3& /*point*/, uint32_t /*kind*/) { return false; }
  // ---- Choices and phases: a cover point by its entity id
  // (CoverpointNode_FindById; false: none) and the range byte of its table
  // for a standing position towards a direction (0: no entry).
  virtual bool Coverpoint_Find(uint32_t /*id*/, CoverpointView* /*out*/) { return false; }
  virtual uint8_t Coverpoint_RangeTowards(uint32_t /*id*/, uint32_t /*position*/, const Vec3& /*direction*/) {
    return 0;
  }
  // A tactical node's linked entity ids (at most max written, count the
  // whole list; false: no such tactical node), and the registry's active,
  // not removed tactical nodes in order (false past the end or for a
  // skipped entry).
  virtual bool TacticalNode_Links(uint32_t /*id*/, uint32_t* /*ids*/, uint32_t /*max*/, uint32_t* /*count*/) {
    return false;
  }
  virtual uint32_t TacticalNodes_Count() { return 0; }
  virtual bool TacticalNode_At(uint32_t /*index*/, uint32_t* /*id*/, Vec3* /*position*/) { return false; }
  // ---- AI markup: a shoot-at point by id (ShootAtRegistry_Find) with its
  // activity bytes and position; false when none (the null default).
  virtual bool ShootAt_Find(uint32_t /*id*/, ShootAtView* /*out*/) { return false; }
};

GameEntitiesAiMarkup* GameEntitiesAiMarkup_Get();
void GameEntitiesAiMarkup_Install(GameEntitiesAiMarkup* service);
