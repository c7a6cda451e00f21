#include "tools/sample_data/sample_options.h"

#include <string>

#include "foundation/text/name_hash.h"
#include "tools/chunk_builder.h"
#include "tools/level_chunk_writer.h"
#include "tools/sample_data/sample_focus.h"

namespace {

void OptBounds(MenuPageSpec& e, float left, float top, float right, float bottom) {
  e.bounds[0] = left, e.bounds[1] = top, e.bounds[2] = right, e.bounds[3] = bottom;
}

MenuDrawnSpec OptText(const char* name, const char* text, const char* script, float left, float top) {
  MenuDrawnSpec t;
  t.typeId = 1002;
  t.version = 5;
  t.text = text;
  t.element.name = name;
  t.element.updateScript = script;
  OptBounds(t.element, left, top, left + 400, top + 50);
  t.scale = 1.0f;
  return t;
}

MenuWidgetSpec OptButton(const char* name, float top, const std::string& command) {
  MenuWidgetSpec w;
  w.element.name = name;
  OptBounds(w.element, 440, top, 840, top + 60);
  w.buttonFlags = 0;
  w.actions = {{0, 16, {command}}};
  return w;
}

// A slider of ten steps on a 400-unit track at the value column, editing
// the float variable (options 0x4: active while focused, Up and Down move
// on).
MenuWidgetSpec OptSlider(const char* name, uint32_t id, float top, const char* variable, uint32_t options = 0) {
  MenuWidgetSpec slider;
  slider.typeId = 2003;
  slider.version = 3;
  slider.element.name = name;
  slider.element.id = id;
  OptBounds(slider.element, 720, top, 1120, top + 40);
  slider.steps = 10;
  slider.sliderOptions = options;
  slider.variable = variable;
  const std::string trackName = std::string(name) + "_track";
  MenuDrawnSpec track;
  track.typeId = 1003;
  track.version = 1;
  track.element.name = trackName;
  track.element.flags = 0x43F;
  track.element.bounds[2] = 400, track.element.bounds[3] = 40;
  track.samples = {0, 0, 400, 0};
  slider.trackId = NameHash_Compute(trackName.c_str());
  slider.drawnChildren = {track};
  return slider;
}

// The bar under a slider: the variable's share of its range as a fill cut
// to the right (not focusable).
MenuWidgetSpec OptBar(const char* name, float top, const char* variable) {
  MenuWidgetSpec bar;
  bar.typeId = 2008;
  bar.version = 2;
  bar.element.name = name;
  OptBounds(bar.element, 720, top + 10, 1120, top + 30);
  bar.selectable = 0;
  bar.variable = variable;
  const std::string fillName = std::string(name) + "_fill";
  MenuDrawnSpec fill;
  fill.typeId = 1001;
  fill.element.name = fillName;
  fill.element.flags = 0x43F;
  fill.element.bounds[2] = 400, fill.element.bounds[3] = 20;
  fill.texture = "GUI\\sample_quarters.dds";
  bar.drawnChildren = {fill};
  bar.parts[0][0] = NameHash_Compute(fillName.c_str()), bar.parts[0][1] = 2, bar.parts[0][2] = 1;
  return bar;
}

// The flat variants of the root and its four sub-pages, for a level (the
// pause page's OPTIONS): the same rows on a dark panel over the game, the
// sub-pages by their flat ids, whose backs only go back (no camera
// transition: a level has no front-end scene). The layout list is shared.
std::vector<MenuPageSpec> SampleOptions_FlatPages(const std::vector<MenuPageSpec>& pages) {
  struct Flat {
    uint32_t id, flatId;
    const char* back;
  } const kFlat[] = {
      {0x247865E3u, 0xE7F67F95u, "Frontend.Options.Display.OnBack2D"},
      {0x1849F878u, 0x2DADC0EAu, "Frontend.Options.Audio.OnBack2D"},
      {0xE49B21D2u, 0x2A59FBC4u, "Frontend.Options.Game.OnBack2D"},
      {0x205E7FF3u, 0x82BE55A5u, "Frontend.Options.Controls.OnBack2D"},
  };
  MenuDrawnSpec panel;
  panel.typeId = 1001;
  panel.version = 5;
  panel.element.name = "ingame_options_panel";
  panel.element.flags = 0x3F | 0x2000000;  // every state, in its corner colours
  OptBounds(panel.element, 120, 20, 1160, 700);
  for (uint32_t& c : panel.corners) c = 0xFF0C1428u;
  std::vector<MenuPageSpec> out;
  for (const MenuPageSpec& page : pages) {
    const uint32_t id = page.id ? page.id : NameHash_Compute(page.name.c_str());
    MenuPageSpec flat = page;
    if (page.name == kSampleOptionsRootPage) {
      flat.name = kSampleOptionsFlatRootPage;
      flat.id = 0;
      for (MenuWidgetSpec& w : flat.widgets)
        for (MenuActionSpec& a : w.actions)
          for (const Flat& f : kFlat)
            if (a.target == f.id) a.target = f.flatId;
    } else {
      const Flat* f = nullptr;
      for (const Flat& k : kFlat)
        if (k.id == id) f = &k;
      if (!f) continue;
      flat.name = page.name + "_2d";
      flat.id = f->flatId;
      for (MenuWidgetSpec& w : flat.widgets) {
        if (w.element.id == 0x1BD49C9Du) w.element.id = 0xA649CD73u;  // the flat page's resolution list
        for (MenuActionSpec& a : w.actions)
          for (std::string& c : a.commands)
            if (c.size() > 7 && c.compare(c.size() - 7, 7, ".OnBack") == 0) c = f->back;
      }
      for (MenuDrawnSpec& d : flat.drawn)
        if (d.element.updateScript == "Frontend.Options.Display.CMD.DisplayMode 0")
          d.element.updateScript = "Frontend.Options.Display.CMD.DisplayMode2D 0";
    }
    flat.drawn.insert(flat.drawn.begin(), panel);
    flat.priority = 400;  // over the game's picture, as the pause page is
    out.push_back(flat);
  }
  return out;
}

}  // namespace

