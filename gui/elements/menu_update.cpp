/*
 * Advances a menu tree by one frame, each element settling its visibility, hide countdown, update
 * script, bindings and condition events before its children. Hiding takes two flags: the hidden
 * one changes at once, while the not-drawn one waits until the longest hide animation has run out.
 * Animations, event lists and sounds are reached through two installed hook tables, either of
 * which may be null. Script answers come back through hooks that get no element, so the running
 * element and the visibility answer are kept in file-wide state that is valid only around a script
 * call.
 */
#include "gui/elements/menu_update.h"

#include <cstdio>

#include "gui/elements/menu_layout.h"
#include "gui/manager/gui_menu.h"

namespace {

// The table's address is kept, not its contents, so it must outlive its use. With no table
// BindingCount gives 0, which is why loops over bindings use this pointer without testing it.
const MenuAnimationHooks* g_animHooks = nullptr;
const MenuEventSounds* g_eventSounds = nullptr;
// The element whose script runs, and the count of update scripts run.
struct ScriptRunState {
  MenuElement* element = nullptr;
  uint32_t run = 0;
} g_script;
bool g_visibilityAnswer = false;

uint32_t BindingCount(const MenuElement* e) {
  return g_animHooks && g_animHooks->bindingCount ? g_animHooks->bindingCount(e) : 0;
}

MenuBindingInfo Describe(const MenuElement* e, uint32_t i, uint32_t eventId) {
  MenuBindingInfo info;
  if (g_animHooks && g_animHooks->describe) g_animHooks->describe(e, i, eventId, &info);
  return info;
}

// The parameter of a script: its own text, else the default as "%u".
const char* ScriptParameter(const CommandString& c, uint32_t fallback, char* buffer, uint32_t size) {
  if (c.parameter[0]) return c.parameter;
  // The largest value, 4294967295, takes ten digits and a terminator, so the callers' 12 bytes are
  // enough. The result may point into that buffer and lives no longer than it.
  std::snprintf(buffer, size, "%u", fallback);
  return buffer;
}

// The longest binding of `e` alone whose track plays for `eventId`.
float OwnEventDuration(const MenuElement* e, uint32_t eventId) {
  float longest = 0;
  for (uint32_t i = 0, n = BindingCount(e); i < n; ++i) {
    MenuBindingInfo b = Describe(e, i, eventId);
    // Only a track that the event plays forward (0x1) or backward (0x2) adds to the duration.
    if (!b.hasTrack || !(b.eventActions & 0x3)) continue;
    float t = MenuBinding_EndPosition(b);
    if (t > longest) longest = t;
  }
  return longest;
}

}  // namespace

void MenuAnimationHooks_Install(const MenuAnimationHooks* hooks) { g_animHooks = hooks; }
void MenuEventSounds_Install(const MenuEventSounds* sounds) { g_eventSounds = sounds; }
MenuElement* MenuElement_CurrentScriptElement() { return g_script.element; }
uint32_t MenuElement_ScriptRun() { return g_script.run; }

// Only the two closing states count; an opening page gives false, and so does an element without a
// root page.
bool MenuElement_IsPageInTransition(const MenuElement* element) {
  const MenuPage* p = element->typeId == 1 ? static_cast<const MenuPage*>(element) : MenuElement_GetRootPage(element);
  return p && (p->state == kMenuPageClosing || p->state == kMenuPageClosingReverse);
}

// The sign of the speed is dropped, as playing backward takes just as long: duration 2 at speed
// -0.5 from start time 1 ends at 5. Speed 0 leaves the start time alone.
float MenuBinding_EndPosition(const MenuBindingInfo& b) {
  if (b.trackFlags & 0x5) return 0;
  float end = b.speed != 0 ? b.duration / b.speed : 0;
  if (end < 0) end = -end;
  return end + b.startTime;
}

// Only the first character is read, and any other line leaves the flag as it was, so the last line
// starting with 0 or 1 decides.
void MenuElement_VisibilityAnswerHook(const char16_t* line, void*) {
  if (!line) return;
  if (line[0] == u'1') g_visibilityAnswer = true;
  else if (line[0] == u'0') g_visibilityAnswer = false;
}

