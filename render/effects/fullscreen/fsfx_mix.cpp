/*
 * Keeps the preset mixes, advances their weights over time and draws them into the frame.
 * Activating a preset finds or adds its entry in a mix and sets an envelope; the advance turns
 * that envelope into the entry's current weight, and rendering passes the weight to the preset's
 * enabled effects. Entries refer to presets by id and look them up at each use, so a preset that
 * has gone is skipped when drawing. Walks in priority order hold a snapshot of the map, and no
 * entry can be inserted during that time. The cutscene's preset is drawn separately, outside the
 * mixes.
 */
#include "render/effects/fullscreen/fsfx_mix.h"

#include <algorithm>
#include <new>
#include <vector>

#include "app/console_registry.h"
#include "foundation/time/clock.h"
#include "render/effects/fullscreen/fsfx_effect.h"
#include "render/effects/fullscreen/fsfx_frame.h"
#include "render/effects/fullscreen/fsfx_pass_modules.h"
#include "render/effects/fullscreen/fsfx_preset.h"

namespace {
// Mixes form a doubly linked list in order of creation, which is also the order they are advanced
// and drawn in.
FSFXPresetMix* g_head = nullptr;
FSFXPresetMix* g_tail = nullptr;
// Borrowed: nothing here deletes the preset.
FSFXPreset* g_cutscenePreset = nullptr;
float g_cutsceneWeight = 0.0f;
uint32_t g_killCamMarker = 0;

void SetRegionFromPreset(FSFXMixEntry* e, const FSFXPreset* p) {
  // Limits the region to the target's right and lower edges: x 0.75 with width 0.5 keeps a width
  // of 0.25.
  e->regionX = std::min(p->regionX, 1.0f);
  e->regionY = std::min(p->regionY, 1.0f);
  e->regionW = std::min(1.0f - e->regionX, p->regionW);
  e->regionH = std::min(1.0f - e->regionY, p->regionH);
}

// Puts the entry at weight 0 at once and empties its envelope, so later advances keep it at 0. The
// entry stays in the mix and its region still applies when drawing.
void Silence(FSFXMixEntry* e) {
  e->elapsed = e->weight = 0.0f;
  e->startWeight = e->midWeight = e->endWeight = 0.0f;
  e->rampEnd = e->holdEnd = e->fadeEnd = 0.0f;
}

// The entries of a mix in priority order, with the mix held as iterated
// (no insertions) until Release.
class PrioritySnapshot {
 public:
  explicit PrioritySnapshot(FSFXPresetMix* mix) {
    // The map is keyed by preset id, so its own order says nothing about priority. The entries are
    // collected first and then sorted.
    AvlMapSnapshot_Take(&snap_, &mix->entries);
    struct Keyed {
      FSFXMixEntry* entry;
      bool missing;
      int32_t priority;
      uint64_t order;
    };
    std::vector<Keyed> keyed;
    while (AvlMapNode* n = NextNode()) {
      FSFXMixEntry* e = static_cast<FSFXMixEntry*>(n->value);
      const FSFXPreset* p = FSFX_FindPreset(e->presetId);
      keyed.push_back({e, p == nullptr, p ? p->priority : 0, p ? p->order : 0});
    }
    // Missing presets sort last (they are skipped); the others by priority
    // and then by their fixed order, as FSFX_ComparePresets ranks them.
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
      if (a.missing != b.missing) return b.missing;
      if (a.priority != b.priority) return a.priority < b.priority;
      return a.order < b.order;
    });
    for (const Keyed& k : keyed) entries.push_back(k.entry);
  }
  // Insertions are possible again from here on, so the object's scope decides how long the mix
  // stays closed to new entries.
  ~PrioritySnapshot() { AvlMapSnapshot_Release(&snap_); }
  std::vector<FSFXMixEntry*> entries;

 private:
  // Walks the node array without releasing the snapshot at its end: the
  // destructor releases it after the caller's work.
  AvlMapNode* NextNode() { return snap_.index < snap_.capacity ? snap_.nodes[snap_.index++] : nullptr; }
  AvlMapSnapshot snap_;
};

// Frees only the entry; the map's nodes remain until AvlMap_Destroy.
void FreeEntry(uint32_t, void** value, void*) {
  delete static_cast<FSFXMixEntry*>(*value);
  *value = nullptr;
}

bool RegionDiffers(const float* r, float x, float y, float w, float h) {
  return r[0] != x || r[1] != y || r[2] != w || r[3] != h;
}
}  // namespace

// ---- mixes --------------------------------------------------------------------------
FSFXPresetMix* FSFXPresetMix_Create(int32_t key) {
  // Null means either that the key is taken or that memory ran out; the existing mix is not handed
  // back.
  if (FSFXPresetMix_Find(key)) return nullptr;
  FSFXPresetMix* mix = new (std::nothrow) FSFXPresetMix;
  if (!mix) return nullptr;
  mix->key = key;
  mix->prev = g_tail;
  if (g_tail) g_tail->next = mix;
  else g_head = mix;
  g_tail = mix;
  return mix;
}

