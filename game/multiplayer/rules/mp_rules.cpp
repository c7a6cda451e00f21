/*
 * Keeps a multiplayer match's rules: who leads, when the match ends, sudden death, flag defence
 * and the players' scores. Scores live in 44-byte member records, held by the lobby or, in a
 * networked match without one, by a table here that the host broadcasts; the MpLobby functions
 * hide which is in use. Scoring calls rewrite those records, MpRules_Update derives rosters,
 * leaders and progress from them, and MpRules_CheckMatchEnd lets the host decide and announce the
 * end. All of it shares one module state. An update has to run its sudden-death step on a tie at
 * the time limit before the end check, or the match ends as a draw.
 */
#include "game/multiplayer/rules/mp_rules.h"
#include "game/flow/game_message_kinds.h"
#include "game/multiplayer/messages/mp_game_messages.h"

#include <cmath>
#include <cstring>

#include "animation/services/net_service.h"
#include "app/console.h"
#include "app/console_registry.h"
#include "entity/scripts/message_scripts.h"
#include "foundation/time/clock.h"
#include "entity/core/entity_set.h"
#include "game/characters/character/character.h"
#include "game/characters/character/character_registry.h"
#include "game/entities/base/game_entity_damage.h"
#include "game/entities/players/player_info.h"
#include "game/entities/players/player_record.h"
#include "game/entities/world/sudden_death.h"
#include "game/flow/game_flow.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/player_queries.h"
#include "game/flow/profile/stats_block.h"
#include "game/flow/services/gui_service.h"
#include "game/flow/services/hud_notices.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_stats.h"
#include "game/multiplayer/base/server_settings.h"
#include "game/multiplayer/messages/flag_placement.h"
#include "game/multiplayer/rules/mp_teams.h"
#include "game/multiplayer/rules/team_roster.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"
#include "network/lobby/lobby_system.h"
#include "network/online/net_link.h"
#include "network/online/online_services.h"

