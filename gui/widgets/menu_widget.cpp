/*
 * Gives menu widgets their shared behaviour: state changes with enter and exit events, directional
 * focus movement, message delivery, drawing, hit testing, copying and loading. Input enters
 * through HandleInput, which either moves focus along a link or turns the input into a message;
 * DeliverMessage then carries messages down the child tree, and HandleMessage picks the virtual
 * handler. A registry keyed by element id remembers each filed widget with its page, and the
 * destructor takes the widget out again. The page functions at the end choose which widget gets
 * focus and decide when a page takes input.
 */
#include "gui/widgets/menu_widget.h"

#include "app/console.h"
#include "foundation/containers/avl_map.h"
#include "gui/elements/menu_image.h"
#include "gui/elements/menu_record.h"
#include "gui/elements/menu_update.h"
#include "gui/manager/gui_menu.h"
#include "gui/manager/menu_input.h"
#include "resources/async_loader.h"

namespace {

// The map stores untyped pointers, so the registry allocates an entry on registration and must
// delete it itself on removal. The entry owns neither the widget nor the page.
struct WidgetEntry {
  MenuWidget* widget;
  MenuPage* page;
};
AvlMap g_widgetRegistry;
GuiWidgetTraceHook g_widgetTrace = nullptr;

MenuWidget* WidgetCast(MenuElement* e) { return MenuElement_IsWidget(e) ? static_cast<MenuWidget*>(e) : nullptr; }

// Returns true even when there is no command, so a focus or blur message counts as handled and an
// addressed delivery stops at this widget.
bool WidgetRunCommand(const CommandString& c) {
  if (c.text[0]) CommandString_Execute(&c);
  return true;
}

void SendToChildWidgets(MenuWidget* w, uint16_t kind) {
  for (uint32_t i = 0; i < w->childCount; ++i) {
    MenuElement* c = w->children[i];
    if (!MenuElement_IsWidget(c)) continue;
    MenuMessage m;
    m.kind = kind;
    m.target = c->elementId;
    m.sender = w->elementId;
    c->DeliverMessage(m);
  }
}

uint32_t ResolvedLinkCount(const MenuWidget* w) {
  uint32_t n = 0;
  for (uint32_t d = 0; d < 4; ++d)
    if (MenuWidget_ResolveLink(w, d) != 0) ++n;
  return n;
}

// Whether `candidate` replaces `choice` in the default-focus search.
bool FocusReplaces(const MenuWidget* candidate, const MenuWidget* choice) {
  // Only type 2001 can displace an earlier choice, and between two of that type only a strictly
  // higher number of resolved links wins, so a tie keeps the earlier child. With children of type
  // 2005, 2001 with one link and 2001 with three links, the choice passes along to the last.
  if (candidate->typeId != 2001) return false;
  if (choice->typeId != 2001) return true;
  return ResolvedLinkCount(candidate) > ResolvedLinkCount(choice);
}

}  // namespace

// The unsigned subtraction makes one comparison cover both ends: 2000 to 3999 pass, while 1999
// wraps to a huge number and fails. WidgetCast does a static_cast on the strength of this test, so
// a type id in that range must belong to a class derived from MenuWidget.
bool MenuElement_IsWidget(const MenuElement* e) { return e && uint32_t(e->typeId) - 2000u < 2000u; }

uint32_t MenuWidget_EnterEvent(uint32_t s) {
  switch (s) {
    case kWidgetDisabled: return 1;
    case kWidgetNormal: return 3;
    case kWidgetPressed: return 5;
    case kWidgetFocusing: return 7;
    case kWidgetUnfocusing: return 9;
    case kWidgetFocused: return 11;
    case kWidgetActive: return 13;
    default: return 0;
  }
}

// Each exit event is the enter event plus one, so new states need an odd and even pair. An unknown
// state gives 0 in both functions.
uint32_t MenuWidget_ExitEvent(uint32_t s) {
  uint32_t e = MenuWidget_EnterEvent(s);
  return e ? e + 1 : 0;
}

// Fires the events without storing the new state. Going from normal to focused fires 4 and then
// 11.
void MenuWidget_ChangeState(MenuWidget* w, uint32_t from, uint32_t to) {
  if (from == to) return;
  w->FireEvent(MenuWidget_ExitEvent(from), true);
  w->FireEvent(MenuWidget_EnterEvent(to), true);
}

