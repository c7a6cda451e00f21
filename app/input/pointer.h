// The game pointer: a virtual cursor held as fractions of the screen, moved
// by the mouse half of the keyboard-and-mouse poll, mirrored to or from the
// system cursor depending on whether the window holds the mouse, with its
// idle time and the registry of pointer images it is drawn with.
//
//   CursorImages_Add(arrow);           // game start-up
//   CursorImages_SelectPointer();
//   Pointer_SetPixel(w - 32, h - 32);  // back-buffer pixels
//   ... per frame: Pointer_UpdateFromMouse (device poll), Pointer_UpdateIdle,
//   Pointer_Draw (draw lists)
//
// Main thread only.
#pragma once
#include <cstdint>

struct Pointer {
  float x, y;                  // fractions of the screen width and height
  float lastMotionX, lastMotionY;  // published once per frame
  float motionX, motionY;      // summed by every move since
  float sensitivity;           // factor of relative moves
  float idleTime;              // seconds
  uint8_t enabled;
  uint8_t keepPosition;  // move relatively at the next update; every move clears it
  uint8_t blocked;       // neither drawn nor used for gestures
  uint8_t clickConsumed;
  uint32_t pixelX, pixelY;  // for the GUI pages that ask for them
  // Set by whoever moves the pointer itself (the front end writes the
  // position); the GUI clears it once the position stands still.
  uint8_t hold;
  // Set by whoever places pixelX and pixelY itself (the front end maps the
  // mouse onto its in-world screen): the mouse poll leaves them alone.
  uint8_t pixelsPlaced;
};

// The current pointer (there is one).
Pointer* Pointer_Current();
// Back to the start values (centre, enabled, sensitivity 1).
void Pointer_Reset();

// Mouse counts, scaled by the screen size and the sensitivity (only while
// enabled); the pointer stays on the screen.
void Pointer_MoveRelative(float dx, float dy);
// Back-buffer pixels: pixel w - 1 is the right edge.
void Pointer_SetPixel(float px, float py);
// The pointer step of the mouse poll (while the window is active), with the
// frame's mouse motion.
void Pointer_UpdateFromMouse(float dx, float dy);
// Per frame: publishes the motion and counts the idle time.
void Pointer_UpdateIdle();
// Per frame in the draw lists: queues the pointer image as one screen quad.
void Pointer_Draw();

struct CursorImage {
  float hotSpotX, hotSpotY;
  float width, height;
  float texLeft, texTop, texRight, texBottom;
  const void* texture;
};

// The key every pointer image is registered under: the name hash of
// "pointer".
constexpr uint32_t kCursorImagePointerKey = 0xE81F3E3D;
// Adds a copy under the pointer key; refused while the registry is walked
// or locked, or when the key exists already.
bool CursorImages_Add(const CursorImage& image);
// Makes the registered pointer image current (nothing when it is already or
// when none is registered).
void CursorImages_SelectPointer();
// Frees every image and the removal queue; no image is current.
void CursorImages_Clear();
void CursorImages_SetLocked(bool locked);
const CursorImage* CursorImages_Current();

// A screen quad as the quad renderer takes it: corners clockwise from the
// top left.
struct PointerQuad {
  float x[4], y[4];
  float u[4], v[4];
  uint32_t colour;
  const void* texture;
  uint32_t flags;
};

// What the pointer needs of later subsystems; null defaults.
class PointerServices {
 public:
  virtual ~PointerServices() = default;
  // The back buffer's size in pixels; the default is the window's.
  virtual void BackBufferSize(int32_t* width, int32_t* height);
  // Photo mode's mouse look.
  virtual bool MouseLook() { return false; }
  virtual void QuadRenderer_AddQuad(const PointerQuad& /*quad*/) {}
};
void PointerServices_Install(PointerServices* services);
PointerServices& PointerServices_Get();
