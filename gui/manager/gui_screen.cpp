/*
 * Computes the virtual screen, its scale to the output, the layout size and the bar thickness, and
 * draws the off-screen pages into their own target. The sizes live in one shared state, and calls
 * to the device go through a replaceable function table. A size change runs from virtual size to
 * output size to page layout to view constants. The off-screen pass borrows this same state: it
 * saves the sizes, puts 1280 x 720 in their place, draws, then restores them and lays the pages
 * out again.
 */
#include "gui/manager/gui_screen.h"

#include <atomic>
#include <bitset>

#include "app/console.h"
#include "foundation/time/clock.h"
#include "gui/manager/gui_menu.h"
#include "render/core/device/render_device.h"
#include "render/core/draw2d/line_renderer.h"
#include "render/core/draw2d/quad_renderer.h"
#include "render/core/draw2d/screen.h"
#include "render/core/frame/render_frame.h"
#include "render/core/textures/texture_table.h"

namespace {

constexpr float kWide = 16.0f / 9.0f;
constexpr int32_t kOffscreenWidth = 1280, kOffscreenHeight = 720;

// ---- the real renderer ------------------------------------------------------------

void RealBackBuffer(int32_t* w, int32_t* h) {
  const RenderDevice* rd = RenderDevice_Get();
  *w = rd->backBufferWidth;
  *h = rd->backBufferHeight;
}
float RealAspect() { return RenderDevice_Get()->aspect; }
void RealSetAspect(float a) { RenderDevice_Get()->aspect = a; }
void RealScissor(int32_t l, int32_t t, int32_t r, int32_t b) { Render_SetScissor(l, t, r, b); }
void RealResetScissor() {
  const RenderDevice* rd = RenderDevice_Get();
  Render_SetScissor(0, 0, rd->backBufferWidth, rd->backBufferHeight);
}
void RealAddQuad(const RenderQuad& quad) {
  if (!GuiScreen_TextureMissing(quad.texture)) QuadRenderer_AddQuad(quad);
}
bool* RealSizeChanged() { return &RenderSizes_Get()->sizeChanged; }
bool* RealViewDirty() { return &RenderSizes_Get()->viewDirty; }
void RealFlush() {
  QuadRenderer_Flush();
  LineRenderer_Flush();
}
// Hands back the previous mode so the caller can restore it, which lets a pass run while GUI
// drawing is already on.
bool RealSetGuiDrawing(bool on) {
  QuadRenderer* q = QuadRenderer_Get();
  const bool was = q->guiDrawing;
  q->guiDrawing = on;
  return was;
}
bool RealGuiLayer() { return RenderSwitches[18] != 0; }
bool RealCreateTarget() { return GuiCaptureTarget_Create(-1, kOffscreenWidth, kOffscreenHeight); }
void RealBeginTarget(GuiCaptureTarget* t, const float*) { t->BeginCapture(); }
void RealEndTarget(GuiCaptureTarget* t) { t->EndCapture(); }

// Filled by position, so the order must follow the fields of GuiScreenRenderer. Several entries
// share a signature, and swapping two of those would still compile.
const GuiScreenRenderer kRealRenderer = {
    &RealBackBuffer,    &RealAspect,           &RealSetAspect,
    &RealScissor,       &RealResetScissor,     &Render_UpdateViewConstants,
    &RealSizeChanged,   &RealViewDirty,        &RealFlush,
    &RealSetGuiDrawing, &RealAddQuad,          &RealGuiLayer,
    &RealCreateTarget,  &GuiCaptureTarget_Get, &GuiCaptureTarget_Destroy,
    &RealBeginTarget,   &RealEndTarget,        &RenderMutex_HeldHere,
};

// ---- state ----------------------------------------------------------------------------

// The screen's state: the renderer it draws through, the textures already
// reported missing, the virtual and real sizes, the output size, the bars,
// the GUI's clock and the off-screen request.
struct GuiScreenState {
  const GuiScreenRenderer* renderer = &kRealRenderer;
  // The texture indices whose missing texture has been reported.
  std::bitset<kTextureTableSize> missingReported;
  float virtualSize[2] = {0, 0};
  // A cached value: 0 on either axis means stale. Code that changes the virtual or output size
  // zeroes it, and GUIMenu_GetVirtualScale works it out again on demand.
  float virtualScale[2] = {0, 0};
  float screenSize[2] = {0, 0};
  // Set once a refresh has seen a size above 0 on both axes; until then layout asks for the back
  // buffer size directly.
  bool screenKnown = false;
  // The GUI output size; 0 until the renderer hands one over.
  int32_t outputSize[4] = {0, 0, 0, 0};
  bool barsRequested = false;
  float guiClock = 0;
  // Asked for by pages loaded on the loader thread too.
  std::atomic<bool> offscreenRequest{false};
};

GuiScreenState g_screen;

// The size the GUI takes for the back buffer: its output size once set.
void GuiBackBuffer(int32_t* w, int32_t* h) {
  // Both sides must be above 0, so a half-set or cleared output size falls through to the
  // renderer. During the off-screen pass this answers 1280 x 720, which is how scale and layout
  // follow the target without knowing about it.
  if (g_screen.outputSize[0] > 0 && g_screen.outputSize[1] > 0) {
    *w = g_screen.outputSize[0];
    *h = g_screen.outputSize[1];
    return;
  }
  g_screen.renderer->backBufferSize(w, h);
}

// A fixed step above 0 takes precedence over the measured frame time.
float GuiFrameTime() {
  const FrameClock& c = FrameClock_Get();
  return c.fixedStep > 0 ? c.fixedStep : c.frameDelta;
}

}  // namespace