// The script can hide what the condition shows, but cannot show what the condition hides. When the
// command fails, the condition alone decides. While the page closes nothing changes, so its
// elements keep their state through the closing animation.
bool MenuElement_UpdateVisibility(MenuElement* E, bool animate) {
  if (MenuElement_IsPageInTransition(E)) return false;
  bool hide = !MenuCondition_Evaluate(&E->visibility);
  if (E->scripts && E->scripts->visibilityCommand.text[0]) {
    char number[12];
    const char* parameter =
        ScriptParameter(E->scripts->visibilityCommand, E->scripts->visibilityDefault, number, sizeof number);
    // Cleared before each run so that another element's answer is not taken for this one's; a
    // script that runs without answering therefore hides the element.
    g_visibilityAnswer = false;
    g_script.element = E;
    if (CommandString_ExecuteHooked(&E->scripts->visibilityCommand, parameter, &MenuElement_VisibilityAnswerHook))
      hide = hide || !g_visibilityAnswer;
    else g_visibilityAnswer = false;
    g_script.element = nullptr;
  }
  // This runs each frame, so an unchanged state must stop here or the show and hide events would
  // fire again and again.
  if (hide == ((E->flags & kMenuElementHidden) != 0)) return false;
  E->SetHidden(hide);
  if (animate) MenuElement_Transition(E, hide, false);
  return true;
}

void MenuElement_Transition(MenuElement* E, bool hide, bool immediate) {
  if (immediate) {
    if (hide) E->flags |= kMenuElementNotDrawn;
    else E->flags &= ~kMenuElementNotDrawn;
    return;
  }
  const bool drawn = (E->flags & kMenuElementNotDrawn) == 0;
  // Showing also applies while a hide is still counting down, and cancels it. A hide already
  // counting down is not started again.
  if ((!drawn || E->fadeTime > 0) && !hide) {
    E->fadeTime = 0;
    E->FireEvent(kMenuEventShow, true);
    E->flags &= ~kMenuElementNotDrawn;
  } else if (drawn && hide && E->fadeTime <= 0) {
    // Measured while the element still counts as drawn, since GetEventDuration gives 0 once the
    // not-drawn flag is set. With no hide animation the element disappears at once.
    E->fadeTime = E->GetEventDuration(kMenuEventHide);
    E->FireEvent(kMenuEventHide, true);
    if (E->fadeTime <= 0) E->flags |= kMenuElementNotDrawn;
  }
}

// Goes by the conditions alone, without scripts, and leaves the children of a hidden element as
// they are.
void MenuElement_ApplyVisibility(MenuElement* E) {
  const bool c = MenuCondition_Evaluate(&E->visibility);
  if (!c != ((E->flags & kMenuElementHidden) != 0)) {
    E->SetHidden(!c);
    MenuElement_Transition(E, !c, false);
  }
  if (!c) return;
  for (uint32_t i = 0; i < E->childCount; ++i)
    if (E->children[i]) MenuElement_ApplyVisibility(E->children[i]);
}

// Ends a hide at once instead of letting it count down, and goes on into hidden elements too, so
// the whole subtree is settled.
void MenuElement_SnapVisibility(MenuElement* E) {
  const bool c = MenuCondition_Evaluate(&E->visibility);
  if (!c != ((E->flags & kMenuElementHidden) != 0)) {
    E->SetHidden(!c);
    MenuElement_Transition(E, !c, false);
  }
  if (E->flags & kMenuElementHidden) {
    E->fadeTime = 0;
    E->flags |= kMenuElementNotDrawn;
    for (uint32_t i = 0, n = BindingCount(E); i < n; ++i) {
      MenuBindingInfo b = Describe(E, i, kMenuEventHide);
      // Tracks that wrap or ping-pong have no end to jump to. Of the others, one played forward is
      // put at its end and one played backward at its start, where the hide would have left them.
      if (!b.hasTrack || (b.trackFlags & 0x5)) continue;
      if (b.eventActions & 0x1) {
        if (g_animHooks->handleEvent) g_animHooks->handleEvent(E, i, kMenuEventHide);
        if (g_animHooks->finish) g_animHooks->finish(E, i);
      } else if (b.eventActions & 0x2) {
        if (g_animHooks->handleEvent) g_animHooks->handleEvent(E, i, kMenuEventHide);
        if (g_animHooks->rewind) g_animHooks->rewind(E, i);
      }
    }
  }
  for (uint32_t i = 0; i < E->childCount; ++i)
    if (E->children[i]) MenuElement_SnapVisibility(E->children[i]);
}

