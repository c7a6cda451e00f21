// The movie element and the model view element read from their records on
// a page: shared movie entries, the play request following the page and the
// element's visibility, and the model view's record, instance, spin,
// viewport and camera.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "animation/model/model_instance.h"
#include "app/console.h"
#include "app/console_registry.h"
#include "app/files.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/text/name_hash.h"
#include "foundation/time/clock.h"
#include "game/cameras/view/camera.h"
#include "gui/elements/menu_fmv.h"
#include "gui/elements/menu_model_view.h"
#include "gui/manager/gui_factory.h"
#include "gui/manager/gui_menu.h"
#include "gui/movies/fmv_player.h"
#include "gui/movies/movie_cache.h"
#include "resources/async_loader.h"
#include "resources/chunk_dispatcher.h"
#include "resources/models/model_chunks.h"
#include "resources/resource_context.h"
#include "resources/tests/model_test_support.h"
#include "tools/chunk_builder.h"
#include "tools/menu_page_writer.h"
#include "tools/model_chunk_writer.h"
#include "tools/testsupport/test_roots.h"

namespace {

class GuiElementPageTest : public RootedTest {
 protected:
  void SetUp() override { MenuPageChunk_Install(); }
  void TearDown() override {
    GUIMenu_UnloadAllPages();
    MovieCache_Clear();
    Console_UnregisterVariable(u"GuiTest.MovieShown");
    ChunkDispatcher_Install(ChunkTag("UIMP"), nullptr);
    ChunkDispatcher_Install(ChunkTag("UIAU"), nullptr);
    EXPECT_EQ(FmvPlayer_Count(), 0u);
  }
  static MenuPage* LoadPage(const std::vector<MenuDrawnSpec>& drawn) {
    MenuPageSpec spec;
    spec.name = "element_page";
    spec.drawn = drawn;
    std::vector<uint8_t> file = MenuPageWriter_File({spec});
    MemReadStream s(file.data(), uint32_t(file.size()));
    EXPECT_TRUE(ChunkReader_ReadFileHeader(&s));
    Chunk_Dispatch(&s, -1);
    return GUIMenu_FindPage(NameHash_Compute("element_page"));
  }
  static MenuDrawnSpec Movie(uint32_t id, const char* movie, const char* texture, uint8_t loop = 0) {
    MenuDrawnSpec d;
    d.typeId = 1006;
    d.version = 2;
    d.element.name = "movie_" + std::to_string(id);
    d.element.id = id;
    d.element.bounds[2] = 640;
    d.element.bounds[3] = 360;
    d.texture = texture;
    d.movie = movie;
    d.loop = loop;
    return d;
  }
  static MenuDrawnSpec View(uint32_t version, uint32_t key) {
    MenuDrawnSpec d;
    d.typeId = 1004;
    d.version = version;
    d.element.name = "view";
    d.element.id = 44;
    d.modelKey = key;
    d.modelAngles[1] = 0.0f;
    d.spin[1] = 1.0f;
    return d;
  }
  static void Frames(uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) Time_EndFrame();
  }
};

