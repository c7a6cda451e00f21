// GUI screen metrics: the virtual screen the pages are designed for (1280 x
// 720 widened or heightened to the display's aspect) with its per-axis scale
// to the back buffer, the output size the pages are laid out for, the black
// bars of pages that want a 16:9 picture, and the off-screen pass that draws
// the pages marked off-screen into the 1280 x 720 GUI texture.
//
//   GUIMenu_SetVirtualSizeFromAspect(2560, 1080);  // virtual 1706.67 x 720
//   GUIMenu_GetVirtualScale(&sx, &sy);             // 1.5, 1.5
//
// Main thread, inside the renderer's frame.
#pragma once
#include <cstdint>

struct MenuPage;
struct RenderQuad;
class GuiCaptureTarget;

// What the metrics and the off-screen pass use of the renderer. The real
// renderer answers unless a test installs its own.
struct GuiScreenRenderer {
  void (*backBufferSize)(int32_t* width, int32_t* height);
  float (*displayAspect)();
  void (*setDisplayAspect)(float aspect);
  void (*setScissor)(int32_t left, int32_t top, int32_t right, int32_t bottom);
  // Scissor over the whole back buffer.
  void (*resetScissor)();
  void (*updateViewConstants)();
  // The screen-size and view dirty flags (the renderer's frame sizes).
  bool* (*sizeChangedFlag)();
  bool* (*viewDirtyFlag)();
  // The quad and line batches go out.
  void (*flush)();
  // Sets the 2D drawing mode; answers the previous one.
  bool (*setGuiDrawing)(bool on);
  void (*addQuad)(const RenderQuad& quad);
  // The GUI layer flag (render switch 18).
  bool (*guiLayerOn)();
  // The 1280 x 720 target on the slot of "/GUIMenu_Output.bmp".
  bool (*createTarget)();
  GuiCaptureTarget* (*target)();
  void (*destroyTarget)();
  // Begins drawing into the target (the colour is handed on; the target
  // clears to transparent black).
  void (*beginTarget)(GuiCaptureTarget* target, const float clearColour[4]);
  void (*endTarget)(GuiCaptureTarget* target);
  // Whether this thread holds the render mutex: the view constants are
  // rebuilt only then, else the frame begin rebuilds them.
  bool (*insideFrame)();
};
// Null: the real renderer.
void GuiScreenRenderer_Install(const GuiScreenRenderer* renderer);
// Whether a quad's texture index is one the texture table holds no texture
// for (an image naming a texture the game data lacks): the real renderer drops such quads rather than draw the white
// stand-in, and the first drop of each index says so on the console. The
// index -1 (an untextured quad) is never missing.
bool GuiScreen_TextureMissing(int32_t texture);
const GuiScreenRenderer* GuiScreenRenderer_Get();

// ---- the virtual screen -----------------------------------------------------
void GUIMenu_SetVirtualSizeFromAspect(float width, float height);
bool GUIMenu_HasVirtualSize();
void GUIMenu_GetVirtualSize(float* width, float* height);
void GUIMenu_GetVirtualScale(float* x, float* y);

// ---- the output size ----------------------------------------------------------
// Stores the back-buffer size as the screen size (when both are above 0)
// and lays out every registered page that has an open-page entry.
void GUIMenu_RefreshScreenSize();
// The size page placement uses: the stored screen size once known, else the
// back buffer's.
void GUIMenu_GetLayoutScreenSize(float* width, float* height);
// The GUI output size: stores it and its halves and marks the screen size
// dirty when it differs.
void GUIMenu_SetScreenSize(int32_t width, int32_t height);
void GUIMenu_GetScreenSize(int32_t* width, int32_t* height, int32_t* halfWidth, int32_t* halfHeight);
// When either dirty flag is set: the view constants are rebuilt and both cleared.
void GUIMenu_RefreshViewConstants();
// The renderer's size change: virtual size, output size, layout, view constants.
void GUIMenu_OnRenderSizeChanged();

// ---- bars, clock and the off-screen pass ---------------------------------------------
void GUIMenu_RequestAspectBars();
bool GUIMenu_AspectBarsRequested();
void GUIMenu_ClearAspectBars();
void GUIMenu_DrawAspectBars();
// The bar thickness in pixels and whether the bars are at the sides; false
// when no bars are drawn.
bool GUIMenu_AspectBarSize(float* bar, bool* sides);
// The GUI clock: seconds advanced by the frame time in each draw pass.
float GUIMenu_Clock();
void GUIMenu_AdvanceClock(float dt);
// A page loaded with its off-screen flag asks for the GUI texture.
void GUIMenu_RequestOffscreen();
bool GUIMenu_OffscreenRequested();
// The update's step: the target made once after a request (a failure drops
// the request).
void GUIMenu_EnsureOffscreenTarget();
bool GUIMenu_HasOffscreenTarget();
// Releases the target and clears the request (reset and shutdown).
void GUIMenu_ReleaseOffscreen();
// The off-screen pages drawn into the GUI texture at 1280 x 720; the
// screen's sizes come back afterwards. Nothing without the GUI layer, the
// target or the render mutex.
void GUIMenu_RenderOffscreen();
// Back to no virtual screen, no output size, no bars, clock 0 and no texture
// reported missing yet (tests).
void GUIMenu_ResetScreenMetrics();
