// A body's moves with the world: the corpse search (the corpse is searched
// once, at the animation's search event or at the end of a search that was
// not cut short), the crate, and the turret: mounting (the turret is the
// body's from half the mount on), turning in place while manning it, and
// dismounting (free again from half the dismount on).
#pragma once
#include <cstdint>

#include "entity/core/entity_globals.h"
#include "game/characters/moves/game_move.h"

struct Actor;

constexpr uint32_t kSearchCorpseAnimKey = 0x22330324;  // NameHash("SearchCorpse")
constexpr uint32_t kUseCrateAnimKey = 0xEF57FA9C;      // NameHash("UseCrate")
constexpr uint32_t kMountAnimKey = 0x892B4CE9;
constexpr uint32_t kDismountAnimKey = 0x9E22DD7B;
constexpr uint32_t kAnimEventSearch = 0x200;
constexpr uint32_t kHudEventTurretMounted = 21;
constexpr uint32_t kTurretTurnPlayOption = 0x2C000;
constexpr float kUseCrateTurnTime = 0.75f;

class SearchCorpseMove : public GameMove {
 public:
  explicit SearchCorpseMove(MoveController* c);
  const char* GetName() override { return "Corvane_Move_SearchCorpse"; }
  bool Enter(const MoveRequest* request) override;
  EngineMove* Update() override;
  void End() override;
  uint32_t animKey = kSearchCorpseAnimKey;
  uint8_t searched = 0;
};

class UseCrateMove : public GameMove {
 public:
  explicit UseCrateMove(MoveController* c);
  const char* GetName() override { return "Corvane_Move_UseCrate"; }
  bool Enter(const MoveRequest* request) override;
  uint32_t animKey = kUseCrateAnimKey;
};

class MountMove : public GameMove {
 public:
  explicit MountMove(MoveController* c);
  const char* GetName() override { return "Corvane_Move_Mount"; }
  bool Enter(const MoveRequest* request) override;
  EngineMove* Update() override;
  void Stop() override;
  void End() override;
  EntityGuid targetTurretId = kEntityGuidNone;
  uint32_t animKey = kMountAnimKey;
};

class TurretTurnMove : public GameMove {
 public:
  explicit TurretTurnMove(MoveController* c);
  const char* GetName() override { return "Corvane_Move_Turret_Turn"; }
  bool Enter(const MoveRequest* request) override;
};

class DismountMove : public GameMove {
 public:
  explicit DismountMove(MoveController* c);
  const char* GetName() override { return "Corvane_Move_Dismount"; }
  bool Enter(const MoveRequest* request) override;
  EngineMove* Update() override;
  void End() override;
  uint32_t animKey = kDismountAnimKey;
  EntityGuid targetTurretId = kEntityGuidNone;
};

// Actor_SearchCorpse (the corpse loot) is in character/corpse_loot.h.