void GuiScreenRenderer_Install(const GuiScreenRenderer* renderer) {
  // The pointer is kept, not the table's contents, so an installed table must outlive its use.
  g_screen.renderer = renderer ? renderer : &kRealRenderer;
}
const GuiScreenRenderer* GuiScreenRenderer_Get() { return g_screen.renderer; }

bool GuiScreen_TextureMissing(int32_t texture) {
  // Either a base or a full texture is enough for the index to count as present.
  if (texture < 0 || (Texture_Base(texture) || Texture_Full(texture))) return false;
  // The range check comes first because bitset::test throws on an index beyond its size. Such an
  // index can still be answered as missing, but without a console message.
  if (texture < int32_t(kTextureTableSize) && !g_screen.missingReported.test(size_t(texture))) {
    g_screen.missingReported.set(size_t(texture));
    Console_PrintfNarrow("GUI: texture %d holds no image: the images that name it are not drawn", texture);
  }
  return true;
}

void GUIMenu_SetVirtualSizeFromAspect(float width, float height) {
  // Written as a negated comparison so that NaN is turned away along with zero and negative sizes.
  if (!(width > 0) || !(height > 0)) {
    // No size to derive an aspect from: no virtual screen.
    g_screen.virtualSize[0] = g_screen.virtualSize[1] = 0;
  } else {
    const float aspect = width / height;
    // The shorter side relative to 16:9 stays at its design size and the other grows. 1600 x 1200
    // has aspect 1.333, so the width stays 1280 and the height becomes 1280 / 1.333 = 960.
    if (aspect > kWide) {
      g_screen.virtualSize[0] = 720.0f * aspect;
      g_screen.virtualSize[1] = 720.0f;
    } else {
      g_screen.virtualSize[0] = 1280.0f;
      g_screen.virtualSize[1] = 1280.0f / aspect;
    }
  }
  g_screen.virtualScale[0] = g_screen.virtualScale[1] = 0;
}

bool GUIMenu_HasVirtualSize() { return g_screen.virtualSize[0] >= 1 && g_screen.virtualSize[1] >= 1; }

void GUIMenu_GetVirtualSize(float* width, float* height) {
  *width = g_screen.virtualSize[0];
  *height = g_screen.virtualSize[1];
}

void GUIMenu_GetVirtualScale(float* x, float* y) {
  if (g_screen.virtualScale[0] == 0 || g_screen.virtualScale[1] == 0) {
    // The check keeps the divisions below away from zero; without a virtual screen the scale is 1.
    // For a 1600 x 1200 output and a 1280 x 960 virtual screen both axes give 1.25.
    if (GUIMenu_HasVirtualSize()) {
      int32_t w = 0, h = 0;
      GuiBackBuffer(&w, &h);
      g_screen.virtualScale[0] = float(w) / g_screen.virtualSize[0];
      g_screen.virtualScale[1] = float(h) / g_screen.virtualSize[1];
    } else {
      g_screen.virtualScale[0] = g_screen.virtualScale[1] = 1;
    }
  }
  *x = g_screen.virtualScale[0];
  *y = g_screen.virtualScale[1];
}

void GUIMenu_RefreshScreenSize() {
  int32_t w = 0, h = 0;
  GuiBackBuffer(&w, &h);
  // An empty size, such as 0 x 0, leaves the last known screen size in place; the open pages are
  // still laid out below, against that older size.
  if (w > 0 && h > 0) {
    g_screen.screenSize[0] = float(w);
    g_screen.screenSize[1] = float(h);
    g_screen.screenKnown = true;
    g_screen.virtualScale[0] = g_screen.virtualScale[1] = 0;
  }
  GUIMenu_LayoutOpenPages();
}

