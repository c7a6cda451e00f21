/*
 * Runs the button and the check box and builds widgets of several classes from their records.
 * Direct input, input messages, the automatic timer and the hotkey check lead to MenuButton_Press,
 * which picks one action entry, lets MenuButton_ExecuteAction open or focus its target, then runs
 * command lists and closes the page last. A check box toggle is posted as a message and then
 * written to its console variable. The statics below limit presses to the buttons of one root page
 * per manager frame. Loading follows stream order: element record, widget base, children, class
 * record.
 */
#include "gui/widgets/menu_button.h"
#include "gui/widgets/menu_grid.h"
#include "gui/widgets/menu_list.h"

#include "gui/widgets/menu_numeric.h"
#include "gui/widgets/menu_progress_bar.h"
#include "gui/widgets/menu_slider.h"
#include "gui/widgets/menu_text_box.h"

#include "app/console.h"
#include "app/console_registry.h"
#include "gui/elements/menu_layout.h"
#include "gui/elements/menu_record.h"
#include "gui/elements/menu_update.h"
#include "gui/manager/gui_menu.h"

namespace {

// The page of the last button that acted, and the manager's frame it acted in.
uint64_t g_buttonActedFrame = 0;
uint32_t g_buttonActedPage = 0;
// False until the first press, so the zero frame and page above are not taken for an earlier
// press.
bool g_buttonActed = false;

// Returns the nearest enclosing page. The walk starts at the parent, so a page passed in yields
// the page around it, not itself. The guard ends the walk with null should the parent links form a
// loop.
MenuPage* ButtonOwnPage(const MenuElement* e) {
  uint32_t guard = 0;
  for (const MenuElement* a = e ? e->parent : nullptr; a && guard < kMenuMaxNesting * 2; a = a->parent, ++guard)
    if (a->typeId == 1) return static_cast<MenuPage*>(const_cast<MenuElement*>(a));
  return nullptr;
}

bool ButtonOnFocusedPage(const MenuPage* page) { return page && page->id == GUIMenu_GetFocusedPageId(); }

// Hands the blur straight to the widget's own DeliverMessage instead of GUIMenu_SendMessage, with
// the widget as both target and sender.
void WidgetBlurSelf(MenuWidget* w) {
  MenuMessage lost;
  lost.kind = kMenuMessageBlur;
  lost.target = lost.sender = w->elementId;
  w->DeliverMessage(lost);
}

// Adds an entry of `mask` and `target` to the table (its lists move over).
void ButtonAppendAction(EventCommandTable* t, uint32_t target, uint32_t mask) {
  // The array grows by exactly one and is replaced, so pointers into the old entries are invalid
  // after this call. The lists must be taken over before the old array is deleted.
  EventCommandEntry* grown = new EventCommandEntry[t->count + 1];
  for (uint32_t i = 0; i < t->count; ++i) {
    grown[i].target = t->entries[i].target;
    grown[i].mask = t->entries[i].mask;
    CommandList_CopyFrom(&grown[i].commands, &t->entries[i].commands);
  }
  grown[t->count].target = target;
  grown[t->count].mask = mask;
  delete[] t->entries;
  t->entries = grown;
  ++t->count;
}

void CheckBoxWrite(MenuCheckBox* b) {
  // An empty name means no variable is bound, and nothing is written.
  if (b->variable.name[0]) Console_SetBoolVariable(b->variable.name, b->isChecked != 0);
}

void CheckBoxPost(MenuCheckBox* b) { GUIMenu_SendMessage(kMenuMessageToHook, b->elementId, kMenuMessageValue, 2002, b->isChecked); }

// On false `*out` is untouched, so the caller keeps its old value: no variable, no storage, or a
// type other than bool and int. An int is reduced to 0 or 1, so -3 reads as 1.
bool CheckBoxReadVariable(VarRef* ref, uint32_t* out) {
  VarRef_Refresh(ref);
  const ConsoleVariable* v = ref->variable;
  if (!v || !v->desc.storage) return false;
  if (v->type == kConsoleVarBool) *out = *static_cast<const bool*>(v->desc.storage) ? 1 : 0;
  else if (v->type == kConsoleVarInt) *out = *static_cast<const int32_t*>(v->desc.storage) != 0;
  else return false;
  return true;
}

}  // namespace

