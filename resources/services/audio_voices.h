// The voices of objects' sounds: definitions, playing, stopping and moving
// a voice, ranges and voice groups; the audio system answers it.
// The null default answers "absent" (see docs/seams.md).
#pragma once
#include "resources/services/audio_service.h"

class AudioVoices {
 public:
  virtual ~AudioVoices() = default;
  // Voices and sound events of objects (`owner` is the owning entity GUID).
  virtual const AudioSoundDefinition* FindDefinition(uint32_t /*hash*/) { return nullptr; }
  // Fills *handle with the voice (-1 when none started).
  virtual void Play(const AudioSoundDefinition* /*definition*/, int32_t* handle, const Vec3& /*position*/,
                    float /*volume*/, uint32_t /*owner*/) {
    *handle = -1;
  }
  // A sound with no position (menus): heard wherever the listener is.
  virtual void PlayUnplaced(const AudioSoundDefinition* definition, int32_t* handle, float volume, uint32_t owner) {
    Play(definition, handle, Vec3{}, volume, owner);
  }
  // fade -1: the sound's own; flags 1: its release sound. Sets *handle -1.
  virtual void StopVoice(int32_t* handle, float /*fade*/, uint32_t /*flags*/) { *handle = -1; }
  virtual void SetVoicePosition(int32_t /*voice*/, const Vec3& /*position*/) {}
  // Whether the listener is within `maxDistance` of the position; the
  // voices now playing in a voice group, and the default group limit.
  virtual bool IsInRange(const Vec3& /*position*/, float /*maxDistance*/) { return false; }
  virtual uint32_t GroupVoiceCount(uint32_t /*groupKey*/) { return 0; }
  virtual uint32_t DefaultGroupLimit() { return 0; }
  // Lets the voice finish alone; sets *handle -1.
  virtual void DetachVoice(int32_t* handle) { *handle = -1; }
  virtual bool VoicePlaying(int32_t /*voice*/) { return false; }
  // The voice's current volume (0 for a voice the audio system does not know).
  virtual float VoiceVolume(int32_t /*voice*/) { return 0.0f; }
  virtual bool VoiceLooped(int32_t /*voice*/) { return false; }
  // A definition marked disabled plays nothing.
  virtual bool DefinitionDisabled(const AudioSoundDefinition* /*definition*/) { return false; }
  // Stops a voice that no longer plays and releases its slot; *handle -1.
  virtual void ReleaseVoice(int32_t* handle) { *handle = -1; }
};

AudioVoices* AudioVoices_Get();
void AudioVoices_Install(AudioVoices* service);
