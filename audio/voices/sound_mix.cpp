/*
 * Turns category settings and a stack of snapshots into one effective volume per category.
 * Activating or ending a snapshot rearranges the stack; when that changes the id on top, the
 * categories get new settings, either at once or as a fade. Such changes mark the shared mixer
 * dirty, and SoundMix_Update first ends expired snapshots, then steps fades and recomputes volumes
 * if the mark is set. The stack and the mute flags live outside the mixer object, so queries on
 * them still answer without one. Sound_InitMixer has to run before categories or snapshots can be
 * built.
 */
#include "audio/voices/sound_mix.h"

#include <cstring>
#include <new>

#include "app/command_line.h"
#include "app/console.h"
#include "app/console_registry.h"
#include "audio/core/sound_system.h"
#include "audio/device/audio_device.h"
#include "foundation/containers/avl_map.h"
#include "foundation/text/name_hash.h"
#include "foundation/text/text_util.h"
#include "foundation/time/clock.h"

namespace {

constexpr uint32_t kMasterCategory = 0;  // a category id never used: none

// Id 0 marks an empty entry; expiry 0 means no time limit. Filled entries stay contiguous from
// index 0.
struct StackEntry {
  uint32_t id = 0;
  float expiry = 0.0f;
};

// The two maps own their objects, and shutdown deletes them through the maps. The list holds the
// same category pointers in order of construction, so growing it moves no category and their
// addresses stay valid until shutdown.
struct Mixer {
  AvlMap categories;
  AvlMap snapshots;
  SoundCategory** list = nullptr;
  uint32_t count = 0, capacity = 0;
  float masterVolume = 1.0f;
  uint32_t soloedCount = 0;
  // Number of the current recompute pass; a category stamped with it has already been computed in
  // this pass.
  uint32_t generation = 0;
  // Starts set, so the first update computes volumes without waiting for a change.
  bool dirty = true;
  bool recomputed = false;
  uint32_t defaultCategories[4] = {};
};

Mixer* g_mixer = nullptr;
StackEntry g_stack[kSoundMixStackEntries];
uint32_t g_top = 0;
bool g_masterMuted = false;
// False while the mute was asked for by -mute or the console, so that regaining the focus does not
// lift it.
bool g_unmuteOnActivate = true;
const float kNeutralDucking[6] = {0.0f, 1.0f, 0.0f, 1.0f, 500.0f, 1.0f};
// Equal to the neutral set until SoundMixer_SetLoadedDucking replaces it; before that, a
// snapshot's ducking flag makes no difference to the parameters.
float g_loadedDucking[6] = {0.0f, 1.0f, 0.0f, 1.0f, 500.0f, 1.0f};
ConsoleCommand* g_muteCommand = nullptr;

void MarkDirty() {
  if (g_mixer) g_mixer->dirty = true;
}

float GameTime() { return FrameClock_Get().gameTotal; }

void DestroyCategory(uint32_t, void** value, void*) { delete static_cast<SoundCategory*>(*value); }
void DestroySnapshot(uint32_t, void** value, void*) {
  SoundMix* m = static_cast<SoundMix*>(*value);
  delete[] m->settings;
  delete m;
}

// The result 0 covers both an empty stack and a single filled entry, so g_stack[g_top] can be read
// in either case.
uint32_t HighestFilled() {
  uint32_t top = 0;
  for (uint32_t i = 0; i < kSoundMixStackEntries; ++i)
    if (g_stack[i].id) top = i;
  return top;
}

bool MuteCommand(bool help) {
  if (help) {
    Console_Print(u"Mute: mutes / unmutes all sound and music, independently of game options settings");
    return true;
  }
  SoundMixer_ToggleMute();
  Console_PrintfNarrow("Mute %s", g_masterMuted ? "on" : "off");
  return true;
}

// The volume is stored as a raw 32-bit word, so its bits are copied into the float. A numeric cast
// would convert the integer instead: 0x3F000000 has to become 0.5, not 1056964608.
SoundCategorySetting SettingOf(const SoundCategorySettings& s, uint32_t id) {
  SoundCategorySetting t;
  std::memcpy(&t.volume, &s.words[0], sizeof t.volume);
  t.mute = s.flags[1];
  t.solo = s.flags[2];
  t.ignoresPause = s.flags[3];
  t.reverbSend = s.reverbSend;
  t.allowsMuffling = s.flags[4];
  t.allowsDoppler = s.flags[5];
  t.allowsObstruction = s.flags[6];
  t.environmentSend = s.environmentSend;
  t.categoryId = id;
  return t;
}

// Same mapping for a snapshot's entry, with the flags at the same indices; the category id comes
// from the entry, not from the caller. The two overloads have to stay in step.
SoundCategorySetting SettingOf(const SoundMixEntry& e) {
  SoundCategorySetting t;
  std::memcpy(&t.volume, &e.word1, sizeof t.volume);
  t.mute = e.flags[1];
  t.solo = e.flags[2];
  t.ignoresPause = e.flags[3];
  t.reverbSend = e.value5;
  t.allowsMuffling = e.flags[4];
  t.allowsDoppler = e.flags[5];
  t.allowsObstruction = e.flags[6];
  t.environmentSend = e.value6;
  t.categoryId = e.categoryWord;
  return t;
}

// Multiplies the category's own volume, mute level and solo factor with its parent's result, which
// is computed first. The generation stamp makes a repeated call in the same pass return at once.
// The floor argument is the lowest soloLevel in the list, where 0 is fully soloed and 1 not
// soloed.
void ComputeEffective(SoundCategory* c, float floor, uint32_t generation) {
  if (c->generation == generation) return;
  c->generation = generation;
  if (c->muted) {
    c->effective = 0.0f;
    return;
  }
  float e = c->volume;
  if (SoundCategory* p = c->parent) {
    ComputeEffective(p, floor, generation);
    e *= p->effective;
  }
  // Without a solo, level and floor are 1 and the factor is 1 - 1 + 1 = 1. With one category fully
  // soloed the floor is 0: that one gets 1 - 0 + 0 = 1, an unsoloed one 1 - 1 + 0 = 0. Halfway
  // through the solo's fade the floor is 0.5 and the unsoloed ones stand at 0.5.
  c->effective = (1.0f - c->soloLevel + floor) * (c->muteLevel * e);
}

}  // namespace

