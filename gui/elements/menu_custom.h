// The custom element (type 1007, "Custom"): draws nothing itself and hands
// its moments to game code through two console lines, one run from every
// draw (even while the element's own drawing is off, flag 0x100) and one
// from every update. Copies take neither line.
//
//   custom->drawCommand = {"Hud.DrawRadar", ""};
//   page->Draw(...);   // runs "Hud.DrawRadar " with source -1
//
// Main thread.
#pragma once
#include <cstdint>

#include "gui/elements/menu_drawn.h"
#include "gui/elements/menu_script.h"

struct MenuCustom : MenuVisual {
  MenuCustom() { typeId = 1007; }
  void Draw(uint32_t stateMask, uint32_t unused, const RadialSector* mask) override;
  void Update(float dt) override;
  // The element and drawn records, the two command blocks, the children.
  bool Load(ChunkReader* s, MenuElement* parent, uint32_t version, uint32_t depth) override;
  void DrawElement(uint32_t, const float[4], const RadialSector*) override {}

  CommandString drawCommand;
  CommandString updateCommand;
  float lastDt = 0;
  uint32_t lastStateMask = 0;
};
