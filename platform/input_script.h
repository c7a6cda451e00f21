// Scripted input for headless runs (-input=FILE): timed key, character,
// mouse and pad events, fed frame by frame through the window stand-in's
// injection calls and the pad stand-in, so the program reads them on the
// same path a desktop's devices would take.
//
// One event a line: the frame it is fed before (1 is the first frame of the
// run, as -frames and -exec count), then the event. "#" starts a comment.
//
//   120 key down 0x1B                 key up/down, virtual key 1..255
//   300 char A                        WM_CHAR: one visible character, or a code 1..0xFFFF
//   310 mouse move 12 -4              relative raw motion
//   311 mouse at 640 360              the system cursor put at a client pixel
//   311 mouse button left down        left, right, middle, x1, x2; down or up
//   312 mouse wheel -120              wheel delta (120 a notch)
//   399 pad 0 connect                 pads 0..3: connect or disconnect
//   400 pad 0 button 0x1000 down      button bits (connects the pad when needed)
//   401 pad 0 stick left 0.0 1.0      x and y in -1..1
//   402 pad 0 trigger right 0.5       0..1
//   500 close                         the window's close message
//   520 resize 1280 720               the user drags the window to that client size
//
//   char why[160];
//   if (!PlatInputScript_Load(text, size, why, sizeof why)) ... // "line 3: ..."
//   each frame: PlatInputScript_Feed(frameNumber);
#pragma once
#include <cstdint>

#include "platform/pad.h"

// Longest line read (without its line end).
constexpr uint32_t kPlatInputScriptMaxLine = 200;

// Parses the whole script and keeps it in place of the one held. A bad line
// keeps nothing and answers false, with "line N: reason" in why.
bool PlatInputScript_Load(const char* text, uint64_t size, char* why, uint32_t whySize);
// Feeds, in their order, every event not fed yet whose frame is <= frame.
void PlatInputScript_Feed(uint32_t frame);
uint32_t PlatInputScript_EventCount();
uint32_t PlatInputScript_EventsFed();
// No script (and the pads the script connected are forgotten).
void PlatInputScript_Clear();

// A desktop window takes the script's events onto its own event queue, so
// they reach the program by the path a user's keys, mouse and pads take.
// The sink answers true for an event it took; an event it leaves is fed as
// without a sink. Null (the default): every event is fed directly.
enum PlatInputKind : uint8_t {
  kPlatInputKey,
  kPlatInputChar,
  kPlatInputMouseMove,
  kPlatInputMouseButton,  // index: 0 left, 1 right, 2 middle, 3 x1, 4 x2
  kPlatInputMouseWheel,
  kPlatInputPadConnect,
  kPlatInputPadButton,
  kPlatInputPadStick,
  kPlatInputPadTrigger,
  kPlatInputClose,
  kPlatInputResize,
  kPlatInputMouseAt,
};
struct PlatInputEvent {
  uint8_t kind;
  uint8_t index;  // pad user, mouse button, stick or trigger side (0 left, 1 right)
  uint8_t down;   // pressed / connected
  uint32_t code;  // virtual key, character, pad button bits
  int32_t x, y;   // motion, wheel delta, stick values, trigger 0..255, size
  PlatPadState pad;  // pad events: the pad's whole state after the event
};
using PlatInputScriptSink = bool (*)(const PlatInputEvent& event);
void PlatInputScript_SetSink(PlatInputScriptSink sink);
