// The view rectangle and the letterbox, two drawing helpers of the scene
// renderer's stages. The view rectangle restricts drawing (through the
// scissor rectangle) to a part of the screen given in fractions of it; the
// letterbox covers what lies outside a target aspect ratio with black bars.
// The drawing itself goes through ViewRenderer, which the renderer installs;
// until then a null renderer with a 1280 x 720 back buffer draws nothing.
//
//   ViewRect_Set(0.5f, 0.0f, 0.5f, 1.0f);   // the right half of the screen
//   ...
//   ViewRect_Set(0.0f, 0.0f, 1.0f, 1.0f);
//   View_SetAspectRatios(2.35f, 16.0f / 9.0f);
//   View_DrawLetterbox();
#pragma once
#include <cstdint>

// What the two helpers need of the renderer.
class ViewRenderer {
 public:
  virtual ~ViewRenderer() = default;
  virtual void BackBufferSize(int32_t* width, int32_t* height) {
    *width = 1280;
    *height = 720;
  }
  // Pixel rectangle; `restricted` is false for the whole screen.
  virtual void SetScissor(int32_t left, int32_t top, int32_t right, int32_t bottom, bool restricted) {
    (void)left, (void)top, (void)right, (void)bottom, (void)restricted;
  }
  // An opaque black rectangle in pixels.
  virtual void DrawBlackRect(float left, float top, float right, float bottom) {
    (void)left, (void)top, (void)right, (void)bottom;
  }
  // Flushes the quad and line batches.
  virtual void FlushBatches() {}
};
// Installs the renderer (null restores the null one). Not owned.
void View_SetRenderer(ViewRenderer* renderer);

struct ViewRectValue {
  float x, y, width, height;  // fractions of the screen
};

// A draw item of a view: bit 0 of its flags marks it for drawing.
class ViewDrawItem {
 public:
  virtual ~ViewDrawItem() = default;
  virtual void Draw(float frameValue) = 0;
  uint32_t flags = 0;
};

// The current view object (owned elsewhere): its rectangle and its items.
struct ViewObject {
  ViewRectValue rect{0, 0, 1, 1};
  ViewDrawItem** items = nullptr;
  uint32_t itemCount = 0;
};

// Stores the rectangle and sets the scissor from it, when any value differs
// from the current one.
void ViewRect_Set(float x, float y, float width, float height);
ViewRectValue ViewRect_Current();
// With a current view and a per-frame value that is not 0: sets the view's
// rectangle, draws its marked items with the value, restores (0, 0, 1, 1).
void ViewRect_Apply();
void View_SetCurrent(ViewObject* view, float frameValue);
// Scissor = the whole back buffer.
void View_ResetScissor();

// Target aspect ratio (2.35 at start, set by the game flow) and the
// screen's (4/3 at start, set by the display code).
void View_SetTargetAspect(float ratio);
void View_SetScreenAspect(float ratio);
float View_TargetAspect();
float View_ScreenAspect();
// The screen's aspect taken anew from the renderer's back buffer (its width
// over its height; kept when the height is 0), unless suspended.
void View_UpdateAspect();
void View_SuspendAspect(bool on);
bool View_AspectSuspended();
// A hook that draws instead of the built-in bars; null removes it.
using LetterboxHook = void (*)();
void LetterboxHook_Install(LetterboxHook hook);
void View_SuppressLetterbox(bool on);
// Visible fractions for target T and screen S: h = S / T when T > S, w = T / S
// when T < S, else both 1 (also when either is 0).
void View_LetterboxFractions(float target, float screen, float* visibleWidth, float* visibleHeight);
// Draws the bars (or calls the hook): resets the scissor, draws two bars when
// a fraction is below 1, flushes the batches.
void View_DrawLetterbox();
// Back to the start values: full rectangle, default ratios, no hook, no view.
void View_ResetState();
