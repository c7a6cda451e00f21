// The corpse loot: the weighted draw and its count range, the refill of an
// empty main weapon, foreign keys, and a corpse searched only once; team
// markers in game type 12.
#include <climits>
#include <vector>

#include "animation/model/model_instance.h"
#include "animation/playback/anim_set.h"
#include "animation/services/game_weapons_hands.h"
#include "game/flow/services/game_weapons_module.h"
#include "game/flow/services/game_weapons_damage_records.h"
#include "animation/services/game_weapons_holders.h"
#include "game/characters/services/game_weapons_slots.h"
#include "game/characters/services/game_weapons_pickups.h"
#include "game/characters/services/game_weapons_item_state.h"
#include "game/characters/services/game_weapons_item_control.h"
#include "game/characters/services/game_weapons_sights.h"
#include "game/characters/services/game_weapons_item_bodies.h"
#include "game/characters/services/game_weapons_projectiles.h"
#include "entity/objects/child_object_table.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/time/random.h"
#include "game/characters/character/corpse_loot.h"
#include "game/characters/tests/characters_test_support.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/services/hud_service.h"
#include "game/flow/services/hud_answers.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_answers.h"
#include "resources/animation/animation_chunks.h"
#include "resources/blueprint.h"
#include "resources/models/model_chunks.h"
#include "resources/tests/model_test_support.h"
#include "tools/blueprint_writer.h"
#include "tools/chunk_builder.h"
#include "tools/model_chunk_writer.h"