std::vector<MenuPageSpec> SampleOptions_Pages() {
  MenuPageSpec root;
  root.name = kSampleOptionsRootPage;
  // The DISPLAY button opens the Display page by its id and closes the root.
  MenuWidgetSpec toDisplay = OptButton("frontend_options_display", 300, "");
  toDisplay.buttonFlags = 0x1;
  toDisplay.actions = {{0x247865E3u, 16, {}}};
  // AUDIO below it opens the Audio page the same way.
  MenuWidgetSpec toAudio = OptButton("frontend_options_audio", 400, "");
  toAudio.buttonFlags = 0x1;
  toAudio.actions = {{0x1849F878u, 16, {}}};
  // GAME and CONTROLS follow below.
  MenuWidgetSpec toGame = OptButton("frontend_options_game", 480, "");
  toGame.buttonFlags = 0x1;
  toGame.actions = {{0xE49B21D2u, 16, {}}};
  MenuWidgetSpec toControls = OptButton("frontend_options_controls", 560, "");
  toControls.buttonFlags = 0x1;
  toControls.actions = {{0x205E7FF3u, 16, {}}};
  toDisplay.links[3] = NameHash_Compute("frontend_options_audio");
  toAudio.links[2] = NameHash_Compute("frontend_options_display");
  toAudio.links[3] = NameHash_Compute("frontend_options_game");
  toGame.links[2] = NameHash_Compute("frontend_options_audio");
  toGame.links[3] = NameHash_Compute("frontend_options_controls");
  toControls.links[2] = NameHash_Compute("frontend_options_game");
  // BACK (and the back input) saves what the sub-pages left changed and
  // goes back to the page that opened the root.
  MenuWidgetSpec rootBack = OptButton("frontend_options_back", 640, "Frontend.Options.OnBack");
  rootBack.buttonFlags = 0x20 | 0x8;
  toControls.links[3] = NameHash_Compute("frontend_options_back");
  rootBack.links[2] = NameHash_Compute("frontend_options_controls");
  root.widgets = {toDisplay, toAudio, toGame, toControls, rootBack};
  root.defaultFocus = {NameHash_Compute("frontend_options_display")};
  root.drawn = {OptText("frontend_options_title", "OPTIONS", "", 440, 160),
                OptText("frontend_options_display_text", "DISPLAY", "", 440, 305),
                OptText("frontend_options_audio_text", "AUDIO", "", 440, 405),
                OptText("frontend_options_game_text", "GAME", "", 440, 485),
                OptText("frontend_options_controls_text", "CONTROLS", "", 440, 565),
                OptText("frontend_options_back_text", "BACK", "", 440, 645),
                OptText("frontend_options_version", "", "Frontend.Options.GetVersionString 0", 160, 690)};

  // The Display page: each row's value is the page's label command.
  MenuPageSpec display;
  display.name = "frontend_options_display";
  display.id = 0x247865E3u;
  display.initCommand = "Frontend.Options.Display.OnInit";
  display.updateCommand = "Frontend.Options.Display.OnUpdate";
  display.deinitCommand = "Frontend.Options.Display.OnDeInit";
  display.widgets = {OptButton("frontend_display_back", 620, "Frontend.Options.Display.OnBack")};
  display.defaultFocus = {NameHash_Compute("frontend_display_back")};
  struct Row {
    const char* name;
    const char* label;
    const char* script;
  } const rows[] = {
      {"frontend_display_detail", "DETAIL", "Frontend.Options.Display.CMD.GraphicDetail 0"},
      {"frontend_display_texture", "TEXTURES", "Frontend.Options.Display.CMD.TextureDetail 0"},
      {"frontend_display_shadow", "SHADOWS", "Frontend.Options.Display.CMD.ShadowDetail 0"},
      {"frontend_display_aniso", "ANISOTROPY", "Frontend.Options.Display.CMD.AnisotropicFiltering 0"},
      {"frontend_display_mode", "MODE", "Frontend.Options.Display.CMD.DisplayMode 0"},
      {"frontend_display_res", "RESOLUTION", "Frontend.Options.Display.CurrentRes 0"},
  };
  display.drawn.push_back(OptText("frontend_display_title", "DISPLAY", "", 440, 40));
  float top = 140;
  for (const Row& r : rows) {
    display.drawn.push_back(OptText((std::string(r.name) + "_label").c_str(), r.label, "", 160, top));
    display.drawn.push_back(OptText((std::string(r.name) + "_value").c_str(), "", r.script, 720, top));
    top += 70;
  }
  display.drawn.push_back(OptText("frontend_display_back_text", "BACK", "", 440, 625));
  // The resolution list on the right: one row per monitor mode (the rows
  // stop where the mode list ends); a switch to full screen selects the
  // mode it took.
  MenuDrawnSpec resLabel;
  resLabel.typeId = 1002;
  resLabel.version = 5;
  resLabel.element.name = "frontend_display_res_row_label";
  resLabel.element.bounds[2] = 240, resLabel.element.bounds[3] = 30;
  resLabel.scale = 0.6f;
  resLabel.text = "-";
  MenuListTemplateSpec resRow;
  resRow.element.name = "frontend_display_res_row";
  resRow.element.bounds[2] = 240, resRow.element.bounds[3] = 30;
  resRow.drawn = {resLabel};
  MenuWidgetSpec resList;
  resList.typeId = 2010;
  resList.version = 19;
  resList.element.name = "frontend_display_res_list";
  resList.element.id = 0x1BD49C9Du;
  OptBounds(resList.element, 1000, 300, 1240, 600);
  resList.entryCount = 10;
  resList.spacing = 4;
  resList.templates = {resRow};
  resList.populate = {{NameHash_Compute("frontend_display_res_row_label"), "Frontend.Options.Display.ResolutionsList"}};
  display.widgets.push_back(resList);

  // The Audio page: the effects and music sliders (the effects one
  // focused) edit the volumes, heard while the page is open, each moved
  // slider previewing its sound; BACK asks whether to keep a change.
  MenuPageSpec audio;
  audio.name = "frontend_options_audio";
  audio.id = 0x1849F878u;
  audio.initCommand = "Frontend.Options.Audio.OnInit";
  audio.updateCommand = "Frontend.Options.Audio.OnUpdate";
  audio.deinitCommand = "Frontend.Options.Audio.OnDeInit";
  MenuWidgetSpec sfx = OptSlider("frontend_audio_sfx", 0x41F40C27u, 140, "Frontend.Options.Audio.SFXVolume", 0x4);
  MenuWidgetSpec music = OptSlider("frontend_audio_music", 0x94D3DD47u, 240, "Frontend.Options.Audio.MusicVolume", 0x4);
  MenuWidgetSpec audioBack = OptButton("frontend_audio_back", 620, "Frontend.Options.Audio.OnBack");
  sfx.links[3] = 0x94D3DD47u;
  music.links[2] = 0x41F40C27u;
  music.links[3] = NameHash_Compute("frontend_audio_back");
  audioBack.links[2] = 0x94D3DD47u;
  audio.widgets = {sfx, music, audioBack, OptBar("frontend_audio_sfx_bar", 140, "Frontend.Options.Audio.SFXVolume"),
                   OptBar("frontend_audio_music_bar", 240, "Frontend.Options.Audio.MusicVolume")};
  audio.defaultFocus = {0x41F40C27u};  // the effects slider, by its id
  audio.drawn = {OptText("frontend_audio_title", "AUDIO", "", 440, 40),
                 OptText("frontend_audio_sfx_label", "EFFECTS", "", 160, 135),
                 OptText("frontend_audio_music_label", "MUSIC", "", 160, 235),
                 OptText("frontend_audio_back_text", "BACK", "", 440, 625)};

  // The Game page: the bullet camera's frequency by its "menu" name.
  MenuPageSpec game;
  game.name = "frontend_options_gameplay";
  game.id = 0xE49B21D2u;
  game.initCommand = "Frontend.Options.Game.OnInit";
  game.updateCommand = "Frontend.Options.Game.OnUpdate";
  game.deinitCommand = "Frontend.Options.Game.OnDeInit";
  game.widgets = {OptButton("frontend_game_back", 620, "Frontend.Options.Game.OnBack")};
  game.defaultFocus = {NameHash_Compute("frontend_game_back")};
  game.drawn = {OptText("frontend_game_title", "GAME", "", 440, 40),
                OptText("frontend_game_frequency_label", "BULLET CAMERA", "", 160, 140),
                OptText("frontend_game_frequency_value", "", "Frontend.Options.Game.PopBulletCamFrequency", 720, 140),
                OptText("frontend_game_back_text", "BACK", "", 440, 625)};

  // The Controls page: LAYOUT opens the layout list, the slider edits the
  // X sensitivity of the working copy; BACK asks whether to keep a change.
  MenuPageSpec controls;
  controls.name = "frontend_options_controls_page";
  controls.id = 0x205E7FF3u;
  controls.initCommand = "Frontend.Options.Controls.OnInit";
  controls.updateCommand = "Frontend.Options.Controls.OnUpdate";
  controls.deinitCommand = "Frontend.Options.Controls.OnDeInit";
  MenuWidgetSpec toLayout = OptButton("frontend_controls_layout", 140, "");
  toLayout.buttonFlags = 0x1;
  toLayout.actions = {{NameHash_Compute("frontend_options_layout"), 16, {}}};
  MenuWidgetSpec slider = OptSlider("frontend_controls_x", 0x106BABFAu, 240, "Frontend.Options.Controls.XSensitivity");
  MenuWidgetSpec controlsBack = OptButton("frontend_controls_back", 620, "Frontend.Options.Controls.OnBack");
  toLayout.links[3] = 0x106BABFAu;  // the slider by its id
  slider.links[2] = NameHash_Compute("frontend_controls_layout");
  slider.links[3] = NameHash_Compute("frontend_controls_back");
  controlsBack.links[2] = 0x106BABFAu;
  controls.widgets = {toLayout, slider, controlsBack,
                      OptBar("frontend_controls_x_bar", 240, "Frontend.Options.Controls.XSensitivity")};
  controls.defaultFocus = {NameHash_Compute("frontend_controls_layout")};
  controls.drawn = {OptText("frontend_controls_title", "CONTROLS", "", 440, 40),
                    OptText("frontend_controls_layout_text", "LAYOUT", "", 440, 145),
                    OptText("frontend_controls_x_label", "X SENSITIVITY", "", 160, 235),
                    OptText("frontend_controls_back_text", "BACK", "", 440, 625)};

  // The ControlLayout page: a list of the three layouts, opened on the
  // working layout; the row chosen becomes the working layout; the back
  // key returns to the Controls page.
  MenuPageSpec layout;
  layout.name = "frontend_options_layout";
  layout.initCommand = "Frontend.Options.ControlLayout.OnInit";
  layout.updateCommand = "Frontend.Options.ControlLayout.OnUpdate";
  layout.deinitCommand = "Frontend.Options.ControlLayout.OnDeInit";
  MenuDrawnSpec bar;
  bar.typeId = 1001;
  bar.element.name = "frontend_layout_row_bar";
  bar.element.bounds[2] = 400, bar.element.bounds[3] = 48;
  bar.texture = "GUI\\sample_quarters.dds";
  bar.element.properties = {{3, 2, 2, 4, {0x3E99999A, 0x3E99999A, 0x3E99999A, 0x3F800000}, ""},
                            {3, 32, 2, 4, {0x3F800000, 0x3F800000, 0x3F800000, 0x3F800000}, ""}};
  MenuDrawnSpec label;
  label.typeId = 1002;
  label.element.name = "frontend_layout_row_label";
  label.element.bounds[0] = 16, label.element.bounds[1] = 8, label.element.bounds[2] = 384, label.element.bounds[3] = 40;
  label.text = "-";
  MenuListTemplateSpec row;
  row.element.name = "frontend_layout_row";
  row.element.bounds[2] = 400, row.element.bounds[3] = 48;
  row.drawn = {bar, label};
  MenuWidgetSpec list;
  list.typeId = 2010;
  list.version = 19;
  list.element.name = "frontend_layout_list";
  list.element.id = 0xE85E733Cu;
  OptBounds(list.element, 440, 200, 840, 400);
  list.entryCount = 3;
  list.spacing = 12;
  list.templates = {row};
  list.populate = {{NameHash_Compute("frontend_layout_row_label"), "Frontend.Options.ControlLayout.ListLayout"}};
  layout.widgets = {list};
  layout.defaultFocus = {0xE85E733Cu};
  layout.drawn = {OptText("frontend_layout_title", "LAYOUT", "", 440, 40)};
  // The back input of a sub-page presses its BACK button, so leaving by
  // the back key asks the same question about a change as BACK does.
  for (MenuPageSpec* page : {&display, &audio, &game, &controls})
    for (MenuWidgetSpec& w : page->widgets)
      if (w.element.name.size() > 5 && w.element.name.compare(w.element.name.size() - 5, 5, "_back") == 0)
        w.buttonFlags |= 0x8;
  std::vector<MenuPageSpec> pages = {root, display, audio, game, controls, layout};
  for (const MenuPageSpec& flat : SampleOptions_FlatPages(pages)) pages.push_back(flat);
  return pages;
}

