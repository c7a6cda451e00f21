/*
 * Carries contact effects from the authority to clients as a bit-packed list of events. The writer
 * collects started effects that are not local, encodes what changed since the last snapshot and
 * clears the change bits. The reader decodes each event, finds the record by pair key and kind,
 * and then starts, restarts, moves or prolongs the effect in the timed list. ContactEvent_Write
 * and ContactEvent_Read must agree bit for bit, since one field out of step garbles everything
 * after it.
 */
#include "network/contact_effects/contact_snapshot.h"

#include <cmath>
#include <new>

#include "foundation/streams/bit_stream.h"
#include "foundation/time/clock.h"
#include "network/base/net_bits.h"
#include "network/contact_effects/contact_effect.h"
#include "resources/services/audio_service.h"
#include "resources/services/audio_voices.h"

namespace {

float g_latestSnapshot = 0.0f;
bool DefaultAuthority() { return true; }
bool (*g_authority)() = &DefaultAuthority;

// The short form holds world contacts whose GUID offset fits 14 bits: 116383 - 100000 = 16383.
// GUID 100005 goes out as 5, and form bit, offset and kind take 16 bits together.
bool Compact(const ContactEvent& e) { return e.b == 0 && e.kind <= 1 && e.a >= 100000 && e.a <= 116383; }

// The key as the records keep it.
void EventKey(const ContactEvent& e, uint32_t* first, uint32_t* second) { ContactEffects_PairKey(e.a, e.b, first, second); }

bool Finished(const TimedContactRecord* r) { return !r->object || (r->object->flags & kContactFinished); }

}  // namespace

void ContactEffects_SetAuthorityQuery(bool (*authority)()) { g_authority = authority ? authority : &DefaultAuthority; }
bool ContactEffects_IsAuthority() { return g_authority(); }
float ContactSnapshot_LatestTime() { return g_latestSnapshot; }
void ContactSnapshot_SetLatestTime(float time) { g_latestSnapshot = time; }

// Full volume costs one bit. Otherwise 0.5 becomes 0.5 * 126 + 1 = 64 in 7 bits, and zero,
// negative or not-a-number input becomes code 0.
void ContactParameter_Write(float p, BitWriter* w) {
  if (p >= 0.99f) {
    BitWriter_WriteBits(w, 0, 1);
    return;
  }
  uint32_t code = 0;
  if (!(p > 0.0f)) code = 0;
  else if (p >= 1.0f) code = 127;
  else code = uint32_t(p * 126.0f + 1.0f);
  BitWriter_WriteBits(w, 1, 1);
  BitWriter_WriteBits(w, code, 7);
}

float ContactParameter_Read(BitReader* r) {
  if (!BitReader_ReadBit(r)) return 1.0f;
  const uint32_t v = BitReader_ReadBits(r, 7);
  if (v == 0) return 0.0f;
  if (v == 127) return 1.0f;
  // Returns the middle of the code's step, so 64 reads back as 63.5 / 126, about 0.504.
  return (float(v) - 0.5f) / 126.0f;
}

// Each axis takes 5 bits, four of size in sixteenths and one of sign: code 24 is 8 / 16 with the
// sign set, so x is -0.5 and becomes -1 after scaling. An all-zero code stays a zero vector, as it
// has no length to divide by.
Vec3 ContactDirection_Unpack(uint32_t code) {
  auto axis = [](uint32_t c) {
    const float m = float(c & 15u) * 0.0625f;
    return (c & 16u) ? -m : m;
  };
  Vec3 v{axis(code & 31u), axis(code >> 5 & 31u), axis(code >> 10 & 31u)};
  const float len = Vec3_Length(v);
  if (len > 0.0f) v = Vec3{v.x / len, v.y / len, v.z / len};
  return v;
}

