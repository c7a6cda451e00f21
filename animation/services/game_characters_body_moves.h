// The move a body runs, as its animation controller follows it: the move
// request, the current move with its state and animation descriptor, the
// cover codes and the direction of travel. The characters answer it; the null
// default has no move.
//
//   if (GameCharactersBodyMoves_Get()->Actor_HasCurrentMove(body)) ...
#pragma once
#include <cstdint>
#include "foundation/math/matrix3.h"
#include "foundation/math/vec.h"

struct Actor;

class GameCharactersBodyMoves {
 public:
  virtual ~GameCharactersBodyMoves() = default;
  virtual bool Actor_UsesMoveRequest(Actor* /*actor*/) { return false; }
  virtual bool Actor_GetMoveRequest(Actor* /*actor*/, Vec3* /*vector*/, int32_t* /*mode*/) { return false; }
  virtual bool Actor_HasMoveController(Actor* /*actor*/) { return false; }
  virtual bool Actor_HasCurrentMove(Actor* /*actor*/) { return false; }
  virtual uint32_t Actor_CurrentMoveId(Actor* /*actor*/) { return 0; }
  // The current move's state and its animation descriptor's state and flags
  // (0x80 animation override, 0x400 overlays allowed, bit 12 transitions).
  virtual int32_t Actor_CurrentMoveState(Actor* /*actor*/) { return 0; }
  virtual int32_t Actor_MoveDescriptorState(Actor* /*actor*/) { return 0; }
  virtual uint32_t Actor_MoveDescriptorFlags(Actor* /*actor*/) { return 0; }
  // True while the current move's override animation is fully in.
  virtual bool Actor_MoveOverrideFull(Actor* /*actor*/) { return false; }
  virtual bool Actor_MoveNoBlend(Actor* /*actor*/) { return false; }
  virtual bool Actor_MoveLocksAnimation(Actor* /*actor*/) { return false; }
  virtual bool Actor_IsFrozenInPlace(Actor* /*actor*/) { return false; }
  // The cover code of the current move when it answers one, else the actor's.
  virtual int32_t Actor_CoverCode(Actor* /*actor*/) { return 0; }
  // The cover code the current move answers (0: none or no move).
  virtual int32_t Actor_MoveCoverCode(Actor* /*actor*/) { return 0; }
  // The latest direction of the position history, else the stored move
  // direction (world frame); false when neither exists.
  virtual bool Actor_MoveDirection(Actor* /*actor*/, Vec3* /*out*/) { return false; }
};

GameCharactersBodyMoves* GameCharactersBodyMoves_Get();
void GameCharactersBodyMoves_Install(GameCharactersBodyMoves* service);
