// The engine core of contact effects: a short-lived object that shows where
// two things met (a main effect, a sound, a decal), the handler that makes
// one for a physics contact, and the timed list that stops and frees each
// object when its lifetime is up.
//
//   ContactEffectHandler_Install(&myHandler);        // the game's handler
//   each frame, after the physics step:
//     ContactEffectHandler_Current()->Update(dt, now);   // contacts, then expiry
//   a direct hit: obj = new MyEffect; ContactEffect_Construct(obj, ...);
//     TimedContacts_Register(obj, first, second, kind, now);  // false: obj deleted
//     obj->StartAtContact(contact);
#pragma once
#include <cstdint>

#include "foundation/math/vec.h"
#include "resources/services/render_service.h"

// A contact as both roads pass it to an object.
struct ContactRecord {
  Vec3 position{0, 0, 0};
  Vec3 velocity{0, 0, 0};  // relative; its length is the contact speed
  Vec3 normal{0, 0, 0};
  uint32_t source = 0;  // the impactor's GUID
  uint32_t target = 0;  // 0: the static world
  int32_t sourceBody = -1;
  int32_t targetBody = -1;
  uint32_t surface = 0;  // the level's material row x 2 for world contacts
};

// Behaviour flags (low 24 bits) and state bits (top byte).
enum : uint32_t {
  kContactFollow = 0x01,           // effects and sound move with the contact
  kContactOriented = 0x02,
  kContactRepeat = 0x08,
  kContactAlignDecal = 0x20,       // the world decal follows the velocity
  kContactLocalDecal = 0x40,       // the world decal is not replicated
  kContactFinished = 0x80,         // a new object may start for a pair with a live one
  kContactStarted = 0x01000000,
  kContactSliding = 0x02000000,
  kContactChangeMarks = 0x70000000,
};
constexpr uint32_t kContactDefaultFlags = 0x1D;

struct ContactEffectPart {
  uint32_t templateHash = 0;
  uint32_t kind = 15;
  uint32_t liveId = 0;
  Vec3 position{0, 0, 0};
};
struct ContactSoundPart {
  uint32_t key = 0;
  int32_t voice = -1;
  float volume = 1.0f;
};
struct ContactDecalPart {
  bool present = false;
  DecalRequest request;
  uint32_t surface = 0;  // the struck material's id
};

struct TimedContactRecord;
struct ContactEvent;

class ContactEffect {
 public:
  ContactEffect() = default;
  ContactEffect(const ContactEffect&) = delete;
  ContactEffect& operator=(const ContactEffect&) = delete;
  virtual ~ContactEffect();
  // Main effect along the normal, sound at the point, world decal for a
  // world contact (target 0); marks it started.
  virtual void StartAtContact(const ContactRecord& contact);
  // A slide going on: effects and sound follow only with kContactFollow.
  virtual void Update(const ContactRecord& contact);
  // Main effect ended (at once, or its emission), sound stopped (faded out
  // unless immediate).
  virtual void Stop(bool immediate);
  virtual uint32_t ExtraState() { return 0; }
  virtual ContactEffectPart* MainEffectPart() { return &mainEffect; }
  virtual ContactSoundPart* SoundPart() { return &sound; }
  // At a point: decal and effect along the normal.
  virtual void StartAt(const Vec3& position, const Vec3& normal);
  virtual void SetTransform(const Vec3* position, const Vec3* direction, const float* volume);
  virtual void Kill() { Stop(false); }
  virtual void DetachVoices();

  uint32_t flags = kContactDefaultFlags;
  float lifetime = 2.0f;
  float repeatDelays[2] = {0.3f, 0.5f};
  ContactEffectPart mainEffect;
  ContactSoundPart sound;
  ContactDecalPart decal;
  uint8_t worldDecal = 0;  // a world decal was placed
  TimedContactRecord* record = nullptr;
  ContactRecord contact;  // the last contact it was given
  Vec3 direction{0, 0, 0};
};

// Sets the parts; false when the decal part is refused (a request of an
// unknown set), the object then as if constructed without a decal.
bool ContactEffect_Construct(ContactEffect* effect, uint32_t mainTemplate, uint32_t soundKey,
                             const DecalRequest* decal);

