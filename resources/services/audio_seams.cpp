// The null defaults of the audio system's seams and the installed pointers.
#include "resources/services/audio_answers.h"

namespace {
// Holds, for each audio seam, a do-nothing default object and a pointer to the service in use,
// which starts at that default. The Get functions return the pointer as it is, because the Install
// functions replace null before storing it. Nothing here owns or deletes an installed service, so
// it must outlive its installation. There is no locking around the pointers.
struct AudioSeams {
  AudioSoundData defaultAudioSoundData;
  AudioSoundData* audioSoundData = &defaultAudioSoundData;
  AudioMixer defaultAudioMixer;
  AudioMixer* audioMixer = &defaultAudioMixer;
  AudioVoices defaultAudioVoices;
  AudioVoices* audioVoices = &defaultAudioVoices;
  AudioEvents defaultAudioEvents;
  AudioEvents* audioEvents = &defaultAudioEvents;
  AudioDeviceVoices defaultAudioDeviceVoices;
  AudioDeviceVoices* audioDeviceVoices = &defaultAudioDeviceVoices;
  AudioWorld defaultAudioWorld;
  AudioWorld* audioWorld = &defaultAudioWorld;
  AudioMusic defaultAudioMusic;
  AudioMusic* audioMusic = &defaultAudioMusic;
  AudioDialogue defaultAudioDialogue;
  AudioDialogue* audioDialogue = &defaultAudioDialogue;
};
// The pointers aim at defaults inside this same object, so a copy would still refer to the
// original's defaults.
AudioSeams g_audioSeams;
}  // namespace

AudioSoundData* AudioSoundData_Get() { return g_audioSeams.audioSoundData; }
void AudioSoundData_Install(AudioSoundData* service) {
  // Null is resolved here rather than in Get; a pointer fetched earlier keeps naming the previous
  // service.
  g_audioSeams.audioSoundData = service ? service : &g_audioSeams.defaultAudioSoundData;
}
AudioMixer* AudioMixer_Get() { return g_audioSeams.audioMixer; }
void AudioMixer_Install(AudioMixer* service) {
  g_audioSeams.audioMixer = service ? service : &g_audioSeams.defaultAudioMixer;
}
AudioVoices* AudioVoices_Get() { return g_audioSeams.audioVoices; }
void AudioVoices_Install(AudioVoices* service) {
  g_audioSeams.audioVoices = service ? service : &g_audioSeams.defaultAudioVoices;
}
AudioEvents* AudioEvents_Get() { return g_audioSeams.audioEvents; }
void AudioEvents_Install(AudioEvents* service) {
  g_audioSeams.audioEvents = service ? service : &g_audioSeams.defaultAudioEvents;
}
AudioDeviceVoices* AudioDeviceVoices_Get() { return g_audioSeams.audioDeviceVoices; }
void AudioDeviceVoices_Install(AudioDeviceVoices* service) {
  g_audioSeams.audioDeviceVoices = service ? service : &g_audioSeams.defaultAudioDeviceVoices;
}
AudioWorld* AudioWorld_Get() { return g_audioSeams.audioWorld; }
void AudioWorld_Install(AudioWorld* service) {
  g_audioSeams.audioWorld = service ? service : &g_audioSeams.defaultAudioWorld;
}
AudioMusic* AudioMusic_Get() { return g_audioSeams.audioMusic; }
void AudioMusic_Install(AudioMusic* service) {
  g_audioSeams.audioMusic = service ? service : &g_audioSeams.defaultAudioMusic;
}
AudioDialogue* AudioDialogue_Get() { return g_audioSeams.audioDialogue; }
void AudioDialogue_Install(AudioDialogue* service) {
  g_audioSeams.audioDialogue = service ? service : &g_audioSeams.defaultAudioDialogue;
}

// Replaces services installed one by one before it. A new seam needs its own call here as well as
// a base in AudioAnswers.
void AudioAnswers_Install(AudioAnswers* service) {
  // Each call converts the pointer to a different base; a null stays null through the conversion,
  // so all eight seams return to their defaults.
  AudioSoundData_Install(service);
  AudioMixer_Install(service);
  AudioVoices_Install(service);
  AudioEvents_Install(service);
  AudioDeviceVoices_Install(service);
  AudioWorld_Install(service);
  AudioMusic_Install(service);
  AudioDialogue_Install(service);
}
