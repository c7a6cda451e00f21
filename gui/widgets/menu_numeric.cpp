/*
 * Keeps a number inside a range and moves it by arrow presses, held keys, pointer drags or
 * messages, writing each such change to the bound console variable. HandleInput turns input into
 * at most one action per call, lets the repeat gate decide whether it is due, and then steps or
 * drags. Update supplies the frame time that gate counts down with, settles the transient widget
 * states and redraws the text, so both must run every frame. The range can come from the variable
 * itself, which is why stepping, pulling and closing refresh the limits before they use them. Load
 * and the copy functions fill the fields, then find the arrows and the text among the direct
 * children.
 */
#include "gui/widgets/menu_numeric.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/console_registry.h"
#include "gui/elements/menu_path.h"
#include "gui/elements/menu_record.h"
#include "gui/elements/menu_text.h"
#include "gui/elements/menu_update.h"
#include "gui/manager/gui_menu.h"

namespace {

// SetStep compares the limits with this value to recognise a range that is open at one end.
constexpr float kFloatMax = 3.4028235e38f;

// The first direct child of type 1003, or null. Its presence makes dragging possible and makes
// MenuNumeric_Step stop at the limits instead of wrapping.
MenuPath* FieldPath(const MenuNumeric* f) {
  for (uint32_t i = 0; i < f->childCount; ++i)
    if (f->children[i] && f->children[i]->typeId == 1003) return static_cast<MenuPath*>(f->children[i]);
  return nullptr;
}

bool IsDirectChild(const MenuNumeric* f, const MenuElement* e) { return e && e->parent == f; }

// The name is tried only when the id finds nothing. An id that leads to an element deeper in the
// tree gives null, without falling back to the name.
MenuElement* FindArrow(MenuNumeric* f, uint32_t id, uint32_t nameHash) {
  MenuElement* e = id ? MenuElement_FindChildById(f, id) : nullptr;
  if (!e)
    for (uint32_t i = 0; i < f->childCount && !e; ++i)
      if (f->children[i] && f->children[i]->nameHash == nameHash) e = f->children[i];
  return IsDirectChild(f, e) ? e : nullptr;
}

// Null when the field has no name, the variable is not found or has no storage, or it is neither
// int nor float. Callers then leave the value and range as they are, so an unbound field still
// works on its own numbers.
const ConsoleVariable* NumberVariable(MenuNumeric* f) {
  if (!f->variable.name[0]) return nullptr;
  VarRef_Refresh(&f->variable);
  const ConsoleVariable* v = f->variable.variable;
  if (!v || !v->desc.storage || (v->type != kConsoleVarInt && v->type != kConsoleVarFloat)) return nullptr;
  return v;
}

// Takes what NumberVariable returned, so storage is set and a type other than int can only be
// float.
float ReadNumber(const ConsoleVariable* v) {
  return v->type == kConsoleVarInt ? float(*static_cast<const int32_t*>(v->desc.storage))
                                   : *static_cast<const float*>(v->desc.storage);
}

// Held inputs act at once, after repeatDelay and then every repeatInterval.
bool RepeatGate(MenuNumeric* f, bool held) {
  if (!held) {
    f->repeatState = 0;
    f->repeatTimer = 0;
    return false;
  }
  if (f->repeatState == 0) {
    f->repeatState = 1;
    f->repeatTimer = f->repeatDelay;
    return true;
  }
  // The time comes from the last Update, not from the input call. With the default delay 0.5 and
  // interval 0.2, a held input acts at 0, 0.5, 0.7, 0.9 seconds and so on.
  f->repeatTimer -= f->lastDt;
  if (f->repeatTimer <= 0) {
    f->repeatState = 2;
    // Adding rather than assigning carries the overshoot over: a timer at -0.05 becomes 0.15, so
    // the average rate holds at uneven frame times. One call still gives one action, however long
    // the frame was.
    f->repeatTimer += f->repeatInterval;
    return true;
  }
  return false;
}

bool Shown(const MenuElement* e) { return e && !(e->flags & kMenuElementHidden); }

}  // namespace

void MenuNumeric_RefreshRange(MenuNumeric* f) {
  if (!(f->options & kNumericRangeFromVariable)) return;
  const ConsoleVariable* v = NumberVariable(f);
  if (!v) return;
  float a, b;
  if (v->type == kConsoleVarInt) a = float(v->desc.min.i), b = float(v->desc.max.i);
  else a = v->desc.min.f, b = v->desc.max.f;
  // The variable's limits may be stored in either order; they are sorted here because the clamps
  // and wraps below rely on minimum <= maximum. The current value is not clamped to the new range.
  f->minimum = a < b ? a : b;
  f->maximum = a < b ? b : a;
}