// ---- life cycle -------------------------------------------------------------------

void Sound_InitMixer() {
  if (g_mixer) return;
  g_mixer = new (std::nothrow) Mixer;
  if (!g_mixer) return;
  // No snapshots are loaded yet, so this just puts the default id in entry 0.
  SoundMix_ResetStack();
  if (CmdLine_HasOption("-mute", nullptr, nullptr)) {
    g_masterMuted = true;
    g_unmuteOnActivate = false;
    MarkDirty();
  }
  if (!g_muteCommand) {
    ConsoleCommand* c = ConsoleCommand_InitNoArg(new ConsoleCommand, u"Mute", &MuteCommand);
    // The pointer is kept for an accepted registration alone, because shutdown unregisters
    // whatever it points to.
    if (!Console_IsRejected(Console_RegisterCommand(u"Mute", c))) {
      g_muteCommand = c;
    } else {
      delete c;
    }
  }
}

void Sound_ShutdownMixer() {
  if (!g_mixer) return;
  AvlMap_ForEachAll(&g_mixer->snapshots, &DestroySnapshot);
  AvlMap_Destroy(&g_mixer->snapshots);
  AvlMap_ForEachAll(&g_mixer->categories, &DestroyCategory);
  AvlMap_Destroy(&g_mixer->categories);
  delete[] g_mixer->list;
  delete g_mixer;
  // Has to be null before the reset below: SoundMix_ResetStack looks up the default snapshot, and
  // without a mixer that lookup ends at once instead of walking destroyed maps.
  g_mixer = nullptr;
  SoundMix_ResetStack();
  if (g_muteCommand) {
    Console_UnregisterCommand(g_muteCommand);
    g_muteCommand = nullptr;
  }
  g_masterMuted = false;
  g_unmuteOnActivate = true;
  std::memcpy(g_loadedDucking, kNeutralDucking, sizeof g_loadedDucking);
}

bool SoundMixer_Exists() { return g_mixer != nullptr; }

// ---- categories -------------------------------------------------------------------