TEST_F(GuiElementPageTest, MovieElementsShareEntriesByMovieTextureAndSettings) {
  MenuPage* page = LoadPage({Movie(1, "Menu\\Loop", "GUI\\screen.dds"), Movie(2, "Menu\\Loop", "GUI\\screen.dds"),
                             Movie(3, "Menu\\Loop", "GUI\\screen.dds", 1), Movie(4, "Menu\\Loop", ""),
                             Movie(5, "", "GUI\\screen.dds")});
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->childCount, 5u);
  auto fmv = [&](uint32_t i) { return static_cast<MenuFmv*>(page->children[i]); };
  EXPECT_EQ(fmv(0)->typeId, 1006u);
  EXPECT_TRUE(fmv(0)->GetTextureFlag());
  EXPECT_NE(fmv(0)->cacheId, -1);
  EXPECT_EQ(fmv(0)->cacheId, fmv(1)->cacheId);
  EXPECT_EQ(MovieCache_Find(fmv(0)->cacheId)->refCount, 2);
  EXPECT_NE(fmv(2)->cacheId, fmv(0)->cacheId);  // loop on: its own entry
  EXPECT_EQ(MovieCache_Find(fmv(2)->cacheId)->flags, 1u);
  EXPECT_EQ(fmv(3)->cacheId, -1);  // no texture
  EXPECT_EQ(fmv(4)->cacheId, -1);  // no movie
  EXPECT_EQ(MovieCache_Count(), 2u);
  // A copy holds the entry too; destroying it and the first keeps it for
  // the second, destroying every holder removes it.
  MenuElement* copy = GUIMenu_CloneTree(nullptr, fmv(0));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(static_cast<MenuFmv*>(copy)->cacheId, fmv(0)->cacheId);
  EXPECT_EQ(MovieCache_Find(fmv(0)->cacheId)->refCount, 3);
  delete copy;
  EXPECT_EQ(MovieCache_Find(fmv(0)->cacheId)->refCount, 2);
  GUIMenu_UnloadAllPages();
  EXPECT_EQ(MovieCache_Count(), 0u);
}

// The movie cache is the main thread's, walked by every GUI update: movie
// elements read on the loader thread leave it alone while the main thread
// updates it, and acquire their shared entry at their first update. (The
// thread checker reports the loader's acquire against the update otherwise.)
TEST_F(GuiElementPageTest, MovieElementsReadOnTheLoaderThreadAcquireOnTheMainThread) {
  ASSERT_TRUE(Files_SetWorkingFolder());
  Console_Init();
  ResourceContext_InitAll();
  MenuPageSpec spec;
  spec.name = "element_page";
  spec.drawn = {Movie(1, "Menu\\Loop", "GUI\\screen.dds"), Movie(2, "Menu\\Loop", "GUI\\screen.dds")};
  const std::vector<uint8_t> file = MenuPageWriter_File({spec});
  ASSERT_TRUE(roots.WriteGameFile("Envs/Pages.pc", file.data(), file.size()));
  Loader_Init();
  ASSERT_TRUE(Loader_AddFile("Envs\\Pages.pc", nullptr));
  Loader_Start(kResourceContextDefault, 1);
  for (int i = 0; i < 2000 && Loader_GetState() == kLoaderLoading; ++i) {
    MovieCache_Update();
    Loader_Update();
  }
  EXPECT_EQ(Loader_Request(0)->result, 1);
  MenuPage* page = GUIMenu_FindPage(NameHash_Compute("element_page"));
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->childCount, 2u);
  auto fmv = [&](uint32_t i) { return static_cast<MenuFmv*>(page->children[i]); };
  EXPECT_EQ(MovieCache_Count(), 0u);
  EXPECT_EQ(fmv(0)->cacheId, -1);
  fmv(0)->Update(0.1f);
  fmv(1)->Update(0.1f);
  ASSERT_NE(fmv(0)->cacheId, -1);
  EXPECT_EQ(fmv(1)->cacheId, fmv(0)->cacheId);
  EXPECT_EQ(MovieCache_Find(fmv(0)->cacheId)->refCount, 2);
  EXPECT_EQ(MovieCache_Count(), 1u);
  Loader_Reset();
  GUIMenu_UnloadAllPages();
  Console_Shutdown();
}

