/*
 * Exercises the spline object both in memory and through its stream form. SetPoints, InsertPoint,
 * RemovePoint and Update change the arrays, and the tests then look straight at points, flags,
 * lengths and inverseLength. With four control points or more, n given points stand as n + 2
 * control points, n flags and n running lengths, and the edits have to keep those counts in step.
 * The two helpers pass records through memory streams, so saved splines, format 0 records and
 * malformed ones all meet the same Read.
 */
#include <gtest/gtest.h>

#include <vector>

#include "foundation/spatial/spline.h"
#include "foundation/streams/memory_stream.h"
#include "tools/nav_records_writer.h"

namespace {

bool ReadBytes(Spline* s, std::vector<uint8_t> bytes) {
  MemReadStream r(bytes.data(), uint32_t(bytes.size()));
  ChunkReader_EnterBody(&r, uint32_t(bytes.size()));
  return s->Read(&r);
}

// The bytes are copied out before the stream is deleted, so the result does not depend on its
// buffer.
std::vector<uint8_t> Written(const Spline& s) {
  MemReadStream* w = MemReadStream_Create(1024, true);
  EXPECT_TRUE(s.Write(w));
  std::vector<uint8_t> bytes(w->data, w->data + w->Tell());
  delete w;
  return bytes;
}

TEST(SplineObjectTest, SetPointsAddsPhantomEndsAndMeasures) {
  Spline s;
  const Vec3 pts[3] = {{0, 0, 0}, {4, 0, 0}, {4, 0, 3}};
  ASSERT_TRUE(s.SetPoints(3, pts));
  ASSERT_EQ(s.controlPointCount, 5u);
  EXPECT_EQ(s.points[0].x, -4.0f);  // 2 * p1 - p2
  EXPECT_EQ(s.points[4].z, 6.0f);
  ASSERT_EQ(s.lengths.count, 3u);
  EXPECT_EQ(s.lengths[0], 0.0f);
  const float curved = s.lengths[1];
  EXPECT_GT(curved, 4.0f);  // the 20-chord curve bends out past the chord
  // A straight segment measures its chord exactly.
  s.flags[0] = 1;
  // Lengths are derived, so a changed flag shows only after Update. flags[0] governs the segment
  // from points[1] to points[2], here x = 0 to x = 4, and the last length is the total that
  // inverseLength inverts.
  s.Update();
  EXPECT_FLOAT_EQ(s.lengths[1], 4.0f);
  EXPECT_FLOAT_EQ(s.inverseLength, 1.0f / s.lengths[2]);
  // Nothing for no points.
  EXPECT_TRUE(s.SetPoints(0, pts));
  EXPECT_EQ(s.controlPointCount, 5u);
}

TEST(SplineObjectTest, InsertAndRemoveKeepTheArraysInStep) {
  Spline s;
  const Vec3 pts[3] = {{0, 0, 0}, {2, 0, 0}, {4, 0, 0}};
  ASSERT_TRUE(s.SetPoints(3, pts));
  // SetPoints reserves exactly: no room to insert.
  if (s.points.count == s.points.capacity) {
    EXPECT_FALSE(s.InsertPoint(1, Vec3{3, 0, 0}));
  }
  EXPECT_EQ(s.controlPointCount, 5u);
  ASSERT_TRUE(Array_Reserve(s.points, 8));
  ASSERT_TRUE(Array_Reserve(s.flags, 8));
  EXPECT_FALSE(s.InsertPoint(7, Vec3{3, 0, 0}));  // past the points
  // The index names the control point to insert behind. With x at -2, 0, 2, 4, 6, index 2 is the
  // point at 2, so the new one takes slot 3.
  ASSERT_TRUE(s.InsertPoint(2, Vec3{3, 0, 0}));   // between the given points 2 and 4
  EXPECT_EQ(s.controlPointCount, 6u);
  EXPECT_EQ(s.points[3].x, 3.0f);
  EXPECT_EQ(s.flags.count, 4u);
  ASSERT_EQ(s.lengths.count, 4u);
  EXPECT_NEAR(s.lengths[3], 4.0f, 0.05f);
  s.RemovePoint(3);
  EXPECT_EQ(s.controlPointCount, 5u);
  EXPECT_EQ(s.points[3].x, 4.0f);
  EXPECT_EQ(s.lengths.count, 3u);
}

TEST(SplineObjectTest, FewerThanFourControlPointsKeepTheirEndsAndLengths) {
  Spline s;
  const Vec3 one[1] = {{1, 2, 3}};
  ASSERT_TRUE(s.SetPoints(1, one));
  ASSERT_EQ(s.controlPointCount, 3u);
  // A value Update would never compute: it survives only if the end is left alone.
  s.points[0] = Vec3{9, 9, 9};
  s.Update();
  EXPECT_EQ(s.points[0].x, 9.0f);
  EXPECT_EQ(s.lengths.count, 0u);
  s.RemovePoint(0);
  EXPECT_EQ(s.controlPointCount, 3u);
}

TEST(SplineObjectTest, BothFormatsReadAndTheStoredInverseLengthStays) {
  Spline s;
  const Vec3 pts[3] = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}};
  ASSERT_TRUE(s.SetPoints(3, pts));
  // Deliberately at odds with the measured lengths, so a Read that recomputed it would be noticed.
  s.inverseLength = 0.125f;
  Spline back;
  ASSERT_TRUE(ReadBytes(&back, Written(s)));
  EXPECT_EQ(back.controlPointCount, 5u);
  EXPECT_EQ(back.lengths[2], s.lengths[2]);
  EXPECT_EQ(back.inverseLength, 0.125f);
  NavSplineSpec plain;
  plain.format = 0;
  plain.points = {-1, 0, 0, 0, 0, 0, 1, 0, 0, 2, 0, 0};
  plain.lengths = {0, 1};
  plain.flags = {1, 0};
  plain.inverseLength = 3.0f;
  Spline legacy;
  ASSERT_TRUE(ReadBytes(&legacy, NavRecordsWriter_Spline(plain)));
  EXPECT_EQ(legacy.controlPointCount, 4u);
  EXPECT_EQ(legacy.flags[0], 1u);
  EXPECT_EQ(legacy.inverseLength, 3.0f);
}