SoundCategory* SoundCategory_Construct(const char* name, uint32_t id) {
  if (!g_mixer) return nullptr;
  // A given name overrides the id argument. An id already in use gives null rather than the
  // existing category.
  if (name) id = NameHash_Compute(name);
  if (SoundCategory_Find(id)) return nullptr;
  // Room in the list is made before the category enters the map, so nothing can fail after the
  // insert. The capacity goes 0, 16, 32, 64.
  if (g_mixer->count == g_mixer->capacity) {
    const uint32_t capacity = g_mixer->capacity ? g_mixer->capacity * 2 : 16;
    SoundCategory** list = new (std::nothrow) SoundCategory*[capacity];
    if (!list) return nullptr;
    // With no entries the old list is null, and memcpy may not be given a null source even for
    // zero bytes.
    if (g_mixer->count) std::memcpy(list, g_mixer->list, g_mixer->count * sizeof *list);
    delete[] g_mixer->list;
    g_mixer->list = list;
    g_mixer->capacity = capacity;
  }
  SoundCategory* c = new (std::nothrow) SoundCategory;
  if (!c) return nullptr;
  c->id = id;
  c->code = name && String_StartsWith(name, "code_", true);
  if (!AvlMap_Insert(&g_mixer->categories, id, c)) {
    delete c;
    return nullptr;
  }
  g_mixer->list[g_mixer->count++] = c;
  MarkDirty();
  return c;
}

uint32_t SoundCategory_Count() { return g_mixer ? g_mixer->count : 0; }
SoundCategory* SoundCategory_At(uint32_t index) {
  return g_mixer && index < g_mixer->count ? g_mixer->list[index] : nullptr;
}

SoundCategory* SoundCategory_Find(uint32_t id) {
  if (!g_mixer) return nullptr;
  void** slot = AvlMap_Find(&g_mixer->categories, id);
  return slot ? static_cast<SoundCategory*>(*slot) : nullptr;
}

// One category on the way up to the root is enough; null gives false.
bool SoundCategory_IgnoresPause(const SoundCategory* c) {
  for (; c; c = c->parent)
    if (c->ignoresPause) return true;
  return false;
}

// The allow flags work the other way round: a single refusal on the way to the root wins, and null
// counts as allowed.
bool SoundCategory_AllowsMuffling(const SoundCategory* c) {
  for (; c; c = c->parent)
    if (!c->allowsMuffling) return false;
  return true;
}

bool SoundCategory_AllowsObstruction(const SoundCategory* c) {
  for (; c; c = c->parent)
    if (!c->allowsObstruction) return false;
  return true;
}

bool SoundCategory_AllowsDoppler(const SoundCategory* c) {
  for (; c; c = c->parent)
    if (!c->allowsDoppler) return false;
  return true;
}

// Product over the category and its ancestors: 0.5 under a parent of 0.8 gives 0.4. Null gives 0,
// so a sound without a category sends nothing.
float SoundCategory_EnvironmentSend(const SoundCategory* c) {
  if (!c) return 0.0f;
  float f = 1.0f;
  for (; c; c = c->parent) f *= c->environmentSend;
  return f;
}

float SoundCategory_ReverbSend(const SoundCategory* c) {
  if (!c) return 0.0f;
  float f = 1.0f;
  for (; c; c = c->parent) f *= c->reverbSend;
  return f;
}

// For a category this is the result of the last recompute, so a change of volume or mute shows
// after the next pass. Without a category the master values are read directly and show at once.
float SoundCategory_Level(const SoundCategory* c) {
  if (c) return c->effective;
  if (g_masterMuted) return 0.0f;
  return g_mixer ? g_mixer->masterVolume : 1.0f;
}

