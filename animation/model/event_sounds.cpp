/*
 * Starts, moves and stops the sounds that animation events set off on a model and on the models
 * hung from it. Tracked sounds are pooled records in a singly linked list on the model, while
 * one-shot sounds are played and let go. TriggerEvent plays at once; the two start functions
 * merely create or refresh a record, and the processing pass later gives it a voice. That pass
 * clears the refreshed marks, lets enabled animations fire their effect events, then keeps or
 * releases each record. The order matters, because a continuing sound lives just as long as it is
 * refreshed in every pass.
 */
#include "animation/model/event_sounds.h"

#include <atomic>

#include "animation/model/attach_node.h"
#include "animation/model/model_instance.h"
#include "animation/playback/anim_node.h"
#include "animation/playback/anim_set.h"
#include "animation/playback/pose_buffer.h"
#include "animation/services/game_flow_view.h"
#include "foundation/memory/block_pool.h"
#include "foundation/time/clock.h"
#include "foundation/time/random.h"
#include "resources/animation/animation.h"
#include "resources/services/audio_service.h"
#include "resources/services/audio_device_voices.h"
#include "resources/services/audio_events.h"
#include "resources/services/audio_voices.h"

namespace {
// The record pool: 32 records per chunk, made at start-up, freed at exit.
struct EventSoundPoolHolder {
  BlockPool* pool = BlockPool_New(32, sizeof(EventSoundRecord));
  std::atomic<int64_t> live{0};
  ~EventSoundPoolHolder() { BlockPool_Delete(pool); }
};
EventSoundPoolHolder g_eventSoundPool;

// The record goes to the head of the model's list with handle -1, meaning that no voice is held
// yet. Gives null when the pool is missing or cannot supply a record, so callers must check.
EventSoundRecord* EventSoundNew(ModelInstance* m) {
  if (!g_eventSoundPool.pool) return nullptr;
  auto* r = static_cast<EventSoundRecord*>(BlockPool_Alloc(g_eventSoundPool.pool));
  if (!r) return nullptr;
  ++g_eventSoundPool.live;
  *r = EventSoundRecord{-1, 0, 0, 0, 0, 0, m->eventSounds};
  m->eventSounds = r;
  return r;
}

// The event-kind flag decides which service owns the handle, so it must not be changed while a
// handle is still held.
void EventSoundStopVoice(EventSoundRecord* r) {
  AudioVoices* audio = AudioVoices_Get();
  if (r->flags & kEventSoundEventKind) {
    if (r->handle != -1) AudioEvents_Get()->StopEvent(r->handle);
    r->handle = -1;
  } else if (r->handle != -1) {
    audio->StopVoice(&r->handle, -1.0f, 1);
  }
}

// Unlinks the record at *link, stops it and gives it back to the pool.
void EventSoundRelease(EventSoundRecord** link) {
  // Working on the pointer that leads to the record makes the head and the middle of the list the
  // same case. Afterwards *link is the following record, so a caller's loop must not advance.
  EventSoundRecord* r = *link;
  *link = r->next;
  EventSoundStopVoice(r);
  BlockPool_Free(g_eventSoundPool.pool, r);
  --g_eventSoundPool.live;
}

// Gives the newest match, since records are added at the head. TriggerEvent adds records without
// searching, so several may share an event id.
EventSoundRecord* EventSoundFind(ModelInstance* m, uint32_t eventId) {
  for (EventSoundRecord* r = m->eventSounds; r; r = r->next)
    if (r->eventId == eventId) return r;
  return nullptr;
}

// The sound of a definition for this owner: altSound for other owners.
uint32_t EventSoundPick(const ModelInstance* m, const AnimSoundEvent* def) {
  const uint32_t alt = def->words[kEventDefAltSound];
  GameFlowView* flow = GameFlowView_Get();
  // The alternative needs all three: a nonzero entry, a registered predicate and a true answer for
  // the owner. Otherwise the main sound is used.
  if (alt && flow->HasEventSoundOwnerPredicate() && flow->EventSoundOwnerPredicate(m->ownerGuid)) return alt;
  return def->words[kEventDefSound];
}

// The definition of an event: the model's tables, then the clip's.
const AnimSoundEvent* EventSoundDef(ModelInstance* m, uint32_t eventId, AnimInstance* a, bool* fromClip) {
  *fromClip = false;
  if (const AnimSoundEvent* d = ModelInstance_FindEventDef(m, eventId)) return d;
  if (a && a->clip) {
    *fromClip = true;
    return EventDefTable_Find(a->clip->soundEventCount, a->clip->soundEvents, eventId);
  }
  return nullptr;
}

// Searches the model's own skeletons first, then attached models depth first, so the nearest
// definition wins. The depth limit ends the recursion even if attachments form a loop.
const AnimSoundEvent* EventSoundFindDepth(ModelInstance* m, uint32_t eventId, int32_t depth) {
  for (const Skeleton* s : m->skeletons)
    if (s)
      if (const AnimSoundEvent* d = EventDefTable_Find(s->soundEventCount, s->soundEvents, eventId)) return d;
  if (depth >= kModelAttachMaxDepth) return nullptr;
  for (AttachNode* n = m->nodes; n; n = n->nextSibling) {
    ModelInstance* c = AttachNode_AsModelInstance(n->ChildMesh());
    if (c && c != m)
      if (const AnimSoundEvent* d = EventSoundFindDepth(c, eventId, depth + 1)) return d;
  }
  return nullptr;
}

// The condition for keeping a tied record: the animation tree is enabled, and the instance still
// exists, is enabled and is playing.
bool EventSoundAnimPlaying(ModelInstance* m, uint32_t id) {
  AnimSet& set = m->animSet;
  if (!set.root || !(set.root->flags & kNodeEnabled)) return false;
  AnimInstance* a = AnimSet_FindInstance(&set, id);
  return a && (a->flags & kNodeEnabled) && a->PlayState() == kPlayPlaying;
}

Vec3 EventSoundRootPosition(ModelInstance* m) {
  const PoseBuffer* pose = ModelInstance_Pose(m);
  if (!m->skeletons[0] || m->skeletons[0]->boneCount <= 0 || !pose || !pose->bones ||
      !(pose->header & kPoseComplete))
    return m->position;
  Vec3 p = pose->bones[0].position;
  // A model-space bone is turned by the model's orientation and then shifted: bone (0, 0, 1) on an
  // unrotated model at (5, 0, 0) gives (5, 0, 1). A world-space pose is used as it stands.
  if (!(pose->header & kPoseWorldSpace)) {
    Vec3 r;
    Quat_RotateVec3(m->orientation, &r, p);
    p = Vec3_Add(r, m->position);
  }
  return p;
}

struct EventSoundCollect {
  static void Visit(uint32_t, void* value, void*) {
    AnimInstance* a = *static_cast<AnimInstance**>(value);
    if (a->flags & kNodeEnabled) AnimInstance_FireEffectEvents(a);
  }
};

void EventSoundProcessDepth(ModelInstance* m, int32_t depth);
}  // namespace

