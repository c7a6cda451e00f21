/*
 * Shows lines of text produced by a console command, with a selection and a scrolling window over
 * them. Each Update empties the list and runs the command once per slot, while a hook collects the
 * printed lines through the shared g_fillTarget; the selection is carried across. Input moves the
 * selection and sets a scroll target, Update glides scrollPos towards it, and the relayout flag
 * makes the line rectangles follow. Those are relative to the list, and Layout scales them to the
 * screen. The lines live in their own array, so layout, drawing and hit tests go over them here.
 */
#include "gui/widgets/menu_text_list.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/console.h"
#include "foundation/text/name_hash.h"
#include "foundation/time/clock.h"
#include "gui/elements/menu_layout.h"
#include "gui/elements/menu_path.h"
#include "gui/elements/menu_record.h"
#include "gui/elements/menu_text.h"
#include "gui/elements/menu_update.h"
#include "gui/manager/gui_factory.h"
#include "gui/manager/gui_menu.h"
#include "gui/widgets/menu_grid.h"
#include "gui/widgets/menu_list.h"

namespace {

// The list the line hook fills while its command runs.
MenuTextListBox* g_fillTarget = nullptr;

float TextListAbs(float v) { return v < 0 ? -v : v; }

// Lines are appended in the order printed, whatever the command's index: a call that prints
// nothing leaves no gap and one that prints two lines fills two slots. Lines beyond the capacity
// are dropped.
void TextListLineHook(const char16_t* line, void*) {
  MenuTextListBox* l = g_fillTarget;
  if (!l || !line || l->lineCount >= l->capacity || !l->lines) return;
  MenuText_SetText(&l->lines[l->lineCount], line);
  ++l->lineCount;
  // The first line gives a list without a selection one; Refill replaces it when there was a
  // selection before.
  if (l->selection == -1) l->selection = 0;
  l->relayout = true;
}

void TextListAnnounce(MenuTextListBox* l, uint16_t kind, int32_t value) {
  // A selection of -1 travels as 0xFFFFFFFF, which OnValue's range test turns away.
  GUIMenu_SendMessage(kMenuMessageToHook, l->elementId, kind, 2005, uint32_t(value));
}

bool TextListLineHasText(const MenuText* t) {
  const char16_t* s = MenuText_CurrentText(t);
  return (s && s[0]) || t->textKey != 0;
}

// Line i lies in the window the list shows.
bool TextListLineVisible(const MenuTextListBox* l, uint32_t i) {
  const float f = float(i);
  return l->scrollPos - 0.5f < f && f < l->scrollPos + float(l->visibleLines) - 0.5f;
}

bool TextListLineContains(MenuTextListBox* l, uint32_t i, float x, float y) {
  return l->lines[i].ContainsPoint(x, y);
}

}  // namespace

bool MenuWidget_KeyRepeat(MenuTextListBox* l, bool held) {
  // Input carries no frame time, so the repeat runs on the time the last Update stored.
  return MenuWidget_KeyRepeatStep(l->lastDt, &l->repeatState, &l->repeatTimer, l->repeatDelay, l->repeatInterval,
                                  held);
}

MenuTextListBox::~MenuTextListBox() {
  // Keeps the hook from writing into a list that is gone.
  if (g_fillTarget == this) g_fillTarget = nullptr;
  MenuTextListBox_DestroyLines(this);
  delete[] fontName;
}

// The capacity is left as it was, so code that goes by it must also check that lines is not null.
void MenuTextListBox_DestroyLines(MenuTextListBox* l) {
  l->selection = -1;
  l->lineCount = 0;
  GUIMenu_DestroyTextArray(l->lines, 3);
  l->lines = nullptr;
  delete[] l->lineRects;
  l->lineRects = nullptr;
}

