/*
 * Lets the player hear volume changes as they are made and still take them back. The console
 * variables write straight into the working copy in g_audio; an update that finds a difference
 * starts a preview for the slider in use, copies the volumes into the profile and applies them.
 * Opening the page has to come first, because it takes the backup that the change test and the
 * undo compare with. Answering No just raises a flag, and closing the page does the restoring.
 */
#include "frontend/options/audio_options.h"

#include "app/console.h"
#include "app/console_registry.h"
#include "audio/voices/sound_def.h"
#include "audio/voices/sound_mix.h"
#include "audio/voices/sound_voice.h"
#include "frontend/controller/front_end_world.h"
#include "frontend/controller/frontend_game_states.h"
#include "frontend/options/options_pages.h"
#include "game/flow/profile/profile.h"
#include "gui/manager/gui_menu.h"
#include "gui/widgets/menu_widget.h"

namespace {

AudioOptionsState g_audio;

bool AuSame(const float* a, const float* b) {
  for (int i = 0; i < 4; ++i)
    if (a[i] != b[i]) return false;
  return true;
}
bool AuAllOne(const float* a) {
  for (int i = 0; i < 4; ++i)
    if (a[i] != 1.0f) return false;
  return true;
}
void AuCopy(float* to, const float* from) {
  for (int i = 0; i < 4; ++i) to[i] = from[i];
}

// Stops and releases the slot's voice (unless it still sounds after the
// stop); the slot is then free.
void AuStopSlot(int32_t* slot) {
  if (*slot < 0) return;
  // With no voice behind the index there is nothing to stop, and the slot is simply marked free.
  if (SoundVoice* v = Sound_Voice(*slot)) {
    const SoundDef* def = v->def;
    SoundVoice_Stop(v, def ? def->fadeOut : 0.0f, 1);
    if (!Sound_IsVoicePlaying(*slot)) Sound_ReleaseVoice(*slot);
  }
  *slot = -1;
}

// The volume order: music, SFX, speech, voice.
bool AuPreviewWanted(uint32_t slider, int index) {
  // True while the slider moves and the profile still holds the old value, so it has to be asked
  // before OnUpdate copies the volumes over.
  return AudioOptions_IsSliderActive(slider) && Profile_Get().volumes[index] != g_audio.working[index];
}

void AuLeave(bool threeD) { OptionsPage_GoBack(threeD ? kAudioOptionsPage : kAudioOptionsPage2D, threeD); }
// Which of the two pages is being left. The answers are plain functions without arguments, so
// AuBack leaves the choice here for them.
bool g_auThreeD = true;
// OnUpdate has already put the new volumes in the profile, so Yes just queues a save; revertOnExit
// stays 0 and closing keeps them.
void AuYes() {
  OptionsPage_QueueSave();
  g_audio.changed = 0;
  AuLeave(g_auThreeD);
}
void AuNo() {
  // Acted on by AudioOptions_OnDeInit when the page closes.
  if (g_audio.changed) g_audio.revertOnExit = 1;
  g_audio.changed = 0;
  AuLeave(g_auThreeD);
}
void AuBack(bool threeD) {
  g_auThreeD = threeD;
  OptionsPage_BackWithPrompt(g_audio.changed != 0, [] { AuLeave(g_auThreeD); }, &AuYes, &AuNo);
}

bool AuCmdOnInit(bool help) {
  if (!help) AudioOptions_OnInit();
  return true;
}
bool AuCmdOnUpdate(bool help) {
  if (!help) AudioOptions_OnUpdate();
  return true;
}
bool AuCmdOnDeInit(bool help) {
  if (!help) AudioOptions_OnDeInit();
  return true;
}
bool AuCmdOnBack(bool help) {
  if (!help) AuBack(true);
  return true;
}
bool AuCmdOnBack2D(bool help) {
  if (!help) AuBack(false);
  return true;
}
bool AuCmdSetToDefaults(bool help) {
  if (!help) OptionsPage_Ask(kOptionsDefaultsQuestion, &AudioOptions_ApplyDefaults, nullptr);
  return true;
}
bool AuCmdIsSliderFocused(bool help) {
  if (help) return true;
  const bool active = AudioOptions_IsSliderActive(kAudioSliderSfx) || AudioOptions_IsSliderActive(kAudioSliderSpeech) ||
                      AudioOptions_IsSliderActive(kAudioSliderMusic);
  Console_Print(active ? u"1" : u"0");
  return true;
}

const char16_t* const kAudioNames[] = {
    u"Frontend.Options.Audio.OnInit",        u"Frontend.Options.Audio.OnUpdate",
    u"Frontend.Options.Audio.OnDeInit",      u"Frontend.Options.Audio.OnBack",
    u"Frontend.Options.Audio.OnBack2D",      u"Frontend.Options.Audio.SetToDefaults",
    u"Frontend.Options.Audio.IsAudioSliderFocused",
};
const char16_t* const kAudioVariables[] = {
    u"Frontend.Options.Audio.MusicVolume",
    u"Frontend.Options.Audio.SFXVolume",
    u"Frontend.Options.Audio.SpeechVolume",
    u"Frontend.Options.Audio.VoiceVolume",
};

}  // namespace

AudioOptionsState& AudioOptions_State() { return g_audio; }
void AudioOptions_Reset() { g_audio = AudioOptionsState(); }

