/*
 * Turns the physics step's impact events into short-lived effects and frees them when their time
 * is up. Each frame the current handler's Update sorts events that are fast enough into impacts
 * and slides, registers an object for a new contact, starts it, and then expires old records. A
 * record and its object point at each other, and whichever is freed first clears the link so that
 * nothing is freed twice. The timed-list calls work on the table chosen last. Starts, moves and
 * volume changes leave bits in the object's flags for the snapshot writer.
 */
#include "network/contact_effects/contact_effect.h"

#include "network/contact_effects/contact_snapshot.h"

#include <cmath>
#include <new>

#include "app/engine.h"
#include "foundation/math/matrix3.h"
#include "foundation/tasks/stage_list.h"
#include "foundation/time/clock.h"
#include "physics/contacts/impact_events.h"
#include "physics/physics_init.h"
#include "render/effects/base/effect_instance.h"
#include "resources/services/audio_service.h"
#include "resources/services/audio_device_voices.h"
#include "resources/services/audio_voices.h"
#include "resources/services/render_effects_decals.h"
#include "resources/services/render_effects_particles.h"
#include "resources/services/render_effects_trails.h"

namespace {

// The contacts' state: the machine's timed contacts and the table in use,
// the effects' settings, the engine's own handler
// and the one installed (null: the engine's), the snapshot buffer and the
// decal sender.
struct ContactEffectsState {
  TimedContactTable own;
  TimedContactTable* current = &own;  // what the timed-list operations work on
  float minSpeed = 0.5f;
  bool slides = false;
  ContactEffectHandler engineHandler;
  ContactEffectHandler* handler = nullptr;
  uint8_t snapshotBuffer[kContactSnapshotBufferSize];
  ContactDecalSender decalSender = nullptr;
};

ContactEffectsState g_contacts;

TimedContactTable& T() { return *g_contacts.current; }

// The table a record belongs to: an object destroyed while another table
// is in use gives its record back where it came from.
TimedContactTable& TableOf(const TimedContactRecord* r) { return r->table ? *r->table : T(); }

// Runs once per table. Counting down leaves pool[0] at the front of the free list, and the table
// stamp lets TableOf find a record's home later.
void PoolInit() {
  if (T().poolReady) return;
  T().freeList = nullptr;
  for (uint32_t i = kTimedContactPoolSize; i-- > 0;) {
    T().pool[i].table = &T();
    T().pool[i].next = T().freeList;
    T().freeList = &T().pool[i];
  }
  T().poolReady = true;
}

// Key order matters: (7, 3) gives 7 + 12 = 19 but (3, 7) gives 31, so register and look up with
// the same order.
uint32_t Bucket(uint32_t first, uint32_t second) { return (first + second * 4) % kTimedContactBuckets; }

// Unlinks, stops (unless told not to), deletes the object and returns the
// record to the pool.
void Release(TimedContactRecord* r, bool stop, bool immediate) {
  TimedContactTable& t = TableOf(r);
  TimedContactRecord** link = &t.buckets[Bucket(r->key[0], r->key[1])];
  while (*link && *link != r) link = &(*link)->next;
  if (*link) *link = r->next;
  ContactEffect* object = r->object;
  r->object = nullptr;
  if (object) {
    // Cleared before the delete, because the destructor releases any record it still finds and
    // would return this one to the pool twice.
    object->record = nullptr;
    if (stop) object->Stop(immediate);
    delete object;
  }
  // This overwrites the chain link, so a caller walking a bucket must read next before calling
  // Release.
  r->next = t.freeList;
  t.freeList = r;
  --t.live;
}

void PlaceMain(ContactEffect* e, const Vec3& at, const Vec3& normal, uint32_t owner) {
  Matrix3 basis;
  Matrix3_FromDirection(&basis, normal);
  e->mainEffect.position = at;
  if (e->mainEffect.templateHash)
    e->mainEffect.liveId =
        RenderEffectsParticles_Get()->Spawn(at, basis, e->mainEffect.templateHash, e->mainEffect.kind, owner);
  if (e->mainEffect.liveId) e->flags |= kContactEffectStarted | kContactMoved | kContactTurned;
}

void PlaySound(ContactEffect* e, const Vec3& at, uint32_t owner) {
  if (e->sound.key == 0) return;
  AudioVoices* audio = AudioVoices_Get();
  audio->Play(audio->FindDefinition(e->sound.key), &e->sound.voice, at, e->sound.volume, owner);
  e->flags |= kContactSoundStarted | kContactMoved;
}

void PlaceWorldDecal(ContactEffect* e, const Vec3& at, const Vec3& normal, const Vec3& velocity) {
  if (!e->decal.present) return;
  // Works on a copy, since the placed request is shifted by the decal origin while the sender
  // below gets the stored one with the unshifted position.
  DecalRequest request = e->decal.request;
  request.position = Vec3_Sub(at, RenderEffectsDecals_Get()->Decal_Origin());
  request.direction = Vec3_Neg(normal);
  if ((e->flags & kContactAlignDecal) && Vec3_LengthSq(velocity) > 0.0f) request.direction = velocity;
  e->worldDecal = RenderEffectsDecals_Get()->Decal_Place(request) ? 1 : 0;
  if (e->worldDecal && !(e->flags & kContactLocalDecal) && g_contacts.decalSender) {
    const bool aligned = (e->flags & kContactAlignDecal) && Vec3_LengthSq(velocity) > 0.0f;
    g_contacts.decalSender(e->decal.request, at, normal, aligned ? &velocity : nullptr);
  }
}

void ContactsStage() {
  ContactEffectHandler_Current()->Update(GameClock_Step(), GameClock_Time());
}

}  // namespace