namespace {

// A match without a lobby (a LAN match) keeps its players' records here, the
// same 44 bytes a lobby member carries: the host writes them as a lobby's
// host writes its members' data and sends the whole table to every machine
// whenever it changes (game message 32919); a client shows what it was sent.
constexpr uint32_t kLanScoreMax = 16;
// The three arrays are parallel and hold valid rows below count. A row's index is not stable,
// because a leaving player's row is filled with the last one; look players up by id each time.
struct LanScoreTable {
  uint32_t count = 0;
  uint32_t ids[kLanScoreMax] = {};
  uint8_t teams[kLanScoreMax] = {};
  uint8_t stats[kLanScoreMax][44] = {};
  // Set by any edit on the host and cleared by LanUpdateHost, which sends the table when it is
  // set.
  bool changed = false;
};

// What the trace last printed of each member's kills and score.
struct TracedStanding {
  uint32_t playerId;
  uint32_t kills;
  uint32_t score;
  uint32_t tagsInHand;
  uint32_t tagsCollected;
};

// The rules' module: the match state, the trace's switch and what it last
// printed, the event sink and the LAN game's score table.
struct MpRulesModule {
  MpRulesState rules;
  bool trace = false;
  MpRulesEventSink eventSink = nullptr;
  LanScoreTable lan;
  // Kept outside the table because a client replaces the whole table with each message and would
  // lose the last printed count.
  uint32_t lanTracedCount = 0;
  TracedStanding traced[16] = {};
  uint32_t tracedCount = 0;
};

MpRulesModule g_mp;
// A character's state code while it is down.
constexpr uint32_t kMpPostureDown = 3;
// The achievement of a match in which only the local player killed.
constexpr uint32_t kSoleScorerAchievement = 0x07F8360Eu;

// The scale turns team points into a progress fraction, the codes choose the statistics published
// in words 2 to 4 of the lobby's state block (0 for none), and the minimum is the player count
// below which a match ends.
struct TypeRow {
  uint32_t scale;
  uint32_t codes[3];
  uint32_t minimum;
};
// Indexed through ServerSettings_TypeIndex, which therefore has to yield 0 to 14. The last row has
// a scale of 0, so whoever divides by the scale must test it first.
const TypeRow kTypes[15] = {
    {1000000, {1011, 1012, 1014}, 2}, {1000000, {1004, 1025, 1027}, 2}, {1000000, {1011, 1032, 1007}, 2},
    {1000000, {1011, 1022, 0}, 2},    {200, {0, 0, 0}, 1},              {200, {0, 0, 0}, 1},
    {20000, {0, 0, 0}, 1},            {20000, {0, 0, 0}, 1},            {50, {0, 0, 0}, 2},
    {180, {0, 0, 0}, 1},              {180, {0, 0, 0}, 1},              {5000, {0, 0, 0}, 1},
    {50, {0, 0, 0}, 1},               {100, {0, 0, 0}, 2},              {0, {1011, 1012, 1014}, 2},
};

int32_t Type() { return int32_t(GameType_Current()); }
const ServerSettings& Settings() { return *ServerSettings_Active(); }
bool Adversarial() { return !GameType_IsSinglePlayer() && GameType_IsAdversarial(); }
bool Coop() { return !GameType_IsSinglePlayer() && !GameType_IsAdversarial(); }
bool TeamType() { return GameType_IsTeamGame(uint32_t(Type())); }
// Free-for-all and co-op types read member scores only in types 4..13.
bool ScoredType() { return Type() >= 4 && Type() <= 13; }

void Trace(const char* what, uint32_t value) {
  if (g_mp.trace) Console_PrintfNarrow("Corvane.TraceRules: %s %u", what, value);
}

// Gives kMpTeamNone when the local player has no info or record yet, or holds a team number above
// 3. Values 2 and 3 pass through although rosters exist for teams 0 and 1 alone.
uint32_t LocalTeam() {
  PlayerInfo* info = PlayerInfo_FindById(Game_GetLocalPlayerId());
  if (!info || !info->record) return kMpTeamNone;
  return info->record->team <= 3 ? info->record->team : kMpTeamNone;
}


void FireSuddenDeath(uint16_t key) {
  if (!MpRules_IsHost()) return;
  // An installed sink replaces the level's entity: the event goes to one of them, not to both.
  if (g_mp.eventSink) {
    g_mp.eventSink(key);
    return;
  }
  if (SuddenDeathEntity* e = SuddenDeathEntity_Get()) {
    Trace("sudden-death event", key);
    Entity_FireEventLinks(e, key);
  }
}

// A start time of exactly 0 means that play has not begun, and the match time then stays 0 so that
// no time limit can run out.
float MatchTime() {
  const float start = GameFlow_Vars().gameStartTime;
  return start == 0.0f ? 0.0f : GameClock_Time() - start;
}

uint32_t CountLivePlayers(bool humansOnly) {
  PlayerInfoEntity* list[64];
  const uint32_t n = PlayerInfoEntities_List(list, 64);
  if (!humansOnly) return n;
  uint32_t count = 0;
  for (uint32_t i = 0; i < n; ++i)
    if (!list[i]->bot) ++count;
  return count;
}

Character* CharacterOf(const PlayerInfoEntity* e) {
  return e->playerId == kMpPlayerNone ? nullptr : CharacterRegistry_Find(e->playerId);
}

// A listed player without a character counts as lost, just like one with no health left.
bool AnyCoopPlayerLost() {
  PlayerInfoEntity* list[64];
  const uint32_t n = PlayerInfoEntities_List(list, 64);
  for (uint32_t i = 0; i < n; ++i) {
    Character* c = CharacterOf(list[i]);
    if (!c || c->GetHealth() <= 0.0f) return true;
  }
  return false;
}

// Players without a character are passed over, unlike in AnyCoopPlayerLost. The match-end check
// asks that function first, so by the time this one runs there, the listed players have a
// character with health.
bool AllCoopPlayersDown() {
  PlayerInfoEntity* list[64];
  const uint32_t n = PlayerInfoEntities_List(list, 64);
  for (uint32_t i = 0; i < n; ++i) {
    Character* c = CharacterOf(list[i]);
    if (!c) continue;
    DamageVictim* v = c->GetDamageVictim();
    if (!v || v->PostureType() != kMpPostureDown) return false;
  }
  return true;
}

// Byte 0 is 0 for reasons 3 to 8 and 1 for the others; bytes 8 to 11 hold the reason with the
// lowest byte first. Reason 5 gives 0 in byte 0 and 5, 0, 0, 0 from byte 8; the bytes between stay
// zero.
void MatchEndRecord(uint8_t payload[kMatchEndMessageSize]) {
  std::memset(payload, 0, kMatchEndMessageSize);
  const uint32_t reason = g_mp.rules.EndReason;
  payload[0] = reason >= 3 && reason <= 8 ? 0 : 1;
  payload[8] = uint8_t(reason);
  payload[9] = uint8_t(reason >> 8);
  payload[10] = uint8_t(reason >> 16);
  payload[11] = uint8_t(reason >> 24);
}

// The match-end message: sent once a pool message can be had.
bool SendMatchEnd() {
  uint8_t payload[kMatchEndMessageSize];
  MatchEndRecord(payload);
  NetMessage* m = NetMessage_Alloc(kMatchEndMessageType, kMatchEndMessageSize, 0, payload);
  // False tells MpRules_CheckMatchEnd to keep the end pending and try again on its next call.
  if (!m) return false;
  m->target = 0;
  m->flags |= kNetMessageReliable;
  if (MpGame_HandlerInstalled()) {
    // The host's game-message handler relays it to every machine, once a
    // match: its relay marks the end as sent.
    m->destination = kNetDestServer;
    g_mp.rules.EndMessageSent = false;
  } else {
    // The host's own handling and every machine's system handler take it.
    m->destination = kNetDestServerThenAll;
  }
  NetMessage_Route(m, true, true);
  return true;
}

// Called on each update, so the comparison keeps an unchanged block from being stored again. When
// the old block cannot be read, the new one is stored regardless.
void StoreBlockIfChanged(const uint8_t* block) {
  NetService* net = NetService_Get();
  uint8_t old[kLobbyStateBlockSize];
  if (net->LobbyReadStateBlock(old) && std::memcmp(old, block, kLobbyStateBlockSize) == 0) return;
  net->LobbyStoreStateBlock(block);
}

// The index counts 4-byte words, so word 2 is bytes 8 to 11. Copying avoids any alignment demand
// on the block; the value is in the machine's own byte order.
uint32_t Word(const uint8_t* block, uint32_t i) {
  uint32_t v;
  std::memcpy(&v, block + 4 * i, 4);
  return v;
}
void SetWord(uint8_t* block, uint32_t i, uint32_t v) { std::memcpy(block + 4 * i, &v, 4); }

// The match progress record of the online configuration (the ranked or the
// unranked one, by the lobby's kind) counts one more completed match.
void CountCompletedMatch() {
  OnlineConfigService* config = OnlineConfigService_Get();
  if (!config) return;
  const bool ranked = LobbySystem_Get().ranked;
  OnlineConfigService::Progress& p = config->progress[ranked ? 0 : 1];
  ++p.stepsDone;
  config->progressValid = true;
  if (g_mp.trace)
    Console_PrintfNarrow("Corvane.TraceRules: %u %s matches completed of %u started", p.stepsDone,
                         ranked ? "ranked" : "unranked", p.totalSteps);
}

// Runs on each update once the time limit is reached. The first tie it sees starts sudden death;
// if one team already leads, nothing starts and the end check closes the match normally. Events
// fire when the leader changes, not on each step.
void SuddenDeathStep() {
  const uint32_t leader = g_mp.rules.LeadingTeam;
  if (leader == kMpTeamNone) {
    if (!g_mp.rules.SuddenDeathActive) {
      FireSuddenDeath(kSuddenDeathBegins);
      g_mp.rules.SuddenDeathActive = true;
      g_mp.rules.SuddenDeathPrevLeader = kMpTeamNone;
      if (g_mp.trace)
        Console_PrintfNarrow("Corvane.TraceRules: sudden death begins after %.1f s of play", double(MatchTime()));
    }
    // Pushed forward on every tied step, so the hold is counted from the last moment of the tie:
    // last tied at 100 s, the match can end at 100 s plus the hold. In type 8 the deadline is 0,
    // and the first lead decides at once.
    g_mp.rules.SuddenDeathDeadline = Type() == 8 ? 0.0f : GameClock_Time() + kSuddenDeathHoldSeconds;
  }
  // On the step that begins sudden death the previous leader was just set to none, which equals
  // the current one, so no state event follows the opening event.
  if (g_mp.rules.SuddenDeathActive && leader != g_mp.rules.SuddenDeathPrevLeader && Type() != 8)
    FireSuddenDeath(leader == 0 ? kSuddenDeathStateZero : leader == 1 ? kSuddenDeathStateOne : kSuddenDeathStateOther);
  g_mp.rules.SuddenDeathPrevLeader = leader;
}

}  // namespace

// Builds 11 words from 44 bytes, lowest byte first, whatever the machine's own order. The braces
// fill the struct by position, so its fields must keep the order in which MpPlayerStats_Write
// lists them.
void MpPlayerStats_Read(const uint8_t* b, MpPlayerStats* out) {
  uint32_t w[11];
  for (uint32_t i = 0; i < 11; ++i)
    w[i] = uint32_t(b[4 * i]) | uint32_t(b[4 * i + 1]) << 8 | uint32_t(b[4 * i + 2]) << 16 |
           uint32_t(b[4 * i + 3]) << 24;
  *out = {w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8], w[9], w[10]};
}

// The exact reverse of the reader, lowest byte first: a Score of 258 is stored as 2, 1, 0, 0.
// Since records are compared byte by byte to detect changes, equal stats must give equal bytes.
void MpPlayerStats_Write(const MpPlayerStats& s, uint8_t* b) {
  const uint32_t w[11] = {s.Score,  s.Team0Points,    s.Team1Points, s.LongestShotTenths, s.Kills,  s.Deaths,
                          s.TagAssistKills, s.TagsInHand, s.TagsLost, s.TagsCollected,   s.Unused};
  for (uint32_t i = 0; i < 11; ++i)
    for (uint32_t k = 0; k < 4; ++k) b[4 * i + k] = uint8_t(w[i] >> (8 * k));
}

MpRulesState& MpRules_State() { return g_mp.rules; }

