// Sound data chunks (reverb and DSP presets, samples, definitions, the
// mixer, placed emitters) and the dialogue and music chunks.
#include <gtest/gtest.h>

#include <functional>

#include "resources/sound/dialogue_music_chunks.h"
#include "resources/sound/sound_chunks.h"
#include "resources/tests/level_data_doubles.h"
#include "tools/chunk_builder.h"
#include "tools/effect_chunk_writer.h"
#include "tools/sound_chunk_writer.h"
#include "resources/effects/fx_templates.h"

#include <algorithm>
#include "resources/services/audio_answers.h"

namespace {

using level_data_test::LevelDataTest;
using level_data_test::LogHas;
using level_data_test::File;
using level_data_test::Bits;

// Builds small files in memory with the chunk writers, loads them and compares the records that
// land in the test doubles (audio, dialogue, music, volumes) with the expected values. Dispatch
// runs a whole file and is expected to succeed even when a chunk in it is refused; Handle calls
// one loader, so its false result shows the refusal itself. The version loops write the same
// values at each version, so an expectation shows from which version a field is read and which
// default stands before it. A loaded name or id refuses a second chunk, so the loops clear the
// double or use a new name for each version.
class SoundChunkTest : public LevelDataTest {};

TEST_F(SoundChunkTest, ReverbPresetsSkipExistingOnesExactly) {
  // Registered before the load, so the chunk meets an existing name. The double fills a new preset
  // with 0xEEEEEEEE, which makes words the loader leaves alone visible.
  audio.CreateReverbPreset("hall");
  ReverbWriterPreset hall{"hall", {}}, room{"room", {}};
  // Eleven stored words, 10 to 20, for a record of twelve.
  for (uint32_t i = 0; i < 11; ++i) room.words[i] = 10 + i;
  ASSERT_TRUE(Dispatch(File([&](ChunkBuilder& b) { ReverbPresetWriter_Write(b, {hall, room}); })));
  const auto& w = audio.reverbs["room"];
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(w[i], 10 + i);
  EXPECT_EQ(w[8], 0xEEEEEEEEu);  // word 8 is not from the file
  // From here the record runs one ahead of the file: stored word 8, which is 18, lands in record
  // word 9, hence 9 + i.
  for (uint32_t i = 9; i < 12; ++i) EXPECT_EQ(w[i], 9 + i);
  EXPECT_EQ(audio.reverbs["hall"][0], 0xEEEEEEEEu);
  bool ok = false;
  // The count says 1000000 but a single preset follows, so the loader has to refuse the chunk; ok
  // still ends true.
  EXPECT_FALSE(Handle(File([&](ChunkBuilder& b) { ReverbPresetWriter_Write(b, {room}, 1000000); }),
                      &ReverbPresetChunk_Load, &ok));
  EXPECT_TRUE(ok);
}

TEST_F(SoundChunkTest, DspPresetsNeedTheAudioSystem) {
  ChunkBuilder b;
  b.FileHeader();
  // Two presets: "a" with two blocks, both of type 1, then "b" with one block of type 9.
  b.Begin("ADSP", 1).U32(2).String("a").U32(2).U32(1).U32(1).String("b").U32(1).U32(9).End().EndMarker();
  const std::vector<uint8_t> file = b.Take();
  EXPECT_FALSE(Handle(file, &DspPresetChunk_Load));  // the unknown block type of "b" stops it
  // A failure does not undo earlier work: one preset stays although the loader returned false.
  EXPECT_EQ(audio.dsp.size(), 1u);
  // The same file again without an audio system. The map is emptied first so that the preset left
  // from the first load cannot pass for a new one.
  AudioAnswers_Install(nullptr);
  audio.dsp.clear();
  EXPECT_FALSE(Handle(file, &DspPresetChunk_Load));
  EXPECT_TRUE(audio.dsp.empty());
}

TEST_F(SoundChunkTest, SampleVersions) {
  for (uint32_t v = 0; v <= 6; ++v) {
    SCOPED_TRACE(v);
    SoundSampleWriter s;
    s.version = v;
    // The samples are not cleared between passes, so each version needs its own name to get past
    // the check for loaded ones.
    s.name = "s" + std::to_string(v);
    s.wordA = 5;
    s.flag1 = true;
    s.skippedPairs = 2;
    s.wordB = 9;
    s.flag2 = true;
    ASSERT_TRUE(Dispatch(File([&](ChunkBuilder& b) { SoundSampleWriter_Write(b, s); })));
    const SoundSampleRecord* r = audio.samples[NameHash_Compute(s.name.c_str())].get();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->wordA, 5u);
    // Neither factor is set above; 0.9 and 0.7 are defaults from outside this test, so changing
    // those breaks these lines.
    EXPECT_FLOAT_EQ(r->pitchFactor, 0.9f);
    EXPECT_FLOAT_EQ(r->volumeFactor, 0.7f);
    EXPECT_TRUE(r->flag1);
    // Version 3 still gives 0 here, version 4 the stored 9; the second flag comes in with version
    // 6.
    EXPECT_EQ(r->wordB, v >= 4 ? 9u : 0u);
    EXPECT_EQ(r->flag2, v == 6);
  }
  // "s1" was loaded in the pass for version 1. The second chunk passes Dispatch but must leave the
  // 5 in place instead of storing 77.
  SoundSampleWriter again;
  again.name = "s1";
  again.wordA = 77;
  ASSERT_TRUE(Dispatch(File([&](ChunkBuilder& b) { SoundSampleWriter_Write(b, again); })));
  EXPECT_EQ(audio.samples[NameHash_Compute("s1")]->wordA, 5u);
}

