#include "tools/sample_data/sample_hud.h"
#include "tools/sample_data/sample_map_pages.h"
#include "tools/sample_data/sample_indicators.h"
#include "tools/sample_data/sample_hud_sights.h"
#include "tools/sample_data/sample_hud_marks.h"
#include "tools/sample_data/sample_hud_tags.h"
#include "tools/sample_data/sample_pause.h"

#include "tools/blueprint_writer.h"
#include "tools/engine_class_writer.h"
#include "tools/game_trigger_writer.h"
#include "tools/chunk_builder.h"
#include "tools/menu_page_writer.h"
#include "tools/table_chunk_writer.h"
#include "tools/dds_writer.h"
#include "tools/level_chunk_writer.h"
#include <string>
#include "foundation/text/name_hash.h"
#include <cstring>

#include "hud/pages/optics_pages.h"
#include "hud/prompts/prompt_data.h"

namespace {
// The prompts the sample level raises: their display records' keys in the
// "Menu" text table and their texts.
struct SamplePrompt {
  uint32_t id;
  const char* key;
  const char16_t* text;
};
constexpr SamplePrompt kSamplePrompts[] = {
    {55, "hud_prompt_nothing_found", u"NOTHING FOUND"},
    {62, "hud_prompt_use", u"USE"},
    {63, "hud_prompt_weapon_taken", u"%i ROUNDS FOR %s"},
    {64, "hud_prompt_weapon_full", u"%s IS FULL"},
    {66, "hud_prompt_item_taken", u"%i x %s"},
    {71, "hud_prompt_item_full", u"NO ROOM FOR %s"},
};
}  // namespace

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

// The scope's ammunition read-out: the rounds in the clip at the bottom
// left of the scope's surround, shown while "Qel.HUD.Scope.DisplayAmmo" is
// set (a shot fired, or two rounds or fewer left).
MenuDrawnSpec ScopeAmmoReadout() {
  MenuDrawnSpec ammo = HudText("scope_ammo", 1103, "Qel.HUD.RemainingAmmoInClip 0", 640);
  ammo.element.bounds[0] = 20;
  ammo.element.bounds[2] = 200;
  ammo.element.visibilityVariable = "Qel.HUD.Scope.DisplayAmmo";
  ammo.element.visibilityValue = "1";
  ammo.element.visibilityOp = 1;
  return ammo;
}

