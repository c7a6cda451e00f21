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

// A character's hit-part record as its body's ray test fills it: one byte
// per hit part, the exit point, its two words, the item bone and its depth,
// the last word and the hit entries in order (held by the body, not here).
constexpr uint32_t kHitPartCount = 78;
struct HitPartRecord {
  uint8_t parts[kHitPartCount] = {};
  float exitPoint[3] = {};
  uint32_t wordA = 0;
  uint32_t wordB = 0;
  int32_t itemBone = -1;
  float itemDepth = 0.0f;
  int32_t lastWord = -1;
  const BulletHitEntry* firstEntry = nullptr;
};

// Appends a copy of entry; false (nothing added) when out of memory.
bool BulletHitDetail_Append(BulletHitDetail* detail, const BulletHitEntry& entry);
// Copies every field and deep-copies the entries in order; an entry that
// cannot be allocated is left out. Returns dst.
BulletHitDetail* BulletHitDetail_Copy(BulletHitDetail* dst, const BulletHitDetail& src);
void BulletHitDetail_Clear(BulletHitDetail* detail);
// Appends copies of the record's hit entries in their order (those that
// cannot be allocated are left out); nothing for a null record.
void BulletHitDetail_AddEntries(BulletHitDetail* detail, const HitPartRecord* record);
// The packed list: 16-bit count, then per entry the quantised position, a
// normal presence bit and unit vector, a key presence bit and 32 bits, the
// hit part + 1 in 16 bits, the packed depth and the marked bit.
void BulletHitDetail_WriteEntries(const BulletHitDetail& detail, BitWriter* writer);
// Clears the list first; stops at a count larger than the bits left could
// hold (each entry takes at least its fixed bits).
void BulletHitDetail_ReadEntries(BulletHitDetail* detail, BitReader* reader);