// ---- the button -----------------------------------------------------------------

void MenuButton_PlayActivateSound(const MenuButton* b) {
  if (b->buttonFlags & kButtonAutomatic) return;
  if (b->buttonFlags & kButtonBackKey) MenuWidget_PlaySound(b, 2, 0x4);
  else MenuWidget_PlaySound(b, 1, 0x2);
}

// Tries three cases in order: a target, the back flag, the plain close flag. A nonzero target
// therefore hides the back flag. `*navigated` is only ever set to true, never cleared, so the
// caller must start it at false.
bool MenuButton_ExecuteAction(MenuButton* b, const EventCommandEntry* action, bool* navigated) {
  MenuPage* own = ButtonOwnPage(b);
  // Taking over the back link also suppresses a new one, because the link is overwritten further
  // down. If page A is the back link of B and a button on B opens C with kButtonTakeBackLink, C
  // ends up linked to A, not to B.
  const bool setBackLink = !(b->buttonFlags & (kButtonNoBackLink | kButtonTakeBackLink));
  const uint32_t target = action->target;
  if (target != 0) {
    MenuElement* t = GUIMenu_FindElementById(target);
    if (!t) return false;
    if (own && !MenuPage_AcceptsInput(own)) return false;
    MenuPage* opened = nullptr;
    if (t->typeId == 1) {
      // A button that targets its own page does nothing, and the page stays open even with
      // kButtonCloseOwnPage set.
      if (t == own) return false;
      MenuButton_PlayActivateSound(b);
      *navigated = true;
      opened = static_cast<MenuPage*>(t);
      GUIMenu_OpenPage(target, 0, true, setBackLink);
    } else {
      MenuPage* targetPage = ButtonOwnPage(t);
      if (targetPage && targetPage == own) {
        GUIMenu_SendMessage(target, b->elementId, kMenuMessageFocus, 0, 0);
        // An automatic button can fire without holding the focus, so the blur goes to the widget
        // the page records as focused. Otherwise the button itself loses it. The test below keeps
        // the target from being blurred right after it was given the focus.
        const uint32_t previous = (b->buttonFlags & kButtonAutomatic) ? own->focusedWidgetId : b->elementId;
        if (previous != target && previous != 0) GUIMenu_SendMessage(previous, previous, kMenuMessageBlur, 0, 0);
      }
      MenuButton_PlayActivateSound(b);
      *navigated = true;
      opened = targetPage;
      if (targetPage) GUIMenu_OpenPage(targetPage->id, target, true, setBackLink);
    }
    if ((b->buttonFlags & kButtonTakeBackLink) && own && opened && opened != own) {
      opened->backLinkPage = own->backLinkPage;
      opened->backLinkWidget = own->backLinkWidget;
    }
    if (!(b->buttonFlags & kButtonCloseOwnPage)) return false;
    if (!own) return false;
    MenuPage_SetWaitFor(opened, own);
    return true;
  }
  if (b->buttonFlags & kButtonBack) {
    if (!own || !(own->pageFlags & kMenuPageAllowBack)) return false;
    MenuWidget_PlaySound(b, 2, 0x4);
    uint32_t backFocus = 0;
    const uint32_t backId = GUIMenu_ResolveBackTarget(own, &backFocus);
    // An id of 0 or the page's own id leaves `back` null. The steps on the own page below still
    // run then, only nothing is opened or made to wait.
    MenuPage* back = backId && backId != own->id ? GUIMenu_FindPage(backId) : nullptr;
    if (back) {
      if (back->pageFlags & kMenuPageEmbedded) GUIMenu_OpenEmbeddedPage(backId);
      else GUIMenu_OpenPage(backId, backFocus, true, false);
      back->backFlag = 1;
    }
    own->backFlag = 1;
    // The links are cleared only after the back target has been resolved from this page.
    own->backLinkPage = own->backLinkWidget = 0;
    if (own->pageFlags & kMenuPageCloseOnBack) {
      if (own->pageFlags & kMenuPageEmbedded) GUIMenu_CloseEmbeddedPage(own->id);
      else GUIMenu_ClosePage(own->id, false);
    }
    if (back) MenuPage_SetWaitFor(back, own);
    return true;
  }
  // Reached only with no target and no back flag: the button merely closes its page, which is what
  // the default buttonFlags ask for.
  if (b->buttonFlags & kButtonCloseOwnPage) {
    if (!own) return false;
    MenuButton_PlayActivateSound(b);
    *navigated = true;
    return true;
  }
  return false;
}

