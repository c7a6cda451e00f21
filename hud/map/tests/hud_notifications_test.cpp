/*
 * Drives the objective notification queue frame by frame and checks which list is current, what
 * its lines print and when each gives way to the next. The fixture replaces the objective source,
 * the sound player and the page service with test doubles, and fills text tables for headings and
 * objective texts. A test records objectives with Add, posts them with
 * HudNotification_ShowObjective, steps time with Frames and reads the result through Line, which
 * goes by way of a console command. The queue, clock, HUD state and text tables are global, so
 * TearDown puts them back after each test.
 */
#include "hud/map/hud_notifications.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/console.h"
#include "app/console_registry.h"
#include "tools/testsupport/console_capture.h"
#include "foundation/time/clock.h"
#include "game/flow/services/gui_service.h"
#include "hud/core/hud_object.h"
#include "resources/text/text_table.h"

namespace {

constexpr uint32_t kMenu = 0x0033155Fu;
constexpr uint32_t kObjectives = 0x3FA06E5Au;

// Function-local static because the source hook is a plain function pointer and cannot reach a
// fixture member.
std::map<uint32_t, HudNotificationObjective>& Objectives() {
  static std::map<uint32_t, HudNotificationObjective> all;
  return all;
}
// The record is copied out, and out stays untouched when the id is unknown. Erasing a record from
// the map is therefore how a test makes an objective disappear while its list is still queued.
bool FindObjective(uint32_t id, HudNotificationObjective* out) {
  auto it = Objectives().find(id);
  if (it == Objectives().end()) return false;
  *out = it->second;
  return true;
}
std::vector<uint32_t>& Sounds() {
  static std::vector<uint32_t> played;
  return played;
}
void PlaySound(uint32_t key) { Sounds().push_back(key); }

// Reports only the HUD page as open. Tests clear the open member to hold the queue still.
class HudOpen : public GuiService {
 public:
  bool GUIMenu_IsPageOpen(uint32_t id) override { return open && id == kHudPageId; }
  bool open = true;
};

class HudNotificationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HudNotification_ClearAll();
    ASSERT_TRUE(HudNotification_Reserve(8));
    HudNotification_SetObjectiveSource(&FindObjective);
    HudNotification_SetSoundHook(&PlaySound);
    GuiService_Install(&gui);
    // With 0.1 s a frame and a display time of 1.0 s, frame counts read as times: 10 frames are
    // one display time. The tests stay a frame or more off the exact limits so that float rounding
    // cannot decide them.
    ASSERT_TRUE(Time_SetFixedStep(0.1f));
    Time_Init();
    Hud_State().objectiveInfoTime = 1.0f;
    TextTable* menu = TextTable_Create(kMenu, 3, 256);
    ASSERT_TRUE(menu);
    TextTable_AddEntry(menu, 0x7D99AF7Eu, u"New objective");
    TextTable_AddEntry(menu, 0x364CC799u, u"Objective updated");
    TextTable_AddEntry(menu, 0x20BC261Bu, u"Objective complete");
    TextTable* texts = TextTable_Create(kObjectives, 2, 256);
    ASSERT_TRUE(texts);
    TextTable_AddEntry(texts, 1, u"Gather the crates");
    TextTable_AddEntry(texts, 2, u"Leave the yard");
  }
  void TearDown() override {
    HudNotification_ClearAll();
    HudNotification_SetObjectiveSource(nullptr);
    HudNotification_SetSoundHook(nullptr);
    // The installed service is a member of the fixture, which dies after the test, so the pointer
    // must be withdrawn here.
    GuiService_Install(nullptr);
    Time_SetFixedStep(0.0f);
    TextTableRegistry_Clear();
    Objectives().clear();
    Sounds().clear();
    Hud_State() = HudState();
  }
  // Adding an id again replaces its whole record.
  static void Add(uint32_t id, uint32_t number, uint32_t state, uint32_t key, uint32_t progress = 0,
                  uint32_t total = 0, bool primary = false) {
    HudNotificationObjective o;
    o.id = id;
    o.number = number;
    o.state = state;
    o.textTable = kObjectives;
    o.textKey = key;
    o.progress = progress;
    o.total = total;
    o.primary = primary;
    Objectives()[id] = o;
  }
  // What one line prints, through a console command as a page's script
  // runs it.
  static std::string Line(uint32_t index, bool* result = nullptr) {
    // The command outlives the test that registered it, so later calls find it and skip the
    // registration. Its handler is static and needs no fixture object.
    if (!Console_FindCommand(u"Test.NoticeLine"))
      Console_RegisterNewCommand(u"Test.NoticeLine",
                                 ConsoleCommand_InitIntArg(new ConsoleCommand, u"Test.NoticeLine", &NoticeLine));
    char16_t line[32];
    const std::string text = "Test.NoticeLine " + std::to_string(index);
    // Runs to size() inclusive to copy the terminating zero. The prefix is 16 characters and a
    // 32-bit index at most 10 digits, so 27 of the 32 places suffice.
    for (size_t i = 0; i <= text.size(); ++i) line[i] = char16_t(text[i]);
    uint8_t ok = 0;
    std::string printed = ConsoleCapture_Run(line, &ok);
    if (result) *result = ok != 0;
    if (!printed.empty() && printed.back() == '\n') printed.pop_back();
    return printed;
  }
  static bool NoticeLine(int32_t n, bool, bool) { return HudNotification_RenderObjectiveInfo(uint32_t(n)); }
  static void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      Time_EndFrame();
      HudNotification_Update();
    }
  }
  HudOpen gui;
};

