// Contact-effect snapshots: the authority's running contact effects as
// events that a client starts, moves, re-parameterises and stops its own
// copies from (system message 204).
//
//   ContactEffectManager_WriteSnapshot(&writer, &wrote);   // the authority, each send tick
//   ContactEffectManager_ReadSnapshot(&reader, old);       // a client
//
// A snapshot is the event count - 1 in 5 bits (1 to 32 events), then each
// event: a world contact of an object 100000..116383 of kind 0 or 1 in the
// compact form, else both ids as var-uints and the kind in 3 bits; the
// started bits, the change bits, then only what they announce.
#pragma once
#include <cstdint>

#include "foundation/math/vec.h"

struct BitReader;
struct BitWriter;
class ContactEffect;

// State bits of an effect that travel with it: sound and effect (re)started,
// position, normal and parameter changed. Cleared after every snapshot.
enum : uint32_t {
  kContactSoundStarted = 0x04000000,
  kContactEffectStarted = 0x08000000,
  kContactMoved = 0x10000000,
  kContactTurned = 0x20000000,
  kContactParameterChanged = 0x40000000,
  kContactSnapshotBits = 0xFF000000,
};

constexpr uint32_t kContactSnapshotMaxEvents = 32;

struct ContactEvent {
  uint32_t a = 999;
  uint32_t b = 0;
  uint32_t kind = 0;
  uint32_t flags = 0;
  uint32_t soundId = 0;
  float parameter = 1.0f;
  uint32_t effectId = 0;
  uint32_t variant = 0;
  Vec3 position{0, 0, 0};
  Vec3 normal{0, -1, 0};
};

void ContactEvent_Write(const ContactEvent& event, BitWriter* writer);
// From the defaults; false when the event was cut short.
bool ContactEvent_Read(ContactEvent* event, BitReader* reader);

// Up to 32 running, replicated effects; their change bits cleared. Writes
// nothing (wrote false) when none runs.
void ContactEffectManager_WriteSnapshot(BitWriter* writer, bool* wrote);
// Every event of a snapshot applied in order; an old snapshot (older than
// the latest applied) only keeps what it names alive. False for a snapshot
// cut short (the whole events before the cut are applied).
bool ContactEffectManager_ReadSnapshot(BitReader* reader, bool old);
void ContactEffectManager_ApplyEvent(const ContactEvent& event, bool old);
void ContactEffectManager_ConfigureSound(const ContactEvent& event, ContactEffect* effect);
void ContactEffectManager_ConfigureEffect(const ContactEvent& event, ContactEffect* effect);
// A plain effect for an event: 2 s, following and oriented, the event's
// sound, parameter and effect.
ContactEffect* ContactEffectManager_CreateEffect(const ContactEvent& event);
// Every record not refreshed at `now` gets a soft stop (a snapshot that no
// longer names it).
void ContactEffectManager_StopUnrefreshed(float now);

// The time of the latest snapshot applied (0 at start).
float ContactSnapshot_LatestTime();
void ContactSnapshot_SetLatestTime(float time);

// The parameter's code: a 0 bit for 0.99 and above, else 1 + 7 bits.
void ContactParameter_Write(float parameter, BitWriter* writer);
float ContactParameter_Read(BitReader* reader);
// The 15-bit direction code back to a unit vector.
Vec3 ContactDirection_Unpack(uint32_t code);

// Whether this machine drives contact effects from its physics (the
// authority); the default answers true.
void ContactEffects_SetAuthorityQuery(bool (*authority)());
bool ContactEffects_IsAuthority();
