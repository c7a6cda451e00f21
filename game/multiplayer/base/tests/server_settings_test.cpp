/*
 * Checks the server settings record from outside: the defaults per kind of game, the packed block,
 * copying, the lookups by game type, and the difficulty and level names found through blueprints.
 * Most tests write to the global active record, so the fixture keeps copies and puts them back.
 * The packing tests set values, pack them, overwrite the record with other defaults, then unpack
 * and compare, so a value that was not carried shows up. The blueprint tests build a chunk in
 * memory and load it with Blueprint_HandleChunk before they look anything up.
 */
#include "game/multiplayer/base/server_settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/streams/attrib_set.h"
#include "foundation/text/name_hash.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/levels/current_level.h"
#include "resources/blueprint.h"
#include "resources/text/text_table.h"
#include "resources/tests/model_test_support.h"
#include "tools/blueprint_writer.h"

namespace {

// Every test leaves both records, the game type and the blueprints as it
// found them.
class ServerSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = *ServerSettings_Active();
    savedFrontend = *ServerSettings_Frontend();
  }
  void TearDown() override {
    // The reset runs before the records are put back, so anything it may write to them is replaced
    // by the saved copies.
    GameType_Reset();
    *ServerSettings_Active() = saved;
    *ServerSettings_Frontend() = savedFrontend;
    Blueprints_ReleaseAll();
  }
  // Whole copies by value, text arrays included, so a test may change any field without undoing it
  // itself.
  ServerSettings saved, savedFrontend;
};

// Reads four bytes at offset 40 as one word in the machine's own byte order. memcpy makes no
// demand on the alignment of the byte array. On a little-endian machine byte 40 is the low one, so
// 0x05 there gives bits 0 and 2.
uint32_t FlagWord(const PackedServerSettings& p) {
  uint32_t w;
  std::memcpy(&w, p.bytes + 40, 4);
  return w;
}

TEST_F(ServerSettingsTest, EachKindOfGameGetsItsDefaults) {
  struct Row {
    const char* kind;
    bool singlePlayer, adversarial;
    int32_t type, maxPlayers, wind, time, warmup;
    bool aimAssist, forceRespawn, singleReload;
    uint32_t difficulty;
  };
  // A wind of -1 stands for the level's own wind. The single-player and co-op rows differ in type
  // (14 or 0), seats (1 or 2) and single-bullet reload only.
  const Row rows[] = {
      {"single-player", true, false, 14, 1, -1, 0, 0, true, true, true, kDifficultyMedium},
      {"co-op", false, false, 0, 2, -1, 0, 0, true, true, false, kDifficultyMedium},
      {"adversarial", false, true, 4, 16, 1, 10, 15, false, false, false, kDifficultyMp},
  };
  for (const Row& r : rows) {
    // Must come before the defaults: the first two rows both go through
    // ServerSettings_SetDefaults, and this flag is what tells them apart.
    GameType_SetSinglePlayer(r.singlePlayer);
    ServerSettings* s = ServerSettings_Active();
    // Values no default writes stay; the rest is overwritten.
    s->FriendsOnly = true;
    // 77 and the password letter are dirt. Both kinds of defaults must clear them, or the checks
    // for 0 below fail.
    s->ScoreLimit = 77;
    s->LobbyPassword[0] = u'x';
    if (r.adversarial) ServerSettings_SetAdversarialDefaults();
    else ServerSettings_SetDefaults(s);
    // Fetched again, so the checks do not rest on a pointer taken before the defaults ran.
    s = ServerSettings_Active();
    EXPECT_EQ(s->GameType, r.type) << r.kind;
    EXPECT_EQ(int32_t(GameType_Current()), r.type) << r.kind << ": one game type";
    EXPECT_EQ(s->MaxPlayers, r.maxPlayers) << r.kind;
    EXPECT_EQ(s->WindStrength, r.wind) << r.kind;
    EXPECT_EQ(s->TimeLimitMins, r.time) << r.kind;
    EXPECT_EQ(s->WarmupTimeSecs, r.warmup) << r.kind;
    EXPECT_EQ(s->AimAssist, r.aimAssist) << r.kind;
    EXPECT_EQ(s->ForceRespawn, r.forceRespawn) << r.kind;
    EXPECT_EQ(s->SingleBulletReload, r.singleReload) << r.kind;
    // The flag was true beforehand, so true now means the adversarial defaults left it alone, and
    // false means the other defaults cleared it.
    EXPECT_EQ(s->FriendsOnly, r.adversarial) << r.kind << ": kept only by the adversarial defaults";
    EXPECT_EQ(s->ScoreLimit, 0) << r.kind;
    EXPECT_EQ(s->LobbyPassword[0], 0) << r.kind;
    EXPECT_TRUE(s->MultiTagDisplay && !s->SuddenDeath && !s->SpectatorCam) << r.kind;
    // All four difficulty fields must start from the same id. The loop does not say which one
    // failed, only the kind of game.
    for (uint32_t id : {s->DifficultyId, s->AiDifficultyId, s->WeaponDifficultyId, s->TacticalDifficultyId})
      EXPECT_EQ(id, r.difficulty) << r.kind;
  }
}