// Finds the entry for `bits` and carries it out. The order matters: the pointer test needs the
// original bits, the action runs before the command lists, and closing the page comes last.
void MenuButton_Press(MenuButton* b, uint32_t bits) {
  if ((b->buttonFlags & kButtonPointerOnly) && !(bits & kMenuInputPointerPressed)) return;
  MenuPage* page = MenuElement_GetRootPage(b);
  const uint32_t pageId = page ? page->id : 0;
  const uint64_t frame = GUIMenu_FrameNumber();
  // With a press from page 5 in frame 100, a press from page 7 in frame 100 is dropped, while
  // another from page 5 goes on. The frame is claimed before the checks below, so a press that
  // finds no entry claims it too.
  if (g_buttonActed && g_buttonActedFrame == frame && g_buttonActedPage != pageId) return;
  g_buttonActed = true;
  g_buttonActedFrame = frame;
  g_buttonActedPage = pageId;
  if (page && MenuPage_IsWaiting(page)) return;
  if (b->actions.count == 0) return;
  // A pointer press acts as Accept and drops the other bits, so tables need no entry of their own
  // for the pointer.
  if (bits & kMenuInputPointerPressed) bits = kMenuInputAccept;
  const EventCommandEntry* action = nullptr;
  // The entry must equal `bits` exactly and the first match wins. Two keys at once match only an
  // entry whose mask holds both.
  for (uint32_t i = 0; i < b->actions.count && !action; ++i)
    if (b->actions.entries[i].mask == bits) action = &b->actions.entries[i];
  if (!action) return;
  MenuWidget_Trace("pressed", b, bits);
  MenuWidget_SetState(b, kWidgetPressed);
  bool navigated = false;
  const bool closeOwn = MenuButton_ExecuteAction(b, action, &navigated);
  const bool sound = !navigated && !(b->buttonFlags & kButtonAutomatic);
  // Here an overlap is enough, unlike the exact match above. With bits 16 and entries of masks 16
  // and 48, both command lists run, but only the target of the first was used.
  for (uint32_t i = 0; i < b->actions.count; ++i)
    if (b->actions.entries[i].mask & bits) CommandList_Execute(&b->actions.entries[i].commands, sound, b);
  if (closeOwn && page) GUIMenu_ClosePage(page->id, false);
}

uint32_t MenuButton::HandleInput(const MenuInput& input) {
  if (flags & kMenuElementHidden) return 0;
  // Navigation comes first. If it reports a move, the key bits do not press the button, though a
  // pointer press inside its area still does.
  uint32_t result = MenuWidget_Navigate(this, input.flags);
  const bool moved = result != 0;
  if (!moved) result = input.flags & 0x3FFF;
  const bool pointer = (input.flags & kMenuInputPointerPressed) ||
                       ((buttonFlags & kButtonPointerHeld) && (input.flags & kMenuInputPointerHeld));
  // With kButtonPointerHeld a held pointer is reported as a press. MenuButton_Press then turns the
  // whole result into Accept, so direction bits left from a move do no harm to the match.
  if (input.pointerEvent && pointer && ContainsPoint(input.pointerX, input.pointerY)) result |= kMenuInputPointerPressed;
  else if (moved || result == 0) return result;
  if (MenuWidget_IsFocusable(this)) MenuButton_Press(this, result);
  return result;
}

bool MenuButton::OnInput(const MenuMessage& m) {
  if (!MenuWidget_IsFocusable(this)) return false;
  // The message value is used directly as the input bits, so the sender chooses which entry runs.
  MenuButton_Press(this, m.value);
  return true;
}

bool MenuButton::OnFocus(const MenuMessage&) {
  MenuWidget_RunFocusCommand(this);
  MenuWidget_SetState(this, kWidgetFocusing);
  return true;
}

bool MenuButton::OnBlur(const MenuMessage&) {
  MenuWidget_RunBlurCommand(this);
  MenuWidget_SetState(this, kWidgetUnfocusing);
  return true;
}

