// Every seam of the audio system's answers as the scope found it, put back when the
// scope ends; the constructor installs one answers object (a test double)
// into all of them.
#pragma once
#include "resources/services/audio_answers.h"

class ScopedAudioAnswers {
 public:
  explicit ScopedAudioAnswers(AudioAnswers* answers) { AudioAnswers_Install(answers); }
  ~ScopedAudioAnswers() {
    AudioSoundData_Install(audioSoundData_);
    AudioMixer_Install(audioMixer_);
    AudioVoices_Install(audioVoices_);
    AudioEvents_Install(audioEvents_);
    AudioDeviceVoices_Install(audioDeviceVoices_);
    AudioWorld_Install(audioWorld_);
    AudioMusic_Install(audioMusic_);
    AudioDialogue_Install(audioDialogue_);
  }
  ScopedAudioAnswers(const ScopedAudioAnswers&) = delete;
  ScopedAudioAnswers& operator=(const ScopedAudioAnswers&) = delete;

 private:
  AudioSoundData* audioSoundData_ = AudioSoundData_Get();
  AudioMixer* audioMixer_ = AudioMixer_Get();
  AudioVoices* audioVoices_ = AudioVoices_Get();
  AudioEvents* audioEvents_ = AudioEvents_Get();
  AudioDeviceVoices* audioDeviceVoices_ = AudioDeviceVoices_Get();
  AudioWorld* audioWorld_ = AudioWorld_Get();
  AudioMusic* audioMusic_ = AudioMusic_Get();
  AudioDialogue* audioDialogue_ = AudioDialogue_Get();
};
