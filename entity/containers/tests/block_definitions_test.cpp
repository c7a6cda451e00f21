/*
 * Feeds hand-built byte forms of the container block definitions to their loaders and checks the
 * fields, the bytes consumed and the bytes written back. NewestForms holds one form for each type
 * from 1 to 19; the round-trip and truncation tests run over that list, and the game-body test
 * borrows its first entry. The other tests write older, newer or inconsistent forms and pin
 * whether each is converted, skipped or refused. LoadForm hands back a definition that the test
 * deletes, and SaveForm gives its stored bytes. The factory's creators are shared between tests,
 * so the one test that replaces a creator puts the engine's back.
 */
#include <cstring>
#include <functional>

#include "containers_test_support.h"
#include "foundation/streams/curve.h"
#include "tools/effect_entity_writer.h"

namespace {

using Form = std::function<void(ChunkBuilder&)>;

// The light body is kept as raw 32-bit words, so floats are written and compared by bit pattern.
// memcpy gives the bits without breaking the aliasing rules.
uint32_t FloatBits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

// The newest stored form of every type, as the writer puts it down.
struct NewestForm {
  uint32_t type;
  uint32_t id;
  Form form;
};

// The leading 0 is the record's own version, apart from that of the definition around it. Types 6
// and 7 both embed this record.
void RenderParamsForm(ChunkBuilder& b) { b.U32(0).U32(0x77).F32(1.5f).F32(2.5f).Vec4(1, 0.5f, 0.25f, 1).U32(6); }
// The light-interaction record as stored: version 1, flags, values A and B, scale.
void LightInteractionForm(ChunkBuilder& b) { b.U32(1).U32(3).F32(0.5f).F32(0.25f).F32(2.0f); }

// Built once, on first use. Entry 0 must stay the type 1 body, because the game-body test takes it
// by index; the order of the rest is free. A form here has to be in the version the writer
// produces, or the byte comparison of the round trip fails.
const std::vector<NewestForm>& NewestForms() {
  static const std::vector<NewestForm> forms = {
      {1, 101, [](ChunkBuilder& b) {
         // The two single bytes at the end are followed by no padding, so every later word of this
         // form lies two bytes off alignment.
         b.U32(6).U32(11).U32(12).U32(13 + 0x10000).U32(0x60000000u).U32(0x8010).U8(0).U8(1);
         b.F32(0.5f).F32(0.75f).U32(14).I32(3).I32(-1).F32(0.25f).F32(2.0f);
         ConaWriter_Base(b, 101, 0xABC);
       }},
      {2, 102, [](ChunkBuilder& b) { ConaWriter_Base(b.U32(1).U32(0x5555).U32(5), 102, 0); }},
      {3, 103, [](ChunkBuilder& b) {
         b.U32(4).U32(0x10);
         ConaWriter_Ids(b, {101, 104});
         ConaWriter_NoBindings(b);
         ConaWriter_Ids(b, {101});
         // The values follow the record's stream order: state 1000 puts child 101 into state 2000
         // on channel 1, and its threshold names state 3000 at 40 percent. Using channel 1 is why
         // the table has two channels.
         ConaWriter_StateTable(b, 2, {{1000, 101, 2000, 1, 3000, 40.0f}, {3000, 0, 0, 0, 0, 0}});
         ConaWriter_Base(b, 103, 0);
       }},
      {4, 104, [](ChunkBuilder& b) {
         // Bit 0 of the flags word 7 agrees with the offset (1, 2, 3), which is not zero. Loading
         // recomputes that bit, so a zero offset with the same 7 would not save back to the same
         // bytes.
         b.U32(4).U32(101).Vec3(1, 2, 3).Vec4(0, 0, 0, 1).U32(0x99).U32(7);
         ConaWriter_Base(b, 104, 0);
       }},
      {6, 106, [](ChunkBuilder& b) {
         RenderParamsForm(b.U32(0));
         ConaWriter_Base(b, 106, 0);
       }},
      {7, 107, [](ChunkBuilder& b) {
         b.U32(0).U32(2);
         for (int set = 0; set < 2; ++set) b.F32(1).F32(2).Vec4(1, 1, 1, 1).F32(3).F32(4).F32(5);
         b.F32(150).F32(10).F32(1).F32(10).F32(0.6f);
         RenderParamsForm(b);
         b.U32(1).U32(2).String("detail");
         for (int i = 0; i < 6; ++i) b.F32(float(i));
         b.Vec4(1, 1, 1, 1).U32(1).F32(3).F32(50).Vec3(0, 0, 0).U32(0);
         ConaWriter_Base(b, 107, 0);
       }},
      {8, 108, [](ChunkBuilder& b) {
         b.U32(1).U32(3);
         // Word 19 is the mode, an integer among floats. Its 0x0109 survives because the body is
         // version 3; a version 2 body would have its low byte cleared on load.
         for (uint32_t i = 0; i < 22; ++i) b.U32(i == 19 ? 0x0109u : FloatBits(float(i)));
         LightInteractionForm(b);
         ConaWriter_Base(b, 108, 0);
       }},
      {9, 109, [](ChunkBuilder& b) {
         b.U32(1).U32(0);
         for (uint32_t i = 0; i < 24; ++i) b.F32(float(i));
         LightInteractionForm(b);
         ConaWriter_Base(b, 109, 0);
       }},
      {10, 110, [](ChunkBuilder& b) { ConaWriter_Base(b.U32(0).F32(1).F32(2).F32(3).F32(4), 110, 0); }},
      {11, 111, [](ChunkBuilder& b) {
         // Colour: a table of three samples; intensity: one constant sample.
         b.U32(0).U32(0).U32(3).F32(5.0f);
         // The middle colour is not halfway between its neighbours, so two samples could not stand
         // for this table. That matters because straight ramps are saved with two samples and
         // constants with one.
         b.U32(10003).U32(1).U32(3).Vec4(0, 0, 0, 1).Vec4(1, 0, 0, 1).Vec4(1, 1, 0, 1);
         b.U32(10003).U32(1).U32(1).F32(0.5f);
         ConaWriter_Base(b, 111, 0);
       }},
      {12, 112, [](ChunkBuilder& b) { ConaWriter_Base(b.U32(1).F32(80).F32(120).F32(0.5f), 112, 0); }},
      {13, 113, [](ChunkBuilder& b) {
         b.U32(0).U32(0).F32(1).F32(2).F32(3).F32(4).F32(5).F32(6);
         ConaWriter_Base(b, 113, 0);
       }},
      {14, 114, [](ChunkBuilder& b) { ConaWriter_Base(b.U32(1).U32(0xBEEF), 114, 0x42); }},
      {15, 115, [](ChunkBuilder& b) { ConaWriter_Base(b.U32(3).U32(9).F32(1.5f).F32(3.0f), 115, 0); }},
      {16, 116, [](ChunkBuilder& b) {
         // Types 16 to 19 store the base directly after the version word and their own fields
         // behind it, the reverse of the types above.
         ConaWriter_Base(b.U32(0), 116, 0).U32(1).U32(0x1234).F32(0.5f).F32(6.0f);
         b.U32(1).U32(0).U32(0);
       }},
      {17, 117, [](ChunkBuilder& b) {
         ConaWriter_Base(b.U32(0), 117, 0).U32(4).U32(5);
         // The opening 0 is the version of the joint limits, a nested record with a version of its
         // own.
         b.U32(0).U32(2).F32(10).F32(0.01f).F32(1).F32(2).F32(3).U32(9);
       }},
      {18, 118, [](ChunkBuilder& b) {
         ConaWriter_Base(b.U32(0), 118, 0).U32(4);
         b.U32(0).U32(2).F32(10).F32(0.01f).F32(1).F32(2).F32(3).U32(9);
       }},
      {19, 119, [](ChunkBuilder& b) {
         ConaWriter_Base(b.U32(0), 119, 0).U32(2);
         b.U32(1).U32(0).U32(0);
       }},
      // The effect: its placement (at the origin, unturned, aimed at a
      // point target), words A and B, then the base.
      {5, 105, [](ChunkBuilder& b) {
         b.U32(2).U32(1).U32(0x5EED).Vec3(0, 0, 0).U32(PfxEffectWriter_IdentityRotation());
         b.Vec3(1, 2, 3).Vec3(0, -1, 0).U32(3).U32(0).U32(0).U32(0).U32(0);
         b.F32(1.0f).F32(4.0f).U32(0x4).U32(7).U32(8);
         ConaWriter_Base(b, 105, 0);
       }},
  };
  return forms;
}

class BlockDefinitionTest : public ContainerTableTest {};

// Type ids fall into two ranges: 1..19 give kinds 0..18, and 0x8000..0x800C give kinds 19..31, as
// in 0x800C - 0x8000 + 19 = 31. The cases stand on both edges of each range, where an off-by-one
// would show.
TEST_F(BlockDefinitionTest, TypeIdsSelectKindsAndOnlyFilledKindsCreate) {
  const struct {
    uint32_t type;
    int32_t kind;
  } cases[] = {{0, -1}, {1, 0}, {19, 18}, {20, -1}, {0x7FFF, -1}, {0x8000, 19}, {0x800C, 31}, {0x800D, -1}};
  for (const auto& c : cases) EXPECT_EQ(BlockTypeId_FactoryKind(c.type), c.kind) << c.type;
  // The argument is a type id and not a kind: kind 0 exists, but type 0 maps to -1 and creates
  // nothing.
  EXPECT_EQ(BlockDefinition_Create(0), nullptr);
  EXPECT_EQ(BlockDefinition_Create(20), nullptr);
  EXPECT_EQ(BlockDefinition_Create(0x8000), nullptr);  // the game fills kinds 19..31
  BlockDefinition* d = BlockDefinition_Create(kBlockType_Volume);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->typeId, kBlockType_Volume);
  EXPECT_EQ(d->id, 0u);
  delete d;
}

