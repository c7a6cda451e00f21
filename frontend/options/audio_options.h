// The Audio page of the options menu: a working copy of the profile's four
// volumes (music, SFX, speech, voice) heard at once while the page is open,
// with a preview sound per slider (music only outside the front end) that
// is never restarted while it sounds; No puts the opening volumes back
// when the page closes.
//
//   AudioOptions_Register(); AudioOptions_RegisterVariables();
//
// Main thread only.
#pragma once
#include <cstdint>

constexpr uint32_t kAudioOptionsPage = 0x1849F878u;
constexpr uint32_t kAudioOptionsPage2D = 0x2DADC0EAu;
constexpr uint32_t kAudioSliderSfx = 0x41F40C27u, kAudioSliderSpeech = 0x0F97FE00u, kAudioSliderMusic = 0x94D3DD47u;
constexpr uint32_t kAudioPreviewSfx = 0xD5862C6Au, kAudioPreviewSpeech = 0xD58638C4u, kAudioPreviewMusic = 0x8C5EF8CAu;

struct AudioOptionsState {
  float working[4] = {1, 1, 1, 1};
  float backup[4] = {1, 1, 1, 1};
  uint8_t changed = 0;
  uint8_t revertOnExit = 0;
  int32_t previewSfx = -1, previewMusic = -1, previewSpeech = -1;
};
AudioOptionsState& AudioOptions_State();
void AudioOptions_Reset();

void AudioOptions_OnInit();
void AudioOptions_OnUpdate();
void AudioOptions_OnDeInit();
void AudioOptions_ApplyDefaults();
// On the focused page, the widget is a slider being moved (state 32 or
// 1024).
bool AudioOptions_IsSliderActive(uint32_t id);
// Starts the slot's preview unless its last one still sounds.
void AudioPreview_Play(int32_t* slot, uint32_t soundId);

void AudioOptions_Register();
void AudioOptions_RegisterVariables();
void AudioOptions_UnregisterConsole();
