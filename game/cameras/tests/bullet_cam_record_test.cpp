// The shot record's network form: what the writer packs reads back whole,
// the widths add up as peers expect, and hostile or cut payloads never
// reach past the record's arrays or the payload's end.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "foundation/streams/bit_stream.h"
#include "game/cameras/bulletcam/bullet_cam_record.h"
#include "game/weapons/damage/bullet_hit_detail.h"
#include "network/base/net_bits.h"

namespace {

// Sets all of an event but its detail. The direction is a fixed non-zero vector, so a reader that
// does not restore directions can be told from one that does. What the word means depends on the
// kind: a surface key for a surface hit, an entity id for an entry or exit.
void SetEvent(BulletPathEvent* e, uint32_t kind, uint32_t hitPart, Vec3 position, uint32_t word) {
  e->position = position;
  e->direction = Vec3{0.0f, 1.0f, 0.0f};
  BulletPathEvent_SetKind(e, kind, hitPart);
  e->word = word;
}

// A record with every kind of event, a detail with two entries, organs (one
// of them 0) and a snapshot.
void FillRecord(BulletCamShotRecord* r) {
  // Both forms of an optional field appear below: ids and keys that are present, and 999 or 0,
  // which travel as a single "absent" bit and must come back as the same value.
  r->shooterId = 4321;
  r->pointCount = 5;
  SetEvent(&r->points[0], kBulletPathMuzzle, kBulletPathNoHitPart, Vec3{1.5f, 2.25f, -3.0f}, 0);
  SetEvent(&r->points[1], kBulletPathSurfaceHit, kBulletPathNoHitPart, Vec3{10.0f, 2.0f, -3.0f}, 0xABCD1234u);
  SetEvent(&r->points[2], kBulletPathRicochet, 12, Vec3{12.0f, 2.5f, -1.0f}, 0);
  SetEvent(&r->points[3], kBulletPathEntityEntry, 7, Vec3{20.0f, 1.0f, 4.5f}, 77);
  // Or-ed in after SetEvent so that the kind and hit part already in the flags stay.
  r->points[3].flags |= kBulletPathTargetBit | kBulletPathKillBit;
  BulletHitDetail* d = new BulletHitDetail;
  d->point[0] = 20.5f;
  d->point[1] = 1.25f;
  d->point[2] = 4.0f;
  d->hitPartA = 0x11;
  d->hitPartB = 0;
  d->hitKey = 0xC0FFEEu;
  d->exitKey = 0x5EEDu;
  // A negative value checks that the sign survives the trip.
  d->subPart = -1;
  d->lastWord = 9;
  for (int i = 0; i < 2; ++i) {
    BulletHitEntry entry;
    entry.position[0] = 20.0f + float(i);
    entry.surfaceKey = 100u + uint32_t(i);
    entry.hitPart = i;
    entry.marked = uint8_t(i);
    ASSERT_TRUE(BulletHitDetail_Append(d, entry));
  }
  // The event holds the detail from here on; no test deletes it by hand.
  r->points[3].detail = d;
  SetEvent(&r->points[4], kBulletPathEntityExit, 7, Vec3{21.0f, 1.0f, 4.5f}, 999);
  r->score = 42.5f;
  r->ruleSetKey = 0x17144888u;
  r->sequenceNumber = 63;
  r->startupNumber = 1;
  r->travelNumber = 2;
  r->hitNumber = 3;
  r->dropFirst = 1;
  r->organCount = 3;
  r->organs[0] = 0x1111u;
  // A zero in the middle must keep its place: if the reader skipped it, the third organ would move
  // to index 1.
  r->organs[1] = 0;
  r->organs[2] = 0xFFFFFFFFu;
  r->snapshotCount = 1;
  r->snapshots[0].posture = 3;
  r->snapshots[0].currentSpeed = 2;
}

// Packs a record into a full-size buffer, then trims it to the bytes used. The write is checked
// with EXPECT because gtest's ASSERT macros return without a value and so cannot stand in a
// function that returns one.
std::vector<uint8_t> Encode(const BulletCamShotRecord& r, uint32_t* bits = nullptr) {
  std::vector<uint8_t> buffer(kBulletCamRecordBytes, 0);
  BitWriter w;
  BitWriter_Init(&w, buffer.data(), uint32_t(buffer.size()), false);
  EXPECT_TRUE(BulletCamShotRecord_Write(&w, r));
  if (bits) *bits = w.bitPosition;
  buffer.resize(BitWriter_BytesUsed(&w));
  return buffer;
}

bool Decode(const std::vector<uint8_t>& bytes, BulletCamShotRecord* out) {
  BitReader r;
  // The reader takes its limit in bits, whereas the writer above takes its capacity in bytes.
  BitReader_Init(&r, bytes.data(), uint32_t(bytes.size()) * 8);
  return BulletCamShotRecord_Read(&r, out);
}

// The state after an empty or rejected payload. The shooter is 999, the absent id, not 0. Point 3
// is checked although the count is 0, because FillRecord hangs its detail there and a stale
// pointer would otherwise go unnoticed.
void ExpectEmpty(const BulletCamShotRecord& r) {
  EXPECT_EQ(r.shooterId, 999u);
  EXPECT_EQ(r.pointCount, 0u);
  EXPECT_EQ(r.organCount, 0u);
  EXPECT_EQ(r.snapshotCount, 0u);
  EXPECT_EQ(r.points[3].detail, nullptr);
}

}  // namespace