namespace {
// The corpse's loadoutKey and the property that WriteLoadout writes both use this key; if they
// differed, the search would have no entries to draw from.
constexpr uint32_t kLootTestLoadout = 0x10AD0001u;
constexpr uint32_t kLootAmmoKey = 0x0A000001u;  // a weapon the searcher carries
constexpr uint32_t kLootForeignKey = 0x0A000002u;
constexpr uint32_t kLootGrenadeKey = 0x0A000003u;  // an item

// One object answers for both the slots and the pickups, so the fixture installs it twice. The ids
// tell which lookup a result came from: 501 is the item found by class, 601 the one found by its
// definition key.
struct LootWeapons : public GameWeaponsSlots, public GameWeaponsPickups {
  bool WeaponHolder_HasGroup(WeaponHolder*, uint32_t) override { return true; }
  uint32_t WeaponSlot_FindItemIdByClass(WeaponHolder*, uint32_t, uint32_t flags) override {
    return flags == 0 ? 501 : 0;
  }
  // Every key but kLootAmmoKey gives 0, which is what makes kLootForeignKey foreign to the
  // searcher.
  uint32_t WeaponSlot_FindItemByDefKey(WeaponHolder*, uint32_t, uint32_t key) override {
    return key == kLootAmmoKey ? 601 : 0;
  }
  uint32_t WeaponItem_DefinitionKey(WeaponHolder*, uint32_t id) override { return id == 501 ? 0x0B000001u : 0; }
  int32_t WeaponDef_Remaining(WeaponHolder*, uint32_t) override { return remaining; }
  // The count goes in and comes out. It is recorded before a full group sets it to 0, so adds
  // keeps the amount offered even when nothing was taken.
  void WeaponSlot_Add(WeaponHolder*, uint32_t group, uint32_t id, int32_t* count, uint32_t, uint32_t) override {
    adds.push_back({group, id, *count});
    if (full) *count = 0;
  }
  struct Add {
    uint32_t group, id;
    int32_t count;
  };
  std::vector<Add> adds;
  // Above 0, so the main weapon does not count as empty and the weighted draw runs; a test sets 0
  // to reach the refill instead.
  int32_t remaining = 5;
  bool full = false;
};
struct LootHud : public HudAnswers {
  void ShowNothingFound() override { ++nothing; }
  void ShowWeaponNotice(int32_t count, uint32_t id, uint32_t prompt) override { notices.push_back({count, id, prompt}); }
  int nothing = 0;
  struct Notice {
    int32_t count;
    uint32_t id, prompt;
  };
  std::vector<Notice> notices;
};

class CorpseLootTest : public CharactersTest {
 protected:
  void SetUp() override {
    CharactersTest::SetUp();
    GameWeaponsSlots_Install(&weapons_);
    GameWeaponsPickups_Install(&weapons_);
    HudAnswers_Install(&hud_);
    searcher_ = Keep(new Actor(9800));
    // LootWeapons ignores its holder argument, so the address of any member will do as a non-null
    // holder. It must never be read as a real WeaponHolder.
    searcher_->weaponHolder = reinterpret_cast<WeaponHolder*>(&holderTag_);
    corpse_ = Keep(new Actor(9801));
    corpse_->loadoutKey = kLootTestLoadout;
    searcher_->searchTargetId = corpse_->guid;
    searcher_->searchActive = 1;
  }
  void TearDown() override {
    // The holder is the address of a fixture member, so the actor lets go of it before anything is
    // torn down.
    searcher_->weaponHolder = nullptr;
    GameWeaponsHands_Install(nullptr);
    GameWeaponsModule_Install(nullptr);
    GameWeaponsDamageRecords_Install(nullptr);
    GameWeaponsHolders_Install(nullptr);
    // The slots, the pickups and the HUD point at members of this fixture, which end with the
    // test; a pointer left installed would dangle in the next one.
    GameWeaponsSlots_Install(nullptr);
    GameWeaponsPickups_Install(nullptr);
    GameWeaponsItemState_Install(nullptr);
    GameWeaponsItemControl_Install(nullptr);
    GameWeaponsSights_Install(nullptr);
    GameWeaponsItemBodies_Install(nullptr);
    GameWeaponsProjectiles_Install(nullptr);
    HudAnswers_Install(nullptr);
    Blueprints_ReleaseAll();
    CharactersTest::TearDown();
  }
  struct Entry {
    uint32_t key;
    float weight;
    int32_t lo, hi;
  };
  // Builds three blueprints, the corpse's loadout, the player's refill amount and the grenade's
  // item entry, and loads them as one chunk through the game's own handler. The search then reads
  // them as it would read shipped data.
  void WriteLoadout(const std::vector<Entry>& entries, float extraWeight, int32_t refill = 30) {
    BlueprintWriterBlueprint loadout;
    loadout.key = kActorLoadoutBlueprint;
    BlueprintWriterProperty& p = loadout.properties.emplace_back();
    p.key = p.set.key = kLootTestLoadout;
    for (uint32_t k = 0; k < entries.size(); ++k) {
      const Entry& e = entries[k];
      // Numbers start at 1, so entries[0] is written under number 1. The key, weight, low and high
      // of one row share a number, and that is all that ties them together.
      p.set.entries.push_back(
          AttribWriterEntry::Make(Attrib_NumberedKey(kLootList, k + 1), AttribWriterValue::Int(int32_t(e.key))));
      p.set.entries.push_back(
          AttribWriterEntry::Make(Attrib_NumberedKey(kLootWeightBase, k + 1), AttribWriterValue::Float(e.weight)));
      p.set.entries.push_back(
          AttribWriterEntry::Make(Attrib_NumberedKey(kLootLowBase, k + 1), AttribWriterValue::Int(e.lo)));
      p.set.entries.push_back(
          AttribWriterEntry::Make(Attrib_NumberedKey(kLootHighBase, k + 1), AttribWriterValue::Int(e.hi)));
    }
    // One weight for the whole loadout, without a number: it belongs to the extra choice, not to a
    // row.
    p.set.entries.push_back(AttribWriterEntry::Make(kLootExtraWeight, AttribWriterValue::Float(extraWeight)));
    BlueprintWriterBlueprint player;
    player.key = kLootPlayerBlueprint;
    BlueprintWriterProperty& q = player.properties.emplace_back();
    q.key = q.set.key = kLootPlayerEntry;
    q.set.entries.push_back(AttribWriterEntry::Make(kLootRefillAmount, AttribWriterValue::Int(refill)));
    BlueprintWriterBlueprint items;
    items.key = kLootItemBlueprint;
    BlueprintWriterProperty& g = items.properties.emplace_back();
    g.key = g.set.key = kLootGrenadeKey;
    g.set.entries.push_back(AttribWriterEntry::Make(kLootItemWeaponType, AttribWriterValue::Int(3)));
    ChunkBuilder b;
    BlueprintWriter_WriteChunk(b, 3, false, {loadout, player, items});
    ASSERT_TRUE(LoadBuilt(b, &Blueprint_HandleChunk));
  }
  LootWeapons weapons_;
  LootHud hud_;
  int holderTag_ = 0;
  Actor* searcher_ = nullptr;
  Actor* corpse_ = nullptr;
};
}  // namespace