ContactEffect::~ContactEffect() {
  // A record is still here only when the object is deleted directly. Emptying r->object makes
  // Release skip its own delete and just return the record; running effects are not stopped.
  if (record) {
    TimedContactRecord* r = record;
    record = nullptr;
    r->object = nullptr;
    Release(r, false, false);
  }
}

void ContactEffect::StartAtContact(const ContactRecord& c) {
  contact = c;
  direction = c.normal;
  if (c.target == 0) PlaceWorldDecal(this, c.position, c.normal, c.velocity);
  PlaceMain(this, c.position, c.normal, c.source);
  PlaySound(this, c.position, c.source);
  flags |= kContactStarted;
}

void ContactEffect::Update(const ContactRecord& c) {
  contact = c;
  if (!(flags & kContactFollow)) return;
  SetTransform(&c.position, &c.normal, nullptr);
}

void ContactEffect::Stop(bool immediate) {
  if (mainEffect.liveId) {
    Fx_QueueFinish(mainEffect.liveId, immediate);
    mainEffect.liveId = 0;
  }
  if (sound.voice != -1) AudioVoices_Get()->StopVoice(&sound.voice, immediate ? 0.0f : -1.0f, 0);
  // Snapshots collect started objects only, so this one is left out from now on, although its
  // record stays until it expires.
  flags &= ~kContactStarted;
}

void ContactEffect::StartAt(const Vec3& position, const Vec3& normal) {
  PlaceWorldDecal(this, position, normal, Vec3{0, 0, 0});
  PlaceMain(this, position, normal, 999);
  PlaySound(this, position, 999);
  flags |= kContactStarted;
}

void ContactEffect::SetTransform(const Vec3* position, const Vec3* newDirection, const float* volume) {
  if (position) {
    mainEffect.position = *position;
    flags |= kContactMoved;
  }
  if (newDirection) {
    direction = *newDirection;
    flags |= kContactTurned;
  }
  // A negative or unchanged volume is ignored. Going from 1.0 to 0.5 marks the change; passing 0.5
  // again marks nothing, so the next snapshot is spared a repeat.
  if (volume && *volume >= 0.0f && *volume != sound.volume) {
    sound.volume = *volume;
    flags |= kContactParameterChanged;
    if (sound.voice != -1) AudioDeviceVoices_Get()->SetVoiceVolume(sound.voice, *volume, false);
  }
  if (!(flags & kContactFollow)) return;
  if (position && mainEffect.liveId) RenderEffectsTrails_Get()->SetEffectPosition(mainEffect.liveId, *position);
  if (position && sound.voice != -1) AudioVoices_Get()->SetVoicePosition(sound.voice, *position);
}

void ContactEffect::DetachVoices() {
  if (sound.voice != -1) AudioVoices_Get()->DetachVoice(&sound.voice);
}