uint32_t MpRules_ScoreScale(int32_t type) { return kTypes[ServerSettings_TypeIndex(type)].scale; }
uint32_t MpRules_MinimumPlayers(int32_t type) { return kTypes[ServerSettings_TypeIndex(type)].minimum; }

bool MpRules_IsHost() { return NetGame_IsAuthority(); }
void MpRules_SetEventSink(MpRulesEventSink sink) { g_mp.eventSink = sink; }
bool MpRules_Tracing() { return g_mp.trace; }
void MpRules_SetTracing(bool on) { g_mp.trace = on; }
void MpRules_RegisterConsoleNames() {
  Console_RegisterVariable(u"Corvane.TraceRules", kConsoleVarBool, ConsoleVarDesc_Bool(&g_mp.trace));
}

// ---- the lobby --------------------------------------------------------------

namespace {
int32_t LanFind(uint32_t playerId) {
  for (uint32_t i = 0; i < g_mp.lan.count; ++i)
    if (g_mp.lan.ids[i] == playerId) return int32_t(i);
  return -1;
}

// The score table to every machine, or (with a player) to that player's
// machine only.
void LanSend(uint32_t playerId = kMpPlayerNone) {
  // Sized for a full table, though the message takes just the used part. The count comes first; an
  // entry then holds the id at 0, the team at 4 and the 44 stat bytes from 8, with 5 to 7 left
  // zero. MpLobby_ReceiveLanTable reads the same offsets, so change both together.
  uint8_t payload[4 + kLanScoreMax * kMpLanScoreEntryBytes] = {};
  std::memcpy(payload, &g_mp.lan.count, 4);
  for (uint32_t i = 0; i < g_mp.lan.count; ++i) {
    uint8_t* e = payload + 4 + i * kMpLanScoreEntryBytes;
    std::memcpy(e, &g_mp.lan.ids[i], 4);
    e[4] = g_mp.lan.teams[i];
    std::memcpy(e + 8, g_mp.lan.stats[i], 44);
  }
  NetMessage* m = NetMessage_Alloc(kGameMsgLanScores, 4 + g_mp.lan.count * kMpLanScoreEntryBytes, 0, payload);
  if (!m) return;
  m->destination = playerId == kMpPlayerNone ? kNetDestEveryone : kNetDestPlayerMachine;
  m->target = playerId == kMpPlayerNone ? 0 : playerId;
  m->flags |= kNetMessageReliable;
  NetMessage_Route(m, true, true);
}

// Under "Corvane.TraceRules": how many players the table lists, each time
// that changes (a join, a leave), on the host and on every client alike.
void LanTraceCount() {
  if (g_mp.lan.count == g_mp.lanTracedCount) return;
  // Noted even while tracing is off, so switching it on later does not print a change that is
  // already past.
  g_mp.lanTracedCount = g_mp.lan.count;
  if (MpRules_Tracing()) Console_PrintfNarrow("Corvane.TraceRules: the score table lists %u players", g_mp.lan.count);
}

// The host's table follows the players in the game (their PLAYERINFO
// entities, with their teams); a change goes out at once.
void LanUpdateHost() {
  PlayerInfoEntity* list[kLanScoreMax];
  const uint32_t n = PlayerInfoEntities_List(list, kLanScoreMax);
  // The index moves on only past a row that stays. With three rows and row 0 gone, row 2 is copied
  // into row 0 and the count drops to 2; row 0 is then tested again, since it now holds another
  // player.
  for (uint32_t i = 0; i < g_mp.lan.count;) {
    bool present = false;
    for (uint32_t k = 0; k < n && !present; ++k) present = list[k]->guid == g_mp.lan.ids[i];
    if (present) { ++i; continue; }
    --g_mp.lan.count;
    g_mp.lan.ids[i] = g_mp.lan.ids[g_mp.lan.count];
    g_mp.lan.teams[i] = g_mp.lan.teams[g_mp.lan.count];
    std::memcpy(g_mp.lan.stats[i], g_mp.lan.stats[g_mp.lan.count], 44);
    g_mp.lan.changed = true;
  }
  for (uint32_t k = 0; k < n; ++k) {
    const uint32_t team = list[k]->record ? list[k]->record->team : kPlayerTeamNone;
    // Clamped before narrowing, so that a large team number cannot wrap round into a valid team
    // when cut to a byte.
    const uint8_t t = uint8_t(team > kMpTeamNone ? kMpTeamNone : team);
    int32_t i = LanFind(list[k]->guid);
    if (i < 0) {
      if (g_mp.lan.count == kLanScoreMax) continue;
      i = int32_t(g_mp.lan.count++);
      g_mp.lan.ids[i] = list[k]->guid;
      std::memset(g_mp.lan.stats[i], 0, 44);
      // The complement can never equal t, for instance 254 against 1, so the test below sees a
      // difference, stores the real team and marks the table as changed.
      g_mp.lan.teams[i] = uint8_t(~t);  // counted as changed below
    }
    if (g_mp.lan.teams[i] != t) {
      g_mp.lan.teams[i] = t;
      g_mp.lan.changed = true;
    }
  }
  // Stats that MpLobby_PutStats wrote since the last update go out here too, so several scores
  // between two updates cost one message.
  if (g_mp.lan.changed && NetGame_IsNetworked()) LanSend();
  g_mp.lan.changed = false;
  LanTraceCount();
}
}  // namespace

// True for a networked match that has no lobby and is not single-player. The MpLobby accessors
// turn to the table under this condition, and a real lobby takes precedence.
bool MpLobby_IsLanTable() {
  return NetGame_IsNetworked() && !NetService_Get()->LobbyExists() && !GameType_IsSinglePlayer();
}
bool MpLobby_Exists() { return NetService_Get()->LobbyExists() || MpLobby_IsLanTable(); }

namespace {
// Declared ahead because the table's receiver below traces the standings, while the definition
// stands further down with the update code.
void TraceStandings();
}  // namespace

void MpLobby_ResetLanTable() {
  g_mp.lan = LanScoreTable{};
  g_mp.lanTracedCount = 0;
}

// False means a malformed message: a missing count, more than 16 rows, or a size that differs from
// the rows announced. A well-formed table that this machine does not need is ignored and still
// returns true. Four bytes with a count of 0 are a valid empty table.
bool MpLobby_ReceiveLanTable(const uint8_t* p, uint32_t size) {
  uint32_t count = 0;
  if (p && size >= 4) std::memcpy(&count, p, 4);
  if (!p || size < 4 || count > kLanScoreMax || uint64_t(size) != 4 + uint64_t(count) * kMpLanScoreEntryBytes) {
    Console_PrintfNarrow("Corvane.Multiplayer: a score table of %u bytes dropped: it does not hold whole records",
                         size);
    return false;
  }
  if (MpRules_IsHost() || !MpLobby_IsLanTable()) return true;  // the host keeps its own
  // Filled aside and then assigned whole, so rows of players missing from the new message do not
  // linger.
  LanScoreTable t;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* e = p + 4 + i * kMpLanScoreEntryBytes;
    std::memcpy(&t.ids[i], e, 4);
    t.teams[i] = e[4] > kMpTeamNone ? uint8_t(kMpTeamNone) : e[4];
    std::memcpy(t.stats[i], e + 8, 44);
  }
  t.count = count;
  g_mp.lan = t;
  LanTraceCount();
  // As it arrives: a table that comes just before the match's end is
  // traced before the level leaves its play.
  TraceStandings();
  return true;
}