int64_t EventSoundPool_LiveRecords() { return g_eventSoundPool.live.load(); }

// Needs a table sorted by id, because it finds the first match by halving. Equal ids are variants
// of one event: for ids {3, 7, 7, 9} and id 7, lo ends at 1 and end at 3, so entry 1 or 2 is
// picked at random. A single match draws no random number.
const AnimSoundEvent* EventDefTable_Find(uint32_t count, const AnimSoundEvent* defs, uint32_t id) {
  if (!defs || count == 0) return nullptr;
  uint32_t lo = 0, hi = count;
  while (lo < hi) {
    const uint32_t mid = lo + (hi - lo) / 2;
    if (defs[mid].words[kEventDefId] < id)
      lo = mid + 1;
    else
      hi = mid;
  }
  if (lo >= count || defs[lo].words[kEventDefId] != id) return nullptr;
  uint32_t end = lo;
  while (end < count && defs[end].words[kEventDefId] == id) ++end;
  const uint32_t run = end - lo;
  return run == 1 ? &defs[lo] : &defs[lo + (Random_Next() >> 1) % run];
}

const AnimSoundEvent* ModelInstance_FindEventDef(ModelInstance* m, uint32_t eventId) {
  return EventSoundFindDepth(m, eventId, 0);
}

void ModelInstance::TriggerEvent(uint32_t eventId, AnimInstance* a, const Vec3* position, uint32_t flags) {
  // The owner hears every point event, whether or not it has a sound.
  if (eventListener) eventListener->OnModelEvent(eventId);
  bool fromClip = false;
  const AnimSoundEvent* def = EventSoundDef(this, eventId, a, &fromClip);
  if (!def) return;
  AudioVoices* audio = AudioVoices_Get();
  // The wave gets the event id just when the definition came from the clip and neither a sound nor
  // a sound event was handled below; otherwise it gets 0.
  uint32_t waveEventId = fromClip ? eventId : 0;
  const Vec3 at = position ? *position : this->position;
  const uint32_t s = EventSoundPick(this, def);
  if (s) {
    const AudioSoundDefinition* sd = audio->FindDefinition(s);
    if (sd && !audio->DefinitionDisabled(sd)) {
      // Following or tied sounds need a record, so that later passes can move or stop them. If no
      // record is to be had, the sound is not played.
      if (flags & (kEventFireFollow | kEventFireTie)) {
        if (EventSoundRecord* r = EventSoundNew(this)) {
          r->eventId = eventId;
          r->soundHash = s;
          r->animInstanceId = a ? a->id : 0;
          if (flags & kEventFireFollow) r->flags |= kEventSoundFollow;
          if (flags & kEventFireTie) r->flags |= kEventSoundTied;
          audio->Play(sd, &r->handle, at, 1.0f, ownerGuid);
        }
      } else {
        int32_t untracked = -1;
        audio->Play(sd, &untracked, at, 1.0f, ownerGuid);
        // Nobody keeps this handle, so the voice is let go to play out by itself.
        if (untracked != -1) audio->DetachVoice(&untracked);
      }
      waveEventId = 0;
    }
  }
  if (def->words[kEventDefSoundEvent]) {
    ModelInstance_StartEventSoundEvent(this, eventId, a, def->words[kEventDefSoundEvent], flags);
    waveEventId = 0;
  }
  if (def->words[kEventDefWave]) {
    const int32_t voice = AudioDeviceVoices_Get()->PlayWave(def->words[kEventDefWave], waveEventId);
    if (voice != -1 && !AudioDeviceVoices_Get()->SoundOutputOff())
      AudioDeviceVoices_Get()->StartDeviceVoice(voice, &def->words[kEventDefWaveParams], at);
  }
}