TEST_F(SoundChunkTest, DefinitionFlagsAndModesBeforeVersionTwenty) {
  // The first three fields are written to the file, the rest are expected in the record.
  struct Case {
    uint32_t version, flags, mode;
    uint32_t lowFlags, modeWord, modeValue, secondModeValue;
    float rangeStart;
  } const cases[] = {
      {19, 0x0645, 0, 0x525, 0, 0, 0, 1.0f},   // bit 10 set by mode 0
      {19, 0x0645, 1, 0x125, 0, 0, 0, 1.0f},   // A false
      {19, 0x0645, 2, 0x525, 1, 0, 1, 9.5f},   // B true; range start pulled up; bit 10 of the defaults
      // Old bits 5 and 9 become the pan mode and the 2D option; bits 6 to 8
      // move down one, bits 10 and up come from the defaults (0x434).
      {19, 0x0260, 0, 0x420, 0, 1, 0, 1.0f},
      {19, 0x0260, 1, 0x020, 0, 1, 0, 1.0f},
      {19, 0x0260, 2, 0x420, 1, 0, 1, 9.5f},
      {19, 0x0260, 3, 0x420, 1, 0, 1, 9.5f},
      {19, 0x0260, 4, 0x420, 0, 1, 0, 1.0f},
      {11, 0x0000, 5, 0x400, 0, 0, 0, 1.0f},   // another pan type changes nothing
      {9, 0x0000, 5, 0x420, 0, 0, 0, 1.0f},    // up to version 10 bit 5 is set
      {19, 0x0020, 4, 0x400, 0, 1, 0, 1.0f},   // A true
      {22, 0x0645, 2, 0x645, 7, 8, 9, 1.0f},   // stored as is; modes from the stream
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "v" << c.version << " mode " << c.mode);
    audio.defs.clear();
    SoundDefWriter d;
    d.version = c.version;
    d.id = 5;
    d.flags = c.flags;
    d.mode = c.mode;
    // The same range for each row: in the version 19 rows modes 2 and 3 have to pull the start
    // from 1 up to 9.5, below the end of 10, and the others must leave it.
    d.rangeStart = 1.0f;
    d.rangeEnd = 10.0f;
    // Values no old row expects. They show up in the version 22 row alone, so the zeros and ones
    // of the older rows must have been derived from the flags and the mode.
    d.modeWords[0] = 7;
    d.modeWords[1] = 8;
    d.modeWords[2] = 9;
    ASSERT_TRUE(Dispatch(File([&](ChunkBuilder& b) { SoundDefWriter_Write(b, d); })));
    ASSERT_EQ(audio.defs.size(), 1u);
    // Versions 9 and 11 key the record by the hash of the name and not by id 5, so the single
    // record is taken whatever its key.
    const SoundDefRecord* r = audio.defs.begin()->second.get();
    // Only the low 11 bits are compared. Traced for 0x0645 (bits 0, 2, 6, 9, 10): bits 0 and 2
    // stay, 6 becomes 5, and 9 becomes 8 because bit 5 is clear, which gives 0x125; the default
    // bit 10 makes it 0x525, and mode 1 leaves that bit off. In 0x0260 bit 5 is set, so bit 9
    // leaves no bit 8 and only 0x020 remains of the file's flags.
    EXPECT_EQ(r->flags & 0x7FFu, c.lowFlags);
    EXPECT_EQ(r->modeWord, c.modeWord);
    EXPECT_EQ(r->modeValue, c.modeValue);
    EXPECT_EQ(r->secondModeValue, c.secondModeValue);
    EXPECT_FLOAT_EQ(r->rangeStart, c.rangeStart);
  }
}