TEST(LootDrawTest, WeightsAndRanges) {
  // Weights 1, 0, 3: the first about one time in four, the third three in
  // four, the second never; a negative weight counts as 0.
  const float weights[] = {1.0f, 0.0f, 3.0f, -5.0f};
  uint32_t counts[4] = {};
  // The fixed seed makes the 4000 draws the same on every run. The tolerance of 0.03 is also wide:
  // the standard deviation of a share of 0.25 over 4000 draws is about 0.007.
  Random_Seed(1234, 5678);
  for (int i = 0; i < 4000; ++i) {
    const int32_t k = Loot_Pick(weights, 4, Random_Next());
    // Must stop the test before the count: a result of -1 would write in front of the array.
    ASSERT_GE(k, 0);
    ++counts[k];
  }
  EXPECT_EQ(counts[1], 0u);
  EXPECT_EQ(counts[3], 0u);
  EXPECT_NEAR(counts[0] / 4000.0, 0.25, 0.03);
  EXPECT_NEAR(counts[2] / 4000.0, 0.75, 0.03);
  // The two ends of the random range. 0 falls to the first positive weight; the largest value must
  // stay on index 2, the last positive one, and not run on to the negative weight at index 3.
  EXPECT_EQ(Loot_Pick(weights, 4, 0), 0);
  EXPECT_EQ(Loot_Pick(weights, 4, 0xFFFFFFFFu), 2);
  const float none[] = {0.0f, -1.0f};
  EXPECT_EQ(Loot_Pick(none, 2, 12345), -1);
  // Count ranges: hi below lo gives lo; the whole 32-bit range neither
  // wraps nor divides by zero.
  for (uint32_t x : {0u, 7u, 0xFFFFFFFFu}) EXPECT_EQ(Loot_Count(5, 2, x), 5);
  EXPECT_EQ(Loot_Count(INT_MIN, INT_MAX, 0), INT_MIN);
  // The offset is the random value without its lowest bit, here 0x7FFFFFFF, so the result is -1.
  // The span of 2 to the 32nd values does not fit in 32 bits and would become 0 there.
  EXPECT_EQ(Loot_Count(INT_MIN, INT_MAX, 0xFFFFFFFFu), INT_MIN + INT_MAX);
  // The span is INT_MAX + 3 values, too many for a signed 32-bit number. The offset 0x7FFFFFFF is
  // below it, so the remainder leaves it unchanged and -2 is added.
  EXPECT_EQ(Loot_Count(-2, INT_MAX, 0xFFFFFFFFu), INT_MAX - 2);
  // 18 without its lowest bit is 9; the range 3 to 7 has 5 values, 9 % 5 is 4, and the count is 7.
  EXPECT_EQ(Loot_Count(3, 7, 9u << 1), 3 + 9 % 5);
}

// The loadout holds an entry that would surely be drawn, 5 rounds for item 601. With the weapon
// empty, the one add must be the refill, 30 for item 501, and the draw must not follow it.
TEST_F(CorpseLootTest, AnEmptyMainWeaponIsRefilledAlone) {
  WriteLoadout({{kLootAmmoKey, 1.0f, 5, 5}}, 0.0f, 30);
  weapons_.remaining = 0;
  Actor_SearchCorpse(searcher_);
  ASSERT_EQ(weapons_.adds.size(), 1u);
  EXPECT_EQ(weapons_.adds[0].id, 501u);
  EXPECT_EQ(weapons_.adds[0].count, 30);
  EXPECT_TRUE(corpse_->flags & kActorFlagSearched);
  EXPECT_EQ(searcher_->searchActive, 0);
  EXPECT_EQ(hud_.nothing, 0);
}

