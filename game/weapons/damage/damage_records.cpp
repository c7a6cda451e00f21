// One description per record serves all four directions: the raw copy and
// the packed form, written and read, so the orders cannot drift apart.
// Raw layouts are little-endian: a type word, the root, then the record's
// own fields in their packed order, zero-padded to the record's size.
#include "game/weapons/damage/damage_records.h"

#include <cmath>
#include <cstring>

#include "foundation/streams/bit_stream.h"
#include "game/flow/levels/game_glue.h"
#include "network/base/net_bits.h"

namespace {

// One codec object carries a whole call. The two flags pick one of four behaviours, and the field
// helpers take pointers so that one description can fill a payload or a record. The raw form moves
// through out or in with pos and size, while the packed form uses w or r and leaves pos alone.
// Encode and Decode set just the pointers their form needs, so a new helper must test packed
// before it touches any of them.
struct DamageCodec {
  bool packed = false;
  bool writing = false;
  // Raw form: the byte cursor over exactly the record's size.
  uint8_t* out = nullptr;
  const uint8_t* in = nullptr;
  uint32_t pos = 0;
  uint32_t size = 0;
  BitWriter* w = nullptr;
  BitReader* r = nullptr;
};

// The value passes through one 32-bit word, so n may be at most 4. The word 0x11223344 leaves as
// the bytes 44 33 22 11 and is put together again in the same order.
void RawBytes(DamageCodec* c, void* v, uint32_t n) {
  // A field that would cross the record's end is skipped without moving pos. On reading, it keeps
  // the value that the reset gave it.
  if (c->pos + n > c->size) return;
  if (c->writing) {
    // Little-endian on every machine: byte by byte from the value.
    uint32_t x = 0;
    std::memcpy(&x, v, n);
    for (uint32_t i = 0; i < n; ++i) c->out[c->pos + i] = uint8_t(x >> (8 * i));
  } else {
    uint32_t x = 0;
    for (uint32_t i = 0; i < n; ++i) x |= uint32_t(c->in[c->pos + i]) << (8 * i);
    std::memcpy(v, &x, n);
  }
  c->pos += n;
}
void RawWord(DamageCodec* c, void* v) { RawBytes(c, v, 4); }

void OptId(DamageCodec* c, uint32_t* v) {
  if (!c->packed) return RawWord(c, v);
  if (c->writing) NetBits_WriteOptionalId(*v, c->w);
  else *v = NetBits_ReadOptionalId(c->r);
}
void OptU32(DamageCodec* c, uint32_t* v) {
  if (!c->packed) return RawWord(c, v);
  if (c->writing) NetBits_WriteOptionalUInt32(*v, c->w);
  else *v = NetBits_ReadOptionalUInt32(c->r);
}
// Here -1 is the absent value and costs one 0 bit. Any other number costs 33 bits, a 1 and then
// the full word, so 7 and -2 both survive exactly.
void OptSigned(DamageCodec* c, int32_t* v) {
  if (!c->packed) return RawWord(c, v);
  if (c->writing) {
    BitWriter_WriteBits(c->w, *v == -1 ? 0 : 1, 1);
    if (*v != -1) BitWriter_WriteBits(c->w, uint32_t(*v), 32);
    return;
  }
  *v = -1;
  if (!BitReader_ReadBit(c->r)) return;
  // A presence bit with less than a full word behind it counts as absent. The leftover bits are
  // thrown away too, so that later fields meet the end of the stream instead of reading bits that
  // are out of step.
  if (c->r->bitsLeft < 32) {
    c->r->bitsLeft = 0;
    return;
  }
  *v = int32_t(BitReader_ReadBits(c->r, 32));
}
// Packed zones travel plus one, so that -1 fits an unsigned word: -1 goes out as 0 and 5 as 6. The
// range is -1 to 65534; 65535 would wrap to 0 and come back as -1. The raw form keeps the whole
// word.
void Zone16(DamageCodec* c, int32_t* v) {
  if (!c->packed) return RawWord(c, v);
  if (c->writing) {
    BitWriter_WriteBits(c->w, uint32_t(*v + 1) & 0xFFFFu, 16);
    return;
  }
  if (c->r->bitsLeft < 16) {
    c->r->bitsLeft = 0;
    *v = -1;
    return;
  }
  *v = int32_t(BitReader_ReadBits(c->r, 16)) - 1;
}
// Packed, n is the width, from 1 to 32, and higher bits are cut: with n at 16, 0x12345 goes out as
// 0x2345. The 32-bit mask is a separate case because shifting a 32-bit one by 32 is undefined. The
// raw form ignores n and stores the full word.
void Bits(DamageCodec* c, uint32_t* v, uint32_t n) {
  if (!c->packed) return RawWord(c, v);
  if (c->writing) BitWriter_WriteBits(c->w, *v & (n == 32 ? ~0u : (1u << n) - 1), n);
  else *v = BitReader_ReadBits(c->r, n);
}
void U16(DamageCodec* c, uint16_t* v) {
  if (!c->packed) {
    // The two bytes skipped after the value keep the following words on four-byte steps. They hold
    // zero on writing because Encode clears the buffer first.
    RawBytes(c, v, 2);
    c->pos += 2;  // padded to the next word
    return;
  }
  // Bits works on a 32-bit word, so the value goes through a wider local. On writing it comes back
  // unchanged.
  uint32_t x = *v;
  Bits(c, &x, 16);
  *v = uint16_t(x);
}
void PFloat(DamageCodec* c, float* v) {
  if (!c->packed) return RawWord(c, v);
  if (c->writing) BitWriter_WritePackedFloat(c->w, *v);
  else BitReader_ReadPackedFloat(c->r, v);
}
// 1 sign bit, 10 integer and 5 fraction bits; magnitudes of 1024 and more
// clamp to the largest value the word holds.
void Fixed16(DamageCodec* c, float* v) {
  if (!c->packed) return RawWord(c, v);
  // This is 1023 + 31/32: all ten integer bits and all five fraction bits set. Clamping to it
  // first keeps a larger magnitude from running out of the integer field.
  constexpr float kMax = 1023.96875f;
  if (c->writing) {
    float x = *v;
    if (x > kMax) x = kMax;
    if (x < -kMax) x = -kMax;
    uint32_t word = 0;
    FixedPoint_Pack(x, &word, 10, 5);
    BitWriter_WriteBits(c->w, word, 16);
  } else {
    BitReader_ReadFixedFloat(c->r, v, 10, 5);
  }
}
void Normalise(float* v) {
  const float len2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
  // Vectors already within 1e-5 of unit squared length are left bit for bit as they are. The
  // negated comparison also returns for NaN, and the zero test avoids dividing by zero.
  if (!(std::fabs(1.0f - len2) >= 1e-5f) || len2 == 0.0f) return;
  const float inv = 1.0f / std::sqrt(len2);
  for (int i = 0; i < 3; ++i) v[i] *= inv;
}
// The packed form carries a heading, not a length: (0, 0, 2) is written as its unit vector, and a
// zero vector as a single 0 bit. Use it just for fields whose length means nothing, since the raw
// form would keep the 2.
void Direction(DamageCodec* c, float* v) {
  if (!c->packed) {
    for (int i = 0; i < 3; ++i) RawWord(c, &v[i]);
    return;
  }
  if (c->writing) {
    float n[3] = {v[0], v[1], v[2]};
    Normalise(n);
    const bool zero = n[0] == 0.0f && n[1] == 0.0f && n[2] == 0.0f;
    BitWriter_WriteBits(c->w, zero ? 0 : 1, 1);
    if (!zero) BitWriter_WriteUnitVector(c->w, n);
    return;
  }
  if (!BitReader_ReadBit(c->r)) return;  // absent: the fresh record's zero
  BitReader_ReadUnitVector(c->r, v);
  // The decoded vector may be slightly off unit length, so it is brought back within the tolerance
  // of Normalise.
  Normalise(v);
}
// Packed, any nonzero byte reads back as 1; the raw form keeps the byte's own value.
void Flag(DamageCodec* c, uint8_t* v) {
  if (!c->packed) return RawBytes(c, v, 1);
  if (c->writing) BitWriter_WriteBits(c->w, *v ? 1 : 0, 1);
  else *v = BitReader_ReadBit(c->r) ? 1 : 0;
}
// Moves the raw cursor over bytes that hold no field. They are zero on writing and ignored on
// reading, and the packed form has no such gaps.
void Pad(DamageCodec* c, uint32_t n) {
  if (!c->packed) c->pos += n;
}
void PFloat3(DamageCodec* c, float* v) {
  for (int i = 0; i < 3; ++i) PFloat(c, &v[i]);
}
void QVec(DamageCodec* c, float* v) {
  if (!c->packed) {
    for (int i = 0; i < 3; ++i) RawWord(c, &v[i]);
    return;
  }
  if (c->writing) {
    NetBits_WriteQuantisedVector(Vec3{v[0], v[1], v[2]}, c->w);
  } else {
    Vec3 p;
    NetBits_ReadQuantisedVector(&p, c->r);
    v[0] = p.x, v[1] = p.y, v[2] = p.z;
  }
}
// The damage type as its index in the damage-type table: 0 for a hash not
// in the table, the count for hash 0; the reader maps an index outside the
// table to 0.
void DamageType(DamageCodec* c, uint32_t* v) {
  if (!c->packed) return RawWord(c, v);
  const uint32_t width = EventBlueprintIndex_Bits();
  const uint32_t count = EventBlueprintIndex_Count();
  if (c->writing) {
    // With a width of zero no bits are written, and the reader takes index 0 without reading, so
    // both sides stay in step.
    if (width == 0) return;
    uint32_t index = 0;
    if (count > 0) {
      const int32_t found = *v ? EventBlueprintIndex_Find(*v) : -1;
      // With 40 types in the table, the hash at place 7 is sent as 7, an unlisted hash as 0 and
      // hash 0 as 40. The reader finds 40 outside the table and gives 0, while the unlisted hash
      // comes back as the key at index 0. Both ends need the same table in the same order.
      index = *v == 0 ? count : found < 0 ? 0 : uint32_t(found);
    }
    BitWriter_WriteBits(c->w, index, width);
    return;
  }
  const uint32_t index = width ? BitReader_ReadBits(c->r, width) : 0;
  *v = count > 0 && index < count ? EventBlueprintIndex_KeyAt(index) : 0;
}

// The type is passed by value, so on reading the payload's word lands in this local and is
// dropped. The layout follows the kind the caller gave.
void TypeWord(DamageCodec* c, uint32_t type) {
  if (!c->packed) RawWord(c, &type);
}
// The root: first in the raw form (after the type word), last when packed.
void Root(DamageCodec* c, DamageInfoBase* b) {
  DamageType(c, &b->damageType);
  OptU32(c, &b->sourceDef);
  OptId(c, &b->instigator);
  OptId(c, &b->owner);
  Bits(c, &b->shotId, 16);
  PFloat(c, &b->amount);
}
// RawHead and PackedTail are a pair: in either form exactly one of them codes the root. A record's
// description must reach both, or one form would lose its root.
void RawHead(DamageCodec* c, DamageFamilyKind kind, DamageInfoBase* b) {
  if (c->packed) return;
  TypeWord(c, kDamageRawType[kind]);
  Root(c, b);
}
void PackedTail(DamageCodec* c, DamageInfoBase* b) {
  if (c->packed) Root(c, b);
}
// This ends with the packed root, so a record built on HitInfo calls it last and must not call
// PackedTail itself, or the root would be packed twice.
void HitFields(DamageCodec* c, HitInfo* h) {
  PFloat3(c, h->position);
  Direction(c, h->direction);
  Direction(c, h->normal);
  OptU32(c, &h->impactDef);
  PackedTail(c, &h->base);
}

// This record keeps its root scattered over header and field8, so it is gathered into b, coded
// like the others and, on reading, spread back. The calls follow the payload's order, not the
// array's: body[11] comes after body[15], and field8[1] stands near the front in raw form but near
// the end when packed.
void CodeDamage(DamageCodec* c, DamageRecord* d) {
  DamageInfoBase b{d->header[3], d->field8[0], d->header[0], d->header[1], d->header[4],
                   DamageRecord_Float(d->header[5])};
  RawHead(c, kDamageFamilyDamage, &b);
  if (!c->packed) Bits(c, &d->field8[1], 32);
  OptId(c, &d->header[2]);
  for (int i = 0; i < 3; ++i) PFloat(c, reinterpret_cast<float*>(&d->body[i]));
  Direction(c, reinterpret_cast<float*>(&d->body[3]));
  Direction(c, reinterpret_cast<float*>(&d->body[6]));
  PFloat(c, reinterpret_cast<float*>(&d->body[9]));
  OptU32(c, &d->body[12]);
  OptU32(c, &d->body[13]);
  Zone16(c, reinterpret_cast<int32_t*>(&d->body[14]));
  Zone16(c, reinterpret_cast<int32_t*>(&d->body[15]));
  OptSigned(c, reinterpret_cast<int32_t*>(&d->body[11]));
  for (uint8_t& f : d->bytes) Flag(c, &f);
  Pad(c, 2);
  PFloat(c, reinterpret_cast<float*>(&d->tail));
  // The reaction strength the characters' hit handling reads travels only
  // in the raw form.
  if (!c->packed) RawWord(c, &d->body[10]);
  if (c->packed) OptU32(c, &d->field8[1]);
  PackedTail(c, &b);
  if (!c->writing) {
    d->header[3] = b.damageType, d->field8[0] = b.sourceDef, d->header[0] = b.instigator;
    d->header[1] = b.owner, d->header[4] = b.shotId;
    DamageRecord_SetFloat(&d->header[5], b.amount);
  }
}

// Raw, the head takes 28 bytes, the ten words 40, the flags with their pad 4, the range 4 and the
// hit fields 40. That makes 116 of the 120 bytes, and the rest stay zero.
void CodeBodyHit(DamageCodec* c, BodyHitRecord* h) {
  RawHead(c, kDamageFamilyBodyHit, &h->hit.base);
  OptId(c, &h->target);
  Fixed16(c, &h->health);
  Fixed16(c, &h->amount2);
  PFloat(c, &h->impulse);
  OptU32(c, &h->hitKind);
  Zone16(c, &h->hitZone);
  Zone16(c, &h->hitZone2);
  // These two words have no packed form, so after a packed round trip they hold the 0 of a fresh
  // record.
  if (!c->packed) RawWord(c, &h->code1), RawWord(c, &h->code2);
  OptSigned(c, &h->partKey);
  Flag(c, &h->flagA);
  Flag(c, &h->flagB);
  Flag(c, &h->flagC);
  Pad(c, 1);
  PFloat(c, &h->range);
  HitFields(c, &h->hit);
}

void CodeImpact(DamageCodec* c, ImpactRecord* m) {
  RawHead(c, kDamageFamilyImpact, &m->hit.base);
  OptU32(c, &m->materialId);
  U16(c, &m->surfaceWord);
  // The packed layout holds this key twice, and both places must be coded or the later fields
  // shift. On reading, the second copy overwrites the first.
  if (c->packed) OptU32(c, &m->hit.impactDef);  // again in the hit fields
  OptU32(c, &m->shakeDef);
  HitFields(c, &m->hit);
}

void CodeExit(DamageCodec* c, ExitRecord* e) {
  RawHead(c, kDamageFamilyExit, &e->hit.base);
  OptId(c, &e->target);
  OptU32(c, &e->hitKind);
  HitFields(c, &e->hit);
}

void CodeArea(DamageCodec* c, AreaDamageRequest* a) {
  RawHead(c, kDamageFamilyArea, &a->base);
  PFloat(c, &a->innerRadius);
  PFloat(c, &a->outerRadius);
  Flag(c, &a->lineOfSight);
  Pad(c, 3);
  QVec(c, a->centre);
  Flag(c, &a->flag3);
  Pad(c, 3);
  Fixed16(c, &a->impulse);
  OptId(c, &a->excludedId);
  OptU32(c, &a->sourceBone);
  if (!c->packed) RawWord(c, &a->impactDef);  // the packed form drops it
  PackedTail(c, &a->base);
}

// A step of a path longer than the wire carries on an axis (a miss flies
// 1000 m, the axes carry the level's reach) is shortened along its own
// line until it fits: held axis by axis it would turn the trail aside.
void TraceStepWithinReach(float* d) {
  const NetVectorQuantisation& q = NetBits_VectorQuantisation();
  const uint32_t bits[3] = {q.intBitsX, q.intBitsY, q.intBitsZ};
  float scale = 1.0f;
  for (int k = 0; k < 3; ++k) {
    // An axis with 9 integer bits reaches 511. A step of (1000, 0, 200) then gets the scale 0.511
    // and becomes (511, 0, 102.2), keeping its heading. The smallest scale of the three axes wins,
    // so that all of them fit.
    const float reach = float((uint64_t(1) << bits[k]) - 1);
    const float m = std::fabs(d[k]);
    if (m > reach && reach / m < scale) scale = reach / m;
  }
  if (scale < 1.0f)
    for (int k = 0; k < 3; ++k) d[k] *= scale;
}

// False when the trace holds more points than a trace carries.
bool CodeTrace(DamageCodec* c, ShotTrace* t) {
  // Tested before any bit goes out, because the five-bit mask would hide an excess: a count of 33
  // would be sent as 1.
  if (c->writing && t->count > kShotTraceMaxPoints) return false;
  Bits(c, &t->count, 5);
  Bits(c, &t->trailCode, 5);
  // Five bits can carry up to 31, and a raw word far more, while points holds 20. This test must
  // stay ahead of the loop that fills the array.
  if (t->count > kShotTraceMaxPoints) return false;
  PFloat3(c, t->direction);
  if (c->packed) {
    // Each point after the first as its difference from the previous one.
    float previous[3] = {};
    for (uint32_t i = 0; i < t->count; ++i) {
      float d[3];
      // On reading, this difference means nothing yet, and QVec replaces it with the step from the
      // payload.
      for (int k = 0; k < 3; ++k) d[k] = t->points[i][k] - previous[k];
      if (c->writing) TraceStepWithinReach(d);
      QVec(c, d);
      if (c->writing) {
        // The next difference starts from what the reader will hold.
        Vec3 q;
        uint8_t scratch[16] = {};
        BitWriter sw;
        // The step is packed and unpacked in a scratch buffer to learn its rounded value. If a
        // step of 0.30 came back as 0.25, the next difference would start from 0.25, so rounding
        // errors do not add up along the path.
        BitWriter_Init(&sw, scratch, sizeof scratch, false);
        NetBits_WriteQuantisedVector(Vec3{d[0], d[1], d[2]}, &sw);
        BitReader sr;
        BitReader_Init(&sr, scratch, sw.bitPosition);
        NetBits_ReadQuantisedVector(&q, &sr);
        previous[0] += q.x, previous[1] += q.y, previous[2] += q.z;
      } else {
        for (int k = 0; k < 3; ++k) t->points[i][k] = previous[k] + d[k];
        for (int k = 0; k < 3; ++k) previous[k] = t->points[i][k];
      }
    }
  } else {
    // The raw form carries all 20 points whatever the count, which gives its fixed size: 4 + 4 +
    // 12 + 240 + 12 = 272 bytes.
    for (uint32_t i = 0; i < kShotTraceMaxPoints; ++i) QVec(c, t->points[i]);
  }
  OptU32(c, &t->trailEffect);
  OptU32(c, &t->trailEffect2);
  PFloat(c, &t->speed);
  return true;
}

// The record must really be of the given kind, because the cast cannot check it. Among the known
// kinds, only a trace can fail.
bool Code(DamageCodec* c, DamageFamilyKind kind, void* record) {
  switch (kind) {
    case kDamageFamilyDamage: CodeDamage(c, static_cast<DamageRecord*>(record)); return true;
    case kDamageFamilyBodyHit: CodeBodyHit(c, static_cast<BodyHitRecord*>(record)); return true;
    case kDamageFamilyImpact: CodeImpact(c, static_cast<ImpactRecord*>(record)); return true;
    case kDamageFamilyArea: CodeArea(c, static_cast<AreaDamageRequest*>(record)); return true;
    case kDamageFamilyTrace: return CodeTrace(c, static_cast<ShotTrace*>(record));
    case kDamageFamilyExit: CodeExit(c, static_cast<ExitRecord*>(record)); return true;
    default: return false;
  }
}

}  // namespace

