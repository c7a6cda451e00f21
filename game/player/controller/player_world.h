// What the player controller asks of subsystems built after the player and
// not reached through a service of their own yet: the pause page, the
// game-ending setting and the sounds of a step. Every call has
// a null default that answers as if its work were done at once; the later
// subsystems install their answers and tests install recording doubles.
// The camera, the HUD, airlocks and triggers are asked through the camera,
// HUD and game-entity services, photo mode through the renderer's.
//
//   PlayerWorld_Install(&myDouble);   // null restores the default
#pragma once
#include <cstdint>

class PlayerWorld {
 public:
  virtual ~PlayerWorld() = default;
  // ---- the pause page (default: the game flow's pause state)
  virtual bool PausePageOpen();
  // "Corvane.Settings.IsGameEnding"
  virtual bool GameEnding() { return false; }
  // ---- sounds: a sound event played with volume 1.0, owned by the entity
  // (999: none); the voice's pitch ratio when one was taken.
  virtual bool Sound_PlayEvent(uint32_t /*eventHash*/, uint32_t /*ownerId*/, float /*pitch*/) { return false; }
};

PlayerWorld* PlayerWorld_Get();
void PlayerWorld_Install(PlayerWorld* world);
