// Readiness, the host's start countdown, roles and teams.
#include <cmath>
#include <cstring>

#include "animation/services/net_service.h"
#include "app/console.h"
#include "app/console_registry.h"
#include "frontend/controller/front_end_world.h"
#include "frontend/controller/frontend_menu_pages.h"
#include "frontend/lobby/lobby_commands.h"
#include "frontend/lobby/lobby_menus.h"
#include "frontend/menus/single_player_pages.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/levels/level_desc.h"
#include "game/flow/levels/level_lists.h"
#include "game/multiplayer/base/server_settings.h"

namespace {

// Every helper and command below asks for the service anew, so no pointer to it is kept between
// calls.
NetService* LrNet() { return NetService_Get(); }
LobbySystemRecord* LrSys() { return NetService_Get()->LobbySystem_Record(); }
bool LrAdversarialMenus() { return !GameType_IsSinglePlayer() && GameType_IsFrontEndAdversarial(); }

// Type 14 in the server settings is not used as it stands: GameType_Current supplies the type
// instead, and the player minimums and the team test work on that result.
int32_t LrGameType() {
  const int32_t type = ServerSettings_Active()->GameType;
  return type == 14 ? int32_t(GameType_Current()) : type;
}

// The lobby read once per call (the view is large: one on the heap).
struct LrLobby {
  // Owned by this object and freed in its destructor, which is why copying is deleted: two copies
  // would free the same view twice. Each LrLobby is a fresh read, so a function that calls another
  // helper may see a newer lobby there.
  LobbyView* view = new LobbyView;
  bool present = false;
  LrLobby() { present = LobbyList_Read(view); }
  ~LrLobby() { delete view; }
  LrLobby(const LrLobby&) = delete;
  LrLobby& operator=(const LrLobby&) = delete;
};

// The local player's readiness comes from the lobby record, not from the member entry; the entry's
// ready value counts for the other members.
bool LrMemberReady(const LobbyMemberView& m) {
  return (m.flags & kLobbyMemberLocal) ? LrSys()->localReady : m.ready != 0;
}

// Every member ready: true without a lobby, false for one without members.
bool LrAllReady(const LrLobby& l) {
  if (!l.present) return true;
  if (l.view->memberCount == 0) return false;
  for (uint32_t i = 0; i < l.view->memberCount; ++i)
    if (!LrMemberReady(l.view->members[i])) return false;
  return true;
}

const LevelDesc* LrLevel() { return LevelDescList_FindByLevelId(ServerSettings_Active()->LevelId); }

// The start time is a point on the LobbyMenus_Now clock, and 0 is reserved for "no countdown".
bool LrCountdownSet() { return LobbyMenus_State().matchStartTime != 0.0f; }
// When sameRound is set, a running countdown counts as launching only for a local player who is
// ready; otherwise the countdown alone is enough.
bool LrLaunching() { return LrCountdownSet() && (!LrSys()->sameRound || LrSys()->localReady); }

// Requests a team under the rules of the team commands.
void LrRequestTeam(const LrLobby& l, uint32_t team) {
  if (team >= kLobbyViewTeams) return;
  const uint32_t perTeam = LobbyList_TeamsShown(*l.view) ? LobbyList_RowsPerTeam(*l.view) : l.view->maxPlayers;
  if (l.view->teams[team].count >= perTeam || LrNet()->LobbyState() != 2 || team == LrSys()->requestedTeam) return;
  LrSys()->requestedTeam = uint8_t(team);
  uint8_t data[28];
  LobbyLocalData_Read(data);
  LrNet()->LobbyStoreStateBlock(data);
}

// ---- commands
bool CmdIsReady(bool help) {
  if (!help) LobbyPrint_Flag(LobbyMenus_IsLocalPlayerReady());
  return true;
}
bool CmdCanStart(bool help) {
  if (!help) LobbyPrint_Flag(LobbyMenus_CanStartGame());
  return true;
}
// Sets the flag and nothing more; the next LobbyMenus_UpdateCountdown on the host acts on it, or
// clears it if the game cannot start.
bool CmdForceStart(bool help) {
  if (!help) LobbyMenus_State().forcedStart = 1;
  return true;
}
bool CmdHasForced(bool help) {
  if (!help) LobbyPrint_Flag(LobbyMenus_State().forcedStart != 0);
  return true;
}
bool CmdCanUnready(bool help) {
  if (help) return true;
  const float d = LobbyMenus_State().matchStartTime;
  // The last five seconds lock readiness. With a start time of 100, a clock of 94 leaves 6 seconds
  // and prints true, while 96 leaves 4 and prints false unless the player joined by address.
  LobbyPrint_Flag(d == 0.0f || d - LobbyMenus_Now() > 5.0f || LrSys()->joinedByAddress);
  return true;
}
bool CmdCanInvite(bool help) {
  if (help) return true;
  // In single player and adversarial games anyone may invite; in other modes only the host may.
  bool allowed = GameType_IsSinglePlayer() || GameType_IsAdversarial() ? true : LrNet()->Lobby_IsHost();
  LrLobby l;
  // Extra slots count as taken: 3 members and 1 extra slot fill a game with MaxPlayers 4.
  if (l.present && l.view->memberCount + LrNet()->Lobby_CountExtraSlots() >= uint32_t(ServerSettings_Active()->MaxPlayers))
    allowed = false;
  LobbyPrint_Flag(allowed && !LrSys()->joinedByAddress);
  return true;
}
bool CmdIsLaunching(bool help) {
  if (!help) LobbyPrint_Flag(LrLaunching());
  return true;
}
bool CmdCountdownTime(uint32_t value, bool noArgument, bool help) {
  if (help || noArgument) return true;
  // The list has the single entry 0, so any other value is refused.
  if (value != 0) return false;
  int32_t seconds = 0;
  if (LrLaunching()) {
    const float left = LobbyMenus_State().matchStartTime - LobbyMenus_Now();
    // Rounded up so that a part of a second still shows: 4.2 seconds left prints 05, and a start
    // time already passed prints 00.
    seconds = left > 0.0f ? int32_t(std::ceil(left)) : 0;
  }
  Console_Printf(u"%02d", seconds);
  return true;
}
bool CmdToggleSlot(bool help) {
  if (help) {
    Console_PrintfNarrow("Toggle player slot");
    return true;
  }
  // A ready player's slot is fixed; the player has to unready first.
  if (LobbyMenus_IsLocalPlayerReady()) return false;
  uint8_t data[28];
  LobbyLocalData_Read(data);
  // Flips between 0 and 1: 0 becomes -1, whose lowest bit is 1, and 1 becomes 0. The mask drops
  // the higher bits.
  data[0] = uint8_t((data[0] - 1) & 1);
  LobbyLocalData_Write(data);
  return true;
}
bool CmdCanSelectRole(bool help) {
  if (help) {
    Console_PrintfNarrow("Return if player can select role.");
    return true;
  }
  LobbyPrint_Flag(LobbyMenus_IsRoleLevel());
  return true;
}
bool CmdInvalidRole(bool help) {
  if (help) {
    Console_PrintfNarrow("Return if both players have selected the same role, which is invalid");
    return true;
  }
  LobbyPrint_Flag(!LobbyMenus_AreRolesValid());
  return true;
}
bool CmdJoinTeam(uint32_t row, bool noArgument, bool help) {
  if (help || noArgument) return true;
  LrLobby l;
  if (!l.present) return false;
  uint32_t team = 0, position = 0;
  bool header = false;
  // Only the team matters here; the header flag and the position are decoded but do not affect the
  // request. The command returns true even if LrRequestTeam drops the request.
  if (!LobbyList_DecodeRow(*l.view, row, &team, &header, &position)) return false;
  LrRequestTeam(l, team);
  return true;
}
bool CmdChangeTeam(bool help) {
  if (help) return true;
  LrLobby l;
  uint32_t index = 0;
  const LobbyMemberView* local = l.present ? LobbyList_LocalMember(*l.view, &index) : nullptr;
  if (!l.present || l.view->teamCount < 2 || !local) return false;
  // The step starts from the member's present team and wraps round: with 2 teams, team 1 leads to
  // 2 % 2 = 0. If the next team is full, the request is dropped and no further team is tried.
  LrRequestTeam(l, (uint32_t(local->team) + 1) % l.view->teamCount);
  return true;
}
bool CmdCanChangeTeam(bool help) {
  if (help) return true;
  LrLobby l;
  bool can = false;
  // Needs two teams, a free place in the lobby and no member still finishing a game.
  if (l.present && !LobbyMenus_IsAnyPlayerFinishing() && l.view->teamCount >= 2)
    can = l.view->memberCount < l.view->maxPlayers;
  LobbyPrint_Flag(can);
  return true;
}
bool CmdIsFinishing(bool help) {
  LobbyPrint_Flag(!help && LobbyMenus_IsAnyPlayerFinishing());
  return true;
}

void LrOffer(const char16_t* name, ConsoleNoArgFn fn) {
  LobbyCommand_Offer(ConsoleCommand_InitNoArg(new ConsoleCommand, name, fn));
}
void LrOfferU(const char16_t* name, ConsoleUIntArgFn fn) {
  LobbyCommand_Offer(ConsoleCommand_InitUIntArg(new ConsoleCommand, name, fn));
}

}  // namespace

