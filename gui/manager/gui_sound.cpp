/*
 * Keeps a fixed table of voices started for GUI elements and empties a slot once its sound ends,
 * its owner goes or everything is stopped. GUISound_Play fills the first free slot, and
 * GUISound_Update frees those whose voice no longer plays. The stopping and updating functions
 * touch a voice only while the sound data is present, but they empty the slot either way.
 */
#include "gui/manager/gui_sound.h"

#include "resources/services/audio_service.h"
#include "resources/services/audio_sound_data.h"
#include "resources/services/audio_voices.h"

namespace {

GUISoundSlot g_soundSlots[kGuiSoundSlots];

bool SlotVoiceAlive(AudioVoices* a, int32_t voice) { return a->VoicePlaying(voice) || a->VoiceLooped(voice); }

}  // namespace

bool GUIMenu_StartSound(uint32_t soundId, int32_t* voice) {
  *voice = -1;
  AudioVoices* audio = AudioVoices_Get();
  const AudioSoundDefinition* def = soundId ? audio->FindDefinition(soundId) : nullptr;
  if (!def) return false;
  audio->PlayUnplaced(def, voice, 1.0f, 999);
  return true;
}

void GUISound_Play(uint32_t soundId, const void* owner) {
  for (GUISoundSlot& s : g_soundSlots) {
    if (s.voice != -1) continue;
    if (!GUIMenu_StartSound(soundId, &s.voice)) return;
    // A true result only says that the definition was found; if the voice is still -1, the slot
    // must stay free, so no id or owner is written.
    if (s.voice == -1) return;
    s.soundId = soundId;
    s.owner = owner;
    return;
  }
}

void GUISound_StopOwner(const void* owner) {
  // Free slots hold a null owner, as do sounds started without one, so null must not be matched.
  if (!owner) return;
  AudioVoices* audio = AudioVoices_Get();
  for (GUISoundSlot& s : g_soundSlots) {
    if (s.owner != owner) continue;
    if (s.voice != -1 && AudioSoundData_Get()->Present()) {
      if (SlotVoiceAlive(audio, s.voice)) audio->StopVoice(&s.voice, -1.0f, 1);
      else audio->DetachVoice(&s.voice);
    }
    s = GUISoundSlot{};
  }
}

void GUISound_Update() {
  AudioVoices* audio = AudioVoices_Get();
  for (GUISoundSlot& s : g_soundSlots) {
    if (s.voice == -1) continue;
    if (AudioSoundData_Get()->Present()) {
      if (audio->VoicePlaying(s.voice)) continue;
      if (audio->VoiceLooped(s.voice)) {
        // StopVoice receives a pointer, so it is given a copy; s.voice still holds the handle for
        // DetachVoice.
        int32_t now = s.voice;
        audio->StopVoice(&now, 0.0f, 0);
      }
      audio->DetachVoice(&s.voice);
    }
    s = GUISoundSlot{};
  }
}

void GUISound_StopAll() {
  AudioVoices* audio = AudioVoices_Get();
  for (GUISoundSlot& s : g_soundSlots) {
    if (s.voice != -1 && AudioSoundData_Get()->Present()) {
      if (SlotVoiceAlive(audio, s.voice)) {
        int32_t stopping = s.voice;
        audio->StopVoice(&stopping, -1.0f, 1);
        if (!audio->VoicePlaying(s.voice)) audio->ReleaseVoice(&s.voice);
      } else {
        audio->DetachVoice(&s.voice);
      }
    }
    s = GUISoundSlot{};
  }
}

void GUISound_Clear() {
  for (GUISoundSlot& s : g_soundSlots) s = GUISoundSlot{};
}

const GUISoundSlot& GUISound_Slot(uint32_t index) {
  static const GUISoundSlot kNone;
  return index < kGuiSoundSlots ? g_soundSlots[index] : kNone;
}