bool MenuButton::OnReset(const MenuMessage& m) {
  MenuWidget::OnReset(m);
  shownTime = 0;
  // A button with a threshold starts out disabled, and Update lifts this once the page has been
  // focused long enough.
  if (appearThreshold > 0) visibility.disabled = 1;
  MenuElement_ApplyVisibility(this);
  return true;
}

bool MenuButton::OnClosing(const MenuMessage&) {
  shownTime = 0;
  // Drops the hold of the threshold and leaves only the one that came with the record.
  visibility.disabled = loadedConditionOff;
  return true;
}

void MenuButton::Update(float dt) {
  MenuPage* root = MenuElement_GetRootPage(this);
  if (!root) return;
  const bool focusedPage = ButtonOnFocusedPage(root);
  const float time = focusedPage ? root->focusTime : 0.0f;
  // Without page focus the time counts as 0, so a button with a threshold disappears when its page
  // loses the focus. With a threshold of 2, a focus time of 1.5 disables it and 2.1 leaves the
  // decision to the loaded condition. A threshold of 0 never holds it back.
  visibility.disabled = (loadedConditionOff || time < appearThreshold) ? 1 : 0;
  MenuElement_Update(this, dt);
  // Any update in which the button is not drawn restarts the count, so autoDelay measures unbroken
  // time on screen.
  shownTime = (flags & kMenuElementNotDrawn) ? 0.0f : shownTime + dt;
  if (flags & kMenuElementHidden) return;
  if (MenuPage_AcceptsInput(root) && (buttonFlags & kButtonAutomatic) && shownTime >= autoDelay && focusedPage) {
    // The pressed state keeps the automatic press from repeating, since the return below skips the
    // step that would move it on to focused. A press turned away before the state was set is tried
    // again in the next update.
    if (state != kWidgetPressed) MenuButton_Press(this, kMenuInputAccept);
    return;
  }
  // Only a button without the focus listens for its hotkey here; the focused one gets its keys
  // through HandleInput. With no focused widget on the page, hotkeys do nothing.
  if (MenuWidget_IsFocusable(this) && focusedPage && (buttonFlags & kButtonHotkey) && root->focusedWidgetId != 0 &&
      root->focusedWidgetId != elementId) {
    const uint32_t bits = GUIMenu_InputWord() & 0x3FFF;
    if (bits) {
      MenuButton_Press(this, bits);
      return;
    }
  }
  // Pressed, focusing and unfocusing are passing states that the next update resolves to focused
  // or normal.
  if (state == kWidgetPressed || state == kWidgetFocusing) {
    MenuWidget_SetState(this, kWidgetFocused);
  } else if (state == kWidgetUnfocusing) {
    MenuWidget_SetState(this, kWidgetNormal);
  } else if (state == kWidgetFocused && !MenuWidget_IsFocusable(this)) {
    // A focused button that can no longer take the focus passes it to the first link that
    // resolves, in the order 0 to 3. With no link it stays focused and tries again in the next
    // update.
    for (uint32_t d = 0; d < 4; ++d) {
      const uint32_t to = MenuWidget_ResolveLink(this, d);
      if (to == 0) continue;
      GUIMenu_SendMessage(to, elementId, kMenuMessageFocus, 0, 0);
      WidgetBlurSelf(this);
      break;
    }
  }
}

