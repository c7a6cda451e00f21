/*
 * Runs an element's draw and update command strings after its standard drawing and updating, and
 * loads them between its visual data and its children.
 */
#include "gui/elements/menu_custom.h"

#include "gui/elements/menu_record.h"

void MenuCustom::Draw(uint32_t stateMask, uint32_t, const RadialSector* mask) {
  // Flag 0x100 skips only this drawing; the command still runs.
  if (!(flags & 0x100)) DrawElement(stateMask | extraStateMask, rect, mask);
  if (drawCommand.text[0]) {
    // Stored before the command runs, without extraStateMask.
    lastStateMask = stateMask;
    CommandString_Execute(&drawCommand);
  }
}

void MenuCustom::Update(float dt) {
  MenuElement::Update(dt);
  if (updateCommand.text[0]) {
    lastDt = dt;
    CommandString_Execute(&updateCommand);
  }
}

bool MenuCustom::Load(ChunkReader* s, MenuElement* parent, uint32_t, uint32_t depth) {
  if (!MenuVisual_Load(s, this, parent)) return false;
  // The draw command comes first in the stream.
  if (!CommandString_Read(s, &drawCommand) || !CommandString_Read(s, &updateCommand)) {
    MenuRecordReader r{s};
    return r.Fail("GUIMenu: custom element %x: its commands cannot be read", elementId);
  }
  return MenuElement_LoadChildren(s, this, depth);
}