void MenuTextListBox_CreateLines(MenuTextListBox* l, uint32_t n) {
  MenuTextListBox_DestroyLines(l);
  if (n > kMenuTextListMaxLines) {
    Console_PrintfNarrow("GUIMenu: text list %x: %u lines are more than %u; it keeps %u", l->elementId, n,
                         kMenuTextListMaxLines, kMenuTextListMaxLines);
    // Unlike a text box, a list asking for too much is cut down rather than refused.
    n = kMenuTextListMaxLines;
  }
  l->capacity = n;
  if (n == 0) return;
  l->lines = GUIMenu_CreateTextArray(n);
  if (!l->lines) {
    // Keeps the capacity in step with the arrays, so that no slot is counted that does not exist.
    l->capacity = 0;
    return;
  }
  // Zeroed rectangles have no height, so Draw skips a line until Relayout has placed it.
  l->lineRects = new float[n][4]();
  const uint32_t fontHash = l->fontName && l->fontName[0] ? NameHash_Compute(l->fontName) : 0;
  for (uint32_t i = 0; i < n; ++i) {
    MenuText& t = l->lines[i];
    t.fontIndex = -1;
    t.fontHash = fontHash;
    t.textFlags = l->textFlags;
    std::memcpy(t.colour, l->colour, sizeof t.colour);
    t.scale = l->textScale;
    t.parent = l;
    const float b[4] = {l->bounds[0], l->bounds[1], l->bounds[0] + TextListAbs(l->bounds[2] - l->bounds[0]),
                        l->bounds[1] + l->lineHeight};
    t.SetBounds(b);
    uint8_t mode = 0;
    // Each axis passes on one mode at most: with both bits set, 0x1 wins over 0x2 and 0x8 over
    // 0x4.
    if (l->scaleMode & 0x1) mode |= 0x1, t.hAnchor = 3;
    else if (l->scaleMode & 0x2) mode |= 0x2, t.hAnchor = 4;
    if (l->scaleMode & 0x8) mode |= 0x8, t.vAnchor = 3;
    else if (l->scaleMode & 0x4) mode |= 0x4, t.vAnchor = 4;
    t.scaleMode = mode;
  }
}

void MenuTextListBox::SetBounds(const float b[4]) {
  MenuElement::SetBounds(b);
  lineHeight = TextListAbs(bounds[3] - bounds[1]) / float(visibleLines ? visibleLines : 1);
}

void MenuTextListBox::Layout(const float r[4]) {
  MenuElement::Layout(r);
  if (!lines) return;
  // The lines follow the list as its children do: their rectangles are
  // relative to the list's design rectangle.
  const float bw = TextListAbs(bounds[2] - bounds[0]), bh = TextListAbs(bounds[3] - bounds[1]);
  // A list designed 200 wide and laid out 400 wide scales by 2, so a line edge at 20 lands 40 from
  // the list's left. A design size of 0 uses a scale of 1 instead of dividing by it.
  const float sx = bw != 0 ? TextListAbs(r[2] - r[0]) / bw : 1.0f, sy = bh != 0 ? TextListAbs(r[3] - r[1]) / bh : 1.0f;
  for (uint32_t i = 0; i < lineCount; ++i) {
    MenuText& t = lines[i];
    if (textFlags & 0x8000) t.flags |= 0x8000;
    else t.flags &= ~0x8000u;
    t.layoutDirty = true;
    const float* lr = lineRects[i];
    const float d[4] = {r[0] + lr[0] * sx, r[1] + lr[1] * sy, r[0] + lr[2] * sx, r[1] + lr[3] * sy};
    t.Layout(d);
  }
}

// Jumps without gliding and puts the selection at the top where it can. With 20 lines and 5
// visible, selection 8 gives 8, selection 18 stops at 15, and selection 3 gives 0.
void MenuTextListBox::ScrollToSelection() {
  relayout = true;
  float target = float(selection);
  const float last = float(int64_t(lineCount) - int64_t(visibleLines));
  if (last < target) target = last;
  // Also catches a list shorter than its window, where the last position is negative: 3 lines with
  // 5 visible would otherwise give -2.
  if (selection < int32_t(visibleLines)) target = 0;
  scrollTarget = target;
  scrollPos = target;
}