// Searches both type tables in step, so the place of a match is the kind. The two outputs are left
// untouched when nothing matches.
bool DamageFamily_KindOf(uint32_t messageType, DamageFamilyKind* kind, bool* packed) {
  for (uint32_t k = 0; k < kDamageFamilyCount; ++k) {
    if (messageType != kDamageRawType[k] && messageType != kDamagePackedType[k]) continue;
    *kind = DamageFamilyKind(k);
    *packed = messageType == kDamagePackedType[k];
    return true;
  }
  return false;
}

// Decode relies on these defaults for fields that a form leaves out or a short payload does not
// reach. An unknown kind leaves the record alone.
void DamageFamily_Reset(DamageFamilyKind kind, void* record) {
  switch (kind) {
    case kDamageFamilyDamage: DamageRecord_Clear(static_cast<DamageRecord*>(record)); break;
    case kDamageFamilyBodyHit: *static_cast<BodyHitRecord*>(record) = BodyHitRecord{}; break;
    case kDamageFamilyImpact: *static_cast<ImpactRecord*>(record) = ImpactRecord{}; break;
    case kDamageFamilyArea: *static_cast<AreaDamageRequest*>(record) = AreaDamageRequest{}; break;
    case kDamageFamilyTrace: *static_cast<ShotTrace*>(record) = ShotTrace{}; break;
    case kDamageFamilyExit: *static_cast<ExitRecord*>(record) = ExitRecord{}; break;
    default: break;
  }
}

