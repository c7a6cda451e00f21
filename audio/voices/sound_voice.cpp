/*
 * Runs a fixed table of voices, from the decision to play a definition to the return of its slot.
 * Sound_Play tests chance, range, retrigger time and group limit, takes a slot and starts the
 * voice, which is counted in its group and given nodes from the shared pool. Sound_UpdateVoices
 * then walks the live voices, advances fades, intros and nodes, and retires those that have ended.
 * The started flag ties a voice to its group count, so code that clears the flag also removes the
 * count. Sound_InitVoices has to succeed before a voice can be taken.
 */
#include "audio/voices/sound_voice.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "app/console.h"
#include "audio/core/sound_system.h"
#include "audio/device/audio_device.h"
#include "audio/voices/sound_mix.h"
#include "audio/voices/sound_node.h"
#include "foundation/time/clock.h"
#include "resources/services/audio_service.h"

namespace {

// Sits in one of two lists through next: a bucket chain while its group has started voices, the
// free list otherwise.
struct SoundGroupCounter {
  uint32_t key = 0;
  uint32_t count = 0;
  SoundGroupCounter* next = nullptr;
};

struct SoundVoiceTable {
  SoundVoice* voices = nullptr;
  // A permutation of all slot indices: the first used entries are live voices, the rest are free.
  // Taking and releasing move that border and never lose an index.
  int32_t ids[kSoundVoiceCount] = {};
  int32_t used = 0;
  SoundGroupCounter* groupPool = nullptr;  // 64 counters
  SoundGroupCounter* groupFree = nullptr;
  SoundGroupCounter* buckets[32] = {};
  // True during Sound_ForEachVoice. Releases are then just marked, because moving entries of ids
  // would upset the walk.
  bool walking = false;
  bool releasePending = false;
  bool volumesChanged = false;
  SoundHeardHook hook = nullptr;
  bool reportRefused = false;
};
SoundVoiceTable g_voiceTable;

SoundVoice* VoiceAt(int32_t index) {
  if (!g_voiceTable.voices || index < 0 || index >= kSoundVoiceCount) return nullptr;
  return &g_voiceTable.voices[index];
}


bool VoicePositionFinite(const Vec3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

void ReportHeard(uint32_t owner, const Vec3* position, const SoundDef* def) {
  if (!g_voiceTable.hook || owner == kSoundOwnerNone) return;
  const Vec3 at = position ? *position : Vec3{0, 0, 0};
  g_voiceTable.hook(owner, at, def->stimulusKind, def->maxDistance3D);
}

// Nulling the slots lets SoundVoice_Reset run after SoundVoice_Finish without releasing a node
// twice.
void FreeVoiceTopNodes(SoundVoice* v) {
  for (SoundNode*& n : v->top) {
    if (!n) continue;
    SoundNode_Release(n);
    n = nullptr;
  }
}

void DropCarriedSnapshot(SoundVoice* v) {
  if (v->carriedSnapshot) SoundMix_Deactivate(v->carriedSnapshot, -1.0f);
  v->carriedSnapshot = 0;
}

// With used at 2 this hands out ids[2] and leaves used at 3; a full table gives -1.
int32_t AllocVoiceId() {
  if (g_voiceTable.used >= kSoundVoiceCount) return -1;
  return g_voiceTable.ids[g_voiceTable.used++];
}

}  // namespace

void Sound_SetHeardHook(SoundHeardHook hook) { g_voiceTable.hook = hook; }
void Sound_SetHeardHookReportsRefused(bool on) { g_voiceTable.reportRefused = on; }

void Sound_InitVoices() {
  if (g_voiceTable.voices) return;
  g_voiceTable.voices = new (std::nothrow) SoundVoice[kSoundVoiceCount];
  g_voiceTable.groupPool = new (std::nothrow) SoundGroupCounter[64];
  // Both arrays exist or neither does, so a non-null voices pointer is enough for the other
  // functions to test.
  if (!g_voiceTable.voices || !g_voiceTable.groupPool) {
    delete[] g_voiceTable.voices;
    delete[] g_voiceTable.groupPool;
    g_voiceTable.voices = nullptr;
    g_voiceTable.groupPool = nullptr;
    return;
  }
  for (int32_t i = 0; i < kSoundVoiceCount; ++i) g_voiceTable.ids[i] = i;
  g_voiceTable.used = 0;
  g_voiceTable.groupFree = nullptr;
  for (int i = 63; i >= 0; --i) {
    g_voiceTable.groupPool[i].next = g_voiceTable.groupFree;
    g_voiceTable.groupFree = &g_voiceTable.groupPool[i];
  }
  for (SoundGroupCounter*& b : g_voiceTable.buckets) b = nullptr;
  g_voiceTable.walking = g_voiceTable.releasePending = false;
  SoundNodePool_Init();
}

void Sound_ResetVoices() {
  if (!g_voiceTable.voices) return;
  Sound_ForEachVoice(&Sound_StopDetachedVoice);
  // The first pass stops voices that release themselves; this one takes those still held through a
  // handle. The holders' own handle variables are not written.
  if (g_voiceTable.used > 0) Sound_ForEachVoice(&Sound_StopAnyVoice);
}

void Sound_ShutdownVoices() {
  if (!g_voiceTable.voices) return;
  Sound_ResetVoices();
  // Runs while the table and the node pool still exist, since a reset may stop a linked voice and
  // put nodes back.
  for (int32_t i = 0; i < kSoundVoiceCount; ++i) SoundVoice_Reset(&g_voiceTable.voices[i]);
  delete[] g_voiceTable.voices;
  delete[] g_voiceTable.groupPool;
  g_voiceTable.voices = nullptr;
  g_voiceTable.groupPool = g_voiceTable.groupFree = nullptr;
  for (SoundGroupCounter*& b : g_voiceTable.buckets) b = nullptr;
  g_voiceTable.used = 0;
  SoundNodePool_Shutdown();
  SoundDefTable_Clear();
}

bool Sound_VoicesReady() { return g_voiceTable.voices != nullptr; }
SoundVoice* Sound_Voice(int32_t index) { return VoiceAt(index); }
int32_t Sound_UsedVoiceCount() { return g_voiceTable.used; }

// Compares squared lengths: for a distance of 10 the limit is 100, and a point exactly 10 away is
// outside. Without a valid listener every point counts as out of range.
bool Sound_IsListenerWithin(const Vec3& position, float distance) {
  if (!Sound_IsListenerValid(0)) return false;
  return Vec3_DistanceSq(Sound_ListenerPosition(), position) < distance * distance;
}

// ---- groups ----------------------------------------------------------------------

uint32_t Sound_GetGroupVoiceCount(uint32_t key) {
  if (!g_voiceTable.voices) return 0;
  // Keys 5 and 37 both land in bucket 5, so the full key is compared along the chain.
  for (SoundGroupCounter* c = g_voiceTable.buckets[key & 31]; c; c = c->next)
    if (c->key == key) return c->count;
  return 0;
}

void SoundGroup_Add(uint32_t key) {
  if (!g_voiceTable.voices) return;
  for (SoundGroupCounter* c = g_voiceTable.buckets[key & 31]; c; c = c->next) {
    if (c->key != key) continue;
    ++c->count;
    return;
  }
  SoundGroupCounter* c = g_voiceTable.groupFree;
  // With all 64 counters taken, a new key goes uncounted and Sound_GetGroupVoiceCount returns 0
  // for it.
  if (!c) return;
  g_voiceTable.groupFree = c->next;
  c->key = key;
  c->count = 1;
  c->next = g_voiceTable.buckets[key & 31];
  g_voiceTable.buckets[key & 31] = c;
}

void SoundGroup_Remove(uint32_t key) {
  if (!g_voiceTable.voices) return;
  // Walking by the address of the link lets the same unlink step serve the head of a bucket and
  // the middle of a chain.
  for (SoundGroupCounter** at = &g_voiceTable.buckets[key & 31]; *at; at = &(*at)->next) {
    SoundGroupCounter* c = *at;
    if (c->key != key) continue;
    if (c->count > 1) {
      --c->count;
      return;
    }
    *at = c->next;
    c->next = g_voiceTable.groupFree;
    g_voiceTable.groupFree = c;
    return;
  }
}

namespace {
// An index of -1, when the group had no match, does nothing. The count is removed before the reset
// because the reset clears groupKey. A voice held by a handle is silenced but keeps its slot until
// the holder lets go.
void StealVoiceAt(int32_t index) {
  SoundVoice* v = VoiceAt(index);
  if (!v) return;
  if (v->started && v->groupKey) SoundGroup_Remove(v->groupKey);
  v->started = false;
  DropCarriedSnapshot(v);
  SoundVoice_Reset(v);
  if (v->selfReleasing) Sound_ReleaseVoice(index);
}

// A looped voice waiting out of range keeps its definition and key but is not started, so it is no
// candidate for stealing.
bool VoiceInGroup(const SoundVoice& v, uint32_t key) { return v.def && v.started && v.groupKey == key; }
}  // namespace

// The earliest start wins (the first of equals); a group whose every voice
// started after the real clock's total still gives up its first.
void Sound_StealOldest(uint32_t key) {
  if (!g_voiceTable.voices) return;
  float best = FrameClock_Get().realTotal;
  int32_t chosen = -1;
  for (int32_t i = 0; i < kSoundVoiceCount; ++i) {
    const SoundVoice& v = g_voiceTable.voices[i];
    if (!VoiceInGroup(v, key)) continue;
    // With a real total of 100 and starts of 40, 25 and 25, best goes to 40, then 25, and the last
    // voice fails the strict comparison.
    if (chosen == -1 || v.startTime < best) {
      best = chosen == -1 ? std::min(best, v.startTime) : v.startTime;
      chosen = i;
    }
  }
  StealVoiceAt(chosen);
}

void Sound_StealFarthest(uint32_t key) {
  if (!g_voiceTable.voices) return;
  float best = 0.0f;
  int32_t chosen = -1;
  const bool listener = Sound_IsListenerValid(0);
  for (int32_t i = 0; i < kSoundVoiceCount; ++i) {
    const SoundVoice& v = g_voiceTable.voices[i];
    if (!VoiceInGroup(v, key)) continue;
    // The squared distance is capped, so voices beyond about 1000 units tie and the lowest slot
    // wins. The same happens when there is no valid listener.
    const float d = listener ? std::min(Vec3_DistanceSq(Sound_ListenerPosition(), v.position), 999999.0f) : 999999.0f;
    if (chosen == -1 || d > best) {
      best = d;
      chosen = i;
    }
  }
  StealVoiceAt(chosen);
}

// ---- playing ------------------------------------------------------------------------

void Sound_Play(SoundDef* def, int32_t* handle, const Vec3* position, float volume, uint32_t owner) {
  if (!def) {
    if (handle) *handle = -1;
    return;
  }
  // A loop does not end by itself, and without a handle the caller would have nothing to stop it
  // with.
  if (def->looped && !handle) return;
  // A position with a NaN or infinity is dropped: the sound then plays without a position and
  // skips the distance test.
  if (position && !VoicePositionFinite(*position)) position = nullptr;
  // A refusal is collected in a flag instead of returning at once, because the heard hook may
  // still have to be told about it.
  bool refused = !SoundDef_RollChance(def);
  if (!refused && !def->looped && position && def->maxDistance < 1e30f)
    refused = !Sound_IsListenerWithin(*position, def->maxDistance);
  // A definition that never started has no interval to wait out.
  if (def->retrigger > 0.0f && def->everStarted &&
      def->lastStartTime + def->retrigger > float(EngineClock_NowMs()) * 0.001f)
    refused = true;
  // Positioned loops skip the limit here; SoundVoice_CheckRange applies it when the listener comes
  // into range.
  if (!refused && !(def->looped && position)) {
    const uint32_t limit = SoundDef_GroupLimit(def);
    if (limit != 0) {
      const uint32_t key = SoundDef_GroupKey(def);
      if (Sound_GetGroupVoiceCount(key) >= limit) {
        // With a limit of 3 and 3 voices counted, stealing brings the count to 2 and the new voice
        // restores 3. A policy outside 0 to 2 lets the group grow past its limit.
        switch (def->stealPolicy) {
          case 0: Sound_StealOldest(key); break;
          case 1: refused = true; break;
          case 2: Sound_StealFarthest(key); break;
          default: break;
        }
      }
    }
  }
  if (!refused || g_voiceTable.reportRefused) ReportHeard(owner, position, def);
  if (refused || !g_voiceTable.voices) {
    if (Sound_Trace()) Console_PrintfNarrow("Sound.Trace: 0x%08X refused", def->hash);
    if (handle) *handle = -1;
    return;
  }
  const int32_t id = AllocVoiceId();
  if (handle) *handle = id;
  if (id == -1) return;
  if (Sound_Trace()) Console_PrintfNarrow("Sound.Trace: voice %d plays 0x%08X", id, def->hash);
  SoundVoice* v = &g_voiceTable.voices[id];
  // Makes the first repeated report in Sound_SetVoicePosition due two seconds after the voice's
  // start time.
  v->reportCounter = 1;
  SoundVoice_Start(v, def, position, volume, 1.0f);
  v->selfReleasing = handle == nullptr;
  v->owner = owner;
}

// Reserves a slot without playing anything. The slot is not self-releasing, so it stays taken
// between plays until its index is stopped or detached; -1 means none was available.
int32_t Phonon_AllocVoice(PhononRecord* phonon) {
  if (!phonon || !phonon->definition || !g_voiceTable.voices) return -1;
  const int32_t id = AllocVoiceId();
  if (id == -1) return -1;
  SoundVoice* v = &g_voiceTable.voices[id];
  v->selfReleasing = false;
  v->position = Vec3{phonon->position[0], phonon->position[1], phonon->position[2]};
  v->hasPosition = true;
  return id;
}

// The hook is told once the chance roll succeeds, even if the group limit or the retrigger time
// then refuses the play. A full group refuses here and steals nothing. Every refusal comes before
// SoundVoice_StopNow, so it leaves the voice's current sound running.
void Phonon_PlayVoice(int32_t index, PhononRecord* phonon) {
  SoundVoice* v = VoiceAt(index);
  if (!v || !phonon) return;
  SoundDef* def = static_cast<SoundDef*>(phonon->definition);
  if (!def || !SoundDef_RollChance(def)) return;
  const Vec3 at{phonon->position[0], phonon->position[1], phonon->position[2]};
  if (g_voiceTable.hook && phonon->guid != kSoundOwnerNone)
    g_voiceTable.hook(phonon->guid, at, def->stimulusKind, def->maxDistance3D);
  if (const uint32_t limit = SoundDef_GroupLimit(def); limit && Sound_GetGroupVoiceCount(SoundDef_GroupKey(def)) >= limit)
    return;
  if (def->retrigger > 0.0f && def->everStarted &&
      def->lastStartTime + def->retrigger > float(EngineClock_NowMs()) * 0.001f)
    return;
  SoundVoice_StopNow(v);
  // Set after the stop, which clears it, and before the start, which reads it to keep phonon
  // voices out of range management.
  v->phonon = phonon;
  v->selfReleasing = false;
  if (Sound_Trace()) Console_PrintfNarrow("Sound.Trace: voice %d plays 0x%08X for phonon %u", index, def->hash, phonon->guid);
  SoundVoice_Start(v, def, &at, 1.0f, 1.0f);
}

void SoundVoice_Start(SoundVoice* v, SoundDef* def, const Vec3* position, float volume, float pitch) {
  v->def = def;
  v->looped = def->looped;
  v->audibleRange = def->maxDistance;
  v->groupKey = SoundDef_GroupKey(def);
  v->hasPosition = position != nullptr;
  if (position) v->position = *position;
  v->pitch = pitch;
  v->volume = volume;
  // Holds until the first update, which works the flag out again.
  v->playing = true;
  v->rangeManaged = v->looped && v->hasPosition && !v->phonon;
  // A loop that starts out of range stays unstarted, with no nodes and no group count, until a
  // later range check activates it.
  if (v->rangeManaged) SoundVoice_CheckRange(v, true);
  else SoundVoice_Activate(v, true);
}

void SoundVoice_Activate(SoundVoice* v, bool playIntro) {
  v->started = true;
  if (v->groupKey) SoundGroup_Add(v->groupKey);
  // A snapshot without a duration stays as long as the voice; a timed one
  // expires by itself.
  if (const uint32_t mix = v->def->snapshotId; mix && SoundMix_Activate(mix, v->def->snapshotFade)) {
    const SoundMix* m = SoundMix_Find(mix);
    if (m && m->duration <= 0.0f) v->carriedSnapshot = mix;
  }
  // Kept in seconds: a start at 2500 ms is stored as 2.5, and with a retrigger of 0.5 further
  // plays are refused until 3.0.
  v->def->lastStartTime = float(EngineClock_NowMs()) * 0.001f;
  v->def->everStarted = true;
  if (playIntro && v->def->introId) SoundVoice_PlayIntro(v);
  // When no intro began, linked is still -1 and the nodes are built at once. With
  // kSoundDefWaitForIntro and a running intro, SoundVoice_Update builds them later; without that
  // flag both sound together.
  if (v->linked == -1 || !(v->def->flags & kSoundDefWaitForIntro)) SoundVoice_BuildNodes(v);
}

void SoundVoice_PlayIntro(SoundVoice* v) {
  if (v->linked != -1) return;
  SoundDef* intro = SoundDef_Find(v->def->introId);
  // An intro that loops would never finish, and one with its own intro or end sound could form a
  // chain, so these are skipped and the voice plays without an intro.
  if (!intro || intro->looped || intro->introId || intro->endId || intro == v->def) return;
  Sound_Play(intro, &v->linked, v->hasPosition ? &v->position : nullptr, v->volume, v->owner);
}

void SoundVoice_BuildNodes(SoundVoice* v) {
  SoundDef* d = v->def;
  // Taken when the nodes are built, so time spent waiting for an intro does not count towards the
  // voice's age.
  v->startTime = GameClock_Time();
  v->fadeLevel = 1.0f;
  if (d->kind == 0 || d->kind == 5) {
    uint32_t slot = 0;
    for (uint32_t i = 0; i < std::min(d->childCount, 8u); ++i) {
      SoundNode* n = SoundNode_Take();
      if (!n) continue;
      // The slot advances just for nodes actually taken, which keeps top packed: SoundVoice_Update
      // stops at the first null. If the pool is empty, no nodes exist and the next update finishes
      // the voice.
      v->top[slot++] = n;
      n->childIndex = i;
      SoundNode_Init(n, &d->children[i], true, d, v);
    }
  } else if (SoundNode_TakeFirst(v->top)) {
    // SoundNode_TakeFirst reports success but not which node it took; the list was empty before,
    // so the one entry found is the new node.
    SoundNode* n = nullptr;
    for (SoundNode* t : v->top)
      if (t) n = t;
    SoundNode_Init(n, SoundDef_SelectChild(d), true, d, v);
  }
}

// Has to run while the definition is still set. The end sound gets a null handle, so it is
// independent of this voice and can outlast it.
void SoundVoice_PlayEndSound(SoundVoice* v) {
  SoundDef* end = v->def ? SoundDef_Find(v->def->endId) : nullptr;
  if (!end || end->looped || end->endId || end == v->def) return;
  Sound_Play(end, nullptr, v->hasPosition ? &v->position : nullptr, v->volume, v->owner);
}

void SoundVoice_CheckRange(SoundVoice* v, bool playIntro) {
  if (!v->rangeManaged || !v->def) return;
  const bool inside = v->audibleRange >= 1e30f || Sound_IsListenerWithin(v->position, v->audibleRange);
  if (v->started && !inside) {
    // Finishing keeps the definition, position and range, so the loop can be activated again when
    // the listener returns.
    SoundVoice_Finish(v);
  } else if (!v->started && inside) {
    const uint32_t limit = SoundDef_GroupLimit(v->def);
    // A loop does not steal; it stays silent and tries again at the next update.
    if (limit != 0 && Sound_GetGroupVoiceCount(v->groupKey) >= limit) return;
    SoundVoice_Activate(v, playIntro);
  }
}

void SoundVoice_Update(SoundVoice* v, bool volumesChanged) {
  if (v->fadingOut) {
    // A fade of 2 seconds gives a rate of 0.5, so a frame of 0.1 seconds takes 0.05 off the level
    // and silence comes after about 20 frames.
    v->fadeLevel -= FrameClock_Get().frameDelta * v->fadeRate;
    if (v->fadeLevel <= 0.0f) {
      SoundVoice_StopNow(v);
      return;
    }
    // Passes the unchanged volume again so that the new fade level reaches the device voices.
    SoundVoice_SetVolume(v, v->volume);
  }
  if (v->rangeManaged) {
    SoundVoice_CheckRange(v, false);
    // A managed loop counts as playing even while silent out of range, which protects its slot
    // from release. Other voices start from false and need a node or an intro below to set it.
    v->playing = true;
  } else {
    v->playing = false;
  }
  if (!v->started || !v->def) return;
  if (v->linked != -1) {
    if (!Sound_IsVoicePlaying(v->linked)) {
      // Clears linked to -1, so the nodes are built once and not at every later update.
      Sound_DetachVoice(&v->linked);
      if (!v->fadingOut && (v->def->flags & kSoundDefWaitForIntro)) SoundVoice_BuildNodes(v);
    } else {
      // The intro still plays: the voice waits for it.
      v->playing = true;
    }
  }
  for (SoundNode* n : v->top) {
    if (!n) break;
    if (SoundNode_Update(n, volumesChanged)) v->playing = true;
  }
  // A voice that is fading out is left alone here, since SoundVoice_Stop has already dealt with
  // its end sound. After SoundVoice_Finish started is false, so the end sound is not repeated.
  if (!v->playing && !v->fadingOut) {
    if (v->def->endId) SoundVoice_PlayEndSound(v);
    SoundVoice_Finish(v);
  }
}

void SoundVoice_Stop(SoundVoice* v, float fade, uint32_t flags) {
  if (!v->started) {
    DropCarriedSnapshot(v);
    SoundVoice_Reset(v);
    return;
  }
  // Tested before a negative fade is replaced: -1 with a definition fade of 0 still plays the end
  // sound, while an explicit 0 cuts the voice without one.
  if ((flags & 1) && v->def && v->def->endId && fade != 0.0f) SoundVoice_PlayEndSound(v);
  if (fade < 0.0f) fade = v->def ? v->def->fadeOut : 0.0f;
  if (fade > 0.0f) {
    v->fadeRate = 1.0f / fade;
    v->fadingOut = true;
  } else {
    SoundVoice_StopNow(v);
  }
}

// Unlike SoundVoice_Finish, this also forgets the definition. The group count and the snapshot go
// first, because the reset wipes the key and id needed to undo them.
void SoundVoice_StopNow(SoundVoice* v) {
  if (v->groupKey && v->started) SoundGroup_Remove(v->groupKey);
  v->started = false;
  DropCarriedSnapshot(v);
  SoundVoice_Reset(v);
}

void SoundVoice_Finish(SoundVoice* v) {
  DropCarriedSnapshot(v);
  if (v->groupKey && v->started) SoundGroup_Remove(v->groupKey);
  FreeVoiceTopNodes(v);
  v->started = false;
}

// Does not touch the group count, so callers remove that first. It leaves selfReleasing and owner
// as they were, and StealVoiceAt reads selfReleasing afterwards.
void SoundVoice_Reset(SoundVoice* v) {
  v->volume = 1.0f;
  v->def = nullptr;
  v->phonon = nullptr;
  v->playing = v->started = v->looped = v->rangeManaged = v->hasPosition = v->fadingOut = false;
  v->groupKey = 0;
  v->carriedSnapshot = 0;
  v->startTime = 0.0f;
  v->pitch = 1.0f;
  v->fadeRate = 0.0f;
  v->fadeLevel = 1.0f;
  v->audibleRange = 0.0f;
  if (v->linked != -1) Sound_StopVoice(&v->linked, 0.0f, 1);
  v->linked = -1;
  FreeVoiceTopNodes(v);
}

void SoundVoice_SetVolume(SoundVoice* v, float volume) {
  v->volume = volume;
  if (!AudioDevice_Lost()) {
    for (uint32_t i = 0; i < v->leafCount; ++i) {
      SoundNode* leaf = v->leaves[i];
      DeviceVoice* dv = leaf ? AudioDevice_GetVoice(leaf->deviceVoice) : nullptr;
      // A voice at 0.5, half faded, with a node level of 0.8 and a category of 1 gives 0.5 * 0.5 *
      // 0.8 = 0.2.
      if (dv) dv->volume = volume * v->fadeLevel * leaf->currentVolume * SoundNode_CategoryVolume(leaf);
    }
  }
  if (v->linked != -1) Sound_SetVoiceVolume(v->linked, volume);
}

void SoundVoice_SetPitch(SoundVoice* v, float pitch) {
  // Stored before the device is checked, so the value is kept even while the device is lost.
  v->pitch = pitch;
  for (uint32_t i = 0; i < v->leafCount; ++i) {
    SoundNode* leaf = v->leaves[i];
    DeviceVoice* dv = leaf && !AudioDevice_Lost() ? AudioDevice_GetVoice(leaf->deviceVoice) : nullptr;
    if (dv) dv->frequencyRatio = leaf->currentPitch * pitch;
  }
  if (v->linked != -1) Sound_SetVoicePitch(v->linked, pitch);
}

void SoundVoice_SetPosition(SoundVoice* v, const Vec3& position) {
  v->position = position;
  if (!AudioDevice_Lost()) {
    for (uint32_t i = 0; i < v->leafCount; ++i) {
      SoundNode* leaf = v->leaves[i];
      // Leaves without the positioned flag keep their device voice as it is; the voice still
      // remembers the new point.
      if (!leaf || !(leaf->flags & kSoundNodePositioned)) continue;
      if (DeviceVoice* dv = AudioDevice_GetVoice(leaf->deviceVoice)) DeviceVoice_SetPosition(dv, position);
    }
  }
  if (v->linked != -1 && Sound_IsVoicePlaying(v->linked)) Sound_SetVoicePosition(v->linked, position);
}

// ---- by handle ------------------------------------------------------------------------

void Sound_StopVoice(int32_t* handle, float fade, uint32_t flags) {
  if (!handle || *handle == -1) return;
  // Copied because the caller's handle is cleared at once, even when the voice goes on fading.
  const int32_t index = *handle;
  *handle = -1;
  SoundVoice* v = VoiceAt(index);
  if (!v) return;
  v->selfReleasing = true;
  SoundVoice_Stop(v, fade, flags);
  // An immediate stop has reset the voice, so its slot goes back now. A fading voice is still
  // playing and is released by Sound_UpdateVoice when the fade ends.
  if (!v->playing || !v->def) Sound_ReleaseVoice(index);
}

void Sound_DetachVoice(int32_t* handle) {
  if (!handle || *handle == -1) return;
  if (SoundVoice* v = VoiceAt(*handle)) {
    // A one-shot may play out and release itself; a loop would go on without end, so it is
    // stopped.
    if (v->looped) SoundVoice_StopNow(v);
    v->selfReleasing = true;
  }
  *handle = -1;
}

void Sound_ReleaseVoice(int32_t index) {
  SoundVoice* v = VoiceAt(index);
  if (!v) return;
  if (g_voiceTable.walking) {
    v->releasePending = true;
    g_voiceTable.releasePending = true;
    return;
  }
  v->releasePending = false;
  for (int32_t k = 0; k < g_voiceTable.used; ++k) {
    if (g_voiceTable.ids[k] != index) continue;
    // Swaps the released index with the last live one: {4, 7, 2} with 3 used becomes {2, 7, 4}
    // with 2 used when 4 is released. An index that is not live matches nothing, so a second
    // release changes nothing.
    g_voiceTable.ids[k] = g_voiceTable.ids[g_voiceTable.used - 1];
    g_voiceTable.ids[g_voiceTable.used - 1] = index;
    --g_voiceTable.used;
    return;
  }
}

void Sound_SetVoicePosition(int32_t index, const Vec3& position) {
  SoundVoice* v = VoiceAt(index);
  if (!v || !VoicePositionFinite(position)) return;
  if (g_voiceTable.hook && v->owner != kSoundOwnerNone && v->def) {
    // Reports fall due at 2, 4, 6 seconds of game time after the start, one per call at most, so a
    // moving sound is not reported every frame.
    if (GameClock_Time() - v->startTime >= 2.0f * float(v->reportCounter)) {
      ++v->reportCounter;
      g_voiceTable.hook(v->owner, position, v->def->stimulusKind, v->def->maxDistance3D);
    }
  }
  SoundVoice_SetPosition(v, position);
}

void Sound_SetVoiceVolume(int32_t index, float volume) {
  if (SoundVoice* v = VoiceAt(index)) SoundVoice_SetVolume(v, volume);
}
void Sound_SetVoicePitch(int32_t index, float pitch) {
  if (SoundVoice* v = VoiceAt(index)) SoundVoice_SetPitch(v, pitch);
}
bool Sound_IsVoicePlaying(int32_t index) {
  const SoundVoice* v = VoiceAt(index);
  return v && v->playing;
}
bool Sound_IsVoiceLooped(int32_t index) {
  const SoundVoice* v = VoiceAt(index);
  return v && v->looped;
}
float Sound_GetVoicePitch(int32_t index) {
  const SoundVoice* v = VoiceAt(index);
  return v ? v->pitch : 1.0f;
}
float Sound_GetVoiceVolume(int32_t index) {
  const SoundVoice* v = VoiceAt(index);
  return v && v->def ? v->volume : 0.0f;
}

void Sound_StopOwner(uint32_t owner) {
  if (!g_voiceTable.voices || owner == kSoundOwnerNone) return;
  // Runs downwards because releasing entry k moves the last live entry into its place, and that
  // one has already been visited.
  for (int32_t k = g_voiceTable.used - 1; k >= 0; --k) {
    int32_t index = g_voiceTable.ids[k];
    if (g_voiceTable.voices[index].owner == owner && g_voiceTable.voices[index].def) Sound_StopVoice(&index, -1.0f, 1);
  }
}

bool Sound_OwnerPlaying(uint32_t owner) {
  if (!g_voiceTable.voices || owner == kSoundOwnerNone) return false;
  for (int32_t k = 0; k < g_voiceTable.used; ++k) {
    const SoundVoice& v = g_voiceTable.voices[g_voiceTable.ids[k]];
    if (v.owner == owner && v.playing) return true;
  }
  return false;
}

// ---- walks --------------------------------------------------------------------------------

void Sound_ForEachVoice(void (*callback)(int32_t index)) {
  if (!g_voiceTable.voices || !callback) return;
  // A walk started inside a callback leaves the flag and the pending releases to the outermost
  // walk.
  const bool outer = !g_voiceTable.walking;
  g_voiceTable.walking = true;
  // Voices started by a callback are added above the starting point, so this walk does not reach
  // them.
  for (int32_t k = g_voiceTable.used - 1; k >= 0; --k)
    if (k < g_voiceTable.used) callback(g_voiceTable.ids[k]);
  if (!outer) return;
  g_voiceTable.walking = false;
  if (!g_voiceTable.releasePending) return;
  // With walking now false, the marked voices are really released. Going down again means that an
  // entry swapped into place has been checked before.
  for (int32_t k = g_voiceTable.used - 1; k >= 0; --k) {
    if (k >= g_voiceTable.used) continue;
    const int32_t index = g_voiceTable.ids[k];
    if (g_voiceTable.voices[index].releasePending) Sound_ReleaseVoice(index);
  }
  g_voiceTable.releasePending = false;
}

void Sound_UpdateVoice(int32_t index) {
  SoundVoice* v = VoiceAt(index);
  if (!v || v->releasePending) return;
  SoundVoice_Update(v, g_voiceTable.volumesChanged);
  // A voice still owned by a handle keeps its slot after it ends, so the holder's index cannot
  // pass to another sound.
  if (!v->playing && v->selfReleasing) {
    SoundVoice_StopNow(v);
    Sound_ReleaseVoice(index);
  }
}

void Sound_StopDetachedVoice(int32_t index) {
  SoundVoice* v = VoiceAt(index);
  if (!v || !v->selfReleasing) return;
  int32_t handle = index;
  // The zero fade means that no end sound is played, in spite of the flag.
  Sound_StopVoice(&handle, 0.0f, 1);
}

void Sound_StopAnyVoice(int32_t index) {
  SoundVoice* v = VoiceAt(index);
  if (!v) return;
  // Set first so that the slot can be returned even if a handle elsewhere still names this voice.
  v->selfReleasing = true;
  SoundVoice_Stop(v, 0.0f, 1);
  if (!v->playing || !v->def) Sound_ReleaseVoice(index);
}

void Sound_UpdateVoices() {
  // A recomputed mix refreshes every playing node's level.
  g_voiceTable.volumesChanged = SoundMixer_Recomputed();
  // The mixer's answer is read once and kept in the table, because the walk passes its callback
  // nothing but an index.
  Sound_ForEachVoice(&Sound_UpdateVoice);
}
