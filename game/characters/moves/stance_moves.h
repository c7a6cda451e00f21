// The stance transition moves and the prone edge turn. A transition plays
// the animation of the stance the body comes from to the move's target
// (with a moving variant when the body moves along the request), carries
// the body's velocity through the change and, for an AI body, sets the new
// stance itself; `stanceNetSync` returns to 1 once the change is committed
// (cut mark, 37.5 % of the clip, or the end), so a stance change is
// reported only then. The edge turn turns a prone body on the spot.
//
//   new ToProneMove(controller);   // and the others: the move set makes them
#pragma once
#include <cstdint>

#include "game/characters/moves/game_move.h"

struct Actor;

constexpr uint32_t kStanceCrouch = 0;
constexpr uint32_t kStanceProne = 1;
constexpr uint32_t kStanceStand = 2;
constexpr uint32_t kStanceIncapacitated = 3;

// The transition key of the stance table from one stance to another; 0
// when no transition plays between them.
uint32_t StanceTransition_Key(uint32_t target, uint32_t from);
// The key of the move that downs a player body, from any stance.
constexpr uint32_t kStanceToPlayerIncapacitatedKey = 0xE76456A0;
// The stance a transition to `target` comes from: the previous stance when
// the stance was set to the target before the move started.
uint32_t StanceTransition_Source(const Actor* actor, uint32_t target);
// The moving variant's key of a transition at a speed mode; 0 when the
// table has none for it.
uint32_t StanceTransition_VariantKey(uint32_t target, uint32_t from, uint32_t speedMode);

class StanceMove : public GameMove {
 public:
  EngineMove* Update() override;
  void Stop() override;
  void End() override;
  bool GetMoveRequest(Vec3* direction, int32_t* distanceClass) override;

  uint32_t variant = 0;  // 1 or 2: a moving variant plays
  Vec3 variantDirection{0, 0, 0};
};
// GameMove_Construct, options |= 0x11, attachState 4, held animation.
void StanceMove_Construct(StanceMove* move, MoveController* controller, uint32_t id);

class ToProneMove : public StanceMove {
 public:
  explicit ToProneMove(MoveController* controller);
  const char* GetName() override { return "Corvane_Move_ToProne"; }
  bool Enter(const MoveRequest* request) override;
  void ApplyAnimEvents(uint32_t eventFlags) override;
};

class ToCrouchMove : public StanceMove {
 public:
  explicit ToCrouchMove(MoveController* controller);
  const char* GetName() override { return "Corvane_Move_ToCrouch"; }
  bool Enter(const MoveRequest* request) override;
  void End() override;
  bool IsMoveInputActive(MoveBody* body) override;
};

class ToStandMove : public StanceMove {
 public:
  explicit ToStandMove(MoveController* controller);
  const char* GetName() override { return "Corvane_Move_ToStand"; }
  bool Enter(const MoveRequest* request) override;
};

class ToIncapacitatedMove : public StanceMove {
 public:
  explicit ToIncapacitatedMove(MoveController* controller);
  const char* GetName() override { return "Corvane_Move_ToIncapacitated"; }
  bool Enter(const MoveRequest* request) override;
  bool IsMoveInputActive(MoveBody*) override { return false; }
};

class ToPlayerIncapacitatedMove : public StanceMove {
 public:
  explicit ToPlayerIncapacitatedMove(MoveController* controller);
  const char* GetName() override { return "Corvane_Move_ToPlayerIncapacitated"; }
  bool CanStart(const MoveRequest* request) override;
  bool Enter(const MoveRequest* request) override;
  void ApplyAnimEvents(uint32_t eventFlags) override;
  bool IsMoveInputActive(MoveBody*) override { return false; }
};

class ProneEdgeTurnMove : public GameMove {
 public:
  explicit ProneEdgeTurnMove(MoveController* controller);
  const char* GetName() override { return "Corvane_Move_Prone_EdgeTurn"; }
  bool Enter(const MoveRequest* request) override;
};