uint32_t DamageFamily_Encode(DamageFamilyKind kind, const void* record, bool packed, uint8_t* out, uint32_t capacity) {
  if (kind >= kDamageFamilyCount || !record || !out) return 0;
  // For an impact this is 88 + 64 = 152 bytes packed and 88 raw. The packed form demands the slack
  // even when the record would come out short.
  const uint32_t need = packed ? kDamagePackedLimit[kind] + 64 : kDamageRawSize[kind];
  if (capacity < need) return 0;
  // Padding and the unused end of a record are not written by any helper. Without this clearing
  // they would carry old buffer contents, and DamageFamily_Equal would compare them.
  std::memset(out, 0, need);
  DamageCodec c;
  c.packed = packed;
  c.writing = true;
  BitWriter w;
  if (packed) {
    BitWriter_Init(&w, out, need, false);
    c.w = &w;
  } else {
    c.out = out;
    c.size = need;
  }
  // The codec writes from a copy: the description takes mutable fields.
  alignas(8) uint8_t copy[sizeof(ShotTrace)];
  static_assert(sizeof(ShotTrace) >= sizeof(BodyHitRecord) && sizeof(ShotTrace) >= sizeof(DamageRecord) &&
                    sizeof(ShotTrace) >= sizeof(AreaDamageRequest),
                "the scratch copy holds every record");
  // The size is chosen by kind because copying the whole scratch buffer would read past the end of
  // a smaller record.
  std::memcpy(copy, record,
              kind == kDamageFamilyDamage    ? sizeof(DamageRecord)
              : kind == kDamageFamilyBodyHit ? sizeof(BodyHitRecord)
              : kind == kDamageFamilyImpact  ? sizeof(ImpactRecord)
              : kind == kDamageFamilyArea    ? sizeof(AreaDamageRequest)
              : kind == kDamageFamilyTrace   ? sizeof(ShotTrace)
                                             : sizeof(ExitRecord));
  if (!Code(&c, kind, copy)) return 0;
  if (packed) return w.overflow ? 0 : BitWriter_BytesUsed(&w);
  return need;
}