// The pause, muffling, Doppler and obstruction flags switch at once even when a fade is given. For
// the rest, a fade records the targets and takes the present values as starting points, so a fade
// begun during another goes on from where the values stand; SoundCategory_StepFade then moves
// them.
void SoundCategory_ApplySetting(SoundCategory* c, const SoundCategorySetting& t, float fade) {
  c->ignoresPause = t.ignoresPause;
  c->allowsMuffling = t.allowsMuffling;
  c->allowsDoppler = t.allowsDoppler;
  c->allowsObstruction = t.allowsObstruction;
  c->fadeTime = fade;
  if (fade != 0.0f) {
    c->soloTarget = t.solo;
    c->muteTarget = t.mute;
    c->volumeFrom = c->volume;
    c->volumeTo = t.volume;
    c->environmentFrom = c->environmentSend;
    c->environmentTo = t.environmentSend;
    c->reverbFrom = c->reverbSend;
    c->reverbTo = t.reverbSend;
    c->progress = 0.0f;
    MarkDirty();
    return;
  }
  // Compared before writing, so that applying the same solo state twice counts once.
  if (t.solo != c->soloed && g_mixer) {
    c->soloed = t.solo;
    if (t.solo) {
      g_mixer->soloedCount++;
    } else if (g_mixer->soloedCount) {
      g_mixer->soloedCount--;
    }
  }
  c->soloTarget = t.solo;
  // Solo and mute levels run downwards: 0 is fully soloed or muted, 1 is neither.
  c->soloLevel = t.solo ? 0.0f : 1.0f;
  c->muted = c->muteTarget = t.mute;
  c->muteLevel = t.mute ? 0.0f : 1.0f;
  c->volume = c->volumeFrom = c->volumeTo = t.volume;
  c->environmentSend = c->environmentFrom = c->environmentTo = t.environmentSend;
  c->reverbSend = c->reverbFrom = c->reverbTo = t.reverbSend;
  c->progress = 1.0f;
  MarkDirty();
}

// Moves one category's fade on by the frame's time. With a fadeTime of 2 and a frame of 0.5 the
// step is 0.25, so a full fade arrives after four frames. The solo and mute levels use the same
// step but run apart from progress, which drives volume and sends.
void SoundCategory_StepFade(SoundCategory* c) {
  if (c->fadeTime == 0.0f) return;
  const float dt = FrameClock_Get().frameDelta;
  const float s = dt > 0.0f ? dt / c->fadeTime : 0.0f;
  bool moved = false;
  if (c->soloTarget) {
    if (c->soloLevel > 0.0f) {
      c->soloLevel -= s;
      moved = true;
      if (c->soloLevel <= 0.0f) {
        c->soloLevel = 0.0f;
        if (!c->soloed && g_mixer) g_mixer->soloedCount++;
        c->soloed = true;
      }
    }
  } else if (c->soloLevel < 1.0f) {
    c->soloLevel = c->soloLevel + s > 1.0f ? 1.0f : c->soloLevel + s;
    moved = true;
    // The category stops counting as soloed as soon as its level leaves 0, while above it starts
    // counting when the level reaches 0.
    if (c->soloed && c->soloLevel > 0.0f) {
      c->soloed = false;
      if (g_mixer && g_mixer->soloedCount) g_mixer->soloedCount--;
    }
  }
  if (c->muteTarget) {
    if (c->muteLevel > 0.0f) {
      c->muteLevel -= s;
      moved = true;
      if (c->muteLevel <= 0.0f) {
        c->muteLevel = 0.0f;
        c->muted = true;
      }
    }
  } else if (c->muteLevel < 1.0f) {
    c->muteLevel = c->muteLevel + s > 1.0f ? 1.0f : c->muteLevel + s;
    moved = true;
    // Cleared as soon as the level leaves 0, whereas setting it waits for 0. ComputeEffective
    // silences a muted category outright, so other timing would cut the audible part off either
    // fade.
    if (c->muteLevel > 0.0f) c->muted = false;
  }
  if (c->progress < 1.0f) {
    c->progress = c->progress + s > 1.0f ? 1.0f : c->progress + s;
    const float p = c->progress;
    c->volume = c->volumeFrom + (c->volumeTo - c->volumeFrom) * p;
    c->environmentSend = c->environmentFrom + (c->environmentTo - c->environmentFrom) * p;
    c->reverbSend = c->reverbFrom + (c->reverbTo - c->reverbFrom) * p;
    // Keeps the next frame's pass running; without the mark SoundCategory_RecomputeAll would
    // return early and the fade would stall.
    MarkDirty();
    return;
  }
  if (moved) {
    MarkDirty();
  } else {
    // Nothing moved in this step, so the fade is over and later passes skip the category.
    c->fadeTime = 0.0f;
  }
}

// Works in two loops, because a category's solo factor depends on the lowest solo level of the
// whole list: fades are stepped and the floor found first, volumes computed after.
void SoundCategory_RecomputeAll() {
  if (!g_mixer) return;
  Mixer& m = *g_mixer;
  m.recomputed = false;
  if (!m.dirty) return;
  // Cleared before the loop, since a running fade sets it again from SoundCategory_StepFade.
  m.dirty = false;
  float floor = 1.0f;
  for (uint32_t i = 0; i < m.count; ++i) {
    SoundCategory_StepFade(m.list[i]);
    if (m.list[i]->soloLevel < floor) floor = m.list[i]->soloLevel;
  }
  m.generation++;
  for (uint32_t i = 0; i < m.count; ++i) {
    SoundCategory* c = m.list[i];
    if (c->generation != m.generation) ComputeEffective(c, floor, m.generation);
    c->effective = g_masterMuted ? 0.0f : m.masterVolume * c->effective;
  }
  m.recomputed = true;
}

