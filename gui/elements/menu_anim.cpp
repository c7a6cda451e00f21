/*
 * Loads menu animation tracks, event lists and the bindings that play a track on an element, and
 * works out their values each frame. Tracks sit in a registry under their name hash, and a binding
 * caches its track until the registry's generation changes. All sampling goes through
 * MenuAnimBinding_Advance, which moves a binding's time at most once a frame and picks two keys
 * and a weight. Events become action bits that start, stop or reposition a binding and trigger
 * sounds. Elements reach all this through hook tables, which MenuAnim_InstallElementHooks must
 * install first.
 */
#include "gui/elements/menu_anim.h"

#include "app/console.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/text/name_hash.h"
#include "gui/elements/menu_record.h"

#include <cmath>
#include <cstring>

#include "foundation/containers/avl_map.h"
#include "foundation/time/clock.h"
#include "gui/elements/menu_drawn.h"
#include "gui/elements/menu_element.h"
#include "gui/elements/menu_update.h"
#include "gui/manager/gui_screen.h"
#include "gui/manager/gui_sound.h"
#include "render/effects/photomode/photo_mode.h"
#include "resources/interface/interface_anim_chunk.h"
#include "resources/services/audio_service.h"
#include "resources/services/audio_events.h"
#include "resources/services/audio_music.h"

namespace {

// Maps the event ids of lists up to version 2 to the present ones. The mapping is applied once and
// never chained: an old 19 becomes 18 and stays there, although an old 18 becomes 15.
uint32_t RenumberOldEvent(uint32_t id) {
  switch (id) {
    case 18: return 15;
    case 19: return 18;
    case 20: return 16;
    case 26: return 50;
    case 27: return 51;
    default: return id;
  }
}

// These four ids are raised by their conditions turning true. Event 25 + k matches bit k in
// MenuEventList_ConditionBits.
bool IsConditionEvent(uint32_t id) { return id >= 25 && id <= 28; }

}  // namespace

// Reads a list whose entries grew with each version. An entry without actions is only two words
// long and is dropped, and the kept ones are packed at the front. `count` stays the stored number,
// which is why lookups test an entry's actions before they use it.
bool MenuEventList_Load(ChunkReader* s, MenuEventList* list) {
  MenuRecordReader r{s};
  uint32_t w = r.U32();
  if (!r.ok) return false;
  if (w > kMenuEventListLatest)
    return r.Fail("GUIMenu: event list version %u is newer than this build reads (%u)", w, kMenuEventListLatest);
  uint32_t count = r.U32();
  // Each entry takes at least its id and its actions.
  if (r.ok && count > r.Left() / 8) return r.Fail("GUIMenu: an event list of %u entries does not fit its chunk", count);
  if (!r.ok) return false;
  delete[] list->entries;
  // The count was checked against the bytes left before this allocation, so a damaged count cannot
  // ask for a huge array: 80 bytes left allow 10 entries at most.
  list->entries = count ? new MenuEventEntry[count] : nullptr;
  list->count = count;
  uint32_t kept = 0;
  for (uint32_t i = 0; i < count && r.ok; ++i) {
    uint32_t id = r.U32();
    uint32_t actions = r.U32();
    if (!r.ok || actions == 0) continue;
    MenuEventEntry& e = list->entries[kept++];
    // Renumbering comes before the condition test below. In a version 2 list, id 26 becomes 50 and
    // therefore gets no condition.
    e.eventId = w <= 2 ? RenumberOldEvent(id) : id;
    e.actions = actions;
    if (w >= 1) e.soundDefId = r.U32();
    if (w >= 2) e.musicState = r.U32();
    if (w >= 6) e.soundEventId = r.U32();
    if (IsConditionEvent(e.eventId)) e.condition = new MenuCondition;
    // A condition stored with an event that cannot use one is still read, into a scratch object,
    // because the next entry starts right after it.
    if (w >= 4 && r.U8() != 0) {
      MenuCondition scratch;
      MenuCondition* into = e.condition ? e.condition : &scratch;
      // Version 4 stores a single term without a count, so the count is set by hand. Later
      // versions store a whole condition.
      if (w == 4) {
        MenuCondition_SetTermCount(into, 1);
        MenuConditionTerm_Read(s, &into->terms[0]);
      } else {
        MenuCondition_Read(s, into);
      }
    }
    // The condition readers report failure through the stream's state, which `r` does not notice
    // by itself. Copying it over ends the loop.
    if (s->state == kChunkFailed) r.ok = false;
  }
  if (!r.ok) return r.Fail("GUIMenu: an event list ends early");
  return true;
}

// With duplicate ids the first entry wins. A null list simply finds nothing.
MenuEventEntry* MenuEventList_Find(MenuEventList* list, uint32_t eventId) {
  if (!list) return nullptr;
  for (uint32_t i = 0; i < list->count; ++i)
    if (list->entries[i].actions && list->entries[i].eventId == eventId) return &list->entries[i];
  return nullptr;
}

