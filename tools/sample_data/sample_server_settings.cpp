/*
 * Builds the front end's server settings page as a menu description and the byte blocks that seed
 * a fuzz target for the lobby filter. The page function fills widgets and drawn texts through the
 * small helpers above it, then ties them together by name hashes: focus links, default focus and
 * text ids all hold the hash of an element's name, so a renamed element needs its references
 * renamed too. The seed function shares nothing with the page and appends its blocks byte by byte.
 */
#include "tools/sample_data/sample_server_settings.h"

#include <initializer_list>
#include <string>

#include "foundation/text/name_hash.h"
#include "tools/menu_page_writer.h"

namespace {

void SsBounds(MenuPageSpec& e, float left, float top, float right, float bottom) {
  e.bounds[0] = left, e.bounds[1] = top, e.bounds[2] = right, e.bounds[3] = bottom;
}

// Every text gets the same 500 by 50 box from x 160, the label column; a caption that belongs
// elsewhere has its bounds set again by the caller.
MenuDrawnSpec SsText(const char* name, const char* text, const char* script, float top, float scale) {
  MenuDrawnSpec t;
  t.typeId = 1002;
  t.version = 5;
  t.text = text;
  t.element.name = name;
  t.element.updateScript = script;
  SsBounds(t.element, 160, top, 660, top + 50);
  t.scale = scale;
  return t;
}

// The button carries no caption of its own: the page draws one over the same rectangle.
MenuWidgetSpec SsButton(const char* name, float top, const std::string& command) {
  MenuWidgetSpec w;
  w.element.name = name;
  SsBounds(w.element, 440, top, 840, top + 50);
  w.buttonFlags = 0;  // the page stays open
  w.actions = {{0, 16, {command}}};
  return w;
}

// A numeric field that shows an int variable (not focusable).
MenuWidgetSpec SsNumber(const char* name, const char* variable, float top) {
  MenuWidgetSpec number;
  number.typeId = 2009;
  number.version = 4;
  number.element.name = name;
  SsBounds(number.element, 720, top, 1000, top + 50);
  number.selectable = 0;
  number.variable = variable;
  number.integerDisplay = 1;
  number.decimals = 0;
  number.numericOptions = 0x5;
  MenuDrawnSpec text;
  text.typeId = 1002;
  const std::string textName = std::string(name) + "_text";
  text.element.name = textName;
  text.element.flags = 0x43F;
  // The size of the field itself: 1000 - 720 = 280 wide and 50 high.
  text.element.bounds[2] = 280, text.element.bounds[3] = 50;
  // The field finds its text by this hash, so it must be made from the same name as the child's.
  number.numericTextId = NameHash_Compute(textName.c_str());
  number.drawnChildren = {text};
  return number;
}

}  // namespace