TEST_F(GuiElementPageTest, TheActivePageShownPlaysItsMovieAndHidingStopsIt) {
  int32_t shown = 1;
  Console_RegisterVariable(u"GuiTest.MovieShown", kConsoleVarInt, ConsoleVarDesc_Int(&shown, 0, 1));
  MenuDrawnSpec spec = Movie(1, "Menu\\Loop", "GUI\\screen.dds");
  spec.element.visibilityVariable = "GuiTest.MovieShown";
  spec.element.visibilityValue = "1";
  MenuPage* page = LoadPage({spec});
  ASSERT_NE(page, nullptr);
  MenuFmv* fmv = static_cast<MenuFmv*>(page->children[0]);
  fmv->Update(0.1f);
  EXPECT_FALSE(fmv->playing);  // the page is not active
  MenuMessage opened;
  opened.kind = kMenuMessageOpened;
  page->DeliverMessage(opened);
  EXPECT_TRUE(fmv->wantPlay);
  fmv->Update(0.1f);
  ASSERT_TRUE(fmv->playing);
  MovieCacheEntry* e = MovieCache_Find(fmv->cacheId);
  ASSERT_NE(e->player, nullptr);
  EXPECT_EQ(e->player->state, kFmvOpened);
  // The cache's update plays it through (the file is missing: nothing is
  // shown and it finishes); the element stays playing while drawn.
  MovieCache_Update();
  EXPECT_EQ(e->player->state, kFmvFinished);
  Frames(3);
  fmv->Draw(0xFFFFFFFFu, 0, nullptr);
  Frames(3);
  MovieCache_Update();
  EXPECT_NE(e->player, nullptr);  // drawn three frames ago
  // Hidden: the request stops at the next update and the player goes.
  shown = 0;
  fmv->Update(0.1f);
  EXPECT_FALSE(fmv->playing);
  EXPECT_EQ(e->player, nullptr);
  // Shown again while the page is active: it asks again.
  shown = 1;
  fmv->Update(0.1f);
  EXPECT_TRUE(fmv->playing);
  // The page closing stops it for good.
  MenuMessage closing;
  closing.kind = kMenuMessageClosing;
  page->DeliverMessage(closing);
  EXPECT_FALSE(fmv->playing);
  EXPECT_EQ(e->player, nullptr);
  fmv->Update(0.1f);
  EXPECT_FALSE(fmv->playing);
}

TEST_F(GuiElementPageTest, AnUndrawnMovieLosesItsPlayerAfterFourFrames) {
  MenuPage* page = LoadPage({Movie(1, "Menu\\Loop", "GUI\\screen.dds")});
  MenuFmv* fmv = static_cast<MenuFmv*>(page->children[0]);
  MenuMessage opened;
  opened.kind = kMenuMessageOpened;
  page->DeliverMessage(opened);
  fmv->Update(0.1f);
  ASSERT_TRUE(fmv->playing);
  MovieCache_Update();
  Frames(5);
  MovieCache_Update();
  EXPECT_EQ(MovieCache_Find(fmv->cacheId)->player, nullptr);
  EXPECT_EQ(MovieCache_ActivePlayers(), 0u);
}

TEST_F(GuiElementPageTest, ModelViewRecordsTurnTheLegacyAngleAndReadTheirFields) {
  struct Case {
    uint32_t version;
    float y;       // stored
    float wantY;   // read
    float spinY;   // spin read (v2 on)
  };
  const float pi = 3.1415927f;
  for (const Case& c : {Case{4, 0.0f, -pi, 1.0f}, Case{5, 0.0f, 0.0f, 1.0f}, Case{1, 0.0f, -pi, 0.0f},
                        Case{4, pi / 2, -pi / 2, 1.0f}}) {
    SCOPED_TRACE(c.version);
    MenuDrawnSpec d = View(c.version, 0);
    d.modelAngles[1] = c.y;
    d.modelPosition[0] = 2.0f;
    d.fovIsVertical = 1;
    MenuPage* page = LoadPage({d, Movie(9, "after", "GUI\\after.dds")});
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->childCount, 2u);  // the record ended where it should
    MenuModelView* v = static_cast<MenuModelView*>(page->children[0]);
    EXPECT_EQ(v->typeId, 1004u);
    EXPECT_NEAR(v->modelAngles[1], c.wantY, 1e-5f);
    EXPECT_EQ(v->spin[1], c.spinY);
    EXPECT_EQ(v->modelPosition[0], c.version >= 5 ? 2.0f : 0.0f);
    EXPECT_EQ(v->fovIsVertical, c.version >= 4);
    GUIMenu_UnloadAllPages();
  }
}