bool DamageFamily_Decode(DamageFamilyKind kind, void* record, bool packed, const void* payload, uint32_t size) {
  if (kind >= kDamageFamilyCount || !record) return false;
  DamageFamily_Reset(kind, record);
  // A null payload of zero length passes here. Packed, it is an empty stream; raw, the size test
  // below refuses it.
  if (!payload && size) return false;
  DamageCodec c;
  c.packed = packed;
  BitReader r;
  if (packed) {
    const uint32_t limit = kDamagePackedLimit[kind];
    // The size is capped before it is turned into bits: 300 bytes for an impact become 88 * 8 =
    // 704 bits. This order also keeps a huge size from wrapping in the multiplication.
    BitReader_Init(&r, static_cast<const uint8_t*>(payload), (size < limit ? size : limit) * 8);
    c.r = &r;
  } else {
    if (size != kDamageRawSize[kind]) return false;
    c.in = static_cast<const uint8_t*>(payload);
    c.size = size;
  }
  if (Code(&c, kind, record)) return true;
  // A refused trace has already stored its count and trail code, so the record is made fresh
  // again.
  DamageFamily_Reset(kind, record);
  return false;
}

// Comparing the raw encodings leaves out the padding inside the structs, which may differ between
// equal records. A record that cannot be encoded, such as a trace of 21 points, gives length 0 and
// is unequal even to itself.
bool DamageFamily_Equal(DamageFamilyKind kind, const void* a, const void* b) {
  uint8_t x[kDamageBufferMax], y[kDamageBufferMax];
  const uint32_t n = DamageFamily_Encode(kind, a, false, x, sizeof x);
  return n && n == DamageFamily_Encode(kind, b, false, y, sizeof y) && std::memcmp(x, y, n) == 0;
}
