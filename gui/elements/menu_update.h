// The element update: visibility by condition and script with the hide and
// show transitions, the update script whose answer the element's class
// reads, the condition events, and events with their sounds and the
// durations of the animations bound to them.
//
//   MenuElement_Update(page, dt);         // the page's whole tree
//   element->FireEvent(21, true);         // hide animations of the subtree
//   float t = page->GetTransitionDuration(0x20000);  // the opening's length
//
// Main thread.
#pragma once
#include <cstdint>

struct MenuElement;

// Element flags.
enum : uint32_t {
  kMenuElementNotDrawn = 0x100,
  kMenuElementHidden = 0x200,
};

// Events with a meaning here.
enum : uint32_t {
  kMenuEventHide = 21,
  kMenuEventShow = 22,
  kMenuEventReset = 23,
  kMenuEventFirstCondition = 25,  // 25 to 28
};

// One animation binding as the durations and the visibility snap see it.
struct MenuBindingInfo {
  bool hasTrack = false;
  uint32_t trackFlags = 0;  // 0x1 wraps, 0x4 ping-pongs
  uint32_t stateMask = 0;
  float duration = 0, speed = 1, startTime = 0;
  uint32_t eventActions = 0;  // the track's entry for the asked event (0x1 forward, 0x2 backward)
};

// What an element's event list answers for one event.
struct MenuEventAnswer {
  uint32_t actions = 0;  // 0x40 sound, 0x80 music, 0x100 stop sounds, 0x200 sound event
  uint32_t soundDefId = 0;
  uint32_t musicState = 0;
  uint32_t soundEventId = 0;
};

// What the element asks of its animation bindings and its event list. Their
// owner installs the hooks; without them an element has neither.
struct MenuAnimationHooks {
  uint32_t (*bindingCount)(const MenuElement* e);
  void (*describe)(const MenuElement* e, uint32_t binding, uint32_t eventId, MenuBindingInfo* out);
  void (*handleEvent)(MenuElement* e, uint32_t binding, uint32_t eventId);
  // The update's step for one binding: a rising condition rewinds it, then
  // its condition events.
  void (*update)(MenuElement* e, uint32_t binding);
  void (*rewind)(MenuElement* e, uint32_t binding);
  // Delay 0 and time at the binding's end position.
  void (*finish)(MenuElement* e, uint32_t binding);
  void (*reset)(MenuElement* e, uint32_t binding, bool jumpToEnd);
  // Whether bindings reset themselves (1) or hear event 23 (0).
  uint32_t (*eventMode)();
  // False without an event list; else the entry of `eventId` (actions 0
  // without one, 0x34 for a list without entries).
  bool (*eventEntry)(const MenuElement* e, uint32_t eventId, MenuEventAnswer* out);
  // False without an event list; else the condition bits of events 25 to 28.
  bool (*conditionBits)(MenuElement* e, uint8_t* bits);
};
// Null: no bindings, no event lists.
void MenuAnimationHooks_Install(const MenuAnimationHooks* hooks);

// Where event actions go; each may be null (nothing happens).
struct MenuEventSounds {
  void (*play)(uint32_t soundDefId, MenuElement* owner);
  void (*stopOwner)(MenuElement* owner);
  void (*requestMusic)(uint32_t state);
  void (*triggerSoundEvent)(uint32_t soundEventId);
};
void MenuEventSounds_Install(const MenuEventSounds* sounds);

// The element whose update or visibility script is running (null between).
MenuElement* MenuElement_CurrentScriptElement();
// The number of the update script now running (each run a new one), so
// that an answer of several lines reaches its element whole.
uint32_t MenuElement_ScriptRun();
bool MenuElement_IsPageInTransition(const MenuElement* element);

// The base bodies of the virtual operations.
void MenuElement_Update(MenuElement* element, float dt);
void MenuElement_FireEvent(MenuElement* element, uint32_t eventId, bool propagate);
// True when the hidden state changed.
bool MenuElement_UpdateVisibility(MenuElement* element, bool animate);
void MenuElement_Transition(MenuElement* element, bool hide, bool immediate);
void MenuElement_ApplyVisibility(MenuElement* element);
void MenuElement_SnapVisibility(MenuElement* element);
void MenuElement_ResetAnimations(MenuElement* element, bool jumpToEnd);
// The end position of one binding; 0 for tracks that wrap or ping-pong.
float MenuBinding_EndPosition(const MenuBindingInfo& info);
// The visibility script's answer hook: "1..." sets the flag, "0..." clears it.
void MenuElement_VisibilityAnswerHook(const char16_t* line, void* context);
