/*
 * Builds list boxes and drop-downs by hand or from chunk records and drives them through updates,
 * messages and input. Rows are filled by console commands that print from a per-test data block
 * reached through a global pointer; a failing command marks the end of the rows. Most tests set
 * the data, run an update to build the rows, then act on the list and compare its selection,
 * scroll target or row contents. The record tests write a page with the page writer, load it
 * through the chunk dispatcher and inspect what the menu manager holds.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/console.h"
#include "app/console_registry.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/text/name_hash.h"
#include "gui/elements/menu_drawn.h"
#include "gui/elements/menu_model_view.h"
#include "gui/elements/menu_text.h"
#include "gui/elements/menu_update.h"
#include "gui/manager/gui_factory.h"
#include "gui/manager/gui_menu.h"
#include "app/input/input_context.h"
#include "gui/manager/menu_input.h"
#include "gui/widgets/menu_button.h"
#include "gui/widgets/menu_list.h"
#include "resources/chunk_dispatcher.h"
#include "tools/chunk_builder.h"
#include "tools/menu_page_writer.h"

namespace {

// The data behind the rows: row i prints rows[i] while i < rows.size();
// past the end the command fails. "ListTest.Show" answers shown[i].
struct RowData {
  // Its size decides how many rows a list builds, because the row command fails from the first
  // index past it.
  std::vector<std::string> rows;
  // Rows beyond its end count as shown, so tests that leave it empty need no entries.
  std::vector<std::string> shown;
  std::string templateFor1 = "0";  // what "ListTest.Template" prints for row 1
  uint32_t runs = 0;
};
// Console commands are plain functions without a context argument; the fixture points this at its
// data before registering them.
RowData* g_data = nullptr;

// The answer travels as console output, and the return value tells whether the row exists. With
// four rows, index 4 returns false and the list stops there.
bool RowCommand(uint32_t i, bool, bool) {
  ++g_data->runs;
  if (i >= g_data->rows.size()) return false;
  // Widens each char to one UTF-16 unit, which is right for ASCII text alone.
  std::u16string w(g_data->rows[i].begin(), g_data->rows[i].end());
  Console_Printf(u"%s", w.c_str());
  return true;
}
bool ShowCommand(uint32_t i, bool, bool) {
  Console_Printf(u"%s", i < g_data->shown.size() && g_data->shown[i] == "0" ? u"0" : u"1");
  return true;
}
// Row 1 is the one whose template can be switched; the others stay on template 0, so a rebuild can
// be pinned to a single row.
bool TemplateCommand(uint32_t i, bool, bool) {
  std::u16string w(g_data->templateFor1.begin(), g_data->templateFor1.end());
  Console_Printf(u"%s", i == 1 ? w.c_str() : u"0");
  return true;
}

// Ids, not child positions: commands are looked up by them. In the default template the label is
// child 0 and the literal child 1, so parts added by a test start at index 2.
constexpr uint32_t kLabel = 7, kLiteral = 8, kPicture = 9;

// A null text leaves the element without one, as the label needs whose text comes from a command.
// The caller hands the element to a parent.
MenuText* NewText(uint32_t id, const char16_t* text, float top) {
  MenuText* t = new MenuText;
  t->elementId = id;
  const float b[4] = {0, top, 100, top + 10};
  std::memcpy(t->bounds, b, sizeof b);
  if (text) MenuText_SetText(t, text);
  return t;
}

// The bounded print cuts text that does not fit the command's fixed buffer and still terminates
// it.
void SetCommand(ChildCommandMap* map, uint32_t id, const char* text) {
  CommandString c;
  std::snprintf(c.text, sizeof c.text, "%s", text);
  ChildCommandMap_Set(map, id, c);
}

std::string TextOf(const MenuElement* e) {
  if (!e || e->typeId != 1002) return "<none>";
  const char16_t* t = MenuText_CurrentText(static_cast<const MenuText*>(e));
  std::string s;
  for (; t && *t; ++t) s += char(*t);
  return s;
}

struct ListFixture : ::testing::Test {
  RowData data;
  std::vector<ConsoleCommand*> commands;
  // Deleted by the teardown; whoever passes the list on to another owner has to clear this
  // pointer.
  MenuListBox* list = nullptr;
  void SetUp() override {
    g_data = &data;
    Add(u"ListTest.Row", &RowCommand);
    Add(u"ListTest.Show", &ShowCommand);
    Add(u"ListTest.Template", &TemplateCommand);
  }
  // The list goes before the commands it runs, and the data pointer is cleared last because those
  // commands dereference it.
  void TearDown() override {
    delete list;
    for (ConsoleCommand* c : commands) Console_UnregisterCommand(c);
    g_data = nullptr;
  }
  // Registered commands are remembered so the teardown can remove them from the console, which
  // outlives the test.
  void Add(const char16_t* name, ConsoleUIntArgFn fn) {
    ConsoleCommand* c = ConsoleCommand_InitUIntArg(new ConsoleCommand, name, fn);
    Console_RegisterNewCommand(name, c);
    commands.push_back(c);
  }
  // A vertical list 400 x `view` units of `rows` possible rows, each 40
  // high: a label filled by "ListTest.Row" and a literal text.
  MenuListBox* Make(uint32_t rows, float view = 400, float extent = 40) {
    // Overwrites the previous pointer, so a test that calls this repeatedly deletes the old list
    // first.
    list = new MenuListBox;
    list->elementId = 0x5151;
    const float b[4] = {0, 0, 400, view};
    std::memcpy(list->bounds, b, sizeof b);
    // The pixel rectangle is set equal to the design rectangle because no layout pass runs;
    // pointer positions and row extents then share one unit.
    std::memcpy(list->rect, b, sizeof b);
    MenuListBoxEntry* t = list->templates[0];
    const float tb[4] = {0, 0, 400, extent};
    std::memcpy(t->bounds, tb, sizeof tb);
    // A new list already owns one template, and this fills it. Rows are built as copies of its
    // children.
    MenuElement_AddChild(t, NewText(kLabel, nullptr, 0));
    MenuElement_AddChild(t, NewText(kLiteral, u"Ready", 20));
    for (uint32_t i = 0; i < t->childCount; ++i) t->children[i]->parent = t;
    SetCommand(&list->populateCommands, kLabel, "ListTest.Row");
    // Makes each update run the commands again, so tests can change the data and see it after the
    // next update.
    list->listFlags = kListRepopulateAlways;
    MenuListBox_SetEntryCount(list, rows);
    return list;
  }
  void Rows(uint32_t n) {
    data.rows.clear();
    for (uint32_t i = 0; i < n; ++i) data.rows.push_back("row" + std::to_string(i));
  }
};

// ---- population ------------------------------------------------------------------

TEST_F(ListFixture, RowsLastWhileTheirCommandsRunAndFollowTheData) {
  // Ten is the limit of possible rows, not the number built: with four data rows the fifth command
  // call fails and four remain.
  Make(10);
  Rows(4);
  list->Update(0.1f);
  ASSERT_EQ(list->builtCount, 4u) << "the commands fail from row 4";
  EXPECT_EQ(TextOf(list->entries[2]->children[0]), "row2");
  EXPECT_EQ(TextOf(list->entries[3]->children[1]), "Ready") << "a child without a command copies its text";
  Rows(6);
  list->Update(0.1f);
  EXPECT_EQ(list->builtCount, 6u);
  EXPECT_EQ(TextOf(list->entries[5]->children[0]), "row5");
  EXPECT_TRUE(list->contentChanged);
  list->Update(0.1f);
  EXPECT_FALSE(list->contentChanged) << "the same data twice changes nothing";
  data.rows[1] = "changed";
  list->Update(0.1f);
  EXPECT_TRUE(list->contentChanged);
  // The list's flag says that something changed, the rows' flags say where, so untouched rows need
  // no work.
  EXPECT_FALSE(list->entries[0]->contentChanged);
  EXPECT_TRUE(list->entries[1]->contentChanged);
}

TEST_F(ListFixture, ATemplatePartsCommandsFollowItsNewId) {
  Make(3);
  MenuElement* label = list->templates[0]->children[0];
  // Renaming goes through this function so that the list's command map moves its key as well;
  // assigning the id directly would leave the command under the old one.
  MenuElement_SetElementId(label, 0x7777);
  const CommandString* moved = ChildCommandMap_Find(&list->populateCommands, 0x7777);
  ASSERT_NE(moved, nullptr);
  EXPECT_STREQ(moved->text, "ListTest.Row");
  const CommandString* old = ChildCommandMap_Find(&list->populateCommands, kLabel);
  // Either outcome is accepted: the old key may be gone or remain with empty text, and both mean
  // that nothing runs for it.
  EXPECT_TRUE(!old || !old->text[0]);
  Rows(2);
  list->Update(0.1f);
  ASSERT_EQ(list->builtCount, 2u);
  EXPECT_EQ(TextOf(list->entries[1]->children[0]), "row1");
}

TEST_F(ListFixture, ModelViewPartsTakeTheirModelFromTheCommandOrTheTemplate) {
  Make(3);
  // A model view filled by "ListTest.Row" ("model animation flags") and
  // one that keeps the template's numbers.
  MenuModelView* filled = new MenuModelView;
  filled->elementId = 31;
  MenuModelView* fixed = new MenuModelView;
  fixed->elementId = 32;
  fixed->modelKey = 0xFFFFFFF0u;
  fixed->animId = 4;
  MenuElement_AddChild(list->templates[0], filled);
  MenuElement_AddChild(list->templates[0], fixed);
  SetCommand(&list->populateCommands, 31, "ListTest.Row");
  Rows(2);
  // Replaces the generated rows. "123 4 1" is read as model, animation and flags, and "77" gives a
  // model while the other two numbers become 0. The label uses the same command and simply shows
  // the text.
  data.rows = {"123 4 1", "77"};
  list->Update(0.1f);
  ASSERT_EQ(list->builtCount, 2u);
  // Answers null for a part that is absent or of another kind, so the assertions catch it before a
  // cast pointer is used.
  auto view = [&](uint32_t row, uint32_t child) {
    const MenuElement* e = list->entries[row]->children[child];
    return e && e->typeId == 1004 ? static_cast<const MenuModelView*>(e) : nullptr;
  };
  ASSERT_NE(view(0, 2), nullptr);
  EXPECT_EQ(view(0, 2)->modelKey, 123u);
  EXPECT_EQ(view(0, 2)->animId, 4u);
  EXPECT_EQ(view(0, 2)->animFlags, 1u);
  EXPECT_EQ(view(1, 2)->modelKey, 77u);
  EXPECT_EQ(view(1, 2)->animId, 0u) << "missing numbers are 0";
  ASSERT_NE(view(1, 3), nullptr);
  EXPECT_EQ(view(1, 3)->modelKey, 0xFFFFFFF0u);
  EXPECT_EQ(view(1, 3)->animId, 4u);
  list->Update(0.1f);
  EXPECT_FALSE(list->entries[0]->contentChanged) << "the same numbers change nothing";
  data.rows[0] = "124 4 1";
  list->Update(0.1f);
  EXPECT_TRUE(list->entries[0]->contentChanged);
  EXPECT_EQ(view(0, 2)->modelKey, 124u);
}

TEST_F(ListFixture, RowButtonsAreCopiesWhoseLabelsTakeTheCommandsAnswer) {
  Make(2);
  MenuButton* button = new MenuButton;
  button->elementId = 41;
  MenuElement_AddChild(button, NewText(42, u"label", 0));
  MenuElement_AddChild(list->templates[0], button);
  // The command is keyed by the button, yet its answer goes to the text inside the button.
  SetCommand(&list->populateCommands, 41, "ListTest.Row");
  Rows(2);
  list->Update(0.1f);
  ASSERT_EQ(list->builtCount, 2u);
  const MenuElement* copies[2] = {list->entries[0]->children[2], list->entries[1]->children[2]};
  for (uint32_t i = 0; i < 2; ++i) {
    ASSERT_NE(copies[i], nullptr);
    ASSERT_EQ(copies[i]->typeId, 2001u);
    EXPECT_NE(copies[i], button);
    // Each copy gets a fresh id, different from the template's and from the other row's, so
    // buttons of different rows can be told apart. The text inside keeps its recorded id 42.
    EXPECT_NE(copies[i]->elementId, 41u);
    ASSERT_EQ(copies[i]->childCount, 1u);
    EXPECT_EQ(copies[i]->children[0]->elementId, 42u);
    EXPECT_EQ(TextOf(copies[i]->children[0]), "row" + std::to_string(i));
  }
  EXPECT_NE(copies[0]->elementId, copies[1]->elementId);
}

TEST_F(ListFixture, AVisibilityAnswerOfZeroHidesThatChildInThatRowOnly) {
  Make(3);
  Rows(3);
  // The answer sets the hidden flag on the row's own copy of the part; the template and the other
  // rows are left alone.
  SetCommand(&list->visibilityCommands, kLiteral, "ListTest.Show");
  data.shown = {"1", "0", "1"};
  list->Update(0.1f);
  ASSERT_EQ(list->builtCount, 3u);
  EXPECT_FALSE(list->entries[0]->children[1]->flags & kMenuElementNotDrawn);
  EXPECT_TRUE(list->entries[1]->children[1]->flags & kMenuElementNotDrawn);
  EXPECT_FALSE(list->entries[2]->children[1]->flags & kMenuElementNotDrawn);
  EXPECT_FALSE(list->entries[1]->children[0]->flags & kMenuElementNotDrawn) << "the other child stays";
}

TEST_F(ListFixture, AChangedTemplateChoiceRebuildsTheRowWithTheNewTemplatesChildren) {
  Make(3);
  Rows(3);
  // A second template: a taller row whose first child is an image, with
  // the label below it.
  MenuListBoxEntry* big = new MenuListBoxEntry;
  // An entry made by hand needs both its owner and its parent set, as the list does not create
  // this one.
  big->owner = list;
  big->parent = list;
  const float bb[4] = {0, 0, 400, 80};
  std::memcpy(big->bounds, bb, sizeof bb);
  MenuElement* picture = MenuVisual_Create(1001);
  picture->elementId = kPicture;
  MenuElement_AddChild(big, picture);
  picture->parent = big;
  MenuElement_AddChild(big, NewText(kLabel, nullptr, 40));
  big->children[1]->parent = big;
  // The pointer array alone is replaced. The first template moves over by pointer and must not be
  // deleted with the old array, and the count has to grow together with the array.
  MenuListBoxEntry** grown = new MenuListBoxEntry*[2]{list->templates[0], big};
  delete[] list->templates;
  list->templates = grown;
  list->templateCount = 2;
  std::snprintf(list->templateCommand.text, sizeof list->templateCommand.text, "ListTest.Template");
  list->selection = 0;
  list->Update(0.1f);
  ASSERT_EQ(list->builtCount, 3u);
  EXPECT_EQ(list->entries[1]->children[0]->typeId, 1002);
  // Row 1 was built from template 0, whose first child is a text. Its data stays the same, so the
  // template choice alone must trigger the rebuild; refilling the old children in place would
  // leave a text where the image belongs.
  data.templateFor1 = "1";
  list->Update(0.1f);
  ASSERT_EQ(list->builtCount, 3u);
  EXPECT_EQ(list->entryTemplate[1], 1);
  EXPECT_EQ(list->entries[1]->children[0]->typeId, 1001) << "the row holds the new template's child";
  EXPECT_EQ(TextOf(list->entries[1]->children[1]), "row1");
  EXPECT_EQ(list->entries[1]->bounds[3] - list->entries[1]->bounds[1], 80);
  // Anything but digits, or an index past the templates, is template 0.
  for (const char* answer : {"x1", "7", ""}) {
    // With two templates, "7" lies past the end, "x1" is not a number and "" has no digits, so
    // each falls back to template 0 instead of indexing outside the array.
    data.templateFor1 = answer;
    EXPECT_EQ(MenuListBox_ChooseTemplate(list, 1, true), 0u) << answer;
  }
}

TEST_F(ListFixture, RowCountsAreCappedAndReported) {
  Make(1);
  // The cap applies when the count is set, so later code can rely on it.
  MenuListBox_SetEntryCount(list, 5000);
  EXPECT_EQ(list->entryCount, kMenuListMaxRows);
  list->Update(0.1f);
  // This counts possible rows, not built ones: the data is empty here, and the full cap is still
  // reported.
  EXPECT_EQ(list->rowCount, kMenuListMaxRows);
}

// ---- selection ----------------------------------------------------------------------

TEST_F(ListFixture, SelectionsPastTheRowsAndFromVariablesAndMessages) {
  // A view of 80 shows two rows of 40. Row 2 spans 80 to 120, so moving the selection from 7 to
  // the last row, 2, also has to scroll.
  Make(10, 80);
  Rows(3);
  list->selection = 7;
  list->Update(0.1f);
  EXPECT_EQ(list->selection, 2) << "the last row";
  EXPECT_GT(list->scrollTarget, 0) << "scrolled into view";

  // The console keeps the address of this local, so the variable is unregistered before the test
  // returns.
  int32_t chosen = 1;
  Console_RegisterVariable(u"ListTest.Selected", kConsoleVarInt, ConsoleVarDesc_Int(&chosen, -10, 10));
  // Assigning stores the name and resolving finds the variable behind it, so the variable has to
  // be registered by then.
  VarRef_Assign(&list->selectionVariable, "ListTest.Selected");
  VarRef_Resolve(&list->selectionVariable);
  MenuMessage reset;
  reset.kind = kMenuMessageOpened;
  list->OnReset(reset);
  EXPECT_EQ(list->selection, 1) << "the reset reads the selection variable";
  // The variable still holds 1, so the result -1 shows that the flag takes precedence over it.
  list->listFlags |= kListNoSelection;
  list->OnReset(reset);
  EXPECT_EQ(list->selection, -1) << "0x80: no selection after a reset";
  Console_UnregisterVariable(u"ListTest.Selected");
  list->listFlags &= ~kListNoSelection;

  list->selection = 0;
  // A message selects a row when it comes from another list, carries param 3 and names a built
  // row. 0x5151 is this list's own id, and value 9 lies past its three rows.
  struct Case {
    uint32_t sender, senderType, param, value;
    int32_t selection;
    uint32_t built;
  } cases[] = {
      {0x77, 2010, 3, 2, 2, 3},     // another list selects row 2
      {0x77, 2010, 3, 9, 0, 3},     // past the rows: ignored
      {0x5151, 2010, 3, 1, 0, 3},   // from the list itself: ignored
      {0x77, 2001, 3, 1, 0, 3},     // not from a list: ignored
      {0x77, 2010, 1, 0, 0, 0},     // param 1 forgets the rows
  };
  for (const Case& c : cases) {
    list->selection = 0;
    // Restored for each case because the one with param 1 sets it to 0.
    list->builtCount = 3;
    MenuMessage m;
    m.kind = kMenuMessageValue;
    m.sender = c.sender;
    m.senderType = c.senderType;
    m.param = uint16_t(c.param);
    m.value = c.value;
    // Ignored messages are reported as handled too, so the return value does not tell whether the
    // selection changed.
    EXPECT_TRUE(list->OnValue(m));
    EXPECT_EQ(list->selection, c.selection) << c.sender << " " << c.param << " " << c.value;
    EXPECT_EQ(list->builtCount, c.built);
  }
}

// ---- scrolling and input ----------------------------------------------------------

TEST_F(ListFixture, AHeldKeyRepeatsAtOnceAfterTheDelayThenEveryInterval) {
  // The repeat timer counts down by the list's last time step, not by a clock, so this fixes each
  // simulated frame at 0.1 s.
  Make(1);
  list->lastDt = 0.1f;
  std::vector<int> fired;
  for (int frame = 0; frame <= 10; ++frame)
    if (MenuWidget_KeyRepeat(list, true)) fired.push_back(frame);
  // 0 s, then after 0.5 s (frame 6: the timer goes below 0), then 0.2 s on.
  EXPECT_EQ(fired, (std::vector<int>{0, 6, 8, 10}));
  // A frame with the key up clears the timer; without it the next press would be treated as still
  // held and wait.
  EXPECT_FALSE(MenuWidget_KeyRepeat(list, false));
  EXPECT_TRUE(MenuWidget_KeyRepeat(list, true)) << "a new press acts at once";
}

TEST_F(ListFixture, HeldDownMovesOneRowAndSwallowsTheBitsBetweenRepeats) {
  Make(10);
  Rows(10);
  list->Update(1.0f / 60);
  // One step of 0.1 s stays well inside the 0.5 s delay, so the second call cannot be a repeat.
  list->lastDt = 0.1f;
  MenuInput down;
  down.flags = kMenuInputDown;
  // The result is the set of bits the list keeps for itself. A fresh press moves the selection;
  // the held bit that follows is kept as well but moves nothing.
  EXPECT_EQ(MenuListBox_HandleInput(list, down), 0x10000u);
  EXPECT_EQ(list->selection, 1);
  down.flags = 0x10000;  // held
  EXPECT_EQ(MenuListBox_HandleInput(list, down), 0x10000u) << "swallowed";
  EXPECT_EQ(list->selection, 1);
}

TEST_F(ListFixture, ACarouselTakesTheShortWayRound) {
  Make(10);
  Rows(10);
  // Wrapping is what allows the short way: from row 9 to row 0 of 10 it is one step forward across
  // the end or nine back.
  list->listFlags |= kListWrap | kListCentred;
  list->Update(0.1f);
  list->scrollPosition = 9;
  list->scrollTarget = 0;
  MenuListBox_SetScrollStep(list);
  EXPECT_EQ(list->scrollStep, 1) << "forward one row, not back nine";
  // Bounded to 30 steps, 0.6 s in all, so a scroll that does not settle fails the checks below
  // instead of hanging.
  for (int i = 0; i < 30 && list->scrollStep != 0; ++i) MenuListBox_UpdateScroll(list, 0.02f);
  EXPECT_EQ(list->scrollStep, 0);
  EXPECT_EQ(list->scrollPosition, 0) << "the position wrapped";
  // Steps below one row in size still move a whole row's speed.
  list->scrollPosition = 1.8f;
  list->scrollTarget = 2;
  MenuListBox_SetScrollStep(list);
  EXPECT_EQ(list->scrollStep, 1);
}

// The scroll actions of the menu context (35 back, 36 forward) move the
// target three rows while no smooth scroll runs, and the selection follows
// except in the list 0x224E6E3D.
TEST_F(ListFixture, ScrollActionsMoveThreeRowsAndTheSelectionFollowsButInOneList) {
  InputContext* c = InputContext_Create(0);
  // Actions are indexed from 0, so 39 slots cover the two used here, 35 and 36.
  ASSERT_TRUE(InputContext_AllocActions(c, 39));
  GUIMenu_SetInputContext(c);
  // Targets are clamped to the rows: 6 + 3 reaches 9, the last index, and 1 - 3 stops at 0 while
  // the step stays -3. At 0 a back action changes nothing, so the selection remains 4.
  struct Row {
    uint32_t id, action;
    float startTarget, wantTarget;
    int32_t wantSelection, wantStep;
  } const rows[] = {
      {0x5151, 36, 0, 3, 3, 3},
      {0x5151, 36, 6, 9, 9, 3},  {0x5151, 35, 5, 2, 2, -3},
      {0x5151, 35, 1, 0, 0, -3}, {0x5151, 35, 0, 0, 4, 0},       // nothing before the first row
      {kMenuListKeepsSelectionId, 36, 0, 3, 4, 3}, {kMenuListKeepsSelectionId, 35, 5, 2, 4, -3},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << r.id << std::dec << " action " << r.action << " from "
                                    << r.startTarget);
    // Each case starts from a new list; the first time round the pointer is null and the delete
    // does nothing.
    delete list;
    Make(10, 120);
    Rows(10);
    list->elementId = r.id;
    list->Update(1.0f / 60);
    list->selection = 4;
    // Position and target are equal and the step is 0, because the actions are ignored while a
    // smooth scroll is under way.
    list->scrollTarget = list->scrollPosition = r.startTarget;
    list->scrollStep = 0;
    // Clears the action of the previous case, which would otherwise act together with this one.
    for (uint32_t a = 0; a < 39; ++a) c->values[a] = 0;
    c->values[r.action] = 1;
    MenuListBox_HandleInput(list, MenuInput{});
    EXPECT_FLOAT_EQ(list->scrollTarget, r.wantTarget);
    EXPECT_EQ(list->selection, r.wantSelection);
    EXPECT_EQ(list->scrollStep, r.wantStep);
  }
  // The menu lets go of the context before it is destroyed, so no dangling pointer remains.
  GUIMenu_SetInputContext(nullptr);
  InputContext_Destroy(c);
}

TEST_F(ListFixture, ScrollBarDragsRoundToRowsUnlessFractional) {
  Make(10, 100);
  Rows(10);
  list->Update(0.1f);
  MenuElement* bar = MenuVisual_Create(1003);
  const float r[4] = {400, 0, 410, 100};
  // The bar stands beside the list at x 400 to 410 and is 100 high, so a pointer at y 50 asks for
  // half of the maximum scroll.
  std::memcpy(bar->rect, r, sizeof r);
  std::memcpy(bar->bounds, r, sizeof r);
  MenuElement_AddChild(list, bar);
  bar->parent = list;
  list->scrollBar = bar;
  const float top = MenuListBox_MaxScroll(list);
  ASSERT_GT(top, 1);
  for (uint32_t flags : {0u, uint32_t(kListSelectFirst)}) {
    list->listFlags = kListRepopulateAlways | flags;
    list->draggingScrollBar = true;
    // The grab offset is zero, so the pointer's own position counts, without a correction for
    // where the thumb was taken.
    list->dragOffset = 0;
    MenuInput in;
    in.pointerEvent = 1;
    in.flags = kMenuInputPointerHeld;
    in.pointerX = 405;
    in.pointerY = 50;
    MenuListBox_HandleInput(list, in);
    // Without the flag the target is rounded to a whole row, so 3.75 would become 4; with it the
    // fraction is kept.
    const float want = flags ? top * 0.5f : float(int(top * 0.5f + 0.5f));
    EXPECT_FLOAT_EQ(list->scrollTarget, want) << flags;
  }
}

TEST_F(ListFixture, ACentredListOfOneRowShowsItsScrollBarAtTheStart) {
  Make(1);
  Rows(1);
  list->listFlags = kListRepopulateAlways | kListCentred;
  MenuElement* bar = MenuVisual_Create(1003);
  MenuElement_AddChild(list, bar);
  bar->parent = list;
  list->scrollBar = bar;
  list->Update(0.1f);
  ASSERT_EQ(list->builtCount, 1u);
  EXPECT_EQ(list->scrollBarValue, 0.0f) << "one row: no division by builtCount - 1";
}

TEST_F(ListFixture, ALoneRowWithFlag4ScrollsItsContentByFivePercent) {
  // One row of 200 units in a view of 20 leaves no other row to select, so a key press moves the
  // content by 200 x 0.05 = 10.
  Make(1, 20, 200);
  Rows(1);
  list->listFlags = kListRepopulateAlways | kListSelectFirst;
  list->Update(0.1f);
  ASSERT_EQ(list->builtCount, 1u);
  MenuInput down;
  down.flags = kMenuInputDown;
  MenuListBox_HandleInput(list, down);
  EXPECT_FLOAT_EQ(list->scrollTarget, 200 * 0.05f);
  EXPECT_EQ(list->selection, 0) << "the content moves, not the selection";
}

TEST_F(ListFixture, RowsOfNoExtentEndTheSearchForAFittingPosition) {
  // View and rows both have extent 0, so adding up row sizes makes no progress; the searches must
  // end by the row count.
  Make(5, 0, 0);
  Rows(5);
  list->Update(0.1f);
  ASSERT_EQ(list->builtCount, 5u);
  list->selection = 4;
  // A row of no extent lying past a view of no extent never fits.
  list->pixelOffset = -10;
  // The test passes by returning at all: a search waiting for row 4 to fit would not end. The
  // target may not exceed the five rows.
  MenuListBox_ScrollToSelection(list);
  EXPECT_LE(list->scrollTarget, 5.0f);
  MenuListBox_ClampToEnd(list);
  EXPECT_GE(list->scrollTarget, 0.0f);
}

TEST_F(ListFixture, AHorizontalListsFirstRowGivesBackItsBitsOnlyWithAnUpLink) {
  Make(3);
  Rows(3);
  // A direction of (1, 0) runs the rows from left to right, which makes left and right the keys
  // that move between them.
  list->direction[0] = 1;
  list->direction[1] = 0;
  list->Update(0.1f);
  MenuInput left;
  left.flags = kMenuInputLeft;
  // No up link: the list keeps the axis bits (and plays sound 4).
  EXPECT_EQ(MenuListBox_HandleInput(list, left), uint32_t(kMenuInputLeft | 0x20000 | kMenuInputRight | 0x40000));
  list->links[kLinkLeft] = 0x1234;  // a left link does not count
  // A frame without input releases the key, so the second left is a new press and not a held one
  // awaiting its repeat.
  MenuListBox_HandleInput(list, MenuInput{});
  EXPECT_EQ(MenuListBox_HandleInput(list, left), uint32_t(kMenuInputLeft | 0x20000 | kMenuInputRight | 0x40000));
  EXPECT_EQ(list->selection, 0);
}

// ---- the drop-down -----------------------------------------------------------------

struct DropDownFixture : ListFixture {
  // Owns the drop-down, which in turn owns the list, so deleting the page frees all three.
  MenuPage* page = nullptr;
  MenuDropDown* drop = nullptr;
  int32_t value = 0;
  // The variable is registered before the list resolves it, and the list builds its rows before
  // the drop-down's first update, which copies the list's selection as its starting index.
  void SetUp() override {
    ListFixture::SetUp();
    Console_RegisterVariable(u"ListTest.Value", kConsoleVarInt, ConsoleVarDesc_Int(&value, -10, 10));
    drop = new MenuDropDown;
    drop->elementId = 0x6161;
    Make(4);
    Rows(4);
    VarRef_Assign(&list->outputVariable, "ListTest.Value");
    VarRef_Resolve(&list->outputVariable);
    MenuElement_AddChild(drop, list);
    list->parent = drop;
    list->Update(0.1f);
    page = new MenuPage;
    MenuElement_AddChild(page, drop);
    drop->parent = page;
    drop->Update(0.1f);  // takes the list's selection over
  }
  // The page goes first because its list still refers to the variable. Clearing the list pointer
  // then turns the base teardown's delete into a harmless one on null.
  void TearDown() override {
    delete page;
    list = nullptr;  // the drop-down owned it
    Console_UnregisterVariable(u"ListTest.Value");
    ListFixture::TearDown();
  }
  // Sends one complete key stroke through the drop-down and returns the bits from the press. The
  // empty input that follows matters: without it a second identical press would count as held and
  // wait for the repeat delay.
  uint32_t Press(uint32_t flags) {
    MenuInput in;
    in.flags = flags;
    list->lastDt = 1.0f / 60;
    uint32_t r = drop->HandleInput(in);
    MenuListBox_HandleInput(list, MenuInput{});  // the key goes up
    return r;
  }
};

TEST_F(DropDownFixture, BackWhileOpenWritesItsOwnIndexBackAndRestoresTheList) {
  Press(kMenuInputAccept);
  ASSERT_TRUE(drop->isOpen);
  // Both switches are needed for a live change: moving the selection while open then writes the
  // variable at the list's next update, before anything is accepted.
  drop->liveUpdate = true;
  list->liveWrite = true;
  Press(kMenuInputDown);
  EXPECT_EQ(list->selection, 1);
  list->Update(0.1f);
  EXPECT_EQ(value, 1) << "the live list wrote its change";
  // While open, the drop-down's own index stays at 0 although the list has moved to 1. Back copies
  // that index to the variable and the list, which undoes the live write.
  Press(kMenuInputBack);
  EXPECT_FALSE(drop->isOpen);
  EXPECT_EQ(value, 0) << "back undoes the live change";
  EXPECT_EQ(list->selection, 0);
  // Accepting a choice closes and writes it.
  Press(kMenuInputAccept);
  Press(kMenuInputDown);
  Press(kMenuInputDown);
  Press(kMenuInputAccept);
  EXPECT_FALSE(drop->isOpen);
  EXPECT_EQ(drop->selectedIndex, 2u);
  EXPECT_EQ(value, 2);
}

TEST_F(DropDownFixture, AScrollBarPressNeitherClosesNorSelects) {
  MenuElement* bar = MenuVisual_Create(1003);
  // The bar lies outside the list's 0 to 400 width, so the press at 405 must be recognised as the
  // bar's and not as one beside the list.
  const float r[4] = {400, 0, 410, 100};
  std::memcpy(bar->rect, r, sizeof r);
  std::memcpy(bar->bounds, r, sizeof r);
  MenuElement_AddChild(list, bar);
  bar->parent = list;
  list->scrollBar = bar;
  Press(kMenuInputAccept);
  ASSERT_TRUE(drop->isOpen);
  MenuInput in;
  in.flags = kMenuInputPointerPressed;
  in.pointerEvent = 1;
  in.pointerX = 405;
  in.pointerY = 50;
  drop->HandleInput(in);
  EXPECT_TRUE(list->draggingScrollBar);
  EXPECT_TRUE(drop->isOpen);
  EXPECT_EQ(drop->selectedIndex, 0u);
  EXPECT_EQ(value, 0);
}

TEST_F(DropDownFixture, AScriptsChangeShowsOnlyWhileClosedAndFocusLossClosesWithoutWriting) {
  // Written directly, as a script would do it; the drop-down notices at its next update.
  value = 3;
  drop->Update(0.1f);
  EXPECT_EQ(drop->selectedIndex, 3u) << "closed: the face follows the variable";
  EXPECT_EQ(list->selection, 3);
  Press(kMenuInputAccept);
  ASSERT_TRUE(drop->isOpen);
  // Taking this over while open would pull the selection away from under the player, so index 3 is
  // kept.
  value = 1;
  drop->Update(0.1f);
  EXPECT_EQ(drop->selectedIndex, 3u) << "open: the change waits";
  Press(kMenuInputUp);
  EXPECT_EQ(list->selection, 2);
  // The list now stands on row 2 and the variable on 3, so a write on closing would show up as 2.
  value = 3;
  drop->state = kWidgetUnfocusing;
  drop->Update(0.1f);
  EXPECT_FALSE(drop->isOpen) << "losing the focus closes";
  EXPECT_EQ(value, 3) << "without writing";
}

// ---- the record -------------------------------------------------------------------

MenuWidgetSpec SampleList() {
  // Returned by value, so a test can alter its copy without affecting the next one.
  MenuPageSpec sample = MenuPageWriter_SampleListPage();
  return sample.widgets[0];
}

MenuText* g_renamed = nullptr;  // the face part "ListTest.Rename" renames once
bool RenameCommand(uint32_t, bool, bool) {
  // The pointer is cleared after use, so the rename happens in the first walk and later runs of
  // the command do nothing.
  if (g_renamed) MenuElement_SetElementId(g_renamed, 0x73);
  g_renamed = nullptr;
  return true;
}

// The face's commands follow a renamed part and leave with a part taken
// out; a rename made by a command while the face's commands run takes
// effect after that walk.
TEST_F(DropDownFixture, FaceCommandsFollowTheirPartsIdsAndRenamesWaitForTheWalk) {
  Add(u"ListTest.Rename", &RenameCommand);
  MenuText* first = NewText(0x71, u"first", 0);
  MenuText* second = NewText(0x72, u"second", 20);
  for (MenuText* t : {first, second}) {
    MenuElement_AddChild(drop, t);
    t->parent = drop;
  }
  // The first part's command runs before the second's, so the second part changes its id in the
  // middle of the walk, before its own turn.
  SetCommand(&drop->childCommands, 0x71, "ListTest.Rename");
  SetCommand(&drop->childCommands, 0x72, "ListTest.Row");
  // The face's commands get the chosen row as argument, so "ListTest.Row" prints "row2" once the
  // moved command runs.
  value = 2;  // the face shows row 2
  g_renamed = second;
  drop->Update(0.1f);
  EXPECT_EQ(second->elementId, 0x73u);
  EXPECT_EQ(TextOf(second), "second") << "renamed during the walk: its command waits";
  drop->Update(0.1f);
  EXPECT_EQ(TextOf(second), "row2") << "the command followed the new id";
  const CommandString* c = ChildCommandMap_Find(&drop->childCommands, 0x72);
  EXPECT_TRUE(!c || !c->text[0]);
  // Removing gives the part back to the caller, who deletes it below; its command must leave the
  // map too.
  ASSERT_TRUE(drop->RemoveChild(second));
  c = ChildCommandMap_Find(&drop->childCommands, 0x73);
  EXPECT_TRUE(!c || !c->text[0]) << "a part taken out leaves no command";
  delete second;
}

struct ListRecord : ::testing::Test {
  void SetUp() override { MenuPageChunk_Install(); }
  void TearDown() override {
    GUIMenu_UnloadAllPages();
    ChunkDispatcher_Install(ChunkTag("UIMP"), nullptr);
  }
  // Writes the list into a one-page file, reads it back through the dispatcher and returns the
  // registered page, or null when the record was refused. The manager owns the result, so callers
  // release it by unloading the pages.
  static MenuPage* Load(const MenuWidgetSpec& list) {
    MenuPageSpec page;
    page.name = "list_page";
    page.widgets = {list};
    // The stream is given this buffer's address, so the buffer stays alive until reading is done.
    std::vector<uint8_t> file = MenuPageWriter_File({page});
    MemReadStream s(file.data(), uint32_t(file.size()));
    EXPECT_TRUE(ChunkReader_ReadFileHeader(&s));
    // Stops at the first dispatch that reports false and after four at most, so a damaged file
    // cannot keep it looping.
    for (int i = 0; i < 4 && Chunk_Dispatch(&s, -1); ++i) {
    }
    return GUIMenu_FindPage(NameHash_Compute("list_page"));
  }
};

TEST_F(ListRecord, TheSampleListReadsBackAndHostileCountsAreRefused) {
  struct Case {
    const char* what;
    // An override of 0 leaves the true count in the record. 0x40000000 is far beyond what the
    // chunk can hold, and multiplied by 4 it wraps to 0 in 32 bits, so the count has to be checked
    // before any size is computed from it.
    uint32_t templateCount, commandCount, entryCount;
    bool loads;
    uint32_t rows;
  } cases[] = {
      {"the sample list", 0, 0, 5, true, 5},
      {"a huge row count is cut down", 0, 0, 100000, true, kMenuListMaxRows},
      {"more templates than the chunk holds", 0x40000000, 0, 5, false, 0},
      {"more templates than a list keeps", 300, 0, 5, false, 0},
      {"more commands than the chunk holds", 0, 0x40000000, 5, false, 0},
  };
  for (const Case& c : cases) {
    MenuWidgetSpec spec = SampleList();
    spec.templateCountOverride = c.templateCount;
    spec.commandCountOverride = c.commandCount;
    spec.entryCount = c.entryCount;
    MenuPage* page = Load(spec);
    EXPECT_EQ(page != nullptr, c.loads) << c.what;
    if (page) {
      // These assertions guard the cast that follows.
      ASSERT_GE(page->childCount, 1u);
      ASSERT_EQ(page->children[0]->typeId, 2010);
      MenuListBox* list = static_cast<MenuListBox*>(page->children[0]);
      EXPECT_EQ(list->entryCount, c.rows) << c.what;
      EXPECT_EQ(list->templateCount, 1u);
      EXPECT_EQ(list->populateCommands.count, 1u);
      EXPECT_FLOAT_EQ(list->spacing, 12);
      EXPECT_STREQ(list->outputVariable.name, "FrontEnd.Leaderboards.Row");
      EXPECT_EQ(list->templates[0]->childCount, 2u);
    }
    // The cases share one page name; a page left loaded would be found again and make a refused
    // record look accepted.
    GUIMenu_UnloadAllPages();
  }
}

TEST_F(ListRecord, OldRecordsAddRepopulationAndTheCarouselTypeIsCentred) {
  struct Case {
    // The type supplies centring for old records and the version supplies repopulation, so type
    // 2012 at version 11 gets both although its stored flags are 0. At version 19 the stored flags
    // stand alone.
    uint32_t typeId, version, listFlags, want;
  } cases[] = {
      {2010, 15, 0, kListRepopulateAlways},  // before 16: every update repopulates
      {2010, 19, 0, 0},
      {2012, 11, 0, kListCentred | kListRepopulateAlways},
      {2012, 19, 0, 0},  // a later record's flags clear the centring
      {2012, 19, kListCentred | kListWrap, kListCentred | kListWrap},
  };
  for (const Case& c : cases) {
    MenuWidgetSpec spec = SampleList();
    spec.typeId = c.typeId;
    spec.version = c.version;
    spec.listFlags = c.listFlags;
    MenuPage* page = Load(spec);
    ASSERT_NE(page, nullptr) << c.typeId << " v" << c.version;
    MenuListBox* list = static_cast<MenuListBox*>(page->children[0]);
    EXPECT_EQ(list->listFlags, c.want) << c.typeId << " v" << c.version;
    GUIMenu_UnloadAllPages();
  }
}

TEST_F(ListRecord, TemplatePartsWithoutAnIdTakeUniqueOnes) {
  MenuWidgetSpec spec = SampleList();
  ASSERT_FALSE(spec.templates.empty());
  // Remembers a recorded id, if the sample has one, to check that filling in ids leaves it alone.
  const uint32_t kept = spec.templates[0].drawn.empty() ? 0 : spec.templates[0].drawn[0].element.id;
  MenuDrawnSpec part;
  part.typeId = 1001;
  part.element.id = 0;
  // Two parts with id 0, so the test can tell unique ids from one shared default.
  spec.templates[0].drawn.push_back(part);
  spec.templates[0].drawn.push_back(part);
  MenuPage* page = Load(spec);
  ASSERT_NE(page, nullptr);
  const MenuListBoxEntry* t = static_cast<MenuListBox*>(page->children[0])->templates[0];
  ASSERT_GE(t->childCount, 2u);
  const uint32_t a = t->children[t->childCount - 2]->elementId, b = t->children[t->childCount - 1]->elementId;
  EXPECT_NE(a, 0u);
  EXPECT_NE(b, 0u);
  // Commands are looked up by id, so two parts sharing one would also share their commands.
  EXPECT_NE(a, b);
  if (kept) {
    EXPECT_EQ(t->children[0]->elementId, kept) << "a recorded id stays";
  }
}

TEST_F(ListRecord, TheListSeedsLoadOrFailCleanly) {
  // Collects one digit per seed, 1 for loaded and 0 for refused; a drop-down puts L or l before
  // its digit for its live-update flag.
  std::string loaded;
  for (const std::vector<uint8_t>& body : MenuPageWriter_ListFuzzSeeds()) {
    ChunkBuilder b;
    // The seeds are bare chunk bodies, so each is wrapped here in a header, a chunk and an end
    // marker to form a readable file.
    b.FileHeader().Begin("UIMP", 0).Bytes(body.data(), uint32_t(body.size())).End().EndMarker();
    std::vector<uint8_t> file = b.Take();
    MemReadStream s(file.data(), uint32_t(file.size()));
    ASSERT_TRUE(ChunkReader_ReadFileHeader(&s));
    // The result is not checked, because a refusal is a valid outcome; what counts is whether a
    // page exists afterwards.
    Chunk_Dispatch(&s, -1);
    MenuPage* page = GUIMenu_FindPage(NameHash_Compute("seed_list"));
    if (page) {
      EXPECT_LE(static_cast<MenuListBox*>(page->children[0])->entryCount, kMenuListMaxRows);
    } else if ((page = GUIMenu_FindPage(NameHash_Compute("seed_dropdown")))) {
      // The face's command is kept, the one for no child dropped.
      ASSERT_GE(page->childCount, 1u);
      ASSERT_EQ(page->children[0]->typeId, 2013u);
      const MenuDropDown* d = static_cast<const MenuDropDown*>(page->children[0]);
      EXPECT_NE(ChildCommandMap_Find(&d->childCommands, 77), nullptr);
      EXPECT_EQ(ChildCommandMap_Find(&d->childCommands, 5), nullptr);
      loaded += d->liveUpdate ? 'L' : 'l';
    }
    loaded += page ? '1' : '0';
    // Seeds of one kind share a page name, so each must start with no pages loaded for its digit
    // to be its own.
    GUIMenu_UnloadAllPages();
  }
  // Lists: versions 2, 5, 12 (three commands for one), 17, and 19 with a
  // second template past the data; drop-downs: versions 0 and 1, and 4000
  // commands past the data.
  EXPECT_EQ(loaded, "11010l1L10");
}

}  // namespace