TEST_F(SoundChunkTest, DefinitionVersionMatrix) {
  // The loader checks members against these lists, samples and definitions separately, so an id
  // can be known as one and unknown as the other.
  audio.knownSamples = {0x10};
  audio.knownDefs = {0x20};
  audio.categories = {NameHash_Compute("music")};
  for (uint32_t v = 8; v <= 22; ++v) {
    SCOPED_TRACE(v);
    audio.defs.clear();
    SoundDefWriter d;
    d.version = v;
    d.name = "def";
    d.id = 0x99;
    // Each word carries its own index, so a word read from the wrong place names itself in the
    // failure: 1014 in slot 15 means a shift by one.
    for (uint32_t i = 1; i <= 22; ++i) d.words[i] = 1000 + i;
    d.kind = 5;
    d.kindWords[5] = 55;
    // The old bit 8 is moved down to bit 7 on loading, so both values end up as the same flag.
    d.flags = v >= 20 ? 0x80 : 0x100;  // the distance curve bit in each layout
    // Pairs of id and type, 0 for a sample and 1 for a definition. 0x11 is no known sample and
    // 0x10 no known definition, so the first and third entries remain, in that order.
    d.members = {{0x10, 0}, {0x11, 0}, {0x20, 1}, {0x10, 1}};
    d.category = "music";
    d.w21 = 3;
    // Record word 22 is filled from this field and not from words[22], which is why 4 and not 1022
    // is expected below.
    d.w22 = 4;
    d.curve[0] = 0.5f;
    d.minRetrigger = 0.25f;
    d.stealPolicy = 2;
    ASSERT_TRUE(Dispatch(File([&](ChunkBuilder& b) { SoundDefWriter_Write(b, d); })));
    // Before version 15 the name's hash is the key and the 0x99 is not used; the voice group key
    // follows the same choice.
    const uint32_t id = v >= 15 ? 0x99u : NameHash_Compute("def");
    ASSERT_EQ(audio.defs.count(id), 1u);
    const SoundDefRecord* r = audio.defs[id].get();
    EXPECT_EQ(r->words[8], 1008u);
    EXPECT_EQ(r->words[13], 1013u);
    EXPECT_EQ(r->words[14], v >= 9 ? 1014u : 0u);
    EXPECT_EQ(r->words[15], v >= 10 ? 1015u : 0u);
    // Neither flag value above puts anything into bit 5, so where it is set the loader added it,
    // up to version 10.
    EXPECT_EQ((r->flags & 0x20u) != 0, v <= 10);
    EXPECT_EQ(r->words[17], v >= 12 ? 1017u : 0u);
    EXPECT_EQ(r->stealPolicy, v >= 13 ? 2u : 0u);
    EXPECT_EQ(r->words[20], v >= 16 ? 1020u : 0u);
    EXPECT_EQ(r->words[22], v >= 17 ? 4u : 0u);
    EXPECT_EQ(r->hasDistanceCurve, v >= 18);
    if (v >= 18) {
      EXPECT_FLOAT_EQ(r->distanceCurve.points[0].y, 0.5f);
    }
    EXPECT_FLOAT_EQ(r->minRetrigger, v == 22 ? 0.25f : 0.0f);
    ASSERT_EQ(r->memberCount, 2u);  // the unknown sample and definition are left out
    EXPECT_EQ(r->members[1].id, 0x20u);
    EXPECT_EQ(r->kindWords[5], 55u);
    EXPECT_EQ(r->categoryHash, NameHash_Compute("music"));
    EXPECT_EQ(r->voiceGroupKey, id);
  }
  // 7 and 23 lie just outside the accepted range of 8 to 22. Both chunks are passed over without
  // failing the file, and neither leaves a record.
  SoundDefWriter old;
  old.version = 7;
  SoundDefWriter next;
  next.version = 23;
  audio.defs.clear();
  ASSERT_TRUE(Dispatch(File([&](ChunkBuilder& b) {
    SoundDefWriter_Write(b, old);
    SoundDefWriter_Write(b, next);
  })));
  EXPECT_TRUE(audio.defs.empty());
}

TEST_F(SoundChunkTest, DuplicateDefinitionsAreRefused) {
  SoundDefWriter d;
  d.id = 3;
  d.words[1] = 1;
  SoundDefWriter e = d;
  e.words[1] = 2;
  e.storedMemberCount = 0x7FFFFFFF;  // never reached: the id is loaded
  // The second chunk has an impossible member count, yet the file loads: the id is checked before
  // the count is used.
  ASSERT_TRUE(Dispatch(File([&](ChunkBuilder& b) {
    SoundDefWriter_Write(b, d);
    SoundDefWriter_Write(b, e);
  })));
  EXPECT_EQ(audio.defs[3]->words[1], 1u);
  // A new id gets past that check and reaches the count, which now refuses the chunk. Nothing may
  // be left under id 4.
  SoundDefWriter hostile;
  hostile.id = 4;
  hostile.storedMemberCount = 0x7FFFFFFF;
  bool ok = false;
  EXPECT_FALSE(Handle(File([&](ChunkBuilder& b) { SoundDefWriter_Write(b, hostile); }), &SoundDefChunk_Load, &ok));
  EXPECT_TRUE(ok);
  EXPECT_EQ(audio.defs.count(4), 0u);
}