TEST_F(GuiElementPageTest, ModelViewViewportIsInScreenFractions) {
  struct Case {
    float rect[4];
    bool square;
    float want[4];
    float factor;
  };
  for (const Case& c : {Case{{400, 300, 800, 600}, false, {0.25f, 0.25f, 0.25f, 0.25f}, 1.0f},
                        Case{{0, 0, 800, 300}, false, {0.5f, 0.25f, 0, 0}, 2.0f},
                        Case{{0, 0, 800, 300}, true, {0.5f, 0.25f, 0, 0}, 1.0f},
                        Case{{0, 0, 800, 0}, false, {0.5f, 0, 0, 0}, 1.0f}}) {
    float vp[4], factor = 0;
    MenuModelView_Viewport(c.rect, 1600, 1200, c.square, vp, &factor);
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(vp[i], c.want[i]) << i;
    EXPECT_FLOAT_EQ(factor, c.factor);
  }
}

class GuiModelViewTest : public GuiElementPageTest {
 protected:
  void SetUp() override {
    GuiElementPageTest::SetUp();
    ModelTables_ClearAll();
    SkinnedModelDesc d;
    d.name = "view_model";
    d.parents = {-1, 0};
    d.locals.resize(2);
    d.locals[1].position[1] = 1.0f;
    ChunkBuilder c;
    ModelWriter_Hskn(c, d);
    ASSERT_TRUE(
        LoadBuilt(c, [](const ChunkHeader& h, ChunkReader* r) { return SkinnedModelChunk_Load(h, r) != nullptr; }));
  }
  void TearDown() override {
    GuiElementPageTest::TearDown();
    ModelTables_ClearAll();
  }
};

TEST_F(GuiModelViewTest, TheInstanceIsBuiltOnceTheKeyIsKnownAndSpinsByUpdateTime) {
  MenuPage* page = LoadPage({View(5, NameHash_Compute("missing_model")), View(5, NameHash_Compute("view_model"))});
  ASSERT_NE(page, nullptr);
  MenuModelView* missing = static_cast<MenuModelView*>(page->children[0]);
  MenuModelView* view = static_cast<MenuModelView*>(page->children[1]);
  EXPECT_EQ(view->instance, nullptr);  // built at the first update
  missing->Update(0.5f);
  view->Update(0.5f);
  EXPECT_EQ(missing->instance, nullptr);
  EXPECT_NE(view->instance, nullptr);
  EXPECT_NEAR(view->modelAngles[1], 0.5f, 1e-6f);
  view->Update(0.25f);
  EXPECT_NEAR(view->modelAngles[1], 0.75f, 1e-6f);
  // Drawing leaves the camera as it found it; without an instance nothing
  // changes at all.
  Camera* c = Camera_Current();
  Camera_SetPosition(Vec3{5, 6, 7}, true);
  Camera_SetFovX(1.2f, 1.0f);
  c->viewportScaleX = c->viewportScaleY = 1.0f;
  c->viewportOffsetX = c->viewportOffsetY = 0.0f;
  const Matrix3 orientation = c->orientation;
  view->rect[2] = 400;
  view->rect[3] = 300;
  view->modelPosition[0] = 3.0f;
  view->Draw(0xFFFFFFFFu, 0, nullptr);
  missing->Draw(0xFFFFFFFFu, 0, nullptr);
  EXPECT_FALSE(Camera_PositionDiffers(Vec3{5, 6, 7}, false));
  EXPECT_TRUE(Matrix3_NearlyEqual(orientation, c->orientation));
  EXPECT_NEAR(2.0f * c->halfFovX, 1.2f, 1e-5f);
  EXPECT_EQ(c->viewportScaleX, 1.0f);
  EXPECT_EQ(c->viewportOffsetX, 0.0f);
  // The model was placed where the element says.
  EXPECT_EQ(view->instance->position.x, 3.0f);
}

}  // namespace