// Goes both ways: first the raw bytes after packing, then the record after unpacking. The byte
// checks pin offsets, which a round trip alone would not notice if both directions moved together.
TEST_F(ServerSettingsTest, PackingCarriesTheSettingsAndKeepsTheCallersBits) {
  ServerSettings_SetAdversarialDefaults();
  ServerSettings* s = ServerSettings_Active();
  s->ScoreLimit = 25;
  s->TagHarvestHandLimit = 6;
  s->AiDifficultyId = 0x1234;
  s->SuddenDeath = true;
  s->MultiTagDisplay = false;
  s->WindStrength = -1;
  PackedServerSettings p;
  std::memset(p.bytes, 0, sizeof p.bytes);
  p.bytes[40] = 0x05;  // the caller's bits 0 and 2
  ServerSettings_Pack(&p);
  // Bits 0 to 2 belong to the caller. 0x5 goes in and 0x5 must come out, so packing has to merge
  // its flags into the word and may neither clear bit 0 or 2 nor set bit 1.
  EXPECT_EQ(FlagWord(p) & 0x7u, 0x5u);
  EXPECT_EQ(p.bytes[4], 4);
  EXPECT_EQ(p.bytes[12], 10);
  // A wind of -1 cut down to one byte is 0xFF.
  EXPECT_EQ(p.bytes[14], 0xFF);
  // The shift binds tighter than the &, so this tests the word against (1u << 26).
  EXPECT_NE(FlagWord(p) & 1u << 26, 0u) << "sudden death";
  EXPECT_EQ(FlagWord(p) & 1u << 31, 0u) << "multi-tag display";

  // Wipes the values set above, so 25, 6 and 0x1234 can only come back out of the packed block.
  ServerSettings_SetDefaults(s);
  ServerSettings_Unpack(p);
  s = ServerSettings_Active();
  EXPECT_EQ(s->GameType, 4);
  EXPECT_EQ(int32_t(GameType_Current()), 4);
  EXPECT_EQ(s->ScoreLimit, 25);
  EXPECT_EQ(s->TagHarvestHandLimit, 6) << "the mode word of a type other than 11";
  EXPECT_EQ(s->AiDifficultyId, 0x1234u);
  EXPECT_TRUE(s->SuddenDeath);
  EXPECT_FALSE(s->MultiTagDisplay);
  EXPECT_EQ(s->WindStrength, 255) << "the byte widens without sign";
  // Traced through: -1 is packed as 0xFF and unpacked as 255, which lies outside 0 to 3, so the
  // accessor answers -1 again. Code that needs the wind must ask the accessor, not the field.
  EXPECT_EQ(ServerSettings_WindStrength(s), -1) << "read as the level's own wind";
}

