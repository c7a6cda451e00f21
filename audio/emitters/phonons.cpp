/*
 * Decides for each placed emitter, every sound frame, whether its voice starts, runs on or stops,
 * from the listener's position and the record's flags. Phonon_UpdateAll walks a snapshot of the
 * global table's map; while the walking flag is set, Phonon_Create refuses and PhononTable_Remove
 * only queues the GUID, so removals wait until the walk ends. The map owns the records, and a
 * voiceId of -1 means that a record holds no voice.
 */
#include "audio/emitters/phonons.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "audio/core/sound_system.h"
#include "audio/data/dialogue_tables.h"
#include "audio/voices/sound_voice.h"
#include "foundation/time/clock.h"
#include "game/flow/game_flow.h"
#include "network/base/net_game.h"
#include "resources/services/audio_service.h"

namespace {
PhononTable g_table;

void StopVoice(PhononRecord* p, uint32_t flags) {
  if (p->voiceId != -1) Sound_StopVoice(&p->voiceId, -1.0f, flags);
  p->voiceId = -1;
}

// Does not stop the voice, so callers do that first; the volume belongs to the record and goes
// back through its service.
void FreePhonon(PhononRecord* p) {
  if (!p) return;
  if (p->volume) VolumeService_Get()->Destroy(p->volume);
  delete p;
}

// A networked game whose machine has no local player hears no phonon.
bool NetGame_NoLocalPlayer() { return NetGame_IsNetworked() && GameFlow_Vars().localPlayerCount == 0; }

float RealTime() { return FrameClock_Get().realTotal; }

// Works in two passes: voices are stopped and queued removals applied while the records still
// exist, then the records are freed and the map destroyed. The id counters are untouched, so
// Phonon_ResetAll sets them itself.
void FreeAll(PhononTable* t) {
  t->walking = true;
  AvlMapSnapshot snap;
  AvlMapSnapshot_Take(&snap, &t->map);
  while (AvlMapNode* n = AvlMapSnapshot_Next(&snap)) StopVoice(static_cast<PhononRecord*>(n->value), 0);
  AvlMapSnapshot_Release(&snap);
  PhononTable_ApplyRemovals(t);
  t->walking = false;
  AvlMap_ForEach(&t->map, t->map.root, [](uint32_t, void** v, void*) { FreePhonon(static_cast<PhononRecord*>(*v)); });
  AvlMap_Destroy(&t->map);
  std::free(t->pending);
  t->pending = nullptr;
  t->pendingCount = t->pendingCapacity = 0;
}
}  // namespace

PhononTable* Phonon_Table() { return &g_table; }

// With nextLowId at 100000 and GUIDs 100000 and 100001 taken, this returns 100002 and leaves the
// counter at 100003. The caller still has to insert the id.
uint32_t Phonon_AllocId(PhononTable* t) {
  uint32_t id = t->nextLowId;
  while (AvlMap_Find(&t->map, id)) ++id;
  t->nextLowId = id + 1;
  return id;
}

PhononRecord* Phonon_Create(PhononTable* t, uint32_t guid) {
  if (t->walking || t->frozen || AvlMap_IsIterated(&t->map)) return nullptr;
  if (guid == kSoundOwnerNone) guid = Phonon_AllocId(t);
  if (AvlMap_Find(&t->map, guid)) return nullptr;
  if (guid < kPhononFirstHighGuid) {
    if (t->nextLowId <= guid) t->nextLowId = guid + 1;
  } else if (t->nextHighId <= guid) {
    t->nextHighId = guid + 1;
  }
  PhononRecord* p = new (std::nothrow) PhononRecord;
  if (!p) return nullptr;
  p->guid = guid;
  if (!AvlMap_Insert(&t->map, guid, p)) {
    delete p;
    return nullptr;
  }
  return p;
}

PhononRecord* Phonon_Find(PhononTable* t, uint32_t guid) {
  void** slot = AvlMap_Find(&t->map, guid);
  return slot ? static_cast<PhononRecord*>(*slot) : nullptr;
}

void PhononTable_Remove(PhononTable* t, uint32_t guid) {
  // The queue's capacity goes 8, 16, 32 and so on. A GUID queued twice does no harm, since the
  // second removal finds no record.
  if (t->walking) {
    if (t->pendingCount == t->pendingCapacity) {
      const uint32_t room = t->pendingCapacity ? t->pendingCapacity * 2 : 8;
      auto* grown = static_cast<uint32_t*>(std::realloc(t->pending, room * sizeof(uint32_t)));
      if (!grown) return;
      t->pending = grown;
      t->pendingCapacity = room;
    }
    t->pending[t->pendingCount++] = guid;
    return;
  }
  PhononRecord* p = Phonon_Find(t, guid);
  if (!p) return;
  StopVoice(p, 0);
  AvlMap_Remove(&t->map, guid);
  FreePhonon(p);
}

void PhononTable_ApplyRemovals(PhononTable* t) {
  const bool walking = t->walking;
  // With walking still set, PhononTable_Remove would append to the very list this loop reads
  // instead of removing anything.
  t->walking = false;
  for (uint32_t i = 0; i < t->pendingCount; ++i) PhononTable_Remove(t, t->pending[i]);
  t->pendingCount = 0;
  t->walking = walking;
}

void PhononTable_Clear(PhononTable* t) { FreeAll(t); }

