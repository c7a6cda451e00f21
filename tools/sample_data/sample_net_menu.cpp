#include "tools/sample_data/sample_net_menu.h"

#include <string>

#include "foundation/text/name_hash.h"
#include "tools/blueprint_writer.h"
#include "tools/sample_data/sample_focus.h"

namespace {

// The extras page the main menu's LEADERBOARDS opens once the link is up.
constexpr uint32_t kExtrasPageId = 0xA024A773u;

MenuDrawnSpec NmText(const std::string& name, const char* text, const std::string& script, float top, float scale) {
  MenuDrawnSpec t;
  t.typeId = 1002;
  t.version = 5;
  t.text = text;
  t.element.name = name;
  t.element.updateScript = script;
  t.element.bounds[0] = 440, t.element.bounds[1] = top, t.element.bounds[2] = 840, t.element.bounds[3] = top + 60;
  t.scale = scale;
  return t;
}

MenuWidgetSpec NmButton(const char* name, float top, uint32_t target, const std::string& command) {
  MenuWidgetSpec w;
  w.element.name = name;
  w.element.bounds[0] = 440, w.element.bounds[1] = top, w.element.bounds[2] = 840, w.element.bounds[3] = top + 60;
  w.buttonFlags = 0;  // the page stays: the link or the target page follows
  w.actions = {{target, 16, {}}};
  if (!command.empty()) w.actions[0].commands.push_back(command);
  return w;
}

// Links a column of buttons up and down, the first focused.
void NmColumn(MenuPageSpec* page) {
  std::vector<MenuWidgetSpec>& w = page->widgets;
  for (size_t i = 0; i < w.size(); ++i) {
    if (i > 0) w[i].links[2] = NameHash_Compute(w[i - 1].element.name.c_str());
    if (i + 1 < w.size()) w[i].links[3] = NameHash_Compute(w[i + 1].element.name.c_str());
  }
  page->defaultFocus = {NameHash_Compute(w[0].element.name.c_str())};
}

}  // namespace