TEST_F(CorpseLootTest, ForeignKeysNeverComeAndAFullGroupShowsItsNotice) {
  // With weights of 100 to 1, a foreign key that took part in the draw would almost surely show up
  // within twenty searches. The second row's range is reversed, so its count is fixed at 5.
  WriteLoadout({{kLootForeignKey, 100.0f, 1, 1}, {kLootAmmoKey, 1.0f, 5, 2}}, 0.0f);
  // Each call is expected to add once from the same corpse, so nothing is reset between the draws.
  for (int i = 0; i < 20; ++i) Actor_SearchCorpse(searcher_);
  ASSERT_EQ(weapons_.adds.size(), 20u);
  for (const auto& a : weapons_.adds) {
    EXPECT_EQ(a.id, 601u);
    EXPECT_EQ(a.count, 5);  // range 5..2 gives 5
  }
  weapons_.adds.clear();
  // The fake now hands back a count of 0. Something was found but could not be taken, so the
  // search shows a weapon notice with prompt 64 and not the nothing-found message.
  weapons_.full = true;
  hud_.notices.clear();
  Actor_SearchCorpse(searcher_);
  ASSERT_EQ(hud_.notices.size(), 1u);
  EXPECT_EQ(hud_.notices[0].prompt, 64u);
  EXPECT_EQ(hud_.nothing, 0);
}

TEST_F(CorpseLootTest, NothingToChooseShowsNothingFound) {
  // Both rows and the extra choice weigh 0, so the draw has no candidate, and the weapon still
  // holds 5, so no refill steps in.
  WriteLoadout({{kLootAmmoKey, 0.0f, 1, 1}, {kLootGrenadeKey, 0.0f, 1, 1}}, 0.0f);
  Actor_SearchCorpse(searcher_);
  EXPECT_TRUE(weapons_.adds.empty());
  EXPECT_EQ(hud_.nothing, 1);
  // A corpse that is gone ends the search without anything.
  searcher_->searchTargetId = 9999;
  // Set again so that the check below can tell a return that leaves the flag alone from a search
  // that ends by clearing it.
  searcher_->searchActive = 1;
  Actor_SearchCorpse(searcher_);
  EXPECT_EQ(searcher_->searchActive, 1);
  EXPECT_EQ(hud_.nothing, 1);
}

TEST_F(CorpseLootTest, TheExtraChoiceIsAmmunitionForTheSearchersWeapon) {
  // The foreign row drops out despite its weight, which leaves the extra choice with weight 2 as
  // the sole candidate. Item 501 shows that it went through the lookup by class.
  WriteLoadout({{kLootForeignKey, 1.0f, 1, 1}}, 2.0f);
  Actor_SearchCorpse(searcher_);
  ASSERT_EQ(weapons_.adds.size(), 1u);
  EXPECT_EQ(weapons_.adds[0].id, 501u);
  EXPECT_EQ(weapons_.adds[0].count, 1);
}

// ---- team markers ------------------------------------------------------------------------------

