#include "tools/sample_data/sample_net_menu.h"

#include <string>

#include "foundation/text/name_hash.h"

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
  NmColumn(&extras);
  extras.drawn = {
      NmText("frontend_extras_title", "EXTRAS", "", 120, 1.5f),
      NmText("frontend_extras_career_text", "CAREER STATS", "", 260, 1.5f),
      NmText("frontend_extras_boards_text", "LEADERBOARDS", "", 360, 1.5f),
  };
  return {connection, extras, boards};
}