// Asks for a continuing sound. An existing record is refreshed; a new one is created without a
// voice, and the processing pass starts it on finding handle -1.
void ModelInstance_StartEventSound(ModelInstance* m, uint32_t eventId, AnimInstance* anim, uint32_t flags) {
  const uint32_t a = anim ? anim->id : 0;
  AudioVoices* audio = AudioVoices_Get();
  if (EventSoundRecord* r = EventSoundFind(m, eventId)) {
    // The sound is chosen again just on the first refresh of a pass, and just when another
    // animation instance has taken over the event.
    if (!(r->flags & kEventSoundRefreshed) && (r->flags & kEventSoundContinuing) && r->animInstanceId != a) {
      bool fromClip = false;
      const AnimSoundEvent* def = EventSoundDef(m, eventId, anim, &fromClip);
      if (def && def->words[kEventDefSoundEvent]) {
        ModelInstance_StartEventSoundEvent(m, eventId, anim, def->words[kEventDefSoundEvent], flags);
        return;
      }
      // Without a definition for the new animation the voice stops, but the record stays in the
      // list with sound 0.
      if (!def) {
        if (r->handle != -1) audio->StopVoice(&r->handle, -1.0f, 1);
        r->soundHash = 0;
      } else {
        const uint32_t s = EventSoundPick(m, def);
        // If both animations pick the same sound, the voice runs on without a break.
        if (s != r->soundHash) {
          if (r->handle != -1) audio->StopVoice(&r->handle, -1.0f, 1);
          r->soundHash = s;
        }
      }
      r->animInstanceId = a;
    }
    r->flags |= kEventSoundRefreshed;
    return;
  }
  bool fromClip = false;
  const AnimSoundEvent* def = EventSoundDef(m, eventId, anim, &fromClip);
  if (!def) return;
  if (def->words[kEventDefSoundEvent]) {
    ModelInstance_StartEventSoundEvent(m, eventId, anim, def->words[kEventDefSoundEvent], flags);
    return;
  }
  EventSoundRecord* r = EventSoundNew(m);
  if (!r) return;
  r->eventId = eventId;
  r->soundHash = def->words[kEventDefSound];
  r->animInstanceId = a;
  r->flags = kEventSoundRefreshed | kEventSoundContinuing | ((flags & kEventFireTie) ? kEventSoundTied : 0);
}

void ModelInstance_StartEventSoundEvent(ModelInstance* m, uint32_t eventId, AnimInstance* anim, uint32_t hash,
                                        uint32_t flags) {
  if (EventSoundRecord* r = EventSoundFind(m, eventId)) {
    if (!(r->flags & kEventSoundEventKind)) {
      // The old voice is stopped before the event-kind flag is set; the other way round, its
      // handle would go to the wrong service.
      EventSoundStopVoice(r);
      r->flags = (r->flags & ~(kEventSoundContinuing | kEventSoundFollow)) | kEventSoundEventKind;
      r->soundHash = hash;
      r->animInstanceId = anim ? anim->id : 0;
    }
    // A record that is already of the event kind is just refreshed: its hash, instance and handle
    // stay as they are.
    r->flags |= kEventSoundRefreshed;
    return;
  }
  EventSoundRecord* r = EventSoundNew(m);
  if (!r) return;
  r->eventId = eventId;
  r->soundHash = hash;
  r->animInstanceId = anim ? anim->id : 0;
  r->flags = kEventSoundRefreshed | kEventSoundEventKind | ((flags & kEventFireTie) ? kEventSoundTied : 0);
}

