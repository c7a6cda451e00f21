/*
 * Tests the menu widgets that hold a value: slider, text box, progress bar and numeric field. Most
 * tests build a widget on its own, feed it input words, messages or frames and compare its value
 * and state, while the record tests build a page file in memory and load it through the chunk
 * dispatcher. A shared fixture registers a console command, a float variable and a string
 * variable, so that what a widget writes or runs can be read back from plain members. A recording
 * audio service turns sound calls into lines of text whose order is checked too. Pages, console
 * entries and installed services are global, so each test has to leave them as it found them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/console.h"
#include "app/console_registry.h"
#include "app/input/text_line.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/text/name_hash.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_answers.h"
#include "gui/elements/menu_path.h"
#include "gui/elements/menu_text.h"
#include "gui/manager/gui_menu.h"
#include "gui/manager/menu_input.h"
#include "gui/widgets/menu_numeric.h"
#include "gui/widgets/menu_progress_bar.h"
#include "gui/widgets/menu_slider.h"
#include "gui/widgets/menu_text_box.h"
#include "resources/chunk_dispatcher.h"
#include "resources/services/audio_service.h"
#include "resources/services/audio_answers.h"
#include "tools/chunk_builder.h"
#include "tools/menu_page_writer.h"

namespace value_widgets_test {

// Stands in for the audio service and logs each voice call as one line, so a test can compare a
// whole sequence at once. Voices are numbered from 1 and the count is not reset when a test clears
// the log, which is why a later part of a test sees voice 3.
struct VoiceAudio : AudioAnswers {
  AudioSoundDefinition def{};
  std::vector<std::string> log;
  int32_t nextVoice = 1;
  bool playing = true;
  bool Present() override { return true; }
  // Hash 7 is the one sound that exists here; another hash gets null. The returned definition is a
  // member, so it lives as long as the fixture.
  const AudioSoundDefinition* FindDefinition(uint32_t hash) override {
    if (hash != 7) return nullptr;
    def.hash = hash;
    return &def;
  }
  void Play(const AudioSoundDefinition*, int32_t* handle, const Vec3&, float, uint32_t owner) override {
    *handle = nextVoice++;
    log.push_back("play " + std::to_string(*handle) + " owner " + std::to_string(owner));
  }
  void StopVoice(int32_t* handle, float, uint32_t flags) override {
    // The line is written before the handle is set to -1, otherwise the log would lose which voice
    // was stopped.
    log.push_back("stop " + std::to_string(*handle) + " flags " + std::to_string(flags));
    *handle = -1;
  }
  void DetachVoice(int32_t* handle) override {
    log.push_back("detach " + std::to_string(*handle));
    *handle = -1;
  }
  void SetVoiceVolume(int32_t voice, float volume, bool) override {
    // Volumes are logged as rounded percentages, so a slider value of 0.6 that is slightly off as
    // a float still reads 60.
    log.push_back("volume " + std::to_string(voice) + " " + std::to_string(int(std::lround(volume * 100))));
  }
  bool VoicePlaying(int32_t) override { return playing; }
};

// The command handler captures nothing, so it reaches the running test's list through this
// pointer. It is set in SetUp and valid until TearDown clears it.
std::vector<std::string>* g_ran = nullptr;

// Narrows each UTF-16 unit to one char, which is right for ASCII text only. A null pointer gives
// an empty string, so a comparison with "" does not tell null from empty.
std::string U8(const char16_t* s) {
  std::string out;
  for (; s && *s; ++s) out += char(*s);
  return out;
}

struct ValueFixture : ::testing::Test {
  VoiceAudio audio;
  std::vector<std::string> ran;
  ConsoleCommand* run = nullptr;
  float speed = 0;
  // Room for 16 characters and the terminator; the same 17 is given at registration, and the reset
  // test relies on it.
  char16_t text[17] = u"";
  void SetUp() override {
    g_ran = &ran;
    run = ConsoleCommand_InitStringArg(new ConsoleCommand, u"GuiTest.Run", [](const char* v, bool, bool) {
      g_ran->push_back(v ? v : "");
      return true;
    });
    Console_RegisterNewCommand(u"GuiTest.Run", run);
    Console_RegisterVariable(u"GuiTest.Speed", kConsoleVarFloat, ConsoleVarDesc_Float(&speed, 0.5f, 1.5f));
    Console_RegisterVariable(u"GuiTest.Text", kConsoleVarString, ConsoleVarDesc_String(text, 17));
    AudioAnswers_Install(&audio);
    MenuPageChunk_Install();
  }
  // The order matters: ending a text entry or unloading its page can run a command and write the
  // variable, so both happen while the command, the variables and g_ran still exist.
  void TearDown() override {
    if (GUIMenu_TextEntryWidget()) GUIMenu_EndTextEntry(true);
    GUIMenu_UnloadAllPages();
    GUIMenu_ResetInput();
    Console_UnregisterCommand(run);
    Console_UnregisterVariable(u"GuiTest.Speed");
    Console_UnregisterVariable(u"GuiTest.Text");
    AudioAnswers_Install(nullptr);
    ChunkDispatcher_Install(ChunkTag("UIMP"), nullptr);
    g_ran = nullptr;
  }
  // A failed ASSERT_TRUE returns from this helper only, not from the calling test. Callers
  // therefore look up the widgets they expect and assert on those pointers.
  static void Load(const std::vector<uint8_t>& file) {
    MemReadStream s(file.data(), uint32_t(file.size()));
    ASSERT_TRUE(ChunkReader_ReadFileHeader(&s));
    Chunk_Dispatch(&s, -1);
  }
  static MenuInput Word(uint32_t flags) {
    MenuInput in;
    in.flags = flags;
    return in;
  }
  // A box of `capacity` on GuiTest.Text with its text child, on a page.
  static MenuTextBox* Box(uint32_t capacity, bool masked) {
    MenuPage* p = new MenuPage;
    p->id = NameHash_Compute("value_page");
    // Once registered, the page is removed by GUIMenu_UnloadAllPages, and the box goes with it.
    // Tests use the returned pointer without deleting it, and must not use it after an unload.
    EXPECT_TRUE(GUIMenu_RegisterPage(p));
    MenuTextBox* b = new MenuTextBox;
    MenuElement_AddChild(p, b);
    b->elementId = 4004;
    MenuTextBox_SetCapacity(b, capacity);
    b->masked = masked;
    VarRef_Assign(&b->variable, "GuiTest.Text");
    VarRef_Resolve(&b->variable);
    MenuText* t = new MenuText;
    t->elementId = 41;
    MenuElement_AddChild(b, t);
    MenuTextBox_SetTextElement(b, 41);
    return b;
  }
  // Sends the keys straight to the line editor, past HandleInput, and moves the box's own cursor.
  // The length passed is capacity + 1 because it counts the terminator.
  static void Type(MenuTextBox* b, const char16_t* keys) {
    for (; *keys; ++keys) TextLine_Edit(*keys, b->buffer, b->capacity + 1, &b->cursor);
  }
};

// ---- the slider -----------------------------------------------------------------

TEST(MenuSliderSteps, StepSizesOfOldRecordsRoundToStepCounts) {
  // The count is one over the size, rounded: 0.3 gives 3.33 and so 3. Zero and negative sizes give
  // 0, which means a continuous slider, and 1e-9 would give a billion but is capped at 65536.
  const struct {
    float size;
    uint32_t steps;
  } cases[] = {{0.1f, 10}, {0.3f, 3}, {0.0f, 0}, {-1.0f, 0}, {1e-9f, 65536}};
  for (const auto& c : cases) EXPECT_EQ(MenuSlider_StepsFromSize(c.size), c.steps) << c.size;
}

TEST_F(ValueFixture, HeldRightMovesAtThePressAfterTheDelayAndThenEveryInterval) {
  // Frames of 0.01 s with right held: passes at 0, just after 0.3 and just
  // after 0.4; a continuous slider moves by the frame time, a ten-step one
  // by 0.1.
  for (uint32_t steps : {0u, 10u}) {
    MenuSlider s;
    s.state = kWidgetActive;
    s.frameTime = 0.01f;
    s.steps = steps;
    const float step = steps ? 0.1f : 0.01f;
    // Each row gives a frame and the moves made by then. The frames checked keep off 30 and 40,
    // where a sum of 0.01 steps may fall on either side of the limit.
    const struct {
      int frame;
      int passes;
    } at[] = {{0, 1}, {29, 1}, {35, 2}, {39, 2}, {45, 3}};
    int frame = 0;
    for (const auto& a : at) {
      // The frame counter runs on from row to row, so right stays held throughout: the second row
      // feeds frames 1 to 29, not a new press.
      for (; frame <= a.frame; ++frame) s.HandleInput(Word(kMenuInputRight));
      EXPECT_NEAR(s.value, a.passes * step, 1e-4) << "steps " << steps << " frame " << a.frame;
    }
    // Released: the gate starts over, and the value stops at 1.
    s.HandleInput(Word(0));
    // The continuous slider sets the length of this loop: from 0.03 it needs 97 moves of 0.01,
    // about 10 s at one every 0.1 s, and 2000 frames last 20 s.
    for (int i = 0; i < 2000; ++i) s.HandleInput(Word(kMenuInputRight));
    EXPECT_EQ(s.value, 1.0f);
  }
}

TEST_F(ValueFixture, TheVariableMapsOntoItsRangeAndAnEmptyRangeReadsZero) {
  MenuSlider s;
  VarRef_Assign(&s.variable, "GuiTest.Speed");
  VarRef_Resolve(&s.variable);
  speed = 0.5f;
  MenuSlider_PullVariable(&s);  // takes the range 0.5..1.5
  EXPECT_EQ(s.value, 0.0f);
  // A quarter of the way along 0.5..1.5 is 0.5 + 0.25 * 1.0 = 0.75, and pulling that back must
  // give 0.25 again.
  s.value = 0.25f;
  MenuSlider_WriteVariable(&s);
  EXPECT_FLOAT_EQ(speed, 0.75f);
  MenuSlider_PullVariable(&s);
  EXPECT_FLOAT_EQ(s.value, 0.25f);
  // A variable whose limits meet gives no NaN to the track or the variable.
  ConsoleVariable* v = Console_FindVariable(u"GuiTest.Speed");
  // With both limits and the value at 1, mapping by plain division would be 0 / 0.
  v->desc.min.f = v->desc.max.f = 1.0f;
  speed = 1.0f;
  MenuSlider_PullVariable(&s);
  EXPECT_EQ(s.value, 0.0f);
  MenuSlider_WriteVariable(&s);
  EXPECT_FALSE(std::isnan(speed));
}

TEST_F(ValueFixture, AnIntegerSettingSlidesOverItsWholeNumbers) {
  // A ten-step slider on 0..4: its range is the variable's own, each write
  // is a whole number within it, and a step of a tenth still moves the
  // setting by one (the pull of the next update keeps the knob there).
  int32_t level = 2;
  Console_RegisterVariable(u"GuiTest.Level", kConsoleVarInt, ConsoleVarDesc_Int(&level, 0, 4));
  MenuSlider s;
  VarRef_Assign(&s.variable, "GuiTest.Level");
  s.state = kWidgetActive;
  s.steps = 10;
  MenuSlider_PullVariable(&s);
  EXPECT_EQ(s.rangeMin, 0.0f);
  EXPECT_EQ(s.rangeMax, 4.0f);
  EXPECT_FLOAT_EQ(s.value, 0.5f);
  // A tenth of 0..4 is only 0.4, so from 2 the knob's 2.4 would round back to 2 and the setting
  // would never move. The write goes to the next whole number instead: 2 to 3, 3 to 4, and then it
  // stays at the upper limit.
  const int32_t want[] = {3, 4, 4};
  for (int32_t w : want) {
    s.HandleInput(Word(kMenuInputRight));
    // The release restarts the repeat gate; without it the next right would count as held and wait
    // for the delay.
    s.HandleInput(Word(0));
    MenuSlider_PullVariable(&s);
    EXPECT_EQ(level, w);
  }
  s.value = 0.3f;  // 1.2 rounds to 1
  MenuSlider_WriteVariable(&s);
  EXPECT_EQ(level, 1);
  // The variable points at a local and the fixture does not know its name, so it has to be
  // unregistered before the test returns.
  Console_UnregisterVariable(u"GuiTest.Level");
}

TEST_F(ValueFixture, ThePreviewVoiceFollowsTheValueAndStopsOnLeaving) {
  MenuSlider s;
  s.state = kWidgetFocused;
  s.soundHash = 7;
  s.options = kSliderHeldVoice | kSliderVolumeFollows;
  s.steps = 10;
  s.value = 0.5f;
  s.HandleInput(Word(kMenuInputAccept));  // enters Active, starts the voice
  EXPECT_EQ(s.state, uint32_t(kWidgetActive));
  s.frameTime = 0.01f;
  s.HandleInput(Word(kMenuInputRight));
  s.Update(0.01f);
  audio.playing = false;  // the voice ended: it starts again
  s.Update(0.01f);
  s.HandleInput(Word(0));
  s.HandleInput(Word(kMenuInputBack));
  EXPECT_EQ(s.state, uint32_t(kWidgetFocused));
  EXPECT_EQ(s.voice, -1);
  // Accept starts voice 1 at 50 percent and the step to 0.6 brings it to 60. When the voice is
  // found ended, it is stopped before voice 2 starts, at the current 60 rather than the old 50.
  // Back then stops voice 2 and leaves the handle at -1.
  EXPECT_EQ(audio.log, (std::vector<std::string>{"play 1 owner 999", "volume 1 50", "volume 1 60", "stop 1 flags 1",
                                                 "play 2 owner 999", "volume 2 60", "stop 2 flags 1"}));
  // A one-shot tick per step detaches its voice.
  audio.log.clear();
  s.options = 0;
  s.HandleInput(Word(kMenuInputRight));  // enters Active
  // Two words but one tick in the log: the first right only enters Active, the second one steps.
  s.HandleInput(Word(kMenuInputRight));
  EXPECT_EQ(audio.log, (std::vector<std::string>{"play 3 owner 999", "detach 3"}));
}

TEST_F(ValueFixture, AStayingActiveSliderLeavesThroughItsLinksWithUpAndDown) {
  MenuPage* p = new MenuPage;
  p->id = NameHash_Compute("value_sliders");
  ASSERT_TRUE(GUIMenu_RegisterPage(p));
  MenuSlider* s = new MenuSlider;
  s->elementId = 3003;
  s->options = kSliderStaysActive;
  s->steps = 10;
  MenuElement_AddChild(p, s);
  MenuSlider* below = new MenuSlider;
  below->elementId = 3004;
  MenuElement_AddChild(p, below);
  GUIMenu_RegisterWidget(s, p);
  GUIMenu_RegisterWidget(below, p);
  s->links[kLinkDown] = 3004;
  s->state = kWidgetActive;
  s->frameTime = 0.01f;
  s->HandleInput(Word(kMenuInputRight));
  EXPECT_FLOAT_EQ(s->value, 0.1f);
  EXPECT_EQ(s->state, uint32_t(kWidgetActive));
  // Up has no link: the slider stays; down leaves towards its link.
  EXPECT_EQ(s->HandleInput(Word(kMenuInputUp)), uint32_t(kMenuInputUp));
  EXPECT_EQ(s->state, uint32_t(kWidgetActive));
  // The direction comes back in the returned word whether or not the slider leaves, so the state
  // is what tells the two cases apart.
  EXPECT_EQ(s->HandleInput(Word(kMenuInputDown)), uint32_t(kMenuInputDown));
  EXPECT_EQ(s->state, uint32_t(kWidgetUnfocusing));
  // Accept does not leave a slider that stays Active.
  s->state = kWidgetActive;
  s->HandleInput(Word(kMenuInputAccept));
  EXPECT_EQ(s->state, uint32_t(kWidgetActive));
}

// ---- the text box ---------------------------------------------------------------

TEST_F(ValueFixture, MaskedBoxesShowStarsCappedWhileEditedAndEightOtherwise) {
  MenuTextBox* b = Box(100, true);
  char16_t scratch[kMenuTextBoxMaskLimit + 1];
  EXPECT_EQ(U8(MenuTextBox_ShownText(b, scratch, kMenuTextBoxMaskLimit + 1)), "");
  MenuTextBox_BeginTextEntry(b);
  std::u16string seventy(70, u'k');
  Type(b, seventy.c_str());
  EXPECT_EQ(U8(MenuTextBox_ShownText(b, scratch, kMenuTextBoxMaskLimit + 1)), std::string(63, '*'));
  // A terminator put in by hand shortens the text to three characters, and the stars follow the
  // real length while editing. It also lets the commit below fit the 16 characters of the
  // variable.
  b->buffer[3] = 0;
  EXPECT_EQ(U8(MenuTextBox_ShownText(b, scratch, kMenuTextBoxMaskLimit + 1)), "***");
  GUIMenu_EndTextEntry(false);
  EXPECT_EQ(U8(text), "kkk");
  // Three characters are stored but eight stars show, so a box at rest does not give away the
  // length. The first check above shows that an empty box gets no stars.
  EXPECT_EQ(U8(MenuTextBox_ShownText(b, scratch, kMenuTextBoxMaskLimit + 1)), "********");
  // Unmasked: the text itself, and an empty one falls back to the element's line.
  b->masked = false;
  EXPECT_EQ(U8(MenuTextBox_ShownText(b, scratch, kMenuTextBoxMaskLimit + 1)), "kkk");
  b->buffer[0] = 0;
  EXPECT_EQ(MenuTextBox_ShownText(b, scratch, kMenuTextBoxMaskLimit + 1), nullptr);
}

TEST_F(ValueFixture, SelectAllOnEditReplacesOnTheFirstKeyAndBackspaceEmpties) {
  MenuTextBox* b = Box(16, false);
  // Each row starts from "old" with a new entry. A plain key replaces it all, so "x" does not give
  // "oldx", and one backspace removes the whole text, not just the "d".
  const struct {
    const char16_t* keys;
    const char* want;
  } cases[] = {{u"x", "x"}, {u"\bz", "z"}, {u"\b", ""}};
  for (const auto& c : cases) {
    std::u16string old = u"old";
    // The loop runs to size() inclusive so that the terminator is copied too.
    for (size_t i = 0; i <= old.size(); ++i) b->buffer[i] = old.c_str()[i];
    MenuTextBox_BeginTextEntry(b);
    Type(b, c.keys);
    EXPECT_EQ(U8(b->buffer), c.want) << U8(c.keys);
    GUIMenu_EndTextEntry(true);
  }
}

TEST_F(ValueFixture, EndingAnEntrySetsTheVariableRunsItsCommandAndClearsOrContinues) {
  struct Chat : GameMultiplayerAnswers {
    std::vector<std::string> noted;
    void Chat_NoteQuotedText(const char16_t* t) override { noted.push_back(U8(t)); }
  } chat;
  // The chat object is a local, so the service must be uninstalled at the end of the test, before
  // the object is destroyed.
  GameMultiplayerAnswers_Install(&chat);
  MenuTextBox* b = Box(16, false);
  std::snprintf(b->commitCommand.text, sizeof b->commitCommand.text, "GuiTest.Run");
  std::snprintf(b->commitCommand.parameter, sizeof b->commitCommand.parameter, "commit");
  std::snprintf(b->cancelCommand.text, sizeof b->cancelCommand.text, "GuiTest.Run");
  std::snprintf(b->cancelCommand.parameter, sizeof b->cancelCommand.parameter, "cancel");
  // A direction with a link while typing cancels, and still sets the variable.
  b->links[kLinkDown] = 999;
  MenuTextBox_BeginTextEntry(b);
  Type(b, u"ab");
  b->HandleInput(Word(kMenuInputDown));
  EXPECT_EQ(GUIMenu_TextEntryWidget(), 0u);
  EXPECT_EQ(ran, (std::vector<std::string>{"cancel"}));
  EXPECT_EQ(U8(text), "ab");
  // Continue and clear on commit: sent, emptied and editing again.
  b->clearOnCommit = b->continueAfterCommit = true;
  // The buffer still holds "ab" here, but the new entry selects it, so typing "cd" gives "cd" and
  // not "abcd".
  MenuTextBox_BeginTextEntry(b);
  Type(b, u"cd");
  // False commits and true cancels. The variable takes "cd" before the buffer is cleared, and the
  // entry then reopens on the same box, id 4004.
  GUIMenu_EndTextEntry(false);
  EXPECT_EQ(ran, (std::vector<std::string>{"cancel", "commit"}));
  EXPECT_EQ(U8(text), "cd");
  EXPECT_EQ(U8(b->buffer), "");
  EXPECT_EQ(GUIMenu_TextEntryWidget(), 4004u);
  EXPECT_EQ(b->state, uint32_t(kWidgetActive));
  GUIMenu_UnloadAllPages();  // the box goes and ends the entry it holds
  EXPECT_EQ(GUIMenu_TextEntryWidget(), 0u);
  EXPECT_EQ(ran, (std::vector<std::string>{"cancel", "commit", "cancel"}));
  // Each ending tells the chat its text.
  EXPECT_EQ(chat.noted, (std::vector<std::string>{"ab", "cd", ""}));
  GameMultiplayerAnswers_Install(nullptr);
}

TEST_F(ValueFixture, AResetShrinksTheBoxToTheVariableAndHugeCapacitiesAreRefused) {
  MenuTextBox* b = Box(32, false);
  std::u16string stored = u"hello";
  for (size_t i = 0; i <= stored.size(); ++i) text[i] = stored.c_str()[i];
  MenuMessage reset;
  reset.kind = kMenuMessageOpened;
  b->OnReset(reset);
  // The variable holds 17 units with its terminator, so the box drops from 32 to 16 characters and
  // cannot take more than the variable can store.
  EXPECT_EQ(b->capacity, 16u);
  EXPECT_EQ(U8(b->buffer), "hello");
  EXPECT_FALSE(MenuTextBox_SetCapacity(b, kMenuTextBoxMaxCapacity + 1));
  EXPECT_EQ(b->capacity, 16u);
}

TEST_F(ValueFixture, RecordsReadTheirWidgetsAndAMaskedBoxKeepsItsVariableSecret) {
  MenuPageSpec page = MenuPageWriter_SampleOptionsPage();
  page.widgets[1].variable = "GuiTest.Text";
  Load(MenuPageWriter_File({page}));
  // Loaded widgets are registered under the hash of their name. The cast is unchecked, so the name
  // must belong to a widget of that type in the sample page.
  auto* slider = static_cast<MenuSlider*>(GUIMenu_FindRegisteredWidget(NameHash_Compute("sample_slider")));
  auto* box = static_cast<MenuTextBox*>(GUIMenu_FindRegisteredWidget(NameHash_Compute("sample_password")));
  ASSERT_NE(slider, nullptr);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(slider->steps, 10u);
  ASSERT_NE(slider->track, nullptr);
  EXPECT_EQ(slider->track->elementId, NameHash_Compute("sample_slider_track"));
  EXPECT_EQ(box->capacity, 32u);
  EXPECT_TRUE(box->masked);
  ASSERT_NE(box->textElement, nullptr);
  EXPECT_EQ(box->textElement->flags & 0x43F, 0x43Fu);
  EXPECT_EQ(Console_FindVariable(u"GuiTest.Text")->secret, 1);
  // So a query line answers without the text and is not kept.
  text[0] = u'p', text[1] = 0;
  std::vector<std::string> answer;
  Console_Execute(
      u"GuiTest.Text", 0, 1, nullptr,
      [](const char16_t* line, void* c) { static_cast<std::vector<std::string>*>(c)->push_back(U8(line)); }, -1,
      &answer);
  EXPECT_EQ(answer, (std::vector<std::string>{"GuiTest.Text: (set)"}));
  // The count is tested first, so a line is only read from a history that has one.
  EXPECT_TRUE(Console_HistoryCount() == 0 || U8(Console_HistoryLine(0)) != "GuiTest.Text");
  // A version-2 slider record with a step size of 0.3 (three steps); an
  // unmasked box leaves its variable as it is.
  GUIMenu_UnloadAllPages();
  // Reset by hand, so that a mark left by the masked box of the first load cannot decide the check
  // after the second.
  Console_FindVariable(u"GuiTest.Text")->secret = 0;
  page.widgets[0].version = 2;
  page.widgets[0].stepSize = 0.3f;
  page.widgets[1].masked = 0;
  Load(MenuPageWriter_File({page}));
  // The unload removed the first page's widgets, so the slider is looked up again; box still
  // points at the old one and is not used from here on.
  slider = static_cast<MenuSlider*>(GUIMenu_FindRegisteredWidget(NameHash_Compute("sample_slider")));
  ASSERT_NE(slider, nullptr);
  EXPECT_EQ(slider->steps, 3u);
  EXPECT_EQ(Console_FindVariable(u"GuiTest.Text")->secret, 0);
  // A box asking for more than the largest capacity fails its page.
  GUIMenu_UnloadAllPages();
  page.widgets[1].capacity = kMenuTextBoxMaxCapacity + 1;
  Load(MenuPageWriter_File({page}));
  EXPECT_EQ(GUIMenu_FindRegisteredWidget(NameHash_Compute("sample_password")), nullptr);
}

// ---- the progress bar -----------------------------------------------------------

TEST(MenuProgressBarCut, PartsGrowFromTheirEdgeAndCutTheirUVsOnlyWhenAsked) {
  // Rectangles are left, top, right, bottom, and all rows use a fraction of 0.25. Growing right,
  // the edge is 100 + 0.25 * 100 = 125 and the U is 0.2 + 0.25 * 0.8 = 0.4; the texture starts at
  // 0.2 so that a cut ignoring its offset would show. Growing left, the same amounts come off the
  // other side: 175 and 0.8.
  const struct {
    uint32_t mode, flags;
    float rect[4], uv[4];
  } cases[] = {
      {2, 1, {100, 10, 125, 50}, {0.2f, 0, 0.4f, 1}},   // right: the left quarter of the UVs
      {2, 0, {100, 10, 125, 50}, {0.2f, 0, 1, 1}},      // right: the whole texture squeezed
      {1, 1, {100, 40, 200, 50}, {0.2f, 0.75f, 1, 1}},  // up
      {3, 1, {100, 10, 200, 20}, {0.2f, 0, 1, 0.25f}},  // down
      {4, 1, {175, 10, 200, 50}, {0.8f, 0, 1, 1}},      // left
      {9, 1, {100, 10, 200, 50}, {0.2f, 0, 1, 1}},      // another mode: uncut
  };
  for (const auto& c : cases) {
    ProgressPart p;
    p.mode = c.mode;
    p.flags = c.flags;
    const float rect[4] = {100, 10, 200, 50}, uv[4] = {0.2f, 0, 1, 1};
    for (int i = 0; i < 4; ++i) p.rect[i] = rect[i], p.uv[i] = uv[i];
    float r[4], u[4];
    ProgressPart_Cut(&p, 0.25f, r, u);
    for (int i = 0; i < 4; ++i) {
      EXPECT_FLOAT_EQ(r[i], c.rect[i]) << "mode " << c.mode << " flags " << c.flags << " edge " << i;
      EXPECT_FLOAT_EQ(u[i], c.uv[i]) << "mode " << c.mode << " flags " << c.flags << " uv " << i;
    }
  }
}

TEST(MenuProgressBarValue, ValuesMapOntoTheRangeAndMessagesStepIt) {
  MenuProgressBar b;
  b.elementId = 8;
  b.minimum = 10, b.maximum = 20, b.step = 2;
  // The fraction is (value - 10) / 10, held within 0 and 1, so 5 and 25 end at the limits.
  const struct {
    float v, fraction;
  } cases[] = {{5, 0}, {25, 1}, {15, 0.5f}, {10, 0}, {20, 1}};
  for (const auto& c : cases) {
    MenuProgressBar_SetValue(&b, c.v);
    EXPECT_FLOAT_EQ(b.fraction, c.fraction) << c.v;
  }
  MenuProgressBar_SetValue(&b, 15);
  MenuMessage m;
  m.kind = kMenuMessageValue;
  m.senderType = 2008;
  m.sender = 9;
  // Param 3 steps up and 4 steps down, by the bar's step of 2: 15 becomes 17, or 0.7, and two
  // steps down give 13, or 0.3.
  m.param = 3;
  b.OnValue(m);
  EXPECT_FLOAT_EQ(b.fraction, 0.7f);
  m.param = 4;
  b.OnValue(m);
  b.OnValue(m);
  EXPECT_FLOAT_EQ(b.fraction, 0.3f);
  m.senderType = 2003;  // from another kind of widget: no effect
  b.OnValue(m);
  EXPECT_FLOAT_EQ(b.fraction, 0.3f);
}

// ---- the numeric field ----------------------------------------------------------

TEST_F(ValueFixture, StepsWrapWithoutAPathStopWithOneAndAlwaysWriteTheVariable) {
  // Wrapping lands on the opposite limit and carries nothing over: 1.5 + 0.25 gives 0.5. With a
  // path child the value stays at the limit it has reached. The last two rows step inside the
  // range, where the path makes no difference.
  const struct {
    bool path;
    float from;
    int32_t direction;
    float want;
  } cases[] = {{false, 0.5f, -1, 1.5f}, {false, 1.5f, +1, 0.5f}, {true, 0.5f, -1, 0.5f},
               {true, 1.5f, +1, 1.5f},  {false, 1.0f, +1, 1.25f}, {true, 1.0f, -1, 0.75f}};
  for (const auto& c : cases) {
    MenuNumeric f;
    if (c.path) MenuElement_AddChild(&f, new MenuPath);
    VarRef_Assign(&f.variable, "GuiTest.Speed");
    VarRef_Resolve(&f.variable);
    MenuNumeric_SetStep(&f, 0.25f);  // takes the variable's range 0.5..1.5 first
    // Set after the step, since MenuNumeric_SetStep reads the variable first.
    f.value = c.from;
    speed = 9.0f;  // an unchanged value is still written
    MenuNumeric_Step(&f, c.direction, true);
    EXPECT_FLOAT_EQ(f.value, c.want) << "path " << c.path << " from " << c.from;
    EXPECT_FLOAT_EQ(speed, c.want) << "path " << c.path << " from " << c.from;
  }
  // A step wider than the range is ignored.
  MenuNumeric f;
  f.minimum = 0, f.maximum = 1, f.options = 0;
  MenuNumeric_SetStep(&f, 0.5f);
  MenuNumeric_SetStep(&f, 2.0f);
  EXPECT_EQ(f.step, 0.5f);
}

TEST_F(ValueFixture, AcceptStepsUpWithRepeatAndNeverEntersActiveUnderOptionBit3) {
  MenuNumeric f;
  f.state = kWidgetFocused;
  f.options = kNumericAcceptStepsUp;
  f.maximum = 10, f.step = 1, f.lastDt = 0.12f;
  f.HandleInput(Word(kMenuInputAccept));  // at once
  for (int i = 0; i < 4; ++i) f.HandleInput(Word(0x80000));  // held 0.48 s: within the delay
  EXPECT_FLOAT_EQ(f.value, 1.0f);
  // Three more frames bring the hold to 0.84 s and add two steps, taking the value from 1 to 3.
  for (int i = 0; i < 3; ++i) f.HandleInput(Word(0x80000));  // past it, and one interval
  EXPECT_FLOAT_EQ(f.value, 3.0f);
  EXPECT_EQ(f.state, uint32_t(kWidgetFocused));
  // Without the bit accept enters Active, where right steps.
  f.options = 0;
  f.HandleInput(Word(0));
  f.HandleInput(Word(kMenuInputAccept));
  EXPECT_EQ(f.state, uint32_t(kWidgetActive));
  f.HandleInput(Word(kMenuInputRight));
  EXPECT_FLOAT_EQ(f.value, 4.0f);
}

TEST(MenuNumericText, ValuesShowWithTheirDecimalsOrTruncated) {
  // Without integer display the text is at least two characters wide, hence the space before the
  // 7. Integer display ignores the decimals and cuts towards zero, so -2.9 shows as -2 and not -3.
  const struct {
    bool integer;
    uint32_t decimals;
    float value;
    const char* want;
  } cases[] = {{false, 2, 0.5f, "0.50"}, {false, 3, 0.5f, "0.500"}, {false, 0, 7.0f, " 7"},
               {true, 3, 2.9f, "2"},      {true, 3, -2.9f, "-2"}};
  for (const auto& c : cases) {
    MenuNumeric f;
    f.integerDisplay = c.integer;
    f.decimals = c.decimals;
    f.value = c.value;
    char out[32];
    MenuNumeric_Format(&f, out, sizeof out);
    EXPECT_STREQ(out, c.want) << c.value;
  }
}

TEST(MenuNumericChildren, ArrowsAreFoundByIdElseByNameHashAmongDirectChildrenOnly) {
  MenuNumeric f;
  MenuElement* group = new MenuElement;
  MenuElement_AddChild(&f, group);
  MenuElement* deep = new MenuElement;  // inside a group: never taken
  deep->elementId = 5;
  deep->nameHash = kNumericDecrementName;
  MenuElement_AddChild(group, deep);
  MenuElement* dec = new MenuElement;
  dec->nameHash = kNumericDecrementName;
  MenuElement_AddChild(&f, dec);
  MenuElement* inc = new MenuElement;
  inc->elementId = 6;
  MenuElement_AddChild(&f, inc);
  // An id that is given rules out the name: dec carries the right name hash, yet the search for id
  // 5 does not fall back to it.
  MenuNumeric_ResolveChildren(&f, 5, 6, 0);
  EXPECT_EQ(f.decrementElement, nullptr);  // id 5 is no direct child
  EXPECT_EQ(f.incrementElement, inc);
  // With ids of 0 the names decide. The increment element has an id but no matching name, so the
  // pointer found by the call before is cleared.
  MenuNumeric_ResolveChildren(&f, 0, 0, 0);
  EXPECT_EQ(f.decrementElement, dec);
  EXPECT_EQ(f.incrementElement, nullptr);
}

TEST_F(ValueFixture, NumericRecordsReadTheirRangeDecimalsAndOptions) {
  MenuPageSpec page;
  page.name = "value_numbers";
  MenuWidgetSpec n;
  n.typeId = 2009;
  n.element.name = "value_number";
  n.rangeA = -2147483648.0f, n.rangeB = 0;
  n.numericStep = 1;
  // Decimals above 3 are read as 3. A version 3 record with options 0 comes out with the flag that
  // takes the range from the variable, while version 4 keeps its options as stored.
  const struct {
    uint32_t version, decimals, options;
    uint32_t wantDecimals, wantOptions;
  } cases[] = {{4, 2, 0, 2, 0}, {4, 6, 1, 3, 1}, {3, 2, 0, 2, kNumericRangeFromVariable}};
  for (const auto& c : cases) {
    n.version = c.version;
    n.decimals = c.decimals;
    n.numericOptions = c.options;
    page.widgets = {n};
    Load(MenuPageWriter_File({page}));
    auto* f = static_cast<MenuNumeric*>(GUIMenu_FindRegisteredWidget(NameHash_Compute("value_number")));
    ASSERT_NE(f, nullptr) << c.version;
    EXPECT_EQ(f->minimum, 0.0f);
    EXPECT_EQ(f->maximum, 2147483648.0f);
    EXPECT_EQ(f->decimals, c.wantDecimals) << c.version;
    EXPECT_EQ(f->options, c.wantOptions) << c.version;
    // All rows use the same widget name, so the page must go before the next load, or the lookup
    // could return the widget of an earlier row.
    GUIMenu_UnloadAllPages();
  }
}

}  // namespace value_widgets_test