MenuPageSpec SampleServerSettings_Page() {
  MenuPageSpec page;
  page.name = "frontend_server_settings";
  page.initCommand = "Frontend.ServerSettings.Init";
  page.updateCommand = "Frontend.ServerSettings.Update";
  page.deinitCommand = "Frontend.ServerSettings.DeInit";
  page.priority = 600;
  MenuWidgetSpec dm = SsButton("frontend_ss_deathmatch", 120, "Frontend.ServerSettings.GameTypeIndex 5");
  MenuWidgetSpec flag = SsButton("frontend_ss_one_flag", 280, "Frontend.ServerSettings.GameTypeIndex 12");
  MenuWidgetSpec name;
  name.typeId = 2004;
  name.version = 6;
  name.element.name = "frontend_ss_name";
  SsBounds(name.element, 440, 340, 840, 390);
  name.capacity = 128;
  name.variable = "Frontend.ServerSettings.LobbyName";
  name.commitCommand = "Frontend.ServerSettings.LobbyName";
  MenuDrawnSpec nameText;
  nameText.typeId = 1002;
  nameText.element.name = "frontend_ss_name_text";
  nameText.element.bounds[2] = 400, nameText.element.bounds[3] = 50;
  name.textId = NameHash_Compute("frontend_ss_name_text");
  name.drawnChildren = {nameText};
  // Link 3 leads down and link 2 back up: deathmatch, one flag, name box. The number fields are
  // left out of the chain, as they take no focus.
  dm.links[3] = NameHash_Compute("frontend_ss_one_flag");
  flag.links[2] = NameHash_Compute("frontend_ss_deathmatch");
  flag.links[3] = NameHash_Compute("frontend_ss_name");
  name.links[2] = NameHash_Compute("frontend_ss_one_flag");
  page.widgets = {dm, flag, name, SsNumber("frontend_ss_score", "Frontend.ServerSettings.ScoreLimit", 540),
                  SsNumber("frontend_ss_players", "Frontend.ServerSettings.MaxPlayers", 610)};
  page.defaultFocus = {NameHash_Compute("frontend_ss_deathmatch")};
  MenuDrawnSpec dmText = SsText("frontend_ss_dm_text", "DEATHMATCH", "", 120, 1.0f);
  MenuDrawnSpec flagText = SsText("frontend_ss_flag_text", "ONE FLAG", "", 280, 1.0f);
  // The captions move from the label column onto their buttons' rectangles, so a button that moves
  // must take its caption along.
  SsBounds(dmText.element, 440, 120, 840, 170);
  SsBounds(flagText.element, 440, 280, 840, 330);
  page.drawn = {
      SsText("frontend_ss_title", "SERVER SETTINGS", "", 40, 1.5f),
      dmText,
      flagText,
      SsText("frontend_ss_score_label", "SCORE LIMIT", "", 540, 1.0f),
      SsText("frontend_ss_players_label", "PLAYERS", "", 610, 1.0f),
  };
  return page;
}

std::vector<std::vector<uint8_t>> SampleServerSettings_FilterSeeds() {
  // Appends each word least significant byte first, whatever the host's byte order: 1u << 15
  // becomes 00 80 00 00.
  const auto words = [](std::vector<uint8_t>& b, std::initializer_list<uint32_t> list) {
    for (uint32_t w : list)
      for (int i = 0; i < 4; ++i) b.push_back(uint8_t(w >> (8 * i)));
  };
  std::vector<std::vector<uint8_t>> seeds;
  // Version 4 with every switch on and bullet drop "off only", then a
  // result: 3 of 8 players, game type 5, the bullet-drop bit.
  std::vector<uint8_t> current;
  // The version, then the count of the switch bytes that follow; the 23 below likewise counts its
  // words. The block takes 8 + 16 + 4 + 92 = 120 bytes, the result 16 more.
  words(current, {4, 16});
  current.insert(current.end(), 16, 1);
  words(current, {23});
  for (uint32_t i = 0; i < 23; ++i) words(current, {i == 14 ? 2u : 0u});
  words(current, {3, 8, 5, 1u << 15});
  seeds.push_back(current);
  // Versions 0 to 3 carry no counts, so their sizes are fixed by version: version 0 is 4 + 10 + 15
  // * 4 = 74 bytes, version 3 is 4 + 15 + 22 * 4 = 107.
  const uint32_t oldSwitches[4] = {10, 10, 10, 15}, oldWords[4] = {15, 17, 18, 22};
  for (uint32_t v = 0; v < 4; ++v) {
    std::vector<uint8_t> old;
    words(old, {v});
    old.insert(old.end(), oldSwitches[v], 1);
    for (uint32_t i = 0; i < oldWords[v]; ++i) words(old, {1});
    seeds.push_back(old);
  }
  // One version past the current, and cut short after a single word.
  std::vector<uint8_t> newer;
  words(newer, {5, 16, 1});
  seeds.push_back(newer);
  std::vector<uint8_t> wrong;
  // The current version with counts of 3 and 40 in place of 16 and 23, and far too little data
  // behind the second.
  words(wrong, {4, 3, 0x01010101u, 40, 7});
  seeds.push_back(wrong);
  return seeds;
}
