/*
 * Keeps the player list of each of two teams and places markers over team-mates' heads. A roster
 * holds three arrays: Ranks orders player ids for the markers, Live follows the running match, and
 * Display is a copy taken by TeamRoster_Snapshot. Readers get Live while MatchActive is set and
 * Display otherwise, so the same call can switch lists between frames. Adding and removing players
 * edits Ranks and Live and sets Changed; TeamRoster_Update then re-ranks, pulls fresh statistics
 * from the lobby and, in team games, moves the markers. Ranks and Live are sorted by different
 * rules, so an index into one does not name the same player in the other.
 */
#include "game/multiplayer/rules/team_roster.h"

#include <cmath>
#include <cstdlib>
#include <new>

#include "animation/services/net_service.h"
#include "foundation/math/screen_vector.h"
#include "foundation/math/vec.h"
#include "foundation/text/name_hash.h"
#include "foundation/text/text_format.h"
#include "game/cameras/view/camera.h"
#include "game/characters/character/character.h"
#include "game/entities/base/game_entity_damage.h"
#include "game/entities/players/player_info.h"
#include "game/entities/players/player_record.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/player_queries.h"
#include "game/flow/services/gui_service.h"
#include "game/multiplayer/console/team_commands.h"
#include "game/multiplayer/rules/mp_rules.h"
#include "gui/elements/menu_element.h"
#include "gui/manager/gui_menu.h"

namespace {

// Indexed by team number, 0 or 1. A null slot means that team has no roster, which the functions
// taking a team number check for.
TeamRoster* g_rosters[2] = {nullptr, nullptr};
const MarkerView* g_markerView = nullptr;

// Empties a row but keeps its name buffer for reuse. Negative figures make the row sort behind
// players with a score of zero or more.
void ResetEntry(TeamRosterEntry* e, int32_t score, int32_t kills, int32_t rest, float shot) {
  e->PlayerId = kMpPlayerNone;
  if (e->Name) e->Name[0] = 0;
  e->Score = score;
  e->Kills = kills;
  e->Deaths = e->TagsCollected = e->TagsLost = rest;
  e->LongestShot = shot;
}

void EnsureName(TeamRosterEntry* e) {
  if (!e->Name) e->Name = new (std::nothrow) char16_t[kTeamRosterNameLength]();
}

// Each row owns its name buffer, so the plain assignment must not leave two rows sharing one, or
// TeamRoster_Destroy would free it twice. The target's own pointer is put back and the text copied
// into it.
void CopyEntry(TeamRosterEntry* to, const TeamRosterEntry& from) {
  char16_t* name = to->Name;
  *to = from;
  to->Name = name;
  TeamRosterEntry_SetName(to, from.Name ? from.Name : u"");
}

int CompareEntries(const void* a, const void* b) {
  return TeamRosterEntry_Compare(*static_cast<const TeamRosterEntry*>(a), *static_cast<const TeamRosterEntry*>(b));
}
int CompareRanks(const void* a, const void* b) {
  return RankEntry_Compare(*static_cast<const RankEntry*>(a), *static_cast<const RankEntry*>(b));
}

void SortEntries(TeamRosterEntry* list, uint32_t n) {
  if (list && n > 1) std::qsort(list, n, sizeof(TeamRosterEntry), &CompareEntries);
}

// Decides which list the readers see: true for Live, false for Display.
bool ShownActive() { return MpRules_State().MatchActive; }
bool RosterScoredType() { return GameType_Current() >= 4 && GameType_Current() <= 13; }

// ---- the game's own view for the markers
bool GameHeadPoint(uint32_t playerId, float out[3]) {
  PlayerInfo* info = PlayerInfo_FindById(playerId);
  if (!info) return false;
  Character* c = info->playerId == kMpPlayerNone ? nullptr : CharacterRegistry_Find(info->playerId);
  // The dead get no marker: a false return makes TeamRoster_UpdateMarkers skip the player.
  if (!c || c->GetHealth() <= 0.0f) return false;
  DamageVictim* v = c->GetDamageVictim();
  if (!v) return false;
  // Without a head bone in reach here, the body's reference point stands
  // in for it, lowered as the bone would be.
  const Vec3 p = v->Position();
  out[0] = p.x;
  out[1] = p.y - 0.15f;
  out[2] = p.z;
  return true;
}
bool GameSphereInView(const float c[3], float radius) { return Camera_SphereInFrustum(Vec3{c[0], c[1], c[2]}, radius); }
bool GameProject(const float point[3], float* x, float* y) {
  Vec3 p{point[0], point[1], point[2]};
  if (!Camera_ProjectToScreen(&p, true)) return false;
  *x = p.x;
  *y = p.y;
  return true;
}
int32_t GameScreenWidth() {
  int32_t w = 0, h = 0;
  ScreenServices_Get().ViewportSize(&w, &h);
  return w;
}
uint32_t GameLocalTeam() {
  PlayerInfo* info = PlayerInfo_FindById(Game_GetLocalPlayerId());
  return info && info->record && info->record->team <= 3 ? info->record->team : kMpTeamNone;
}
// Shifts the widget left by half its width and up by its full height, so that it sits above the
// point. With bounds 40 wide and 20 high, the point (300, 200) gives MoveTo(280, 180).
bool GamePlaceWidget(uint32_t teamNumber, uint32_t rankNumber, float x, float y) {
  MenuElement* widget = GUIMenu_FindWidgetById(TeamRoster_MarkerWidgetId(teamNumber, rankNumber));
  if (!widget) return false;
  const float* b = widget->bounds;
  widget->MoveTo(x - std::fabs(b[2] - b[0]) * 0.5f, y - std::fabs(b[3] - b[1]));
  return true;
}
const MarkerView kGameView = {&GameHeadPoint,   &GameSphereInView, &GameProject,
                              &GameScreenWidth, &GameLocalTeam,    &GamePlaceWidget};

}  // namespace