void MenuTextListBox_Refill(MenuTextListBox* l) {
  l->previousSelection = l->selection;
  l->selection = -1;
  l->lineCount = 0;
  if (l->lineCommand.text[0] && l->lines) {
    // The outer target is restored afterwards, so a command that refills another list does not
    // divert the lines of this one.
    MenuTextListBox* outer = g_fillTarget;
    g_fillTarget = l;
    char index[12];
    for (uint32_t i = 0; i < l->capacity; ++i) {
      std::snprintf(index, sizeof index, "%u", i);
      CommandString_ExecuteHooked(&l->lineCommand, index, &TextListLineHook);
    }
    g_fillTarget = outer;
  }
  if (l->lineCount > 0 && l->previousSelection != -1) {
    const int32_t last = int32_t(l->lineCount) - 1;
    l->selection = l->previousSelection < last ? l->previousSelection : last;
  }
  // The list is refilled every frame, so only a changed count is traced.
  if (l->lineCount != l->tracedLines) {
    l->tracedLines = l->lineCount;
    MenuWidget_Trace("filled", l, l->lineCount);
  }
}

void MenuTextListBox_Relayout(MenuTextListBox* l) {
  if (!l->lines || l->lineCount == 0 || !l->relayout) return;
  const float w = TextListAbs(l->bounds[2] - l->bounds[0]), h = TextListAbs(l->bounds[3] - l->bounds[1]);
  float y = -(l->scrollPos * l->lineHeight);
  float used = 0;
  for (uint32_t i = 0; i < l->lineCount; ++i) {
    MenuText& t = l->lines[i];
    float* r = l->lineRects[i];
    r[0] = 0, r[1] = y, r[2] = w, r[3] = y + l->lineHeight;
    // The vertical alignment bits are taken off each line because the block of lines is aligned as
    // a whole below.
    t.textFlags &= ~0x60u;
    t.layoutDirty = true;
    // A line cut by the top edge keeps its text in place: one from -10 to 10 gets the rectangle 0
    // to 10 and an offset of -10.
    t.yOffset = y < 0 ? y : 0;
    // Clipped to the list's area; a line wholly outside is empty.
    if (r[1] < 0) r[1] = 0;
    if (r[3] > h) r[3] = h;
    // Both edges collapse onto the nearer border, and Draw recognises the line by its lack of
    // height.
    if (r[3] < r[1]) r[3] = r[1] = y < 0 ? 0 : h;
    t.SetBounds(r);
    if (TextListLineHasText(&t)) used += l->lineHeight;
    y += l->lineHeight;
  }
  if ((l->textFlags & 0x60) && used < h) {
    // Three lines of 20 in a list 200 high leave 140: bit 0x20 moves them down by all of it, 0x40
    // alone by 70. Lines without text do not count as used height.
    const float shift = (l->textFlags & 0x20) ? h - used : (h - used) / 2;
    for (uint32_t i = 0; i < l->lineCount; ++i) {
      l->lineRects[i][1] += shift;
      l->lineRects[i][3] += shift;
      l->lines[i].SetBounds(l->lineRects[i]);
    }
  }
  MenuElement_LayoutScreenRect(l, l->rect);
  l->relayout = false;
}

void MenuTextListBox::Update(float dt) {
  lastDt = dt;
  MenuWidget::Update(dt);
  // Filled before the relayout, which needs the current line count. A disabled list is still
  // refilled but neither laid out nor scrolled here.
  MenuTextListBox_Refill(this);
  if (state != kWidgetDisabled) {
    if (relayout) MenuTextListBox_Relayout(this);
    if (scrollVelocity != 0) {
      // The relayout above has already run, so the position moved here shows in the next frame's
      // rectangles.
      relayout = true;
      // Velocity 1 moves 7 lines per unit of time, so a step of 0.1 moves 0.7 lines. Passing the
      // target snaps to it and stops the glide.
      scrollPos += scrollVelocity * dt * 7;
      if ((scrollVelocity > 0 && scrollPos > scrollTarget) || (scrollVelocity < 0 && scrollPos < scrollTarget)) {
        scrollPos = scrollTarget;
        scrollVelocity = 0;
      }
    }
  }
  bool top, bottom;
  // Computed signed, so 3 lines in a window of 5 give -2 rather than wrapping to a huge number.
  const float span = float(int64_t(lineCount) - int64_t(visibleLines));
  // With a scroll bar the arrows follow the scroll position, without one the selection.
  if (scrollBar) {
    scrollBar->position = span >= 1 ? scrollPos / span : 0;
    MenuElement_LayoutScreenRect(scrollBar, scrollBar->rect);
    top = scrollPos <= 0;
    bottom = scrollPos > float(int64_t(lineCount) - int64_t(visibleLines + 1));
  } else {
    top = selection == 0;
    bottom = selection >= int32_t(capacity) - 1;
  }
  if (upArrow) MenuElement_Transition(upArrow, top, false);
  if (downArrow) MenuElement_Transition(downArrow, bottom, false);
  if (upHoldTimer > 0) upHoldTimer -= lastDt;
  if (downHoldTimer > 0) downHoldTimer -= lastDt;
}