void AudioOptions_OnInit() {
  AuCopy(g_audio.working, Profile_Get().volumes);
  AuCopy(g_audio.backup, Profile_Get().volumes);
  g_audio.changed = 0;
  g_audio.revertOnExit = 0;
  for (uint32_t id : kProfileVolumeCategories) SoundCategory_SetFrontEndPreview(id, true);
}

void AudioOptions_OnUpdate() {
  Profile& p = Profile_Get();
  if (AuSame(g_audio.working, p.volumes)) {
    // The volumes went over in an earlier update; if they are also back at the opening values,
    // there is nothing to ask about. For example, music moved from 0.8 to 0.5 and back sets
    // changed on the update that copies 0.8, and the next update clears it.
    if (AuSame(p.volumes, g_audio.backup)) g_audio.changed = 0;
    return;
  }
  g_audio.changed = 1;
  if (AuPreviewWanted(kAudioSliderSfx, 1)) AudioPreview_Play(&g_audio.previewSfx, kAudioPreviewSfx);
  if (AuPreviewWanted(kAudioSliderSpeech, 2)) AudioPreview_Play(&g_audio.previewSpeech, kAudioPreviewSpeech);
  if (AuPreviewWanted(kAudioSliderMusic, 0) && FrontendGameStates_Get()->TopMode_Current() != 4)
    AudioPreview_Play(&g_audio.previewMusic, kAudioPreviewMusic);
  p.changed = 1;
  AuCopy(p.volumes, g_audio.working);
  Profile_ApplyVolumes(p.volumes);
}

void AudioOptions_OnDeInit() {
  AuStopSlot(&g_audio.previewSfx);
  AuStopSlot(&g_audio.previewMusic);
  AuStopSlot(&g_audio.previewSpeech);
  for (uint32_t id : kProfileVolumeCategories) SoundCategory_SetFrontEndPreview(id, false);
  // Without a No the profile keeps what the updates wrote.
  if (!g_audio.revertOnExit) return;
  g_audio.revertOnExit = 0;
  Profile& p = Profile_Get();
  // Compared before the copy below, which would make both sides equal.
  if (!AuSame(p.volumes, g_audio.backup)) p.changed = 1;
  AuCopy(p.volumes, g_audio.backup);
  AuCopy(g_audio.working, g_audio.backup);
  Profile_ApplyVolumes(p.volumes);
}

void AudioOptions_ApplyDefaults() {
  for (float& v : g_audio.working) v = 1.0f;
  // The page opened with every volume at 1, so the defaults are no change to ask about. The
  // profile is not touched here; the next OnUpdate copies the working volumes over if they differ.
  if (AuAllOne(g_audio.backup)) {
    g_audio.changed = 0;
    return;
  }
  Profile& p = Profile_Get();
  if (!AuAllOne(p.volumes)) p.changed = 1;
  AuCopy(p.volumes, g_audio.working);
  Profile_ApplyVolumes(p.volumes);
  g_audio.changed = 1;
}

bool AudioOptions_IsSliderActive(uint32_t id) {
  MenuPage* page = GUIMenu_FindPage(GUIMenu_GetFocusedPageId());
  MenuElement* e = page ? MenuPage_FindWidget(page, id) : nullptr;
  // The type is tested before the cast to MenuWidget.
  if (!e || e->typeId != 2003) return false;
  const uint32_t state = static_cast<MenuWidget*>(e)->state;
  return state == 32 || state == 1024;
}

void AudioPreview_Play(int32_t* slot, uint32_t soundId) {
  SoundDef* def = SoundDef_Find(soundId);
  if (!def) return;
  if (*slot >= 0 && Sound_IsVoicePlaying(*slot)) return;
  // A voice that has finished can still hold the slot, so it is let go before the slot is handed
  // to Sound_Play.
  AuStopSlot(slot);
  Sound_Play(def, slot, nullptr, 1.0f, 999);
}

void AudioOptions_Register() {
  // Same order as kAudioNames, since name and function are paired by index.
  const ConsoleNoArgFn fns[] = {&AuCmdOnInit, &AuCmdOnUpdate, &AuCmdOnDeInit, &AuCmdOnBack,
                                &AuCmdOnBack2D, &AuCmdSetToDefaults, &AuCmdIsSliderFocused};
  for (uint32_t i = 0; i < 7; ++i)
    Console_RegisterNewCommand(kAudioNames[i], ConsoleCommand_InitNoArg(new ConsoleCommand, kAudioNames[i], fns[i]));
}

// The variables point into g_audio.working (0 music, 1 SFX, 2 speech, 3 voice). AudioOptions_Reset
// assigns in place, so the pointers stay good.
void AudioOptions_RegisterVariables() {
  const int order[4] = {0, 1, 2, 3};
  for (int i : order)
    Console_RegisterVariable(kAudioVariables[i], kConsoleVarFloat, ConsoleVarDesc_Float(&g_audio.working[i], 0.0f, 1.0f));
}

void AudioOptions_UnregisterConsole() {
  for (const char16_t* name : kAudioNames)
    if (ConsoleCommand* c = Console_FindCommand(name)) Console_UnregisterCommand(c);
  for (const char16_t* name : kAudioVariables) Console_UnregisterVariable(name);
}
