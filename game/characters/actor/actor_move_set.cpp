// The body's move set. The move controller and the moves are made by the
// moves' code (Actor_BuildMoveSet); deleting the controller deletes them.
#include "game/characters/actor/actor.h"
#include "game/characters/moves/move_controller.h"

void Actor_DestroyMoveSet(Actor* actor) {
  actor->flags &= ~kActorFlagReleaseMoveSet;
  MoveController* c = actor->moveController;
  if (!c) return;
  MoveController_EndCurrentFromOutside(c);
  actor->moveController = nullptr;
  if (actor->moveManager == c) actor->moveManager = nullptr;
  delete c;
}
