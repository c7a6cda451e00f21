// What the game tells the audio about its listener's obstruction tests:
// the weight of a ray hit between the listener and a sound, the entity the
// rays pass through (the local player's body) and the time the tests may
// take in a frame. The default keeps nothing; the audio installs its own at
// start-up, tests a recording double.
//
//   AudioListenerService_Get()->SetObstructionHook(&Game_SoundObstructionWeight);
//   AudioListenerService_Get()->SetListenerOwner(body->guid);
#pragma once
#include <cstdint>

struct RayHit;

class AudioListenerService {
 public:
  virtual ~AudioListenerService() = default;
  // The weight of a hit (1 stops the sound; 2 or more: not counted); null
  // weighs 0.
  using ObstructionHook = float (*)(const RayHit& hit);
  virtual void SetObstructionHook(ObstructionHook /*hook*/) {}
  // 0: none.
  virtual void SetListenerOwner(uint32_t /*guid*/) {}
  // Seconds of obstruction tests a frame.
  virtual void SetFrameBudget(float /*seconds*/) {}
};

// Installs the service (null restores the default). Not owned.
void AudioListenerService_Install(AudioListenerService* service);
AudioListenerService* AudioListenerService_Get();