// The consumed count catches a loader that stops short of the end, and the saved bytes catch a
// field that was read but lost or written differently. A new stored field has to be added to its
// form here as well.
TEST_F(BlockDefinitionTest, NewestFormsRoundTripByteForByte) {
  for (const NewestForm& f : NewestForms()) {
    const std::vector<uint8_t> stored = FormBytes(f.form);
    bool ok = false;
    uint32_t consumed = 0;
    BlockDefinition* d = LoadForm(f.type, stored, &ok, 0, &consumed);
    ASSERT_NE(d, nullptr) << f.type;
    EXPECT_TRUE(ok) << f.type;
    EXPECT_EQ(d->id, f.id) << f.type;
    EXPECT_EQ(consumed, stored.size()) << f.type;
    EXPECT_EQ(SaveForm(d), stored) << "type " << f.type;
    delete d;
  }
}

TEST_F(BlockDefinitionTest, EveryTruncatedFormIsRefused) {
  for (const NewestForm& f : NewestForms()) {
    const std::vector<uint8_t> stored = FormBytes(f.form);
    // The cut runs from an empty stream up to one byte short of the full form, so no trailing
    // field may be optional. Deleting d is fine whether or not the refused load returned a
    // definition.
    for (size_t cut = 0; cut < stored.size(); ++cut) {
      std::vector<uint8_t> part(stored.begin(), stored.begin() + long(cut));
      // Starts as true, so a load that never reports its result fails the check.
      bool ok = true;
      BlockDefinition* d = LoadForm(f.type, part, &ok);
      EXPECT_FALSE(ok) << "type " << f.type << " cut at " << cut;
      delete d;
    }
  }
}

