// What animation reads of the game flow: the pause rule, the game type and
// the event-sound owner predicate. The null default: not paused, game type
// 14, no predicate. Game flow installs its own at initialisation.
// Tests install recording doubles; null restores the default.
#pragma once
#include <cstdint>

class GameFlowView {
 public:
  virtual ~GameFlowView() = default;
  // The pause rule of the game flow (a pause flag, or a time scale that is
  // not positive).
  virtual bool IsPaused() { return false; }
  // The current game type code (0..16).
  virtual uint32_t GameType() { return 14; }
  // Whether the owner predicate of animation-event sounds is installed, and
  // its answer for an owner GUID (true: play the alternative sound).
  virtual bool HasEventSoundOwnerPredicate() { return false; }
  virtual bool EventSoundOwnerPredicate(uint32_t /*ownerGuid*/) { return false; }
  // The screen fade calls this when a fade of its kind 1 runs out (the
  // benchmark ends on it while it runs).
  virtual void ScreenFadeOutEnded() {}
  // The game runs over the network.
  virtual bool IsNetworked() { return false; }
};

GameFlowView* GameFlowView_Get();
void GameFlowView_Install(GameFlowView* service);