bool ContactEffect_Construct(ContactEffect* e, uint32_t mainTemplate, uint32_t soundKey, const DecalRequest* decal) {
  e->flags = kContactDefaultFlags;
  e->lifetime = 2.0f;
  e->repeatDelays[0] = 0.3f;
  e->repeatDelays[1] = 0.5f;
  e->mainEffect = ContactEffectPart{};
  e->mainEffect.templateHash = mainTemplate;
  e->sound = ContactSoundPart{};
  e->sound.key = soundKey;
  e->decal = ContactDecalPart{};
  if (!decal) return true;
  DecalSetInfo set;
  // A set with 4 variants takes 0 to 3. Effect and sound are already filled in, so the object
  // stays usable after false.
  if (!RenderEffectsDecals_Get()->Decal_FindSet(decal->set, &set) || decal->variant >= set.variantCount) return false;
  e->decal.present = true;
  e->decal.request = *decal;
  return true;
}

// Owns the object from here on; after false the caller must not touch it. Set the lifetime first,
// as the end is worked out here: now 10 and lifetime 2 give 12.
bool TimedContacts_Register(ContactEffect* object, uint32_t first, uint32_t second, uint32_t kind, float now) {
  PoolInit();
  if (!T().freeList) {
    delete object;
    return false;
  }
  TimedContactRecord* r = T().freeList;
  T().freeList = r->next;
  r->key[0] = first;
  r->key[1] = second;
  r->kind = kind;
  r->start = r->last = now;
  r->spare = 0.0f;
  r->end = now + object->lifetime;
  r->object = object;
  object->record = r;
  const uint32_t b = Bucket(first, second);
  // New records go to the front, so Find meets the newer one when a finished object's record still
  // has the same key and kind.
  r->next = T().buckets[b];
  T().buckets[b] = r;
  ++T().live;
  if (r->end < T().nextExpiry) T().nextExpiry = r->end;
  return true;
}

TimedContactRecord* TimedContacts_Find(uint32_t first, uint32_t second, uint32_t kind) {
  for (TimedContactRecord* r = T().buckets[Bucket(first, second)]; r; r = r->next)
    if (r->key[0] == first && r->key[1] == second && r->kind == kind) return r;
  return nullptr;
}

void TimedContacts_Expire(float now) {
  // The next expiry must not be later than the earliest end, or that record outstays its time. Too
  // early a value only costs a scan that frees nothing.
  if (now < T().nextExpiry) return;
  float next = kTimedContactNoExpiry;
  for (TimedContactRecord*& head : T().buckets) {
    TimedContactRecord* r = head;
    while (r) {
      TimedContactRecord* after = r->next;
      // With ends 12 and 15 and now at 12, the first is released and 15 becomes the next expiry.
      if (r->end <= now)
        Release(r, true, false);
      else if (r->end < next)
        next = r->end;
      r = after;
    }
  }
  T().nextExpiry = next;
}

void TimedContacts_ClearAll() {
  for (TimedContactRecord*& head : T().buckets)
    while (head) Release(head, true, true);
  T().nextExpiry = kTimedContactNoExpiry;
}

uint32_t TimedContacts_Count() { return T().live; }

TimedContactTable* TimedContactTable_Create() { return new (std::nothrow) TimedContactTable; }

void TimedContactTable_Destroy(TimedContactTable* table) {
  if (!table) return;
  TimedContactTable* before = g_contacts.current;
  // ClearAll works on the table in use, so this one is switched in for the moment. If it was in
  // use already, the machine's own replaces it, leaving no pointer to freed memory.
  g_contacts.current = table;
  TimedContacts_ClearAll();
  g_contacts.current = before == table ? &g_contacts.own : before;
  delete table;
}

void TimedContacts_UseTable(TimedContactTable* table) { g_contacts.current = table ? table : &g_contacts.own; }

uint32_t TimedContacts_Collect(TimedContactRecord** out, uint32_t capacity, uint32_t required, uint32_t excluded) {
  uint32_t n = 0;
  for (TimedContactRecord* head : T().buckets)
    for (TimedContactRecord* r = head; r && n < capacity; r = r->next) {
      if (!r->object) continue;
      if ((r->object->flags & required) != required || (r->object->flags & excluded)) continue;
      out[n++] = r;
    }
  return n;
}

void TimedContacts_Release(TimedContactRecord* record) {
  if (record) Release(record, true, false);
}

ContactEffect* ContactEffectHandler::CreateForEvent(const ContactEvent& event) {
  return ContactEffectManager_CreateEffect(event);
}
float TimedContacts_NextExpiry() { return T().nextExpiry; }
void TimedContacts_SetNextExpiry(float time) { T().nextExpiry = time; }