int32_t LobbyMenus_MinimumPlayers(int32_t gameType) {
  return (gameType >= 0 && gameType <= 3) || gameType == 8 || gameType == 13 ? 2 : 1;
}

bool LobbyMenus_IsLocalPlayerReady() {
  LrLobby l;
  uint32_t index = 0;
  // A set localReady flag does not count unless the lobby exists and lists the local player.
  return l.present && LobbyList_LocalMember(*l.view, &index) && LrSys()->localReady;
}

bool LobbyMenus_IsRoleLevel() {
  const LevelDesc* level = LrLevel();
  return level && LevelDesc_GetGameMode(level) == 3;
}

bool LobbyMenus_AreRolesValid() {
  LrLobby l;
  if (!l.present || !LobbyMenus_IsRoleLevel() || l.view->memberCount == 0) return true;
  // Compares each member's role with that of the member before, which for two players is the whole
  // check. A missing or empty lobby, or a level without roles, counts as valid.
  for (uint32_t i = 1; i < l.view->memberCount; ++i)
    if (l.view->members[i].gameData[0] == l.view->members[i - 1].gameData[0]) return false;
  return true;
}

bool LobbyMenus_IsMostlyReady() {
  LrLobby l;
  if (!l.present) return false;
  const uint32_t count = l.view->memberCount;
  if (count == 0 || int32_t(count) < LobbyMenus_MinimumPlayers(LrGameType())) return false;
  uint32_t ready = 0;
  for (uint32_t i = 0; i < count; ++i) ready += LrMemberReady(l.view->members[i]) ? 1 : 0;
  // Strictly more than 0.7: 3 of 4 (0.75) passes, 2 of 3 (about 0.67) does not. The check above
  // has already ruled out a division by zero.
  return float(ready) / float(count) > 0.7f;
}

