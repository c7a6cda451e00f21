/*
 * Exercises the message box queue through direct calls, through console lines and through the menu
 * service, and checks the order, buttons, pages and clean-up that result. Boxes under test append
 * what happens to them to a log owned by the running fixture, reached through a global pointer, so
 * whole event sequences can be compared. The fixture registers the console names and two pages and
 * opens the game page before a test starts. Most boxes live on the stack, so a test has to take
 * them off the queue before they go out of scope or leave that to their destruction.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/console.h"
#include "foundation/text/name_hash.h"
#include "gui/gui_menu_service.h"
#include "gui/manager/gui_menu.h"
#include "gui/manager/message_box.h"

namespace {

std::vector<std::string>* g_boxLog = nullptr;

// The answers are plain fields, so a test can change what the next accept, decline or frame call
// returns while the box is already queued. A frameCode of 0 keeps the box queued, which is why it
// is the default.
struct TestBox : MessageBox {
  TestBox(const char* n, int32_t priority, uint32_t style = 8) : MessageBox(style, priority, 0), label(n) {}
  ~TestBox() override {
    if (g_boxLog) g_boxLog->push_back(label + " destroyed");
  }
  int32_t OnAccept() override { return acceptCode; }
  int32_t OnDecline() override { return declineCode; }
  int32_t OnFrame() override {
    if (g_boxLog) g_boxLog->push_back(label + " frame");
    // Runs while the queue is being walked. The pointer is not cleared afterwards, so a test that
    // has an owned box removed this way must reset it before another frame passes.
    if (removeOnFrame) MessageBox_Remove(removeOnFrame);
    return frameCode;
  }
  bool IsWanted() override { return wanted; }
  void OnClose() override {
    if (g_boxLog) g_boxLog->push_back(label + " closed");
  }
  std::string label;
  int32_t acceptCode = 1, declineCode = 1, frameCode = 0;
  bool wanted = false;
  MessageBox* removeOnFrame = nullptr;
};

std::string g_printed;
// Narrows each UTF-16 unit to one char, which is exact for ASCII output only. Each printed line
// gets its own newline, so an answer of 0 is compared as "0\n".
void Capture(const char16_t* line, void*) {
  for (const char16_t* c = line; *c; ++c) g_printed += char(*c);
  g_printed += '\n';
}

struct MessageBoxFixture : ::testing::Test {
  std::vector<std::string> log;
  MenuPage* game = nullptr;
  MenuPage* dialog = nullptr;
  void SetUp() override {
    g_boxLog = &log;
    MessageBox_RegisterConsole();
    game = Page("game");
    dialog = Page("Messagebox");
    // The box code knows its page by a constant id, while the test registers the page by name. If
    // the two did not agree, every later check on the dialog page would look at the wrong page, so
    // the set-up stops here.
    ASSERT_EQ(dialog->id, kMessageBoxPageId);
    // The pages take a while to close, so the closing can be seen.
    game->transitionSeconds = dialog->transitionSeconds = 0.5f;
    GUIMenu_OpenPage(game->id, 0, true, false);
    Frame();
    ASSERT_EQ(GUIMenu_GetFocusedPageId(), game->id);
  }
  // The order matters: boxes are dropped while the log pointer is still set, because owned boxes
  // write to it as they are destroyed. The variables return to their defaults so that no button
  // state leaks into the next test. The pointer is cleared last, as the log dies with the fixture.
  void TearDown() override {
    MessageBox_DropAll();
    GUIMenu_UnloadAllPages();
    MessageBox_UnregisterConsole();
    MessageBox_Variables() = MessageBoxVariables{};
    g_boxLog = nullptr;
  }
  static MenuPage* Page(const char* name) {
    MenuPage* p = new MenuPage;
    p->id = NameHash_Compute(name);
    // EXPECT is used because the ASSERT macros return without a value and cannot stand in a
    // function that returns a pointer.
    EXPECT_TRUE(GUIMenu_RegisterPage(p));
    return p;
  }
  // A pass ends with its draw, which lets go of the pages that closed.
  static void Frame(float dt = 0.0f) {
    GUIMenu_UpdateWithTime(dt, 0);
    GUIMenu_DrawPages(false);
  }
  // The success byte is not passed on, so callers judge a command by its printed text or by its
  // effect on the queue. The buffer is cleared first, so the result holds this command's lines
  // alone.
  static std::string Run(const char16_t* line) {
    g_printed.clear();
    uint8_t ok = 0;
    Console_Execute(line, 0, 0, &ok, &Capture, kConsoleSourceProgram);
    return g_printed;
  }
};

// After the four pushes the order is high 9, b 5, a 5, low 1: a box goes in front of those with
// equal priority. The removals then uncover each next head in turn, and removing a box that has
// already left answers false.
TEST_F(MessageBoxFixture, HeadIsHighestPriorityNewestOfEquals) {
  TestBox a("a", 5), b("b", 5), low("low", 1), high("high", 9);
  EXPECT_TRUE(MessageBox_Push(&a));
  EXPECT_TRUE(MessageBox_Push(&b));
  EXPECT_EQ(MessageBox_Head(), &b);
  EXPECT_TRUE(MessageBox_Push(&low));
  EXPECT_TRUE(MessageBox_Push(&high));
  EXPECT_EQ(MessageBox_Head(), &high);
  EXPECT_FALSE(MessageBox_Push(&a));  // queued already
  EXPECT_EQ(MessageBox_QueueCount(), 4u);
  MessageBox_Remove(&high);
  MessageBox_Remove(&b);
  EXPECT_EQ(MessageBox_Head(), &a);
  MessageBox_Remove(&a);
  EXPECT_EQ(MessageBox_Head(), &low);
  MessageBox_Remove(&low);
  EXPECT_FALSE(MessageBox_Remove(&low));
}

// All three answers get the same code, and the column "how" picks which one is asked. Code 1 lets
// the box go unless it is still wanted. Code 2 ends it on "no" but keeps it on "yes" and on a
// frame, code 4 ends it on either button, and 0 and 7 keep it.
TEST_F(MessageBoxFixture, ResultCodesDecideWhetherTheBoxStays) {
  struct Case {
    const char* how;  // "yes", "no" or "frame"
    int32_t code;
    bool wanted;
    bool stays;
  } cases[] = {
      {"frame", 1, false, false}, {"frame", 1, true, true}, {"frame", 0, false, true}, {"frame", 2, false, true},
      {"no", 2, false, false},    {"yes", 2, false, true},  {"yes", 4, false, false}, {"no", 4, false, false},
      {"yes", 1, false, false},   {"yes", 1, true, true},   {"yes", 7, false, true},  {"yes", 0, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.how) + " " + std::to_string(c.code) + (c.wanted ? " wanted" : ""));
    TestBox box("box", 0);
    box.acceptCode = box.declineCode = box.frameCode = c.code;
    ASSERT_TRUE(MessageBox_Push(&box));
    box.wanted = c.wanted;
    if (std::string(c.how) == "frame") Frame();
    else Run(std::string(c.how) == "yes" ? u"GUIMenu.Messagebox.AcceptXButtonYes" : u"GUIMenu.Messagebox.AcceptXButtonNo");
    EXPECT_EQ(MessageBox_IsQueued(&box), c.stays);
    box.wanted = false;
    // Rows whose box stayed still have it queued here, and it is a local of the loop body. For the
    // other rows the call finds nothing and answers false.
    MessageBox_Remove(&box);
  }
}

TEST_F(MessageBoxFixture, StylesAndTheButtonVariables) {
  struct StyleCase {
    uint32_t style;
    bool valid;
  } styles[] = {{0x50, true}, {0x41, false}, {0x60, false}, {3, false}, {0x30, true}, {0x88, true}, {0x40, true}};
  for (const StyleCase& c : styles) {
    TestBox box("s", 0, 2);
    EXPECT_EQ(MessageBox_SetStyle(&box, c.style), c.valid) << std::hex << c.style;
    // A refused style leaves the old one in place: 0x41 on a box made with style 2 still reads 2,
    // while 0x50 replaces it.
    EXPECT_EQ(box.style, c.valid ? c.style : 2u) << std::hex << c.style;
  }
  MessageBoxVariables& v = MessageBox_Variables();
  TestBox yesNo("yn", 0, 4);
  MessageBox_Push(&yesNo);
  EXPECT_TRUE(v.visibleYes && v.visibleNo && !v.visibleConfirm);
  EXPECT_EQ(v.statusYes, 1);
  EXPECT_EQ(v.statusNo, 1);
  // A text input with layout 16 (No only) over it; a layout outside the
  // table (0x30 is valid) keeps the buttons of the box before.
  TestBox no("no", 5, 0x50);
  MessageBox_Push(&no);
  EXPECT_TRUE(!v.visibleYes && v.visibleNo && v.visibleActivity && !v.visibleTextInput);
  EXPECT_EQ(v.statusNo, 1);
  EXPECT_EQ(v.statusYes, 0);
  // The variables describe the head of the queue. With the box of priority 5 gone, the one of
  // priority 0 is head again and its Yes button returns at once, without a frame in between.
  MessageBox_Remove(&no);
  EXPECT_TRUE(v.visibleYes && !v.visibleActivity);
  MessageBox_Remove(&yesNo);
}

TEST_F(MessageBoxFixture, PageOpensTakesFocusAndResultThreeClosesTheReturnPage) {
  TestBox box("box", 0);
  box.acceptCode = 3;
  EXPECT_EQ(Run(u"GUIMenu.Messagebox.IsAnyOpen"), "0\n");
  MessageBox_Push(&box);
  // The queue alone is enough for "1" here: no frame has run since the push.
  EXPECT_EQ(Run(u"GUIMenu.Messagebox.IsAnyOpen"), "1\n");
  Frame();
  Frame();
  EXPECT_TRUE(GUIMenu_IsMessageBoxOpen());
  EXPECT_EQ(GUIMenu_GetFocusedPageId(), kMessageBoxPageId);
  EXPECT_EQ(MessageBox_ReturnPage(), game->id);
  // Code 3 acts inside the command itself. The box leaves, the remembered return page is reset to
  // 0, and both pages start closing before the next frame.
  Run(u"GUIMenu.Messagebox.AcceptXButtonYes");
  EXPECT_FALSE(MessageBox_IsQueued(&box));
  EXPECT_EQ(MessageBox_ReturnPage(), 0u);
  EXPECT_TRUE(GUIMenu_IsPageClosing(game->id));
  EXPECT_TRUE(GUIMenu_IsPageClosing(kMessageBoxPageId));
  // The queue is empty but the page is still closing: "1" until it closed.
  Frame(0.1f);
  EXPECT_EQ(Run(u"GUIMenu.Messagebox.IsAnyOpen"), "1\n");
  // Twenty frames of 0.1 s make 2 s, well past the 0.5 s transition given to both pages in SetUp.
  for (int i = 0; i < 20; ++i) Frame(0.1f);
  EXPECT_FALSE(GUIMenu_IsPageOpen(kMessageBoxPageId));
  EXPECT_FALSE(GUIMenu_IsPageOpen(game->id));
  EXPECT_EQ(Run(u"GUIMenu.Messagebox.IsAnyOpen"), "0\n");
}

TEST_F(MessageBoxFixture, ResultFiveClosesTheDialogPageAndEndsTheWalk) {
  TestBox first("first", 5), second("second", 1);
  MessageBox_Push(&first);
  MessageBox_Push(&second);
  Frame();
  // Drops the entries of the opening frame, in which both boxes were asked, so the log below
  // covers the pass with code 5 alone. The absence of "second frame" there proves that the walk
  // stopped.
  log.clear();
  first.frameCode = 5;
  Frame();
  EXPECT_FALSE(MessageBox_IsQueued(&first));
  EXPECT_TRUE(MessageBox_IsQueued(&second));
  EXPECT_TRUE(GUIMenu_IsPageClosing(kMessageBoxPageId));
  EXPECT_EQ(log, (std::vector<std::string>{"first frame", "first closed"}));
  MessageBox_Remove(&second);
}

TEST_F(MessageBoxFixture, RegistryOfTwentyBoxesByName) {
  std::vector<TestBox*> boxes;
  for (int i = 0; i < 21; ++i) {
    boxes.push_back(new TestBox("r", 0));
    // The hash is set after the constructor has run, so the lookup by name has to read it at the
    // time of the call and not at registration.
    boxes.back()->nameHash = NameHash_Compute(("box" + std::to_string(i)).c_str());
  }
  MessageBox** r = MessageBox_GetRegistry();
  uint32_t registered = 0;
  for (uint32_t i = 0; i < kMessageBoxRegistrySize; ++i) registered += r[i] != nullptr;
  EXPECT_EQ(registered, 20u);
  Run(u"GUIMenu.Messagebox.Open box19");
  EXPECT_TRUE(MessageBox_IsQueued(boxes[19]));
  Run(u"GUIMenu.Messagebox.Open box20");
  EXPECT_FALSE(MessageBox_IsQueued(boxes[20]));
  EXPECT_TRUE(MessageBox_Push(boxes[20]));  // pushable all the same
  // A wanted registered box shows itself; the unregistered one never does.
  boxes[3]->wanted = true;
  Frame();
  EXPECT_TRUE(MessageBox_IsQueued(boxes[3]));
  // Several of these boxes are still queued. Deleting a box must take it out of both the queue and
  // the registry, which the two checks below confirm.
  for (TestBox* b : boxes) delete b;
  EXPECT_EQ(MessageBox_QueueCount(), 0u);
  for (uint32_t i = 0; i < kMessageBoxRegistrySize; ++i) EXPECT_EQ(r[i], nullptr);
}

TEST_F(MessageBoxFixture, CloseAllRunsCloseHandlersAndDestroysOwnedBoxes) {
  TestBox kept("kept", 1);
  TestBox* owned = new TestBox("owned", 2);
  MessageBox_Push(&kept);
  EXPECT_TRUE(MessageBox_Show(owned, true));
  EXPECT_FALSE(MessageBox_Show(owned, true));  // queued: not shown twice
  MessageBox_CloseAll();
  EXPECT_EQ(MessageBox_QueueCount(), 0u);
  // The higher priority closes first, so the owned box comes before the kept one. Its close
  // handler runs before its destruction, and it is destroyed once although it was offered twice.
  EXPECT_EQ(log, (std::vector<std::string>{"owned closed", "owned destroyed", "kept closed"}));
  // Shutdown drops the queue without close handlers, owned boxes still go.
  log.clear();
  MessageBox_Push(&kept);
  MessageBox_Show(new TestBox("dropped", 3), true);
  MessageBox_DropAll();
  EXPECT_EQ(MessageBox_QueueCount(), 0u);
  EXPECT_FALSE(MessageBox_IsQueued(&kept));
  EXPECT_EQ(log, (std::vector<std::string>{"dropped destroyed"}));
}

TEST_F(MessageBoxFixture, RemovalInsideTheFrameWalkIsSafe) {
  // The head removes (and so destroys) the owned box right behind it, the
  // very node the walk saved as its next link.
  TestBox head("head", 9), tail("tail", 1);
  TestBox* middle = new TestBox("middle", 5);
  MessageBox_Push(&tail);
  MessageBox_Show(middle, true);
  MessageBox_Push(&head);
  head.removeOnFrame = middle;
  Frame();
  EXPECT_EQ(log, (std::vector<std::string>{"head frame", "middle closed", "middle destroyed", "tail frame"}));
  EXPECT_EQ(MessageBox_QueueCount(), 2u);
  // The box it points to was destroyed during the walk, so another frame would pass a dead pointer
  // to MessageBox_Remove.
  head.removeOnFrame = nullptr;
  MessageBox_CloseAll();
}

// The record's callbacks capture nothing, so their counts have to live outside the test body.
int g_confirms = 0, g_closes = 0;

TEST_F(MessageBoxFixture, GameRecordThroughTheService) {
  GuiMenuService service;
  GameMessageBox record;
  record.style = 8;
  record.onConfirm = [] { ++g_confirms; };
  record.onClose = [] { ++g_closes; };
  g_confirms = g_closes = 0;
  EXPECT_TRUE(service.MessageBox_Push(&record));
  EXPECT_FALSE(service.MessageBox_Push(&record));
  service.MessageBox_Show(&record);
  EXPECT_EQ(record.shown, 1);
  EXPECT_TRUE(service.MessageBox_IsQueued(&record));
  EXPECT_TRUE(MessageBox_Variables().visibleYes);
  Run(u"GUIMenu.Messagebox.AcceptXButtonYes");
  EXPECT_EQ(g_confirms, 1);
  EXPECT_EQ(g_closes, 1);
  EXPECT_FALSE(service.MessageBox_IsQueued(&record));
  // Declined: closed without the confirm; the style set before the push
  // is the next box's.
  service.MessageBox_SetStyle(1);
  EXPECT_TRUE(service.MessageBox_Push(&record));
  EXPECT_TRUE(MessageBox_Variables().visibleConfirm);
  Run(u"GUIMenu.Messagebox.AcceptXButtonNo");
  EXPECT_EQ(g_confirms, 1);
  EXPECT_EQ(g_closes, 2);
  service.MessageBox_Push(&record);
  service.MessageBox_CloseAll();
  EXPECT_EQ(g_closes, 3);
  EXPECT_EQ(MessageBox_QueueCount(), 0u);
}

}  // namespace
