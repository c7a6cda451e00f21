// The music the game asks for: pause, resume, the game-over state, every
// layer stopped and a state requested; the audio system answers it.
// The null default answers "absent" (see docs/seams.md).
#pragma once
#include "resources/services/audio_service.h"

class AudioMusic {
 public:
  virtual ~AudioMusic() = default;
  virtual void Music_Pause() {}
  virtual void Music_Resume() {}
  // Requests the music state the game's settings name for a lost level.
  virtual void Music_RequestGameOverState() {}
  // The music a body's death asks for: every layer stopped, then a state.
  virtual void Music_StopAll() {}
  virtual void Music_RequestState(uint32_t /*state*/) {}
};

AudioMusic* AudioMusic_Get();
void AudioMusic_Install(AudioMusic* service);