// ---- the timed list
struct TimedContactTable;
struct TimedContactRecord {
  uint32_t key[2];
  uint32_t kind;
  float start, last, spare, end;
  ContactEffect* object;
  TimedContactRecord* next;  // hash chain
  TimedContactTable* table;  // whose pool holds it
};
constexpr uint32_t kTimedContactPoolSize = 256;
constexpr float kTimedContactNoExpiry = 1e30f;
constexpr uint32_t kTimedContactBuckets = 64;

// One machine's timed contacts: the record pool, its free list and hash
// table, the live count and the next expiry. The machine's own is used
// unless another is chosen (TimedContacts_UseTable): a second machine
// inside the program (the loopback mirror) keeps its copies in a table of
// its own.
struct TimedContactTable {
  TimedContactRecord pool[kTimedContactPoolSize];
  TimedContactRecord* freeList = nullptr;
  TimedContactRecord* buckets[kTimedContactBuckets] = {};
  bool poolReady = false;
  uint32_t live = 0;
  float nextExpiry = kTimedContactNoExpiry;
};
// Null when out of memory. Destroy stops and frees every object it holds.
TimedContactTable* TimedContactTable_Create();
void TimedContactTable_Destroy(TimedContactTable* table);
// The table the operations below work on from now (null: the machine's own).
void TimedContacts_UseTable(TimedContactTable* table);

// Takes a record for the object (key pair, kind, start = last = now, end =
// now + lifetime), links both ways and lowers the next-expiry time. An
// empty pool deletes the object at once: false.
bool TimedContacts_Register(ContactEffect* object, uint32_t first, uint32_t second, uint32_t kind, float now);
// The live record of a pair and kind (null: none).
TimedContactRecord* TimedContacts_Find(uint32_t first, uint32_t second, uint32_t kind);
// Stops (Stop(false)) and frees the objects whose end time has passed.
void TimedContacts_Expire(float now);
// Stops at once and frees every object.
void TimedContacts_ClearAll();
uint32_t TimedContacts_Count();
// Up to `capacity` live records in bucket order whose object has every bit
// of `required` and none of `excluded`.
uint32_t TimedContacts_Collect(TimedContactRecord** out, uint32_t capacity, uint32_t required, uint32_t excluded);
// Stops and frees the record's object and returns the record.
void TimedContacts_Release(TimedContactRecord* record);
float TimedContacts_NextExpiry();
void TimedContacts_SetNextExpiry(float time);

// ---- classification switches
void ContactEffects_SetMinSpeed(float speed);  // engine default 0.5
float ContactEffects_MinSpeed();
void ContactEffects_SetSlides(bool on);
bool ContactEffects_Slides();
// The share of the velocity along the normal from which a contact is an
// impact (below it: a slide).
constexpr float kContactImpactShare = 0.2588f;

// ---- the handler
constexpr uint32_t kContactSnapshotBufferSize = 1860;

class ContactEffectHandler {
 public:
  virtual ~ContactEffectHandler() = default;
  // The base values: minimum speed 0.5, no expiry pending, slides on.
  virtual void Init();
  virtual void ClearAll() { TimedContacts_ClearAll(); }
  // Physics contacts into impacts (kind 0) and slides (kind 1), then the
  // expiry; nothing when dt is 0.
  virtual void Update(float dt, float now);
  virtual ContactEffect* CreateForContact(const ContactRecord& /*contact*/, uint32_t /*kind*/) { return nullptr; }
  // A client's copy of an effect the authority started (the base: a plain
  // effect with the event's sound and effect).
  virtual ContactEffect* CreateForEvent(const ContactEvent& event);
  virtual uint8_t* GetSnapshotBuffer();
};

ContactEffectHandler* ContactEffectHandler_Current();
// Null returns to the engine's own handler (which makes nothing).
void ContactEffectHandler_Install(ContactEffectHandler* handler);
// The key pair of physics contacts: (larger GUID, smaller GUID).
void ContactEffects_PairKey(uint32_t a, uint32_t b, uint32_t* first, uint32_t* second);

// Told of every world decal an effect placed that others are to see too
// (the network's impact message); null: nobody.
using ContactDecalSender = void (*)(const DecalRequest& decal, const Vec3& position, const Vec3& normal,
                                    const Vec3* direction);
void ContactEffects_SetDecalSender(ContactDecalSender sender);

void ContactEffects_Install();