bool MenuAnimBinding_Load(ChunkReader* s, MenuAnimBinding* b) {
  MenuRecordReader r{s};
  uint32_t v = r.U32();
  if (!r.ok) return false;
  if (v > kMenuAnimBindingLatest)
    return r.Fail("GUIMenu: animation binding version %u is newer than this build reads (%u)", v,
                  kMenuAnimBindingLatest);
  char name[128];
  r.Str(name, sizeof name);
  // Hash 0 marks a binding without a track, and MenuAnimTrack_Find never resolves it.
  b->trackNameHash = name[0] ? NameHash_Compute(name) : 0;
  b->track = nullptr;
  // The registry's generation starts at 1, so 0 forces a lookup at first use. The binding can
  // therefore be loaded before its track.
  b->trackGeneration = 0;
  if (v >= 2) {
    MenuCondition_Read(s, &b->condition);
    if (s->state == kChunkFailed) r.ok = false;
    if (r.U8() != 0) b->flags |= kMenuBindingFromStart;
    else b->flags &= ~kMenuBindingFromStart;
  }
  b->speed = r.F32();
  if (v >= 1) r.Skip(4);
  if (v >= 3) {
    b->startTime = r.F32();
    // `startTime` keeps the loaded value, while `delay` is the countdown that runs down and is
    // refilled from it on a rewind.
    b->delay = b->startTime;
  }
  if (v == 4 && r.U8() != 0) b->flags |= kMenuBindingResetToEnd;
  if (!r.ok) return r.Fail("GUIMenu: an animation binding ends early");
  return true;
}

// ---- tracks and their registry --------------------------------------------------

namespace {

AvlMap g_animTracks;
// While this is true, MenuAnimTrack_Destroy leaves the registry alone, because the whole map is
// being emptied.
bool g_animClearing = false;
// Goes up whenever a track is added or removed or the registry is cleared, which makes each cached
// track pointer stale at once.
uint32_t g_animGeneration = 1;
// In mode 1 a binding is active by the element's state mask; otherwise its playing flag decides.
// The value is shared by all bindings and each successful track load sets it, so the last one
// loaded decides.
uint8_t g_animEventMode = 1;
// When set, this replaces the frame number, the frame time and the GUI time together. It is
// borrowed, so the caller must keep it alive until it is replaced.
const MenuAnimClock* g_animClock = nullptr;

uint32_t AnimFrame() { return g_animClock ? g_animClock->frame : FrameClock_Get().frameCounter; }
// A fixed step, when one is set, wins over the measured frame time.
float AnimFrameTime() {
  if (g_animClock) return g_animClock->frameTime;
  const FrameClock& c = FrameClock_Get();
  return c.fixedStep > 0 ? c.fixedStep : c.frameDelta;
}
float AnimGuiTime() { return g_animClock ? g_animClock->guiTime : GUIMenu_Clock(); }

float AnimClamp(float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; }

// The driver's value and range; false when it drives nothing.
bool AnimDriverValue(MenuAnimTrack* t, float* value, float* lo, float* hi) {
  if (!t->driver.nameHash) return false;
  VarRef_Refresh(&t->driver);
  const ConsoleVariable* v = t->driver.variable;
  // A driver name that resolves to no variable counts as no driver, and the track then runs on its
  // time.
  if (!v) return false;
  *value = (v->type == kConsoleVarFloat && v->desc.storage) ? *static_cast<const float*>(v->desc.storage) : 0.0f;
  if (v->type == kConsoleVarFloat) {
    *lo = v->desc.min.f;
    *hi = v->desc.max.f;
  } else {
    *lo = float(v->desc.min.i);
    *hi = float(v->desc.max.i);
  }
  return true;
}

float AnimDriverFloat(MenuAnimTrack* t) {
  float v = 0, lo = 0, hi = 0;
  return AnimDriverValue(t, &v, &lo, &hi) ? v : 0.0f;
}

float AnimEase(uint32_t easing, float u) {
  switch (easing) {
    case 1: return (3 - 2 * u) * u * u;
    case 2: return 2 * u - (3 - 2 * u) * u * u;
    case 3: return u * u;
    case 4: return 2 * u - u * u;
    default: return u;
  }
}

// Key values are stored as raw words, and the copy reads their bits as a float. The component test
// also covers tracks of an unknown value type, which have no value array at all. The key index is
// not checked, so it must be below the track's key count.
float AnimKeyComponent(const MenuAnimTrack* t, uint32_t key, uint32_t c) {
  const uint32_t words = MenuAnimTrack_KeyWords(t->valueType);
  if (c >= words) return 0.0f;
  float f;
  std::memcpy(&f, &t->keyValues[key * words + c], 4);
  return f;
}

// Samples `count` components; false (out untouched) when nothing applies.
bool AnimSample(MenuAnimBinding* b, float* out, uint32_t count) {
  uint32_t i = 0, n = 0;
  float t = 0;
  // Sampling has a side effect: the first sample in a frame also moves the binding's time.
  if (!MenuAnimBinding_Advance(b, &i, &n, &t)) return false;
  const MenuAnimTrack* track = b->track;
  const uint32_t words = MenuAnimTrack_KeyWords(track->valueType);
  // Components the track does not have keep what the caller put there. A one-word track sampled as
  // a colour leaves the other three at 1.
  for (uint32_t c = 0; c < count && c < words; ++c) {
    const float a = AnimKeyComponent(track, i, c);
    out[c] = t == 0 ? a : a + (AnimKeyComponent(track, n, c) - a) * t;
  }
  return true;
}

// Connects the interface chunk loader to the registry. Create registers a track while it is still
// empty and Read fills it. After Read the track is either held by the registry or deleted, so the
// caller must not use the pointer unless the registry still finds it.
class TrackChunkServices final : public InterfaceAnimServices {
 public:
  bool IsRegistered(uint32_t nameHash) override { return MenuAnimTrack_Find(nameHash) != nullptr; }
  void* Create(const char* name) override {
    MenuAnimTrack* t = new MenuAnimTrack;
    MenuAnimTrack_Construct(t, name);
    return t;
  }
  bool Read(void* animation, ChunkReader* reader) override {
    MenuAnimTrack* t = static_cast<MenuAnimTrack*>(animation);
    if (MenuAnimTrack_Load(t, reader)) {
      // A track the registry refused (busy) is not kept.
      if (MenuAnimTrack_Find(t->nameHash) != t) MenuAnimTrack_Destroy(t);
      return true;
    }
    MenuAnimTrack_Destroy(t);
    return false;
  }
  bool Skip(ChunkReader* reader) override { return MenuAnimTrack_SkipRecord(reader); }
};
TrackChunkServices g_chunkServices;

}  // namespace

