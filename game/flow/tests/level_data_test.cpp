/*
 * Builds level chunks in memory with the writer tools, sends them through the chunk dispatcher and
 * checks what the level registries, lists and profile make of them. A typical test fills a
 * ChunkBuilder, lets Levels add a blueprint plus one encrypted descriptor per level, and calls
 * Feed, which closes the stream and dispatches it chunk by chunk. The lists have to be built after
 * feeding, because they are derived from the registered descriptors and, for most levels here,
 * from files written under the test's game root. Language, descriptor key and installed services
 * are global state, so the fixture and the tests set them up and put them back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/containers/string.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/streams/block_cipher.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/text/name_hash.h"
#include "foundation/streams/attrib_set.h"
#include "game/flow/game_flow.h"
#include "game/flow/game_state.h"
#include "game/flow/levels/current_level.h"
#include "game/flow/levels/level_chunk_hook.h"
#include "game/flow/levels/level_desc.h"
#include "game/flow/levels/level_header.h"
#include "game/flow/levels/level_lists.h"
#include "game/flow/profile/profile.h"
#include "game/flow/profile/stats_block.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_answers.h"
#include "game/flow/tests/flow_test_support.h"
#include "resources/blueprint.h"
#include "resources/chunk_dispatcher.h"
#include "resources/language_companion.h"
#include "resources/resource_load.h"
#include "resources/resource_context.h"
#include "tools/blueprint_writer.h"
#include "tools/chunk_builder.h"
#include "tools/level_data_writer.h"

// One level as a test describes it. The game mode is stored either as the number in mode or as the
// name hash in hash, with modeAsHash making the choice; the field not chosen is ignored.
struct LevelDataTestLevel {
  std::string mission;
  std::string environment;
  int32_t mode;
  bool challenge;
  bool modeAsHash;
  uint32_t hash;
};

class LevelDataTest : public GameFlowTestBase {
 protected:
  void SetUp() override {
    GameFlowTestBase::SetUp();
    // The handlers have to be installed before a test calls Feed, since the dispatcher passes the
    // blueprint and level chunks on to them.
    Blueprint_InstallChunkHandler();
    LevelChunkHook_Install(&LevelChunkHook_Dispatch);
    ResourceContext_Create(0x1111, 0, 1);
    ResourceContext_Select(0x1111, 1);
    // The same key is kept in the fixture for the writers and set in the reader, so a descriptor
    // decodes unless a test encrypts it with another key on purpose.
    key = LevelDesc_KeyFromText("TestKeyOf16Bytes");
    LevelDesc_SetKey(key);
  }
  void TearDown() override {
    // The descriptor key is global, so the test key must not stay behind for the tests that run
    // afterwards.
    LevelDesc_SetKey(LevelDesc_KeyFromText("_ZIG4KORBLUNTEX_"));
    Blueprints_ReleaseAll();
    Resource_SetLanguage(0);
    GameFlowTestBase::TearDown();
  }
  // Adds the end marker itself, so callers begin with FileHeader and leave the end open. The
  // dispatcher is called until it returns false. The assertion on the file header leaves only this
  // helper, not the calling test.
  void Feed(ChunkBuilder& b) {
    b.EndMarker();
    MemReadStream s(b.Bytes().data(), b.Size());
    ASSERT_TRUE(ChunkReader_ReadFileHeader(&s));
    while (Chunk_Dispatch(&s, -1)) {
    }
  }
  static constexpr uint32_t kBp = 0xB1B1B1B1u;
  // Writes one blueprint with one property per level, then one descriptor per property. A
  // descriptor holds only keys: kBp names the blueprint and levelKey the property inside it, so
  // mission, environment, mode and challenge flag are looked up through those two.
  void Levels(ChunkBuilder& b, const std::vector<LevelDataTestLevel>& levels) {
    BlueprintWriterBlueprint bp;
    bp.key = kBp;
    bp.name = "levels";
    for (const LevelDataTestLevel& l : levels) {
      BlueprintWriterProperty& p = bp.properties.emplace_back();
      // The position is added in the upper half so that levels of the same name still get
      // different keys. The size is read after emplace_back and so starts at 1: a first "Bridge"
      // gets its hash plus 0x10000, and a third entry of that name its hash plus 0x30000.
      p.key = p.set.key = NameHash_Compute(l.mission.c_str()) + uint32_t(bp.properties.size()) * 0x10000u;
      p.set.entries.push_back(AttribWriterEntry::Make(kLevelPropMission, AttribWriterValue::Str(l.mission)));
      p.set.entries.push_back(AttribWriterEntry::Make(kLevelPropEnvironment, AttribWriterValue::Str(l.environment)));
      p.set.entries.push_back(AttribWriterEntry::Make(
          kLevelPropGameMode, l.modeAsHash ? AttribWriterValue::Hash(l.hash) : AttribWriterValue::Int(l.mode)));
      p.set.entries.push_back(AttribWriterEntry::Make(kLevelPropChallenge, AttribWriterValue::Bool(l.challenge)));
    }
    BlueprintWriter_WriteChunk(b, 3, true, {bp});
    // Text keys count up from 100 in the order of the levels. Since a repeated text key is not
    // registered again, a test that adds records by hand has to choose its keys with this range in
    // mind.
    uint32_t text = 100;
    for (const BlueprintWriterProperty& p : bp.properties) {
      LevelDescWriterRecord r;
      r.textKey = text++;
      r.blueprintKey = kBp;
      r.levelKey = p.key;
      LevelDescWriter_Chunk(b, LevelDescWriter_Payload(r), key);
    }
  }
  TeaKey key{};
};

TEST_F(LevelDataTest, DescriptorChunkChecksAndKeys) {
  // A check or storedLength of -1 lets the writer store the true value; any other number is
  // written in its place, so the reader meets a mismatch.
  struct Case {
    uint32_t length;
    int32_t check;  // -1 the true one
    bool wrongKey;
    int64_t storedLength;
    bool registered;
  } cases[] = {
      {8, -1, false, -1, true},      {16, -1, false, -1, true},     {2048, -1, false, -1, true},
      {2049, -1, false, -1, true},   {2049, 5, false, -1, false},   {13, -1, false, -1, true},
      {24, 0x1234, false, -1, false}, {24, -1, true, -1, false},    {24, -1, false, 5000, false},
  };
  // Length alone does not decide: 13 and 2049 bytes, which are no multiples of eight, register
  // like 8 or 2048. A false check, a wrong key, or a stored length of 5000 on a 24-byte payload
  // leaves the list empty.
  for (const Case& c : cases) {
    // Each round reuses text key 77, so a descriptor left from the round before would make the new
    // one a duplicate and spoil the count.
    LevelDescList_DestroyAll();
    std::vector<uint8_t> payload = LevelDescWriter_Payload(LevelDescWriterRecord{1, 77, 0, kBp, 5});
    // Cuts the record short or pads it with 0xAB. That is why the text key is compared only from
    // 20 bytes on.
    payload.resize(c.length, 0xAB);
    ChunkBuilder b;
    b.FileHeader();
    LevelDescWriterOptions o;
    o.check = c.check;
    o.storedLength = c.storedLength;
    LevelDescWriter_Chunk(b, payload, c.wrongKey ? LevelDesc_KeyFromText("SomeOtherKey0000") : key, o);
    Feed(b);
    ASSERT_EQ(LevelDescList_Count(), c.registered ? 1u : 0u) << c.length << " " << c.check;
    if (c.registered && c.length >= 20) {
      EXPECT_EQ(LevelDescList_At(0)->textKey, 77u);
    }
  }
}

TEST_F(LevelDataTest, RegistrationAndProperties) {
  ChunkBuilder b;
  b.FileHeader();
  // The game mode of the last two comes from a hash. The one stored for Farm is known and gives
  // mode 15, while Odd's is unknown and gives 16.
  Levels(b, {{"Village", "Village", 4, false, false, 0}, {"Farm", "Farm", 0, false, true, 0x000184DB},
             {"Odd", "Odd", 0, false, true, 0x12345678}});
  // The same text key twice, a version-2 flagged record and a blank level.
  LevelDescWriter_Chunk(b, LevelDescWriter_Payload(LevelDescWriterRecord{1, 100, 0, kBp, 1}), key);
  LevelDescWriter_Chunk(b, LevelDescWriter_Payload(LevelDescWriterRecord{2, 900, 0, kBp, 1, true}), key);
  LevelDescWriter_Chunk(b, LevelDescWriter_Payload(LevelDescWriterRecord{2, 901, 0, kBp, 0xDEAD, false}), key);
  Feed(b);
  // Three levels with text keys 100 to 102, plus the blank one with 901, make four. The second
  // record with key 100 and the flagged one with 900 add nothing.
  ASSERT_EQ(LevelDescList_Count(), 4u);
  const LevelDesc* village = LevelDescList_FindByLevelId(NameHash_Compute("Village"));
  ASSERT_NE(village, nullptr);
  EXPECT_EQ(LevelDesc_GetGameMode(village), 4u);
  EXPECT_EQ(LevelDesc_GetGameMode(LevelDescList_FindByLevelId(NameHash_Compute("Farm"))), 15u);
  EXPECT_EQ(LevelDesc_GetGameMode(LevelDescList_FindByLevelId(NameHash_Compute("Odd"))), 16u);
  // No property of the blueprint has the key 0xDEAD. The descriptor is registered all the same,
  // and its getters answer with empty or zero values.
  const LevelDesc* blank = LevelDescList_FindByLevelKey(0xDEAD);
  ASSERT_NE(blank, nullptr);
  // The string starts out filled, so an empty result proves that the getter clears it. The path
  // lookup below behaves the other way: on an unknown level it returns false and leaves the
  // caller's text as it was.
  String m("x");
  LevelDesc_GetMission(blank, &m);
  EXPECT_TRUE(String_IsEmpty(&m));
  EXPECT_EQ(LevelDesc_GetGameMode(blank), 0u);
  EXPECT_EQ(LevelDesc_GetNameHash(blank), 0u);
  EXPECT_FALSE(LevelDesc_IsChallenge(blank));
  String path("keep");
  EXPECT_TRUE(LevelPath_FromLevelId(NameHash_Compute("Village"), &path));
  EXPECT_STREQ(String_Text(&path), "envs\\Village\\Village.pc");
  String_Assign(&path, "keep");
  EXPECT_FALSE(LevelPath_FromLevelId(0x1234, &path));
  EXPECT_STREQ(String_Text(&path), "keep");
}

TEST_F(LevelDataTest, HeaderEntries) {
  // Each text carries a language number. With language 2 selected, entry 1 must pick its second
  // text over the one for language 0.
  Resource_SetLanguage(2);
  LevelHeaderWriterEntry e;
  e.id = 1;
  e.name = "one";
  e.displayTexts = {{u"English", 0, -1}, {u"German", 2, -1}};
  e.descriptions = {{u"Text en", 0, -1}, {std::u16string(1500, u'd'), 2, -1}};
  e.environment = "Village";
  e.mission = "Village";
  e.gameMode = 4;
  e.packNumber = 1;
  ChunkBuilder b;
  b.FileHeader();
  LevelHeaderWriter_Chunk(b, e, 0);  // version 0: 4 -> 6, 7 texts each
  LevelHeaderWriterEntry e2 = e;
  e2.id = 2;
  e2.gameMode = 0x12345678;
  e2.packNumber = 33;
  // Both texts of this entry are for language 9 only, so nothing fits the selected language and
  // both pointers stay null.
  e2.displayTexts = {{u"x", 9, -1}};
  e2.descriptions = {{u"y", 9, -1}};
  LevelHeaderWriter_Chunk(b, e2, 3);
  LevelHeaderWriterEntry dup = e;
  dup.mission = "Other";
  LevelHeaderWriter_Chunk(b, dup, 2);
  LevelHeaderWriterEntry e3 = e;
  e3.id = 3;
  e3.gameMode = 3;
  e3.displayTexts = {{std::u16string(400, u'L'), 2, -1}};
  // The description claims 100000 characters but carries one. The entry must still be found, with
  // its display name read.
  e3.descriptions = {{u"z", 2, 100000}};
  LevelHeaderWriter_Chunk(b, e3, 2);
  LevelHeaderWriterEntry hostile = e;
  hostile.id = 4;
  // The claimed number of texts is far more than the chunk can hold, yet the entry itself is
  // expected to be registered.
  hostile.storedTextCount = 0x7FFFFFFF;
  LevelHeaderWriter_Chunk(b, hostile, 2);
  LevelHeaderWriter_Chunk(b, e, 2, 0x10000000);  // length beyond the chunk
  Feed(b);
  const LevelHeaderEntry* one = LevelHeaders_Find(1);
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(one->gameMode, 6u);
  ASSERT_NE(one->displayName, nullptr);
  EXPECT_EQ(std::u16string(one->displayName), u"German");
  // The constant serves as a plain length here: the 1500-character description is cut to that many
  // characters.
  EXPECT_EQ(std::u16string(one->description), std::u16string(kEntityGuidNone, u'd'));
  EXPECT_STREQ(String_Text(&one->mission), "Village");  // the first entry of an id wins
  const LevelHeaderEntry* two = LevelHeaders_Find(2);
  ASSERT_NE(two, nullptr);
  EXPECT_EQ(two->gameMode, 16u);
  EXPECT_EQ(two->displayName, nullptr);
  EXPECT_EQ(two->description, nullptr);
  const LevelHeaderEntry* three = LevelHeaders_Find(3);
  ASSERT_NE(three, nullptr);
  // Display names have a shorter limit than descriptions: 400 characters come out as 127.
  EXPECT_EQ(std::u16string(three->displayName), std::u16string(127, u'L'));
  EXPECT_NE(LevelHeaders_Find(4), nullptr);
  String path;
  EXPECT_TRUE(LevelHeader_GetLevelPath(1, &path));
  EXPECT_STREQ(String_Text(&path), "envs\\Village\\Village.pc");
  // Packs 1, 33 and 1: one distinct pack.
  LevelHeaders_Clear();
  ChunkBuilder packs;
  packs.FileHeader();
  for (uint32_t p : {1u, 33u, 1u}) {
    LevelHeaderWriterEntry pe;
    // The ids come out as 61, 93 and 61, so the third chunk repeats the first one's id as well as
    // its pack.
    pe.id = 60 + p;
    pe.packNumber = p;
    LevelHeaderWriter_Chunk(packs, pe, 2);
  }
  Feed(packs);
  LevelHeaders_UpdatePacks();
  // Pack 1 is bit 1 of the mask, hence 0x2. Pack 33 adds neither a bit nor a count of its own.
  EXPECT_EQ(LevelHeaders_PackMask(), 0x2u);
  EXPECT_EQ(LevelHeaders_PackCount(), 1u);
}

TEST_F(LevelDataTest, ListsSortAndSelect) {
  // LevelLists_Build checks for the level's file, so the listed maps need one on disk. Missing
  // gets none on purpose.
  ASSERT_TRUE(roots.WriteGameFile("Envs/Arena/Bridge.pc", "x"));
  ASSERT_TRUE(roots.WriteGameFile("Envs/Arena/airfield.pc", "x"));
  ASSERT_TRUE(roots.WriteGameFile("Envs/Arena/Coop.pc", "x"));
  ASSERT_TRUE(roots.WriteGameFile("Envs/Arena/Chal.pc", "x"));
  ChunkBuilder b;
  b.FileHeader();
  std::vector<LevelDataTestLevel> levels = {
      {"Bridge", "Arena", 4, false, false, 0},   {"airfield", "Arena", 4, false, false, 0},
      {"Bridge", "Arena", 4, false, false, 0},   {"Coop", "Arena", 1, false, false, 0},
      {"Chal", "Arena", 1, true, false, 0},      {"Missing", "Arena", 8, false, false, 0},
      {"Campaign", "Nowhere", 14, false, false, 0},
  };
  // The names run downwards from Map100 to Map61, so the input is not already in the order the
  // list must have.
  for (int i = 0; i < 40; ++i) levels.push_back({"Map" + std::to_string(100 - i), "Arena", 5, false, false, 0});
  for (int i = 0; i < 40; ++i) ASSERT_TRUE(roots.WriteGameFile("Envs/Arena/Map" + std::to_string(100 - i) + ".pc", "x"));
  Levels(b, levels);
  Feed(b);
  LevelLists_Build();
  ASSERT_EQ(LevelList_Count(9), 2u);
  // Sorting ignores case: by plain byte values "Bridge" would come before "airfield". The two
  // Bridge levels have become one entry.
  EXPECT_STREQ(LevelList_NameAt(9, 0), "airfield");
  EXPECT_STREQ(LevelList_NameAt(9, 1), "Bridge");
  EXPECT_EQ(LevelList_Count(1), 1u);
  EXPECT_EQ(LevelList_Count(5), 1u);
  EXPECT_EQ(LevelList_Count(3), 1u);
  EXPECT_EQ(LevelList_Count(12), 0u);
  // No file was written for Campaign, and it is counted all the same, so the campaign list doesn't
  // depend on one.
  EXPECT_EQ(LevelList_CampaignCount(), 1u);
  EXPECT_EQ(LevelList_IndexOf(NameHash_Compute("Campaign"), false), 0);
  EXPECT_EQ(LevelList_FindByNameHash(NameHash_Compute("Bridge"), 4), 1);
  EXPECT_EQ(LevelList_IdAt(0, 4), NameHash_Compute("airfield"));
  // An index past the end of the mode's two levels gives id 0.
  EXPECT_EQ(LevelList_IdAt(5, 4), 0u);
  EXPECT_EQ(LevelList_CoopIdAt(0, 1), NameHash_Compute("Coop"));
  ASSERT_EQ(LevelList_Count(8), 40u);
  // The order is that of text and not of numbers: Map100 comes before Map61, because '1' sorts
  // before '6'.
  for (uint32_t i = 1; i < 40; ++i) EXPECT_LT(std::string(LevelList_NameAt(8, i - 1)), LevelList_NameAt(8, i));
  // List 7 takes in the 40 maps of list 8 and the two of list 9.
  EXPECT_EQ(LevelList_Count(7), 42u);
  EXPECT_EQ(LevelList_FindByDisplayName(u"", 3), nullptr);
  EXPECT_NE(LevelList_FindByDisplayName(u"", 4), nullptr);  // no text tables: empty matches empty
}

TEST_F(LevelDataTest, NavBlocksAreSkipped) {
  for (uint32_t version = 0; version <= 4; ++version) {
    ChunkBuilder b;
    b.FileHeader();
    // The header entry written after the two nav chunks is the real check. It can only be found if
    // the reader got past both of them and resumed at the right place, whatever their version or
    // claimed group count.
    LevelNavWriter_Chunk(b, version, {LevelNavWriterGroup{{{1, 2, 3}, {}}}}, 3);
    LevelNavWriter_Chunk(b, version, {}, 0, 0x40000000);  // hostile group count
    LevelHeaderWriterEntry e;
    e.id = 50 + version;
    LevelHeaderWriter_Chunk(b, e, 2);
    Feed(b);
    EXPECT_NE(LevelHeaders_Find(50 + version), nullptr) << version;
  }
}

// Chunks the level-chunk hook's readers refuse are counted per tag, and the
// first of each tag in a file says why in one line naming the file; a
// reader that says why itself gets no second line.
TEST_F(LevelDataTest, RefusedLevelChunksAreSaidOncePerTagAndFile) {
  ChunkBuilder b;
  b.FileHeader();
  LevelHeaderWriterEntry e;
  e.id = 70;
  LevelHeaderWriter_Chunk(b, e, 4);
  e.id = 71;
  LevelHeaderWriter_Chunk(b, e, 9);
  e.id = 72;
  LevelHeaderWriter_Chunk(b, e, 3);  // read
  LevelNavWriter_Chunk(b, 4, {}, 0);
  LevelNavWriter_Chunk(b, 5, {}, 0);
  b.Begin("pasd", 1, 0).U32(1).End();
  LevelDescWriterOptions spoiled;
  spoiled.check = 0x1234;
  for (int i = 0; i < 2; ++i)
    LevelDescWriter_Chunk(b, LevelDescWriter_Payload(LevelDescWriterRecord{1, 100, 0, kBp, 1}), key, spoiled);
  // This stream goes through a real file and not through Feed, so it needs its end marker here.
  b.EndMarker();
  const std::vector<uint8_t> file = b.Take();
  ASSERT_TRUE(roots.WriteGameFile("Envs/Hdr/Bad.hdr", file.data(), file.size()));
  const size_t before = Lines().size();
  // Refused chunks don't fail the load: it returns true, and entry 72, which stands behind two
  // refused headers, is still read.
  EXPECT_TRUE(Resource_LoadFile("Envs/Hdr/Bad.hdr"));
  EXPECT_EQ(LevelHeaders_Find(70), nullptr);
  EXPECT_EQ(LevelHeaders_Find(71), nullptr);
  EXPECT_NE(LevelHeaders_Find(72), nullptr);
  std::vector<std::string> lines = Lines();
  // Drops the lines printed before the load. The minimum keeps the erase inside the vector should
  // the console now hold fewer lines than before.
  lines.erase(lines.begin(), lines.begin() + long(std::min(before, lines.size())));
  struct Row {
    const char* tag;
    uint32_t refused;
    const char* said;  // in the tag's one line
  } rows[] = {
      {"mhdr", 2, "version 4 is not read (versions 0 to 3 are)"},
      {"navn", 2, "version 4 is not read (versions 0 to 3 are)"},
      {"pasd", 1, "version 1 is not read (only version 2 is)"},
      {"dlcl", 2, "check does not match"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.tag);
    // Packs the four letters with the first in the lowest byte, so "mhdr" becomes 0x7264686D. The
    // cast through uint8_t keeps a signed char from spreading its sign bit.
    const uint32_t tag = uint32_t(uint8_t(r.tag[0])) | uint32_t(uint8_t(r.tag[1])) << 8 |
                         uint32_t(uint8_t(r.tag[2])) << 16 | uint32_t(uint8_t(r.tag[3])) << 24;
    EXPECT_EQ(ChunkDispatcher_RefusedCount(tag), r.refused);
    const std::string quoted = std::string("\"") + r.tag + "\"";
    std::vector<std::string> of;
    for (const std::string& l : lines)
      if (l.find(quoted) != std::string::npos) of.push_back(l);
    // The descriptor reader says why for every chunk it refuses.
    EXPECT_EQ(of.size(), std::string(r.tag) == "dlcl" ? 2u : 1u);
    for (const std::string& l : of) {
      // The expected text names version 4, the first one refused in the file. Versions 9 and 5,
      // which come later, only raise their tags' counts.
      EXPECT_NE(l.find(r.said), std::string::npos) << l;
      if (std::string(r.tag) != "dlcl") {
        EXPECT_NE(l.find("Envs/Hdr/Bad.hdr"), std::string::npos) << l;
      }
    }
  }
}

// The running game's difficulty, all three parts at one blueprint.
class LevelDataTestDifficulty : public GameMultiplayerAnswers {
 public:
  // The key alone tells one difficulty from another here, so a test changes the difficulty by
  // writing a new key into blueprint.
  LevelDataTestDifficulty() { blueprint.key = kDifficultyHard; }
  const AttribSet* Difficulty_GetWeaponBlueprint() override { return &blueprint; }
  const AttribSet* Difficulty_GetTacticalBlueprint() override { return &blueprint; }
  const AttribSet* Difficulty_GetAIBlueprint() override { return &blueprint; }
  AttribSet blueprint;
};

// Winning a campaign level moves the profile on to the next one; the last
// one completes the campaign. A won challenge level is marked done.
TEST_F(LevelDataTest, AWonLevelMovesTheProfileOn) {
  ASSERT_TRUE(roots.WriteGameFile("Envs/Arena/Chal.pc", "x"));
  ChunkBuilder b;
  b.FileHeader();
  Levels(b, {{"Alpha", "Nowhere", 14, false, false, 0},
             {"Bravo", "Nowhere", 14, false, false, 0},
             {"Chal", "Arena", 1, true, false, 0}});
  Feed(b);
  LevelLists_Build();
  ASSERT_EQ(LevelList_CampaignCount(), 2u);
  LevelDataTestDifficulty difficulty;
  // The installed object lives on this test's stack and is taken out again at the end. No
  // assertion that could return early stands in between.
  GameMultiplayerAnswers_Install(&difficulty);
  ProfileProgress& progress = Profile_Get().progress;
  // A leftover value makes it visible that winning rewrites the list of new weapons.
  progress.newWeapons[0] = 77;
  const uint32_t bravo = NameHash_Compute("Bravo");
  // Wins the level at the path. The level is made current before its score is written, and the end
  // record is wiped so that nothing from the previous win carries over. LevelEnd_Enter then does
  // the work on the profile.
  auto win = [](const char* path, uint32_t score) {
    Level_SetCurrent(path);
    Stats_LevelBlock().counters[41] = score;
    GameFlow_Vars().levelEnd = LevelEndRecord{};
    GameFlow_Vars().levelEnd.result = 1;
    LevelEnd_Enter();
  };
  win("Envs/Nowhere/Alpha.pc", 700);
  EXPECT_EQ(progress.currentLevel, bravo);
  EXPECT_EQ(progress.furthestLevel, bravo);
  // Alpha is the first campaign level and uses slot 0. Its flag is set because the difficulty in
  // force has the hard key.
  EXPECT_EQ(progress.levelFlags[0], 1);
  EXPECT_EQ(progress.levelWords[0], 700u);
  EXPECT_EQ(progress.newWeapons[0], 0u);  // the level unlocks nothing
  // Bravo on another difficulty and a lower score than before: the best
  // score stays, no hard flag; after the last level the current one is 0.
  difficulty.blueprint.key = kDifficultyMedium;
  progress.levelWords[1] = 900;
  win("Envs/Nowhere/Bravo.pc", 300);
  EXPECT_EQ(progress.currentLevel, 0u);
  EXPECT_EQ(progress.furthestLevel, bravo);
  EXPECT_EQ(progress.levelFlags[1], 0);
  EXPECT_EQ(progress.levelWords[1], 900u);
  win("Envs/Arena/Chal.pc", 0);
  // The only challenge level uses slot 11, apart from the campaign levels in slots 0 and 1, and is
  // marked although its score is 0.
  EXPECT_EQ(progress.levelFlags[11], 1);
  GameMultiplayerAnswers_Install(nullptr);
}