void MenuTextListBox::Draw(uint32_t stateMask, uint32_t unused, const RadialSector* mask) {
  float saved[2][4] = {};
  // An arrow is lit while its hold timer runs. Its colour is swapped only for the base draw and
  // then put back, so the highlight never becomes its own colour.
  MenuElement* arrows[2] = {upHoldTimer > 0 ? upArrow : nullptr, downHoldTimer > 0 ? downArrow : nullptr};
  for (int a = 0; a < 2; ++a)
    if (arrows[a]) {
      std::memcpy(saved[a], arrows[a]->colour, sizeof saved[a]);
      std::memcpy(arrows[a]->colour, highlightColour, sizeof highlightColour);
    }
  MenuWidget::Draw(stateMask, unused, mask);
  for (int a = 0; a < 2; ++a)
    if (arrows[a]) std::memcpy(arrows[a]->colour, saved[a], sizeof saved[a]);
  if (flags & kMenuElementNotDrawn) return;
  const uint32_t lineMask = MenuWidget_ChildDrawMask(this, stateMask);
  for (uint32_t i = 0; i < lineCount && lines; ++i) {
    MenuText& t = lines[i];
    if (lineRects[i][3] <= lineRects[i][1]) continue;  // wholly outside the list
    // The selected line borrows the highlight colour, with the pulse as its alpha, for this one
    // draw.
    if (state == kWidgetFocused && int32_t(i) == selection) {
      float own[4];
      std::memcpy(own, t.colour, sizeof own);
      t.colour[0] = highlightColour[0], t.colour[1] = highlightColour[1], t.colour[2] = highlightColour[2];
      t.colour[3] = pulse;
      t.Draw(lineMask, 0, mask);
      std::memcpy(t.colour, own, sizeof own);
      // The pulse swings between 1 and 0.5 at half the frame time: a frame of 0.1 moves it by
      // 0.05. It advances only while the focused selection is drawn.
      const float step = FrameClock_Get().frameDelta * 0.5f;
      if (pulseRising) {
        pulse += step;
        if (pulse >= 1) pulse = 1, pulseRising = false;
      } else {
        pulse -= step;
        if (pulse <= 0.5f) pulse = 0.5f, pulseRising = true;
      }
    } else {
      t.Draw(lineMask, 0, mask);
    }
  }
}

