// The two simplest widgets: the button, whose action table maps input masks
// to a target (a page to open, a widget to focus, or none) and to command
// lists, and the check box, which holds one bool, toggles it and writes it
// to a console variable.
//
//   MenuButton_Press(button, kMenuInputAccept);  // the action of mask 16
//
// Main thread only.
#pragma once
#include <cstdint>

#include "gui/widgets/menu_widget.h"

// Button flags.
enum : uint32_t {
  kButtonCloseOwnPage = 0x1,
  kButtonAutomatic = 0x2,
  kButtonNoBackLink = 0x4,
  kButtonBackKey = 0x8,
  kButtonHotkey = 0x10,
  kButtonBack = 0x20,
  kButtonTakeBackLink = 0x40,
  kButtonPointerOnly = 0x80,
  kButtonPointerHeld = 0x100,
};

constexpr uint32_t kMenuButtonTypeId = 2001;
constexpr uint32_t kMenuButtonRecordLatest = 5;
constexpr uint32_t kMenuCheckBoxRecordLatest = 2;

struct MenuButton : MenuWidget {
  MenuButton() { typeId = kMenuButtonTypeId; }
  void Update(float dt) override;
  // The widget copy, then flags, actions, appearThreshold and autoDelay
  // (for CopyAspect: group 5 from a button).
  void CopyFrom(const MenuElement* other) override;
  void CopyAspect(const MenuElement* other, uint32_t group) override;

  uint32_t HandleInput(const MenuInput& input) override;
  bool OnReset(const MenuMessage& m) override;
  bool OnClosing(const MenuMessage& m) override;
  bool OnValue(const MenuMessage&) override { return true; }
  bool OnQuery(const MenuMessage&) override { return true; }
  bool OnInput(const MenuMessage& m) override;
  bool OnFocus(const MenuMessage& m) override;
  bool OnBlur(const MenuMessage& m) override;
  bool OnEnable(const MenuMessage& m) override { return MenuWidget_OnEnable(this, m); }

  uint32_t buttonFlags = kButtonCloseOwnPage;
  EventCommandTable actions;
  float appearThreshold = 0;
  float autoDelay = 0;
  float shownTime = 0;
  uint8_t loadedConditionOff = 0;  // the visibility condition's own hold
};

// Check-box flags.
enum : uint32_t {
  kCheckBoxLeftRightToggles = 0x1,
  kCheckBoxFollowsVariable = 0x2,
};

struct MenuCheckBox : MenuWidget {
  MenuCheckBox() { typeId = 2002; }
  void Update(float dt) override;
  // The widget copy, then the variable and checkFlags (not the state).
  void CopyFrom(const MenuElement* other) override;
  void CopyAspect(const MenuElement* other, uint32_t group) override;

  uint32_t HandleInput(const MenuInput& input) override;
  bool OnReset(const MenuMessage& m) override;
  bool OnClosing(const MenuMessage& m) override;
  bool OnValue(const MenuMessage& m) override;
  bool OnQuery(const MenuMessage& m) override;
  bool OnInput(const MenuMessage& m) override;
  bool OnFocus(const MenuMessage& m) override;
  bool OnBlur(const MenuMessage& m) override;
  bool OnEnable(const MenuMessage& m) override { return MenuWidget_OnEnable(this, m); }

  uint32_t isChecked = 0;
  VarRef variable;
  uint32_t checkFlags = 0;
};

void MenuButton_Press(MenuButton* button, uint32_t bits);
// True when the button's own page must close.
bool MenuButton_ExecuteAction(MenuButton* button, const EventCommandEntry* action, bool* navigated);
void MenuButton_PlayActivateSound(const MenuButton* button);

// The class records after the widget base and the children.
bool MenuButton_Load(ChunkReader* s, MenuButton* button, uint32_t version);
bool MenuCheckBox_Load(ChunkReader* s, MenuCheckBox* box, uint32_t version);