TEST_F(SoundChunkTest, MixerCategoriesAcrossVersions) {
  for (uint32_t v = 0; v <= 14; ++v) {
    SCOPED_TRACE(v);
    // A mixer that holds categories refuses the next chunk, so each version needs a fresh one. The
    // record is rebuilt in place: the old one is destroyed first, then a new one is constructed at
    // the same address.
    audio.mixer.~SoundMixerRecord();
    new (&audio.mixer) SoundMixerRecord();
    SoundMixerWriter m;
    m.version = v;
    m.word = 42;
    // The last two numbers are the reverb send and the environment send, which the file carries as
    // floats from version 13.
    SoundMixerWriterCategory master{"Code_Master", "", {1, 2, 3}, {1, 0, 1, 1, 0, 1, 0}, 0.5f, 3.0f};
    SoundMixerWriterCategory music{"music", "Code_Master", {}, {0, 0, 0, 0, 1, 0, 1}, 0.5f, 3.0f};
    m.categories = {master, music};
    SoundMixerWriterSnapshot quiet;
    quiet.name = "quiet";
    quiet.word = 6;
    quiet.entries = 2;
    m.snapshots = {quiet};
    m.globals[0] = 7;
    m.globals[3] = 8;
    ASSERT_TRUE(Dispatch(File([&](ChunkBuilder& b) { SoundMixerWriter_Write(b, m); })));
    const SoundMixerRecord& r = audio.mixer;
    EXPECT_EQ(r.word, 42u);
    ASSERT_EQ(r.categoryCount, 2u);
    EXPECT_TRUE(r.categories[0].codeControlled);
    EXPECT_FALSE(r.categories[1].codeControlled);
    // The file names the parent by string; the record holds its index, 0 for Code_Master.
    EXPECT_EQ(r.categories[1].parent, 0);
    const SoundCategorySettings& s = r.categories[0].settings;
    EXPECT_EQ(s.words[2], 3u);
    EXPECT_FLOAT_EQ(s.value1, 1.0f);
    EXPECT_FLOAT_EQ(s.value2, 0.5f);
    EXPECT_EQ(s.flags[3], v >= 1);
    EXPECT_FLOAT_EQ(s.reverbSend, v >= 13 ? 0.5f : 1.0f);
    EXPECT_EQ(s.flags[4], v < 3);  // default true; stored 0 from version 3
    // The environment send: a float, a byte read as 1.0 or 0.0 in versions
    // 7 to 12, 1.0 before.
    EXPECT_FLOAT_EQ(s.environmentSend, v >= 13 ? 3.0f : 1.0f);
    ASSERT_EQ(r.snapshotCount, 1u);
    EXPECT_EQ(r.snapshots[0].entryCount, 2u);
    // The 4 is not set in this test but is what the writer puts in by default; the same goes for
    // the 0.25 of value6 and the 4.0 of master[3].
    EXPECT_EQ(r.snapshots[0].environmentChain, v >= 6 ? 4u : 0u);
    EXPECT_TRUE(r.snapshots[0].ducking);
    EXPECT_FLOAT_EQ(r.snapshots[0].entries[1].value6, v >= 13 ? 0.25f : 1.0f);
    EXPECT_EQ(r.globalWords[0], v >= 12 ? 7u : 0u);
    // The globals came in two steps: version 12 and 13 give 7 and 0, version 14 gives 7 and 8.
    EXPECT_EQ(r.globalWords[3], v == 14 ? 8u : 0u);
    // From version 9 the master effect settings wait in the record for the
    // audio.
    EXPECT_EQ(r.masterRead, v >= 9);
    EXPECT_FLOAT_EQ(r.master[3], v >= 9 ? 4.0f : 0.0f);
    EXPECT_EQ(audio.mixBase, 0x5C13D641u);
  }
  // Once the mixer holds categories a second chunk is refused.
  SoundMixerWriter again;
  again.word = 99;
  ASSERT_TRUE(Dispatch(File([&](ChunkBuilder& b) { SoundMixerWriter_Write(b, again); })));
  EXPECT_EQ(audio.mixer.word, 42u);
}

TEST_F(SoundChunkTest, DefinitionCurves) {
  // Version 21 and later: a sound curve; past 16 points the rest is read
  // and dropped, and the fields after it still line up.
  SoundDefWriter d;
  d.version = 21;
  d.id = 6;
  d.flags = 0x80;
  // Points (0, 0), (1, 0.5) up to (17, 8.5). The last one kept is index 15 with y = 7.5.
  for (int i = 0; i < 18; ++i) d.curvePoints.push_back({float(i), float(i) * 0.5f});
  d.modeWords[0] = 7;
  ASSERT_TRUE(Dispatch(File([&](ChunkBuilder& b) { SoundDefWriter_Write(b, d); })));
  ASSERT_EQ(audio.defs.count(6), 1u);
  const SoundDefRecord* r = audio.defs[6].get();
  ASSERT_EQ(r->distanceCurve.count, 16u);
  EXPECT_FLOAT_EQ(r->distanceCurve.points[15].y, 7.5f);
  EXPECT_EQ(r->modeWord, 7u);
  // Before: the engine curve sampled over its own domain, x scaled by the
  // maximum distance (10): a ramp from 1 to 0.
  SoundDefWriter old;
  old.version = 18;
  old.id = 7;
  old.flags = 0x100;
  old.rangeEnd = 10.0f;
  old.curveKeys = {1.0f, 0.0f, 0.0f, 1.0f};
  ASSERT_TRUE(Dispatch(File([&](ChunkBuilder& b) { SoundDefWriter_Write(b, old); })));
  ASSERT_EQ(audio.defs.count(old.id), 1u);
  const SoundCurve& c = audio.defs[old.id]->distanceCurve;
  ASSERT_EQ(c.count, 8u);
  EXPECT_FLOAT_EQ(c.points[7].x, 10.0f);
  // Eight samples divide the domain into seven steps. Sample 3 lies at 3/7, so x = 10 * 3/7 = 30/7
  // and the ramp has fallen to 1 - 3/7 = 4/7.
  EXPECT_NEAR(c.points[3].x, 30.0f / 7.0f, 1e-5f);
  EXPECT_NEAR(c.points[3].y, 4.0f / 7.0f, 1e-5f);
  EXPECT_NEAR(c.points[7].y, 0.0f, 1e-6f);
}

