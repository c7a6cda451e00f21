/*
 * Limits drawing to a fraction of the screen and paints the black bars of a letterbox. Both work
 * through one installed renderer and a set of globals holding the current rectangle, view and
 * aspect ratios. ViewRect_Apply sets the view's rectangle, draws its items inside it and goes back
 * to the full screen. View_DrawLetterbox turns the two ratios into visible fractions and the
 * fractions into pixel bars.
 */
#include "foundation/view/view_rect.h"

#include <cmath>

namespace {
ViewRenderer g_viewNullRenderer;
// Never null: View_SetRenderer puts the null renderer back in place of a null pointer, so the
// calls below need no test.
ViewRenderer* g_viewRenderer = &g_viewNullRenderer;
ViewRectValue g_viewRect{0, 0, 1, 1};
ViewObject* g_viewCurrent = nullptr;
float g_viewFrameValue = 0.0f;
constexpr float kViewDefaultTarget = 2.35f;
constexpr float kViewDefaultScreen = 4.0f / 3.0f;
float g_viewTarget = kViewDefaultTarget;
float g_viewScreen = kViewDefaultScreen;
LetterboxHook g_viewLetterboxHook = nullptr;
bool g_viewSuppressed = false;
bool g_viewAspectSuspended = false;

// The renderer's rectangle operation: fractions to pixels around the centre.
void ViewSetScissorFromFractions(const ViewRectValue& r) {
  int32_t w = 0, h = 0;
  g_viewRenderer->BackBufferSize(&w, &h);
  const float cx = float(w) * 0.5f, cy = float(h) * 0.5f;
  // With x 0.5 and width 0.5 on 1280 pixels, left is 640 and right is 640 + 640 = 1280.
  const int32_t left = int32_t((r.x - 0.5f) * float(w) + cx);
  const int32_t top = int32_t((r.y - 0.5f) * float(h) + cy);
  const int32_t right = left + int32_t(std::trunc(float(w) * r.width));
  const int32_t bottom = top + int32_t(std::trunc(float(h) * r.height));
  const bool restricted = !(r.x <= 0.0f && r.y <= 0.0f && r.width >= 1.0f && r.height >= 1.0f);
  g_viewRenderer->SetScissor(left, top, right, bottom, restricted);
}
}  // namespace

void View_SetRenderer(ViewRenderer* renderer) { g_viewRenderer = renderer ? renderer : &g_viewNullRenderer; }

void ViewRect_Set(float x, float y, float width, float height) {
  // An unchanged rectangle makes no renderer call. The comparison is exact.
  if (x == g_viewRect.x && y == g_viewRect.y && width == g_viewRect.width && height == g_viewRect.height) return;
  g_viewRect = ViewRectValue{x, y, width, height};
  ViewSetScissorFromFractions(g_viewRect);
}

ViewRectValue ViewRect_Current() { return g_viewRect; }

void View_SetCurrent(ViewObject* view, float frameValue) {
  g_viewCurrent = view;
  g_viewFrameValue = frameValue;
}

void ViewRect_Apply() {
  if (!g_viewCurrent || g_viewFrameValue == 0.0f) return;
  const ViewRectValue r = g_viewCurrent->rect;
  ViewRect_Set(r.x, r.y, r.width, r.height);
  for (uint32_t i = 0; i < g_viewCurrent->itemCount; ++i) {
    ViewDrawItem* item = g_viewCurrent->items[i];
    if (item && (item->flags & 1)) item->Draw(g_viewFrameValue);
  }
  ViewRect_Set(0.0f, 0.0f, 1.0f, 1.0f);  // changes nothing when already full
}

void View_ResetScissor() {
  int32_t w = 0, h = 0;
  g_viewRenderer->BackBufferSize(&w, &h);
  // The stored rectangle is not touched, so ViewRect_Set with those same values makes no renderer
  // call afterwards.
  g_viewRenderer->SetScissor(0, 0, w, h, false);
}

void View_SetTargetAspect(float ratio) { g_viewTarget = ratio; }
void View_SetScreenAspect(float ratio) { g_viewScreen = ratio; }

void View_UpdateAspect() {
  if (g_viewAspectSuspended) return;
  int32_t w = 0, h = 0;
  g_viewRenderer->BackBufferSize(&w, &h);
  // Both sizes must be positive, which rules out a division by zero and a ratio of 0.
  if (w > 0 && h > 0) g_viewScreen = float(w) / float(h);
}
void View_SuspendAspect(bool on) { g_viewAspectSuspended = on; }
bool View_AspectSuspended() { return g_viewAspectSuspended; }
float View_TargetAspect() { return g_viewTarget; }
float View_ScreenAspect() { return g_viewScreen; }
void LetterboxHook_Install(LetterboxHook hook) { g_viewLetterboxHook = hook; }
void View_SuppressLetterbox(bool on) { g_viewSuppressed = on; }

void View_LetterboxFractions(float target, float screen, float* visibleWidth, float* visibleHeight) {
  *visibleWidth = 1.0f;
  *visibleHeight = 1.0f;
  if (target == 0.0f || screen == 0.0f || target == screen) return;
  // A target of 2.35 on a 16:9 screen leaves 1.778 / 2.35, about 0.757 of the height.
  if (target > screen)
    *visibleHeight = screen / target;
  else
    *visibleWidth = target / screen;
}

void View_DrawLetterbox() {
  // Suppression comes before the hook, and the hook replaces everything below, the flush included.
  if (g_viewSuppressed) return;
  if (g_viewLetterboxHook) {
    g_viewLetterboxHook();
    return;
  }
  float vw, vh;
  View_LetterboxFractions(g_viewTarget, g_viewScreen, &vw, &vh);
  // A scissor still set for a view would clip the bars.
  View_ResetScissor();
  int32_t w = 0, h = 0;
  g_viewRenderer->BackBufferSize(&w, &h);
  const float W = float(w), H = float(h);
  if (vh < 1.0f) {
    // Half of the hidden part goes to each side. With 0.757 visible, each bar takes about 0.122,
    // or 88 of 720 lines.
    const float f = (1.0f - vh) * 0.5f;
    g_viewRenderer->DrawBlackRect(0.0f, 0.0f, W, f * H);
    g_viewRenderer->DrawBlackRect(0.0f, (1.0f - f) * H, W, H);
  }
  if (vw < 1.0f) {
    // A 4:3 target on 1280 x 720 shows 0.75 of the width, so each side bar is 160 pixels wide.
    const float f = (1.0f - vw) * 0.5f;
    g_viewRenderer->DrawBlackRect(0.0f, 0.0f, f * W, H);
    g_viewRenderer->DrawBlackRect((1.0f - f) * W, 0.0f, W, H);
  }
  g_viewRenderer->FlushBatches();
}

void View_ResetState() {
  // Only the stored values go back; the installed renderer and its scissor stay as they are.
  g_viewRect = ViewRectValue{0, 0, 1, 1};
  g_viewCurrent = nullptr;
  g_viewFrameValue = 0.0f;
  g_viewTarget = kViewDefaultTarget;
  g_viewScreen = kViewDefaultScreen;
  g_viewLetterboxHook = nullptr;
  g_viewSuppressed = false;
  g_viewAspectSuspended = false;
}
