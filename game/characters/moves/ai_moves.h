// The AI's moves. Positioned moves glide the body to a target position and
// orientation while an optional animation plays ("Corvane_GenericMove_
// With_Pos_And_Ori" and the four AI cover entries and returns, which hand
// over to the looping cover idles; an idle ends once the body is pushed
// more than 1 m from where it started).
//
//   PositionedMoveRequest r{};            // 108 bytes, message 186
//   r.head.moveId = NameHash_Compute("Corvane_Move_AICover_Enter");
//   r.position = spot; r.useAnimLength = 1; r.animId = clip;
#pragma once
#include <cstddef>
#include <cstdint>

#include "animation/moves/move_request.h"
#include "foundation/math/vec.h"
#include "game/characters/moves/game_move.h"
#include "game/characters/moves/game_move_request.h"
#include "game/characters/moves/move_controller.h"

// The start request of the positioned moves, filled by the AI.
struct PositionedMoveRequest {
  MoveRequest head;            // 0
  Vec3 position;               // 8
  uint32_t positionMode;       // 20: position blend kind, 0..15
  float rotation[3][3];        // 24: target rotation, by rows
  uint32_t rotationMode;       // 60: rotation blend kind, 0..15
  uint8_t hold;                // 64
  uint8_t pad0[3];
  float blendIn;               // 68
  float blendOut;              // 72
  uint8_t blendFlag;           // 76
  uint8_t pad1[3];
  uint32_t animId;             // 80: 0 = none
  uint8_t loop;                // 84
  uint8_t pad2[3];
  uint32_t poseKey0;           // 88
  uint8_t controllerHandover;  // 92
  uint8_t pad3[3];
  uint32_t poseKey2;           // 96
  uint8_t useAnimLength;       // 100
  uint8_t pad4[3];
  float duration;              // 104
};
static_assert(sizeof(PositionedMoveRequest) == 108);

// A player body without an animation glides at 2.3 m/s standing, else 1.5.
constexpr float kGlideSecondsPerMetreStanding = 0.43478262f;
constexpr float kGlideSecondsPerMetre = 0.6666667f;
constexpr uint32_t kAICoverLowSet = 0x2B361DD2;    // Moves_AI_Cover_Low
constexpr uint32_t kAICoverLowAnim = 0x6704B93F;   // AICoverLowIdleAnim
constexpr uint32_t kAICoverHighSet = 0x3B8BB2E4;   // Moves_AI_Cover_High
constexpr uint32_t kAICoverHighAnim = 0xCA91C3AF;  // AICoverHighIdleAnim

class PositionedMove : public GameMove {
 public:
  PositionedMove(MoveController* c, const char* name);
  const char* GetName() override { return name; }
  bool Enter(const MoveRequest* request) override;
  void End() override;
  bool GetMoveRequest(Vec3* direction, int32_t* distanceClass) override;
  bool OnHeldAnimEnd() override { return true; }
  const char* name;
};

class AICoverIdleMove : public GameMove {
 public:
  AICoverIdleMove(MoveController* c, bool high);
  const char* GetName() override { return high ? "Corvane_Move_AICover_InHigh" : "Corvane_Move_AICover_In"; }
  bool Enter(const MoveRequest* request) override;
  EngineMove* Update() override;
  bool high;
  Vec3 anchor{0, 0, 0};
};

// ---- reactions, gestures and the turn

// The reaction kinds with a shared variant picker (in this order), and the
// animation blueprint sets their variants ("Anim.01" ...) come from.
enum ReactionKind : uint32_t {
  kReactionShot, kReactionLookAround, kReactionSuspicious, kReactionReturnToPassive, kReactionGrenade
};
constexpr uint32_t kReactionSets[kReactionVariantPickers] = {0x76745443, 0x1C6A8EE6, 0x5D0B8440, 0x1FC497A2,
                                                            0x5EDE87FD};
constexpr uint32_t kPointForwardSet = 0x08A30A6F;
constexpr uint32_t kGrenadeFrontPos = 0x568859D6;
constexpr uint32_t kGrenadeFrontNeg = 0xB033290D;
constexpr uint32_t kGrenadeBackPos = 0xEF3242F8;
constexpr uint32_t kGrenadeBackNeg = 0x0FF693AB;
constexpr float kTurnPairLimit45 = 1.1780972f;  // 67.5 degrees
constexpr float kTurnPairLimit90 = 2.3561945f;  // 135 degrees

// The 72-byte requests of the grenade reaction and the turn: the 60-byte
// start request, then their own fields.
struct GrenadeReactionRequest {
  GameMoveRequest request;
  Vec3 threat;  // 60: relative to the body; zero: no direction
};
static_assert(sizeof(GrenadeReactionRequest) == 72 && offsetof(GrenadeReactionRequest, threat) == 60);
struct AITurnRequest {
  GameMoveRequest request;
  float angle;  // 60: radians, signed
  uint32_t poseKey1;  // 64
  uint32_t poseKey2;  // 68
};
static_assert(sizeof(AITurnRequest) == 72 && offsetof(AITurnRequest, angle) == 60);

// The next variant of the kind's set (every variant once, then again in a
// new order); 0 without the set or a variant.
uint32_t ReactionVariant_Pick(uint32_t kind);
// "Anim.%02d" of number i of a set.
uint32_t ReactionVariant_Key(uint32_t number);

class ReactionMove : public GameMove {
 public:
  ReactionMove(MoveController* c, const char* name, uint32_t kind);
  const char* GetName() override { return name; }
  bool Enter(const MoveRequest* request) override;
  const char* name;
  uint32_t kind;
};

class PointForwardMove : public GameMove {
 public:
  explicit PointForwardMove(MoveController* c);
  const char* GetName() override { return "Corvane_Move_PointForward"; }
  bool Enter(const MoveRequest* request) override;
  void Stop() override;
  void End() override;
};

class GrenadeReactionMove : public GameMove {
 public:
  explicit GrenadeReactionMove(MoveController* c);
  const char* GetName() override { return "Corvane_Move_GrenadeReaction"; }
  bool CanBeInterruptedBy(const MoveRequest* request) override;
  bool Enter(const MoveRequest* request) override;
  bool GetMoveRequest(Vec3* direction, int32_t* distanceClass) override;
  Vec3 threatVector{0, 0, 0};
};

// The dodge key of a threat: front and back by the body's forward axis
// (its vertical part replaced by the threat's), the side by its first axis.
uint32_t GrenadeReaction_DodgeKey(const Vec3& threat, const Matrix3& bodyRotation);

class AITurnMove : public GameMove {
 public:
  explicit AITurnMove(MoveController* c);
  const char* GetName() override { return "Corvane_Move_AITurn"; }
  bool Enter(const MoveRequest* request) override;
  bool OnHeldAnimEnd() override { return true; }
  bool IsMoveInputActive(MoveBody*) override { return true; }
};

// The turn pair of an angle: 0 the 45-degree pair, 1 the 90, 2 the 180.
uint32_t AITurn_Pair(float angle);

// Every float the positioned move reads is finite; a start with any other is refused.
bool PositionedMove_IsFinite(const PositionedMoveRequest* request);
// The blend kind fields of a positioned request: each mode is a 4-bit
// value; larger ones keep their low four bits only.
uint32_t PositionedMove_PositionKind(uint32_t mode);
uint32_t PositionedMove_RotationKind(uint32_t mode);
