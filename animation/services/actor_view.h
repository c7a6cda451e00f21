// What animation and game flow read of the AI actors and characters: health,
// stances, moves, flags and the other answers of the actor subsystem. The
// null default answers "no actor".
// Tests install recording doubles; null restores the default.
#pragma once
#include <cstdint>

class Actor;

class ActorView {
 public:
  virtual ~ActorView() = default;
  // The live actor of a GUID in the actors' set, or none.
  virtual Actor* ActorSet_FindByGuid(uint32_t /*guid*/) { return nullptr; }
  virtual bool Actor_IsItemInHand(Actor* /*actor*/) { return false; }
  virtual bool Actor_IsWeaponBusy(Actor* /*actor*/) { return false; }
  virtual bool Actor_HasCurrentMove(Actor* /*actor*/) { return false; }
  virtual float Actor_Health(Actor* /*actor*/) { return 0.0f; }
};

ActorView* ActorView_Get();
void ActorView_Install(ActorView* service);