// Gives the 32-bit words each key takes. An unknown type has 0, so its keys carry times but no
// values.
uint32_t MenuAnimTrack_KeyWords(uint32_t valueType) {
  switch (valueType) {
    case 1: case 2: return 1;
    case 3: return 2;
    case 4: case 5: return 4;
    default: return 0;
  }
}

MenuAnimTrack::~MenuAnimTrack() {
  delete[] keyTimes;
  delete[] keyValues;
}

// A refused registration, for example for an empty name, is not reported here. Whoever needs the
// track kept has to look it up afterwards and compare pointers.
void MenuAnimTrack_Construct(MenuAnimTrack* t, const char* name) {
  t->nameHash = NameHash_Compute(name);
  MenuAnimTrack_Register(t);
}

// Reads the fields in stored order, with later versions adding theirs near the end. A failure can
// leave the track half filled, so callers should destroy it. Success also sets the event mode that
// all bindings share.
bool MenuAnimTrack_Load(MenuAnimTrack* t, ChunkReader* s) {
  MenuRecordReader r{s};
  const uint32_t v = r.U32();
  if (!r.ok) return false;
  if (v > kMenuAnimTrackLatest)
    return r.Fail("GUIMenu: animation track version %u is newer than this build reads (%u)", v, kMenuAnimTrackLatest);
  t->stateMask = r.U32();
  t->kind = r.U32();
  t->valueType = r.U32();
  const uint32_t count = r.U32();
  // The words per key decide how many keys can fit. Type 4 takes 4 + 4 * 4 = 20 bytes a key, so
  // 100 bytes left allow 5 keys at most.
  const uint32_t words = MenuAnimTrack_KeyWords(t->valueType);
  if (!r.ok) return r.Fail("GUIMenu: an animation track ends early");
  if (count > r.Left() / (4 + 4 * words))
    return r.Fail("GUIMenu: an animation track of %u keys does not fit its chunk", count);
  delete[] t->keyTimes;
  delete[] t->keyValues;
  t->keyTimes = count ? new float[count] : nullptr;
  t->keyValues = count && words ? new uint32_t[count * words]() : nullptr;
  t->keyCount = count;
  for (uint32_t i = 0; i < count; ++i) t->keyTimes[i] = r.F32();
  for (uint32_t i = 0; i < count * words; ++i) t->keyValues[i] = r.U32();
  t->duration = r.F32();
  t->flags = r.U32();
  if (v == 0) t->flags &= ~kMenuTrackSelfActive;
  if (v >= 2) {
    if (!VarRef_Read(s, &t->driver) || s->state == kChunkFailed) return r.Fail("GUIMenu: a track's driver cannot be read");
    t->useGuiTime = r.U8();
  }
  if (v >= 3) {
    t->smooth = r.U8();
    t->smoothTime = r.F32();
  }
  if (v >= 4) t->easing = r.U32();
  if (!r.ok) return r.Fail("GUIMenu: an animation track ends early");
  if (v == 5) {
    if (!MenuEventList_Load(s, &t->events)) return false;
    g_animEventMode = r.U8() != 0 ? 1 : 0;
  } else {
    g_animEventMode = 1;
  }
  if (!r.ok) return r.Fail("GUIMenu: an animation track ends early");
  return true;
}