// A step wider than the whole range is ignored and the old one stays: 2 is refused for 0..1. When
// either limit is the float extreme, the span says nothing useful, so the step is taken unchecked.
void MenuNumeric_SetStep(MenuNumeric* f, float step) {
  if (f->minimum != -kFloatMax && f->maximum != kFloatMax) {
    MenuNumeric_RefreshRange(f);
    if (step > f->maximum - f->minimum) return;
  }
  f->step = step;
}

void MenuNumeric_PullValue(MenuNumeric* f) {
  const ConsoleVariable* v = NumberVariable(f);
  if (!v) return;
  MenuNumeric_RefreshRange(f);
  f->value = ReadNumber(v);
}

void MenuNumeric_WriteVariable(MenuNumeric* f) {
  const ConsoleVariable* v = NumberVariable(f);
  if (!v) return;
  // The cast drops the fraction towards zero, so 2.9 is written as 2 while the field itself keeps
  // 2.9.
  if (v->type == kConsoleVarInt) Console_SetIntVariable(f->variable.name, int32_t(f->value));
  else Console_SetFloatVariable(f->variable.name, f->value);
  MenuWidget_Trace("wrote", f, uint32_t(int32_t(f->value * 100.0f)));
}

void MenuNumeric_Format(const MenuNumeric* f, char* out, uint32_t size) {
  if (f->integerDisplay) {
    std::snprintf(out, size, "%d", int32_t(f->value));
    return;
  }
  char format[16];
  // Builds the format at run time: the percent sign goes in through %c, so 2 decimals give "%2.2f"
  // and 1.5 prints as "1.50". Load and the copy functions admit only decimals below 6, which keeps
  // the format well within its 16 bytes.
  std::snprintf(format, sizeof format, "%c2.%uf", '%', f->decimals);
  std::snprintf(out, size, format, double(f->value));
}

void MenuNumeric_RefreshText(MenuNumeric* f) {
  // Update ends with this function, so with the option set the variable overrides the field's
  // value every frame. Only the value is read again here, not the range.
  if (f->options & kNumericPullEveryUpdate)
    if (const ConsoleVariable* v = NumberVariable(f)) f->value = ReadNumber(v);
  if (!f->textElement) return;
  char narrow[64];
  MenuNumeric_Format(f, narrow, sizeof narrow);
  char16_t wide[64];
  uint32_t i = 0;
  // Going through unsigned char keeps bytes above 127 from being sign-extended into wrong
  // characters. The bound leaves one slot for the terminator.
  for (; narrow[i] && i + 1 < 64; ++i) wide[i] = char16_t(static_cast<unsigned char>(narrow[i]));
  wide[i] = 0;
  MenuText_SetText(f->textElement, wide);
}

void MenuNumeric_Step(MenuNumeric* f, int32_t direction, bool highlight) {
  MenuNumeric_RefreshRange(f);
  const float before = f->value;
  const bool stops = FieldPath(f) != nullptr;
  if (direction < 0) {
    f->value -= f->step;
    // Wrapping lands exactly on the far limit and drops the overshoot. In 0..10 with step 3, going
    // up from 9 gives 12, which becomes 0 without a path and 10 with one.
    if (f->value < f->minimum) f->value = stops ? f->minimum : f->maximum;
    if (highlight) f->decHoldTimer = f->holdTime;
  } else {
    f->value += f->step;
    if (f->value > f->maximum) f->value = stops ? f->maximum : f->minimum;
    if (highlight) f->incHoldTimer = f->holdTime;
  }
  // A field stopped at its limit stays silent, yet the variable is written either way.
  if (f->value != before) GUIMenu_PlaySound(3);
  MenuNumeric_WriteVariable(f);
}

