/*
 * Turns a shot record into a bit stream and back. The stream carries no field tags, so the write
 * and read functions must visit the same fields in the same order with the same widths, and a
 * change to one side needs its twin on the other. Counts go ahead of the items they announce, and
 * the kind of a path event decides which of its fields follow. The reader empties the record
 * first, checks each count against its array before filling it, and empties the record again when
 * it gives up, so a failed read leaves no half-filled shot.
 */
#include "game/cameras/bulletcam/bullet_cam_record.h"

#include <cstring>
#include <new>

#include "app/console.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/streams/bit_stream.h"
#include "game/weapons/damage/bullet_hit_detail.h"
#include "network/base/net_bits.h"

namespace {
// The widths of the record's counts and numbers.
constexpr uint32_t kPointCountBits = 5;
// Six bits carry 0 to 63; a larger sequence, startup, travel or hit number would not survive the
// trip.
constexpr uint32_t kNumberBits = 6;
constexpr uint32_t kOrganCountBits = 4;
// Three bits can read back as 5, 6 or 7 although a record holds at most 4 snapshots, so the reader
// has to check the count.
constexpr uint32_t kSnapshotCountBits = 3;

void WriteOptionalWord(BitWriter* w, uint32_t value) { NetBits_WriteOptionalUInt32(value, w); }

// A count beyond the record's array: the whole payload is dropped.
bool Reject(BulletCamShotRecord* record, const char* what, uint32_t count, uint32_t limit) {
  Console_PrintfNarrow("Bullet camera: a shot record counts %u %s (at most %u); dropped", count, what, limit);
  // Details already decoded from earlier events are released here too, so callers can return this
  // result directly.
  BulletCamShotRecord_Clear(record);
  return false;
}

// Asked after the path and again after the organs, so a record that has outgrown its buffer stops
// there instead of encoding the rest.
bool Fits(const BitWriter* w) { return !w->overflow && BitWriter_BytesUsed(w) <= w->capacity; }
}  // namespace

// The events need an explicit construct and destroy pair because each may own a heap-allocated hit
// detail.
BulletCamShotRecord::BulletCamShotRecord() {
  for (BulletPathEvent& e : points) BulletPathEvent_Construct(&e);
}

BulletCamShotRecord::~BulletCamShotRecord() {
  for (BulletPathEvent& e : points) BulletPathEvent_Destroy(&e);
}

// Walks the whole arrays and not just up to the counts, so a record abandoned partway through a
// read is emptied as well. Each event is destroyed before it is constructed again, which releases
// its detail while the pointer is still known.
void BulletCamShotRecord_Clear(BulletCamShotRecord* record) {
  for (BulletPathEvent& e : record->points) {
    BulletPathEvent_Destroy(&e);
    BulletPathEvent_Construct(&e);
  }
  for (AnimSnapshot& s : record->snapshots) AnimSnapshot_Construct(&s);
  record->score = 0.0f;
  record->ruleSetKey = 0;
  record->sequenceNumber = record->startupNumber = record->travelNumber = record->hitNumber = 0;
  record->dropFirst = 0;
  // An empty record has no shooter, and BulletCamDirector_StartFromMessage drops a record that
  // still holds this id.
  record->shooterId = kEntityGuidNone;
  record->pointCount = record->organCount = record->snapshotCount = 0;
  std::memset(record->organs, 0, sizeof record->organs);
}

