/*
 * Runs menu input, widgets, buttons, check boxes, animation tracks and sound slots through the
 * page manager, with the audio replaced by a fake that records its calls. WidgetFixture registers
 * a console command whose runs land in a list, loads a sound table and installs the animation
 * hooks; TrackFixture adds a clock and one track with known keys. Tests build pages by hand or
 * load them from chunk files, drive them with messages or whole frames, and compare sounds,
 * command runs and widget state. Pages, tracks, hooks and chunk handlers are global, so the
 * teardown has to undo them or the next test would start from leftovers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "app/console.h"
#include "app/console_registry.h"
#include "app/input/input_context.h"
#include "app/input/pointer.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/text/name_hash.h"
#include "gui/elements/menu_anim.h"
#include "gui/elements/menu_drawn.h"
#include "gui/elements/menu_update.h"
#include "gui/manager/gui_menu.h"
#include "gui/manager/gui_sound.h"
#include "gui/manager/menu_input.h"
#include "gui/widgets/menu_button.h"
#include "resources/chunk_dispatcher.h"
#include "resources/interface/interface_anim_chunk.h"
#include "resources/services/audio_service.h"
#include "resources/services/audio_answers.h"
#include "tools/chunk_builder.h"
#include "tools/menu_page_writer.h"

namespace {

// Voices that play until the test ends them; menu sounds 0..5 are the
// definitions 100..105.
struct FakeAudio : AudioAnswers {
  // One definition shared by all lookups: FindDefinition rewrites its hash and returns its
  // address, so a result holds only until the next lookup.
  AudioSoundDefinition def{};
  std::vector<uint32_t> played;
  std::vector<std::string> log;
  // Both sets hold voice handles, not definition hashes. No test fills looped, so each voice here
  // reports itself as a one-shot.
  std::set<int32_t> playing, looped;
  // Handles count up from 1, so none is reused within a test; -1 stands for no voice.
  int32_t nextVoice = 1;
  // Hashes in this set are answered with null, like a definition that is not loaded.
  std::set<uint32_t> unknown;
  bool Present() override { return true; }
  const AudioSoundDefinition* FindDefinition(uint32_t hash) override {
    if (unknown.count(hash)) return nullptr;
    def.hash = hash;
    return &def;
  }
  void Play(const AudioSoundDefinition* d, int32_t* handle, const Vec3&, float, uint32_t owner) override {
    played.push_back(d->hash);
    *handle = nextVoice++;
    playing.insert(*handle);
    log.push_back("play " + std::to_string(d->hash) + " owner " + std::to_string(owner));
  }
  void StopVoice(int32_t* handle, float, uint32_t flags) override {
    log.push_back("stop " + std::to_string(*handle) + " flags " + std::to_string(flags));
    // Must run before the handle is overwritten with -1, or the voice would stay in the set and
    // count as playing.
    playing.erase(*handle);
    *handle = -1;
  }
  // Detaching and releasing take the handle away from the caller but, unlike StopVoice, leave the
  // voice in the playing set.
  void DetachVoice(int32_t* handle) override {
    log.push_back("detach " + std::to_string(*handle));
    *handle = -1;
  }
  void ReleaseVoice(int32_t* handle) override {
    log.push_back("release " + std::to_string(*handle));
    *handle = -1;
  }
  bool VoicePlaying(int32_t voice) override { return playing.count(voice) != 0; }
  bool VoiceLooped(int32_t voice) override { return looped.count(voice) != 0; }
};

// The command's lambda captures nothing, so it reaches the fixture's list through this pointer,
// which is null outside a test.
std::vector<std::string>* g_ran = nullptr;

struct WidgetFixture : ::testing::Test {
  FakeAudio audio;
  std::vector<std::string> ran;
  ConsoleCommand* run = nullptr;
  void SetUp() override {
    g_ran = &ran;
    run = ConsoleCommand_InitStringArg(new ConsoleCommand, u"GuiTest.Run", [](const char* v, bool, bool) {
      g_ran->push_back(v ? v : "");
      return true;
    });
    Console_RegisterNewCommand(u"GuiTest.Run", run);
    AudioAnswers_Install(&audio);
    MenuPageChunk_Install();
    // The chunk handlers must be installed by now, since Load hands the file to them. Menu sound n
    // plays definition 100 + n, which is why the tests expect 104 for sound 4.
    Load(MenuPageWriter_SoundFile({100, 101, 102, 103, 104, 105}));
    GUISound_Clear();
    MenuAnim_InstallElementHooks();
  }
  void TearDown() override {
    // Pages go first, while the audio and the hooks are still in place, because a destroyed
    // element stops the sounds it owns.
    GUIMenu_UnloadAllPages();
    GUISound_Clear();
    MenuAnimationHooks_Install(nullptr);
    MenuEventSounds_Install(nullptr);
    MenuDrawnAnimation_Install(nullptr);
    MenuAnim_ClearTracks();
    GUIMenu_ResetInput();
    Console_UnregisterCommand(run);
    AudioAnswers_Install(nullptr);
    GUIMenu_ClearSoundTable();
    ChunkDispatcher_Install(ChunkTag("UIMP"), nullptr);
    ChunkDispatcher_Install(ChunkTag("UIAU"), nullptr);
    // Puts fresh defaults in place, so changes made by one test do not reach the next.
    GUIMenu_Variables() = GuiMenuVariables{};
    g_ran = nullptr;
  }
  static void Load(const std::vector<uint8_t>& file) {
    MemReadStream s(file.data(), uint32_t(file.size()));
    // A failed ASSERT returns from Load alone; the calling test carries on and meets the missing
    // data at its own checks.
    ASSERT_TRUE(ChunkReader_ReadFileHeader(&s));
    Chunk_Dispatch(&s, -1);
  }
  // The page is handed to the manager, and tests do not delete it: unloading all pages at teardown
  // destroys it. A failed registration is reported, but the page is still returned.
  static MenuPage* Page(const char* name, uint32_t pageFlags = 0x107) {
    MenuPage* p = new MenuPage;
    p->id = NameHash_Compute(name);
    p->pageFlags = pageFlags;
    EXPECT_TRUE(GUIMenu_RegisterPage(p));
    return p;
  }
  // A widget with one plain child element (its look) and a 100-unit square.
  template <typename W>
  static W* Add(MenuElement* parent, uint32_t id) {
    W* w = new W;
    // Classes that set their own type, such as MenuButton with 2001, keep it.
    if (w->typeId == 0) w->typeId = 2015;  // a plain widget of the base
    w->elementId = id;
    w->rect[2] = w->rect[3] = 100;
    MenuElement_AddChild(parent, w);
    // A widget without a child element is passed over by the default-focus search, as the test for
    // it shows, so the helper gives each widget one.
    MenuElement* look = new MenuElement;
    look->rect[2] = look->rect[3] = 100;
    MenuElement_AddChild(w, look);
    return w;
  }
  // Writes one entry per pair of target and mask, each with a single GuiTest.Run command. Without
  // a command text the parameter is the mask itself, so pressing an entry {0, 16} makes Ran()
  // return "16".
  static void Actions(MenuButton* b, std::vector<std::pair<uint32_t, uint32_t>> targetsAndMasks,
                      const char* command = nullptr) {
    b->actions.entries = new EventCommandEntry[targetsAndMasks.size()];
    b->actions.count = uint32_t(targetsAndMasks.size());
    for (size_t i = 0; i < targetsAndMasks.size(); ++i) {
      EventCommandEntry& e = b->actions.entries[i];
      e.target = targetsAndMasks[i].first;
      e.mask = targetsAndMasks[i].second;
      e.commands.commands = new CommandString[1];
      e.commands.count = 1;
      std::snprintf(e.commands.commands[0].text, sizeof e.commands.commands[0].text, "GuiTest.Run");
      // The temporary string from to_string lives until the whole call has finished, so its
      // c_str() stays valid for snprintf.
      std::snprintf(e.commands.commands[0].parameter, sizeof e.commands.commands[0].parameter, "%s",
                    command ? command : std::to_string(e.mask).c_str());
    }
  }
  // One frame's passes: the update, then the draw pass that lets closed
  // pages go.
  static void Frame(uint32_t word = 0, float dt = 0.1f) {
    GUIMenu_UpdateWithTime(dt, word);
    GUIMenu_DrawPages(false);
  }
  // Opens the page and runs the passes until it takes input.
  static void Open(MenuPage* p) {
    GUIMenu_OpenPage(p->id, 0, true, false);
    Frame();
    Frame();
  }
  // Empties the list, so each call reports the runs since the previous one, in order and joined
  // with commas.
  std::string Ran() {
    std::string all;
    for (const std::string& r : ran) all += (all.empty() ? "" : ",") + r;
    ran.clear();
    return all;
  }
};

// ---- the input word and the pointer record ------------------------------------------

TEST(MenuInputStick, EdgesThenHoldsAndTextEntryKeepsOnlyPointerAndDirections) {
  InputContext* c = InputContext_Create(0);
  // The loops below clear the same 39 values, so the numbers must stay in step.
  ASSERT_TRUE(InputContext_AllocActions(c, 39));
  GUIMenu_SetPointerInput(true);
  // The order of the rows matters, because the reader remembers the stick. A first push gives the
  // direction, the same push again gives its hold bit, and 0.4 counts as centred, so the 0.9 after
  // it is a new push. The row with actions 31 and 4 both down expects the pointer press without
  // the accept.
  struct Row {
    float x, y;
    std::vector<uint32_t> down;
    uint32_t word;
  } rows[] = {
      {1, 0, {}, kMenuInputRight}, {1, 0, {}, 0x40000},  {0.4f, 0, {}, 0},      {0.9f, 0, {}, kMenuInputRight},
      {-1, 0, {}, kMenuInputLeft}, {-1, 0, {}, 0x20000}, {0, 1, {}, kMenuInputDown}, {0, 1, {}, 0x10000},
      {0, -1, {}, kMenuInputUp},   {0, -1, {}, 0x8000},  {1, 1, {}, kMenuInputDown},  // y after x
      {0, 0, {4}, kMenuInputAccept}, {0, 0, {31, 4}, kMenuInputPointerPressed}, {0, 0, {32}, kMenuInputPointerHeld},
  };
  for (const Row& r : rows) {
    // Releases the actions of the previous row, so what carries over is the remembered stick
    // direction.
    for (uint32_t a = 0; a < 39; ++a) c->values[a] = 0;
    c->values[kMenuActionStickX] = r.x;
    c->values[kMenuActionStickY] = r.y;
    for (uint32_t a : r.down) c->values[a] = 1;
    EXPECT_EQ(GUIMenu_ReadInputWord(c), r.word) << r.x << "," << r.y;
  }
  GUIMenu_SetPointerInput(false);
  // Action 32 is still down from the last row, so both pointer actions are down here and neither
  // may show in the word.
  c->values[31] = 1;
  c->values[4] = 1;
  EXPECT_EQ(GUIMenu_ReadInputWord(c), kMenuInputAccept) << "pointer bits only with pointer input on";
  GUIMenu_SetPointerInput(true);
  // While a text box is being typed into: pointer bits and 0x1..0x8 only.
  GUIMenu_BeginTextEntry(77, nullptr, 0, nullptr);
  // Action 4 gives nothing, alone or beside action 1, whose direction does pass. A push of the
  // stick gives nothing while text is being entered.
  struct EntryRow {
    std::vector<uint32_t> down;
    float x;
    uint32_t word;
  } entry[] = {{{4}, 0, 0}, {{14}, 0, 0}, {{1, 4}, 0, kMenuInputDown}, {{31}, 0, kMenuInputPointerPressed},
               {{}, 1, 0}};
  for (const EntryRow& r : entry) {
    for (uint32_t a = 0; a < 39; ++a) c->values[a] = 0;
    c->values[kMenuActionStickX] = r.x;
    for (uint32_t a : r.down) c->values[a] = 1;
    EXPECT_EQ(GUIMenu_ReadInputWord(c), r.word);
  }
  // The reset also drops the text entry begun above, which the next check confirms.
  GUIMenu_ResetInput();
  EXPECT_EQ(GUIMenu_TextEntryWidget(), 0u);
  InputContext_Destroy(c);
}

TEST(MenuInputPointer, AWarpMovesWithoutAnEventButPressesStillCount) {
  GUIMenu_ResetInput();
  InputContext* c = InputContext_Create(0);
  ASSERT_TRUE(InputContext_AllocActions(c, 39));
  GUIMenu_SetInputContext(c);
  GUIMenu_SetPointerInput(true);
  Pointer* p = Pointer_Current();
  // The pointer is one shared record, so its state is copied here and put back at the end.
  const Pointer saved = *p;
  MenuInput in;
  p->pixelX = 100, p->pixelY = 50;
  GUIMenu_FillPointerRecord(&in, true, 0);
  EXPECT_EQ(in.pointerEvent, 0) << "where the pointer is first seen is no motion";
  p->pixelX = 120;
  GUIMenu_FillPointerRecord(&in, true, 0);
  EXPECT_EQ(in.pointerEvent, 1) << "a move is an event";
  EXPECT_EQ(in.pointerX, 120.0f);
  GUIMenu_FillPointerRecord(&in, true, 0);
  EXPECT_EQ(in.pointerEvent, 0) << "standing still";
  p->pixelX = 300;
  // Set together with the jump from 120 to 300, so those 180 pixels are not reported as motion.
  // The hold survives this call because the position changed during it.
  p->hold = 1;
  GUIMenu_FillPointerRecord(&in, true, 0);
  EXPECT_EQ(in.pointerEvent, 0) << "the warp's motion is no event";
  EXPECT_EQ(p->hold, 1);
  p->pixelX = 310;
  c->values[kMenuActionPointerDown] = 1;
  // The pointer has moved again, from 300 to 310. The press is what makes this an event, and it
  // records 310 as the place of the press.
  GUIMenu_FillPointerRecord(&in, true, kMenuInputPointerPressed);
  EXPECT_EQ(in.pointerEvent, 1) << "a press during the hold";
  EXPECT_EQ(in.pointerDown, 1);
  EXPECT_EQ(in.pressX, 310.0f);
  c->values[kMenuActionPointerDown] = 0;
  c->values[kMenuActionPointerUp] = 1;
  GUIMenu_FillPointerRecord(&in, true, 0);
  EXPECT_EQ(in.pointerReleased, 1);
  EXPECT_EQ(in.pointerDown, 0);
  EXPECT_EQ(p->hold, 0) << "the position stood still: the hold ends";
  GUIMenu_SetPointerInput(false);
  GUIMenu_FillPointerRecord(&in, true, 0);
  EXPECT_EQ(in.pointerDown, 0);
  *p = saved;
  GUIMenu_ResetInput();
  // Detached before it is destroyed, so the input code is not left with a pointer to a dead
  // context.
  GUIMenu_SetInputContext(nullptr);
  InputContext_Destroy(c);
}

// ---- the widget base ------------------------------------------------------------------

TEST_F(WidgetFixture, LinksSkipHiddenWidgetsAndStopAtRingsAndLongChains) {
  MenuPage* page = Page("nav");
  MenuWidget* a = Add<MenuWidget>(page, 1);
  MenuWidget* b = Add<MenuWidget>(page, 2);
  MenuWidget* c = Add<MenuWidget>(page, 3);
  // The right links run 1 to 2 to 3; with 2 hidden the walk follows the link of 2 and ends at 3.
  a->links[kLinkRight] = 2;
  b->links[kLinkRight] = 3;
  b->SetHidden(true);
  EXPECT_EQ(MenuWidget_ResolveLink(a, kLinkRight), 3u) << "the hidden neighbour passes on";
  c->SetHidden(true);
  // Now 2 and 3 are both hidden and point at each other. The walk has to notice that by itself and
  // answers 0.
  c->links[kLinkRight] = 2;
  EXPECT_EQ(MenuWidget_ResolveLink(a, kLinkRight), 0u) << "a ring of hidden widgets";
  // No widget has id 999, so there is nothing to find hidden and the id comes back as it is.
  a->links[kLinkLeft] = 999;
  EXPECT_EQ(MenuWidget_ResolveLink(a, kLinkLeft), 999u) << "a raw id names nothing";
  // 70 hidden widgets in a row: the walk stops at the 65th.
  MenuWidget* prev = a;
  // Builds one chain upwards from the first widget, through the ids 100 to 169.
  for (uint32_t i = 0; i < 70; ++i) {
    MenuWidget* w = Add<MenuWidget>(page, 100 + i);
    w->SetHidden(true);
    prev->links[kLinkUp] = w->elementId;
    prev = w;
  }
  // The 65th hidden widget has id 100 + 64 = 164. The walk gives up there and returns that id
  // although its widget is hidden, unlike the ring, which gives 0.
  EXPECT_EQ(MenuWidget_ResolveLink(a, kLinkUp), 164u);
  // Hidden through a widget ancestor.
  c->SetHidden(false);
  // Breaks the ring between 2 and 3; widget 3 is visible again and ends the walk.
  c->links[kLinkRight] = 0;
  EXPECT_EQ(MenuWidget_ResolveLink(a, kLinkRight), 3u);
  b->SetHidden(false);
  MenuWidget* inner = Add<MenuWidget>(b, 4);
  b->SetHidden(true);
  EXPECT_FALSE(MenuWidget_IsVisibleForFocus(inner));
  EXPECT_TRUE(MenuWidget_IsVisibleForFocus(c));
}

TEST_F(WidgetFixture, NavigationMovesTheFocusAndPlaysItsSounds) {
  MenuPage* page = Page("nav");
  MenuWidget* lonely = Add<MenuWidget>(page, 1);
  MenuWidget* a = Add<MenuWidget>(page, 2);
  MenuWidget* b = Add<MenuWidget>(page, 3);
  a->links[kLinkRight] = 3;
  // The result is 8 when the focus moved and 0 otherwise. Sound 100 marks a move and 104 a
  // refusal, which is heard only by a widget that has some link to follow.
  struct Row {
    MenuWidget* from;
    uint32_t flags, result;
    std::vector<uint32_t> sounds;
  } rows[] = {
      {lonely, kMenuInputRight, 0, {}},     // no links at all: silent
      {a, kMenuInputLeft, 0, {104}},        // somewhere to go, not this way
      {a, kMenuInputRight, 8, {100}},       // moves
      {a, kMenuInputAccept, 0, {}},         // no direction
  };
  for (const Row& r : rows) {
    audio.played.clear();
    EXPECT_EQ(MenuWidget_Navigate(r.from, r.flags), r.result);
    EXPECT_EQ(audio.played, r.sounds) << r.flags;
  }
  EXPECT_TRUE(b->hasFocus);
  EXPECT_FALSE(a->hasFocus);
  EXPECT_EQ(page->focusedWidgetId, 3u);
  // The mute word silences sound 0 (bit 1) and sound 4 (bit 0x10).
  MenuProperty* mute = new MenuProperty;
  mute->kind = kMenuPropertySoundMute;
  // The word is stored lowest byte first: 0x11 = 0x10 + 0x1 mutes both sounds, so neither the
  // refused nor the successful move below is heard.
  mute->value = new uint8_t[4]{0x11, 0, 0, 0};
  mute->valueBytes = 4;
  a->properties = new MenuProperty*[1]{mute};
  a->propertyCount = a->propertyCapacity = 1;
  audio.played.clear();
  MenuWidget_Navigate(a, kMenuInputLeft);
  MenuWidget_Navigate(a, kMenuInputRight);
  EXPECT_TRUE(audio.played.empty());
}

TEST_F(WidgetFixture, DisabledWidgetsTakeTheFocusFlagAndResetsFireOnlyWhatChanged) {
  MenuPage* page = Page("states");
  MenuButton* w = Add<MenuButton>(page, 1);
  // The widget's own event list plays sound 1000 + n for event n.
  w->events = new MenuEventList;
  w->events->entries = new MenuEventEntry[14];
  w->events->count = 14;
  for (uint32_t i = 0; i < 14; ++i) {
    w->events->entries[i].eventId = i + 1;
    w->events->entries[i].actions = 0x40;
    w->events->entries[i].soundDefId = 1000 + i + 1;
  }
  // Turns the played sounds back into event numbers and frees the sound slots for the next step. A
  // menu sound would stand out at once: 100 - 1000 wraps to 4294966396 in unsigned arithmetic.
  auto heard = [&] {
    std::string all;
    for (uint32_t id : audio.played) all += (all.empty() ? "" : ",") + std::to_string(id - 1000);
    audio.played.clear();
    GUISound_StopAll();
    return all;
  };
  GUIMenu_SendMessage(1, 0, kMenuMessageOpened, 0, 0);
  EXPECT_EQ(heard(), "3") << "the first reset enters Normal only";
  GUIMenu_SendMessage(1, 0, kMenuMessageOpened, 0, 0);
  EXPECT_EQ(heard(), "") << "already Normal";
  // The last argument is the new setting: 0 disables the widget and 1 enables it.
  GUIMenu_SendMessage(1, 0, kMenuMessageEnable, 0, 0);
  EXPECT_EQ(w->state, kWidgetDisabled);
  // A change fires the leaving event first, then the entering one: 4 leaves Normal and 1 enters
  // Disabled. In the same way 2,11 below goes from Disabled to Focused, and 12,3 from Focused to
  // Normal.
  EXPECT_EQ(heard(), "4,1");
  GUIMenu_SendMessage(1, 0, kMenuMessageFocus, 0, 0);
  EXPECT_TRUE(w->hasFocus);
  EXPECT_EQ(w->state, kWidgetDisabled) << "keeps its look";
  GUIMenu_SendMessage(1, 0, kMenuMessageEnable, 0, 1);
  // The focus flag taken while disabled shows its effect now: enabling leads straight to Focused
  // and not through Normal.
  EXPECT_EQ(w->state, kWidgetFocused);
  EXPECT_EQ(heard(), "2,11");
  GUIMenu_SendMessage(1, 0, kMenuMessageOpened, 0, 0);
  EXPECT_EQ(heard(), "12,3");
  // A child whose mask holds only 32 shows only while the widget is Focused.
  MenuElement* look = w->children[0];
  look->flags = kWidgetFocused;
  EXPECT_FALSE(MenuWidget_DrawsChild(w, look));
  MenuWidget_SetState(w, kWidgetFocused);
  EXPECT_TRUE(MenuWidget_DrawsChild(w, look));
  // The bit of the current state, 32 = 0x20, is added to the 0x20000 passed in.
  EXPECT_EQ(MenuWidget_ChildDrawMask(w, 0x20000), 0x20020u);
  w->flags |= kMenuElementNotDrawn;
  EXPECT_FALSE(MenuWidget_DrawsChild(w, look)) << "faded out";
}

TEST_F(WidgetFixture, APagesFocusReachesItsOwnWidgetThoughAnotherPageHoldsTheSameId) {
  // A page and its flat variant carry widgets of the same ids; the first
  // loaded is not open.
  MenuPage* front = Page("front");
  Add<MenuButton>(front, 7);
  Add<MenuButton>(front, 8);
  MenuPage* flat = Page("flat");
  MenuButton* first = Add<MenuButton>(flat, 7);
  MenuButton* second = Add<MenuButton>(flat, 8);
  first->links[kLinkDown] = 8;
  second->links[kLinkUp] = 7;
  flat->defaultFocusIds = new uint32_t[1]{7};
  flat->defaultFocusCount = 1;
  Open(flat);
  EXPECT_EQ(flat->focusedWidgetId, 7u) << "the page's own widget takes the focus on opening";
  EXPECT_EQ(front->focusedWidgetId, 0u);
  // Navigation sends the focus from the widget: it stays on the focused page.
  GUIMenu_SendMessage(8, 7, kMenuMessageFocus, 0, 0);
  // Both pages have a widget 8; the sender's id 7 is just as ambiguous, so the focused page
  // settles which one is meant.
  EXPECT_EQ(flat->focusedWidgetId, 8u);
  EXPECT_EQ(front->focusedWidgetId, 0u);
}

TEST_F(WidgetFixture, DefaultFocusPrefersButtonsWithMoreLinks) {
  MenuPage* page = Page("focus");
  Add<MenuCheckBox>(page, 1);
  MenuButton* b1 = Add<MenuButton>(page, 2);
  MenuButton* b2 = Add<MenuButton>(page, 3);
  // Built without the helper, so it has no child element. Its three links to widget 2 would
  // otherwise win the comparison.
  MenuButton* bare = new MenuButton;
  bare->elementId = 4;
  bare->links[0] = bare->links[1] = bare->links[2] = 2;
  MenuElement_AddChild(page, bare);
  EXPECT_EQ(MenuPage_FindDefaultFocus(page), b1) << "a button over the check box; the first on a tie";
  b2->links[kLinkUp] = 2;
  EXPECT_EQ(MenuPage_FindDefaultFocus(page), b2) << "more links resolve; the bare one is never chosen";
  // The page's own list overrides the ranking: id 1 is the check box that the search passed over
  // twice.
  page->defaultFocusIds = new uint32_t[1]{1};
  page->defaultFocusCount = 1;
  EXPECT_EQ(MenuPage_FindDefaultFocus(page)->elementId, 1u);
  Open(page);
  EXPECT_EQ(page->focusedWidgetId, 1u) << "the page focuses it on opening";
}

TEST_F(WidgetFixture, InputReachingAnotherWidgetCancelsTheTextEntry) {
  // Counts the calls, so that ending the same entry twice would show.
  struct Editor : MenuWidget {
    int ended = 0;
    bool cancelled = false;
    void EndTextEntry(bool c) override {
      ++ended;
      cancelled = c;
    }
  };
  MenuPage* page = Page("entry");
  Editor* editor = Add<Editor>(page, 5);
  MenuWidget* other = Add<MenuWidget>(page, 6);
  other->links[kLinkRight] = 5;
  char16_t text[8] = u"ab";
  uint32_t cursor = 2;
  GUIMenu_BeginTextEntry(5, text, 8, &cursor);
  MenuInput in;
  in.flags = kMenuInputRight;  // a focus move leaves the entry alone
  other->HandleInput(in);
  EXPECT_EQ(editor->ended, 0);
  in.flags = kMenuInputAccept;
  // Accept goes to the other widget, and that alone is enough to end the editor's entry as
  // cancelled.
  other->HandleInput(in);
  EXPECT_EQ(editor->ended, 1);
  EXPECT_TRUE(editor->cancelled);
  EXPECT_EQ(GUIMenu_TextEntryWidget(), 0u);
  GUIMenu_EndTextEntry(false);
  EXPECT_EQ(editor->ended, 1) << "no entry in progress: nobody is told";
}

// ---- buttons ------------------------------------------------------------------------------

TEST_F(WidgetFixture, ButtonsActOnTheExactMaskOnceAFrameAcrossPages) {
  MenuPage* p1 = Page("one");
  MenuPage* p2 = Page("two");
  MenuButton* a = Add<MenuButton>(p1, 1);
  MenuButton* b = Add<MenuButton>(p2, 2);
  // Clears the default flags on both, so the masks and the page rule alone decide whether a press
  // acts.
  a->buttonFlags = b->buttonFlags = 0;
  Actions(a, {{0, 16}, {0, 32}});
  Actions(b, {{0, 16}});
  Frame();
  MenuButton_Press(a, 48);
  EXPECT_EQ(Ran(), "") << "48 matches no mask exactly";
  EXPECT_EQ(a->state, kWidgetNormal);
  MenuButton_Press(a, 16);
  EXPECT_EQ(Ran(), "16");
  EXPECT_EQ(a->state, kWidgetPressed);
  MenuButton_Press(b, 16);
  EXPECT_EQ(Ran(), "") << "another page's button acted this frame";
  MenuButton_Press(a, 32);
  EXPECT_EQ(Ran(), "32") << "the same page may act again";
  // Nothing but a new frame lies between the refused press of b and the next one, which runs.
  Frame();
  MenuButton_Press(b, 16);
  EXPECT_EQ(Ran(), "16");
  // Pointer only: a press that is not the pointer's is ignored; the
  // pointer's counts as 16.
  b->buttonFlags = kButtonPointerOnly;
  Frame();
  MenuButton_Press(b, 16);
  EXPECT_EQ(Ran(), "");
  MenuButton_Press(b, kMenuInputPointerPressed);
  EXPECT_EQ(Ran(), "16");
}

// Walks one pair of pages through every kind of button action in turn, so each step depends on the
// focus and the page states left by the step before.
TEST_F(WidgetFixture, ButtonActionsOpenFocusGoBackAndClose) {
  MenuPage* home = Page("home");
  MenuPage* next = Page("next", 0x107);
  MenuButton* open = Add<MenuButton>(home, 1);
  MenuButton* focus = Add<MenuButton>(home, 2);
  MenuButton* back = Add<MenuButton>(next, 3);
  // A target may name a page or a widget: the first button names the page to open, this one the
  // widget with id 1 on its own page.
  Actions(open, {{next->id, 16}});
  Actions(focus, {{1, 16}});
  focus->buttonFlags = 0;
  Actions(back, {{0, 16}});
  // Leaves an entry without commands, so going back is all this button does.
  back->actions.entries[0].commands.count = 0;
  back->buttonFlags = kButtonBack;
  home->defaultFocusIds = new uint32_t[1]{2};
  home->defaultFocusCount = 1;
  Open(home);
  ASSERT_EQ(home->focusedWidgetId, 2u);
  // Focus: a widget of the same page takes the focus from the button.
  Frame(kMenuInputAccept);
  EXPECT_EQ(home->focusedWidgetId, 1u);
  EXPECT_FALSE(focus->hasFocus);
  EXPECT_TRUE(open->hasFocus);
  EXPECT_EQ(audio.played.back(), 101u) << "activate sound";
  // Open: the next page opens with a back link and waits for this one.
  Frame();
  // The button kept its default flags, and with them its press closes the home page while it opens
  // the next one.
  Frame(kMenuInputAccept);
  EXPECT_EQ(home->state, kMenuPageClosed);
  EXPECT_EQ(next->waitForPage, home->id);
  EXPECT_EQ(next->backLinkPage, home->id);
  // The new page waits for the old one to go, so two more frames are run before it is checked for
  // the focus.
  Frame();
  Frame();
  EXPECT_EQ(GUIMenu_GetFocusedPageId(), next->id);
  EXPECT_EQ(next->focusedWidgetId, 3u);
  EXPECT_FALSE(GUIMenu_IsPageOpen(home->id));
  // Back without page flag 2: nothing, silently.
  next->pageFlags &= ~kMenuPageAllowBack;
  audio.played.clear();
  Frame(kMenuInputAccept);
  EXPECT_TRUE(audio.played.empty());
  EXPECT_FALSE(GUIMenu_IsPageOpen(home->id));
  // Back with it, by the back key (the page's back input presses its
  // back-key button): the home page opens again and this one closes.
  next->pageFlags |= kMenuPageAllowBack;
  // The back input looks for a button with this flag, so the press no longer depends on accept
  // reaching the focused widget.
  back->buttonFlags |= kButtonBackKey;
  Frame();
  Frame(kMenuInputBack);
  EXPECT_EQ(audio.played.back(), 102u);
  EXPECT_EQ(next->state, kMenuPageClosed) << "it closes on going back";
  EXPECT_TRUE(GUIMenu_IsPageOpen(home->id));
  EXPECT_EQ(home->waitForPage, next->id);
  // Close: flag 1 without a target closes the own page.
  Frame();
  Frame();
  focus->buttonFlags = kButtonCloseOwnPage;
  // Removes the widget target set at the start; without a target the close flag applies to the
  // button's own page.
  focus->actions.entries[0].target = 0;
  MenuButton_Press(focus, 16);
  EXPECT_TRUE(GUIMenu_IsPageClosing(home->id));
}

// Covers the two ways a button acts without being focused and accepted: an input that matches its
// mask, and a delay that runs out.
TEST_F(WidgetFixture, AutomaticAndHotkeyButtonsPressThemselves) {
  MenuPage* page = Page("auto");
  MenuButton* focused = Add<MenuButton>(page, 1);
  MenuButton* hotkey = Add<MenuButton>(page, 2);
  MenuButton* automatic = Add<MenuButton>(page, 3);
  focused->buttonFlags = hotkey->buttonFlags = 0;
  Actions(focused, {{0, 16}}, "focused");
  hotkey->buttonFlags = kButtonHotkey;
  Actions(hotkey, {{0, 0x20}}, "hotkey");
  page->defaultFocusIds = new uint32_t[1]{1};
  page->defaultFocusCount = 1;
  Open(page);
  // 0x20 is the hotkey's mask. The focused button has 16 and does not match, so the hotkey's
  // command runs alone.
  Frame(0x20);
  EXPECT_EQ(Ran(), "hotkey") << "while another widget has the focus";
  automatic->buttonFlags = kButtonAutomatic;
  automatic->autoDelay = 3;
  Actions(automatic, {{0, 16}}, "auto");
  // The opened message resets the button, which starts its 3 s delay from zero.
  GUIMenu_SendMessage(3, 0, kMenuMessageOpened, 0, 0);
  audio.played.clear();
  for (int i = 0; i < 5; ++i) Frame(0, 0.5f);
  EXPECT_EQ(Ran(), "") << "2.5 s shown";
  // The sixth half second reaches 3.0 exactly, since 0.5 adds up without rounding in binary.
  Frame(0, 0.5f);
  EXPECT_EQ(Ran(), "auto");
  EXPECT_TRUE(audio.played.empty()) << "silent";
  // Another 4 s, longer than the delay, would bring a second run if the button started over by
  // itself.
  for (int i = 0; i < 8; ++i) Frame(0, 0.5f);
  EXPECT_EQ(Ran(), "") << "stays pressed until a reset";
  GUIMenu_SendMessage(3, 0, kMenuMessageOpened, 0, 0);
  for (int i = 0; i < 6; ++i) Frame(0, 0.5f);
  EXPECT_EQ(Ran(), "auto");
}

// Writes the same button in several record versions and checks that each loads into the one action
// list the current code uses.
TEST_F(WidgetFixture, ButtonRecordsOfOldVersionsKeepTheirActions) {
  auto page = [](uint32_t version, uint32_t legacyMask, std::vector<MenuActionSpec> actions) {
    MenuPageSpec p;
    p.name = "records";
    MenuWidgetSpec w;
    w.element.name = "b";
    w.element.id = 7;
    w.version = version;
    w.legacyTarget = 0x1234;
    w.legacyMask = legacyMask;
    w.buttonFlags = 1;
    w.actions = actions;
    w.singleCommand = "GuiTest.Run old";
    // A check box nested in the button shows that children are still read correctly after each
    // version of the record, and that they get the button as parent.
    MenuWidgetSpec box;
    box.typeId = 2002;
    box.version = 2;
    box.element.id = 8;
    box.variable = "GuiTest.Box";
    box.checkFlags = 1;
    w.children = {box};
    p.widgets = {w};
    return MenuPageWriter_File({p});
  };
  // In version 4 the old pair of target and mask is merged in: mask 32 is in no entry, so the pair
  // is appended and flag 0x10 is added, while mask 16 replaces the target of the entry that has
  // it. Version 5 ignores the old pair. Version 1 has no list and ends up with one entry of target
  // 0 and mask 16.
  struct Row {
    uint32_t version, legacyMask;
    std::vector<MenuActionSpec> actions;
    std::vector<std::pair<uint32_t, uint32_t>> want;  // target, mask
    uint32_t flags;
  } rows[] = {
      {4, 32, {{0, 16, {}}}, {{0, 16}, {0x1234, 32}}, 0x11},
      {4, 16, {{0, 16, {}}, {5, 32, {}}}, {{0x1234, 16}, {5, 32}}, 0x1},
      {5, 16, {{9, 16, {}}}, {{9, 16}}, 0x1},
      {1, 16, {}, {{0, 16}}, 0x1},
  };
  for (const Row& r : rows) {
    Load(page(r.version, r.legacyMask, r.actions));
    MenuButton* b = static_cast<MenuButton*>(GUIMenu_FindWidgetById(7));
    ASSERT_TRUE(b) << r.version;
    EXPECT_EQ(b->typeId, 2001);
    EXPECT_EQ(b->buttonFlags, r.flags);
    ASSERT_EQ(b->actions.count, r.want.size());
    for (size_t i = 0; i < r.want.size(); ++i) {
      EXPECT_EQ(b->actions.entries[i].target, r.want[i].first) << r.version;
      EXPECT_EQ(b->actions.entries[i].mask, r.want[i].second);
    }
    MenuCheckBox* box = static_cast<MenuCheckBox*>(GUIMenu_FindWidgetById(8));
    ASSERT_TRUE(box);
    EXPECT_EQ(box->parent, b);
    EXPECT_STREQ(box->variable.name, "GuiTest.Box");
    EXPECT_EQ(box->checkFlags, 1u);
    const MenuPage* owner = nullptr;
    EXPECT_EQ(GUIMenu_FindRegisteredWidget(7, &owner), b);
    EXPECT_EQ(owner, GUIMenu_FindPage(NameHash_Compute("records")));
    if (r.version == 1) {
      // The version 1 record holds one command line, split at the space: "GuiTest.Run old" leaves
      // "old" as the parameter.
      EXPECT_STREQ(b->actions.entries[0].commands.commands[0].parameter, "old");
    }
    // Each row loads a page with the same name and ids, so the previous one has to go first.
    GUIMenu_UnloadAllPages();
    EXPECT_EQ(GUIMenu_FindRegisteredWidget(7), nullptr) << "destroyed widgets leave the registry";
  }
  // A button record that ends early drops the page.
  MenuPageSpec p;
  p.name = "short";
  p.rawChildren = {{5, 2001}};
  Load(MenuPageWriter_File({p}));
  EXPECT_EQ(GUIMenu_FindPage(NameHash_Compute("short")), nullptr);
}

// ---- check boxes ----------------------------------------------------------------------------

TEST_F(WidgetFixture, CheckBoxesToggleAndWriteTheirVariableOnEveryInput) {
  bool value = false;
  ConsoleVariable* v = Console_RegisterVariable(u"GuiTest.Box", kConsoleVarBool, ConsoleVarDesc_Bool(&value));
  ASSERT_FALSE(Console_IsRejected(v));
  MenuPage* page = Page("boxes");
  MenuCheckBox* box = Add<MenuCheckBox>(page, 1);
  VarRef_Assign(&box->variable, "GuiTest.Box");
  // Static so that the message hook, which captures nothing, can reach it. It points at a local,
  // so the hook must be removed before the test ends.
  static std::vector<uint32_t>* posted;
  std::vector<uint32_t> values;
  posted = &values;
  GUIMenu_SetMessageHook([](const MenuMessage& m) {
    // Packs kind and value into one number: 101 is kind 1 with value 1, and 200 is kind 2 with
    // value 0.
    posted->push_back(m.kind * 100 + m.value);
    return true;
  });
  MenuInput in;
  struct Row {
    uint32_t checkFlags, flags;
    uint8_t pointerEvent;
    bool toggles;
  } rows[] = {
      {0, kMenuInputAccept, 0, true},
      {1, kMenuInputAccept, 0, false},          // left/right mode: accept does not toggle
      {1, kMenuInputLeft, 0, true},
      {1, kMenuInputRight, 0, true},
      {0, kMenuInputPointerPressed, 1, true},
      {1, kMenuInputPointerPressed, 1, true},
      {0, 0x20, 0, false},                       // another key: no toggle, still written
  };
  for (const Row& r : rows) {
    box->checkFlags = r.checkFlags;
    in.flags = r.flags;
    in.pointerEvent = r.pointerEvent;
    // Inside the 100-unit square of the box, so the rows with a pointer press hit it.
    in.pointerX = in.pointerY = 50;
    // The checked state carries over from row to row, so the expected result is worked out from
    // the state just before the input.
    const uint32_t before = box->isChecked;
    value = !before;  // the variable disagrees: every input rewrites it
    values.clear();
    // Cleared so that the check below proves that this very input set the bit.
    box->flags &= ~0x80u;
    box->HandleInput(in);
    EXPECT_EQ(box->isChecked, r.toggles ? before ^ 1 : before) << r.flags;
    EXPECT_EQ(value, box->isChecked != 0) << r.flags;
    EXPECT_TRUE(box->flags & 0x80);
    ASSERT_FALSE(values.empty());
    EXPECT_EQ(values.back(), 100 + box->isChecked);
  }
  // A reset reads the variable and asks for the value.
  value = true;
  values.clear();
  GUIMenu_SendMessage(1, 0, kMenuMessageOpened, 0, 0);
  EXPECT_EQ(box->isChecked, 1u);
  // Exactly one message, of kind 2: the request for the value.
  EXPECT_EQ(values, std::vector<uint32_t>{200});
  // Values from other check boxes set it; from other widgets not.
  GUIMenu_SendMessage(1, 5, kMenuMessageValue, 2001, 0);
  EXPECT_EQ(box->isChecked, 1u);
  // The fourth argument is the sender's type. The same message with 2001, the button type, was
  // ignored; 2002 is the check box type and is taken, and the variable follows.
  GUIMenu_SendMessage(1, 5, kMenuMessageValue, 2002, 0);
  EXPECT_EQ(box->isChecked, 0u);
  EXPECT_FALSE(value);
  GUIMenu_SetMessageHook(nullptr);
  // The variable points at the local bool, so it must be gone before that bool is.
  Console_UnregisterVariable(u"GuiTest.Box");
}

// ---- tracks and bindings ---------------------------------------------------------------------

struct TrackFixture : WidgetFixture {
  // Starts at frame 10 and advances 0.5 s per frame. Tests change the frame number by hand to act
  // out passing or skipped frames.
  MenuAnimClock clock{10, 0.5f, 0};
  MenuAnimTrack* track = nullptr;
  MenuAnimBinding binding;
  void SetUp() override {
    WidgetFixture::SetUp();
    MenuAnim_SetClock(&clock);
    MenuAnim_SetEventMode(1);
    track = new MenuAnimTrack;
    MenuAnimTrack_Construct(track, "t");
    track->duration = 2;
    // Key times are fractions of the duration. With a duration of 2, the time 1.5 is u = 0.75,
    // halfway between the values 10 and 20.
    Keys({0, 0.5f, 1}, {0, 10, 20});
    // The binding names its track by hash and looks it up, so the track must be registered under
    // "t".
    binding.trackNameHash = NameHash_Compute("t");
  }
  void TearDown() override {
    // The clock is a member of this fixture, so the pointer to it is withdrawn before it dies. The
    // base teardown then clears the tracks.
    MenuAnim_SetClock(nullptr);
    WidgetFixture::TearDown();
  }
  // Replaces the track's keys, freeing the old arrays first. Both lists must have the same length;
  // empty lists leave a track with no keys.
  void Keys(std::vector<float> times, std::vector<float> values) {
    delete[] track->keyTimes;
    delete[] track->keyValues;
    track->keyCount = uint32_t(times.size());
    track->valueType = 1;
    track->keyTimes = new float[times.size()];
    track->keyValues = new uint32_t[times.size()];
    for (size_t i = 0; i < times.size(); ++i) {
      track->keyTimes[i] = times[i];
      // Copies the bits of the float, because the array holds raw 32-bit words; a plain assignment
      // would turn 0.5 into the integer 0.
      std::memcpy(&track->keyValues[i], &values[i], 4);
    }
  }
  // Samples at binding time `t` within the current frame.
  float At(float t) {
    // Marks the binding as already advanced in this frame, so that sampling neither steps nor
    // restarts the time given here.
    binding.lastFrame = clock.frame;
    binding.time = t;
    return MenuAnimBinding_SampleFloat(&binding);
  }
};

TEST_F(TrackFixture, BindingsAdvanceOnceAFrameAndRestartAfterASkippedFrame) {
  binding.startTime = 0.25f;
  // Seen one frame ago, so the first sample steps it: 0.5 + 0.5 = 1.0. The second falls in the
  // same frame and adds nothing.
  binding.lastFrame = clock.frame - 1;
  binding.time = 0.5f;
  MenuAnimBinding_SampleFloat(&binding);
  MenuAnimBinding_SampleFloat(&binding);
  EXPECT_FLOAT_EQ(binding.time, 1.0f) << "two samples, one step";
  // Jumps from frame 10 to 12. The gap of one frame counts as an interruption, and the time
  // becomes 0.25, with no step added on top.
  clock.frame += 2;
  MenuAnimBinding_SampleFloat(&binding);
  EXPECT_FLOAT_EQ(binding.time, 0.25f) << "restarted from its start time, the delay taken first";
  binding.flags &= ~kMenuBindingFromStart;
  clock.frame += 2;
  MenuAnimBinding_SampleFloat(&binding);
  EXPECT_FLOAT_EQ(binding.time, 2.0f) << "without flag 1 it restarts at its end";
}

TEST_F(TrackFixture, TimesWrapPingPongAndPickTheirKeys) {
  // The duration is 2. Wrapping takes 5 to 5 - 4 = 1 and -0.5 to 1.5. Ping-pong keeps the time at
  // 3 but samples on the way back, at 2 - 1 = 1, so u is 0.5. At u = 0.75 between the keys 0.5 and
  // 1 the weight is 0.25 / 0.5 = 0.5. Without interpolation both keys are the same and the weight
  // is 0.
  struct Row {
    uint32_t flags;
    float time, wantTime;
    uint32_t key, next;
    float weight;
  } rows[] = {
      {kMenuTrackWrap, 5, 1, 1, 1, 0},
      {kMenuTrackWrap, -0.5f, 1.5f, 1, 1, 0},
      {kMenuTrackPingPong | kMenuTrackInterpolate, 3, 3, 1, 2, 0},  // u 0.5
      {0, 7, 2, 2, 2, 0},                                            // held at the duration
      {kMenuTrackInterpolate, 1.5f, 1.5f, 1, 2, 0.5f},               // u 0.75
      {0, 1.5f, 1.5f, 1, 1, 0},
  };
  for (const Row& r : rows) {
    track->flags = r.flags;
    binding.lastFrame = clock.frame;
    binding.time = r.time;
    // Start values that no row expects, so an output left unwritten fails the checks.
    uint32_t i = 9, n = 9;
    float w = -1;
    ASSERT_TRUE(MenuAnimBinding_Advance(&binding, &i, &n, &w));
    EXPECT_FLOAT_EQ(binding.time, r.wantTime) << r.flags << " " << r.time;
    EXPECT_EQ(i, r.key) << r.time;
    EXPECT_EQ(n, r.next) << r.time;
    EXPECT_FLOAT_EQ(w, r.weight) << r.time;
  }
  track->flags = kMenuTrackInterpolate;
  EXPECT_FLOAT_EQ(At(1.5f), 15.0f);
  // With keys running from 0 to 1 the sample is the eased u itself. At time 1 of 2, u is 0.5:
  // easing 3 squares it to 0.25, easing 4 gives 1 - 0.25 = 0.75, and 0 and 1 leave it as it is.
  Keys({0, 1}, {0, 1});
  struct Ease {
    uint32_t easing;
    float value;
  } eases[] = {{1, 0.5f}, {3, 0.25f}, {4, 0.75f}, {0, 0.5f}};
  for (const Ease& e : eases) {
    track->easing = e.easing;
    EXPECT_FLOAT_EQ(At(1), e.value) << e.easing;
  }
}

TEST_F(TrackFixture, DegenerateTracksSampleToTheirDefaults) {
  // Wrapping stays on while the duration is 0, the case where a division or remainder by 0 would
  // produce a NaN.
  track->flags = kMenuTrackInterpolate | kMenuTrackWrap;
  track->duration = 0;
  EXPECT_FLOAT_EQ(At(1), 0.0f) << "duration 0: u = 0";
  EXPECT_FALSE(std::isnan(binding.time));
  track->duration = 2;
  // The gap between the keys is 0, which the weight would divide by. The time 0.4 of 2 is u = 0.2,
  // before both keys, so the first value is given.
  Keys({0.5f, 0.5f}, {3, 4});
  EXPECT_FLOAT_EQ(At(0.4f), 3.0f) << "equal key times";
  Keys({}, {});
  // Starts at 0, so the 1 found afterwards was written by the call.
  float c[4] = {0, 0, 0, 0};
  binding.lastFrame = clock.frame;
  MenuAnimBinding_SampleColour(&binding, c);
  EXPECT_FLOAT_EQ(c[0], 1.0f) << "no keys: not sampled";
  uint32_t i, n;
  float w;
  EXPECT_FALSE(MenuAnimBinding_Advance(&binding, &i, &n, &w));
  // A driver variable of range 0.
  float drive = 3;
  ASSERT_FALSE(Console_IsRejected(
      Console_RegisterVariable(u"GuiTest.Drive", kConsoleVarFloat, ConsoleVarDesc_Float(&drive, 1, 1))));
  Keys({0, 1}, {5, 7});
  VarRef_Assign(&track->driver, "GuiTest.Drive");
  EXPECT_FLOAT_EQ(At(1), 5.0f);
  Console_UnregisterVariable(u"GuiTest.Drive");
}

TEST_F(TrackFixture, EventsApplyTheirActionsInOrder) {
  uint32_t played = 0;
  binding.flags = kMenuBindingFromStart;
  // The track has no events yet, so any number would do. The binding jumps to the duration and
  // stops playing.
  MenuAnimBinding_HandleEvent(&binding, 5);
  EXPECT_FLOAT_EQ(binding.time, 2.0f) << "no entries: to the end";
  EXPECT_FALSE(binding.flags & kMenuBindingPlaying);
  // Two of the three entries are filled in below; the third keeps its defaults.
  track->events.entries = new MenuEventEntry[3];
  track->events.count = 3;
  track->events.entries[0].eventId = 1, track->events.entries[0].actions = 0x1;
  track->events.entries[1].eventId = 3, track->events.entries[1].actions = 0x4 | 0x40;
  track->events.entries[1].soundDefId = 555;
  // No entry lists 50, so the entries of 1 and 3 answer for it: 0x1 plays, then 0x4 stops. The
  // 0x40 of entry 3 makes no sound this way, but does when event 3 itself arrives.
  MenuAnimBinding_HandleEvent(&binding, 50);
  EXPECT_FALSE(binding.flags & kMenuBindingPlaying) << "play, then stop";
  for (uint32_t id : audio.played) played += id == 555;
  EXPECT_EQ(played, 0u) << "a combined event has no entry of its own";
  MenuAnimBinding_HandleEvent(&binding, 3);
  EXPECT_EQ(audio.played.back(), 555u);
  EXPECT_EQ(GUISound_Slot(0).owner, &binding);
  MenuAnimBinding_HandleEvent(&binding, 1);
  EXPECT_TRUE(binding.flags & kMenuBindingPlaying);
  // An event without an entry has no actions.
  EXPECT_EQ(MenuAnimBinding_EventActions(&binding, 7), 0u);
}

TEST_F(TrackFixture, TrackChunksRegisterOnceAndOldEventListsRenumber) {
  MenuAnim_InstallChunkServices();
  // Lives on the stack, so it has to be uninstalled before the test returns.
  struct Handler : ChunkHandler {
    bool HandleChunk(const ChunkHeader& h, ChunkReader* r) override { return InterfaceAnimChunk_Load(h, r); }
  } handler;
  ChunkDispatcher_Install(ChunkTag("UIAN"), &handler);
  // A v5 track with a v2 event list whose entries are 26 (now 50) and an
  // empty one, then the same name again (skipped), then a track claiming
  // more keys than the chunk holds.
  ChunkBuilder b;
  b.FileHeader().Begin("UIAN", 0).U32(4);
  // Writes all that follows a track's name; the caller writes the name just before.
  auto record = [&](uint32_t keys, bool events) {
    b.U32(5).U32(2).U32(1).U32(1).U32(keys);
    // The broken record claims 0x10000000 keys, and this test keeps the builder from writing them.
    // The loader has to notice that the claim exceeds the bytes that are left.
    if (keys < 100)
      for (uint32_t k = 0; k < keys; ++k) b.F32(float(k)).F32(0.5f);
    b.F32(1).U32(0).U32(0).String("").U8(0).U8(0).F32(0).U32(0);
    if (events) b.U32(2).U32(2).U32(26).U32(1).U32(0).U32(0).U32(19).U32(0);
    else b.U32(6).U32(0);
    b.U8(0);
  };
  b.String("glow");
  record(2, true);
  b.String("glow");
  // One key here against two in the first record, so the key count below tells which of them was
  // kept.
  record(1, false);
  b.String("");
  record(1, false);
  b.String("broken");
  record(0x10000000, false);
  b.End().EndMarker();
  // The fixture has a track of its own, so the test measures the difference and not the total.
  const uint32_t before = MenuAnim_TrackCount();
  Load(b.Take());
  MenuAnimTrack* glow = MenuAnimTrack_Find(NameHash_Compute("glow"));
  ASSERT_TRUE(glow);
  EXPECT_EQ(glow->keyCount, 2u) << "the first record of a name wins";
  ASSERT_EQ(glow->events.count, 2u);
  EXPECT_EQ(glow->events.entries[0].eventId, 50u);
  EXPECT_EQ(glow->events.entries[1].actions, 0u) << "the dropped entry leaves a zero tail";
  // The fixture had set the mode to 1; after this load it is 0.
  EXPECT_EQ(MenuAnim_EventMode(), 0);
  EXPECT_EQ(MenuAnimTrack_Find(NameHash_Compute("broken")), nullptr);
  EXPECT_EQ(MenuAnim_TrackCount(), before + 1) << "a nameless track is read and not kept";
  // Bindings find tracks by name and let go of them when they are cleared.
  MenuAnimBinding b2;
  b2.trackNameHash = NameHash_Compute("glow");
  // Looks the track up once before the tables are cleared, so that a result kept by the binding
  // would show as stale afterwards.
  EXPECT_EQ(MenuAnimBinding_Track(&b2), glow);
  // From here on neither the loaded track nor the fixture's own may be used; the bindings are
  // compared with null alone.
  MenuAnim_ClearTracks();
  EXPECT_EQ(MenuAnimBinding_Track(&b2), nullptr);
  EXPECT_EQ(MenuAnimBinding_Track(&binding), nullptr);
  InterfaceAnimServices_Install(nullptr);
  ChunkDispatcher_Install(ChunkTag("UIAN"), nullptr);
}

// ---- sound slots ------------------------------------------------------------------------------

TEST_F(WidgetFixture, SoundSlotsHoldThirtyAndFollowTheirOwners) {
  // The slots need just the addresses, as 31 distinct owners; the values are never read.
  int owners[31];
  for (int i = 0; i < 31; ++i) GUISound_Play(700 + i, &owners[i]);
  EXPECT_EQ(audio.played.size(), 30u) << "the 31st finds no slot";
  audio.unknown.insert(900);
  // Frees slot 0, so the unknown id fails for want of a definition and not for want of a slot.
  GUISound_StopOwner(&owners[0]);
  GUISound_Play(900, &owners[0]);
  EXPECT_EQ(GUISound_Slot(0).voice, -1) << "an unloaded id plays nothing";
  // A one-shot that ended frees its slot on the next update.
  audio.playing.erase(GUISound_Slot(1).voice);
  GUISound_Update();
  EXPECT_EQ(GUISound_Slot(1).voice, -1);
  EXPECT_NE(GUISound_Slot(2).voice, -1);
  // This owner's sound was the 31st and never got a slot.
  GUISound_StopOwner(&owners[30]);  // owns nothing: nothing changes
  EXPECT_NE(GUISound_Slot(29).voice, -1);
  // A destroyed element stops the sounds it owns.
  MenuElement* e = new MenuElement;
  GUISound_Play(800, e);
  // Kept before the delete, which sets the slot back to -1; the number is needed for the log line
  // below.
  const int32_t voice = GUISound_Slot(0).voice;
  ASSERT_NE(voice, -1);
  EXPECT_EQ(GUISound_Slot(0).owner, e);
  delete e;
  EXPECT_EQ(GUISound_Slot(0).voice, -1);
  EXPECT_EQ(audio.log.back(), "stop " + std::to_string(voice) + " flags 1");
  GUISound_StopAll();
  for (uint32_t i = 0; i < kGuiSoundSlots; ++i) EXPECT_EQ(GUISound_Slot(i).voice, -1);
}

// A drawn element's bindings give the draw their track's kind and value
// while the track's state is drawn; in another state they give nothing.
TEST_F(TrackFixture, DrawnElementsTakeTheValuesOfTheirBindings) {
  track->kind = 15;
  track->stateMask = 0x20;
  MenuElement e;
  e.bindings = new MenuAnimBinding*[1];
  e.bindings[0] = new MenuAnimBinding;
  e.bindings[0]->trackNameHash = NameHash_Compute("t");
  // Count and capacity must match the array of one set up by hand above.
  e.bindingCount = e.bindingCapacity = 1;
  struct Seen {
    uint32_t kind = 0, count = 0, calls = 0;
  } seen;
  // Captures nothing and gets its record through the context pointer, so the same function serves
  // both calls.
  auto record = [](const MenuAnimValue& a, void* c) {
    Seen* s = static_cast<Seen*>(c);
    s->kind = a.kind;
    s->count = a.count;
    ++s->calls;
  };
  MenuVisual_ApplyAnimations(&e, 0x20, record, &seen);
  EXPECT_EQ(seen.calls, 1u);
  EXPECT_EQ(seen.kind, 15u) << "the track's kind";
  EXPECT_EQ(seen.count, 1u) << "one float";
  // 0x2 shares no bit with the track's mask 0x20, so the callback is not called and the count
  // stays at 1.
  MenuVisual_ApplyAnimations(&e, 0x2, record, &seen);
  EXPECT_EQ(seen.calls, 1u) << "not in a state the track plays in";
}

}  // namespace
