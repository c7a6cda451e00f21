#include "tools/sample_data/sample_lobby_pages.h"

#include <string>

#include "foundation/text/name_hash.h"
#include "tools/menu_page_writer.h"
#include "tools/sample_data/sample_net_menu.h"
#include "tools/table_chunk_writer.h"

namespace {

void LpBounds(MenuPageSpec& e, float left, float top, float right, float bottom) {
  e.bounds[0] = left, e.bounds[1] = top, e.bounds[2] = right, e.bounds[3] = bottom;
}

MenuDrawnSpec LpText(const char* name, const char* text, const char* script, float top, float scale) {
  MenuDrawnSpec t;
  t.typeId = 1002;
  t.version = 5;
  t.text = text;
  t.element.name = name;
  t.element.updateScript = script;
  LpBounds(t.element, 860, top, 1240, top + 60);
  t.scale = scale;
  return t;
}

MenuWidgetSpec LpButton(const char* name, float top, const std::string& command) {
  MenuWidgetSpec w;
  w.element.name = name;
  LpBounds(w.element, 860, top, 1240, top + 60);
  w.buttonFlags = 0;  // the page stays open
  w.actions = {{0, 16, {command}}};
  return w;
}

// The adversarial session page: the lobby of an adversarial game this
// machine is in, as a member reaches it from the browser or its host from
// CREATE GAME. Over the player count it lists the two teams, each under
// its name (a game without teams lists everybody under the first), then
// the countdown; LEAVE, pressed by the back input too, asks whether to
// leave the lobby.
MenuPageSpec AdversarialSessionPage(const MenuPageSpec& coopSession) {
  MenuPageSpec page = coopSession;
  page.name = "frontend_adversarial_session";
  page.id = 0x57FB04E1u;
  MenuWidgetSpec leave = LpButton("frontend_versus_leave", 620, "Frontend.Lobby.OnBackKeypress");
  leave.buttonFlags = 0x8;
  page.widgets = {leave};
  page.defaultFocus = {NameHash_Compute("frontend_versus_leave")};
  page.drawn = {LpText("frontend_versus_title", "ADVERSARIAL LOBBY", "", 100, 1.5f),
                LpText("frontend_versus_count", "", "Frontend.Lobby.Pop.PlayerCount 0", 180, 1.0f)};
  for (int team = 1; team <= 2; ++team) {
    const std::string t = std::to_string(team);
    const float top = 240.0f + float(team - 1) * 170.0f;
    MenuDrawnSpec name = LpText("", "", "", top, 1.0f);
    name.element.name = "frontend_versus_team" + t;
    name.element.updateScript = "Frontend.Lobby.Team" + t + ".GetTeamName 0";
    page.drawn.push_back(name);
    for (int row = 0; row < 2; ++row) {
      MenuDrawnSpec member = LpText("", "", "", top + 50.0f + 50.0f * float(row), 1.0f);
      member.element.name = "frontend_versus_team" + t + "_row" + std::to_string(row);
      member.element.updateScript = "Frontend.Lobby.Team" + t + ".GetPlayerName " + std::to_string(row);
      LpBounds(member.element, 900, member.element.bounds[1], 1240, member.element.bounds[3]);
      page.drawn.push_back(member);
    }
  }
  page.drawn.push_back(LpText("frontend_versus_countdown", "", "Frontend.Lobby.PopulateCountdownTime 0", 570, 1.0f));
  page.drawn.push_back(LpText("frontend_versus_leave_text", "LEAVE", "", 620, 1.5f));
  return page;
}

}  // namespace