TEST_F(SoundChunkTest, MixerSnapshotFieldsAndOldSends) {
  SoundMixerWriter m;
  m.version = 7;
  SoundMixerWriterCategory c;
  c.name = "music";
  // Zero is the telling value here: a stored byte of 1 would read as 1.0, the same as the default,
  // so only 0 proves that the byte was read. The entry below uses it for the same reason.
  c.environmentSend = 0.0f;  // a byte in version 7
  m.categories = {c};
  SoundMixerWriterSnapshot s;
  s.name = "combat";
  s.priority = 2;
  s.fadeIn = 0.25f;
  s.duration = 3.0f;
  SoundMixerWriterEntry e;
  e.category = "music";
  e.volume = 0.5f;
  e.environmentSend = 0.0f;
  s.list = {e};
  m.snapshots = {s};
  ASSERT_TRUE(Dispatch(File([&](ChunkBuilder& b) { SoundMixerWriter_Write(b, m); })));
  const SoundMixerRecord& r = audio.mixer;
  ASSERT_EQ(r.categoryCount, 1u);
  EXPECT_FLOAT_EQ(r.categories[0].settings.environmentSend, 0.0f);
  ASSERT_EQ(r.snapshotCount, 1u);
  const SoundMixSnapshot& snap = r.snapshots[0];
  EXPECT_EQ(snap.priority, 2u);  // a byte, not a flag
  EXPECT_FLOAT_EQ(snap.fadeIn, 0.25f);
  EXPECT_FLOAT_EQ(snap.duration, 3.0f);
  EXPECT_TRUE(snap.ducking);  // the default before version 11
  ASSERT_EQ(snap.entryCount, 1u);
  // The entry refers to its category by the hash of the name, unlike a category's parent, which is
  // an index.
  EXPECT_EQ(snap.entries[0].categoryWord, NameHash_Compute("music"));
  EXPECT_FLOAT_EQ(snap.entries[0].value6, 0.0f);
}

TEST_F(SoundChunkTest, EmittersOfEveryVersion) {
  audio.knownDefs = {0x20};
  for (uint32_t v = 0; v <= 7; ++v) {
    SCOPED_TRACE(v);
    audio.phonons.clear();
    // Only guid 5 is accepted as placed. The stray emitter has guid 6 and must be dropped, while
    // two emitters with guid 5 both get a record.
    audio.placed = {5};
    PhononWriter placed, stray;
    placed.guid = 5;
    placed.soundId = 0x20;
    placed.flags = 0x1 | 0x2 | 0x4 | 0x10 | 0x100;
    placed.position[0] = 1.5f;
    placed.orientation[0] = 0.25f;
    placed.minDistance = 0.75f;
    placed.innerExtents[2] = 2.5f;
    placed.triggerRadius = 27.0f;
    placed.triggerBox[5] = 33.0f;
    placed.keepRange = 9.0f;
    placed.zoneFalloff = 24.0f;
    placed.repeatInterval = 25.0f;
    stray.guid = 6;
    // Written behind the stray one, so it reads correctly only if the loader consumes a dropped
    // emitter to its end. With flag 0x4 alone its radius is the maximum distance, 7.
    PhononWriter after = placed;
    after.flags = 0x4;
    after.maxDistance = 7.0f;
    // The v & 1 argument alternates between 0 and 1 with the version; no expectation below depends
    // on it.
    ASSERT_TRUE(Dispatch(File([&](ChunkBuilder& b) { PhononWriter_Write(b, v, v & 1, {placed, stray, after}); })));
    ASSERT_EQ(audio.phonons.size(), 2u);
    const PhononRecord& p = *audio.phonons[0];
    EXPECT_TRUE(p.hasSound);
    EXPECT_EQ(p.flags, placed.flags);
    EXPECT_EQ(p.position[0], 1.5f);
    EXPECT_EQ(p.orientation[0], 0.25f);
    EXPECT_EQ(p.minDistance, 0.75f);
    EXPECT_EQ(p.maxDistance, 2.0f);
    EXPECT_EQ(p.innerExtents[2], 2.5f);
    EXPECT_EQ(p.outerExtents[1], 4.0f);
    EXPECT_EQ(p.triggerRadius, 27.0f);
    EXPECT_EQ(p.triggerBox[5], 33.0f);
    // Three fields added one after another: version 5 gives 9, 0 and 0, version 6 gives 9, 24 and
    // 0, version 7 all three.
    EXPECT_EQ(p.keepRange, v >= 4 ? 9.0f : 0.0f);
    EXPECT_EQ(p.zoneFalloff, v >= 6 ? 24.0f : 0.0f);
    EXPECT_EQ(p.repeatInterval, v == 7 ? 25.0f : 0.0f);
    EXPECT_TRUE(p.loaded);
    EXPECT_TRUE(p.active);
    // The flags of the first emitter make the radius come from its outer extents, sqrt(9 + 16) =
    // 5, and not from the maximum distance of 2.
    EXPECT_FLOAT_EQ(p.radius, 5.0f);  // the length of (3, 4, 0)
    EXPECT_NE(p.volume, nullptr);
    EXPECT_FLOAT_EQ(audio.phonons[1]->radius, 7.0f);
    // Only the placed emitters keep a volume; the stray one's was dropped.
    EXPECT_EQ(volumes.live, 2);
    // The volumes are given back by hand so that the live count is 0 again before the next pass
    // expects 2.
    for (auto& placedRecord : audio.phonons) PhononTemp_Destruct(placedRecord.get());
    EXPECT_EQ(volumes.live, 0);
  }
}