bool SoundCategory_SetVolume(uint32_t id, float volume) {
  SoundCategory* c = SoundCategory_Find(id);
  if (!c) return false;
  // Start, target and progress are set along with the volume, or a running fade would overwrite it
  // in the next step.
  c->volume = c->volumeFrom = c->volumeTo = volume;
  c->progress = 1.0f;
  MarkDirty();
  return true;
}

bool SoundCategory_SetFrontEndPreview(uint32_t id, bool on) {
  SoundCategory* c = SoundCategory_Find(id);
  if (!c) return false;
  c->frontEndPreview = on;
  MarkDirty();
  return true;
}

// ---- snapshots --------------------------------------------------------------------

SoundMix* SoundMix_Construct(uint32_t id) {
  if (!g_mixer) return nullptr;
  SoundMix* s = new (std::nothrow) SoundMix;
  if (!s) return nullptr;
  s->id = id;
  // SoundMixer_LoadRecord later replaces this with the record's priority.
  s->priority = id == kSoundMixDefault ? 0 : 1;
  if (!AvlMap_Insert(&g_mixer->snapshots, id, s)) {
    delete s;
    return nullptr;
  }
  return s;
}

SoundMix* SoundMix_Find(uint32_t id) {
  if (!g_mixer) return nullptr;
  void** slot = AvlMap_Find(&g_mixer->snapshots, id);
  return slot ? static_cast<SoundMix*>(*slot) : nullptr;
}

bool SoundMix_IsActive(uint32_t id) {
  if (!SoundMix_Find(id)) return false;
  for (const StackEntry& e : g_stack)
    if (e.id == id) return true;
  return false;
}

// Searches upwards for a place, then inserts or replaces, and applies the snapshot if it became
// the new top. It goes below the first entry of higher priority, so among equals the newer lies
// above. With untimed priorities 0, 1, 3 on the stack, a new 1 goes to index 2 and the 3 moves to
// index 3.
bool SoundMix_Activate(uint32_t id, float fade) {
  if (!g_mixer || id == kSoundMixDefault) return false;
  SoundMix* s = SoundMix_Find(id);
  if (!s) return false;
  const uint32_t oldTop = g_stack[g_top].id;
  // In a full stack an insertion would push out the last entry, so the one way in is to replace a
  // timed entry.
  const bool full = g_stack[kSoundMixStackEntries - 1].id != 0;
  int32_t place = -1;
  bool replace = false;
  for (uint32_t i = 0; i < kSoundMixStackEntries; ++i) {
    const StackEntry& e = g_stack[i];
    if (!e.id) {
      place = int32_t(i);
      break;
    }
    const SoundMix* at = SoundMix_Find(e.id);
    if (!at) continue;
    if (at->priority > s->priority && !full) {
      place = int32_t(i);
      break;
    }
    // Two timed snapshots do not pile up: the new one takes over the first timed entry the search
    // reaches.
    if (at->duration > 0.0f && s->duration > 0.0f) {
      place = int32_t(i);
      replace = true;
      break;
    }
  }
  if (place < 0) return false;
  // Runs from the end down, so that each entry is copied before it is overwritten.
  if (!replace)
    for (int32_t i = int32_t(kSoundMixStackEntries) - 1; i > place; --i) g_stack[i] = g_stack[i - 1];
  StackEntry& e = g_stack[place];
  e.id = id;
  e.expiry = s->duration;
  // The duration counts from the end of the snapshot's own fade-in: 5 seconds with a fadeIn of 1,
  // activated at 100, expire at 106.
  if (s->duration > 0.0f) e.expiry = GameTime() + s->duration + (s->fadeIn > 0.0f ? s->fadeIn : 0.0f);
  g_top = HighestFilled();
  if (Sound_Trace()) Console_PrintfNarrow("Sound.Trace: mix snapshot 0x%08X in entry %d", id, place);
  // Either the new entry lies below the top or the top's own id was activated again; the settings
  // in force stay as they are.
  if (g_stack[g_top].id == oldTop) return true;
  if (fade < 0.0f) fade = s->fadeIn;
  if (!SoundMix_ApplyCategories(id, fade)) return false;
  SoundMix_ApplyDuckingAndEnvironment(id, fade);
  return true;
}