std::vector<MenuPageSpec> SampleNetMenu_Pages() {
  // MULTIPLAYER: the connection. Each item brings the link of its kind up;
  // once it is, the front end opens the multiplayer root of the choice (the
  // local network's game browser, or the co-op root). Back leaves the link.
  MenuPageSpec connection;
  connection.name = kSampleConnectionPage;
  connection.initCommand = "FrontEnd.Main.OnConnectionSelectInit";
  connection.updateCommand = "FrontEnd.Main.OnConnectionSelectUpdate";
  connection.deinitCommand = "FrontEnd.Main.OnConnectionSelectDeInit";
  connection.backCommand = "FrontEnd.Main.OnConnectionSelectBack";
  connection.widgets = {
      NmButton("frontend_connection_lan", 260, 0, "FrontEnd.Main.OnMultiplayerPressedLocal"),
      NmButton("frontend_connection_coop", 360, 0, "FrontEnd.Main.OnCoopPressedLocal"),
      NmButton("frontend_connection_internet", 460, 0, "FrontEnd.Main.OnMultiplayerPressedInternet"),
  };
  NmColumn(&connection);
  connection.drawn = {
      NmText("frontend_connection_title", "MULTIPLAYER", "", 120, 1.5f),
      NmText("frontend_connection_lan_text", "LOCAL NETWORK", "", 260, 1.5f),
      NmText("frontend_connection_coop_text", "LOCAL CO-OP", "", 360, 1.5f),
      NmText("frontend_connection_internet_text", "INTERNET", "", 460, 1.5f),
  };

  // The leaderboards: the current board's title and its first columns,
  // NEXT BOARD turning to the next of the twelve.
  MenuPageSpec boards;
  boards.name = "frontend_leaderboards";
  boards.initCommand = "FrontEnd.Leaderboards.OnInit extras-leaderboards";
  boards.updateCommand = "FrontEnd.Leaderboards.OnUpdate";
  boards.deinitCommand = "FrontEnd.Leaderboards.OnDeInit";
  boards.backCommand = "FrontEnd.Leaderboards.OnBack";
  boards.widgets = {NmButton("frontend_leaderboards_next", 600, 0, "FrontEnd.Leaderboards.ToggleLeaderboards")};
  NmColumn(&boards);
  boards.drawn = {
      NmText("frontend_leaderboards_title", "LEADERBOARDS", "", 60, 1.5f),
      NmText("frontend_leaderboards_board", "", "FrontEnd.Leaderboards.PopulateLeaderboardTitle 0", 160, 1.0f),
      NmText("frontend_leaderboards_next_text", "NEXT BOARD", "", 600, 1.5f),
  };
  for (int column = 0; column < 3; ++column) {
    const std::string n = std::to_string(column);
    boards.drawn.push_back(NmText("frontend_leaderboards_column_" + n, "",
                                  "FrontEnd.Leaderboards.PopulateStatName " + n, 260.0f + 70.0f * float(column), 1.0f));
  }

  // The extras: the career statistics and the leaderboards. Back turns the
  // camera to the main menu.
  MenuPageSpec extras;
  extras.name = "frontend_extras";
  extras.id = kExtrasPageId;
  extras.backCommand = "FrontEnd.Extras.OnExtrasBack";
  extras.widgets = {
      NmButton("frontend_extras_career", 260, NameHash_Compute("frontend_careerstats"), ""),
      NmButton("frontend_extras_boards", 360, NameHash_Compute(boards.name.c_str()), ""),
  };
  // Each opens its page in the extras' place; its back returns here.
  for (MenuWidgetSpec& w : extras.widgets) w.buttonFlags = 0x1;
  NmColumn(&extras);
  extras.drawn = {
      NmText("frontend_extras_title", "EXTRAS", "", 120, 1.5f),
      NmText("frontend_extras_career_text", "CAREER STATS", "", 260, 1.5f),
      NmText("frontend_extras_boards_text", "LEADERBOARDS", "", 360, 1.5f),
  };
  // The quick match: its filters (any game type, any map, as the page's
  // init sets them) and SEARCH, which starts the search and its popup;
  // back returns to the co-op root.
  MenuPageSpec quick;
  quick.name = "frontend_quickmatch";
  quick.id = kSampleQuickMatchPageId;
  quick.initCommand = "FrontEnd.QuickMatch.OnInit";
  quick.updateCommand = "FrontEnd.QuickMatch.OnUpdate";
  quick.deinitCommand = "FrontEnd.QuickMatch.OnDeInit";
  quick.widgets = {NmButton("frontend_quickmatch_search", 460, NameHash_Compute("frontend_searching"), "")};
  quick.widgets[0].buttonFlags = 0x1;  // the searching page takes its place
  NmColumn(&quick);
  quick.drawn = {
      NmText("frontend_quickmatch_title", "QUICK MATCH", "", 120, 1.5f),
      NmText("frontend_quickmatch_type", "", "Frontend.QuickMatch.PopulateGameTypeFilterName 0", 240, 1.0f),
      NmText("frontend_quickmatch_map", "", "Frontend.QuickMatch.PopulateMapFilterName 0", 320, 1.0f),
      NmText("frontend_quickmatch_search_text", "SEARCH", "", 460, 1.5f),
  };
  // The search: its page starts the search and shows its popup, which
  // leads to the session page of the game found, or, cancelled, back to a
  // fresh quick-match page.
  MenuPageSpec searching;
  searching.name = "frontend_searching";
  searching.initCommand = "FrontEnd.SearchingGame.OnInit";
  searching.updateCommand = "FrontEnd.SearchingGame.OnUpdate";
  searching.deinitCommand = "FrontEnd.SearchingGame.OnDeInit";
  searching.backCommand = "FrontEnd.SearchingGame.OnBack";
  searching.drawn = {NmText("frontend_searching_title", "QUICK MATCH", "", 120, 1.5f)};
  return {connection, extras, boards, quick, searching};
}