void MenuElement_ResetAnimations(MenuElement* E, bool jumpToEnd) {
  // With the bits forgotten, a condition that still holds counts as newly risen at the next update
  // and fires its event again.
  E->conditionEventBits = 0;
  if (g_animHooks && g_animHooks->eventMode && g_animHooks->eventMode() == 1) {
    for (uint32_t i = 0, n = BindingCount(E); i < n; ++i)
      if (g_animHooks->reset) g_animHooks->reset(E, i, jumpToEnd);
    for (uint32_t i = 0; i < E->childCount; ++i)
      if (E->children[i]) MenuElement_ResetAnimations(E->children[i], jumpToEnd);
    return;
  }
  E->FireEvent(kMenuEventReset, true);
}

void MenuElement_Update(MenuElement* E, float dt) {
  MenuElement_UpdateVisibility(E, true);
  // Also catches an element that is hidden but still drawn with no time left, which stops being
  // drawn in this update. A fade of 0.05 with steps of 0.02 ends in the third update.
  if (((E->flags & kMenuElementHidden) && !(E->flags & kMenuElementNotDrawn)) || E->fadeTime > 0) {
    E->fadeTime -= dt;
    if (!(E->fadeTime > 0)) {
      E->fadeTime = 0;
      E->flags |= kMenuElementNotDrawn;
    }
  }
  if (E->scripts && E->scripts->updateCommand.text[0]) {
    g_script.element = E;
    ++g_script.run;
    ConsoleOutputHook hook = E->GetUpdateHook();
    if (hook && !MenuElement_IsPageInTransition(E)) {
      char number[12];
      const char* parameter =
          ScriptParameter(E->scripts->updateCommand, E->scripts->updateDefault, number, sizeof number);
      E->scripts->answered = CommandString_ExecuteHooked(&E->scripts->updateCommand, parameter, hook) ? 1 : 0;
      // A failed command still reaches the hook, with a null line, so that the class can drop its
      // earlier answer.
      if (!E->scripts->answered) hook(nullptr, nullptr);
    }
    g_script.element = nullptr;
  }
  for (uint32_t i = 0, n = BindingCount(E); i < n; ++i)
    if (g_animHooks->update) g_animHooks->update(E, i);
  uint8_t bits = 0;
  if (g_animHooks && g_animHooks->conditionBits && g_animHooks->conditionBits(E, &bits)) {
    if (bits != E->conditionEventBits) {
      // Only bits that have just turned on fire: going from 0011 to 0110 leaves 0100, which is
      // event 27. The new bits are stored after a fall as well, so the next rise fires again.
      const uint8_t rising = uint8_t(bits & ~E->conditionEventBits);
      for (uint32_t k = 0; k < 4; ++k)
        if (rising & (1u << k)) E->FireEvent(kMenuEventFirstCondition + k, false);
    }
    E->conditionEventBits = bits;
  }
  // A hidden element has still run its own script and bindings by now, but its children get no
  // update until it is shown.
  if (E->flags & kMenuElementHidden) return;
  for (uint32_t i = 0; i < E->childCount; ++i)
    if (E->children[i]) E->children[i]->Update(dt);
}