// One place of the weapon wheel: a button never focused by navigation,
// whose lit square draws only in the focused state the HUD gives the
// chosen weapon's place.
MenuWidgetSpec WheelPlace(const char* name, uint32_t id, uint32_t index) {
  MenuWidgetSpec w;
  w.element.name = name;
  w.element.id = id;
  const float top = kSampleHudWheelTop + kSampleHudWheelStep * float(index);
  w.element.bounds[0] = kSampleHudWheelLeft;
  w.element.bounds[1] = top;
  w.element.bounds[2] = kSampleHudWheelLeft + kSampleHudWheelSize;
  w.element.bounds[3] = top + kSampleHudWheelSize;
  w.element.visibilityVariable = "Qel.HUD.DisplayPetalGraph";
  w.element.visibilityValue = "1";
  w.element.visibilityOp = 1;
  w.selectable = 0;
  MenuDrawnSpec lit;
  lit.typeId = 1001;
  lit.version = 5;
  lit.element.name = std::string(name) + "_lit";
  lit.element.flags = 0x20;
  lit.element.bounds[2] = lit.element.bounds[3] = kSampleHudWheelSize;
  for (uint32_t& c : lit.corners) c = kSampleHudWheelLit;
  // Beside it, the image of the body's weapon of the place's class (0
  // rifles, 1 pistols, 2 the rest), drawn in every state.
  MenuDrawnSpec image = lit;
  for (uint32_t& c : image.corners) c = 0xFFFFFFFFu;  // the picture in its own colours
  image.element.name = std::string(name) + "_image";
  image.element.flags = 0x3F;
  image.element.bounds[0] = kSampleHudWheelSize + 10;
  image.element.bounds[2] = kSampleHudWheelSize + 10 + kSampleHudWeaponImageWidth;
  image.element.updateScript = "Qel.HUD.RenderWeaponInSlot " + std::to_string(index);
  w.drawnChildren = {lit, image};
  return w;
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
  // Below the panel: the rifle's rounds in the clip and in reserve (the
  // health gauge below them is a progress bar of its own). The lit bar
  // here is the look the fuse and search squares take.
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
  // The first info prompt, the text its render command answers.
  MenuDrawnSpec info;
  info.typeId = 1002;
  info.version = 5;
  info.element.name = "hud_info_prompt";
  info.element.id = 1012;
  for (int i = 0; i < 4; ++i) info.element.bounds[i] = kSampleHudInfoPrompt[i];
  info.element.updateScript = "Corvane.HUDPrompt.RenderInfoPrompt";
  info.scale = 1.5f;
  // The first action prompt.
  MenuDrawnSpec action = info;
  action.element.name = "hud_action_prompt";
  action.element.id = 1013;
  for (int i = 0; i < 4; ++i) action.element.bounds[i] = kSampleHudActionPrompt[i];
  action.element.updateScript = "Corvane.HUDPrompt.RenderActionPrompt 0";
  // The awareness meter: updated, then drawn, by the scripts of two
  // empty texts of the page.
  MenuDrawnSpec updateMeter = info;
  updateMeter.element.name = "hud_awareness_update";
  updateMeter.element.id = 1014;
  updateMeter.element.updateScript = "Qel.HUD.UpdateAwarenessMeter";
  MenuDrawnSpec renderMeter = updateMeter;
  renderMeter.element.name = "hud_awareness_render";
  renderMeter.element.id = 1015;
  renderMeter.element.updateScript = "Qel.HUD.RenderAwarenessMeter";
  MenuDrawnSpec renderTags = updateMeter;
  renderTags.element.name = "hud_tag_indicators";
  renderTags.element.id = 1016;
  renderTags.element.updateScript = "Qel.HUD.RenderTagIndicators";
  MenuDrawnSpec subtitle = info;
  subtitle.element.name = "hud_subtitle";
  subtitle.element.id = 1017;
  for (int i = 0; i < 4; ++i) subtitle.element.bounds[i] = kSampleHudSubtitle[i];
  subtitle.element.updateScript = "Corvane.HUD.SubtitlesPopFn 0";
  subtitle.element.visibilityVariable = "Corvane.HUD.ShowSubtitles";
  subtitle.element.visibilityValue = "1";
  subtitle.element.visibilityOp = 1;
  MenuDrawnSpec fuse = health;
  fuse.element.name = "hud_fuse";
  fuse.element.id = 1018;
  for (int i = 0; i < 4; ++i) fuse.element.bounds[i] = kSampleHudFuse[i];
  fuse.element.visibilityVariable = "Corvane.HUD.ShowGrenadeIndicator";
  MenuDrawnSpec search = health;
  search.element.name = "hud_search";
  search.element.id = 1019;
  for (int i = 0; i < 4; ++i) search.element.bounds[i] = kSampleHudSearchBar[i];
  search.element.visibilityVariable = "Qel.HUD.DisplaySearchProgressBar";
  search.element.visibilityValue = "1";
  search.element.visibilityOp = 1;
  page.drawn = {panel, HudText("hud_clip", 1002, "Qel.HUD.RemainingAmmoInClip 0", kSampleHudPanel[3] + 5),
                HudText("hud_reserve", 1003, "Qel.HUD.RemainingAmmo 0", kSampleHudPanel[3] + 45),
                info, action, updateMeter, renderMeter, renderTags, subtitle, fuse, search};
  for (const MenuDrawnSpec& d : SampleHudSights_HudDrawn()) page.drawn.push_back(d);
  page.widgets = {WheelPlace("hud_wheel_rifle", kSampleHudWheelIds[0], 0),
                  WheelPlace("hud_wheel_pistol", kSampleHudWheelIds[1], 1),
                  WheelPlace("hud_wheel_other", kSampleHudWheelIds[2], 2), SampleHudSights_HealthGauge(),
                  SampleHudMarks_ItemList()};
  for (const MenuDrawnSpec& line : SampleMapPages_HudLines()) page.drawn.push_back(line);
  for (const MenuDrawnSpec& line : SampleIndicators_HudLines()) page.drawn.push_back(line);
  page.drawn.push_back(SampleHudMarks_MateLine());
  page.drawn.push_back(SampleHudMarks_FlagLine());
  page.drawn.push_back(SampleHudTags_ValueLine());
  // The world markers' images, drawn by the markers themselves (the page
  // is loaded, never opened).
  MenuPageSpec markers;
  markers.name = "world_markers";
  markers.id = kSampleMarkerPageId;
  markers.priority = 100;
  MenuDrawnSpec tag = panel;
  tag.element.name = "marker_tag";
  tag.element.id = kSampleMarkerImageId;
  tag.element.bounds[0] = tag.element.bounds[1] = 0;
  tag.element.bounds[2] = tag.element.bounds[3] = kSampleMarkerSize;
  for (uint32_t& c : tag.corners) c = kSampleMarkerColour;
  MenuDrawnSpec edge = tag;
  edge.element.name = "marker_edge";
  edge.element.id = kSampleMarkerEdgeId;
  // A ping's arrow: on the frame's border while the pinged spot is off it.
  MenuDrawnSpec pingEdge = tag;
  pingEdge.element.name = "marker_ping_edge";
  pingEdge.element.id = kSampleMarkerPingEdgeId;
  for (uint32_t& c : pingEdge.corners) c = kSamplePingEdgeColour;
  markers.drawn = {tag, edge, pingEdge, SampleHudSights_TagLabel()};
  // The threat indicators' page (loaded, never opened): its frame and the
  // image each indicator draws turned toward its enemy.
  MenuPageSpec threat;
  threat.name = "threat_indicators";
  threat.id = kSampleThreatPageId;
  threat.priority = 100;
  MenuDrawnSpec threatFrame = panel;
  threatFrame.element.name = "threat_frame";
  threatFrame.element.id = kSampleThreatFrameId;
  MenuDrawnSpec threatImage = panel;
  threatImage.element.name = "threat_image";
  threatImage.element.id = kSampleThreatImageId;
  for (int i = 0; i < 4; ++i) threatImage.element.bounds[i] = kSampleThreatImage[i];
  for (uint32_t& c : threatImage.corners) c = kSampleThreatColour;
  threat.drawn = {threatFrame, threatImage};
  // The optics' pages in place of the "hud" page: the scope's overlay (and
  // its awareness meter and the damage-direction arc), the binoculars'.
  MenuPageSpec scope;
  scope.name = "Scope";
  scope.id = kScopePageId;
  scope.priority = 100;
  scope.initCommand = "HUD.Scope.OnInit";
  scope.updateCommand = "HUD.Scope.OnUpdate";
  scope.deinitCommand = "HUD.Scope.OnDeInit";
  MenuDrawnSpec scopeMeter = updateMeter;
  scopeMeter.element.name = "scope_awareness";
  scopeMeter.element.id = 1102;
  scopeMeter.element.updateScript = "HUD.Scope.RenderAwarenessMeter2D";
  scope.drawn = SampleHudSights_ScopeDrawn();
  scope.drawn.push_back(scopeMeter);
  scope.drawn.push_back(ScopeAmmoReadout());
  MenuPageSpec bins = scope;
  bins.name = "Binoculars";
  bins.id = kBinocularsPageId;
  bins.initCommand = "HUD.Binoculars.OnInit";
  bins.updateCommand = "HUD.Binoculars.OnUpdate";
  bins.deinitCommand = "HUD.Binoculars.OnDeInit";
  bins.drawn = SampleHudSights_BinocularsDrawn();
  for (const MenuDrawnSpec& row : SampleHudMarks_TagPanel()) bins.drawn.push_back(row);
  ChunkBuilder b;
  b.FileHeader();
  SampleHudSights_Images(b);
  const std::vector<MenuPageSpec> pausePages = SamplePause_Pages();
  const std::vector<MenuPageSpec> mapPages = SampleMapPages_Pages();
  std::vector<const MenuPageSpec*> pages = {&page, &scope, &bins, &markers, &threat};
  for (const MenuPageSpec& p : pausePages) pages.push_back(&p);
  for (const MenuPageSpec& p : mapPages) pages.push_back(&p);
  MenuPageSpec indicators = SampleIndicators_Page();
  for (const MenuDrawnSpec& d : SampleHudMarks_MateTemplates()) indicators.drawn.push_back(d);
  for (const MenuDrawnSpec& d : SampleHudMarks_FlagTemplates()) indicators.drawn.push_back(d);
  indicators.drawn.push_back(SampleHudTags_ValueTemplate());
  pages.push_back(&indicators);
  for (const MenuPageSpec* p : pages) {
    const std::vector<uint8_t> body = MenuPageWriter_Body(*p);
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
  BlueprintWriterProperty& settings = hud.properties.emplace_back();
  settings.key = settings.set.key = NameHash_Compute(kPromptSettingsRecord);
  settings.set.name = kPromptSettingsRecord;
  settings.set.entries = {
      AttribWriterEntry::Make(NameHash_Compute(kPromptAttrCapacity), AttribWriterValue::Int(3)),
      AttribWriterEntry::Make(NameHash_Compute(kPromptAttrInfoDuration), AttribWriterValue::Float(3.0f)),
      AttribWriterEntry::Make(NameHash_Compute(kPromptAttrTutorialDuration), AttribWriterValue::Float(3.0f))};
  for (const SamplePrompt& sp : kSamplePrompts) {
    BlueprintWriterProperty& r = hud.properties.emplace_back();
    r.key = r.set.key = HudPromptData_RecordKey(sp.id);
    r.set.entries = {AttribWriterEntry::Make(NameHash_Compute(kPromptAttrTable), AttribWriterValue::Hash(kPromptMenuTable)),
                     AttribWriterEntry::Make(NameHash_Compute(kPromptAttrKey), AttribWriterValue::Hash(NameHash_Compute(sp.key)))};
  }
  SampleMapPages_AddMapRecord(&hud);
  BlueprintWriter_WriteChunk(b, 3, true, {hud, SampleMapPages_LevelSettings()});
}

std::vector<uint8_t> SampleHud_MenuTexts(const std::vector<TextWriterEntry>& more) {
  std::vector<TextWriterEntry> texts = more;
  for (const TextWriterEntry& t : SampleMapPages_MenuTexts()) texts.push_back(t);
  for (const TextWriterEntry& t : SampleIndicators_MenuTexts()) texts.push_back(t);
  for (const SamplePrompt& sp : kSamplePrompts) texts.push_back({NameHash_Compute(sp.key), sp.text});
  for (const TextWriterEntry& t : SampleHudSights_MenuTexts()) texts.push_back(t);
  for (const TextWriterEntry& t : SampleHudMarks_MenuTexts()) texts.push_back(t);
  ChunkBuilder b;
  b.FileHeader();
  TableChunkWriter_TextTable(b, 1, kPromptMenuTable, texts);
  b.EndMarker();
  return b.Take();
}

void SampleHud_InteractionTrigger(ChunkBuilder& b) {
  const std::vector<uint8_t> volume = EngineClassWriter_BoxVolume(kSampleHudUseBox);
  TableChunkWriter_Entity(b, 0, kSampleHudUseTrigger, 32794,
                          GameTriggerWriter_InteractionRecord(2, volume, 0, 0.0f, kPromptMenuTable,
                                                              NameHash_Compute("hud_prompt_use"), 0));
  TableChunkWriter_Entity(b, 0, kSampleHudSearchTrigger, 32800,
                          GameTriggerWriter_SearchRecord(EngineClassWriter_BoxVolume(kSampleHudSearchBox),
                                                         kSampleHudSearchTime, 1, 0));
}

std::vector<std::vector<uint8_t>> SampleHud_TagMessageSeeds() {
  // entity, tagger, position, normal, flags (bit 0 tag, 1 keep, 2 ping)
  struct Seed {
    uint32_t entity, tagger;
    float position[3], normal[3];
    uint32_t flags;
  };
  const Seed messages[] = {{6000, 5, {}, {}, 3u}, {6000, 5, {}, {}, 0u}, {999, 5, {1, 2, 3}, {0, 1, 0}, 7u}};
  std::vector<std::vector<uint8_t>> seeds;
  for (const Seed& m : messages) {
    std::vector<uint8_t> seed = {1, 5, 0, 0, 0};
    uint8_t payload[36];
    std::memcpy(payload, &m.entity, 4);
    std::memcpy(payload + 4, &m.tagger, 4);
    std::memcpy(payload + 8, m.position, 12);
    std::memcpy(payload + 20, m.normal, 12);
    std::memcpy(payload + 32, &m.flags, 4);
    seed.insert(seed.end(), payload, payload + 36);
    seeds.push_back(seed);
  }
  return seeds;
}

// The weapon images: one small texture each (an image draws its whole
// texture) with its image record, loaded before the records that name it.
void SampleHud_WeaponImages(ChunkBuilder& b) {
  struct Picture {
    const char* texture;  // under "Textures\"
    uint32_t key;
    const uint8_t* rgba;
  };
  const Picture pictures[4] = {{"HUD\\kar98.dds", NameHash_Compute(kSampleHudRifleImage), kSampleHudRifleImageColour},
                               {"HUD\\p38.dds", NameHash_Compute(kSampleHudPistolImage), kSampleHudPistolImageColour},
                               // The image of an empty rifle or other place.
                               {"HUD\\no_weapon.dds", 0xF7A4D9DBu, kSampleHudEmptyImageColour},
                               // The kill feed's icon of a death no weapon caused.
                               {"HUD\\death.dds", 0x2B6AB0F5u, kSampleHudDeathImageColour}};
  for (const Picture& p : pictures) SampleHud_WritePicture(b, p.texture, p.key, p.rgba);
}

void SampleHud_WritePicture(ChunkBuilder& b, const char* texture, uint32_t key, const uint8_t rgba[4]) {
  DdsDesc d;
  d.width = 16, d.height = 8;
  std::vector<uint8_t> image = DdsWriter_Image(d);
  for (size_t at = 128; at + 4 <= image.size(); at += 4) std::memcpy(image.data() + at, rgba, 4);
  ResourceChunkWriter_Write(b, 1, 0, 2, 0, (std::string("Textures\\") + texture).c_str(), image);
  const std::string base = std::string(texture).substr(0, std::strlen(texture) - 4);
  TableChunkWriter_Wkxt(b, 3, texture, NameHash_Compute(base.c_str()), {{0, 0, 1, 1, 16, 8, "", key}});
}