uint32_t MpLobby_MemberCount() {
  NetService* net = NetService_Get();
  if (net->LobbyExists()) return net->LobbyPlayerCount();
  return MpLobby_IsLanTable() ? g_mp.lan.count : 0;
}

// Made for loops that count up from 0 until it returns false; a row the lobby fails to deliver
// therefore ends such a walk too. Either output pointer may be null in the table path, and local
// may be null in both.
bool MpLobby_MemberAt(uint32_t index, uint32_t* playerId, bool* local) {
  if (index >= MpLobby_MemberCount()) return false;
  bool isLocal = false;
  if (!NetService_Get()->LobbyExists()) {
    if (playerId) *playerId = g_mp.lan.ids[index];
    if (local) *local = g_mp.lan.ids[index] == NetGame_LocalPlayerId();
    return true;
  }
  if (!NetService_Get()->LobbyPlayer_At(index, playerId, &isLocal)) return false;
  if (local) *local = isLocal;
  return true;
}

// When the player is unknown it returns false and leaves the output untouched, so callers must
// test the result before they use the record.
bool MpLobby_Stats(uint32_t playerId, MpPlayerStats* out) {
  uint8_t bytes[44];
  NetService* net = NetService_Get();
  if (net->LobbyExists()) {
    if (!net->LobbyPlayer_CustomData(playerId, bytes)) return false;
  } else {
    const int32_t i = MpLobby_IsLanTable() ? LanFind(playerId) : -1;
    if (i < 0) return false;
    std::memcpy(bytes, g_mp.lan.stats[i], 44);
  }
  MpPlayerStats_Read(bytes, out);
  return true;
}

// True means that the stored record really changed. It returns false for an unknown player, for
// equal bytes and for a client in a match without a lobby. A table write just marks the table;
// LanUpdateHost sends it on the next update.
bool MpLobby_PutStats(uint32_t playerId, const MpPlayerStats& stats) {
  uint8_t old[44], bytes[44];
  MpPlayerStats_Write(stats, bytes);
  if (!NetService_Get()->LobbyExists()) {
    // Only the host writes a LAN match's records; a client shows the host's.
    const int32_t i = MpLobby_IsLanTable() && MpRules_IsHost() ? LanFind(playerId) : -1;
    if (i < 0 || std::memcmp(g_mp.lan.stats[i], bytes, 44) == 0) return false;
    std::memcpy(g_mp.lan.stats[i], bytes, 44);
    g_mp.lan.changed = true;
    return true;
  }
  if (!NetService_Get()->LobbyPlayer_CustomData(playerId, old)) return false;
  if (std::memcmp(old, bytes, 44) == 0) return false;
  NetService_Get()->LobbyPlayer_SetCustomData(playerId, bytes);
  return true;
}

bool MpLobby_Team(uint32_t playerId, uint8_t* team) {
  if (NetService_Get()->LobbyExists()) return NetService_Get()->LobbyPlayer_Team(playerId, team);
  // On a miss the output keeps its old value, which is why callers in this code set it to
  // kMpTeamNone beforehand.
  const int32_t i = MpLobby_IsLanTable() ? LanFind(playerId) : -1;
  if (i < 0 || !team) return false;
  *team = g_mp.lan.teams[i];
  return true;
}

bool MpLobby_HasMember(uint32_t playerId) {
  uint32_t id = 0;
  for (uint32_t i = 0; MpLobby_MemberAt(i, &id, nullptr); ++i)
    if (id == playerId) return true;
  return false;
}

// ---- the level and the match --------------------------------------------------

void MpRules_ResetForLevel() {
  MpRulesState& s = g_mp.rules;
  // Cleared before the stats reset further down, whose member walk then finds no table rows.
  // LanUpdateHost later lists the players afresh with zeroed records.
  MpLobby_ResetLanTable();
  s.TimerNearlyComplete = s.MatchActive = s.AllPlayersPresent = false;
  s.EndMessageSent = s.EndMessagePending = s.EndGameStatsCalculated = false;
  s.EndReason = kMatchEndNone;
  // The players of a level in progress (a restart, or records made before
  // the set-up) stay in their rosters; only the points and the frozen list
  // start again.
  for (uint32_t team = 0; team < 2; ++team) {
    // A reference to the stored pointer, so the assignment below puts the new roster in place for
    // every later TeamRoster_Get.
    TeamRoster*& slot = TeamRoster_Get(team);
    if (!slot) {
      slot = TeamRoster_Create(team, kTeamRosterCapacity);
      // Players whose team was told while no roster existed (the level's
      // players come before its set-up) are listed now.
      for (uint32_t i = 0; i < PlayerRecordTable_Count(); ++i)
        if (const PlayerRecord* r = PlayerRecordTable_At(i))
          if (r->team == team) TeamRoster_AddPlayer(slot, r->playerId);
      continue;
    }
    slot->Points = 0;
    slot->DisplayCount = 0;
    slot->Changed = 1;
  }
  // Remains -1 in a match without a score limit, as MpRules_UpdateLeader writes it just when a
  // limit is set.
  s.RemainingHostileEnemies = -1;
  MpRules_ClearCoopScoreWords();
  MpRules_ResetPlayerStats();
  s.LeaderScore = 0;
  s.LeaderPlayerId = kMpPlayerNone;
  s.LeaderTeam = kMpTeamNone;
  s.LongestShotPlayerId = kMpPlayerNone;
  s.LongestShot = 0.0f;
  s.SuddenDeathActive = false;
  s.SuddenDeathDeadline = 0.0f;
  s.ChangeTeamPending = s.StatsResetPending = s.MatchEndTimeoutSkipped = false;
  s.MarkersEnabled = true;
  s.BalanceDeadline = 0.0f;
  s.BalanceNoticePending = false;
  s.DefenceNoticePlacement = 0.0f;
}

void MpRules_ResetPlayerStats() {
  if (!MpRules_IsHost()) return;
  const uint8_t zero[44] = {};
  uint32_t id = 0;
  for (uint32_t i = 0; MpLobby_MemberAt(i, &id, nullptr); ++i) NetService_Get()->LobbyPlayer_SetCustomData(id, zero);
}

void MpRules_ClearCoopScoreWords() {
  uint8_t block[kLobbyStateBlockSize];
  if (!NetService_Get()->LobbyReadStateBlock(block)) return;
  // Word 0 and the words after 5 belong to others and are written back as they were read.
  for (uint32_t w = 1; w <= 5; ++w) SetWord(block, w, 0);
  StoreBlockIfChanged(block);
}

void MpRules_Shutdown() {
  MpRules_ClearCoopScoreWords();
  MpRules_ForgetTracedStandings();
  // Empties the callbacks, so a hook set for this match is not called in a later one.
  MpRules_Hooks() = MpRulesHooks{};
  for (uint32_t team = 0; team < 2; ++team) {
    TeamRoster*& slot = TeamRoster_Get(team);
    TeamRoster_Destroy(slot);
    // The null lets MpRules_ResetForLevel see that it has to create the roster again.
    slot = nullptr;
  }
  g_mp.rules.MarkersEnabled = false;
  g_mp.rules.CardPlayerId = kMpPlayerNone;
}

