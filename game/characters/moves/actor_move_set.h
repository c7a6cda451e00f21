// The move set every Actor carries: 65 moves under one MoveController,
// created in a fixed order with their state codes, option bits, facing
// slot state and engine flags, and linked to the moves that may follow
// them. Soldiers, the player's body, remote players' bodies, passengers and
// commanders all get the same set.
//
//   Actor_BuildMoveSet(actor);                 // false when it has one
//   EngineMove* m = MoveManager_FindMove(actor->moveController, kMoveIdGrabBody);
//   Actor_DestroyMoveSet(actor);               // ends the current move first
//
// A move is found under the NameHash of the name it reports, except three:
// the template move under the engine template's id (kAnimTemplateMoveId,
// the id the object-animation component sends), and GrabBody and
// Pickedup under their names without "Move_".
#pragma once
#include <cstdint>

#include "game/characters/moves/game_move.h"

struct Actor;

constexpr uint32_t kActorMoveCount = 65;

// One row of the set: the move's name (its GetName answer), the name it is
// registered under, its maker, and the settings the builder applies after
// construction. Options are cleared first, then set; a slot of -1 keeps
// the move's own; modes != 0 replaces the engine move's mode fields.
struct ActorMoveEntry {
  const char* name;
  const char* idName;  // null: registered under the NameHash of `name`
  uint32_t fixedId;    // non-zero: registered under this id
  GameMove* (*create)(MoveController* controller, const ActorMoveEntry& entry);
  int32_t stateCode;
  uint32_t optionsClear;
  uint32_t optionsSet;
  int32_t slot;
  uint32_t engineFlagsSet;
  uint32_t modes;
};
// A follow-up link by row: `to` may take over when `from` ends.
struct ActorMoveLink {
  uint8_t from;
  uint8_t to;
};

// The table in creation order (kActorMoveCount rows) and its links.
const ActorMoveEntry* ActorMoveSet_Table();
const ActorMoveLink* ActorMoveSet_Links(uint32_t* count);

// Builds the rows into a new controller of the actor; any move that cannot
// be made or registered fails the whole build: the controller goes again
// and the answer is false.
bool ActorMoveSet_Build(Actor* actor, const ActorMoveEntry* table, uint32_t count, const ActorMoveLink* links,
                        uint32_t linkCount);

// Questions about the current move.
bool Actor_IsCurrentMoveStealthKilled(const Actor* actor);
// The option bit of the current move; true without a controller or move.
bool Actor_CurrentMoveOption10(const Actor* actor);
bool Actor_CurrentMoveOption20(const Actor* actor);
bool Actor_CurrentMoveOption40(const Actor* actor);
// A ragdoll never; the controller's full-body override playing, or one of
// the four vehicle deaths current.
bool Actor_IsAnimLocked(Actor* actor);
// Makes the body's animation controller when its blueprint reference names
// an existing entry, sets it up, and builds the move set when the body has
// no controller of moves yet.
void Actor_CreateAnimController(Actor* actor);

// The id a row registers its move under.
uint32_t ActorMoveEntry_Id(const ActorMoveEntry& entry);
