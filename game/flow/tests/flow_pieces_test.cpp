/*
 * Checks small game-flow functions, from render extras and leaderboards to damage filtering,
 * prompts, bindings and the input-state chunk, against doubles for the services those functions
 * ask. The fixture owns one of each double and hands its address to the global service setters in
 * SetUp. A test sets plain fields on a double, calls the function under test, then reads the
 * result, the printed lines or what the double counted and recorded. Much of the state is global
 * or kept in the doubles, such as the game type, the current leaderboard category, the text tables
 * and the input devices, so the steps inside a test depend on their order.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "animation/services/camera_service.h"
#include "animation/services/game_characters_anim_sets.h"
#include "animation/services/game_characters_bodies.h"
#include "animation/services/game_characters_body_items.h"
#include "animation/services/game_characters_body_moves.h"
#include "animation/services/game_characters_body_physics.h"
#include "animation/services/game_characters_body_state.h"
#include "animation/services/game_characters_hit_reactions.h"
#include "animation/services/game_characters_look_aim.h"
#include "animation/services/game_entities_plane_probes.h"
#include "game/flow/game_message_kinds.h"
#include "game/flow/services/game_entities_ghosts.h"
#include "game/flow/services/game_entities_player_info.h"
#include "game/flow/services/game_entities_net_players.h"
#include "animation/services/game_entities_contacts.h"
#include "animation/services/game_entities_phys_objects.h"
#include "animation/services/game_player_manager.h"
#include "animation/services/net_service.h"
#include "animation/services/game_weapons_records.h"
#include "game/flow/services/damage_record.h"
#include "app/console.h"
#include "app/input/input_device.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/text/name_hash.h"
#include "game/flow/game_flow.h"
#include "game/flow/levels/current_level.h"
#include "game/flow/levels/game_glue.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/levels/leaderboards.h"
#include "game/flow/profile/damage_filter.h"
#include "game/flow/profile/saved_final.h"
#include "game/flow/render_extras.h"
#include "game/flow/services/frontend_service.h"
#include "game/flow/services/game_characters_level_steps.h"
#include "game/flow/services/game_player_controllers.h"
#include "game/flow/services/game_player_input_state.h"
#include "game/flow/services/game_player_records.h"
#include "game/flow/services/hud_service.h"
#include "game/flow/services/hud_answers.h"
#include "game/flow/tests/flow_test_support.h"
#include "network/base/net_message.h"
#include "resources/blueprint.h"
#include "resources/chunk_dispatcher.h"
#include "resources/services/render_service.h"
#include "resources/services/render_effects_answers.h"
#include "resources/text/text_table.h"
#include "tools/blueprint_writer.h"
#include "tools/chunk_builder.h"

// ---- doubles -------------------------------------------------------------------

class PiecesTestVisual : public ModelCustomVisual {
 public:
  // The counter belongs to the test and must outlive the visual, because the destructor writes
  // through this pointer to show when the owner frees the object.
  explicit PiecesTestVisual(int* deaths) : deaths(deaths) {}
  ~PiecesTestVisual() override { ++*deaths; }
  // Adds 1 plus both arguments, so a count of exactly 1 after one call also shows that the two
  // values passed were zero.
  void Draw(ModelInstance*, uint32_t a, uint32_t b) override { draws += 1 + int(a + b); }
  int* deaths;
  int draws = 0;
};

// Covers two services in one object: the plane-probe calls, which are gated by planePasses and
// recorded, and the player-record time that the damage filter asks for.
class PiecesTestEntities : public GameEntitiesPlaneProbes, public GameEntitiesPlayerInfo {
 public:
  bool PlaneProbe_Check(PlaneProbe*) override { return planePasses; }
  void PlaneEffect_Stop(PlaneProbe*) override { ++stops; }
  // Drawn at once through the scene, in place of the game entities' queue.
  void PlaneProbe_QueueDraw(PlaneProbe* probe, ModelInstance* model) override {
    SceneService_Get()->PlaneEffect_Render(model, probe);
  }
  void PlaneProbe_Destroy(PlaneProbe* probe) override { destroyed.push_back(probe); }
  std::vector<PlaneProbe*> destroyed;
  // For an id other than attackerWithRecord this returns false and leaves *time unwritten, so the
  // caller must test the result before using the time. The default id 0 means attacker 5 has no
  // record until a test sets one.
  bool LivePlayerRecordTime(uint32_t id, float* time) override {
    if (id != attackerWithRecord) return false;
    *time = attackerTime;
    return true;
  }
  bool planePasses = false;
  int stops = 0;
  uint32_t attackerWithRecord = 0;
  float attackerTime = 1.0f;
};

class PiecesTestScene : public SceneService {
 public:
  bool SkinningAllowsCustomDraw() override { return skinningAllows; }
  void PlaneEffect_Render(ModelInstance*, PlaneProbe*) override { ++planeRenders; }
  bool skinningAllows = true;
  int planeRenders = 0;
};

// Logs the removed ids and zeroes the caller's id in place, so the holder no longer refers to the
// queued effect.
class PiecesTestEffects : public RenderEffectsAnswers {
 public:
  void QueueRemove(uint32_t* id) override {
    removed.push_back(*id);
    *id = 0;
  }
  std::vector<uint32_t> removed;
};

class PiecesTestActors : public GameCharactersBodyMoves, public GameCharactersHitReactions {
 public:
  bool Actor_HasCurrentMove(Actor*) override { return hasMove; }
  int32_t Actor_MoveCoverCode(Actor*) override { return moveCode; }
  int32_t Actor_CoverCode(Actor*) override { return ownCode; }
  // Character 7 is the one victim with a slot for its last damage. Other ids get null, which is
  // how the tests express a victim that is not a character.
  DamageCopySlot* Character_DamageCopy(uint32_t id) override { return id == 7 ? &victim : nullptr; }
  bool hasMove = false;
  int32_t moveCode = 0, ownCode = 0;
  DamageCopySlot victim;
};

// Describes a small session and leaderboard page. Machine 1 is the host and owns everything except
// id 5, which belongs to machine 2; a sender of 3 therefore matches neither role.
class PiecesTestNet : public NetService {
 public:
  bool LeaderboardPage_Loaded() override { return loaded; }
  bool LeaderboardPage_Filled() override { return filled; }
  uint32_t LeaderboardPage_RowCount() override { return rows; }
  // Rows at or past the row count fail without touching *out. Value 19 is 9 and value 23 is 5,
  // chosen apart so that a cell's text reveals which of the two was divided.
  bool LeaderboardPage_RowValue(uint32_t row, uint32_t index, float* out) override {
    if (row >= rows) return false;
    *out = index == 19 ? 9.0f : index == 23 ? 5.0f : 0.0f;
    return true;
  }
  bool IsHostMachine(uint32_t machine) override { return machine == 1; }
  uint32_t OwnerMachineOf(uint32_t id) override { return id == 5 ? 2 : 1; }
  bool loaded = false, filled = false;
  uint32_t rows = 0;
};

class PiecesTestPlayers : public GamePlayerManager,
                          public GamePlayerRecords,
                          public GamePlayerControllers,
                          public GamePlayerInputState {
 public:
  void BindingSet_Load(void*, uint32_t group, uint32_t slot, uint32_t hash) override {
    loads.push_back({group, slot, hash});
  }
  void Bindings_Apply(void*) override { ++applied; }
  // Records exist just for group 1, indices 0 to 9. Other requests get null, so code that walks
  // the bindings has to cope with a missing record.
  InputBindingRecord* Binding_Get(void*, uint32_t group, uint32_t index) override {
    return group == 1 && index < 10 ? &bindings[index] : nullptr;
  }
  int32_t LocalPlayerSlot() override { return slot; }
  bool PlayerRecord_InUse(int32_t) override { return inUse; }
  bool PlayerStateObject_State(int32_t, int32_t which, int32_t* state) override {
    if (!present[which]) return false;
    *state = states[which];
    return true;
  }
  // The third number in a logged call tells the two routes apart: 0 for a state set directly, 1
  // for one reached through a change.
  void PlayerStateObject_SetDirect(int32_t, int32_t which, int32_t s) override { calls.push_back({which, s, 0}); }
  void PlayerStateObject_Change(int32_t, int32_t which, int32_t s) override { calls.push_back({which, s, 1}); }
  bool LocalPlayerManagerExists() override { return manager; }
  bool LocalControllerExists() override { return controller; }
  void WriteInputStateBody(ChunkWriter* w) override { ChunkWriter_WriteU32(w, 0xABCD1234u); }

  std::vector<std::vector<uint32_t>> loads;
  int applied = 0;
  InputBindingRecord bindings[10];
  int32_t slot = 0;
  bool inUse = true;
  bool present[2] = {true, true};
  int32_t states[2] = {4, 2};
  std::vector<std::vector<int32_t>> calls;
  bool manager = false, controller = false;
};

class PiecesTestFrontEnd : public FrontEndService {
 public:
  bool Blocking() override { return blocking; }
  int32_t InGamePage() override { return page; }
  // Element 77 exists on page 12 alone, and it can be hidden there with the element field. Page 3
  // in the tests is thus a page without it.
  bool InGamePage_HasElement(int32_t p, uint32_t e) override { return p == 12 && e == 77 && element; }
  void InGamePage_ActOn(int32_t, uint32_t e) override { acted.push_back(e); }
  void SetPauseRequest() override { ++pauses; }
  bool blocking = false, element = true;
  int32_t page = -1;
  std::vector<uint32_t> acted;
  int pauses = 0;
};

class PiecesTestHud : public HudAnswers {
 public:
  MpNoticeState* NoticeState() override { return &notice; }
  uint32_t LevelTimerValue() override { return timer; }
  MpNoticeState notice;
  uint32_t timer = 0;
};

// A pad in slot 1 with one button held, making the pad the active device.
class PiecesTestPad : public InputDevice {
 public:
  // Building the object is all a test does before Input_UpdateDevices, which then polls it. The
  // held control reads 1.0 at each poll, so the pad counts as the device in use.
  PiecesTestPad() : InputDevice(1, kPadControls, kInputKindPad) {}
  void Poll() override { current[2] = 1.0f; }
};

class FlowPiecesTest : public GameFlowTestBase {
 protected:
  // The base set-up runs first so that the doubles installed here are the ones left in place for
  // the test body.
  void SetUp() override {
    GameFlowTestBase::SetUp();
    GameEntitiesPlaneProbes_Install(&entities);
    GameEntitiesPlayerInfo_Install(&entities);
    SceneService_Install(&scene);
    RenderEffectsAnswers_Install(&effects);
    GameCharactersBodyMoves_Install(&actors);
    GameCharactersHitReactions_Install(&actors);
    NetService_Install(&net);
    GamePlayerManager_Install(&players);
    GamePlayerRecords_Install(&players);
    GamePlayerControllers_Install(&players);
    GamePlayerInputState_Install(&players);
    FrontEndService_Install(&frontEnd);
    HudAnswers_Install(&hud);
    TextTableRegistry_Clear();
    EventBlueprintIndex_Reset();
    // The current category is global and one test moves it to 8, so it is put back to 0 before
    // each test.
    LeaderboardCategory_SetCurrent(0);
  }
  // Undoes this fixture's work before the base fixture's. The list also clears services that SetUp
  // does not install, so a test that installs one of those itself leaves no pointer to its own
  // double behind.
  void TearDown() override {
    GameEntitiesPlaneProbes_Install(nullptr);
    GameEntitiesGhosts_Install(nullptr);
    GameEntitiesPlayerInfo_Install(nullptr);
    GameEntitiesNetPlayers_Install(nullptr);
    GameEntitiesContacts_Install(nullptr);
    GameEntitiesPhysObjects_Install(nullptr);
    RenderEffectsAnswers_Install(nullptr);
    GameCharactersBodies_Install(nullptr);
    GameCharactersBodyState_Install(nullptr);
    GameCharactersBodyMoves_Install(nullptr);
    GameCharactersBodyItems_Install(nullptr);
    GameCharactersLookAim_Install(nullptr);
    GameCharactersAnimSets_Install(nullptr);
    GameCharactersHitReactions_Install(nullptr);
    GameCharactersBodyPhysics_Install(nullptr);
    GameCharactersLevelSteps_Install(nullptr);
    TextTableRegistry_Clear();
    Blueprints_ReleaseAll();
    EventBlueprintIndex_Reset();
    Input_DestroyDevices();
    GameFlowTestBase::TearDown();
  }
  // Adds one text, making the table on first use. A null from the create call is taken to mean the
  // table may already exist, so the lookup follows, and it must succeed. A failed ASSERT here
  // returns from this helper alone; the calling test carries on.
  static void AddText(uint32_t table, uint32_t key, const char16_t* text) {
    TextTable* t = TextTable_Create(table, 4, 256);
    if (!t) t = const_cast<TextTable*>(TextTable_FindTable(table));
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(TextTable_AddEntry(t, key, text));
  }
  // What a console call printed.
  template <typename Fn>
  static std::vector<std::string> Printed(Fn fn) {
    // The count is taken before the call so that lines printed earlier in the test are cut off.
    // With 3 lines before and 4 after, the result holds just the fourth.
    const size_t before = Lines().size();
    fn();
    std::vector<std::string> all = Lines();
    return std::vector<std::string>(all.begin() + long(before), all.end());
  }
  PiecesTestEntities entities;
  PiecesTestScene scene;
  PiecesTestEffects effects;
  PiecesTestActors actors;
  PiecesTestNet net;
  PiecesTestPlayers players;
  PiecesTestFrontEnd frontEnd;
  PiecesTestHud hud;
};

// ---- render extras, the attribute-table map, the cover code -------------------

TEST_F(FlowPiecesTest, RenderExtrasDrawWhicheverIsActive) {
  int deaths = 0;
  // Declared outside the inner scope, as is the death counter, because the destructor of the
  // extras still uses both when that scope closes.
  uint64_t probeStorage = 0;
  {
    ModelRenderExtras extras(nullptr);
    EXPECT_FALSE(ModelRenderExtras_IsActive(&extras));  // neither object
    ModelRenderExtras_Render(&extras);
    EXPECT_EQ(scene.planeRenders, 0);

    // The record stays opaque here: the game entities make and free it.
    auto* record = reinterpret_cast<PlaneProbe*>(&probeStorage);
    ModelRenderExtras_SetPlaneEffect(&extras, record);
    EXPECT_FALSE(ModelRenderExtras_IsActive(&extras));  // the plane test fails
    entities.planePasses = true;
    EXPECT_TRUE(ModelRenderExtras_IsActive(&extras));
    ModelRenderExtras_Render(&extras);
    EXPECT_EQ(scene.planeRenders, 1);

    auto* visual = new PiecesTestVisual(&deaths);
    ModelRenderExtras_SetVisual(&extras, visual);
    // Setting the pointer already held must not free it; otherwise the extras would keep a
    // dangling object and the later draws would use it.
    ModelRenderExtras_SetVisual(&extras, visual);  // the same object is kept
    EXPECT_EQ(deaths, 0);
    visual->enabled = 1;
    // The plane test still passes here, yet planeRenders stays at 1: an enabled visual takes the
    // place of the plane effect even in a frame where it does not draw itself.
    ModelRenderExtras_Render(&extras);  // enabled, not drawing now
    EXPECT_EQ(visual->draws, 0);
    EXPECT_EQ(scene.planeRenders, 1);
    visual->drawNow = 1;
    // With enabled and drawNow both set, the scene's skinning answer is the last condition, so
    // switching it alone decides whether the visual draws.
    scene.skinningAllows = false;
    ModelRenderExtras_Render(&extras);
    EXPECT_EQ(visual->draws, 0);
    scene.skinningAllows = true;
    ModelRenderExtras_Render(&extras);
    EXPECT_EQ(visual->draws, 1);  // with two zero values
    // The extras own the visual: replacing it deletes the old one at once, giving deaths 1, and
    // the new one goes with the extras at the end of the scope, giving 2.
    ModelRenderExtras_SetVisual(&extras, new PiecesTestVisual(&deaths));
    EXPECT_EQ(deaths, 1);
  }
  EXPECT_EQ(deaths, 2);
  // Destroying the extras also has the entities stop and destroy the plane effect. The probe must
  // come back as the same pointer that was handed in, exactly once.
  EXPECT_EQ(entities.stops, 1);
  EXPECT_EQ(entities.destroyed, std::vector<PlaneProbe*>{reinterpret_cast<PlaneProbe*>(&probeStorage)});
}

TEST_F(FlowPiecesTest, AttribTableMapKeepsTheFirstNodeAndTakesNothingWhileLocked) {
  // The values are locals, so the map may link them but must not delete them when it is freed.
  AttribTableMap map;
  AttribTableValue a, b, c;
  EXPECT_TRUE(AttribTableMap_Insert(&map, 10, &a));
  EXPECT_FALSE(AttribTableMap_Insert(&map, 10, &b));
  EXPECT_EQ(AttribTableMap_Find(&map, 10), &a);
  EXPECT_EQ(map.map.count, 1);
  // The lock refuses a key that is new and would otherwise be accepted, and the find that follows
  // confirms that nothing was stored behind the false result.
  map.locked = 1;
  EXPECT_FALSE(AttribTableMap_Insert(&map, 11, &c));
  EXPECT_EQ(AttribTableMap_Find(&map, 11), nullptr);
  map.locked = 0;
  AttribTableMap_Free(&map);
  EXPECT_EQ(map.map.count, 0);
  EXPECT_EQ(map.valueCount, 0u);
}

TEST_F(FlowPiecesTest, CoverCodeTakesTheMoveFirst) {
  struct Case {
    bool hasMove;
    int32_t move, own;
    bool six;
  };
  // A non-zero move code decides alone: move 2 with own 6 gives false. A move code of 0 falls back
  // to the actor's own code, so 0 with own 6 gives true. Without a move the move code is ignored,
  // so 6 with own 2 gives false.
  const Case cases[] = {{true, 6, 2, true}, {true, 2, 6, false}, {true, 0, 6, true}, {false, 6, 2, false}};
  for (const Case& c : cases) {
    actors.hasMove = c.hasMove;
    actors.moveCode = c.move;
    actors.ownCode = c.own;
    EXPECT_EQ(Actor_HasCoverCode6(nullptr), c.six) << c.move << " " << c.own;
  }
}

// ---- leaderboards ---------------------------------------------------------------

TEST_F(FlowPiecesTest, LeaderboardColumnsAndTitles) {
  EXPECT_EQ(LeaderboardCategory_ColumnStat(0, 0), 1011u);
  EXPECT_EQ(LeaderboardCategory_ColumnStat(0, 11), 1023u);
  // Columns past a category's last one, and category 12 itself, answer 0 rather than reading
  // beyond the tables. Category 0 runs to column 11, while category 1 already has nothing at
  // column 10.
  EXPECT_EQ(LeaderboardCategory_ColumnStat(0, 12), 0u);
  EXPECT_EQ(LeaderboardCategory_ColumnStat(1, 10), 0u);
  EXPECT_EQ(LeaderboardCategory_ColumnStat(12, 0), 0u);
  EXPECT_EQ(LeaderboardCategory_ColumnStat(7, 10), 1030u);
  EXPECT_EQ(LeaderboardCategory_ColumnStat(11, 6), 1038u);
  AddText(0x9372777Fu, 1426896859u, u"Campaign");
  AddText(3347807u, 1643201377u, u"Co-op");
  // A decoy: the same key in the other table. The title of category 1 must still come from table
  // 3347807, so the lookup has to use both table and key.
  AddText(0x9372777Fu, 1643201377u, u"not this");
  EXPECT_EQ(std::u16string(LeaderboardCategory_Title(0)), u"Campaign");
  EXPECT_EQ(std::u16string(LeaderboardCategory_Title(1)), u"Co-op");
  // Category 2 gives null because its text was not added, whereas category 12 has no title to look
  // up.
  EXPECT_EQ(LeaderboardCategory_Title(2), nullptr);
  EXPECT_EQ(LeaderboardCategory_Title(12), nullptr);
}

TEST_F(FlowPiecesTest, LeaderboardCategoriesFedByTheGame) {
  // Asks afresh on each call, so one lambda serves after every change of game state. The loop runs
  // to 12 to include the index for which the column lookup has no entry.
  auto active = []() {
    std::vector<uint32_t> on;
    for (uint32_t c = 0; c < 13; ++c) {
      if (LeaderboardCategory_IsActive(c)) on.push_back(c);
    }
    return on;
  };
  // A single-player campaign that has not ended well feeds nothing.
  EXPECT_EQ(active(), std::vector<uint32_t>{});
  // Both fields are set before the check: with the level end pending and its result 1, categories
  // 0 and 1 become active. They stay set for the game types tried below, where category 0 remains
  // and the second entry follows the type.
  GameFlow_Vars().levelEndPending = 1;
  GameFlow_Vars().levelEnd.result = 1;
  EXPECT_EQ(active(), (std::vector<uint32_t>{0, 1}));
  Level_SetCurrent("Envs/Any/Level.pc");
  const uint32_t special = Level_CurrentId();
  (void)special;
  GameType_SetSinglePlayer(false);
  // Setting the type and applying its flags are separate steps, and the test does both before
  // asking again.
  GameType_Set(14);
  GameType_ApplyFlags(14);
  EXPECT_EQ(active(), (std::vector<uint32_t>{0, 4}));
  GameType_Set(2);
  GameType_ApplyFlags(2);
  EXPECT_EQ(active(), (std::vector<uint32_t>{0, 6}));
  GameType_Set(7);
  GameType_ApplyFlags(7);
  EXPECT_EQ(active(), (std::vector<uint32_t>{0, 9}));
  GameType_SetSinglePlayer(true);
  GameType_Set(1);
  GameType_ApplyFlags(1);
  EXPECT_EQ(active(), (std::vector<uint32_t>{0, 3}));
  // Best values and sums.
  EXPECT_TRUE(LeaderboardStat_IsBestValue(1004));
  EXPECT_FALSE(LeaderboardStat_IsBestValue(1023));
  EXPECT_FALSE(LeaderboardStat_IsBestValue(1036));
  // Stat 1004 was a best value a moment ago. Leaving single-player and applying the flags of type
  // 7 turns that off, so the answer depends on the game state as well as on the stat.
  GameType_SetSinglePlayer(false);
  GameType_ApplyFlags(7);
  EXPECT_FALSE(LeaderboardStat_IsBestValue(1004));
}

TEST_F(FlowPiecesTest, LeaderboardCellTexts) {
  // 3725.9 seconds is 3600 + 2 * 60 + 5.9, and the fraction is dropped rather than rounded, giving
  // 01:02:05.
  EXPECT_EQ(Printed([] { EXPECT_TRUE(LeaderboardCell_Format(0, 11, 3725.9f)); }),
            std::vector<std::string>{"01:02:05"});
  // Column 0 of category 0 is not formatted here: the call returns false and prints nothing, which
  // leaves the cell to the caller.
  EXPECT_EQ(Printed([] { EXPECT_FALSE(LeaderboardCell_Format(0, 0, 12.0f)); }), std::vector<std::string>{});
  LeaderboardCategory_SetCurrent(8);
  // Code 1038 (column 6): "-" without a page, then the row's value 23 over
  // the cell's value.
  EXPECT_EQ(Printed([] { EXPECT_TRUE(LeaderboardCell_Format(0, 6, 2.0f)); }), std::vector<std::string>{"-"});
  net.loaded = true;
  // A cell value of 0 would be the divisor, so the text is 0.0 instead of the result of a
  // division.
  EXPECT_EQ(Printed([] { EXPECT_TRUE(LeaderboardCell_Format(0, 6, 0.0f)); }), std::vector<std::string>{"0.0"});
  net.filled = true;
  net.rows = 2;
  // Row 1 exists because the page now has two rows. Column 6 divides value 23 by the cell, 5 / 2 =
  // 2.5, and column 2 divides value 19, 9 / 2 = 4.5.
  EXPECT_EQ(Printed([] { EXPECT_TRUE(LeaderboardCell_Format(1, 6, 2.0f)); }), std::vector<std::string>{"2.5"});
  EXPECT_EQ(Printed([] { EXPECT_TRUE(LeaderboardCell_Format(1, 2, 2.0f)); }), std::vector<std::string>{"4.5"});
  // A row the page does not hold is not read.
  EXPECT_EQ(Printed([] { EXPECT_TRUE(LeaderboardCell_Format(5, 6, 2.0f)); }), std::vector<std::string>{"-"});
}

// ---- the damage filter and the notice reset -----------------------------------

namespace {

// Fills the attacker and victim words plus some non-zero payload, so repeat checks compare real
// content. The float goes in by memcpy to store its bit pattern without a numeric conversion.
DamageRecord PiecesDamage(uint32_t attacker, uint32_t victim) {
  DamageRecord r;
  r.header[0] = attacker;
  r.header[2] = victim;
  float f = 25.0f;
  std::memcpy(&r.body[1], &f, 4);
  r.bytes[3] = 9;
  return r;
}

}  // namespace

// An accepted record is kept in the victim's slot with its time, and a later message is compared
// with that copy. It is dropped when the time and the words that take part both match.
TEST_F(FlowPiecesTest, DamageRepeatsAtOneTimeAreDropped) {
  GameType_SetSinglePlayer(false);
  NetMessage m{};
  m.type = kGameMsgDamageRaw;
  m.sender = 1;  // the host
  m.time = 3.0f;
  const DamageRecord r = PiecesDamage(5, 7);
  EXPECT_TRUE(DamageMessage_Accept(m, r));
  EXPECT_FALSE(DamageMessage_Accept(m, r));
  DamageRecord other = r;
  other.header[1] = 99;   // a word that does not take part
  other.body[11] = 123;
  EXPECT_FALSE(DamageMessage_Accept(m, other));
  // The time is still 3.0, so the changed word alone makes this a new hit. It also replaces the
  // stored copy, which is why the next step has to move the time to get the same record through.
  other.body[13] = 1;     // one that does
  EXPECT_TRUE(DamageMessage_Accept(m, other));
  m.time = 3.5f;
  EXPECT_TRUE(DamageMessage_Accept(m, other));  // a later time stamp
  EXPECT_EQ(actors.victim.time, 3.5f);
  // The copy was allocated by the filter and the slot belongs to the double, so the test frees it
  // and clears the pointer.
  delete actors.victim.copy;
  actors.victim.copy = nullptr;
  // A victim that is not a character is always hit.
  const DamageRecord stranger = PiecesDamage(5, 8);
  EXPECT_TRUE(DamageMessage_Accept(m, stranger));
  EXPECT_TRUE(DamageMessage_Accept(m, stranger));
}

TEST_F(FlowPiecesTest, DamageFilterRules) {
  NetMessage m{};
  m.sender = 3;
  const DamageRecord r = PiecesDamage(5, 7);
  // Single-player takes every message, repeats too.
  EXPECT_TRUE(DamageMessage_Accept(m, r));
  EXPECT_TRUE(DamageMessage_Accept(m, r));
  GameType_SetSinglePlayer(false);
  // Machine 3 is neither the host (1) nor the attacker's owner (2).
  EXPECT_FALSE(DamageMessage_Accept(m, r));
  m.sender = 2;
  // Machine 2 owns attacker 5, so the sender is now acceptable and the attacker's record decides:
  // a time of 0 refuses the hit, 0.5 lets it through.
  entities.attackerWithRecord = 5;
  entities.attackerTime = 0.0f;
  EXPECT_FALSE(DamageMessage_Accept(m, r));
  entities.attackerTime = 0.5f;
  // The record and message time have not changed since the start, so this passes only because
  // neither the single-player calls nor the refused ones left a copy to count as a repeat.
  EXPECT_TRUE(DamageMessage_Accept(m, r));
  delete actors.victim.copy;
  actors.victim.copy = nullptr;
  // The decoder reads only a whole record.
  std::vector<uint8_t> bytes(kDamageRecordWireSize, 0);
  // The words are little-endian and four bytes wide, so byte 0 is the low byte of header[0] and
  // byte 8 the low byte of header[2].
  bytes[0] = 5;
  bytes[8] = 7;
  DamageRecord read;
  EXPECT_FALSE(DamageRecord_Read(bytes.data(), kDamageRecordWireSize - 1, &read));
  ASSERT_TRUE(DamageRecord_Read(bytes.data(), kDamageRecordWireSize, &read));
  EXPECT_EQ(read.header[0], 5u);
  EXPECT_EQ(read.header[2], 7u);
}

TEST_F(FlowPiecesTest, NoticeResetFreesTheTextAndClearsTheFlags) {
  // Static because the release hook is a plain function pointer and its lambda cannot capture. It
  // is zeroed separately since a static keeps its value if the test runs again in the same
  // process.
  static int released;
  released = 0;
  // The text comes from new[], so it has to be given back through the notice's own release hook,
  // which uses the matching delete[].
  hud.notice.text = new char16_t[8];
  hud.notice.length = 3;
  hud.notice.capacity = 8;
  hud.notice.release = [](void* p) {
    delete[] static_cast<char16_t*>(p);
    ++released;
  };
  std::memset(hud.notice.flags, 1, sizeof hud.notice.flags);
  MpNotice_Reset();
  EXPECT_EQ(released, 1);
  EXPECT_EQ(hud.notice.text, nullptr);
  EXPECT_EQ(hud.notice.length + hud.notice.capacity, 0u);
  for (uint8_t f : hud.notice.flags) EXPECT_EQ(f, 0);
}

// ---- glue hooks ----------------------------------------------------------------

TEST_F(FlowPiecesTest, PlatformTextGivesWayToThePlainTextWithAPad) {
  const uint32_t key = NameHash_Compute("prompt_use");
  AddText(50, key, u"Press A");
  // The platform variant is stored under the key's hash continued with the suffix, in a table of
  // its own. With the keyboard it wins over the plain text in table 50.
  AddText(kPlatformTextTable, NameHash_Continue(key, "_PC"), u"Press E");
  const TextRef ref{key, 50};
  EXPECT_EQ(std::u16string(TextRef_ResolvePlatform(ref, nullptr)), u"Press E");
  {
    PiecesTestPad pad;
    Input_UpdateDevices();
    ASSERT_TRUE(Input_PadActive());
    EXPECT_EQ(std::u16string(TextRef_ResolvePlatform(ref, nullptr)), u"Press A");
    // A text passed in as already resolved is returned as it is, ahead of the lookup that would
    // have given the plain prompt.
    EXPECT_EQ(std::u16string(TextRef_ResolvePlatform(ref, u"cached")), u"cached");
  }
  Input_DestroyDevices();  // back to the keyboard
  ASSERT_FALSE(Input_PadActive());
  const TextRef none{NameHash_Compute("no_variant"), 0};
  EXPECT_EQ(TextRef_ResolvePlatform(none, nullptr), nullptr);
}

TEST_F(FlowPiecesTest, BindingGroupsFollowTheProfileOptions) {
  // Binding 2 has kind 4 and binding 3 does not, with the same starting value, so the difference
  // after set-up comes from the kind alone.
  players.bindings[2].kind = 4;
  players.bindings[2].value0 = 1.0f;
  players.bindings[2].axis[0] = 0.5f;
  players.bindings[3].kind = 1;
  players.bindings[3].value0 = 1.0f;
  BindingProfileOptions o;
  o.optionWord = 1;
  o.optionB = false;
  o.optionC = false;
  PlayerBindings_SetProfileOptions(o);
  PlayerBindings_Setup(nullptr);
  const std::vector<std::vector<uint32_t>> want = {
      {1, 0, 0x40CBEB87u}, {1, 1, 0x3CBC1016u}, {2, 0, 0x17294730u}, {2, 1, 0x3ACB5CC9u},
      {3, 0, 0x250DC833u}, {3, 1, 0x3D0505E6u}, {4, 0, 0x3EB88795u}, {4, 1, 0x39D4B144u}};
  EXPECT_EQ(players.loads, want);
  EXPECT_EQ(players.applied, 1);
  EXPECT_EQ(players.bindings[2].value0, 0.0f);
  EXPECT_EQ(players.bindings[2].axis[0], 0.0f);
  // The axis target points into the record itself, so the record must stay where it is; a plain
  // copy would still point at the original.
  EXPECT_EQ(players.bindings[2].axisTarget[1], &players.bindings[2].axis[1]);
  EXPECT_EQ(players.bindings[3].value0, 1.0f);  // not kind 4
  players.loads.clear();
  PlayerBindings_SetProfileOptions(BindingProfileOptions());
  PlayerBindings_Setup(nullptr);
  // The second load is group 1, slot 1. Its hash changes from 0x3CBC1016 with the options above to
  // this one with the default options.
  EXPECT_EQ(players.loads[1][2], 0xE2B25465u);
}

TEST_F(FlowPiecesTest, GlyphFallbacksAndCheckedChannels) {
  int g60 = 0, g63 = 0, g13 = 0;
  // Entries 14, 15, 59, 20 and 76 are left null on purpose. The first two are answered from 60 and
  // 63, and 59 from 13, while 20 has no substitute and stays null.
  const void* defaults[80] = {};
  defaults[60] = &g60;
  defaults[63] = &g63;
  defaults[13] = &g13;
  const InputGlyphRecord def{-1, defaults, 80};
  const void* padGlyphs[80] = {};
  padGlyphs[63] = &g63;
  const InputGlyphRecord perPad[1] = {{1, padGlyphs, 80}};
  InputGlyphSet set{&def, perPad, 1};
  int32_t device = 0;
  EXPECT_EQ(InputGlyph_Get(&set, 14, &device), &g60);
  EXPECT_EQ(device, -1);
  EXPECT_EQ(InputGlyph_Get(&set, 15, nullptr), &g63);
  EXPECT_EQ(InputGlyph_Get(&set, 59, nullptr), &g13);
  EXPECT_EQ(InputGlyph_Get(&set, 20, nullptr), nullptr);
  EXPECT_EQ(InputGlyph_Get(&set, 5000, nullptr), nullptr);  // past the record
  {
    PiecesTestPad pad;
    Input_UpdateDevices();
    EXPECT_EQ(InputGlyph_Get(&set, 76, &device), &g63);
    // Both records hold the same pointer at 63, so the glyph alone cannot tell which one answered.
    // The device number does: 1 for the pad's record, -1 for the default one.
    EXPECT_EQ(device, 1);
  }
  Input_DestroyDevices();
  set.defaultRecord = nullptr;
  EXPECT_EQ(InputGlyph_Get(&set, 14, nullptr), nullptr);
}

TEST_F(FlowPiecesTest, MinimiseAsksForThePauseOnlyInASinglePlayerLevel) {
  Window_OnMinimise();
  EXPECT_EQ(frontEnd.pauses, 0);  // no level timer
  // The timer stays non-zero from here on, so each later step turns on one condition: the front
  // end blocking, then the page shown, then the game type.
  hud.timer = 5;
  frontEnd.blocking = true;
  Window_OnMinimise();
  EXPECT_EQ(frontEnd.pauses, 0);
  frontEnd.blocking = false;
  Window_OnMinimise();
  EXPECT_EQ(frontEnd.pauses, 1);
  frontEnd.page = 3;
  Window_OnMinimise();
  EXPECT_EQ(frontEnd.pauses, 1);
  // Page 12 has the element, so it is acted on and the pause is requested too. Page 3 lacks it,
  // and there the minimise does nothing.
  frontEnd.page = 12;
  Window_OnMinimise();
  EXPECT_EQ(frontEnd.pauses, 2);
  EXPECT_EQ(frontEnd.acted, std::vector<uint32_t>{77});
  GameType_SetSinglePlayer(false);
  Window_OnMinimise();
  EXPECT_EQ(frontEnd.pauses, 2);
}

TEST_F(FlowPiecesTest, LocalPlayerStatesGoToNine) {
  LocalPlayer_ResetStates();
  // Object 0 is set directly and object 1 goes through a change, both to state 9 and in that
  // order.
  EXPECT_EQ(players.calls, (std::vector<std::vector<int32_t>>{{0, 9, 0}, {1, 9, 1}}));
  players.calls.clear();
  // A missing object is skipped without stopping the other one.
  players.present[0] = false;
  LocalPlayer_ResetStates();
  EXPECT_EQ(players.calls, (std::vector<std::vector<int32_t>>{{1, 9, 1}}));
  players.calls.clear();
  // Slot 2 and then an unused record must both leave the states alone. The log is not cleared
  // between the two calls, so the final check covers them together.
  players.slot = 2;
  LocalPlayer_ResetStates();
  players.slot = 0;
  players.inUse = false;
  LocalPlayer_ResetStates();
  EXPECT_TRUE(players.calls.empty());
}

TEST_F(FlowPiecesTest, EventBlueprintIndexWidth) {
  ASSERT_TRUE(Blueprint_InstallChunkHandler());
  BlueprintWriterBlueprint bp;
  bp.key = kEventBlueprintCategory;
  // The key is written both to the property and to its set, and the parent key is what ties an
  // entry to the base. The reference is dropped before the next emplace_back, which may move the
  // elements.
  auto add = [&](uint32_t key, uint32_t parent) {
    BlueprintWriterProperty& p = bp.properties.emplace_back();
    p.key = p.set.key = key;
    p.set.parentKey = parent;
  };
  add(kEventBlueprintBase, 0);
  add(101, kEventBlueprintBase);
  // Two steps from the base, so it is kept only if the parent chain is followed beyond the direct
  // parent.
  add(102, 101);
  add(103, 0);  // not an event
  ChunkBuilder b;
  b.FileHeader();
  BlueprintWriter_WriteChunk(b, 3, false, {bp});
  b.EndMarker();
  const std::vector<uint8_t>& file = b.Bytes();
  MemReadStream s(file.data(), uint32_t(file.size()));
  ASSERT_TRUE(ChunkReader_ReadFileHeader(&s));
  while (Chunk_Dispatch(&s, -1)) {
  }
  // Parents are resolved before the index is built, because membership is decided by whether the
  // chain leads to the event base.
  Blueprint_ResolveParents(kEventBlueprintCategory);
  EventBlueprintIndex_Build();
  EXPECT_EQ(EventBlueprintIndex_Count(), 4u);  // three kept, then the base
  EXPECT_EQ(EventBlueprintIndex_KeyAt(3), kEventBlueprintBase);
  // Positions 0 to 3 would fit in two bits; three bits are enough to hold the count 4 itself, 100
  // in binary.
  EXPECT_EQ(EventBlueprintIndex_Bits(), 3u);
  EXPECT_EQ(EventBlueprintIndex_Find(103), -1);
  // The position is not pinned down, just that 102 was found; the base at the end is the one place
  // checked exactly.
  EXPECT_GE(EventBlueprintIndex_Find(102), 0);
}

TEST_F(FlowPiecesTest, InputStateChunkOnlyWithAController) {
  MemoryStream* ms = MemoryStream_Create(256);
  ms->BeginWrite(false);
  EXPECT_TRUE(GameState_WriteFinal(ms));
  // Having nothing to write still counts as success. The first two calls leave the stream empty,
  // so the chunk written by the third starts at offset 0.
  EXPECT_EQ(ms->Size(), 0u);
  players.manager = true;
  EXPECT_TRUE(GameState_WriteFinal(ms));
  EXPECT_EQ(ms->Size(), 0u);
  players.controller = true;
  EXPECT_TRUE(GameState_WriteFinal(ms));
  // Four header words take 16 bytes and the double's body adds one 4-byte word, which makes 20.
  ASSERT_EQ(ms->Size(), 20u);
  uint32_t words[5];
  std::memcpy(words, ms->Data(), sizeof words);
  EXPECT_EQ(words[0], ChunkTag("inpt"));
  EXPECT_EQ(words[1], 20u);  // the whole chunk with its header
  EXPECT_EQ(words[2], 0u);
  EXPECT_EQ(words[3], 0u);
  EXPECT_EQ(words[4], 0xABCD1234u);
  MemoryStream_Destroy(ms);
}