// Parses the record into an unregistered temporary track, which leaves the stream at the record's
// end. The shared event mode is set just as for a track that is kept.
bool MenuAnimTrack_SkipRecord(ChunkReader* s) {
  MenuAnimTrack scratch;
  return MenuAnimTrack_Load(&scratch, s);
}

void MenuAnimTrack_Destroy(MenuAnimTrack* t) {
  if (!t) return;
  // A track refused as a duplicate has the same hash as the registered one. Comparing pointers
  // keeps its destruction from removing the other track.
  if (!g_animClearing && MenuAnimTrack_Find(t->nameHash) == t) MenuAnimTrack_Unregister(t->nameHash);
  delete t;
}

bool MenuAnimTrack_Register(MenuAnimTrack* t) {
  // Hash 0 (an empty name) is never found, so a track kept under it could
  // not be let go of by its owner: it is refused.
  if (!t || t->nameHash == 0 || AvlMap_IsIterated(&g_animTracks)) return false;
  if (!AvlMap_Insert(&g_animTracks, t->nameHash, t)) return false;
  // Bindings cache a failed lookup too, so a new track has to raise the generation before they
  // look again.
  ++g_animGeneration;
  return true;
}

// Only takes the track out of the registry; deleting it stays with the caller.
bool MenuAnimTrack_Unregister(uint32_t hash) {
  if (!AvlMap_Find(&g_animTracks, hash)) return false;
  ++g_animGeneration;
  return AvlMap_Remove(&g_animTracks, hash);
}

MenuAnimTrack* MenuAnimTrack_Find(uint32_t hash) {
  void** slot = hash ? AvlMap_Find(&g_animTracks, hash) : nullptr;
  return slot ? static_cast<MenuAnimTrack*>(*slot) : nullptr;
}

uint32_t MenuAnim_TrackCount() { return uint32_t(g_animTracks.count); }
void MenuAnim_FlushPendingRemovals() { AvlMap_FlushRemovals(&g_animTracks); }

// Deletes the registered tracks directly, without MenuAnimTrack_Destroy, since the map is being
// walked. Nothing happens if another walk is already under way.
void MenuAnim_ClearTracks() {
  if (AvlMap_IsIterated(&g_animTracks)) return;
  g_animClearing = true;
  AvlMap_ForEachAll(&g_animTracks, [](uint32_t, void** value, void*) {
    delete static_cast<MenuAnimTrack*>(*value);
    *value = nullptr;
  });
  AvlMap_Destroy(&g_animTracks);
  g_animTracks = AvlMap{};
  g_animClearing = false;
  // Every binding may still cache a deleted track. The new generation makes each one look it up
  // again before use.
  ++g_animGeneration;
}

void MenuAnim_InstallChunkServices() { InterfaceAnimServices_Install(&g_chunkServices); }

uint8_t MenuAnim_EventMode() { return g_animEventMode; }
void MenuAnim_SetEventMode(uint8_t mode) { g_animEventMode = mode; }
void MenuAnim_SetClock(const MenuAnimClock* clock) { g_animClock = clock; }

// ---- bindings ---------------------------------------------------------------------

MenuAnimBinding::~MenuAnimBinding() { GUISound_StopOwner(this); }

// Use this before reading `b->track`, since the cached pointer may belong to an older generation.
// A null result is cached as well.
MenuAnimTrack* MenuAnimBinding_Track(MenuAnimBinding* b) {
  if (b->trackGeneration != g_animGeneration) {
    b->track = MenuAnimTrack_Find(b->trackNameHash);
    b->trackGeneration = g_animGeneration;
  }
  return b->track;
}

float MenuAnimBinding_EndPosition(MenuAnimBinding* b) {
  MenuAnimTrack* t = MenuAnimBinding_Track(b);
  // A missing track or a speed of 0 answers 0, which also keeps the division from dividing by
  // zero. The sign of the speed is dropped.
  if (!t || b->speed == 0) return 0.0f;
  return std::fabs(t->duration / b->speed);
}

