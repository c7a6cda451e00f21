/*
 * Drives the menu page manager through messages, input words and console lines, and checks page
 * states and printed answers. Probe elements hung under pages copy each message they receive into
 * the fixture's vectors, which shows the routing. Frames are run by hand with a fixed step of 0.1
 * s and an input word chosen by the test. Several checks depend on how many frames have passed, as
 * opening, closing and reading input take effect over successive frames. The console tests build
 * on the same fixture and add a counting audio service.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/console.h"
#include "app/console_registry.h"
#include "app/input/input_context.h"
#include "gui/gui_install.h"
#include "resources/services/audio_service.h"
#include "resources/services/audio_answers.h"
#include "foundation/text/name_hash.h"
#include "gui/manager/gui_menu.h"
#include "gui/manager/menu_input.h"

namespace {

// An element that records what reaches it.
struct MessageProbe : MenuElement {
  std::vector<MenuMessage>* seen;
  explicit MessageProbe(std::vector<MenuMessage>* log, uint32_t id) : seen(log) { elementId = id; }
  // Answering false marks the message as not handled. That is why a broadcast which reaches the
  // probes still makes GUIMenu_SendMessage return false.
  bool DeliverMessage(const MenuMessage& m) override {
    seen->push_back(m);
    return false;
  }
};

struct MessageFixture : ::testing::Test {
  std::vector<MenuMessage> seenA, seenB;
  static std::vector<MenuMessage>* hooked;
  void TearDown() override {
    GUIMenu_ResetState();
    hooked = nullptr;
  }
  // The default 0x107 contains 0x100, 4 and 2, the three flags that together let the back input
  // close a page. The id is the hash of the name, so tests can find a page again by hashing.
  static MenuPage* Page(const char* name, uint32_t flags = 0x107) {
    MenuPage* p = new MenuPage;
    p->id = NameHash_Compute(name);
    p->pageFlags = flags;
    EXPECT_TRUE(GUIMenu_RegisterPage(p));
    return p;
  }
  static void Frame(uint32_t input = 0) {
    GUIMenu_UpdateWithTime(0.1f, input);
    GUIMenu_Render();
  }
  // Packs a log into a short string: the kind as a number, then "t" for a message addressed to an
  // id or "*" for a target of 0. For example "7t2*" is a kind 7 sent to one element, followed by a
  // broadcast of kind 2.
  static std::string Kinds(const std::vector<MenuMessage>& log) {
    std::string s;
    for (const MenuMessage& m : log) s += std::to_string(m.kind) + (m.target ? "t" : "*");
    return s;
  }
};
std::vector<MenuMessage>* MessageFixture::hooked = nullptr;

TEST_F(MessageFixture, PagesOpenAndCloseByMessageAndPassThemToTheirChildren) {
  MenuPage* a = Page("A");
  MenuPage* b = Page("B");
  MenuElement_AddChild(a, new MessageProbe(&seenA, 0x77));
  MenuElement_AddChild(b, new MessageProbe(&seenB, 0x88));
  // An opened message lists a page that was not open (a cutscene shows it).
  EXPECT_TRUE(GUIMenu_SendMessage(a->id, 0, kMenuMessageOpened, 0, 0));
  EXPECT_TRUE(GUIMenu_IsPageActive(a->id));
  EXPECT_TRUE(GUIMenu_IsPageOpen(a->id));
  EXPECT_EQ(GUIMenu_GetFocusedPageId(), a->id);
  ASSERT_EQ(seenA.size(), 1u);
  EXPECT_EQ(seenA[0].target, 0x77u) << "the reset goes to the child by id";
  EXPECT_EQ(seenA[0].sender, a->id);
  EXPECT_TRUE(seenB.empty());
  // A query to a page is relayed to every page as a broadcast.
  EXPECT_TRUE(GUIMenu_SendMessage(a->id, 0x55, kMenuMessageQuery, 0, 0));
  EXPECT_EQ(Kinds(seenA), "7t2*");
  EXPECT_EQ(Kinds(seenB), "2*");
  EXPECT_EQ(seenB[0].sender, 0x55u);
  // Nobody has this id; a broadcast that no element handles answers false.
  EXPECT_FALSE(GUIMenu_SendMessage(0x1234, 0, kMenuMessageValue, 0, 0));
  // This broadcast is the "1*" in the probe's log further down. The message to 0x1234 above leaves
  // no entry there, because an id that nobody has does not fall back to a broadcast.
  EXPECT_FALSE(GUIMenu_SendMessage(0, 0, kMenuMessageValue, 0, 0));
  // The closing message starts the closing once; the children hear of it.
  Frame();
  ASSERT_TRUE(GUIMenu_ClosePage(a->id, false));
  EXPECT_EQ(a->state, uint32_t(kMenuPageClosing));
  EXPECT_TRUE(GUIMenu_SendMessage(a->id, 0, kMenuMessageClosing, 0, 0));
  // The log gains a single "8t" although closing was requested twice, by GUIMenu_ClosePage and
  // then by message. The second request still answers true.
  EXPECT_EQ(Kinds(seenA), "7t2*1*8t") << "a second closing message changes nothing";
  Frame();
  Frame();
  EXPECT_EQ(GUIMenu_OpenPageCount(), 0u);
  EXPECT_FALSE(GUIMenu_IsPageActive(a->id));
}

TEST_F(MessageFixture, TheHookTakesTargetMinusOne) {
  Page("A");
  EXPECT_FALSE(GUIMenu_SendMessage(kMenuMessageToHook, 1, kMenuMessageValue, 2, 3)) << "no hook";
  // Static, so that the hook can write to it without capturing anything.
  static MenuMessage got;
  GUIMenu_SetMessageHook([](const MenuMessage& m) {
    got = m;
    return true;
  });
  // The call's arguments are target, sender, kind, sender type and value, which the checks below
  // read back as 1, 2 and 3 around the kind. The result is the hook's own answer.
  EXPECT_TRUE(GUIMenu_SendMessage(kMenuMessageToHook, 1, kMenuMessageValue, 2, 3));
  EXPECT_EQ(got.kind, kMenuMessageValue);
  EXPECT_EQ(got.sender, 1u);
  EXPECT_EQ(got.senderType, 2u);
  EXPECT_EQ(got.value, 3u);
  EXPECT_EQ(got.param, 0u);
  EXPECT_FALSE(GUIMenu_IsPageActive(NameHash_Compute("A"))) << "pages never see it";
}

TEST_F(MessageFixture, EmbeddedPagesOpenAndCloseByMessageOnly) {
  // The flags are the usual 0x107 plus 0x10, the bit that makes this page embedded. The two ways
  // of opening exclude each other: the normal call refuses this page, and the embedded call
  // refuses one without the bit.
  MenuPage* e = Page("E", 0x117);
  EXPECT_FALSE(GUIMenu_OpenPage(e->id, 0, true, false));
  EXPECT_FALSE(GUIMenu_OpenEmbeddedPage(Page("A")->id)) << "not embedded";
  ASSERT_TRUE(GUIMenu_OpenEmbeddedPage(e->id));
  EXPECT_EQ(e->state, uint32_t(kMenuPageOpening));
  EXPECT_EQ(GUIMenu_OpenPageCount(), 0u) << "never listed";
  EXPECT_FALSE(GUIMenu_ClosePage(e->id, false));
  ASSERT_TRUE(GUIMenu_CloseEmbeddedPage(e->id));
  EXPECT_EQ(e->state, uint32_t(kMenuPageClosing));
}

// The back input on the focused page: flag 0x100 takes it, flag 2 goes back
// and flag 4 closes on going back (with the reverse transition).
TEST_F(MessageFixture, TheBackInputGoesBackOnPagesThatTakeIt) {
  struct Row {
    uint32_t flags;
    uint32_t input;
    uint32_t state;
  } rows[] = {
      {0x107, kMenuInputBack, kMenuPageClosed},  // closes at once: no transition
      {0x007, kMenuInputBack, kMenuPageOpen},   // the page leaves the back input alone
      {0x103, kMenuInputBack, kMenuPageOpen},   // goes back, but stays open
      {0x107, kMenuInputAccept, kMenuPageOpen},
  };
  for (const Row& r : rows) {
    MenuPage* a = Page("A", r.flags);
    GUIMenu_OpenPage(a->id, 0, true, false);
    Frame(r.input);  // opened
    Frame(r.input);  // opening: no input before 0.6 s of focus
    EXPECT_EQ(a->state, uint32_t(kMenuPageOpen)) << std::hex << r.flags;
    // The same input word is passed in all three frames. The check above proves that the first two
    // did not act on it, so a change of state can only come from this one.
    Frame(r.input);
    EXPECT_EQ(GUIMenu_InputWord(), r.input);
    EXPECT_EQ(GUIMenu_Input().flags, r.input);
    EXPECT_EQ(a->state, r.state) << std::hex << r.flags;
    // Each row registers a new page under the same name and therefore the same id, so the old one
    // must be gone first.
    GUIMenu_UnloadAllPages();
  }
}

TEST_F(MessageFixture, InputIsOffTheFrameAfterTheFocusMoves) {
  MenuPage* a = Page("A");
  MenuPage* b = Page("B");
  GUIMenu_OpenPage(a->id, 0, true, false);
  GUIMenu_OpenPage(b->id, 0, true, false);
  // Two frames without input let the pages open and the focus settle; without them the accept
  // below would fall into the time in which input is ignored.
  Frame();
  Frame();
  Frame(kMenuInputAccept);
  EXPECT_EQ(GUIMenu_InputWord(), kMenuInputAccept);
  // Page B was opened last, so this really moves the focus. One frame then reads 0 even though
  // accept is still passed in, and the frame after it reads accept again.
  GUIMenu_SetFocusedPage(a->id);
  Frame(kMenuInputAccept);
  EXPECT_EQ(GUIMenu_InputWord(), 0u);
  Frame(kMenuInputAccept);
  EXPECT_EQ(GUIMenu_InputWord(), kMenuInputAccept);
  // A moving front-end camera clears the polling flag: the next frame
  // reads no input, the one after reads again.
  GUIMenu_ClearInputPolling();
  EXPECT_FALSE(GUIMenu_InputPolling());
  Frame(kMenuInputAccept);
  EXPECT_EQ(GUIMenu_InputWord(), 0u);
  // The frame that skipped the input has set the flag again itself, so one clear costs exactly one
  // frame.
  EXPECT_TRUE(GUIMenu_InputPolling());
  Frame(kMenuInputAccept);
  EXPECT_EQ(GUIMenu_InputWord(), kMenuInputAccept);
}

TEST(MenuInputWord, TheFirstActionInOrderWins) {
  InputContext* c = InputContext_Create(0);
  // Room for 39 actions makes 38 the highest index, which the last row uses.
  ASSERT_TRUE(InputContext_AllocActions(c, 39));
  struct Row {
    std::vector<uint32_t> down;
    // The expected word never combines actions. With 14 and 29 both down the result is the back
    // bit alone, though 29 by itself gives 0x20000000. The fixed order of the actions decides, not
    // the order in which a row lists them.
    uint32_t word;
  } rows[] = {
      {{}, 0},
      {{14}, kMenuInputBack},
      {{14, 29}, kMenuInputBack},   // pressed before held
      {{2, 14}, kMenuInputLeft},    // directions first
      {{3, 1}, kMenuInputDown},
      {{29}, 0x20000000},
      {{35, 36, 38}, 0},            // actions without a word bit
  };
  for (const Row& r : rows) {
    // All values are reset for each row, since an action left down by an earlier row could win
    // over the ones being tested.
    for (uint32_t a = 0; a < 39; ++a) c->values[a] = 0;
    for (uint32_t a : r.down) c->values[a] = 1.0f;
    EXPECT_EQ(GUIMenu_ReadInputWord(c), r.word);
  }
  EXPECT_EQ(GUIMenu_ReadInputWord(nullptr), 0u);
  InputContext* small = InputContext_Create(0);
  // Five actions give the indices 0 to 4, so most of the actions the reader asks about lie beyond
  // the end of this context. They must count as not pressed and must not hide action 4.
  ASSERT_TRUE(InputContext_AllocActions(small, 5));
  small->values[4] = 1.0f;
  EXPECT_EQ(GUIMenu_ReadInputWord(small), kMenuInputAccept) << "absent actions read 0";
  InputContext_Destroy(small);
  InputContext_Destroy(c);
}

// The manager's console names, run as console lines: the printed answer of
// each (the last line) and whether it succeeded.
struct ConsoleNamesFixture : MessageFixture {
  // Takes the place of the audio service and counts the requests to stop music, so a console
  // command can be checked by its effect as well as by its text.
  struct MusicCounter : AudioAnswers {
    int stops = 0;
    void Music_StopAll() override { ++stops; }
  } audio;
  static std::string answer;
  void SetUp() override {
    GUIMenu_RegisterConsole();
    AudioAnswers_Install(&audio);
  }
  void TearDown() override {
    // The counter is a member of the fixture, so it is uninstalled before the fixture goes away.
    // The base class resets the menu state last, after the console names are gone.
    AudioAnswers_Install(nullptr);
    GUIMenu_UnregisterConsole();
    MessageFixture::TearDown();
  }
  static bool Run(const char* line) {
    char16_t wide[256];
    uint32_t n = 0;
    // Widens an ASCII line and stops at 255 characters, leaving the last slot of the buffer for
    // the terminator.
    for (; line[n] && n < 255; ++n) wide[n] = char16_t(line[n]);
    wide[n] = 0;
    answer.clear();
    uint8_t result = 0;
    // The callback captures nothing, which is why the answer is a static member. It clears the
    // text on every line and so keeps only the last one, and a command that prints nothing leaves
    // the answer empty.
    Console_Execute(
        wide, 0, 0, &result,
        [](const char16_t* text, void*) {
          answer.clear();
          for (; *text; ++text) answer += char(*text);
        },
        -1);
    return result != 0;
  }
};
std::string ConsoleNamesFixture::answer;

TEST_F(ConsoleNamesFixture, TheManagersNamesAnswer) {
  MenuPage* a = Page("A", 0x106);
  GUIMenu_OpenPage(a->id, 0, true, false);
  // 0x42 is 66, the decimal number that the ActiveWidget row expects.
  a->focusedWidgetId = 0x42;
  Frame();
  Frame();
  struct Row {
    const char* line;
    bool ok;
    const char* answer;
  } rows[] = {
      {"GUIMenu.AllowBack", true, "GUIMenu.AllowBack: true"},
      {"GUIMenu.AllowBack 0", false, "Variable 'GUIMenu.AllowBack' is read-only."},
      {"GUIMenu.Lang 3", false, "Variable 'GUIMenu.Lang' is read-only."},
      {"GUIMenu.ActiveWidget", true, "GUIMenu.ActiveWidget: 66"},
      {"GUIMenu.LastActiveWidget", true, "GUIMenu.LastActiveWidget: 0"},
      {"GUIMenu.SuppressingInput", true, "GUIMenu.SuppressingInput: false"},
      {"GUIMenu.PlayMusicTrack theme", true, ""},
      {"GUIMenu.RunProfanityFilter", true, ""},
      {"GUIMenu.StopMusic", true, ""},
      {"GUIMenu.AnimImage.Play nobody 0 2 -1", false, "GUIMenu.AnimImage.Play: no flip-book named 'nobody' is loaded"},
      {"GUIMenu.AnimImage.Play book 9", false,
       "GUIMenu.AnimImage.Play: give a name, a sequence 0 to 3, a mode 0 to 3 and loops (-1 endless)"},
      {"GUIMenu.AnimImage.Play book 0 2 -2", false,
       "GUIMenu.AnimImage.Play: give a name, a sequence 0 to 3, a mode 0 to 3 and loops (-1 endless)"},
  };
  // The AnimImage rows show the order of the checks: values out of range, such as sequence 9 or
  // loops -2, get the usage text, and only valid values get as far as the search for the
  // flip-book.
  for (const Row& r : rows) {
    EXPECT_EQ(Run(r.line), r.ok) << r.line;
    EXPECT_EQ(answer, r.answer) << r.line;
  }
  // One stop in total means that the StopMusic row was the only one to reach the audio service;
  // PlayMusicTrack did not stop anything.
  EXPECT_EQ(audio.stops, 1);
  ConsoleCommand* stop = Console_FindCommand(u"GUIMenu.StopMusic");
  ASSERT_NE(stop, nullptr);
  stop->Execute(u"", true);
  EXPECT_EQ(audio.stops, 1) << "asking for help runs nothing";
  // A name that finds no page leaves the focused one open; a page with a
  // fixed id opens by its name or by its id.
  MenuPage* fixed = new MenuPage;
  // Unlike the pages made by Page(), this one has an id that is set separately from the hash of
  // its name, so finding it by name has to go through nameHash.
  fixed->id = 0x57FB04E1u;
  fixed->nameHash = NameHash_Compute("Fixed");
  fixed->pageFlags = 0x107;
  ASSERT_TRUE(GUIMenu_RegisterPage(fixed));
  EXPECT_FALSE(Run("GUIMenu.ChangePage Nowhere"));
  EXPECT_FALSE(GUIMenu_IsPageClosing(a->id)) << "no page to change to";
  EXPECT_TRUE(Run("GUIMenu.ChangePage Fixed"));
  EXPECT_TRUE(GUIMenu_IsPageClosing(a->id)) << "the focused page closes";
  EXPECT_TRUE(GUIMenu_IsPageOpen(fixed->id));
  // Closed again so that the next command has a page to open; otherwise the last check could pass
  // on the page left open by ChangePage.
  GUIMenu_ClosePage(fixed->id, true);
  EXPECT_TRUE(Run("GUIMenu.OpenPage 0x57FB04E1"));
  EXPECT_TRUE(GUIMenu_IsPageOpen(fixed->id));
}

}  // namespace