void FSFXPresetMix_Destroy(FSFXPresetMix* mix) {
  if (!mix) return;
  // The map holds plain pointers, so the entries must be freed before the mix is deleted.
  FSFXPresetMix_ClearEntries(mix);
  if (mix->prev) mix->prev->next = mix->next;
  else g_head = mix->next;
  if (mix->next) mix->next->prev = mix->prev;
  else g_tail = mix->prev;
  delete mix;
}

FSFXPresetMix* FSFXPresetMix_Find(int32_t key) {
  for (FSFXPresetMix* m = g_head; m; m = m->next)
    if (m->key == key) return m;
  return nullptr;
}

FSFXPresetMix* FSFXPresetMix_First() { return g_head; }

FSFXMixEntry* FSFXPresetMix_FindEntry(const FSFXPresetMix* mix, uint32_t presetId) {
  if (!mix) return nullptr;
  void** slot = AvlMap_Find(&mix->entries, presetId);
  return slot ? static_cast<FSFXMixEntry*>(*slot) : nullptr;
}

void FSFXPresetMix_ClearEntries(FSFXPresetMix* mix) {
  if (!mix) return;
  AvlMap_ForEach(&mix->entries, mix->entries.root, &FreeEntry);
  AvlMap_Destroy(&mix->entries);
}

void FSFXPresetMix_ClearAll() {
  for (FSFXPresetMix* m = g_head; m; m = m->next) FSFXPresetMix_ClearEntries(m);
}

// Starts a move from the entry's current weight to the target and answers the weight before it.
// From 0.4 to 1 with a fade of 2 seconds, the entry is halfway between the two after 1 second. A
// missing mix or preset, or a failed insertion, answers 0.
float FSFXPresetMix_Activate(FSFXPresetMix* mix, uint32_t presetId, float target, float fade) {
  const FSFXPreset* preset = FSFX_FindPreset(presetId);
  if (!mix || !preset) return 0.0f;
  FSFXMixEntry* entry = FSFXPresetMix_FindEntry(mix, presetId);
  if (!entry) {
    entry = new (std::nothrow) FSFXMixEntry;
    if (!entry) return 0.0f;
    entry->presetId = presetId;
    if (!AvlMap_Insert(&mix->entries, presetId, entry)) {  // the mix is being walked
      delete entry;
      return 0.0f;
    }
    // The region is copied only when the entry is created; activating it again keeps the region it
    // has.
    SetRegionFromPreset(entry, preset);
  }
  // Turning an exclusive preset on silences the other exclusive ones of this mix without a fade; a
  // target of 0 leaves them alone. The snapshot must come after the insertion above, which would
  // be refused while it is held.
  if (target > 0.0f && preset->exclusive) {
    PrioritySnapshot snap(mix);
    for (FSFXMixEntry* other : snap.entries) {
      if (other == entry) continue;
      const FSFXPreset* p = FSFX_FindPreset(other->presetId);
      if (p && p->exclusive) Silence(other);
    }
  }
  const float before = entry->weight;
  entry->startWeight = before;
  // Equal middle and end weights, with the three marks at one time, leave a single ramp with no
  // hold or fade-out.
  entry->midWeight = entry->endWeight = target;
  entry->rampEnd = entry->holdEnd = entry->fadeEnd = fade != 0.0f ? fade : 0.0f;
  entry->elapsed = 0.0f;
  return before;
}

void FSFXPresetMix_ResetGameEntry(uint32_t presetId) {
  FSFXMixEntry* e = FSFXPresetMix_FindEntry(FSFXPresetMix_Find(kFsfxGameMixKey), presetId);
  if (!e) return;
  Silence(e);
  // The weights are cleared even when the preset no longer exists; the entry then keeps its old
  // region.
  if (const FSFXPreset* p = FSFX_FindPreset(presetId)) SetRegionFromPreset(e, p);
}

// The marks are times since the start, not lengths. With marks at 1, 3 and 4, the weight ramps
// until 1, holds until 3, and at 3.5 is halfway from the middle to the end weight.
void FSFXMixEntry_Advance(FSFXMixEntry* e, float dt) {
  // Also catches the empty envelope, where every mark is 0: the end weight applies at once.
  if (e->elapsed >= e->fadeEnd) {
    e->weight = e->endWeight;
    return;
  }
  e->elapsed += dt;
  // This is 0 after FSFXPresetMix_Activate, so it is tested below before it divides.
  const float fadeSpan = e->fadeEnd - e->holdEnd;
  if (e->elapsed < e->rampEnd) {
    e->weight = FSFX_BlendValue(e->startWeight, e->midWeight, e->elapsed / e->rampEnd);
  } else if (e->elapsed < e->holdEnd) {
    e->weight = e->midWeight;
  } else if (fadeSpan > 0.0f && e->elapsed - e->holdEnd < fadeSpan) {
    e->weight = FSFX_BlendValue(e->midWeight, e->endWeight, (e->elapsed - e->holdEnd) / fadeSpan);
  } else {
    // The envelope has run out: the weight of this call stays, the end
    // weight is taken from the next call on.
    e->startWeight = e->weight;
    // With a fade of 1 and steps of 0.3, the fourth call passes the mark and keeps the weight for
    // 0.9; the fifth takes the target.
    e->midWeight = e->endWeight;
    e->elapsed = 0.0f;
    e->rampEnd = e->holdEnd = e->fadeEnd = 0.0f;
  }
}