// Moves the binging's time once per frame, folds it into the track's range, turns it into an eased
// position and finds the keys around it. Further calls in the same frame do not add time again. On
// false the three outputs are untouched, although the time may have moved.
bool MenuAnimBinding_Advance(MenuAnimBinding* b, uint32_t* key, uint32_t* next, float* weight) {
  MenuAnimTrack* t = MenuAnimBinding_Track(b);
  if (!t) return false;
  const uint32_t F = AnimFrame();
  bool advanced = false;
  float d = 0;
  if (b->lastFrame != F) {
    advanced = true;
    // A binding not asked about in the previous frame counts as newly shown and starts afresh. If
    // it was last asked in frame 10 and now in 12, then 11 differs from 12 and it restarts, or
    // jumps to its end without the from-start flag.
    if (g_animEventMode == 1 && b->lastFrame + 1 != F) {
      b->eventBits = 0;
      if (b->flags & kMenuBindingFromStart) {
        b->delay = b->startTime;
        b->time = 0;
        if (t->driver.nameHash) b->smoothed = AnimDriverFloat(t);
      } else {
        b->time = MenuAnimBinding_EndPosition(b);
        b->delay = 0;
      }
    }
    d = AnimFrameTime();
    // The delay uses up frame time first and the rest goes to the animation. A delay of 0.01 in a
    // frame of 0.016 leaves 0.006 to advance by.
    if (b->delay > 0) {
      if (b->delay > d) {
        b->delay -= d;
        d = 0;
      } else {
        d -= b->delay;
        b->delay = 0;
      }
    }
    if (b->speed != 0) b->time += (b->flags & kMenuBindingReverse) ? -b->speed * d : b->speed * d;
    b->lastFrame = F;
  }
  // Tested only after the time has moved, so a track without keys still keeps its binding's clock
  // running.
  if (t->keyCount == 0) return false;
  // GUI time overwrites what was added above, so speed and delay have no effect on such a track.
  if (t->useGuiTime) b->time = AnimGuiTime();
  const float L = t->duration;
  const bool cycles = (t->flags & (kMenuTrackWrap | kMenuTrackPingPong)) != 0;
  // A ping-pong period covers the way there and back, so it is twice the duration.
  const float P = (t->flags & kMenuTrackPingPong) ? 2 * L : L;
  float time = b->time;
  if (!(time == time)) time = 0;  // a NaN from the data plays from the start
  // Past the end, a cycling track drops whole periods: with a period of 2, a time of 5 becomes 1.
  // Any other track is held at its end.
  if (time > P) {
    if (!cycles) time = P;
    else if (P == 0) time = 0;
    else time = AnimClamp(time - std::trunc(time / P) * P, 0, P);
  } else if (time < 0) {
    // Below zero, a cycling track comes in again from the end: with a period of 2, -0.5 becomes
    // 1.5.
    time = (cycles && P != 0) ? AnimClamp(time - (std::trunc(time / P) - 1) * P, 0, P) : 0;
  }
  // The folded time is stored before the ping-pong mirroring below. The binding thus remembers
  // which half it is in: with a duration of 2, a stored 3 is shown as 1.
  b->time = time;
  if ((t->flags & kMenuTrackPingPong) && time > L) time = AnimClamp(P - time, 0, L);
  float u = L != 0 ? time / L : 0.0f;
  float value = 0, lo = 0, hi = 0;
  if (AnimDriverValue(t, &value, &lo, &hi)) {
    // A driver replaces the time as the position. A value of 10 in a range of 0 to 50 gives 0.2.
    u = hi != lo ? (value - lo) / (hi - lo) : 0.0f;
    if (t->smooth && t->smoothTime > 0) {
      // The smoothed position moves only on the call that advanced the frame, or each extra sample
      // would speed it up. With a smooth time of 0.5 and 0.1 seconds passed it moves by 0.2 at
      // most and stops at the target.
      if (advanced) {
        const float step = d / t->smoothTime;
        if (b->smoothed < u) b->smoothed = b->smoothed + step > u ? u : b->smoothed + step;
        else if (b->smoothed > u) b->smoothed = b->smoothed - step < u ? u : b->smoothed - step;
      }
      u = b->smoothed;
    }
  }
  u = AnimEase(t->easing, u);
  // Finds the last key at or before the position, or key 0 if there is none. Searching from the
  // end relies on ascending key times, and of keys with equal times the later one wins.
  uint32_t i = t->keyCount - 1;
  while (i > 0 && t->keyTimes[i] > u) --i;
  uint32_t n = i;
  float w = 0;
  // Without one of these flags the track steps from key to key with weight 0. The last key has no
  // neighbour, so it is its own next key.
  if ((t->flags & (kMenuTrackInterpolate | kMenuTrackBlend)) && i + 1 < t->keyCount) {
    n = i + 1;
    const float span = t->keyTimes[n] - t->keyTimes[i];
    w = span > 0 ? AnimClamp((u - t->keyTimes[i]) / span, 0, 1) : 0.0f;
  }
  *key = i;
  *next = n;
  *weight = w;
  return true;
}

float MenuAnimBinding_SampleFloat(MenuAnimBinding* b) {
  float v = 0;
  AnimSample(b, &v, 1);
  return v;
}

void MenuAnimBinding_SampleVec2(MenuAnimBinding* b, float out[2]) {
  out[0] = out[1] = 0;
  AnimSample(b, out, 2);
}

// Falls back to 1 in all four components when there is nothing to sample.
void MenuAnimBinding_SampleColour(MenuAnimBinding* b, float out[4]) {
  float v[4] = {1, 1, 1, 1};
  if (AnimSample(b, v, 4))
    for (int c = 0; c < 4; ++c) out[c] = v[c];
  else
    for (int c = 0; c < 4; ++c) out[c] = 1;
}

