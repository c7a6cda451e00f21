/*
 * Checks how GUI objects are made, named, copied and freed, and how the text table loader
 * installed by the GUI sets the language variable. Created objects draw default names from running
 * counters kept outside any one test, so the fixture resets them on both sides of each test. Pages
 * are registered in a shared table and released by the fixture, while other created objects are
 * deleted by the test that made them. The loader test swaps a recording loader into the chunk
 * dispatcher and puts the earlier one back at the end.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/text/name_hash.h"
#include "gui/elements/menu_image.h"
#include "gui/elements/menu_text.h"
#include "gui/manager/gui_factory.h"
#include "gui/manager/gui_menu.h"
#include "gui/widgets/menu_list.h"
#include "resources/chunk_dispatcher.h"
#include "resources/language_companion.h"

namespace {

struct FactoryFixture : ::testing::Test {
  void SetUp() override { GUIMenu_ResetObjectNames(); }
  void TearDown() override {
    GUIMenu_UnloadAllPages();
    GUIMenu_ResetObjectNames();
  }
};

// The rows depend on their order, because widgets, elements and pages each have one counter shared
// by all their types. Button takes widget 0 and CheckBox 1; 2012 and 9999 create nothing and use
// up no number, so ListBox gets 2.
TEST_F(FactoryFixture, CreatesByTypeIdWithDefaultNames) {
  const float bounds[4] = {10, 20, 110, 70};
  struct Case {
    uint32_t typeId;
    const char* name;  // null: not created
  } cases[] = {
      {2001, "Widget_Button_0000"},    {1001, "Element_Image_0000"}, {1002, "Element_Text_0001"},
      {2002, "Widget_CheckBox_0001"},  {1003, "Element_Path_0002"},  {1, "MenuPage_0000"},
      {2012, nullptr},                 {9999, nullptr},
      {1004, "Element_Unknown_0003"},  {1006, "Element_FMV_0004"},   {2010, "Widget_ListBox_0002"},
      {2008, "Widget_ProgressBar_0003"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typeId);
    MenuElement* e = GUIMenu_CreateObject(c.typeId, bounds);
    if (!c.name) {
      EXPECT_EQ(e, nullptr);
      continue;
    }
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->typeId, c.typeId);
    EXPECT_EQ(e->nameHash, NameHash_Compute(c.name));
    EXPECT_EQ(e->bounds[2], 110.0f);
    if (c.typeId == 1001) {
      EXPECT_TRUE(e->flags & 0x400000u);
    }
    // The cast is valid only for 2010. The template made along with the list takes no number
    // either: the next widget is still 0003.
    if (c.typeId == 2010) {
      const MenuListBox* list = static_cast<const MenuListBox*>(e);
      ASSERT_GE(list->templateCount, 1u);
      EXPECT_EQ(list->templates[0]->bounds[3], 70.0f) << "the list hands its bounds to its first template";
    }
    if (c.typeId == 1) {
      EXPECT_EQ(GUIMenu_FindPage(e->nameHash), e);  // registered: the table owns it
    } else {
      // Not in the page table, so nothing else in this test frees it.
      delete e;
    }
  }
  // Names without a class of their own, and the counters after a reset.
  EXPECT_STREQ(GUIMenu_MakeWidgetName(3500), "Widget_Project_0004");
  // Four widgets were created above (0 to 3) and 3500 took 4, which leaves 5 here. The element
  // below also gets 5, but from its own counter, after five created elements.
  EXPECT_STREQ(GUIMenu_MakeWidgetName(2999), "Widget_Unknown_0005");
  EXPECT_STREQ(GUIMenu_MakeElementName(1004), "Element_Unknown_0005");
  GUIMenu_ResetObjectNames();
  EXPECT_STREQ(GUIMenu_MakeWidgetName(2001), "Widget_Button_0000");
  EXPECT_STREQ(GUIMenu_MakePageName(), "MenuPage_0000");
}

// Row and icon carry different angles (0.5 and 1.5), so a copy that mixed up parent and child
// values would show.
TEST_F(FactoryFixture, ClonesUnderOneParentStayApart) {
  MenuPage* page = new MenuPage;
  page->id = NameHash_Compute("list_page");
  ASSERT_TRUE(GUIMenu_RegisterPage(page));
  // The template: an image row holding an image icon.
  MenuImage row;
  row.nameHash = NameHash_Compute("row");
  row.angle = 0.5f;
  row.colour[1] = 0.75f;
  MenuImage* icon = new MenuImage;
  icon->nameHash = NameHash_Compute("icon");
  icon->angle = 1.5f;
  MenuElement_AddChild(&row, icon);

  MenuElement* a = GUIMenu_CloneTree(page, &row);
  MenuElement* b = GUIMenu_CloneTree(page, &row);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->nameHash, NameHash_Compute("row"));
  // The second: the template's name continued with "_" and the count.
  EXPECT_EQ(b->nameHash, NameHash_Compute("row_1"));
  EXPECT_EQ(page->childCount, 2);
  EXPECT_NE(a->elementId, 0u);
  EXPECT_NE(b->elementId, 0u);
  EXPECT_NE(a->elementId, b->elementId);
  // Lookup by id must reach the second clone itself, although both came from one template.
  EXPECT_EQ(GUIMenu_FindElementById(b->elementId), b);
  EXPECT_FLOAT_EQ(static_cast<MenuImage*>(b)->angle, 0.5f);
  EXPECT_FLOAT_EQ(b->colour[1], 0.75f);
  ASSERT_EQ(b->childCount, 1);
  EXPECT_EQ(b->children[0]->typeId, 1001);
  EXPECT_FLOAT_EQ(static_cast<MenuImage*>(b->children[0])->angle, 1.5f);
  EXPECT_EQ(a->children[0]->nameHash, NameHash_Compute("icon"));
  // An entry cloned into a parent without one, and a type without a class.
  MenuElement entry;
  entry.typeId = 2011;
  EXPECT_EQ(GUIMenu_CloneTree(page, &entry), nullptr);
  MenuElement strange;
  strange.typeId = 1500;
  EXPECT_EQ(GUIMenu_CloneTree(page, &strange), nullptr);
  // The two refused clones attached nothing to the page.
  EXPECT_EQ(page->childCount, 2);
}

TEST_F(FactoryFixture, TextArraysAreNamedAndFreedAsArrays) {
  EXPECT_EQ(GUIMenu_CreateTextArray(0), nullptr);
  MenuText* texts = GUIMenu_CreateTextArray(3);
  ASSERT_NE(texts, nullptr);
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(texts[i].typeId, 1002);
    // The elements take consecutive numbers in array order, starting at 0 after the fixture's
    // reset. The fixed "000" prefix fits single-digit indices only.
    EXPECT_EQ(texts[i].nameHash, NameHash_Compute(("Element_Text_000" + std::to_string(i)).c_str()));
  }
  GUIMenu_DestroyTextArray(texts, 3);  // the array form (a leak checker sees the rest)
}

// Ignores the table id: one Load makes every later query answer true.
struct RecordingLoader : InterfaceTextLoader {
  bool loaded = false;
  int loads = 0;
  bool IsTextTableLoaded(uint32_t) override { return loaded; }
  const char* LanguageName() override { return "en"; }
  void Load(const char*, uint32_t) override {
    ++loads;
    loaded = true;
  }
};

TEST_F(FactoryFixture, TextTablesKeepTheLanguageVariable) {
  InterfaceTextLoader* before = ChunkDispatcher_InterfaceTextLoader();
  RecordingLoader tables;
  ChunkDispatcher_SetInterfaceTextLoader(&tables);
  GUIMenu_InstallTextTableLoader();
  GUIMenu_InstallTextTableLoader();  // once more: still one forwarding step
  InterfaceTextLoader* gui = ChunkDispatcher_InterfaceTextLoader();
  ASSERT_NE(gui, &tables);
  const int32_t language = int32_t(Resource_Language());
  // -1 serves as a marker, so that a write to the variable can be seen. Asking for a table that
  // isn't loaded must leave it alone.
  GUIMenu_Variables().lang = -1;
  EXPECT_FALSE(gui->IsTextTableLoaded(7));
  EXPECT_EQ(GUIMenu_Variables().lang, -1);
  gui->Load("Text\\menu_en.ovx", 7);
  EXPECT_EQ(tables.loads, 1);
  EXPECT_EQ(GUIMenu_Variables().lang, language);
  // Marked again, so the next check can't pass on the value left by Load.
  GUIMenu_Variables().lang = -1;
  EXPECT_TRUE(gui->IsTextTableLoaded(7));  // found loaded: no second load
  EXPECT_EQ(GUIMenu_Variables().lang, language);
  EXPECT_EQ(tables.loads, 1);
  // The recording loader lives on this stack frame, so the dispatcher must not keep pointing to it
  // after the test.
  ChunkDispatcher_SetInterfaceTextLoader(before);
  GUIMenu_Variables() = GuiMenuVariables{};
}

}  // namespace