uint32_t MenuTextListBox::HandleInput(const MenuInput& input) {
  const uint32_t f = input.flags;
  bool upHeld = (f & 0x8000) != 0, downHeld = (f & 0x10000) != 0;
  // A direction without its held bit is a pulse: it scrolls the window by a line but leaves the
  // selection alone.
  const bool upPulse = (f & kMenuInputUp) && !upHeld, downPulse = (f & kMenuInputDown) && !downHeld;
  uint32_t result = f & 0x18000;
  // Called even when nothing is held, so that the repeat state sees the release.
  if (!MenuWidget_KeyRepeat(this, upHeld || downHeld)) upHeld = downHeld = false;
  const bool press = input.pointerEvent && (f & kMenuInputPointerPressed);
  bool usedPress = false;
  if (input.pointerEvent && ContainsPoint(input.pointerX, input.pointerY)) {
    for (uint32_t i = 0; i < lineCount; ++i) {
      if (!TextListLineVisible(this, i) || !TextListLineContains(this, i, input.pointerX, input.pointerY)) continue;
      // Pointing at a line is enough to select it; a press also runs the accept event with the
      // line's index.
      selection = int32_t(i);
      if (press) {
        EventCommandTable_ExecuteWithValue(&eventCommands, kMenuInputAccept, int32_t(i));
        result |= kMenuInputPointerPressed;
        usedPress = true;
      }
      break;
    }
  }
  // A press no line took is offered to the scroll bar, then the up arrow, then the down arrow. The
  // arrows move the scroll target by one line and leave the selection.
  if (press && !usedPress) {
    const float px = input.pointerX, py = input.pointerY;
    if (scrollBar && scrollBar->ContainsPoint(px, py)) {
      dragging = true;
      result |= kMenuInputPointerPressed;
    } else if (upArrow && upArrow->ContainsPoint(px, py)) {
      result |= kMenuInputPointerPressed;
      if (scrollTarget >= 1) scrollTarget -= 1, scrollVelocity = -1;
    } else if (downArrow && downArrow->ContainsPoint(px, py)) {
      result |= kMenuInputPointerPressed;
      if (scrollTarget < float(int64_t(lineCount) - int64_t(visibleLines))) scrollTarget += 1, scrollVelocity = 1;
    }
  }
  if (dragging) {
    // The drag lasts only while held pointer events keep coming; any other input ends it.
    if (input.pointerEvent && (f & kMenuInputPointerHeld) && scrollBar) {
      const float span = float(int64_t(lineCount) - int64_t(visibleLines));
      // With 20 lines and 5 visible the span is 15, so the middle of the bar gives 7.5, rounded to
      // 8. From position 3 the velocity is then 5: the further away, the faster the glide.
      scrollTarget = std::round((span > 0 ? span : 0) * MenuPath_ProjectPoint(scrollBar, input.pointerX, input.pointerY, true));
      scrollVelocity = scrollTarget - scrollPos;
    } else {
      dragging = false;
    }
  }
  const float limit = float(int64_t(lineCount) - int64_t(visibleLines));
  if (upHeld || upPulse) {
    if (selection > 0) {
      if (upHeld) --selection;
      MenuWidget_PlaySound(this, 0, 0x1);
      upHoldTimer = holdTime;
      if (flags & 0x80) TextListAnnounce(this, kMenuMessageValue, selection);
      // A held step scrolls only once the selection leaves the window at the top: with target 4,
      // selection 3 moves the target to 3.
      if (float(selection) < std::round(scrollTarget) || upPulse) {
        relayout = true;
        scrollVelocity = -1;
        scrollTarget = scrollTarget - 1 < 0 ? 0 : scrollTarget - 1;
        if (scrollPos < 0) scrollPos = 0, scrollVelocity = 0;
      }
    } else if (selection == 0) {
      MenuWidget_PlaySound(this, 4, 0x10);
    }
  } else if (downHeld || downPulse) {
    if (selection < int32_t(lineCount) - 1) {
      if (downHeld) ++selection;
      MenuWidget_PlaySound(this, 0, 0x1);
      downHoldTimer = holdTime;
      if (flags & 0x80) TextListAnnounce(this, kMenuMessageValue, selection);
      // The window covers target to target + visibleLines - 1: with target 4 and 5 visible,
      // selection 9 is the first one below it.
      if (float(selection) >= std::round(scrollTarget) + float(visibleLines) || downPulse) {
        relayout = true;
        scrollVelocity = 1;
        scrollTarget += 1;
        // A list shorter than its window stays at the top.
        if (lineCount < visibleLines) scrollTarget = scrollPos = 0, scrollVelocity = 0;
        if (scrollTarget > limit) scrollTarget = limit > 0 ? limit : 0;
        if (scrollPos > scrollTarget) scrollPos = scrollTarget, scrollVelocity = 0;
      }
    } else {
      MenuWidget_PlaySound(this, 4, 0x10);
    }
  } else {
    // The base widget gets the input only when no up or down step is taken, which includes held
    // frames the repeat gate blocks.
    result |= MenuWidget::HandleInput(input);
  }
  return result;
}