TEST_F(ServerSettingsTest, DominationValuesTravelInTheModeAndAiWords) {
  ServerSettings_SetAdversarialDefaults();
  ServerSettings* s = ServerSettings_Active();
  // The type has to be 11 before packing, since it decides what the shared words carry.
  ServerSettings_SetGameType(s, 11);
  // 8000 and 600 do not fit in one byte, so a field packed too narrowly would come back changed.
  s->DominationZoneMaxScore = 8000;
  s->DominationZoneMaxActiveTime = 600;
  s->DominationZoneRespawnDelay = 30;
  s->DominationTotalDominationEnabled = 1;
  s->DominationResetTimeout = 60;
  s->DominationCaptureTime = 45;
  s->AiDifficultyId = 0x1234;
  PackedServerSettings p = {};
  ServerSettings_Pack(&p);
  ServerSettings_SetDefaults(s);
  ServerSettings_Unpack(p);
  s = ServerSettings_Active();
  EXPECT_EQ(s->DominationZoneMaxScore, 8000);
  EXPECT_EQ(s->DominationZoneMaxActiveTime, 600);
  EXPECT_EQ(s->DominationZoneRespawnDelay, 30);
  EXPECT_EQ(s->DominationTotalDominationEnabled, 1);
  EXPECT_EQ(s->DominationResetTimeout, 60);
  EXPECT_EQ(s->DominationCaptureTime, 45);
  // The 0x1234 does not survive: with type 11 its word is taken by domination values, and the
  // record ends up with the medium id.
  EXPECT_EQ(s->AiDifficultyId, kDifficultyMedium);
}

// Unpacking takes a block whole or not at all. A refused block must leave the score limit and the
// current game type as they were.
TEST_F(ServerSettingsTest, APackedBlockWithoutAGameTypeOrSeatsChangesNothing) {
  ServerSettings_SetAdversarialDefaults();
  PackedServerSettings good = {};
  ServerSettings_Pack(&good);
  struct Row {
    uint8_t type;
    int32_t players;
    bool taken;
  };
  // The rows sit on both sides of each limit: type 15 is taken and 16 refused, 16 seats are taken
  // and 17 refused. Zero and negative seats are refused as well, even with a valid type.
  const Row rows[] = {{15, 16, true}, {16, 16, false}, {255, 8, false}, {4, 0, false}, {4, 17, false}, {4, -1, false}};
  for (const Row& r : rows) {
    // Repeated per row, because an accepted block changes the active record and would spoil the
    // starting point of the next row.
    ServerSettings_SetAdversarialDefaults();
    ServerSettings_Active()->ScoreLimit = 7;
    PackedServerSettings p = good;
    p.bytes[4] = r.type;
    // The seat count fills bytes 0 to 3, and the type sits right behind it in byte 4.
    std::memcpy(p.bytes, &r.players, 4);
    p.bytes[16] = 99;  // the score limit
    EXPECT_EQ(ServerSettings_Unpack(p), r.taken) << int(r.type) << " " << r.players;
    EXPECT_EQ(ServerSettings_Active()->ScoreLimit, r.taken ? 99 : 7) << int(r.type) << " " << r.players;
    EXPECT_EQ(int32_t(GameType_Current()), r.taken ? int32_t(r.type) : 4);
  }
}

TEST_F(ServerSettingsTest, WindOutsideItsLevelsIsTheLevelsOwn) {
  ServerSettings s;
  // Only 0 to 3 are levels. 4 and -1 are the nearest values outside, and 255 is what an unpacked
  // -1 looks like.
  for (int32_t stored : {-1, 0, 3, 4, 255, -200}) {
    s.WindStrength = stored;
    EXPECT_EQ(ServerSettings_WindStrength(&s), stored >= 0 && stored <= 3 ? stored : -1) << stored;
  }
}

TEST_F(ServerSettingsTest, TeamCountAndTypeTablesByGameType) {
  struct Row {
    int32_t type;
    uint8_t teams;
    uint32_t index;
    const char* name;
  };
  // Type 15 and the invalid -1 both land on index 14 with an empty short name, yet their team
  // counts differ: 0 for type 15 and 1 for -1.
  const Row rows[] = {{14, 0, 14, ""}, {15, 0, 14, ""}, {11, 2, 11, "DOM"}, {5, 1, 5, "DM"},
                      {4, 2, 4, "TDM"}, {0, 1, 0, "COOP"}, {-1, 1, 14, ""}};
  for (const Row& r : rows) {
    ServerSettings s;
    s.GameType = r.type;
    EXPECT_EQ(ServerSettings_GetTeamCount(&s), r.teams) << r.type;
    EXPECT_EQ(ServerSettings_TypeIndex(r.type), r.index) << r.type;
    EXPECT_STREQ(GameType_ShortName(r.type), r.name) << r.type;
  }
}