void BulletPathEvent_Write(BitWriter* w, const BulletPathEvent& e) {
  NetBits_WriteQuantisedVector(e.position, w);
  const uint32_t kind = BulletPathEvent_Kind(e);
  BitWriter_WriteBits(w, kind, 3);
  BitWriter_WriteBits(w, BulletPathEvent_HitPart(e), 7);
  BitWriter_WriteBits(w, (e.flags & kBulletPathTargetBit) ? 1 : 0, 1);
  BitWriter_WriteBits(w, (e.flags & kBulletPathKillBit) ? 1 : 0, 1);
  // The word of an event is an entity id for these kinds and a surface key for the two below, so
  // each takes its own encoding. For other kinds the word is not sent and the event ends after the
  // flags.
  if (kind == kBulletPathEntityEntry || kind == kBulletPathEntityExit) {
    NetBits_WriteOptionalId(e.word, w);
    // This bit tells the reader whether a detail follows.
    BitWriter_WriteBits(w, e.detail ? 1 : 0, 1);
    if (!e.detail) return;
    const BulletHitDetail& d = *e.detail;
    NetBits_WriteQuantisedVector(Vec3{d.point[0], d.point[1], d.point[2]}, w);
    WriteOptionalWord(w, d.hitPartA);
    WriteOptionalWord(w, d.hitPartB);
    WriteOptionalWord(w, d.hitKey);
    WriteOptionalWord(w, d.exitKey);
    // The signed fields travel as their bit pattern: -1 goes out as 0xFFFFFFFF and the reader's
    // cast turns it back into -1.
    WriteOptionalWord(w, uint32_t(d.subPart));
    WriteOptionalWord(w, uint32_t(d.lastWord));
    BulletHitDetail_WriteEntries(d, w);
  } else if (kind == kBulletPathSurfaceHit || kind == kBulletPathRicochet) {
    WriteOptionalWord(w, e.word);
  }
}

// The event must already be constructed, since its old detail is freed first. The direction keeps
// the value that construction gives it.
void BulletPathEvent_Read(BitReader* r, BulletPathEvent* e) {
  BulletPathEvent_Destroy(e);
  BulletPathEvent_Construct(e);
  NetBits_ReadQuantisedVector(&e->position, r);
  const uint32_t kind = BitReader_ReadBits(r, 3);
  const uint32_t hitPart = BitReader_ReadBits(r, 7);
  BulletPathEvent_SetKind(e, kind, hitPart);
  // Bits are only added here; the event was just rebuilt, so no target or kill bit of an earlier
  // record lingers.
  if (BitReader_ReadBit(r)) e->flags |= kBulletPathTargetBit;
  if (BitReader_ReadBit(r)) e->flags |= kBulletPathKillBit;
  if (kind == kBulletPathEntityEntry || kind == kBulletPathEntityExit) {
    e->word = NetBits_ReadOptionalId(r);
    if (!BitReader_ReadBit(r)) return;
    BulletHitDetail* d = new (std::nothrow) BulletHitDetail;
    if (!d) {
      Console_PrintfNarrow("Bullet camera: no memory for a recorded hit detail");
      return;
    }
    Vec3 p;
    NetBits_ReadQuantisedVector(&p, r);
    d->point[0] = p.x;
    d->point[1] = p.y;
    d->point[2] = p.z;
    d->hitPartA = NetBits_ReadOptionalUInt32(r);
    d->hitPartB = NetBits_ReadOptionalUInt32(r);
    d->hitKey = NetBits_ReadOptionalUInt32(r);
    d->exitKey = NetBits_ReadOptionalUInt32(r);
    d->subPart = int32_t(NetBits_ReadOptionalUInt32(r));
    d->lastWord = int32_t(NetBits_ReadOptionalUInt32(r));
    BulletHitDetail_ReadEntries(d, r);
    // The event takes ownership once the detail is filled; BulletPathEvent_Destroy frees it later.
    e->detail = d;
  } else if (kind == kBulletPathSurfaceHit || kind == kBulletPathRicochet) {
    e->word = NetBits_ReadOptionalUInt32(r);
  }
}

