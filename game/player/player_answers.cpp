// What the player's records answer to the bodies: the controller's resets,
// view mode, slots and flags, the heart rate's raised state, the body id
// the local controller drives, and the controller input the context
// movement evaluates.
#include "game/player/game_player.h"

#include "animation/character/char_anim_ctrl.h"
#include "animation/character/look_aim_ctrl.h"
#include "animation/services/camera_service.h"
#include "foundation/time/clock.h"
#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_queries.h"
#include "game/characters/moves/stance_moves.h"
#include "game/player/context/context_move.h"
#include "game/player/controller/heart_rate.h"
#include "game/player/controller/player_controller.h"

namespace {

constexpr float kTurretUserTurnStep = 0.5235988f;  // 30 degrees, the turret user's step

// The context movement reads the local controller's slots, flags and raw
// movement input; the camera questions keep their defaults until the
// player camera exists.
//
// The turn record of a turret's user: he turns in the turret's 30-degree
// steps, either way, and the time since his last refused turn (or since he
// took the turret) accumulates; his current aim is his camera's. A prone
// body's record is its look controller's: its step the aim's half yaw
// range, a way allowed where its cell has a turn animation for it, the
// time its look has stayed out of range. Other bodies have no record, so
// their aim passes as it is.
class PlayerContextControls final : public ContextMoveControls {
 public:
  bool SlotActive(PlayerController* pc, uint32_t slot) override {
    return pc && PlayerController_IsActionActive(pc, slot);
  }
  uint32_t FlagWord(PlayerController* pc) override { return pc ? pc->flags : 0; }
  Vec3 MoveInput(PlayerController* pc) override { return pc ? pc->moveInput : Vec3{0, 0, 0}; }
  bool TurnRecord(Actor* actor, ContextTurnRecord* out) override {
    if (!actor || !out) return false;
    if (actor->turretId == kEntityGuidNone) return ProneTurnRecord(actor, out);
    const float now = GameClock_Time();
    if (actor->guid != turnBody_ || actor->turretId != turnTurret_ || now < turnStart_) {
      turnBody_ = actor->guid;
      turnTurret_ = actor->turretId;
      turnStart_ = now;
    }
    out->step = kTurretUserTurnStep;
    out->allowLeft = out->allowRight = true;
    out->accumulated = now - turnStart_;
    out->currentAim = CurrentAim(actor);
    return true;
  }
  void ResetTurnTime(Actor* actor) override {
    if (actor && actor->guid == turnBody_) turnStart_ = GameClock_Time();
    if (LookAimCtrl* look = actor && actor->stance == kStanceProne && actor->animController
                                ? actor->animController->lookAim
                                : nullptr)
      look->turnIdleTime = 0.0f;
  }

 private:
  static Vec3 CurrentAim(Actor* actor) {
    PlayerCameraView view;
    return CameraService_Get()->PlayerCamera_View(actor, &view) ? view.aim : Matrix3_Column(actor->GetOrientation(), 2);
  }
  static bool ProneTurnRecord(Actor* actor, ContextTurnRecord* out) {
    const LookAimCtrl* look = actor->stance == kStanceProne && actor->animController ? actor->animController->lookAim
                                                                                     : nullptr;
    if (!look || !(look->yawRange > 0.0f)) return false;
    out->step = look->yawRange;
    out->allowLeft = look->turnHalfNeg != 0 || look->turnNeg != 0;
    out->allowRight = look->turnHalfPos != 0 || look->turnPos != 0;
    out->accumulated = look->turnIdleTime;
    out->currentAim = CurrentAim(actor);
    return true;
  }

  uint32_t turnBody_ = kEntityGuidNone, turnTurret_ = kEntityGuidNone;
  float turnStart_ = 0.0f;
};

PlayerContextControls g_contextControls;

}  // namespace

void GamePlayer_InstallAnswers() { ContextMoveControls_Install(&g_contextControls); }

void GamePlayerService::PlayerController_Reset(PlayerController* pc) {
  if (pc) ::PlayerController_Reset(pc);
}

void GamePlayerService::PlayerController_SetViewMode(PlayerController* pc, int32_t mode) {
  if (pc && mode >= 0) ::PlayerController_SetViewMode(pc, uint32_t(mode));
}

void GamePlayerService::Controller_ClearFirstFrameFlag(PlayerController* pc) {
  if (pc) pc->flags &= ~kPcFlagFrame;
}

void GamePlayerService::Controller_ClearPendingWeapon(PlayerController* pc) {
  if (pc) pc->pendingWeaponId = 0;
}

void GamePlayerService::LocalPlayer_SetBodyId(uint32_t bodyId) {
  if (PlayerController* pc = LocalPlayer_Controller()) pc->bodyId = bodyId;
}

bool GamePlayerService::HeartRate_Raised(void* heartRate) {
  const HeartRateModel* h = static_cast<const HeartRateModel*>(heartRate);
  return h && h->rate > h->resting;
}

bool GamePlayerService::Controller_InteractionHandled(PlayerController* pc) {
  return pc && (pc->flags & kPcFlagInteraction) != 0;
}

float GamePlayerService::Controller_ActionValue(PlayerController* pc, uint32_t slot) {
  return pc ? PlayerController_GetActionValue(pc, slot) : 0.0f;
}

void GamePlayerService::ContextMove_SetRequest(Actor* actor, uint32_t action, const Vec3& direction) {
  ContextMoveState* s = actor ? static_cast<ContextMoveState*>(actor->contextMove) : nullptr;
  if (!s) return;
  s->requestedAction = int32_t(action);
  s->requestedDirection = direction;
}