MenuElement* MenuTextListBox_HitTest(MenuTextListBox* l, float x, float y) {
  // A point on a visible line hits the list itself, as the lines are not elements of their own to
  // the caller.
  if (MenuWidget_IsFocusable(l))
    for (uint32_t i = 0; i < l->lineCount; ++i)
      if (TextListLineVisible(l, i) && TextListLineContains(l, i, x, y)) return l;
  return MenuWidget_HitTest(l, x, y);
}

bool MenuTextListBox::OnReset(const MenuMessage& m) {
  MenuWidget::OnReset(m);
  if (variable.name[0]) {
    selection = VarRef_GetInt(&variable);
    // Before the first fill there are no lines to check against, so the variable's value is kept
    // as it is and Refill limits it later.
    if (lineCount > 0 && selection > int32_t(lineCount) - 1) selection = int32_t(lineCount) - 1;
    ScrollToSelection();
  }
  TextListAnnounce(this, kMenuMessageQuery, 0);
  return true;
}

bool MenuTextListBox::OnClosing(const MenuMessage&) {
  // Bit 0x40 reports the selection once at closing; bit 0x80 reports each step as it is made.
  if (flags & 0x40) TextListAnnounce(this, kMenuMessageValue, selection);
  return true;
}

bool MenuTextListBox::OnValue(const MenuMessage& m) {
  // Only other lists are listened to; ignoring its own id keeps a list from answering itself.
  // Param 1 empties the list, 2 asks for its selection and 3 sets it if the line exists.
  if (m.senderType != 2005 || m.sender == elementId) return true;
  if (m.param == 1) {
    selection = -1;
    lineCount = 0;
  } else if (m.param == 2) {
    TextListAnnounce(this, kMenuMessageValue, selection);
  } else if (m.param == 3 && m.value < lineCount) {
    selection = int32_t(m.value);
    ScrollToSelection();
  }
  return true;
}

bool MenuTextListBox::OnQuery(const MenuMessage& m) {
  if (m.sender == elementId) return true;
  TextListAnnounce(this, kMenuMessageValue, selection);
  return true;
}

bool MenuTextListBox::OnInput(const MenuMessage& m) {
  if (flags & 0x80) {
    TextListAnnounce(this, kMenuMessageValue, selection);
    GUIMenu_PlaySound(0);
  }
  // The accept bit replaces a pointer press, so both run the same event command, with the selected
  // line as its value.
  EventCommandTable_ExecuteWithValue(&eventCommands, (m.value & ~kMenuInputPointerPressed) | kMenuInputAccept,
                                     selection);
  return true;
}

bool MenuTextListBox::OnFocus(const MenuMessage&) {
  pulse = 1.0f;
  pulseRising = false;
  MenuWidget_SetState(this, kWidgetFocusing);
  return true;
}

bool MenuTextListBox::OnBlur(const MenuMessage&) {
  pulse = 1.0f;
  pulseRising = false;
  MenuWidget_SetState(this, kWidgetUnfocusing);
  return true;
}

// Update, Draw and HandleInput use these pointers directly, so a child taken out must be
// forgotten.
void MenuTextListBox_RemoveChild(MenuTextListBox* l, const MenuElement* child) {
  if (child == l->upArrow) l->upArrow = nullptr;
  if (child == l->downArrow) l->downArrow = nullptr;
  if (child == l->scrollBar) l->scrollBar = nullptr;
}

void MenuTextListBox_CopyFrom(MenuTextListBox* l, const MenuTextListBox* o) { MenuElement_CopyFrom(l, o); }

void MenuTextListBox_CopyClass(MenuTextListBox* l, const MenuTextListBox* o) {
  MenuWidget_CopyBase(l, o);
  l->repeatDelay = o->repeatDelay, l->repeatInterval = o->repeatInterval;
  l->textFlags2 = o->textFlags2;
  l->visibleLines = o->visibleLines ? o->visibleLines : 1;
  // Taken from this list's own bounds, after the base copy.
  l->lineHeight = TextListAbs(l->bounds[3] - l->bounds[1]) / float(l->visibleLines);
  delete[] l->fontName;
  l->fontName = nullptr;
  if (o->fontName) {
    const size_t n = std::strlen(o->fontName) + 1;
    // Each list owns its font name and deletes it, so the string is duplicated rather than shared.
    l->fontName = new char[n];
    std::memcpy(l->fontName, o->fontName, n);
  }
  l->textScale = o->textScale, l->textFlags = o->textFlags;
  EventCommandTable_CopyFrom(&l->eventCommands, &o->eventCommands);
  l->lineCommand = o->lineCommand;
  // Rounds each component to a step of 1/255: 0.5 becomes 128/255, about 0.502.
  for (int i = 0; i < 4; ++i) l->highlightColour[i] = float(uint32_t(o->highlightColour[i] * 255.0f + 0.5f) & 0xFF) / 255.0f;
  l->holdTime = o->holdTime;
  VarRef_Assign(&l->variable, o->variable.name);
  // Comes after the font, flags, scale and line height, which the new lines take over. The lines
  // start without text and are filled by the next Update.
  MenuTextListBox_CreateLines(l, o->capacity);
  l->relayout = true;
}