TEST_F(BlockDefinitionTest, NewerVersionsReadNothingAndKeepIdZero) {
  for (uint32_t type : {1u, 2u, 3u, 4u, 5u, 6u, 12u, 15u}) {
    bool ok = false;
    // A full base with id 5 follows version 99. The id staying 0 while the load succeeds shows
    // that the loader stopped after the version word.
    BlockDefinition* d = LoadForm(type, FormBytes([](ChunkBuilder& b) { ConaWriter_Base(b.U32(99), 5, 0); }), &ok);
    EXPECT_TRUE(ok) << type;
    EXPECT_EQ(d->id, 0u) << type;
    delete d;
  }
  // Types 16..19 read the base first: their id is known.
  bool ok = false;
  // Version 1 is already too new for type 19, whose newest form above is version 0.
  BlockDefinition* d = LoadForm(19, FormBytes([](ChunkBuilder& b) { ConaWriter_Base(b.U32(1), 5, 0); }), &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(d->id, 5u);
  delete d;
}

// Here the outer version is known and only a nested one is not. Unlike a too-new definition, which
// loads as empty, this fails the whole load. The light body, for example, is given version 4 where
// the newest form has 3.
TEST_F(BlockDefinitionTest, InnerRecordsOfUnknownVersionsRefuseTheDefinition) {
  const struct {
    uint32_t type;
    Form form;
  } cases[] = {
      {6, [](ChunkBuilder& b) { ConaWriter_Base(b.U32(0).U32(1), 1, 0); }},             // render parameters
      {8, [](ChunkBuilder& b) { ConaWriter_Base(b.U32(1).U32(4), 1, 0); }},             // light body
      {9, [](ChunkBuilder& b) { ConaWriter_Base(b.U32(1).U32(1), 1, 0); }},             // box-light body
      {17, [](ChunkBuilder& b) { ConaWriter_Base(b.U32(0), 1, 0).U32(0).U32(0).U32(1); }},  // joint limits
      {3, [](ChunkBuilder& b) { ConaWriter_Base(b.U32(2).U32(2).U32(0), 1, 0); }},      // id array
  };
  for (const auto& c : cases) {
    bool ok = true;
    BlockDefinition* d = LoadForm(c.type, FormBytes(c.form), &ok);
    EXPECT_FALSE(ok) << c.type;
    delete d;
  }
}

// Version 2 bodies pack their options into one flags word. The value 13 is in every result; the
// bits of 0x205 (0x200, 0x4 and 0x1) together add the higher animation flags. Adding 0x2 to 0x80
// moves the result from option B to option A.
TEST_F(BlockDefinitionTest, LegacyBodyFlagsConvert) {
  const struct {
    uint32_t legacy;
    uint32_t animationFlags;
    bool a, b;
  } cases[] = {
      {0x205, 13 + 0x10000 + 0x20000 + 0x1C00000, true, false},
      {0x82, 13, true, false},
      {0x80, 13, false, true},
  };
  for (const auto& c : cases) {
    const uint32_t legacy = c.legacy;
    bool ok = false;
    auto* d = static_cast<BodyDefinition*>(LoadForm(1, FormBytes([legacy](ChunkBuilder& b) {
      b.U32(2).U32(1).U32(2).U32(legacy).U32(3).U32(0x10000).F32(0.5f).F32(0.25f).U32(77);
      ConaWriter_Base(b, 9, 0);
    }), &ok));
    EXPECT_TRUE(ok);
    EXPECT_EQ(d->animationFlags, c.animationFlags) << legacy;
    EXPECT_EQ(d->optionA, c.a) << legacy;
    EXPECT_EQ(d->optionB, c.b) << legacy;
    EXPECT_EQ(d->animationGroupKey, 77u);
    // Version 2 stores no body ids, so -1 is what a body without one holds.
    EXPECT_EQ(d->bodyIdA, -1);
    // True in all three cases, even for 0x80 where optionA is false, so this method does not
    // simply return that member.
    EXPECT_TRUE(d->IsOptionASet());
    EXPECT_FALSE(d->IsOptionCSet());
    EXPECT_EQ(d->id, 9u);
    delete d;
  }
}

TEST_F(BlockDefinitionTest, BodyVersionFourWordsLieTwoBytesOffAlignment) {
  bool ok = false;
  uint32_t consumed = 0;
  auto* d = static_cast<BodyDefinition*>(LoadForm(1, FormBytes([](ChunkBuilder& b) {
    b.U32(4).U32(1).U32(2).U32(3).U32(4).U32(0x8000000).U8(0).U8(1).F32(0.5f).F32(0.25f).U32(5).I32(6).I32(7);
    ConaWriter_Base(b, 10, 11);
  }), &ok, 0, &consumed));
  EXPECT_TRUE(ok);
  // Eleven words of the body and three of the base make 14, and the two option bytes bring the
  // total to 58. Padding after those bytes would change the count.
  EXPECT_EQ(consumed, 4u * 14 + 2);
  EXPECT_FALSE(d->optionA);
  EXPECT_TRUE(d->optionB);
  EXPECT_EQ(d->tintA, 0.5f);
  EXPECT_EQ(d->bodyIdB, 7);
  EXPECT_EQ(d->settingsKey, 11u);
  // Version 4 ends its own fields at the body ids, so the delay keeps its default.
  EXPECT_EQ(d->delay, 0.0f);
  EXPECT_TRUE(d->IsOptionCSet());
  delete d;
}

TEST_F(BlockDefinitionTest, InstanceFlagsAndTheSkipToTheNextWord) {
  // Version 2 with a byte at stream offsets leaving 3, 2 and 1 bytes to skip.
  for (uint32_t lead : {0u, 1u, 2u}) {
    const std::vector<uint8_t> bytes = FormBytes([lead](ChunkBuilder& b) {
      b.Zeros(lead).U32(2).U32(50).Vec3(0, 0, 0).Vec4(0, 0, 0, 1).U32(8).U8(1);
      // The byte ends at stream offset lead + 41, and 3 - lead more bytes reach offset 44 in each
      // case. The alignment therefore counts from the start of the stream and not from the start
      // of the form.
      b.Zeros(3 - lead);
      ConaWriter_Base(b, 12, 0);
    });
    bool ok = false;
    auto* d = static_cast<InstanceDefinition*>(LoadForm(4, bytes, &ok, lead));
    EXPECT_TRUE(ok) << lead;
    EXPECT_EQ(d->id, 12u) << lead;
    // The stored byte 1 lands in bit 1, which gives the value 2.
    EXPECT_EQ(d->instanceFlags, 2u) << lead;  // bit 0 clear: no offset
    EXPECT_EQ(d->attachKey, 8u);
    delete d;
  }
  // Version 4: stored bit 0 is recomputed from the offset.
  for (float x : {0.0f, 0.5f}) {
    bool ok = false;
    auto* d = static_cast<InstanceDefinition*>(LoadForm(4, FormBytes([x](ChunkBuilder& b) {
      ConaWriter_Base(b.U32(4).U32(50).Vec3(x, 0, 0).Vec4(0, 0, 0, 1).U32(0).U32(1), 13, 0);
    }), &ok));
    EXPECT_TRUE(ok);
    // Both forms store the bit as 1, so x = 0 is the telling case: the loader has to clear it.
    EXPECT_EQ(d->instanceFlags & 1u, x == 0.0f ? 0u : 1u);
    delete d;
  }
}

TEST_F(BlockDefinitionTest, GroupVersionZeroCounts) {
  auto* g = static_cast<GroupDefinition*>(BlockDefinition_Create(3));
  ASSERT_TRUE(Array_ReserveInt(g->children, 2));
  // The list is filled beforehand so that a load which keeps it can be told from one which empties
  // it.
  Array_Append(g->children, 7);
  Array_Append(g->children, 8);
  // Loads into the same g each time, so that one load meets what the previous one left behind.
  const auto load = [g](Form f) {
    const std::vector<uint8_t> bytes = FormBytes(f);
    MemReadStream s(bytes.data(), uint32_t(bytes.size()));
    ChunkReader_EnterBody(&s, uint32_t(bytes.size()));
    return g->Load(&s);
  };
  EXPECT_TRUE(load([](ChunkBuilder& b) { ConaWriter_Base(b.U32(0).U32(0), 20, 0); }));
  EXPECT_EQ(g->children.count, 2u);  // a count of 0 keeps the list
  EXPECT_TRUE(load([](ChunkBuilder& b) { ConaWriter_Base(b.U32(0).U32(3).U32(1).U32(2).U32(3), 20, 0); }));
  ASSERT_EQ(g->children.count, 3u);
  EXPECT_EQ(g->children[2], 3);
  // The version 0 form has no word for the health child; -2 is the value that then holds.
  EXPECT_EQ(g->healthChild, -2);
  // A count larger than the data is refused before anything is reserved.
  EXPECT_FALSE(load([](ChunkBuilder& b) { b.U32(0).U32(0x40000000u).U32(1); }));
  delete g;
}

// Before body version 3 a low byte outside the accepted modes is cleared while the higher bits
// stay: 0x0105 becomes 0x0100 and 9 becomes 0, but 2 is kept. Version 3 takes the word as stored.
TEST_F(BlockDefinitionTest, LightModesAreSanitisedBeforeVersionThree) {
  const struct {
    uint32_t bodyVersion, mode, expected;
  } cases[] = {{2, 0x0105, 0x0100}, {2, 9, 0}, {2, 2, 2}, {3, 9, 9}, {3, 0x0105, 0x0105}};
  for (const auto& c : cases) {
    const uint32_t v = c.bodyVersion, mode = c.mode;
    bool ok = false;
    auto* d = static_cast<LightDefinition*>(LoadForm(8, FormBytes([v, mode](ChunkBuilder& b) {
      b.U32(0).U32(v);
      // Nineteen words in front put the mode at index 19.
      for (int i = 0; i < 19; ++i) b.U32(0);
      b.U32(mode).F32(150).F32(10);
      ConaWriter_Base(b, 30, 0);
    }), &ok));
    EXPECT_TRUE(ok);
    EXPECT_EQ(d->words[kLightBodyModeWord], c.expected) << std::hex << mode << " v" << v;
    // Definition version 0 has no light-interaction record behind the body, so its flags stay 0.
    EXPECT_EQ(d->interaction.flags, 0u);
    delete d;
  }
  // Version 0: one value fills the pair, then 24 skipped bytes.
  bool ok = false;
  auto* d = static_cast<LightDefinition*>(LoadForm(8, FormBytes([](ChunkBuilder& b) {
    b.U32(0).U32(0);
    for (int i = 0; i < 16; ++i) b.U32(0);
    b.F32(7).F32(1).Zeros(24).U32(2).F32(150).F32(10);
    ConaWriter_Base(b, 31, 0);
  }), &ok));
  EXPECT_TRUE(ok);
  EXPECT_EQ(d->words[16], FloatBits(7));
  EXPECT_EQ(d->words[17], FloatBits(7));
  // The id lies behind the skipped bytes, so it comes out right only if exactly 24 were passed
  // over.
  EXPECT_EQ(d->id, 31u);
  delete d;
}

TEST_F(BlockDefinitionTest, OldFormsTakeTheirStoredWordAsSettingsKey) {
  bool ok = false;
  // The last two words are a base written by hand in its version 0, which holds the id 40 but no
  // settings key. The key can only come from the word 0x55.
  BlockDefinition* link = LoadForm(14, FormBytes([](ChunkBuilder& b) { b.U32(0).U32(0xB1).U32(0x55).U32(0).U32(40); }), &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(link->id, 40u);
  EXPECT_EQ(link->settingsKey, 0x55u);
  EXPECT_EQ(link->GetSettingsBlueprint(), 0xB1u);
  delete link;
  // The base brings a settings key of its own, 9, and the older stored word 0x66 still wins.
  BlockDefinition* message = LoadForm(15, FormBytes([](ChunkBuilder& b) { ConaWriter_Base(b.U32(1).U32(3).U32(0x66).F32(2), 41, 9); }), &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(message->settingsKey, 0x66u);
  EXPECT_EQ(static_cast<TimedMessageDefinition*>(message)->delay, 2.0f);
  delete message;
  BlockDefinition* health = LoadForm(12, FormBytes([](ChunkBuilder& b) { ConaWriter_Base(b.U32(0).F32(50).F32(60), 42, 0); }), &ok);
  // Version 0 stores two values, where version 1 adds a third, so the factor falls back to 1.
  EXPECT_EQ(static_cast<HealthDefinition*>(health)->healthFactor, 1.0f);
  // This type answers with the shared blueprint, while the link above returns the one it stored.
  EXPECT_EQ(health->GetSettingsBlueprint(), kContainerSettingsBlueprint);
  delete health;
}

TEST_F(BlockDefinitionTest, ColourCurvesSaveCompactly) {
  auto* d = static_cast<ColourCurveDefinition*>(BlockDefinition_Create(11));
  ASSERT_TRUE(Curve_InitLinear(&d->intensity, 16, 0.25f, 0.75f));  // a straight ramp of four keys
  const float white[4] = {1, 1, 1, 1};
  ASSERT_TRUE(Vec4Curve_InitLinear(&d->colour, 16, white, white));  // constant
  const std::vector<uint8_t> saved = SaveForm(d);
  const std::vector<uint8_t> expected = FormBytes([](ChunkBuilder& b) {
    // Apart from the curves nothing was set, so these words and the zero id and key at the end are
    // the values of a newly created definition.
    b.U32(0).U32(0).U32(8).F32(10);
    b.U32(10003).U32(1).U32(1).Vec4(1, 1, 1, 1);
    b.U32(10003).U32(1).U32(2).F32(0.25f).F32(0.75f);
    ConaWriter_Base(b, 0, 0);
  });
  EXPECT_EQ(saved, expected);
  bool ok = false;
  auto* back = static_cast<ColourCurveDefinition*>(LoadForm(11, saved, &ok));
  EXPECT_TRUE(ok);
  EXPECT_EQ(back->colour.sampleCount, 1u);
  EXPECT_EQ(back->intensity.sampleCount, 2u);
  // The reloaded curves hold samples in place of the original keys, and saving them must not alter
  // the form again.
  EXPECT_EQ(SaveForm(back), saved);
  delete back;
  delete d;
}

}  // namespace

#include "entity/containers/definitions/game_body_definition.h"

namespace {

// Installing replaces the creator of kind 0, which is what makes the casts of type 1 definitions
// to GameBodyDefinition valid. The marked form is the marker word, the whole plain body and one
// flag byte. The plain form starts with its version instead, and the flag is then 0.
TEST_F(BlockDefinitionTest, TheGameBodyReadsItsMarkedFormAndThePlainOne) {
  GameBodyDefinition_Install();
  const std::vector<uint8_t> marked = FormBytes([](ChunkBuilder& b) {
    NewestForms()[0].form(b.U32(kGameBodyMarker));
    b.U8(1);
  });
  bool ok = false;
  auto* d = static_cast<GameBodyDefinition*>(LoadForm(1, marked, &ok));
  EXPECT_TRUE(ok);
  EXPECT_EQ(d->id, 101u);
  EXPECT_EQ(d->gameFlag, 1);
  EXPECT_EQ(SaveForm(d), marked);
  delete d;
  auto* plain = static_cast<GameBodyDefinition*>(LoadForm(1, FormBytes(NewestForms()[0].form), &ok));
  EXPECT_TRUE(ok);
  EXPECT_EQ(plain->id, 101u);
  EXPECT_EQ(plain->gameFlag, 0);
  delete plain;
  // Without this the tests that run later in the same process would get game bodies for type 1. A
  // failed EXPECT does not end the test, so the line is still reached.
  ContainerFactory_Kind(0)->createDefinition = BlockDefinition_EngineCreator(0);
}

}  // namespace
