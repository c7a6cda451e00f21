/*
 * Checks how menu elements hide, show, fire events and measure animation lengths, with the
 * animation system and the sounds replaced by tables of small lambdas. A test fills a FakeWorld
 * with bindings, event answers and condition bits, calls the menu functions, and reads the effects
 * from the element flags, the fade time and a text log. The lambdas reach that world through a
 * global pointer, which the fixture sets before it installs the tables and clears after it removes
 * them. Animation and sound calls share the one log, so a single string comparison checks what
 * happened and in which order.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app/console.h"
#include "app/console_registry.h"
#include "gui/elements/menu_update.h"
#include "gui/manager/gui_menu.h"

namespace {

// Bindings and event lists as the hooks describe them.
struct FakeBinding {
  // The tests use 0x1 for a looping and 0x4 for a ping-pong track; neither counts towards a
  // duration.
  uint32_t trackFlags = 0;
  uint32_t stateMask = 0;
  // The tests expect a length of |duration / speed| + startTime. Speed starts at 1, so a binding
  // left at its defaults lasts exactly its duration.
  float duration = 0, speed = 1, startTime = 0;
  std::map<uint32_t, uint32_t> actions;  // event -> 0x1 forward, 0x2 backward
};
struct FakeWorld {
  // The hooks read this with operator[], so asking about an element without bindings inserts an
  // empty list and counts 0.
  std::map<const MenuElement*, std::vector<FakeBinding>> bindings;
  std::map<const MenuElement*, std::map<uint32_t, MenuEventAnswer>> events;
  std::map<const MenuElement*, uint8_t> conditionBits;
  uint32_t mode = 0;
  std::vector<std::string> log;
  std::map<const MenuElement*, std::string> names;
  // Tests with count first, so an unnamed element logs as "?" and no empty name is inserted.
  std::string Name(const MenuElement* e) { return names.count(e) ? names[e] : "?"; }
};
// Points at the running fixture's world and is null between tests, so a hook called outside SetUp
// and TearDown would dereference null.
FakeWorld* g_world = nullptr;

// Initialised by position, so the entries must stay in the member order of MenuAnimationHooks; the
// null ones are hooks these tests leave out.
const MenuAnimationHooks kHooks = {
    [](const MenuElement* e) { return uint32_t(g_world->bindings[e].size()); },
    [](const MenuElement* e, uint32_t i, uint32_t ev, MenuBindingInfo* out) {
      // The index is not checked, so i must be below the count that the first hook returned.
      const FakeBinding& b = g_world->bindings[e][i];
      out->hasTrack = true;
      out->trackFlags = b.trackFlags;
      out->stateMask = b.stateMask;
      out->duration = b.duration;
      out->speed = b.speed;
      out->startTime = b.startTime;
      auto a = b.actions.find(ev);
      // A binding without an entry for the event reports 0 actions. It can still hear the event,
      // as the FireEvent test shows.
      out->eventActions = a == b.actions.end() ? 0 : a->second;
    },
    [](MenuElement* e, uint32_t i, uint32_t ev) {
      g_world->log.push_back(g_world->Name(e) + "#" + std::to_string(i) + " hears " + std::to_string(ev));
    },
    nullptr,
    [](MenuElement* e, uint32_t i) { g_world->log.push_back(g_world->Name(e) + "#" + std::to_string(i) + " rewound"); },
    [](MenuElement* e, uint32_t i) {
      g_world->log.push_back(g_world->Name(e) + "#" + std::to_string(i) + " finished");
    },
    nullptr,
    [] { return g_world->mode; },
    [](const MenuElement* e, uint32_t ev, MenuEventAnswer* out) {
      // False means the element has no event list at all. A list that lacks this event answers
      // true and leaves *out as the caller set it.
      auto list = g_world->events.find(e);
      if (list == g_world->events.end()) return false;
      auto entry = list->second.find(ev);
      if (entry != list->second.end()) *out = entry->second;
      return true;
    },
    [](MenuElement* e, uint8_t* bits) {
      // find keeps an element without an entry apart from one whose bits are 0: the first answers
      // false and leaves *bits untouched.
      auto b = g_world->conditionBits.find(e);
      if (b == g_world->conditionBits.end()) return false;
      *bits = b->second;
      return true;
    },
};

const MenuEventSounds kSounds = {
    [](uint32_t id, MenuElement* owner) {
      g_world->log.push_back("play " + std::to_string(id) + " for " + g_world->Name(owner));
    },
    [](MenuElement* owner) { g_world->log.push_back("stop sounds of " + g_world->Name(owner)); },
    [](uint32_t state) { g_world->log.push_back("music " + std::to_string(state)); },
    [](uint32_t id) { g_world->log.push_back("sound event " + std::to_string(id)); },
};

// An element that answers the update script, as the drawn classes do.
struct Probe : MenuElement {
  // Static because the hook below captures nothing and ignores its context argument.
  static std::vector<std::string>* answers;
  ConsoleOutputHook GetUpdateHook() override {
    return [](const char16_t* line, void*) {
      std::string s;
      // Cuts each char16_t down to a char, which is exact for the ASCII text printed here.
      for (const char16_t* p = line; p && *p; ++p) s += char(*p);
      // A null line becomes "(none)", which keeps it apart from an empty line.
      answers->push_back(line ? s : "(none)");
    };
  }
};
std::vector<std::string>* Probe::answers = nullptr;

// A page with an element and its child; the hooks and the sounds installed,
// the console command "GuiTest.Say" printing `say` and answering `ok`.
struct VisibilityFixture : ::testing::Test {
  FakeWorld world;
  std::vector<std::string> answers;
  MenuPage page;
  Probe* element = new Probe;
  Probe* child = new Probe;
  // Static because the command's lambda captures nothing. SetUp resets say and ok, but heard keeps
  // its value from test to test until the command runs again.
  static std::string say;
  static bool ok;
  static std::string heard;
  ConsoleCommand* command = nullptr;
  void SetUp() override {
    g_world = &world;
    Probe::answers = &answers;
    MenuAnimationHooks_Install(&kHooks);
    MenuEventSounds_Install(&kSounds);
    MenuElement_AddChild(&page, element);
    MenuElement_AddChild(element, child);
    // The page must count as open: a closing page skips visibility and scripts, as a test below
    // shows.
    page.state = kMenuPageOpen;
    world.names = {{&page, "page"}, {element, "element"}, {child, "child"}};
    say = "";
    ok = true;
    command = ConsoleCommand_InitStringArg(new ConsoleCommand, u"GuiTest.Say", [](const char* v, bool, bool help) {
      // A help request returns before the value is recorded, so heard changes on real runs alone.
      if (help) return true;
      heard = v ? v : "";
      // With say empty nothing is printed at all, which gives the visibility test its case of a
      // command that succeeds without output.
      if (!say.empty()) Console_PrintfNarrow("%s", say.c_str());
      return ok;
    });
    Console_RegisterNewCommand(u"GuiTest.Say", command);
  }
  void TearDown() override {
    Console_UnregisterCommand(command);
    // gtest runs TearDown before the fixture's members are destroyed, so the page goes away with
    // no hooks installed.
    MenuAnimationHooks_Install(nullptr);
    MenuEventSounds_Install(nullptr);
    Probe::answers = nullptr;
    g_world = nullptr;
  }
  // The element's condition: no terms holds; disabled with mode "any" fails.
  static void Condition(MenuElement* e, bool holds) {
    e->visibility.mode = 1;
    e->visibility.disabled = holds ? 0 : 1;
  }
  // Joins the entries with ", " and empties the log, so each call covers just what happened since
  // the previous one.
  std::string Log() {
    std::string all;
    for (const std::string& l : world.log) all += (all.empty() ? "" : ", ") + l;
    world.log.clear();
    return all;
  }
  // Hidden is the decision and Drawn the visible result. While a hide animation runs, an element
  // is both hidden and drawn.
  static bool Hidden(const MenuElement* e) { return e->flags & kMenuElementHidden; }
  static bool Drawn(const MenuElement* e) { return !(e->flags & kMenuElementNotDrawn); }
};
std::string VisibilityFixture::say;
bool VisibilityFixture::ok = true;
std::string VisibilityFixture::heard;

// With no bindings nothing delays the hide, so the fade time stays 0 and the not-drawn flag is set
// in the same update as the hidden flag.
TEST_F(VisibilityFixture, HidingWithoutAnimationsStopsDrawingAtOnce) {
  Condition(element, false);
  Condition(child, false);
  MenuElement_Update(&page, 0.1f);
  EXPECT_TRUE(Hidden(element));
  EXPECT_FALSE(Drawn(element));
  EXPECT_EQ(Log(), "");
  EXPECT_EQ(element->fadeTime, 0.0f);
  EXPECT_FALSE(Hidden(child)) << "a hidden element does not update its children";
}

TEST_F(VisibilityFixture, HideAnimationsKeepDrawingAndAShowCancelsThem) {
  FakeBinding hide;
  hide.duration = 0.4f;
  hide.speed = -2;  // |0.4 / -2| + 0.1 = 0.3 s
  hide.startTime = 0.1f;
  hide.actions[kMenuEventHide] = 0x1;
  // Copies the hide action along with the rest, so it would qualify but for its flag. If it
  // counted, the fade would be |10 / -2| + 0.1 = 5.1 s.
  FakeBinding looping = hide;
  looping.trackFlags = 0x1;
  looping.duration = 10;
  world.bindings[child] = {hide, looping};
  Condition(element, false);
  MenuElement_Update(&page, 0.1f);
  EXPECT_EQ(Log(), "child#0 hears 21, child#1 hears 21") << "event 21 reaches the subtree";
  EXPECT_TRUE(Hidden(element));
  EXPECT_TRUE(Drawn(element)) << "the longest hide animation runs first";
  EXPECT_NEAR(element->fadeTime, 0.3f - 0.1f, 1e-5f) << "looping tracks never count; the fade ran this update";
  MenuElement_Update(&page, 0.1f);
  // The second update takes the fade from 0.2 to about 0.1 s, so the element is still drawn.
  EXPECT_TRUE(Drawn(element));
  // Shown again in the middle of the hide.
  Condition(element, true);
  MenuElement_Update(&page, 0.1f);
  EXPECT_FALSE(Hidden(element));
  EXPECT_TRUE(Drawn(element));
  EXPECT_EQ(element->fadeTime, 0.0f);
  // The log was emptied after the first update, so this also shows that the second update, in
  // mid-fade, did not send the hide event again.
  EXPECT_EQ(Log(), "child#0 hears 22, child#1 hears 22");
  // Hidden again and left to run out.
  Condition(element, false);
  // The fade of 0.3 s loses 0.1 s per update and ends at about the third; the fourth leaves room
  // for rounding.
  for (int i = 0; i < 4; ++i) MenuElement_Update(&page, 0.1f);
  EXPECT_FALSE(Drawn(element));
}

TEST_F(VisibilityFixture, VisibilityScriptAnswers) {
  // When the command succeeds, the element shows if the text is "1" and the condition holds too.
  // When it fails, the result follows the condition alone, though "1" was printed.
  struct Row {
    const char* printed;
    bool commandOk;
    bool condition;
    bool hidden;
  } rows[] = {
      {"1", true, true, false},  {"0", true, true, true},   {"", true, true, true},
      {"1", false, true, false}, {"1", false, false, true}, {"1", true, false, true},
  };
  for (const Row& r : rows) {
    // Clears the hidden flag that the previous row may have left, so each row starts from a shown
    // element.
    element->flags = 0;
    // Created for the first row and reused by the later ones.
    if (!element->scripts) element->scripts = new MenuElementScripts;
    std::strcpy(element->scripts->visibilityCommand.text, "GuiTest.Say");
    element->scripts->visibilityDefault = 7;
    Condition(element, r.condition);
    say = r.printed;
    ok = r.commandOk;
    MenuElement_UpdateVisibility(element, false);
    EXPECT_EQ(Hidden(element), r.hidden) << "printed '" << r.printed << "' ok " << r.commandOk;
    EXPECT_EQ(heard, "7") << "the default parameter as an unsigned number";
  }
}

TEST_F(VisibilityFixture, UpdateScriptsRunOnlyWithAHookAndOutsideClosing) {
  element->scripts = new MenuElementScripts;
  std::strcpy(element->scripts->updateCommand.text, "GuiTest.Say");
  // Too large for a signed 32-bit number: formatted as one it would read -294967296.
  element->scripts->updateDefault = 4000000000u;
  say = "answer";
  MenuElement_Update(element, 0.1f);
  EXPECT_EQ(heard, "4000000000");
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0], "answer");
  ok = false;
  MenuElement_Update(element, 0.1f);
  EXPECT_EQ(answers.back(), "(none)") << "a failing command calls the hook with no line";
  // The closing page evaluates neither visibility nor scripts.
  page.state = kMenuPageClosing;
  Condition(element, false);
  answers.clear();
  // The element is updated directly, yet the state of the page above it decides, so the failed
  // condition leaves no mark.
  MenuElement_Update(element, 0.1f);
  EXPECT_TRUE(answers.empty());
  EXPECT_FALSE(Hidden(element));
  // The base element has no hook: its update script never runs.
  page.state = kMenuPageOpen;
  MenuElement plain;
  plain.scripts = new MenuElementScripts;
  std::strcpy(plain.scripts->updateCommand.text, "GuiTest.Say");
  // heard still holds the earlier value, so it must be emptied for the check below to prove
  // anything.
  heard = "";
  MenuElement_Update(&plain, 0.1f);
  EXPECT_EQ(heard, "");
}

TEST_F(VisibilityFixture, ConditionEventsFireOnTheRisingUpdateOnly) {
  FakeBinding b;
  world.bindings[element] = {b};
  world.events[element] = {};
  // The bits go 0x1, 0x1, 0x3, 0x2, so both rise and the low one falls again, without a word to
  // the binding.
  world.conditionBits[element] = 0x1;
  MenuElement_Update(element, 0.1f);
  MenuElement_Update(element, 0.1f);
  world.conditionBits[element] = 0x3;
  MenuElement_Update(element, 0.1f);
  world.conditionBits[element] = 0x2;
  MenuElement_Update(element, 0.1f);
  EXPECT_EQ(world.log, std::vector<std::string>{}) << "condition events do not reach bindings";
  // What fired shows in the event list's actions: a sound per event.
  world.events[element][25].actions = 0x40;
  world.events[element][25].soundDefId = 25;
  world.events[element][26].actions = 0x40;
  world.events[element][26].soundDefId = 26;
  // Drops both bits so that they can rise together next. The high one is still set from before and
  // would otherwise not count as rising.
  world.conditionBits[element] = 0;
  MenuElement_Update(element, 0.1f);
  world.conditionBits[element] = 0x3;
  MenuElement_Update(element, 0.1f);
  // The bits are unchanged since the last update, so this one adds no second pair of sounds.
  MenuElement_Update(element, 0.1f);
  EXPECT_EQ(Log(), "play 25 for element, play 26 for element");
}

TEST_F(VisibilityFixture, FireEventRunsTheSoundActionsAndReachesBindings) {
  world.bindings[element] = {FakeBinding{}};
  MenuEventAnswer all;
  // 0x40 plays the sound and 0x80 sets the music. The 0x1 adds no line of its own, and the binding
  // hears the event after all four sound actions.
  all.actions = 0x40 | 0x80 | 0x100 | 0x200 | 0x1;
  all.soundDefId = 5;
  all.musicState = 6;
  all.soundEventId = 7;
  world.events[element][30] = all;
  element->FireEvent(30, false);
  EXPECT_EQ(Log(), "play 5 for element, music 6, stop sounds of element, sound event 7, element#0 hears 30");
  world.events[element][31].actions = 0x80;  // music state 0: no request
  element->FireEvent(31, false);
  world.events[element][32].actions = 0x34;  // play, stop and the others: the bindings' business
  element->FireEvent(32, false);
  // Event 0 leaves no trace in the log: not even the binding hears it.
  element->FireEvent(0, true);
  EXPECT_EQ(Log(), "element#0 hears 31, element#0 hears 32");
}

TEST_F(VisibilityFixture, LegacyResetReachesEveryBindingOfTheSubtree) {
  world.bindings[element] = {FakeBinding{}};
  world.bindings[child] = {FakeBinding{}, FakeBinding{}};
  // Starts non-zero so that the check for 0 at the end shows the reset clearing it.
  element->conditionEventBits = 3;
  MenuElement_ResetAnimations(element, false);
  EXPECT_EQ(Log(), "element#0 hears 23, child#0 hears 23, child#1 hears 23");
  EXPECT_EQ(element->conditionEventBits, 0);
}

TEST_F(VisibilityFixture, SnapFinishesOrRewindsHideAnimations) {
  FakeBinding forward, backward, looping;
  forward.actions[kMenuEventHide] = 0x1;
  backward.actions[kMenuEventHide] = 0x2;
  looping.actions[kMenuEventHide] = 0x1;
  looping.trackFlags = 0x4;
  world.bindings[element] = {forward, backward, looping};
  Condition(element, false);
  // The first three log entries are the ordinary hide event. The snap then sends it again to each
  // hide animation that can end and jumps there: 0x1 plays forward and is finished, 0x2 plays
  // backward and is rewound. The 0x4 track has no end and gets no second pass.
  MenuElement_SnapVisibility(element);
  EXPECT_TRUE(Hidden(element));
  EXPECT_FALSE(Drawn(element));
  EXPECT_EQ(element->fadeTime, 0.0f);
  EXPECT_EQ(Log(),
            "element#0 hears 21, element#1 hears 21, element#2 hears 21, "
            "element#0 hears 21, element#0 finished, element#1 hears 21, element#1 rewound");
}

TEST_F(VisibilityFixture, DurationsOfEventsTransitionsAndStateMasks) {
  FakeBinding open;
  open.duration = 2;
  open.actions[17] = 0x2;
  open.stateMask = 0x2000;
  FakeBinding longer = open;
  longer.duration = 3;
  longer.trackFlags = 0x4;  // ping-pong: never counts
  FakeBinding still;
  still.duration = 1;
  still.speed = 0;  // end 0, plus its start
  still.startTime = 0.5f;
  still.stateMask = 0x2000;
  world.bindings[element] = {open};
  // Below the page, open offers 2 s, still offers 0.5 s and longer does not count, so the page
  // answers 2. Asked alone, the child answers 0.5.
  world.bindings[child] = {longer, still};
  struct Row {
    uint32_t code;
    float want;
  } rows[] = {{0x20000, 2}, {0x40000, 0}, {0x10000, 0}, {0x1, 0}};
  for (const Row& r : rows) EXPECT_FLOAT_EQ(page.GetTransitionDuration(r.code), r.want) << std::hex << r.code;
  EXPECT_FLOAT_EQ(page.GetStateMaskDuration(0x2000), 2);
  EXPECT_FLOAT_EQ(child->GetStateMaskDuration(0x2000), 0.5f);
  EXPECT_FLOAT_EQ(page.GetEventDuration(17), 2);
  // This takes out open. The child adds nothing for event 17 either: longer is a ping-pong track
  // and still has no action for that event.
  element->flags |= kMenuElementNotDrawn;
  EXPECT_FLOAT_EQ(page.GetEventDuration(17), 0) << "a hidden element's animations do not count";
}

}  // namespace