bool BulletCamShotRecord_Write(BitWriter* w, const BulletCamShotRecord& record) {
  // Counts beyond the record's arrays are written as the arrays hold.
  const uint32_t points = record.pointCount < kBulletPathMax ? record.pointCount : kBulletPathMax;
  const uint32_t organs = record.organCount < kBulletCamMaxOrgans ? record.organCount : kBulletCamMaxOrgans;
  const uint32_t snapshots =
      record.snapshotCount < kBulletCamMaxSnapshots ? record.snapshotCount : kBulletCamMaxSnapshots;
  NetBits_WriteOptionalId(record.shooterId, w);
  // The limited count is both sent and used by the loop, so the stream never announces more events
  // than follow.
  BitWriter_WriteBits(w, points, kPointCountBits);
  for (uint32_t i = 0; i < points; ++i) BulletPathEvent_Write(w, record.points[i]);
  if (!Fits(w)) return false;
  BitWriter_WritePackedFloat(w, record.score);
  WriteOptionalWord(w, record.ruleSetKey);
  BitWriter_WriteBits(w, record.sequenceNumber, kNumberBits);
  BitWriter_WriteBits(w, record.startupNumber, kNumberBits);
  BitWriter_WriteBits(w, record.travelNumber, kNumberBits);
  BitWriter_WriteBits(w, record.hitNumber, kNumberBits);
  BitWriter_WriteBits(w, record.dropFirst ? 1 : 0, 1);
  BitWriter_WriteBits(w, organs, kOrganCountBits);
  for (uint32_t i = 0; i < organs; ++i) WriteOptionalWord(w, record.organs[i]);
  if (!Fits(w)) return false;
  // With no snapshots to write, this result is the last test of whether the record fitted.
  if (!BitWriter_WriteBits(w, snapshots, kSnapshotCountBits)) return false;
  for (uint32_t i = 0; i < snapshots; ++i)
    if (!AnimSnapshot_Write(&record.snapshots[i], w)) return false;
  return true;
}

bool BulletCamShotRecord_Read(BitReader* r, BulletCamShotRecord* record) {
  BulletCamShotRecord_Clear(record);
  record->shooterId = NetBits_ReadOptionalId(r);
  const uint32_t points = BitReader_ReadBits(r, kPointCountBits);
  // Five bits can announce up to 31 events, so the count is tested before it is stored or used to
  // index the array.
  if (points > kBulletPathMax) return Reject(record, "path events", points, kBulletPathMax);
  record->pointCount = points;
  for (uint32_t i = 0; i < points; ++i) BulletPathEvent_Read(r, &record->points[i]);
  BitReader_ReadPackedFloat(r, &record->score);
  record->ruleSetKey = NetBits_ReadOptionalUInt32(r);
  record->sequenceNumber = BitReader_ReadBits(r, kNumberBits);
  record->startupNumber = BitReader_ReadBits(r, kNumberBits);
  record->travelNumber = BitReader_ReadBits(r, kNumberBits);
  record->hitNumber = BitReader_ReadBits(r, kNumberBits);
  record->dropFirst = BitReader_ReadBit(r) ? 1 : 0;
  const uint32_t organs = BitReader_ReadBits(r, kOrganCountBits);
  if (organs > kBulletCamMaxOrgans) return Reject(record, "organs", organs, kBulletCamMaxOrgans);
  record->organCount = organs;
  for (uint32_t i = 0; i < organs; ++i) record->organs[i] = NetBits_ReadOptionalUInt32(r);
  const uint32_t snapshots = BitReader_ReadBits(r, kSnapshotCountBits);
  if (snapshots > kBulletCamMaxSnapshots) return Reject(record, "snapshots", snapshots, kBulletCamMaxSnapshots);
  record->snapshotCount = snapshots;
  for (uint32_t i = 0; i < snapshots; ++i)
    if (!AnimSnapshot_Read(&record->snapshots[i], r)) {
      // One refused snapshot discards the whole record, including the path and organs already
      // decoded.
      Console_PrintfNarrow("Bullet camera: a shot record's snapshot %u is refused; dropped", i);
      BulletCamShotRecord_Clear(record);
      return false;
    }
  return true;
}