bool MpRules_BeginMatch() {
  MpRulesState& s = g_mp.rules;
  s.MatchActive = true;
  PlayerInfoEntity_ResetAll();
  // An end requested before the match begins is dropped here. MpRules_ResetForLevel does not clear
  // that flag.
  s.EndMessageSent = s.EndMessagePending = s.EndGameStatsCalculated = s.EndRequested = false;
  s.EndReason = kMatchEndNone;
  s.MatchMemberCount = MpLobby_MemberCount();
  GuiService_Get()->GUIMenu_OpenPage(kMatchPageId, 0, 0, false);
  s.SuddenDeathActive = false;
  s.SuddenDeathDeadline = 0.0f;
  Trace("match begins, game type", uint32_t(Type()));
  return true;
}

void MpRules_FreezeScoreboards() {
  for (uint32_t team = 0; team < 2; ++team)
    if (TeamRoster* r = TeamRoster_Get(team)) TeamRoster_Snapshot(r);
  // No validation at this point, so the holder of the longest shot stays on the frozen board even
  // after leaving the lobby.
  MpRules_UpdateLongestShot(false);
}

void MpRules_EndMatch(bool leaveLevel) {
  MpRulesState& s = g_mp.rules;
  // Makes a second call harmless: the page, the messages and the completed count are handled once
  // per match.
  if (!s.MatchActive) return;
  if (Adversarial()) MpRules_FreezeScoreboards();
  s.MatchActive = false;
  MpTeams_StopBaseEffects();
  GuiService_Get()->GUIMenu_ClosePage(kMatchPageId, false);
  s.CardPlayerId = kMpPlayerNone;
  // MpRules_EvaluateMatchEnd leaves the reason at none until a rule decides, so none here tells a
  // player's own exit from a decided end.
  if (s.EndReason == kMatchEndNone) {
    // No rule ended it: the local player leaves the match.
    const uint32_t local = Game_GetLocalPlayerId();
    NetMessage* m = local == kMpPlayerNone ? nullptr : NetMessage_Alloc(2, 0, 0, nullptr);
    if (m) {
      m->destination = local;
      m->target = local;
      m->flags |= kNetMessageReliable;
      NetMessage_Route(m, true, true);
    }
  }
  NetService* net = NetService_Get();
  if (net->LobbyActive() && net->LobbyState() == 15 && (leaveLevel || Type() == 1 || Type() == 2)) {
    // A match a rule ended, played over a full link, counts as completed.
    if (s.EndReason != kMatchEndNone && net->NetLink_Status() == kNetLinkConnected && net->NetLink_Level() >= 1)
      CountCompletedMatch();
    net->Lobby_EndGame();
  }
  Trace("match ends, reason", s.EndReason);
}

bool MpRules_IsTimeLimitReached() {
  // Minutes to seconds: 15 gives 900. A limit of 0 means no time limit.
  const float limit = float(Settings().TimeLimitMins) * 60.0f;
  return limit != 0.0f && MatchTime() >= limit;
}

bool MpRules_IsScoreLimitReached() {
  const uint32_t limit = uint32_t(Settings().ScoreLimit);
  if (limit == 0) return false;
  // Stays 0 for types that neither count as team games nor lie in 4 to 13, so a limit above zero
  // is never reached there. Team types compare the better of the two teams, the scored ones the
  // best single member.
  uint32_t best = 0;
  if (TeamType()) {
    best = TeamRoster_GetTeamPoints(0) > TeamRoster_GetTeamPoints(1) ? TeamRoster_GetTeamPoints(0)
                                                                       : TeamRoster_GetTeamPoints(1);
  } else if (ScoredType()) {
    uint32_t id = 0;
    MpPlayerStats st;
    for (uint32_t i = 0; MpLobby_MemberAt(i, &id, nullptr); ++i)
      if (MpLobby_Stats(id, &st) && st.Score > best) best = st.Score;
  }
  return best >= limit;
}

// Stays quiet until all players have been present once, or a match would end while its players are
// still loading. Bots count towards the live players; with an active lobby its member count must
// reach the minimum as well.
bool MpRules_HasTooFewPlayers() {
  if (!g_mp.rules.AllPlayersPresent) return false;
  const uint32_t minimum = MpRules_MinimumPlayers(Type());
  if (CountLivePlayers(false) < minimum) return true;
  return NetService_Get()->LobbyActive() && MpLobby_MemberCount() < minimum;
}

bool MpRules_EvaluateMatchEnd() {
  MpRulesState& s = g_mp.rules;
  NetService* net = NetService_Get();
  // Latched: once true it stays so until the next level's reset, and players who leave later are
  // caught by MpRules_HasTooFewPlayers.
  if (!s.AllPlayersPresent && net->LobbyActive()) {
    if (!net->LobbyExists() || CountLivePlayers(true) >= MpLobby_MemberCount()) s.AllPlayersPresent = true;
  }
  // Each call starts by erasing the reason, so this must not run again after an end was decided.
  // MpRules_CheckMatchEnd sees to that through EndMessageSent. The order of the tests below is the
  // priority when several rules hold at once.
  s.EndReason = kMatchEndNone;
  if (!MpRules_IsHost()) return false;
  if (s.EndRequested) {
    s.EndReason = kMatchEndRequested;
    s.EndRequested = false;
    return true;
  }
  if (Settings().TimeLimitMins != 0 && MpRules_IsTimeLimitReached()) {
    // Outside sudden death the time limit ends the match at once. During it, the hold must have
    // run out and one team must lead; a renewed tie keeps the match going.
    const bool held = !s.SuddenDeathActive ||
                      (GameClock_Time() >= s.SuddenDeathDeadline && s.LeadingTeam != kMpTeamNone);
    if (held) {
      if (s.SuddenDeathActive) FireSuddenDeath(kSuddenDeathTimeRuleEnd);
      s.EndReason = kMatchEndTimeLimit;
      return true;
    }
  }
  if (MpRules_IsScoreLimitReached()) {
    s.EndReason = kMatchEndScoreLimit;
    return true;
  }
  if (MpRules_HasTooFewPlayers()) {
    s.EndReason = kMatchEndTooFewPlayers;
    return true;
  }
  if (Coop()) {
    if (AnyCoopPlayerLost()) {
      s.EndReason = kMatchEndCoopPlayerLost;
      return true;
    }
    if (AllCoopPlayersDown()) {
      s.EndReason = kMatchEndCoopAllDown;
      return true;
    }
  }
  return false;
}

void MpRules_CatchUpJoiner(uint32_t playerId) {
  if (!MpRules_IsHost() || !NetGame_IsNetworked() || NetGame_MachineOfPlayer(playerId) <= 0) return;
  // The scores go first and regardless of the match's state. The end message below follows only if
  // the end was decided and its own message is no longer waiting, so the joiner is not told twice.
  if (MpLobby_IsLanTable()) LanSend(playerId);
  const MpRulesState& s = g_mp.rules;
  if (!s.EndMessageSent || s.EndMessagePending || s.EndReason == kMatchEndNone) return;
  uint8_t payload[kMatchEndMessageSize];
  MatchEndRecord(payload);
  NetMessage* m = NetMessage_Alloc(kMatchEndMessageType, kMatchEndMessageSize, 0, payload);
  if (!m) return;
  m->destination = kNetDestPlayerMachine;
  m->target = playerId;
  m->flags |= kNetMessageReliable;
  NetMessage_Route(m, true, true);
  if (g_mp.trace)
    Console_PrintfNarrow("Corvane.TraceRules: player %u starts after the match's end, reason %u", playerId, s.EndReason);
}

