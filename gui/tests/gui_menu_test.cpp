/*
 * Exercises the GUI menu system through its public functions, from page chunks built in memory,
 * through registration, opening, updating and drawing, to the conditions that decide whether a
 * page is visible. GuiFixture installs the chunk readers and a trace hook that turns page events
 * into words, so a test can run frames and compare the resulting text. The loader tests read pages
 * on a second thread while the main thread keeps using menus or console, then check that the
 * results appear once the load has ended. ConditionFixture needs no pages: it registers two
 * console variables and evaluates terms against them. Menu, console and loader state is global, so
 * the tests undo what they set up before the next one runs.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "app/console.h"
#include "app/console_registry.h"
#include "app/files.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/text/name_hash.h"
#include "gui/elements/menu_script.h"
#include "gui/manager/gui_menu.h"
#include "gui/manager/gui_screen.h"
#include "gui/widgets/menu_widget.h"
#include "resources/async_loader.h"
#include "resources/chunk_dispatcher.h"
#include "resources/resource_context.h"
#include "tools/chunk_builder.h"
#include "tools/menu_page_writer.h"
#include "tools/testsupport/test_roots.h"

namespace {

// Installs the page chunks and records the passes; leaves no page behind.
struct GuiFixture : ::testing::Test {
  // Static because the trace hook is a plain function with no fixture pointer; it points at the
  // running test's events between SetUp and TearDown.
  static std::vector<std::string>* log;
  std::vector<std::string> events;
  void SetUp() override {
    MenuPageChunk_Install();
    log = &events;
    GUIMenu_SetTraceHook(&Record);
    // Set for each test, since the drawing test turns the band off and the setting is global.
    GUIMenu_SetMiddleBand(true);
  }
  void TearDown() override {
    // The menu state goes while log still points at events: Record writes through log without a
    // null check, so a page event raised after log is cleared would crash.
    GUIMenu_ResetState();
    ChunkDispatcher_Install(ChunkTag("UIMP"), nullptr);
    ChunkDispatcher_Install(ChunkTag("UIAU"), nullptr);
    GUIMenu_ClearSoundTable();
    log = nullptr;
  }
  // The event value indexes kWords directly, so the two must keep the same order, starting at
  // zero. Pages other than A, B and C are logged as "?"; tests using other names have to compare
  // ids instead.
  static void Record(GuiTraceEvent e, const MenuPage* p) {
    static const char* const kWords[] = {"opened", "updated", "drawn", "closed"};
    char line[64];
    std::snprintf(line, sizeof line, "%s %s", kWords[e], p->id == NameHash_Compute("A")   ? "A"
                                                         : p->id == NameHash_Compute("B") ? "B"
                                                         : p->id == NameHash_Compute("C") ? "C"
                                                                                          : "?");
    log->push_back(line);
  }
  // Reads the whole file on the calling thread. Dispatching stops at the first chunk that returns
  // false, and after 16 chunks at the latest, so a malformed file cannot loop for ever. A failed
  // header check leaves this helper but not the test that called it.
  static void Load(const std::vector<uint8_t>& file) {
    MemReadStream s(file.data(), uint32_t(file.size()));
    ASSERT_TRUE(ChunkReader_ReadFileHeader(&s));
    for (int i = 0; i < 16 && Chunk_Dispatch(&s, -1); ++i) {
    }
  }
  // Puts a raw page body in a well-formed file and chunk, so that a damaged body is the one thing
  // wrong with what the reader sees.
  static std::vector<uint8_t> FileOfBody(const std::vector<uint8_t>& body) {
    ChunkBuilder b;
    b.FileHeader().Begin("UIMP", 0).Bytes(body.data(), uint32_t(body.size())).End().EndMarker();
    return b.Take();
  }
  // Registers a page directly, without a chunk. The page is left with the manager and never
  // deleted by the tests, which keep the pointer to look at or change fields.
  static MenuPage* Page(const char* name, int32_t priority = 500, uint32_t flags = 0x107) {
    MenuPage* p = new MenuPage;
    p->id = NameHash_Compute(name);
    p->priority = priority;
    p->pageFlags = flags;
    EXPECT_TRUE(GUIMenu_RegisterPage(p));
    return p;
  }
  // Joins the events in the order they came and empties the list, so each call reports what
  // happened since the one before.
  std::string Take() {
    std::string all;
    for (const std::string& e : events) all += (all.empty() ? "" : ", ") + e;
    events.clear();
    return all;
  }
  // One frame is 0.1 seconds of update followed by a draw; tests that count time count these.
  static void Frame() {
    GUIMenu_UpdateWithTime(0.1f);
    GUIMenu_Render();
  }
};
std::vector<std::string>* GuiFixture::log = nullptr;

// ---- the page chunk ----------------------------------------------------------

TEST_F(GuiFixture, PagesOfEveryRecordVersionLoadWithTheirCorrections) {
  // The versions and flags written to the chunk, then the values the loaded page must have. In the
  // first row flagsIn equals the default, as that record has no flags to read.
  struct Row {
    uint32_t V, v;
    uint32_t flagsIn, flagsOut;
    float width, height;
    float refW, refH;
    int32_t priority;
  } rows[] = {
      {3, 6, 0x107, 0x107, 640, 528, 640, 480, 500},    // before flags: defaults; 640 x 528 gives 640 x 480
      {7, 14, 0x202, 0x102, 640, 480, 0, 0, 500},       // flag 2 adds 0x100, 0x200 cleared
      {9, 20, 0x202, 0x002, 640, 528, 640, 480, 500},   // flag 2 alone now; 0x200 still cleared
      {14, 19, 0x203, 0x203, 0, 0, 0, 0, 60},           // an old element record places, not sizes
      {15, 27, 0x001, 0x001, 1280, 720, 0, 0, 49},
  };
  for (const Row& r : rows) {
    MenuPageSpec spec;
    spec.name = "A";
    spec.recordVersion = r.V;
    spec.elementVersion = r.v;
    spec.pageFlags = r.flagsIn;
    spec.priority = r.priority;
    // The spec gives width and height in slots 2 and 3, while the loaded rect holds edges; hence
    // the subtraction in the width check below.
    spec.bounds[2] = r.width;
    spec.bounds[3] = r.height;
    // Command and argument are split at the space when the page is read: text keeps
    // "GUIMenu.Nothing" and the "1" is not part of it.
    spec.initCommand = "GUIMenu.Nothing 1";
    Load(MenuPageWriter_File({spec}));
    MenuPage* p = GUIMenu_FindPage(NameHash_Compute("A"));
    ASSERT_NE(p, nullptr) << "V " << r.V;
    EXPECT_EQ(p->pageFlags, r.flagsOut) << "V " << r.V;
    EXPECT_EQ(p->referenceWidth, r.refW) << "V " << r.V;
    EXPECT_EQ(p->referenceHeight, r.refH) << "V " << r.V;
    EXPECT_EQ(p->priority, r.priority) << "V " << r.V;
    EXPECT_EQ(p->rect[2] - p->rect[0], r.width) << "V " << r.V;
    EXPECT_STREQ(p->initCommand.text, "GUIMenu.Nothing") << "V " << r.V;
    // Every row loads a page called A. Without the unload, a row that failed to load could find
    // the page of the row before.
    GUIMenu_UnloadAllPages();
  }
}

TEST_F(GuiFixture, NestedPagesRegisterAndVisibilityConditionsAreRead) {
  MenuPageSpec outer;
  outer.name = "A";
  outer.visibilityVariable = "Some.Var";
  outer.visibilityValue = "3";
  outer.visibilityCommand = "Some.Row 2";
  outer.visibilityCommandValue = "1";
  MenuPageSpec inner;
  inner.name = "B";
  // The usual 0x107 with bit 0x10 added. B must still be registered and found by its id, yet the
  // ordinary open must refuse it.
  inner.pageFlags = 0x117;
  outer.nested.push_back(inner);
  Load(MenuPageWriter_File({outer}));
  MenuPage* a = GUIMenu_FindPage(NameHash_Compute("A"));
  ASSERT_NE(a, nullptr);
  // The variable pair and the command pair each become a term, in that order.
  ASSERT_EQ(a->visibility.termCount, 2u);
  EXPECT_STREQ(a->visibility.terms[0].variable.name, "Some.Var");
  EXPECT_STREQ(a->visibility.terms[0].comparison, "3");
  // The command term: no variable, the command with its parameter.
  EXPECT_EQ(a->visibility.terms[1].variable.name[0], 0);
  EXPECT_STREQ(a->visibility.terms[1].command.text, "Some.Row");
  EXPECT_STREQ(a->visibility.terms[1].command.parameter, "2");
  EXPECT_STREQ(a->visibility.terms[1].comparison, "1");
  ASSERT_NE(GUIMenu_FindPage(NameHash_Compute("B")), nullptr);
  EXPECT_FALSE(GUIMenu_OpenPage(NameHash_Compute("B"), 0, true, false)) << "embedded pages open by message only";
}

TEST_F(GuiFixture, HostilePageRecordsRegisterNothing) {
  MenuPageSpec base;
  base.name = "A";
  // A valid body to cut short. The cuts fall after 4 bytes, after 11 bytes, which is inside the
  // third 32-bit value, and halfway through.
  std::vector<uint8_t> good = MenuPageWriter_Body(base);
  struct Row {
    const char* what;
    std::vector<uint8_t> body;
  };
  std::vector<Row> rows;
  // (A page cut after its reference size is registered already.)
  for (size_t cut : {size_t(4), size_t(11), good.size() / 2})
    rows.push_back({"truncated", std::vector<uint8_t>(good.begin(), good.begin() + long(cut))});
  MenuPageSpec unknown = base;
  // Raw children are pairs of version and type: here version 0 of type 1001, which no reader
  // takes, and below version 16 of type 1, a page.
  unknown.rawChildren = {{0, 1001}};
  rows.push_back({"unknown child", MenuPageWriter_Body(unknown)});
  MenuPageSpec tooNewChild = base;
  tooNewChild.rawChildren = {{16, 1}};
  rows.push_back({"page child of version 16", MenuPageWriter_Body(tooNewChild)});
  MenuPageSpec element28 = base;
  element28.elementVersion = 28;
  rows.push_back({"element record 28", MenuPageWriter_Body(element28)});
  MenuPageSpec many = base;
  // The spec has no children, so the count alone is wrong; the reader has to reject it instead of
  // reserving room for it or reading on.
  many.childCountOverride = 70000;
  rows.push_back({"70,000 children", MenuPageWriter_Body(many)});
  {
    ChunkBuilder b;  // a name whose stored length runs past the chunk
    // 0x80000000 is 2^31, which is negative when held in a signed 32-bit integer, so a bounds
    // check made in signed arithmetic would let it through.
    b.U32(15).U32(1).U32(27).U32(0x80000000u);
    rows.push_back({"text length 2^31", b.Take()});
  }
  {
    // Nesting deeper than 64 pages.
    MenuPageSpec deep = base;
    // Walks down one level per turn. Each nested vector receives a single element, so the pointer
    // to its back stays valid while the levels below are filled. With the outer page, 70 turns
    // give 71 levels.
    MenuPageSpec* at = &deep;
    for (int i = 0; i < 70; ++i) {
      at->nested.push_back(base);
      at->nested.back().name = "N" + std::to_string(i);
      at = &at->nested.back();
    }
    rows.push_back({"nesting 70 deep", MenuPageWriter_Body(deep)});
  }
  for (const Row& r : rows) {
    // The outcome of the dispatch is not checked here, since what counts is that no page A can be
    // found afterwards.
    Load(FileOfBody(r.body));
    EXPECT_EQ(GUIMenu_FindPage(NameHash_Compute("A")), nullptr) << r.what;
    GUIMenu_UnloadAllPages();
  }
}

// Pages read on the loader thread replace registered ones while the main
// thread's console opens and closes a page: the replaced pages leave the
// open list when the main thread builds the new ones in. (The thread
// checker reports the loader's walk of the list against the open
// otherwise.)
TEST_F(GuiFixture, PagesReplacedOnTheLoaderThreadWhileTheMainThreadOpensPages) {
  TestRoots roots;
  ASSERT_TRUE(Files_SetWorkingFolder());
  Console_Init();
  ResourceContext_InitAll();
  std::vector<MenuPageSpec> pages(24);
  for (size_t i = 0; i < pages.size(); ++i) {
    pages[i].name = "loaded " + std::to_string(i);
    // Registers a page under each name first, so that every page in the file replaces one instead
    // of being added.
    Page(pages[i].name.c_str());
  }
  const uint32_t a = Page("A")->id;
  const std::vector<uint8_t> file = MenuPageWriter_File(pages);
  ASSERT_TRUE(roots.WriteGameFile("Envs/Pages.pc", file.data(), file.size()));
  Loader_Init();
  // The file was written with a forward slash and is asked for with a backslash; the loader has to
  // find the same file.
  ASSERT_TRUE(Loader_AddFile("Envs\\Pages.pc", nullptr));
  Loader_Start(kResourceContextDefault, 1);
  // The count bounds the wait: a load that never ends fails the result check below instead of
  // hanging the test.
  for (int i = 0; i < 2000 && Loader_GetState() == kLoaderLoading; ++i) {
    for (int k = 0; k < 20; ++k) {
      GUIMenu_OpenPage(a, 0, k % 2 == 0, false);
      GUIMenu_ClosePage(a, true);
      // Closing normally finishes in a later frame, and no frame runs here. Leaving the list at
      // once makes each of the 20 turns link and unlink the page, which keeps the open list
      // changing while the loader works.
      GUIMenu_LeaveOpenList(a);
    }
    Loader_Update();
  }
  EXPECT_EQ(Loader_Request(0)->result, 1);
  for (const MenuPageSpec& spec : pages) {
    const MenuPage* loaded = GUIMenu_FindPage(NameHash_Compute(spec.name.c_str()));
    ASSERT_NE(loaded, nullptr) << spec.name;
    // One load is counted, although a page of the same name was registered before it.
    EXPECT_EQ(loaded->loadCount, 1u) << spec.name;
  }
  EXPECT_TRUE(GUIMenu_OpenPage(a, 0, true, false));
  EXPECT_TRUE(GUIMenu_IsPageOpen(a));
  Loader_Reset();
  Console_Shutdown();
}

// Pages read on the loader thread while the main thread's frames change the
// virtual screen: the main thread lays each out at its next frame, as it
// lays out a page read on its own thread at once. (The thread checker
// reports the loader reading the screen's size otherwise.)
TEST_F(GuiFixture, APageReadOnTheLoaderThreadIsLaidOutByTheMainThread) {
  TestRoots roots;
  ASSERT_TRUE(Files_SetWorkingFolder());
  Console_Init();
  ResourceContext_InitAll();
  GUIMenu_SetScreenSize(1280, 720);
  std::vector<MenuPageSpec> pages(24);
  for (size_t i = 0; i < pages.size(); ++i) {
    pages[i].name = "loaded " + std::to_string(i);
    // A centred page's place depends on the virtual screen size, which makes a layout done with
    // the wrong size show up in its rect.
    pages[i].pageFlags = 0x107 | kMenuPageCentred;
    pages[i].bounds[2] = 640;
    pages[i].bounds[3] = 360;
  }
  const std::vector<uint8_t> file = MenuPageWriter_File(pages);
  ASSERT_TRUE(roots.WriteGameFile("Envs/Pages.pc", file.data(), file.size()));
  Loader_Init();
  ASSERT_TRUE(Loader_AddFile("Envs\\Pages.pc", nullptr));
  Loader_Start(kResourceContextDefault, 1);
  for (int i = 0; i < 2000 && Loader_GetState() == kLoaderLoading; ++i) {
    // Switches between a width of 1280 and 2560, so the size keeps changing while the loader
    // thread reads pages.
    for (int k = 0; k < 20; ++k) GUIMenu_SetVirtualSizeFromAspect(k % 2 ? 2560.0f : 1280.0f, 720.0f);
    Loader_Update();
  }
  // The last turn above, k = 19, leaves the width at 2560. The size is put back before any frame
  // lays out the loaded pages.
  GUIMenu_SetVirtualSizeFromAspect(1280.0f, 720.0f);
  EXPECT_EQ(Loader_Request(0)->result, 1);
  MenuPage* loaded = GUIMenu_FindPage(NameHash_Compute("loaded 23"));
  ASSERT_NE(loaded, nullptr);
  // The load has ended but no frame has run yet, so the page is registered and still waits for its
  // layout.
  EXPECT_TRUE(loaded->layoutPending);
  Frame();
  EXPECT_FALSE(loaded->layoutPending);
  // The first spec is used again under a new name and read on this thread, as a reference for the
  // page that came through the loader.
  pages.resize(1);
  pages[0].name = "main";
  Load(MenuPageWriter_File(pages));
  const MenuPage* main = GUIMenu_FindPage(NameHash_Compute("main"));
  ASSERT_NE(main, nullptr);
  EXPECT_FALSE(main->layoutPending);
  // Centred on the 1280 x 720 screen.
  EXPECT_FLOAT_EQ(main->rect[0], 320.0f);
  // Half of what the page leaves free: (1280 - 640) / 2 = 320 for the left edge and (720 - 360) /
  // 2 = 180 for the top.
  EXPECT_FLOAT_EQ(main->rect[1], 180.0f);
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(loaded->rect[i], main->rect[i]) << i;
  Loader_Reset();
  // The screen size is global and would otherwise carry over into later tests.
  GUIMenu_ResetScreenMetrics();
  Console_Shutdown();
}

// A page's variables read on the loader thread while the main thread's
// registrations change the console's tables: the main thread looks them up
// at the page's first use. (The thread checker reports the loader reading the
// tables otherwise.)
TEST_F(GuiFixture, APageVariableReadOnTheLoaderThreadIsLookedUpByTheMainThread) {
  TestRoots roots;
  ASSERT_TRUE(Files_SetWorkingFolder());
  Console_Init();
  ResourceContext_InitAll();
  static int32_t gate;
  // Set apart from the declaration, because a static is initialised once and the test leaves it at
  // 0; a repeated run would start with the wrong value.
  gate = 1;
  ASSERT_FALSE(Console_IsRejected(
      Console_RegisterVariable(u"Test.LoadedGate", kConsoleVarInt, ConsoleVarDesc_Int(&gate, 0, 9))));
  std::vector<MenuPageSpec> pages(24);
  for (size_t i = 0; i < pages.size(); ++i) {
    pages[i].name = "gated " + std::to_string(i);
    pages[i].visibilityVariable = "Test.LoadedGate";
    pages[i].visibilityValue = "1";
    // A masked box bound to it too (its load marks a variable secret).
    MenuWidgetSpec box;
    box.typeId = 2004;
    box.version = 6;
    box.element.name = "gated box " + std::to_string(i);
    box.capacity = 8;
    box.masked = 1;
    box.variable = "Test.LoadedGate";
    pages[i].widgets = {box};
  }
  const std::vector<uint8_t> file = MenuPageWriter_File(pages);
  ASSERT_TRUE(roots.WriteGameFile("Envs/Gated.pc", file.data(), file.size()));
  Loader_Init();
  ASSERT_TRUE(Loader_AddFile("Envs\\Gated.pc", nullptr));
  Loader_Start(kResourceContextDefault, 1);
  static int32_t mainSide = 0;
  for (int i = 0; i < 2000 && Loader_GetState() == kLoaderLoading; ++i) {
    for (int k = 0; k < 20; ++k) {
      // Registering and unregistering changes the console's tables in every turn, so a look-up
      // from the loader thread would collide with it.
      Console_RegisterVariable(u"Test.MainSide", kConsoleVarInt, ConsoleVarDesc_Int(&mainSide, 0, 9));
      Console_UnregisterVariable(u"Test.MainSide");
    }
    Loader_Update();
  }
  ASSERT_EQ(Loader_Request(0)->result, 1);
  MenuPage* page = GUIMenu_FindPage(NameHash_Compute("gated 23"));
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->visibility.termCount, 1u);
  EXPECT_EQ(page->visibility.terms[0].variable.variable, nullptr) << "not looked up on the loader thread";
  // The first evaluation finds the variable and stores the pointer, which was null until now. gate
  // is 1 and the wanted value is "1", so the condition holds.
  EXPECT_TRUE(MenuCondition_Evaluate(&page->visibility));
  EXPECT_NE(page->visibility.terms[0].variable.variable, nullptr);
  // The condition has to follow the variable's storage after the look-up, not keep the answer from
  // the first evaluation.
  gate = 0;
  EXPECT_FALSE(MenuCondition_Evaluate(&page->visibility));
  Loader_Reset();
  Console_UnregisterVariable(u"Test.LoadedGate");
  Console_Shutdown();
}

// Pages read on the loader thread, each with a button, replace registered
// pages (one of them focused) while the main thread does what a client
// leaving a match does with the menus: it looks pages and widgets up, opens,
// focuses, closes, releases, updates, draws and resets. The main thread
// builds the pages and their widgets in when the load ends, and the focus
// moves on the main thread only. (The thread checker reports the main
// thread's look-ups of the page table and of the widget registry against
// the loader's writes otherwise.)
TEST_F(GuiFixture, PagesReadOnTheLoaderThreadAreBuiltInByTheMainThread) {
  TestRoots roots;
  ASSERT_TRUE(Files_SetWorkingFolder());
  Console_Init();
  ResourceContext_InitAll();
  // The focus hook is a lambda without captures, so what it touches must be static. The counter is
  // atomic because the hook would run on the loader thread in the very case it counts.
  static std::atomic<int> offMainFocusMoves;
  static std::thread::id mainThread;
  offMainFocusMoves = 0;
  mainThread = std::this_thread::get_id();
  GUIMenu_SetFocusHook([](uint32_t) {
    if (std::this_thread::get_id() != mainThread) ++offMainFocusMoves;
  });
  constexpr uint32_t kButtonBase = 0x51000;
  std::vector<MenuPageSpec> pages(24);
  for (uint32_t i = 0; i < pages.size(); ++i) {
    pages[i].name = "loaded " + std::to_string(i);
    MenuWidgetSpec button;
    button.element.name = "button " + std::to_string(i);
    button.element.id = kButtonBase + i;
    pages[i].widgets = {button};
    // Pages 0 to 11 exist before the load and are replaced; 12 to 23 are new, so finding one of
    // those during the load means it was published too early.
    if (i < 12) Page(pages[i].name.c_str());  // replaced by the load
  }
  const uint32_t replaced = NameHash_Compute("loaded 0");
  const uint32_t added = NameHash_Compute("loaded 23");
  const uint32_t a = Page("A")->id;
  const std::vector<uint8_t> file = MenuPageWriter_File(pages);
  ASSERT_TRUE(roots.WriteGameFile("Envs/Pages.pc", file.data(), file.size()));
  Loader_Init();
  ASSERT_TRUE(Loader_AddFile("Envs\\Pages.pc", nullptr));
  Loader_Start(kResourceContextDefault, 1);
  bool seenEarly = false;
  for (int i = 0; i < 2000 && Loader_GetState() == kLoaderLoading; ++i) {
    // Goes through ids 0 to 19, which mixes registered pages with ones the main thread cannot know
    // yet. Opening or focusing an unknown page has to be harmless here, so the results are not
    // checked.
    for (uint32_t k = 0; k < 20; ++k) {
      const uint32_t id = NameHash_Compute(("loaded " + std::to_string(k)).c_str());
      GUIMenu_OpenPage(id, 0, true, false);
      GUIMenu_SetFocusedPage(id);
      GUIMenu_ClosePage(id, k % 2 == 0);
      // Adds a page to the table and releases it again, so the main thread writes to the table too
      // while the load runs.
      GUIMenu_ReleasePage(Page("temporary")->id);
    }
    GUIMenu_OpenPage(a, 0, true, false);
    Frame();
    GUIMenu_Reset();
    // The look-ups that take no lock, as the front end's and the HUD's do.
    for (uint32_t k = 0; k < 400; ++k) {
      const uint32_t id = NameHash_Compute(("loaded " + std::to_string(k % 24)).c_str());
      GUIMenu_IsPageOpen(id);
      GUIMenu_FindTopOffscreenPage();
      GUIMenu_FindElementById(kButtonBase + k % 24);
      // Page 23 and the buttons come from the file alone. The right side of |= is evaluated each
      // time, so the look-ups go on even after one has succeeded.
      seenEarly |= GUIMenu_FindPage(added) != nullptr || GUIMenu_FindRegisteredWidget(kButtonBase + k % 24) != nullptr;
    }
    // Comes last in the round because the load can end in it. The loop then stops before another
    // look-up, so pages built in here are not taken for ones seen early.
    Loader_Update();
  }
  EXPECT_EQ(Loader_Request(0)->result, 1);
  EXPECT_FALSE(seenEarly) << "nothing the load read is seen before it ends";
  for (uint32_t i = 0; i < pages.size(); ++i) {
    MenuPage* loaded = GUIMenu_FindPage(NameHash_Compute(pages[i].name.c_str()));
    ASSERT_NE(loaded, nullptr) << pages[i].name;
    EXPECT_EQ(loaded->loadCount, 1u) << pages[i].name;
    const MenuPage* owner = nullptr;
    const MenuWidget* button = GUIMenu_FindRegisteredWidget(kButtonBase + i, &owner);
    ASSERT_NE(button, nullptr) << pages[i].name;
    EXPECT_EQ(owner, loaded) << pages[i].name;
    // Owner and root page must both be the registered page: a button built in for a page from the
    // loader may not point at the page that was replaced.
    EXPECT_EQ(MenuElement_GetRootPage(button), loaded) << pages[i].name;
  }
  EXPECT_EQ(offMainFocusMoves.load(), 0);
  // A page the load replaced while it was focused and open left the lists.
  GUIMenu_OpenPage(replaced, 0, true, false);
  // The frame gives the opened page the focus, so the second load replaces a page that is both
  // open and focused.
  Frame();
  EXPECT_EQ(GUIMenu_GetFocusedPageId(), replaced);
  // Empties the queue so that the same file can be requested and read a second time.
  Loader_ClearQueue();
  ASSERT_TRUE(Loader_AddFile("Envs\\Pages.pc", nullptr));
  Loader_Start(kResourceContextDefault, 1);
  // No frames run during this load, so it is the building in, and not a frame, that empties the
  // open list and drops the focus.
  for (int i = 0; i < 2000 && Loader_GetState() == kLoaderLoading; ++i) Loader_Update();
  EXPECT_EQ(GUIMenu_OpenPageCount(), 0u);
  EXPECT_EQ(GUIMenu_GetFocusedPageId(), 0u);
  EXPECT_EQ(offMainFocusMoves.load(), 0);
  Loader_Reset();
  Console_Shutdown();
}

// A load step reading a file of pages on the loader thread; it says when
// it is through.
struct ReadPagesStep final : LoadStep {
  // The step owns its bytes, because it reads them on another thread after the caller's vector may
  // be gone. The flag is borrowed and must outlive the step's Load.
  std::vector<uint8_t> file;
  std::atomic<bool>* done;
  ReadPagesStep(std::vector<uint8_t> f, std::atomic<bool>* d) : file(std::move(f)), done(d) {}
  void Load() override {
    MemReadStream s(file.data(), uint32_t(file.size()));
    if (ChunkReader_ReadFileHeader(&s))
      for (int i = 0; i < 64 && Chunk_Dispatch(&s, -1); ++i) {
      }
    // Set even when the header is bad, so the waiting test is not held up until its time limit.
    // The atomic store also makes everything read before it visible to the thread that sees true.
    done->store(true);
  }
};

// What the loader thread read waits aside until the load ends: a page read
// twice keeps its later copy, the pages the table cannot take are destroyed
// with a message (their widgets leave the registry with them), and
// unloading every page destroys what waits.
TEST_F(GuiFixture, PagesLeftAsideAreBuiltInWhenTheLoadEnds) {
  Console_Init();
  ResourceContext_InitAll();
  Loader_Init();
  auto page = [](const char* name, uint32_t button, int32_t priority = 500) {
    MenuPageSpec spec;
    spec.name = name;
    spec.priority = priority;
    MenuWidgetSpec w;
    w.element.name = std::string(name) + " button";
    w.element.id = button;
    spec.widgets = {w};
    return spec;
  };
  // Reads the pages on the loader thread; `between` runs once they wait.
  auto read = [](const std::vector<MenuPageSpec>& specs, uint32_t waiting, void (*between)()) {
    // Lives on this stack frame while the loader thread holds its address, which is why the wait
    // below comes before anything else.
    std::atomic<bool> done{false};
    Loader_ClearQueue();
    ASSERT_TRUE(Loader_AddCustom(new ReadPagesStep(MenuPageWriter_File(specs), &done)));
    Loader_Start(kResourceContextDefault, 1);
    // Waits by sleeping, without Loader_Update, so the load cannot end and the pages stay aside
    // for the checks. 30000 turns of at least 1 ms give it some 30 seconds.
    for (int i = 0; i < 30000 && !done.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(done.load());
    EXPECT_EQ(GUIMenu_PagesAside(), waiting);
    // A page waiting aside must not be found yet; the last one in the file is looked up, as it was
    // read last.
    EXPECT_EQ(GUIMenu_FindPage(NameHash_Compute(specs.back().name.c_str())), nullptr);
    if (between) between();
    for (int i = 0; i < 2000 && Loader_GetState() == kLoaderLoading; ++i) Loader_Update();
    EXPECT_EQ(Loader_GetState(), kLoaderWaitingForUser);
  };
  const uint32_t a = NameHash_Compute("A");
  // Three pages are read but two wait, as the second A takes the place of the first. Its priority,
  // 20, is the one that must survive, and button 0x61 must belong to it.
  read({page("A", 0x61, 10), page("B", 0x62), page("A", 0x61, 20)}, 2, nullptr);
  ASSERT_EQ(GUIMenu_PageCount(), 2u);
  ASSERT_NE(GUIMenu_FindPage(a), nullptr);
  EXPECT_EQ(GUIMenu_FindPage(a)->priority, 20);
  const MenuPage* owner = nullptr;
  ASSERT_NE(GUIMenu_FindRegisteredWidget(0x61, &owner), nullptr);
  EXPECT_EQ(owner, GUIMenu_FindPage(a));
  EXPECT_EQ(MenuElement_GetRootPage(GUIMenu_FindRegisteredWidget(0x61)), GUIMenu_FindPage(a));

  // A and B are registered already. The loop adds kGuiMaxPages - 3 more, which makes kGuiMaxPages
  // - 1 and leaves one free slot: C gets it, D and E do not.
  for (uint32_t i = 0; i + 3 < kGuiMaxPages; ++i) Page(("P" + std::to_string(i)).c_str());
  read({page("C", 0x63), page("D", 0x64), page("E", 0x65)}, 3, nullptr);
  EXPECT_EQ(GUIMenu_PageCount(), kGuiMaxPages);
  EXPECT_NE(GUIMenu_FindRegisteredWidget(0x63), nullptr);
  EXPECT_EQ(GUIMenu_FindPage(NameHash_Compute("D")), nullptr);
  EXPECT_EQ(GUIMenu_FindRegisteredWidget(0x64), nullptr);
  EXPECT_EQ(GUIMenu_FindRegisteredWidget(0x65), nullptr);
  bool told = false;
  for (uint32_t i = 0; i < Console_RingLineCount(); ++i) {
    std::string line;
    // Narrows each 16-bit character to a char, which is enough to find a message in plain ASCII.
    for (const char16_t* c = Console_RingLine(i); c && *c; ++c) line += char(*c);
    told |= line.find("cannot be registered: the page table is full") != std::string::npos;
  }
  EXPECT_TRUE(told);

  // The table is still full when F is read, and F waits all the same, since room matters when the
  // load ends. The unload then runs between the two, and finishing the load must not bring F back.
  read({page("F", 0x66)}, 1, [] { GUIMenu_UnloadAllPages(); });
  EXPECT_EQ(GUIMenu_PagesAside(), 0u);
  EXPECT_EQ(GUIMenu_PageCount(), 0u);
  EXPECT_EQ(GUIMenu_FindRegisteredWidget(0x66), nullptr);
  Loader_Reset();
  Console_Shutdown();
}

TEST_F(GuiFixture, SoundTableKeepsSlotsPastItsCount) {
  // Seven sounds are given, and the seventh must not be kept. The second file writes slots 0 and
  // 1, so 3, 4, 5 and 6 remain behind 9 and 8.
  Load(MenuPageWriter_SoundFile({1, 2, 3, 4, 5, 6, 7}));
  Load(MenuPageWriter_SoundFile({9, 8}));
  const uint32_t want[] = {9, 8, 3, 4, 5, 6};
  for (uint32_t i = 0; i < kMenuSoundSlots; ++i) EXPECT_EQ(GUIMenu_SoundSlot(i), want[i]) << i;
}

// ---- the manager -------------------------------------------------------------

TEST_F(GuiFixture, OpenedThenUpdatedThenDrawn) {
  Page("A");
  ASSERT_TRUE(GUIMenu_OpenPage(NameHash_Compute("A"), 0, true, false));
  EXPECT_TRUE(GUIMenu_IsPageOpen(NameHash_Compute("A")));
  // The page takes the focus in this frame but is neither updated nor drawn; both begin with the
  // frame after it.
  Frame();
  EXPECT_EQ(Take(), "opened A") << "the opened message comes at the end of the next pass";
  EXPECT_EQ(GUIMenu_GetFocusedPageId(), NameHash_Compute("A"));
  Frame();
  EXPECT_EQ(Take(), "updated A, drawn A");
  // The close is carried out by the next frame, which reports nothing but the closing and takes
  // the page off the list and out of focus.
  EXPECT_TRUE(GUIMenu_ClosePage(NameHash_Compute("A"), true));
  Frame();
  EXPECT_EQ(Take(), "closed A");
  EXPECT_EQ(GUIMenu_OpenPageCount(), 0u);
  EXPECT_EQ(GUIMenu_GetFocusedPageId(), 0u);
}

TEST_F(GuiFixture, ListIsByPriorityAndBandsDecideDrawing) {
  Page("A", 49);
  Page("B", 60);
  Page("C", 500);
  // Opened from the lowest priority to the highest, so the order C, B, A has to come from sorting
  // and not from the order of opening.
  for (const char* n : {"A", "B", "C"}) GUIMenu_OpenPage(NameHash_Compute(n), 0, true, false);
  EXPECT_EQ(GUIMenu_OpenPageIdAt(0), NameHash_Compute("C"));
  EXPECT_EQ(GUIMenu_OpenPageIdAt(2), NameHash_Compute("A"));
  Frame();
  // Drops the three "opened" events, so that the next frame's text holds updates and draws alone.
  Take();
  Frame();
  EXPECT_EQ(Take(), "updated C, updated B, updated A, drawn B, drawn C") << "drawn from the back; 49 never";
  // With the band off, B at 60 is still updated but no longer drawn; C at 500 is drawn either way.
  GUIMenu_SetMiddleBand(false);
  Frame();
  EXPECT_EQ(Take(), "updated C, updated B, updated A, drawn C");
  // A new page goes before older pages of its priority.
  Page("D", 500);
  // The trace would show D as "?", so its place is checked by id.
  GUIMenu_OpenPage(NameHash_Compute("D"), 0, true, false);
  EXPECT_EQ(GUIMenu_OpenPageIdAt(0), NameHash_Compute("D"));
}

// A back link keeps the item focused on the page left; going back (also
// past a skipped page, whose own link's item then counts) focuses it again.
TEST_F(GuiFixture, GoingBackReturnsToTheItemLeft) {
  // The flags of A and B differ in bit 1 alone: 0x107 has it and stops a walk back, 0x106 lacks it
  // and is passed over.
  MenuPage* a = Page("A", 500, 0x107);
  MenuPage* b = Page("B", 500, 0x106);  // no back-link stop
  MenuPage* c = Page("C", 500, 0x107);
  GUIMenu_OpenPage(a->id, 0, true, false);
  Frame();
  // The pages have no widgets, so the focused item is set by hand. Opening with the last argument
  // true copies it, with the focused page's id, into the new page's back link.
  a->focusedWidgetId = 0x1234;
  GUIMenu_OpenPage(b->id, 0, true, true);
  Frame();
  EXPECT_EQ(b->backLinkPage, a->id);
  EXPECT_EQ(b->backLinkWidget, 0x1234u);
  b->focusedWidgetId = 0x5678;
  GUIMenu_OpenPage(c->id, 0, true, true);
  Frame();
  EXPECT_EQ(c->backLinkWidget, 0x5678u);
  uint32_t focus = 0;
  // C links to B with item 0x5678. B is no stop, so the walk takes B's own link instead: page A
  // with item 0x1234.
  EXPECT_EQ(GUIMenu_ResolveBackTarget(c, &focus), a->id);
  EXPECT_EQ(focus, 0x1234u) << "B is skipped: A's item, from B's link";
  // Resolving may change the links it walks, so C's link is written out again before going back;
  // initialFocusId is cleared so that the value found later must come from GoBack.
  c->backLinkPage = a->id;
  c->backLinkWidget = 0x1234;
  a->initialFocusId = 0;
  GUIMenu_GoBack(c);
  EXPECT_EQ(a->initialFocusId, 0x1234u);
}

TEST_F(GuiFixture, GoingBackSkipsPagesWithoutTheStopFlag) {
  Page("A", 500, 0x107);
  MenuPage* b = Page("B", 500, 0x106);  // no back-link stop
  MenuPage* c = Page("C", 500, 0x107);
  GUIMenu_OpenPage(NameHash_Compute("A"), 0, true, false);
  Frame();
  GUIMenu_OpenPage(NameHash_Compute("B"), 0, true, true);
  Frame();
  GUIMenu_OpenPage(NameHash_Compute("C"), 0, true, true);
  Frame();
  EXPECT_EQ(c->backLinkPage, b->id);
  EXPECT_EQ(GUIMenu_ResolveBackTarget(c), NameHash_Compute("A"));
  EXPECT_EQ(b->backLinkPage, 0u) << "a skipped page loses its back link";
  // Restores the links as they were before the resolve, because GoBack walks them itself and would
  // find B's link empty.
  c->backLinkPage = b->id;
  b->backLinkPage = NameHash_Compute("A");
  // C's flags, 0x107, include bit 4, which selects the reverse closing state.
  GUIMenu_GoBack(c);
  EXPECT_EQ(c->state, uint32_t(kMenuPageClosingReverse)) << "flag 4 closes with the reverse transition";
  EXPECT_EQ(c->backLinkPage, 0u);
}

TEST_F(GuiFixture, TransitionsAreCappedAtFiveSeconds) {
  MenuPage* a = Page("A");
  // Must be set before the open, since the timer takes its start value, limited, from it.
  a->transitionSeconds = 30.0f;
  GUIMenu_OpenPage(a->id, 0, true, false);
  Frame();
  EXPECT_EQ(a->state, uint32_t(kMenuPageOpening));
  EXPECT_FLOAT_EQ(a->timer, kGuiMaxTransitionSeconds);
  // 49 frames of 0.1 s make 4.9 s, just short of the limit of 5. The two that follow pass it, with
  // a frame to spare for the rounding of repeated 0.1f steps.
  for (int i = 0; i < 49; ++i) Frame();
  EXPECT_NE(a->state, uint32_t(kMenuPageOpen));
  for (int i = 0; i < 2; ++i) Frame();
  EXPECT_EQ(a->state, uint32_t(kMenuPageOpen));
}

TEST_F(GuiFixture, ChildPagesOpenWithTheirParentAndRunTheirDeinitOnce) {
  static int deinits = 0;
  // Reset here because a static keeps its value if the test is run again in the same process.
  deinits = 0;
  ConsoleCommand* cmd = ConsoleCommand_InitNoArg(new ConsoleCommand, u"GuiTest.Deinit", [](bool help) {
    if (!help) ++deinits;
    return true;
  });
  Console_RegisterNewCommand(u"GuiTest.Deinit", cmd);
  MenuPage* a = Page("A");
  MenuPage* b = Page("B");
  b->isChildPage = 1;
  std::strcpy(b->deinitCommand.text, "GuiTest.Deinit");
  // The parent refers to its child by id; opening A then has to open B as well, without a call for
  // B.
  a->childPages[a->childPageCount++] = b->id;
  GUIMenu_OpenPage(a->id, 0, true, false);
  EXPECT_TRUE(GUIMenu_IsPageOpen(b->id));
  Frame();
  Frame();
  EXPECT_EQ(GUIMenu_GetFocusedPageId(), a->id) << "a child page does not take the focus";
  // Puts B straight into closing with no time left, so its close ends in the next frame. The
  // frames after that would show a deinit command run more than once.
  b->state = kMenuPageClosing;
  b->timer = 0;
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_EQ(deinits, 1);
  Console_UnregisterCommand(cmd);
}

TEST_F(GuiFixture, ReplacingAnOpenFocusedPageUnlistsItFirst) {
  Page("A");
  GUIMenu_OpenPage(NameHash_Compute("A"), 0, true, false);
  Frame();
  ASSERT_EQ(GUIMenu_GetFocusedPageId(), NameHash_Compute("A"));
  // Drops "opened A", so the final check can demand that the replacement causes no event at all,
  // not even a "closed".
  Take();
  MenuPageSpec spec;
  spec.name = "A";
  Load(MenuPageWriter_File({spec}));
  // The new A takes the old one's place in the table, but does not inherit its place in the open
  // list or its focus.
  EXPECT_EQ(GUIMenu_PageCount(), 1u);
  EXPECT_EQ(GUIMenu_OpenPageCount(), 0u);
  EXPECT_EQ(GUIMenu_GetFocusedPageId(), 0u);
  Frame();
  Frame();
  EXPECT_EQ(Take(), "");
}

TEST_F(GuiFixture, AnEmptyEntryPoolRefusesTheOpen) {
  for (uint32_t i = 0; i < kGuiOpenPagePool; ++i)
    ASSERT_TRUE(GUIMenu_OpenPage(Page(("P" + std::to_string(i)).c_str())->id, 0, true, false));
  // A itself registers, as Page checks; it is the open that fails, because every list entry is in
  // use. The count must stay unchanged.
  EXPECT_FALSE(GUIMenu_OpenPage(Page("A")->id, 0, true, false));
  EXPECT_EQ(GUIMenu_OpenPageCount(), kGuiOpenPagePool);
}

// ---- conditions ----------------------------------------------------------------

struct ConditionFixture : ::testing::Test {
  // The console reads these through their addresses, so a test changes a variable by assigning to
  // the member.
  int32_t value = 3;
  bool flag = true;
  void SetUp() override {
    Console_RegisterVariable(u"GuiTest.Int", kConsoleVarInt, ConsoleVarDesc_Int(&value, INT32_MIN, INT32_MAX));
    Console_RegisterVariable(u"GuiTest.Bool", kConsoleVarBool, ConsoleVarDesc_Bool(&flag));
  }
  void TearDown() override {
    // Both must be unregistered before the fixture is destroyed, or the console would keep
    // addresses of dead members.
    Console_UnregisterVariable(u"GuiTest.Int");
    Console_UnregisterVariable(u"GuiTest.Bool");
  }
  // Fills a term as a page record would. The comparison is copied with its terminator and must fit
  // the term's buffer.
  static void Term(MenuConditionTerm* t, const char* var, const char* cmp, uint32_t op) {
    VarRef_Assign(&t->variable, var);
    std::strcpy(t->comparison, cmp);
    t->op = op;
  }
};

TEST_F(ConditionFixture, VariableTerms) {
  struct Row {
    const char* var;
    const char* cmp;
    uint32_t op;
    bool want;
  } rows[] = {
      {"GuiTest.Int", "3", 1, true},      {"GuiTest.Int", "2", 2, true},   {"GuiTest.Int", "3", 4, false},
      {"GuiTest.Int", "0x3", 6, false},   {"GuiTest.Int", "3", 9, true},   {"GuiTest.Bool", "true", 1, true},
      {"GuiTest.Bool", "yes", 6, true},   {"GuiTest.Missing", "1", 1, true},
  };
  for (const Row& r : rows) {
    // A new term for every row, as a term caches its look-up and result. Note the last row: a
    // variable that is not registered makes the term true.
    MenuConditionTerm t;
    Term(&t, r.var, r.cmp, r.op);
    EXPECT_EQ(MenuConditionTerm_Evaluate(&t), r.want) << r.var << " " << r.cmp << " op " << r.op;
  }
}

TEST_F(ConditionFixture, HashCompareIsNotCachedAndTheCacheFollowsChanges) {
  MenuConditionTerm named;
  // "Options" is not a number, so it is compared by its name hash: false while the variable is 3,
  // true once it holds the hash. The cache stays unset throughout.
  Term(&named, "GuiTest.Int", "Options", 1);
  EXPECT_FALSE(MenuConditionTerm_Evaluate(&named));
  value = int32_t(NameHash_Compute("Options"));
  EXPECT_TRUE(MenuConditionTerm_Evaluate(&named));
  EXPECT_EQ(named.cacheValid, 0);
  value = 3;
  MenuConditionTerm t;
  Term(&t, "GuiTest.Int", "3", 1);
  EXPECT_TRUE(MenuConditionTerm_Evaluate(&t));
  value = 4;
  EXPECT_FALSE(MenuConditionTerm_Evaluate(&t)) << "a changed value is seen";
  // The variable goes and comes back over other storage: the lookup follows
  // the registry's change counter.
  int32_t other = 3;
  Console_UnregisterVariable(u"GuiTest.Int");
  // value is 4 by now and other is 3, so the term can be true only if it reads the new storage and
  // not the old address.
  Console_RegisterVariable(u"GuiTest.Int", kConsoleVarInt, ConsoleVarDesc_Int(&other, INT32_MIN, INT32_MAX));
  EXPECT_TRUE(MenuConditionTerm_Evaluate(&t));
  // other dies with this function, and TearDown runs later, so the variable is put back over the
  // fixture's member first.
  Console_UnregisterVariable(u"GuiTest.Int");
  Console_RegisterVariable(u"GuiTest.Int", kConsoleVarInt, ConsoleVarDesc_Int(&value, INT32_MIN, INT32_MAX));
}

TEST_F(ConditionFixture, ModesAndDisabled) {
  struct Row {
    uint32_t mode;
    std::vector<bool> terms;
    bool disabled;
    bool want;
  } rows[] = {
      {0, {}, false, true},           {1, {}, false, true},          {1, {}, true, false},
      {0, {true, false}, false, false}, {1, {false, true}, false, true}, {1, {false, false}, false, false},
      {2, {true, true, true}, false, true}, {2, {true, true}, false, false}, {7, {false}, false, true},
  };
  // No terms means true unless the condition is disabled. Mode 0 needs all terms, mode 1 needs
  // one; mode 2 passes with three true terms but not with two, and mode 7 passes though its one
  // term is false.
  for (const Row& r : rows) {
    MenuCondition c;
    c.mode = r.mode;
    c.disabled = r.disabled;
    MenuCondition_SetTermCount(&c, uint32_t(r.terms.size()));
    // The variable is 3, so comparing with "3" makes a true term and with "4" a false one. The
    // term count has to be set before the terms are written.
    for (size_t i = 0; i < r.terms.size(); ++i) Term(&c.terms[i], "GuiTest.Int", r.terms[i] ? "3" : "4", 1);
    EXPECT_EQ(MenuCondition_Evaluate(&c), r.want) << "mode " << r.mode << " terms " << r.terms.size();
  }
}

TEST_F(ConditionFixture, CommandTermsReadTheLastPrintedLine) {
  // Static so that the command's lambda, which cannot capture, prints and returns what the current
  // row asks for.
  static const char* answer = "1";
  static bool result = true;
  ConsoleCommand* cmd = ConsoleCommand_InitNoArg(new ConsoleCommand, u"GuiTest.Answer", [](bool help) {
    if (!help) Console_PrintfNarrow("%s", answer);
    return result;
  });
  Console_RegisterNewCommand(u"GuiTest.Answer", cmd);
  struct Row {
    const char* printed;
    bool ok;
    const char* cmp;
    uint32_t op;
    bool want;
  } rows[] = {
      {"1", true, "1", 1, true},   {"0.5", true, "0.25", 2, true}, {"abc", true, "1", 1, true},
      {"1", false, "1", 1, false}, {"7", true, "8", 1, false},
  };
  for (const Row& r : rows) {
    answer = r.printed;
    result = r.ok;
    MenuConditionTerm t;
    // The term has no variable, so it runs the command and compares the line it printed. A command
    // that returns false makes the term false even when the line matches, as in the row that
    // prints "1" against "1".
    std::strcpy(t.command.text, "GuiTest.Answer");
    std::strcpy(t.comparison, r.cmp);
    t.op = r.op;
    EXPECT_EQ(MenuConditionTerm_Evaluate(&t), r.want) << r.printed << " vs " << r.cmp;
  }
  Console_UnregisterCommand(cmd);
}

}  // namespace
