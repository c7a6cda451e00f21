// The sound world's steps: the update outside play, the listener, photo
// mode, the reset, subtitles, placed emitters by GUID, the sound clock and
// streaming background sounds; the audio system answers it.
// The null default answers "absent" (see docs/seams.md).
#pragma once
#include "resources/services/audio_service.h"

class AudioWorld {
 public:
  virtual ~AudioWorld() = default;
  // The sound step outside play (mix state, timed snapshots, voices).
  virtual void UpdateOutsidePlay() {}
  // The listener's per-frame step, from the render world's overlay stage.
  virtual void UpdateListener() {}
  // Photo mode's flag: set while the game stands still for a photo.
  virtual void SetPhotoMode(bool /*on*/) {}
  // The sound world's reset, and the sound events' subtitle hook (null
  // removes it).
  virtual void SoundWorld_Reset() {}
  virtual void SetSubtitleHook(void (* /*hook*/)(const char16_t*)) {}
  // The frame's subtitle line, drawn once per frame by the scene renderer.
  virtual void Subtitle_Draw() {}
  // ---- the placed emitter of a GUID (none by default) and the sound
  // system's real-time clock, which repeat intervals count against.
  virtual PhononRecord* Phonon_FindByGuid(uint32_t /*guid*/) { return nullptr; }
  virtual float SoundTotalTime() { return 0.0f; }
  // ---- system message 192: the streaming background sound of the id takes
  // flags = (flags & ~mask) | (value & mask); bit 0 switches it on.
  virtual void StreamingBackgroundSound_SetFlags(uint32_t /*soundId*/, uint32_t /*mask*/, uint32_t /*value*/) {}
};

AudioWorld* AudioWorld_Get();
void AudioWorld_Install(AudioWorld* service);
