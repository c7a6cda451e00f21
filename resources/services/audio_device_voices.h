// The audio device's own voices: device waves, stream voices of cutscenes,
// the dialogue voices' state and engine voices' pitch; the audio system
// answers it.
// The null default answers "absent" (see docs/seams.md).
#pragma once
#include "resources/services/audio_service.h"

class AudioDeviceVoices {
 public:
  virtual ~AudioDeviceVoices() = default;
  // Device waves: a device voice for the wave (-1 when none), then its four
  // parameters, its position and its start.
  virtual int32_t PlayWave(uint32_t /*waveHash*/, uint32_t /*eventId*/) { return -1; }
  virtual bool SoundOutputOff() { return true; }
  virtual void StartDeviceVoice(int32_t /*voice*/, const uint32_t* /*params4*/, const Vec3& /*position*/) {}
  // The audio device was shut down (no voice state is kept any more).
  virtual bool DeviceShutDown() { return false; }
  // The voice of this handle still exists (AudioDevice_GetVoice).
  virtual bool VoiceExists(int32_t /*voice*/) { return false; }
  // The voice's state query: true while the voice holds its dialogue (busy).
  virtual bool VoiceBusy(int32_t /*voice*/) { return false; }
  // ---- the stream voice of a cutscene's audio: made prepared and not yet
  // started (-1 when none is made), asked whether it still prepares, started,
  // given its volume and mute; pumping the mix while a start waits for it;
  // the two global dialogue voice objects a cutscene with audio destroys.
  virtual int32_t AudioDevice_CreateStreamVoice(uint32_t /*nameHash*/, bool /*loop*/, bool /*keep*/,
                                                float /*startOffset*/, uint32_t /*category*/) {
    return -1;
  }
  virtual bool StreamVoicePreparing(int32_t /*voice*/) { return false; }
  virtual void StartStreamVoice(int32_t /*voice*/) {}
  // Stops and releases a device voice such as a stream voice (one still
  // preparing once it is ready), giving its stream's file back; *voice -1.
  virtual void StopDeviceVoice(int32_t* voice) { *voice = -1; }
  virtual void SetVoiceVolume(int32_t /*voice*/, float /*volume*/, bool /*muted*/) {}
  // ---- vehicle engine voices: a voice's frequency ratio (1.0 for a voice
  // the sound system does not know) and setting it.
  virtual float VoicePitch(int32_t /*voice*/) { return 1.0f; }
  virtual void SetVoicePitch(int32_t /*voice*/, float /*pitch*/) {}
};

AudioDeviceVoices* AudioDeviceVoices_Get();
void AudioDeviceVoices_Install(AudioDeviceVoices* service);