bool MenuTextListBox_Load(ChunkReader* s, MenuTextListBox* l, uint32_t v) {
  MenuRecordReader r{s};
  float legacy[2] = {};
  if (v < 10) legacy[0] = r.F32(), legacy[1] = r.F32();
  // Kept in a local because CreateLines sets the capacity itself, once the lines exist.
  uint32_t wantCapacity = r.U32();
  l->visibleLines = r.U32();
  char font[256];
  r.Str(font, sizeof font);
  float scale = 1.0f;
  if (v > 6) scale = r.F32();
  if (v >= 1) l->textFlags = r.U32();
  if (!r.ok) return r.Fail("GUIMenu: text list %x ends early", l->elementId);
  // The commands are read from the stream directly, so the record reader's state is checked before
  // them.
  if (v > 1 && !EventCommandTable_Read(s, &l->eventCommands))
    return r.Fail("GUIMenu: text list %x: its event commands cannot be read", l->elementId);
  if (v > 2 && !CommandString_Read(s, &l->lineCommand))
    return r.Fail("GUIMenu: text list %x: its line command cannot be read", l->elementId);
  uint32_t upId = 0, downId = 0, barId = 0;
  if (v > 3) {
    upId = r.U32(), downId = r.U32();
    for (float& c : l->highlightColour) c = r.F32();
    l->holdTime = r.F32();
  }
  if (v > 4) l->repeatDelay = r.F32(), l->repeatInterval = r.F32();
  if (v > 5) l->textFlags2 = r.U32();
  if (v > 7 && r.U32() == 0) {
    char name[kMenuScriptTextBytes];
    r.Str(name, sizeof name);
    if (r.ok) VarRef_Assign(&l->variable, name);
  }
  if (v > 8) barId = r.U32();
  if (!r.ok) return r.Fail("GUIMenu: text list %x ends early", l->elementId);
  // The ids are looked up among the list's children, which must therefore be loaded already. An id
  // that is not found leaves the pointer null, and the list works without that part.
  if (upId) l->upArrow = MenuElement_FindChildById(l, upId);
  if (downId) l->downArrow = MenuElement_FindChildById(l, downId);
  if (barId)
    if (MenuElement* bar = MenuElement_FindChildById(l, barId); bar && bar->typeId == 1003)
      l->scrollBar = static_cast<MenuPath*>(bar);
  const size_t n = std::strlen(font) + 1;
  delete[] l->fontName;
  l->fontName = new char[n];
  std::memcpy(l->fontName, font, n);
  if (v < 10) {
    // Records before version 10 carry a width and height of their own: a left edge of 10 and a
    // width of 300 put the right edge at 310. This must come before the line height is worked out.
    l->bounds[2] = l->bounds[0] + legacy[0];
    l->bounds[3] = l->bounds[1] + legacy[1];
  }
  if (l->visibleLines == 0) {
    Console_PrintfNarrow("GUIMenu: text list %x shows 0 lines; it shows 1", l->elementId);
    l->visibleLines = 1;
  }
  l->lineHeight = TextListAbs(l->bounds[3] - l->bounds[1]) / float(l->visibleLines);
  l->textScale = scale;
  // Last, because the lines take their font, scale, flags and height from the fields set above.
  MenuTextListBox_CreateLines(l, wantCapacity);
  l->relayout = true;
  return true;
}