void ContactEvent_Write(const ContactEvent& e, BitWriter* w) {
  if (Compact(e)) {
    BitWriter_WriteBits(w, 1, 1);
    BitWriter_WriteBits(w, e.a - 100000, 14);
    BitWriter_WriteBits(w, e.kind == 1 ? 1 : 0, 1);
  } else {
    BitWriter_WriteBits(w, 0, 1);
    NetBits_WriteVarUInt(e.a, w);
    NetBits_WriteVarUInt(e.b, w);
    const int32_t kind = int32_t(e.kind);
    // Three bits hold 0 to 7, so any larger kind is squeezed to fit and will not match its
    // record's kind on the other side.
    BitWriter_WriteBits(w, kind < 0 ? 0u : (kind > 6 ? 7u : uint32_t(kind)), 3);
  }
  const bool sound = (e.flags & kContactSoundStarted) != 0;
  const bool effect = (e.flags & kContactEffectStarted) != 0;
  BitWriter_WriteBits(w, sound ? 1 : 0, 1);
  BitWriter_WriteBits(w, effect ? 1 : 0, 1);
  bool moved = false, turned = false, parameter = false;
  // A start already brings its own values, so the change bits are sent only when nothing started.
  if (!sound && !effect) {
    moved = (e.flags & kContactMoved) != 0;
    turned = (e.flags & kContactTurned) != 0;
    parameter = (e.flags & kContactParameterChanged) != 0;
    BitWriter_WriteBits(w, moved ? 1 : 0, 1);
    BitWriter_WriteBits(w, turned ? 1 : 0, 1);
    BitWriter_WriteBits(w, parameter ? 1 : 0, 1);
  }
  if (sound) BitWriter_WriteBits(w, e.soundId, 32);
  if (sound || parameter) ContactParameter_Write(e.parameter, w);
  if (effect) {
    BitWriter_WriteBits(w, e.effectId, 32);
    if (e.variant == 15) {
      BitWriter_WriteBits(w, 0, 1);
    } else {
      BitWriter_WriteBits(w, 1, 1);
      BitWriter_WriteBits(w, e.variant & 0xFFFFu, 16);
    }
  }
  if (sound || effect || moved) NetBits_WriteQuantisedVector(e.position, w);
  if (effect || turned) BitWriter_WriteBits(w, NetBits_PackDirection(e.normal), 16);
}

bool ContactEvent_Read(ContactEvent* e, BitReader* r) {
  *e = ContactEvent{};
  // The position where the stream ends, taken before any read moves it.
  const uint32_t total = r->bitPosition + uint32_t(r->bitsLeft > 0 ? r->bitsLeft : 0);
  if (BitReader_ReadBit(r)) {
    e->a = 100000 + BitReader_ReadBits(r, 14);
    e->kind = BitReader_ReadBit(r) ? 1 : 0;
  } else {
    e->a = NetBits_ReadVarUInt(r);
    e->b = NetBits_ReadVarUInt(r);
    e->kind = BitReader_ReadBits(r, 3);
  }
  const bool sound = BitReader_ReadBit(r);
  const bool effect = BitReader_ReadBit(r);
  bool moved = false, turned = false, parameter = false;
  if (sound) e->flags |= kContactSoundStarted;
  if (effect) e->flags |= kContactEffectStarted;
  if (!sound && !effect) {
    moved = BitReader_ReadBit(r);
    turned = BitReader_ReadBit(r);
    parameter = BitReader_ReadBit(r);
    if (moved) e->flags |= kContactMoved;
    if (turned) e->flags |= kContactTurned;
    if (parameter) e->flags |= kContactParameterChanged;
  }
  if (sound) e->soundId = BitReader_ReadBits(r, 32);
  if (sound || parameter) e->parameter = ContactParameter_Read(r);
  if (effect) {
    e->effectId = BitReader_ReadBits(r, 32);
    e->variant = BitReader_ReadBit(r) ? BitReader_ReadBits(r, 16) : 15;
  }
  if (sound || effect || moved) NetBits_ReadQuantisedVector(&e->position, r);
  if (effect || turned) e->normal = ContactDirection_Unpack(BitReader_ReadBits(r, 16));
  // An event that uses the very last bit is whole, as the position then equals total. No bits left
  // at any other position means a read ran short.
  return !(r->bitsLeft == 0 && r->bitPosition != total);
}

void ContactEffectManager_WriteSnapshot(BitWriter* w, bool* wrote) {
  if (wrote) *wrote = false;
  TimedContactRecord* taken[kContactSnapshotMaxEvents];
  const uint32_t count = TimedContacts_Collect(taken, kContactSnapshotMaxEvents, kContactStarted, kContactLocalDecal);
  if (count == 0) return;
  // Five bits hold count - 1, so 1 to 32 events fit and kContactSnapshotMaxEvents must not exceed
  // 32. An empty list writes nothing at all.
  BitWriter_WriteBits(w, count - 1, 5);
  for (uint32_t i = 0; i < count; ++i) {
    TimedContactRecord* rec = taken[i];
    ContactEffect* fx = rec->object;
    ContactEvent e;
    e.a = rec->key[0];
    e.b = rec->key[1];
    e.kind = rec->kind;
    e.flags = fx->flags & kContactSnapshotBits;
    e.soundId = fx->sound.key;
    e.parameter = fx->sound.volume;
    e.effectId = fx->mainEffect.templateHash;
    e.variant = fx->mainEffect.kind;
    e.position = fx->mainEffect.position;
    e.normal = fx->direction;
    ContactEvent_Write(e, w);
    // Each change is sent once. An effect without changes is still written next time, and that
    // bare mention keeps the client's copy alive.
    fx->flags &= ~(kContactSoundStarted | kContactEffectStarted | kContactMoved | kContactTurned |
                   kContactParameterChanged);
  }
  if (wrote) *wrote = true;
}

