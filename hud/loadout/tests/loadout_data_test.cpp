/*
 * Drives LoadoutLists_Build and the loadout queries against blueprints written in memory. Tests
 * that need data collect Set records, and Load turns them into a chunk stream and dispatches it,
 * so the code under test finds them through its normal blueprint lookups. SwitchMp and LobbyNet
 * answer for the game settings and the lobby, and their fields steer a build. The loadout state is
 * process-wide, so TearDown has to undo what a test leaves behind.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "animation/services/net_service.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/text/name_hash.h"
#include "game/flow/levels/current_level.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/profile/loadout.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_answers.h"
#include "hud/loadout/loadout_data.h"
#include "resources/blueprint.h"
#include "resources/chunk_dispatcher.h"
#include "resources/language_companion.h"
#include "resources/text/text_table.h"
#include "tools/blueprint_writer.h"
#include "tools/chunk_builder.h"
#include "tools/testsupport/scoped_install.h"
#include "tools/testsupport/scoped_game_multiplayer_answers.h"

namespace {

// Bit n of off switches setting n off; with 0 everything is allowed.
class SwitchMp final : public GameMultiplayerAnswers {
 public:
  bool GameSettings_LoadoutSwitch(uint32_t which) override { return !(off & (1u << which)); }
  uint32_t off = 0;
};
class LobbyNet final : public NetService {
 public:
  // Writes both outputs even when it answers false, so a build that took the role without checking
  // the result would pick the wrong lists.
  bool Lobby_LocalMemberRoleTeam(uint8_t* r, uint8_t* t) override {
    *r = role;
    *t = 1;
    return member;
  }
  bool member = false;
  uint8_t role = 0;
};

uint32_t H(const char* name) { return NameHash_Compute(name); }
AttribWriterEntry Hash(uint32_t key, uint32_t v) { return AttribWriterEntry::Make(key, AttribWriterValue::Hash(v)); }
AttribWriterEntry Int(uint32_t key, int32_t v) { return AttribWriterEntry::Make(key, AttribWriterValue::Int(v)); }
AttribWriterEntry Float(uint32_t key, float v) { return AttribWriterEntry::Make(key, AttribWriterValue::Float(v)); }
// Numbering starts at 1, as the list reader expects: two rifles become the keys for Rifle 1 and
// Rifle 2.
void Numbered(std::vector<AttribWriterEntry>* out, const char* base, const std::vector<uint32_t>& ids) {
  for (size_t i = 0; i < ids.size(); ++i) out->push_back(Hash(Attrib_NumberedKey(H(base), uint32_t(i + 1)), ids[i]));
}

struct Set {
  uint32_t blueprint, key;
  std::vector<AttribWriterEntry> entries;
  uint32_t parent = 0;
};

class LoadoutDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Blueprint_InstallChunkHandler();
    // Single player gives role 0 and the sniper fallback, and skips the mirror round trip, so a
    // test on that path needs no lobby or level setup.
    GameType_SetSinglePlayer(true);
  }
  void TearDown() override {
    // LoadoutLists_Clear doesn't touch the indices, the budget or the remainders, so they are put
    // back to their initial values by hand.
    LoadoutLists_Clear();
    LoadoutState& s = Loadout_State();
    s.rifleIndex = s.pistolIndex = s.secondaryIndex = 0;
    s.itemCapacity = 10;
    s.remaining = s.previousRemaining = 10;
    s.character = 0;
    Blueprints_ReleaseAll();
    TextTableRegistry_Clear();
    Resource_SetLanguage(0);
    GameType_Reset();
    Level_ClearCurrent();
  }
  // Groups the sets by kind, so each kind is written as one blueprint with its properties, then
  // feeds the finished chunk through the dispatcher.
  static void Load(const std::vector<Set>& sets) {
    std::vector<BlueprintWriterBlueprint> bps;
    for (const Set& s : sets) {
      BlueprintWriterBlueprint* bp = nullptr;
      for (auto& b : bps)
        if (b.key == s.blueprint) bp = &b;
      if (!bp) {
        bps.emplace_back();
        bp = &bps.back();
        bp->key = s.blueprint;
      }
      BlueprintWriterProperty& p = bp->properties.emplace_back();
      p.key = p.set.key = s.key;
      p.set.parentKey = s.parent;
      p.set.entries = s.entries;
    }
    ChunkBuilder b;
    b.FileHeader();
    BlueprintWriter_WriteChunk(b, 3, false, bps);
    b.EndMarker();
    MemReadStream r(b.Bytes().data(), uint32_t(b.Bytes().size()));
    ASSERT_TRUE(ChunkReader_ReadFileHeader(&r));
    while (Chunk_Dispatch(&r, -1)) {
    }
  }
  // Weapons and items that exist (the profile's availability test).
  static std::vector<Set> Armoury() {
    std::vector<Set> s;
    for (const char* w : {"rifle a", "rifle b", "rifle c", "pistol a", "smg a"}) s.push_back({kWeaponBlueprint, H(w), {}});
    s.push_back({kItemBlueprint, kLoadoutGrenadeKind, {}});
    s.push_back({kItemBlueprint, H("frag"), {Float(kLoadoutItemMaximumKey, 2.0f)}, kLoadoutGrenadeKind});
    s.push_back({kItemBlueprint, H("medkit"), {Float(kLoadoutItemMaximumKey, 1.5f)}});
    // With no maximum given, the flare counts as 1, so frag, medkit and flare sum to 2 + 1.5 + 1 =
    // 4.5.
    s.push_back({kItemBlueprint, H("flare"), {}});
    return s;
  }
  static std::vector<uint32_t> Ids(const Array<uint32_t>& a) { return std::vector<uint32_t>(a.begin(), a.end()); }
  // The doubles are declared before the objects that install them, so they are destroyed after the
  // installs are gone.
  SwitchMp mp;
  ScopedGameMultiplayerAnswers mpInstall{&mp};
  LobbyNet net;
  ScopedInstall<NetService> netInstall{&NetService_Get, &NetService_Install, &net};
};

// Which lists a build reads: the level's settings by role, else the
// built-in pair of the role.
TEST_F(LoadoutDataTest, TheLevelSettingsOrTheFallbackOfTheRoleGiveTheLists) {
  struct Case {
    const char* what;
    bool singlePlayer, server, settings, member;
    uint8_t memberRole;
    uint32_t rifle;
  };
  // Each lists blueprint holds one distinct weapon, so the id found in rifles tells which one was
  // read; the spotter fallback carries a pistol id purely as its mark. The last case is a client
  // whose lobby role 0 overrides the role 1 it would otherwise take.
  const Case cases[] = {
      {"single player without settings: the sniper fallback", true, false, false, false, 0, H("rifle a")},
      {"single player with settings: role 0's lists", true, false, true, false, 0, H("rifle b")},
      {"co-op client: role 1's lists", false, false, true, false, 0, H("rifle c")},
      {"co-op server: role 0", false, true, true, false, 0, H("rifle b")},
      {"co-op client without settings: the spotter fallback", false, false, false, false, 0, H("pistol a")},
      {"the lobby member's role byte wins", false, false, true, true, 0, H("rifle b")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Set> sets = Armoury();
    auto lists = [](uint32_t key, uint32_t rifle) {
      Set s{kLoadoutBlueprint, key, {}};
      Numbered(&s.entries, "Rifle", {rifle});
      return s;
    };
    sets.push_back(lists(kLoadoutFallbackSniper[1], H("rifle a")));
    sets.push_back(lists(kLoadoutFallbackSpotter[1], H("pistol a")));
    sets.push_back({kLoadoutBlueprint, kLoadoutFallbackSniper[0], {}});
    sets.push_back({kLoadoutBlueprint, kLoadoutFallbackSpotter[0], {}});
    sets.push_back(lists(H("lists 0"), H("rifle b")));
    sets.push_back(lists(H("lists 1"), H("rifle c")));
    // Empty defaults are enough, but they must exist: a build falls back unless both the defaults
    // and the lists blueprint are found.
    sets.push_back({kLoadoutBlueprint, H("defaults 0"), {}});
    sets.push_back({kLoadoutBlueprint, H("defaults 1"), {}});
    if (c.settings)
      sets.push_back({kLoadoutLevelSettings, H("yard"),
                      {Hash(kLoadoutDefaultsByRole, H("defaults 0")), Hash(kLoadoutDefaultsByRole + 1, H("defaults 1")),
                       Hash(kLoadoutListsByRole, H("lists 0")), Hash(kLoadoutListsByRole | 1, H("lists 1"))}});
    Load(sets);
    // The level's id has to equal the hash of yard, under which the settings above are filed.
    Level_SetCurrent("Envs/Yard/Yard.pc");
    GameType_SetSinglePlayer(c.singlePlayer);
    GameType_Set(c.singlePlayer ? kGameTypeCampaign : 3);
    GameType_SetServer(c.server);
    net.member = c.member;
    net.role = c.memberRole;
    LoadoutLists_Build();
    EXPECT_EQ(Ids(Loadout_State().rifles), std::vector<uint32_t>{c.rifle});
    // Without this the next case would still find this one's settings.
    Blueprints_ReleaseAll();
    GameType_Reset();
  }
}

// The lists without what the profile lacks or the settings forbid, the
// capacity cut to the items' maxima, the defaults in list order.
TEST_F(LoadoutDataTest, TheFillFiltersInOrderAndTheDefaultsFollowTheList) {
  std::vector<Set> sets = Armoury();
  Set lists{kLoadoutBlueprint, kLoadoutFallbackSniper[1], {Int(kLoadoutCapacityKey, 10), Hash(kLoadoutExtraAKey, 7),
                                                           Int(kLoadoutExtraBKey, 9)}};
  // The middle id has no blueprint and is filtered out, which moves rifle c from position 2 to 1;
  // the default must match the filtered list.
  Numbered(&lists.entries, "Rifle", {H("rifle a"), H("missing rifle"), H("rifle c")});
  Numbered(&lists.entries, "Pistol", {H("pistol a")});
  Numbered(&lists.entries, "SMG", {H("smg a")});
  Numbered(&lists.entries, "Item", {H("frag"), H("medkit"), H("flare")});
  sets.push_back(lists);
  Set defaults{kLoadoutBlueprint, kLoadoutFallbackSniper[0],
               {Hash(kLoadoutDefaultRifleKey, H("rifle c")), Hash(kLoadoutDefaultPistolKey, H("not listed")),
                Int(kLoadoutDefaultSecondaryKey, int32_t(H("smg a")))}};
  // Listed in reverse of the item list, with counts 1, 1, 3, so the expected 3, 1, 1 shows that
  // counts follow ids rather than positions.
  Numbered(&defaults.entries, "Item", {H("flare"), H("medkit"), H("frag")});
  defaults.entries.push_back(Int(Attrib_NumberedKey(H("ItemCount"), 1), 1));
  defaults.entries.push_back(Int(Attrib_NumberedKey(H("ItemCount"), 2), 1));
  defaults.entries.push_back(Int(Attrib_NumberedKey(H("ItemCount"), 3), 3));
  sets.push_back(defaults);
  Load(sets);
  LoadoutState& s = Loadout_State();
  // Both start out of place so the build has to overwrite them; starting at 0 would prove nothing.
  s.pistolIndex = 5;
  s.secondaryIndex = 3;
  EXPECT_EQ(LoadoutLists_Build(), 0u) << "5 chosen of a budget of 4: nothing remains, never below 0";
  EXPECT_EQ(Ids(s.rifles), (std::vector<uint32_t>{H("rifle a"), H("rifle c")}));
  EXPECT_EQ(s.rifleIndex, 1);
  EXPECT_EQ(s.pistolIndex, 0) << "a default not in the list selects entry 0";
  EXPECT_EQ(s.secondaryIndex, 0) << "a secondary stored as an int is no default";
  EXPECT_EQ(s.itemCapacity, 4u) << "2 + 1.5 + 1 = 4.5 below 10";
  EXPECT_EQ(s.extraA, 7u);
  EXPECT_EQ(s.extraB, 0u) << "an int is not a hash";
  EXPECT_EQ(std::vector<int32_t>(s.itemCounts, s.itemCounts + 3), (std::vector<int32_t>{3, 1, 1}));
  EXPECT_EQ(s.appliedDefaultsId, kLoadoutFallbackSniper[0]);

  // Grenades and sniper rifles switched off: the frag (a grenade by its
  // parent) and the rifles go; the counts follow the remaining order.
  mp.off = (1u << kLoadoutSwitchGrenades) | (1u << kLoadoutSwitchSniperRifles);
  // Building again without a clear shows that the lists are refilled, not appended to. With the
  // frag gone, medkit and flare move to positions 0 and 1 and take their counts of 1 there.
  EXPECT_EQ(LoadoutLists_Build(), 0u);
  EXPECT_TRUE(s.rifles.count == 0);
  EXPECT_EQ(Ids(s.items), (std::vector<uint32_t>{H("medkit"), H("flare")}));
  EXPECT_EQ(s.itemCapacity, 2u) << "1.5 + 1 = 2.5, the fraction dropped";
  EXPECT_EQ(std::vector<int32_t>(s.itemCounts, s.itemCounts + 2), (std::vector<int32_t>{1, 1}));
}

TEST_F(LoadoutDataTest, ARemainderIsLeftWithinTheBudgetAndAMissingBlueprintGivesEmptyLists) {
  std::vector<Set> sets = Armoury();
  Set lists{kLoadoutBlueprint, kLoadoutFallbackSniper[1], {Int(kLoadoutCapacityKey, 3)}};
  Numbered(&lists.entries, "Item", {H("frag"), H("medkit")});
  sets.push_back(lists);
  Set defaults{kLoadoutBlueprint, kLoadoutFallbackSniper[0], {}};
  Numbered(&defaults.entries, "Item", {H("frag")});
  defaults.entries.push_back(Int(Attrib_NumberedKey(H("ItemCount"), 1), 1));
  sets.push_back(defaults);
  Load(sets);
  EXPECT_EQ(LoadoutLists_Build(), 2u) << "capacity 3 (of 3.5), one chosen";
  Blueprints_ReleaseAll();
  // With the blueprints released, even the fallback lists are missing: the capacity default of 10
  // is cut to 0 because no item adds to the sum.
  EXPECT_EQ(LoadoutLists_Build(), 0u);
  EXPECT_EQ(Loadout_State().items.count, 0u);
  EXPECT_EQ(Loadout_State().itemCapacity, 0u);
}

TEST_F(LoadoutDataTest, TheRifleTakesItsShortNameOnlyInRussian) {
  std::vector<Set> sets = Armoury();
  const uint32_t key = H("rifle_name");
  sets.push_back({kWeaponBlueprint, kLoadoutShortNameKind, {}});
  // Takes the kind through its parent, not its own id, so the ancestor test in NameText is what
  // finds it.
  sets.push_back({kWeaponBlueprint, H("long rifle"),
                  {AttribWriterEntry::Make(kLoadoutNameTableKey, AttribWriterValue::Str("Weapons")), Hash(kLoadoutNameKey, key)},
                  kLoadoutShortNameKind});
  Set lists{kLoadoutBlueprint, kLoadoutFallbackSniper[1], {}};
  Numbered(&lists.entries, "Rifle", {H("long rifle")});
  sets.push_back(lists);
  Load(sets);
  TextTable* table = TextTable_Create(H("Weapons"), 2, 128);
  ASSERT_NE(table, nullptr);
  ASSERT_TRUE(TextTable_AddEntry(table, key, u"Long Rifle"));
  ASSERT_TRUE(TextTable_AddEntry(table, NameHash_Continue(key, "_SHORTEN"), u"LR"));
  // No defaults blueprint is loaded, so the build leaves rifleIndex at 0, the one rifle in the
  // list.
  LoadoutLists_Build();
  char16_t name[32];
  for (uint32_t language : {0u, 4u, 5u}) {
    Resource_SetLanguage(language);
    ASSERT_TRUE(Loadout_GetRifleName(name, 32));
    EXPECT_EQ(std::u16string(name), language == 5 ? u"LR" : u"Long Rifle") << language;
  }
  // One rifle is listed, so index 1 is just past the end; name still holds the text of the last
  // pass, which the failed call must empty.
  Loadout_State().rifleIndex = 1;
  EXPECT_FALSE(Loadout_GetRifleName(name, 32)) << "past the list";
  EXPECT_EQ(name[0], 0);
}

TEST_F(LoadoutDataTest, SetItemCountAnswersTheIndexOrTheLength) {
  EXPECT_EQ(Loadout_SetItemCount(H("frag"), 3), 0u) << "an empty list";
  Array<uint32_t>& items = Loadout_State().items;
  ASSERT_TRUE(Array_Reserve(items, 8));
  // Eight ids from 100 to 107 put two entries beyond the six that have counts.
  for (uint32_t i = 0; i < 8; ++i) Array_Append(items, 100 + i);
  struct Case {
    uint32_t id, count, index;
    int32_t stored;  // the count of kind index + 1, -1: none stored
  };
  // Id 102 sits at 2 and stores 4; 100 asks for 25 and gets 20; 107 is found at 7 but has no count
  // slot; 999 is absent and returns the length 8.
  const Case cases[] = {{102, 4, 2, 4}, {100, 25, 0, 20}, {107, 5, 7, -1}, {999, 1, 8, -1}};
  for (const Case& c : cases) {
    EXPECT_EQ(Loadout_SetItemCount(c.id, c.count), c.index) << c.id;
    if (c.stored >= 0) {
      EXPECT_EQ(Loadout_GetItemCount(c.index + 1), uint32_t(c.stored)) << c.id;
    }
  }
  EXPECT_EQ(Loadout_GetItemCount(0), 0u);
  EXPECT_EQ(Loadout_GetItemCount(7), 0u);
}

}  // namespace
