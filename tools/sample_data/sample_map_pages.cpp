#include "tools/sample_data/sample_map_pages.h"

#include "foundation/text/name_hash.h"
#include "tools/sample_data/sample_flow.h"

namespace {

MenuDrawnSpec Line(const char* name, uint32_t id, const float bounds[4], const char* command) {
  MenuDrawnSpec t;
  t.typeId = 1002;
  t.version = 5;
  t.text = "";
  t.element.name = name;
  t.element.id = id;
  for (int i = 0; i < 4; ++i) t.element.bounds[i] = bounds[i];
  t.element.updateScript = command;
  t.scale = 1.5f;
  return t;
}

MenuDrawnSpec MapElement(uint32_t type, const char* name, uint32_t id, const float bounds[4], uint32_t colour) {
  MenuDrawnSpec e;
  e.typeId = type;
  e.version = type == 1007 ? 0 : 5;
  e.element.name = name;
  e.element.id = id;
  for (int i = 0; i < 4; ++i) e.element.bounds[i] = bounds[i];
  for (uint32_t& c : e.corners) c = colour;
  if (type == 1001) e.element.flags |= 0x2000000u;  // drawn in its corners' colour
  return e;
}

// The map's element slots of the in-game table: 0 the area, 1 the picture,
// 3 tagged enemies, 4 this machine's player, 5 the other players, 6
// objective targets.
constexpr uint32_t kMapSlotArea = 0x8385368Eu, kMapSlotPicture = 0x69346E6Eu;
constexpr uint32_t kMapSlotTagged = 0xDC689605u, kMapSlotPlayer = 0x3CF7225Bu, kMapSlotOtherPlayer = 0x8557540Cu;
constexpr uint32_t kMapSlotObjective = 0xBE9B616Fu;
// The flag games' flags, 82 to 85: the own team's at its base, another
// team's at its base, the own team's away, another team's away.
constexpr uint32_t kMapSlotFlags[4] = {0x8325F668u, 0xEB4DC0E9u, 0x26452E43u, 0xAC15846Eu};

std::vector<MenuDrawnSpec> MapScreenElements() {
  // The icons wait off the page until the map places them.
  const float s = kSampleMapIconSize, off[4] = {-2 * s, -2 * s, -s, -s};
  std::vector<MenuDrawnSpec> flags;
  const char* flagNames[4] = {"map_flag_own_home", "map_flag_other_home", "map_flag_own_away", "map_flag_other_away"};
  for (uint32_t i = 0; i < 4; ++i)
    flags.push_back(MapElement(1001, flagNames[i], kMapSlotFlags[i], off,
                               i % 2 ? kSampleMapOtherFlagColour : kSampleMapOwnFlagColour));
  std::vector<MenuDrawnSpec> elements = {MapElement(1007, "map_area", kMapSlotArea, kSampleMapArea, 0xFFFFFFFFu),
          MapElement(1001, "map_picture", kMapSlotPicture, kSampleMapArea, kSampleMapPictureColour),
          MapElement(1001, "map_tagged", kMapSlotTagged, off, kSampleMapTaggedColour),
          MapElement(1001, "map_objective", kMapSlotObjective, off, kSampleMapObjectiveColour),
          MapElement(1001, "map_other_player", kMapSlotOtherPlayer, off, kSampleMapOtherPlayerColour),
          MapElement(1001, "map_player", kMapSlotPlayer, off, kSampleMapPlayerColour)};
  elements.insert(elements.begin() + 2, flags.begin(), flags.end());
  return elements;
}

// The map's keys: the arrows pan, Page Up and Page Down (the pad's
// shoulders) zoom in and out.
MenuWidgetSpec MapControls() {
  MenuWidgetSpec w;
  w.element.name = "map_controls";
  w.element.id = 1205;
  w.buttonFlags = 0;  // the page stays open
  for (int i = 0; i < 4; ++i) w.element.bounds[i] = kSampleMapArea[i];
  w.actions = {{0, 0x1, {"Corvane.Map.PanUp"}},     {0, 0x2, {"Corvane.Map.PanDown"}},
               {0, 0x4, {"Corvane.Map.PanLeft"}},   {0, 0x8, {"Corvane.Map.PanRight"}},
               {0, 0x400, {"Corvane.Map.ZoomIn"}}, {0, 0x800, {"Corvane.Map.ZoomOut"}}};
  return w;
}

AttribWriterEntry MapFloat(uint32_t key, float v) { return AttribWriterEntry::Make(key, AttribWriterValue::Float(v)); }

}  // namespace

