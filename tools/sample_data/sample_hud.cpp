#include "tools/sample_data/sample_hud.h"

#include "tools/blueprint_writer.h"
#include "tools/chunk_builder.h"
#include "tools/menu_page_writer.h"

namespace {

// A text of the "hud" page filled each update by a HUD data command.
MenuDrawnSpec HudText(const char* name, uint32_t id, const char* command, float top) {
  MenuDrawnSpec text;
  text.typeId = 1002;
  text.version = 5;
  text.text = "--";
  text.element.name = name;
  text.element.id = id;
  text.element.bounds[0] = kSampleHudPanel[0] + 10;
  text.element.bounds[1] = top;
  text.element.bounds[2] = kSampleHudPanel[2] - 10;
  text.element.bounds[3] = top + 40;
  text.element.updateScript = command;
  return text;
}

// The in-game pause page (in-game page 3): a lit band across the screen;
// its back input resumes the game, its closing tells the HUD screen.
MenuPageSpec PausePage() {
  MenuPageSpec page;
  page.name = "pause";
  page.id = kSamplePausePageId;
  page.priority = 400;
  page.pageFlags = 0x107 | 0x100;
  page.backCommand = "Frontend.InGame.Pause.OnBackRequest";
  page.deinitCommand = "Frontend.InGame.Pause.OnDeInit";
  MenuDrawnSpec band;
  band.typeId = 1001;
  band.version = 5;
  band.element.name = "pause_band";
  band.element.id = 1101;
  for (int i = 0; i < 4; ++i) band.element.bounds[i] = kSamplePauseBand[i];
  for (uint32_t& c : band.corners) c = kSamplePauseColour;
  MenuDrawnSpec caption;
  caption.typeId = 1002;
  caption.version = 5;
  caption.text = "PAUSED";
  caption.element.name = "pause_caption";
  caption.element.id = 1102;
  caption.element.bounds[0] = kSamplePauseBand[0] + 40;
  caption.element.bounds[1] = kSamplePauseBand[1] + 20;
  caption.element.bounds[2] = kSamplePauseBand[2] - 40;
  caption.element.bounds[3] = kSamplePauseBand[3] - 20;
  caption.scale = 1.5f;
  page.drawn = {band, caption};
  return page;
}

}  // namespace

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
  // Below the panel: the rifle's rounds in the clip and in reserve, and the
  // health bar while the body lives.
  MenuDrawnSpec health;
  health.typeId = 1001;
  health.version = 5;
  health.element.name = "hud_health";
  health.element.id = 1004;
  health.element.bounds[0] = kSampleHudPanel[0];
  health.element.bounds[1] = kSampleHudPanel[3] + 90;
  health.element.bounds[2] = kSampleHudPanel[2];
  health.element.bounds[3] = kSampleHudPanel[3] + 100;
  for (uint32_t& c : health.corners) c = 0xFFC02020u;
  health.element.visibilityVariable = "Qel.HUD.RemainingHealth";
  health.element.visibilityValue = "0";
  health.element.visibilityOp = 2;
  page.drawn = {panel, HudText("hud_clip", 1002, "Qel.HUD.RemainingAmmoInClip 0", kSampleHudPanel[3] + 5),
                HudText("hud_reserve", 1003, "Qel.HUD.RemainingAmmo 0", kSampleHudPanel[3] + 45), health};
  ChunkBuilder b;
  b.FileHeader();
  for (const MenuPageSpec& p : {page, PausePage()}) {
    const std::vector<uint8_t> body = MenuPageWriter_Body(p);
    b.Begin("UIMP", 0).Bytes(body.data(), uint32_t(body.size())).End();
  }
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