// Returns true once, on the call that decides the end. A later call that manages to send a delayed
// message returns false.
bool MpRules_CheckMatchEnd() {
  MpRulesState& s = g_mp.rules;
  if (!MpRules_IsHost()) return false;
  // A decided end whose message found no free pool message goes out now.
  if (s.EndMessagePending) {
    if (SendMatchEnd()) s.EndMessagePending = false;
    return false;
  }
  if (s.EndMessageSent) return false;
  const bool ended = MpRules_EvaluateMatchEnd();
  if (!ended) return false;
  if (g_mp.trace)
    Console_PrintfNarrow("Corvane.TraceRules: match end decided, reason %u after %.1f s of play", s.EndReason,
                         double(MatchTime()));
  s.EndMessagePending = !SendMatchEnd();
  // Set even when no message could be had: the pending flag takes care of the sending, while this
  // one stops the rules from being evaluated again and wiping the reason.
  s.EndMessageSent = true;
  return true;
}

// ---- standings ---------------------------------------------------------------

void MpRules_UpdateTeamStanding() {
  MpRulesState& s = g_mp.rules;
  s.LocalTeamLeads = false;
  const uint32_t before = s.LeadingTeam;
  s.LeadingTeam = kMpTeamNone;
  // In type 13 team 0 is always the leading one, whatever the points, and LocalTeamLeads stays
  // false.
  if (Type() == 13) {
    s.LeadingTeam = 0;
    return;
  }
  if (!TeamType()) return;
  const uint32_t c = LocalTeam();
  uint32_t best = 0;
  bool leads = false;
  // Scores of 5 and 5 first make team 0 the leader, then the tie sets the leader back to none.
  // With 0 and 0 both rounds count as ties, since best starts at 0, so a match without points has
  // no leader.
  for (uint32_t i = 0; i < 2; ++i) {
    const uint32_t p = TeamRoster_GetTeamPoints(i);
    if (p > best) {
      s.LeadingTeam = i;
      leads = c == i;
      best = p;
    } else if (p == best) {
      s.LeadingTeam = kMpTeamNone;
      // In a tie the local team still counts as leading, which is why MpRules_IsLocalPlayerLeading
      // also asks for a leading team.
      leads = leads || c == i;
    }
  }
  s.LocalTeamLeads = c == kMpTeamNone ? false : leads;
  if (before != s.LeadingTeam) Trace("leading team", s.LeadingTeam);
}

void MpRules_UpdateLeader() {
  MpRulesState& s = g_mp.rules;
  uint32_t best = 0;
  if (!TeamType()) {
    // A leader who left the lobby takes the kept score along; without this reset nobody below that
    // old score could become leader.
    if (NetService_Get()->LobbyExists() && !MpLobby_HasMember(s.LeaderPlayerId)) {
      s.LeaderScore = 0;
      s.LeaderPlayerId = kMpPlayerNone;
    }
    // The search starts from the kept leader and score, so a tie changes nothing: with the leader
    // at 10, another player takes over at 11, not at 10.
    uint32_t leader = s.LeaderPlayerId, score = s.LeaderScore, id = 0;
    MpPlayerStats st;
    for (uint32_t i = 0; MpLobby_MemberAt(i, &id, nullptr); ++i) {
      if (!MpLobby_Stats(id, &st)) continue;
      if (st.Score > score) {
        score = st.Score;
        leader = id;
      }
      if (st.Score > best) best = st.Score;
    }
    const bool changed = leader != s.LeaderPlayerId;
    s.LeaderPlayerId = leader;
    s.LeaderScore = score;
    if (changed) {
      Trace("leader", leader);
      if (MpRules_Hooks().leaderPlayerChanged) MpRules_Hooks().leaderPlayerChanged(leader);
    }
  } else {
    uint32_t leader = s.LeaderTeam, score = s.LeaderScore;
    for (uint32_t i = 0; i < 2; ++i) {
      const uint32_t p = TeamRoster_GetTeamPoints(i);
      if (p > score) {
        score = p;
        leader = i;
      }
      if (p > best) best = p;
    }
    const bool changed = leader != s.LeaderTeam;
    s.LeaderTeam = leader;
    s.LeaderScore = score;
    if (changed && MpRules_Hooks().leadingTeamChanged) MpRules_Hooks().leadingTeamChanged(leader);
  }
  // Uses the best score of this pass rather than the kept one: a limit of 50 with a best of 42
  // leaves 8.
  if (Settings().ScoreLimit != 0) s.RemainingHostileEnemies = Settings().ScoreLimit - int32_t(best);
}

void MpRules_UpdateLongestShot(bool validate) {
  MpRulesState& s = g_mp.rules;
  if (!Adversarial() || !NetService_Get()->LobbyExists()) return;
  // Drops a record whose holder is no longer a member or whose stats were reset, so the scan below
  // can find a shorter shot as the new best.
  if (validate) {
    MpPlayerStats st;
    if (!MpLobby_Stats(s.LongestShotPlayerId, &st) || st.LongestShotTenths == 0) {
      s.LongestShot = 0.0f;
      s.LongestShotPlayerId = kMpPlayerNone;
    }
  }
  // Read after the validation, so after a dropped record the hook is told 0 as the old distance.
  const float old = s.LongestShot;
  float best = old;
  for (uint32_t team = 0; team < 2; ++team) {
    const TeamRoster* r = TeamRoster_Get(team);
    if (!r) continue;
    const TeamRosterEntry* shown = TeamRoster_Shown(r);
    if (!shown) continue;
    for (uint32_t i = 0; i < TeamRoster_GetCount(r); ++i) {
      if (shown[i].LongestShot > best) {
        best = shown[i].LongestShot;
        s.LongestShot = best;
        s.LongestShotPlayerId = i < r->Capacity ? shown[i].PlayerId : kMpPlayerNone;
      }
    }
  }
  if (best != old && MpRules_Hooks().longestShotChanged) MpRules_Hooks().longestShotChanged(s.LongestShotPlayerId, best, old);
}

void MpRules_CheckSoleScorerAchievement() {
  const int32_t others = TeamRoster_SumOtherKills(TeamRoster_Get(0)) + TeamRoster_SumOtherKills(TeamRoster_Get(1));
  uint32_t id = 0;
  bool local = false;
  for (uint32_t i = 0; MpLobby_MemberAt(i, &id, &local); ++i) {
    if (!local) continue;
    MpPlayerStats st;
    if (others == 0 && MpLobby_Stats(id, &st) && st.Kills > 0)
      GameMultiplayerStats_Get()->AchievementEvent_Dispatch(kSoleScorerAchievement, 0, 0.0f);
    return;
  }
}

