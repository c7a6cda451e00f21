// The moves of bodies bound to vehicles: the tank commander's hatch cycle
// (inside, coming up, up, going down, asked for by messages 32801 and
// 32802), the deaths in a vehicle (a death clip and its held pose, the pose
// alone after a checkpoint, or a special death that ends in the ragdoll),
// and the passenger's seat with its three ways out, chosen by the message
// the vehicle sent (32882 one clip, 32884 stand, walk, jump and land,
// 32885 a side jump and land).
#pragma once
#include <cstdint>

#include "game/characters/moves/game_move.h"

struct Actor;

// The Actor's vehicle words (netValues) and the commander's (netValuesB).
enum : uint32_t {
  kSeatDismountAnim = 0,
  kSeatStandAnim = 1,
  kSeatWalkAnim = 2,
  kSeatJumpAnim = 3,
  kSeatJumpSideAnim = 4,
  kSeatLandAnim = 6,
  kSeatWalkBone = 7,
  kSeatJumpBone = 8,
};
enum : uint32_t { kCommanderIdleAnim, kCommanderEmergeAnim, kCommanderEmergedAnim, kCommanderUnemergeAnim };
constexpr uint32_t kPassengerSpeedOverlay = 0xC0590194;
constexpr uint32_t kDismountRestoreWeapon = 0x664CBE53;
constexpr float kDismountWalkSecondsPerMetre = 0.60240966f;  // 1.66 m/s

// The requests of the vehicle deaths: the 60-byte start request, then the
// death clip and (VehicleDeath) its pose.
struct VehicleDeathRequest {
  GameMoveRequest base;
  uint32_t anim;      // 60
  uint32_t idleAnim;  // 64: VehicleDeath only
};
static_assert(sizeof(VehicleDeathRequest) == 68);
// The seat's start request: the idle clip at offset 8.
struct PassengerIdleRequest {
  MoveRequest head;
  uint32_t idleAnim;
  uint32_t vehicleId;
  uint32_t upperSeat;
};
static_assert(sizeof(PassengerIdleRequest) == 20);

class CommanderIdleMove : public GameMove {
 public:
  CommanderIdleMove(MoveController* c, bool emerged);
  const char* GetName() override {
    return emerged ? "Corvane_Move_TankCommanderEmergedIdle" : "Corvane_Move_TankCommanderIdle";
  }
  bool Enter(const MoveRequest* request) override;
  void End() override;
  bool OnHeldAnimEnd() override { return true; }
  bool emerged;
};

class CommanderHatchMove : public GameMove {
 public:
  CommanderHatchMove(MoveController* c, bool up);
  const char* GetName() override { return up ? "Corvane_Move_TankCommanderEmerge" : "Corvane_Move_TankCommanderUnemerge"; }
  bool CanStartUnrequested() override;
  bool Enter(const MoveRequest* request) override;
  void End() override;
  bool up;
};

class VehicleDeathMove : public GameMove {
 public:
  explicit VehicleDeathMove(MoveController* c);
  const char* GetName() override { return "Corvane_Move_VehicleDeath"; }
  bool Enter(const MoveRequest* request) override;
  void Stop() override { GameMove_Exit(this); }
  void End() override {}  // the held pose takes over at once
  bool OnHeldAnimEnd() override { return true; }
};

class VehicleDeathIdleMove : public GameMove {
 public:
  explicit VehicleDeathIdleMove(MoveController* c);
  const char* GetName() override { return "Corvane_Move_VehicleDeathIdle"; }
  bool Enter(const MoveRequest* request) override;
  bool OnHeldAnimEnd() override { return true; }
  uint32_t idleAnim = 0;
};

class VehicleDeathPoseMove : public GameMove {
 public:
  VehicleDeathPoseMove(MoveController* c, bool special);
  const char* GetName() override {
    return special ? "Corvane_Move_VehicleDeathSpecial" : "Corvane_Move_VehicleDeathIdleFromCheckPoint";
  }
  bool Enter(const MoveRequest* request) override;
  void End() override;
  bool OnHeldAnimEnd() override { return !special; }
  bool special;
};

// ---- the passenger

class PassengerIdleMove : public GameMove {
 public:
  explicit PassengerIdleMove(MoveController* c);
  const char* GetName() override { return "Corvane_Move_VehiclePassengerIdle"; }
  bool Enter(const MoveRequest* request) override;
  bool BeginParts() override;
  bool UpdateParts(float dt) override;
  void Stop() override;
  void End() override;
  bool OnHeldAnimEnd() override { return true; }
  uint32_t overlayId = 0;
  uint8_t phaseRandomised = 1;
};

// The overlay's phase after one step at the vehicle's speed.
float PassengerIdle_OverlayPhase(float phase, float speed, float step);

// One of the seat's ways out; `row` tells which.
enum DismountKind : uint32_t {
  kDismountSingle, kDismountStand, kDismountWalk, kDismountJump, kDismountLand, kDismountLandSide, kDismountJumpSide
};
class PassengerDismountMove : public GameMove {
 public:
  PassengerDismountMove(MoveController* c, DismountKind kind);
  const char* GetName() override;
  bool IsFinished() override;
  bool CanStartUnrequested() override;
  bool Enter(const MoveRequest* request) override;
  EngineMove* Update() override;
  void End() override;
  bool OnHeldAnimEnd() override { return true; }
  bool IsMoveInputActive(MoveBody* body) override;
  DismountKind kind;
  uint8_t restoreWeapon = 1;
  Vec3 walkTarget{0, 0, 0};
};