namespace {
void EventSoundProcessDepth(ModelInstance* m, int32_t depth) {
  // Must come before the animations fire, since firing is what can set the marks again for this
  // pass.
  for (EventSoundRecord* r = m->eventSounds; r; r = r->next) r->flags &= ~kEventSoundRefreshed;
  AnimSet& set = m->animSet;
  if (m->skeletons[0] && set.root && (set.root->flags & kNodeEnabled))
    HashTable_ForEach(&set.instances, &EventSoundCollect::Visit, nullptr);
  if (m->eventSounds) {
    AudioVoices* audio = AudioVoices_Get();
    const Vec3 root = EventSoundRootPosition(m);
    for (EventSoundRecord** link = &m->eventSounds; *link;) {
      EventSoundRecord* r = *link;
      bool keep = true;
      // Checked first, so a tied record ends with its animation whatever its kind and even if it
      // was refreshed.
      if ((r->flags & kEventSoundTied) && !EventSoundAnimPlaying(m, r->animInstanceId)) {
        keep = false;
      } else if (r->flags & kEventSoundEventKind) {
        // The first pass for a sound event starts it. If the event is not found or gives no
        // handle, the record is dropped instead of trying again.
        if (r->handle == -1) {
          const SoundEvent* ev = AudioEvents_Get()->FindEvent(r->soundHash);
          if (ev) AudioEvents_Get()->TriggerEvent(ev, m->ownerGuid, &root, &r->handle);
          keep = r->handle != -1;
        } else if (AudioEvents_Get()->EventAlive(r->handle)) {
          AudioEvents_Get()->SetEventPosition(r->handle, root);
        } else {
          keep = false;
        }
      } else if (r->flags & kEventSoundContinuing) {
        if (!(r->flags & kEventSoundRefreshed)) {
          keep = false;
        } else {
          // A voice that has ended is released, so the code below starts the sound again: a
          // continuing sound repeats for as long as it is refreshed. If no voice starts, the
          // record stays and the next pass tries again.
          if (r->handle != -1 && !audio->VoicePlaying(r->handle)) audio->ReleaseVoice(&r->handle);
          if (r->handle != -1) {
            audio->SetVoicePosition(r->handle, root);
          } else if (const AudioSoundDefinition* sd = audio->FindDefinition(r->soundHash)) {
            audio->Play(sd, &r->handle, root, 1.0f, m->ownerGuid);
          }
        }
      } else if (r->handle != -1 && audio->VoicePlaying(r->handle)) {
        if (r->flags & kEventSoundFollow) audio->SetVoicePosition(r->handle, root);
      } else {
        // A sound from TriggerEvent is not restarted; its record goes once the voice has ended or
        // if none was obtained.
        if (r->handle != -1) audio->ReleaseVoice(&r->handle);
        keep = false;
      }
      if (keep)
        link = &r->next;
      else
        EventSoundRelease(link);
    }
  }
  // Hung instances: each is serviced once per frame (its node may have run
  // it already this frame).
  if (depth >= kModelAttachMaxDepth) return;
  const uint32_t frame = FrameClock_Get().frameCounter;
  for (AttachNode* n = m->nodes; n; n = n->nextSibling) {
    ModelInstance* c = AttachNode_AsModelInstance(n->ChildMesh());
    if (!c || c == m || c->lastEventFrame == frame) continue;
    // Stamped before the recursion, so a model reached again by another path in the same frame is
    // skipped.
    c->lastEventFrame = frame;
    EventSoundProcessDepth(c, depth + 1);
  }
}
}  // namespace

// Makes no frame check for the model itself, so calling it twice in a frame processes that model
// twice; ModelInstance_ProcessAnimEventsOnce guards against that.
void ModelInstance_ProcessAnimEvents(ModelInstance* m) { EventSoundProcessDepth(m, 0); }

void ModelInstance_ProcessAnimEventsOnce(ModelInstance* m) {
  const uint32_t frame = FrameClock_Get().frameCounter;
  if (m->lastEventFrame == frame) return;
  ModelInstance_ProcessAnimEvents(m);
  m->lastEventFrame = frame;
}

// Each release moves the list head on, so the loop ends with an empty list and the voices stopped.
void ModelInstance_StopEventSounds(ModelInstance* m) {
  while (m->eventSounds) EventSoundRelease(&m->eventSounds);
}
