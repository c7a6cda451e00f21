// The numeric field (type 2009): a number between a minimum and a maximum
// changed in fixed steps by its arrow children, left and right under key
// repeat while Active, or dragged on a path child; shown by a text child and
// usually bound to an int or float console variable.
//
//   MenuNumeric_SetStep(field, 0.5f);
//   MenuNumeric_RefreshText(field);        // "%2.<decimals>f" or "%d"
//
// Main thread only.
#pragma once
#include <cstdint>

#include "gui/widgets/menu_widget.h"

struct MenuText;

constexpr uint32_t kMenuNumericRecordLatest = 4;
// Name hashes of the arrow children found by name.
constexpr uint32_t kNumericDecrementName = 0x63A7DEAF;
constexpr uint32_t kNumericIncrementName = 0x15BD088B;

enum : uint32_t {
  kNumericPullEveryUpdate = 0x1,
  kNumericStayActive = 0x2,
  kNumericRangeFromVariable = 0x4,
  kNumericAcceptStepsUp = 0x8,
};

struct MenuNumeric : MenuWidget {
  MenuNumeric() { typeId = 2009; }
  void Draw(uint32_t stateMask, uint32_t unused, const RadialSector* mask) override;
  void Update(float dt) override;
  uint32_t HandleInput(const MenuInput& input) override;
  bool OnReset(const MenuMessage& m) override;
  bool OnClosing(const MenuMessage& m) override;
  bool OnValue(const MenuMessage& m) override;
  bool OnQuery(const MenuMessage& m) override;
  bool OnInput(const MenuMessage&) override { return true; }
  // The widget copy, then the range (sorted), step, hold time, display,
  // variable, options and the arrows and text at their source's child
  // indices (for CopyAspect: group 5 from a numeric field).
  void CopyFrom(const MenuElement* other) override;
  void CopyAspect(const MenuElement* other, uint32_t group) override;
  // Forgets an arrow or the text taken out.
  bool RemoveChild(MenuElement* child) override;
  bool OnFocus(const MenuMessage& m) override;
  bool OnBlur(const MenuMessage& m) override;
  bool OnEnable(const MenuMessage& m) override { return MenuWidget_OnEnable(this, m); }

  float lastDt = 0;
  uint32_t repeatState = 0;
  float repeatTimer = 0;
  float repeatDelay = 0.5f;
  float repeatInterval = 0.2f;
  float value = 0;
  float minimum = 0, maximum = 1.0f;
  float step = 0;
  float heldColour[4] = {1, 1, 1, 1};
  float decHoldTimer = 0, incHoldTimer = 0;
  float holdTime = 0.1f;
  MenuElement* decrementElement = nullptr;
  MenuElement* incrementElement = nullptr;
  MenuText* textElement = nullptr;
  bool integerDisplay = false;
  uint32_t decimals = 3;
  uint32_t options = kNumericRangeFromVariable;
  VarRef variable;
  uint32_t pointerArrows = 0;
  bool dragging = false;
};

void MenuNumeric_RefreshRange(MenuNumeric* field);
void MenuNumeric_SetStep(MenuNumeric* field, float step);
void MenuNumeric_PullValue(MenuNumeric* field);
void MenuNumeric_WriteVariable(MenuNumeric* field);
// The shown text of the value ("%d" truncated, or "%2.<decimals>f").
void MenuNumeric_Format(const MenuNumeric* field, char* out, uint32_t size);
void MenuNumeric_RefreshText(MenuNumeric* field);
// One step down (-1) or up (+1): wraps without a path, stops with one.
void MenuNumeric_Step(MenuNumeric* field, int32_t direction, bool highlight);
// The arrows by id (else the first direct child of their name hash) and
// the text by id; only direct children are taken.
void MenuNumeric_ResolveChildren(MenuNumeric* field, uint32_t decrementId, uint32_t incrementId, uint32_t textId);
bool MenuNumeric_Load(ChunkReader* s, MenuNumeric* field, uint32_t version);