namespace {

MenuDrawnSpec NmLabel(const char* name, const char* text, const float bounds[4], const char* visibleWhile) {
  MenuDrawnSpec t;
  t.typeId = 1002;
  t.version = 5;
  t.text = text;
  t.element.name = name;
  for (int i = 0; i < 4; ++i) t.element.bounds[i] = bounds[i];
  t.element.visibilityVariable = visibleWhile;
  t.element.visibilityValue = "1";
  t.element.visibilityOp = 1;
  t.scale = 1.0f;
  return t;
}

}  // namespace

void SampleNetMenu_MessageBoxButtons(MenuPageSpec* page) {
  MenuWidgetSpec* yes = nullptr;
  MenuWidgetSpec* no = nullptr;
  for (MenuWidgetSpec& w : page->widgets) {
    if (w.element.name == "messagebox_yes") yes = &w;
    if (w.element.name == "messagebox_no") no = &w;
  }
  if (!yes || !no) return;
  yes->element.visibilityVariable = "GUIMenu.Messagebox.VisibleButtonYes";
  no->element.visibilityVariable = "GUIMenu.Messagebox.VisibleButtonNo";
  for (MenuWidgetSpec* w : {yes, no}) w->element.visibilityValue = "1", w->element.visibilityOp = 1;
  no->buttonFlags |= 0x8;  // the back input answers No
  // OK, in the Yes button's place, for a box with one answer; the back
  // input answers it too.
  MenuWidgetSpec ok = *yes;
  ok.element.name = "messagebox_ok";
  ok.element.visibilityVariable = "GUIMenu.Messagebox.VisibleButtonConfirm";
  ok.buttonFlags |= 0x8;
  ok.actions = {{0, 16, {"GUIMenu.Messagebox.AcceptXButtonConfirm"}}};
  ok.links[1] = 0;
  const float* at = yes->element.bounds;
  const float label[4] = {at[0] + 60, at[1] + 5, at[2], at[3]};
  const float* noAt = no->element.bounds;
  const float noLabel[4] = {noAt[0] + 60, noAt[1] + 5, noAt[2], noAt[3]};
  page->widgets.push_back(ok);
  page->defaultFocus = {NameHash_Compute("messagebox_yes"), NameHash_Compute("messagebox_ok"),
                        NameHash_Compute("messagebox_no")};
  // The labels: YES with its button (the status text's choice), OK and NO
  // with theirs.
  for (MenuDrawnSpec& d : page->drawn)
    if (d.element.name == "messagebox_yes_label") {
      d.element.visibilityVariable = "GUIMenu.Messagebox.VisibleButtonYes";
      d.element.visibilityValue = "1";
      d.element.visibilityOp = 1;
    }
  // A plate under the question and its buttons, over the page below.
  MenuDrawnSpec plate;
  plate.typeId = 1001;
  plate.version = 5;
  plate.element.name = "messagebox_plate";
  plate.element.flags = 0x3F | 0x2000000;  // every state, in its corner colours
  plate.element.bounds[0] = 200, plate.element.bounds[1] = 270, plate.element.bounds[2] = 1080,
  plate.element.bounds[3] = 480;
  for (uint32_t& c : plate.corners) c = 0xFF080C14u;
  page->drawn.insert(page->drawn.begin(), plate);
  page->drawn.push_back(NmLabel("messagebox_ok_label", "OK", label, "GUIMenu.Messagebox.VisibleButtonConfirm"));
  page->drawn.push_back(NmLabel("messagebox_no_label", "NO", noLabel, "GUIMenu.Messagebox.VisibleButtonNo"));
  SampleFocus_MarkPage(page);
}

