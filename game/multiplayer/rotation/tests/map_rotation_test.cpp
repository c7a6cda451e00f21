/*
 * Drives the map rotation through console commands and direct calls, then compares results,
 * printed lines, the queue and the active server settings. The fixture puts a fake environment
 * under the rotation before a test body runs; its callbacks answer from a small level table and
 * record what the rotation asks for in a front-end struct that the test reads back. The rotation
 * and the settings are global state, so the fixture resets the first and restores the second
 * around a test. Within a test the steps build on one another: slot numbers, indices and limits
 * expected late in a body depend on the adds and removals before them.
 */
#include "game/multiplayer/rotation/map_rotation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/console_registry.h"
#include "app/tests/console_test_support.h"
#include "foundation/text/text_util.h"
#include "game/flow/services/frontend_service.h"
#include "game/multiplayer/base/server_settings.h"

namespace {

// Levels by display text and the game types whose map lists hold them.
struct FakeLevel {
  uint32_t id;
  const char16_t* text;
  std::vector<int32_t> types;
  uint32_t mode;
};
// Harbour is listed under three types and Ridge under type 5 alone, so a Ridge request with type 4
// must be refused. The level without a text lets an empty map name find something, though under
// type 4 only.
const FakeLevel kLevels[] = {{11, u"Harbour", {4, 5, 10}, 4}, {12, u"Ridge", {5}, 5}, {13, u"", {4}, 4}};

// The first two fields are inputs that a test sets to choose the lobby or match path; the last
// three record what the rotation did through the callbacks.
struct FakeFrontEnd {
  bool lobbyMenus = true;
  bool inGame = false;
  uint32_t pending = 0;
  int applies = 0;
  int requested = 0;
};
// The environment's callbacks capture nothing, so they reach the running test's state through this
// pointer. It is set from SetUp to TearDown and null otherwise.
FakeFrontEnd* g_fe = nullptr;

MapRotationEnvironment FakeEnvironment() {
  MapRotationEnvironment e;
  // Name and type must both match: "Ridge" with type 5 gives 12, with type 4 it gives 0, which
  // stands for no level. A null name is looked up as an empty one.
  e.findLevel = [](const char16_t* name, int32_t type) -> uint32_t {
    for (const FakeLevel& l : kLevels)
      if (WString_EqualNoCase(l.text, name ? name : u""))
        for (int32_t t : l.types)
          if (t == type) return l.id;
    return 0;
  };
  e.displayText = [](uint32_t id) -> const char16_t* {
    for (const FakeLevel& l : kLevels)
      if (l.id == id) return l.text;
    return u"";
  };
  e.gameMode = [](uint32_t id) -> uint32_t { return id == 12 ? 5 : 4; };
  e.mapCount = [] { return uint32_t(3); };
  // The index is used unchecked, so it has to stay below the 3 that mapCount reports.
  e.mapAt = [](uint32_t i) { return kLevels[i].id; };
  e.typeHasLevel = [](uint32_t id, int32_t type) {
    for (const FakeLevel& l : kLevels)
      if (l.id == id)
        for (int32_t t : l.types)
          if (t == type) return true;
    return false;
  };
  e.lobbyMenusActive = [] { return g_fe->lobbyMenus; };
  e.setPendingLevel = [](uint32_t id) { g_fe->pending = id; };
  e.applySettings = [] { ++g_fe->applies; };
  e.inGame = [] { return g_fe->inGame; };
  e.setRotationRequested = [] { ++g_fe->requested; };
  return e;
}

class MapRotationTest : public ConsoleFixture {
 protected:
  void SetUp() override {
    ConsoleFixture::SetUp();
    // Taken before any command runs, because adding the first map already rewrites level, type and
    // limits in the active settings.
    saved_ = *ServerSettings_Active();
    g_fe = &fe_;
    const MapRotationEnvironment e = FakeEnvironment();
    MapRotation_SetEnvironment(&e);
    MapRotation_Reset();
    MapRotation_RegisterCommands();
  }
  void TearDown() override {
    MapRotation_Reset();
    // The fake environment goes before the pointer is cleared, since its callbacks dereference
    // g_fe.
    MapRotation_SetEnvironment(nullptr);
    g_fe = nullptr;
    *ServerSettings_Active() = saved_;
    ConsoleFixture::TearDown();
  }
  static Run Do(const std::string& line) {
    char16_t wide[512] = {};
    Utf8_ToWide(line.c_str(), wide, 512);
    return Capture(wide);
  }
  // A result of 1 does not prove that a map was added: a refused level and type pair such as
  // "Ridge tdm" gives 1 as well. The assertion leaves this helper alone; the calling test runs on.
  static void Add(const std::string& args) { ASSERT_EQ(Do("MapRotation.AddMap " + args).result, 1) << args; }