void MenuWidget_SetState(MenuWidget* w, uint32_t s) {
  if (s != w->state) MenuWidget_ChangeState(w, w->state, s);
  // Stored after the events, so whatever they run still sees the old state in the widget.
  w->state = s;
}

// The force flag overrides both other conditions, so a hidden or unselectable widget can still
// take focus.
bool MenuWidget_IsFocusable(const MenuWidget* w) { return w->forceFocusable || (w->shown && w->selectable); }

// Looks at ancestors only, and only at those that are widgets; the element's own hidden flag is
// not tested here. The guard bounds the walk should the parent chain loop.
bool MenuWidget_IsVisibleForFocus(const MenuElement* e) {
  uint32_t guard = 0;
  for (const MenuElement* a = e->parent; a && guard < kMenuMaxNesting * 2; a = a->parent, ++guard)
    if (MenuElement_IsWidget(a) && (a->flags & kMenuElementHidden)) return false;
  return true;
}

// Follows the link in direction d, skipping over widgets that can't take focus by using their own
// link in the same direction. If A links down to B, B is hidden and B links down to C, A resolves
// to C. The result is 0 when the chain ends or loops.
uint32_t MenuWidget_ResolveLink(const MenuWidget* w, uint32_t d) {
  if (d > 3) return 0;
  uint32_t id = w->links[d];
  if (id == 0) return 0;
  uint32_t visited[kMenuLinkChainLimit];
  uint32_t count = 0;
  for (;;) {
    MenuWidget* t = WidgetCast(GUIMenu_FindElementById(id));
    // An id that finds no widget is returned as it is, so a nonzero result does not prove that a
    // widget exists.
    if (!t) return id;
    if (MenuWidget_IsFocusable(t) && MenuWidget_IsVisibleForFocus(t)) return id;
    // Must come before the store below, which would otherwise write past the end of the array.
    if (count == kMenuLinkChainLimit) return id;
    visited[count++] = id;
    id = t->links[d];
    if (id == 0) return 0;
    // Two unfocusable widgets that link to each other would loop for good: with B and C visited,
    // the return to B gives 0.
    for (uint32_t i = 0; i < count; ++i)
      if (visited[i] == id) return 0;
  }
}

// Takes the sound's index, whereas MenuWidget_PlaySound takes the mask itself: index 4 here
// matches mask 0x10 there.
bool MenuWidget_SoundMuted(const MenuElement* e, uint32_t sound) {
  const MenuProperty* p = MenuElement_FindSoundMuteProperty(e);
  return p && (MenuProperty_Word(p, 0) & (1u << sound));
}

void MenuWidget_PlaySound(const MenuElement* e, uint32_t sound, uint32_t muteBit) {
  const MenuProperty* p = MenuElement_FindSoundMuteProperty(e);
  if (p && (MenuProperty_Word(p, 0) & muteBit)) return;
  GUIMenu_PlaySound(sound);
}

// Returns the direction moved, or 0 if there was none. When several direction flags are set, the
// first in the order up, down, left, right wins and the rest are ignored.
uint32_t MenuWidget_Navigate(MenuWidget* w, uint32_t flags) {
  uint32_t d, result;
  if (flags & kMenuInputUp) d = kLinkUp, result = kMenuInputUp;
  else if (flags & kMenuInputDown) d = kLinkDown, result = kMenuInputDown;
  else if (flags & kMenuInputLeft) d = kLinkLeft, result = kMenuInputLeft;
  else if (flags & kMenuInputRight) d = kLinkRight, result = kMenuInputRight;
  else return 0;
  const uint32_t target = MenuWidget_ResolveLink(w, d);
  if (target == 0) {
    // The sound for a blocked direction plays only if some other direction leads somewhere; a
    // widget with no usable links stays silent.
    if (ResolvedLinkCount(w) != 0) MenuWidget_PlaySound(w, 4, 0x10);
    return 0;
  }
  // A chain can lead back to the widget it began at. Focus then stays put without focus or blur
  // messages, but the move still counts and plays its sound.
  if (target != w->elementId) {
    GUIMenu_SendMessage(target, w->elementId, kMenuMessageFocus, 0, result);
    MenuMessage lost;
    lost.kind = kMenuMessageBlur;
    lost.target = lost.sender = w->elementId;
    w->DeliverMessage(lost);
  }
  MenuWidget_PlaySound(w, 0, 0x1);
  return result;
}

