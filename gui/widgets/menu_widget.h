// The base of every interactive element of a menu page: a state whose
// changes fire element events (and so the animations that show a widget as
// normal, focused, pressed or disabled), four links to neighbouring widgets,
// focus and blur commands, and the message operations through which pages,
// widgets and scripts talk to it.
//
//   MenuWidget_SetState(w, kWidgetFocused);   // fires 12/11-style events
//   uint32_t moved = MenuWidget_Navigate(w, kMenuInputRight);
//   GUIMenu_SendMessage(w->elementId, 0, kMenuMessageEnable, 0, 0);
//
// Main thread only.
#pragma once
#include <cstdint>

#include "gui/elements/menu_element.h"

struct MenuPage;

enum MenuWidgetState : uint32_t {
  kWidgetDisabled = 1,
  kWidgetNormal = 2,
  kWidgetPressed = 4,
  kWidgetFocusing = 8,
  kWidgetUnfocusing = 16,
  kWidgetFocused = 32,
  kWidgetActive = 1024,
};

// Widget record versions the base reads (a newer one keeps the defaults).
constexpr uint32_t kMenuWidgetRecordLatest = 3;
// Longest chain of unfocusable widgets a link walks through.
constexpr uint32_t kMenuLinkChainLimit = 64;

enum : uint32_t { kLinkLeft = 0, kLinkRight = 1, kLinkUp = 2, kLinkDown = 3 };

struct MenuWidget : MenuElement {
  MenuWidget() = default;
  ~MenuWidget() override;
  void Update(float dt) override;
  void SetHidden(bool hidden) override;
  // The children whose flags hold the current state's bit.
  void Draw(uint32_t stateMask, uint32_t unused, const RadialSector* mask) override;
  uint32_t HandleInput(const MenuInput& input) override;
  bool HandleMessage(const MenuMessage& message) override;
  bool DeliverMessage(const MenuMessage& message) override;
  // Itself when focusable, the point is inside it and inside one of its
  // children; else the children's answers, last first.
  MenuElement* HitTest(float x, float y) override;
  // Its rectangle, narrowed by the parent's clip rectangle; always true.
  bool GetClipRect(float out[4]) const override;
  // The element copy, then both commands, `selectable` and `forceFocusable`
  // (for CopyAspect: group 5 from a widget).
  void CopyFrom(const MenuElement* other) override;
  void CopyAspect(const MenuElement* other, uint32_t group) override;

  virtual bool OnReset(const MenuMessage& m);
  virtual bool OnClosing(const MenuMessage& m);
  virtual bool OnValue(const MenuMessage&) { return false; }
  virtual bool OnQuery(const MenuMessage&) { return false; }
  virtual bool OnInput(const MenuMessage&) { return false; }
  virtual bool OnFocus(const MenuMessage& m);
  virtual bool OnBlur(const MenuMessage& m);
  virtual bool OnEnable(const MenuMessage&) { return false; }
  // A text entry of this widget ended (editing widgets replace it).
  virtual void EndTextEntry(bool /*cancelled*/) {}

  CommandString focusCommand;
  CommandString blurCommand;
  bool shown = true;
  bool selectable = true;
  bool forceFocusable = false;
  bool hasFocus = false;
  uint32_t state = kWidgetNormal;
  uint32_t links[4] = {};  // left, right, up, down
  bool started = false;
};

bool MenuElement_IsWidget(const MenuElement* e);
// The enter and exit events of a state (0 for a value that is no state).
uint32_t MenuWidget_EnterEvent(uint32_t state);
uint32_t MenuWidget_ExitEvent(uint32_t state);
void MenuWidget_SetState(MenuWidget* w, uint32_t state);
// Fires the exit event of `from` and the enter event of `to` (nothing when
// equal); the caller stores the state.
void MenuWidget_ChangeState(MenuWidget* w, uint32_t from, uint32_t to);
bool MenuWidget_IsFocusable(const MenuWidget* w);
// No ancestor that is a widget carries the hidden flag.
bool MenuWidget_IsVisibleForFocus(const MenuElement* e);
// The widget focus moves to in direction d (0 left .. 3 down); 0: nowhere.
uint32_t MenuWidget_ResolveLink(const MenuWidget* w, uint32_t d);
// The direction bit that moved the focus, or 0.
uint32_t MenuWidget_Navigate(MenuWidget* w, uint32_t flags);
bool MenuWidget_RunFocusCommand(MenuWidget* w);
bool MenuWidget_RunBlurCommand(MenuWidget* w);
// The kind-6 rule of the concrete classes.
bool MenuWidget_OnEnable(MenuWidget* w, const MenuMessage& m);
// Whether bit n of the widget's sound-mute property is set.
bool MenuWidget_SoundMuted(const MenuElement* e, uint32_t sound);
// Plays menu sound `sound` unless the mute property has `muteBit`.
void MenuWidget_PlaySound(const MenuElement* e, uint32_t sound, uint32_t muteBit);
MenuElement* MenuWidget_FindDefaultFocus(MenuElement* container);
// The widget's look: nothing while it is faded out (flag 0x100); else a
// child draws, with the mask stateMask | state, when its element flags hold
// the bit of the widget's current state.
bool MenuWidget_DrawsChild(const MenuWidget* w, const MenuElement* child);
uint32_t MenuWidget_ChildDrawMask(const MenuWidget* w, uint32_t stateMask);
// The element's HitTest (null for a null element).
MenuElement* MenuWidget_HitTest(MenuElement* e, float x, float y);

// For a copy: the direct child of `self` at the index `srcChild` holds
// among `src`'s direct children (null when it is none of them or `self`
// has no child there).
MenuElement* MenuWidget_CounterpartChild(const MenuElement* self, const MenuElement* src,
                                         const MenuElement* srcChild);

// Reads the widget-base record after the element record.
bool MenuWidget_LoadBase(ChunkReader* s, MenuWidget* w);
// The child-list reader's widget classes: reads a widget of `typeId` under
// `parent`. -1: no widget class of that type; 0: the record failed; 1: read.
int32_t MenuWidget_LoadChild(ChunkReader* s, uint32_t typeId, uint32_t version, MenuElement* parent, uint32_t depth);

// What widgets do ("pressed" with the input bits, "focused" with the
// direction that moved the focus); the GUI trace installs one.
using GuiWidgetTraceHook = void (*)(const char* what, const MenuElement* widget, uint32_t value);
void GUIMenu_SetWidgetTraceHook(GuiWidgetTraceHook hook);
void MenuWidget_Trace(const char* what, const MenuElement* widget, uint32_t value);

// The widget registry: id -> widget with the page it was loaded into.
void GUIMenu_RegisterWidget(MenuWidget* w, MenuPage* page);
void GUIMenu_UnregisterWidget(const MenuWidget* w);
MenuWidget* GUIMenu_FindRegisteredWidget(uint32_t id, const MenuPage** page = nullptr);

// Pages and their widgets.
MenuElement* MenuPage_FindDefaultFocus(MenuPage* page);
// Focus on opening: the initial focus id, else the default focus.
void MenuPage_FocusOnOpen(MenuPage* page);
bool MenuPage_SetFocusWidget(MenuPage* page, uint32_t id);
bool MenuPage_AcceptsInput(const MenuPage* page);
// The first focusable, shown button of the page with the back-key flag and
// at least one action (searched into groups), or null.
MenuElement* MenuPage_FindBackKeyButton(MenuElement* container);
void MenuPage_SetWaitFor(MenuPage* page, MenuPage* leftPage);
bool MenuPage_IsWaiting(const MenuPage* page);