TEST(BulletCamRecord, FullRecordReadsBackWithoutDirections) {
  BulletCamShotRecord sent;
  FillRecord(&sent);
  BulletCamShotRecord got;
  ASSERT_TRUE(Decode(Encode(sent), &got));
  EXPECT_EQ(got.shooterId, 4321u);
  ASSERT_EQ(got.pointCount, 5u);
  for (uint32_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got.points[i].flags, sent.points[i].flags);
    EXPECT_EQ(got.points[i].word, sent.points[i].word);
    // Positions travel quantised; the sent coordinates are all multiples of a quarter and must
    // come back equal to within float rounding.
    EXPECT_FLOAT_EQ(got.points[i].position.x, sent.points[i].position.x);
    EXPECT_FLOAT_EQ(got.points[i].position.y, sent.points[i].position.y);
    EXPECT_FLOAT_EQ(got.points[i].position.z, sent.points[i].position.z);
    EXPECT_EQ(got.points[i].direction.y, 0.0f);  // directions are not sent
  }
  const BulletHitDetail* d = got.points[3].detail;
  ASSERT_NE(d, nullptr);
  EXPECT_FLOAT_EQ(d->point[0], 20.5f);
  EXPECT_EQ(d->hitPartA, 0x11u);
  EXPECT_EQ(d->hitPartB, 0u);
  EXPECT_EQ(d->hitKey, 0xC0FFEEu);
  EXPECT_EQ(d->exitKey, 0x5EEDu);
  EXPECT_EQ(d->subPart, -1);
  EXPECT_EQ(d->lastWord, 9);
  ASSERT_EQ(d->count, 2u);
  // The last entry is the one appended with i = 1, hence key 101 and mark 1: the order of the list
  // is kept.
  EXPECT_EQ(d->last->surfaceKey, 101u);
  EXPECT_EQ(d->last->marked, 1);
  EXPECT_EQ(got.points[4].detail, nullptr);
  // The score travels as a packed float, so it is compared with a tolerance.
  EXPECT_NEAR(got.score, 42.5f, 0.01f);
  EXPECT_EQ(got.ruleSetKey, 0x17144888u);
  EXPECT_EQ(got.sequenceNumber, 63u);
  EXPECT_EQ(got.startupNumber, 1u);
  EXPECT_EQ(got.travelNumber, 2u);
  EXPECT_EQ(got.hitNumber, 3u);
  EXPECT_EQ(got.dropFirst, 1);
  ASSERT_EQ(got.organCount, 3u);
  EXPECT_EQ(got.organs[0], 0x1111u);
  EXPECT_EQ(got.organs[1], 0u);
  EXPECT_EQ(got.organs[2], 0xFFFFFFFFu);
  ASSERT_EQ(got.snapshotCount, 1u);
  EXPECT_EQ(got.snapshots[0].posture, 3);
  EXPECT_EQ(got.snapshots[0].currentSpeed, 2);
}

TEST(BulletCamRecord, EmptyRecordIs52BitsAndReadsBackEmpty) {
  BulletCamShotRecord empty;
  uint32_t bits = 0;
  const std::vector<uint8_t> bytes = Encode(empty, &bits);
  // Going by the layout spelled out in OverLimitCountsAreRejected: 1 shooter bit, 5 for the point
  // count, 26 for the fields after the score, 4 for organs and 3 for snapshots make 39, which
  // leaves 13 for the score. 52 bits round up to 7 bytes.
  EXPECT_EQ(bits, 52u);
  EXPECT_EQ(bytes.size(), 7u);
  BulletCamShotRecord got;
  FillRecord(&got);  // a decode replaces whatever the record held
  ASSERT_TRUE(Decode(bytes, &got));
  ExpectEmpty(got);
  EXPECT_EQ(got.score, 0.0f);
  EXPECT_EQ(got.dropFirst, 0);
}

TEST(BulletCamRecord, EventWidths) {
  uint8_t buffer[64] = {};
  BitWriter w;
  BitWriter_Init(&w, buffer, sizeof buffer, false);
  NetBits_WriteQuantisedVector(Vec3{1.0f, 2.0f, 3.0f}, &w);
  // The width of a position is measured, not written as a number, so the cases below pin only what
  // follows it: 12 flag bits and the kind's own extra.
  const uint32_t vectorBits = w.bitPosition;
  BulletPathEvent e;
  BulletPathEvent_Construct(&e);
  struct Case {
    uint32_t kind;
    uint32_t word;
    uint32_t extraBits;
  } cases[] = {
      {kBulletPathMuzzle, 5, 0},           // position and flags only
      {kBulletPathEntityEntry, 999, 2},    // one bit for the absent id, one for no detail
      {kBulletPathSurfaceHit, 0, 1},       // an absent surface key
      {kBulletPathRicochet, 7, 33},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    SetEvent(&e, c.kind, 0, Vec3{1.0f, 2.0f, 3.0f}, c.word);
    // Rewinding makes the final bit position the width of this one event.
    w.bitPosition = 0;
    std::memset(buffer, 0, sizeof buffer);
    BulletPathEvent_Write(&w, e);
    EXPECT_EQ(w.bitPosition, vectorBits + 12 + c.extraBits);
  }
  BulletPathEvent_Destroy(&e);
}