bool MenuWidget_RunFocusCommand(MenuWidget* w) { return WidgetRunCommand(w->focusCommand); }
bool MenuWidget_RunBlurCommand(MenuWidget* w) { return WidgetRunCommand(w->blurCommand); }

bool MenuWidget_OnEnable(MenuWidget* w, const MenuMessage& m) {
  // Focus is remembered while disabled, so a widget that gained focus in that time goes straight
  // to the focused state on being enabled.
  const uint32_t to = m.value == 0 ? kWidgetDisabled : w->hasFocus ? kWidgetFocused : kWidgetNormal;
  MenuWidget_SetState(w, to);
  return true;
}

MenuWidget::~MenuWidget() { GUIMenu_UnregisterWidget(this); }

void MenuWidget::Update(float dt) {
  MenuElement_Update(this, dt);
  // Focusing and unfocusing last until the next update; ending them here fires 8 then 11, or 10
  // then 3.
  if (state == kWidgetFocusing) MenuWidget_SetState(this, kWidgetFocused);
  else if (state == kWidgetUnfocusing) MenuWidget_SetState(this, kWidgetNormal);
}

void MenuWidget::SetHidden(bool hidden) {
  MenuElement::SetHidden(hidden);
  // MenuWidget_IsFocusable reads this field, not the hidden flag, so the two must change together.
  shown = !hidden;
}

// A move by itself returns the direction and sends no input message. A pointer press inside the
// widget sends one even after a move, and other unmoved input sends one if any of its low 14 bits
// are set.
uint32_t MenuWidget::HandleInput(const MenuInput& input) {
  uint32_t result = MenuWidget_Navigate(this, input.flags);
  const bool moved = result != 0;
  if (!moved) result = input.flags & 0x3FFF;
  if (input.pointerEvent && ContainsPoint(input.pointerX, input.pointerY) &&
      (input.flags & kMenuInputPointerPressed)) {
    result |= kMenuInputPointerPressed;
  } else if (moved || result == 0) {
    return result;
  }
  // Text entry ends before the message goes out, so the handler runs with the entry already
  // closed.
  if (GUIMenu_TextEntryWidget() != 0) GUIMenu_EndTextEntry(true);
  MenuMessage m;
  m.kind = kMenuMessageInput;
  m.senderType = typeId;
  m.target = m.sender = elementId;
  m.value = result;
  DeliverMessage(m);
  return result;
}

bool MenuWidget::HandleMessage(const MenuMessage& m) {
  switch (m.kind) {
    case kMenuMessageValue: return OnValue(m);
    case kMenuMessageQuery: return OnQuery(m);
    case kMenuMessageInput: return state == kWidgetDisabled ? false : OnInput(m);
    case kMenuMessageFocus:
      // Recorded before the disabled test, because MenuWidget_OnEnable relies on it later to pick
      // the state.
      hasFocus = true;
      MenuWidget_Trace("focused", this, m.value);
      return state == kWidgetDisabled ? false : OnFocus(m);
    case kMenuMessageBlur:
      hasFocus = false;
      return state == kWidgetDisabled ? false : OnBlur(m);
    case kMenuMessageEnable: return OnEnable(m);
    case kMenuMessageOpened: return OnReset(m);
    case kMenuMessageClosing: return OnClosing(m);
    default: return false;
  }
}

// Target 0 is a broadcast: it reaches this widget and its children whatever they return. An
// addressed message stops at the first element that handles it, and one that this widget matches
// but declines still goes on to the children.
bool MenuWidget::DeliverMessage(const MenuMessage& m) {
  bool last = false;
  if (m.target == elementId || m.target == 0) {
    last = HandleMessage(m);
    if (last && m.target != 0) return true;
  }
  for (uint32_t i = 0; i < childCount; ++i) {
    if (!children[i]) continue;
    last = children[i]->DeliverMessage(m);
    if (last && m.target != 0) break;
  }
  return last;
}

