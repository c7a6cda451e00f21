// What animation and game flow need of the player subsystem: local-player
// records, controllers and their components. The null default has none.
// Tests install recording doubles; null restores the default.
#pragma once
#include <cstdint>

struct Actor;

class PlayerService {
 public:
  virtual ~PlayerService() = default;
  // The gesture component of a character (16 empty slots when made), made
  // and destroyed with the character's animation controller.
  virtual void Gesture_Create(Actor* /*actor*/) {}
  virtual void Gesture_Destroy(Actor* /*actor*/) {}
  // The gesture component of a character: per-frame update and whether its
  // gesture pose needs the aim centred.
  virtual void Gesture_Update(Actor* /*actor*/, float /*dt*/) {}
  virtual bool Gesture_WantsCentredAim(Actor* /*actor*/) { return false; }
  // The local player's two progress counters; false without a local player.
  virtual bool LocalPlayer_Counters(uint32_t* /*first*/, uint32_t* /*second*/) { return false; }
};

PlayerService* PlayerService_Get();
void PlayerService_Install(PlayerService* service);