// In a free-for-all the local player has to be the kept leader; in a team type the local team must
// lead alone, as a tie leaves no leading team.
bool MpRules_IsLocalPlayerLeading() {
  if (!Adversarial()) return false;
  if (!TeamType()) {
    const uint32_t local = Game_GetLocalPlayerId();
    return local != kMpPlayerNone && g_mp.rules.LeaderPlayerId == local;
  }
  return g_mp.rules.LocalTeamLeads && g_mp.rules.LeadingTeam != kMpTeamNone;
}

void MpRules_UpdateCoopScoreWords() {
  MpRulesState& s = g_mp.rules;
  // Done before the block is read, so a pending reset also takes place when there is no state
  // block to update.
  if (s.StatsResetPending) {
    Stats_Clear(Stats_GameKindBlock());
    s.StatsResetPending = false;
  }
  uint8_t block[kLobbyStateBlockSize];
  if (!NetService_Get()->LobbyReadStateBlock(block)) return;
  // Co-op and single-player games publish the first counter here; in an adversarial match word 1
  // keeps what the block already held.
  if (!GameType_IsAdversarial() || GameType_IsSinglePlayer()) SetWord(block, 1, Stats_GameKindBlock().counters[0]);
  if (Word(block, 1) > s.CoopScoreHigh) s.CoopScoreHigh = Word(block, 1);
  const TypeRow& row = kTypes[ServerSettings_TypeIndex(Type())];
  for (uint32_t k = 0; k < 3; ++k) {
    uint32_t code = row.codes[k];
    if (code == 1027 && Type() == 1 && GameType_IsSinglePlayer()) code = 1034;
    if (code) SetWord(block, 2 + k, uint32_t(Stats_GetValue(code, false, false, false)));
    else if (k == 2) SetWord(block, 4, 0);
  }
  SetWord(block, 5, 0);
  StoreBlockIfChanged(block);
}

namespace {

// Under "Corvane.TraceRules", every change of a member's kills or score as
// this machine's copy of the lobby data shows it.
void TraceStandings() {
  if (!g_mp.trace) return;
  uint32_t id = 0;
  MpPlayerStats st;
  for (uint32_t i = 0; MpLobby_MemberAt(i, &id, nullptr); ++i) {
    if (!MpLobby_Stats(id, &st)) continue;
    uint32_t k = 0;
    while (k < g_mp.tracedCount && g_mp.traced[k].playerId != id) ++k;
    if (k == g_mp.tracedCount) {
      // The trace remembers 16 players; any further one goes unprinted until
      // MpRules_ForgetTracedStandings empties the list.
      if (k == sizeof g_mp.traced / sizeof g_mp.traced[0]) continue;
      g_mp.traced[g_mp.tracedCount++] = TracedStanding{id, 0, 0, 0, 0};
    }
    TracedStanding& t = g_mp.traced[k];
    // The Tag Harvest types tell the hands too.
    const int32_t type = Type();
    if ((type == 9 || type == 10) && (t.tagsInHand != st.TagsInHand || t.tagsCollected != st.TagsCollected)) {
      t.tagsInHand = st.TagsInHand;
      t.tagsCollected = st.TagsCollected;
      Console_PrintfNarrow("Corvane.TraceRules: player %u holds %u tags, %u collected, score %u", id, st.TagsInHand,
                           st.TagsCollected, st.Score);
    }
    if (t.kills == st.Kills && t.score == st.Score) continue;
    t.kills = st.Kills;
    t.score = st.Score;
    Console_PrintfNarrow("Corvane.TraceRules: player %u has %u kills, score %u", id, st.Kills, st.Score);
  }
}
}  // namespace

// Resetting the count is enough, because a row is written whole when its player is listed again.
void MpRules_ForgetTracedStandings() { g_mp.tracedCount = 0; }

// The order matters. The host's table is brought up to date before anything walks the members, the
// rosters are refreshed before their points are read, and the leading team is worked out before
// the sudden-death step uses it. Single-player games leave at once.
void MpRules_Update() {
  MpRulesState& s = g_mp.rules;
  if (GameType_IsSinglePlayer()) return;
  if (MpRules_IsHost() && MpLobby_IsLanTable()) LanUpdateHost();
  TraceStandings();
  if (Adversarial() && s.MarkersEnabled)
    for (uint32_t team = 0; team < 2; ++team)
      if (TeamRoster* r = TeamRoster_Get(team)) TeamRoster_Update(r);
  MpRules_UpdateCoopScoreWords();
  if (TeamType()) {
    PlayerInfo* info = PlayerInfo_FindById(Game_GetLocalPlayerId());
    if (info) {
      const uint32_t c = LocalTeam();
      // A local player who is on neither team, or on team 1, gets team 0 as the opponent.
      s.OpposingScore = int32_t(TeamRoster_GetTeamPoints(c == 0 ? 1 : 0));
      s.LocalScore = int32_t(TeamRoster_GetTeamPoints(c));
      const uint32_t scale = MpRules_ScoreScale(Type());
      // The factor makes a percentage and the 0.01 below a fraction again: 50 points at a scale of
      // 200 give 50 * 0.5 * 0.01 = 0.25. A scale of 0 gives a progress of 0.
      const float factor = scale ? 100.0f / float(scale) : 0.0f;
      s.OpposingScoreProgress = float(s.OpposingScore) * factor * 0.01f;
      s.LocalScoreProgress = float(s.LocalScore) * factor * 0.01f;
    }
    if (Type() == 12) MpRules_UpdateFlagDefence();
  } else {
    uint32_t id = 0;
    bool local = false;
    MpPlayerStats st;
    for (uint32_t i = 0; MpLobby_MemberAt(i, &id, &local); ++i) {
      if (!local) continue;
      if (MpLobby_Stats(id, &st)) s.LocalKills = st.Kills;
      break;
    }
  }
  if (Adversarial()) {
    MpRules_CheckSoleScorerAchievement();
    MpRules_UpdateLeader();
    MpRules_UpdateTeamStanding();
    MpRules_UpdateLongestShot(true);
  }
  // Runs once after the end is decided, so the published words and the standing include the last
  // points. MpRules_BeginMatch clears the flag for the next match.
  if (s.EndReason != kMatchEndNone && !s.EndGameStatsCalculated) {
    MpRules_UpdateCoopScoreWords();
    MpRules_UpdateTeamStanding();
    s.EndGameStatsCalculated = true;
  }
  if (Adversarial() && TeamType() && Settings().SuddenDeath && MpRules_IsTimeLimitReached()) SuddenDeathStep();
  // A change box waiting for an answer goes once the change is no longer
  // allowed.
  if (s.ChangeTeamPending && !MpTeams_CanSwitchTeam(MpTeams_LocalPlayerId(), kMpTeamNone)) MpTeams_WithdrawChangeBox();
  MpTeams_CheckBalance();
}

void MpRules_UpdateFlagRespawn() {
  MpRulesState& s = g_mp.rules;
  if (!MpRules_IsHost() || (Type() != 8 && Type() != 12)) return;
  if (s.EndReason != kMatchEndNone) {
    s.FlagRespawnCountdown = 0.0f;
    return;
  }
  // A countdown of 0 means that no flag is waiting to return, so whoever takes a flag away starts
  // a respawn by writing a positive time.
  if (s.FlagRespawnCountdown <= 0.0f) return;
  s.FlagRespawnCountdown -= GameClock_Step();
  // Type 12 waits until the countdown has run out. Type 8 places its flag on the first update that
  // finds a positive countdown.
  if (Type() == 12 && s.FlagRespawnCountdown > 0.0f) return;
  MpFlags_Place(false);
  s.FlagRespawnCountdown = 0.0f;
}