// Children are told first, then the widget returns to normal from whatever state it was in,
// disabled included. The first opening fires only the enter event, as there is no earlier state to
// leave; reopening in the normal state fires nothing.
bool MenuWidget::OnReset(const MenuMessage&) {
  SendToChildWidgets(this, kMenuMessageOpened);
  if (!started) {
    FireEvent(MenuWidget_EnterEvent(kWidgetNormal), true);
    started = true;
    state = kWidgetNormal;
  } else if (state != kWidgetNormal) {
    FireEvent(MenuWidget_ExitEvent(state), true);
    FireEvent(MenuWidget_EnterEvent(kWidgetNormal), true);
    state = kWidgetNormal;
  }
  return false;
}

bool MenuWidget::OnClosing(const MenuMessage&) {
  SendToChildWidgets(this, kMenuMessageClosing);
  return true;
}

bool MenuWidget::OnFocus(const MenuMessage&) { return MenuWidget_RunFocusCommand(this); }
bool MenuWidget::OnBlur(const MenuMessage&) { return MenuWidget_RunBlurCommand(this); }

MenuElement* MenuWidget_FindDefaultFocus(MenuElement* container) {
  MenuWidget* choice = nullptr;
  for (uint32_t i = 0; container && i < container->childCount; ++i) {
    MenuWidget* c = WidgetCast(container->children[i]);
    // A widget without children is passed over, even if it could take focus.
    if (!c || !MenuWidget_IsFocusable(c) || !MenuWidget_IsVisibleForFocus(c) || c->childCount == 0) continue;
    if (!choice || FocusReplaces(c, choice)) choice = c;
  }
  return choice;
}

bool MenuWidget_DrawsChild(const MenuWidget* w, const MenuElement* child) {
  // State values double as bits in a child's flags: a child is drawn only while the widget is in a
  // state that its flags include.
  return child && !(w->flags & kMenuElementNotDrawn) && (child->flags & w->state) != 0;
}

// States add up on the way down, so a nested child receives the state bits of its widget ancestors
// along with those passed in from above.
uint32_t MenuWidget_ChildDrawMask(const MenuWidget* w, uint32_t stateMask) { return stateMask | w->state; }

void MenuWidget::Draw(uint32_t stateMask, uint32_t, const RadialSector* mask) {
  if (flags & kMenuElementNotDrawn) return;
  const uint32_t childMask = MenuWidget_ChildDrawMask(this, stateMask);
  for (uint32_t i = 0; i < childCount; ++i)
    if (MenuWidget_DrawsChild(this, children[i])) children[i]->Draw(childMask, 0, mask);
}

// The widget claims the point only where one of its children lies under it; gaps between children
// fall through to the base test.
MenuElement* MenuWidget::HitTest(float x, float y) {
  if (MenuWidget_IsFocusable(this) && ContainsPoint(x, y))
    for (uint32_t i = 0, n = GetChildCount(); i < n; ++i)
      if (MenuElement* c = GetChild(i); c && c->ContainsPoint(x, y)) return this;
  return MenuElement::HitTest(x, y);
}

MenuElement* MenuWidget_HitTest(MenuElement* e, float x, float y) { return e ? e->HitTest(x, y) : nullptr; }

// Each ancestor's clip is already cut by its own parent's, so intersecting with the direct
// parent's is enough.
bool MenuWidget::GetClipRect(float out[4]) const {
  for (int i = 0; i < 4; ++i) out[i] = rect[i];
  float clip[4];
  if (parent && parent->GetClipRect(clip)) MenuRect_Intersect(out, clip);
  return true;
}

namespace {
// Links, state and focus are left out: they belong to the widget's own place on its page.
void CopyWidgetFields(MenuWidget* w, const MenuWidget* src) {
  w->focusCommand = src->focusCommand;
  w->blurCommand = src->blurCommand;
  w->selectable = src->selectable;
  w->forceFocusable = src->forceFocusable;
}
}  // namespace

void MenuWidget::CopyFrom(const MenuElement* other) {
  if (!other || other == this) return;
  MenuElement::CopyFrom(other);
  if (MenuElement_IsWidget(other)) CopyWidgetFields(this, static_cast<const MenuWidget*>(other));
}

