/*
 * Drives the menu containers (groups and grids, the flip-book image, the text list box and the
 * list view) with hand-made input and time steps, and checks their state after each step. Most
 * grids come from page records written in memory and sent through the chunk dispatcher; the other
 * widgets are mostly put together in place. Console commands registered by the fixture supply the
 * contents, reading them through a global pointer, so a test can change the data between two
 * updates. Messages are caught by running the work itself as a console command. Because pages,
 * commands and data are global, a test that loads the same page again unloads it first, and
 * teardown drops the pages before the commands and the data.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "app/console.h"
#include "app/console_registry.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/text/name_hash.h"
#include "gui/elements/menu_image.h"
#include "gui/elements/menu_path.h"
#include "gui/elements/menu_text.h"
#include "gui/elements/menu_update.h"
#include "gui/manager/gui_factory.h"
#include "gui/manager/gui_menu.h"
#include "gui/widgets/menu_anim_image.h"
#include "gui/widgets/menu_grid.h"
#include "gui/widgets/menu_list_view.h"
#include "gui/widgets/menu_text_list.h"
#include "resources/chunk_dispatcher.h"
#include "tools/chunk_builder.h"
#include "tools/menu_page_writer.h"

namespace containers_test {

// What the cells' and lines' commands answer: "ContainerTest.Cell i"
// prints a label and succeeds while answers[i] holds; "ContainerTest.Line
// i" prints lines[i] (each "\n"-separated part a line) while i is in range.
struct Data {
  std::vector<bool> answers;
  std::vector<std::vector<std::string>> lines;
  // Counts each call of the line command, including those for an index out of range.
  uint32_t lineRuns = 0;
};
// Set from SetUp to TearDown. The commands read through it without a check, so they may run only
// in between.
Data* g_data = nullptr;

// Fails without printing for an index past the answers as well as for a false answer, so a short
// answers list hides the remaining cells.
bool CellCommand(uint32_t i, bool, bool) {
  if (i >= g_data->answers.size() || !g_data->answers[i]) return false;
  Console_Printf(u"cell");
  return true;
}

// Wide enough for any 32-bit index with -1 left over to mean that nothing was picked.
int64_t g_picked = -1;
bool PickedCommand(uint32_t i, bool, bool) {
  g_picked = i;
  return true;
}

bool LineCommand(uint32_t i, bool, bool) {
  // Counted before the range check, so the tests can tell how many indexes were tried rather than
  // how many had lines.
  ++g_data->lineRuns;
  if (i >= g_data->lines.size()) return false;
  for (const std::string& l : g_data->lines[i]) {
    std::u16string w(l.begin(), l.end());
    Console_Printf(u"%s", w.c_str());
  }
  return true;
}

// What `work` prints, caught by running it as a console command.
std::vector<std::string> g_caught;
// The console takes a plain function, which cannot carry captures, so the work and its context
// travel through these two globals.
void (*g_work)(void*) = nullptr;
void* g_workContext = nullptr;
bool DoCommand(const char*, bool, bool) {
  g_work(g_workContext);
  return true;
}
// Keeps the low byte of each character, which is enough for the plain ASCII messages the tests
// look for. A null line is recorded as an empty string.
void Catch(const char16_t* line, void*) {
  std::string s;
  for (; line && *line; ++line) s += char(*line);
  g_caught.push_back(s);
}
// Runs the work inside a console command so that its output goes to Catch, and returns a copy of
// the lines. The callable stays alive on this stack frame until Console_Execute returns. Calls
// must not be nested, since the work and the caught lines are globals.
template <typename F>
std::vector<std::string> Printing(F work) {
  g_caught.clear();
  g_work = [](void* c) { (*static_cast<F*>(c))(); };
  g_workContext = &work;
  ConsoleCommand* c = ConsoleCommand_InitStringArg(new ConsoleCommand, u"ContainerTest.Do", &DoCommand);
  Console_RegisterNewCommand(u"ContainerTest.Do", c);
  uint8_t result = 0;
  Console_Execute(u"ContainerTest.Do", 0, 0, &result, &Catch, kConsoleSourceProgram, nullptr);
  // Unregistered at the end of each call, because the next call registers the same name again.
  Console_UnregisterCommand(c);
  return g_caught;
}
// True when one line contains the part, so a test need not repeat a whole message.
bool Has(const std::vector<std::string>& lines, const std::string& part) {
  for (const std::string& l : lines)
    if (l.find(part) != std::string::npos) return true;
  return false;
}

MenuInput Word(uint32_t flags) {
  MenuInput in;
  in.flags = flags;
  return in;
}

// Base of the tests that need commands or pages. A test sets its contents in data before the
// update that is meant to read them.
struct ContainerFixture : ::testing::Test {
  Data data;
  std::vector<ConsoleCommand*> commands;
  void SetUp() override {
    g_data = &data;
    Add(u"ContainerTest.Cell", &CellCommand);
    Add(u"ContainerTest.Line", &LineCommand);
    Add(u"ContainerTest.Picked", &PickedCommand);
    g_picked = -1;
    MenuPageChunk_Install();
  }
  void TearDown() override {
    // The pages go first, while the commands their scripts name are still registered and g_data
    // still points at the data.
    GUIMenu_UnloadAllPages();
    ChunkDispatcher_Install(ChunkTag("UIMP"), nullptr);
    for (ConsoleCommand* c : commands) Console_UnregisterCommand(c);
    // Needed after the list view tests, which install a fake clock; it does nothing harmful for
    // the others.
    MenuListView_SetClock(nullptr);
    g_data = nullptr;
  }
  void Add(const char16_t* name, ConsoleUIntArgFn fn) {
    ConsoleCommand* c = ConsoleCommand_InitUIntArg(new ConsoleCommand, name, fn);
    Console_RegisterNewCommand(name, c);
    commands.push_back(c);
  }
  // Writes the page to a file in memory and reads it back through the dispatcher, so the page
  // loader runs on real records. The assertion leaves only this function, so callers check for the
  // widget themselves.
  static void Load(const MenuPageSpec& page) {
    std::vector<uint8_t> file = MenuPageWriter_File({page});
    MemReadStream s(file.data(), uint32_t(file.size()));
    ASSERT_TRUE(ChunkReader_ReadFileHeader(&s));
    Chunk_Dispatch(&s, -1);
  }
  // A page with one grid of rows x columns cells of 100 x 50 cloned from a
  // template whose label runs "ContainerTest.Cell".
  static MenuWidgetSpec GridSpec(uint32_t rows, uint32_t columns, int32_t maxCells) {
    MenuDrawnSpec label;
    label.typeId = 1002;
    label.element.name = "label";
    // Left and top stay 0, so these two values are the width and height: 100 x 50.
    label.element.bounds[2] = 100, label.element.bounds[3] = 50;
    // Each cell runs this with its own index as the argument, so cell i shows while answers[i] is
    // true.
    label.element.updateScript = "ContainerTest.Cell";
    MenuWidgetSpec cell;
    cell.typeId = 2006;
    cell.version = 2;
    cell.element.name = "cell";
    cell.element.bounds[2] = 100, cell.element.bounds[3] = 50;
    cell.selectable = 1;  // a group never takes the focus, whatever its record says
    cell.container.isTemplate = 1;
    cell.drawnChildren = {label};
    MenuWidgetSpec grid;
    grid.typeId = 2014;
    grid.version = 1;
    grid.element.name = "grid";
    grid.container.rows = rows, grid.container.columns = columns, grid.container.maxCells = maxCells;
    grid.children = {cell};
    return grid;
  }
  // Stores the answers before loading, so the first update already finds them. Returns null when
  // no widget named "grid" was registered or it has another type; the type is checked before the
  // cast. The grid belongs to its page and is gone after GUIMenu_UnloadAllPages.
  MenuGrid* LoadGrid(const MenuWidgetSpec& grid, std::vector<bool> answers) {
    data.answers = std::move(answers);
    MenuPageSpec page;
    page.name = "grid_page";
    page.widgets = {grid};
    Load(page);
    MenuWidget* w = GUIMenu_FindRegisteredWidget(NameHash_Compute("grid"));
    if (!w || w->typeId != 2014) return nullptr;
    MenuGrid* g = static_cast<MenuGrid*>(w);
    // The page is laid out at its design size.
    MenuPage* p = GUIMenu_FindPage(NameHash_Compute("grid_page"));
    const float r[4] = {0, 0, 1280, 720};
    // Gives the elements the screen rectangles that the pointer tests aim at.
    if (p) p->Layout(r);
    return g;
  }
};

// ---- groups and grids ------------------------------------------------------------

TEST_F(ContainerFixture, GridsBuildTheirCellTargetFromTheTemplateCappedAndNamed) {
  // A maxCells of 0 sets no limit of its own: 2 x 3 gives 6 cells, while a limit of 4 gives 4. The
  // huge row count asks for almost 13 billion cells and is cut to 1024 with a message. No columns
  // means no cells and no message.
  const struct {
    uint32_t rows, columns;
    int32_t maxCells;
    uint32_t cells;
    bool capped;
  } cases[] = {{2, 3, 4, 4, false}, {2, 3, 0, 6, false}, {0xFFFFFFFFu, 3, 0, 1024, true}, {5, 0, 0, 0, false}};
  for (const auto& c : cases) {
    MenuGrid* g = LoadGrid(GridSpec(c.rows, c.columns, c.maxCells), std::vector<bool>(8, true));
    ASSERT_NE(g, nullptr);
    // The update is what builds the cells, so the message about too many is caught here and not
    // while loading.
    const std::vector<std::string> said = Printing([&] { g->Update(0.01f); });
    ASSERT_EQ(g->cellCount, c.cells) << c.rows << "x" << c.columns;
    EXPECT_EQ(Has(said, "cells are more than 1024"), c.capped);
    // The template stays a faded-out child; the grid spans the template
    // times the columns and rows.
    ASSERT_NE(g->cellTemplate, nullptr);
    EXPECT_TRUE(g->cellTemplate->flags & kMenuElementNotDrawn);
    EXPECT_FLOAT_EQ(g->bounds[2] - g->bounds[0], float(c.columns) * 100);
    // Only the first 8 cells are looked at, as many as there are answers.
    for (uint32_t i = 0; i < g->cellCount && i < 8; ++i) {
      MenuGroup* cell = g->cells[i];
      // Names count from 1 while indexes count from 0: cell 0 is "Group 1".
      EXPECT_EQ(cell->nameHash, NameHash_Compute(("Group " + std::to_string(i + 1)).c_str()));
      EXPECT_TRUE(cell->isCell);
      EXPECT_FALSE(cell->selectable);
      EXPECT_NE(cell->elementId, 0u);
      ASSERT_EQ(cell->childCount, 1u);
      ASSERT_NE(cell->children[0]->scripts, nullptr);
      // The clone's script takes the cell's index as its argument, which is how one template label
      // asks about a different answer in each cell.
      EXPECT_EQ(cell->children[0]->scripts->updateDefault, i);
      EXPECT_EQ(g->children[1 + i], cell) << "cells follow the template";
      // Clones must not share an id with the neighbour before them, although they come from one
      // template.
      if (i >= 1) {
        EXPECT_NE(cell->elementId, g->cells[i - 1]->elementId);
      }
    }
    EXPECT_FALSE(g->cellTemplate->selectable);
    // The next case loads a page and a grid of the same names, and the lookup by name must find
    // that one.
    GUIMenu_UnloadAllPages();
  }
}

// Four cells in three columns put cell 3 alone in row 1. With cell 1 hidden the shown cells are 0,
// 2 and 3, so cell 3 takes the third place, which is column 2 of row 0.
TEST_F(ContainerFixture, CellsWhoseScriptsStopAnsweringFadeOutAndTheOthersCloseTheGap) {
  MenuGrid* g = LoadGrid(GridSpec(2, 3, 4), {true, true, true, true});
  ASSERT_NE(g, nullptr);
  g->Update(0.01f);
  g->Update(0.01f);
  int32_t c = -1, r = -1;
  ASSERT_TRUE(MenuGrid_CellPosition(g, 3, &c, &r));
  EXPECT_EQ(c, 0);
  EXPECT_EQ(r, 1);  // the second row holds one cell
  data.answers[1] = false;
  g->Update(0.01f);
  g->Update(0.01f);
  EXPECT_TRUE(g->cells[1]->flags & kMenuElementNotDrawn);
  // A hidden cell has no place in the grid, so the call fails and its outputs are not to be used.
  EXPECT_FALSE(MenuGrid_CellPosition(g, 1, &c, &r));
  ASSERT_TRUE(MenuGrid_CellPosition(g, 3, &c, &r));
  EXPECT_EQ(c, 2);
  EXPECT_EQ(r, 0);
  // Cell 2 took cell 1's place (the offsets stay 0 without scrolling).
  EXPECT_FLOAT_EQ(g->cells[2]->bounds[0], 100);
  // Cell 3 now stands in column 2, at 2 * 100.
  EXPECT_FLOAT_EQ(g->cells[3]->bounds[0], 200);
  // Answering again shows it once more.
  data.answers[1] = true;
  g->Update(0.01f);
  g->Update(0.01f);
  EXPECT_FALSE(g->cells[1]->flags & kMenuElementNotDrawn);
}

// Row 0 holds cells 0 to 2 and row 1 only cell 3. Going down from cell 1 finds no cell in column 1
// of row 1 and goes on round to cell 1 itself, which still counts as handled.
TEST_F(ContainerFixture, MovesWrapInsideTheGridUnlessALinkLeadsOut) {
  const struct {
    uint32_t rightLink;
    int32_t from;
    uint32_t flags;
    bool handled;
    int32_t to;
  } cases[] = {
      {0, 2, kMenuInputRight, true, 0},       // last column wraps to the first
      {0x777, 2, kMenuInputRight, false, 2},  // a right link takes the focus out
      {0, 3, kMenuInputRight, true, 3},       // a row of one cell wraps onto itself
      {0, 0, kMenuInputUp, true, 3},          // up from the first row wraps to the last
      {0, 0, kMenuInputDown, true, 3},        // down into the row of one cell
      {0, 1, kMenuInputDown, true, 1},        // no cell below: round to the same cell
      {0, 1, kMenuInputAccept, false, 1},     // no direction
  };
  for (const auto& c : cases) {
    MenuWidgetSpec spec = GridSpec(2, 3, 4);
    // A link that is not 0 makes the grid refuse the move at that edge and keep its selection, so
    // that the caller can follow the link.
    spec.links[kLinkRight] = c.rightLink;
    MenuGrid* g = LoadGrid(spec, std::vector<bool>(4, true));
    ASSERT_NE(g, nullptr);
    g->Update(0.01f);
    MenuGrid_SelectCell(g, c.from);
    EXPECT_EQ(MenuGrid_MoveSelection(g, c.flags), c.handled) << c.from << " " << c.flags;
    EXPECT_EQ(g->selectedCell, c.to) << c.from << " " << c.flags;
    GUIMenu_UnloadAllPages();
  }
}

// Cell 5 of a grid with 3 columns is column 2 of row 1. Losing the focus saves that place and
// clears the selection. Entering with down keeps column 2 but takes row 0, which is cell 2.
TEST_F(ContainerFixture, EnteringWithDownLandsOnTheFirstRowOfTheSavedColumn) {
  MenuWidgetSpec spec = GridSpec(2, 3, 0);
  spec.container.rememberSelection = 1;
  MenuGrid* g = LoadGrid(spec, std::vector<bool>(6, true));
  ASSERT_NE(g, nullptr);
  g->Update(0.01f);
  MenuGrid_SelectCell(g, 5);
  MenuMessage blur;
  blur.kind = kMenuMessageBlur;
  g->OnBlur(blur);
  EXPECT_EQ(g->savedColumn, 2);
  EXPECT_EQ(g->savedRow, 1);
  EXPECT_EQ(g->selectedCell, -1);
  MenuMessage focus;
  focus.kind = kMenuMessageFocus;
  focus.value = kMenuInputDown;
  g->OnFocus(focus);
  EXPECT_EQ(g->selectedCell, 2);
  EXPECT_EQ(g->selectedRow, 0);
  // Entering with up lands on the last row, without a direction the saved
  // cell is not restored and the first visible cell is taken.
  g->OnBlur(blur);
  focus.value = kMenuInputUp;
  g->OnFocus(focus);
  // The saved column 2 in the last row: 1 * 3 + 2 = 5.
  EXPECT_EQ(g->selectedCell, 5);
  g->OnBlur(blur);
  // With no saved place and no direction, the grid falls back to its first visible cell.
  g->savedColumn = g->savedRow = -1;
  focus.value = 0;
  g->OnFocus(focus);
  EXPECT_EQ(g->selectedCell, 0);
}

// Four rows of 50 make 200 units of content in a window of 100, so the full scroll is 100. Each
// update covers a twentieth of the distance left to the target.
TEST_F(ContainerFixture, TheVerticalBarAtItsEndScrollsTheContentUpByFivePercentAStep) {
  MenuDrawnSpec bar;
  bar.typeId = 1003;
  bar.version = 1;
  bar.element.name = "bar";
  bar.element.bounds[0] = 280, bar.element.bounds[2] = 300, bar.element.bounds[3] = 100;
  bar.samples = {0, 0, 0, 100};
  MenuWidgetSpec spec = GridSpec(4, 1, 0);
  spec.drawnChildren = {bar};
  // The grid finds its bar by the hash of the child's name, so this must match the name given
  // above.
  spec.container.verticalBar = NameHash_Compute("bar");
  MenuGrid* g = LoadGrid(spec, std::vector<bool>(4, true));
  ASSERT_NE(g, nullptr);
  ASSERT_NE(g->verticalBar, nullptr);
  // The page shows two of the four rows: 100 units of 200.
  g->bounds[3] = g->bounds[1] + 100;
  // Pressed half-way down the bar, then dragged past its end.
  MenuInput drag = Word(kMenuInputPointerPressed);
  drag.pointerEvent = 1;
  drag.pointerX = g->verticalBar->rect[0] + 10;
  // 50 along a path of 100 is a position of 0.5.
  drag.pointerY = g->verticalBar->rect[1] + 50;
  g->HandleInput(drag);
  // The grid remembers the dragged bar, so later moves still reach it when the pointer has left
  // it.
  EXPECT_EQ(g->draggedBar, g->verticalBar);
  EXPECT_NEAR(g->verticalBar->position, 0.5f, 1e-4);
  drag.flags = kMenuInputPointerHeld;
  drag.pointerY += 90;
  g->HandleInput(drag);
  // The pointer is now 140 along a path of 100, and the position stops at 1.
  EXPECT_FLOAT_EQ(g->verticalBar->position, 1);
  g->Update(0.01f);
  // Position 1 times the 100 units that do not fit, negative because the content moves up.
  EXPECT_FLOAT_EQ(g->targetY, -100);
  EXPECT_NEAR(g->offsetY, -5, 1e-4);
  g->Update(0.01f);
  // The second step takes 5% of the remaining 95, which is 4.75, on top of the first 5.
  EXPECT_NEAR(g->offsetY, -9.75f, 1e-4);
  EXPECT_NEAR(g->cells[0]->bounds[1], -9.75f, 1e-4);
  // Cell 2 starts at 2 * 50 = 100 and is moved by the same offset as cell 0.
  EXPECT_NEAR(g->cells[2]->bounds[1], 100 - 9.75f, 1e-4);
  // The distance shrinks by a factor of 0.95 a step and so never jumps to the target; 400 steps
  // bring it well within the tolerance.
  for (int i = 0; i < 400; ++i) g->Update(0.01f);
  EXPECT_NEAR(g->offsetY, -100, 0.01f);
  // Letting go ends the drag.
  drag.flags = 0;
  g->HandleInput(drag);
  EXPECT_EQ(g->draggedBar, nullptr);
}

// Cell 3 covers 150 to 200 in a window that ends at 100. With no bar to hold the position, the
// scroll fraction is read from scrollY.
TEST_F(ContainerFixture, SelectingABelowCellScrollsItIntoViewWithoutABar) {
  MenuGrid* g = LoadGrid(GridSpec(4, 1, 0), std::vector<bool>(4, true));
  ASSERT_NE(g, nullptr);
  g->bounds[3] = g->bounds[1] + 100;
  g->Update(0.01f);
  MenuGrid_SelectCell(g, 3);
  g->Update(0.01f);
  // The cell sticks out 100 below: the fraction moves by 100 / (200 - 100).
  EXPECT_FLOAT_EQ(g->scrollY, 1);
  EXPECT_FLOAT_EQ(g->targetY, -100);
  // A content no larger than the grid never scrolls (no division by 0).
  g->bounds[3] = g->bounds[1] + 200;
  g->scrollY = 0;
  MenuGrid_SelectCell(g, 3);
  g->Update(0.01f);
  EXPECT_FLOAT_EQ(g->scrollY, 0);
}

// In three columns, cell 4 is the middle one of row 1. A hover selects it and sets it to focusing,
// one update turns that into focused, and a second hover on the same cell starts the focusing
// over.
TEST_F(ContainerFixture, HoverSelectsACellAndRestartsItsFocusing) {
  MenuGrid* g = LoadGrid(GridSpec(2, 3, 0), std::vector<bool>(6, true));
  ASSERT_NE(g, nullptr);
  g->Update(0.01f);
  MenuInput hover = Word(0);
  hover.pointerEvent = 1;
  hover.pointerX = g->cells[4]->rect[0] + 5;
  hover.pointerY = g->cells[4]->rect[1] + 5;
  g->HandleInput(hover);
  EXPECT_EQ(g->selectedCell, 4);
  EXPECT_EQ(g->cells[4]->state, kWidgetFocusing);
  g->Update(0.01f);
  EXPECT_EQ(g->cells[4]->state, kWidgetFocused);
  g->HandleInput(hover);
  EXPECT_EQ(g->cells[4]->state, kWidgetFocusing);
  // A group is never its own hit.
  EXPECT_EQ(MenuGroup_HitTest(g->cells[4], hover.pointerX, hover.pointerY), nullptr);
}

// ---- the animated image --------------------------------------------------------------

struct FlipBook {
  MenuAnimImage book;
  // Builds a book of four frames with one sequence in slot 0 that lists frames 0 to count - 1, so
  // a position in the sequence equals its frame number. The count must not exceed 4, the number of
  // frames added.
  FlipBook(uint16_t count, float rate) {
    MenuImage* sheet = new MenuImage;
    sheet->textureSlot = 5;
    // The book takes over the sheet here, so nothing else in this struct deletes it.
    MenuAnimImage_AddChild(&book, sheet);
    const float r[4] = {0, 0, 10, 10};
    for (uint32_t i = 0; i < 4; ++i) MenuAnimImage_AddFrame(&book, 5, 0, 0, 1, 1, r);
    const int32_t s = MenuAnimImage_AddSequence(&book, count, rate);
    for (uint16_t i = 0; i < count; ++i) book.sequences[s].frames[book.sequences[s].count++] = i;
    // Differs from the default sender 71 below, because a book ignores commands that carry its own
    // id.
    book.elementId = 70;
  }
  // Sends a command as another flip book would, unless the caller names a different sender. A
  // param of 1 plays forwards, 2 plays backwards and 3 stops.
  void Command(uint16_t param, uint32_t value, uint32_t senderType = 2007, uint32_t sender = 71) {
    MenuMessage m;
    m.kind = kMenuMessageValue;
    m.param = param;
    m.senderType = senderType;
    m.sender = sender;
    m.value = value;
    book.OnValue(m);
  }
  // Packs the slot into the low byte, the mode into the next one and the loop count into the upper
  // 16 bits. Play(0, 2, -1) gives 0xFFFF0200, where the -1 means endless.
  static uint32_t Play(uint32_t slot, uint32_t mode, int16_t loops) {
    return slot | (mode << 8) | (uint32_t(uint16_t(loops)) << 16);
  }
};

// Steps are a little longer than a frame's 0.1 s, so rounding cannot lose a frame. Looping twice
// goes 1, 2, 3, 0, 1, 2, 3, and the eighth step stops at 3. One ping-pong cycle goes 1, 2, 3, 2,
// 1, 0 and stops there.
TEST(MenuAnimImagePlay, ModesStepTheFramesOnTheirClock) {
  // A sequence of 4 frames at 10 frames a second; steps of 0.11 s take one
  // frame each, a long gap several.
  const struct {
    const char* what;
    uint16_t param;
    uint32_t mode;
    int16_t loops;
    std::vector<float> steps;
    uint32_t position;
    int16_t modeAfter;
  } cases[] = {
      {"once to the end", 1, 1, 0, {0.11f, 0.11f, 0.11f, 0.11f, 0.11f}, 3, kAnimStopped},
      {"once, part way", 1, 1, 0, {0.11f, 0.11f}, 2, kAnimOnce},
      {"a long gap", 1, 1, 0, {0.25f}, 2, kAnimOnce},
      {"backwards once", 2, 1, 0, {0.11f, 0.11f, 0.11f, 0.11f}, 0, kAnimStopped},
      {"loop twice", 1, 2, 2, std::vector<float>(8, 0.11f), 3, kAnimStopped},
      {"loop twice, one wrap", 1, 2, 2, std::vector<float>(5, 0.11f), 1, kAnimLoop},
      {"loop endless", 1, 2, -1, std::vector<float>(9, 0.11f), 1, kAnimLoop},
      {"ping-pong one cycle", 1, 3, 1, std::vector<float>(6, 0.11f), 0, kAnimStopped},
      {"ping-pong turning", 1, 3, 1, std::vector<float>(4, 0.11f), 2, kAnimBounce},
  };
  for (const auto& c : cases) {
    FlipBook f(4, 10);
    f.Command(c.param, FlipBook::Play(0, c.mode, c.loops));
    for (float dt : c.steps) f.book.Update(dt);
    EXPECT_EQ(f.book.position, c.position) << c.what;
    EXPECT_EQ(f.book.mode, c.modeAfter) << c.what;
  }
}

// Only the first case plays. The others fail because the sender is not a flip book, because it is
// the book itself, because slot 1 holds no sequence, and because slot 4 lies past the four slots.
TEST(MenuAnimImagePlay, CommandsComeOnlyFromAnotherFlipBookAndOnlyForATakenSlot) {
  const struct {
    uint32_t senderType, sender, slot;
    bool plays;
  } cases[] = {{2007, 71, 0, true}, {2001, 71, 0, false}, {2007, 70, 0, false}, {2007, 71, 1, false},
               {2007, 71, 4, false}};
  for (const auto& c : cases) {
    FlipBook f(4, 10);
    f.Command(1, FlipBook::Play(c.slot, 2, -1), c.senderType, c.sender);
    // Slot 0 is the only one filled, so a sequence of 0 means the command was taken.
    EXPECT_EQ(f.book.sequence == 0, c.plays) << c.senderType << " " << c.sender << " " << c.slot;
  }
  FlipBook f(4, 10);
  f.Command(1, FlipBook::Play(0, 2, -1));
  f.Command(3, 0);
  EXPECT_EQ(f.book.mode, kAnimStopped);
  // Stopping also clears the endless count of -1, so no loops are left over.
  EXPECT_EQ(f.book.loopsLeft, 0);
}

// A rate of 0, a negative one, NaN and infinity all leave the book on frame 0, even after a very
// long step.
TEST(MenuAnimImagePlay, RatesThatAreNotPositiveNumbersFreezeAndHugeOnesStopAfterAPass) {
  const float rates[] = {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()};
  for (float rate : rates) {
    FlipBook f(4, rate);
    f.Command(1, FlipBook::Play(0, 2, -1));
    f.book.Update(1000.0f);
    EXPECT_EQ(f.book.position, 0u) << rate;
  }
  // 1e30 frames a second over a second: one pass and one step, not 1e30.
  FlipBook f(4, 1e30f);
  f.Command(1, FlipBook::Play(0, 2, -1));
  f.book.Update(1.0f);
  // One pass of 4 frames and one more step, from 0: 1, 2, 3, 0, 1. The bound on the steps keeps a
  // huge rate from looping for ages.
  EXPECT_EQ(f.book.position, 1u);
  // A speed of 0 freezes as well.
  FlipBook g(4, 10);
  g.book.speed = 0;
  g.Command(1, FlipBook::Play(0, 2, -1));
  g.book.Update(1.0f);
  EXPECT_EQ(g.book.position, 0u);
}

// Feeds the loader a hand-written record of three frames and five sequences. Frame 1 names a
// texture that no child image has, so it is dropped and frame 2 takes its index.
TEST(MenuAnimImageRecord, FramesWithoutAnImageDropAndAFifthSequenceIsIgnored) {
  MenuAnimImage book;
  book.elementId = 90;
  MenuImage* sheet = new MenuImage;
  MenuImage_SetTextureByName(sheet, "GUI\\flip_test_sheet.dds");
  // The frames are matched to the sheet by its texture, so the sheet needs a valid slot before the
  // record is read.
  ASSERT_GE(sheet->textureSlot, 0);
  MenuAnimImage_AddChild(&book, sheet);
  MenuText* notImage = new MenuText;
  // A child that is not an image is refused and stays with the caller, which must delete it.
  EXPECT_FALSE(MenuAnimImage_AddChild(&book, notImage));
  delete notImage;
  MenuContainerSpec c;
  c.frames.resize(3);
  c.frames[0].texture = "GUI\\flip_test_sheet.dds";
  c.frames[1].texture = "GUI\\flip_test_absent.dds";
  c.frames[2].texture = "GUI\\flip_test_sheet.dds";
  c.frames[2].rect[0] = 7;
  c.sequences.assign(5, {10.0f, 2, {0, 1, 1}});
  // Only the class record (after the widget base and the children).
  ChunkBuilder b;
  b.U32(uint32_t(c.frames.size()));
  for (const MenuFlipFrameSpec& f : c.frames) {
    // Textures are named by the hash of the path without its extension.
    b.U32(NameHash_ComputeNoExtension(f.texture.c_str())).String("");
    for (float x : f.rect) b.F32(x);
    for (float x : f.uv) b.F32(x);
  }
  b.U32(5);
  // Each sequence has room for 2 indexes but carries 3, so the last one must be read past without
  // being stored.
  for (uint32_t i = 0; i < 5; ++i) b.F32(10.0f).U16(2).U16(3).U32(0).U32(1).U32(1);
  std::vector<uint8_t> bytes = b.Take();
  MemReadStream s(bytes.data(), uint32_t(bytes.size()));
  // Sets the stream up as if a chunk of this length had been entered, since the bytes have no
  // chunk header of their own.
  ChunkReader_EnterBody(&s, uint32_t(bytes.size()));
  ASSERT_TRUE(MenuAnimImage_Load(&s, &book, 0));
  EXPECT_EQ(book.frameCount, 2u);
  EXPECT_FLOAT_EQ(book.frames[1].x, 7);  // the third record moved down
  for (uint32_t i = 0; i < 4; ++i) {
    ASSERT_NE(book.sequences[i].frames, nullptr);
    EXPECT_EQ(book.sequences[i].count, 2u);  // kept while the list had room
  }
  // All four slots are taken, so adding another reports -1 instead of growing the list.
  EXPECT_EQ(MenuAnimImage_AddSequence(&book, 1, 1), -1);
}

// ---- the text list box ------------------------------------------------------------------

struct TextListFixture : ContainerFixture {
  MenuTextListBox list;
  // Sets up a list 200 wide with 20 units for each visible line. The rect is copied by hand
  // because no page lays this list out.
  void Make(uint32_t capacity, uint32_t visible) {
    list.elementId = 0x7171;
    const float b[4] = {0, 0, 200, 20.0f * float(visible)};
    list.visibleLines = visible;
    list.SetBounds(b);
    std::memcpy(list.rect, b, sizeof b);
    std::snprintf(list.lineCommand.text, sizeof list.lineCommand.text, "ContainerTest.Line");
    MenuTextListBox_CreateLines(&list, capacity);
  }
  // One printed line for each index, so line numbers and command indexes agree.
  void Lines(uint32_t n) {
    data.lines.clear();
    for (uint32_t i = 0; i < n; ++i) data.lines.push_back({"line" + std::to_string(i)});
  }
};

// Index 0 alone prints two lines, and the list does not stop at the first index that fails. After
// an update the selection is held to the lines there are: 7 of 5 lines becomes 4, no lines give
// -1, and -1 becomes 0 once lines exist.
TEST_F(TextListFixture, EveryPrintedLineIsALineAndTheSelectionKeepsToThem) {
  Make(8, 5);
  data.lines = {{"first", "second"}};
  list.Update(0.01f);
  EXPECT_EQ(list.lineCount, 2u);
  EXPECT_EQ(data.lineRuns, 8u);  // the command ran for every index
  EXPECT_EQ(list.selection, 0);
  const struct {
    uint32_t lines;
    int32_t before, after;
  } cases[] = {{5, 7, 4}, {0, 7, -1}, {5, 2, 2}, {5, -1, 0}};
  for (const auto& c : cases) {
    Lines(c.lines);
    list.selection = c.before;
    list.Update(0.01f);
    EXPECT_EQ(list.selection, c.after) << c.lines << " " << c.before;
  }
}

TEST_F(TextListFixture, AcceptRunsTheEventCommandsWithTheSelectedLine) {
  Make(8, 5);
  Lines(6);
  list.eventCommands.entries = new EventCommandEntry[1];
  list.eventCommands.count = 1;
  CommandList& run = list.eventCommands.entries[0].commands;
  run.commands = new CommandString[1];
  run.count = 1;
  std::snprintf(run.commands[0].text, sizeof run.commands[0].text, "ContainerTest.Picked");
  list.Update(0.01f);
  list.selection = 3;
  list.HandleInput(Word(kMenuInputAccept));
  // The selected line's index reached the command as its argument.
  EXPECT_EQ(g_picked, 3);
}

TEST_F(TextListFixture, ScrollToSelectionKeepsTheWindowInsideTheLines) {
  const struct {
    uint32_t lines, visible;
    int32_t selection;
    float target;
  } cases[] = {{20, 5, 18, 15}, {20, 5, 3, 0}, {20, 5, 10, 10}, {3, 5, 2, 0}};
  for (const auto& c : cases) {
    MenuTextListBox l;
    l.visibleLines = c.visible;
    l.lineCount = c.lines;
    l.selection = c.selection;
    l.ScrollToSelection();
    EXPECT_FLOAT_EQ(l.scrollTarget, c.target) << c.selection;
    EXPECT_FLOAT_EQ(l.scrollPos, c.target) << c.selection;
  }
}

TEST_F(TextListFixture, HeldDownPastTheWindowScrollsALineARepeatAtSevenLinesASecond) {
  Make(10, 5);
  Lines(10);
  list.Update(0.01f);
  list.selection = 4;
  list.HandleInput(Word(0x10000));
  EXPECT_EQ(list.selection, 5);
  EXPECT_FLOAT_EQ(list.scrollTarget, 1);
  EXPECT_FLOAT_EQ(list.scrollVelocity, 1);
  // 7 lines a second for 1/14 s is half a line.
  list.Update(1.0f / 14);
  EXPECT_NEAR(list.scrollPos, 0.5f, 1e-4);
  list.Update(1.0f / 14);
  // Time beyond what the scroll needs must not carry the position past its target.
  list.Update(1.0f / 14);
  EXPECT_FLOAT_EQ(list.scrollPos, 1);
  EXPECT_FLOAT_EQ(list.scrollVelocity, 0);
  // Held on: nothing until the delay has run out, then one more line.
  list.lastDt = 0.3f;
  // The first 0.3 s does not use up the delay; the second call does and moves a line.
  list.HandleInput(Word(0x10000));
  EXPECT_EQ(list.selection, 5);
  list.HandleInput(Word(0x10000));
  EXPECT_EQ(list.selection, 6);
  // At the last line nothing moves and the target stays inside the lines.
  list.selection = 9;
  list.scrollTarget = 5;
  list.HandleInput(Word(0x2));
  EXPECT_EQ(list.selection, 9);
  EXPECT_LE(list.scrollTarget, 5);
}

TEST_F(TextListFixture, HugeCapacitiesAndNoVisibleLinesAreCutToSafeSizes) {
  // The capacity is cut when the lines are created, and the cut is reported then.
  EXPECT_TRUE(Has(Printing([&] { Make(1000000, 5); }), "lines are more than 256"));
  EXPECT_EQ(list.capacity, kMenuTextListMaxLines);
  Lines(300);
  list.Update(0.01f);
  EXPECT_EQ(list.lineCount, kMenuTextListMaxLines);
  // The capacity also limits how often the command runs, so indexes past 256 are not asked for
  // although there are 300 lines.
  EXPECT_EQ(data.lineRuns, kMenuTextListMaxLines);
  // A record of 0 visible lines shows one: the line height stays finite.
  MenuPageSpec page;
  page.name = "lines_page";
  MenuWidgetSpec w;
  w.typeId = 2005;
  w.version = 10;
  w.element.name = "lines";
  w.element.bounds[2] = 200, w.element.bounds[3] = 100;
  w.container.capacity = 3, w.container.visibleLines = 0;
  w.container.lineCommand = "ContainerTest.Line";
  page.widgets = {w};
  const std::vector<std::string> said = Printing([&] { Load(page); });
  MenuWidget* got = GUIMenu_FindRegisteredWidget(NameHash_Compute("lines"));
  ASSERT_NE(got, nullptr);
  ASSERT_EQ(got->typeId, 2005);
  MenuTextListBox* l = static_cast<MenuTextListBox*>(got);
  EXPECT_EQ(l->visibleLines, 1u);
  // The height of 100 divided by the one line shown; the 0 from the record would have been the
  // divisor.
  EXPECT_FLOAT_EQ(l->lineHeight, 100);
  EXPECT_EQ(l->capacity, 3u);
  EXPECT_TRUE(Has(said, "shows 0 lines"));
}

// ---- the list view -------------------------------------------------------------------------

int32_t g_now = 0;
// Milliseconds that move only when a test changes g_now, so scrolls can be checked at exact times.
int32_t FakeNow() { return g_now; }

struct ListViewFixture : ContainerFixture {
  MenuListView view;
  // Gives the view a template and replaces its layout with one of the asked kind: 0 is a list, 3 a
  // grid. Entries are not built here; the tests fire an event for that.
  void Make(int32_t entries, uint32_t kind, uint32_t rows, uint32_t columns = 2) {
    view.elementId = 0x8181;
    const float b[4] = {0, 0, 300, 300};
    std::memcpy(view.bounds, b, sizeof b);
    std::memcpy(view.rect, b, sizeof b);
    MenuText* templ = new MenuText;
    // Added before the entries are built, so the template is child 0 and entry i becomes child i +
    // 1.
    MenuElement_AddChild(&view, templ);
    view.entryCount = entries;
    // The view owns a layout from the start, so the old one is deleted before the pointer is
    // replaced.
    delete view.layout;
    view.layout = ListViewLayout_Create(&view, kind);
    // The casts are valid only because the kind says which class was created.
    if (kind == 0) static_cast<ListViewListLayout*>(view.layout)->visibleRows = rows;
    if (kind == 3) {
      ListViewGridLayout* g = static_cast<ListViewGridLayout*>(view.layout);
      g->visibleRows = rows, g->visibleColumns = columns, g->columns = columns;
    }
    g_now = 1000;
    MenuListView_SetClock(&FakeNow);
  }
  void Press(uint32_t flags) { view.HandleInput(Word(flags)); }
};

// Event 14 builds nothing, while 17 makes the 4 entries next to the template, 5 children in all.
// Event 23 lies in the range too but must not build them a second time.
TEST_F(ListViewFixture, EntriesAreBuiltOnceFromTheTemplateByEvents15To23) {
  Make(4, 0, 3);
  view.FireEvent(14, true);
  EXPECT_EQ(view.childCount, 1u);
  view.FireEvent(17, true);
  ASSERT_EQ(view.childCount, 5u);
  EXPECT_EQ(view.selection, 0);
  EXPECT_EQ(view.children[1]->flags, 2u);
  view.FireEvent(23, true);
  EXPECT_EQ(view.childCount, 5u);
  // Too many entries are cut down and reported.
  MenuListView big;
  MenuElement_AddChild(&big, new MenuText);
  big.entryCount = 5000;
  EXPECT_TRUE(Has(Printing([&] { big.FireEvent(15, true); }), "entries are more than 1024"));
  // The template is not counted against the limit, hence the extra 1.
  EXPECT_EQ(big.childCount, 1u + kMenuListViewMaxEntries);
}

TEST_F(ListViewFixture, WithoutEntriesOnlyTheTemplateShowsAndInputChangesNothing) {
  // An empty list has no selection, but an empty grid keeps 0. Code that reads the selection
  // therefore cannot take 0 as proof that an entry exists.
  const struct {
    uint32_t kind;
    int32_t selection;
  } cases[] = {{0, -1}, {3, 0}};
  for (const auto& c : cases) {
    MenuListView v;
    MenuElement_AddChild(&v, new MenuText);
    v.entryCount = 0;
    delete v.layout;
    v.layout = ListViewLayout_Create(&v, c.kind);
    v.FireEvent(15, true);
    EXPECT_EQ(v.childCount, 1u);
    v.HandleInput(Word(kMenuInputDown | kMenuInputRight));
    EXPECT_EQ(v.selection, c.selection) << c.kind;
  }
}

TEST_F(ListViewFixture, AGridDoesNotMovePastAPartlyFilledLastRow) {
  // 5 entries in 3 columns: row 1 holds entries 3 and 4.
  const struct {
    int32_t from;
    uint32_t flags;
    int32_t to;
  } cases[] = {{4, kMenuInputRight, 4}, {2, kMenuInputDown, 2}, {4, kMenuInputDown, 4}, {1, kMenuInputDown, 4},
               {3, kMenuInputUp, 0},    {0, kMenuInputLeft, 0}};
  // Right from 4 would be entry 5 and down from 2 would be 5 as well; neither exists, so the
  // selection stays. Down from 1 reaches 1 + 3 = 4, and up from 3 reaches 0.
  for (const auto& c : cases) {
    MenuListView v;
    MenuElement_AddChild(&v, new MenuText);
    v.entryCount = 5;
    delete v.layout;
    v.layout = ListViewLayout_Create(&v, 3);
    static_cast<ListViewGridLayout*>(v.layout)->columns = 3;
    v.selection = c.from;
    v.HandleInput(Word(c.flags));
    EXPECT_EQ(v.selection, c.to) << c.from << " " << c.flags;
  }
}

TEST_F(ListViewFixture, HeldDownMovesAtOnceAfterHalfASecondAndEveryHalfSecondWithScrolls) {
  Make(10, 0, 3);
  view.FireEvent(15, true);
  ListViewListLayout* l = static_cast<ListViewListLayout*>(view.layout);
  std::vector<int32_t> moves;
  // Frames of 0.125 s with down held for 1.25 s: the repeat passes once
  // its timer runs below 0, the frame after each half second.
  for (int frame = 0; frame < 10; ++frame) {
    // 0.125 is exact in binary, so the timer reaches exactly 0 and the frame numbers below do not
    // depend on rounding.
    view.frameTime = 0.125f;
    const int32_t before = view.selection;
    Press(0x10000);
    if (view.selection != before) moves.push_back(frame);
    view.layout->Arrange();
    // The scroll runs on the clock and the key repeat on the frame time, so both are moved by the
    // same 125 ms.
    g_now += 125;
  }
  // The first press moves at once and sets 0.5 s. That is 0 at frame 4 and below 0 at frame 5,
  // which moves. Adding half a second to the -0.125 left over gives 0.375, which runs below 0 at
  // frame 9.
  EXPECT_EQ(moves, (std::vector<int32_t>{0, 5, 9}));
  EXPECT_EQ(view.selection, 3);
  // Selection 3 left the window of rows 0 to 2: a 500 ms scroll to row 1.
  EXPECT_EQ(l->scrollMode, 2u);
  EXPECT_FLOAT_EQ(l->scrollTo, 1);
  // Moves the clock past the end of the 500 ms scroll, so the next arrange finishes it.
  g_now += 500;
  view.layout->Arrange();
  EXPECT_EQ(l->scrollMode, 0u);
  EXPECT_FLOAT_EQ(l->scroll, 1);
  EXPECT_TRUE(view.children[1]->flags & kMenuElementNotDrawn);   // row 0 above the window
  EXPECT_FALSE(view.children[4]->flags & kMenuElementNotDrawn);  // row 3 shown
}

// Entry 8 in a window of three rows needs the top row at 8 - 2 = 6, and the scroll gets there in a
// single arrange.
TEST_F(ListViewFixture, AScrollOfNoDurationEndsAtOnce) {
  Make(10, 0, 3);
  view.FireEvent(15, true);
  ListViewListLayout* l = static_cast<ListViewListLayout*>(view.layout);
  l->scrollDurationMs = 0;
  view.selection = 8;
  // The selection was written directly and not through input, so the layout is marked by hand.
  view.layoutDirty = true;
  view.layout->Arrange();
  EXPECT_EQ(l->scrollMode, 0u);
  EXPECT_FLOAT_EQ(l->scroll, 6);
  // A duration of 0 counts as finished, which avoids dividing by it.
  EXPECT_FLOAT_EQ(ListViewLayout_ScrollProgress(5, 5, 0), 1);
}

// Creating an unknown kind gives null, so the caller must supply a layout itself. The page loader
// does: it reports kind 4 and ends up with kind 1, and it cuts the entry count while loading.
TEST_F(ListViewFixture, AnUnknownLayoutKindAndTooManyEntriesAreReportedAndMadeSafe) {
  EXPECT_EQ(ListViewLayout_Create(&view, 4), nullptr);
  MenuPageSpec page;
  page.name = "view_page";
  MenuWidgetSpec w;
  w.typeId = 2015;
  w.version = 2;
  w.element.name = "view";
  w.entryCount = 5000;
  w.container.layoutKind = 4;
  MenuDrawnSpec entry;
  entry.typeId = 1002;
  entry.element.name = "entry";
  w.drawnChildren = {entry};
  page.widgets = {w};
  const std::vector<std::string> said = Printing([&] { Load(page); });
  MenuWidget* got = GUIMenu_FindRegisteredWidget(NameHash_Compute("view"));
  ASSERT_NE(got, nullptr);
  ASSERT_EQ(got->typeId, 2015);
  MenuListView* v = static_cast<MenuListView*>(got);
  ASSERT_NE(v->layout, nullptr);
  EXPECT_EQ(v->layout->GetKind(), 1u);
  EXPECT_EQ(v->entryCount, int32_t(kMenuListViewMaxEntries));
  EXPECT_TRUE(Has(said, "layout kind 4 is unknown"));
  EXPECT_TRUE(Has(said, "5000 entries are more than 1024"));
}

// ---- the factory ----------------------------------------------------------------------------

TEST_F(ContainerFixture, TheFactoryMakesTheContainerClassesAndClonesAGrid) {
  const float zero[4] = {};
  for (uint32_t type : {2005u, 2006u, 2007u, 2014u, 2015u}) {
    MenuElement* e = GUIMenu_CreateObject(type, zero);
    ASSERT_NE(e, nullptr) << type;
    EXPECT_EQ(e->typeId, type);
    // Deleted through the base class, so each created class relies on a virtual destructor.
    delete e;
  }
  MenuGrid* g = LoadGrid(GridSpec(2, 2, 3), std::vector<bool>(4, true));
  ASSERT_NE(g, nullptr);
  MenuGrid copy;
  MenuGroup* t = new MenuGroup;
  // The copy finds its own template among its children by the source template's id, so the child
  // needs this id before MenuGrid_CopyFrom runs.
  t->elementId = g->cellTemplate->elementId;
  MenuElement_AddChild(&copy, t);
  MenuGrid_CopyFrom(&copy, g);
  EXPECT_EQ(copy.columns, 2u);
  EXPECT_EQ(copy.maxCells, 3);
  EXPECT_EQ(copy.cellTemplate, t);
  MenuGrid_RemoveChild(&copy, t);
  // Removing the child also clears the pointer to it, so the grid is not left pointing at an
  // element it no longer holds.
  EXPECT_EQ(copy.cellTemplate, nullptr);
}

}  // namespace containers_test

namespace containers_test {

// Cuts each seed page at many lengths and loads what is left, then loads the seeds whole. Printing
// is used here to keep the many error messages out of the test's output.
TEST_F(ContainerFixture, ContainerPagesCutAnywhereAreRefusedWithoutReadingPastTheirEnd) {
  for (const std::vector<uint8_t>& body : MenuPageWriter_ContainerFuzzSeeds()) {
    Printing([&] {
      // Lengths up to 64 are each tried and later ones in steps of 7, which keeps the run short.
      // The steps can miss the full length, which the second loop covers.
      for (size_t n = 0; n <= body.size(); n += (n < 64 ? 1 : 7)) {
        ChunkBuilder b;
        b.FileHeader().Begin("UIMP", 0);
        if (n) b.Bytes(body.data(), uint32_t(n));
        // The chunk is closed properly round the cut bytes, so the header tells the true length
        // and the page record itself is what ends early.
        b.End().EndMarker();
        std::vector<uint8_t> file = b.Take();
        MemReadStream s(file.data(), uint32_t(file.size()));
        if (ChunkReader_ReadFileHeader(&s)) Chunk_Dispatch(&s, -1);
        // A cut page may have been partly built, and it must not remain for the next length.
        GUIMenu_UnloadAllPages();
      }
    });
  }
  // The whole seeds load and their containers build and update.
  for (const std::vector<uint8_t>& body : MenuPageWriter_ContainerFuzzSeeds()) {
    Printing([&] {
      ChunkBuilder b;
      b.FileHeader().Begin("UIMP", 0).Bytes(body.data(), uint32_t(body.size())).End().EndMarker();
      std::vector<uint8_t> file = b.Take();
      MemReadStream s(file.data(), uint32_t(file.size()));
      if (ChunkReader_ReadFileHeader(&s)) Chunk_Dispatch(&s, -1);
      // Only the seed that holds this page gets updates. The first builds the grid's cells and the
      // next ones run them.
      if (MenuPage* p = GUIMenu_FindPage(NameHash_Compute("seed_grid")))
        for (int i = 0; i < 3; ++i) p->Update(0.1f);
      GUIMenu_UnloadAllPages();
    });
  }
}

}  // namespace containers_test