// Negative means a comes first. More score wins, then more kills, then fewer deaths, then the
// longer shot, and last the higher id. With score and kills equal, 2 deaths are listed ahead of 4.
int TeamRosterEntry_Compare(const TeamRosterEntry& a, const TeamRosterEntry& b) {
  if (a.Score != b.Score) return a.Score > b.Score ? -1 : 1;
  if (a.Kills != b.Kills) return a.Kills > b.Kills ? -1 : 1;
  if (a.Deaths != b.Deaths) return a.Deaths < b.Deaths ? -1 : 1;
  // A NaN compares false with everything, which would give qsort an inconsistent order; rows with
  // one are put after rows without, and two NaNs fall through to the id.
  const bool nanA = std::isnan(a.LongestShot), nanB = std::isnan(b.LongestShot);
  if (nanA != nanB) return nanA ? 1 : -1;
  if (!nanA && a.LongestShot != b.LongestShot) return a.LongestShot > b.LongestShot ? -1 : 1;
  if (a.PlayerId != b.PlayerId) return int32_t(a.PlayerId) > int32_t(b.PlayerId) ? -1 : 1;
  return 0;
}

int RankEntry_Compare(const RankEntry& a, const RankEntry& b) {
  if (a.RankScore != b.RankScore) return a.RankScore > b.RankScore ? -1 : 1;
  // The id settles equal scores, so the order, and with it each player's marker widget, stays the
  // same from one sort to the next.
  if (a.PlayerId != b.PlayerId) return a.PlayerId > b.PlayerId ? -1 : 1;
  return 0;
}

// Allocates the buffer on first use and cuts long names to kTeamRosterNameLength - 1 characters,
// leaving room for the terminator. A null name is stored as empty text; if the allocation fails,
// the row stays without a name.
void TeamRosterEntry_SetName(TeamRosterEntry* e, const char16_t* name) {
  EnsureName(e);
  if (!e->Name) return;
  uint32_t i = 0;
  for (; name && name[i] && i + 1 < kTeamRosterNameLength; ++i) e->Name[i] = name[i];
  e->Name[i] = 0;
}

// Returns a roster that the caller owns and that is not yet in the team slots; TeamRoster_Get
// hands out the slot by reference to store it. Any of the arrays can be null after a failed
// allocation, hence the array checks in the other functions.
TeamRoster* TeamRoster_Create(uint32_t team, uint32_t capacity) {
  TeamRoster* r = new (std::nothrow) TeamRoster;
  if (!r) return nullptr;
  r->Team = team;
  r->Capacity = capacity;
  r->Ranks = new (std::nothrow) RankEntry[capacity];
  r->Live = new (std::nothrow) TeamRosterEntry[capacity];
  r->Display = new (std::nothrow) TeamRosterEntry[capacity];
  r->Colour = team == 0 ? 0xFF0000FFu : team == 1 ? 0xFFFF0000u : 0xFFFFFFFFu;
  if (team == 0) TeamCommands_RegisterTeam1();
  if (team == 1) TeamCommands_RegisterTeam2();
  return r;
}

