/*
 * Reduces the menu context's action values to one word a frame, turns the pointer's state into a
 * record for a page and runs the text entry in progress. The previous stick and pointer positions
 * persist between calls, so edges and motion come from comparing with the last call. While a text
 * entry runs, actions 4 to 29 and the stick add nothing to the word, and the entry's own end is
 * tested straight from the context or the keyboard.
 */
#include "gui/manager/menu_input.h"

#include <climits>

#include "app/input/input_context.h"
#include "app/input/input_device.h"
#include "app/input/pointer.h"
#include "app/input/text_line.h"
#include "foundation/time/clock.h"
#include "gui/elements/menu_message.h"
#include "gui/manager/gui_menu.h"
#include "gui/widgets/menu_widget.h"

namespace {

const InputContext* g_menuContext = nullptr;
uint32_t g_menuWord = 0;
float g_stickPrevX = 0, g_stickPrevY = 0;
// Where the pointer was last seen; kNoPointer before the first record (the
// first position read is where it rests, not a motion).
constexpr int32_t kNoPointer = INT32_MIN;
int32_t g_lastPointerX = kNoPointer, g_lastPointerY = kNoPointer;
int8_t g_pointerInput = -1;  // -1: follows the pointer's own switches
uint32_t g_entryWidget = 0;
uint32_t g_entryFrame = 0;

// A null context, missing values or an action past the count read as 0, so callers need no checks
// of their own.
float MenuActionValue(const InputContext* c, uint32_t action) {
  return c && c->values && action < c->actionCount ? c->values[action] : 0.0f;
}

uint32_t WordBeforeStick(const InputContext* c) {
  if (GUIMenu_PointerInputOn()) {
    if (MenuActionValue(c, kMenuActionPointerPressed) != 0.0f) return kMenuInputPointerPressed;
    if (MenuActionValue(c, kMenuActionPointerHeld) != 0.0f) return kMenuInputPointerHeld;
  }
  for (uint32_t a = 0; a < 4; ++a)
    if (MenuActionValue(c, a) != 0.0f) return 1u << a;
  // ~0u is a marker rather than a word: the caller turns it into 0 and skips the stick. The
  // directions are tested earlier, so they still get through.
  if (g_entryWidget != 0) return ~0u;  // final: no further bits during a text entry
  for (uint32_t a = 4; a < 30; ++a)
    if (MenuActionValue(c, a) != 0.0f) return 1u << a;
  return 0;
}

}  // namespace

void GUIMenu_SetInputContext(const InputContext* context) { g_menuContext = context; }
const InputContext* GUIMenu_InputContext() { return g_menuContext; }

uint32_t GUIMenu_ReadInputWord(const InputContext* c) {
  if (!c || !c->values) return g_menuWord = 0;
  const float x = MenuActionValue(c, kMenuActionStickX), y = MenuActionValue(c, kMenuActionStickY);
  const float px = g_stickPrevX, py = g_stickPrevY;
  // Stored before the button returns below, so a stick pushed during a frame that a button decided
  // counts as held afterwards, not as a new push.
  g_stickPrevX = x;
  g_stickPrevY = y;
  uint32_t w = WordBeforeStick(c);
  if (w == ~0u) return g_menuWord = 0;
  if (w != 0 && w != ~0u) return g_menuWord = w;
  // When x goes from 0.2 to 0.7 the word is kMenuInputRight; in the next frame px is 0.7 and the
  // word is 0x40000. The y test runs second and replaces the x result on a diagonal.
  if (x > 0.5f) w = px >= 0.5f ? 0x40000u : kMenuInputRight;
  else if (x < -0.5f) w = px > -0.5f ? kMenuInputLeft : 0x20000u;
  if (y > 0.5f) w = py >= 0.5f ? 0x10000u : kMenuInputDown;
  else if (y < -0.5f) w = py > -0.5f ? kMenuInputUp : 0x8000u;
  return g_menuWord = w;
}

uint32_t GUIMenu_LastInputWord() { return g_menuWord; }

bool GUIMenu_IsActionDown(uint32_t action) { return MenuActionValue(g_menuContext, action) != 0.0f; }

void GUIMenu_SetPointerInput(bool on) { g_pointerInput = on ? 1 : 0; }