TEST_F(SoundChunkTest, EmitterCountsAndVolumesAreChecked) {
  bool ok = false;
  PhononWriter e;
  // One emitter is written under a count of 50000000, which has to be caught against the chunk
  // size.
  EXPECT_FALSE(Handle(File([&](ChunkBuilder& b) { PhononWriter_Write(b, 4, 0, {e}, 50000000); }), &PhononChunk_Load,
                      &ok));
  EXPECT_TRUE(ok);
  EXPECT_TRUE(LogHas("emitter count larger than the chunk"));
  // With a correct count the chunk still fails when no volume service is there, since a placed
  // emitter needs a volume.
  VolumeService_Install(nullptr);
  EXPECT_FALSE(Handle(File([&](ChunkBuilder& b) { PhononWriter_Write(b, 4, 0, {e}); }), &PhononChunk_Load, &ok));
  EXPECT_TRUE(ok);
}

// ---- dialogue ----------------------------------------------------------------------

TEST_F(SoundChunkTest, DialogueEventSoundIdByVersion) {
  // Loaded before the events: up to version 5 an event has no sound id of its own and takes the
  // 0x77 of its first line, so that line must already be in the table.
  DialogueLineWriter line;
  line.name = "hello";
  line.soundId = 0x77;
  ASSERT_TRUE(Dispatch(File([&](ChunkBuilder& b) { DialogueLineWriter_Write(b, line); })));
  for (uint32_t v = 0; v <= 9; ++v) {
    SCOPED_TRACE(v);
    DialogueEventWriter e;
    e.version = v;
    e.name = "event" + std::to_string(v);
    e.kind = 3;
    e.scripts = 2;
    // Line id 5 is not loaded. It is kept all the same, so the line count stays 2; only the first
    // line matters for the sound.
    e.lines = {NameHash_Compute("hello"), 5};
    e.soundId = 0x88;
    e.word4 = 4;
    ASSERT_TRUE(Dispatch(File([&](ChunkBuilder& b) { DialogueEventWriter_Write(b, e); })));
    const DialogueEventRecord* r = dialogue.events[NameHash_Compute(e.name.c_str())].get();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->soundId, v >= 6 ? 0x88u : 0x77u);
    ASSERT_EQ(r->lineCount, 2u);
    EXPECT_EQ(r->lines[1].lineId, 5u);
    EXPECT_FLOAT_EQ(r->lines[0].value, 0.5f);
    EXPECT_TRUE(r->shuffled);
    EXPECT_EQ(r->sequence.n, 2);
    EXPECT_EQ(r->word4, v == 9 ? 4u : 0u);
  }
  // Without a loaded first line the default sound stays.
  DialogueEventWriter e;
  e.version = 5;
  // 1234 is no loaded line, so version 5 finds no sound to take over. The name is left at the
  // writer's default, "event".
  e.lines = {1234};
  ASSERT_TRUE(Dispatch(File([&](ChunkBuilder& b) { DialogueEventWriter_Write(b, e); })));
  EXPECT_EQ(dialogue.events[NameHash_Compute("event")]->soundId, 0x5C13D641u);
  // Old scripts need the entity framework's reader.
  DialogueService_Install(nullptr);
  // A new name, so that the refusal comes from the script and not from the "event" already loaded.
  e.name = "other";
  e.scripts = 1;
  bool ok = false;
  EXPECT_FALSE(Handle(File([&](ChunkBuilder& b) { DialogueEventWriter_Write(b, e); }), &DialogueEventChunk_Load, &ok));
  EXPECT_TRUE(ok);
}