void GUIMenu_GetLayoutScreenSize(float* width, float* height) {
  if (g_screen.screenKnown) {
    *width = g_screen.screenSize[0];
    *height = g_screen.screenSize[1];
    return;
  }
  int32_t w = 0, h = 0;
  GuiBackBuffer(&w, &h);
  *width = float(w);
  *height = float(h);
}

void GUIMenu_SetScreenSize(int32_t width, int32_t height) {
  // An unchanged size returns before the dirty flag is raised, so repeated calls cause no rebuild
  // of the view constants.
  if (width == g_screen.outputSize[0] && height == g_screen.outputSize[1]) return;
  g_screen.outputSize[0] = width;
  g_screen.outputSize[1] = height;
  // Integer halves round down: a width of 1365 gives 682.
  g_screen.outputSize[2] = width / 2;
  g_screen.outputSize[3] = height / 2;
  g_screen.virtualScale[0] = g_screen.virtualScale[1] = 0;
  *g_screen.renderer->sizeChangedFlag() = true;
}

void GUIMenu_GetScreenSize(int32_t* width, int32_t* height, int32_t* halfWidth, int32_t* halfHeight) {
  if (width) *width = g_screen.outputSize[0];
  if (height) *height = g_screen.outputSize[1];
  if (halfWidth) *halfWidth = g_screen.outputSize[2];
  if (halfHeight) *halfHeight = g_screen.outputSize[3];
}

void GUIMenu_RefreshViewConstants() {
  bool* size = g_screen.renderer->sizeChangedFlag();
  bool* view = g_screen.renderer->viewDirtyFlag();
  if (!*size && !*view) return;
  // Outside the frame the flags stay set, so the pending rebuild is not lost.
  if (!g_screen.renderer->insideFrame()) return;
  g_screen.renderer->updateViewConstants();
  *size = *view = false;
}

void GUIMenu_OnRenderSizeChanged() {
  int32_t w = 0, h = 0;
  // Asks the renderer directly: GuiBackBuffer would answer with the stored output size, which is
  // still the old one here.
  g_screen.renderer->backBufferSize(&w, &h);
  GUIMenu_SetVirtualSizeFromAspect(float(w), float(h));
  // The output size goes first so that the layout below sees the new size.
  if (w > 0 && h > 0) GUIMenu_SetScreenSize(w, h);
  GUIMenu_RefreshScreenSize();
  GUIMenu_RefreshViewConstants();
}

void GUIMenu_RequestAspectBars() { g_screen.barsRequested = true; }
bool GUIMenu_AspectBarsRequested() { return g_screen.barsRequested; }
void GUIMenu_ClearAspectBars() { g_screen.barsRequested = false; }

bool GUIMenu_AspectBarSize(float* bar, bool* sides) {
  *bar = 0;
  *sides = false;
  if (!GUIMenu_HasVirtualSize()) return false;
  const float a = g_screen.renderer->displayAspect();
  // The tolerance absorbs sizes that only approximate 16:9. 1366 x 768 has aspect 1.7786 against
  // 1.7778, a difference below 0.001, so it gets no bars.
  if (a > kWide - 0.001f && a < kWide + 0.001f) return false;
  int32_t w = 0, h = 0;
  GuiBackBuffer(&w, &h);
  // Each bar takes half of what a 16:9 picture leaves over. At 2560 x 1080 the picture covers 0.75
  // of the width, so each side bar is 0.25 * 2560 / 2 = 320 pixels. At 1600 x 1200 the top and
  // bottom bars are 0.25 * 1200 / 2 = 150 pixels each.
  if (a >= kWide + 0.001f) {
    *bar = (1.0f - kWide / a) * float(w) * 0.5f;
    *sides = true;
  } else {
    *bar = (1.0f - a * 0.5625f) * float(h) * 0.5f;
  }
  return true;
}

void GUIMenu_DrawAspectBars() {
  float bar = 0;
  bool sides = false;
  if (!GUIMenu_AspectBarSize(&bar, &sides)) return;
  int32_t w = 0, h = 0;
  GuiBackBuffer(&w, &h);
  const float W = float(w), H = float(h);
  const uint32_t black = 0xFF000000u;
  if (sides) {
    // Texture -1 marks an untextured quad, which the missing-texture test in RealAddQuad lets
    // through.
    g_screen.renderer->addQuad(RenderQuad_Rect(0, 0, bar, H, black, -1, 1));
    g_screen.renderer->addQuad(RenderQuad_Rect(W - bar, 0, W, H, black, -1, 1));
  } else {
    g_screen.renderer->addQuad(RenderQuad_Rect(0, 0, W, bar, black, -1, 1));
    g_screen.renderer->addQuad(RenderQuad_Rect(0, H - bar, W, H, black, -1, 1));
  }
}

float GUIMenu_Clock() { return g_screen.guiClock; }
void GUIMenu_AdvanceClock(float dt) { g_screen.guiClock += dt; }

