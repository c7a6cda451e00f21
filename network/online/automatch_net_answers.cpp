// The network service's answers about quick match, and the automatch's
// ties to the quick-match page: its search filters, the lobby it creates,
// its status history, and its state and events carried to the lobby
// pages' record.
#include <algorithm>
#include <cstring>

#include "animation/services/lobby_search.h"
#include "animation/services/lobby_quick_match.h"
#include "network/game/net_game_service.h"
#include "network/lobby/lobby_system.h"
#include "network/online/automatch.h"

namespace {

LobbySystemRecord* AmaRecord() { return NetService_Get()->LobbySystem_Record(); }

void AmaListen(int32_t event, const void* data) {
  LobbySystemRecord* r = AmaRecord();
  r->automatchState = int32_t(::Automatch_State());
  if (event == kAutomatchEventState && (r->automatchState == 7 || r->automatchState == 8)) r->automatch = true;
  if (event == kAutomatchEventState && r->automatchState == 0) r->automatch = false;
  uint32_t word = 0;
  if (data && event != kAutomatchEventBegin) std::memcpy(&word, data, sizeof word);
  if (r->automatchHook) r->automatchHook(event, word);
}

// The page's filters as the lobby system's criteria; those that ask for
// equality are the values a result must carry.
uint32_t AmaFilters(LobbySearchCriterion* out, uint32_t capacity, int32_t* values5) {
  LobbySystemRecord* r = AmaRecord();
  const LobbyQuickMatchHooks& quick = LobbyQuickMatch_Hooks();
  if (!quick.searchFilters) return 0;
  // The search begins the automatch: its filters are a running one's.
  const int32_t state = r->automatchState;
  if (state == 0 || state == 10) r->automatchState = 1;
  LobbySearchFilter filters[kLobbySearchCriteria];
  const uint32_t n = std::min(quick.searchFilters(filters, kLobbySearchCriteria), std::min(capacity, kLobbySearchCriteria));
  r->automatchState = state;
  for (uint32_t i = 0; i < n; ++i) {
    out[i] = LobbySearchCriterion{};
    out[i].attribute = uint32_t(filters[i].key);
    out[i].code = uint32_t(filters[i].comparison);
    out[i].value = filters[i].value;
    if (filters[i].comparison == 0 && filters[i].key >= 0 && filters[i].key < 5) values5[filters[i].key] = filters[i].value;
  }
  return n;
}

void AmaCreate() {
  LobbySystemRecord* r = AmaRecord();
  // The page may lower the cap and the floor (a co-op pair).
  AutomatchTuning& t = Automatch_Tuning();
  if (r->automatchMax > 0) t.capacityCap = uint32_t(r->automatchMax);
  if (r->automatchMin > 0) t.playerFloor = uint32_t(r->automatchMin);
  if (LobbyQuickMatch_Hooks().create) LobbyQuickMatch_Hooks().create();
}

bool AmaStatusLine(uint32_t line) {
  const LobbyQuickMatchHooks& quick = LobbyQuickMatch_Hooks();
  return quick.statusLine && quick.statusLine(line);
}

}  // namespace

// The blueprint's quality range starts the minimum quality (upper bound)
// and steps it down (lower bound); its search time-out is the age at which
// results go stale; its intervals are the waits (30: before a new search
// and before offering to host; 60: the search and a thin lobby's hosting;
// 300: a lobby with players); weights 1 and 2 the player count's ramp and
// hold; the fractions the scores of the ping codes -2, -3 and -4; the ping
// band the full and zero scores; the count limit and its decrement the
// host rating's start and step. Weight 3 and the result limit have no
// counterpart here (the lobby search keeps its 512).
AutomatchTuning Automatch_TuningFrom(const MatchmakingTuning& b) {
  AutomatchTuning t;
  t.initialQuality = b.rangeUpper;
  t.qualityStep = b.rangeLower;
  t.staleMs = b.searchTimeoutMs > 0 ? uint32_t(b.searchTimeoutMs) : t.staleMs;
  t.retryWait = b.intervals[0];
  t.askCreateAfter = b.intervals[0];
  t.searchTimeout = b.intervals[1];
  t.hostTimeoutFew = b.intervals[1];
  t.hostTimeoutMany = b.intervals[2];
  if (b.weights[0] > 0.0f) t.rampSeconds = b.weights[0];
  t.holdSeconds = b.weights[1];
  t.pingUnknownScore = b.fractions[0];
  t.pingPendingScore = b.fractions[1];
  t.pingFailedScore = b.fractions[2];
  if (b.pingLow >= 0 && b.pingLow < b.pingHigh) {
    t.pingFull = b.pingLow;
    t.pingZero = b.pingHigh;
  }
  t.initialRating = b.countLimit;
  if (b.countDecrement > 0) t.ratingStep = b.countDecrement;
  return t;
}

void NetGameService::Matchmaking_Initialise() {
  Automatch_Tuning() = Automatch_TuningFrom(tuning_);
  Automatch_Init();
  Automatch_SetListener(&AmaListen);
  Automatch_SetSearchFilters(&AmaFilters);
  Automatch_SetCreateGame(&AmaCreate);
  Automatch_SetStatusPrinter(&AmaStatusLine);
  lobbySystem_.automatchState = int32_t(::Automatch_State());
}
void NetGameService::Matchmaking_Shutdown() {
  Automatch_Shutdown();
  Automatch_SetListener(nullptr);
  Automatch_SetSearchFilters(nullptr);
  Automatch_SetCreateGame(nullptr);
  Automatch_SetStatusPrinter(nullptr);
  Automatch_Tuning() = AutomatchTuning{};
  lobbySystem_.automatchState = 0;
}
int32_t NetGameService::Automatch_State() { return int32_t(::Automatch_State()); }
void NetGameService::Matchmaking_BeginAutomatch() { Automatch_Begin(); }
void NetGameService::Matchmaking_CancelAutomatch() { Automatch_Cancel(); }
// The popup's "search again now" while the automatch waits to retry.
void NetGameService::Automatch_SetAccept() { Automatch_RetryNow(); }