bool MenuButton_Load(ChunkReader* s, MenuButton* b, uint32_t v) {
  MenuRecordReader r{s};
  // Versions up to 4 begin with this word. It must be read to keep the stream in step, although
  // only version 4 uses it.
  const uint32_t legacyTarget = v <= 4 ? r.U32() : 0;
  b->buttonFlags = r.U32();
  if (!r.ok) return r.Fail("GUIMenu: button %x ends early", b->elementId);
  if (v == 1) {
    // The old record's one command names no target or mask: it acts on
    // Accept and opens nothing.
    ButtonAppendAction(&b->actions, 0, kMenuInputAccept);
    CommandList& list = b->actions.entries[0].commands;
    list.commands = new CommandString[1];
    list.count = 1;
    if (!CommandString_Read(s, &list.commands[0]) || s->state == kChunkFailed)
      return r.Fail("GUIMenu: button %x: its command cannot be read", b->elementId);
    Console_PrintfNarrow("GUIMenu: button %x: an old single command, read as the Accept action without a target",
                         b->elementId);
  }
  if (v >= 2 && (!EventCommandTable_Read(s, &b->actions) || s->state == kChunkFailed))
    return r.Fail("GUIMenu: button %x: its action table cannot be read", b->elementId);
  if (v >= 3) {
    b->appearThreshold = r.F32();
    b->autoDelay = r.F32();
  }
  // Version 4 keeps one target and mask apart from the table, and they are merged here. With mask
  // 32 and target 700, the first entry of mask 32 gets target 700, or a new entry without commands
  // is added. A mask other than Accept also makes the button a hotkey, so it works without the
  // focus.
  if (v == 4) {
    const uint32_t legacyMask = r.U32();
    // Read only to step over the word; its value is not used.
    r.U32();
    if (r.ok) {
      EventCommandEntry* into = nullptr;
      for (uint32_t i = 0; i < b->actions.count && !into; ++i)
        if (b->actions.entries[i].mask == legacyMask) into = &b->actions.entries[i];
      if (into) into->target = legacyTarget;
      else ButtonAppendAction(&b->actions, legacyTarget, legacyMask);
      if (legacyMask != kMenuInputAccept) b->buttonFlags |= kButtonHotkey;
    }
  }
  if (!r.ok) return r.Fail("GUIMenu: button %x ends early", b->elementId);
  // Saved because OnReset and Update overwrite visibility.disabled, and the loaded value would
  // otherwise be lost.
  b->loadedConditionOff = b->visibility.disabled;
  return true;
}

// Searches depth first in child order and returns the first usable button, or null, also for a
// null container. Only type 2006 children are entered, so buttons nested in other widgets are not
// found. A hidden, unfocusable or actionless button is passed over.
MenuElement* MenuPage_FindBackKeyButton(MenuElement* container) {
  for (uint32_t i = 0; container && i < container->childCount; ++i) {
    MenuElement* c = container->children[i];
    if (!c) continue;
    if (c->typeId == 2001) {
      MenuButton* b = static_cast<MenuButton*>(c);
      if ((b->buttonFlags & kButtonBackKey) && MenuWidget_IsFocusable(b) && !(b->flags & kMenuElementHidden) &&
          b->actions.count > 0)
        return b;
    } else if (c->typeId == 2006) {
      if (MenuElement* inner = MenuPage_FindBackKeyButton(c)) return inner;
    }
  }
  return nullptr;
}

// ---- the check box --------------------------------------------------------------

uint32_t MenuCheckBox::HandleInput(const MenuInput& input) {
  const uint32_t f = input.flags;
  uint32_t target = 0, dir = 0;
  bool navigating = false, toggle = false;
  // One direction wins when several are held: up, then down, then left and right. With
  // kCheckBoxLeftRightToggles the last two toggle the box instead of following links.
  if (f & kMenuInputUp) {
    target = MenuWidget_ResolveLink(this, kLinkUp), dir = kMenuInputUp, navigating = true;
  } else if (f & kMenuInputDown) {
    target = MenuWidget_ResolveLink(this, kLinkDown), dir = kMenuInputDown, navigating = true;
  } else if ((checkFlags & kCheckBoxLeftRightToggles) && (f & (kMenuInputLeft | kMenuInputRight))) {
    dir = (f & kMenuInputLeft) ? kMenuInputLeft : kMenuInputRight;
    toggle = true;
  } else if (f & kMenuInputLeft) {
    target = MenuWidget_ResolveLink(this, kLinkLeft), dir = kMenuInputLeft, navigating = true;
  } else if (f & kMenuInputRight) {
    target = MenuWidget_ResolveLink(this, kLinkRight), dir = kMenuInputRight, navigating = true;
  }
  uint32_t result = dir;
  if (input.pointerEvent && ContainsPoint(input.pointerX, input.pointerY)) {
    result |= f & kMenuInputPointerPressed;
    // The pointer sets the same flag as left and right, so both in one frame toggle the box once,
    // not twice.
    if (f & kMenuInputPointerPressed) toggle = true;
  }
  // A link back to the box itself moves no focus, yet it still counts as a link for the sound
  // below.
  if (target != 0 && target != elementId) {
    GUIMenu_SendMessage(target, elementId, kMenuMessageFocus, 0, 0);
    WidgetBlurSelf(this);
  }
  if (navigating) GUIMenu_PlaySound(target != 0 ? 0 : 4);
  if (toggle) {
    // Relies on the value being 0 or 1, which the variable read and OnValue both ensure.
    isChecked ^= 1;
    GUIMenu_PlaySound(3);
    flags |= 0x80;
    CheckBoxPost(this);
    CheckBoxWrite(this);
  }
  // The base class sees the input only when nothing here claimed it.
  return result ? result : MenuWidget::HandleInput(input);
}