void MpRules_UpdateFlagDefence() {
  MpRulesState& s = g_mp.rules;
  if (s.EndReason != kMatchEndNone) {
    HudNotices_Get()->Notice_SetOneFlagTime(-1.0f);
    return;  // an ended match scores no more
  }
  const float placed = MpFlags_PlacementTime();
  // A placement time of 0 stands for no flag in place. A flag placed at 40 s with a defence time
  // of 30 s is due at 70 s, provided nobody took it meanwhile.
  if (placed == 0.0f || MpFlags_Taken()) return;
  const float defended = placed + float(GameType_FlagDefenceTime());
  if (GameClock_Time() < defended) return;
  // A time limit that has run out ends the defence with the match.
  if (Settings().TimeLimitMins != 0 && MpRules_IsTimeLimitReached()) return;
  if (!MpRules_IsHost()) {
    // The placement time identifies the defence already announced. A client does not clear the
    // placement here, so without this test it would post the notice again on every update.
    if (s.DefenceNoticePlacement == placed) return;
    s.DefenceNoticePlacement = placed;
    HudNotices_Get()->Notice_PostModeEvent(false, 0, 0, kMpPlayerNone, defended, 0);
    if (g_mp.trace)
      Console_PrintfNarrow("Corvane.TraceRules: the flag placed at %.2f s stood its %d s", double(placed),
                           GameType_FlagDefenceTime());
    return;
  }
  if (!MpFlags_RemoveStanding()) return;  // somebody holds it yet
  const uint32_t side = MpFlags_PlacementSide();
  HudNotices_Get()->Notice_PostModeEvent(false, 0, 0, kMpPlayerNone, defended, 0);
  MpRules_AddTeamPoint(side);
  // MpRules_UpdateFlagRespawn counts this down on the host and then places the flag again.
  s.FlagRespawnCountdown = GameType_FlagRespawnTime();
  // Ends this defence; otherwise the next update could find the same placement still due.
  MpFlags_SetPlacementTime(0.0f);
  if (g_mp.trace)
    Console_PrintfNarrow("Corvane.TraceRules: team %u defended the flag for %d s, back in %.1f s", side,
                         GameType_FlagDefenceTime(), double(s.FlagRespawnCountdown));
}

// ---- scoring -----------------------------------------------------------------

namespace {
// A point of the one-flag game marks the Characters alive at that moment
// (the host's only: the team spawn choice runs there).
void MarkLivingOnPoint() {
  if (!MpRules_IsHost() || Type() != 12) return;
  Character_MarkAllLive();
  if (!g_mp.trace) return;
  EntitySetListWalk walk(CharacterRegistry(), true);
  while (void* m = walk.Next()) {
    Character* c = static_cast<Character*>(static_cast<Entity*>(m));
    const bool marked = (c->modeFlags & kCharModeMarkedLive) != 0;
    Console_PrintfNarrow("Corvane.TraceRules: the point %s character %u (%s)", marked ? "marks" : "leaves unmarked",
                         c->guid, c->GetHealth() > 0.0f ? "alive" : "dead");
  }
}
}  // namespace

// Each member's record carries the points of both teams, so one point is added to all of them. A
// team other than 0 or 1 changes no record, though the marking of the living still follows.
void MpRules_AddTeamPoint(uint32_t team) {
  uint32_t id = 0;
  MpPlayerStats st;
  for (uint32_t i = 0; MpLobby_MemberAt(i, &id, nullptr); ++i) {
    if (!MpLobby_Stats(id, &st)) continue;
    if (team == 0) ++st.Team0Points;
    else if (team == 1) ++st.Team1Points;
    MpLobby_PutStats(id, st);
  }
  MarkLivingOnPoint();
}

namespace {
// Banks n tags of the player's record into its score and, in a team type,
// into its team's points in every member's record.
void BankTags(uint32_t playerId, MpPlayerStats* st, uint32_t n) {
  st->Score += n;
  // Written even when n is 0, because the callers have changed the tags in hand. It must also come
  // before the loop, which reads the player's own record afresh and would otherwise add the team
  // points to the old one.
  MpLobby_PutStats(playerId, *st);
  uint8_t team = kMpTeamNone;
  if (n == 0 || !TeamType() || !MpLobby_Team(playerId, &team) || team > 1) return;
  uint32_t id = 0;
  MpPlayerStats other;
  for (uint32_t i = 0; MpLobby_MemberAt(i, &id, nullptr); ++i) {
    if (!MpLobby_Stats(id, &other)) continue;
    (team == 0 ? other.Team0Points : other.Team1Points) += n;
    MpLobby_PutStats(id, other);
  }
}
}  // namespace

bool MpRules_AddTags(uint32_t playerId, uint32_t quantity, uint32_t* banked) {
  MpPlayerStats st;
  if (!MpLobby_Stats(playerId, &st)) return false;
  st.TagsCollected += quantity;
  st.TagsInHand += quantity;
  // Whole hands are banked: a hand of several tags past the limit keeps
  // only what does not fill another.
  const int32_t limit = ServerSettings_Active()->TagHarvestHandLimit;
  uint32_t n = 0;
  if (limit > 0 && st.TagsInHand >= uint32_t(limit)) {
    // With a limit of 5 and 12 tags in hand, 10 are banked and 2 stay. A limit of 0 or less banks
    // nothing here, so tags then pile up until MpRules_BankTags is called.
    n = st.TagsInHand - st.TagsInHand % uint32_t(limit);
    st.TagsInHand -= n;
  }
  BankTags(playerId, &st, n);
  if (banked) *banked = n;
  return true;
}

// Banks the whole hand whatever the limit. An empty hand still returns true and reports 0; false
// means that the player has no record.
bool MpRules_BankTags(uint32_t playerId, uint32_t* taken) {
  MpPlayerStats st;
  if (!MpLobby_Stats(playerId, &st)) return false;
  const uint32_t n = st.TagsInHand;
  st.TagsInHand = 0;
  BankTags(playerId, &st, n);
  if (taken) *taken = n;
  return true;
}

void MpRules_AddPlayerPoint(uint32_t playerId) {
  MpPlayerStats st;
  if (MpLobby_Stats(playerId, &st)) {
    ++st.Score;
    MpLobby_PutStats(playerId, st);
    uint8_t team = kMpTeamNone;
    MpLobby_Team(playerId, &team);
    // Taken now because the loop below reuses st for the other members. All records are set to
    // this value plus one instead of being raised one by one: with 7 in the scorer's record
    // everybody ends at 8, even a member whose copy differed.
    const uint32_t v = team == 0 ? st.Team0Points : team == 1 ? st.Team1Points : 0;
    uint32_t id = 0;
    for (uint32_t i = 0; TeamType() && team <= 1 && MpLobby_MemberAt(i, &id, nullptr); ++i) {
      if (!MpLobby_Stats(id, &st)) continue;
      (team == 0 ? st.Team0Points : st.Team1Points) = v + 1;
      MpLobby_PutStats(id, st);
    }
  }
  // A scorer the lobby does not know still marks the living.
  MarkLivingOnPoint();
}
