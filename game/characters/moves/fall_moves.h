// The fall and the landing. The fall plays while the body drops (physics
// moves it; the move copies the physics transform into the controller)
// and ends on the first step after the body is no longer airborne; its
// follow-up, the impact, plays one of five landing animations by the
// height dropped and, for the player, dips the third-person camera to the
// landing class's height over the first half and back over the second.
//
//   new FallMove(controller); new ImpactMove(controller);   // the move set links them
#pragma once
#include <cstdint>

#include "game/characters/moves/game_move.h"

constexpr uint32_t kFallAnimKey = 0x7E6B1855;            // Fall_Anim
constexpr uint32_t kFallFromPostureAnim = 0xD4A44EEA;    // an animation id
constexpr uint32_t kImpactCrouchedAnimKey = 0xF3F71472;  // Impact_Crouched_Anim0, + class
constexpr uint32_t kImpactAnimKey = 0x675A9406;          // Impact_Anim0, + class
constexpr float kCameraRestHeight = -2.0f;

class FallMove : public GameMove {
 public:
  explicit FallMove(MoveController* controller);
  const char* GetName() override { return "Corvane_Move_Fall"; }
  bool Enter(const MoveRequest* request) override;
  EngineMove* Update() override;
  bool UpdateParts(float dt) override;
  bool IsMoveInputActive(MoveBody*) override { return false; }
};

class ImpactMove : public GameMove {
 public:
  explicit ImpactMove(MoveController* controller);
  const char* GetName() override { return "Corvane_Move_Impact"; }
  bool CanStart(const MoveRequest*) override;
  bool CanStartUnrequested() override { return CanStart(nullptr); }
  bool Enter(const MoveRequest* request) override;
  EngineMove* Update() override;

  float cameraFallHeight = 0.0f;
  int32_t parameter = 5;
};

// The landing class of a drop: the last of 1..4 whose threshold it
// exceeds, else 0.
uint32_t ImpactMove_LandingClass(float drop);
// The camera height at progress p (0..1) of a landing of class height H.
float ImpactMove_CameraHeight(float H, float p, bool hasAnim);
