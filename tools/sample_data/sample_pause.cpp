#include "tools/sample_data/sample_pause.h"

#include <string>

#include "foundation/text/name_hash.h"
#include "frontend/ingame/mission_pages.h"
#include "tools/menu_page_writer.h"
#include "tools/sample_data/sample_focus.h"
#include "tools/sample_data/sample_hud.h"
#include "tools/sample_data/sample_map_pages.h"
#include "tools/sample_data/sample_options.h"

namespace {

MenuDrawnSpec Text(const std::string& name, const char* text, float top, float scale = 1.0f) {
  MenuDrawnSpec t;
  t.typeId = 1002;
  t.version = 5;
  t.text = text;
  t.element.name = name;
  t.element.bounds[0] = 440, t.element.bounds[1] = top, t.element.bounds[2] = 840, t.element.bounds[3] = top + 50;
  t.scale = scale;
  return t;
}

MenuDrawnSpec Panel(const char* name, const float bounds[4], uint32_t colour) {
  MenuDrawnSpec p;
  p.typeId = 1001;
  p.version = 5;
  p.element.name = name;
  p.element.flags = 0x3F | 0x2000000;  // every state, in its corner colours
  for (int i = 0; i < 4; ++i) p.element.bounds[i] = bounds[i];
  for (uint32_t& c : p.corners) c = colour;
  return p;
}

MenuWidgetSpec Item(const std::string& name, float top, uint32_t buttonFlags, std::vector<std::string> commands,
                    uint32_t target = 0) {
  MenuWidgetSpec w;
  w.element.name = name;
  w.element.bounds[0] = 440, w.element.bounds[1] = top, w.element.bounds[2] = 840, w.element.bounds[3] = top + 50;
  w.buttonFlags = buttonFlags;
  w.actions = {{target, 16, std::move(commands)}};
  return w;
}

// Links each widget to the one above and the one below it.
void Chain(std::vector<MenuWidgetSpec>* widgets) {
  for (size_t i = 0; i + 1 < widgets->size(); ++i) {
    MenuWidgetSpec& a = (*widgets)[i];
    MenuWidgetSpec& b = (*widgets)[i + 1];
    a.links[3] = b.element.id ? b.element.id : NameHash_Compute(b.element.name.c_str());
    b.links[2] = a.element.id ? a.element.id : NameHash_Compute(a.element.name.c_str());
  }
}

MenuPageSpec PausePage() {
  MenuPageSpec page;
  page.name = "pause";
  page.id = kSamplePausePageId;
  page.priority = 400;
  page.pageFlags = 0x107 | 0x100;
  page.initCommand = "Frontend.InGame.Pause.OnInit";
  page.updateCommand = "Frontend.InGame.Pause.OnUpdate";
  page.deinitCommand = "Frontend.InGame.Pause.OnDeInit";
  page.drawn = {Panel("pause_panel", kSamplePausePanel, kSamplePausePanelColour),
                Text("pause_caption", "PAUSED", 110, 1.5f)};
  auto row = [](int i) { return kSamplePauseFirstRow + kSamplePauseRowStep * float(i); };
  // RESUME is the back input's button too: the game goes on and the page
  // closes itself once nobody is paused.
  MenuWidgetSpec resume = Item("pause_resume", row(0), 0x8, {"Frontend.InGame.Pause.OnBackRequest"});
  resume.element.id = kPauseBackOnlyWidgets[0];
  // RESTART and QUIT ask first (the game's own questions); CHECKPOINT
  // asks on its page, and shows only while a checkpoint is kept.
  MenuWidgetSpec restart = Item("pause_restart", row(1), 0, {"Core.OnRestartPressed"});
  MenuWidgetSpec checkpoint =
      Item("pause_checkpoint", row(2), 0, {}, NameHash_Compute(kSamplePauseQuestionPage));
  checkpoint.element.visibilityVariable = "FrontEnd.InGame.Pause.DoesCheckpointSaveExist";
  checkpoint.element.visibilityValue = "true";
  MenuWidgetSpec map = SampleMapPages_PauseButton();
  map.element.bounds[1] = row(3), map.element.bounds[3] = row(3) + 50;
  map.element.id = kPauseBackOnlyWidgets[1];
  MenuWidgetSpec quit = Item("pause_quit", row(4), 0, {"Core.OnQuitPressed"});
  // OPTIONS opens the flat options pages (every level loads them) in the
  // pause page's place; their back returns here. The game stays paused.
  MenuWidgetSpec options = Item("pause_options", row(5), 0x1, {}, NameHash_Compute(kSampleOptionsFlatRootPage));
  page.widgets = {resume, restart, checkpoint, map, quit, options};
  Chain(&page.widgets);
  // Up from RESUME reaches OPTIONS, Down from OPTIONS reaches RESUME.
  page.widgets.front().links[2] = NameHash_Compute("pause_options");
  page.widgets.back().links[3] = kPauseBackOnlyWidgets[0];
  for (int i = 0; i < 6; ++i)
    page.drawn.push_back(Text(page.widgets[size_t(i)].element.name + "_text", kSamplePauseItems[i], row(i) + 5));
  // The hints: the back input alone where the page says so.
  MenuDrawnSpec both = Text("pause_hint", "ENTER SELECT    ESC RESUME", 610, 0.75f);
  both.element.visibilityCommand = "Frontend.InGame.Pause.ShowBackOnly";
  both.element.visibilityCommandValue = "0";
  MenuDrawnSpec backOnly = Text("pause_hint_back", "ESC RESUME", 610, 0.75f);
  backOnly.element.visibilityCommand = "Frontend.InGame.Pause.ShowBackOnly";
  backOnly.element.visibilityCommandValue = "1";
  page.drawn.push_back(both);
  page.drawn.push_back(backOnly);
  page.defaultFocus = {kPauseBackOnlyWidgets[0]};
  SampleFocus_MarkPage(&page);
  return page;
}

MenuPageSpec QuestionPage() {
  MenuPageSpec page;
  page.name = kSamplePauseQuestionPage;
  page.priority = 450;
  page.pageFlags = 0x107 | 0x100;
  const float panel[4] = {300, 220, 980, 500};
  page.drawn = {Panel("pause_question_panel", panel, 0xFF283850u), Text("pause_question_text", "BACK TO THE CHECKPOINT?", 250)};
  page.drawn[1].element.bounds[0] = 340, page.drawn[1].element.bounds[2] = 940;
  MenuWidgetSpec yes = Item("pause_question_yes", 330, 0x1, {"Corvane.Checkpoint.Load"});
  MenuWidgetSpec no = Item("pause_question_no", 410, 0x1 | 0x8, {});
  page.widgets = {yes, no};
  Chain(&page.widgets);
  page.drawn.push_back(Text("pause_question_yes_text", "YES", 335));
  page.drawn.push_back(Text("pause_question_no_text", "NO", 415));
  page.defaultFocus = {NameHash_Compute("pause_question_no")};
  SampleFocus_MarkPage(&page);
  return page;
}

}  // namespace

std::vector<MenuPageSpec> SamplePause_Pages() { return {PausePage(), QuestionPage()}; }
