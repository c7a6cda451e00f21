// The heart-rate record of the local player's body: made with the body's
// player records, stepped each frame, reset to resting and read for its raised
// state. The player library answers it; the null default makes none, and a
// body without one skips its steps.
//
//   body->heartRate = GamePlayerHeartRate_Get()->HeartRate_Construct(body);
#pragma once
#include <cstdint>

struct Actor;

class GamePlayerHeartRate {
 public:
  virtual ~GamePlayerHeartRate() = default;
  // The record (made for the local player's body with its context-move
  // state; null while the player code is absent), its frame step, its reset
  // to resting and its raised state.
  virtual void* HeartRate_Construct(Actor* /*actor*/) { return nullptr; }
  virtual void HeartRate_Destroy(void* /*heartRate*/) {}
  virtual void HeartRate_Update(void* /*heartRate*/) {}
  virtual void HeartRate_ResetToResting(void* /*heartRate*/) {}
  virtual bool HeartRate_Raised(void* /*heartRate*/) { return false; }
};

GamePlayerHeartRate* GamePlayerHeartRate_Get();
void GamePlayerHeartRate_Install(GamePlayerHeartRate* service);
