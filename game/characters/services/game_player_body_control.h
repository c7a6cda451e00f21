// What a player's body asks of its controller as it switches role, respawns
// or updates: action blocks, look-at, view mode, the flags it resets, and the
// action values and interactions the body reads. The player library answers
// it; the null default has no controller (nothing is set, every value 0).
//
//   GamePlayerBodyControl_Get()->Controller_SetActionBlocked(pc, slot, true);
#pragma once
#include <cstdint>

class PlayerController;

class GamePlayerBodyControl {
 public:
  virtual ~GamePlayerBodyControl() = default;
  // The controller's action blocks, look-at and forced scope, the word
  // mirroring the body's flag bit 5 and its block-all timer.
  virtual void Controller_SetActionBlocked(PlayerController* /*pc*/, uint32_t /*slot*/, bool /*blocked*/) {}
  virtual void Controller_SetLookAt(PlayerController* /*pc*/, bool /*follow*/, float /*cone*/, uint32_t /*target*/) {}
  virtual void Controller_ClearLookAt(PlayerController* /*pc*/) {}
  virtual void Controller_SetFlag5Word(PlayerController* /*pc*/, uint32_t /*value*/) {}
  virtual void Controller_ClearBlockAllTimer(PlayerController* /*pc*/) {}
  // The controller's reset, view mode, first-frame flag and pending weapon
  // switch, as its body switches role, respawns or updates.
  virtual void PlayerController_Reset(PlayerController* /*pc*/) {}
  virtual void PlayerController_SetViewMode(PlayerController* /*pc*/, int32_t /*mode*/) {}
  virtual void Controller_ClearFirstFrameFlag(PlayerController* /*pc*/) {}
  virtual void Controller_ClearPendingWeapon(PlayerController* /*pc*/) {}
  // The interaction search: an interaction was handled this frame (the
  // controller's flag 0x40); the value of an action slot (0 when blocked,
  // absent or beyond the context's actions).
  virtual bool Controller_InteractionHandled(PlayerController* /*pc*/) { return false; }
  virtual float Controller_ActionValue(PlayerController* /*pc*/, uint32_t /*slot*/) { return 0.0f; }
};

GamePlayerBodyControl* GamePlayerBodyControl_Get();
void GamePlayerBodyControl_Install(GamePlayerBodyControl* service);