void ContactEffectManager_ConfigureSound(const ContactEvent& e, ContactEffect* fx) {
  if (!(e.flags & kContactSoundStarted)) return;
  fx->sound.key = e.soundId;
  if (e.parameter >= 0.0f) fx->sound.volume = e.parameter;
}

void ContactEffectManager_ConfigureEffect(const ContactEvent& e, ContactEffect* fx) {
  if (!(e.flags & kContactEffectStarted)) return;
  fx->mainEffect.templateHash = e.effectId;
  fx->mainEffect.kind = e.variant;
}

ContactEffect* ContactEffectManager_CreateEffect(const ContactEvent& e) {
  ContactEffect* fx = new (std::nothrow) ContactEffect;
  if (!fx) return nullptr;
  ContactEffect_Construct(fx, e.effectId, e.soundId, nullptr);
  // kContactFollow lets later move events carry the running effect and voice along.
  fx->flags = kContactFollow | kContactOriented;
  fx->lifetime = 2.0f;
  fx->sound.volume = e.parameter;
  return fx;
}

void ContactEffectManager_ApplyEvent(const ContactEvent& e, bool old) {
  const float t = GameClock_Time();
  uint32_t first, second;
  EventKey(e, &first, &second);
  TimedContactRecord* rec = TimedContacts_Find(first, second, e.kind);
  const bool started = (e.flags & (kContactSoundStarted | kContactEffectStarted)) != 0;
  if (rec && !Finished(rec)) {
    ContactEffect* fx = rec->object;
    if (old) {
      // An old snapshot changes nothing visible; it only sets the end to one second from now.
      rec->end = t + 1.0f;
    } else {
      if (started) {
        ContactEffectManager_ConfigureSound(e, fx);
        ContactEffectManager_ConfigureEffect(e, fx);
        // StartAt stores a new live id and voice, so the running ones must be stopped while their
        // handles are still known.
        fx->Stop(false);
        fx->StartAt(e.position, e.normal);
      } else {
        const float parameter = e.parameter;
        fx->SetTransform((e.flags & kContactMoved) ? &e.position : nullptr,
                         (e.flags & kContactTurned) ? &e.normal : nullptr,
                         (e.flags & kContactParameterChanged) ? &parameter : nullptr);
      }
      // Every fresh event renews the time: at 10 with lifetime 2 the effect runs to 12 unless
      // mentioned again.
      rec->end = t + fx->lifetime;
    }
  } else {
    // A move or volume event names no effect or sound, so it cannot create a missing object.
    if (!started || old) return;
    // The finished record goes first, so that the pair and kind do not end up with two.
    if (rec) TimedContacts_Release(rec);
    ContactEffect* fx = ContactEffectHandler_Current()->CreateForEvent(e);
    if (!fx) return;
    fx->mainEffect.kind |= e.variant;
    if (!TimedContacts_Register(fx, first, second, e.kind, t)) return;
    fx->StartAt(e.position, e.normal);
    rec = fx->record;
    if (!rec) return;
    // An effect and a sound this machine does not know make nothing: no
    // record is kept for them.
    if (!fx->mainEffect.liveId && !AudioVoices_Get()->FindDefinition(fx->sound.key)) {
      TimedContacts_Release(rec);
      return;
    }
  }
  rec->last = t;
  // Only an earlier end has to be reported; after a later one, Expire finds the right time on its
  // next scan.
  if (rec->end < TimedContacts_NextExpiry()) TimedContacts_SetNextExpiry(rec->end);
}

bool ContactEffectManager_ReadSnapshot(BitReader* r, bool old) {
  if (r->bitsLeft < 5) return false;
  const uint32_t count = BitReader_ReadBits(r, 5) + 1;
  for (uint32_t i = 0; i < count; ++i) {
    ContactEvent e;
    // A read that ran out of bits is no whole event.
    if (!ContactEvent_Read(&e, r)) return false;
    ContactEffectManager_ApplyEvent(e, old);
  }
  return true;
}

// Pass the same clock value the events were applied with, since last is compared for exact
// equality. Stopped objects keep their records until these expire.
void ContactEffectManager_StopUnrefreshed(float now) {
  TimedContactRecord* all[kTimedContactPoolSize];
  const uint32_t n = TimedContacts_Collect(all, kTimedContactPoolSize, 0, 0);
  for (uint32_t i = 0; i < n; ++i)
    if (all[i]->last != now && all[i]->object) all[i]->object->Stop(false);
}