void SampleMapPages_AddMapRecord(BlueprintWriterBlueprint* hud) {
  BlueprintWriterProperty& p = hud->properties.emplace_back();
  p.key = p.set.key = NameHash_Compute("sample map");
  p.set.name = "sample map";
  p.set.entries = {MapFloat(0xADD6100Au, kSampleMapBounds[0]), MapFloat(0xADD6100Bu, kSampleMapBounds[1]),
                   MapFloat(0x817A50BFu, kSampleMapBounds[2]), MapFloat(0x817A50C0u, kSampleMapBounds[3]),
                   MapFloat(0x62C403C5u, kSampleMapStep),
                   AttribWriterEntry::Make(0xA1307D6Au, AttribWriterValue::Bool(true))};
}

BlueprintWriterBlueprint SampleMapPages_LevelSettings() {
  BlueprintWriterBlueprint b;
  b.key = 0x85253153u;
  b.name = "level settings";
  // The campaign level, the team level and the flag level share the yard's map.
  for (const char* level : {"Sample", "SampleTeam", "SampleFlag"}) {
    BlueprintWriterProperty& p = b.properties.emplace_back();
    p.key = p.set.key = NameHash_Compute(level);
    p.set.name = level;
    p.set.entries = {
        AttribWriterEntry::Make(NameHash_Compute("Map"), AttribWriterValue::Hash(NameHash_Compute("sample map")))};
  }
  return b;
}

std::vector<MenuDrawnSpec> SampleMapPages_HudLines() {
  return {Line("hud_objective_heading", 1020, kSampleNoticeLines[0], "Qel.HUD.RenderObjectiveInfo 0"),
          Line("hud_objective_text", 1021, kSampleNoticeLines[1], "Qel.HUD.RenderObjectiveInfo 1")};
}

MenuWidgetSpec SampleMapPages_PauseButton() {
  MenuWidgetSpec w;
  w.element.name = "pause_map";
  for (int i = 0; i < 4; ++i) w.element.bounds[i] = kSamplePauseMapButton[i];
  w.buttonFlags = 0x1;
  w.actions = {{0, 16, {"Frontend.InGame.Pause.OnMapObjectivesRequest"}}};
  return w;
}