namespace {
// A marker child that keeps the commands passed to it and, when the table
// has a model hash, carries a model instance of it.
class MarkerChild : public ChildObject {
 public:
  // A hash of 0 makes a marker without a model, which is enough for the tests that just look for
  // its key. The child owns the model and deletes it with itself.
  MarkerChild(ChildObjectTable* t, const AttribSet* s, uint32_t key, uint32_t modelHash)
      : ChildObject(kChildObjectBase, t, s, key) {
    if (modelHash) mesh = ModelInstance_Construct(modelHash);
  }
  ~MarkerChild() override { delete mesh; }
  bool IsActive() override { return true; }
  bool Detach() override { return true; }
  void SetValue(uint32_t value, uint32_t index) override { commands.push_back({value, index}); }
  std::vector<std::pair<uint32_t, uint32_t>> commands;
};
// A table whose children are MarkerChild objects, so that a test can read back the commands and
// the model. The model hash is read when a child is made; changing it later does not touch markers
// already attached.
class MarkerTable : public ChildObjectTable {
 public:
  explicit MarkerTable(GameObject* o) : ChildObjectTable(o) {}
  ChildObject* CreateChild(const AttribSet* s, uint32_t key) override {
    return new MarkerChild(this, s, key, modelHash);
  }
  uint32_t modelHash = 0;
  uint32_t AddChild(const AttribSet* s, uint32_t key, uint32_t, uint32_t) override {
    // A second marker under the same key is refused with 0, so repeated updates cannot pile up
    // copies.
    if (!s || ChildObjectTable_Find(this, key)) return 0;
    HashSet_Add(&children, CreateChild(s, key));
    return key;
  }
};
// Reports the local player's team as localTeam and the active team as 1. Starting at 1 puts the
// local player on the active team; 0 takes him off it.
struct MarkerLobby : public GameMultiplayerAnswers {
  bool Lobby_Teams(uint32_t, uint8_t* local, uint8_t* player) override {
    *local = localTeam;
    *player = 0;
    return true;
  }
  int32_t GameMode_ActiveTeam() override { return 1; }
  uint8_t localTeam = 1;
};

class TeamMarkerTest : public CharactersTest {
 protected:
  void SetUp() override {
    CharactersTest::SetUp();
    GameMultiplayerAnswers_Install(&lobby_);
    BlueprintWriterBlueprint markers;
    markers.key = kMarkerBlueprint;
    // AddChild refuses a null attribute set, so each of the three markers needs an entry of its
    // own before it can be attached.
    for (uint32_t key : {kMarkerSameSide, kMarkerOtherSide, kMarkerUndetermined}) {
      BlueprintWriterProperty& p = markers.properties.emplace_back();
      p.key = p.set.key = key;
      p.set.entries.push_back(AttribWriterEntry::Make(0x0D1Bu, AttribWriterValue::Hash(key)));
    }
    ChunkBuilder b;
    BlueprintWriter_WriteChunk(b, 3, false, {markers});
    ASSERT_TRUE(LoadBuilt(b, &Blueprint_HandleChunk));
    body_ = Keep(new Actor(9860));
    delete body_->childTable;  // the body's own table, made with it, gives way to the test's
    body_->childTable = new MarkerTable(body_);
  }
  void TearDown() override {
    GameMultiplayerAnswers_Install(nullptr);
    Blueprints_ReleaseAll();
    // The game type is global state, and a test here sets it to 12; left so, it would reach the
    // tests that follow.
    GameType_Reset();
    CharactersTest::TearDown();
  }
  bool Has(uint32_t key) { return ChildObjectTable_Find(body_->childTable, key) != nullptr; }
  MarkerLobby lobby_;
  Actor* body_ = nullptr;
};
}  // namespace

// Game type 12: a local player on the active team sees the other-side
// marker on every body, the others the same-side one; clearing removes one
// marker and leaves the other.
TEST_F(TeamMarkerTest, GameTypeTwelveMarkersAndClearing) {
  GameType_SetSinglePlayer(false);
  GameType_Set(12);
  Actor_UpdateTeamMarkers(body_);
  EXPECT_TRUE(Has(kMarkerOtherSide));
  EXPECT_FALSE(Has(kMarkerSameSide));
  lobby_.localTeam = 0;
  // The update adds the new marker without taking the old one away, so the body carries both. The
  // first clearing then takes the same-side marker and the second the other-side one.
  Actor_UpdateTeamMarkers(body_);
  EXPECT_TRUE(Has(kMarkerSameSide));
  Actor_ClearTeamMarkers(body_);
  EXPECT_FALSE(Has(kMarkerSameSide));
  EXPECT_TRUE(Has(kMarkerOtherSide));
  Actor_ClearTeamMarkers(body_);
  EXPECT_FALSE(Has(kMarkerOtherSide));
}

