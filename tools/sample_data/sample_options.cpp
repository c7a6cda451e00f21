#include "tools/sample_data/sample_options.h"

#include <string>

#include "foundation/text/name_hash.h"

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

}  // namespace

std::vector<MenuPageSpec> SampleOptions_Pages() {
  MenuPageSpec root;
  root.name = "frontend_options";
  // The DISPLAY button opens the Display page by its id and closes the root.
  MenuWidgetSpec toDisplay = OptButton("frontend_options_display", 300, "");
  toDisplay.buttonFlags = 0x1;
  toDisplay.actions = {{0x247865E3u, 16, {}}};
  // AUDIO below it opens the Audio page the same way.
  MenuWidgetSpec toAudio = OptButton("frontend_options_audio", 400, "");
  toAudio.buttonFlags = 0x1;
  toAudio.actions = {{0x1849F878u, 16, {}}};
  toDisplay.links[3] = NameHash_Compute("frontend_options_audio");
  toAudio.links[2] = NameHash_Compute("frontend_options_display");
  root.widgets = {toDisplay, toAudio};
  root.defaultFocus = {NameHash_Compute("frontend_options_display")};
  root.drawn = {OptText("frontend_options_title", "OPTIONS", "", 440, 160),
                OptText("frontend_options_display_text", "DISPLAY", "", 440, 305),
                OptText("frontend_options_audio_text", "AUDIO", "", 440, 405),
                OptText("frontend_options_version", "", "Frontend.Options.GetVersionString 0", 160, 640)};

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

  // The Audio page: the volumes are heard while it is open; BACK asks
  // whether to keep a change.
  MenuPageSpec audio;
  audio.name = "frontend_options_audio";
  audio.id = 0x1849F878u;
  audio.initCommand = "Frontend.Options.Audio.OnInit";
  audio.updateCommand = "Frontend.Options.Audio.OnUpdate";
  audio.deinitCommand = "Frontend.Options.Audio.OnDeInit";
  audio.widgets = {OptButton("frontend_audio_back", 620, "Frontend.Options.Audio.OnBack")};
  audio.defaultFocus = {NameHash_Compute("frontend_audio_back")};
  audio.drawn = {OptText("frontend_audio_title", "AUDIO", "", 440, 40),
                 OptText("frontend_audio_back_text", "BACK", "", 440, 625)};
  return {root, display, audio};
}

std::vector<TextWriterEntry> SampleOptions_MenuTextEntries() {
  return {{0x02A8B6C2u, u"OFF"},       {0x02A8ACA7u, u"LOW"},      {0x6BF4A142u, u"MEDIUM"},
          {0x526AFEAFu, u"HIGH"},      {0xFBAD983Fu, u"ULTRA"},    {0x5BCC9D3Eu, u"CUSTOM"},
          {0xE6520457u, u"FULLSCREEN"}, {0x8C4D318Eu, u"BORDERLESS"}, {0xBE48AC2Bu, u"WINDOWED"},
          {0x101F9BD4u, u"Save the changes?"}, {0x577CBEC8u, u"Restore the defaults?"},
          {0x77E732E9u, u"Keep this resolution?"}, {0x63360FEFu, u"Reverting in %d seconds"}};
}