std::vector<TextWriterEntry> SampleOptions_MenuTextEntries() {
  return {{0x02A8B6C2u, u"OFF"},       {0x02A8ACA7u, u"LOW"},      {0x6BF4A142u, u"MEDIUM"},
          {0x526AFEAFu, u"HIGH"},      {0xFBAD983Fu, u"ULTRA"},    {0x5BCC9D3Eu, u"CUSTOM"},
          {0xE6520457u, u"FULLSCREEN"}, {0x8C4D318Eu, u"BORDERLESS"}, {0xBE48AC2Bu, u"WINDOWED"},
          {0x101F9BD4u, u"Save the changes?"}, {0x577CBEC8u, u"Restore the defaults?"},
          {0x77E732E9u, u"Keep this resolution?"}, {0x63360FEFu, u"Reverting in %d seconds"},
          {0x48AFC26Cu, u"NEVER"},      {0x49D3EC89u, u"RARELY"},   {0xE35B42BCu, u"SOMETIMES"},
          {0x5B23786Du, u"OFTEN"},      {0xA268735Au, u"FULL SCREEN"}, {0x0B1B26C3u, u"BORDERLESS"},
          {0x8AFCCB06u, u"WINDOW"}};
}

std::vector<uint8_t> SampleOptions_GuiFile() {
  std::vector<MenuPageSpec> pages = SampleOptions_Pages();
  SampleFocus_MarkPages(&pages);
  // The bars' picture ahead of the pages, so that their fills find it in a
  // level too, where the front end's common menu file is not loaded (the
  // front end keeps the one it loaded first).
  ChunkBuilder b;
  b.FileHeader();
  ResourceChunkWriter_Write(b, 1, 0, 2, 0, "Textures\\GUI\\sample_quarters.dds", MenuPageWriter_QuartersImage());
  for (const MenuPageSpec& p : pages) {
    const std::vector<uint8_t> body = MenuPageWriter_Body(p);
    b.Begin("UIMP", 0).Bytes(body.data(), uint32_t(body.size())).End();
  }
  b.EndMarker();
  return b.Take();
}
