#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "foundation/spatial/oriented_spline.h"
#include "foundation/streams/memory_stream.h"

namespace {

std::vector<uint8_t> Written(const OrientedSpline& path) {
  MemReadStream* w = MemReadStream_Create(256, true);
  EXPECT_TRUE(OrientedSpline_Write(&path, w));
  std::vector<uint8_t> bytes(w->data, w->data + w->Tell());
  delete w;
  return bytes;
}

bool ReadBack(OrientedSpline* path, const std::vector<uint8_t>& bytes) {
  MemReadStream s(bytes.data(), uint32_t(bytes.size()));
  ChunkReader_EnterBody(&s, uint32_t(bytes.size()));
  return OrientedSpline_Read(path, &s);
}

void PutU32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
void PutF32(std::vector<uint8_t>& b, float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  PutU32(b, v);
}

// Four given points along x (six control points: three segments, four keys)
// with keys turning about y by 0, 30, 60 and 90 degrees.
void MakePath(OrientedSpline* path) {
  Vec3 pts[4] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
  ASSERT_TRUE(Spline_SetPoints(path, 4, pts));
  ASSERT_TRUE(Array_Reserve(path->keys, 4));
  for (int i = 0; i < 4; ++i) {
    float a = float(i) * 0.2617994f;  // half of 30 degrees
    Array_Append(path->keys, Quat{0.0f, std::sin(a), 0.0f, std::cos(a)});
  }
}

TEST(SplineTest, SegmentsAndLengths) {
  Spline s;
  Vec3 pts[3] = {{0, 0, 0}, {1, 0, 0}, {1, 0, 2}};
  ASSERT_TRUE(Spline_SetPoints(&s, 3, pts));
  EXPECT_EQ(s.controlPointCount, 5u);
  ASSERT_EQ(s.lengths.count, 3u);
  EXPECT_EQ(s.lengths[0], 0.0f);
  Vec3 p;
  Spline_EvaluateSegment(&s, 0, 0.0f, &p);
  EXPECT_NEAR(p.x, 0.0f, 1e-6f);
  Spline_EvaluateSegment(&s, 0, 1.0f, &p);
  EXPECT_NEAR(p.x, 1.0f, 1e-6f);
  // A corner segment is straight with its exact length.
  s.flags[1] = 1;
  ASSERT_TRUE(Spline_ComputeLengths(&s));
  EXPECT_NEAR(s.lengths[2] - s.lengths[1], 2.0f, 1e-6f);
  Spline_EvaluateSegment(&s, 1, 0.5f, &p);
  EXPECT_NEAR(p.z, 1.0f, 1e-6f);
  EXPECT_NEAR(s.inverseLength, 1.0f / s.lengths[2], 1e-6f);
}

TEST(OrientedSplineTest, EvaluateClampsAndBlendsKeys) {
  OrientedSpline path;
  MakePath(&path);
  ASSERT_EQ(path.controlPointCount, 6u);
  float total = Spline_TotalLength(&path);
  EXPECT_NEAR(total, 3.0f, 1e-3f);
  Vec3 p;
  Quat q;
  EXPECT_FLOAT_EQ(OrientedSpline_Evaluate(&path, total + 5.0f, &p, &q), total);
  EXPECT_NEAR(p.x, 3.0f, 1e-4f);
  EXPECT_NEAR(q.y, path.keys[3].y, 1e-6f);
  EXPECT_EQ(OrientedSpline_Evaluate(&path, -2.0f, &p, &q), 0.0f);
  EXPECT_NEAR(p.x, 0.0f, 1e-6f);
  EXPECT_FLOAT_EQ(q.w, path.keys[0].w);
  // Halfway along the middle segment: halfway between keys 1 and 2.
  float mid = (path.lengths[1] + path.lengths[2]) * 0.5f;
  OrientedSpline_Evaluate(&path, mid, &p, &q);
  EXPECT_NEAR(p.x, 1.5f, 1e-3f);
  EXPECT_NEAR(q.y, std::sin(0.3926991f), 1e-3f);
  // Too few points: nothing to evaluate.
  OrientedSpline small;
  EXPECT_EQ(OrientedSpline_Evaluate(&small, 1.0f, &p, &q), 0.0f);
}

TEST(OrientedSplineTest, StreamRoundTripAndLegacyForm) {
  OrientedSpline path;
  MakePath(&path);
  std::vector<uint8_t> bytes = Written(path);
  OrientedSpline back;
  ASSERT_TRUE(ReadBack(&back, bytes));
  EXPECT_EQ(back.controlPointCount, 6u);
  ASSERT_EQ(back.keys.count, 4u);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(back.keys[i].y, path.keys[i].y);
  EXPECT_EQ(back.inverseLength, path.inverseLength);

  // Flag 0: control point count - 2 keys without a version or count.
  std::vector<uint8_t> legacy;
  PutU32(legacy, 0);
  PutU32(legacy, 0);  // plain spline format
  PutU32(legacy, 4);
  for (int i = 0; i < 4; ++i) {
    PutF32(legacy, float(i));
    PutF32(legacy, 0);
    PutF32(legacy, 0);
  }
  PutF32(legacy, 0);
  PutF32(legacy, 1);
  legacy.push_back(0);
  legacy.push_back(0);
  PutF32(legacy, 1.0f);
  for (int k = 0; k < 2; ++k) {
    PutF32(legacy, 0);
    PutF32(legacy, 0);
    PutF32(legacy, 0);
    PutF32(legacy, 1);
  }
  ASSERT_TRUE(ReadBack(&back, legacy));
  EXPECT_EQ(back.keys.count, 2u);
  EXPECT_EQ(back.keys[1].w, 1.0f);

  // More keys than inner points, a bad key version, a count that the
  // arrays do not match: refused.
  std::vector<uint8_t> many = bytes;
  size_t countAt = many.size() - 4 * 16 - 4;
  many[countAt] = 5;
  EXPECT_FALSE(ReadBack(&back, many));
  std::vector<uint8_t> badVersion = bytes;
  badVersion[countAt - 4] = 2;
  EXPECT_FALSE(ReadBack(&back, badVersion));
  std::vector<uint8_t> badCount = bytes;
  badCount[8] = 9;  // spline count word
  EXPECT_FALSE(ReadBack(&back, badCount));
  EXPECT_EQ(back.controlPointCount, 0u);
}

}  // namespace
