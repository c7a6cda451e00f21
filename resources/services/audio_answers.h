// The audio system's answers to the sound chunks and to the game: one object
// that answers every audio seam (the audio system's, and the recording
// doubles of tests), installed into all of them at once.
#pragma once
#include "resources/services/audio_sound_data.h"
#include "resources/services/audio_mixer.h"
#include "resources/services/audio_voices.h"
#include "resources/services/audio_events.h"
#include "resources/services/audio_device_voices.h"
#include "resources/services/audio_world.h"
#include "resources/services/audio_music.h"
#include "resources/services/audio_dialogue.h"

class AudioAnswers : public AudioSoundData,
                     public AudioMixer,
                     public AudioVoices,
                     public AudioEvents,
                     public AudioDeviceVoices,
                     public AudioWorld,
                     public AudioMusic,
                     public AudioDialogue {};

// Installs one object into every seam above (null: the null defaults).
void AudioAnswers_Install(AudioAnswers* service);