void MenuNumeric::Update(float dt) {
  MenuElement_Update(this, dt);
  // RepeatGate subtracts this on the next HandleInput; without it held inputs would act once and
  // never repeat.
  lastDt = dt;
  // Pressed, focusing and unfocusing last only until the next Update. With kNumericStayActive,
  // focusing leads straight to Active, so left and right work without an accept first.
  if (state == kWidgetPressed) MenuWidget_SetState(this, kWidgetFocused);
  else if (state == kWidgetFocusing)
    MenuWidget_SetState(this, (options & kNumericStayActive) ? kWidgetActive : kWidgetFocused);
  else if (state == kWidgetUnfocusing) MenuWidget_SetState(this, kWidgetNormal);
  for (uint32_t i = 0; i < childCount; ++i)
    if (children[i]) children[i]->Update(dt);
  if (decHoldTimer > 0) decHoldTimer -= dt;
  if (incHoldTimer > 0) incHoldTimer -= dt;
  MenuNumeric_RefreshText(this);
}

void MenuNumeric::Draw(uint32_t stateMask, uint32_t unused, const RadialSector* mask) {
  // The held colour is lent to the arrows for one draw. Their own colours are saved first because
  // the base Draw shows the children with whatever colour they carry at that moment.
  float kept[2][4] = {};
  MenuElement* arrows[2] = {decrementElement, incrementElement};
  const float timers[2] = {decHoldTimer, incHoldTimer};
  for (int a = 0; a < 2; ++a) {
    if (!arrows[a]) continue;
    for (int i = 0; i < 4; ++i) kept[a][i] = arrows[a]->colour[i];
    if (timers[a] > 0)
      for (int i = 0; i < 4; ++i) arrows[a]->colour[i] = heldColour[i];
  }
  MenuWidget::Draw(stateMask, unused, mask);
  // Colours return rounded to 1/255 steps, even for an arrow that was not tinted: 0.5 comes back
  // as 128/255 and then stays there on later frames.
  for (int a = 0; a < 2; ++a)
    if (arrows[a])
      for (int i = 0; i < 4; ++i) arrows[a]->colour[i] = std::round(kept[a][i] * 255.0f) / 255.0f;
}

uint32_t MenuNumeric::HandleInput(const MenuInput& in) {
  const uint32_t f = in.flags;
  // A drag lives only as long as pointer events with the held bit keep coming; any other input
  // ends it before the rest is looked at.
  if (dragging && (!in.pointerEvent || !(f & kMenuInputPointerHeld))) dragging = false;
  bool dec = false, inc = false, drag = false, resetRepeat = false, bodyStep = false;
  float dragValue = 0;
  uint32_t result = 0;
  if (state == kWidgetActive) {
    dec = f & 0x20004;
    inc = f & 0x40008;
    if (dec) result |= 0x20004;
    if (inc) result |= 0x40008;
    // Bits 0x4 and 0x8 restart the gate below, so they step at once on every call that carries
    // them. Bits 0x20000 and 0x40000 leave the gate running and therefore obey the delay and
    // interval.
    resetRepeat = f & 0xC;
    if ((f & (kMenuInputAccept | kMenuInputBack)) && !(options & kNumericStayActive)) {
      MenuWidget_ChangeState(this, state, kWidgetFocused);
      state = kWidgetFocused;
      result |= (f & kMenuInputAccept) ? kMenuInputAccept : kMenuInputBack;
    }
    if (options & kNumericStayActive) result |= MenuWidget_Navigate(this, f);
  } else {
    result = MenuWidget_Navigate(this, f);
    if ((f & kMenuInputAccept) && !(options & kNumericAcceptStepsUp) && state != kWidgetDisabled) {
      MenuWidget_SetState(this, kWidgetActive);
      result |= kMenuInputAccept;
    }
  }
  // With this option these bits step up in place, which is also why the accept branch above does
  // not enter Active then.
  if ((f & 0x80010) && (options & kNumericAcceptStepsUp)) {
    inc = true;
    result |= 0x80010;
  }
  MenuPath* path = FieldPath(this);
  if (in.pointerEvent && (f & (kMenuInputPointerPressed | kMenuInputPointerHeld))) {
    const float x = in.pointerX, y = in.pointerY;
    // The order matters: a running drag comes first and needs no hit test, so the pointer may
    // stray off the path. Then comes a latched arrow, then a new hit on the path, and last a new
    // press on the arrows or the body.
    if (dragging && path) {
      dragValue = MenuPath_ProjectPoint(path, x, y, true);
      drag = true;
    } else if (pointerArrows) {
      // Bit 1 means up and bit 2 down. They are set on the press and cleared once the pointer is
      // no longer down, so a held arrow repeats even after the pointer slides off it.
      result |= kMenuInputPointerHeld;
      inc = pointerArrows & 1;
      dec = pointerArrows & 2;
    } else if (path && path->ContainsPoint(x, y)) {
      dragValue = MenuPath_ProjectPoint(path, x, y, true);
      dragging = drag = true;
    } else if (f & kMenuInputPointerPressed) {
      if (Shown(decrementElement) && decrementElement->ContainsPoint(x, y)) {
        pointerArrows |= 2, dec = true, result |= kMenuInputPointerPressed;
      } else if (Shown(incrementElement) && incrementElement->ContainsPoint(x, y)) {
        pointerArrows |= 1, inc = true, result |= kMenuInputPointerPressed;
      } else if (ContainsPoint(x, y)) {
        // A press on the body counts as one step up. With both arrows shown it must fall between
        // their left edges; with one missing or hidden the whole body counts. It is not latched,
        // so holding does not repeat it, and bodyStep keeps the arrow from lighting up.
        const bool both = Shown(decrementElement) && Shown(incrementElement);
        if (!both || (x >= decrementElement->rect[0] && x <= incrementElement->rect[0])) {
          inc = bodyStep = true;
          result |= kMenuInputPointerPressed;
        }
      }
    }
  } else {
    pointerArrows = 0;
  }
  if (resetRepeat) repeatState = 0, repeatTimer = 0;
  // The gate is called even with nothing held, since that is what resets it for the next press.
  // Drags pass through it too, so the value follows the pointer at the repeat times rather than on
  // every event.
  if (!RepeatGate(this, drag || dec || inc)) return result;
  if (dec) {
    MenuNumeric_Step(this, -1, !bodyStep);
  } else if (inc) {
    MenuNumeric_Step(this, +1, !bodyStep);
  } else if (drag) {
    const float before = value;
    value = dragValue < minimum ? minimum : (dragValue > maximum ? maximum : dragValue);
    if (value != before) GUIMenu_PlaySound(3);
    MenuNumeric_WriteVariable(this);
  }
  return result;
}

