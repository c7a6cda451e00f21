// The hit detail a bullet-camera candidate's path entry owns: where and how
// the bullet met the target, and the character's entry and exit wounds.
//
//   BulletHitDetail copy;
//   BulletHitDetail_Copy(&copy, source);   // deep: copy owns its entries
//   BulletHitDetail_WriteEntries(&copy, &writer);
#pragma once
#include <cstdint>

struct BitReader;
struct BitWriter;

struct BulletHitEntry {
  float position[3] = {};
  float normal[3] = {};  // zero when absent
  uint32_t surfaceKey = 0;
  int32_t hitPart = -1;
  float depth = 0.0f;
  uint8_t marked = 0;  // an exit entry
  BulletHitEntry* next = nullptr;
};

struct BulletHitDetail {
  float point[3] = {};
  uint32_t hitPartA = 0;
  uint32_t hitPartB = 0;
  uint32_t hitKey = 0;
  uint32_t exitKey = 0;
  int32_t subPart = -1;
  int32_t lastWord = -1;
  // The entries in order, owned.
  BulletHitEntry* first = nullptr;
  BulletHitEntry* last = nullptr;
  uint32_t count = 0;

  BulletHitDetail() = default;
  ~BulletHitDetail();
  BulletHitDetail(const BulletHitDetail&) = delete;
  BulletHitDetail& operator=(const BulletHitDetail&) = delete;
};

// Appends a copy of entry; false (nothing added) when out of memory.
bool BulletHitDetail_Append(BulletHitDetail* detail, const BulletHitEntry& entry);
// Copies every field and deep-copies the entries in order; an entry that
// cannot be allocated is left out. Returns dst.
BulletHitDetail* BulletHitDetail_Copy(BulletHitDetail* dst, const BulletHitDetail& src);
void BulletHitDetail_Clear(BulletHitDetail* detail);
// The packed list: 16-bit count, then per entry the quantised position, a
// normal presence bit and unit vector, a key presence bit and 32 bits, the
// hit part + 1 in 16 bits, the packed depth and the marked bit.
void BulletHitDetail_WriteEntries(const BulletHitDetail& detail, BitWriter* writer);
// Clears the list first; stops at a count larger than the bits left could
// hold (each entry takes at least its fixed bits).
void BulletHitDetail_ReadEntries(BulletHitDetail* detail, BitReader* reader);
