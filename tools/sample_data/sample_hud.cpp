#include "tools/sample_data/sample_hud.h"

#include "tools/blueprint_writer.h"
#include "tools/chunk_builder.h"
#include "tools/menu_page_writer.h"

std::vector<uint8_t> SampleHud_InGameFile() {
  MenuPageSpec page;
  page.name = "hud";
  page.priority = 100;
  MenuDrawnSpec panel;
  panel.typeId = 1001;
  panel.version = 5;
  panel.element.name = "hud_panel";
  panel.element.id = 1001;
  for (int i = 0; i < 4; ++i) panel.element.bounds[i] = kSampleHudPanel[i];
  for (uint32_t& c : panel.corners) c = kSampleHudPanelColour;
  page.drawn = {panel};
  ChunkBuilder b;
  b.FileHeader();
  const std::vector<uint8_t> body = MenuPageWriter_Body(page);
  b.Begin("UIMP", 0).Bytes(body.data(), uint32_t(body.size())).End();
  b.EndMarker();
  return b.Take();
}

void SampleHud_Tuning(ChunkBuilder& b) {
  BlueprintWriterBlueprint hud;
  hud.key = 0x000194F7u;  // "HUD"
  hud.name = "HUD";
  BlueprintWriterProperty& p = hud.properties.emplace_back();
  p.key = p.set.key = 0x94FD5E8Fu;
  p.set.name = "hud tuning";
  p.set.entries.push_back(AttribWriterEntry::Make(0xF5B380F4u, AttribWriterValue::Float(kSampleHudWeaponHold)));
  BlueprintWriter_WriteChunk(b, 3, true, {hud});
}