bool MenuNumeric::OnReset(const MenuMessage& m) {
  MenuWidget::OnReset(m);
  MenuNumeric_PullValue(this);
  GUIMenu_SendMessage(kMenuMessageToHook, elementId, kMenuMessageQuery, 2009, 0);
  return true;
}

bool MenuNumeric::OnClosing(const MenuMessage&) {
  if (flags & 0x40) {
    MenuNumeric_RefreshRange(this);
    MenuNumeric_WriteVariable(this);
    // Sent in hundredths, 1.5 as 150. The cast goes through int32_t because converting a negative
    // float straight to unsigned is undefined.
    GUIMenu_SendMessage(kMenuMessageToHook, elementId, kMenuMessageValue, 2009, uint32_t(int32_t(value * 100.0f)));
  }
  return true;
}

bool MenuNumeric::OnValue(const MenuMessage& m) {
  // The field's own messages are turned away, so a value it sends out cannot come back and change
  // it.
  if (m.sender == elementId) return false;
  if (m.senderType == 2009 && m.param == 1) {
    MenuNumeric_RefreshRange(this);
    value = float(m.value);
    MenuNumeric_WriteVariable(this);
  }
  return true;
}

bool MenuNumeric::OnQuery(const MenuMessage& m) {
  if (m.sender == elementId) return false;
  GUIMenu_SendMessage(m.sender, elementId, kMenuMessageValue, 2009, uint32_t(int32_t(value * 1000.0f)));
  return true;
}

bool MenuNumeric::OnFocus(const MenuMessage&) {
  MenuWidget_SetState(this, kWidgetFocusing);
  return true;
}

bool MenuNumeric::OnBlur(const MenuMessage&) {
  MenuWidget_SetState(this, kWidgetUnfocusing);
  return true;
}

