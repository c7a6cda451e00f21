// Curves: the evaluation tables, key insertion, the guards of degenerate
// tables, and curve records of every header read from writer bytes.
#include "foundation/streams/curve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "foundation/memory/heap.h"
#include "foundation/streams/memory_stream.h"
#include "tools/blueprint_writer.h"
#include "tools/chunk_builder.h"

namespace {

// Returns the keys in list order, which need not be time order. A curve without a key list gives
// an empty vector.
std::vector<float> Keys(const Curve& c, bool values) {
  std::vector<float> out;
  for (const CurveKey* k = c.keys ? c.keys->first : nullptr; k; k = k->next) out.push_back(values ? k->value : k->time);
  return out;
}

// Returns nothing because the ASSERT macros need a void function. Four keys are the fewest that
// give a middle segment with a neighbour on both sides.
void BuildWave(Curve* c) {
  // (value, time): (0, 0), (1, 1), (0, 2), (1, 3)
  ASSERT_TRUE(Curve_AddKey(c, 0, 0));
  ASSERT_TRUE(Curve_AddKey(c, 1, 1));
  ASSERT_TRUE(Curve_AddKey(c, 0, 2));
  ASSERT_TRUE(Curve_AddKey(c, 1, 3));
}

TEST(CurveTest, LinearRamp) {
  Curve c;
  // Two keys would fix the line; the outer pair continues it by one unit on either side, so that
  // the span from 0 to 1 has a neighbour at each end.
  ASSERT_TRUE(Curve_InitLinear(&c, 5, 0.0f, 1.0f));
  EXPECT_EQ(Keys(c, true), (std::vector<float>{-1, 0, 1, 2}));
  EXPECT_EQ(Keys(c, false), (std::vector<float>{-1, 0, 1, 2}));
  ASSERT_EQ(c.sampleCount, 5u);
  const float expected[5] = {0, 0.25f, 0.5f, 0.75f, 1};
  for (int i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(c.samples[i], expected[i]) << i;
  // Five samples make four steps, so 0.3 lands at 0.3 * 4 = 1.2: a fifth of the way from 0.25 to
  // 0.5, which is 0.3 again. The time -0.1 lands at -0.4 and still follows the first step's slope;
  // -5 is more than a step away and gets the first sample itself.
  EXPECT_FLOAT_EQ(Curve_SampleTable(&c, 0.3f), 0.3f);
  EXPECT_FLOAT_EQ(Curve_SampleTable(&c, -0.1f), -0.1f);  // within one step before: extrapolated
  EXPECT_EQ(Curve_SampleTable(&c, -5.0f), 0.0f);
  EXPECT_EQ(Curve_SampleTable(&c, 9.0f), 1.0f);

  Curve flat;
  ASSERT_TRUE(Curve_InitLinear(&flat, 16, 1000.0f, 1000.0f));
  for (float t : {0.0f, 0.4f, 1.0f}) EXPECT_EQ(Curve_Evaluate(&flat, t), 1000.0f);
}

TEST(CurveTest, EvaluationOfKeys) {
  struct Case {
    float t;
    float expect;
  };
  // Only the segment between the inner keys is Catmull-Rom: at 1.5 the neighbours give (-0 + 9 * 1
  // + 9 * 0 - 1) / 16 = 0.5. The first and last segments are straight. The two ends differ: a time
  // before the first key follows the first segment's line, so -1 gives -1, while a time past the
  // last key holds that key's value.
  const Case plain[] = {{1.5f, 0.5f}, {0.5f, 0.5f}, {2.5f, 0.5f}, {5.0f, 1.0f}, {-1.0f, -1.0f}, {1.0f, 1.0f}};
  Curve c;
  BuildWave(&c);
  for (const Case& k : plain) EXPECT_FLOAT_EQ(Curve_Evaluate(&c, k.t), k.expect) << k.t;

  // Clamps apply to Catmull-Rom segments only.
  c.keys->flags = kCurveClampMin;
  c.keys->minimum = 0.0f;
  EXPECT_FLOAT_EQ(Curve_Evaluate(&c, -1.0f), -1.0f);
  c.keys->flags = kCurveClampMin | kCurveClampMax;
  c.keys->minimum = 0.6f;
  c.keys->maximum = 0.9f;
  // The unclamped value is 0.5: the minimum lifts it to 0.6 here and the maximum of 0.2 cuts it
  // below. The time 0.5 lies on a straight segment and keeps its 0.5 though that is under the
  // minimum.
  EXPECT_FLOAT_EQ(Curve_Evaluate(&c, 1.5f), 0.6f);
  EXPECT_FLOAT_EQ(Curve_Evaluate(&c, 0.5f), 0.5f);
  c.keys->minimum = 0.0f;
  c.keys->maximum = 0.2f;
  EXPECT_FLOAT_EQ(Curve_Evaluate(&c, 1.5f), 0.2f);
}

// Inputs where a reordered but mathematically equal formula rounds to
// another float: the results must be those of the written single-precision
// order, bit for bit.
TEST(CurveTest, ArithmeticFollowsTheWrittenOrderExactly) {
  // Catmull-Rom on the middle segment of four keys at times 0 .. 3.
  Curve spline;
  const float p[4] = {-0x1.48e198p-1f, -0x1.4d5c64p+1f, 0x1.0bc58p+0f, -0x1.45688ap+0f};
  for (int k = 0; k < 4; ++k) ASSERT_TRUE(Curve_AddKey(&spline, p[k], float(k)));
  // Compared with EXPECT_EQ because EXPECT_FLOAT_EQ accepts a few units in the last place, which
  // is the very difference this test looks for.
  EXPECT_EQ(Curve_Evaluate(&spline, 0x1.ab3b2p+0f), 0x1.2ce04p-4f);  // u = 0x1.56764p-1

  // Table lookup: p = (t - t0) / (t1 - t0) * a, then the two-sample blend.
  Curve table;
  // The count has to be set before samples are stored, as this call provides the array. The curve
  // gets no keys: the table lookup works from samples, t0 and t1 alone.
  ASSERT_TRUE(Curve_SetSampleCount(&table, 8));
  const float samples[8] = {0x1.99999ap-4f, 0x1.e147aep-2f, 0x1.947ae2p+0f, 0x1.b70a3cp+1f,
                            0x1.8147aep+2f, 0x1.2b3334p+3f, 0x1.ad70a4p+3f, 0x1.23ae16p+4f};
  for (int k = 0; k < 8; ++k) table.samples[k] = samples[k];
  table.t0 = -0x1.73b43p-2f;
  table.t1 = 0x1.c0ac34p+0f;
  // In round numbers: (1.279 + 0.363) / (1.753 + 0.363) * 7 = 5.433, so the blend goes 0.433 of
  // the way from 9.35 to 13.42 and gives about 11.11.
  EXPECT_EQ(Curve_SampleTable(&table, 0x1.4768cp+0f), 0x1.638e3cp+3f);

  // Resampling takes sample i at (1 - f) * t0 + f * t1; a steep line shows
  // the time's last bit.
  Curve line;
  ASSERT_TRUE(Curve_AddKey(&line, 0.0f, -4.0f));
  // The slope is 250000 per unit of time. Near -2.7 the last bit of a float is about 2.4e-7, which
  // moves the result by about 0.06, twice the spacing of floats near 323000. Sample 5 of 9 uses f
  // = 5 / 8.
  ASSERT_TRUE(Curve_AddKey(&line, 1e6f, 0.0f));
  line.t0 = -0x1.77dfe8p+1f;
  line.t1 = -0x1.48ec04p+1f;
  ASSERT_TRUE(Curve_SetSampleCount(&line, 9));
  Curve_Resample(&line);
  EXPECT_EQ(line.samples[5], 0x1.3b9c4ep+18f);
}

// The head of the list stays the first key added, so a key earlier than it ends up out of time
// order: the times here read 1, 0.5, 2, 2. Callers who need sorted keys have to add the earliest
// one first.
TEST(CurveTest, AddKeyOrder) {
  Curve c;
  ASSERT_TRUE(Curve_AddKey(&c, 10, 1.0f));
  ASSERT_TRUE(Curve_AddKey(&c, 20, 2.0f));
  ASSERT_TRUE(Curve_AddKey(&c, 30, 0.5f));  // before the first: placed second
  ASSERT_TRUE(Curve_AddKey(&c, 40, 2.0f));  // equal time: after the equal key
  EXPECT_EQ(Keys(c, true), (std::vector<float>{10, 30, 20, 40}));
  // Links both ways stay consistent.
  const CurveKey* last = c.keys->first;
  while (last->next) last = last->next;
  std::vector<float> backwards;
  for (const CurveKey* k = last; k; k = k->previous) backwards.push_back(k->value);
  EXPECT_EQ(backwards, (std::vector<float>{40, 20, 30, 10}));
}

TEST(CurveTest, ResampleAndCopy) {
  Curve c;
  BuildWave(&c);
  // Replaces the values of the first and last key by continuing the two keys next to each end in a
  // straight line.
  Curve_UpdateEndKeys(&c);
  EXPECT_EQ(Keys(c, true), (std::vector<float>{2, 1, 0, -1}));  // 2*1-0, 2*0-1
  // The table's time span is separate from the keys and is set by hand before resampling. Seven
  // samples over 0 to 3 are 0.5 apart.
  c.t0 = 0.0f;
  c.t1 = 3.0f;
  ASSERT_TRUE(Curve_SetSampleCount(&c, 7));
  Curve_Resample(&c);
  for (uint32_t i = 0; i < 7; ++i) EXPECT_FLOAT_EQ(c.samples[i], Curve_Evaluate(&c, 0.5f * float(i))) << i;

  Curve copy;
  ASSERT_TRUE(Curve_Assign(&copy, &c));
  // Changing the source after the assignment shows that the copy has keys and samples of its own.
  c.keys->first->value = 99.0f;
  c.samples[0] = 99.0f;
  EXPECT_EQ(Keys(copy, true), (std::vector<float>{2, 1, 0, -1}));
  EXPECT_EQ(copy.samples[0], 2.0f);
  EXPECT_EQ(copy.t1, 3.0f);

  Curve one;
  ASSERT_TRUE(Curve_AddKey(&one, 5, 0));
  ASSERT_TRUE(Curve_AddKey(&one, 7, 1));
  one.t0 = 0.5f;  // a single sample is taken at time 0, not t0
  ASSERT_TRUE(Curve_SetSampleCount(&one, 1));
  Curve_Resample(&one);
  // Taken at t0 = 0.5 the sample would have been 6, halfway between 5 and 7.
  EXPECT_EQ(one.samples[0], 5.0f);
  // One sample means zero steps, and infinity times zero is NaN, so the lookup cannot depend on
  // the usual position formula here.
  for (float t : {-100.0f, 0.0f, 0.7f, 1e30f, std::numeric_limits<float>::infinity()}) {
    EXPECT_EQ(Curve_SampleTable(&one, t), 5.0f) << t;
  }
}

TEST(CurveTest, DegenerateTablesAndKeysAreGuarded) {
  Curve empty;
  EXPECT_EQ(Curve_SampleTable(&empty, 0.5f), 0.0f);
  EXPECT_EQ(Curve_Evaluate(&empty, 0.5f), 0.0f);

  Curve instant;
  ASSERT_TRUE(Curve_SetSampleCount(&instant, 3));
  instant.samples[0] = 1;
  instant.samples[1] = 2;
  instant.samples[2] = 3;
  // A span of zero length would make the position a division by zero. Times up to the instant get
  // the first sample, later ones the last, and NaN, for which comparisons are false, gets the
  // first too.
  instant.t0 = instant.t1 = 0.5f;
  EXPECT_EQ(Curve_SampleTable(&instant, 0.5f), 1.0f);
  EXPECT_EQ(Curve_SampleTable(&instant, 0.6f), 3.0f);
  EXPECT_EQ(Curve_SampleTable(&instant, std::nanf("")), 1.0f);

  Curve two;
  ASSERT_TRUE(Curve_AddKey(&two, 4, 0));
  ASSERT_TRUE(Curve_AddKey(&two, 6, 1));
  Curve_UpdateEndKeys(&two);  // needs three keys: nothing changes
  EXPECT_EQ(Keys(two, true), (std::vector<float>{4, 6}));

  Curve same;
  ASSERT_TRUE(Curve_AddKey(&same, 4, 1));
  ASSERT_TRUE(Curve_AddKey(&same, 6, 1));
  EXPECT_EQ(Curve_Evaluate(&same, 0.0f), 4.0f);  // no segment between two keys at one instant
}

TEST(CurveTest, VectorCurvesMatchTheScalarCurvePerComponent) {
  Curve x, y, z, w;
  Vec4Curve v4;
  Vec3Curve v3;
  // One row for each component, one column for each key; the loop below turns a column into one
  // vector key.
  const float values[4][4] = {{0, 1, 0, 1}, {2, -1, 3, 0}, {5, 5, 4, 4}, {0, 0.5f, 0.25f, 1}};
  Curve* scalar[4] = {&x, &y, &z, &w};
  for (int k = 0; k < 4; ++k) {
    float v[4];
    for (int comp = 0; comp < 4; ++comp) {
      v[comp] = values[comp][k];
      ASSERT_TRUE(Curve_AddKey(scalar[comp], v[comp], float(k)));
    }
    ASSERT_TRUE(Vec4Curve_AddKey(&v4, v, float(k)));
    // The three-component curve takes the same array and uses its first three floats.
    ASSERT_TRUE(Vec3Curve_AddKey(&v3, v, float(k)));
  }
  // The times cover the stretch before the first key, all three segments and the stretch past the
  // last key. Equality is exact, so the vector forms must follow the scalar arithmetic to the bit.
  for (float t : {-0.5f, 0.3f, 1.25f, 1.9f, 2.7f, 4.0f}) {
    float o4[4], o3[3];
    Vec4Curve_Evaluate(&v4, o4, t);
    Vec3Curve_Evaluate(&v3, o3, t);
    for (int comp = 0; comp < 4; ++comp) EXPECT_EQ(o4[comp], Curve_Evaluate(scalar[comp], t)) << t;
    for (int comp = 0; comp < 3; ++comp) EXPECT_EQ(o3[comp], o4[comp]) << t;
  }
  // With t0 at 0, nine samples over 0 to 3 put 1.5 at 1.5 / 3 * 8 = 4, right on a sample, so table
  // and keys agree without blending error.
  ASSERT_TRUE(Vec4Curve_SetSampleCount(&v4, 9));
  v4.t1 = 3.0f;
  Vec4Curve_Resample(&v4);
  Vec4Curve copy;
  ASSERT_TRUE(Vec4Curve_Assign(&copy, &v4));
  Vec4CurveKeys_Delete(copy.keys);  // evaluate the copied table alone
  copy.keys = nullptr;
  float a[4], b[4];
  Vec4Curve_SampleTable(&copy, a, 1.5f);
  Vec4Curve_Evaluate(&v4, b, 1.5f);
  for (int comp = 0; comp < 4; ++comp) EXPECT_FLOAT_EQ(a[comp], b[comp]);
}

// ---- records -----------------------------------------------------------------

struct Record {
  // The stream reads from this buffer, so the bytes must be filled before the stream is made and
  // stay untouched while it lives.
  std::vector<uint8_t> bytes;
  MemReadStream* stream = nullptr;
  explicit Record(const CurveWriterRecord& r, uint32_t trailing = 0) {
    ChunkBuilder b;
    b.Begin("TEST", 1, 0);
    CurveWriter_Write(b, r);
    b.Zeros(trailing);
    b.End();
    bytes = b.Take();
    stream = new MemReadStream(bytes.data(), uint32_t(bytes.size()));
    // Tag and header are consumed here, which leaves the stream at the first byte of the curve
    // record, where the loaders expect it.
    uint32_t header[4];
    EXPECT_TRUE(ChunkReader_ReadTag(stream));
    EXPECT_TRUE(ChunkReader_ReadHeader(stream, header, 16));
  }
  ~Record() { delete stream; }
  // Zero after a load means that the loader took the whole record, keys included.
  uint32_t Left() { return ChunkReader_BytesLeft(stream); }
};

CurveWriterRecord MakeRecord(uint32_t components, uint32_t header, uint32_t keyCount, uint32_t samples) {
  CurveWriterRecord r;
  r.components = components;
  r.header = header;
  // A key takes one float for each component plus its time, so 3 keys of 2 components are 9
  // floats. They count up from 100 while samples start at 0, so a loader that steps over too few
  // keys returns visibly wrong samples.
  for (uint32_t i = 0; i < keyCount * (components + 1); ++i) r.keys.push_back(100.0f + float(i));
  for (uint32_t i = 0; i < samples * components; ++i) r.samples.push_back(float(i) * 0.5f);
  return r;
}

// Loads the record into the curve of its component count; returns the samples.
bool LoadAny(uint32_t components, ChunkReader* s, std::vector<float>* samples) {
  Curve c1;
  Vec2Curve c2;
  Vec3Curve c3;
  Vec4Curve c4;
  bool ok = false;
  const float* table = nullptr;
  uint32_t count = 0;
  switch (components) {
    case 1: ok = Curve_Load(&c1, s); table = c1.samples; count = c1.sampleCount; EXPECT_EQ(c1.keys, nullptr); break;
    case 2: ok = Vec2Curve_Load(&c2, s); table = c2.samples; count = c2.sampleCount; break;
    case 3: ok = Vec3Curve_Load(&c3, s); table = c3.samples; count = c3.sampleCount; break;
    case 4: ok = Vec4Curve_Load(&c4, s); table = c4.samples; count = c4.sampleCount; break;
  }
  // The curves are locals, so their samples are copied out before the return. After a failed load
  // the count is 0 and the result is empty.
  samples->assign(table, table + uint64_t(count) * components);
  return ok;
}

TEST(CurveTest, RecordsOfEveryHeader) {
  struct Case {
    uint32_t header;
    // Headers below 10000 are themselves the number of keys, as with 3 here. The records for 10000
    // and 10001 carry keys as well, those for 10002 and 10003 samples without keys.
    uint32_t keys;
  } cases[] = {{0, 0}, {3, 3}, {10000, 5}, {10001, 2}, {10002, 0}, {10003, 0}};
  for (uint32_t components = 1; components <= 4; ++components) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "components " << components << " header " << c.header);
      CurveWriterRecord r = MakeRecord(components, c.header, c.keys, 6);
      Record rec(r);
      std::vector<float> samples;
      ASSERT_TRUE(LoadAny(components, rec.stream, &samples));
      EXPECT_EQ(samples, r.samples);
      EXPECT_EQ(rec.Left(), 0u);
    }
  }
  // Loading keeps t0 and t1 and drops keys the curve had.
  Curve c;
  // Gives the curve keys, four samples and a span, with t1 moved off the value set here, so that
  // what the load keeps and what it replaces can be told apart.
  ASSERT_TRUE(Curve_InitLinear(&c, 4, 0, 1));
  c.t1 = 2.0f;
  Record rec(MakeRecord(1, 10001, 2, 3));
  ASSERT_TRUE(Curve_Load(&c, rec.stream));
  EXPECT_EQ(c.keys, nullptr);
  EXPECT_EQ(c.t1, 2.0f);
  EXPECT_EQ(c.sampleCount, 3u);
}