TEST_F(ServerSettingsTest, CopyTerminatesTheTextsAndMakesOneGameType) {
  ServerSettings source;
  for (char16_t& c : source.LobbyName) c = u'n';  // no terminator at all
  source.LobbyPassword[0] = u'p';
  source.GameType = 8;
  source.ScoreLimit = 3;
  ServerSettings_Copy(ServerSettings_Active(), &source);
  const ServerSettings* s = ServerSettings_Active();
  // The name arrives full of n. Index 126 keeps its letter and index 127 becomes the terminator,
  // so a text without an end loses its last character.
  EXPECT_EQ(s->LobbyName[126], u'n');
  EXPECT_EQ(s->LobbyName[127], 0);
  EXPECT_EQ(s->LobbyPassword[0], u'p');
  EXPECT_EQ(s->LobbyPassword[1], 0);
  EXPECT_EQ(s->ScoreLimit, 3);
  EXPECT_EQ(GameType_Current(), 8u);
  // Copying on to the frontend record must leave the current game type at 8.
  ServerSettings_Copy(ServerSettings_Frontend(), ServerSettings_Active());
  EXPECT_EQ(GameType_Current(), 8u);
  const ServerSettings* f = ServerSettings_Frontend();
  EXPECT_EQ(f->GameType, 8);
  EXPECT_EQ(f->ScoreLimit, 3);
  // Compares the whole array, so the characters after the terminator count too.
  EXPECT_EQ(std::memcmp(f->LobbyName, s->LobbyName, sizeof f->LobbyName), 0);
}

// Adds a two-step lookup to the fixture. The difficulty's hash leads to a property with one id per
// kind, and each id names an entry in that kind's own blueprint. For weapons, "Hard" gives 0x100,
// and 0x100 is then found under kDifficultyWeaponKey.
class DifficultyTest : public ServerSettingsTest {
 protected:
  void SetUp() override {
    // The base has to run first, as it takes the copies that TearDown puts back.
    ServerSettingsTest::SetUp();
    // "Difficulty" names Hard's three entries; each kind's blueprint holds them.
    BlueprintWriterBlueprint table;
    table.key = kDifficultyBlueprint;
    table.name = "Difficulty";
    BlueprintWriterProperty& hard = table.properties.emplace_back();
    hard.key = hard.set.key = kHard;
    hard.set.name = "Hard";
    hard.set.entries.push_back(AttribWriterEntry::Make(kDifficultyWeaponKey, AttribWriterValue::Hash(kWeaponHard)));
    hard.set.entries.push_back(AttribWriterEntry::Make(kDifficultyTacticalKey, AttribWriterValue::Hash(kTacticalHard)));
    hard.set.entries.push_back(AttribWriterEntry::Make(kDifficultyAiKey, AttribWriterValue::Hash(kAiHard)));
    std::vector<BlueprintWriterBlueprint> all = {table};
    // The same key serves twice: as the attribute inside "Hard" and as the key of the blueprint
    // that holds the entry.
    for (uint32_t kind : {kDifficultyWeaponKey, kDifficultyTacticalKey, kDifficultyAiKey}) {
      BlueprintWriterBlueprint bp;
      bp.key = kind;
      bp.name = "kind";
      const uint32_t id = kind == kDifficultyWeaponKey ? kWeaponHard : kind == kDifficultyTacticalKey ? kTacticalHard : kAiHard;
      BlueprintWriterProperty& e = bp.properties.emplace_back();
      e.key = e.set.key = id;
      e.set.name = "entry";
      all.push_back(bp);
    }
    ChunkBuilder b;
    BlueprintWriter_WriteChunk(b, 3, true, all);
    // A fatal failure in SetUp keeps the test body from running, so no test looks into blueprints
    // that did not load.
    ASSERT_TRUE(LoadBuilt(b, [](const ChunkHeader& h, ChunkReader* r) { return Blueprint_HandleChunk(h, r); }));
  }
  const uint32_t kHard = NameHash_Compute("Hard");
  // Three different ids, so a lookup that mixes up the kinds fails.
  static constexpr uint32_t kWeaponHard = 0x100, kTacticalHard = 0x200, kAiHard = 0x300;
};

