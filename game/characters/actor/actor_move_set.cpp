// The body's move set. The move controller and the moves are made by the
// moves' code; until a body has them there is nothing to release but the
// release mark.
#include "game/characters/actor/actor.h"

void Actor_DestroyMoveSet(Actor* actor) {
  actor->flags &= ~kActorFlagReleaseMoveSet;
}