TEST(SplineObjectTest, HostileRecordsAreRefused) {
  NavSplineSpec good;
  good.points = {-1, 0, 0, 0, 0, 0, 1, 0, 0, 2, 0, 0};
  good.lengths = {0, 1};
  good.flags = {0, 0};
  struct Case {
    const char* name;
    NavSplineSpec spec;
  };
  std::vector<Case> cases;
  // Counts below two cannot even hold the phantom ends. Twelve bytes a point times 0x40000000 is 3
  // * 2^32, which is 0 in 32-bit arithmetic.
  for (int64_t m : {int64_t(0), int64_t(1), int64_t(0x40000000), int64_t(0xFFFFFFFF)}) {
    NavSplineSpec s = good;
    s.countOverride = m;
    cases.push_back({"count", s});
  }
  NavSplineSpec version = good;
  version.blockVersion = 2;
  cases.push_back({"block version 2", version});
  NavSplineSpec flags = good;
  flags.flags = {0, 0, 0, 0, 0};
  cases.push_back({"more flags than the count leaves room for", flags});
  NavSplineSpec format = good;
  format.format = 2;
  cases.push_back({"format 2", format});
  for (const Case& c : cases) {
    Spline s;
    EXPECT_FALSE(ReadBytes(&s, NavRecordsWriter_Spline(c.spec))) << c.name;
    EXPECT_EQ(s.controlPointCount, 0u) << c.name;
    EXPECT_EQ(s.points.count, 0u) << c.name;
  }
  // The unaltered record must read, which ties each refusal above to its one changed member.
  Spline ok;
  EXPECT_TRUE(ReadBytes(&ok, NavRecordsWriter_Spline(good)));
}

}  // namespace