bool MenuNumeric_Load(ChunkReader* s, MenuNumeric* f, uint32_t v) {
  MenuRecordReader r{s};
  float a = r.F32();
  // A first limit of exactly -2147483648 is taken as positive, so together with a second limit of
  // 0 the range becomes 0..2147483648.
  if (a == -2147483648.0f) a = 2147483648.0f;
  const float b = r.F32();
  f->minimum = a < b ? a : b;
  f->maximum = a < b ? b : a;
  const float step = r.F32();
  for (float& c : f->heldColour) c = r.F32();
  f->holdTime = r.F32();
  f->integerDisplay = r.U32() == 1;
  const uint32_t decimals = r.U32();
  // Six or more decimals are ignored and the field keeps what it had, 3 by default.
  if (decimals < 6) f->decimals = decimals;
  const uint32_t decId = r.U32(), incId = r.U32(), textId = r.U32();
  // A name follows only when the word before it is 0. Fields of later versions are likewise read
  // only when present, leaving the defaults of the struct for older records.
  if (v >= 1 && r.U32() == 0) {
    char name[kMenuScriptTextBytes];
    r.Str(name, sizeof name);
    if (r.ok) {
      VarRef_Assign(&f->variable, name);
      VarRef_Resolve(&f->variable);
    }
  }
  if (v >= 2) {
    f->repeatDelay = r.F32();
    f->repeatInterval = r.F32();
  }
  if (v >= 3) f->options = r.U32();
  // Checked after the fields are assigned, so a failed load leaves the field partly filled.
  if (!r.ok) return r.Fail("GUIMenu: numeric field %x ends early", f->elementId);
  if (v < 4) f->options |= kNumericRangeFromVariable;
  // Must come after the limits, variable and options: SetStep may refresh the range from the
  // variable before it measures the step against it.
  MenuNumeric_SetStep(f, step);
  MenuNumeric_ResolveChildren(f, decId, incId, textId);
  return true;
}

void MenuNumeric_ResolveChildren(MenuNumeric* f, uint32_t decId, uint32_t incId, uint32_t textId) {
  f->decrementElement = FindArrow(f, decId, kNumericDecrementName);
  f->incrementElement = FindArrow(f, incId, kNumericIncrementName);
  MenuElement* text = textId ? MenuElement_FindChildById(f, textId) : nullptr;
  // The type is checked before the cast, and unlike the arrows the text has no search by name.
  f->textElement = (IsDirectChild(f, text) && text->typeId == 1002) ? static_cast<MenuText*>(text) : nullptr;
}

namespace {
void CopyNumericFields(MenuNumeric* f, const MenuNumeric* src) {
  f->minimum = src->minimum < src->maximum ? src->minimum : src->maximum;
  f->maximum = src->minimum < src->maximum ? src->maximum : src->minimum;
  f->options = src->options;
  f->variable = src->variable;
  // Options and variable are copied first because SetStep reads both through RefreshRange. The
  // current value is not copied.
  MenuNumeric_SetStep(f, src->step);
  f->holdTime = src->holdTime;
  std::memcpy(f->heldColour, src->heldColour, sizeof f->heldColour);
  f->repeatDelay = src->repeatDelay;
  f->repeatInterval = src->repeatInterval;
  // Integer display can be switched on by a copy but not off; a target that already has it keeps
  // it.
  if (src->integerDisplay) f->integerDisplay = true;
  if (src->decimals < 6) f->decimals = src->decimals;
  // The source's pointers lead into its own tree, so the matching children of this field are
  // looked up instead. The base copy has to run before this, as it deals with the children.
  f->decrementElement = MenuWidget_CounterpartChild(f, src, src->decrementElement);
  f->incrementElement = MenuWidget_CounterpartChild(f, src, src->incrementElement);
  MenuElement* text = MenuWidget_CounterpartChild(f, src, src->textElement);
  f->textElement = (text && text->typeId == 1002) ? static_cast<MenuText*>(text) : nullptr;
}
}  // namespace

void MenuNumeric::CopyFrom(const MenuElement* other) {
  if (!other || other == this) return;
  MenuWidget::CopyFrom(other);
  if (other->typeId == 2009) CopyNumericFields(this, static_cast<const MenuNumeric*>(other));
}

void MenuNumeric::CopyAspect(const MenuElement* other, uint32_t group) {
  if (!other || other == this) return;
  MenuWidget::CopyAspect(other, group);
  if (group == 5 && other->typeId == 2009) CopyNumericFields(this, static_cast<const MenuNumeric*>(other));
}

bool MenuNumeric::RemoveChild(MenuElement* child) {
  // Once the base confirms the removal, the cached pointers are dropped; otherwise Draw and
  // RefreshText would go on using an element that is no longer a child.
  const bool removed = MenuWidget::RemoveChild(child);
  if (removed && child == decrementElement) decrementElement = nullptr;
  if (removed && child == incrementElement) incrementElement = nullptr;
  if (removed && textElement && child == static_cast<MenuElement*>(textElement)) textElement = nullptr;
  return removed;
}
