/*
 * Checks how menu images, texts, paths and progress bars are read from binary records and drawn,
 * without a real renderer. A record test builds a body from a spec, loads the child under a parent
 * and compares fields and bytes left over. Drawing tests install callback tables that push quads
 * and text calls into vectors owned by the fixture, reached through file-level pointers because
 * the callbacks are plain functions. Those pointers, the screen size, the animation hook and the
 * text clock are shared state, set in SetUp and put back in TearDown. Text tests add two generated
 * fonts on top and measure in character widths; the curve tests need neither fixture.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/console.h"
#include "app/console_registry.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/text/log_hook.h"
#include "foundation/text/name_hash.h"
#include "gui/elements/menu_drawn.h"
#include "gui/elements/menu_image.h"
#include "gui/elements/menu_path.h"
#include "gui/elements/menu_text.h"
#include "gui/elements/menu_update.h"
#include "gui/manager/gui_menu.h"
#include "gui/manager/gui_screen.h"
#include "gui/widgets/menu_progress_bar.h"
#include "render/core/draw2d/quad_renderer.h"
#include "render/core/frame/render_frame.h"
#include "render/core/text/text.h"
#include "resources/chunk_dispatcher.h"
#include "resources/fonts/font_chunks.h"
#include "resources/textures/wkxt_table.h"
#include "tools/asset_chunk_writer.h"
#include "tools/chunk_builder.h"
#include "tools/menu_page_writer.h"

namespace {

constexpr float kPi = 3.14159265f;

// A drawn child's records in a buffer, read as a child list entry would be.
struct Records {
  // Must stay declared before `mem`: members are initialised in declaration order, and the stream
  // is built over this vector's data. The stream keeps reading from that storage, so the vector
  // must not change size afterwards.
  std::vector<uint8_t> bytes;
  MemReadStream mem;
  explicit Records(const MenuDrawnSpec& d) : bytes(Body(d)), mem(bytes.data(), uint32_t(bytes.size())) {
    // Enters the whole buffer as one chunk body, which is what lets Left() report the bytes the
    // loader did not consume.
    ChunkReader_EnterBody(&mem, uint32_t(bytes.size()));
  }
  // Static so that it can run in the initialiser list, and so that a test can take the bytes and
  // shorten them before reading.
  static std::vector<uint8_t> Body(const MenuDrawnSpec& d) {
    ChunkBuilder b;
    MenuPageWriter_DrawnRecord(b, d);
    return b.Take();
  }
  // The child read under `parent` (owned by it), or null.
  MenuElement* Read(MenuElement* parent, const MenuDrawnSpec& d) {
    // The loader returns success or failure but not the element, so the new child is recognised by
    // the parent's count growing and is taken from the end of the list. Type and version come from
    // the spec because they are passed beside the body.
    const uint32_t before = parent->childCount;
    if (!MenuVisual_LoadChild(&mem, parent, d.typeId, d.version, 1)) return nullptr;
    return parent->childCount > before ? parent->children[parent->childCount - 1] : nullptr;
  }
  // Zero after a successful read means the loader consumed exactly what the writer produced.
  // Checking it catches a field that is skipped or read twice even when the compared fields happen
  // to match.
  uint32_t Left() { return ChunkReader_BytesLeft(&mem); }
};

// Baseline spec for an image child: a 40 x 40 box from (10, 5) to (50, 45). `version` selects the
// image layout and `drawnVersion` the layout of the drawn part before it, so tests can vary them
// independently.
MenuDrawnSpec Image(uint32_t version, uint32_t drawnVersion) {
  MenuDrawnSpec d;
  d.typeId = 1001;
  d.version = version;
  d.drawnVersion = drawnVersion;
  d.element.name = "pic";
  d.element.bounds[0] = 10;
  d.element.bounds[1] = 5;
  d.element.bounds[2] = 50;
  d.element.bounds[3] = 45;
  return d;
}

// ---- the recorded quad batch ----------------------------------------------------

std::vector<RenderQuad>* g_quads = nullptr;
const GuiScreenRenderer kRecorder = {
    nullptr, nullptr, nullptr, nullptr, [] {}, nullptr, nullptr, nullptr, nullptr, [](bool) { return false; },
    [](const RenderQuad& q) { g_quads->push_back(q); }, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};

// A parent that clips its children to a rectangle of its own.
struct ClipParent : MenuElement {
  // The rectangle is left, top, right, bottom in screen pixels. It is written out even when
  // `clips` is false; the return value tells the caller whether to use it.
  float clip[4] = {};
  bool clips = true;
  bool GetClipRect(float out[4]) const override {
    for (int i = 0; i < 4; ++i) out[i] = clip[i];
    return clips;
  }
};

// Animation values by element: every binding of an element gives `value`.
struct AnimTable {
  // Two slots are enough for an element and its parent. An unused slot stays null and so matches
  // no element.
  MenuElement* element[2] = {};
  MenuAnimValue value[2];
};
AnimTable* g_anims = nullptr;
const MenuDrawnAnimation kAnims = {
    [](MenuElement*, uint32_t, uint32_t) { return true; }, nullptr,
    [](MenuElement* e, uint32_t, MenuAnimValue* out) {
      // The binding index is ignored and the first slot holding the element wins. Returning false
      // for an unknown element means there is no value for it.
      for (int i = 0; i < 2; ++i)
        if (g_anims->element[i] == e) {
          *out = g_anims->value[i];
          return true;
        }
      return false;
    }};

// Gives an element a property valid in all states. The value type follows from the number of
// floats: four make a Float4, two a Words2, anything else a Float. For example {0, kPi} becomes
// eight bytes of type Words2.
void AddProperty(MenuElement* e, uint32_t kind, std::vector<float> values) {
  MenuProperty* p = new MenuProperty;
  p->kind = kind;
  p->stateMask = 0xFFFFFFFFu;
  p->valueType = values.size() == 4 ? kMenuValueFloat4 : values.size() == 2 ? kMenuValueWords2 : kMenuValueFloat;
  p->valueBytes = uint32_t(values.size() * 4);
  p->value = new uint8_t[p->valueBytes];
  std::memcpy(p->value, values.data(), p->valueBytes);
  // The pointer array is reallocated one larger and the property pointers are moved across. Only
  // the old array is deleted, since the properties themselves live on in the new one.
  MenuProperty** grown = new MenuProperty*[e->propertyCount + 1];
  for (uint32_t i = 0; i < e->propertyCount; ++i) grown[i] = e->properties[i];
  grown[e->propertyCount] = p;
  delete[] e->properties;
  e->properties = grown;
  // The count is stored in eight bits, hence the cast. Capacity is set equal to it because the new
  // array has no spare room.
  e->propertyCount = uint8_t(e->propertyCount + 1);
  e->propertyCapacity = e->propertyCount;
}

// For an element that has no bindings yet: the array is replaced, not grown.
void AddBinding(MenuElement* e) {
  e->bindings = new MenuAnimBinding*[1]{new MenuAnimBinding};
  e->bindingCount = e->bindingCapacity = 1;
}

// Sets the on-screen rectangle directly, in pixels, in place of a layout pass. `bounds`, the
// design-space box, is untouched.
void Place(MenuElement* e, float l, float t, float r, float b) {
  e->rect[0] = l, e->rect[1] = t, e->rect[2] = r, e->rect[3] = b;
}

// Fixture for drawing. It owns the storage that the recorder and the animation callbacks reach
// through g_quads and g_anims, so both pointers are valid only between SetUp and TearDown. Plain
// quads end up in `quads`, while radially cut ones go to the real quad batch and are counted by
// RadialQuads().
struct DrawnTest : ::testing::Test {
  std::vector<RenderQuad> quads;
  AnimTable anims;
  RenderSizes savedSizes;
  void SetUp() override {
    g_quads = &quads;
    g_anims = &anims;
    GuiScreenRenderer_Install(&kRecorder);
    MenuDrawnAnimation_Install(&kAnims);
    // The sizes are global, so they are saved before being overwritten. The off-screen test
    // depends on the 1280 x 720 area set here.
    savedSizes = *RenderSizes_Get();
    RenderSizes_Get()->areaWidth = 1280;
    RenderSizes_Get()->areaHeight = 720;
    QuadRenderer_ResetBatch();
  }
  void TearDown() override {
    // The callback tables are removed before the pointers they use are cleared, so that no
    // installed callback is left that would dereference null.
    QuadRenderer_ResetBatch();
    *RenderSizes_Get() = savedSizes;
    MenuDrawnAnimation_Install(nullptr);
    GuiScreenRenderer_Install(nullptr);
    WkxtTable_ReleaseGroups(0);
    g_quads = nullptr;
    g_anims = nullptr;
  }
  // Quads the radial cut sent straight to the quad batch.
  uint32_t RadialQuads() { return QuadRenderer_Get()->batchCount / 6; }
};

// ---- drawn-element and image records ------------------------------------------

TEST_F(DrawnTest, DrawnRecordsAcrossTheirVersions) {
  // The second and third columns are the mode stored in the record and the mode the child ends up
  // with; the last is the mode left on the image parent. A nonzero mode turns the parent to 9, and
  // in a version 1 record mode 1 also becomes 9 on the child. Mode 0 changes neither.
  struct Case {
    uint32_t drawnVersion;
    uint8_t scaleMode;
    uint8_t expectMode;
    uint8_t expectParentMode;
  } cases[] = {{1, 1, 9, 9}, {1, 2, 2, 9}, {2, 3, 3, 9}, {1, 0, 0, 0}};
  for (const Case& c : cases) {
    // A fresh parent for each case, as loading a child may change the parent's mode and would
    // otherwise carry over to the next row.
    MenuImage parent;
    MenuDrawnSpec d = Image(5, c.drawnVersion);
    d.width = 100;
    d.height = 20;
    d.scaleMode = c.scaleMode;
    Records r(d);
    MenuElement* e = r.Read(&parent, d);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->scaleMode, c.expectMode) << "version " << c.drawnVersion << " mode " << int(c.scaleMode);
    EXPECT_EQ(parent.scaleMode, c.expectParentMode) << "version " << c.drawnVersion << " mode " << int(c.scaleMode);
    EXPECT_EQ(r.Left(), 0u);
  }
  // A page parent keeps its mode.
  MenuPage page;
  MenuDrawnSpec d = Image(5, 1);
  d.scaleMode = 1;
  Records r(d);
  ASSERT_NE(r.Read(&page, d), nullptr);
  EXPECT_EQ(page.scaleMode, 0);
}

// In a version 3 drawn record the size replaces the far corner of the box: left 10 + width 100 =
// 110 and top 5 + height 20 = 25. A version 6 record carries no size, so the element's own box,
// right edge 50, stays.
TEST_F(DrawnTest, OldDrawnRecordsSizeTheElementAndNewerOnesAreOnlyTheirVersion) {
  MenuImage parent;
  MenuDrawnSpec d = Image(5, 3);
  d.width = 100;
  d.height = 20;
  Records r(d);
  MenuElement* e = r.Read(&parent, d);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->bounds[0], 10);
  EXPECT_EQ(e->bounds[1], 5);
  EXPECT_EQ(e->bounds[2], 110);
  EXPECT_EQ(e->bounds[3], 25);

  MenuDrawnSpec later = Image(5, 6);
  later.clipToParent = 1;  // not written past version 5
  later.uv[2] = 0.5f;
  Records r6(later);
  MenuImage* im = static_cast<MenuImage*>(r6.Read(&parent, later));
  ASSERT_NE(im, nullptr);
  EXPECT_FALSE(im->clipToParent);
  EXPECT_EQ(im->uvRect[2], 0.5f) << "the image record follows the version word";
  EXPECT_EQ(im->bounds[2], 50) << "no size either";
  EXPECT_EQ(r6.Left(), 0u);
}

// Runs the same spec through three image versions. Fields that a version does not carry must keep
// their defaults, such as white corners and texture slot -1, even though the spec sets some of
// them. The leftover count shows that reader and writer agree on which fields exist.
TEST_F(DrawnTest, ImageRecordsOfVersionsZeroThreeAndFive) {
  MenuImage parent;
  MenuDrawnSpec v0 = Image(0, 5);
  v0.sprite = 77;
  v0.angle = 1;
  v0.corners[0] = 0x12345678;
  Records r0(v0);
  MenuImage* a = static_cast<MenuImage*>(r0.Read(&parent, v0));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->sprite, 0u);
  EXPECT_EQ(a->angle, 0.0f);
  EXPECT_EQ(a->cornerColours[0], 0xFFFFFFFFu);
  EXPECT_EQ(a->textureSlot, -1) << "no name, no texture";
  EXPECT_EQ(r0.Left(), 0u);

  // Copied from v0 so that the values stay equal and only the layout differs. Sprite and angle now
  // arrive, while the corner colours still do not.
  MenuDrawnSpec v3 = v0;
  v3.version = 3;
  Records r3(v3);
  MenuImage* b = static_cast<MenuImage*>(r3.Read(&parent, v3));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->sprite, 77u);
  EXPECT_EQ(b->angle, 1.0f) << "the dropped string comes before the angle";
  EXPECT_EQ(b->cornerColours[0], 0xFFFFFFFFu);
  EXPECT_EQ(r3.Left(), 0u);

  MenuDrawnSpec v5 = v0;
  v5.version = 5;
  v5.textureFlag = 1;
  Records r5(v5);
  MenuImage* c = static_cast<MenuImage*>(r5.Read(&parent, v5));
  ASSERT_NE(c, nullptr);
  EXPECT_TRUE(c->textureFlag);
  EXPECT_EQ(c->cornerColours[0], 0x12345678u);
  EXPECT_EQ(c->flags, uint32_t(kMenuImageCornerColours)) << "coloured corners are written with their flag";
  // The same record with its one coloured corner turned white, so the difference in flags can come
  // only from the corner colours.
  MenuDrawnSpec white = v5;
  white.corners[0] = 0xFFFFFFFFu;
  Records rw(white);
  MenuImage* d = static_cast<MenuImage*>(rw.Read(&parent, white));
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->flags, 0u) << "white corners keep the element record's flags";
}

TEST_F(DrawnTest, ACutRecordFailsWithoutLeaks) {
  MenuImage parent;
  MenuDrawnSpec d = Image(5, 5);
  std::vector<uint8_t> body = Records::Body(d);
  // Six bytes are taken off the end and the body is entered with the shortened size, so the reader
  // runs out of data inside the record. The load has to report failure to its caller rather than
  // return a half-read child as a success.
  body.resize(body.size() - 6);
  MemReadStream mem(body.data(), uint32_t(body.size()));
  ChunkReader_EnterBody(&mem, uint32_t(body.size()));
  EXPECT_FALSE(MenuVisual_LoadChild(&mem, &parent, 1001, 5, 1));
}

// ---- drawing images -----------------------------------------------------------

TEST_F(DrawnTest, AlphaZeroSkipsOnlyInBlendsOneAndFive) {
  // In blends 1 and 5 an image with zero alpha is dropped before a quad is made. In blends 0 and 2
  // it must still be submitted, so alpha alone is not enough to skip drawing.
  for (uint32_t blend : {1u, 5u, 0u, 2u}) {
    quads.clear();
    MenuImage im;
    Place(&im, 100, 100, 164, 164);
    im.colour[3] = 0;
    im.blendMode = blend;
    im.Draw(0xFFFFFFFFu, 0, nullptr);
    EXPECT_EQ(quads.size(), blend == 1 || blend == 5 ? 0u : 1u) << "blend " << blend;
  }
}

// An index the texture table holds nothing for is missing (said once); an
// untextured quad never is.
TEST(GuiScreenTest, AMissingTextureIsSaidOnce) {
  // Which indices have been reported is remembered across calls. Without this reset an earlier
  // report of 2001 would suppress the message counted below; the reset at the end does the same
  // service for later tests.
  GUIMenu_ResetScreenMetrics();  // no index reported yet
  EXPECT_FALSE(GuiScreen_TextureMissing(-1));
  // The log is measured as a difference, since other tests on this thread may already have written
  // messages.
  const uint32_t before = Log_ThreadMessageCount();
  EXPECT_TRUE(GuiScreen_TextureMissing(2001));
  EXPECT_EQ(Log_ThreadMessageCount(), before + 1);
  EXPECT_TRUE(GuiScreen_TextureMissing(2001));
  EXPECT_EQ(Log_ThreadMessageCount(), before + 1) << "once";
  GUIMenu_ResetScreenMetrics();
}

// Quad corners run clockwise from the top left: 0 top left, 1 top right, 2 bottom right, 3 bottom
// left. Index 0 against index 2 therefore gives opposite corners of the rectangle.
TEST_F(DrawnTest, QuadCornersColoursAndUVs) {
  MenuImage im;
  Place(&im, 100, 100, 164, 132);
  im.textureSlot = 4;
  im.uvRect[0] = 1, im.uvRect[2] = 0;  // mirrored
  // Red 1.5 clamps to 1 and packs as FF, green -0.5 clamps to 0, and blue 0.5 * 255 = 127.5 is cut
  // to 7F. With the default opaque alpha on top this gives FFFF007F.
  im.colour[0] = 1.5f, im.colour[1] = -0.5f, im.colour[2] = 0.5f;
  im.Draw(0xFFFFFFFFu, 0, nullptr);
  ASSERT_EQ(quads.size(), 1u);
  const RenderQuad& q = quads[0];
  EXPECT_EQ(q.x[0], 100);
  EXPECT_EQ(q.y[0], 100);
  EXPECT_EQ(q.x[2], 164);
  EXPECT_EQ(q.y[2], 132);
  EXPECT_EQ(q.u[0], 1);
  EXPECT_EQ(q.u[1], 0);
  EXPECT_EQ(q.v[0], 0);
  EXPECT_EQ(q.v[2], 1);
  EXPECT_EQ(q.colour[0], 0xFFFF007Fu) << "components clamped before packing";
  EXPECT_EQ(q.texture, 4);
  EXPECT_EQ(q.blend, 1);

  quads.clear();
  im.flags |= kMenuImageCornerColours;
  // Corner colours are stored row by row, top left, top right, bottom left, bottom right, while
  // the quad goes round its edge. That is why entries 2 and 3 change places below.
  const uint32_t corners[4] = {0xFF000001u, 0xFF000002u, 0xFF000003u, 0xFF000004u};
  for (int i = 0; i < 4; ++i) im.cornerColours[i] = corners[i];
  im.Draw(0xFFFFFFFFu, 0, nullptr);
  ASSERT_EQ(quads.size(), 1u);
  EXPECT_TRUE(quads[0].perVertexColour);
  EXPECT_EQ(quads[0].colour[0], corners[0]);
  EXPECT_EQ(quads[0].colour[1], corners[1]);
  EXPECT_EQ(quads[0].colour[2], corners[3]) << "bottom right";
  EXPECT_EQ(quads[0].colour[3], corners[2]) << "bottom left";
}

// The rectangle is 64 x 32 about (132, 116). A quarter turn of the rectangle itself swaps the
// extents to 32 x 64. With kMenuImageUnitRotation the turn happens in the unit square before
// scaling, so the extents remain 64 x 32 and the image is turned inside its box.
TEST_F(DrawnTest, RotationTurnsTheRectangleOrTheUnitSquare) {
  struct Case {
    uint32_t flags;
    float spanX, spanY;
  } cases[] = {{0, 32, 64}, {kMenuImageUnitRotation, 64, 32}};
  for (const Case& c : cases) {
    quads.clear();
    MenuImage im;
    im.flags |= c.flags;
    Place(&im, 100, 100, 164, 132);
    im.angle = kPi / 2;
    im.Draw(0xFFFFFFFFu, 0, nullptr);
    ASSERT_EQ(quads.size(), 1u);
    // The corners change places when turned, so the test compares the extent over all four rather
    // than single corners. The tolerance absorbs the rounding of kPi and of the sine and cosine.
    float lx = 1e9f, hx = -1e9f, ly = 1e9f, hy = -1e9f;
    for (int i = 0; i < 4; ++i) {
      lx = std::fmin(lx, quads[0].x[i]), hx = std::fmax(hx, quads[0].x[i]);
      ly = std::fmin(ly, quads[0].y[i]), hy = std::fmax(hy, quads[0].y[i]);
    }
    EXPECT_NEAR(hx - lx, c.spanX, 1e-3f) << "flags " << c.flags;
    EXPECT_NEAR(hy - ly, c.spanY, 1e-3f) << "flags " << c.flags;
    EXPECT_NEAR((lx + hx) / 2, 132, 1e-3f) << "about the centre";
    EXPECT_NEAR((ly + hy) / 2, 116, 1e-3f) << "about the centre";
  }
}

// An image is skipped when its rectangle lies wholly beyond one edge of the 1280 x 720 area. With
// right edge -1 it is skipped, with right edge 1 it is drawn, and its left corner is still at -100
// because the screen edge does not trim the quad.
TEST_F(DrawnTest, OffScreenImagesAreSkippedAndOverlappingOnesDrawnWhole) {
  struct Case {
    float l, t, r, b;
    size_t expect;
  } cases[] = {{-100, 10, -1, 50, 0}, {-100, 10, 1, 50, 1}, {1281, 10, 1400, 50, 0}, {10, 721, 50, 800, 0},
               {10, -50, 50, -0.5f, 0}, {1279, 719, 1300, 740, 1}};
  for (const Case& c : cases) {
    quads.clear();
    MenuImage im;
    Place(&im, c.l, c.t, c.r, c.b);
    im.Draw(0xFFFFFFFFu, 0, nullptr);
    ASSERT_EQ(quads.size(), c.expect) << c.l << "," << c.t;
    if (c.expect) {
      EXPECT_EQ(quads[0].x[0], c.l);
    }
  }
}

TEST_F(DrawnTest, ClippingToTheParentCutsTheQuadAndItsUVs) {
  ClipParent parent;
  parent.clip[0] = 132, parent.clip[1] = 0, parent.clip[2] = 400, parent.clip[3] = 400;
  // Allocated with new because the parent takes ownership of its children; an image on the stack
  // would be destroyed twice.
  MenuImage* im = new MenuImage;
  MenuElement_AddChild(&parent, im);
  Place(im, 100, 100, 164, 164);
  im->uvRect[0] = 0.2f, im->uvRect[2] = 0.6f;
  im->Draw(0xFFFFFFFFu, 0, nullptr);
  ASSERT_EQ(quads.size(), 1u);
  EXPECT_EQ(quads[0].x[0], 100) << "without the flag nothing is clipped";

  quads.clear();
  // The clip starts at 132, halfway across the 100 to 164 rectangle. The left u moves by the same
  // half: 0.2 + 0.5 * (0.6 - 0.2) = 0.4. The right and top edges lie inside the clip, so their UVs
  // keep their values.
  im->clipToParent = true;
  im->Draw(0xFFFFFFFFu, 0, nullptr);
  ASSERT_EQ(quads.size(), 1u);
  EXPECT_EQ(quads[0].x[0], 132);
  EXPECT_EQ(quads[0].x[1], 164);
  EXPECT_FLOAT_EQ(quads[0].u[0], 0.4f) << "u moves to the middle of the range";
  EXPECT_FLOAT_EQ(quads[0].u[1], 0.6f);
  EXPECT_EQ(quads[0].v[0], 0);

  quads.clear();
  // The clip now begins right of the image, whose right edge is 164. A quad is still submitted,
  // but collapsed to zero width and not turned inside out.
  parent.clip[0] = 200;  // apart: nothing left of it
  im->Draw(0xFFFFFFFFu, 0, nullptr);
  ASSERT_EQ(quads.size(), 1u);
  EXPECT_EQ(quads[0].x[1] - quads[0].x[0], 0);
}

// Property 33 holds two angles in radians, and the span between them selects the path: half a turn
// is cut into pieces in the quad batch, a full turn is drawn as the ordinary single quad.
TEST_F(DrawnTest, RadialCutAndTheFullTurn) {
  MenuImage im;
  Place(&im, 100, 100, 164, 164);
  AddProperty(&im, 33, {0, kPi});
  im.Draw(0xFFFFFFFFu, 0, nullptr);
  EXPECT_EQ(quads.size(), 0u) << "half a turn goes through the radial cut";
  EXPECT_GT(RadialQuads(), 0u);
  // The batch accumulates, so the pieces of the first draw must be dropped before the zero count
  // below can mean anything.
  QuadRenderer_ResetBatch();
  float turn = 6.2831855f;
  // The value is raw bytes, so the second float is overwritten at byte offset 4. The first angle
  // remains 0.
  std::memcpy(im.properties[0]->value + 4, &turn, 4);
  im.Draw(0xFFFFFFFFu, 0, nullptr);
  EXPECT_EQ(quads.size(), 1u) << "exactly a full turn is the plain quad";
  EXPECT_EQ(RadialQuads(), 0u);
}

TEST_F(DrawnTest, ProgressBarsCutTheirImageOrWipeASector) {
  // Mode 2 at a quarter: the left quarter of the rectangle, with the left
  // quarter of the UVs when asked and the whole texture squeezed otherwise.
  for (uint32_t flags : {1u, 0u}) {
    quads.clear();
    MenuProgressBar bar;
    MenuImage* im = new MenuImage;
    im->elementId = 77;
    im->flags = 0x43F;
    Place(im, 100, 100, 200, 140);
    MenuElement_AddChild(&bar, im);
    // The part refers to its image by element id, 77, which must match the id given to the child
    // above.
    MenuProgressBar_SetPart(&bar, 0, 77, kProgressRight, flags);
    bar.fraction = 0.25f;
    bar.Draw(0xFFFFFFFFu, 0, nullptr);
    ASSERT_EQ(quads.size(), 1u) << flags;
    // A quarter of the 100 pixel width is 25. With the flag u ends at 0.25, so the picture is
    // uncovered; without it u still reaches 1 and the whole picture is squeezed into 25 pixels.
    EXPECT_FLOAT_EQ(quads[0].x[1] - quads[0].x[0], 25) << flags;
    EXPECT_FLOAT_EQ(quads[0].u[1], flags ? 0.25f : 1.0f) << flags;
    // The bar alters the image just for the duration of the draw. If the rectangle or UVs were not
    // put back, each frame would cut an already cut image.
    EXPECT_EQ(im->rect[2], 200) << "the image's own rectangle comes back";
    EXPECT_EQ(im->uvRect[2], 1);
  }
  // Sectors: nothing at 0, the plain image at 1, the radial cut between.
  const struct {
    // `quads` counts what reached the recorder and `radial` tells whether the batch received
    // pieces. At 0.5 the recorder must stay empty, since the sector goes wholly to the batch.
    uint32_t mode;
    float fraction;
    size_t quads;
    bool radial;
  } cases[] = {{5, 0, 0, false}, {5, 1, 1, false}, {6, 0, 0, false}, {6, 1, 1, false}, {5, 0.5f, 0, true}, {6, 0.5f, 0, true}};
  for (const auto& c : cases) {
    quads.clear();
    QuadRenderer_ResetBatch();
    MenuProgressBar bar;
    MenuImage* im = new MenuImage;
    im->elementId = 78;
    im->flags = 0x43F;
    Place(im, 100, 100, 164, 164);
    MenuElement_AddChild(&bar, im);
    MenuProgressBar_SetPart(&bar, 0, 78, c.mode, 0);
    bar.fraction = c.fraction;
    bar.Draw(0xFFFFFFFFu, 0, nullptr);
    EXPECT_EQ(quads.size(), c.quads) << "mode " << c.mode << " at " << c.fraction;
    EXPECT_EQ(RadialQuads() > 0, c.radial) << "mode " << c.mode << " at " << c.fraction;
  }
}

// The image's nine values are a UV rectangle for the first pass, one for the second, and the
// weight of the second, 0.25. The first pass thus covers u 0 to 0.5 at alpha 0.75, the second
// starts at u 0.5 at alpha 0.25. The parent's animation shifts x by 10, so the left edge lands at
// 110.
TEST_F(DrawnTest, CrossfadeDrawsASecondPassAndAncestorsAnimate) {
  MenuElement parent;
  MenuImage* im = new MenuImage;
  MenuElement_AddChild(&parent, im);
  Place(im, 100, 100, 164, 164);
  AddBinding(im);
  AddBinding(&parent);
  anims.element[0] = im;
  anims.value[0].kind = 14;
  anims.value[0].count = 9;
  const float v[9] = {0, 0, 0.5f, 1, 0.5f, 0, 1, 1, 0.25f};
  for (int i = 0; i < 9; ++i) anims.value[0].v[i] = v[i];
  anims.element[1] = &parent;
  anims.value[1].kind = 1;
  anims.value[1].count = 2;
  anims.value[1].v[0] = 10;
  im->Draw(0xFFFFFFFFu, 0, nullptr);
  ASSERT_EQ(quads.size(), 2u);
  EXPECT_EQ(quads[0].x[0], 110) << "the parent's animation moves the child";
  EXPECT_EQ(quads[0].u[1], 0.5f);
  EXPECT_EQ(quads[1].u[0], 0.5f);
  // The top byte of the packed colour is alpha, cut down and not rounded: 0.75 * 255 = 191.25
  // gives 191, and 0.25 * 255 = 63.75 gives 63.
  EXPECT_EQ(quads[0].colour[0] >> 24, uint32_t(0.75f * 255));
  EXPECT_EQ(quads[1].colour[0] >> 24, uint32_t(0.25f * 255));
}

// Each axis decides on its own. At 64 x 64 pixels the 64 texels map one to one and the UVs are
// untouched. At 128 x 64 the width is stretched, so u moves in by half a texel, 0.5 / 64 of the
// 0.5 range = 0.00390625, while v stays 0.
TEST_F(DrawnTest, SpritesAreInsetHalfATexelUnlessDrawnOneToOne) {
  WkxtRecord rec{};
  rec.slot = -1;
  rec.u0 = 0, rec.v0 = 0, rec.u1 = 0.5f, rec.v1 = 0.5f;  // 64 x 64 texels of a 128 x 128 texture
  rec.width = 128, rec.height = 128;
  rec.key = 501;
  ASSERT_TRUE(WkxtRecord_Add(rec));
  rec.key = 502;
  // A sprite whose UV range is empty, and further down an image of zero width, would put a zero in
  // a division. The finite check below covers both.
  rec.u1 = 0;  // no width
  ASSERT_TRUE(WkxtRecord_Add(rec));
  struct Case {
    uint32_t sprite;
    float width, height;
    float u0, v0;
  } cases[] = {{501, 64, 64, 0, 0}, {501, 128, 64, 0.5f / 64 * 0.5f, 0}, {502, 64, 64, 0, 0}, {501, 0, 64, 0, 0}};
  for (const Case& c : cases) {
    quads.clear();
    MenuImage im;
    Place(&im, 100, 100, 100 + c.width, 100 + c.height);
    im.sprite = c.sprite;
    im.Draw(0xFFFFFFFFu, 0, nullptr);
    ASSERT_EQ(quads.size(), 1u);
    for (int k = 0; k < 4; ++k) EXPECT_TRUE(std::isfinite(quads[0].u[k]) && std::isfinite(quads[0].v[k]));
    EXPECT_FLOAT_EQ(quads[0].u[0], c.u0) << c.sprite << " at " << c.width;
    EXPECT_FLOAT_EQ(quads[0].v[0], c.v0) << c.sprite << " at " << c.width;
  }
  quads.clear();
  // A sprite key that was never added draws nothing at all, unlike an image with no sprite and no
  // texture, which is drawn as a plain quad.
  MenuImage missing;
  Place(&missing, 0, 0, 10, 10);
  missing.sprite = 999;
  missing.Draw(0xFFFFFFFFu, 0, nullptr);
  EXPECT_EQ(quads.size(), 0u);
}

TEST_F(DrawnTest, HiddenElementsDrawNothing) {
  MenuImage im;
  Place(&im, 0, 0, 10, 10);
  // The rectangle is on screen and the default colour is opaque, so this flag is the sole reason
  // for the quad to be absent.
  im.flags |= 0x100;
  im.Draw(0xFFFFFFFFu, 0, nullptr);
  EXPECT_EQ(quads.size(), 0u);
}

// ---- scripts ----------------------------------------------------------------------

MenuImageParams* g_params = nullptr;

// Parameters reach an element only while its own update command runs, and only if it is an image.
// Three calls are made: from the image's script, from the text's script, and from outside any
// script. Only the first may have an effect.
TEST_F(DrawnTest, ImageParamsActOnlyOnARunningImageScript) {
  MenuImageParams params;
  params.applyColour = true;
  params.colour[0] = 0.25f;
  params.applyRect = true;
  // Given as position and size, and stored as edges: left 5 + width 10 = 15 and top 6 + height 20
  // = 26.
  params.rect[0] = 5, params.rect[1] = 6, params.rect[2] = 10, params.rect[3] = 20;
  params.textureSlot = 9;
  // The command is a function pointer and cannot capture, so it finds the parameters through this
  // global. It must be set before an Update runs the command.
  g_params = &params;
  ConsoleCommand* cmd = ConsoleCommand_InitStringArg(new ConsoleCommand, u"GuiTest.Picture", [](const char*, bool, bool) {
    MenuImageParams_ApplyToCurrent(*g_params);
    return true;
  });
  Console_RegisterNewCommand(u"GuiTest.Picture", cmd);
  MenuImage im;
  MenuText text;
  for (MenuElement* e : {static_cast<MenuElement*>(&im), static_cast<MenuElement*>(&text)}) {
    e->scripts = new MenuElementScripts;
    std::strcpy(e->scripts->updateCommand.text, "GuiTest.Picture");
    e->Update(0.1f);
  }
  // Both updates are over, so this must find no current element. A stale pointer would send the
  // parameters to the element updated last.
  MenuImageParams_ApplyToCurrent(params);  // no script running
  Console_UnregisterCommand(cmd);
  g_params = nullptr;
  EXPECT_EQ(im.colour[0], 0.25f);
  EXPECT_EQ(im.textureSlot, 9);
  EXPECT_EQ(im.bounds[2], 15);
  EXPECT_EQ(im.bounds[3], 26);
  EXPECT_EQ(text.colour[0], 1.0f) << "a Text's script changes nothing";
  EXPECT_EQ(text.bounds[2], 0);
}

// ---- texts --------------------------------------------------------------------------

struct TextDraw {
  // One recorded text call. The string is copied because the drawing code's buffer need not
  // outlive the call; `revealedCount` has meaning only when `revealed` is true.
  std::u16string text;
  TextRect rect;
  float x;
  uint32_t colour, flags;
  bool revealed;
  uint32_t revealedCount;
};
std::vector<TextDraw>* g_texts = nullptr;
uint32_t g_frame = 0;
float g_step = 0.1f;

// The first callback takes plain draws and the second draws with a reveal animation, which the
// `revealed` field keeps apart. Both push into g_texts, so it must be set before a text draws.
const MenuTextOutput kTextRecorder = {
    [](const char16_t* t, const TextRect* r, float x, float, float, float, uint32_t c, uint32_t f, const uint32_t*,
       const TextRect*) {
      g_texts->push_back({t, *r, x, c, f, false, 0});
      return true;
    },
    [](const char16_t* t, const TextRect* r, float x, float, float, float, uint32_t c, uint32_t f, const TextAnim& a) {
      g_texts->push_back({t, *r, x, c, f, true, a.revealedCount});
      return true;
    }};
// Time is fully under the test's control: the frame number and the step change only when a test
// writes them.
const MenuTextClock kTextClock = {[] { return g_frame; }, [] { return g_step; }};

struct FontHandler : ChunkHandler {
  bool HandleChunk(const ChunkHeader& h, ChunkReader* s) override { return FontChunk_Load(h, s); }
} g_fontHandler;

// Adds fonts, a text recorder and a hand-driven clock to the quad fixture. Expected positions are
// written as multiples of `advance`, the measured width of one character, so they do not depend on
// the font's actual pixel size.
struct TextTest : DrawnTest {
  std::vector<TextDraw> texts;
  float advance = 0;
  void SetUp() override {
    DrawnTest::SetUp();
    g_texts = &texts;
    g_frame = 10;
    g_step = 0.1f;
    MenuText_SetOutput(&kTextRecorder);
    MenuText_SetClock(&kTextClock);
    // Fonts are global; emptying the list first ensures the lookups below find those loaded here.
    // The chunk handler must be installed before the dispatch loop, or the FONT chunks would have
    // no reader.
    Fonts_ReleaseAll();
    ChunkDispatcher_Install(ChunkTag("FONT"), &g_fontHandler);
    ChunkBuilder b;
    b.FileHeader();
    // The fonts cover space to 'z', which includes each character the tests draw. Apart from name
    // and texture they differ in one argument, 0 or 1, and only the second accepts a style block.
    FontWriter_Chunk(b, 4, "Plain.fnt", 10.0f, 0, 0, {FontWriter_DensePage("p.dds", ' ', 'z', 256)});
    FontWriter_Chunk(b, 4, "Styled.fnt", 10.0f, 1, 0, {FontWriter_DensePage("s.dds", ' ', 'z', 256)});
    b.EndMarker();
    std::vector<uint8_t> file = b.Take();
    MemReadStream s(file.data(), uint32_t(file.size()));
    ASSERT_TRUE(ChunkReader_ReadFileHeader(&s));
    while (Chunk_Dispatch(&s, -1)) {
    }
    // A fatal failure in SetUp makes GoogleTest skip the test body but still run TearDown, so
    // these checks guard the later tests against measuring with a missing font.
    ASSERT_GE(Font_FindByName("\\fonts\\Plain"), 0);
    Font_Select(Font_FindByName("\\fonts\\Plain"));
    advance = Text_MeasureString(u"A", 1.0f, ~0u);
    ASSERT_GT(advance, 0);
    // The tests count widths by characters, dots included, which holds only if letters and the
    // full stop are equally wide.
    ASSERT_EQ(Text_MeasureString(u"A.b", 1.0f, ~0u), 3 * advance) << "a fixed-advance font";
  }
  void TearDown() override {
    // Undone in the reverse spirit of SetUp: handler, fonts, clock and output go first, then the
    // pointer the output used, and the base fixture last.
    ChunkDispatcher_Install(ChunkTag("FONT"), nullptr);
    Fonts_ReleaseAll();
    MenuText_SetClock(nullptr);
    MenuText_SetOutput(nullptr);
    g_texts = nullptr;
    DrawnTest::TearDown();
  }
  // A text element of `chars` characters whose box is `width` pixels.
  void Make(MenuText* t, const std::u16string& s, float width) {
    // Both the screen rectangle and the design box are set to the same size, so one design unit is
    // one pixel. Clearing the flags leaves a left-aligned text that may be shortened.
    Place(t, 0, 0, width, 40);
    t->bounds[2] = width;
    t->bounds[3] = 40;
    t->textFlags = 0;
    MenuText_SetText(t, s.c_str());
  }
};

TEST_F(TextTest, LongSingleLinesAreShortenedWithDots) {
  MenuText t;
  const std::u16string ten = u"ABCDEFGHIJ";
  Make(&t, ten, 10 * advance - 20);
  t.Draw(0xFFFFFFFFu, 0, nullptr);
  ASSERT_EQ(texts.size(), 1u);
  // Three character widths are reserved for the dots. With an advance of 20 or more, nine
  // characters fit into 10 * advance - 20, so six letters remain: "ABCDEF...".
  const size_t kept = size_t((10 * advance - 20) / advance) - 3;
  EXPECT_EQ(texts[0].text, ten.substr(0, kept) + u"...");

  struct Case {
    uint32_t flags;
    float marquee;
  } whole[] = {{0x80, 0}, {0, 5}};
  for (const Case& c : whole) {
    texts.clear();
    MenuText u;
    Make(&u, ten, 10 * advance - 20);
    u.textFlags = c.flags;
    u.marqueeSpeed = c.marquee;
    u.Draw(0xFFFFFFFFu, 0, nullptr);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts[0].text, ten) << "flags " << c.flags << " marquee " << c.marquee;
  }
}

TEST_F(TextTest, OnlyTextsUnder128CharactersAreShortened) {
  for (size_t n : {127u, 128u}) {
    texts.clear();
    MenuText t;
    const std::u16string s(n, u'x');
    Make(&t, s, 50 * advance);
    t.Draw(0xFFFFFFFFu, 0, nullptr);
    ASSERT_EQ(texts.size(), 1u);
    // Fifty characters fit, so 127 are cut to 47 and three dots. At 128 the text is passed on
    // unshortened even though it is far too wide.
    const std::u16string expect = n == 127 ? std::u16string(47, u'x') + u"..." : s;
    EXPECT_EQ(texts[0].text, expect);
  }
}

TEST_F(TextTest, MarqueeStartsStillThenScrollsAndWraps) {
  MenuText t;
  const std::u16string s = u"ABCDEFGHIJ";
  Make(&t, s, 5 * advance);
  // Speed is in pixels per second: 10 * advance * 0.2 s moves the text by two characters per draw.
  t.marqueeSpeed = advance * 10;  // two characters a frame of 0.2 s
  g_step = 0.2f;
  t.Draw(0xFFFFFFFFu, 0, nullptr);
  ASSERT_EQ(texts.size(), 1u) << "the first draw is not scrolled";
  EXPECT_EQ(texts[0].x, 0);
  texts.clear();
  t.Draw(0xFFFFFFFFu, 0, nullptr);
  ASSERT_EQ(texts.size(), 3u) << "text, gap, text";
  // The ten characters start at -2, so the gap of eight spaces starts at 8 and the second copy at
  // 16. Text and gap together make a period of 18 characters.
  EXPECT_FLOAT_EQ(texts[0].x, -2 * advance);
  EXPECT_EQ(texts[1].text, u"        ");
  EXPECT_FLOAT_EQ(texts[1].x, 8 * advance);
  EXPECT_FLOAT_EQ(texts[2].x, 16 * advance);
  EXPECT_EQ(texts[0].flags & 0x80, 0u);
  // The offset goes from 2 to 2 + 8 * 2 = 18, one whole period. The next draw adds 2 and must show
  // -2 again instead of -20.
  for (int i = 0; i < 8; ++i) t.Draw(0xFFFFFFFFu, 0, nullptr);  // 18 characters: one period of 18
  texts.clear();
  t.Draw(0xFFFFFFFFu, 0, nullptr);
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_NEAR(texts[0].x, -2 * advance, 1e-3f) << "wrapped by the text and its gap";
  // The page becoming active re-arms it.
  MenuMessage opened;
  opened.kind = kMenuMessageOpened;
  t.DeliverMessage(opened);
  texts.clear();
  t.Draw(0xFFFFFFFFu, 0, nullptr);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].x, 0);

  MenuText fits;
  Make(&fits, u"AB", 5 * advance);
  fits.marqueeSpeed = 100;
  texts.clear();
  fits.Draw(0xFFFFFFFFu, 0, nullptr);
  // The first draw never scrolls, so a second one is needed to show that a text narrower than its
  // box stays put.
  fits.Draw(0xFFFFFFFFu, 0, nullptr);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[1].x, 0) << "text that fits never scrolls";
}

// The reveal counts time over consecutive drawn frames. Each draw adds 0.1 s, or ten characters,
// so the frame number has to go up by exactly one before a draw that should continue. A larger
// jump or a different text starts the count again at 10.
TEST_F(TextTest, RevealRestartsForNewTextsAndAfterAnUndrawnFrame) {
  MenuText t;
  Make(&t, u"hello there", 40 * advance);
  MenuText_EnableReveal(&t, true);
  t.reveal->revealOn = 1;
  t.Draw(0xFFFFFFFFu, 0, nullptr);  // restarts: 0.1 s in
  ++g_frame;
  t.Draw(0xFFFFFFFFu, 0, nullptr);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_TRUE(texts[1].revealed);
  // The count is a matter of time alone and is not capped at the length: "hello there" has 11
  // characters, yet 20 and then 30 are reported.
  EXPECT_EQ(texts[1].revealedCount, 20u) << "0.2 s at 100 characters a second";
  MenuText_SetText(&t, u"HELLO THERE");  // the same ignoring case
  ++g_frame;
  t.Draw(0xFFFFFFFFu, 0, nullptr);
  EXPECT_EQ(texts.back().revealedCount, 30u);
  MenuText_SetText(&t, u"goodbye");
  ++g_frame;
  t.Draw(0xFFFFFFFFu, 0, nullptr);
  EXPECT_EQ(texts.back().revealedCount, 10u) << "a new text starts again";
  g_frame += 2;  // a frame without drawing
  t.Draw(0xFFFFFFFFu, 0, nullptr);
  EXPECT_EQ(texts.back().revealedCount, 10u);
}

TEST_F(TextTest, AlphaBlendsAndScriptAnswers) {
  for (uint32_t blend : {1u, 0u}) {
    texts.clear();
    MenuText t;
    Make(&t, u"AB", 40 * advance);
    t.colour[3] = 0;
    t.blendMode = blend;
    t.Draw(0xFFFFFFFFu, 0, nullptr);
    EXPECT_EQ(texts.size(), blend == 1 ? 0u : 1u) << "blend " << blend;
  }
  MenuText t;
  Make(&t, u"AB", 40 * advance);
  // Alpha is back at its default here, so only the red component is out of range; 2.0 clamps to 1
  // and the packed colour is plain white.
  t.colour[0] = 2.0f;
  t.Draw(0xFFFFFFFFu, 0, nullptr);
  EXPECT_EQ(texts.back().colour, 0xFFFFFFFFu) << "components clamped";
  EXPECT_EQ(texts.back().flags & 0x100, 0x100u);
  // An answer sets the text; no answer clears it.
  ConsoleCommand* cmd = ConsoleCommand_InitStringArg(new ConsoleCommand, u"GuiTest.Say", [](const char*, bool, bool) {
    Console_Print(u"spoken");
    return true;
  });
  Console_RegisterNewCommand(u"GuiTest.Say", cmd);
  t.scripts = new MenuElementScripts;
  std::strcpy(t.scripts->updateCommand.text, "GuiTest.Say");
  t.Update(0.1f);
  // The text may be null, and building a string from a null pointer is undefined, hence the
  // fallback to an empty literal.
  EXPECT_EQ(std::u16string(t.text ? t.text : u""), u"spoken");
  // An unknown command prints nothing, so the text is released and becomes null, not merely empty.
  std::strcpy(t.scripts->updateCommand.text, "GuiTest.NoSuchCommand");
  t.Update(0.1f);
  EXPECT_EQ(t.text, nullptr);
  Console_UnregisterCommand(cmd);
  // An answer of several lines (a dialog's question and its second line)
  // becomes the whole text, and the next run's answer replaces it.
  ConsoleCommand* lines = ConsoleCommand_InitStringArg(new ConsoleCommand, u"GuiTest.Lines", [](const char*, bool, bool) {
    // The answer ends in a line break and a space, which do not appear in the expected text:
    // trailing white space is trimmed while the break between the two lines is kept.
    Console_Printf(u"%s\n%s\n ", u"NO GAMES FOUND.", u"SEARCH AGAIN?");
    return true;
  });
  Console_RegisterNewCommand(u"GuiTest.Lines", lines);
  std::strcpy(t.scripts->updateCommand.text, "GuiTest.Lines");
  t.Update(0.1f);
  EXPECT_EQ(std::u16string(t.text ? t.text : u""), u"NO GAMES FOUND.\nSEARCH AGAIN?");
  t.Update(0.1f);
  EXPECT_EQ(std::u16string(t.text ? t.text : u""), u"NO GAMES FOUND.\nSEARCH AGAIN?") << "not appended twice";
  Console_UnregisterCommand(lines);
}

TEST_F(TextTest, PointsHitTheTextsSpanByItsAlignment) {
  struct Case {
    uint32_t flags;
    // The box is 20 characters wide and the text three. Left-aligned it spans 0 to 3, with 0x8 it
    // spans 17 to 20, and with 0x4 it is centred from 8.5 to 11.5, so 10 hits and 8 misses. Points
    // in the empty part of the box do not count.
    float inside, outside;
  } cases[] = {{0, 1, 3 * advance + 1}, {0x8, 20 * advance - 1, 17 * advance - 1}, {0x4, 10 * advance, 8 * advance}};
  for (const Case& c : cases) {
    MenuText t;
    Make(&t, u"ABC", 20 * advance);
    t.textFlags = c.flags;
    EXPECT_TRUE(t.ContainsPoint(c.inside, 10)) << "flags " << c.flags;
    EXPECT_FALSE(t.ContainsPoint(c.outside, 10)) << "flags " << c.flags;
    EXPECT_FALSE(t.ContainsPoint(c.inside, 41)) << "below";
  }
}

TEST_F(TextTest, TextRecordsCountedTextsAndStyles) {
  MenuImage parent;
  MenuDrawnSpec d;
  d.typeId = 1002;
  d.version = 4;
  d.element.name = "t";
  d.text = "Counted";
  d.textFlags = 0x8000;
  Records r(d);
  MenuText* t = static_cast<MenuText*>(r.Read(&parent, d));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(std::u16string(t->text), u"Counted");
  // The record holds 0x8000 and the loader sets one more bit, giving 0x8080. That is the bit which
  // keeps long texts from being shortened.
  EXPECT_EQ(t->textFlags, 0x8080u) << "version 4 adds 0x80";
  EXPECT_EQ(r.Left(), 0u);

  // The count claims 5000 characters where the body has only a few bytes. The loader must refuse
  // the record instead of reading beyond the end, and Read() then returns null.
  d.textCountOverride = 5000;  // more characters than the chunk holds
  Records cut(d);
  EXPECT_EQ(cut.Read(&parent, d), nullptr);

  // A style block for a font without styles is read and dropped; with a
  // styled font it is kept. The reveal and style blocks follow the children.
  for (const char* font : {"\\fonts\\Plain", "\\fonts\\Styled"}) {
    MenuDrawnSpec s;
    s.typeId = 1002;
    s.version = 12;
    s.element.name = "s";
    s.font = font;
    s.textKey = 44;
    s.hasReveal = 1;
    s.hasStyle = 1;
    // The child is there to separate the element fields from the trailing blocks: if it were read
    // at the wrong place, the reveal and style would be misread as well.
    s.children = {Image(0, 5)};
    Records rs(s);
    MenuText* st = static_cast<MenuText*>(rs.Read(&parent, s));
    ASSERT_NE(st, nullptr) << font;
    EXPECT_EQ(st->style != nullptr, std::string(font) == "\\fonts\\Styled") << font;
    EXPECT_NE(st->reveal, nullptr);
    EXPECT_EQ(st->textKey, 44u);
    EXPECT_EQ(st->textTable, 3347807u);
    EXPECT_EQ(st->childCount, 1);
    // Zero for the plain font too: its unused style block must still be consumed, or whatever
    // follows in a child list would be read from the wrong offset.
    EXPECT_EQ(rs.Left(), 0u) << font;
  }
}

// CopyFrom takes over the class's own fields, while CopyAspect takes one group. Group 5 carries a
// texture slot, sprite or text but neither clipToParent nor a text's style; group 8 carries the
// style.
TEST_F(TextTest, CopiesTakeTheClassFieldsAndAspectsTheirGroup) {
  MenuImage a, b, c;
  a.clipToParent = true;
  a.uvRect[2] = 0.5f, a.angle = 1, a.sprite = 9, a.textureSlot = 3, a.cornerColours[3] = 7;
  a.SetTextureFlag(true);
  MenuImage_CopyFrom(&b, &a);
  EXPECT_TRUE(b.clipToParent);
  EXPECT_EQ(b.uvRect[2], 0.5f);
  EXPECT_EQ(b.sprite, 9u);
  EXPECT_EQ(b.cornerColours[3], 7u);
  EXPECT_TRUE(b.GetTextureFlag());
  MenuImage_CopyAspect(&c, &a, 5);
  EXPECT_FALSE(c.clipToParent) << "appearance only";
  EXPECT_EQ(c.textureSlot, 3);
  MenuText t;
  // A source of another class must be ignored, because its memory has no image fields to read. The
  // sprite is still 9 from the copy before.
  MenuImage_CopyAspect(&c, &t, 5);  // not an image: nothing
  EXPECT_EQ(c.sprite, 9u);

  MenuText s, u;
  // The font is named by the hash of its path, and is set before the style is requested because a
  // style belongs to a font that has styles.
  s.fontHash = NameHash_Compute("\\fonts\\Styled");
  MenuText_EnsureStyle(&s);
  ASSERT_NE(s.style, nullptr);
  s.style->tolerance = 0.25f;
  MenuText_SetText(&s, u"copy me");
  MenuText_EnableReveal(&s, true);
  s.reveal->charDelay = 0.5f;
  s.scale = 2;
  MenuText_CopyFrom(&u, &s);
  EXPECT_EQ(std::u16string(u.text), u"copy me");
  ASSERT_NE(u.reveal, nullptr);
  EXPECT_EQ(u.reveal->charDelay, 0.5f);
  ASSERT_NE(u.style, nullptr);
  EXPECT_EQ(u.style->tolerance, 0.25f);
  EXPECT_EQ(u.scale, 2);
  MenuText v;
  MenuText_CopyAspect(&v, &s, 5);
  EXPECT_EQ(v.style, nullptr) << "group 5 leaves the style";
  EXPECT_EQ(std::u16string(v.text), u"copy me");
  MenuText_CopyAspect(&v, &s, 8);
  ASSERT_NE(v.style, nullptr);
  EXPECT_EQ(v.style->tolerance, 0.25f);

  MenuPath p, q;
  p.curve = new Curve2D;
  ASSERT_TRUE(Vec2Curve_SetSampleCount(p.curve, 2));
  p.curve->samples[2] = 8;
  p.position = 0.5f;
  MenuPath_CopyFrom(&q, &p);
  ASSERT_NE(q.curve, nullptr);
  // The curve is duplicated, not shared: each path holds its own, so changing or destroying one
  // leaves the other intact.
  EXPECT_NE(q.curve, p.curve);
  EXPECT_EQ(q.curve->samples[2], 8);
  EXPECT_EQ(q.position, 0.5f);
  // Releasing the old curve before copying would destroy the source here, as source and target are
  // the same object.
  MenuPath_CopyFrom(&q, &q);
  ASSERT_NE(q.curve, nullptr) << "a copy onto itself keeps its curve";
}

// ---- curves and paths -------------------------------------------------------------

TEST(DrawnCurves, SampledAndKeyedEvaluation) {
  // With five samples x is scaled by 4: 0.625 lands at 2.5, halfway between 20 and 40, giving 30.
  // Beyond the end the last sample holds. Just below zero the first segment is extended, so -0.1
  // gives -0.4 and -4, whereas -1 returns the first sample.
  Curve2D c;
  ASSERT_TRUE(Vec2Curve_SetSampleCount(&c, 5));
  const float ys[5] = {0, 10, 20, 40, 80};
  for (int i = 0; i < 5; ++i) c.samples[2 * i] = float(i), c.samples[2 * i + 1] = ys[i];
  struct Case {
    float x, ex, ey;
  } cases[] = {{0.5f, 2, 20}, {0.625f, 2.5f, 30}, {1.2f, 4, 80}, {-0.1f, -0.4f, -4}, {-1, 0, 0}};
  for (const Case& k : cases) {
    float p[2];
    Curve2D_Evaluate(&c, p, k.x);
    EXPECT_FLOAT_EQ(p[0], k.ex) << k.x;
    EXPECT_FLOAT_EQ(p[1], k.ey) << k.x;
  }
  Curve2D keyed;
  const float pts[4][3] = {{0, 0, 0}, {1, 10, 0}, {2, 0, 0}, {3, 10, 0}};
  // Keys lie at times 0 to 3, and unlike sampled curves a keyed curve is evaluated at the key time
  // itself, not at a fraction of its length.
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(Vec2Curve_AddKey(&keyed, pts[i], float(i)));
  float p[2];
  Curve2D_Evaluate(&keyed, p, 1.5f);
  // Catmull-Rom through all four at t = 0.5.
  EXPECT_FLOAT_EQ(p[0], 0.5f * ((2 - 0) * 0.5f + (0 - 5 + 8 - 3) * 0.25f + (3 - 6 + 3 - 0) * 0.125f) + 1);
  EXPECT_FLOAT_EQ(p[1], 5);
  // The spline needs a neighbour on both sides, so the first and last segments are straight lines.
  // The value tells them apart: doubling the first key for a spline would give 5.625 here and not
  // 5.
  Curve2D_Evaluate(&keyed, p, 0.5f);
  EXPECT_FLOAT_EQ(p[1], 5) << "linear: no key before";
  Curve2D_Evaluate(&keyed, p, 2.25f);
  EXPECT_FLOAT_EQ(p[1], 2.5f) << "linear: no key after";
  Curve2D copy;
  ASSERT_TRUE(Curve2D_Copy(&copy, &keyed));
  Curve2D_Evaluate(&copy, p, 1.5f);
  EXPECT_FLOAT_EQ(p[1], 5);
}

TEST(DrawnCurves, PathsOffsetTheirChildrenAndProjectPoints) {
  MenuPath path;
  // Bounds are design units and the rectangle is pixels, so x is scaled by 200 / 100 = 2 and y by
  // 1. Offsets go from design to pixels, projected points the other way.
  path.bounds[2] = 100, path.bounds[3] = 50;
  Place(&path, 0, 0, 200, 50);  // twice as wide as its bounds
  float off[2];
  path.GetChildOffset(off);
  EXPECT_EQ(off[0], 0) << "no curve, no offset";
  EXPECT_EQ(MenuPath_ProjectPoint(&path, 10, 10, true), 0.0f);
  path.curve = new Curve2D;
  ASSERT_TRUE(Vec2Curve_SetSampleCount(path.curve, 2));
  const float s[4] = {10, 5, 60, 5};
  for (int i = 0; i < 4; ++i) path.curve->samples[i] = s[i];
  path.position = 1;
  // The offset is measured from the start of the curve, not from the path's corner: (60 - 10) * 2
  // = 100 in x and 5 - 5 = 0 in y.
  path.GetChildOffset(off);
  EXPECT_EQ(off[0], 100) << "50 design units are 100 pixels";
  EXPECT_EQ(off[1], 0);
  struct Case {
    float x;
    bool clamp;
    // Two samples form a line that is solved directly. Pixel 70 is design 35, and (35 - 10) / 50 =
    // 0.5. Unclamped, pixel 0 gives (0 - 10) / 50 = -0.2 and pixel 140 gives (70 - 10) / 50 = 1.2.
    float expect;
  } cases[] = {{70, true, 0.5f}, {-100, true, 0}, {400, true, 1}, {0, false, -0.2f}, {140, false, 1.2f}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(MenuPath_ProjectPoint(&path, c.x, 10, c.clamp), c.expect) << c.x;

  // A third sample switches to searching positions along the curve. Pixel 100 is design 50, the
  // middle. Pixel 500 lies past the end and yields 1 even without clamping, because the search
  // does not leave the range 0 to 1.
  ASSERT_TRUE(Vec2Curve_SetSampleCount(path.curve, 3));
  const float three[6] = {0, 0, 50, 0, 100, 0};
  for (int i = 0; i < 6; ++i) path.curve->samples[i] = three[i];
  EXPECT_FLOAT_EQ(MenuPath_ProjectPoint(&path, 100, 0, false), 0.5f) << "sampled: 101 steps";
  EXPECT_FLOAT_EQ(MenuPath_ProjectPoint(&path, 500, 0, false), 1.0f);
}

TEST(DrawnCurves, PathRecordsWithAndWithoutTheirCurve) {
  // Version 0 yields no curve although the spec has samples, and version 1 yields one. The child
  // follows in both, so finding it with no bytes left shows that the curve was neither skipped nor
  // expected wrongly.
  for (uint32_t v : {0u, 1u}) {
    MenuImage parent;
    MenuDrawnSpec d;
    d.typeId = 1003;
    d.version = v;
    d.element.name = "p";
    d.samples = {0, 0, 10, 0};
    d.children = {Image(0, 5)};
    Records r(d);
    MenuPath* p = static_cast<MenuPath*>(r.Read(&parent, d));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->curve != nullptr, v == 1);
    EXPECT_EQ(p->childCount, 1);
    EXPECT_EQ(r.Left(), 0u);
  }
}

}  // namespace