bool LobbyMenus_IsAnyPlayerFinishing() {
  LrLobby l;
  if (!l.present) return false;
  for (uint32_t i = 0; i < l.view->memberCount; ++i)
    if (l.view->members[i].gameData[27] == 1) return true;
  return false;
}

uint32_t Campaign_GetUnlockedLevelCount() {
  const int32_t reached = Campaign_FurthestPosition();
  return reached < 1 ? 1u : uint32_t(reached);
}

uint32_t LobbyMenus_GetLobbyLevelCount() {
  LrLobby l;
  if (!LrNet()->LobbyActive() || !l.present || l.view->memberCount == 0) return 1;
  uint32_t best = 1;
  // The highest value among the members wins, so one member who is further on raises the count for
  // the whole lobby; it never falls below 1.
  for (uint32_t i = 0; i < l.view->memberCount; ++i)
    if (l.view->members[i].gameData[2] > best) best = l.view->members[i].gameData[2];
  return best;
}

bool LobbyMenus_CanStartGame() {
  if (GameType_IsSinglePlayer()) return false;
  const bool adversarial = LrAdversarialMenus();
  if (LevelList_Count(adversarial ? 7 : 3) == 0) return false;
  LrLobby l;
  if (!l.present) return false;
  const int32_t type = LrGameType();
  // The range test comes first because a negative type would turn into a huge number in the
  // unsigned cast.
  const bool teamType = type >= 0 && type <= 14 && GameType_IsTeamGame(uint32_t(type));
  // A single member can pass this test in an adversarial game without teams, but
  // LobbyMenus_MinimumPlayers below still asks for two in types 0 to 3, 8 and 13.
  const uint32_t required = adversarial && !teamType ? 1 : 2;
  if (l.view->memberCount < required) return false;
  if (LrNet()->Lobby_IsHost() && !LrNet()->Lobby_CanStartGame()) return false;
  if (int32_t(l.view->memberCount) < LobbyMenus_MinimumPlayers(type)) return false;
  return LobbyMenus_AreRolesValid();
}

