/*
 * Loads pages holding one status text or one custom element and checks what their Update and Draw
 * calls do. The status text reads a console variable and picks the first entry whose comparison
 * holds; the custom element runs console commands. The fixture's members back those variables and
 * record those commands, so a test sets a member, updates the element and looks at the result.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/console.h"
#include "app/console_registry.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/text/name_hash.h"
#include "gui/elements/menu_custom.h"
#include "gui/elements/menu_status_text.h"
#include "gui/manager/gui_factory.h"
#include "gui/manager/gui_menu.h"
#include "resources/chunk_dispatcher.h"
#include "tools/chunk_builder.h"
#include "tools/menu_page_writer.h"

namespace {

std::vector<std::string>* g_calls = nullptr;

struct ElementFixture : ::testing::Test {
  std::vector<std::string> calls;
  ConsoleCommand* run = nullptr;
  int32_t level = 0;
  float ratio = 0;
  void SetUp() override {
    g_calls = &calls;
    run = ConsoleCommand_InitStringArg(new ConsoleCommand, u"GuiTest.Custom", [](const char* v, bool, bool) {
      g_calls->push_back(v ? v : "");
      return true;
    });
    Console_RegisterNewCommand(u"GuiTest.Custom", run);
    // The console is given the addresses of level and ratio, members of this fixture, so tear-down
    // has to unregister both variables before the fixture is destroyed.
    Console_RegisterVariable(u"GuiTest.Level", kConsoleVarInt, ConsoleVarDesc_Int(&level, -100, 100));
    Console_RegisterVariable(u"GuiTest.Ratio", kConsoleVarFloat, ConsoleVarDesc_Float(&ratio, -100, 100));
    MenuPageChunk_Install();
  }
  void TearDown() override {
    Console_UnregisterCommand(run);
    Console_UnregisterVariable(u"GuiTest.Level");
    Console_UnregisterVariable(u"GuiTest.Ratio");
    GUIMenu_UnloadAllPages();
    ChunkDispatcher_Install(ChunkTag("UIMP"), nullptr);
    ChunkDispatcher_Install(ChunkTag("UIAU"), nullptr);
    g_calls = nullptr;
  }
  static MenuPage* LoadPage(const MenuPageSpec& spec) {
    std::vector<uint8_t> file = MenuPageWriter_File({spec});
    MemReadStream s(file.data(), uint32_t(file.size()));
    EXPECT_TRUE(ChunkReader_ReadFileHeader(&s));
    Chunk_Dispatch(&s, -1);
    return GUIMenu_FindPage(NameHash_Compute(spec.name.c_str()));
  }
  static MenuPageSpec PageWith(const MenuDrawnSpec& drawn) {
    MenuPageSpec page;
    page.name = "status_page";
    page.drawn = {drawn};
    return page;
  }
  // An entry lists comparison, threshold, table, key and colour, in that order. The second entry
  // holds for any value, so order matters: placed first, it would hide the other.
  static MenuDrawnSpec Status(uint32_t version, const char* variable) {
    MenuDrawnSpec d;
    d.typeId = 1005;
    d.version = version;
    d.font = "status_font";
    d.textFlags = 0;
    d.variable = variable;
    d.element.name = "status";
    // (op 2, 10, A), (op 0, B): above 10 A, anything else B.
    d.entries = {{2, 10, 77, 0xA, {1, 0, 0, 1}}, {0, 0, 78, 0xB, {0, 1, 0, 1}}};
    return d;
  }
};

TEST_F(ElementFixture, StatusTextSelectsTheFirstEntryThatHolds) {
  MenuPage* page = LoadPage(PageWith(Status(5, "GuiTest.Level")));
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->childCount, 1);
  ASSERT_EQ(page->children[0]->typeId, 1005);
  MenuStatusText* status = static_cast<MenuStatusText*>(page->children[0]);
  EXPECT_EQ(status->face.fontHash, NameHash_Compute("status_font"));
  // Comparison 2 is strictly greater: 11 and 99 select A, while 10 itself falls through to B. red
  // is the first colour component, 1 for A and 0 for B.
  struct Case {
    int32_t value;
    uint32_t table, key;
    float red;
  } cases[] = {{11, 77, 0xA, 1}, {10, 78, 0xB, 0}, {-5, 78, 0xB, 0}, {99, 77, 0xA, 1}};
  for (const Case& c : cases) {
    level = c.value;
    status->Update(0.0f);
    EXPECT_EQ(status->value, c.value);
    EXPECT_EQ(status->selectedTable, c.table) << c.value;
    EXPECT_EQ(status->selectedKey, c.key) << c.value;
    EXPECT_EQ(status->selectedColour[0], c.red) << c.value;
  }
  // No entry holds: nothing selected, the colour stays the last one's.
  status->entries[1].comparison = 1;  // == 0
  // 5 is not above 10 and not equal to 0, so neither entry holds.
  level = 5;
  status->Update(0.0f);
  EXPECT_EQ(status->selectedKey, 0u);
  EXPECT_EQ(status->selectedTable, 0u);
  EXPECT_EQ(status->selectedColour[0], 1.0f);  // the last match was A (red)
}

TEST_F(ElementFixture, StatusTextRecordsOldTablesAndOtherVariables) {
  // Version 0: the entries' table is "menu"; a float variable reads as 0.
  MenuPage* page = LoadPage(PageWith(Status(0, "GuiTest.Ratio")));
  ASSERT_NE(page, nullptr);
  MenuStatusText* status = static_cast<MenuStatusText*>(page->children[0]);
  ASSERT_EQ(status->entryCount, 2u);
  EXPECT_EQ(status->entries[0].tableId, kMenuTextTableMenu);
  EXPECT_EQ(status->entries[1].tableId, kMenuTextTableMenu);
  // 50 would pass the test for above 10 if the float were read, so key B shows that the element
  // used 0 instead.
  ratio = 50;
  status->Update(0.0f);
  EXPECT_EQ(status->value, 0);
  EXPECT_EQ(status->selectedKey, 0xBu);
  GUIMenu_UnloadAllPages();
  // A count the chunk cannot hold drops the page.
  MenuDrawnSpec huge = Status(5, "GuiTest.Level");
  huge.entryCountOverride = 0x10000000;
  EXPECT_EQ(LoadPage(PageWith(huge)), nullptr);
}

TEST_F(ElementFixture, CustomRunsItsCommandsAndCopiesLeaveThemOut) {
  MenuDrawnSpec d;
  d.typeId = 1007;
  d.version = 0;
  d.element.name = "custom";
  // Even with this flag set the draw command below still runs and the state mask is recorded.
  d.element.flags = 0x100;  // its own drawing off
  d.drawCommand = "GuiTest.Custom";
  d.drawParameter = "draw";
  d.updateCommand = "GuiTest.Custom";
  d.updateParameter = "update";
  MenuPage* page = LoadPage(PageWith(d));
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->children[0]->typeId, 1007);
  MenuCustom* custom = static_cast<MenuCustom*>(page->children[0]);
  custom->Draw(0x20, 0, nullptr);
  custom->Update(0.25f);
  EXPECT_EQ(calls, (std::vector<std::string>{"draw", "update"}));
  EXPECT_EQ(custom->lastStateMask, 0x20u);
  EXPECT_EQ(custom->lastDt, 0.25f);
  // The clone takes the flags but neither command, so drawing and updating it must leave the
  // cleared call list empty.
  MenuCustom* copy = static_cast<MenuCustom*>(GUIMenu_CloneTree(page, custom));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->flags, custom->flags);
  calls.clear();
  copy->Draw(0x20, 0, nullptr);
  copy->Update(0.25f);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(copy->drawCommand.text[0], 0);
}

}  // namespace
