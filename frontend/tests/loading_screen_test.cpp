/*
 * Checks how objective records are read from a chunk body and how the loading screen's console
 * commands act on them, on the hints and on the loadout. The reader is tested alone first: a spec
 * becomes bytes, the bytes a stream, and the stream a record that is compared with a table of
 * expected results. The other tests share a fixture that registers the screen's commands and
 * installs two service doubles; they set global state directly, run commands by name and compare
 * the printed text or the state afterwards. That state outlives a test, so the fixture has to put
 * it back each time.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "animation/services/net_service.h"
#include "app/console.h"
#include "app/console_registry.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/text/name_hash.h"
#include "foundation/time/random.h"
#include "frontend/loading/loading_screen.h"
#include "frontend/loading/objective_info.h"
#include "game/flow/game_flow.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/profile/loadout.h"
#include "game/flow/profile/profile.h"
#include "game/flow/services/frontend_service.h"
#include "gui/manager/gui_menu.h"
#include "gui/widgets/menu_numeric.h"
#include "hud/pages/in_game_pages.h"
#include "hud/map/map_screen.h"
#include "hud/loadout/loadout_data.h"
#include "resources/blueprint.h"
#include "resources/text/text_table.h"
#include "resources/chunk_dispatcher.h"
#include "tools/blueprint_writer.h"
#include "tools/chunk_builder.h"
#include "tools/level_data_writer.h"
#include "tools/testsupport/console_capture.h"
#include "tools/testsupport/scoped_install.h"

namespace {

// The text comes back with a newline after each printed line, so a command that prints an empty
// text gives one bare newline here. A caller that needs only the text leaves result null.
std::string Exec(const std::u16string& line, uint8_t* result = nullptr) {
  return ConsoleCapture_Run(line.c_str(), result);
}

// Reads a body with the reader (single player, not continuing, unless told).
bool Read(const ObjectInfoWriterSpec& spec, ObjectiveInfoRecord* out, bool singlePlayer = true,
          bool continuing = false, uint32_t cut = 0) {
  std::vector<uint8_t> body = ObjectInfoWriter_Body(spec);
  // The cut is limited to the body's size, so the erase never starts before the first byte. The
  // stream and the entered body both get the shortened size, so that the reader sees a chunk that
  // really ends there.
  if (cut) body.erase(body.end() - std::ptrdiff_t(cut < body.size() ? cut : body.size()), body.end());
  MemReadStream s(body.data(), uint32_t(body.size()));
  ChunkReader_EnterBody(&s, uint32_t(body.size()));
  return ObjectiveInfo_ReadInto(&s, spec.version, singlePlayer, continuing, out);
}

// A position is three floats with its index first and the objective's key last, so a test can tell
// from a value which position it is looking at: Objective(0, 1, 12) has 7, 0, 1 as its eighth.
ObjectInfoWriterObjective Objective(uint32_t number, uint32_t key, uint32_t positions = 0, uint32_t target = 0) {
  ObjectInfoWriterObjective o;
  o.number = number;
  o.table = 0x3FA06E5Au;
  o.key = key;
  o.target = target;
  for (uint32_t i = 0; i < positions; ++i) o.positions.insert(o.positions.end(), {float(i), 0.0f, float(key)});
  return o;
}

std::vector<uint32_t> Keys(const ObjectiveInfoRecord& r) {
  std::vector<uint32_t> keys;
  for (const ObjectiveInfo& o : r.objectives) keys.push_back(o.key);
  return keys;
}

// The answer and the keys are separate expectations in each row, because a read that fails can
// still leave the objectives it finished before the failure.
TEST(ObjectiveInfoRead, VersionsOrderPositionsIconsAndCuts) {
  struct Case {
    const char* what;
    ObjectInfoWriterSpec spec;
    bool singlePlayer, continuing;
    uint32_t cut;
    bool ok;
    std::vector<uint32_t> keys;
    uint32_t positions;  // of the first objective read
    uint32_t icons;
    bool setsCounts, setsIcons;
  };
  std::vector<Case> cases;
  // Specs made here say current 2 whatever the number of objectives, and the loop expects that
  // value back wherever an objective was read.
  auto spec = [](uint32_t version, std::vector<ObjectInfoWriterObjective> objectives) {
    ObjectInfoWriterSpec s;
    s.version = version;
    s.current = 2;
    s.objectives = std::move(objectives);
    return s;
  };
  cases.push_back({"version 0, sorted by number", spec(0, {Objective(3, 30), Objective(1, 10), Objective(2, 20)}), true,
                   false, 0, true, {10, 20, 30}, 0, 0, true, false});
  // Key 5 has number 0 and moves to the front; 11 and 12 share number 1 and must not change
  // places, so the sort has to be a stable one.
  cases.push_back({"equal numbers keep the file's order", spec(0, {Objective(1, 11), Objective(0, 5), Objective(1, 12)}),
                   true, false, 0, true, {5, 11, 12}, 0, 0, true, false});
  cases.push_back({"version 1, three positions", spec(1, {Objective(0, 1, 3), Objective(1, 2, 1)}), true, false, 0, true,
                   {1, 2}, 3, 0, true, false});
  // The four positions past the eighth still have to be consumed. Left in the stream, they would
  // be taken for the start of the second objective and key 2 would not come out.
  cases.push_back({"twelve positions: eight kept, the next record read after the rest",
                   spec(1, {Objective(0, 1, 12), Objective(1, 2, 2)}), true, false, 0, true, {1, 2}, 8, 0, true, false});
  cases.push_back({"continuing: version 1 leaves the game's counts", spec(1, {Objective(0, 1)}), true, true, 0, true, {1},
                   0, 0, false, false});
  // The three icons carry flags 0, 2 and 1. Single player keeps one of them, the other way of
  // reading all three.
  ObjectInfoWriterSpec icons = spec(2, {Objective(0, 1)});
  icons.icons.resize(3);
  icons.icons[0].flag = 0;
  icons.icons[1].flag = 2;
  icons.icons[2].flag = 1;
  cases.push_back({"single player keeps the icon of flag 0", icons, true, false, 0, true, {1}, 0, 1, true, true});
  cases.push_back({"otherwise flags below the count", icons, false, false, 0, true, {1}, 0, 3, true, true});
  cases.push_back({"continuing: version 2 sets the counts, not the icons", icons, false, true, 0, true, {1}, 0, 3, true,
                   false});
  ObjectInfoWriterSpec tooMany = spec(0, {Objective(0, 1)});
  tooMany.storedCount = 1000;
  cases.push_back({"a count above the chunk ends the read", tooMany, true, false, 0, false, {}, 0, 0, true, false});
  // Eight bytes off the end leave the second objective incomplete. The first stays with its one
  // position, and the read still answers false.
  cases.push_back({"a cut record keeps the ones before",
                   spec(1, {Objective(0, 1, 1), Objective(1, 2, 4)}), true, false, 8, false, {1}, 1, 0, true, false});
  // One position is written but 0x20000000 are claimed. At three floats each that is 6442450944
  // bytes, more than 32 bits can count, so a bound worked out by a 32-bit multiplication would
  // wrap.
  ObjectInfoWriterSpec bigP = spec(1, {Objective(0, 1, 1)});
  bigP.objectives[0].storedPositionCount = 0x20000000;
  cases.push_back({"a position count above the chunk", bigP, true, false, 0, false, {}, 0, 0, true, false});
  cases.push_back({"version 3 is not read", spec(3, {Objective(0, 1)}), true, false, 0, false, {}, 0, 0, false, false});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ObjectiveInfoRecord r;
    EXPECT_EQ(Read(c.spec, &r, c.singlePlayer, c.continuing, c.cut), c.ok);
    EXPECT_EQ(Keys(r), c.keys);
    // Without an objective there is no first one to look at, so the rows that read nothing end
    // here and their remaining columns are not compared.
    if (!r.objectives.count) continue;
    EXPECT_EQ(r.objectives[0].positionCount, c.positions);
    // An x of 7 at index 7 shows that the first eight of the twelve were kept. Had the last eight
    // been kept, it would be 11.
    if (c.positions == 8) {
      EXPECT_EQ(r.objectives[0].positions[7][0], 7.0f);
    }
    EXPECT_EQ(r.current, 2u);
    EXPECT_EQ(r.icons.count, c.icons);
    EXPECT_EQ(r.setsGameCounts != 0, c.setsCounts);
    EXPECT_EQ(r.setsGameIcons != 0, c.setsIcons);
  }
}

class RecordingFrontEnd final : public FrontEndService {
 public:
  LoadoutSelection* LoadoutPage_Selection() override {
    // The mirror is filled anew on each call, so the caller gets the loadout as it is now and not
    // as it was at an earlier call.
    Loadout_FillSelectionMirror();
    return Loadout_SelectionMirror();
  }
};
// Counts the confirmations that reach the network, which is how a test sees that a second confirm
// was swallowed.
class RecordingNet final : public NetService {
 public:
  void Lobby_SetLoadoutConfirmed() override { ++confirmations; }
  int confirmations = 0;
};

class LoadingScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The commands write the chosen loadout into the profile and a hint draw steps the global
    // generator, so both are copied here and put back in TearDown.
    saved = Profile_Get().progress;
    savedRandom = *Random_Global();
    GameType_SetSinglePlayer(true);
    LoadingScreen_RegisterLoadoutVariables();
    LoadingScreenPage_Register();
  }
  void TearDown() override {
    LoadingScreen_Reset();
    LoadingScreen_Unregister();
    LoadoutLists_Clear();
    LoadoutState& s = Loadout_State();
    // The selection goes back to the first entry of each list. The lists themselves were emptied
    // above, so an index kept from one test would point past the end in the next.
    s.rifleIndex = s.pistolIndex = s.secondaryIndex = 0;
    // The budget test lowers the capacity to 5; capacity and both remaining counts return to 10
    // together, so they agree again.
    s.itemCapacity = 10;
    s.remaining = s.previousRemaining = 10;
    s.character = 0;
    LoadingScreenState& ls = LoadingScreen_State();
    ls.loadoutDirty = 0;
    ls.category = 0;
    // The adversarial page's init changes this index, and the budget test needs the loading
    // stage's page.
    ls.pageIndex = kLoadingStagePageIndex;
    GameObjective_State() = {0, 0, false, {}};
    GUIMenu_UnloadAllPages();
    InGamePage_ClearElementCache();
    MapScreen_Destroy();
    TextTableRegistry_Clear();
    Blueprints_ReleaseAll();
    GameType_Reset();
    Profile_Get().progress = saved;
    *Random_Global() = savedRandom;
  }
  // A failed ASSERT leaves only this helper, not the test that called it. The array is freed
  // first, so a second call replaces the ids instead of adding to them.
  static void Fill(Array<uint32_t>& a, std::vector<uint32_t> ids) {
    Array_Free(a);
    ASSERT_TRUE(Array_Reserve(a, uint32_t(ids.size())));
    for (uint32_t id : ids) Array_Append(a, id);
  }
  ProfileProgress saved;
  Random savedRandom{};
  // Members are destroyed in reverse order, so each install goes before the double it points to.
  // They live in the fixture, which also keeps them installed while TearDown runs.
  RecordingFrontEnd frontEnd;
  ScopedInstall<FrontEndService> frontEndInstall{&FrontEndService_Get, &FrontEndService_Install, &frontEnd};
  RecordingNet net;
  ScopedInstall<NetService> netInstall{&NetService_Get, &NetService_Install, &net};
};

// The chunk read on the loader thread reaches the map commands at the main
// thread's next step, and sets the game's counts.
TEST_F(LoadingScreenTest, TheStagedChunkAnswersTheMapCommands) {
  // The table key is the one Objective() writes into its records; with another key the lookups
  // below would find no text.
  TextTable* table = TextTable_Create(0x3FA06E5Au, 2, 128);
  ASSERT_NE(table, nullptr);
  ASSERT_TRUE(TextTable_AddEntry(table, 10, u"Gather"));
  ASSERT_TRUE(TextTable_AddEntry(table, 20, u"Leave"));
  ObjectInfoWriterSpec spec;
  spec.current = 2;
  spec.objectives = {Objective(0, 10, 2, 3), Objective(1, 20)};
  spec.icons.resize(1);
  std::vector<uint8_t> body = ObjectInfoWriter_Body(spec);
  MemReadStream s(body.data(), uint32_t(body.size()));
  ChunkReader_EnterBody(&s, uint32_t(body.size()));
  ObjectiveInfo_Read(&s, 2);
  EXPECT_EQ(LoadingScreen_State().info.objectives.count, 0u) << "not adopted before the main thread's step";
  // No step is called by hand between the read and this line: running a command is enough to have
  // the staged record adopted. Index 0 is the newest objective, the entry at current - 1 = 1, and
  // index 1 is the one before it.
  EXPECT_EQ(Exec(u"Frontend.LoadingScreen.Map.DisplayObjectiveText 0"), "Leave\n");
  // This objective has a target of 3, so the progress is added to the text. The one above has
  // target 0 and is printed bare.
  EXPECT_EQ(Exec(u"Frontend.LoadingScreen.Map.DisplayObjectiveText 1"), "Gather (0 / 3)\n");
  EXPECT_EQ(Exec(u"Frontend.LoadingScreen.Map.DisplayObjectiveNumber 1"), "0\n");
  EXPECT_EQ(Exec(u"Frontend.LoadingScreen.Map.DisplayObjectiveText 2"), "\n");
  EXPECT_EQ(Exec(u"Frontend.LoadingScreen.Map.IsObjectiveReady 0"), "1\n");
  EXPECT_EQ(GameObjective_State().current, 2u);
  EXPECT_EQ(GameObjective_State().icons.count, 1u);
  Exec(u"Frontend.LoadingScreen.OnInit 1");
  ASSERT_TRUE(MapScreen_Get());
  EXPECT_TRUE(MapScreen_Get()->objectiveShown);
  EXPECT_EQ(MapScreen_Get()->objectiveNumber, 1u) << "the entry at current - 1";
  EXPECT_EQ(MapScreen_Get()->displayMode, 9u);
  EXPECT_EQ(MapScreen_Get()->players.count, 1u);
  EXPECT_EQ(MapScreen_Get()->players[0].kind, 4u);
}

// A file's current count outside 1 .. N shows nothing, on the map and in
// the list.
TEST_F(LoadingScreenTest, ACurrentCountOutsideTheListShowsNothing) {
  // With two objectives the entry at current - 1 would be before the list for 0 and at index 4,
  // past its end, for 5.
  for (uint32_t current : {0u, 5u}) {
    SCOPED_TRACE(current);
    ObjectInfoWriterSpec spec;
    spec.current = current;
    spec.objectives = {Objective(0, 10), Objective(1, 20)};
    ObjectiveInfoRecord read;
    ASSERT_TRUE(Read(spec, &read));
    // The record goes straight into the screen's state here, without the staging that
    // ObjectiveInfo_Read uses.
    ObjectiveInfoRecord_Take(&LoadingScreen_State().info, &read);
    Exec(u"Frontend.LoadingScreen.OnInit 1");
    ASSERT_TRUE(MapScreen_Get());
    EXPECT_FALSE(MapScreen_Get()->objectiveShown);
    EXPECT_EQ(Exec(u"Frontend.LoadingScreen.Map.DisplayObjectiveNumber 0"), "\n");
    EXPECT_EQ(Exec(u"Frontend.LoadingScreen.Map.DisplayObjectiveNumber 1"), "\n");
    // The next round must get a new map screen, or its check could pass on what this one left
    // behind.
    MapScreen_Destroy();
  }
}

TEST_F(LoadingScreenTest, TheHintIsDrawnFromTheSeededGeneratorPassingOverMissingTexts) {
  TextTable* table = TextTable_Create(kMenuTextTable, 1, 64);
  ASSERT_NE(table, nullptr);
  // Of the four hint keys 1 to 4 only key 3 has a text, so index 2 is the one draw that ends the
  // search.
  ASSERT_TRUE(TextTable_AddEntry(table, 3, u"Stay low"));
  Array<uint32_t> hints;
  ASSERT_TRUE(Array_Reserve(hints, 4));
  for (uint32_t k : {1u, 2u, 3u, 4u}) Array_Append(hints, k);
  for (uint32_t seed = 1; seed < 20; ++seed) {
    // The local generator gets the same two seed words as the global one and so yields the same
    // draws, which lets the test work out the expected index by itself.
    Random_Seed(seed, seed * 7);
    Random r{seed, seed * 7};
    uint32_t expected = 0;
    for (uint32_t i = 0; i < 4; ++i) {
      // Four draws are made at most. If none of them hits index 2, the last drawn index is the
      // expected one.
      expected = (Random_Step(&r) >> 1) % 4;
      if (expected == 2) break;
    }
    EXPECT_EQ(LoadingScreen_PickHint(hints), expected) << seed;
  }
  // All four missing: the fourth draw's index stays.
  Random_Seed(3, 4);
  Random r{3, 4};
  uint32_t last = 0;
  for (uint32_t i = 0; i < 4; ++i) last = (Random_Step(&r) >> 1) % 4;
  // Key 9 has no text either, so now all four hints fail and the loop above, which never stops
  // early, gives the answer.
  hints[2] = 9;
  EXPECT_EQ(LoadingScreen_PickHint(hints), last);
  // A single hint is taken without stepping the generator.
  Random_Seed(5, 9);
  Array_Free(hints);
  ASSERT_TRUE(Array_Reserve(hints, 1));
  Array_Append(hints, 77u);
  EXPECT_EQ(LoadingScreen_PickHint(hints), 0u);
  EXPECT_EQ(Random_Global()->s0, 5u);
  LoadingScreen_State().hints = static_cast<Array<uint32_t>&&>(hints);
  EXPECT_EQ(Exec(u"Frontend.LoadingScreen.PopulateHintText"), "\n");
  // The state owns the array after the move, so the key is changed there. Key 77 had no text and
  // printed an empty line; key 3 has one.
  LoadingScreen_State().hints[0] = 3;
  EXPECT_EQ(Exec(u"Frontend.LoadingScreen.PopulateHintText"), "Stay low\n");
}

// Changing one count lowers the others' maxima to their count plus what
// remains; the budget never leaves 0 .. capacity.
TEST_F(LoadingScreenTest, TheBudgetLimitsTheOtherItemCounts) {
  ASSERT_TRUE(Blueprint_InstallChunkHandler());
  BlueprintWriterBlueprint items;
  items.key = kItemBlueprint;
  for (uint32_t i = 0; i < 2; ++i) {
    BlueprintWriterProperty& p = items.properties.emplace_back();
    // The property keys 0xA1 and 0xA2 are the item ids put into the loadout below, which is how an
    // item finds its own maximum, 4 or 3.
    p.key = p.set.key = 0xA1 + i;
    p.set.entries.push_back(
        AttribWriterEntry::Make(kLoadoutItemMaximumKey, AttribWriterValue::Float(i == 0 ? 4.0f : 3.0f)));
  }
  ChunkBuilder b;
  b.FileHeader();
  BlueprintWriter_WriteChunk(b, 3, false, {items});
  b.EndMarker();
  MemReadStream r(b.Bytes().data(), uint32_t(b.Bytes().size()));
  ASSERT_TRUE(ChunkReader_ReadFileHeader(&r));
  // The dispatcher hands over one chunk per call and answers false when there is no more, so the
  // loop needs no body.
  while (Chunk_Dispatch(&r, -1)) {
  }
  LoadoutState& s = Loadout_State();
  Fill(s.items, {0xA1, 0xA2});
  s.itemCapacity = 5;
  MenuPage* page = new MenuPage;
  page->elementId = InGamePageTable_PageId(kLoadingStagePageIndex);
  MenuNumeric* numerics[2];
  for (uint32_t i = 0; i < 2; ++i) {
    numerics[i] = new MenuNumeric;
    // The loadout finds the numerics by element id on the loading stage's page, so page and
    // elements need the ids from the table, 59 for the first item and 60 for the second.
    numerics[i]->elementId = InGamePageTable_ElementId(59 + i);
    numerics[i]->maximum = 20;
    numerics[i]->value = 2;
    ASSERT_TRUE(MenuElement_AddChild(page, numerics[i]));
  }
  ASSERT_TRUE(GUIMenu_RegisterPage(page));
  struct Step {
    int32_t counts[2];
    int32_t remaining;
    float maxima[2], values[2];
  };
  // An item's maximum is the smaller of its own limit and its count plus what remains. For counts
  // 4 and 0 of a capacity of 5, 1 remains: the first gets min(4, 5) = 4, the second min(3, 1) = 1,
  // and its value drops from 2 to 1. Counts 4 and 3 exceed the capacity, and the remainder stops
  // at 0. The last step raises the maximum again, but the lowered value stays at 1.
  const Step steps[] = {{{2, 0}, 3, {4, 3}, {2, 2}},
                        {{4, 0}, 1, {4, 1}, {2, 1}},
                        {{4, 3}, 0, {4, 3}, {2, 1}},
                        {{0, 0}, 5, {4, 3}, {2, 1}}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.remaining);
    s.itemCounts[0] = step.counts[0];
    s.itemCounts[1] = step.counts[1];
    Loadout_UpdateSelection();
    EXPECT_EQ(s.remaining, step.remaining);
    EXPECT_EQ(Exec(u"Frontend.LoadingScreen.Loadout.PopulateRemaingItemCount 0"),
              std::to_string(step.remaining) + "\n");
    for (uint32_t i = 0; i < 2; ++i) {
      EXPECT_EQ(numerics[i]->maximum, step.maxima[i]) << i;
      EXPECT_EQ(numerics[i]->value, step.values[i]) << i;
    }
  }
}

TEST_F(LoadingScreenTest, ConfirmingHappensOnceAndRearmsTheNextInit) {
  // The flag is cleared by hand so that the check further down can only pass if confirming sets
  // it.
  LoadingScreen_State().needsInit = false;
  EXPECT_EQ(Exec(u"Frontend.LoadingScreen.Loadout.ConfirmedLoadout"), "0\n");
  Exec(u"Frontend.LoadingScreen.Loadout.ConfirmLoadout");
  Exec(u"Frontend.LoadingScreen.Loadout.ConfirmLoadout");
  EXPECT_EQ(net.confirmations, 1);
  EXPECT_TRUE(LoadingScreen_State().needsInit);
  EXPECT_EQ(Exec(u"Frontend.LoadingScreen.Loadout.ConfirmedLoadout"), "1\n");
  EXPECT_EQ(Exec(u"Frontend.LoadingScreen.Loadout.AllConfirmedLoadout"), "1\n") << "single player";
  Exec(u"Frontend.LoadingScreen.OnInit 0");
  EXPECT_EQ(Loadout_State().confirmed, 1) << "a confirmed loadout is not built again";
}

TEST_F(LoadingScreenTest, TheAdversarialPageCommitsUnlessCancelled) {
  LoadoutState& s = Loadout_State();
  ProfileProgress& p = Profile_Get().progress;
  Exec(u"Frontend.AMP.Loadout.OnInit 0");
  EXPECT_EQ(LoadingScreen_State().pageIndex, kAdversarialLoadoutPageIndex);
  // Index 1 selects 0x52 while the profile holds 0, so a commit and a cancel leave different
  // values behind.
  Fill(s.rifles, {0x51, 0x52});
  s.rifleIndex = 1;
  p.loadoutRifle = 0;
  Exec(u"Frontend.AMP.Loadout.CancelLoadout");
  Exec(u"Frontend.AMP.Loadout.OnDeInit 0");
  EXPECT_EQ(p.loadoutRifle, 0u) << "cancelled";
  // The cancel holds for one leaving of the page: the first OnDeInit skips the commit and clears
  // the flag, and the second one commits.
  EXPECT_FALSE(LoadingScreen_State().ampCancel);
  Exec(u"Frontend.AMP.Loadout.OnDeInit 0");
  EXPECT_EQ(p.loadoutRifle, 0x52u);
  EXPECT_EQ(Exec(u"Frontend.AMP.Loadout.OnDeInit"),
            "If the user accepted there changes, copy selector parameters to users game settings.\n");
}

TEST_F(LoadingScreenTest, CharacterSixteenIsAcceptedAndPublishedButHasNoTexts) {
  TextTable* table = TextTable_Create(kMenuTextTable, 1, 64);
  ASSERT_NE(table, nullptr);
  ASSERT_TRUE(TextTable_AddEntry(table, 0x5013C60D, u"Second"));
  uint8_t ok = 0;
  // Characters are counted from 0, so character 1 takes the text "Second".
  Exec(u"Frontend.LoadingScreen.Loadout.Character 1", &ok);
  EXPECT_EQ(Exec(u"Frontend.LoadingScreen.Loadout.CharacterName"), "Second\n");
  Exec(u"Frontend.LoadingScreen.Loadout.Character 16", &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(LoadingScreen_State().loadoutDirty, 1);
  EXPECT_EQ(Exec(u"Frontend.LoadingScreen.Loadout.CharacterName"), "\n");
  // 17 is past the last accepted value and leaves character 16 selected.
  Exec(u"Frontend.LoadingScreen.Loadout.Character 17", &ok);
  EXPECT_EQ(Loadout_State().character, 16);
  // The change waits behind the dirty flag until an update, which writes it to the profile and
  // clears the flag.
  Exec(u"Frontend.LoadingScreen.OnUpdate 0");
  EXPECT_EQ(Profile_Get().progress.loadoutWordA, 16u) << "the single-player character";
  EXPECT_EQ(LoadingScreen_State().loadoutDirty, 0);
}

TEST_F(LoadingScreenTest, PopulateCommandsStopPastTheirLists) {
  LoadoutState& s = Loadout_State();
  Fill(s.items, {0xA1, 0xA2});
  // The byte starts at 1, so the 0 expected below must have been written by the command. Index 2
  // is the first one past the two items.
  uint8_t result = 1;
  Exec(u"Frontend.LoadingScreen.Loadout.PopulateItemName 2", &result);
  EXPECT_EQ(result, 0);
  Exec(u"Frontend.LoadingScreen.Loadout.PopulateRifle 0", &result);
  EXPECT_EQ(result, 0) << "no rifles";
  // This command counts its items from 1: with two items 2 is the last one shown and 3 is the
  // first refused.
  EXPECT_EQ(Exec(u"Frontend.LoadingScreen.Loadout.DisplayItemNumeric 2"), "1\n");
  EXPECT_EQ(Exec(u"Frontend.LoadingScreen.Loadout.DisplayItemNumeric 3"), "0\n");
  EXPECT_EQ(Exec(u"Frontend.LoadingScreen.Loadout.LastRifleSelected"), "1\n") << "index 0 of an empty list";
}

}  // namespace
