// The movement state transition move: the character animation
// controller's locomotion state machine asks its own body to play the
// transition animation between two states with a turn angle. The move
// keeps the upper body in the new state's weapon pose, turns the body over
// the transition towards the wanted heading within the bounds of the
// controller's angle table (at most 40 degrees wide), lets the local
// player steer within them, and reports its heading and speed class to the
// locomotion.
//
//   MovementStateTransitionRequest r{};      // 36 bytes, message 186 to the body itself
//   r.head.moveId = kMovementStateTransitionId;
//   r.animId = clip; r.turnAngle = -0.5f; r.key0 = speedClass; ...
#pragma once
#include <cstdint>

#include "animation/moves/root_blends.h"
#include "game/characters/moves/game_move.h"

struct MovementStateTransitionRequest {
  MoveRequest head;  // 0: move id, 4: flags 0
  uint32_t animId;   // 8
  float turnAngle;   // 12
  uint32_t key0;     // 16: speed class of the new state
  uint32_t key1;     // 20: first state index
  uint32_t key2;     // 24: second state index
  uint32_t key3;     // 28: angle table key
  uint32_t key4;     // 32: index into the angle table
};
static_assert(sizeof(MovementStateTransitionRequest) == 36);

// What the move asks of the locomotion and of the player, which the
// animation controller's state machine and the player controller answer;
// the null default has no table, no state, no look blend and no input.
class LocomotionTransitionView {
 public:
  virtual ~LocomotionTransitionView() = default;
  // The angle table of `tableKey` in the state table of the body's weapon
  // kind for the state keys: its entry count, bounds and entries (count
  // floats); false without a table.
  virtual bool AngleTable(Actor* /*actor*/, uint32_t /*key1*/, uint32_t /*key2*/, uint32_t /*key0*/,
                          uint32_t /*tableKey*/, uint32_t* /*count*/, float* /*firstBound*/, float* /*lastBound*/,
                          const float** /*entries*/) {
    return false;
  }
  // The controller's current state index, 0 without one.
  virtual uint32_t CurrentStateIndex(Actor* /*actor*/) { return 0; }
  // The look controller's blend value; false without a look controller.
  virtual bool LookBlend(Actor* /*actor*/, float* /*value*/) { return false; }
  // The local player's movement input; false when the body is not the
  // local player's.
  virtual bool PlayerMoveInput(Actor* /*actor*/, Vec3* /*input*/) { return false; }
};
LocomotionTransitionView* LocomotionTransitionView_Get();
void LocomotionTransitionView_Install(LocomotionTransitionView* view);  // null: the default

constexpr float kTransitionWindow = 0.6981317f;      // 40 degrees
constexpr float kTransitionHalfWindow = 0.34906584f;
constexpr uint32_t kAnimControllerTurnsPlayer = 0x22;

class MovementStateTransitionMove : public GameMove {
 public:
  explicit MovementStateTransitionMove(MoveController* controller);
  const char* GetName() override { return "Corvane_Move_MovementStateTransition"; }
  bool Enter(const MoveRequest* request) override;
  bool UpdateParts(float dt) override;
  bool GetMoveRequest(Vec3* direction, int32_t* distanceClass) override;
  bool IsMoveInputActive(MoveBody* body) override;

  Vec3 targetDirection{0, 0, 0};
  uint32_t speedClass = 0;
  float yaw = 0.0f, yawMin = 0.0f, yawMax = 0.0f;
  RootRotationBlender turnBlend;  // the move's own rotation source
  uint8_t stateFlag = 0;
  uint32_t stateIndex = 0;
};

// Narrows [*lo, *hi] of table index i of n entries to the 40-degree window.
void MovementStateTransition_NarrowRange(uint32_t i, uint32_t n, float* lo, float* hi);
