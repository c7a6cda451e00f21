// The climb moves: over a low obstacle (vault), onto a waist-high one
// (mantle-on) and up a high ledge (climb-up). Each plays the request's
// animation, glides the body to the placement's aligned start while it
// plays, stops or stows the weapon, reports the climb postures 7 and 8
// when it came from a context posture, and readies the weapon again once,
// at the animation's weapon mark or at the end. The vault also lets the
// body keep its velocity past its landing phase and yields to falling.
//
//   new VaultMove(controller); new MantleOnMove(controller); new ClimbUpMove(controller);
#pragma once
#include <cstdint>

#include "game/characters/moves/game_move.h"

constexpr uint32_t kVaultLandingTimer = 0x54B0771D;  // Landing_Timer of the placement set
constexpr uint32_t kClimbWeaponMark = 0x100;         // animation event bit 8

class ClimbMove : public GameMove {
 public:
  bool Enter(const MoveRequest* request) override;
  EngineMove* Update() override;
  void Stop() override;
  void End() override;

  float blendIn = 0.2f;
  float blendOut = 0.2f;
  uint8_t useBlendOut = 1;
  uint8_t weaponRestored = 0;
};
bool ClimbMove_Enter(ClimbMove* move, const MoveRequest* request);
EngineMove* ClimbMove_Update(ClimbMove* move);
void ClimbMove_Finish(ClimbMove* move);

class MantleOnMove : public ClimbMove {
 public:
  explicit MantleOnMove(MoveController* controller);
  const char* GetName() override { return "Corvane_Move_MantleOn"; }
};

class ClimbUpMove : public ClimbMove {
 public:
  explicit ClimbUpMove(MoveController* controller);
  const char* GetName() override { return "Corvane_Move_ClimbUp"; }
};

class VaultMove : public ClimbMove {
 public:
  explicit VaultMove(MoveController* controller);
  const char* GetName() override { return "Corvane_Move_Vault"; }
  bool Enter(const MoveRequest* request) override;
  EngineMove* Update() override;
  void Stop() override;
  void End() override;

  float cutPhase = 0.0f;
};