TEST(BulletCamRecord, WriterRefusesARecordThatDoesNotFit) {
  BulletCamShotRecord r;
  FillRecord(&r);
  // 20 points are within the limit, so the refusal comes from space alone: the flags take 20 * 12
  // = 240 bits, and the buffer has 128.
  r.pointCount = 20;
  for (uint32_t i = 5; i < 20; ++i) SetEvent(&r.points[i], kBulletPathMuzzle, 0, Vec3{}, 0);
  uint8_t small[16] = {};
  BitWriter w;
  BitWriter_Init(&w, small, sizeof small, false);
  EXPECT_FALSE(BulletCamShotRecord_Write(&w, r));
}

// Counts the arrays cannot hold: the whole payload is dropped and the
// record left empty.
TEST(BulletCamRecord, OverLimitCountsAreRejected) {
  struct Case {
    const char* name;
    uint32_t points, organs, snapshots;
  } cases[] = {
      {"points", 21, 0, 0}, {"points max", 31, 0, 0}, {"organs", 0, 11, 0}, {"snapshots", 0, 0, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uint8_t buffer[kBulletCamRecordBytes] = {};
    BitWriter w;
    BitWriter_Init(&w, buffer, sizeof buffer, false);
    BitWriter_WriteBits(&w, 0, 1);  // no shooter
    BitWriter_WriteBits(&w, c.points, 5);
    // The comma joins both writes into one loop body: a position, then 12 flag bits.
    for (uint32_t i = 0; i < c.points; ++i) NetBits_WriteQuantisedVector(Vec3{}, &w), BitWriter_WriteBits(&w, 1, 12);
    BitWriter_WritePackedFloat(&w, 1.0f);
    BitWriter_WriteBits(&w, 0, 1 + 24 + 1);
    BitWriter_WriteBits(&w, c.organs, 4);
    for (uint32_t i = 0; i < c.organs; ++i) NetBits_WriteOptionalUInt32(i + 1, &w);
    BitWriter_WriteBits(&w, c.snapshots, 3);
    BulletCamShotRecord got;
    FillRecord(&got);
    BitReader r;
    // The limit lies 64 bytes past the written data, so a rejection comes from the count and not
    // from running out of payload.
    BitReader_Init(&r, buffer, w.bitPosition + 64 * 8);
    EXPECT_FALSE(BulletCamShotRecord_Read(&r, &got));
    ExpectEmpty(got);
  }
}

// Every cut of a full payload decodes as the same bytes padded with zeros
// would: the bytes after the cut (all ones here) are never read.
TEST(BulletCamRecord, TruncationsNeverReadPastThePayload) {
  BulletCamShotRecord sent;
  FillRecord(&sent);
  const std::vector<uint8_t> bytes = Encode(sent);
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    SCOPED_TRACE(cut);
    std::vector<uint8_t> dirty(bytes.begin(), bytes.begin() + cut);
    std::vector<uint8_t> clean = dirty;
    // Eight spare bytes follow the full length, so a reader that overruns the cut meets ones in
    // one copy and zeros in the other, and the results differ.
    dirty.resize(bytes.size() + 8, 0xFF);
    clean.resize(bytes.size() + 8, 0x00);
    BulletCamShotRecord a, b;
    BitReader ra, rb;
    BitReader_Init(&ra, dirty.data(), uint32_t(cut) * 8);
    BitReader_Init(&rb, clean.data(), uint32_t(cut) * 8);
    const bool okA = BulletCamShotRecord_Read(&ra, &a);
    const bool okB = BulletCamShotRecord_Read(&rb, &b);
    // A cut payload may decode or fail; only agreement between the two copies is required.
    EXPECT_EQ(okA, okB);
    EXPECT_EQ(a.shooterId, b.shooterId);
    // ASSERT, since the loop below indexes both records by this one count.
    ASSERT_EQ(a.pointCount, b.pointCount);
    for (uint32_t i = 0; i < a.pointCount; ++i) {
      EXPECT_EQ(a.points[i].flags, b.points[i].flags);
      EXPECT_EQ(a.points[i].word, b.points[i].word);
      EXPECT_EQ(a.points[i].detail != nullptr, b.points[i].detail != nullptr);
    }
    EXPECT_EQ(a.score, b.score);
    EXPECT_EQ(a.ruleSetKey, b.ruleSetKey);
    EXPECT_EQ(a.dropFirst, b.dropFirst);
    EXPECT_EQ(a.organCount, b.organCount);
    EXPECT_EQ(a.snapshotCount, b.snapshotCount);
  }
}
