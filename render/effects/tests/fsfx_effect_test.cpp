// Full-screen effect settings: the records of every type as the preset
// writer stores them, the version rules, blending and cloning.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/text/name_hash.h"
#include "render/effects/fullscreen/fsfx_effect.h"
#include "resources/textures/texture_streaming.h"
#include "tools/chunk_builder.h"
#include "tools/fsfx_preset_writer.h"

namespace {

// The effect records of `records` back to back, read one after the other
// (each with its type's factory) from a body of exactly their bytes.
class RecordStream {
 public:
  // Writes each record as version, stated size, flags and payload. The type is not part of the
  // bytes, so the caller has to pass the matching one to Next, in the order of the records.
  explicit RecordStream(const std::vector<FsfxEffectRecord>& records) {
    ChunkBuilder b;
    for (const FsfxEffectRecord& e : records) {
      // A storedSize of 0 or more replaces the true payload size, which lets a test state a size
      // that disagrees with the bytes that follow. A negative one means the real size.
      b.U32(e.version).U32(e.storedSize >= 0 ? uint32_t(e.storedSize) : uint32_t(e.payload.size())).U32(e.flags);
      if (!e.payload.empty()) b.Bytes(e.payload.data(), uint32_t(e.payload.size()));
    }
    bytes_ = b.Take();
    // The stream reads straight from bytes_, so that vector must not change or go away while the
    // stream is in use.
    stream_ = std::make_unique<MemReadStream>(bytes_.data(), uint32_t(bytes_.size()));
    // The body ends exactly at the last record, so a read or skip beyond it fails instead of
    // finding spare bytes.
    ChunkReader_EnterBody(stream_.get(), uint32_t(bytes_.size()));
  }
  // The next record as an effect of the type; null when Load refused it.
  std::unique_ptr<FSFXEffect> Next(uint32_t type) {
    // An unknown type and a refused record both give null; the unique_ptr frees the effect when
    // Load refuses it.
    std::unique_ptr<FSFXEffect> e(FSFXEffect_Create(type));
    if (!e || !e->Load(stream_.get())) return nullptr;
    return e;
  }
  // Lets a test look at the reader's state after a failure, or load into an effect it made itself.
  // The pointer is valid only as long as this object.
  ChunkReader* Stream() { return stream_.get(); }

