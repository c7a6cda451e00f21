// The stealth kill and the revive. The killer's StealthKill aligns it to
// the victim by the placement set and starts StealthKilled on the victim,
// which ends as soon as the victim is a ragdoll. The reviver runs
// ResuscitationStart, then ResuscitationLoop while its revive goes on, then
// ResuscitationEnd once it is done, following the Actor's two revive flags
// (the first: in progress, the second: done).
#pragma once
#include <cstdint>

#include "game/characters/moves/game_move.h"

constexpr uint32_t kStealthKillerKey = 0x5DBB8516;
constexpr uint32_t kStealthVictimForKillerKey = 0x1E9B9257;
constexpr uint32_t kStealthVictimOtherKey = 0x7A15D0EA;
constexpr uint32_t kReviveStartAnimKey = 0x2A6DE81B;
constexpr uint32_t kReviveLoopAnimKey = 0x35D2D7C2;
constexpr uint32_t kReviveEndAnimKey = 0xCFD2237B;
// The victim's least drop below the killer's reference for a root offset.
constexpr float kStealthRootOffsetMin = 0.02f;
constexpr float kStealthRootOffsetBlend = 0.2f;

class StealthKillMove : public GameMove {
 public:
  explicit StealthKillMove(MoveController* c);
  const char* GetName() override { return "Corvane_Move_StealthKill"; }
  bool Enter(const MoveRequest* request) override;
  void End() override;
};

class StealthKilledMove : public GameMove {
 public:
  explicit StealthKilledMove(MoveController* c);
  const char* GetName() override { return "Corvane_Move_StealthKilled"; }
  bool IsFinished() override;
  bool Enter(const MoveRequest* request) override;
  void End() override;
};

class ReviveMove : public GameMove {
 public:
  bool IsFinished() override;
  void Stop() override;
  void End() override;
  bool UpdateParts(float dt) override;
  uint8_t stopFlag = 0;
};

class ReviveStartMove : public ReviveMove {
 public:
  explicit ReviveStartMove(MoveController* c);
  const char* GetName() override { return "Corvane_Move_ResuscitationStart"; }
  bool Enter(const MoveRequest* request) override;
};

class ReviveLoopMove : public ReviveMove {
 public:
  explicit ReviveLoopMove(MoveController* c);
  const char* GetName() override { return "Corvane_Move_ResuscitationLoop"; }
  bool CanStartUnrequested() override;
  bool Enter(const MoveRequest* request) override;
};

class ReviveEndMove : public GameMove {
 public:
  explicit ReviveEndMove(MoveController* c);
  const char* GetName() override { return "Corvane_Move_ResuscitationEnd"; }
  bool CanStartUnrequested() override;
  bool Enter(const MoveRequest* request) override;
  void Stop() override;
  void End() override;
  bool UpdateParts(float dt) override;
  uint8_t stopFlag = 0;
};

// The constructors of the chain: Loop links End, Start links Loop and End
// (found in the controller; one not there is skipped).
void ReviveLoop_Construct(ReviveLoopMove* move, MoveController* controller);
void ReviveStart_Construct(ReviveStartMove* move, MoveController* controller);
