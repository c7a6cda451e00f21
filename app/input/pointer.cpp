/*
 * Keeps one pointer position as screen fractions and updates it from relative mouse motion or from
 * the system cursor. Pointer_UpdateFromMouse chooses between the two and goes through
 * Pointer_MoveRelative or Pointer_SetPixel, which both add the movement to a running sum.
 * Pointer_UpdateIdle publishes and clears that sum, and Pointer_Draw turns the position and the
 * selected image into a quad. The screen size comes from the installed services, and the images
 * live in a separate registry that owns its copies.
 */
#include "app/input/pointer.h"

#include <algorithm>
#include <cmath>

#include "app/input/input_device.h"
#include "app/window.h"
#include "foundation/containers/avl_map.h"
#include "platform/window.h"

namespace {
Pointer PointerStart() {
  Pointer p{};
  p.x = p.y = 0.5f;
  p.sensitivity = 1.0f;
  p.enabled = 1;
  return p;
}

Pointer g_pointer = PointerStart();
PointerServices g_defaultPointerServices;
PointerServices* g_pointerServices = &g_defaultPointerServices;

// The map owns the heap copies; current only points at one of them and must be reset whenever they
// are freed.
struct PointerImages {
  AvlMap map;
  uint8_t locked = 0;
  const CursorImage* current = nullptr;
  uint32_t currentKey = 0;
};
PointerImages g_pointerImages;

// The size is zeroed first, so a service that writes nothing reads as no screen, and the move
// functions then leave the pointer alone.
void PointerScreen(int32_t* w, int32_t* h) {
  *w = *h = 0;
  PointerServices_Get().BackBufferSize(w, h);
}

// Leaves a dangling pointer in the map, so the map has to be destroyed right after the walk.
void PointerFreeImage(uint32_t, void** value, void*) { delete static_cast<CursorImage*>(*value); }
}  // namespace

void PointerServices::BackBufferSize(int32_t* width, int32_t* height) { Window_GetBackBufferSize(width, height); }
void PointerServices_Install(PointerServices* services) {
  g_pointerServices = services ? services : &g_defaultPointerServices;
}
PointerServices& PointerServices_Get() { return *g_pointerServices; }

Pointer* Pointer_Current() { return &g_pointer; }
void Pointer_Reset() { g_pointer = PointerStart(); }

void Pointer_MoveRelative(float dx, float dy) {
  int32_t w = 0, h = 0;
  PointerScreen(&w, &h);
  if (w <= 0 || h <= 0) return;
  Pointer& p = g_pointer;
  const float oldX = p.x, oldY = p.y;
  float x = p.x, y = p.y;
  if (p.enabled) {
    // On a screen 1920 wide, 96 counts at sensitivity 1 move the pointer by 0.05.
    x += dx / float(w) * p.sensitivity;
    y += dy / float(h) * p.sensitivity;
  }
  p.keepPosition = 0;
  p.x = std::clamp(x, 0.0f, 1.0f);
  p.y = std::clamp(y, 0.0f, 1.0f);
  // Sums the movement after clamping: from 0.98 a step of 0.05 ends at 1 and adds only 0.02, and
  // pushing on against the edge adds nothing.
  p.motionX += p.x - oldX;
  p.motionY += p.y - oldY;
}

void Pointer_SetPixel(float px, float py) {
  int32_t w = 0, h = 0;
  PointerScreen(&w, &h);
  if (w <= 0 || h <= 0) return;
  // Dividing by w - 1 puts the last pixel at 1: 1919 of 1920. A width of 1 would divide by zero,
  // so it uses 1.
  const float ww = w == 1 ? 1.0f : float(w - 1);
  const float hh = h == 1 ? 1.0f : float(h - 1);
  Pointer& p = g_pointer;
  const float oldX = p.x, oldY = p.y;
  p.keepPosition = 0;
  // The upper limit is slightly above 1, since pixel w itself is admitted: 1920 / 1919 is about
  // 1.0005.
  p.x = std::clamp(px / ww, 0.0f, float(w) / ww);
  p.y = std::clamp(py / hh, 0.0f, float(h) / hh);
  p.motionX += p.x - oldX;
  p.motionY += p.y - oldY;
}