 private:
  // Declared before stream_, so it is destroyed after the stream that reads from it.
  std::vector<uint8_t> bytes_;
  std::unique_ptr<MemReadStream> stream_;
};

std::unique_ptr<FSFXEffect> LoadOne(const FsfxEffectRecord& record) {
  // The stream and its bytes end with this function, while the returned effect lives on and is
  // read by the tests. An effect therefore must not keep pointers into the stream.
  RecordStream s({record});
  return s.Next(record.type);
}

TEST(FsfxEffectTest, FactoryKnowsTheListedTypesOnly) {
  for (uint32_t id : {0u, 1u, 2u, 4u, 7u, 8u, 9u, 10u, 11u, 12u, 13u, 14u, 15u, 16u, 17u, 18u, 19u, 1000u, 1001u}) {
    std::unique_ptr<FSFXEffect> e(FSFXEffect_Create(id));
    ASSERT_NE(e, nullptr) << id;
    EXPECT_EQ(e->GetTypeId(), id);
    EXPECT_EQ(e->flags, 0x7Fu);
    // Before any load, a slot of -1 belongs to types that can look up a texture and have none, and
    // -2 to the rest. Type 1000 is the exception: it reports a texture but starts at -2, and it is
    // also the only one that is not a full-screen effect.
    const bool textured = id == 2 || id == 11 || id == 12 || id == 13 || id == 16;
    EXPECT_EQ(e->HasTexture(), textured || id == 1000) << id;
    EXPECT_EQ(e->GetTextureSlot(), textured ? -1 : -2) << id;
    EXPECT_EQ(e->IsFullscreenEffect(), id != 1000) << id;
  }
  // Gaps inside the listed range, such as 3, 5 and 6, are refused just like ids beyond its ends.
  for (uint32_t id : {3u, 5u, 6u, 20u, 999u, 1002u}) EXPECT_EQ(FSFXEffect_Create(id), nullptr) << id;
  std::unique_ptr<FSFXEffect> fishEye(FSFXEffect_Create(13));
  EXPECT_EQ(fishEye->GetVersion(), 5u) << "the fish-eye answers 5 although it reads up to 6";
}

TEST(FsfxEffectTest, FloatTypesReadTheirStoredOrderIntoMemoryOrder) {
  // Double vision stores the first image's offsets and wobble before its
  // frequency and phase.
  auto dv = LoadOne(FsfxEffectRecord_Floats(14, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
  // Each stored value equals its position from 1 to 12, so an expected value names the place it
  // was read from. The second image repeats the order of the first from position 7: its frequency
  // is the 11th value and its phase the 12th.
  auto* v = FSFXEffect_As<FSFXDoubleVision>(dv.get());
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->v[kDvOffsetX1], 1.0f);
  EXPECT_EQ(v->v[kDvWobbleY1], 4.0f);
  EXPECT_EQ(v->v[kDvFrequency1], 5.0f);
  EXPECT_EQ(v->v[kDvPhase1], 6.0f);
  EXPECT_EQ(v->v[kDvOffsetX2], 7.0f);
  EXPECT_EQ(v->v[kDvFrequency2], 11.0f);
  EXPECT_EQ(v->v[kDvPhase2], 12.0f);
  auto bc = LoadOne(FsfxEffectRecord_Floats(1, 1, {20, 40}));
  // Contrast is the second stored value, after brightness.
  EXPECT_EQ(FSFXEffect_As<FSFXBrightnessContrast>(bc.get())->v[kBcContrast], 40.0f);
}

TEST(FsfxEffectTest, BloomAndDepthOfFieldReadTheirMixedFields) {
  ChunkBuilder bloom;
  // Three thresholds, three colour values, the blur spread, the saturation, the accumulate switch
  // and the decay, in that order. The values differ from one another, so fields read in the wrong
  // order show up in the checks.
  bloom.F32(0.1f).F32(0.2f).F32(0.3f).F32(0.4f).F32(0.5f).F32(0.6f).F32(3.0f).F32(0.7f).Bool(false).F32(0.8f);
  // The iteration count, the second switch and the input scale close the record. The integer and
  // the switches sit between floats, so reading one with the wrong width would shift what follows.
  bloom.I32(5).Bool(true).F32(0.25f);
  auto b = LoadOne(FsfxEffectRecord_Payload(10, 1, bloom));
  const auto* e = FSFXEffect_As<FSFXAdvancedBloom>(b.get());
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->threshold[2], 0.3f);
  EXPECT_EQ(e->colour[0], 0.4f);
  EXPECT_EQ(e->blurSpread, 3.0f);
  EXPECT_EQ(e->saturation, 0.7f);
  EXPECT_FALSE(e->accumulate);
  EXPECT_EQ(e->decay, 0.8f);
  EXPECT_EQ(e->iterations, 5);
  EXPECT_TRUE(e->secondSwitch);
  EXPECT_EQ(e->inputScale, 0.25f);

  // Gaussian depth of field version 1 has no mask; version 3 has the mask
  // block with its aspect switch.
  ChunkBuilder v1;
  // Spread, iterations, switch and one more float come before the four focus values 1..4; the
  // bleed scale of 2 is last.
  v1.F32(4.0f).I32(3).Bool(true).F32(0.5f).F32(1).F32(2).F32(3).F32(4).F32(2.0f);
  auto d1 = LoadOne(FsfxEffectRecord_Payload(12, 1, v1));
  const auto* g1 = FSFXEffect_As<FSFXGaussianDof>(d1.get());
  ASSERT_NE(g1, nullptr);
  EXPECT_EQ(g1->blurSpread, 4.0f);
  EXPECT_EQ(g1->iterations, 3);
  EXPECT_TRUE(g1->switchOn);
  EXPECT_EQ(g1->focus[3], 4.0f);
  EXPECT_EQ(g1->bleedScale, 2.0f);
  // Nothing was stored for the mask, so this is its default scale.
  EXPECT_EQ(g1->mask.scaleX, 1.0f);
  ChunkBuilder v3;
  v3.F32(4.0f).I32(3).Bool(false).F32(0.5f).F32(1).F32(2).F32(3).F32(4).F32(2.0f);
  // The mask block follows the version 1 fields: the name, two offsets, two scales and the aspect
  // switch.
  v3.String("").F32(0.1f).F32(0.2f).F32(0.3f).F32(0.4f).Bool(true);
  auto d3 = LoadOne(FsfxEffectRecord_Payload(12, 3, v3));
  const auto* g3 = FSFXEffect_As<FSFXGaussianDof>(d3.get());
  ASSERT_NE(g3, nullptr);
  EXPECT_EQ(g3->mask.offsetY, 0.2f);
  EXPECT_EQ(g3->mask.scaleY, 0.4f);
  EXPECT_TRUE(g3->mask.aspect);
  EXPECT_EQ(g3->mask.slot, -1) << "an empty mask name registers no texture";
}

TEST(FsfxEffectTest, FishEyeBeforeVersionSixScalesItsHeight) {
  struct Case {
    uint32_t version;
    float scaleY;
  } cases[] = {{1, 0.5625f}, {5, 0.5625f}, {6, 1.0f}};
  // Each version's payload is the previous one with fields appended, so the loader must stop at
  // the right place for each. Version 6 adds no field to version 5; it differs in the height
  // alone. The stored height is 1, and 1 x 0.5625 (9/16) is what versions 1 and 5 must give.
  for (const Case& c : cases) {
    ChunkBuilder p;
    p.F32(1.0f).F32(1.0f).F32(1.0f).F32(2.0f).I32(2);
    if (c.version >= 2) p.I32(1).F32(0.1f).F32(0.9f).F32(3.0f);
    if (c.version >= 3) p.F32(0.2f);
    if (c.version >= 4) p.String("").F32(0).F32(0).F32(1).F32(1);
    if (c.version >= 5) p.Bool(false);
    auto e = LoadOne(FsfxEffectRecord_Payload(13, c.version, p));
    const auto* f = FSFXEffect_As<FSFXFishEye>(e.get());
    ASSERT_NE(f, nullptr) << c.version;
    EXPECT_FLOAT_EQ(f->scaleY, c.scaleY) << c.version;
    EXPECT_EQ(f->strength, 2.0f);
    EXPECT_EQ(f->projection, 2);
  }
}

TEST(FsfxEffectTest, NoiseFindsItsTextureByTheNameHash) {
  bool wasNew = false;
  // Registered with its extension, while the records below name or hash it without one; the lookup
  // has to match the two.
  const int32_t slot = TextureStreaming_AddTexture("textures\\grain.dds", TextureStreaming_CurrentGroup(), &wasNew);
  ASSERT_GE(slot, 0);
  // The index is rebuilt after the texture is added and before the records load, so that the
  // lookup by hash can find the new entry.
  TextureStreaming_RebuildIndex();
  // Version 2: intensity, repeats and a name that is hashed, not kept.
  ChunkBuilder v2;
  v2.F32(0.3f).U32(8).U32(16).String("textures\\grain");
  auto e2 = LoadOne(FsfxEffectRecord_Payload(2, 2, v2));
  const auto* n2 = FSFXEffect_As<FSFXNoise>(e2.get());
  ASSERT_NE(n2, nullptr);
  // Only the hash survives the load, so there is no name to return even though the record had one.
  EXPECT_EQ(n2->GetTextureName(), nullptr);
  EXPECT_EQ(n2->textureHash, NameHash_Compute("textures\\grain"));
  EXPECT_EQ(n2->GetTextureSlot(), slot);
  EXPECT_EQ(n2->repeatY, 16u);
  // Version 3 stores the hash first; its name is read and not used.
  ChunkBuilder v3;
  v3.U32(NameHash_Compute("textures\\grain")).F32(0.5f).U32(4).U32(4).String("ignored");
  auto e3 = LoadOne(FsfxEffectRecord_Payload(2, 3, v3));
  EXPECT_EQ(FSFXEffect_As<FSFXNoise>(e3.get())->GetTextureSlot(), slot);
  // Version 1 names no texture.
  auto e1 = LoadOne(FsfxEffectRecord_Floats(2, 1, {0.5f}));
  // Version 1 holds the intensity alone; the slot stays at -1 although a texture is registered.
  EXPECT_EQ(FSFXEffect_As<FSFXNoise>(e1.get())->GetTextureSlot(), -1);
  // Drops the texture registered above, so that it does not carry over into later tests.
  TextureStreaming_Shutdown();
}

TEST(FsfxEffectTest, UnreadVersionsAreSkippedAndLaterRecordsStillLoad) {
  // A custom filter of index 7 switches nothing; a brightness record of an
  // unknown version keeps its defaults; both leave the stream at the next
  // record.
  ChunkBuilder filter;
  filter.I32(7);
  // Version 9 is unknown, but its stated size of 8 bytes tells the loader how far to skip. The
  // values 50 and 60 must not reach the effect.
  FsfxEffectRecord badVersion = FsfxEffectRecord_Floats(1, 9, {50, 60});
  RecordStream s({FsfxEffectRecord_Payload(19, 2, filter), badVersion, FsfxEffectRecord_Floats(7, 1, {2.2f})});
  auto f = s.Next(19);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(FSFXEffect_As<FSFXCustomFilter>(f.get())->ActiveFilter(), -1);
  auto bc = s.Next(1);
  ASSERT_NE(bc, nullptr);
  EXPECT_EQ(FSFXEffect_As<FSFXBrightnessContrast>(bc.get())->v[kBcBrightness], 0.0f);
  auto g = s.Next(7);
  ASSERT_NE(g, nullptr);
  // 2.2 comes out only when both records before it were consumed to their last byte.
  EXPECT_EQ(FSFXEffect_As<FSFXGamma>(g.get())->v[0], 2.2f);

  // Higher custom-filter versions read as version 2; index 3 switches filter 3.
  ChunkBuilder three;
  three.I32(3);
  auto f3 = LoadOne(FsfxEffectRecord_Payload(19, 5, three));
  EXPECT_EQ(FSFXEffect_As<FSFXCustomFilter>(f3.get())->ActiveFilter(), 3);
  // A stated size longer than the fields read: the rest is skipped.
  FsfxEffectRecord longer = FsfxEffectRecord_Floats(7, 1, {1.5f, 99.0f});
  // The first record states 8 bytes and a gamma reads 4, so 99 has to be skipped. Otherwise the
  // second record's header would start at 99 and its 0.5 would be lost.
  RecordStream s2({longer, FsfxEffectRecord_Floats(7, 1, {0.5f})});
  EXPECT_EQ(FSFXEffect_As<FSFXGamma>(s2.Next(7).get())->v[0], 1.5f);
  EXPECT_EQ(FSFXEffect_As<FSFXGamma>(s2.Next(7).get())->v[0], 0.5f);
}

TEST(FsfxEffectTest, RecordsThatOverrunTheirSizeOrTheBodyAreRefused) {
  // A stated size shorter than the fields its version reads.
  FsfxEffectRecord shortSize = FsfxEffectRecord_Floats(1, 1, {1, 2});
  // Two floats need 8 bytes, but the record states 4. The bytes are there in the body, so the
  // stated size alone leads to the refusal.
  shortSize.storedSize = 4;
  EXPECT_EQ(LoadOne(shortSize), nullptr);
  // A size that skips past the end of the body fails the stream.
  FsfxEffectRecord pastEnd = FsfxEffectRecord_Floats(1, 7, {1, 2});
  // Version 7 is unknown and would be skipped by its size, but the body holds only 12 bytes of
  // header and 8 of payload, far less than 4000.
  pastEnd.storedSize = 4000;
  RecordStream s({pastEnd});
  EXPECT_EQ(s.Next(1), nullptr);
  // The failure stays in the reader's state, where a caller can tell it from a record that was
  // merely refused.
  EXPECT_EQ(s.Stream()->state, kChunkFailed);
  // A truncated payload.
  RecordStream t({FsfxEffectRecord_Floats(8, 1, {1})});
  // The stated size agrees with the payload here, but one float is fewer than this type reads.
  EXPECT_EQ(t.Next(8), nullptr);
}

TEST(FsfxEffectTest, BlendFollowsTheValueRuleAndLeavesUnblendedSettings) {
  struct Case {
    float x, y, t, expected;
  } cases[] = {{0, 40, 0.25f, 10}, {0, 40, 1.5f, 40}, {0, 40, -1, 0}, {0, 40, 0, 0}, {0, 40, 1, 40},
               {7, 7, 0.3f, 7},    {7, 7, 5.0f, 7}};
  // t is held to 0..1: 0.25 gives 0 + 40 x 0.25 = 10, 1.5 gives 40 and -1 gives 0. Equal ends give
  // their own value for any t, as 5.0 shows.
  for (const Case& c : cases) EXPECT_FLOAT_EQ(FSFX_BlendValue(c.x, c.y, c.t), c.expected) << c.t;

  FSFXBrightnessContrast a, b, out;
  a.v[kBcContrast] = 0;
  b.v[kBcContrast] = 40;
  a.v[kBcBrightness] = b.v[kBcBrightness] = 12;
  // Each setting is blended separately: the contrast moves to 10 while the brightness, equal on
  // both sides, stays 12.
  out.Blend(a, b, 0.25f);
  EXPECT_FLOAT_EQ(out.v[kBcContrast], 10.0f);
  EXPECT_FLOAT_EQ(out.v[kBcBrightness], 12.0f);

  FSFXAdvancedBloom ba, bb, bout;
  ba.iterations = 1;
  bb.iterations = 9;
  ba.blurSpread = 1;
  bb.blurSpread = 9;
  ba.decay = 0;
  bb.decay = 1;
  // The target gets values of its own that match neither the inputs' ends nor its untouched state
  // by accident of type: iterations and spread must keep them through the blend, while the decay
  // goes to 0.5.
  bout.iterations = 4;
  bout.blurSpread = 5;
  bout.Blend(ba, bb, 0.5f);
  EXPECT_EQ(bout.iterations, 4);
  EXPECT_EQ(bout.blurSpread, 5.0f);
  EXPECT_FLOAT_EQ(bout.decay, 0.5f);

  // The motion blur's spare value is not blended.
  FSFXMotionBlur ma, mb, mout;
  ma.v[kMbSpare] = 1;
  mb.v[kMbSpare] = 3;
  ma.v[kMbBlurAmount] = 0;
  mb.v[kMbBlurAmount] = 1;
  mout.Blend(ma, mb, 0.5f);
  // The inputs hold 1 and 3, so a blend would give 2; the target's default of 0 remains.
  EXPECT_EQ(mout.v[kMbSpare], 0.0f);
  EXPECT_FLOAT_EQ(mout.v[kMbBlurAmount], 0.5f);

  // Effects of another type give nothing.
  FSFXGamma ga, gout;
  ga.v[0] = 3;
  // The first input is a brightness effect, so nothing is blended, not even the matching second
  // input at t = 1. The target keeps its default gamma of 1, not 3.
  gout.Blend(a, ga, 1.0f);
  EXPECT_EQ(gout.v[0], 1.0f);
}

TEST(FsfxEffectTest, CloneCopiesSettingsAndOwnsItsOwnNames) {
  FSFXTextureBlend t;
  t.flags = 0x3;
  String_Assign(&t.textureName, "textures\\frame");
  t.blendMode = 4;
  t.clamp = true;
  std::unique_ptr<FSFXEffect> c(t.Clone());
  auto* copy = FSFXEffect_As<FSFXTextureBlend>(c.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->flags, 0x3u);
  EXPECT_EQ(copy->blendMode, 4);
  EXPECT_TRUE(copy->clamp);
  ASSERT_NE(copy->GetTextureName(), nullptr);
  // The copy has a string of its own, not a shared pointer, so either effect can be destroyed
  // first without taking the other's name away.
  EXPECT_NE(copy->GetTextureName(), t.GetTextureName());
  EXPECT_STREQ(copy->GetTextureName(), "textures\\frame");

  FSFXCustomFilter f;
  f.filters[4] = true;
  f.saturation = 2.0f;
  std::unique_ptr<FSFXEffect> fc(f.Clone());
  // The switches of the filters are copied as a whole, so the copy finds the same active index as
  // its source.
  EXPECT_EQ(FSFXEffect_As<FSFXCustomFilter>(fc.get())->ActiveFilter(), 4);
  EXPECT_EQ(FSFXEffect_As<FSFXCustomFilter>(fc.get())->saturation, 2.0f);
}

// The game's texture reference: each record is followed by a gamma record,
// which must load, so every case also shows where the stream was left.
TEST(FsfxEffectTest, GameTextureReadsWithinItsRecordAndFindsItsSlot) {
  bool wasNew = false;
  const int32_t slot = TextureStreaming_AddTexture("textures\\lamp.dds", TextureStreaming_CurrentGroup(), &wasNew);
  ASSERT_GE(slot, 0);
  TextureStreaming_RebuildIndex();
  // Hashed without an extension, the form in which the registered "lamp.dds" is found.
  const uint32_t lamp = NameHash_ComputeNoExtension("textures\\lamp");
  // Builds a type 1000 record from plain 32-bit words, for payloads that a regular record would
  // not have. The size stated is that of the words unless a test passes another.
  auto raw = [](uint32_t version, std::initializer_list<uint32_t> words, int64_t storedSize = -1) {
    ChunkBuilder b;
    for (uint32_t w : words) b.U32(w);
    FsfxEffectRecord r = FsfxEffectRecord_Payload(1000, version, b);
    r.storedSize = storedSize;
    return r;
  };
  // A slot of -2 means the record's version was not read, and -1 that no registered texture was
  // found. The hash and the extra value are kept even when the lookup finds nothing. In the last
  // case 4 bytes are too few for hash and extra, and the effect still loads with both at 0, where
  // a brightness record that is too short is refused.
  struct Case {
    const char* what;
    FsfxEffectRecord record;
    int32_t slot;
    uint32_t hash, extra;
  } cases[] = {
      {"hash 0", FsfxEffectRecord_GameTexture(0, 4, "textures\\lamp"), -1, 0, 4},
      {"registered", FsfxEffectRecord_GameTexture(lamp, 9, "anything"), slot, lamp, 9},
      {"unregistered", FsfxEffectRecord_GameTexture(NameHash_Compute("textures\\none"), 1, ""), -1,
       NameHash_Compute("textures\\none"), 1},
      {"version 2 skipped", raw(2, {lamp, 7, 0}), -2, 0, 0},
      {"version 0 skipped", raw(0, {lamp}), -2, 0, 0},
      // "abcd" with no terminator inside the 12 bytes the record states.
      {"name past its record", raw(1, {lamp, 2, 0x64636261u}), slot, lamp, 2},
      {"payload longer than its fields", raw(1, {lamp, 3, 0x00006261u, 0xFFFFFFFFu, 0xEEEEEEEEu}), slot, lamp, 3},
      {"payload without a name", raw(1, {lamp, 5}), slot, lamp, 5},
      {"payload shorter than its fields", raw(1, {lamp}), -1, 0, 0},
  };
  for (const Case& c : cases) {
    RecordStream s({c.record, FsfxEffectRecord_Floats(7, 1, {2.5f})});
    auto e = s.Next(1000);
    ASSERT_NE(e, nullptr) << c.what;
    const auto* t = FSFXEffect_As<FSFXGameTexture>(e.get());
    ASSERT_NE(t, nullptr) << c.what;
    EXPECT_EQ(t->GetTextureSlot(), c.slot) << c.what;
    EXPECT_EQ(t->textureHash, c.hash) << c.what;
    EXPECT_EQ(t->extra, c.extra) << c.what;
    // The name is empty in every case, including those whose record stores one, so the hash is
    // what identifies the texture.
    EXPECT_STREQ(t->GetTextureName(), "") << c.what;
    EXPECT_TRUE(t->HasTexture());
    auto next = s.Next(7);
    ASSERT_NE(next, nullptr) << c.what;
    EXPECT_EQ(FSFXEffect_As<FSFXGamma>(next.get())->v[0], 2.5f) << c.what;
  }
  // A record whose stated size runs past the body fails the stream.
  RecordStream past({raw(1, {lamp, 0}, 4000)});
  // The words themselves are present, but a stated 4000 bytes reach beyond the body, so the result
  // is null and not an effect with defaults.
  EXPECT_EQ(past.Next(1000), nullptr);
  EXPECT_EQ(past.Stream()->state, kChunkFailed);
  // A read starts over: a version-2 record after a version-1 one leaves -2.
  FSFXGameTexture reread;
  RecordStream twice({FsfxEffectRecord_GameTexture(lamp, 8, "x"), raw(2, {})});
  // The same object takes both records in turn, unlike Next, which makes a new effect each time.
  // Values left from the first load would therefore show in the second.
  ASSERT_TRUE(reread.Load(twice.Stream()));
  EXPECT_EQ(reread.GetTextureSlot(), slot);
  ASSERT_TRUE(reread.Load(twice.Stream()));
  EXPECT_EQ(reread.GetTextureSlot(), -2);
  EXPECT_EQ(reread.extra, 0u);
  TextureStreaming_Shutdown();
}

TEST(FsfxEffectTest, GameSwitchesKeepBitZeroAndBothGameKindsCloneWhole) {
  // Bit 0 decides, not whether the word is zero: 2 and 0xFFFFFFFE are off, while 3 and 0x80000001
  // are on.
  struct Case {
    uint32_t a, b;
    bool on1, on2;
  } cases[] = {{3, 2, true, false}, {0, 1, false, true}, {0xFFFFFFFEu, 0x80000001u, false, true}};
  for (const Case& c : cases) {
    auto e = LoadOne(FsfxEffectRecord_GameSwitch(c.a, c.b));
    const auto* w = FSFXEffect_As<FSFXGameSwitch>(e.get());
    ASSERT_NE(w, nullptr) << c.a;
    EXPECT_EQ(w->switch1, c.on1) << c.a;
    EXPECT_EQ(w->switch2, c.on2) << c.b;
    EXPECT_EQ(w->GetTextureName(), nullptr);
    EXPECT_TRUE(w->IsFullscreenEffect());
  }
  FSFXGameSwitch sw;
  sw.flags = 5;
  // The first switch stays off, so a clone that mixed up the two would be noticed.
  sw.switch2 = true;
  std::unique_ptr<FSFXEffect> swCopy(sw.Clone());
  const auto* sc = FSFXEffect_As<FSFXGameSwitch>(swCopy.get());
  ASSERT_NE(sc, nullptr);
  EXPECT_EQ(sc->flags, 5u);
  EXPECT_FALSE(sc->switch1);
  EXPECT_TRUE(sc->switch2);

  FSFXGameTexture tex;
  tex.flags = 3;
  tex.textureHash = 0x1234;
  // No texture is registered for this slot or hash; the clone must copy the number as it is and
  // not look it up again, which would lose the 17.
  tex.textureSlot = 17;
  tex.extra = 6;
  std::unique_ptr<FSFXEffect> texCopy(tex.Clone());
  const auto* tc = FSFXEffect_As<FSFXGameTexture>(texCopy.get());
  ASSERT_NE(tc, nullptr);
  EXPECT_EQ(tc->flags, 3u);
  EXPECT_EQ(tc->textureHash, 0x1234u);
  EXPECT_EQ(tc->GetTextureSlot(), 17);
  EXPECT_EQ(tc->extra, 6u);
  EXPECT_STREQ(tc->GetTextureName(), "");
}

}  // namespace