void TeamRoster_Destroy(TeamRoster* r) {
  if (!r) return;
  if (r->Team == 0) TeamCommands_UnregisterTeam1();
  if (r->Team == 1) TeamCommands_UnregisterTeam2();
  // Goes through the full capacity, not the counts, because emptied rows keep their name buffers.
  for (uint32_t i = 0; i < r->Capacity; ++i) {
    if (r->Live) delete[] r->Live[i].Name;
    if (r->Display) delete[] r->Display[i].Name;
  }
  delete[] r->Ranks;
  delete[] r->Live;
  delete[] r->Display;
  delete r;
}

// Team numbers above 1 fall back to slot 0.
TeamRoster*& TeamRoster_Get(uint32_t team) { return g_rosters[team > 1 ? 0 : team]; }

uint32_t TeamRoster_GetCount(const TeamRoster* r) { return !r ? 0 : ShownActive() ? r->LiveCount : r->DisplayCount; }
const TeamRosterEntry* TeamRoster_Shown(const TeamRoster* r) {
  return !r ? nullptr : ShownActive() ? r->Live : r->Display;
}

void TeamRoster_AddPlayer(TeamRoster* r, uint32_t playerId) {
  if (!r || !r->Ranks || !r->Live || r->LiveCount >= r->Capacity) return;
  // A player is listed once, however often its team is told.
  for (uint32_t k = 0; k < r->LiveCount; ++k)
    if (r->Ranks[k].PlayerId == playerId) return;
  // The new player takes the same index in both arrays only at this moment; later sorts move them
  // apart.
  const uint32_t i = r->LiveCount++;
  r->Ranks[i].PlayerId = playerId;
  r->Ranks[i].MarkerVisible = r->Ranks[i].LookedAt = 0;
  TeamRosterEntry& e = r->Live[i];
  e.PlayerId = playerId;
  TeamRosterEntry_SetName(&e, u"");
  e.TagsLost = 0;
  e.LongestShot = 0.0f;
  r->Changed = 1;
}

void TeamRoster_RemovePlayer(TeamRoster* r, uint32_t playerId) {
  if (r && r->LiveCount && r->Ranks && r->Live) {
    for (uint32_t i = 0; i < r->Capacity; ++i)
      if (r->Live[i].PlayerId == playerId) ResetEntry(&r->Live[i], -1, -1, -1, -1.0f);
    SortEntries(r->Live, TeamRoster_GetCount(r));
    // Closes the gap by shifting ids only: removing 7 from 5, 7, 9 leaves 5, 9. Scores and marker
    // flags stay at their index until the next TeamRoster_Update, which re-ranks because Changed
    // is set.
    for (uint32_t i = 0; i < r->LiveCount; ++i) {
      if (r->Ranks[i].PlayerId != playerId) continue;
      for (uint32_t k = i; k + 1 < r->LiveCount; ++k) r->Ranks[k].PlayerId = r->Ranks[k + 1].PlayerId;
      --r->LiveCount;
      r->Changed = 1;
      break;
    }
  }
  // Runs even when the roster is null or empty, so an open card page for the leaving player is
  // closed in any case.
  MpRulesState& s = MpRules_State();
  if (playerId == s.CardPlayerId) {
    s.CardPlayerId = kMpPlayerNone;
    GuiService_Get()->GUIMenu_ClosePage(kPlayerCardPage, true);
  }
}

void TeamRoster_RemovePlayerFromTeam(uint32_t team, uint32_t playerId) {
  if (team > 1 || !g_rosters[team]) return;
  // In these end and lobby error states the roster is left as it is, so players who drop out stay
  // listed.
  const uint32_t reason = MpRules_State().EndReason;
  if (reason == 4 || reason == 8 || NetService_Get()->LobbyError() == 2) return;
  TeamRoster_RemovePlayer(g_rosters[team], playerId);
}

