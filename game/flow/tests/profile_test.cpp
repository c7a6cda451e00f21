/*
 * Checks the profile's data in memory: statistics counters and their encrypted stored form, change
 * tracking, reset, levels and difficulty, weapon unlocks and loadouts. A recording multiplayer
 * service stands in for the game's, so the tests can see which events and difficulty choices the
 * profile code sends out. Unlock and loadout tests first build a blueprint chunk in memory and
 * feed it through the real chunk dispatcher, because the code under test looks its lists up there.
 * The profile, the statistics blocks and the loaded blueprints are global, and the fixture
 * releases the blueprints after each test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "foundation/streams/attrib_set.h"
#include "foundation/streams/block_cipher.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/text/name_hash.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/profile/loadout.h"
#include "game/flow/profile/profile.h"
#include "game/flow/profile/stats_block.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_answers.h"
#include "game/flow/tests/flow_test_support.h"
#include "resources/blueprint.h"
#include "resources/chunk_dispatcher.h"
#include "tools/blueprint_writer.h"
#include "tools/chunk_builder.h"

// Records achievement events and difficulty choices.
class ProfileTestMp : public GameMultiplayerAnswers {
 public:
  void AchievementEvent_Dispatch(uint32_t id, int32_t index, float) override { events.push_back({id, index}); }
  // The net flag is kept as 1 or 0 in the first half of the pair, so a test can tell the network
  // copy from the game's own.
  void Difficulty_Select(bool net, uint32_t id) override { selects.push_back({net ? 1u : 0u, id}); }
  // Only the first of the three setting words is recorded.
  void Difficulty_SetCustom(bool net, uint32_t w, uint32_t, uint32_t) override {
    customs.push_back({net ? 1u : 0u, w});
  }
  uint32_t Achievements_RunningCount() override { return running; }
  std::vector<std::pair<uint32_t, int32_t>> events;
  std::vector<std::pair<uint32_t, uint32_t>> selects, customs;
  uint32_t running = 0;
};

class ProfileTest : public GameFlowTestBase {
 protected:
  // The blueprint chunk handler has to be installed before any test calls Load, since Load relies
  // on the dispatcher to pass the chunk on.
  void SetUp() override {
    GameFlowTestBase::SetUp();
    GameMultiplayerAnswers_Install(&mp);
    Blueprint_InstallChunkHandler();
    key = TeaKey{{1, 2, 3, 4}};
  }
  // Blueprints go first, while what the base fixture set up is still there.
  void TearDown() override {
    Blueprints_ReleaseAll();
    GameFlowTestBase::TearDown();
  }
  static AttribWriterEntry Int(uint32_t k, int32_t v) { return AttribWriterEntry::Make(k, AttribWriterValue::Int(v)); }
  static AttribWriterEntry Hash(uint32_t k, uint32_t v) {
    return AttribWriterEntry::Make(k, AttribWriterValue::Hash(v));
  }
  // A numbered list base01, base02, ... of ids.
  static void List(std::vector<AttribWriterEntry>* out, uint32_t base, const std::vector<int32_t>& ids) {
    for (size_t i = 0; i < ids.size(); ++i) out->push_back(Int(Attrib_NumberedKey(base, uint32_t(i + 1)), ids[i]));
  }
  // Loads blueprints: {blueprint key, property key, entries}.
  struct Prop {
    uint32_t blueprint, property;
    std::vector<AttribWriterEntry> entries;
  };
  // Properties with the same blueprint key are gathered into one blueprint, so a test can list
  // them in any order. ASSERT_TRUE needs a function that returns void, so Load returns nothing.
  static void Load(const std::vector<Prop>& props) {
    std::vector<BlueprintWriterBlueprint> bps;
    for (const Prop& p : props) {
      // The pointer is looked up afresh for each property, because adding a blueprint may move the
      // vector's elements.
      BlueprintWriterBlueprint* bp = nullptr;
      for (auto& b : bps) {
        if (b.key == p.blueprint) bp = &b;
      }
      if (!bp) {
        bps.emplace_back();
        bp = &bps.back();
        bp->key = p.blueprint;
      }
      BlueprintWriterProperty& w = bp->properties.emplace_back();
      // The property and the attribute set inside it carry the same key.
      w.key = w.set.key = p.property;
      w.set.entries = p.entries;
    }
    ChunkBuilder b;
    b.FileHeader();
    BlueprintWriter_WriteChunk(b, 3, false, bps);
    b.EndMarker();
    // The stream reads from the builder's bytes, so the builder has to live until the dispatch
    // loop ends.
    MemReadStream s(b.Bytes().data(), uint32_t(b.Bytes().size()));
    ASSERT_TRUE(ChunkReader_ReadFileHeader(&s));
    while (Chunk_Dispatch(&s, -1)) {
    }
  }
  ProfileTestMp mp;
  TeaKey key{};
};

// ---- statistics ----------------------------------------------------------------

TEST_F(ProfileTest, StatsAddSetMaxAndTheOutOfRangeCounter) {
  GameType_SetSinglePlayer(true);
  StatsBlock& all = Stats_ProfileBlock(kStatsAllKinds);
  // One call adds to three blocks: the current game type's, the sum over the kinds, and the
  // level's. The previous block holds the total as it was before the last call: 4, when the total
  // is 7.
  Stats_Add(6, 4);
  Stats_Add(6, 3);  // summed here, even for a record counter
  EXPECT_EQ(Stats_ProfileBlock(kStatsSinglePlayer).counters[6], 7u);
  EXPECT_EQ(all.counters[6], 7u);
  EXPECT_EQ(Stats_LevelBlock().counters[6], 7u);
  EXPECT_EQ(Stats_PreviousAllKinds().counters[6], 4u);

  // A full copy, so the comparison shows that a counter number out of range changes no byte of the
  // block.
  const StatsBlock before = all;
  mp.events.clear();
  Stats_Add(61, 5);
  EXPECT_EQ(std::memcmp(&before, &all, sizeof(StatsBlock)), 0);
  EXPECT_EQ(std::memcmp(&Stats_PreviousAllKinds(), &all, sizeof(StatsBlock)), 0);  // copied anyway
  // The event is sent even though nothing was counted, and it carries the rejected number 61.
  ASSERT_EQ(mp.events.size(), 1u);
  EXPECT_EQ(mp.events[0], (std::pair<uint32_t, int32_t>{0x6B455C24u, 61}));

  // The comparison has to be unsigned: as a signed number 0xFFFFFFFF would be -1, and the 5 below
  // would replace it.
  Stats_SetMax(42, 0xFFFFFFFFu);
  EXPECT_EQ(all.counters[42], 0xFFFFFFFFu);
  Stats_SetMax(42, 5);
  EXPECT_EQ(all.counters[42], 0xFFFFFFFFu);
  EXPECT_EQ(Stats_LevelBlock().counters[42], 0xFFFFFFFFu);
  Stats_SetMax(99, 5);  // never stored
}

TEST_F(ProfileTest, StatsCodes) {
  StatsBlock& l = Stats_LevelBlock();
  // 2.46 is rounded up: code 1014 gives 3, and code 1015 gives ten times the value, 24.6, as 25.
  l.values[1] = 2.46f;
  l.counters[3] = 0;
  EXPECT_EQ(Stats_GetValue(1014, false, false, false), 3);
  EXPECT_EQ(Stats_GetValue(1015, false, false, false), 25);
  EXPECT_EQ(Stats_GetValue(1034, false, false, false), 0);
  // The same code gave 0 while counter 3 was 0; with 10 in it and 4 running it gives 60.
  l.counters[3] = 10;
  mp.running = 4;
  EXPECT_EQ(Stats_GetValue(1034, false, false, false), 60);
  // Two entries far apart show that the whole list is counted, not only its start.
  Profile_Get().progress.collectedA[0] = 1;
  Profile_Get().progress.collectedA[36] = 1;
  EXPECT_EQ(Stats_GetValue(1076, false, false, false), 2);
  EXPECT_EQ(Stats_GetValue(1076, false, true, false), 0);
  // The last argument selects the co-op block; the level's counter 50 is not set here. An unknown
  // code such as 2000 gives 0.
  Stats_ProfileBlock(kStatsCoop).counters[50] = 9;
  EXPECT_EQ(Stats_GetValue(1091, false, false, true), 9);
  EXPECT_EQ(Stats_GetValue(1009, false, false, false), 1);
  EXPECT_EQ(Stats_GetValue(2000, false, false, false), 0);
  // The last career tier is 1; category 0 tier 1 (code 1010) is the level's.
  l.counters[41] = 8;
  EXPECT_EQ(Stats_GetCareerTierValue(0, 12, 0), 1);
  EXPECT_EQ(Stats_GetCareerTierValue(0, 1, 0), 8);
  EXPECT_EQ(Stats_CareerTierCount(7), 12u);
}

TEST_F(ProfileTest, StatsStoredFormRoundTripsAndRefusesBadData) {
  // The two blocks hold different numbers in the same places, so the combined block shows which
  // counters are added and which take the larger value.
  StatsBlock single{};
  single.counters[6] = 7;
  single.counters[0] = 3;
  single.values[1] = 1.5f;
  StatsBlock coop{};
  coop.counters[6] = 9;
  coop.counters[0] = 4;
  coop.values[1] = 0.5f;
  MemoryStream* ms = MemoryStream_Create(4096);
  MemoryStreamWriter w(ms);
  ASSERT_TRUE(Stats_WriteBlock(single, key, w));
  ASSERT_TRUE(Stats_WriteBlock(coop, key, w));
  // A stored block is 8 bytes of header, 272 of data and a 4-byte check word, 284 bytes in all, so
  // the two take 568.
  EXPECT_EQ(ms->BytesWritten(), 2u * (8u + 272u + 4u));
  ms->BeginRead();
  {
    MemoryStreamReader r(ms);
    // Blocks carry no mark of their kind, so they must be read in the order they were written.
    // Each read also brings the combined block up to date.
    ASSERT_TRUE(Stats_ReadBlock(Stats_ProfileBlock(kStatsSinglePlayer), key, r));
    ASSERT_TRUE(Stats_ReadBlock(Stats_ProfileBlock(kStatsCoop), key, r));
  }
  const StatsBlock& all = Stats_ProfileBlock(kStatsAllKinds);
  EXPECT_EQ(all.counters[6], 9u);  // maximum
  EXPECT_EQ(all.counters[0], 7u);  // sum
  // The larger of 1.5 and 0.5; a sum would be 2.0.
  EXPECT_FLOAT_EQ(all.values[1], 1.5f);
  EXPECT_EQ(Stats_ProfileBlock(kStatsSinglePlayer).counters[0], 3u);

  // A wrong key: the check word fails, the block stays empty and the
  // stream stands behind the check word.
  ms->BeginRead();
  {
    MemoryStreamReader r(ms);
    StatsBlock& level = Stats_LevelBlock();
    EXPECT_FALSE(Stats_ReadBlock(level, TeaKey{{9, 9, 9, 9}}, r));
    EXPECT_EQ(level.counters[0], 0u);
    // Standing at 284 after a refusal means the next block can still be read.
    EXPECT_EQ(r.Tell(), 284u);
  }
  // Version 2 consumes nothing; version 0 drops its bytes.
  ms->data[0] = 2;
  ms->BeginRead();
  {
    MemoryStreamReader r(ms);
    EXPECT_FALSE(Stats_ReadBlock(Stats_LevelBlock(), key, r));
    EXPECT_EQ(r.Tell(), 4u);
  }
  ms->data[0] = 0;
  ms->BeginRead();
  {
    MemoryStreamReader r(ms);
    EXPECT_FALSE(Stats_ReadBlock(Stats_LevelBlock(), key, r));
    EXPECT_EQ(r.Tell(), 284u);
  }
  // A hostile length larger than the stream.
  ms->data[0] = 1;
  // The top byte of the length word, which makes the length more than 0x7F000000 bytes. The
  // version is set back to 1 first, so that the reader gets as far as the length.
  ms->data[7] = 0x7F;
  ms->BeginRead();
  {
    MemoryStreamReader r(ms);
    EXPECT_FALSE(Stats_ReadBlock(Stats_LevelBlock(), key, r));
    EXPECT_EQ(Stats_LevelBlock().counters[0], 0u);
  }
  MemoryStream_Destroy(ms);
}

// ---- profile -------------------------------------------------------------------

TEST_F(ProfileTest, SetOptionsSetsChangedOnlyForADifferentBlock) {
  Profile& p = Profile_Get();
  p.changed = 0;
  ProfileOptions same = p.options;
  Profile_SetOptions(p, same);
  EXPECT_EQ(p.changed, 0);
  ProfileOptions other = p.options;
  // Flipping the bit makes the block differ whatever value it had before.
  other.optionD ^= 1;
  Profile_SetOptions(p, other);
  EXPECT_EQ(p.changed, 1);
  EXPECT_EQ(p.options.optionD, other.optionD);

  p.changed = 0;
  ProfileProgress g = p.progress;
  Profile_SetProgress(p, g);
  EXPECT_EQ(p.changed, 0);
  // One changed word in the middle of the block is enough to set the flag.
  g.levelWords[3] = 5;
  Profile_SetProgress(p, g);
  EXPECT_EQ(p.changed, 1);
}

TEST_F(ProfileTest, ResetKeepsWhatItMustAndClearsStatisticsBlockZeroOnly) {
  Profile& p = Profile_Get();
  // The fields set from here to the difficulty must survive the reset. The furthest level, the
  // first statistics block and the volume must not.
  p.progress.reserved1 = 11;
  p.progress.spareWord = 12;
  p.progress.reserved2 = 1;
  p.progress.frontEndOption = 1;
  p.progress.loadoutWordA = 13;
  p.progress.difficulty.id = kDifficultyEasy;
  p.progress.furthestLevel = 99;
  p.stats[0].counters[1] = 5;
  p.stats[1].counters[1] = 6;
  p.volumes[2] = 0.25f;
  Profile_Reset(p);
  EXPECT_EQ(p.progress.reserved1, 11u);
  EXPECT_EQ(p.progress.spareWord, 12u);
  EXPECT_EQ(p.progress.reserved2, 1);
  EXPECT_EQ(p.progress.frontEndOption, 1);
  EXPECT_EQ(p.progress.loadoutWordA, 13u);
  EXPECT_EQ(p.progress.difficulty.id, kDifficultyEasy);
  EXPECT_EQ(p.progress.furthestLevel, 0u);
  // Only block 0 is emptied; block 1 keeps its 6.
  EXPECT_EQ(p.stats[0].counters[1], 0u);
  EXPECT_EQ(p.stats[1].counters[1], 6u);
  EXPECT_FLOAT_EQ(p.volumes[2], 1.0f);
  EXPECT_FLOAT_EQ(p.options.optionValue1, 0.5f);
  EXPECT_EQ(p.progress.controllerOption, 0);
}

TEST_F(ProfileTest, SetLevelWithoutListsAndDifficultyGroups) {
  // Without level lists every index is -1: a single-player completion sets
  // the current level only; co-op indices count as 0 and never advance.
  ProfileProgress& g = Profile_Get().progress;
  GameType_SetSinglePlayer(true);
  ProfileProgress_SetLevel(g, 0x1234, true);
  EXPECT_EQ(g.currentLevel, 0x1234u);
  EXPECT_EQ(g.furthestLevel, 0u);
  GameType_SetSinglePlayer(false);
  ProfileProgress_SetLevel(g, 0x55, true);
  EXPECT_EQ(g.currentCoopLevel, 0x55u);
  EXPECT_EQ(g.furthestCoopLevel, 0u);

  GameType_SetSinglePlayer(true);
  g.difficulty.id = kDifficultyHard;
  ProfileProgress_ApplyDifficulty(g, false);
  ASSERT_EQ(mp.selects.size(), 1u);
  EXPECT_EQ(mp.selects[0].second, kDifficultyHard);
  // With the second argument true the alternative difficulty is used. An id of 0 means custom
  // settings, so the call goes to Difficulty_SetCustom with the weapon word instead of selecting
  // an id.
  g.altDifficulty.id = 0;
  g.altDifficulty.customWeaponSettings = 0x77;
  ProfileProgress_ApplyDifficulty(g, true);
  ASSERT_EQ(mp.customs.size(), 1u);
  EXPECT_EQ(mp.customs[0].second, 0x77u);
  GameType_SetSinglePlayer(false);
  ProfileProgress_ApplyDifficulty(g, false);  // co-op: the game's and the network copy
  ASSERT_EQ(mp.selects.size(), 3u);
  EXPECT_EQ(mp.selects[1].first, 0u);
  EXPECT_EQ(mp.selects[2].first, 1u);
  // In the front end's adversarial mode nothing is sent, so the count stays at the 3 reached
  // above.
  GameType_SetFrontEndAdversarial(true);
  ProfileProgress_ApplyDifficulty(g, false);
  EXPECT_EQ(mp.selects.size(), 3u);
}

// ---- unlocks and loadouts --------------------------------------------------------

TEST_F(ProfileTest, UnlockSetsFillThirtyTwoSlotsOnce) {
  // Two lists in one set, rifles and items, end up one after the other in the same slots: 101,
  // 102, 201.
  std::vector<AttribWriterEntry> small;
  List(&small, NameHash_Compute("Rifle"), {101, 102});
  List(&small, NameHash_Compute("Item"), {201});
  std::vector<AttribWriterEntry> big;
  std::vector<int32_t> forty;
  for (int32_t i = 0; i < 40; ++i) forty.push_back(1000 + i);
  List(&big, NameHash_Compute("SMG"), forty);
  Load({{kLoadoutBlueprint, 0x1111, small}, {kLoadoutBlueprint, 0x2222, big}});
  ProfileProgress g{};
  Profile_UnlockWeapons(g, 0x1111);
  EXPECT_EQ(g.unlockedWeapons[0], 101u);
  EXPECT_EQ(g.unlockedWeapons[2], 201u);
  EXPECT_EQ(g.newWeapons[1], 102u);
  // Unlocking the same set again adds nothing, and it empties the list of new weapons, which
  // describes the last call only.
  Profile_UnlockWeapons(g, 0x1111);
  EXPECT_EQ(g.newWeapons[0], 0u);
  EXPECT_EQ(g.unlockedWeapons[3], 0u);
  // Slots 0 to 2 are taken, so ids 1000 to 1028 fill slots 3 to 31. The list of new weapons starts
  // again at slot 0 and so reaches 1031, past the last id that was stored.
  Profile_UnlockWeapons(g, 0x2222);
  EXPECT_EQ(g.unlockedWeapons[31], 1028u);  // 3 + 29 fit
  EXPECT_EQ(g.newWeapons[31], 1031u);      // every new id is listed while there is room
}

TEST_F(ProfileTest, DefaultLoadoutStoreAndApply) {
  std::vector<AttribWriterEntry> def;
  def.push_back(Hash(0x73A104C6, 0xAAAA));
  def.push_back(Hash(0x163EC7F5, 0xBBBB));
  // Items and counts are paired by number. 301 gets 2, the empty second item is skipped along with
  // its 5, 302 gets 1 and moves up to slot 1, and 303 is left out because it has no count.
  List(&def, 0x00317B13, {301, 0, 302, 303});
  List(&def, 0x8096C9DC, {2, 5, 1});  // no partner for 303
  Load({{kLoadoutBlueprint, kLoadoutDefault, def}});
  ProfileProgress g{};
  ProfileProgress_SetDefaultLoadout(g);
  EXPECT_EQ(g.loadoutRifle, 0xAAAAu);
  EXPECT_EQ(g.loadoutSecondary, 0u);
  EXPECT_EQ(g.loadoutPistol, 0xBBBBu);
  EXPECT_EQ(g.loadoutItems[0], 301u);
  EXPECT_EQ(g.loadoutItemCounts[0], 2);
  EXPECT_EQ(g.loadoutItems[1], 302u);
  EXPECT_EQ(g.loadoutItemCounts[1], 1);
  EXPECT_EQ(g.loadoutItems[2], 0u);

  // The selection equal to the default stores no custom loadout.
  Loadout_StoreSelection(g);
  EXPECT_EQ(g.hasCustomLoadout, 0);
  // One count that differs from the default is enough to make the loadout custom.
  g.loadoutItemCounts[1] = 3;
  Loadout_StoreSelection(g);
  EXPECT_EQ(g.hasCustomLoadout, 1);

  // Over the page's maximum: discarded on apply.
  class Page : public FrontEndService {
   public:
    LoadoutSelection* LoadoutPage_Selection() override { return &sel; }
    LoadoutSelection sel;
  } page;
  // The items now add up to 2 + 3 = 5, one more than the page allows. With a maximum of 5 the same
  // loadout is accepted.
  page.sel.maxItems = 4;
  FrontEndService_Install(&page);
  Loadout_ApplyToSelection(g);
  EXPECT_EQ(g.hasCustomLoadout, 0);
  // The refused apply cleared the flag, so it has to be set again before the second try.
  g.hasCustomLoadout = 1;
  page.sel.maxItems = 5;
  page.sel.weaponCount[0] = 2;
  // The stored rifle is put second in the page's list, so the selected index must become 1, found
  // by id.
  page.sel.weaponIds[0][1] = 0xAAAA;
  Loadout_ApplyToSelection(g);
  EXPECT_EQ(g.hasCustomLoadout, 1);
  EXPECT_EQ(page.sel.weaponSelected[0], 1);
}