std::vector<MenuPageSpec> SampleLobbyPages_Pages() {
  // The names hash to the front end's page ids, so the console's
  // "GUIMenu.OpenPage" reaches them by name.
  MenuPageSpec root;
  root.name = "frontend_coop_root_davswti";
  root.id = 0xC0D6DF5Au;
  root.initCommand = "FrontEnd.Coop.OnInit";
  root.updateCommand = "FrontEnd.Coop.OnUpdate";
  root.deinitCommand = "FrontEnd.Coop.OnDeInit";
  root.backCommand = "FrontEnd.Coop.OnBack";
  // QUICK MATCH opens the quick-match page (its filters and SEARCH).
  MenuWidgetSpec quick = LpButton("frontend_coop_quick", 260, "");
  quick.actions = {{kSampleQuickMatchPageId, 16, {}}};
  // CREATE GAME makes a lobby this machine hosts; once it is up the lobby
  // popup shows the session page.
  MenuWidgetSpec create = LpButton("frontend_coop_create", 360, "Frontend.Lobby.CreateGame");
  quick.links[3] = NameHash_Compute("frontend_coop_create");
  create.links[2] = NameHash_Compute("frontend_coop_quick");
  root.widgets = {quick, create};
  root.defaultFocus = {NameHash_Compute("frontend_coop_quick")};
  root.drawn = {
      LpText("frontend_coop_title", "CO-OP", "", 120, 1.5f),
      LpText("frontend_coop_quick_text", "QUICK MATCH", "", 260, 1.5f),
      LpText("frontend_coop_create_text", "CREATE GAME", "", 360, 1.5f),
      LpText("frontend_coop_link", "-", "Corvane.NetLink.IsConnected", 500, 1.0f),
  };

  MenuPageSpec lobby;
  lobby.name = "frontend_coop_lobby_bioqtla";
  lobby.id = 0x2C356652u;
  lobby.initCommand = "Frontend.Lobby.EnterLobby";
  lobby.updateCommand = "Frontend.Lobby.UpdateLobby";
  lobby.deinitCommand = "Frontend.Lobby.LeaveLobby";
  lobby.backCommand = "Frontend.Lobby.OnBackKeypress";
  lobby.drawn = {
      LpText("frontend_lobby_title", "LOBBY", "", 100, 1.5f),
      LpText("frontend_lobby_count", "", "Frontend.Lobby.Pop.PlayerCount 0", 200, 1.0f),
      LpText("frontend_lobby_row0", "", "Frontend.Lobby.Pop.PlayerDetails 0", 280, 1.0f),
      LpText("frontend_lobby_row1", "", "Frontend.Lobby.Pop.PlayerDetails 1", 340, 1.0f),
      LpText("frontend_lobby_countdown", "", "Frontend.Lobby.PopulateCountdownTime 0", 440, 1.0f),
  };
  // The adversarial root is the game browser: with both roots loaded the
  // main menu links them back to itself. Its rows list the games found,
  // REFRESH searches again and JOIN joins the selected one; back leaves the
  // multiplayer menus for the main menu.
  MenuPageSpec adversarial;
  adversarial.name = "frontend_adversarial_root";
  adversarial.id = 0x81D2B677u;
  adversarial.initCommand = "Frontend.Browse.Init";
  adversarial.updateCommand = "Frontend.Browse.Update";
  adversarial.deinitCommand = "Frontend.Browse.DeInit";
  adversarial.backCommand = "Frontend.Browse.Back";
  MenuWidgetSpec refresh = LpButton("frontend_browse_refresh", 500, "Frontend.Browse.Refresh");
  MenuWidgetSpec join = LpButton("frontend_browse_join", 580, "Frontend.Browse.JoinLobby");
  refresh.links[3] = NameHash_Compute("frontend_browse_join");
  join.links[2] = NameHash_Compute("frontend_browse_refresh");
  adversarial.widgets = {refresh, join};
  adversarial.defaultFocus = {NameHash_Compute("frontend_browse_refresh")};
  adversarial.drawn = {
      LpText("frontend_adversarial_title", "ADVERSARIAL", "", 120, 1.5f),
      LpText("frontend_browse_row0", "", "Frontend.Browse.Pop.Desc 0", 220, 1.0f),
      LpText("frontend_browse_row1", "", "Frontend.Browse.Pop.Desc 1", 280, 1.0f),
      LpText("frontend_browse_none", "NO GAMES", "", 360, 1.0f),
      LpText("frontend_browse_refresh_text", "REFRESH", "", 500, 1.5f),
      LpText("frontend_browse_join_text", "JOIN", "", 580, 1.5f),
  };
  // "NO GAMES" only while the finished search found none.
  adversarial.drawn[3].element.visibilityScript = "Frontend.Browse.NoResults";
  // The co-op session page: the lobby this machine is in, its members and
  // the countdown. LEAVE, pressed by the back input too, asks whether to
  // leave the lobby; the page stays until the lobby is left.
  MenuPageSpec session = lobby;
  session.name = "frontend_coop_session";
  session.id = 0xE214AF19u;
  session.backCommand.clear();
  session.pageFlags = 0x105;  // the back input presses LEAVE; going back closes it
  MenuWidgetSpec leave = LpButton("frontend_session_leave", 560, "Frontend.Lobby.OnBackKeypress");
  leave.buttonFlags = 0x8;
  session.widgets = {leave};
  session.defaultFocus = {NameHash_Compute("frontend_session_leave")};
  session.drawn.push_back(LpText("frontend_session_leave_text", "LEAVE", "", 560, 1.5f));
  session.drawn[0] = LpText("frontend_session_title", "CO-OP LOBBY", "", 100, 1.5f);
  for (size_t i = 1; i < session.drawn.size(); ++i)
    session.drawn[i].element.name = "frontend_session_" + session.drawn[i].element.name.substr(15);
  return {root, lobby, adversarial, session, AdversarialSessionPage(session)};
}

std::vector<TextWriterEntry> SampleLobbyPages_MenuTextEntries() {
  return {
      {0xE22F8EDEu, u"Searching for games"},
      {0x06DD563Eu, u"Found %d game"},
      {0x81FA5C17u, u"Found %d games"},
      {0x63D5D36Au, u"Joining the game (attempt %d)"},
      {0x22B84F43u, u"Joining a game (attempt %d of %d)"},
      {0x5686D48Fu, u"Creating a game"},
      {0xDDEFC933u, u"Waiting for players"},
      // The lobby's player count: the members, the most the game takes.
      {0xE3B0F8F5u, u"Players %d of %d"},
      // The names of a team game's two teams.
      {0x90A9FFDDu, u"Allies"},
      {0x0D81A6D2u, u"Axis"},
  };
}