void MenuWidget::CopyAspect(const MenuElement* other, uint32_t group) {
  if (!other || other == this) return;
  MenuElement::CopyAspect(other, group);
  if (group == 5 && MenuElement_IsWidget(other)) CopyWidgetFields(this, static_cast<const MenuWidget*>(other));
}

// Matches children by position, so it holds only while both elements keep their children in the
// same order; a shorter copy gives null.
MenuElement* MenuWidget_CounterpartChild(const MenuElement* self, const MenuElement* src,
                                         const MenuElement* srcChild) {
  if (!self || !src || !srcChild) return nullptr;
  for (uint32_t i = 0; i < src->childCount; ++i)
    if (src->children[i] == srcChild) return i < self->childCount ? self->children[i] : nullptr;
  return nullptr;
}

// Fields are read in stored order, which is not version order: the commands of version 2 come
// before the selectable byte of version 1. A version 1 record is therefore the version, four links
// and one byte.
bool MenuWidget_LoadBase(ChunkReader* s, MenuWidget* w) {
  MenuRecordReader r{s};
  const uint32_t v = r.U32();
  if (!r.ok) return r.Fail("GUIMenu: widget %x: its widget record ends early", w->elementId);
  if (v > kMenuWidgetRecordLatest) {
    Console_PrintfNarrow("GUIMenu: widget %x: widget record version %u is newer than this build reads (%u)",
                         w->elementId, v, kMenuWidgetRecordLatest);
    // Counts as success, with the widget's fields left as they were.
    return true;
  }
  for (uint32_t& link : w->links) link = r.U32();
  if (v >= 2) {
    // Zero means that the two strings follow; otherwise nothing is stored for this command and the
    // next field comes at once.
    if (r.U32() == 0) {
      r.Str(w->focusCommand.text, kMenuScriptTextBytes);
      r.Str(w->focusCommand.parameter, kMenuScriptTextBytes);
    }
    if (r.U32() == 0) {
      r.Str(w->blurCommand.text, kMenuScriptTextBytes);
      r.Str(w->blurCommand.parameter, kMenuScriptTextBytes);
    }
  }
  if (v >= 1) w->selectable = r.U8() != 0;
  if (v >= 3) w->forceFocusable = r.U8() != 0;
  // One check covers all the reads above, so on failure some fields may already have been
  // overwritten.
  if (!r.ok) return r.Fail("GUIMenu: widget %x: its widget record ends early", w->elementId);
  return true;
}

void GUIMenu_SetWidgetTraceHook(GuiWidgetTraceHook hook) { g_widgetTrace = hook; }
void MenuWidget_Trace(const char* what, const MenuElement* w, uint32_t value) {
  if (g_widgetTrace) g_widgetTrace(what, w, value);
}

// ---- the registry -------------------------------------------------------------

void GUIMenu_RegisterWidget(MenuWidget* w, MenuPage* page) {
  if (!w || w->elementId == 0) return;
  // The registry is the main thread's: a widget read on the loader thread is
  // filed when its page is built in.
  if (Loader_OnThread()) return GUIMenu_LeaveWidgetAside(w, page);
  if (void** slot = AvlMap_Find(&g_widgetRegistry, w->elementId)) {
    // A second widget with the same id takes over the existing entry, so the latest registration
    // wins.
    WidgetEntry* e = static_cast<WidgetEntry*>(*slot);
    e->widget = w;
    e->page = page;
    return;
  }
  AvlMap_Insert(&g_widgetRegistry, w->elementId, new WidgetEntry{w, page});
}

void GUIMenu_UnregisterWidget(const MenuWidget* w) {
  if (!w || w->elementId == 0) return;
  // One the loader thread destroys was read there and never filed.
  if (Loader_OnThread()) return GUIMenu_TakeWidgetBack(w);
  void** slot = AvlMap_Find(&g_widgetRegistry, w->elementId);
  // If another widget has since taken over the id, the entry is its own and must survive this
  // one's destruction.
  if (!slot || static_cast<WidgetEntry*>(*slot)->widget != w) return;
  delete static_cast<WidgetEntry*>(*slot);
  AvlMap_Remove(&g_widgetRegistry, w->elementId);
}

