/*
 * Runs the menu GUI's layout, page placement, drag scrolling and off-screen pass without a
 * graphics device. A table of callbacks takes the renderer's place; its lambdas read and write one
 * per-test recorder through a global pointer, so that pointer has to be set before the table is
 * installed and cleared after it is removed. Tests announce a back-buffer size, lay out or render,
 * and compare pixel rectangles, recorded quads and the order of renderer calls. Tests with managed
 * pages register, open and update them first, and the fixture's teardown unloads them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/console.h"
#include "app/console_registry.h"
#include "foundation/text/name_hash.h"
#include "foundation/time/clock.h"
#include "gui/elements/menu_layout.h"
#include "gui/manager/gui_menu.h"
#include "gui/manager/gui_screen.h"
#include "gui/manager/menu_input.h"
#include "gui/manager/page_layout.h"
#include "gui/widgets/menu_button.h"
#include "render/core/draw2d/quad_renderer.h"
#include "render/core/draw2d/screen.h"

namespace {

// ---- a recording renderer ----------------------------------------------------

struct Recorder {
  // Zero until a test sets a size; writing these fields does not tell the GUI about it.
  int32_t width = 0, height = 0;
  float aspect = 16.0f / 9.0f;
  bool sizeChanged = false, viewDirty = false;
  bool guiDrawing = false;
  bool layerOn = true;
  // Makes the create callback report failure with the target left null, which sends off-screen
  // pages to the screen.
  bool createFails = false;
  bool insideFrame = true;
  int viewUpdates = 0;
  std::vector<std::string> calls;
  std::vector<RenderQuad> quads;
  GuiCaptureTarget* target = nullptr;
  float clear[4] = {};
  // The first open page's rectangle when the pages are drawn.
  std::vector<float> drawnRect;
};
// The callbacks are plain function pointers and cannot capture, so they reach the running test's
// recorder through this pointer.
Recorder* g_rec = nullptr;

// Attaching is logged but detaching is not, so an expected call list holds "attach" with no entry
// for its counterpart.
class RecordingTarget final : public GuiCaptureTarget {
 public:
  void Activate() override {
    g_rec->calls.push_back("attach");
    active = true;
  }
  void Deactivate() override { active = false; }
};

// %g drops the fraction of whole numbers, so a float 1280 is logged as "1280" and call lists can
// be compared as exact strings.
std::string Text(const char* format, float a, float b, float c, float d) {
  char line[96];
  std::snprintf(line, sizeof line, format, a, b, c, d);
  return line;
}

// The initialisers are positional: each lambda must stay in the order of the table's members. The
// two flag callbacks return addresses inside the recorder, so the GUI clears or sets the same
// flags that the tests read.
const GuiScreenRenderer kRecording = {
    [](int32_t* w, int32_t* h) {
      *w = g_rec->width;
      *h = g_rec->height;
    },
    [] { return g_rec->aspect; },
    [](float a) { g_rec->aspect = a; },
    [](int32_t l, int32_t t, int32_t r, int32_t b) {
      g_rec->calls.push_back(Text("scissor %g %g %g %g", float(l), float(t), float(r), float(b)));
    },
    [] { g_rec->calls.push_back("scissor whole"); },
    [] { ++g_rec->viewUpdates; },
    [] { return &g_rec->sizeChanged; },
    [] { return &g_rec->viewDirty; },
    [] {},
    [](bool on) {
      // Returns the earlier state so a caller can put it back after a nested switch.
      bool was = g_rec->guiDrawing;
      g_rec->guiDrawing = on;
      return was;
    },
    [](const RenderQuad& q) { g_rec->quads.push_back(q); },
    [] { return g_rec->layerOn; },
    [] {
      // A failed creation leaves the target null. A successful one stores a heap object that lives
      // until the destroy callback deletes it.
      if (g_rec->createFails) return false;
      g_rec->target = new RecordingTarget;
      return true;
    },
    [] { return g_rec->target; },
    [] {
      // Deleting null is harmless, and resetting the pointer makes the target query answer null
      // afterwards.
      delete g_rec->target;
      g_rec->target = nullptr;
    },
    [](GuiCaptureTarget*, const float c[4]) {
      // The size is taken from the recorder's array, 16 bytes; the parameter c is a pointer
      // despite its [4], and its own size would be the pointer's.
      std::memcpy(g_rec->clear, c, sizeof g_rec->clear);
      g_rec->calls.push_back("begin");
    },
    [](GuiCaptureTarget*) { g_rec->calls.push_back("end"); },
    [] { return g_rec->insideFrame; },
};

// Installs the recording renderer at a back-buffer size; leaves no metrics,
// pages or hooks behind.
struct ScreenFixture : ::testing::Test {
  Recorder rec;
  // The recorder is in place before the table is installed because nearly all callbacks
  // dereference g_rec. Resetting the metrics then drops any virtual size left by an earlier test.
  void SetUp() override {
    g_rec = &rec;
    GuiScreenRenderer_Install(&kRecording);
    GUIMenu_ResetScreenMetrics();
  }
  // Pages, target and metrics go while the table is still installed, because giving back the
  // target needs its destroy callback. g_rec is cleared last, after nothing can reach a callback
  // any more.
  void TearDown() override {
    GUIMenu_UnloadAllPages();
    GUIMenu_ReleaseOffscreen();
    GUIMenu_ResetScreenMetrics();
    GuiScreenRenderer_Install(nullptr);
    g_rec = nullptr;
  }
  // The renderer's size change at a back-buffer size.
  void Screen(int32_t w, int32_t h) {
    rec.width = w;
    rec.height = h;
    // The casts keep the fraction: 2560 / 1080 in integers would be 2 instead of 2.37.
    rec.aspect = float(w) / float(h);
    // The fields must be complete before this call, which is what makes the GUI derive its virtual
    // size from them.
    GUIMenu_OnRenderSizeChanged();
  }
};

// Compares the laid-out rectangle in pixels. The tolerance absorbs rounded table values: 213.33 x
// 1.5 is 319.995 where the exact edge is 320.
void ExpectRect(const MenuElement* e, float l, float t, float r, float b, const std::string& what) {
  EXPECT_NEAR(e->rect[0], l, 0.01f) << what;
  EXPECT_NEAR(e->rect[1], t, 0.01f) << what;
  EXPECT_NEAR(e->rect[2], r, 0.01f) << what;
  EXPECT_NEAR(e->rect[3], b, 0.01f) << what;
}

// Takes edges, not a position and a size, and sets the design rectangle; the pixel rectangle
// follows at the next layout.
void SetBounds(MenuElement* e, float l, float t, float r, float b) {
  const float v[4] = {l, t, r, b};
  e->SetBounds(v);
}

// ---- metrics and bars ----------------------------------------------------------

TEST_F(ScreenFixture, VirtualScreenScaleAndBars) {
  // The virtual screen is at least 1280 x 720 and grows along one axis. 2560 x 1080 has scale 1080
  // / 720 = 1.5 and virtual width 2560 / 1.5 = 1706.67, so each side bar is (1706.67 - 1280) / 2 x
  // 1.5 = 320 pixels. 1440 x 1080 has scale 1440 / 1280 = 1.125 and height 960, giving bars of
  // (960 - 720) / 2 x 1.125 = 135.
  struct Row {
    int32_t w, h;
    float aspect;  // 0: w / h
    float vw, vh, scale;
    float bar;
    bool sides;
  } rows[] = {
      {1920, 1080, 0, 1280, 720, 1.5f, 0, false},       {2560, 1080, 0, 1706.67f, 720, 1.5f, 320, true},
      {1280, 1024, 0, 1280, 1024, 1.0f, 152, false},    {1440, 1080, 0, 1280, 960, 1.125f, 135, false},
      {1920, 1080, 1.7775f, 1280, 720, 1.5f, 0, false},
  };
  for (const Row& r : rows) {
    std::string what = std::to_string(r.w) + " x " + std::to_string(r.h);
    Screen(r.w, r.h);
    // Set after the size change, so the virtual size still comes from the real ratio. 1.7775 lies
    // about 0.0003 under 16:9, and such a small difference must not produce hairline bars.
    if (r.aspect) rec.aspect = r.aspect;
    float vw, vh, sx, sy;
    GUIMenu_GetVirtualSize(&vw, &vh);
    GUIMenu_GetVirtualScale(&sx, &sy);
    EXPECT_NEAR(vw, r.vw, 0.01f) << what;
    EXPECT_NEAR(vh, r.vh, 0.01f) << what;
    EXPECT_NEAR(sx, r.scale, 1e-4f) << what;
    EXPECT_NEAR(sy, r.scale, 1e-4f) << what;
    rec.quads.clear();
    GUIMenu_DrawAspectBars();
    if (r.bar == 0) {
      EXPECT_TRUE(rec.quads.empty()) << what;
      continue;
    }
    // An assertion, not an expectation, because the next lines index both quads.
    ASSERT_EQ(rec.quads.size(), 2u) << what;
    const RenderQuad& a = rec.quads[0];
    const RenderQuad& b = rec.quads[1];
    EXPECT_EQ(a.colour[0], 0xFF000000u);
    EXPECT_EQ(a.texture, -1);
    // Corner 0 is top left, corner 1 shares its top edge and corner 2 lies on the bottom edge. The
    // first bar starts at 0; for 2560 with bars of 320 the second starts at 2240.
    if (r.sides) {
      EXPECT_NEAR(a.x[0], 0, 0.01f);
      EXPECT_NEAR(a.x[1], r.bar, 0.01f) << what;
      EXPECT_NEAR(b.x[0], float(r.w) - r.bar, 0.01f) << what;
      EXPECT_NEAR(a.y[2], float(r.h), 0.01f) << what;
    } else {
      EXPECT_NEAR(a.y[2], r.bar, 0.01f) << what;
      EXPECT_NEAR(b.y[0], float(r.h) - r.bar, 0.01f) << what;
      EXPECT_NEAR(a.x[1], float(r.w), 0.01f) << what;
    }
  }
}

TEST_F(ScreenFixture, WithoutAVirtualScreenTheScaleIsOneAndNoBarsAreDrawn) {
  // The fields are written directly, without the size-change call, so no virtual size exists; had
  // there been one, 800 pixels over 1280 units would give 0.625 instead of 1.
  rec.width = 800;
  rec.height = 800;
  rec.aspect = 1;
  float sx, sy;
  GUIMenu_GetVirtualScale(&sx, &sy);
  EXPECT_EQ(sx, 1.0f);
  EXPECT_EQ(sy, 1.0f);
  GUIMenu_DrawAspectBars();
  EXPECT_TRUE(rec.quads.empty());
  // A zero-sized back buffer gives no virtual screen rather than a division by 0.
  GUIMenu_SetVirtualSizeFromAspect(0, 0);
  EXPECT_FALSE(GUIMenu_HasVirtualSize());
}

TEST_F(ScreenFixture, ScreenSizeMarksTheViewDirtyOnlyWhenItChanges) {
  Screen(1920, 1080);
  EXPECT_EQ(rec.viewUpdates, 1);
  // The GUI has taken the flag back through the pointer it got from the callback; left set, it
  // would cause another rebuild.
  EXPECT_FALSE(rec.sizeChanged);
  Screen(1920, 1080);
  EXPECT_EQ(rec.viewUpdates, 1) << "an unchanged size rebuilds nothing";
  rec.viewDirty = true;
  GUIMenu_RefreshViewConstants();
  EXPECT_EQ(rec.viewUpdates, 2) << "the cameras' view flag alone rebuilds";
  // Outside the renderer's frame the flags wait for the frame begin.
  rec.insideFrame = false;
  Screen(2560, 1080);
  EXPECT_EQ(rec.viewUpdates, 2);
  EXPECT_TRUE(rec.sizeChanged);
  rec.insideFrame = true;
  Screen(1920, 1080);
  int32_t w, h, hw, hh;
  GUIMenu_GetScreenSize(&w, &h, &hw, &hh);
  EXPECT_EQ(w, 1920);
  EXPECT_EQ(hh, 540);
}

// ---- element layout ------------------------------------------------------------------

// A parent of design size 100 x 50 laid out at 200 x 150 (sx 2, sy 3) with
// one child at (10, 10, 30, 30).
TEST_F(ScreenFixture, AnchorsPivotsAndScaleModesPlaceTheChild) {
  // With sx 2 and sy 3 and a child at 10: centring gives (200 - 100) / 2 + 10 = 60, the far edge
  // 200 - 100 + 10 = 110, proportional 10 x 2 = 20 across and 10 x 3 = 30 down, and the other axis
  // swaps those factors. Anchors move the child but keep its 20 x 20 size.
  struct Row {
    const char* what;
    uint32_t h, v;
    // The pivot names the point of the child that is scaled: its middle at 20 goes to 40, and half
    // the width less puts the left edge at 30.
    float pivotX;
    // Scale modes change the size and leave the corner. Mode 9 gives 20 x 2 by 20 x 3, mode 2
    // takes the vertical factor for the width (60), and mode 4 the horizontal one for the height
    // (40).
    uint8_t scaleMode;
    float l, t, r, b;
  } rows[] = {
      {"no anchor", 0, 0, 0, 0, 10, 10, 30, 30},       {"centre", 1, 0, 0, 0, 60, 10, 80, 30},
      {"far edge", 2, 2, 0, 0, 110, 110, 130, 130},    {"proportional", 3, 3, 0, 0, 20, 30, 40, 50},
      {"other axis", 4, 4, 0, 0, 30, 20, 50, 40},      {"pivot in the middle", 3, 0, 0.5f, 0, 30, 10, 50, 30},
      {"scale mode 9", 0, 0, 0, 9, 10, 10, 50, 70},    {"width by height", 0, 0, 0, 2, 10, 10, 70, 30},
      {"height by width", 0, 0, 0, 4, 10, 10, 30, 50},
  };
  for (const Row& row : rows) {
    MenuElement parent;
    MenuElement* child = new MenuElement;
    MenuElement_AddChild(&parent, child);
    SetBounds(&parent, 0, 0, 100, 50);
    SetBounds(child, 10, 10, 30, 30);
    child->hAnchor = row.h;
    child->vAnchor = row.v;
    child->pivotX = row.pivotX;
    child->scaleMode = row.scaleMode;
    // No size was announced, so the virtual scale is 1 and the expected pixels equal design units.
    const float r[4] = {0, 0, 200, 150};
    parent.Layout(r);
    ExpectRect(child, row.l, row.t, row.r, row.b, row.what);
  }
}

TEST_F(ScreenFixture, LayoutScalesToPixelsAndGuardsZeroSizes) {
  Screen(1920, 1080);
  MenuElement parent;
  MenuElement* child = new MenuElement;
  MenuElement_AddChild(&parent, child);
  // A zero design width cannot be divided by, so the factor falls back to 1: the child's left edge
  // is (100 + 10) x 1.5 = 165, not a huge or undefined value.
  SetBounds(&parent, 0, 0, 0, 50);  // no design width: sx = 1
  SetBounds(child, 10, 10, 30, 30);
  child->hAnchor = 3;
  const float r[4] = {100, 0, 300, 50};
  parent.Layout(r);
  ExpectRect(&parent, 150, 0, 450, 75, "the parent in pixels");
  ExpectRect(child, 165, 15, 195, 45, "sx 1 keeps the child's x");

  // A page of zero design size with a reference size takes factor 1.
  MenuPage page;
  // The content factor is the reference size over the page's design size, here 1280 / 0. With the
  // fallback of 1 the virtual scale alone applies: 10 x 1.5 = 15.
  page.referenceWidth = 1280;
  page.referenceHeight = 720;
  MenuElement* inner = new MenuElement;
  MenuElement_AddChild(&page, inner);
  SetBounds(inner, 10, 10, 20, 20);
  const float none[4] = {0, 0, 0, 0};
  page.Layout(none);
  for (float v : inner->rect) EXPECT_TRUE(std::isfinite(v));
  ExpectRect(inner, 15, 15, 30, 30, "a zero-size page keeps its children's design size");
}

TEST_F(ScreenFixture, ReferenceSizeAndScrollMoveTheChildren) {
  MenuPage page;
  SetBounds(&page, 0, 0, 640, 360);
  page.referenceWidth = 1280;
  page.referenceHeight = 720;
  // The scroll offset is added after the factor 1280 / 640 = 2: the child lands at 10 x 2 + 100 x
  // 0.5 = 70, so the offset itself is not doubled.
  page.scrollPosition = 100;
  MenuElement* still = new MenuElement;
  MenuElement* follows = new MenuElement;
  MenuElement_AddChild(&page, still);
  MenuElement_AddChild(&page, follows);
  SetBounds(still, 10, 10, 20, 20);
  SetBounds(follows, 10, 10, 20, 20);
  follows->followsScroll = 1;
  follows->scrollFactor = 0.5f;
  const float r[4] = {0, 0, 1280, 720};
  page.Layout(r);
  ExpectRect(still, 20, 20, 40, 40, "the reference size doubles the design");
  ExpectRect(follows, 70, 20, 90, 40, "scroll 100 x 0.5 moves 50");

  // At a virtual scale of 1.5 the element and the children it places move
  // by the same pixels.
  Screen(1920, 1080);
  MenuElement* inner = new MenuElement;
  MenuElement_AddChild(follows, inner);
  SetBounds(inner, 0, 0, 10, 10);
  page.Layout(r);
  EXPECT_NEAR(follows->rect[0] - still->rect[0], 50, 0.01f);
  EXPECT_NEAR(inner->rect[0] - still->rect[0], 50, 0.01f);
}

TEST_F(ScreenFixture, MoveByAndFitToChildren) {
  // The first row lies under the threshold on both axes and is dropped; movement on a single axis
  // is enough to shift the whole subtree.
  struct Row {
    float dx, dy;
    bool moves;
  } rows[] = {{0.005f, 0.005f, false}, {0.02f, 0, true}, {0, -0.5f, true}};
  for (const Row& row : rows) {
    MenuElement parent;
    MenuElement* child = new MenuElement;
    MenuElement_AddChild(&parent, child);
    const float r[4] = {0, 0, 100, 100};
    parent.Layout(r);
    SetBounds(child, 1, 2, 3, 4);
    // Set by hand to differ from the design rectangle, so the check shows that a move shifts
    // existing pixels and does not lay out again.
    child->rect[0] = 5;
    parent.MoveBy(row.dx, row.dy);
    EXPECT_NEAR(child->rect[0], row.moves ? 5 + row.dx : 5, 1e-6f) << row.dx;
    EXPECT_NEAR(parent.rect[3], row.moves ? 100 + row.dy : 100, 1e-6f) << row.dy;
    EXPECT_EQ(child->bounds[0], 1) << "design rectangles stay";
  }
  // A child left of the parent's edge: the edge moves out, the children back.
  MenuElement parent;
  MenuElement* left = new MenuElement;
  MenuElement* right = new MenuElement;
  MenuElement_AddChild(&parent, left);
  MenuElement_AddChild(&parent, right);
  // The left edge goes to 100 - 30 = 70 and the right edge to 100 + 150 = 250. The top stays at
  // 100 because the topmost child, at 10, lies inside it.
  SetBounds(&parent, 100, 100, 200, 200);
  SetBounds(left, -30, 10, 20, 20);
  SetBounds(right, 50, 50, 150, 60);
  MenuElement_FitToChildren(&parent);
  EXPECT_EQ(parent.bounds[0], 70);
  EXPECT_EQ(parent.bounds[1], 100);
  EXPECT_EQ(parent.bounds[2], 250);
  EXPECT_EQ(left->bounds[0], 0) << "shifted right by 30";
  EXPECT_EQ(right->bounds[0], 80);
  // The children's place on the design screen did not change.
  EXPECT_EQ(parent.bounds[0] + left->bounds[0], 100 - 30);
}

// ---- page placement -------------------------------------------------------------------

TEST_F(ScreenFixture, PagesFillUpToWideOrCentre) {
  // Filling widens to 16:9 at most: on 2560 x 1080 the page keeps 1280 units and starts at
  // (1706.67 - 1280) / 2 = 213.33, while on 4:3 it takes the full 960 units of height. Centring
  // gives (1280 - 400) / 2 = 440 and (720 - 300) / 2 = 210.
  struct Row {
    const char* what;
    int32_t w, h;
    uint32_t flags;
    float bounds[4];
    float l, t, r, b;  // design units
  } rows[] = {
      {"fill on 2560 x 1080", 2560, 1080, 0x80, {0, 0, 1280, 720}, 213.33f, 0, 1493.33f, 720},
      {"fill on 4:3", 1440, 1080, 0x80, {0, 0, 1280, 720}, 0, 0, 1280, 960},
      {"centred", 1280, 720, 0x8, {0, 0, 400, 300}, 440, 210, 840, 510},
      {"as designed", 1920, 1080, 0x0, {10, 20, 410, 320}, 10, 20, 410, 320},
  };
  for (const Row& row : rows) {
    Screen(row.w, row.h);
    MenuPage page;
    page.pageFlags = row.flags;
    SetBounds(&page, row.bounds[0], row.bounds[1], row.bounds[2], row.bounds[3]);
    MenuPage_Layout(&page);
    float sx, sy;
    GUIMenu_GetVirtualScale(&sx, &sy);
    ExpectRect(&page, row.l * sx, row.t * sy, row.r * sx, row.b * sy, row.what);
  }
}

TEST_F(ScreenFixture, ResizingLaysOutTheOpenPagesAgain) {
  Screen(1920, 1080);
  // Registration hands the page to the menu manager, and the fixture's teardown unloads it, so the
  // test does not delete it.
  MenuPage* page = new MenuPage;
  page->id = NameHash_Compute("Wide");
  page->pageFlags = 0x107 | 0x80;
  ASSERT_TRUE(GUIMenu_RegisterPage(page));
  GUIMenu_OpenPage(page->id, 0, true, false);
  GUIMenu_UpdateWithTime(0.1f);
  ExpectRect(page, 0, 0, 1920, 1080, "opened at 16:9");
  // No update follows before the check: the size change itself has to lay out open pages.
  Screen(2560, 1080);
  ExpectRect(page, 320, 0, 2240, 1080, "narrowed to 16:9 after the resize");
}

// ---- drag-scrolling ----------------------------------------------------------------------

struct DragFixture : ScreenFixture {
  // Owned by the fixture and not registered, so unloading the manager's pages does not touch it.
  MenuPage page;
  void SetUp() override {
    ScreenFixture::SetUp();
    const float r[4] = {0, 0, 1280, 720};
    SetBounds(&page, 0, 0, 1280, 720);
    page.Layout(r);
  }
  // Press at `from`, hold at each x of `path`, release with `flick` motion.
  void Drag(float from, std::vector<float> path, float flick, bool widgetHit = false) {
    // Plays the frames a real drag produces: a press, one held frame per point with its motion,
    // then a release. From 800 through 400 and 100 the motions are -400 and -300, so the page ends
    // at -700. A time step of 0 keeps the glide from altering the position being checked.
    MenuPointer p;
    p.x = p.pressX = from;
    p.y = p.pressY = 300;
    p.down = 1;
    MenuPage_DragScroll(&page, p, widgetHit, 0.0f);
    p.wasDown = 1;
    for (float x : path) {
      p.motionX = x - p.x;
      p.x = x;
      MenuPage_DragScroll(&page, p, widgetHit, 0.0f);
    }
    p.down = 0;
    // The release motion decides the snap but is not added to the position: a flick of -20 after a
    // drag to -100 leaves the page at -100.
    p.motionX = flick;
    MenuPage_DragScroll(&page, p, widgetHit, 0.0f);
  }
};

TEST_F(DragFixture, ReleasesSnapPastHalfAPageOrOnAFlick) {
  // Half a page is 640 units, so -700 snaps to -1280 and -200 returns to 0. Below that a release
  // motion of -20 counts as a flick and -10 does not, and a flick turns the page just when there
  // is content that way.
  struct Row {
    const char* what;
    std::vector<float> path;
    float flick;
    bool forward, back, widgetHit;
    float position, target;
  } rows[] = {
      {"more than half a page", {400, 100}, 0, true, false, false, -700, -1280},
      {"less than half a page", {600}, 0, true, false, false, -200, 0},
      {"a flick toward content", {700}, -20, true, false, false, -100, -1280},
      {"a slow release", {700}, -10, true, false, false, -100, 0},
      {"a flick without content", {700}, -20, false, true, false, -100, 0},
      {"the edge without content", {700, 600}, 0, false, false, false, -100, 0},
      {"a press on a widget", {100}, -40, true, true, true, 0, 0},
  };
  for (const Row& row : rows) {
    // The page is shared by the rows, so leftovers from one would shift the next.
    page.scrollPosition = page.scrollTarget = 0;
    page.canScrollForward = row.forward;
    page.canScrollBack = row.back;
    Drag(800, row.path, row.flick, row.widgetHit);
    EXPECT_NEAR(page.scrollPosition, row.position, 1e-3f) << row.what;
    EXPECT_NEAR(page.scrollTarget, row.target, 1e-3f) << row.what;
    EXPECT_FALSE(page.dragging) << row.what;
  }
}

// The page's own input step drags its content while pointer input is on,
// never from a press on one of its widgets.
TEST_F(DragFixture, ThePagesInputDragsItsContentBesideItsWidgets) {
  // Pointer input is global state; it is saved here and put back at the end so later tests see it
  // unchanged.
  const bool pointerWas = GUIMenu_PointerInputOn();
  MenuButton* button = new MenuButton;
  MenuElement_AddChild(&page, button);
  SetBounds(button, 0, 0, 200, 100);
  MenuElement* face = new MenuElement;  // a widget is hit where a child lies
  MenuElement_AddChild(button, face);
  SetBounds(face, 0, 0, 200, 100);
  const float r[4] = {0, 0, 1280, 720};
  page.Layout(r);
  auto drag = [&](float from, float to) {
    page.scrollPosition = page.scrollTarget = 0;
    page.canScrollForward = true;
    MenuInput in;
    in.flags = kMenuInputPointerPressed;
    in.pointerEvent = in.pointerDown = 1;
    in.pointerX = in.pressX = from;
    // A height of 50 lies within the button's 0 to 100, so x decides the case: a press at 100 hits
    // the button, one at 800 misses it.
    in.pointerY = in.pressY = 50;
    page.HandleInput(in);
    in.flags = kMenuInputPointerHeld;
    in.pointerWasDown = 1;
    in.motionX = to - from;
    in.pointerX = to;
    page.HandleInput(in);
    return page.scrollPosition;
  };
  struct Row {
    bool pointerOn;
    float from, to, want;
  } const rows[] = {{true, 800, 600, -200}, {false, 800, 600, 0}, {true, 100, -100, 0}};
  for (const Row& row : rows) {
    GUIMenu_SetPointerInput(row.pointerOn);
    EXPECT_NEAR(drag(row.from, row.to), row.want, 1e-3f) << row.pointerOn << " " << row.from;
    // The helper sends no release, so the drag has to be ended by hand before the next row.
    page.dragging = 0;
  }
  GUIMenu_SetPointerInput(pointerWas);
}

TEST_F(DragFixture, TheContentGlidesToItsTarget) {
  // In 0.05 s the page covers 640 of 1280 units. At that pace 0.2 s would carry it to -2560, so it
  // has to stop on its target.
  struct Row {
    float dt, want;
  } rows[] = {{0.05f, -640}, {0.2f, -1280}, {0.0f, 0}};
  for (const Row& row : rows) {
    page.scrollPosition = 0;
    page.scrollTarget = -1280;
    MenuPage_DragScroll(&page, MenuPointer{}, false, row.dt);
    EXPECT_NEAR(page.scrollPosition, row.want, 1e-3f) << row.dt;
  }
}

TEST_F(DragFixture, ScrollLimitsFollowTheScrollingContent) {
  MenuElement* strip = new MenuElement;
  MenuElement_AddChild(&page, strip);
  strip->followsScroll = 1;
  // The strip spans two pages of 1280. At target 0 there is more ahead; at -1280 the remaining
  // 2560 - 1280 fits exactly, so forward ends and back opens.
  SetBounds(strip, 0, 0, 2560, 100);
  MenuPage_UpdateScrollLimits(&page);
  EXPECT_TRUE(page.canScrollForward);
  EXPECT_FALSE(page.canScrollBack);
  page.scrollTarget = -1280;
  MenuPage_UpdateScrollLimits(&page);
  EXPECT_FALSE(page.canScrollForward) << "the last page of content";
  EXPECT_TRUE(page.canScrollBack);
}

// ---- the off-screen pass -------------------------------------------------------------------

TEST_F(ScreenFixture, OffscreenPassDrawsAt1280x720AndRestoresTheScreen) {
  Screen(2560, 1080);
  MenuPage* page = new MenuPage;
  page->id = NameHash_Compute("Monitor");
  page->pageFlags = 0x107 | 0x80;
  page->offscreen = 1;
  page->clearColour[0] = 0.25f;
  ASSERT_TRUE(GUIMenu_RegisterPage(page));
  GUIMenu_RequestOffscreen();
  GUIMenu_OpenPage(page->id, 0, true, false);
  GUIMenu_UpdateWithTime(0.1f);
  GUIMenu_UpdateWithTime(0.1f);
  ASSERT_TRUE(GUIMenu_HasOffscreenTarget());
  EXPECT_EQ(GUIMenu_FindTopOffscreenPage(), page);
  // The hook is a plain function and cannot capture, so it reads these statics. They are assigned
  // separately because a static's initialiser would run once and keep the first run's pointers.
  static MenuPage* watched;
  static std::vector<float>* seen;
  watched = page;
  seen = &rec.drawnRect;
  GUIMenu_SetTraceHook([](GuiTraceEvent e, const MenuPage* p) {
    if (e == kGuiTraceDrawn && p == watched) seen->assign(p->rect, p->rect + 4);
  });
  // A fixed step makes the clock predictable: two passes of 0.05 s give the 0.1 checked below. The
  // old step is restored because the frame clock is shared.
  const float savedStep = FrameClock_Get().fixedStep;
  ASSERT_TRUE(Time_SetFixedStep(0.05f));
  const float before = GUIMenu_Clock();
  GUIMenu_Render();
  EXPECT_TRUE(rec.drawnRect.empty()) << "off-screen pages stay out of the on-screen pass";
  // Reset here so the later count covers the off-screen pass alone.
  rec.viewUpdates = 0;
  GUIMenu_RenderOffscreen();
  // The hook goes before the test ends because it writes into the fixture's recorder.
  GUIMenu_SetTraceHook(nullptr);
  Time_SetFixedStep(savedStep);
  EXPECT_NEAR(GUIMenu_Clock() - before, 0.1f, 1e-6f) << "the clock advances in both passes";
  std::vector<std::string> want = {"scissor 0 0 1280 720", "attach", "begin", "end", "scissor whole"};
  EXPECT_EQ(rec.calls, want);
  EXPECT_EQ(rec.clear[0], 0.25f);
  ASSERT_EQ(rec.drawnRect.size(), 4u);
  EXPECT_NEAR(rec.drawnRect[2], 1280, 0.01f) << "laid out for the GUI texture";
  EXPECT_NEAR(rec.drawnRect[3], 720, 0.01f);
  ExpectRect(page, 320, 0, 2240, 1080, "laid out for the screen again");
  float vw, vh;
  GUIMenu_GetVirtualSize(&vw, &vh);
  EXPECT_NEAR(vw, 1706.67f, 0.01f);
  EXPECT_NEAR(rec.aspect, 2560.0f / 1080.0f, 1e-5f);
  int32_t w, h;
  GUIMenu_GetScreenSize(&w, &h, nullptr, nullptr);
  EXPECT_EQ(w, 2560);
  EXPECT_EQ(h, 1080);
  // Switching to 1280 x 720 and back marks the view twice but costs a single rebuild.
  EXPECT_EQ(rec.viewUpdates, 1) << "the size went and came back: the view is rebuilt";
  EXPECT_FALSE(rec.guiDrawing);
  // Without the GUI layer the pass does nothing.
  rec.calls.clear();
  rec.layerOn = false;
  GUIMenu_RenderOffscreen();
  EXPECT_TRUE(rec.calls.empty());
}

TEST_F(ScreenFixture, AFailedTargetDrawsOffscreenPagesOnScreen) {
  Screen(1920, 1080);
  rec.createFails = true;
  MenuPage* page = new MenuPage;
  page->id = NameHash_Compute("Monitor");
  page->offscreen = 1;
  page->pageFlags = 0x107 | 0x200;
  ASSERT_TRUE(GUIMenu_RegisterPage(page));
  GUIMenu_RequestOffscreen();
  GUIMenu_OpenPage(page->id, 0, true, false);
  GUIMenu_UpdateWithTime(0.1f);
  GUIMenu_UpdateWithTime(0.1f);
  EXPECT_FALSE(GUIMenu_OffscreenRequested());
  static int drawn;
  // Reset on each run, since the static keeps its count when the test is repeated.
  drawn = 0;
  GUIMenu_SetTraceHook([](GuiTraceEvent e, const MenuPage*) { drawn += e == kGuiTraceDrawn; });
  // The back buffer stays 16:9 while the display ratio becomes 4:3, so there is something for the
  // page's bar flag to draw.
  rec.aspect = 4.0f / 3.0f;
  GUIMenu_Render();
  GUIMenu_SetTraceHook(nullptr);
  EXPECT_EQ(drawn, 1);
  EXPECT_EQ(rec.quads.size(), 2u) << "its flag 0x200 asked for bars";
}

}  // namespace
