// The gesture component of a character, which its animation controller makes,
// updates and destroys; the characters answer it with the body's idle-animation
// player. The null default has none.
//
//   GameCharactersGestures_Get()->Gesture_Update(actor, dt);
#pragma once
#include <cstdint>

struct Actor;

class GameCharactersGestures {
 public:
  virtual ~GameCharactersGestures() = default;
  // The gesture component of a character (16 empty slots when made), made
  // and destroyed with the character's animation controller.
  virtual void Gesture_Create(Actor* /*actor*/) {}
  virtual void Gesture_Destroy(Actor* /*actor*/) {}
  // The gesture component of a character: per-frame update and whether its
  // gesture pose needs the aim centred.
  virtual void Gesture_Update(Actor* /*actor*/, float /*dt*/) {}
  virtual bool Gesture_WantsCentredAim(Actor* /*actor*/) { return false; }
};

GameCharactersGestures* GameCharactersGestures_Get();
void GameCharactersGestures_Install(GameCharactersGestures* service);