// The page output is written only when the id is found, so callers should set it beforehand.
MenuWidget* GUIMenu_FindRegisteredWidget(uint32_t id, const MenuPage** page) {
  void** slot = id ? AvlMap_Find(&g_widgetRegistry, id) : nullptr;
  if (!slot) return nullptr;
  const WidgetEntry* e = static_cast<WidgetEntry*>(*slot);
  if (page) *page = e->page;
  return e->widget;
}

// ---- pages and their widgets ----------------------------------------------------

MenuElement* MenuPage_FindDefaultFocus(MenuPage* page) {
  // The page's own list comes first, in order, and may name nested widgets; the fallback below
  // looks at direct children and inside type 2006 containers.
  for (uint32_t i = 0; i < page->defaultFocusCount; ++i) {
    MenuWidget* w = WidgetCast(MenuPage_FindWidget(page, page->defaultFocusIds[i]));
    if (w && MenuWidget_IsFocusable(w) && MenuWidget_IsVisibleForFocus(w)) return w;
  }
  const uint32_t first = page->defaultFocusCount ? page->defaultFocusIds[0] : 0;
  MenuWidget* choice = nullptr;
  for (uint32_t i = 0; i < page->childCount; ++i) {
    MenuWidget* c = WidgetCast(page->children[i]);
    if (!c) continue;
    if (c->typeId == 2006) {
      // The container stands for its best inner widget, and remains the candidate itself if it has
      // none.
      if (MenuWidget* inner = WidgetCast(MenuWidget_FindDefaultFocus(c))) c = inner;
    }
    if (!MenuWidget_IsFocusable(c) || (c->flags & kMenuElementHidden) || c->childCount == 0) continue;
    if ((first && c->elementId == first) || (page->initialFocusId && c->elementId == page->initialFocusId)) return c;
    if (!choice || FocusReplaces(c, choice)) choice = c;
  }
  return choice;
}

void MenuPage_FocusOnOpen(MenuPage* page) {
  uint32_t id = page->initialFocusId;
  // Cleared before the search, so the request serves one opening only and
  // MenuPage_FindDefaultFocus can't match it again from here.
  page->initialFocusId = 0;
  MenuWidget* w = nullptr;
  if (id) w = WidgetCast(MenuPage_FindWidget(page, id));
  if (!w || !MenuWidget_IsFocusable(w)) w = WidgetCast(MenuPage_FindDefaultFocus(page));
  if (!w) return;
  w->FireEvent(24, true);
  GUIMenu_SendMessage(w->elementId, page->id, kMenuMessageFocus, 0, 0);
}

// The old widget is blurred even if the new id turns out not to exist; the page then has no
// focused widget and the result is false. An element that is not a widget gets the focus message
// but is not recorded.
bool MenuPage_SetFocusWidget(MenuPage* page, uint32_t id) {
  if (page->focusedWidgetId) GUIMenu_SendMessage(page->focusedWidgetId, page->id, kMenuMessageBlur, 0, 0);
  page->focusedWidgetId = 0;
  MenuElement* w = MenuPage_FindWidget(page, id);
  if (!w) return false;
  GUIMenu_SendMessage(id, page->id, kMenuMessageFocus, 0, 0);
  page->focusedWidgetId = MenuElement_IsWidget(w) ? id : 0;
  return true;
}

bool MenuPage_AcceptsInput(const MenuPage* page) {
  if (page->state == kMenuPageClosing || page->state == kMenuPageClosingReverse) return false;
  // An opening page refuses input until its focus time reaches 0.6: at 0.4 it refuses, at 0.6 it
  // accepts.
  if ((page->state == kMenuPageOpening || page->state == kMenuPageOpeningReverse) && page->focusTime < 0.6f)
    return false;
  return true;
}

void MenuPage_SetWaitFor(MenuPage* page, MenuPage* leftPage) {
  // Keeps the id rather than the pointer, so the later check does not depend on the left page
  // still existing. A page can't be set to wait for itself.
  if (page && leftPage && page != leftPage) page->waitForPage = leftPage->id;
}

// The stored id is not cleared here; waiting simply ends once that page is no longer closing.
bool MenuPage_IsWaiting(const MenuPage* page) {
  return page->waitForPage != 0 && GUIMenu_IsPageClosing(page->waitForPage);
}
