#include "tools/sample_data/sample_map_pages.h"

#include "foundation/text/name_hash.h"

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

}  // namespace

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
  const float under[4] = {120, 640, 720, 640};
  map.drawn = {Line("map_render", 1202, under, "Frontend.MapAndObjectives.RenderMap"),
               Line("map_objective_0", 1203, kSampleMapLines[0], "Frontend.MapAndObjectives.RenderObjective 0"),
               Line("map_objective_1", 1204, kSampleMapLines[1], "Frontend.MapAndObjectives.RenderObjective 1")};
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
  return {map, complete};
}

std::vector<TextWriterEntry> SampleMapPages_MenuTexts() {
  return {{0x7D99AF7Eu, u"NEW OBJECTIVE"},
          {0x364CC799u, u"OBJECTIVE UPDATED"},
          {0x20BC261Bu, u"OBJECTIVE COMPLETE"},
          {0x17259534u, u"MISSION COMPLETE"}};
}