TEST(CurveTest, HostileRecordsAreRefusedBeforeAllocating) {
  const int64_t live = Heap_LiveBlocks();
  struct Case {
    const char* what;
    CurveWriterRecord record;
  };
  std::vector<Case> cases;
  {
    CurveWriterRecord r = MakeRecord(3, 10000, 0, 2);
    // At 12 bytes a sample this count stands for about 25.8e9 bytes, more than 32 bits can hold,
    // while the record has two samples.
    r.storedSampleCount = 0x7FFFFFFF;
    cases.push_back({"sample count", r});
  }
  {
    CurveWriterRecord r = MakeRecord(1, 9999, 0, 0);  // 9999 keys that are not there
    cases.push_back({"legacy key count", r});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The 64 zero bytes after the record give the loader something to read, but far less than the
    // 9999 * 8 = 79992 bytes that the key count calls for.
    Record rec(c.record, 64);
    Vec3Curve v3;
    Curve c1;
    // Arms a failure for the next heap allocation. Had the loader allocated, it would have used
    // that failure up and the probe would succeed; a null probe shows that the failure was still
    // waiting. Nothing else may allocate from this heap between the two calls.
    Heap_FailAfter(0);
    const bool ok = c.record.components == 3 ? Vec3Curve_Load(&v3, rec.stream) : Curve_Load(&c1, rec.stream);
    void* probe = Heap_Alloc(8);
    Heap_FailAfter(-1);
    EXPECT_EQ(probe, nullptr) << "the refusal allocated";
    Heap_Free(probe);
    EXPECT_FALSE(ok);
    EXPECT_EQ(v3.sampleCount, 0u);
    EXPECT_EQ(c1.samples, nullptr);
    // A refusal must leave the stream usable, so that the rest of the chunk can be skipped.
    EXPECT_TRUE(ChunkReader_SkipToEnd(rec.stream));
  }
  // Stream and curves of each pass are gone by now, so the count has to be back at its starting
  // value.
  EXPECT_EQ(Heap_LiveBlocks(), live);
}

}  // namespace
