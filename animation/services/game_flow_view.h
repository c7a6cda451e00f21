// What animation reads of the game flow: the pause rule, the game type and
// the event-sound owner predicate. The null default: not paused, game type
// 14, no predicate. Game flow installs its own at initialisation.
// Tests install recording doubles; null restores the default.
#pragma once
#include <cstdint>

class GameFlowView {
 public:
  virtual ~GameFlowView() = default;
  // The event-sound owner predicate: whether an owner's events play their
  // alternative sound (another player's or an actor's). Null: absent.
  virtual bool HasOwnerSoundPredicate() { return false; }
  virtual bool OwnerSoundPredicate(uint32_t /*ownerGuid*/) { return false; }
  // Game_IsPaused's pause flag (the time scale is the clock's).
  virtual bool Game_IsPauseFlagSet() { return false; }
  virtual int32_t Game_TypeCode() { return 14; }
};

GameFlowView* GameFlowView_Get();
void GameFlowView_Install(GameFlowView* service);