bool MenuCheckBox::OnInput(const MenuMessage& m) {
  // With left and right toggling, Accept no longer flips the box. The post and the write below
  // happen in either case and then repeat the current value.
  if ((m.value == kMenuInputAccept && !(checkFlags & kCheckBoxLeftRightToggles)) ||
      m.value == kMenuInputPointerPressed) {
    isChecked ^= 1;
    GUIMenu_PlaySound(1);
  }
  flags |= 0x80;
  CheckBoxPost(this);
  CheckBoxWrite(this);
  return true;
}

// Takes a value from another check box sender. It writes the variable but posts nothing, so an
// incoming value is not echoed. Other sender types are accepted and ignored, and the box's own
// message is refused.
bool MenuCheckBox::OnValue(const MenuMessage& m) {
  if (m.sender == elementId) return false;
  if (m.senderType != 2002) return true;
  isChecked = m.value != 0;
  CheckBoxWrite(this);
  return true;
}

bool MenuCheckBox::OnQuery(const MenuMessage& m) {
  if (m.sender == elementId) return false;
  GUIMenu_SendMessage(m.sender, elementId, kMenuMessageValue, 2002, isChecked);
  return true;
}

bool MenuCheckBox::OnReset(const MenuMessage& m) {
  MenuWidget::OnReset(m);
  VarRef_Resolve(&variable);
  // The variable is read first; if that fails, isChecked keeps its value. The query then goes to
  // the hook, and a value sent in answer replaces what was read.
  CheckBoxReadVariable(&variable, &isChecked);
  GUIMenu_SendMessage(kMenuMessageToHook, elementId, kMenuMessageQuery, 2002, 0);
  return true;
}

bool MenuCheckBox::OnClosing(const MenuMessage&) {
  if (flags & 0x40) {
    CheckBoxPost(this);
    CheckBoxWrite(this);
  }
  return true;
}

bool MenuCheckBox::OnFocus(const MenuMessage&) {
  MenuWidget_SetState(this, kWidgetFocusing);
  return true;
}

bool MenuCheckBox::OnBlur(const MenuMessage&) {
  MenuWidget_SetState(this, kWidgetUnfocusing);
  return true;
}

void MenuCheckBox::Update(float dt) {
  MenuElement_Update(this, dt);
  if (state == kWidgetPressed || state == kWidgetFocusing) MenuWidget_SetState(this, kWidgetFocused);
  else if (state == kWidgetUnfocusing) MenuWidget_SetState(this, kWidgetNormal);
  // Polled in each update so that changes made elsewhere show up. This path posts no message.
  if (checkFlags & kCheckBoxFollowsVariable) CheckBoxReadVariable(&variable, &isChecked);
}

bool MenuCheckBox_Load(ChunkReader* s, MenuCheckBox* b, uint32_t v) {
  MenuRecordReader r{s};
  // A first word of 0 means a variable name follows; any other value means there is none. The
  // variable is assigned only if the name was read whole.
  if (v >= 1 && r.U32() == 0) {
    char name[kMenuScriptTextBytes];
    r.Str(name, sizeof name);
    if (r.ok) {
      VarRef_Assign(&b->variable, name);
      VarRef_Resolve(&b->variable);
    }
  }
  if (v >= 2) b->checkFlags = r.U32();
  if (!r.ok) return r.Fail("GUIMenu: check box %x ends early", b->elementId);
  return true;
}

// ---- the child-list reader's widget classes --------------------------------------