void MenuElement_FireEvent(MenuElement* E, uint32_t e, bool propagate) {
  if (e == 0) return;
  MenuEventAnswer entry;
  if (g_animHooks && g_animHooks->eventEntry && g_animHooks->eventEntry(E, e, &entry) && g_eventSounds) {
    if ((entry.actions & 0x40) && g_eventSounds->play) g_eventSounds->play(entry.soundDefId, E);
    if ((entry.actions & 0x80) && entry.musicState != 0 && g_eventSounds->requestMusic)
      g_eventSounds->requestMusic(entry.musicState);
    if ((entry.actions & 0x100) && g_eventSounds->stopOwner) g_eventSounds->stopOwner(E);
    if ((entry.actions & 0x200) && entry.soundEventId != 0 && g_eventSounds->triggerSoundEvent)
      g_eventSounds->triggerSoundEvent(entry.soundEventId);
  }
  // Events 25 to 28 are not passed to the bindings here, because the update hook handles their
  // condition events; their sounds have still been played above.
  if (e < kMenuEventFirstCondition || e > kMenuEventFirstCondition + 3)
    for (uint32_t i = 0, n = BindingCount(E); i < n; ++i)
      if (g_animHooks->handleEvent) g_animHooks->handleEvent(E, i, e);
  if (!propagate) return;
  for (uint32_t i = 0; i < E->childCount; ++i)
    if (E->children[i]) E->children[i]->FireEvent(e, true);
}

// ---- the element's own bodies -------------------------------------------------

void MenuElement::Update(float dt) { MenuElement_Update(this, dt); }

// Changes only the hidden flag; MenuElement_Transition decides when drawing stops.
void MenuElement::SetHidden(bool hidden) {
  if (hidden) flags |= kMenuElementHidden;
  else flags &= ~kMenuElementHidden;
}

void MenuElement::FireEvent(uint32_t eventId, bool propagate) { MenuElement_FireEvent(this, eventId, propagate); }
void MenuElement::Reset() { MenuElement_ResetAnimations(this, false); }
// With no hook the base class never has its update command run.
ConsoleOutputHook MenuElement::GetUpdateHook() { return nullptr; }

float MenuElement::GetStateMaskDuration(uint32_t mask) {
  float longest = 0;
  for (uint32_t i = 0, n = BindingCount(this); i < n; ++i) {
    MenuBindingInfo b = Describe(this, i, 0);
    // The mask must match exactly, not just overlap, and a binding without a track counts as mask
    // 0.
    if ((b.hasTrack ? b.stateMask : 0) != mask) continue;
    float t = MenuBinding_EndPosition(b);
    if (t > longest) longest = t;
  }
  for (uint32_t i = 0; i < childCount; ++i)
    if (children[i]) {
      float t = children[i]->GetStateMaskDuration(mask);
      if (t > longest) longest = t;
    }
  return longest;
}

// Animations of the subtree run side by side, so the longest counts, not the sum: 0.3 here with
// children of 0.5 and 0.2 gives 0.5. A part that is not drawn adds nothing, nor does any state but
// the four below.
float MenuElement::GetTransitionDuration(uint32_t code) {
  if (flags & kMenuElementNotDrawn) return 0;
  uint32_t eventId = 0;
  switch (code) {
    case kMenuPageOpening: eventId = 17; break;
    case kMenuPageClosing: eventId = 18; break;
    case kMenuPageOpeningReverse: eventId = 19; break;
    case kMenuPageClosingReverse: eventId = 20; break;
    default: return 0;
  }
  float longest = OwnEventDuration(this, eventId);
  for (uint32_t i = 0; i < childCount; ++i)
    if (children[i]) {
      float t = children[i]->GetTransitionDuration(code);
      if (t > longest) longest = t;
    }
  return longest;
}

float MenuElement::GetEventDuration(uint32_t eventId) {
  if (flags & kMenuElementNotDrawn) return 0;
  float longest = OwnEventDuration(this, eventId);
  for (uint32_t i = 0; i < childCount; ++i)
    if (children[i]) {
      float t = children[i]->GetEventDuration(eventId);
      if (t > longest) longest = t;
    }
  return longest;
}
