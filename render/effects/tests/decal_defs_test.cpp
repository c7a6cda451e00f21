// Decal definitions from writer-made "DCAL" chunks: the material and variant
// tables the build derives, the lookups, the orientation of a request and
// the request's share of the replicated decal message.
#include <cmath>

#include "foundation/streams/bit_stream.h"
#include "foundation/time/random.h"
#include "render/effects/tests/decal_fixture.h"

namespace decal_defs_test {
using namespace decal_fixture;

// Checks the decal tables, picks, orientation and message codes without drawing anything. The
// fixture tests load written definitions and read them back through the global tables. Entry 0 of
// both the material and the variant table is a built-in default, so written entries start at 1,
// and the variants of the sets follow one another in the order the sets were written. The
// orientation test works on requests and placements alone, and the message tests need only a bit
// buffer, so those are plain tests without the fixture.
constexpr float kPi = 3.14159265f;

class DecalDefsTest : public DecalTest {};

TEST_F(DecalDefsTest, BuildDerivesMaterialAndVariantTables) {
  DecalWriterType endless = Material(1);
  endless.fadeIn = 0.0f;
  // Without a lifetime the build stores -1, which stays distinct from the default material's
  // lifetime of 0.
  endless.hasLifetime = 0;
  // The restriction is set on the material but checked on the variants: the build copies it into
  // the flags of each variant that uses this material.
  endless.restrictToGroup = 1;
  endless.wobble[0] = 2.0f;
  DecalWriterType plain = Material(2, 7);
  plain.fadeOut = -1.0f;
  DecalWriterSet mirrored = Set(10, 1, 0);
  // Flags 0..3: plain, mirrored along U, along V, along both, each within its
  // own rectangle u 0.5..0.75, v 0.25..0.5.
  for (uint32_t f = 0; f < 4; ++f) mirrored.rects.push_back({0.5f, 0.25f, 0.25f, 0.25f, f, 0.2f, 0.6f});
  // Material 99 is never written, so this set's two variants must fall back to material index 0.
  DecalWriterSet orphan = Set(11, 99, 2);
  LoadDecals({endless, plain}, {mirrored, orphan, Set(12, 2, 1)});

  // The default plus the two written materials.
  ASSERT_EQ(DecalDefs_MaterialCount(), 3u);
  const DecalMaterial* d = DecalDefs_Material(0);
  EXPECT_EQ(d->capacity, 1);
  EXPECT_FLOAT_EQ(d->fadeIn, 0.001f);
  EXPECT_EQ(d->lifetime, 0.0f);
  const DecalMaterial* m1 = DecalDefs_Material(1);
  EXPECT_EQ(m1->renderMaterialId, 501u);
  EXPECT_FLOAT_EQ(m1->fadeIn, 0.001f) << "a fade-in of 0 or less becomes 0.001";
  EXPECT_EQ(m1->lifetime, -1.0f) << "no lifetime";
  EXPECT_EQ(m1->wobbleFrequencyU, 2.0f);
  const DecalMaterial* m2 = DecalDefs_Material(2);
  EXPECT_EQ(m2->capacity, 7);
  EXPECT_FLOAT_EQ(m2->fadeOut, 0.001f);
  EXPECT_EQ(m2->lifetime, 30.0f);
  // Compares addresses, so the lookup must hand out the default record itself and not a copy.
  EXPECT_EQ(DecalDefs_Material(3), DecalDefs_Material(0)) << "an index past the table is the default";

  uint32_t count = 0;
  const DecalVariant* v = DecalDefs_Variants(&count);
  ASSERT_EQ(count, 1u + 4 + 2 + 1);
  // The default variant has -1 here, while a set whose material is unknown gets 0, so the two
  // cases can be told apart.
  EXPECT_EQ(v[0].materialIndex, -1);
  EXPECT_EQ(v[0].flags, kDecalSampleAmbient);
  struct Expect {
    // Origin plus step must stay on the rectangle's edges. Bit 0 mirrors U: 0.5 + 0.25 becomes
    // 0.75 - 0.25. Unmirrored V runs downwards from 0.5 to 0.25, and bit 1 turns it round to start
    // at 0.25.
    float originU, stepU, originV, stepV;
  } expect[4] = {{0.5f, 0.25f, 0.5f, -0.25f}, {0.75f, -0.25f, 0.5f, -0.25f}, {0.5f, 0.25f, 0.25f, 0.25f},
                 {0.75f, -0.25f, 0.25f, 0.25f}};
  for (uint32_t f = 0; f < 4; ++f) {
    const DecalVariant& e = v[1 + f];
    EXPECT_FLOAT_EQ(e.originU, expect[f].originU) << f;
    EXPECT_FLOAT_EQ(e.stepU, expect[f].stepU) << f;
    EXPECT_FLOAT_EQ(e.originV, expect[f].originV) << f;
    EXPECT_FLOAT_EQ(e.stepV, expect[f].stepV) << f;
    EXPECT_FLOAT_EQ(e.halfDepth, 0.4f);
    EXPECT_EQ(e.materialIndex, 1);
    EXPECT_EQ(e.flags, kDecalSampleAmbient | kDecalRestrictToGroup) << "the material restricts to a group";
  }
  EXPECT_EQ(v[5].materialIndex, 0) << "a set of an unknown material has none";
  EXPECT_EQ(v[7].materialIndex, 2);
  EXPECT_EQ(v[7].flags, kDecalSampleAmbient);
  const DecalSet* s = Decal_FindSet(11);
  ASSERT_NE(s, nullptr);
  // The default takes entry 0 and the mirrored set entries 1 to 4, so this set starts at 5 and the
  // last one at 7.
  EXPECT_EQ(s->firstVariant, 5u);
  EXPECT_EQ(s->materialIndex, 0u);
  EXPECT_EQ(Decal_FindSet(13), nullptr);
}

TEST_F(DecalDefsTest, PickUsesTheIndexInRangeElseARandomOne) {
  LoadDecals({Material(1)}, {Set(10, 1, 1), Set(20, 1, 3)});
  uint32_t count = 0;
  const DecalVariant* table = DecalDefs_Variants(&count);
  DecalRequest r;
  const DecalVariant* out = nullptr;
  r.set = 10;
  // Set 10 has one variant, so index 0 is in range while 5 and -1 fall to the random pick, which
  // has only that entry to choose from.
  for (int32_t index : {0, 5, -1}) {
    r.variant = uint32_t(index);
    EXPECT_EQ(Decal_PickDefinition(&out, r), &table[1]) << index;
    EXPECT_EQ(out, &table[1]);
  }
  r.set = 20;
  r.variant = 1;
  // Set 20 starts at entry 2, after the default and set 10, so its variant 1 is entry 3.
  EXPECT_EQ(Decal_PickModelDefinition(r), &table[3]);
  r.variant = uint32_t(-1);
  bool seen[3] = {};
  // With even picks among three variants, the chance that 60 draws miss one is below one in a
  // billion.
  for (int i = 0; i < 60; ++i) {
    const DecalVariant* p = Decal_PickModelDefinition(r);
    ASSERT_TRUE(p >= &table[2] && p <= &table[4]);
    seen[p - &table[2]] = true;
  }
  EXPECT_TRUE(seen[0] && seen[1] && seen[2]);
  r.set = 30;
  out = nullptr;
  EXPECT_EQ(Decal_PickDefinition(&out, r), nullptr);
  EXPECT_EQ(out, nullptr) << "an unknown set leaves the output alone";
}

TEST_F(DecalDefsTest, RequestInitRollsOnlyForRandomRollSets) {
  DecalWriterSet rolling = Set(20);
  rolling.randomRoll = 1;
  LoadDecals({Material(1)}, {Set(10), rolling});
  DecalRequest r;
  DecalRequest_Init(&r, 10, 2, 0.5f, 7);
  EXPECT_EQ(r.size, 1.0f);
  EXPECT_EQ(r.yaw, 0.5f);
  EXPECT_EQ(r.group, 7);
  EXPECT_EQ(int32_t(r.variant), 2);
  Random_Seed(1234, 5678);
  // The copy has to be taken before the request is initialised, since that draw advances the
  // global state. Stepping the copy once then predicts the same number, which also holds the code
  // to a single draw.
  Random copy = *Random_Global();
  DecalRequest_Init(&r, 20, -1, 0.5f, 0);
  // The shift leaves 31 bits, the factor brings them to the range 0 to 1, and 6.284 stretches that
  // to about a full turn. The given yaw of 0.5 is not used for such a set.
  const float expected = float(Random_Step(&copy) >> 1) * (1.0f / 2147483648.0f) * 6.284f;
  EXPECT_FLOAT_EQ(r.yaw, expected);
  EXPECT_GE(r.yaw, 0.0f);
  EXPECT_LT(r.yaw, 6.284f);
}

TEST_F(DecalDefsTest, RotationAndOrientation) {
  DecalRequest r;
  r.yaw = kPi * 0.5f;
  DecalPlacement p;
  Decal_RandomiseRotation(&p, nullptr, r, Vec3{0, 0, 1});
  // A quarter turn about W takes U to V and V to -U; W stays.
  const Vec3 u = Matrix3_Column(p.basis, 0), v = Matrix3_Column(p.basis, 1), w = Matrix3_Column(p.basis, 2);
  EXPECT_NEAR(u.y, 1.0f, 1e-6f);
  EXPECT_NEAR(v.x, -1.0f, 1e-6f);
  EXPECT_NEAR(w.z, 1.0f, 1e-6f);
  r.yaw = 0.0f;
  const Matrix3 before = p.basis;
  Decal_RandomiseRotation(&p, nullptr, r, Vec3{0, 0, 1});
  EXPECT_FALSE(Matrix3_Differs(before, p.basis)) << "no angle, no change";

  // The normal has length 2 to show that it is normalised: U = (0,1,0) x (0,0,1) = (1,0,0) and V =
  // (0,0,1) x (1,0,0) = (0,1,0).
  ASSERT_TRUE(Decal_OrientByNormalAndUp(&p, nullptr, Vec3{0, 0, 2}, Vec3{0, 1, 0}, r));
  EXPECT_NEAR(Matrix3_Column(p.basis, 0).x, 1.0f, 1e-6f) << "U = up x n";
  EXPECT_NEAR(Matrix3_Column(p.basis, 1).y, 1.0f, 1e-6f) << "V = n x U";
  EXPECT_NEAR(Matrix3_Column(p.basis, 2).z, 1.0f, 1e-6f) << "the normal, normalised";
  // A zero normal has no direction, and a normal along up gives a zero cross product for U; both
  // must be refused.
  EXPECT_FALSE(Decal_OrientByNormalAndUp(&p, nullptr, Vec3{0, 0, 0}, Vec3{0, 1, 0}, r));
  EXPECT_FALSE(Decal_OrientByNormalAndUp(&p, nullptr, Vec3{0, 3, 0}, Vec3{0, 1, 0}, r)) << "up along the normal";

  ModelDecalRequest model;
  r.yaw = kPi;
  ModelDecal_Roll(&model, nullptr, r, Vec3{0, 1, 0});
  EXPECT_NEAR(Matrix3_Column(model.basis, 0).x, -1.0f, 1e-6f);
}

TEST(DecalMessageTest, ScaleAndAngleCodes) {
  struct Case {
    float scale, angle;
    // Scale and angle each cost one flag bit, plus an 8-bit code when they are not the default: 2,
    // 10 or 18 bits.
    uint32_t bits;  // after the 7-bit variant
    float scaleBack, angleBack;
  } cases[] = {
      {1.005f, 0.0f, 2, 1.0f, 0.0f},                        // both as one bit
      {25.0f, 0.0f, 10, 10.0f, 0.0f},                       // code 255
      {0.0f, 0.0f, 10, 0.0f, 0.0f},                         // scale code 0
      {1.0f, -kPi * 0.5f, 10, 1.0f, (191.0f - 0.5f) * 2 * kPi / 254.0f},  // about 3 pi / 2
      {2.5f, kPi, 18, (64.0f - 0.5f) * 10.0f / 254.0f, (128.0f - 0.5f) * 2 * kPi / 254.0f},
  };
  for (const Case& c : cases) {
    uint8_t buffer[16] = {};
    BitWriter w;
    BitWriter_Init(&w, buffer, sizeof buffer, false);
    // The set id is written by hand because DecalRequest_WriteScaleAngle starts at the variant,
    // while DecalRequest_Read expects the id first.
    BitWriter_WriteBits(&w, 0xABCDEF01u, 32);
    DecalRequest r;
    r.variant = 0x85;  // only the low 7 bits travel
    r.size = c.scale;
    r.yaw = c.angle;
    DecalRequest_WriteScaleAngle(r, &w);
    EXPECT_EQ(w.bitPosition, 32 + 7 + c.bits) << c.scale << " " << c.angle;
    BitReader rd;
    BitReader_Init(&rd, buffer, w.bitPosition);
    DecalRequest back;
    DecalRequest_Read(&back, &rd);
    EXPECT_EQ(back.set, 0xABCDEF01u);
    EXPECT_EQ(back.variant, 5u);
    EXPECT_FLOAT_EQ(back.size, c.scaleBack) << c.scale;
    EXPECT_NEAR(back.yaw, c.angleBack, 1e-5f) << c.angle;
  }
  EXPECT_EQ(DecalScale_Encode(-3.0f), 0u);
  EXPECT_EQ(DecalScale_Encode(std::nanf("")), 0u) << "not a number codes as 0";
  EXPECT_EQ(DecalAngle_Decode(255), 6.2831855f);
}

TEST(DecalMessageTest, AShortMessageReadsDefaultsAndZeros) {
  uint8_t buffer[8] = {};
  BitWriter w;
  BitWriter_Init(&w, buffer, sizeof buffer, false);
  BitWriter_WriteBits(&w, 77, 32);
  BitWriter_WriteBits(&w, 3, 7);
  BitWriter_WriteBits(&w, 1, 1);  // a scale code follows, but is cut off
  struct Case {
    uint32_t bits;
    uint32_t set, variant;
    float scale;
  } cases[] = {{20, 0, 0, 1.0f}, {39, 77, 3, 1.0f}, {42, 77, 3, 0.0f}};
  for (const Case& c : cases) {
    BitReader rd;
    BitReader_Init(&rd, buffer, c.bits);
    DecalRequest back;
    // A value other than 0 shows that the read overwrites the yaw even when the message holds
    // none.
    back.yaw = 5.0f;
    DecalRequest_Read(&back, &rd);
    EXPECT_EQ(back.set, c.set) << c.bits;
    EXPECT_EQ(back.variant, c.variant) << c.bits;
    EXPECT_EQ(back.size, c.scale) << c.bits;
    EXPECT_EQ(back.yaw, 0.0f) << c.bits;
    // A field that does not fit uses up the remaining bits, so the count ends at 0 and never
    // below.
    EXPECT_EQ(rd.bitsLeft, 0) << c.bits;
  }
}

}  // namespace decal_defs_test