TEST_F(SoundChunkTest, DialogueLinesTerminateTheirSubtitles) {
  DialogueLineWriter l;
  l.name = "line";
  l.waveId = 0;
  l.soundId = 9;
  l.subtitle = u"abc";
  l.word5 = 5;
  l.flag = true;
  ASSERT_TRUE(Dispatch(File([&](ChunkBuilder& b) { DialogueLineWriter_Write(b, l); })));
  const DialogueLineRecord* r = dialogue.lines[NameHash_Compute("line")].get();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->waveId, 0u);  // the stored word replaces the path's hash
  EXPECT_EQ(r->soundId, 9u);
  EXPECT_EQ(r->word5, 5u);
  EXPECT_TRUE(r->flag);
  ASSERT_EQ(r->subtitleLength, 3u);
  // The string is built from the bare pointer and runs to the first zero, so this holds only if
  // the loader put a terminator behind the three characters.
  EXPECT_EQ(std::u16string(r->subtitle), u"abc");
  // A second chunk of the name is refused; a length past the chunk too.
  l.soundId = 10;
  ASSERT_TRUE(Dispatch(File([&](ChunkBuilder& b) { DialogueLineWriter_Write(b, l); })));
  EXPECT_EQ(dialogue.lines[NameHash_Compute("line")]->soundId, 9u);
  DialogueLineWriter hostile;
  // The unused name lets the chunk get past the duplicate check and reach the length.
  hostile.name = "other";
  hostile.storedLength = 0x40000000;
  bool ok = false;
  EXPECT_FALSE(Handle(File([&](ChunkBuilder& b) { DialogueLineWriter_Write(b, hostile); }), &DialogueLineChunk_Load,
                      &ok));
  EXPECT_TRUE(ok);
}

TEST_F(SoundChunkTest, DialogueSettingsOldAndNew) {
  for (uint32_t v = 0; v <= 2; ++v) {
    DialogueSettingsWriter s;
    s.version = v;
    s.name = "set" + std::to_string(v);
    for (uint32_t i = 1; i <= 10; ++i) s.words[i] = i;
    ASSERT_TRUE(Dispatch(File([&](ChunkBuilder& b) { DialogueSettingsWriter_Write(b, s); })));
    const DialogueSettingsRecord* r = dialogue.settings[NameHash_Compute(s.name.c_str())].get();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->secondNameHash, NameHash_Compute("other"));
    EXPECT_EQ(r->words[7], 7u);
    EXPECT_EQ(r->words[10], v == 2 ? 10u : 0u);
  }
  // The settings words hold raw bits; word 3 of a fresh record is a float with the value 30.
  EXPECT_FLOAT_EQ(Bits(DialogueSettingsRecord().words[3]), 30.0f);
  for (uint32_t v = 0; v <= 9; ++v) {
    SCOPED_TRACE(v);
    DialogueSettingsWriter s;
    s.version = v;
    // Both chunk kinds fill the same settings table, so the prefix differs from the "set" names
    // used above.
    s.name = "old" + std::to_string(v);
    for (uint32_t i = 1; i <= 7; ++i) s.words[i] = 10 + i;
    // Bits 0 and 2 make 0x5, and with the default 0x38 that is 0x3D. Version 0 takes over bit 0
    // alone, 0x39; version 7 replaces the whole word by the stored 15.
    s.bits[0] = s.bits[2] = 1;
    s.first = s.secondFlag = true;
    ASSERT_TRUE(Dispatch(File([&](ChunkBuilder& b) { DialogueSettingsLegacyWriter_Write(b, s); })));
    const uint32_t hash = NameHash_Compute(s.name.c_str());
    ASSERT_EQ(dialogue.flags.count(hash), 1u);
    EXPECT_EQ(dialogue.flags[hash]->first, v >= 2);
    EXPECT_EQ(dialogue.flags[hash]->second, v == 9);
    // From version 8 the old chunk yields just the two flags; creating a settings record as well
    // would be wrong.
    if (v >= 8) {
      EXPECT_EQ(dialogue.settings.count(hash), 0u);
      continue;
    }
    const DialogueSettingsRecord* r = dialogue.settings[hash].get();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->words[4], 14u);
    // Versions 0 to 6 store flag bits 0-2; the others keep the default 0x38.
    EXPECT_EQ(r->words[5], v == 7 ? 15u : (v >= 1 ? 0x3Du : 0x39u));
    EXPECT_EQ(r->words[6], v >= 3 ? 16u : 0u);
    EXPECT_EQ(r->words[7], v >= 5 ? 17u : 0u);
  }
}

// ---- music -----------------------------------------------------------------------------