  FakeFrontEnd fe_;
  ServerSettings saved_;
};

using Lines = std::vector<std::string>;

// The text needs to begin with a short name, in either case, so "DMX TL=5" still gives 5. "TD" is
// too short for TDM and gives 14, the value for text without a match.
TEST_F(MapRotationTest, GameTypeTextTakesTheFirstShortNameItBeginsWith) {
  const struct {
    const char* text;
    uint8_t type;
  } cases[] = {{"tdm", 4}, {"TTH", 10}, {"DMX TL=5", 5}, {"dm", 5}, {"DOM", 14}, {"1CTF", 14}, {"RVM", 14},
               {"COOP", 14}, {"", 14}, {"TD", 14}};
  for (const auto& c : cases) EXPECT_EQ(MapRotation_ParseGameType(c.text), c.type) << c.text;
  // Only the first 31 characters are looked at, however long the line.
  EXPECT_EQ(MapRotation_ParseGameType(std::string(400, 'T').c_str()), 14);
}

// The rows share one rotation and run in order, so the slot in a message counts the adds that went
// before. A bad limit is reported yet the map still goes in with -1 for that limit, while a bad
// game type stops the command with 0.
TEST_F(MapRotationTest, AddMapCommandTable) {
  const struct {
    const char* args;
    uint8_t result;
    Lines lines;
  } cases[] = {
      {"\"harbour\" tth TL=15 SL=abc", 1,
       {"Invalid scorelimit.", "Map Harbour added to rotation (slot 0)", "Next map will be Harbour (TTH)"}},
      {"Harbour", 0, {"Must specify a valid gametype."}},
      {"Harbour   ", 0, {"Must specify a valid gametype."}},
      {"\"Harbour\"", 0, {"Must specify a valid gametype."}},
      {"Harbour DOM", 0, {"Must specify a valid gametype."}},
      {"Harbour COOP", 0, {"Must specify a valid gametype."}},
      {"Harbour tdm TL=-3 sl=0x10", 1, {"Invalid timelimit.", "Map Harbour added to rotation (slot 1)"}},
      {"Ridge tdm", 1, {"Cannot add map Ridge with game type TDM"}},
      // A data path for a name is only a name that no level has.
      {"\"..\\..\\Envs\\Harbour\" dm", 1, {"Cannot add map ..\\..\\Envs\\Harbour with game type DM"}},
      {"\"\" tdm TL= 7", 1, {"Map  added to rotation (slot 2)"}},
  };
  for (const auto& c : cases) {
    const Run r = Do(std::string("MapRotation.AddMap ") + c.args);
    EXPECT_EQ(r.result, c.result) << c.args;
    EXPECT_EQ(r.lines, c.lines) << c.args;
  }
  const MapRotation& q = MapRotation_Get();
  // Asserted rather than expected, since the checks below index the entries.
  ASSERT_EQ(q.count, 3);
  EXPECT_EQ(q.entries[0].gameType, 10);
  EXPECT_EQ(q.entries[0].timeLimit, 15);
  EXPECT_EQ(q.entries[0].scoreLimit, -1);
  EXPECT_EQ(q.entries[0].teamCount, 2);
  EXPECT_EQ(q.entries[1].timeLimit, -1);
  // The limit was typed as 0x10, so hexadecimal text is taken: 16.
  EXPECT_EQ(q.entries[1].scoreLimit, 16);
  // The row typed "TL= 7", so a blank after the equals sign is skipped.
  EXPECT_EQ(q.entries[2].timeLimit, 7);
  // The name kept is the level's own text, not the typed one.
  EXPECT_EQ(U8(q.entries[0].mapName), "Harbour");
  // Without an argument, or with the help request: the help text, true.
  const Run help = Do("MapRotation.AddMap");
  EXPECT_EQ(help.result, 1);
  EXPECT_EQ(help.lines, (Lines{"Adds map on specified gametype, with optional setting of time limit and score limit",
                               "Syntax: MapRotation.AddMap \"<map>\" <gametype> [TL=<timelimit>] [SL=<scorelimit>]"}));
}

TEST_F(MapRotationTest, TheQueueHoldsSixtyFourAndAnOverlongNameIsCut) {
  // A name past its 255 characters (longer than a console line) is cut, not
  // written past its buffer.
  std::string overlong(2000, 'x');
  overlong.append(" tdm");
  // Called directly because the line would not fit the 512 characters that Do converts. The cut
  // name matches no level, which still returns true and adds nothing.
  EXPECT_TRUE(MapRotation_AddMapCommand(overlong.c_str()));
  EXPECT_EQ(MapRotation_Get().count, 0);
  for (int i = 0; i < 64; ++i) Add("Harbour dm");
  const Run full = Do("MapRotation.AddMap harbour dm");
  EXPECT_EQ(full.result, 0);
  EXPECT_EQ(full.lines, Lines{"Map rotation queue is full, cannot add harbour"});
  EXPECT_EQ(MapRotation_Get().count, 64);
  EXPECT_EQ(Do("MapRotation.NumMapsInRotation").lines, Lines{"MapRotation.NumMapsInRotation: 64"});
  // Read-only: the count is not set from text.
  Do("MapRotation.NumMapsInRotation 0");
  EXPECT_EQ(MapRotation_Get().count, 64);
}

TEST_F(MapRotationTest, RotatingAppliesTheEntryToTheSettings) {
  ServerSettings* s = ServerSettings_Active();
  s->TimeLimitMins = 25;
  s->ScoreLimit = 40;
  Add("Harbour tdm TL=15 SL=30");
  Add("Ridge dm");
  // The first add to an empty rotation also rotates to slot 0, and with the lobby menus up the
  // level goes straight into the settings.
  EXPECT_EQ(s->LevelId, 11u);
  EXPECT_EQ(s->TimeLimitMins, 15);
  fe_.lobbyMenus = false;
  fe_.inGame = true;
  const Run r = Do("MapRotation.RotateMapIndex 1");
  EXPECT_EQ(r.lines, Lines{"Next map will be Ridge (DM)"});
  // Out of the lobby the level waits as pending; limits not given take 10 and 0.
  EXPECT_EQ(s->LevelId, 11u);
  EXPECT_EQ(fe_.pending, 12u);
  EXPECT_EQ(s->GameType, 5);
  EXPECT_EQ(s->TimeLimitMins, 10);
  EXPECT_EQ(s->ScoreLimit, 0);
  // One apply came from the first add and one from the rotate command; adding Ridge as a second
  // entry applied nothing.
  EXPECT_EQ(fe_.applies, 2);
  EXPECT_EQ(fe_.requested, 1);
  const struct {
    const char* line;
    uint8_t result;
    Lines lines;
  } cases[] = {{"MapRotation.RotateMapIndex 2", 0, {"Invalid value, max is 1."}},
               {"MapRotation.RotateMapIndex -1", 0, {"Invalid value, max is 1."}},
               {"MapRotation.RotateMapIndex 4294967296", 0, {}},
               {"MapRotation.RotateMapIndex", 1, {"Current rotation index = 1."}},
               {"MapRotation.CurrentMap", 1, {"Current map is Ridge (DM)"}},
               {"MapRotation.NextMap", 1, {"Next map is Harbour (TDM)"}}};
  for (const auto& c : cases) {
    const Run run = Do(c.line);
    // A row without lines checks just that the index stayed at 1. Its number is 2 to the power of
    // 32, which would turn into index 0 if it were cut to 32 bits.
    if (c.lines.empty()) {
      EXPECT_EQ(MapRotation_Get().index, 1u) << c.line;
      continue;
    }
    EXPECT_EQ(run.result, c.result) << c.line;
    EXPECT_EQ(run.lines, c.lines) << c.line;
  }
  Do("MapRotation.ClearMapRotation");
  EXPECT_EQ(Do("MapRotation.RotateMapIndex 0").lines, Lines{"The map rotation list is empty."});
  EXPECT_TRUE(Do("MapRotation.NextMap").lines.empty());
  EXPECT_TRUE(Do("MapRotation.CurrentMap").lines.empty());
}

// A host back in the lobby moves on to the entry after the index, round to
// the first; an empty rotation stays as it is. A rotation during a match
// tells the front end (its flag keeps that return from moving again).
TEST_F(MapRotationTest, AdvanceMovesToTheNextEntryAndAMatchsRotationIsReported) {
  EXPECT_FALSE(MapRotation_Advance());
  Add("Harbour tdm");
  Add("Ridge dm");
  ServerSettings* s = ServerSettings_Active();
  // With two entries the index goes from 0 to 1 here, and the next advance wraps it back to 0.
  EXPECT_TRUE(MapRotation_Advance());
  EXPECT_EQ(MapRotation_Get().index, 1u);
  EXPECT_EQ(s->LevelId, 12u);
  EXPECT_TRUE(MapRotation_Advance());
  EXPECT_EQ(MapRotation_Get().index, 0u);
  EXPECT_EQ(s->LevelId, 11u);
  EXPECT_EQ(fe_.requested, 0) << "not in a match";

  struct Flagged : FrontEndService {
    int flagged = 0;
    void SetRotationRequested() override { ++flagged; }
  } frontEnd;
  // The fixture does not restore this service, and the replacement lives on this test's stack, so
  // the earlier one must be put back before the test returns.
  FrontEndService* before = FrontEndService_Get();
  FrontEndService_Install(&frontEnd);
  MapRotationEnvironment e = FakeEnvironment();
  e.setRotationRequested = nullptr;  // the game's own: the front end's flag
  MapRotation_SetEnvironment(&e);
  fe_.inGame = true;
  EXPECT_TRUE(MapRotation_Advance());
  EXPECT_EQ(frontEnd.flagged, 1);
  FrontEndService_Install(before);
}

TEST_F(MapRotationTest, RemovingKeepsTheIndexOnTheSameMap) {
  Add("Harbour tdm");
  EXPECT_EQ(Do("MapRotation.RemoveMap 0").lines, Lines{"Cannot remove the last map from rotation"});
  Add("Ridge dm");
  Add("Harbour tth");
  // The entry under the index rotates to its successor first.
  const Run r = Do("MapRotation.RemoveMap 0");
  EXPECT_EQ(r.result, 1);
  EXPECT_EQ(r.lines, Lines{"Next map will be Ridge (DM)"});
  // A reference to the live rotation, so the later checks through q see what the commands in
  // between changed.
  const MapRotation& q = MapRotation_Get();
  EXPECT_EQ(q.count, 2);
  EXPECT_EQ(q.index, 0u);
  EXPECT_EQ(U8(q.entries[0].mapName), "Ridge");
  // Removing below the index moves it down with its entry.
  Do("MapRotation.RotateMapIndex 1");
  Add("Ridge dm");
  // The index was 1 on the Harbour entry of type 10; with slot 0 gone that same entry is at 0, and
  // the index follows it.
  Do("MapRotation.RemoveMap 0");
  EXPECT_EQ(q.index, 0u);
  EXPECT_EQ(q.entries[q.index].gameType, 10);
  // The last entry under the index wraps to the first.
  Do("MapRotation.RotateMapIndex 1");
  EXPECT_EQ(Do("MapRotation.RemoveMap 1").lines, Lines{"Next map will be Harbour (TTH)"});
  EXPECT_EQ(q.index, 0u);
  // One entry is left, so 1 is the first index out of range. That refusal has a message of its
  // own, apart from the one for the last map.
  for (const char* bad : {"MapRotation.RemoveMap 1", "MapRotation.RemoveMap -1", "MapRotation.RemoveMap 99999"}) {
    const Run b = Do(bad);
    EXPECT_EQ(b.result, 0) << bad;
    EXPECT_EQ(b.lines, Lines{"Map rotation index out of range."}) << bad;
  }
  EXPECT_EQ(Do("MapRotation.RemoveMap").lines, Lines{"Removes map rotation entry at specified index."});
  // Clearing keeps the index; the next add rotates to 0 again.
  Do("MapRotation.ClearMapRotation");
  Add("Ridge dm");
  EXPECT_EQ(q.index, 0u);
  MapRotation_RemoveEntry(5);  // past the count: nothing
  EXPECT_EQ(q.count, 1);
}

TEST_F(MapRotationTest, ListingCarriesLimitsAndPopulateRowsEndAtTheCount) {
  ServerSettings* s = ServerSettings_Active();
  s->TimeLimitMins = 20;
  s->ScoreLimit = 50;
  EXPECT_EQ(Do("MapRotation.ListMapRotation").lines, Lines{"Map rotation list is empty."});
  Add("Harbour tdm");  // the settings now take 10 and 0
  Add("Ridge dm TL=5");
  Add("Harbour tth SL=7");
  // A limit in brackets is inherited from the row above: row 2 gives no time limit and shows the 5
  // of row 1, not the 10 now in the settings.
  EXPECT_EQ(Do("MapRotation.ListMapRotation").lines,
            (Lines{"3 maps in rotation:", " 0: Harbour                  TDM    (TL= 10) (SL=  0)",
                   " 1: Ridge                    DM      TL=  5  (SL=  0)",
                   " 2: Harbour                  TTH    (TL=  5)  SL=  7",  // the console drops the closing blank
                   "(Limits in brackets are using the settings from the previous map)", "Current rotation index = 0."}));
  // These commands print the stored values, so a limit that was not given shows as -1. The team
  // count precedes the name for a team type, "2 TDM", but not for DM. An index outside 0 to 2
  // prints nothing and returns 0.
  const struct {
    const char* line;
    uint8_t result;
    Lines lines;
  } cases[] = {{"MapRotation.PopulateMapName 1", 1, {"Ridge"}},
               {"MapRotation.PopulateMapGametype 0", 1, {"2 TDM"}},
               {"MapRotation.PopulateMapGametype 1", 1, {"DM"}},
               {"MapRotation.PopulateMapTimeLimit 0", 1, {"-1"}},
               {"MapRotation.PopulateMapScoreLimit 2", 1, {"7"}},
               {"MapRotation.PopulateMapName 3", 0, {}},
               {"MapRotation.PopulateMapScoreLimit -1", 0, {}},
               {"MapRotation.PopulateMapTimeLimit 2147483647", 0, {}}};
  for (const auto& c : cases) {
    const Run r = Do(c.line);
    EXPECT_EQ(r.result, c.result) << c.line;
    EXPECT_EQ(r.lines, c.lines) << c.line;
  }
  // The map count is 3 but two rows are printed, as the level with an empty text is left out.
  EXPECT_EQ(Do("MapRotation.ListMaps").lines, (Lines{"Available maps:", " Harbour                  TDM/DM/TTH",
                                                     " Ridge                    DM"}));
}

}  // namespace
