// The words of a damage record's full form, read and written by value:
// the fields of the record (animation/services/weapon_service.h) that the
// body's damage handling and the fall damage use.
#pragma once
#include <cstdint>
#include <cstring>

#include "animation/services/weapon_service.h"
#include "foundation/math/vec.h"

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