void Phonon_ResetAll() {
  FreeAll(&g_table);
  g_table.nextLowId = kPhononFirstLowGuid;
  g_table.nextHighId = kPhononFirstHighGuid;
  g_table.frozen = false;
}

bool Sound_IsListenerInSphere(const Vec3& c, float r) {
  if (!Sound_IsListenerValid(0)) return false;
  return Vec3_DistanceSq(Sound_ListenerPosition(), c) < r * r;
}

bool Sound_IsListenerInBox(const Vec3& c, const Vec3& h, const Quat* q) {
  if (!Sound_IsListenerValid(0)) return false;
  const Vec3 l = Sound_ListenerPosition();
  // The sign of d does not matter, since absolute values are compared. Turning it by the
  // conjugate, the inverse of a unit quaternion, brings it into the box's own axes.
  Vec3 d{c.x - l.x, c.y - l.y, c.z - l.z};
  if (q) d = Quat_Rotated(Quat_Conjugate(*q), d);
  return std::fabs(d.x) <= h.x && std::fabs(d.y) <= h.y && std::fabs(d.z) <= h.z;
}

bool Sound_IsListenerInAabb(const float b[6]) {
  if (!Sound_IsListenerValid(0)) return false;
  const Vec3 l = Sound_ListenerPosition();
  return l.x >= b[0] && l.x <= b[3] && l.y >= b[1] && l.y <= b[4] && l.z >= b[2] && l.z <= b[5];
}

void Phonon_Update(uint32_t guid, PhononRecord* p) {
  if (!p) return;
  if (NetGame_NoLocalPlayer()) {
    StopVoice(p, 0);
    return;
  }
  const Vec3 at{p->position[0], p->position[1], p->position[2]};
  bool inRange;
  if (p->flags & kPhononBox) {
    const Quat q{p->orientation[0], p->orientation[1], p->orientation[2], p->orientation[3]};
    inRange = Sound_IsListenerInBox(at, Vec3{p->outerExtents[0], p->outerExtents[1], p->outerExtents[2]},
                                    (p->flags & kPhononOriented) ? &q : nullptr);
  } else {
    inRange = Sound_IsListenerInSphere(at, p->radius);
  }
  // The keep range only holds a running voice: for a sphere of radius 10 with keepRange 15, a
  // listener at 12 keeps it going but is not in range.
  const bool keep = inRange || ((p->flags & kPhononKeepRange) && Sound_IsListenerInSphere(at, p->keepRange));
  // A request is normally spent by this update, and the local copy lets it still start the voice
  // below. With kPhononStartInRegion it stays pending until the listener is in range.
  const bool triggeredBefore = p->triggerPending != 0;
  if (inRange || !(p->flags & kPhononStartInRegion)) p->triggerPending = 0;
  if (p->voiceId != -1) {
    if (!p->active) {
      StopVoice(p, 1);
      return;
    }
    if (!keep) StopVoice(p, 0);
  } else if (!p->active) {
    return;
  }
  p->loaded = 0;
  if (!Sound_IsVoicePlaying(p->voiceId)) {
    const SoundDef* def = static_cast<const SoundDef*>(p->definition);
    if (!def) {
      char message[64];
      std::snprintf(message, sizeof message, "Phonon with GUID=%d has a missing sound event", int(guid));
      (void)message;
    } else if (!def->looped && (p->flags & kPhononRepeat)) {
      // A sound started at 20.0 with an interval of 5 may repeat once real time is past 25.0; an
      // interval of 0 skips the wait.
      if (p->repeatInterval == 0.0f || RealTime() > p->lastStartTime + p->repeatInterval) {
        bool inTrigger;
        if (p->flags & kPhononTriggerSphere) inTrigger = Sound_IsListenerInSphere(at, p->triggerRadius);
        else if (p->flags & kPhononTriggerBox) inTrigger = Sound_IsListenerInAabb(p->triggerBox);
        else inTrigger = inRange;
        // After a start the listener must be seen outside the trigger region, with the voice
        // silent and the interval over, before coming back in plays the sound again.
        if (!inTrigger) p->armed = 1;
        else if (p->armed) p->triggerPending = 1;
      }
    } else if (def->looped && inRange) {
      p->triggerPending = 1;
    }
    if (def && (p->triggerPending || triggeredBefore) && (inRange || !(p->flags & kPhononStartInRegion))) {
      if (p->voiceId == -1) {
        p->lastStartTime = RealTime();
        p->voiceId = Phonon_AllocVoice(p);
      }
      Phonon_PlayVoice(p->voiceId, p);
      p->triggerPending = 0;
      p->armed = 0;
    }
    // Gives up the id of a voice that failed to start or has run out, so a later start allocates a
    // new one and stamps lastStartTime.
    if (!Sound_IsVoicePlaying(p->voiceId)) StopVoice(p, 0);
  }
}

void Phonon_UpdateAll() {
  AudioTablesScope lock;
  PhononTable* t = &g_table;
  if (!t->map.root) return;
  t->walking = true;
  AvlMapSnapshot snap;
  AvlMapSnapshot_Take(&snap, &t->map);
  while (AvlMapNode* n = AvlMapSnapshot_Next(&snap)) Phonon_Update(n->key, static_cast<PhononRecord*>(n->value));
  AvlMapSnapshot_Release(&snap);
  t->walking = false;
  PhononTable_ApplyRemovals(t);
}