void Pointer_UpdateFromMouse(float dx, float dy) {
  Pointer& p = g_pointer;
  WindowServices& win = WindowServices_Get();
  const bool captured = Window_CursorCaptured();
  const bool wantsCursor = win.GameWantsCursor();
  PlatRect client{};
  Window_GetClientScreenRect(&client);
  const int32_t clientW = client.right - client.left, clientH = client.bottom - client.top;
  int32_t w = 0, h = 0;
  PointerScreen(&w, &h);
  // In this branch pointer and system cursor are kept together; in the other one only the relative
  // motion counts.
  if ((!PointerServices_Get().MouseLook() && !captured) || wantsCursor) {
    if (!p.enabled) {
      // A zero move changes nothing but the clamping and the keepPosition flag; the system cursor
      // is then put where the pointer stands.
      Pointer_MoveRelative(0.0f, 0.0f);
      PlatCursor_SetPos(client.left + int32_t(p.x * float(w)), client.top + int32_t(p.y * float(h)));
    } else if (p.keepPosition) {
      // The move clears keepPosition, so the next update reads the system cursor again.
      Pointer_MoveRelative(dx, dy);
    } else {
      int32_t cx = 0, cy = 0;
      PlatCursor_GetPos(&cx, &cy);
      float px = float(cx - client.left), py = float(cy - client.top);
      // A window's client area can differ in size from the back buffer: with 960 client pixels for
      // 1920 buffer pixels, cursor position 480 becomes 960.
      if (!Window_IsFullscreen() && clientW > 0 && clientH > 0) {
        px *= float(w) / float(clientW);
        py *= float(h) / float(clientH);
      }
      Pointer_SetPixel(px, py);
      const int32_t ix = int32_t(p.x * float(w)), iy = int32_t(p.y * float(h));
      // Pulls a captured cursor back only when clamping changed its pixel: at px = -5 the pointer
      // stops at 0 and the cursor is moved there.
      if (captured && (ix != int32_t(px) || iy != int32_t(py))) PlatCursor_SetPos(client.left + ix, client.top + iy);
    }
  } else {
    Pointer_MoveRelative(dx, dy);
    // Re-centring keeps the captured cursor away from the window's edges while the motion drives
    // the pointer.
    if (captured) PlatCursor_SetPos(client.left + clientW / 2, client.top + clientH / 2);
  }
  if (p.pixelsPlaced) return;
  // Converting a negative float to unsigned is undefined, hence the lower limit of 0.
  p.pixelX = uint32_t(std::max(0.0f, p.x * float(w)));
  p.pixelY = uint32_t(std::max(0.0f, p.y * float(h)));
}

// Call it once per frame: a second call would publish zero motion. While the pointer is disabled
// nothing is published and the sum keeps growing.
void Pointer_UpdateIdle() {
  Pointer& p = g_pointer;
  if (!p.enabled) return;
  p.lastMotionX = p.motionX;
  p.lastMotionY = p.motionY;
  p.motionX = p.motionY = 0.0f;
  // The limit is a fraction of the screen, about 1.9 pixels at a width of 1920.
  if (std::fabs(p.lastMotionX) < 0.001f && std::fabs(p.lastMotionY) < 0.001f && !Input_AnyMouseButtonPressed())
    p.idleTime += Input_FrameTime();
  else
    p.idleTime = 0.0f;
}

void Pointer_Draw() {
  const CursorImage* img = g_pointerImages.current;
  if (!img || WindowServices_Get().GameWantsCursor() || g_pointer.blocked) return;
  int32_t w = 0, h = 0;
  PointerScreen(&w, &h);
  // Truncating to whole pixels before taking off the hot spot keeps the image from landing between
  // pixels when the hot spot is whole: 0.5 of 1921 gives 960, and a hot spot of 4 puts the left
  // edge at 956.
  const float left = std::trunc(float(w) * g_pointer.x) - img->hotSpotX;
  const float top = std::trunc(float(h) * g_pointer.y) - img->hotSpotY;
  const float right = left + img->width, bottom = top + img->height;
  PointerQuad q{};
  const float xs[4] = {left, right, right, left}, ys[4] = {top, top, bottom, bottom};
  const float us[4] = {img->texLeft, img->texRight, img->texRight, img->texLeft};
  const float vs[4] = {img->texTop, img->texTop, img->texBottom, img->texBottom};
  for (int i = 0; i < 4; ++i) {
    q.x[i] = xs[i];
    q.y[i] = ys[i];
    q.u[i] = us[i];
    q.v[i] = vs[i];
  }
  q.colour = 0xFFFFFFFFu;
  q.texture = img->texture;
  PointerServices_Get().QuadRenderer_AddQuad(q);
}

bool CursorImages_Add(const CursorImage& image) {
  PointerImages& r = g_pointerImages;
  if (r.locked || AvlMap_IsIterated(&r.map) || AvlMap_Find(&r.map, kCursorImagePointerKey)) return false;
  // The copy lets the caller drop its image, but the texture pointer inside is shared and must
  // outlive the registry entry.
  CursorImage* copy = new CursorImage(image);
  if (!AvlMap_Insert(&r.map, kCursorImagePointerKey, copy)) {
    delete copy;
    return false;
  }
  return true;
}

void CursorImages_SelectPointer() {
  PointerImages& r = g_pointerImages;
  if (r.current && r.currentKey == kCursorImagePointerKey) return;
  void** slot = AvlMap_Find(&r.map, kCursorImagePointerKey);
  if (!slot) return;
  r.current = static_cast<const CursorImage*>(*slot);
  r.currentKey = kCursorImagePointerKey;
}

// Frees the images while the map can still be walked, then the map. Resetting current keeps
// Pointer_Draw from reading a freed image.
void CursorImages_Clear() {
  PointerImages& r = g_pointerImages;
  AvlMap_ForEach(&r.map, r.map.root, &PointerFreeImage);
  AvlMap_Destroy(&r.map);
  r.current = nullptr;
  r.currentKey = 0;
}

// The lock is checked by CursorImages_Add only; selecting and clearing ignore it.
void CursorImages_SetLocked(bool locked) { g_pointerImages.locked = locked ? 1 : 0; }
const CursorImage* CursorImages_Current() { return g_pointerImages.current; }