TEST_F(HudNotificationsTest, NewObjectiveShowsHeadingThenTextAfterThePause) {
  Add(10, 1, 1, 1, 0, 3);
  HudNotification_ShowObjective(10, 0, true, false);
  ASSERT_EQ(HudNotification_ListCount(), 1u);
  EXPECT_EQ(HudNotification_Current()->kind, 0u);
  EXPECT_EQ(Hud_State().infoTimer, 2.0f);
  // The pause: empty lines, nothing steps.
  EXPECT_TRUE(HudNotification_Paused());
  EXPECT_EQ(Line(0), "");
  Frames(6);
  EXPECT_FALSE(HudNotification_Paused());
  EXPECT_EQ(Line(0), "New objective");
  EXPECT_EQ(Line(1), "Gather the crates (0/3)");
  // Starts as true so that the false below can only come from the command.
  bool ok = true;
  EXPECT_EQ(Line(2, &ok), "");
  EXPECT_FALSE(ok);
  Frames(1);
  ASSERT_EQ(Sounds().size(), 0u);  // no sound key was read
  // The heading holds for the display time, then the offset drops to
  // -(entries - 1) while the text shows.
  Frames(10);
  EXPECT_EQ(HudNotification_Offset(), -1.0f);
  EXPECT_EQ(Line(0), "");
  EXPECT_EQ(Line(1), "Gather the crates (0/3)");
  Frames(12);
  EXPECT_EQ(HudNotification_Current(), nullptr);
  EXPECT_TRUE(HudNotification_AllFinished());
  EXPECT_EQ(HudNotification_Offset(), 0.0f);
}

TEST_F(HudNotificationsTest, QueueOrderAndRefusals) {
  // Each row posts objective 10 first, then secondId, into an emptied queue.
  struct Case {
    const char* name;
    uint32_t firstNumber, firstState;
    bool firstNew, firstUpdate;
    uint32_t secondId, secondNumber, secondState;
    bool secondNew, secondUpdate;
    uint32_t lists;        // queued afterwards
    uint32_t currentId;    // current list's objective
    uint32_t firstListState;
  };
  // In the first row objective 11 has number 2 against 5 and takes over, yet both lists stay
  // queued. In the last row the numbers are equal and the second post has state 2: it is queued as
  // well, and the waiting list of 10 changes to state 2 while remaining current.
  const Case cases[] = {
      {"smaller number becomes current at once", 5, 1, true, false, 11, 2, 1, true, false, 2, 11, 0},
      {"larger number waits behind", 2, 1, true, false, 11, 5, 1, true, false, 2, 10, 0},
      {"duplicate refused", 2, 1, true, false, 10, 2, 1, true, false, 1, 10, 0},
      {"text behind a new one of equal number refused", 2, 1, true, false, 11, 2, 1, false, false, 1, 10, 0},
      {"completed finishes the queued one", 2, 1, false, true, 11, 2, 2, false, false, 2, 10, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HudNotification_ClearAll();
    ASSERT_TRUE(HudNotification_Reserve(8));
    Add(10, c.firstNumber, c.firstState, 1);
    Add(11, c.secondNumber, c.secondState, 2);
    HudNotification_ShowObjective(10, 0, c.firstNew, c.firstUpdate);
    HudNotification_ShowObjective(c.secondId, 0, c.secondNew, c.secondUpdate);
    ASSERT_EQ(HudNotification_ListCount(), c.lists);
    ASSERT_TRUE(HudNotification_Current());
    EXPECT_EQ(HudNotification_Current()->objectiveId, c.currentId);
    const HudNotificationList* first = nullptr;
    // Searched by id because a post with a smaller number may change the order of the lists.
    for (uint32_t i = 0; i < HudNotification_ListCount(); ++i)
      if (HudNotification_ListAt(i)->objectiveId == 10) first = HudNotification_ListAt(i);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->state, c.firstListState);
  }
}

