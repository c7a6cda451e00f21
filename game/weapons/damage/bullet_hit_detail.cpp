/*
 * Keeps the wound entries of a bullet hit as a singly linked list owned by its detail, and packs
 * that list into a bit stream and back. Copying, adding from a hit-part record and reading all go
 * through the same append, which allocates a node for each entry and keeps first, last and count
 * in step. Reading must take the fields in exactly the order writing put them, since the stream
 * carries no field names.
 */
#include "game/weapons/damage/bullet_hit_detail.h"

#include <cmath>
#include <new>

#include "app/console.h"
#include "foundation/streams/bit_stream.h"
#include "network/base/net_bits.h"

BulletHitDetail::~BulletHitDetail() { BulletHitDetail_Clear(this); }

bool BulletHitDetail_Append(BulletHitDetail* detail, const BulletHitEntry& entry) {
  BulletHitEntry* e = new (std::nothrow) BulletHitEntry(entry);
  if (!e) return false;
  // The copy brings along the source's next pointer. Left in place, it would join this list to
  // another one, and clearing would then free entries owned elsewhere.
  e->next = nullptr;
  if (detail->last) detail->last->next = e;
  else detail->first = e;
  detail->last = e;
  ++detail->count;
  return true;
}

BulletHitDetail* BulletHitDetail_Copy(BulletHitDetail* dst, const BulletHitDetail& src) {
  // Without this test, copying a detail onto itself would clear the very entries it is about to
  // read.
  if (dst == &src) return dst;
  BulletHitDetail_Clear(dst);
  for (int i = 0; i < 3; ++i) dst->point[i] = src.point[i];
  dst->hitPartA = src.hitPartA;
  dst->hitPartB = src.hitPartB;
  dst->hitKey = src.hitKey;
  dst->exitKey = src.exitKey;
  dst->subPart = src.subPart;
  dst->lastWord = src.lastWord;
  for (const BulletHitEntry* e = src.first; e; e = e->next) BulletHitDetail_Append(dst, *e);
  return dst;
}

void BulletHitDetail_AddEntries(BulletHitDetail* detail, const HitPartRecord* record) {
  if (!detail || !record) return;
  for (const BulletHitEntry* e = record->firstEntry; e; e = e->next) BulletHitDetail_Append(detail, *e);
}

void BulletHitDetail_Clear(BulletHitDetail* detail) {
  for (BulletHitEntry* e = detail->first; e;) {
    // The link is read before the delete, because the entry's memory is gone afterwards.
    BulletHitEntry* next = e->next;
    delete e;
    e = next;
  }
  detail->first = detail->last = nullptr;
  detail->count = 0;
}

void BulletHitDetail_WriteEntries(const BulletHitDetail& detail, BitWriter* w) {
  BitWriter_WriteBits(w, detail.count & 0xFFFFu, 16);
  uint32_t written = 0;
  for (const BulletHitEntry* e = detail.first; e && written < 0xFFFFu; e = e->next, ++written) {
    NetBits_WriteQuantisedVector(Vec3{e->position[0], e->position[1], e->position[2]}, w);
    // An all-zero normal stands for none and costs one bit; the reader then leaves its entry's
    // normal at zero.
    const bool normal = e->normal[0] != 0.0f || e->normal[1] != 0.0f || e->normal[2] != 0.0f;
    BitWriter_WriteBits(w, normal ? 1 : 0, 1);
    if (normal) {
      // The packed form holds unit vectors only.
      float n[3] = {e->normal[0], e->normal[1], e->normal[2]};
      const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
      // Tiny components can square to zero, so the length is tested before dividing by it.
      if (len > 0.0f)
        for (float& c : n) c /= len;
      BitWriter_WriteUnitVector(w, n);
    }
    BitWriter_WriteBits(w, e->surfaceKey ? 1 : 0, 1);
    if (e->surfaceKey) BitWriter_WriteBits(w, e->surfaceKey, 32);
    // Shifted by one so that -1, no part, fits an unsigned field: -1 is sent as 0 and 77 as 78,
    // and the reader subtracts the one again.
    BitWriter_WriteBits(w, uint32_t(e->hitPart + 1) & 0xFFFFu, 16);
    BitWriter_WritePackedFloat(w, e->depth);
    BitWriter_WriteBits(w, e->marked ? 1 : 0, 1);
  }
}

void BulletHitDetail_ReadEntries(BulletHitDetail* detail, BitReader* r) {
  BulletHitDetail_Clear(detail);
  if (r->bitsLeft < 16) {
    // Using up the remaining bits leaves nothing for later reads to mistake for valid fields.
    r->bitsLeft = 0;
    return;
  }
  const uint32_t count = BitReader_ReadBits(r, 16);
  // The fewest bits an entry takes: its position, two presence bits, the
  // hit part, the shortest packed float and the marked bit.
  const NetVectorQuantisation& q = NetBits_VectorQuantisation();
  const uint32_t minimum = (q.intBitsX + q.intBitsY + q.intBitsZ + 3 * q.fractionBits + 3) + 2 + 16 + 13 + 1;
  // Checked before the first allocation, so a false count cannot start a long loop. Beyond its
  // position an entry needs at least 32 bits, so 100 entries need more than 3200. The product is
  // taken in 64 bits so that it cannot wrap.
  if (uint64_t(count) * minimum > uint64_t(r->bitsLeft)) {
    Console_PrintfNarrow("Hit detail of %u entries refused: the record holds fewer", count);
    r->bitsLeft = 0;
    return;
  }
  for (uint32_t i = 0; i < count; ++i) {
    BulletHitEntry e;
    Vec3 p;
    NetBits_ReadQuantisedVector(&p, r);
    e.position[0] = p.x, e.position[1] = p.y, e.position[2] = p.z;
    if (BitReader_ReadBit(r)) BitReader_ReadUnitVector(r, e.normal);
    if (BitReader_ReadBit(r)) e.surfaceKey = BitReader_ReadBits(r, 32);
    e.hitPart = int32_t(BitReader_ReadBits(r, 16)) - 1;
    BitReader_ReadPackedFloat(r, &e.depth);
    e.marked = BitReader_ReadBit(r) ? 1 : 0;
    if (!BulletHitDetail_Append(detail, e)) return;
  }
}
