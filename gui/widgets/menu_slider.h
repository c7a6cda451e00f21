// The slider (type 2003): a fraction 0..1 on a path track child, moved in
// steps (or continuously) with left and right under key repeat or dragged
// with the pointer, mapped onto a float console variable's range, with an
// optional preview sound while it moves.
//
//   MenuSlider* s = ...;                 // loaded from a page record
//   s->value = 0.25f;
//   MenuSlider_WriteVariable(s);         // rangeMin + (rangeMax - rangeMin) x 0.25
//
// Main thread only.
#pragma once
#include <cstdint>

#include "gui/widgets/menu_widget.h"

struct MenuPath;

enum : uint32_t {
  kSliderVolumeFollows = 0x1,
  kSliderHeldVoice = 0x2,
  kSliderStaysActive = 0x4,
};

constexpr uint32_t kMenuSliderRecordLatest = 3;

struct MenuSlider : MenuWidget {
  MenuSlider() { typeId = 2003; }
  ~MenuSlider() override;
  void Update(float dt) override;
  uint32_t HandleInput(const MenuInput& input) override;
  bool OnReset(const MenuMessage& m) override;
  bool OnClosing(const MenuMessage& m) override;
  bool OnValue(const MenuMessage& m) override;
  bool OnQuery(const MenuMessage& m) override;
  bool OnInput(const MenuMessage&) override { return true; }
  // The widget copy, then the sound, options, steps, variable and the track
  // at its source's child index (for CopyAspect: group 5 from a slider).
  void CopyFrom(const MenuElement* other) override;
  void CopyAspect(const MenuElement* other, uint32_t group) override;
  // Forgets the track taken out.
  bool RemoveChild(MenuElement* child) override;
  bool OnFocus(const MenuMessage& m) override;
  bool OnBlur(const MenuMessage& m) override;
  bool OnEnable(const MenuMessage& m) override { return MenuWidget_OnEnable(this, m); }

  MenuPath* track = nullptr;
  float value = 0;
  float lastValue = 0;
  float frameTime = 0;
  uint32_t steps = 0;
  uint32_t soundHash = 0;
  uint32_t options = 0;
  int32_t voice = -1;
  float rangeMin = 0, rangeMax = 1.0f;
  VarRef variable;
  bool dragging = false;
  uint32_t repeatCount = 0;
  float repeatTimer = 0;
  float repeatDelay = 0.3f;
  float repeatInterval = 0.1f;
};

// Steps of a version 1-2 record's step size: 1 / size rounded, 0 for 0.
uint32_t MenuSlider_StepsFromSize(float size);
float MenuSlider_StepSize(const MenuSlider* s);
void MenuSlider_PullVariable(MenuSlider* s);
void MenuSlider_WriteVariable(MenuSlider* s);
void MenuSlider_SetFromPointer(MenuSlider* s, float x, float y);
void MenuSlider_PlaySound(MenuSlider* s);
// The key-repeat gate: true on the first held frame, after repeatDelay and
// then every repeatInterval.
bool MenuSlider_Repeat(MenuSlider* s, bool held);
bool MenuSlider_Load(ChunkReader* s, MenuSlider* slider, uint32_t version);