// True means the caller gets two separate key values and the weight to blend them by. False means
// `value` alone counts: already interpolated, or zero when nothing could be sampled.
bool MenuAnimBinding_SampleQuad(MenuAnimBinding* b, float value[4], float second[4], float* weight) {
  *weight = 0;
  for (int c = 0; c < 4; ++c) value[c] = second[c] = 0;
  uint32_t i = 0, n = 0;
  float t = 0;
  if (!MenuAnimBinding_Advance(b, &i, &n, &t)) return false;
  const MenuAnimTrack* track = b->track;
  if ((track->flags & kMenuTrackBlend) && t != 0) {
    for (uint32_t c = 0; c < 4; ++c) {
      value[c] = AnimKeyComponent(track, i, c);
      second[c] = AnimKeyComponent(track, n, c);
    }
    *weight = t;
    return true;
  }
  for (uint32_t c = 0; c < 4; ++c) {
    const float a = AnimKeyComponent(track, i, c);
    value[c] = t == 0 ? a : a + (AnimKeyComponent(track, n, c) - a) * t;
  }
  return false;
}

bool MenuAnimBinding_IsActive(MenuAnimBinding* b, uint32_t stateMask) {
  MenuAnimTrack* t = MenuAnimBinding_Track(b);
  // In photo mode only tracks driven by a variable with "TimeAdvanced" in its name stay active,
  // whatever the state mask says.
  if (PhotoMode_IsActive()) return t && t->driver.nameHash && std::strstr(t->driver.name, "TimeAdvanced");
  if (g_animEventMode == 1) {
    if (!t) return false;
    if (stateMask & t->stateMask) return true;
    // A self-active track goes on outside its states while its time is neither 0 nor the duration,
    // so a transition under way can play out.
    return (t->flags & kMenuTrackSelfActive) && b->time != t->duration && b->time != 0;
  }
  return (b->flags & kMenuBindingPlaying) != 0;
}

bool MenuAnimBinding_IsFinished(MenuAnimBinding* b) {
  MenuAnimTrack* t = MenuAnimBinding_Track(b);
  // Cycling tracks never finish, and neither does a binding that is not playing.
  if ((t && (t->flags & (kMenuTrackWrap | kMenuTrackPingPong))) || !(b->flags & kMenuBindingPlaying)) return false;
  const float end = (b->flags & kMenuBindingReverse) ? 0.0f : MenuAnimBinding_EndPosition(b);
  return b->time == end;
}

void MenuAnimBinding_Reset(MenuAnimBinding* b, bool jumpToEnd) {
  MenuAnimTrack* t = MenuAnimBinding_Track(b);
  // Forgetting the held conditions lets those that are still true raise their events again at the
  // next update.
  b->eventBits = 0;
  if (g_animEventMode == 1 && jumpToEnd && (b->flags & kMenuBindingResetToEnd)) {
    b->time = MenuAnimBinding_EndPosition(b);
    // Marking this frame as done keeps Advance from adding time to the new position or taking the
    // binding for newly shown.
    b->lastFrame = AnimFrame();
    b->delay = 0;
  } else if (b->flags & kMenuBindingFromStart) {
    b->time = 0;
    b->delay = b->startTime;
    if (t && t->driver.nameHash) b->smoothed = AnimDriverFloat(t);
  } else {
    b->time = MenuAnimBinding_EndPosition(b);
    b->delay = 0;
  }
}

// Unlike a reset, this goes to the start whatever the flags say and keeps the remembered condition
// bits.
void MenuAnimBinding_Rewind(MenuAnimBinding* b) {
  MenuAnimTrack* t = MenuAnimBinding_Track(b);
  b->delay = b->startTime;
  b->time = 0;
  if (t && t->driver.nameHash) b->smoothed = AnimDriverFloat(t);
}

bool MenuEventList_HasEntries(const MenuEventList* list) {
  for (uint32_t i = 0; list && i < list->count; ++i)
    if (list->entries[i].actions) return true;
  return false;
}

uint32_t MenuAnimBinding_EventActions(MenuAnimBinding* b, uint32_t e) {
  MenuAnimTrack* t = MenuAnimBinding_Track(b);
  if (e == 0 || !t) return 0;
  // A track without usable events answers any event with 0x34, which is 0x20, 0x10 and 0x4
  // together: reset, jump to the end and stop.
  if (!MenuEventList_HasEntries(&t->events)) return 0x34;
  // Events 50 and 51 stand for groups. 50 joins the actions of the odd events 1 to 13, and 51
  // those of the even events 2 to 14.
  if (e == 50 || e == 51) {
    uint32_t actions = 0;
    for (uint32_t k = e == 50 ? 1 : 2; k <= 14; k += 2)
      if (const MenuEventEntry* entry = MenuEventList_Find(&t->events, k)) actions |= entry->actions;
    return actions;
  }
  const MenuEventEntry* entry = MenuEventList_Find(&t->events, e);
  return entry ? entry->actions : 0;
}

