// The damage record and the words of its full form, read and written by
// value: the fields that the body's damage handling and the fall damage use.
#pragma once
#include <cstdint>
#include <cstring>

#include "foundation/math/vec.h"

// A damage record as messages 32855 and 32856 carry it: six header words
// (word 1 the attacker's entity id, word 3 the victim's), one 8-byte field,
// sixteen body words, six bytes, one tail word, packed little-endian.
struct DamageRecord {
  uint32_t header[6] = {};
  uint32_t field8[2] = {};
  uint32_t body[16] = {};
  uint8_t bytes[6] = {};
  uint8_t pad[2] = {};
  uint32_t tail = 0;
};
constexpr uint32_t kDamageRecordWireSize = 6 * 4 + 8 + 16 * 4 + 6 + 4;

// The words of the full record the body's damage handling reads and the
// fall damage writes: header 0 attacker, 1 source id (999: the attacker),
// 2 victim, 3 damage type, 4 serial, 5 amount; the weapon key in the 8-byte
// field; body words 0-2 the hit point, 3-5 the hit direction, 9 the impulse
// strength, 10 the reaction strength, 11 the hit part (-1 none).
inline void DamageRecord_SetFloat(uint32_t* word, float value) { std::memcpy(word, &value, 4); }
inline float DamageRecord_Float(const uint32_t& word) {
  float f;
  std::memcpy(&f, &word, 4);
  return f;
}
inline void DamageRecord_SetHitPoint(DamageRecord* r, const Vec3& p) {
  DamageRecord_SetFloat(&r->body[0], p.x);
  DamageRecord_SetFloat(&r->body[1], p.y);
  DamageRecord_SetFloat(&r->body[2], p.z);
}
inline float DamageRecord_ImpulseStrength(const DamageRecord& r) { return DamageRecord_Float(r.body[9]); }
inline void DamageRecord_SetImpulseStrength(DamageRecord* r, float v) { DamageRecord_SetFloat(&r->body[9], v); }
inline float DamageRecord_ReactionStrength(const DamageRecord& r) { return DamageRecord_Float(r.body[10]); }
inline void DamageRecord_SetReactionStrength(DamageRecord* r, float v) { DamageRecord_SetFloat(&r->body[10], v); }
inline int32_t DamageRecord_HitPart(const DamageRecord& r) { return int32_t(r.body[11]); }
inline void DamageRecord_SetHitPart(DamageRecord* r, int32_t part) { r->body[11] = uint32_t(part); }