TEST_F(HudNotificationsTest, CompletedPostHasOnlyItsHeadingAndFullQueueRefuses) {
  Add(10, 1, 2, 1, 3, 3);
  HudNotification_ShowObjective(10, 0, false, false);
  ASSERT_EQ(HudNotification_ListCount(), 1u);
  EXPECT_EQ(HudNotification_Current()->kind, 2u);
  EXPECT_EQ(HudNotification_Current()->count, 1u);
  EXPECT_TRUE(HudNotification_Paused());
  Frames(6);
  EXPECT_EQ(Line(0), "Objective complete");
  // A full queue refuses silently.
  HudNotification_ClearAll();
  ASSERT_TRUE(HudNotification_Reserve(1));
  Add(11, 2, 1, 2);
  HudNotification_ShowObjective(11, 0, false, true);
  // The same post was accepted above with room for eight, so here it is the capacity of one that
  // turns it away.
  HudNotification_ShowObjective(10, 0, false, false);
  EXPECT_EQ(HudNotification_ListCount(), 1u);
  // Removing the current list clears it.
  EXPECT_TRUE(HudNotification_RemoveObjective(11));
  EXPECT_FALSE(HudNotification_RemoveObjective(11));
  EXPECT_EQ(HudNotification_Current(), nullptr);
}

TEST_F(HudNotificationsTest, PrimaryLinesHoldOneSecondLongerAndTextsFormat) {
  Add(10, 1, 1, 1, 0, 0, true);
  Add(11, 2, 1, 2);
  HudNotification_ShowObjective(10, 0, false, true);
  HudNotification_ShowObjective(11, 0, false, true);
  // Posted as an update, the list has no pause, so its text prints before any frame has run.
  EXPECT_EQ(Line(1), "Gather the crates");  // no total: the text alone
  // The heading holds 1 s + 1 s for a primary objective: 20 frames of 0.1.
  Frames(19);
  EXPECT_EQ(HudNotification_Offset(), 0.0f);
  Frames(2);
  EXPECT_EQ(HudNotification_Offset(), -1.0f);
  // Without the "hud" page nothing steps.
  gui.open = false;
  // Four seconds would be enough to finish objective 10 if time counted while the page is closed.
  Frames(40);
  EXPECT_EQ(HudNotification_Current()->objectiveId, 10u);
  gui.open = true;
  // Objective 10 has about 1.9 s of its text left, so 30 frames finish it and end about 1.1 s into
  // objective 11, whose two lines take 2 s.
  Frames(30);
  ASSERT_TRUE(HudNotification_Current());
  EXPECT_EQ(HudNotification_Current()->objectiveId, 11u);
  // A missing objective's text prints nothing and answers false.
  Objectives().erase(11);
  bool ok = true;
  Line(1, &ok);
  EXPECT_FALSE(ok);
}

TEST_F(HudNotificationsTest, RestartedTextEntriesStartAgainAndPrimariesASecondEarly) {
  for (bool primary : {true, false}) {
    SCOPED_TRACE(primary);
    // Empties the queue of the previous pass, which would otherwise still hold objective 10 and
    // refuse or add to the new post.
    HudNotification_HideObjectiveInfo();
    Add(10, 1, 1, 1, 0, 0, primary);
    HudNotification_ShowObjective(10, 0, false, true);
    ASSERT_EQ(HudNotification_ListCount(), 1u);
    const HudNotificationList* list = HudNotification_ListAt(0);
    ASSERT_EQ(list->count, 2u);
    // Past the heading, into the text line.
    Frames(primary ? 35 : 15);
    // Both passes stand about 0.5 s into the text. The primary heading takes 2 s and its text
    // counts from -1, so 3.5 s gives 3.5 - 2 - 1 = 0.5; the other gives 1.5 - 1 = 0.5.
    ASSERT_EQ(list->entries[0]->done, 1);
    // Kept to show that the restart leaves the finished heading alone.
    const float heading = list->entries[0]->elapsed;
    EXPECT_GT(list->entries[1]->elapsed, 0.3f);
    HudNotification_RestartTextEntries();
    EXPECT_EQ(list->entries[1]->elapsed, primary ? -1.0f : 0.0f);
    EXPECT_EQ(list->entries[0]->elapsed, heading);
  }
  // Nothing queued: nothing to restart.
  HudNotification_HideObjectiveInfo();
  HudNotification_RestartTextEntries();
  EXPECT_EQ(HudNotification_ListCount(), 0u);
}

}  // namespace