namespace {
void CopyButtonFields(MenuButton* b, const MenuButton* src) {
  b->buttonFlags = src->buttonFlags;
  EventCommandTable_CopyFrom(&b->actions, &src->actions);
  b->appearThreshold = src->appearThreshold;
  b->autoDelay = src->autoDelay;
}
void CopyCheckBoxFields(MenuCheckBox* c, const MenuCheckBox* src) {
  c->variable = src->variable;
  c->checkFlags = src->checkFlags;
}
}  // namespace

void MenuButton::CopyFrom(const MenuElement* other) {
  // The self test matters because the action table would otherwise be copied onto itself.
  if (!other || other == this) return;
  MenuWidget::CopyFrom(other);
  // The type must be checked before the cast. Another kind of element supplies only what the base
  // copy takes.
  if (other->typeId == 2001) CopyButtonFields(this, static_cast<const MenuButton*>(other));
}

void MenuButton::CopyAspect(const MenuElement* other, uint32_t group) {
  if (!other || other == this) return;
  MenuWidget::CopyAspect(other, group);
  if (group == 5 && other->typeId == 2001) CopyButtonFields(this, static_cast<const MenuButton*>(other));
}

void MenuCheckBox::CopyFrom(const MenuElement* other) {
  if (!other || other == this) return;
  MenuWidget::CopyFrom(other);
  if (other->typeId == 2002) CopyCheckBoxFields(this, static_cast<const MenuCheckBox*>(other));
}

void MenuCheckBox::CopyAspect(const MenuElement* other, uint32_t group) {
  if (!other || other == this) return;
  MenuWidget::CopyAspect(other, group);
  if (group == 5 && other->typeId == 2002) CopyCheckBoxFields(this, static_cast<const MenuCheckBox*>(other));
}

// Returns 1 when loaded, 0 when loading failed and -1 when no class here takes this type and
// version. The list and container loaders are asked first, and any answer from them but a negative
// one is final. A version above the newest known one creates no widget and also gives -1.
int32_t MenuWidget_LoadChild(ChunkReader* s, uint32_t typeId, uint32_t version, MenuElement* parent, uint32_t depth) {
  if (int32_t list = MenuListBox_LoadChild(s, typeId, version, parent, depth); list >= 0) return list;
  if (int32_t c = MenuContainer_LoadChild(s, typeId, version, parent, depth); c >= 0) return c;
  MenuWidget* w = nullptr;
  if (typeId == 2001 && version <= kMenuButtonRecordLatest) w = new MenuButton;
  else if (typeId == 2002 && version <= kMenuCheckBoxRecordLatest) w = new MenuCheckBox;
  else if (typeId == 2003 && version <= kMenuSliderRecordLatest) w = new MenuSlider;
  else if (typeId == 2004 && version <= kMenuTextBoxRecordLatest) w = new MenuTextBox;
  else if (typeId == 2008 && version <= kMenuProgressBarRecordLatest) w = new MenuProgressBar;
  else if (typeId == 2009 && version <= kMenuNumericRecordLatest) w = new MenuNumeric;
  if (!w) return -1;
  if (!MenuElement_LoadRecord(s, w, parent)) {
    // A failed record may or may not have attached the widget already. Without a parent nobody
    // else owns it, so it is deleted here; with one, deleting it would leave the parent a dangling
    // child.
    if (w->parent == nullptr) delete w;
    return 0;
  }
  // From here the parent owns the widget.
  GUIMenu_RegisterWidget(w, MenuElement_GetRootPage(w));
  // These reads share one stream, so their order is fixed. On failure the widget is left to its
  // parent and not deleted.
  if (!MenuWidget_LoadBase(s, w) || !MenuElement_LoadChildren(s, w, depth + 1)) return 0;
  bool ok = false;
  if (typeId == 2001) ok = MenuButton_Load(s, static_cast<MenuButton*>(w), version);
  else if (typeId == 2002) ok = MenuCheckBox_Load(s, static_cast<MenuCheckBox*>(w), version);
  else if (typeId == 2003) ok = MenuSlider_Load(s, static_cast<MenuSlider*>(w), version);
  else if (typeId == 2004) ok = MenuTextBox_Load(s, static_cast<MenuTextBox*>(w), version);
  else if (typeId == 2008) ok = MenuProgressBar_Load(s, static_cast<MenuProgressBar*>(w), version);
  else ok = MenuNumeric_Load(s, static_cast<MenuNumeric*>(w), version);
  return ok ? 1 : 0;
}
