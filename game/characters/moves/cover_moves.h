// The player's cover moves: into cover (back or shoulder to the wall),
// out of it, round the corner of a wall, to the end of a wall, and out of
// cover to aim. They keep the body's posture code in step with what it
// does: 9 entering, 11 (or 1 and 2 after an emerge) once half the entry
// has played, 4, 5 or 6 emerged, 7 and 8 leaving.
//
//   new EnterCoverMove(c); new ExitCoverMove(c); new CoverCornerTurnMove(c);
//   new CoverStopAtEndMove(c); new CoverEmergeMove(c);
#pragma once
#include <cstdint>

#include "game/characters/moves/game_move.h"

constexpr uint32_t kEnterCoverRunAnim = 0x3689E7A5;
constexpr uint32_t kEnterCoverCrouchedRunAnim = 0xC4E69A7E;
constexpr uint32_t kEnterCoverAnim = 0x35CE3A71;
constexpr uint32_t kEnterCoverCrouchedAnim = 0x1E45F257;
constexpr uint32_t kEnterCoverBackAnim = 0x07483209;
constexpr uint32_t kEnterCoverFromEmerge6 = 0x35EB2523;
constexpr uint32_t kEnterCoverFromEmerge5 = 0x5BB0369A;
constexpr uint32_t kEnterCoverTurnLeft = 0xADB263C0;
constexpr uint32_t kEnterCoverTurnRight = 0x28E422EE;
constexpr uint32_t kExitCoverCrouchedAnim = 0x31A89E51;
constexpr uint32_t kCrouchToStandAnim = 0xCC8ACC4F;
constexpr uint32_t kExitCoverForward = 0x5656A6FB;
constexpr uint32_t kExitCoverSide = 0x960F1702;
constexpr uint32_t kExitCoverBack = 0x4F83447F;
constexpr uint32_t kCoverEmergeTopAnim = 0x83C359FF;
constexpr uint32_t kCoverEmergeTopLeft = 0xB4347D04;
constexpr uint32_t kCoverEmergeTopRight = 0xFC836EEA;
constexpr uint32_t kCoverEmergeRightAnim = 0x92E9FC98;
constexpr uint32_t kCoverEmergeLeftAnim = 0x566E1C85;
constexpr uint32_t kStepRightAnim = 0x6466A220;
constexpr uint32_t kStepLeftAnim = 0xA782A5FD;

class EnterCoverMove : public GameMove {
 public:
  explicit EnterCoverMove(MoveController* controller);
  const char* GetName() override { return "Corvane_Move_EnterCover"; }
  bool Enter(const MoveRequest* request) override;
  EngineMove* Update() override;
  void End() override;
  bool GetMoveRequest(Vec3* direction, int32_t* distanceClass) override;
  int32_t GetPosture() override { return posture == 9 ? 9 : 0; }
  bool IsMoveInputActive(MoveBody* body) override;
};

class ExitCoverMove : public GameMove {
 public:
  explicit ExitCoverMove(MoveController* controller);
  const char* GetName() override { return "Corvane_Move_ExitCover"; }
  bool Enter(const MoveRequest* request) override;
  EngineMove* Update() override;
  void End() override;
  bool IsMoveInputActive(MoveBody* body) override;
};

class CoverCornerTurnMove : public GameMove {
 public:
  explicit CoverCornerTurnMove(MoveController* controller);
  const char* GetName() override { return "Corvane_Move_Cover_CornerTurn"; }
  bool IsFinished() override;
  bool Enter(const MoveRequest* request) override;
  EngineMove* Update() override;
  bool GetMoveRequest(Vec3* direction, int32_t* distanceClass) override;

  Vec3 exitDir{0, 0, 0};
  Vec3 startPos{0, 0, 0};
  Vec3 cornerPos{0, 0, 0};
  float speed = 0.0f;
  int32_t cornerClass = 0;  // the distance class reported
  uint8_t pastCorner = 0;
};

class CoverStopAtEndMove : public GameMove {
 public:
  explicit CoverStopAtEndMove(MoveController* controller);
  const char* GetName() override { return "Corvane_Move_Cover_StopAtEnd"; }
  bool Enter(const MoveRequest* request) override;
};

class CoverEmergeMove : public GameMove {
 public:
  explicit CoverEmergeMove(MoveController* controller);
  const char* GetName() override { return "Corvane_Move_CoverEmerge"; }
  bool Enter(const MoveRequest* request) override;
  EngineMove* Update() override;
  void End() override;
  bool IsMoveInputActive(MoveBody* body) override;

  uint8_t fromSide1 = 0;
  uint8_t fromSide2 = 0;
};