TEST_F(DifficultyTest, AKnownDifficultyTakesItsThreeEntries) {
  ServerSettings* s = ServerSettings_Active();
  Difficulty_Select(s, kHard);
  EXPECT_EQ(s->DifficultyId, kHard);
  EXPECT_EQ(s->WeaponDifficultyId, kWeaponHard);
  EXPECT_EQ(s->TacticalDifficultyId, kTacticalHard);
  EXPECT_EQ(s->AiDifficultyId, kAiHard);
  // Fatal on null, because the next line follows the pointer.
  ASSERT_NE(Difficulty_GetWeaponBlueprint(), nullptr);
  EXPECT_EQ(Difficulty_GetWeaponBlueprint()->key, kWeaponHard);
  EXPECT_EQ(Difficulty_GetTacticalBlueprint()->key, kTacticalHard);
  EXPECT_EQ(Difficulty_GetAIBlueprint()->key, kAiHard);
}

TEST_F(DifficultyTest, IdZeroOrUnknownChangesOnlyTheChosenId) {
  ServerSettings* s = ServerSettings_Active();
  Difficulty_Select(s, kHard);
  // Neither id has a property in the table. The id is stored all the same, while the three entries
  // stay those of "Hard".
  for (uint32_t id : {0u, NameHash_Compute("Nightmare")}) {
    Difficulty_Select(s, id);
    EXPECT_EQ(s->DifficultyId, id);
    EXPECT_EQ(s->WeaponDifficultyId, kWeaponHard) << id;
    EXPECT_EQ(s->TacticalDifficultyId, kTacticalHard) << id;
    EXPECT_EQ(s->AiDifficultyId, kAiHard) << id;
  }
  s->AiDifficultyId = 0;
  EXPECT_EQ(Difficulty_GetAIBlueprint(), nullptr) << "an id of 0 has no entry";
}

TEST_F(ServerSettingsTest, TheLevelsDisplayNameComesFromItsTextTable) {
  Level_SetCurrent("Envs/Yard/Yard.pc");
  // Asks for the id instead of computing it, so the test does not depend on how a path becomes an
  // id.
  const uint32_t level = Level_CurrentId();
  const uint32_t key = NameHash_Compute("yard_name");
  BlueprintWriterBlueprint levels;
  levels.key = kLevelBlueprintTable;
  levels.name = "levels";
  BlueprintWriterProperty& yard = levels.properties.emplace_back();
  yard.key = yard.set.key = level;
  yard.set.name = "yard";
  // The table is given by its name as a string, the text within it by a hash.
  yard.set.entries.push_back(AttribWriterEntry::Make(kLevelTextTableAttr, AttribWriterValue::Str("LevelNames")));
  yard.set.entries.push_back(AttribWriterEntry::Make(kLevelTextKeyAttr, AttribWriterValue::Hash(key)));
  ChunkBuilder b;
  BlueprintWriter_WriteChunk(b, 3, true, {levels});
  ASSERT_TRUE(LoadBuilt(b, [](const ChunkHeader& h, ChunkReader* r) { return Blueprint_HandleChunk(h, r); }));
  // The answer is an empty string, not null, since its first character is read here.
  EXPECT_EQ(Settings_GetLevelDisplayName()[0], 0) << "no text table yet";
  TextTable* table = TextTable_Create(NameHash_Compute("LevelNames"), 1, 64);
  ASSERT_NE(table, nullptr);
  ASSERT_TRUE(TextTable_AddEntry(table, key, u"The Yard"));
  EXPECT_EQ(std::u16string(Settings_GetLevelDisplayName()), u"The Yard");
  Level_SetCurrent("Envs/Other/Other.pc");
  EXPECT_EQ(Settings_GetLevelDisplayName()[0], 0) << "a level the table does not know";
  // The fixture's TearDown does not touch the current level or the text tables, so the test clears
  // them itself.
  Level_ClearCurrent();
  TextTableRegistry_Clear();
}

}  // namespace