bool GUIMenu_PointerInputOn() {
  if (g_pointerInput >= 0) return g_pointerInput != 0;
  const Pointer* p = Pointer_Current();
  return p->enabled && !p->blocked;
}

void GUIMenu_FillPointerRecord(MenuInput* in, bool offscreenPage, uint32_t word) {
  in->flags = word;
  in->pointerEvent = 0;
  // The record carries its state from call to call, so the old pointerDown must be copied before
  // the branches below change it.
  in->pointerWasDown = in->pointerDown;
  in->pointerReleased = 0;
  if (!GUIMenu_PointerInputOn()) {
    in->pointerDown = 0;
    return;
  }
  Pointer* p = Pointer_Current();
  int32_t w = 0, h = 0;
  PointerServices_Get().BackBufferSize(&w, &h);
  int32_t x, y;
  if (offscreenPage) {
    x = int32_t(p->pixelX);
    y = int32_t(p->pixelY);
  } else {
    x = int32_t(p->x * float(w));
    y = int32_t(p->y * float(h));
  }
  in->pointerX = float(x);
  in->pointerY = float(y);
  // Unlike the position, the motion is scaled by the back buffer for off-screen pages too.
  in->motionX = float(int32_t(p->lastMotionX * float(w)));
  in->motionY = float(int32_t(p->lastMotionY * float(h)));
  if (GUIMenu_IsActionDown(kMenuActionPointerDown)) {
    in->pressX = in->pointerX;
    in->pressY = in->pointerY;
    in->pointerEvent = 1;
    in->pointerDown = 1;
  } else if (in->pointerDown && GUIMenu_IsActionDown(kMenuActionPointerUp)) {
    in->pointerEvent = 1;
    in->pointerDown = 0;
    in->pointerReleased = 1;
  }
  if (g_lastPointerX == kNoPointer) {
    g_lastPointerX = x;
    g_lastPointerY = y;
  }
  const bool moved = x != g_lastPointerX || y != g_lastPointerY;
  // The first call that finds the position unchanged clears the hold; until then moves update the
  // last position without raising an event.
  if (p->hold && !moved) p->hold = 0;
  if (moved || (word & (kMenuInputPointerPressed | kMenuInputPointerHeld))) {
    if (!p->hold) in->pointerEvent = 1;
    g_lastPointerX = x;
    g_lastPointerY = y;
  }
}

void GUIMenu_BeginTextEntry(uint32_t widgetId, char16_t* text, uint32_t capacity, uint32_t* cursor) {
  g_entryWidget = widgetId;
  g_entryFrame = FrameClock_Get().frameCounter;
  TextInput_SetFocusedField(text, capacity, cursor);
}

uint32_t GUIMenu_TextEntryWidget() { return g_entryWidget; }

void GUIMenu_UpdateTextEntry() {
  if (g_entryWidget == 0) return;
  TextInput_Update();
  const bool cancel = Input_IsTextEntryCancelled();
  bool end = false;
  // The frame in which the entry began is left out, so the input that opened it cannot also
  // confirm it.
  if (FrameClock_Get().frameCounter != g_entryFrame)
    end = Input_PadActive() ? GUIMenu_IsActionDown(4) : Input_WasCharTyped(13);
  if (end || cancel) GUIMenu_EndTextEntry(cancel);
}

void GUIMenu_EndTextEntry(bool cancelled) {
  const uint32_t id = g_entryWidget;
  // Cleared before the widget is told, so GUIMenu_TextEntryWidget already gives 0 inside the
  // widget's EndTextEntry.
  g_entryWidget = 0;
  TextInput_SetFocusedField(nullptr, 0, nullptr);
  if (MenuElement* e = GUIMenu_FindWidgetById(id)) static_cast<MenuWidget*>(e)->EndTextEntry(cancelled);
}

void GUIMenu_ResetInput() {
  g_menuWord = 0;
  g_stickPrevX = g_stickPrevY = 0;
  g_lastPointerX = g_lastPointerY = kNoPointer;
  g_pointerInput = -1;
  // The entry is dropped here without telling its widget.
  if (g_entryWidget) {
    g_entryWidget = 0;
    TextInput_SetFocusedField(nullptr, 0, nullptr);
  }
}
