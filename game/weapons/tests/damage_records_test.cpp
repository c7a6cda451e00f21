// The damage family's payload forms: raw and packed round trips with the
// edge values, truncations that stay inside the payload, and the service's
// answers over them.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "foundation/ids/entity_ids.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/game_message_kinds.h"
#include "game/weapons/damage/damage_records.h"
#include "game/weapons/game_weapons.h"
#include "network/base/net_bits.h"

namespace {

// Encodes sample records of each damage kind, decodes them again and compares the result, first
// through the family's own functions and then through the weapon service. The raw form is expected
// to keep values exactly and to insist on its size, while the packed form may round, clamp or drop
// fields. Damaged input is covered too: impossible counts, wrong sizes and payloads cut at each
// byte. The bytes held here are trimmed to the encoded length, so their size can be passed on as
// the payload length.
struct Encoded {
  std::vector<uint8_t> bytes;
};

// Encodes into a buffer of the maximum size and then shrinks it to the length returned. A refused
// record returns 0 and so gives an empty vector, which the trace test relies on.
Encoded Encode(DamageFamilyKind kind, const void* record, bool packed) {
  Encoded e;
  e.bytes.resize(kDamageBufferMax);
  const uint32_t n = DamageFamily_Encode(kind, record, packed, e.bytes.data(), uint32_t(e.bytes.size()));
  e.bytes.resize(n);
  return e;
}

// Fills most fields with distinct values so that two swapped fields would show. Owner, impact
// definition, normal and second hit zone keep what the clear gave them, and the round trip checks
// that they arrive as none, 0, zero and -1.
DamageRecord SampleDamage() {
  DamageRecord r;
  DamageRecord_Clear(&r);
  DamageRecord_SetInstigator(&r, 12);
  DamageRecord_SetTarget(&r, 3000);
  DamageRecord_SetShotId(&r, 0x0203);
  DamageRecord_SetAmount(&r, 25.5f);
  DamageRecord_SetSourceDef(&r, 0xABCDEF01u);
  DamageRecord_SetSourceBone(&r, 0x1234u);
  DamageRecord_SetHitPoint(&r, Vec3{10.5f, -2.25f, 300.0f});
  DamageRecord_SetDirection(&r, Vec3{0.0f, 2.0f, 0.0f});  // length 2: arrives unit
  DamageRecord_SetImpulseStrength(&r, 4.0f);
  DamageRecord_SetHitKind(&r, 0x55u);
  DamageRecord_SetHitZone(&r, 7);
  DamageRecord_SetHitPart(&r, 0x77);
  DamageRecord_SetFlag(&r, 0, true);
  // Flags 0 and 4 are set and flag 1 is left clear, so a flag read from the wrong bit shows up.
  DamageRecord_SetFlag(&r, 4, true);
  DamageRecord_SetRange(&r, 52.0f);
  return r;
}

TEST(DamageRecords, DamageRecordTravelsRawAndPacked) {
  const DamageRecord r = SampleDamage();
  const Encoded raw = Encode(kDamageFamilyDamage, &r, false);
  ASSERT_EQ(raw.bytes.size(), 120u);
  DamageRecord back;
  ASSERT_TRUE(DamageFamily_Decode(kDamageFamilyDamage, &back, false, raw.bytes.data(), 120));
  // Whole-record equality holds for the raw form, the direction's length of 2 included. The packed
  // form below is compared field by field, with tolerances for the rounded floats.
  EXPECT_TRUE(DamageFamily_Equal(kDamageFamilyDamage, &r, &back));
  EXPECT_FALSE(DamageFamily_Decode(kDamageFamilyDamage, &back, false, raw.bytes.data(), 119));
  EXPECT_EQ(DamageRecord_Target(back), kEntityGuidNone);  // a refused payload leaves a fresh record

  const Encoded packed = Encode(kDamageFamilyDamage, &r, true);
  ASSERT_GT(packed.bytes.size(), 0u);
  // The packed form of this record must not come out larger than the 120 raw bytes.
  ASSERT_LE(packed.bytes.size(), 120u);
  ASSERT_TRUE(DamageFamily_Decode(kDamageFamilyDamage, &back, true, packed.bytes.data(), uint32_t(packed.bytes.size())));
  EXPECT_EQ(DamageRecord_Target(back), 3000u);
  EXPECT_EQ(DamageRecord_Instigator(back), 12u);
  EXPECT_EQ(DamageRecord_Owner(back), kEntityGuidNone);
  EXPECT_EQ(DamageRecord_ShotId(back), 0x0203u);
  EXPECT_EQ(DamageRecord_SourceDef(back), 0xABCDEF01u);
  EXPECT_EQ(DamageRecord_SourceBone(back), 0x1234u);
  EXPECT_EQ(DamageRecord_HitKind(back), 0x55u);
  EXPECT_EQ(DamageRecord_ImpactDef(back), 0u);
  EXPECT_EQ(DamageRecord_HitZone(back), 7);
  EXPECT_EQ(DamageRecord_HitZone2(back), -1);
  EXPECT_EQ(DamageRecord_PartKey(back), 0x77);
  EXPECT_TRUE(DamageRecord_Flag(back, 0));
  EXPECT_FALSE(DamageRecord_Flag(back, 1));
  EXPECT_TRUE(DamageRecord_Flag(back, 4));
  EXPECT_NEAR(DamageRecord_Direction(back).y, 1.0f, 0.02f);
  EXPECT_EQ(DamageRecord_Normal(back).x, 0.0f);  // zero normal: one bit, arrives zero
  EXPECT_NEAR(DamageRecord_Amount(back), 25.5f, 0.01f);
  EXPECT_NEAR(DamageRecord_Range(back), 52.0f, 0.05f);
  EXPECT_NEAR(DamageRecord_Position(back).z, 300.0f, 0.1f);
}

TEST(DamageRecords, BodyHitClampsAmountOnlyWhenPacked) {
  BodyHitRecord h;
  h.target = 44;
  h.amount2 = 2000.0f;
  h.health = 100.0f;
  h.code1 = 5;
  // The same record receives both decodes. It holds code 5 after the raw one, so the 0 expected
  // after the packed one also shows that decoding resets a field the payload doesn't carry.
  BodyHitRecord back;
  const Encoded raw = Encode(kDamageFamilyBodyHit, &h, false);
  ASSERT_TRUE(DamageFamily_Decode(kDamageFamilyBodyHit, &back, false, raw.bytes.data(), uint32_t(raw.bytes.size())));
  EXPECT_EQ(back.amount2, 2000.0f);
  EXPECT_EQ(back.code1, 5);
  const Encoded packed = Encode(kDamageFamilyBodyHit, &h, true);
  ASSERT_TRUE(
      DamageFamily_Decode(kDamageFamilyBodyHit, &back, true, packed.bytes.data(), uint32_t(packed.bytes.size())));
  // The packed amount tops out at 1024 less 1/32, which is 1023.96875, so 2000 arrives held at
  // that value. The health of 100 is within reach and comes back unchanged.
  EXPECT_FLOAT_EQ(back.amount2, 1023.96875f);
  EXPECT_FLOAT_EQ(back.health, 100.0f);
  EXPECT_EQ(back.code1, 0);  // the packed form carries no codes
  EXPECT_EQ(back.hitZone, -1);
  EXPECT_EQ(back.partKey, -1);
  EXPECT_EQ(back.target, 44u);
}

TEST(DamageRecords, AreaRequestLosesImpactDefinitionWhenPacked) {
  AreaDamageRequest a;
  a.impactDef = 0x00018075u;
  a.innerRadius = 2.0f;
  a.outerRadius = 8.0f;
  a.centre[0] = 100.0f;
  a.lineOfSight = 1;
  a.excludedId = 17;
  AreaDamageRequest back;
  const Encoded packed = Encode(kDamageFamilyArea, &a, true);
  ASSERT_TRUE(DamageFamily_Decode(kDamageFamilyArea, &back, true, packed.bytes.data(), uint32_t(packed.bytes.size())));
  // The definition is dropped by the packed form, so a receiver reads 0; the raw decode further
  // down brings the same key back.
  EXPECT_EQ(back.impactDef, 0u);
  EXPECT_EQ(back.lineOfSight, 1);
  EXPECT_EQ(back.excludedId, 17u);
  EXPECT_NEAR(back.centre[0], 100.0f, 0.05f);
  const Encoded raw = Encode(kDamageFamilyArea, &a, false);
  ASSERT_EQ(raw.bytes.size(), 88u);
  ASSERT_TRUE(DamageFamily_Decode(kDamageFamilyArea, &back, false, raw.bytes.data(), 88));
  EXPECT_EQ(back.impactDef, 0x00018075u);
}

TEST(DamageRecords, ShotTraceAccumulatesPointsAndRefusesMoreThanTwenty) {
  // Both ends of the allowed range: a trace without points and a full one.
  for (uint32_t count : {0u, 20u}) {
    ShotTrace t;
    t.count = count;
    t.trailCode = count;
    // Steps of 3.3 and -1.7 put point 19 at 62.7 and -32.3. The tolerance there is the same 0.05
    // as at the first point, so rounding must not add up from point to point.
    for (uint32_t i = 0; i < count; ++i) t.points[i][0] = float(i) * 3.3f, t.points[i][2] = -float(i) * 1.7f;
    t.speed = 800.0f;
    ShotTrace back;
    const Encoded packed = Encode(kDamageFamilyTrace, &t, true);
    ASSERT_TRUE(
        DamageFamily_Decode(kDamageFamilyTrace, &back, true, packed.bytes.data(), uint32_t(packed.bytes.size())));
    EXPECT_EQ(back.count, count);
    for (uint32_t i = 0; i < count; ++i) {
      EXPECT_NEAR(back.points[i][0], t.points[i][0], 0.05f);
      EXPECT_NEAR(back.points[i][2], t.points[i][2], 0.05f);
    }
  }
  ShotTrace t;
  t.count = 21;
  // One point more than a trace holds makes the encoder refuse the record, which shows as no bytes
  // at all.
  EXPECT_EQ(Encode(kDamageFamilyTrace, &t, false).bytes.size(), 0u);
  uint8_t raw[272] = {};
  raw[0] = 25;  // a count the 5-bit field allows but a trace never holds
  ShotTrace back;
  EXPECT_FALSE(DamageFamily_Decode(kDamageFamilyTrace, &back, false, raw, sizeof raw));
  // 0xC8 is 11001000 in binary, and its first five bits, 11001, are 25.
  uint8_t packed[4] = {0xC8};  // count 25 in the first five bits
  EXPECT_FALSE(DamageFamily_Decode(kDamageFamilyTrace, &back, true, packed, sizeof packed));
}

// A miss flies on far beyond what the wire carries on an axis: its trace
// arrives shortened along the bullet's own line, not held axis by axis
// (which would turn the trail aside).
TEST(DamageRecords, AShotTraceStepBeyondTheWiresReachKeepsItsLine) {
  // The vector quantisation is shared by all packing, so the previous setting is kept here and put
  // back after the decode. Encode and decode must run under the same setting, since it fixes how
  // many bits each axis takes.
  const NetVectorQuantisation before = NetBits_VectorQuantisation();
  NetVectorQuantisation q;
  q.intBitsX = q.intBitsZ = 9;  // 511 m
  q.intBitsY = 5;               // 31 m
  ASSERT_TRUE(NetBits_SetVectorQuantisation(q));
  ShotTrace t;
  t.count = 2;
  t.trailCode = 2;
  // The step leaves the reach on two axes: y would need a factor of 31 / 48.4 = 0.64 and z one of
  // 511 / 918.9 = 0.556. The smaller factor has to apply to all three, giving a step of about
  // (217.7, -26.9, -511).
  const float from[3] = {0.1f, -1.5f, 8.6f}, step[3] = {391.5f, -48.4f, -918.9f};
  for (int k = 0; k < 3; ++k) t.points[0][k] = from[k], t.points[1][k] = from[k] + step[k];
  const Encoded packed = Encode(kDamageFamilyTrace, &t, true);
  ShotTrace back;
  ASSERT_TRUE(DamageFamily_Decode(kDamageFamilyTrace, &back, true, packed.bytes.data(), uint32_t(packed.bytes.size())));
  NetBits_SetVectorQuantisation(before);
  ASSERT_EQ(back.count, 2u);
  float got[3], length = 0.0f, want = 0.0f;
  // The length gathers squares here and becomes a real length only at the square root below, which
  // must come before the cosine loop divides by it.
  for (int k = 0; k < 3; ++k) got[k] = back.points[1][k] - back.points[0][k], length += got[k] * got[k];
  for (int k = 0; k < 3; ++k) want += step[k] * step[k];
  length = std::sqrt(length), want = std::sqrt(want);
  float cosine = 0.0f;
  // The dot product of the two unit steps is 1 when they point the same way. Holding each axis on
  // its own would give (391.5, -31, -511) and a cosine near 0.969, well under the limit below.
  for (int k = 0; k < 3; ++k) cosine += got[k] / length * step[k] / want;
  EXPECT_GT(cosine, 0.99999f) << "the step turned aside";
  EXPECT_NEAR(got[2], -511.0f, 0.1f) << "the axis that leaves the reach first ends at its edge";
  EXPECT_NEAR(back.points[0][0], from[0], 0.05f);
}

TEST(DamageRecords, ImpactAndExitRoundTrip) {
  // The fields set here are ones both forms carry, so whole-record equality can be asked of the
  // packed form as well.
  ImpactRecord m;
  m.materialId = 9;
  m.surfaceWord = 0xBEEF;
  m.shakeDef = 0x33;
  m.hit.base.instigator = 70;
  ImpactRecord mb;
  for (bool packed : {false, true}) {
    const Encoded e = Encode(kDamageFamilyImpact, &m, packed);
    ASSERT_TRUE(DamageFamily_Decode(kDamageFamilyImpact, &mb, packed, e.bytes.data(), uint32_t(e.bytes.size())));
    EXPECT_TRUE(DamageFamily_Equal(kDamageFamilyImpact, &m, &mb)) << packed;
  }
  ExitRecord x;
  x.target = 81;
  x.hitKind = 0x44;
  x.hit.impactDef = 0x99;
  ExitRecord xb;
  for (bool packed : {false, true}) {
    const Encoded e = Encode(kDamageFamilyExit, &x, packed);
    ASSERT_TRUE(DamageFamily_Decode(kDamageFamilyExit, &xb, packed, e.bytes.data(), uint32_t(e.bytes.size())));
    EXPECT_TRUE(DamageFamily_Equal(kDamageFamilyExit, &x, &xb)) << packed;
  }
  EXPECT_EQ(Encode(kDamageFamilyExit, &x, false).bytes.size(), 80u);
}

// Every truncation of every packed form decodes, reading nothing past the
// payload (the copy on the heap is exactly the truncated length).
TEST(DamageRecords, TruncatedPackedFormsDecodeToAbsentValues) {
  const DamageRecord d = SampleDamage();
  BodyHitRecord h;
  h.target = 4;
  h.partKey = 3;
  ImpactRecord m;
  m.materialId = 2;
  AreaDamageRequest a;
  a.excludedId = 5;
  ShotTrace t;
  t.count = 3;
  ExitRecord x;
  x.target = 8;
  // The loop casts the index to the kind, so the order here has to match the order of the kind
  // values; a record in the wrong place would be encoded as another type.
  const void* records[kDamageFamilyCount] = {&d, &h, &m, &a, &t, &x};
  // One buffer receives every kind in turn, so it needs the size and alignment of the largest
  // record.
  alignas(8) uint8_t back[sizeof(ShotTrace)];
  for (uint32_t k = 0; k < kDamageFamilyCount; ++k) {
    const Encoded e = Encode(DamageFamilyKind(k), records[k], true);
    // An empty encoding would make the loop over the cuts run zero times and pass without testing
    // anything.
    ASSERT_GT(e.bytes.size(), 0u) << k;
    for (uint32_t n = 0; n < e.bytes.size(); ++n) {
      std::vector<uint8_t> cut(e.bytes.begin(), e.bytes.begin() + n);
      // The answer is ignored here. What matters is that no read goes past the n bytes, which a
      // memory checker can notice because the cut copy holds nothing beyond them.
      DamageFamily_Decode(DamageFamilyKind(k), back, true, cut.data(), n);
    }
  }
  DamageRecord empty;
  // No payload at all still counts as a packed record: every field is absent, so ids read as none
  // and zone and part as -1.
  ASSERT_TRUE(DamageFamily_Decode(kDamageFamilyDamage, &empty, true, nullptr, 0));
  EXPECT_EQ(DamageRecord_Target(empty), kEntityGuidNone);
  EXPECT_EQ(DamageRecord_HitZone(empty), -1);
  EXPECT_EQ(DamageRecord_PartKey(empty), -1);
}

TEST(DamageRecords, ServiceAnswersTargetAttackerAndHit) {
  GameWeaponService service;
  const DamageRecord r = SampleDamage();
  const Encoded packed = Encode(kDamageFamilyDamage, &r, true);
  uint32_t guid = 0;
  ASSERT_TRUE(service.DamageRecord_Attacker(packed.bytes.data(), uint32_t(packed.bytes.size()), true, &guid));
  EXPECT_EQ(guid, 12u);
  const Encoded raw = Encode(kDamageFamilyDamage, &r, false);
  ASSERT_TRUE(service.DamageRecord_Attacker(raw.bytes.data(), 120, false, &guid));
  EXPECT_EQ(guid, 12u);
  // A raw payload shorter than the 120 bytes of the record is refused instead of being read in
  // part.
  EXPECT_FALSE(service.DamageRecord_Attacker(raw.bytes.data(), 106, false, &guid));
  const bool single = GameType_IsSinglePlayer();
  // The target lookup isn't told which form it gets and goes by the game type, so the test must
  // pass the raw bytes in single player and the packed ones otherwise.
  ASSERT_TRUE(service.DamageRecord_TargetGuid(single ? raw.bytes.data() : packed.bytes.data(),
                                              uint32_t(single ? raw.bytes.size() : packed.bytes.size()), &guid));
  EXPECT_EQ(guid, 3000u);

  BodyHitRecord h;
  h.partKey = 0x42;
  h.hit.impactDef = 0x31;
  h.hit.base.instigator = 9;
  // The body hit is encoded in the form of the current game type, for the same reason as the
  // target lookup above.
  const Encoded body = Encode(kDamageFamilyBodyHit, &h, !single);
  BodyHitInfo info;
  ASSERT_TRUE(service.HitRecord_Decode(body.bytes.data(), uint32_t(body.bytes.size()), kGameMsgBodyHitRaw, &info));
  // The service's answer uses other names than the record: the part key arrives as the bone hash,
  // the impact definition as the effect key and the instigator as the attacker.
  EXPECT_EQ(info.boneHash, 0x42);
  EXPECT_EQ(info.effectKey, 0x31u);
  EXPECT_EQ(info.attackerGuid, 9u);

  ImpactRecord impact;
  impact.hit.base.sourceDef = 0x9372u;
  impact.hit.base.owner = 61;
  impact.hit.impactDef = 0x18075u;
  impact.materialId = 3;
  impact.shakeDef = 0x51u;
  impact.hit.position[1] = -4.0f;
  for (bool packed : {false, true}) {
    const Encoded e = Encode(kDamageFamilyImpact, &impact, packed);
    ImpactInfo played;
    ASSERT_TRUE(service.ImpactRecord_Decode(e.bytes.data(), uint32_t(e.bytes.size()), packed, &played));
    EXPECT_EQ(played.sourceDef, 0x9372u);
    EXPECT_EQ(played.owner, 61u);
    // An impact keeps its definition in both forms, unlike the area request, whose packed form
    // loses it.
    EXPECT_EQ(played.impactDef, 0x18075u);
    EXPECT_EQ(played.materialId, 3u);
    EXPECT_EQ(played.shakeDef, 0x51u);
    EXPECT_NEAR(played.position[1], -4.0f, 0.01f);
  }
  ImpactInfo played;
  uint8_t old[56] = {};  // the fixed layout of another size is not an impact record
  EXPECT_FALSE(service.ImpactRecord_Decode(old, sizeof old, false, &played));
}

}  // namespace