std::vector<MenuPageSpec> SampleMapPages_Pages() {
  // The map and the objectives over the paused game.
  MenuPageSpec map;
  map.name = "map_objectives";
  map.id = kSampleMapPageId;
  map.priority = 450;
  map.initCommand = "Frontend.MapAndObjectives.OnInit";
  map.updateCommand = "Frontend.MapAndObjectives.OnUpdate";
  map.deinitCommand = "Frontend.MapAndObjectives.OnDeInit";
  // The map's draw command runs as its element draws, before the picture
  // and the icons it places.
  MenuDrawnSpec render = MapElement(1007, "map_render", 1202, kSampleMapArea, 0xFFFFFFFFu);
  render.drawCommand = "Frontend.MapAndObjectives.RenderMap";
  map.drawn = {render,
               Line("map_objective_0", 1203, kSampleMapLines[0], "Frontend.MapAndObjectives.RenderObjective 0"),
               Line("map_objective_1", 1204, kSampleMapLines[1], "Frontend.MapAndObjectives.RenderObjective 1")};
  for (const MenuDrawnSpec& e : MapScreenElements()) map.drawn.push_back(e);
  map.widgets = {MapControls()};
  map.defaultFocus = {1205};
  // The mission-complete page: its title and the first statistic column.
  MenuPageSpec complete;
  complete.name = "mission_complete";
  complete.id = 0x95F5FC00u;
  complete.priority = 460;
  complete.initCommand = "Frontend.InGame.MissionComplete.OnInit";
  complete.drawn = {
      Line("complete_title", 1302, kSampleCompleteLines[0], "FrontEnd.InGame.MissionComplete.PopulateTitleText 0"),
      Line("complete_header", 1303, kSampleCompleteLines[1], "FrontEnd.InGame.MissionComplete.PopulateStatHeaders 0"),
      Line("complete_stat", 1304, kSampleCompleteLines[2], "Frontend.InGame.MissionComplete.PopulateStat1 0")};
  // Its continue button (focused; Return, the pad's A): on to the next level.
  MenuWidgetSpec next;
  next.element.name = "complete_continue";
  next.element.id = 1305;
  for (int i = 0; i < 4; ++i) next.element.bounds[i] = kSampleCompleteLines[2][i];
  next.actions = {{0, 0x10, {"FrontEnd.InGame.MissionComplete.ContinueToNextLevel"}}};
  complete.widgets = {next};
  complete.defaultFocus = {1305};
  // The game-over page of a lost level: its title where the mission-complete
  // page has its own, the failure's subtitle, and the retry button (focused;
  // Return, the pad's A), which asks to restart the level.
  MenuPageSpec over;
  over.name = "game_over";
  over.id = 0x25AF8B28u;
  over.priority = 460;
  over.initCommand = "Frontend.InGame.GameOver.OnInit";
  over.updateCommand = "Frontend.InGame.GameOver.OnUpdate";
  over.deinitCommand = "Frontend.InGame.GameOver.OnDeInit";
  MenuDrawnSpec title = Line("over_title", 1402, kSampleCompleteLines[0], "");
  title.text = "MISSION FAILED";
  over.drawn = {title,
                Line("over_subtitle", 1403, kSampleCompleteLines[1], "FrontEnd.InGame.GameOver.PopulateSubtitleText 0")};
  MenuDrawnSpec retryLabel = Line("over_retry_label", 1404, kSampleCompleteLines[2], "");
  retryLabel.text = "RETRY";
  over.drawn.push_back(retryLabel);
  MenuWidgetSpec retry;
  retry.element.name = "over_retry";
  retry.element.id = 1405;
  for (int i = 0; i < 4; ++i) retry.element.bounds[i] = kSampleCompleteLines[2][i];
  retry.actions = {{0, 0x10, {kSampleGameOverRetry}}};
  retry.links[3] = 1407;
  // Below it, only while a checkpoint of the level was saved: the restart
  // from the checkpoint (it asks first too).
  MenuDrawnSpec checkpointLabel = Line("over_checkpoint_label", 1406, kSampleGameOverCheckpoint, "");
  checkpointLabel.text = "FROM THE CHECKPOINT";
  checkpointLabel.element.visibilityVariable = kSampleGameOverCheckpointShown;
  checkpointLabel.element.visibilityValue = "1";
  checkpointLabel.element.visibilityOp = 1;
  over.drawn.push_back(checkpointLabel);
  MenuWidgetSpec fromCheckpoint;
  fromCheckpoint.element.name = "over_checkpoint";
  fromCheckpoint.element.id = 1407;
  for (int i = 0; i < 4; ++i) fromCheckpoint.element.bounds[i] = kSampleGameOverCheckpoint[i];
  fromCheckpoint.element.visibilityVariable = kSampleGameOverCheckpointShown;
  fromCheckpoint.element.visibilityValue = "1";
  fromCheckpoint.element.visibilityOp = 1;
  fromCheckpoint.actions = {{0, 0x10, {kSampleGameOverFromCheckpoint}}};
  fromCheckpoint.links[2] = 1405;
  over.widgets = {retry, fromCheckpoint};
  over.defaultFocus = {1405};
  return {map, complete, over};
}

std::vector<TextWriterEntry> SampleMapPages_MenuTexts() {
  return {{0x7D99AF7Eu, u"NEW OBJECTIVE"},
          {0x364CC799u, u"OBJECTIVE UPDATED"},
          {0x20BC261Bu, u"OBJECTIVE COMPLETE"},
          {0x17259534u, u"MISSION COMPLETE"},
          // The display name of the campaign's first mission-complete
          // column, the player's score.
          {NameHash_Compute("CAREER_STAT_1011"), u"SCORE"},
          {NameHash_Compute(kSampleFlowFailureText), u"THE CRATES WERE LEFT BEHIND"}};
}