// An attached marker gets the show command 3551 (argument 0), and its model
// holds the entry's animation paused on the first pose.
TEST_F(TeamMarkerTest, AnAttachedMarkerIsShownAndItsAnimationHeld) {
  ModelTables_ClearAll();
  SkinnedModelDesc skeleton;
  skeleton.name = "marker";
  skeleton.parents = {-1, 0};
  skeleton.locals.resize(2);
  ChunkBuilder hskn;
  ModelWriter_Hskn(hskn, skeleton);
  ASSERT_TRUE(LoadBuilt(hskn, [](const ChunkHeader& h, ChunkReader* r) { return SkinnedModelChunk_Load(h, r) != nullptr; }));
  AnimationDesc clip;
  clip.name = "marker_spin";
  clip.timeValue = 1.0f;
  // One track for each of the skeleton's two bones. Both keys hold the same rotation, so the clip
  // has a length but no movement.
  for (int t = 0; t < 2; ++t) {
    clip.tracks.push_back(AnimTrackDesc{});
    AnimKeyDesc k0, k1;
    k0.rotation[3] = k1.rotation[3] = 1.0f;
    k1.time = 1.0f;
    clip.trackKeys.push_back({k0, k1});
  }
  ChunkBuilder hanm;
  ModelWriter_Hanm(hanm, clip);
  ASSERT_TRUE(LoadBuilt(hanm, &AnimationChunk_Load));
  const uint32_t spin = NameHash_Compute("marker_spin");
  BlueprintWriterBlueprint markers;
  markers.key = kMarkerBlueprint;
  BlueprintWriterProperty& p = markers.properties.emplace_back();
  p.key = p.set.key = kMarkerUndetermined;
  p.set.entries.push_back(AttribWriterEntry::Make(kMarkerAnimation, AttribWriterValue::Hash(spin)));
  ChunkBuilder b;
  BlueprintWriter_WriteChunk(b, 3, false, {markers});
  // The fixture has already loaded a blueprint under this key whose entries lack the animation. It
  // has to go before the new one is loaded.
  Blueprints_ReleaseAll();
  ASSERT_TRUE(LoadBuilt(b, &Blueprint_HandleChunk));
  // Must come before the update, since the table hands the hash to the marker as it is created.
  static_cast<MarkerTable*>(body_->childTable)->modelHash = NameHash_Compute("marker");
  // Without the lobby the update picks the undetermined marker, the one entry this blueprint has.
  GameMultiplayerAnswers_Install(nullptr);
  Actor_UpdateTeamMarkers(body_);
  auto* child = static_cast<MarkerChild*>(ChildObjectTable_Find(body_->childTable, kMarkerUndetermined));
  ASSERT_NE(child, nullptr);
  ASSERT_EQ(child->commands.size(), 1u);
  EXPECT_EQ(child->commands[0], (std::pair<uint32_t, uint32_t>{3551u, 0u}));
  auto* model = static_cast<ModelInstance*>(child->mesh);
  ASSERT_NE(model, nullptr);
  AnimInstance* played = AnimSet_FindInstance(&model->animSet, spin);
  ASSERT_NE(played, nullptr);
  EXPECT_EQ(played->clipHash, spin);
  // Nothing advances the model in this test, so the pause is checked as the state asked for, not
  // as one already reached.
  EXPECT_EQ(played->PendingState(), kPlayPaused);
  // The marker's model uses the skeleton and the clip, so it is destroyed before the tables that
  // hold them are emptied.
  ChildObjectTable_ClearAll(body_->childTable);
  ModelTables_ClearAll();
}

TEST_F(TeamMarkerTest, WithoutTheLobbyTheRelationIsUndetermined) {
  GameMultiplayerAnswers_Install(nullptr);
  Actor_UpdateTeamMarkers(body_);
  EXPECT_TRUE(Has(kMarkerUndetermined));
  Actor_ClearTeamMarkers(body_);
  EXPECT_TRUE(Has(kMarkerUndetermined));  // never removed by clearing
}