// Applies the action bits in a fixed order: reposition first, then the playing flags, then the
// sounds. With 0x34 the jump to the end overrides the reset's position, and the binding rests
// there stopped.
void MenuAnimBinding_HandleEvent(MenuAnimBinding* b, uint32_t e) {
  MenuAnimTrack* t = MenuAnimBinding_Track(b);
  if (e == 0 || !t) return;
  const uint32_t actions = MenuAnimBinding_EventActions(b, e);
  // This can be null even when there are actions, as for events 50 and 51 or the 0x34 default. The
  // sound and music steps therefore check it.
  const MenuEventEntry* entry = MenuEventList_Find(&t->events, e);
  if (actions & 0x20) {
    b->flags &= ~(kMenuBindingPlaying | kMenuBindingReverse);
    MenuAnimBinding_Reset(b, true);
  }
  if (actions & 0x8) MenuAnimBinding_Rewind(b);
  if (actions & 0x10) {
    b->time = MenuAnimBinding_EndPosition(b);
    b->lastFrame = AnimFrame();
    b->delay = 0;
  }
  if (actions & 0x1) {
    b->flags |= kMenuBindingPlaying;
    b->flags &= ~kMenuBindingReverse;
  }
  if (actions & 0x2) b->flags |= kMenuBindingPlaying | kMenuBindingReverse;
  // Comes after both play actions, so an event that carries a play and the stop leaves the binding
  // stopped.
  if (actions & 0x4) b->flags &= ~kMenuBindingPlaying;
  // The binding is the sound's owner, which lets action 0x100 and the binding's destructor stop
  // it.
  if ((actions & 0x40) && entry && entry->soundDefId) GUISound_Play(entry->soundDefId, b);
  if ((actions & 0x80) && entry && entry->musicState) AudioMusic_Get()->Music_RequestState(entry->musicState);
  if (actions & 0x100) GUISound_StopOwner(b);
  if ((actions & 0x200) && entry && entry->soundEventId) {
    AudioEvents* audio = AudioEvents_Get();
    if (const SoundEvent* ev = audio->FindEvent(entry->soundEventId)) {
      int32_t handle = -1;
      audio->TriggerEvent(ev, 999, nullptr, &handle);
    }
  }
}

uint32_t MenuEventList_ConditionBits(MenuEventList* list) {
  uint32_t bits = 0;
  for (uint32_t k = 0; k < 4; ++k) {
    MenuEventEntry* entry = MenuEventList_Find(list, 25 + k);
    // An entry without a condition counts as true. If events 25 and 27 hold, the bits are 1 and 4,
    // giving 5.
    if (entry && (!entry->condition || MenuCondition_Evaluate(entry->condition))) bits |= 1u << k;
  }
  return bits;
}

// Raises an event only when its condition turns true, not while it stays true. Going from bits 1
// to 5 raises event 27 alone.
void MenuAnimBinding_UpdateConditionEvents(MenuAnimBinding* b) {
  MenuAnimTrack* t = MenuAnimBinding_Track(b);
  if (!t) return;
  const uint32_t bits = MenuEventList_ConditionBits(&t->events);
  if (bits == b->eventBits) return;
  const uint32_t rising = bits & ~b->eventBits;
  // Stored before the events are handled, because a reset among them clears these bits. Storing
  // them afterwards would undo that clearing.
  b->eventBits = bits;
  for (uint32_t k = 0; k < 4; ++k)
    if (rising & (1u << k)) MenuAnimBinding_HandleEvent(b, 25 + k);
}

// ---- what elements ask of their bindings and event lists -----------------------------