// Removes the lowest entry with this id that has no time limit or whose time is up. A timed entry
// still running is left in place and the call returns false. A negative fade selects the old top's
// fadeOut.
bool SoundMix_Deactivate(uint32_t id, float fade) {
  if (!g_mixer || id == kSoundMixDefault || !SoundMix_Find(id)) return false;
  const uint32_t oldTop = g_stack[g_top].id;
  const float now = GameTime();
  int32_t found = -1;
  for (uint32_t i = 0; i < kSoundMixStackEntries; ++i) {
    const StackEntry& e = g_stack[i];
    if (e.id == id && (e.expiry <= 0.0f || now >= e.expiry)) {
      found = int32_t(i);
      break;
    }
  }
  if (found < 0) return false;
  for (uint32_t i = uint32_t(found); i + 1 < kSoundMixStackEntries; ++i) g_stack[i] = g_stack[i + 1];
  g_stack[kSoundMixStackEntries - 1] = StackEntry();
  g_top = HighestFilled();
  if (Sound_Trace()) Console_PrintfNarrow("Sound.Trace: mix snapshot 0x%08X left entry %d", id, found);
  if (g_stack[g_top].id == oldTop) return true;
  if (fade < 0.0f) {
    const SoundMix* was = SoundMix_Find(oldTop);
    fade = was ? was->fadeOut : 1.0f;
  }
  // A snapshot may name just some categories, so those of the removed one have to be taken back
  // from the entries left. Going from bottom to top lets the highest entry that names a category
  // win.
  for (uint32_t i = 0; i <= g_top; ++i)
    if (g_stack[i].id) SoundMix_ApplyCategories(g_stack[i].id, fade);
  SoundMix_ApplyDuckingAndEnvironment(g_stack[g_top].id, fade);
  return true;
}

bool SoundMix_ApplyCategories(uint32_t id, float fade) {
  const SoundMix* s = SoundMix_Find(id);
  if (!s) return false;
  for (uint32_t i = 0; i < s->settingCount; ++i) {
    const SoundCategorySetting& t = s->settings[i];
    SoundCategory* c = SoundCategory_Find(t.categoryId);
    if (c && !c->code) SoundCategory_ApplySetting(c, t, fade);
  }
  return true;
}

void SoundMix_ApplyDuckingAndEnvironment(uint32_t id, float fade) {
  const SoundMix* s = SoundMix_Find(id);
  if (!s) return;
  Sound_SetDuckingParams(s->ducking ? g_loadedDucking : kNeutralDucking, fade);
  AudioDeviceState* d = AudioDevice_State();
  // Alternates between environment buses 0 and 1. The new chain goes on the bus that was not
  // active, so the previous one keeps its chain while the fade runs.
  d->activeEnvironment ^= 1u;
  if (d->engine)
    AudioDevice_ApplyEffectChain(s->environmentChain, d->bus[kEnvironmentBus0 + d->activeEnvironment],
                                 d->busChannels);
  d->environmentFadeDuration = d->environmentFadeRemaining = fade;
}

// Without a mixer or a loaded default snapshot, this changes the stack and its top index and
// nothing else.
void SoundMix_ResetStack() {
  for (StackEntry& e : g_stack) e = StackEntry();
  g_stack[0].id = kSoundMixDefault;
  g_top = 0;
  SoundMix_ApplyCategories(kSoundMixDefault, 0.0f);
  SoundMix_ApplyDuckingAndEnvironment(kSoundMixDefault, 0.0f);
}

void SoundMix_Update() {
  if (!g_mixer) return;
  const float now = GameTime();
  for (uint32_t i = 1; i < kSoundMixStackEntries; ++i) {
    const StackEntry e = g_stack[i];
    if (e.id && e.expiry > 0.0f && now >= e.expiry) SoundMix_Deactivate(e.id, -1.0f);
  }
  // Comes after the expiries, so a fade they start takes its first step in this frame.
  SoundCategory_RecomputeAll();
}