std::vector<uint8_t> SampleNetMenu_NetworkTextFile() {
  const std::vector<TextWriterEntry> texts = {
      // The link's states, as its popup shows them.
      {NameHash_Compute("Netlink_0x001"), u"Connecting..."},
      {NameHash_Compute("Netlink_0x002"), u"Connected"},
      {NameHash_Compute("Netlink_0x004"), u"Disconnecting..."},
      // Its failures.
      {NameHash_Compute("Netlink_0x200_DAZ"), u"The connection to the online service was lost."},
      {NameHash_Compute("Netlink_0x201_DAZ"), u"This account signed in somewhere else."},
      {NameHash_Compute("Netlink_0x202_DAZ"), u"You were signed out of the online service."},
      {NameHash_Compute("Netlink_0x400_DAZ"), u"Could not connect: no online service is signed in."},
      {NameHash_Compute("Netlink_0x401_DAZ"), u"Online play is blocked by parental controls."},
      {NameHash_Compute("Netlink_0x402_DAZ"), u"Sign in to the online service to play online."},
      {NameHash_Compute("Netlink_0x405"), u"The online service is not available."},
      {NameHash_Compute("Netlink_0x407"), u"The online service refused the connection."},
      {NameHash_Compute("Netlink_0x410"), u"The network could not be opened."},
      // The quick match's search, and the lobby's notices.
      {0xED0A2094u, u"SEARCHING FOR A GAME"},
      {0x059032B4u, u"That game is restricted."},
      {0xCDD0BA89u, u"VIEW PROFILE"},
  };
  ChunkBuilder b;
  b.FileHeader();
  TableChunkWriter_TextTable(b, 1, 0x6DE15A2Eu, texts);
  b.EndMarker();
  return b.Take();
}

std::vector<TextWriterEntry> SampleNetMenu_MenuTextEntries() {
  return {
      {0xC12B28D0u, u"ANY"},
      {0x26D77073u, u"Press NO to stop."},
      {0x295A8526u, u"NO GAMES FOUND."},
      {0x1C41CBBEu, u"SEARCH AGAIN?"},
      {0x90B4C473u, u"The online service is busy. Try again later."},
      // The twelve leaderboards' titles, by their keys.
      {1426896859u, u"CAMPAIGN"},
      {1643201377u, u"CO-OP"},
      {2269002390u, u"CO-OP SPECIAL"},
      {4167338360u, u"KILL TALLY"},
      {1642724815u, u"CO-OP CAMPAIGN"},
      {2923742703u, u"KILL TALLY CO-OP"},
      {2073410298u, u"BOMB RUN"},
      {3287683372u, u"OVERWATCH"},
      {3619502189u, u"TEAM DEATHMATCH"},
      {228916101u, u"DEATHMATCH"},
      {1445752604u, u"CAPTURE THE FLAG"},
      {3021779755u, u"DOMINATION"},
  };
}

void SampleNetMenu_CommonBlueprints(ChunkBuilder& b) {
  BlueprintWriterBlueprint tuning;
  tuning.key = 0xBDAD96AEu;
  tuning.name = "network tuning";
  BlueprintWriterProperty& mm = tuning.properties.emplace_back();
  mm.key = mm.set.key = 0x8D5C1130u;
  mm.set.name = "Matchmaking";
  // Results older than 5 s are searched again; 15 s (the least the front
  // end takes) before a search is tried again and before hosting is
  // offered; then the defaults' minute for a search and for a thin lobby.
  mm.set.entries = {
      AttribWriterEntry::Make(0x18213FC1u, AttribWriterValue::Int(5)),
      AttribWriterEntry::Make(0xD9E3F52Eu, AttribWriterValue::Float(15.0f)),
      AttribWriterEntry::Make(0x5F88FEC9u, AttribWriterValue::Float(60.0f)),
      AttribWriterEntry::Make(0xA9E820B5u, AttribWriterValue::Float(300.0f)),
      AttribWriterEntry::Make(0xCC821E43u, AttribWriterValue::Int(50)),
      AttribWriterEntry::Make(0xC4EE1FFCu, AttribWriterValue::Int(250)),
      AttribWriterEntry::Make(0x2011583Cu, AttribWriterValue::Int(20)),
  };
  BlueprintWriterProperty& bandwidth = tuning.properties.emplace_back();
  bandwidth.key = bandwidth.set.key = 0x8AD4C0B1u;
  bandwidth.set.name = "hosting";
  bandwidth.set.entries = {AttribWriterEntry::Make(0xB0A95B8Eu, AttribWriterValue::Int(128000))};
  BlueprintWriter_WriteChunk(b, 3, true, {tuning});
}