TEST_F(SoundChunkTest, MusicStateModesByVersion) {
  struct Case {
    uint32_t version;
    uint32_t stored[4];
    uint32_t modes[4];  // modes 1..4
  } const cases[] = {
      {1, {}, {2, 2, 2, 2}},
      {4, {}, {2, 2, 0, 0}},
      {5, {}, {0, 0, 0, 0}},
      {6, {1, 3, 2, 0}, {2, 0, 1, 0}},
      {11, {2, 2, 1, 1}, {1, 1, 2, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    music.states.clear();
    MusicWriter m;
    MusicStateWriter s;
    s.version = c.version;
    // One more layer and volume than a state holds, so the loader must read past the fourth and
    // still find the fields that follow.
    s.layers = {"a", "b", "c", "d"};
    s.volumes = {0.1f, 0.2f, 0.3f, 0.4f};
    s.words[6] = 6;
    s.nameHashWord = 0x1234;
    // Copies as many bytes as the writer's array has, so the table's array must be at least that
    // large.
    std::memcpy(s.modes, c.stored, sizeof s.modes);
    m.states = {s};
    ASSERT_TRUE(Dispatch(File([&](ChunkBuilder& b) { MusicWriter_Write(b, "DYMU", m); })));
    ASSERT_EQ(music.states.size(), 1u);
    const MusicStateRecord& r = *music.states[0];
    // Record mode 0 is not covered, hence i + 1. Before version 6 the modes depend on the version
    // alone. From 6 on a stored 1 becomes 2, 2 becomes 1, and 3 and 0 become 0: {1, 3, 2, 0} gives
    // {2, 0, 1, 0}.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(r.modes[i + 1], c.modes[i]) << "mode " << i + 1;
    EXPECT_EQ(r.layerCount, 3u);  // the fourth layer is cut
    EXPECT_STREQ(r.layers[2], "c");
    EXPECT_EQ(r.words[6], c.version >= 9 ? 6u : 0u);
    EXPECT_EQ(r.flag, c.version < 7);
    EXPECT_EQ(r.nameHashWord, c.version >= 10 ? 0x1234u : 0xB39A6962u);
    EXPECT_FLOAT_EQ(r.layerVolumes[2], c.version >= 11 ? 0.3f : 1.0f);
  }
}

TEST_F(SoundChunkTest, MusicNamesCuesAndGraphs) {
  MusicWriter m;
  m.version = 1;
  m.names = {"one", "two", "three", "four"};
  m.cues = 2;
  ASSERT_TRUE(Dispatch(File([&](ChunkBuilder& b) { MusicWriter_Write(b, "DYMU", m); })));
  EXPECT_EQ(music.names[2], "three");
  EXPECT_EQ(music.cues, 2);
  m.version = 2;
  // Each pair is an id and w. Id 7 comes twice, so three entries must end as two in the table,
  // with the first graph of id 7 kept.
  m.graphs = {{7, 0}, {8, 1}, {7, 0}};
  ASSERT_TRUE(Dispatch(File([&](ChunkBuilder& b) { MusicWriter_Write(b, "DYMC", m); })));
  ASSERT_NE(MusicGraphTable_Find(7), nullptr);
  EXPECT_EQ(*static_cast<int*>(MusicGraphTable_Find(7)), 1);
  ASSERT_NE(MusicGraphTable_Find(8), nullptr);
  EXPECT_EQ(*static_cast<int*>(MusicGraphTable_Find(8)), 0);  // w = 1: inserted empty
  EXPECT_EQ(MusicGraphs_Table()->count, 2u);
  EXPECT_EQ(music.graphsDestroyed, 1);  // the duplicate id
  // Cues and graphs are the music system's: without it the chunk is refused.
  MusicService_Install(nullptr);
  bool ok = false;
  EXPECT_FALSE(Handle(File([&](ChunkBuilder& b) { MusicWriter_Write(b, "DYMC", m); }), &MusicGraphChunk_Load, &ok));
  EXPECT_TRUE(ok);
  // Puts the double back, since this test took it out of the service itself.
  MusicService_Install(&music);
}

}  // namespace

namespace {

TEST_F(SoundChunkTest, RefusedMixerChunksChangeNothing) {
  ChunkBuilder b;
  b.FileHeader();
  // Two categories, then a snapshot count past the chunk.
  b.Begin("SDMX", 0).U32(5).U32(1).String("music").String("").U32(1).U32(2).U32(3).U8(0).U8(0).U8(0);
  // A count with no snapshots behind it.
  b.U32(0x10000000).End().EndMarker();
  EXPECT_TRUE(Dispatch(b.Take()));
  // The word 5 and the category "music" were read before the count failed. Neither may show up, so
  // the loader must not touch the mixer until the whole chunk has been accepted.
  EXPECT_EQ(audio.mixer.categoryCount, 0u);
  EXPECT_EQ(audio.mixer.word, 0u);
  EXPECT_TRUE(level_data_test::LogHas("snapshot count larger than the chunk"));
}

TEST_F(SoundChunkTest, HostileFrameListsRefuseTheTemplate) {
  ChunkBuilder b;
  b.FileHeader();
  ParticleDefWriter p;
  p.frames.frames = {{1, 2, 3, 4, 5}};
  // One frame is written under a count of 0x00FFFFFF. The template must not be registered half
  // read, so the lookup by its hash finds nothing.
  p.frames.storedFrameCount = 0x00FFFFFF;
  ParticleDefWriter_Write(b, p);
  b.EndMarker();
  EXPECT_TRUE(Dispatch(b.Take()));
  EXPECT_EQ(ParticleDef_Find(p.hash), nullptr);
  EXPECT_TRUE(level_data_test::LogHas("frame count larger than the chunk"));
}

}  // namespace