void ContactEffects_SetMinSpeed(float speed) { g_contacts.minSpeed = speed; }
float ContactEffects_MinSpeed() { return g_contacts.minSpeed; }
void ContactEffects_SetSlides(bool on) { g_contacts.slides = on; }
bool ContactEffects_Slides() { return g_contacts.slides; }

// Contacts reported as (5, 9) and (9, 5) both become (9, 5) and share a record; the static world's
// 0 lands second.
void ContactEffects_PairKey(uint32_t a, uint32_t b, uint32_t* first, uint32_t* second) {
  *first = a > b ? a : b;
  *second = a > b ? b : a;
}

void ContactEffectHandler::Init() {
  g_contacts.minSpeed = 0.5f;
  T().nextExpiry = kTimedContactNoExpiry;
  g_contacts.slides = true;
  PoolInit();
}

uint8_t* ContactEffectHandler::GetSnapshotBuffer() { return g_contacts.snapshotBuffer; }

void ContactEffectHandler::Update(float dt, float now) {
  // A zero step skips the expiry as well as the contacts.
  if (dt == 0.0f) return;
  // A client follows the authority's snapshots instead of its own physics.
  for (const ImpactEvent* e = ContactEffects_IsAuthority() ? ImpactEvents_Head() : nullptr; e; e = e->next) {
    ContactRecord c;
    c.position = Vec3{e->point.x, e->point.y, e->point.z};
    c.velocity = Vec3{e->relativeVelocity.x, e->relativeVelocity.y, e->relativeVelocity.z};
    c.normal = Vec3{e->normal.x, e->normal.y, e->normal.z};
    c.source = e->firstOwner;
    c.target = e->secondOwner;
    c.sourceBody = e->firstBodyId;
    c.targetBody = e->secondBodyId;
    c.surface = c.target == 0 ? uint32_t(e->extra) : 0;
    const float speed = Vec3_Length(c.velocity);
    // The negated test also drops a speed that is not a number; the second keeps zero out of the
    // division below when the minimum is 0.
    if (!(speed >= g_contacts.minSpeed) || speed <= 0.0f) continue;
    // Velocity (3, 0, -4) on normal (0, 0, 1) has a share of 4 / 5 = 0.8, an impact; (10, 0, -1)
    // has about 0.1, a slide.
    const uint32_t kind = std::fabs(Vec3_Dot(c.velocity, c.normal)) / speed >= kContactImpactShare ? 0 : 1;
    if (kind == 1 && !g_contacts.slides) continue;
    uint32_t first, second;
    ContactEffects_PairKey(c.source, c.target, &first, &second);
    if (TimedContactRecord* live = TimedContacts_Find(first, second, kind)) {
      if (kind == 1) {
        // One object per sliding pair, carried along while the slide goes on.
        live->last = now;
        live->object->Update(c);
        continue;
      }
      // A pair's further impacts are ignored until its live object expires, unless that object's
      // flags allow a newer one beside it.
      if (!(live->object->flags & kContactFinished)) continue;
    }
    ContactEffect* object = CreateForContact(c, kind);
    if (!object) continue;
    // Registering comes before starting, because a full pool deletes the object and nothing may be
    // playing by then.
    if (!TimedContacts_Register(object, first, second, kind, now)) continue;
    object->StartAtContact(c);
  }
  // Runs on clients too. Coming last, it lets a record whose time is up this frame still count as
  // live in the loop above.
  TimedContacts_Expire(now);
}

void ContactEffects_SetDecalSender(ContactDecalSender sender) { g_contacts.decalSender = sender; }

// The engine's own handler returns null from CreateForContact, so physics contacts make no objects
// until another handler is installed.
ContactEffectHandler* ContactEffectHandler_Current() {
  return g_contacts.handler ? g_contacts.handler : &g_contacts.engineHandler;
}
void ContactEffectHandler_Install(ContactEffectHandler* handler) { g_contacts.handler = handler; }

namespace {
// The contact effects of a frame follow its physics step (the stage lists
// are built by the engine's start-up).
void ContactEffects_AddStage() {
  StageList_InsertAfter(Engine_StageList(kStageListUpdate), kPhysicsUpdateStage, 0x43E0F1A5u,
                        FunctionFunctor(&ContactsStage));
}
}  // namespace

// Only registers the step; the stage joins the update list when the engine runs it.
void ContactEffects_Install() {
  Engine_AddStep(kEnginePhaseInitSecond, 12030, "ContactEffects_Stage", &ContactEffects_AddStage);
}