void FSFXPresetMix_AdvanceAll(FSFXPresetMix* mix) {
  if (!mix) return;
  const float dt = FrameClock_Get().frameDelta;
  PrioritySnapshot snap(mix);
  for (FSFXMixEntry* e : snap.entries) FSFXMixEntry_Advance(e, dt);
}

void FSFX_AdvanceMixes() {
  for (FSFXPresetMix* m = g_head; m; m = m->next) FSFXPresetMix_AdvanceAll(m);
}

// ---- rendering ------------------------------------------------------------------------
void FSFXPreset_RenderEffects(const FSFXPreset* preset, float weight) {
  // Written as a negated comparison so that a NaN weight is refused along with zero and negative
  // ones.
  if (!preset || !(weight > 0.0f)) return;
  for (FSFXEffect* e : preset->effects)
    if (e->flags & kFsfxFlagEnabled) e->Render(weight);
}

void FSFXPresetMix_Render(FSFXPresetMix* mix) {
  FsfxFrame* fx = FsfxFrame_Get();
  {
    // Lower priority values draw first, and each later preset works on the result of those before
    // it. The inner block ends the hold on the mix before the scissor is reset.
    PrioritySnapshot snap(mix);
    for (FSFXMixEntry* e : snap.entries) {
      const FSFXPreset* preset = FSFX_FindPreset(e->presetId);
      if (!preset) continue;
      // The region applies even for an entry at weight 0, so the next
      // entry starts from it.
      if (RegionDiffers(fx->region, e->regionX, e->regionY, e->regionW, e->regionH)) {
        // The record is updated together with the region because the next entry is compared with
        // it; entries that share a region skip the call.
        fx->region[0] = e->regionX;
        fx->region[1] = e->regionY;
        fx->region[2] = e->regionW;
        fx->region[3] = e->regionH;
        FSFX_SetRegion(e->regionX, e->regionY, e->regionW, e->regionH);
      }
      FSFXPreset_RenderEffects(preset, e->weight);
    }
  }
  FSFX_SetFullScissor();
}

void FSFX_RenderMixes() {
  FsfxFrame* fx = FsfxFrame_Get();
  FSFX_BeginFrame();
  // The record starts full-screen without touching the scissor.
  fx->region[0] = fx->region[1] = 0.0f;
  fx->region[2] = fx->region[3] = 1.0f;
  for (FSFXPresetMix* m = g_head; m; m = m->next) FSFXPresetMix_Render(m);
  // A region left by the last entry is widened to the whole target before the frame ends.
  if (RegionDiffers(fx->region, 0.0f, 0.0f, 1.0f, 1.0f)) {
    fx->region[0] = fx->region[1] = 0.0f;
    fx->region[2] = fx->region[3] = 1.0f;
    FSFX_SetRegion(0.0f, 0.0f, 1.0f, 1.0f);
  }
  FSFX_EndFrame();
}

// ---- the cutscene's preset --------------------------------------------------------------
void FSFX_SetCutscenePreset(FSFXPreset* preset, float weight) {
  g_cutscenePreset = preset;
  // Without a preset the weight is forced to 0, so the stored pair never holds a weight for
  // nothing.
  g_cutsceneWeight = preset ? weight : 0.0f;
}

FSFXPreset* FSFX_CutscenePreset() { return g_cutscenePreset; }

void FSFX_RenderCutscenePreset() {
  const FSFXPreset* p = g_cutscenePreset;
  if (!p || g_cutsceneWeight == 0.0f) return;
  FSFX_SetRegionIfChanged(p->regionX, p->regionY, p->regionW, p->regionH);
  FSFXPreset_RenderEffects(p, g_cutsceneWeight);
  const float* r = FsfxFrame_Get()->region;
  // Returns to the full region, so the cutscene's region does not carry over to later passes.
  if (RegionDiffers(r, 0.0f, 0.0f, 1.0f, 1.0f)) FSFX_SetRegionIfChanged(0.0f, 0.0f, 1.0f, 1.0f);
}

// ---- reset ----------------------------------------------------------------------------------
void FSFX_Reset() {
  MotionBlur_UnregisterVariables();
  // Only the engine mix loses its entries here; other mixes keep theirs.
  FSFXPresetMix_ClearEntries(FSFXPresetMix_Find(kFsfxEngineMixKey));
  // The persistent targets start empty in the next level.
  if (FsfxFrame_Get()->initialised) {
    GaussianDof_CreateTargets();
    AdvancedBloom_CreateTargets();
    BokehDof_CreateTargets();
  }
}

void KillCamMarker_Set(uint32_t presetKey) { g_killCamMarker = presetKey; }
uint32_t KillCamMarker_Get() { return g_killCamMarker; }
