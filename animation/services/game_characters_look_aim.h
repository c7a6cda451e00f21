// A body's look, aim and turn as its look-aim controller steers them: the turn
// values and speed cap, the aim target, the vehicle look, the timed state,
// the per-frame look request and the turn scale. The characters answer it;
// the null default has no aim and does not turn.
//
//   const ActorTurnValues turn = GameCharactersLookAim_Get()->Actor_TurnValues(body);
#pragma once
#include <cstdint>
#include "foundation/math/matrix3.h"
#include "foundation/math/vec.h"

struct Actor;

// The owner's turn values: turn speed and fast turn speed (rad/s) and the
// two angle thresholds between which the speed rises.
struct ActorTurnValues {
  float speed = 0.0f;
  float fastSpeed = 0.0f;
  float angle0 = 0.0f;
  float angle1 = 0.0f;
};

class GameCharactersLookAim {
 public:
  virtual ~GameCharactersLookAim() = default;
  // The turn values and the speed cap of the body's gait.
  virtual ActorTurnValues Actor_TurnValues(Actor* /*actor*/) { return ActorTurnValues(); }
  virtual float Actor_SpeedCap(Actor* /*actor*/) { return 0.0f; }
  // The aim target direction (world), the vehicle-look answer, the timed
  // state, the per-frame look request and the turn scale.
  virtual bool Actor_AimTarget(Actor* /*actor*/, Vec3* /*direction*/) { return false; }
  virtual bool Actor_VehicleLook(Actor* /*actor*/) { return false; }
  virtual bool Actor_InTimedState(Actor* /*actor*/) { return false; }
  virtual void Actor_ClearLookRequest(Actor* /*actor*/) {}
  virtual void Actor_SetTurnScale(Actor* /*actor*/, float /*scale*/) {}
};

GameCharactersLookAim* GameCharactersLookAim_Get();
void GameCharactersLookAim_Install(GameCharactersLookAim* service);