// ---- one accessor per field of the full record: header 0 instigator,
// 1 owner (999 none), 2 target, 3 damage type, 4 shot id, 5 amount; the
// 8-byte field the source definition and the source bone; body 6-8 the
// surface normal, 12 the hit kind, 13 the impact definition, 14 and 15 the
// hit zones (-1 none); the six flag bytes; the tail the bullet's range
// (-1: not a bullet). The hit part of body word 11 is the part key.
inline uint32_t DamageRecord_Instigator(const DamageRecord& r) { return r.header[0]; }
inline void DamageRecord_SetInstigator(DamageRecord* r, uint32_t v) { r->header[0] = v; }
inline uint32_t DamageRecord_Owner(const DamageRecord& r) { return r.header[1]; }
inline void DamageRecord_SetOwner(DamageRecord* r, uint32_t v) { r->header[1] = v; }
inline uint32_t DamageRecord_Target(const DamageRecord& r) { return r.header[2]; }
inline void DamageRecord_SetTarget(DamageRecord* r, uint32_t v) { r->header[2] = v; }
inline uint32_t DamageRecord_DamageType(const DamageRecord& r) { return r.header[3]; }
inline void DamageRecord_SetDamageType(DamageRecord* r, uint32_t v) { r->header[3] = v; }
inline uint32_t DamageRecord_ShotId(const DamageRecord& r) { return r.header[4]; }
inline void DamageRecord_SetShotId(DamageRecord* r, uint32_t v) { r->header[4] = v; }
inline float DamageRecord_Amount(const DamageRecord& r) { return DamageRecord_Float(r.header[5]); }
inline void DamageRecord_SetAmount(DamageRecord* r, float v) { DamageRecord_SetFloat(&r->header[5], v); }
inline uint32_t DamageRecord_SourceDef(const DamageRecord& r) { return r.field8[0]; }
inline void DamageRecord_SetSourceDef(DamageRecord* r, uint32_t v) { r->field8[0] = v; }
inline uint32_t DamageRecord_SourceBone(const DamageRecord& r) { return r.field8[1]; }
inline void DamageRecord_SetSourceBone(DamageRecord* r, uint32_t v) { r->field8[1] = v; }
inline Vec3 DamageRecord_Vector(const DamageRecord& r, uint32_t first) {
  return Vec3{DamageRecord_Float(r.body[first]), DamageRecord_Float(r.body[first + 1]),
              DamageRecord_Float(r.body[first + 2])};
}
inline void DamageRecord_SetVector(DamageRecord* r, uint32_t first, const Vec3& v) {
  DamageRecord_SetFloat(&r->body[first], v.x);
  DamageRecord_SetFloat(&r->body[first + 1], v.y);
  DamageRecord_SetFloat(&r->body[first + 2], v.z);
}
inline Vec3 DamageRecord_Position(const DamageRecord& r) { return DamageRecord_Vector(r, 0); }
inline Vec3 DamageRecord_Direction(const DamageRecord& r) { return DamageRecord_Vector(r, 3); }
inline void DamageRecord_SetDirection(DamageRecord* r, const Vec3& v) { DamageRecord_SetVector(r, 3, v); }
inline Vec3 DamageRecord_Normal(const DamageRecord& r) { return DamageRecord_Vector(r, 6); }
inline void DamageRecord_SetNormal(DamageRecord* r, const Vec3& v) { DamageRecord_SetVector(r, 6, v); }
inline float DamageRecord_Impulse(const DamageRecord& r) { return DamageRecord_ImpulseStrength(r); }
inline int32_t DamageRecord_PartKey(const DamageRecord& r) { return DamageRecord_HitPart(r); }
inline uint32_t DamageRecord_HitKind(const DamageRecord& r) { return r.body[12]; }
inline void DamageRecord_SetHitKind(DamageRecord* r, uint32_t v) { r->body[12] = v; }
inline uint32_t DamageRecord_ImpactDef(const DamageRecord& r) { return r.body[13]; }
inline void DamageRecord_SetImpactDef(DamageRecord* r, uint32_t v) { r->body[13] = v; }
inline int32_t DamageRecord_HitZone(const DamageRecord& r) { return int32_t(r.body[14]); }
inline void DamageRecord_SetHitZone(DamageRecord* r, int32_t v) { r->body[14] = uint32_t(v); }
inline int32_t DamageRecord_HitZone2(const DamageRecord& r) { return int32_t(r.body[15]); }
inline void DamageRecord_SetHitZone2(DamageRecord* r, int32_t v) { r->body[15] = uint32_t(v); }
inline bool DamageRecord_Flag(const DamageRecord& r, uint32_t i) { return i < 6 && r.bytes[i] != 0; }
inline void DamageRecord_SetFlag(DamageRecord* r, uint32_t i, bool on) {
  if (i < 6) r->bytes[i] = on ? 1 : 0;
}
inline float DamageRecord_Range(const DamageRecord& r) { return DamageRecord_Float(r.tail); }
inline void DamageRecord_SetRange(DamageRecord* r, float v) { DamageRecord_SetFloat(&r->tail, v); }
// A record with every field at its "none" value: ids 999, zones and part
// -1, range -1, the rest 0.
inline void DamageRecord_Clear(DamageRecord* r) {
  *r = DamageRecord{};
  r->header[0] = r->header[1] = r->header[2] = 999;
  r->body[11] = r->body[14] = r->body[15] = 0xFFFFFFFFu;
  DamageRecord_SetRange(r, -1.0f);
}

// ---- the rest of the full record's fields, in the one layout every writer
// and reader shares: body words 3-5 the hit direction, body word 12 the
// special flag (non-zero set); bytes 0 the silent-kill flag, 1 detail byte
// 1 (a quiet death), 2 the announce flag, 3 detail byte 2, 4 the event flag
// (fires event links 10006), 5 detail byte 3.
inline Vec3 DamageRecord_HitPoint(const DamageRecord& r) {
  return Vec3{DamageRecord_Float(r.body[0]), DamageRecord_Float(r.body[1]), DamageRecord_Float(r.body[2])};
}
constexpr uint32_t kDamageByteSilentKill = 0;
constexpr uint32_t kDamageByteDetail1 = 1;
constexpr uint32_t kDamageByteAnnounce = 2;
constexpr uint32_t kDamageByteDetail2 = 3;
constexpr uint32_t kDamageByteEvent = 4;
constexpr uint32_t kDamageByteDetail3 = 5;
constexpr uint32_t kDamageBodySpecialFlag = 12;
inline bool DamageRecord_SpecialFlag(const DamageRecord& r) { return r.body[kDamageBodySpecialFlag] != 0; }

// Copies every field of the full record (the six header words, the middle
// word pair, the sixteen body words, the six bytes and the last word);
// answers the destination.
inline DamageRecord* DamageRecord_Copy(DamageRecord* destination, const DamageRecord* source) {
  std::memcpy(destination->header, source->header, sizeof destination->header);
  std::memcpy(destination->field8, source->field8, sizeof destination->field8);
  std::memcpy(destination->body, source->body, sizeof destination->body);
  std::memcpy(destination->bytes, source->bytes, sizeof destination->bytes);
  destination->tail = source->tail;
  return destination;
}

// False when the amount, the hit point, the hit direction, the impulse or
// the reaction strength is not finite: such a record (possibly decoded from
// another machine) would feed ragdoll impulses, decal rays and reactions,
// and is dropped whole.
bool DamageRecord_IsFinite(const DamageRecord& r);