// Runs the countdown on the host alone. Each call either cancels it or brings the start time
// nearer to a limit of 90, 30 or 5 seconds, then starts the game once that time is reached.
void LobbyMenus_UpdateCountdown() {
  NetService* net = LrNet();
  if (!net->Lobby_IsHost()) return;
  LobbyMenuState& s = LobbyMenus_State();
  FrontendMenuPages* w = FrontendMenuPages_Get();
  const float now = LobbyMenus_Now();
  const float before = s.matchStartTime;
  // Any of these stops cancels the countdown, a forced start and the wait for a ready majority
  // together, so all of them begin afresh once the obstacle is gone.
  if (!LobbyMenus_CanStartGame() || w->GUIMenu_IsPageOpen(kLobbySettingsPages[0]) ||
      w->GUIMenu_IsPageOpen(kLobbySettingsPages[1]) || LobbyMenus_IsAnyPlayerFinishing()) {
    s.matchStartTime = 0.0f;
    s.forcedStart = 0;
    s.readyMajorityTime = 0.0f;
    s.gameDataDirty = 1;
    return;
  }
  // A reference, so each write to d changes the shared state at once; this is why the old value
  // was copied to before for the comparison at the end.
  float& d = s.matchStartTime;
  LrLobby l;
  // Sets a missing countdown or shortens a longer one to 90 seconds, never extends it. The
  // branches below may still clear it.
  if (LrSys()->automatch && l.present && l.view->memberCount >= 2 && (d == 0.0f || d - now > 90.0f)) d = now + 90.0f;
  if (LrAllReady(l) || s.forcedStart) {
    // With 20 seconds left this cuts the wait to 5; with 3 seconds left the start time stays, so
    // repeated calls do not push it back.
    if (d == 0.0f || d - now > 5.0f) d = now + 5.0f;
    s.joinGraceTime = 0.0f;
  } else if (!LrAdversarialMenus()) {
    d = 0.0f;
    s.forcedStart = 0;
    s.gameDataDirty = 1;
    return;
  } else if (!LobbyMenus_IsMostlyReady()) {
    s.readyMajorityTime = 0.0f;
    d = 0.0f;
    s.forcedStart = 0;
    s.gameDataDirty = 1;
    return;
  } else {
    // The majority has to last 5 seconds and the join grace time has to pass. A majority first
    // seen at 100 arms 105, and the first call after that sets a start about 30 seconds ahead.
    if (s.readyMajorityTime == 0.0f) s.readyMajorityTime = now + 5.0f;
    if (now > s.readyMajorityTime && now > s.joinGraceTime) {
      if (d == 0.0f || d - now > 30.0f) d = now + 30.0f;
      s.readyMajorityTime = 0.0f;
      s.joinGraceTime = 0.0f;
    }
  }
  const int32_t state = net->LobbyState();
  // The start time is not cleared here, so the states 8 and 11 to 15 are what keep a later update
  // from asking for the start again.
  if (d != 0.0f && d - now <= 0.0f && state != 8 && !(state >= 11 && state <= 15)) net->Lobby_StartGame();
  if (d != before) s.gameDataDirty = 1;
}

void LobbyReadiness_Register() {
  LrOffer(u"Frontend.Lobby.IsReady", &CmdIsReady);
  LrOffer(u"Frontend.Lobby.CanStartGame", &CmdCanStart);
  LrOffer(u"Frontend.Lobby.ForceStartGame", &CmdForceStart);
  LrOffer(u"Frontend.Lobby.HasForcedStartGame", &CmdHasForced);
  LrOffer(u"Frontend.Lobby.CanPlayersUnready", &CmdCanUnready);
  LrOffer(u"Frontend.Lobby.CanInviteFriends", &CmdCanInvite);
  LrOffer(u"Frontend.Lobby.IsMatchLaunching", &CmdIsLaunching);
  // This command and JoinTeam take a number, so they are registered through the unsigned-argument
  // form.
  LrOfferU(u"Frontend.Lobby.PopulateCountdownTime", &CmdCountdownTime);
  LrOffer(u"Frontend.Lobby.ToggleLocalPlayerSlot", &CmdToggleSlot);
  LrOffer(u"Frontend.Lobby.CanSelectRole", &CmdCanSelectRole);
  LrOffer(u"Frontend.Lobby.InvalidRoleSelection", &CmdInvalidRole);
  LrOfferU(u"Frontend.Lobby.JoinTeam", &CmdJoinTeam);
  LrOffer(u"Frontend.Lobby.ChangeTeam", &CmdChangeTeam);
  LrOffer(u"Frontend.Lobby.CanChangeTeam", &CmdCanChangeTeam);
  LrOffer(u"Frontend.Lobby.IsFinishingGame", &CmdIsFinishing);
}