// The index is a place in the shown list, not in Ranks.
uint32_t TeamRoster_GetPlayerAt(const TeamRoster* r, uint32_t index) {
  if (!r || !r->Ranks || index >= TeamRoster_GetCount(r)) return kMpPlayerNone;
  const TeamRosterEntry* shown = TeamRoster_Shown(r);
  return shown ? shown[index].PlayerId : kMpPlayerNone;
}

uint32_t TeamRoster_GetTeamPoints(uint32_t team) { return team > 1 || !g_rosters[team] ? 0 : g_rosters[team]->Points; }
uint32_t TeamRoster_GetTeamSize(uint32_t team) {
  return team > 1 || !g_rosters[team] ? 0 : TeamRoster_GetCount(g_rosters[team]);
}

int32_t TeamRoster_SumOtherKills(const TeamRoster* r) {
  if (!r || !r->Live) return 0;
  const uint32_t local = Game_GetLocalPlayerId();
  int32_t sum = 0;
  for (uint32_t i = 0; i < r->Capacity; ++i) {
    const TeamRosterEntry& e = r->Live[i];
    // Also skips emptied rows, whose kills are -1; rows with 3, -1 and 4 add up to 7.
    if (e.Kills <= 0) continue;
    if (local != kMpPlayerNone && e.PlayerId == local) continue;
    sum += e.Kills;
  }
  return sum;
}

void TeamRoster_RankByScore(TeamRoster* r) {
  if (!r || !r->Ranks) return;
  const uint32_t n = TeamRoster_GetCount(r) < r->Capacity ? TeamRoster_GetCount(r) : r->Capacity;
  for (uint32_t i = 0; i < n; ++i) {
    MpPlayerStats st;
    // Outside game types 4 to 13, or without statistics, everyone ranks with 0 and the id alone
    // sets the order.
    r->Ranks[i].RankScore = RosterScoredType() && MpLobby_Stats(r->Ranks[i].PlayerId, &st) ? st.Score : 0;
  }
  if (n > 1) std::qsort(r->Ranks, n, sizeof(RankEntry), &CompareRanks);
}

void TeamRoster_RefreshEntries(TeamRoster* r) {
  if (!r || !r->Live || !MpLobby_Exists()) return;
  for (uint32_t i = 0; i < r->Capacity; ++i) {
    TeamRosterEntry& e = r->Live[i];
    if (e.PlayerId == kMpPlayerNone) continue;
    MpPlayerStats st;
    if (!MpLobby_Stats(e.PlayerId, &st)) {
      // A score of -999 sorts this row even behind those emptied by TeamRoster_RemovePlayer, which
      // have -1.
      ResetEntry(&e, -999, -1, -999, -1.0f);
      continue;
    }
    char16_t name[kTeamRosterNameLength] = {};
    NetService_Get()->LobbyPlayer_Name(e.PlayerId, name, kTeamRosterNameLength);
    TeamRosterEntry_SetName(&e, name);
    e.Score = int32_t(st.Score);
    e.Kills = int32_t(st.Kills);
    e.Deaths = int32_t(st.Deaths);
    e.TagsCollected = int32_t(st.TagsCollected);
    e.TagsLost = int32_t(st.TagsLost);
    // The lobby carries the distance as whole tenths: 1234 becomes 123.4.
    e.LongestShot = float(st.LongestShotTenths) * 0.1f;
  }
  SortEntries(r->Live, TeamRoster_GetCount(r) < r->Capacity ? TeamRoster_GetCount(r) : r->Capacity);
}

// Only the pointer is kept, so the view must outlive its use here. Null brings back kGameView.
void TeamRoster_SetMarkerView(const MarkerView* view) { g_markerView = view; }

// Both numbers count from 1: team 1, rank 2 hashes "IDMarkers/IDMarker_Team1_Player2".
uint32_t TeamRoster_MarkerWidgetId(uint32_t teamNumber, uint32_t rankNumber) {
  char name[64];
  String_Format(name, "%s%d%s%d", sizeof name, 1, "IDMarkers/IDMarker_Team", int32_t(teamNumber), "_Player",
                int32_t(rankNumber));
  return NameHash_Compute(name);
}