namespace {

MenuAnimBinding* AnimBindingOf(const MenuElement* e, uint32_t i) {
  return i < e->bindingCount ? e->bindings[i] : nullptr;
}

// The entries are matched to the hooks by position, so their order must follow the declaration of
// MenuAnimationHooks.
const MenuAnimationHooks kElementHooks = {
    [](const MenuElement* e) { return uint32_t(e->bindingCount); },
    [](const MenuElement* e, uint32_t i, uint32_t eventId, MenuBindingInfo* out) {
      MenuAnimBinding* b = AnimBindingOf(e, i);
      MenuAnimTrack* t = b ? MenuAnimBinding_Track(b) : nullptr;
      // Without a track the answer is left as the caller prepared it.
      if (!t) return;
      out->hasTrack = true;
      out->trackFlags = t->flags;
      out->stateMask = t->stateMask;
      out->duration = t->duration;
      out->speed = b->speed;
      out->startTime = b->startTime;
      out->eventActions = MenuAnimBinding_EventActions(b, eventId);
    },
    [](MenuElement* e, uint32_t i, uint32_t eventId) {
      if (MenuAnimBinding* b = AnimBindingOf(e, i)) MenuAnimBinding_HandleEvent(b, eventId);
    },
    [](MenuElement* e, uint32_t i) {
      MenuAnimBinding* b = AnimBindingOf(e, i);
      if (!b) return;
      if (b->condition.termCount) {
        const bool held = MenuCondition_Evaluate(&b->condition);
        // Rewinds only when the condition turns true. Doing it on every update would hold the
        // animation at its start.
        if (held && !(b->flags & kMenuBindingConditionHeld)) MenuAnimBinding_Rewind(b);
        if (held) b->flags |= kMenuBindingConditionHeld;
        else b->flags &= ~kMenuBindingConditionHeld;
      }
      MenuAnimBinding_UpdateConditionEvents(b);
    },
    [](MenuElement* e, uint32_t i) {
      if (MenuAnimBinding* b = AnimBindingOf(e, i)) MenuAnimBinding_Rewind(b);
    },
    [](MenuElement* e, uint32_t i) {
      if (MenuAnimBinding* b = AnimBindingOf(e, i)) {
        b->delay = 0;
        b->time = MenuAnimBinding_EndPosition(b);
      }
    },
    [](MenuElement* e, uint32_t i, bool jumpToEnd) {
      if (MenuAnimBinding* b = AnimBindingOf(e, i)) MenuAnimBinding_Reset(b, jumpToEnd);
    },
    [] { return uint32_t(g_animEventMode); },
    [](const MenuElement* e, uint32_t eventId, MenuEventAnswer* out) {
      // False means the element has no event list at all. A list without usable entries answers
      // 0x34, as tracks do, and an unlisted event answers true with the output untouched.
      if (!e->events) return false;
      if (!MenuEventList_HasEntries(e->events)) {
        out->actions = 0x34;
        return true;
      }
      if (const MenuEventEntry* entry = MenuEventList_Find(e->events, eventId)) {
        out->actions = entry->actions;
        out->soundDefId = entry->soundDefId;
        out->musicState = entry->musicState;
        out->soundEventId = entry->soundEventId;
      }
      return true;
    },
    [](MenuElement* e, uint8_t* bits) {
      if (!e->events) return false;
      *bits = uint8_t(MenuEventList_ConditionBits(e->events));
      return true;
    },
};

// The counterpart of the sound steps in MenuAnimBinding_HandleEvent, with the element instead of a
// binding as the owner.
const MenuEventSounds kEventSounds = {
    [](uint32_t soundDefId, MenuElement* owner) { GUISound_Play(soundDefId, owner); },
    [](MenuElement* owner) { GUISound_StopOwner(owner); },
    [](uint32_t state) { AudioMusic_Get()->Music_RequestState(state); },
    [](uint32_t soundEventId) {
      AudioEvents* audio = AudioEvents_Get();
      if (const SoundEvent* ev = audio->FindEvent(soundEventId)) {
        int32_t handle = -1;
        audio->TriggerEvent(ev, 999, nullptr, &handle);
      }
    },
};

// What a drawn element's bindings give it this frame: the track's kind and
// its value sampled by the track's value type.
const MenuDrawnAnimation kDrawnAnimation = {
    [](MenuElement* e, uint32_t i, uint32_t stateMask) {
      MenuAnimBinding* b = AnimBindingOf(e, i);
      return b && MenuAnimBinding_IsActive(b, stateMask);
    },
    [](MenuElement* e, uint32_t i) {
      if (MenuAnimBinding* b = AnimBindingOf(e, i)) MenuAnimBinding_Rewind(b);
    },
    [](MenuElement* e, uint32_t i, MenuAnimValue* out) {
      MenuAnimBinding* b = AnimBindingOf(e, i);
      MenuAnimTrack* t = b ? MenuAnimBinding_Track(b) : nullptr;
      if (!t || !t->keyCount) return false;
      out->kind = t->kind;
      switch (t->valueType) {
        case 1:
        case 2:
          out->v[0] = MenuAnimBinding_SampleFloat(b);
          out->count = 1;
          return true;
        case 3:
          MenuAnimBinding_SampleVec2(b, out->v);
          out->count = 2;
          return true;
        case 4:
          MenuAnimBinding_SampleColour(b, out->v);
          out->count = 4;
          return true;
        case 5:
          // Nine values are two sets of four followed by the blend weight at index 8. Four means a
          // single finished value.
          out->count = MenuAnimBinding_SampleQuad(b, out->v, out->v + 4, out->v + 8) ? 9 : 4;
          return true;
        default:
          return false;
      }
    },
};

}  // namespace

// The tables are handed over by address and are constants with static lifetime, so they stay valid
// after this call.
void MenuAnim_InstallElementHooks() {
  MenuAnimationHooks_Install(&kElementHooks);
  MenuDrawnAnimation_Install(&kDrawnAnimation);
  MenuEventSounds_Install(&kEventSounds);
}