uint32_t SoundMix_StackEntry(uint32_t index) { return index < kSoundMixStackEntries ? g_stack[index].id : 0; }
float SoundMix_StackExpiry(uint32_t index) { return index < kSoundMixStackEntries ? g_stack[index].expiry : 0.0f; }
uint32_t SoundMix_StackTop() { return g_top; }
bool SoundMix_TopDucks() {
  const SoundMix* s = SoundMix_Find(g_stack[g_top].id);
  return s && s->ducking;
}

// ---- loading -----------------------------------------------------------------------

bool SoundMixer_LoadRecord(const SoundMixerRecord& r) {
  if (!g_mixer || g_mixer->count != 0) return false;
  float master = 1.0f;
  std::memcpy(&master, &r.word, sizeof master);
  g_mixer->masterVolume = master;
  for (uint32_t i = 0; i < r.categoryCount; ++i) {
    const SoundCategoryRecord& cr = r.categories[i];
    SoundCategory* c = SoundCategory_Construct(nullptr, cr.nameHash);
    if (!c) continue;
    c->code = cr.codeControlled;
    // The lookup finds the categories built so far, so a parent has to come earlier in the record;
    // an unknown parent leaves the category at the root.
    c->parent = cr.parentHash ? SoundCategory_Find(cr.parentHash) : nullptr;
    // The category is already in the map, so its own hash would find itself, and walks up the tree
    // that end at a null parent might not end.
    if (c->parent == c) c->parent = nullptr;
    SoundCategory_ApplySetting(c, SettingOf(cr.settings, cr.nameHash), 0.0f);
  }
  for (uint32_t i = 0; i < r.snapshotCount; ++i) {
    const SoundMixSnapshot& sr = r.snapshots[i];
    SoundMix* s = SoundMix_Construct(sr.nameHash);
    if (!s) continue;
    if (sr.entryCount) {
      s->settings = new (std::nothrow) SoundCategorySetting[sr.entryCount];
      // If the allocation fails the count stays 0, and the snapshot exists but changes no
      // category.
      if (s->settings) {
        s->settingCount = sr.entryCount;
        for (uint32_t e = 0; e < sr.entryCount; ++e) s->settings[e] = SettingOf(sr.entries[e]);
      }
    }
    s->priority = sr.priority;
    s->fadeIn = sr.fadeIn;
    s->fadeOut = sr.fadeOut;
    s->duration = sr.duration;
    s->environmentChain = sr.environmentChain;
    s->ducking = sr.ducking;
  }
  std::memcpy(g_mixer->defaultCategories, r.globalWords, sizeof g_mixer->defaultCategories);
  if (Sound_Trace())
    Console_PrintfNarrow("Sound.Trace: mixer of %u categories and %u snapshots", g_mixer->count, r.snapshotCount);
  // Has to follow both loops, as it needs the snapshot and the categories they build.
  SoundMix_ApplyCategories(kSoundMixDefault, 0.0f);
  MarkDirty();
  return true;
}

// ---- master -----------------------------------------------------------------------

float SoundMixer_MasterVolume() { return g_mixer ? g_mixer->masterVolume : 1.0f; }
void SoundMixer_SetMasterVolume(float volume) {
  if (!g_mixer) return;
  g_mixer->masterVolume = volume;
  MarkDirty();
}
bool SoundMixer_MasterMuted() { return g_masterMuted; }

void SoundMixer_ToggleMute() {
  g_masterMuted = !g_masterMuted;
  // After the command mutes, losing and regaining the focus leaves the sound muted; after it
  // unmutes, the focus rules the mute again.
  g_unmuteOnActivate = !g_masterMuted;
  MarkDirty();
}

void SoundMixer_SetFocusMuted(bool muted) {
  if (muted) {
    g_masterMuted = true;
  } else if (g_unmuteOnActivate) {
    g_masterMuted = false;
  }
  MarkDirty();
}

bool SoundMixer_Recomputed() { return g_mixer && g_mixer->recomputed; }
uint32_t SoundMixer_DefaultCategory(uint32_t which) {
  return g_mixer && which < 4 ? g_mixer->defaultCategories[which] : kMasterCategory;
}
// Copies six floats. They reach the sound system the next time a snapshot with ducking is applied,
// not at this call.
void SoundMixer_SetLoadedDucking(const float values[6]) { std::memcpy(g_loadedDucking, values, sizeof g_loadedDucking); }