void GUIMenu_RequestOffscreen() { g_screen.offscreenRequest = true; }
bool GUIMenu_OffscreenRequested() { return g_screen.offscreenRequest; }

void GUIMenu_EnsureOffscreenTarget() {
  // Cheap to call repeatedly: without a request, or once the target exists, nothing happens.
  if (!g_screen.offscreenRequest || g_screen.renderer->target()) return;
  GUIMenu_RefreshScreenSize();
  // A creation that reports success but yields no target counts as a failure too. Dropping the
  // request stops a new attempt on each call until a page asks again.
  if (!g_screen.renderer->createTarget() || !g_screen.renderer->target()) {
    g_screen.renderer->destroyTarget();
    g_screen.offscreenRequest = false;
  }
}

bool GUIMenu_HasOffscreenTarget() { return g_screen.renderer->target() != nullptr; }

void GUIMenu_ReleaseOffscreen() {
  if (g_screen.renderer->target()) g_screen.renderer->destroyTarget();
  g_screen.offscreenRequest = false;
}

void GUIMenu_RenderOffscreen() {
  GuiCaptureTarget* target = g_screen.renderer->target();
  // Only inside the renderer's frame, where the device may be used.
  if (!g_screen.renderer->guiLayerOn() || !target || !g_screen.renderer->insideFrame()) return;
  float clear[4] = {0, 0, 0, 1};
  if (const MenuPage* top = GUIMenu_FindTopOffscreenPage())
    for (int i = 0; i < 4; ++i) clear[i] = top->clearColour[i];
  // Taken before anything is overwritten. A saved output size of 0 x 0 is valid and, once
  // restored, sends GuiBackBuffer back to the renderer's size.
  const int32_t savedOutput[2] = {g_screen.outputSize[0], g_screen.outputSize[1]};
  const float savedVirtual[2] = {g_screen.virtualSize[0], g_screen.virtualSize[1]};
  const float savedAspect = g_screen.renderer->displayAspect();
  GUIMenu_SetScreenSize(kOffscreenWidth, kOffscreenHeight);
  g_screen.renderer->setDisplayAspect(kWide);
  g_screen.virtualSize[0] = float(kOffscreenWidth);
  g_screen.virtualSize[1] = float(kOffscreenHeight);
  // The virtual size was written directly, and GUIMenu_SetScreenSize returns early when the output
  // is already 1280 x 720, so the cached scale has to be dropped here.
  g_screen.virtualScale[0] = g_screen.virtualScale[1] = 0;
  g_screen.renderer->setScissor(0, 0, kOffscreenWidth, kOffscreenHeight);
  target->Activate();
  g_screen.renderer->beginTarget(target, clear);
  // Lays the open pages out for 1280 x 720 before they are drawn; the matching call at the end
  // lays them out for the screen again.
  GUIMenu_RefreshScreenSize();
  const bool was2d = g_screen.renderer->setGuiDrawing(true);
  g_screen.renderer->flush();
  GUIMenu_ClearAspectBars();
  GUIMenu_AdvanceClock(GuiFrameTime());
  g_screen.renderer->flush();
  GUIMenu_DrawPages(true);
  if (GUIMenu_AspectBarsRequested()) GUIMenu_DrawAspectBars();
  // The batches must go out before the target ends, or the quads still queued would miss the
  // texture.
  g_screen.renderer->flush();
  g_screen.renderer->endTarget(target);
  g_screen.renderer->setGuiDrawing(was2d);
  GUIMenu_SetScreenSize(savedOutput[0], savedOutput[1]);
  g_screen.renderer->setDisplayAspect(savedAspect);
  g_screen.virtualSize[0] = savedVirtual[0];
  g_screen.virtualSize[1] = savedVirtual[1];
  g_screen.virtualScale[0] = g_screen.virtualScale[1] = 0;
  // Comes after the sizes and the aspect are restored, so that the constants are rebuilt from the
  // screen's values and not the target's.
  GUIMenu_RefreshViewConstants();
  g_screen.renderer->resetScissor();
  GUIMenu_RefreshScreenSize();
}

// Leaves the installed renderer and the off-screen request alone; GUIMenu_ReleaseOffscreen handles
// the latter.
void GUIMenu_ResetScreenMetrics() {
  g_screen.virtualSize[0] = g_screen.virtualSize[1] = 0;
  g_screen.virtualScale[0] = g_screen.virtualScale[1] = 0;
  g_screen.screenSize[0] = g_screen.screenSize[1] = 0;
  g_screen.screenKnown = false;
  for (int32_t& v : g_screen.outputSize) v = 0;
  g_screen.barsRequested = false;
  g_screen.guiClock = 0;
  g_screen.missingReported.reset();
}