void TeamRoster_UpdateMarkers(TeamRoster* r) {
  if (!r || !r->Ranks) return;
  const MarkerView& view = g_markerView ? *g_markerView : kGameView;
  const uint32_t local = Game_GetLocalPlayerId();
  for (uint32_t i = 0; i < TeamRoster_GetCount(r) && i < r->Capacity; ++i) {
    RankEntry& rank = r->Ranks[i];
    rank.MarkerVisible = rank.LookedAt = 0;
    // While no match is active the count comes from Display and can exceed LiveCount; ranks beyond
    // the live players are treated as empty.
    const uint32_t id = i < r->LiveCount ? rank.PlayerId : kMpPlayerNone;
    if (id == kMpPlayerNone || id == local || view.localTeam() != r->Team) continue;
    float head[3];
    if (!view.headPoint(id, head)) continue;
    if (!view.sphereInView(head, 0.25f)) continue;
    // Set once the head is in the view frustum, even if the projection or the widget lookup then
    // fails. LookedAt needs all of them to succeed.
    rank.MarkerVisible = 1;
    float x = 0.0f, y = 0.0f;
    if (!view.project(head, &x, &y)) continue;
    if (!view.placeWidget(r->Team + 1, i + 1, x, y)) continue;
    const int32_t w = view.screenWidth();
    const float c = float(w) * 0.5f;
    const int32_t h = int32_t(float(w) * 0.2f);
    // The point counts as looked at within a fifth of the screen width either side of the centre,
    // whatever its height. At 1920 wide, x must lie between 576 and 1344, both excluded.
    if (c - float(h) < x && x < c + float(h)) rank.LookedAt = 1;
  }
}

void TeamRoster_Update(TeamRoster* r) {
  if (!r) return;
  NetService* net = NetService_Get();
  uint32_t first = kMpPlayerNone;
  if (GameType_IsTeamGame(GameType_Current()) && (net->LobbyActive() || MpLobby_IsLanTable()) && MpLobby_MemberAt(0, &first, nullptr)) {
    MpPlayerStats st;
    if (MpLobby_Stats(first, &st)) {
      // The first member's statistics carry the points of both teams, so one lookup serves either
      // roster.
      const uint32_t p = r->Team == 0 ? st.Team0Points : st.Team1Points;
      if (p != r->Points) r->Changed = 1;
      r->Points = p;
    }
  }
  // Ranking comes before the markers because the rank number picks the widget.
  if (r->Changed) {
    TeamRoster_RankByScore(r);
    r->Changed = 0;
  }
  TeamRoster_RefreshEntries(r);
  if (GameType_IsTeamGame(GameType_Current()) && TeamRoster_GetCount(r)) TeamRoster_UpdateMarkers(r);
}

void TeamRoster_Snapshot(TeamRoster* r) {
  if (!r || !r->Live || !r->Display) return;
  // Names are copied too, so later changes to Live do not reach the snapshot.
  for (uint32_t i = 0; i < r->LiveCount; ++i) CopyEntry(&r->Display[i], r->Live[i]);
  r->DisplayCount = r->LiveCount;
  SortEntries(r->Display, r->DisplayCount);
}

void TeamRoster_RemoveDisplayEntry(TeamRoster* r, uint32_t playerId) {
  if (!r || !r->Display || !r->DisplayCount) return;
  const uint32_t last = r->DisplayCount - 1;
  for (uint32_t i = 0; i < r->DisplayCount; ++i) {
    if (r->Display[i].PlayerId != playerId) continue;
    // The last row fills the hole and its old place is emptied, which breaks the order until the
    // sort below.
    if (i != last) CopyEntry(&r->Display[i], r->Display[last]);
    ResetEntry(&r->Display[last], -1, -1, -1, -1.0f);
    --r->DisplayCount;
    SortEntries(r->Display, r->DisplayCount);
    return;
  }
}

void TeamRoster_PurgeDeparted(TeamRoster* r) {
  if (!r || !r->Display || !NetService_Get()->LobbyExists()) return;
  for (uint32_t i = 0; i < r->DisplayCount;) {
    const uint32_t id = r->Display[i].PlayerId;
    // A lobby without members empties the whole list. Each removal lowers DisplayCount, so
    // restarting from 0 still ends.
    if (MpLobby_MemberCount() == 0 || !MpLobby_HasMember(id)) {
      TeamRoster_RemoveDisplayEntry(r, id);
      i = 0;  // the list was re-sorted
      continue;
    }
    ++i;
  }
}
