// The sound events of objects and the AI's stimuli they post; the audio
// system answers it.
// The null default answers "absent" (see docs/seams.md).
#pragma once
#include "resources/services/audio_service.h"

class AudioEvents {
 public:
  virtual ~AudioEvents() = default;
  // ---- the AI's stimuli: the callback every sound event an entity
  // triggers posts its stimulus through, and whether a culled event still
  // posts it (the null default posts nothing).
  using StimulusCallback = void (*)(uint32_t sourceId, const Vec3& position, uint32_t kind, float value);
  virtual const SoundEvent* FindEvent(uint32_t /*hash*/) { return nullptr; }
  virtual void TriggerEvent(const SoundEvent* /*event*/, uint32_t /*owner*/, const Vec3* /*position*/,
                            int32_t* handle) {
    *handle = -1;
  }
  virtual void StopEvent(int32_t /*handle*/) {}
  virtual void ReleaseEvent(int32_t* handle) { *handle = -1; }
  virtual void StopOwner(uint32_t /*owner*/) {}
  // True when a voice or event owned by the GUID plays.
  virtual bool IsPlaying(uint32_t /*owner*/) { return false; }
  virtual void SetEventPosition(int32_t /*handle*/, const Vec3& /*position*/) {}
  virtual bool EventAlive(int32_t /*handle*/) { return false; }
  virtual uint32_t EventHash(int32_t /*handle*/) { return 0; }
  virtual void SetStimulusCallback(StimulusCallback /*callback*/) {}
  virtual void SetStimulusOnCulledEvents(bool /*on*/) {}
};

AudioEvents* AudioEvents_Get();
void AudioEvents_Install(AudioEvents* service);
