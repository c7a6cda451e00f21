// What animation and game flow read of the AI actors and characters: health,
// stances, moves, flags and the other answers of the actor subsystem. The
// null default answers "no actor".
// Tests install recording doubles; null restores the default.
#pragma once
#include <cstdint>

class ActorView {
 public:
  virtual ~ActorView() = default;
};

ActorView* ActorView_Get();
void ActorView_Install(ActorView* service);
