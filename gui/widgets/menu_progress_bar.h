// The progress bar (type 2008): a fraction 0..1, read every frame from a
// console variable or a command's printed answer (or set by messages),
// shown by cutting up to four image children: a part grows up, right, down
// or left over the filled share of its rectangle, or wipes a sector of a
// full turn.
//
//   MenuProgressBar_SetValue(bar, 15.0f);   // 0.5 of a 10..20 range
//
// Main thread only.
#pragma once
#include <cstdint>

#include "gui/widgets/menu_widget.h"

constexpr uint32_t kMenuProgressBarRecordLatest = 2;
constexpr uint32_t kProgressPartCount = 4;

enum : uint32_t {
  kProgressUp = 1,
  kProgressRight = 2,
  kProgressDown = 3,
  kProgressLeft = 4,
  kProgressSectorForward = 5,
  kProgressSectorBackward = 6,
};
// Part flag: the UV rectangle is cut together with the rectangle.
constexpr uint32_t kProgressCutUV = 0x1;

struct ProgressPart {
  uint32_t elementId = 0;
  uint32_t mode = 0;
  float rect[4] = {};
  float uv[4] = {};
  float uvCut[4] = {};
  uint32_t flags = 0;
  float startAngle = 0;
};

struct MenuProgressBar : MenuWidget {
  MenuProgressBar() { typeId = 2008; }
  void Draw(uint32_t stateMask, uint32_t unused, const RadialSector* mask) override;
  // The widget copy, the range, the variable and the command, and the
  // parts matched to this bar's children by name.
  void CopyFrom(const MenuElement* other) override;
  void Update(float dt) override;
  void Layout(const float r[4]) override;
  bool OnReset(const MenuMessage& m) override;
  bool OnClosing(const MenuMessage& m) override;
  bool OnValue(const MenuMessage& m) override;
  bool OnQuery(const MenuMessage& m) override;
  bool OnInput(const MenuMessage&) override { return true; }
  bool OnFocus(const MenuMessage& m) override;
  bool OnBlur(const MenuMessage& m) override;
  bool OnEnable(const MenuMessage& m) override { return MenuWidget_OnEnable(this, m); }

  float frameTime = 0;
  float fraction = 0;
  float minimum = 0, maximum = 1.0f;
  float step = 0;
  ProgressPart parts[kProgressPartCount];
  VarRef variable;
  CommandString command;
  bool hasVariable = false, hasCommand = false;
};

void MenuProgressBar_SetValue(MenuProgressBar* bar, float v);
void MenuProgressBar_SetPart(MenuProgressBar* bar, uint32_t index, uint32_t elementId, uint32_t mode, uint32_t flags);
void MenuProgressBar_RefreshParts(MenuProgressBar* bar);
// The part's rectangle and UV rectangle cut for `f` by its mode (the UV
// only with the cut flag).
void ProgressPart_Cut(const ProgressPart* part, float f, float rect[4], float uv[4]);
bool MenuProgressBar_Load(ChunkReader* s, MenuProgressBar* bar, uint32_t version);
