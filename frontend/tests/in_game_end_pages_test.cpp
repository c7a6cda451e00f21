/*
 * Tests what the in-game end pages show and when they close: mission statistics, objective lines,
 * the pause page and its movie. The statistics functions are called directly, the objective page
 * is driven through console commands whose printed text is compared, and the pause page runs
 * against a recording GUI service. Objectives, texts, the game type and the pause flag live
 * outside the tests, so each test that changes them puts them back or clears them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/console.h"
#include "entity/engine_classes/objectives/objective_runtime.h"
#include "frontend/ingame/map_objectives_page.h"
#include "frontend/ingame/mission_pages.h"
#include "game/flow/game_flow.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/services/gui_service.h"
#include "gui/elements/menu_fmv.h"
#include "hud/pages/in_game_pages.h"
#include "resources/services/movie_service.h"
#include "resources/text/text_table.h"
#include "tools/testsupport/console_capture.h"

namespace {

TEST(MissionCompleteStatsTest, ColumnsByGameType) {
  struct Case {
    uint32_t type;
    bool singlePlayer;
    uint32_t ids[3];
  };
  // Types 0 and 14 share their columns, as do 1 and 17 in single player. For type 1 the
  // single-player flag changes only the third column, 1034 against 1027. An id of 0 marks a column
  // without a statistic, as in the third of type 3.
  const Case cases[] = {
      {0, false, {1011, 1012, 1014}}, {1, true, {1004, 1025, 1034}}, {1, false, {1004, 1025, 1027}},
      {2, false, {1011, 1032, 1007}}, {3, false, {1011, 1022, 0}},   {4, false, {0, 0, 0}},
      {13, true, {0, 0, 0}},          {14, false, {1011, 1012, 1014}}, {17, true, {1004, 1025, 1034}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    // Left uninitialised on purpose of the check: the call has to write all three slots, zeros
    // included, for the comparison to hold.
    uint32_t ids[3];
    MissionComplete_StatColumns(c.type, c.singlePlayer, ids);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ids[i], c.ids[i]) << i;
  }
}

TEST(MissionCompleteStatsTest, FormatsAndCombinedValues) {
  struct Case {
    uint32_t id;
    int32_t value;
    const char* text;
  };
  // 3725 seconds are 1 hour (3600), 2 minutes (120) and 5 seconds, each padded to two digits. The
  // id alone picks the format, and a plain number keeps its sign.
  const Case cases[] = {{1023, 3725, "01:02:05"}, {1034, 55, "55 %"}, {1016, 12, "12 m"}, {1011, -3, "-3"}};
  for (const Case& c : cases) {
    char text[32];
    MissionComplete_FormatStat(c.id, c.value, text, sizeof(text));
    EXPECT_EQ(std::string(text), c.text) << c.id;
  }
  const int32_t values[3] = {3, 7, 5};
  // Statistic 1025 combines to the largest value, 7, while 1011 adds up 3 + 7 + 5 = 15. With a
  // count of 0 the result is 0 and the array's contents do not matter.
  EXPECT_EQ(MissionComplete_Combine(1025, values, 3), 7);
  EXPECT_EQ(MissionComplete_Combine(1011, values, 3), 15);
  EXPECT_EQ(MissionComplete_Combine(1011, values, 0), 0);
}

class MapPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MapAndObjectivesPage_Register();
    TextTable* texts = TextTable_Create(kTable, 2, 128);
    ASSERT_TRUE(texts);
    TextTable_AddEntry(texts, 1, u"Gather the crates");
    TextTable_AddEntry(texts, 2, u"Leave the yard");
    Place(first, 1, 1, 1, 3);
    Place(second, 2, 2, 0, 0);
  }
  void TearDown() override {
    // The list is given pointers to the fixture's own members, so both must be taken out before
    // the fixture is destroyed.
    ObjectiveList_Remove(&first);
    ObjectiveList_Remove(&second);
    TextTableRegistry_Clear();
  }
  static void Place(ObjectiveRuntime& o, int32_t number, uint32_t key, uint32_t state, uint32_t target) {
    o.number = number;
    o.textKey = key;
    o.textTable = kTable;
    o.state = state;
    o.current = 1;
    o.target = target;
    ASSERT_TRUE(ObjectiveList_Insert(&o));
  }
  static constexpr uint32_t kTable = 0x3FA06E5Au;
  ObjectiveRuntime first{0x5101u}, second{0x5102u};
};

TEST_F(MapPageTest, ObjectivesCountBackFromTheNewest) {
  // Index 0 is the objective with the highest number, here 2. Its target of 0 leaves out the
  // counter, while the first objective prints its current 1 of 3. Index 2 is past the end and
  // gives an empty line.
  EXPECT_EQ(ConsoleCapture_Run(u"Frontend.MapAndObjectives.RenderObjective 0"), "Leave the yard\n");
  EXPECT_EQ(ConsoleCapture_Run(u"Frontend.MapAndObjectives.RenderObjective 1"), "Gather the crates (1 / 3)\n");
  EXPECT_EQ(ConsoleCapture_Run(u"Frontend.MapAndObjectives.RenderObjective 2"), "\n");
  // State 1 counts as ready and state 0 as pending; an index past the end, such as 5, answers 0.
  EXPECT_EQ(ConsoleCapture_Run(u"Frontend.MapAndObjectives.CanRenderReadyObjective 1"), "1\n");
  EXPECT_EQ(ConsoleCapture_Run(u"Frontend.MapAndObjectives.CanRenderReadyObjective 0"), "0\n");
  EXPECT_EQ(ConsoleCapture_Run(u"Frontend.MapAndObjectives.CanRenderPendingObjective 0"), "1\n");
  EXPECT_EQ(ConsoleCapture_Run(u"Frontend.MapAndObjectives.CanRenderCompleteObjective 0"), "0\n");
  EXPECT_EQ(ConsoleCapture_Run(u"Frontend.MapAndObjectives.CanRenderPendingObjective 5"), "0\n");
  // Without its text an objective is not shown.
  first.textKey = 9;
  // Key 9 has no entry in the table, so the ready check turns to 0, yet rendering still prints the
  // counter after an empty text.
  EXPECT_EQ(ConsoleCapture_Run(u"Frontend.MapAndObjectives.CanRenderReadyObjective 1"), "0\n");
  EXPECT_EQ(ConsoleCapture_Run(u"Frontend.MapAndObjectives.RenderObjective 1"), " (1 / 3)\n");
}

// Stands in for the GUI service: it records the closed page ids in order, counts box closings and
// answers queries from fields the test sets. Closing changes none of those fields, so boxes stay
// up until the test clears them.
class ClosedPages : public GuiService {
 public:
  void GUIMenu_ClosePage(uint32_t id, bool) override { closed.push_back(id); }
  bool GUIMenu_IsPageOpen(uint32_t id) override { return id == kFinalMissionCompletePageId && finalOpen; }
  bool MessageBox_AnyQueued() override { return boxes; }
  void MessageBox_CloseAll() override { ++boxClosings; }
  // Only cache id 5 has a movie; other ids report -1, meaning none plays.
  int32_t MenuMovie_State(int32_t cacheId) override { return cacheId == 5 ? movieState : -1; }
  std::vector<uint32_t> closed;
  bool finalOpen = false;
  bool boxes = false;
  int boxClosings = 0;
  int32_t movieState = -1;
};

// The pause page closes itself once nobody is paused, unless the final
// mission-complete page is up; boxes still up are closed first, the page
// on a later update.
TEST(PausePageTest, ClosesWhenNobodyIsPaused) {
  struct Case {
    const char* name;
    uint8_t paused;
    bool finalOpen, boxes;
    size_t closes;
    int boxClosings;
  };
  const Case cases[] = {{"still paused", 1, false, false, 0, 0},
                        {"resumed", 0, false, false, 1, 0},
                        {"final page up", 0, true, false, 0, 0},
                        {"a box is up", 0, false, true, 0, 1},
                        {"paused with a box up", 1, false, true, 0, 0}};
  // The game type is shared by the whole process, so the earlier value is kept and restored after
  // the loop.
  const bool savedSingle = GameType_IsSinglePlayer();
  GameType_SetSinglePlayer(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClosedPages gui;
    gui.finalOpen = c.finalOpen;
    gui.boxes = c.boxes;
    GuiService_Install(&gui);
    InGamePages_Reset();
    HudScreen_State().open = 1;
    GameFlow_Vars().pauseFlag = c.paused;
    // One update per case: with a box up, it closes the boxes and leaves the page open.
    PausePage_Update();
    EXPECT_EQ(gui.boxClosings, c.boxClosings);
    ASSERT_EQ(gui.closed.size(), c.closes);
    if (c.closes) {
      EXPECT_EQ(gui.closed[0], InGamePageTable_PageId(3));
    }
    // The service is a local of the loop body and must be uninstalled before it goes out of scope.
    GuiService_Install(nullptr);
  }
  GameFlow_Vars().pauseFlag = 0;
  InGamePages_Reset();
  GameType_SetSinglePlayer(savedSingle);
}

// The movie page's movie is over when none plays under its element's id or
// it finished (6) or failed (8); other elements never end it.
TEST(PausePageTest, TheMoviePagesMovieIsOverWhenItEndsOrIsGone) {
  ClosedPages gui;
  GuiService_Install(&gui);
  MenuFmv movie;
  movie.cacheId = 5;
  struct Case {
    int32_t state;
    bool over;
  };
  for (const Case& c : {Case{-1, true}, Case{3, false}, Case{kFmvFinished, true}, Case{kFmvFailed, true}}) {
    gui.movieState = c.state;
    EXPECT_EQ(PausePage_MovieOver(&movie), c.over) << c.state;
  }
  movie.cacheId = 6;  // no movie under this id
  // State 3 would keep a movie running, but the lookup goes by cache id and 6 reports -1, so the
  // movie counts as over.
  gui.movieState = 3;
  EXPECT_TRUE(PausePage_MovieOver(&movie));
  MenuImage image;
  // An image element or a null pointer is no movie, and the answer is false although no movie is
  // playing for it.
  EXPECT_FALSE(PausePage_MovieOver(&image));
  EXPECT_FALSE(PausePage_MovieOver(nullptr));
  GuiService_Install(nullptr);
}

}  // namespace
