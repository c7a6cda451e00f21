// The bullets' view of a body's hit-part record: what each word of the
// weapons' record takes from the body's, and that only a record filled
// this frame reaches the bullet.
#include <gtest/gtest.h>

#include "foundation/time/clock.h"
#include "game/entities/base/body_hit_parts.h"
#include "game/entities/base/game_entity_body.h"
#include "game/weapons/firing/bullet_targets.h"

namespace {

// Builds one body record by hand and checks the two ways it becomes the weapons' form: converted
// directly by HitPartRecord_FromBody, and fetched by id through GameBulletTargets. The helper's
// record is a path through a body that enters at part 10, distance 1.0, and leaves at part 3,
// distance 1.5. The first test converts into the same output three times, so each pass must also
// overwrite what the one before it left. The second varies the record's presence, its frame and
// the id asked for.
BodyHitPartRecord TwoPartRecord() {
  BodyHitPartRecord r;
  r.partCount = 90;  // beyond the weapons' 78 parts
  r.parts[3] = 1;
  r.parts[10] = 1;
  // Part 80 lies within the body's count of 90 but has no place among the weapons' 78, so the
  // conversion cannot simply copy partCount flags.
  r.parts[80] = 1;
  r.exitPoint = Vec3{1, 2, 3};
  r.entrySurfaceKey = 0xE1;
  r.exitSurfaceKey = 0xE2;
  BodyHitEntry in;
  in.point = Vec3{0, 0, 1};
  in.normal = Vec3{0, 0, -1};
  in.surfaceKey = 0xE1;
  in.partIndex = 10;
  in.distance = 1.0f;
  BodyHitEntry out = in;
  out.point = Vec3{0, 0, 1.5f};
  out.partIndex = 3;
  out.distance = 1.5f;
  out.surfaceKey = 0xE2;
  out.exit = 1;
  BodyHitPartRecord_Insert(&r, in);
  BodyHitPartRecord_Insert(&r, out);
  return r;
}

TEST(BulletTargetsHitParts, TheBodyRecordBecomesTheBulletsRecord) {
  BodyHitPartRecord body = TwoPartRecord();
  HitPartRecord r;
  BulletHitEntry entries[kBodyHitEntriesMax];
  HitPartRecord_FromBody(body, &r, entries);
  EXPECT_EQ(r.parts[3], 1);
  EXPECT_EQ(r.parts[10], 1);
  EXPECT_EQ(r.parts[4], 0);
  EXPECT_FLOAT_EQ(r.exitPoint[2], 3.0f);
  EXPECT_EQ(r.wordA, 0xE1u) << "the entry surface";
  EXPECT_EQ(r.wordB, 0xE2u) << "the exit surface";
  EXPECT_EQ(r.itemBone, -1) << "no attachment node was met";
  EXPECT_EQ(r.lastWord, 3) << "the exit's part";
  ASSERT_NE(r.firstEntry, nullptr);
  EXPECT_EQ(r.firstEntry->hitPart, 10);
  EXPECT_EQ(r.firstEntry->marked, 0);
  EXPECT_FLOAT_EQ(r.firstEntry->depth, 1.0f);
  ASSERT_NE(r.firstEntry->next, nullptr);
  EXPECT_EQ(r.firstEntry->next->marked, 1);
  EXPECT_EQ(r.firstEntry->next->surfaceKey, 0xE2u);
  EXPECT_EQ(r.firstEntry->next->next, nullptr);

  // An attachment node met (an item on the belt), no exit last.
  body.nonPartId = 7;
  body.nonPartDistance = 1.2f;
  // The exit's data still lies behind the shortened count, so -1 and a null next show that the
  // conversion goes by entryCount and unlinks the old second node.
  body.entryCount = 1;
  HitPartRecord_FromBody(body, &r, entries);
  EXPECT_EQ(r.itemBone, 7);
  EXPECT_FLOAT_EQ(r.itemDepth, 1.2f);
  EXPECT_EQ(r.lastWord, -1);
  EXPECT_EQ(r.firstEntry->next, nullptr);
  body.entryCount = 0;
  HitPartRecord_FromBody(body, &r, entries);
  EXPECT_EQ(r.firstEntry, nullptr);
}

TEST(BulletTargetsHitParts, OnlyARecordOfThisFrameReachesTheBullet) {
  // Nothing registers the body by hand: constructing it is enough for 9950 to be found, and
  // deleting it ends that.
  GameEntityBody* body = new GameEntityBody(2, 9950);
  GameBulletTargets targets;
  EXPECT_EQ(targets.HitPartRecordOf(9950), nullptr) << "no record yet";
  body->hitRecord = new BodyHitPartRecord(TwoPartRecord());
  body->hitRecord->frame = FrameClock_Get().frameCounter + 1;
  EXPECT_EQ(targets.HitPartRecordOf(9950), nullptr) << "a record of another frame";
  body->hitRecord->frame = FrameClock_Get().frameCounter;
  const HitPartRecord* r = targets.HitPartRecordOf(9950);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->lastWord, 3);
  EXPECT_EQ(targets.HitPartRecordOf(9951), nullptr) << "no such body";
  delete body;
  EXPECT_EQ(targets.HitPartRecordOf(9950), nullptr);
}

}  // namespace
