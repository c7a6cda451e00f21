// Quick match: the automatch's state machine over the lobby system's
// search, joins and hosting, its relaxing thresholds and its console names.
#include "network/online/automatch.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/console.h"
#include "app/console_registry.h"
#include "foundation/time/clock.h"
#include "foundation/time/random.h"
#include "network/lobby/lobby_search.h"
#include "network/lobby/lobby_system.h"
#include "network/online/online_services.h"

namespace {

// Relaxing stops here instead of at zero, so a result that scores 0 stays out of reach as long as
// the starting threshold was above zero.
constexpr float kQualityFloor = 0.01f;
constexpr float kQuietSeconds = 5.0f;

struct AutomatchData {
  bool initialised = false;
  // 0 idle, 1 searching, 2 joining, 3 hosting, 4 weighing results, 5 asking whether to create, 6
  // waiting to retry, 7 creating, 8 member of a lobby, 10 complete, 11 error.
  uint32_t state = 0;
  uint32_t previous = 0;
  // Flags go by result index, so they only hold for the current result list and are cleared before
  // each new search.
  uint8_t tried[kLobbySearchResults] = {};
  uint32_t selected = kAutomatchNone;
  float minQuality = 0.9f;
  int32_t minRating = 8;
  float inState = 0.0f;
  float sinceSearch = 0.0f;
  float sinceHosted = 0.0f;
  float sinceJoin = 0.0f;
  uint32_t lastCount = 0;
  // In milliseconds from AmNow, unlike the timers above, which add up frame seconds.
  uint32_t searchDoneMs = 0;
  bool joinRequested = false;
  bool acceptCreate = false;
  bool declineCreate = false;
  bool retryNow = false;
  CompletionEvaluator* completion = nullptr;
  QualityMeter meter;
  // One wanted value per result attribute; -1 means that attribute is not compared.
  int32_t filter[5] = {-1, -1, -1, -1, -1};
};
AutomatchData g_am;
AutomatchTuning g_tuning;
void (*g_listener)(int32_t, const void*) = nullptr;
void (*g_createGame)() = nullptr;
uint32_t (*g_searchFilters)(LobbySearchCriterion*, uint32_t, int32_t*) = nullptr;
bool (*g_statusPrinter)(uint32_t) = nullptr;
float (*g_frameSeconds)() = nullptr;
uint32_t (*g_milliseconds)() = nullptr;

float AmFrameSeconds() { return g_frameSeconds ? g_frameSeconds() : FrameClock_Get().frameDelta; }
uint32_t AmNow() { return g_milliseconds ? g_milliseconds() : uint32_t(FrameClock_Get().milliseconds); }
LobbySystem& AmS() { return LobbySystem_Get(); }

void AmTell(int32_t event, const void* data) {
  if (g_listener) g_listener(event, data);
}

// Setting the current state again does nothing, so the time in state runs on and no event is sent.
// The listener gets both states in one word, the previous one in the high half: 1 to 4 gives
// 0x00010004. The word is a local, so its pointer is good only during the call.
void AmSetState(uint32_t state) {
  if (state == g_am.state) return;
  g_am.previous = g_am.state;
  g_am.state = state;
  if (LobbySystem_Tracing()) Console_PrintfNarrow("Automatch: state %u -> %u", g_am.previous, state);
  const uint32_t word = g_am.previous << 16 | state;
  AmTell(kAutomatchEventState, &word);
  g_am.inState = 0.0f;
}

void AmResetThresholds() {
  g_am.minQuality = g_tuning.initialQuality;
  g_am.minRating = g_tuning.initialRating;
}

void AmSetMark(bool on) {
  Lobby* lobby = AmS().lobby;
  if (!lobby) return;
  const uint8_t mode = on ? uint8_t(lobby->data.mode | kAutomatchLobbyMark) : uint8_t(lobby->data.mode & ~kAutomatchLobbyMark);
  if (mode == lobby->data.mode) return;
  lobby->data.mode = mode;
  // Raised only after a real change of the mode, as the early return above skips equal values.
  lobby->dataChanged = 1;
}

// No lobby counts as marked, so AmStepInLobby does not take a vanished lobby for a started game
// and goes on to its state checks.
bool AmMarked() {
  Lobby* lobby = AmS().lobby;
  return !lobby || (lobby->data.mode & kAutomatchLobbyMark);
}

// A member's game starts once the host begins the start handshake (13):
// the member's launch, which joins the host's network game, waits for the
// automatch to be complete, and the host leaves the handshake (14) only
// once its members have joined, so a member waiting for 14 would be
// dropped by the host's handshake time-out.
bool AmGameStarting(int32_t lobbyState) { return lobbyState == 13 || lobbyState == 14 || lobbyState == 15; }

// A game starts: the thresholds are back at their start, the lobby is an
// ordinary one from now on.
void AmComplete() {
  AmResetThresholds();
  // The mark goes before the state change, so a listener told of state 10 already finds an
  // ordinary lobby.
  AmSetMark(false);
  AmSetState(10);
}

// The settings words of the lobby's own record and of a result.
uint32_t AmWord(const uint8_t* settings, uint32_t word) {
  uint32_t v = 0;
  // Copied because the settings are plain bytes with no promised alignment; word 1 is bytes 4 to
  // 7.
  std::memcpy(&v, settings + 4 * word, 4);
  return v;
}

// Keeps only results that are not yet far into their play. It is the
// automatch's own search's filter: taken away when that search ends, so
// the browser's searches list every lobby again.
bool AmResultFilter(const LobbySearchEntry* e) { return uint32_t(e->attributes[1]) < 4; }
void AmDropResultFilter() {
  if (AmS().callbacks.filter == &AmResultFilter) AmS().callbacks.filter = nullptr;
}

void AmStartSearch() {
  AmS().callbacks.filter = &AmResultFilter;
  if (!g_searchFilters) {
    Lobby_StartSearch(nullptr, 0);
    return;
  }
  LobbySearchCriterion criteria[kLobbySearchCriteria];
  // Cleared before the callback fills it, so attributes it leaves alone are not compared and
  // nothing remains from the previous search.
  for (int32_t& v : g_am.filter) v = -1;
  const uint32_t n = std::min(g_searchFilters(criteria, kLobbySearchCriteria, g_am.filter), kLobbySearchCriteria);
  Lobby_StartSearch(criteria, n);
}

void AmSearchAgain() {
  std::memset(g_am.tried, 0, sizeof g_am.tried);
  AmStartSearch();
  AmSetState(1);
}

void AmEnterAskCreate() {
  g_am.sinceSearch = 0.0f;
  // Old answers are dropped on entry, so each question needs a fresh one.
  g_am.acceptCreate = false;
  g_am.declineCreate = false;
  AmSetState(5);
}

// Starts the player ramp anew. Coming back to state 3 from a fruitless search does not call this,
// so the ramp goes on where it was.
void AmRestartHosting() {
  g_am.sinceHosted = 0.0f;
  g_am.sinceJoin = 0.0f;
  g_am.lastCount = Lobby_GetNumPlayers();
}

// Publishes how many more players the host wants in the low seven bits of the mode, leaving the
// mark as it is. With 8 desired and 3 members it writes 5. It also restarts the quiet time when
// the member count grows; a member leaving does not.
void AmUpdateHostedSlots() {
  Lobby* lobby = AmS().lobby;
  if (!Lobby_IsHost() || !lobby) return;
  const int32_t desired = int32_t(Automatch_DesiredPlayers()) - int32_t(lobby->memberCount);
  // With more members than desired the difference is negative; the clamp makes it 0 instead of
  // letting it wrap to a large byte.
  const uint8_t wanted = uint8_t(std::clamp(desired, 0, 0x7F));
  if (lobby->memberCount > g_am.lastCount) g_am.sinceJoin = 0.0f;
  g_am.lastCount = lobby->memberCount;
  if (wanted == (lobby->data.mode & 0x7F)) return;
  lobby->data.mode = uint8_t((lobby->data.mode & kAutomatchLobbyMark) | wanted);
  lobby->dataChanged = 1;
  const int32_t value = wanted;
  if (AmS().callbacks.event) AmS().callbacks.event(kLobbyEventMode, &value);
}

void AmStepSearching() {
  LobbySystem& s = AmS();
  // Checked before the time-out, so a search that finishes in the same update as its limit still
  // counts.
  if (s.searchState == 4) {
    AmDropResultFilter();
    g_am.searchDoneMs = AmNow();
    const uint32_t count = s.resultCount;
    AmTell(kAutomatchEventSearch, &count);
    g_am.selected = kAutomatchNone;
    AmSetState(4);
    return;
  }
  if (g_am.inState > g_tuning.searchTimeout) {
    AmDropResultFilter();
    Lobby_CancelSearch();
    s.searchState = 0;
    g_am.retryNow = false;
    AmSetState(6);
  }
}

void AmStepEvaluating() {
  // The unsigned difference stays right when the millisecond counter wraps. Results older than
  // this are searched for again rather than joined.
  if (AmNow() - g_am.searchDoneMs > g_tuning.staleMs) {
    // AmSearchAgain leaves sinceSearch running, so repeated stale searches add up until the player
    // is asked.
    if (g_am.sinceSearch > g_tuning.askCreateAfter) AmEnterAskCreate();
    else AmSearchAgain();
    return;
  }
  g_am.selected = Automatch_PickBestResult();
  if (g_am.selected == kAutomatchNone) {
    // A host that finds nothing better goes back to its own lobby; anyone else is asked whether to
    // create one.
    if (!Lobby_IsHost()) AmEnterAskCreate();
    else AmSetState(3);
    return;
  }
  const int32_t state = AmS().state;
  // A host must give up its own lobby first. AmStepJoining then holds the join back while the
  // lobby state is 19.
  if (Lobby_IsHost() && state != 19 && state != 0) Lobby_Leave(23);
  g_am.joinRequested = false;
  AmSetState(2);
}

void AmStepJoining() {
  const int32_t state = AmS().state;
  // The first pass sends the request, and later passes watch the lobby state for its outcome.
  if (!g_am.joinRequested) {
    if (state == 19 || g_am.selected == kAutomatchNone) return;
    // Marked before the join, so that a failed one moves on: if result 3 fails, state 4 picks
    // again from the same list without it.
    if (g_am.selected < kLobbySearchResults) g_am.tried[g_am.selected] = 1;
    Lobby_JoinSearchResult(g_am.selected, false);
    AmSetMark(true);
    g_am.joinRequested = true;
    return;
  }
  if (state == 0) {
    g_am.selected = kAutomatchNone;
    AmSetState(4);
  } else if (state == 2) {
    AmSetState(8);
  } else if (AmGameStarting(state)) {
    AmComplete();
  }
}

void AmStepHosting() {
  // Without a lobby of its own it asks the game to create one and waits in state 7, which leads
  // back here once the lobby state is neither 0 nor 1.
  if (!Lobby_IsHost()) {
    AmSetState(7);
    if (g_createGame) g_createGame();
    AmSetMark(true);
    AmRestartHosting();
    return;
  }
  Lobby* lobby = AmS().lobby;
  if (AmS().state == 0 || !lobby) {
    AmSetState(11);
    return;
  }
  const uint32_t members = lobby->memberCount;
  // A full lobby starts at once; one that only meets the desired count waits for a quiet spell.
  // With 4 desired, 8 seats and 4 members, it starts once nobody has joined for over five seconds.
  const bool enough = members >= Automatch_DesiredPlayers() &&
                      (members >= lobby->data.maxPlayers || g_am.sinceJoin > kQuietSeconds);
  // A mark that is gone means the lobby is already an ordinary one, so the automatch ends as well.
  if (enough || !(lobby->data.mode & kAutomatchLobbyMark)) {
    AmComplete();
    return;
  }
  const float limit = members > 1 ? g_tuning.hostTimeoutMany : g_tuning.hostTimeoutFew;
  // The lobby is kept while waiting and searching again, so players can still join it meanwhile.
  if (g_am.inState > limit) {
    Automatch_Relax();
    g_am.retryNow = false;
    AmSetState(6);
  }
}

void AmStepAskCreate() {
  QualityMeter_Update(&g_am.meter);
  // A machine rated under the threshold is not offered hosting and goes to wait and search. Each
  // relaxing lowers the threshold, so it may be asked in a later round.
  if (int32_t(g_am.meter.rating) < g_am.minRating) {
    g_am.retryNow = false;
    AmSetState(6);
  } else if (g_am.acceptCreate) {
    AmSetState(3);
  } else if (g_am.declineCreate) {
    AmSetState(6);
  }
}

void AmStepWaitRetry() {
  if (!g_am.retryNow && g_am.inState <= g_tuning.retryWait) return;
  g_am.retryNow = false;
  // Restarts the count towards askCreateAfter, so stale searches before this wait do not bring the
  // question early.
  g_am.sinceSearch = 0.0f;
  Automatch_Relax();
  AmSearchAgain();
}

void AmStepCreating() {
  const int32_t state = AmS().state;
  if (state == 0) AmSetState(11);
  else if (state != 1) AmSetState(3);
}

void AmStepInLobby() {
  // AmComplete on the host clears the mark, so a member that sees it gone completes too.
  if (!AmMarked()) {
    AmComplete();
    return;
  }
  // A member that has become host takes over hosting with a fresh ramp.
  if (Lobby_IsHost()) {
    AmRestartHosting();
    AmSetState(3);
    return;
  }
  const int32_t state = AmS().state;
  if (state == 0) {
    Automatch_Relax();
    AmSearchAgain();
  } else if (AmGameStarting(state)) {
    AmComplete();
  }
}

}  // namespace

AutomatchTuning& Automatch_Tuning() { return g_tuning; }
void Automatch_SetListener(void (*listener)(int32_t, const void*)) { g_listener = listener; }
void Automatch_SetCreateGame(void (*create)()) { g_createGame = create; }
void Automatch_SetSearchFilters(uint32_t (*fill)(LobbySearchCriterion*, uint32_t, int32_t*)) { g_searchFilters = fill; }
void Automatch_SetStatusPrinter(bool (*print)(uint32_t)) { g_statusPrinter = print; }
void Automatch_SetClock(float (*frameSeconds)(), uint32_t (*milliseconds)()) {
  g_frameSeconds = frameSeconds;
  g_milliseconds = milliseconds;
}
uint32_t Automatch_State() { return g_am.state; }
float Automatch_MinimumQuality() { return g_am.minQuality; }
int32_t Automatch_MinimumHostRating() { return g_am.minRating; }
uint32_t Automatch_Selected() { return g_am.selected; }
int32_t* Automatch_Filter() { return g_am.filter; }

void Automatch_Init() {
  if (g_am.initialised) return;
  // The tuning lives outside this record, so values set before Init survive and feed the
  // thresholds on the next line.
  g_am = AutomatchData{};
  AmResetThresholds();
  // Owned here and deleted in Automatch_Shutdown; the meter is only handed the pointer, in a list
  // ended by null.
  g_am.completion = new CompletionEvaluator(0.5f, 0.2f, 1.0f);
  QualityEvaluator* list[] = {g_am.completion, nullptr};
  g_am.meter = QualityMeter{};
  QualityMeter_AddEvaluators(&g_am.meter, list);
  g_am.initialised = true;
  Automatch_RegisterCommands();
}

void Automatch_Shutdown() {
  if (!g_am.initialised) return;
  AmDropResultFilter();
  delete g_am.completion;
  // Also replaces the meter, which had been given the evaluator just deleted.
  g_am = AutomatchData{};
}

// Asks for a full lobby at first, then comes down in a straight line to the floor. With cap 16,
// floor 4, a hold of 30 s and a ramp of 60 s, it wants 16 up to 30 s, 10 at 60 s (4 + 30 * 12 /
// 60) and 4 from 90 s on.
uint32_t Automatch_DesiredPlayers() {
  Lobby* lobby = AmS().lobby;
  if (!lobby) return 16;
  const uint32_t cap = std::min<uint32_t>(lobby->data.maxPlayers, g_tuning.capacityCap);
  uint32_t floor = std::min(g_tuning.playerFloor, cap);
  const uint32_t perTeam = AmS().ranked ? g_tuning.rankedPlayersPerTeam : 1;
  // Each team needs its minimum: two teams at four ranked players each raise the floor to 8. The
  // next line keeps it within the cap.
  floor = std::max(floor, uint32_t(lobby->data.teamCount) * perTeam);
  floor = std::min(std::max(floor, 1u), std::max(cap, 1u));
  const double t = g_am.sinceHosted;
  const double ramp = g_tuning.rampSeconds > 0.0f ? g_tuning.rampSeconds : 1.0f;
  // Nearest with ties to even (the default rounding mode).
  const double extra = std::nearbyint((ramp + g_tuning.holdSeconds - t) * double(int32_t(cap) - int32_t(floor)) / ramp);
  // Past the ramp the extra turns negative, and the maximum holds the result at the floor.
  const double wanted = std::max(double(floor), double(floor) + extra);
  return uint32_t(std::min(double(cap), wanted));
}

float Automatch_ResultQuality(uint32_t index) {
  LobbySystem& s = AmS();
  if (!s.results || index >= s.resultCount) return 0.0f;
  const LobbySearchEntry& e = s.results[index];
  // One attribute that differs from a set filter value rules the result out with a score of 0.
  for (uint32_t i = 0; i < 5; ++i)
    if (g_am.filter[i] != -1 && e.attributes[i] != g_am.filter[i]) return 0.0f;
  // An unmeasured ping (0) counts as the store's "not yet" code.
  const int32_t ping = e.ping == 0 ? -2 : int32_t(int16_t(e.ping));
  // The negative codes must be handled before the pingFull comparison, where they would pass for a
  // perfect ping.
  if (ping == -2) return g_tuning.pingUnknownScore;
  if (ping == -3) return g_tuning.pingPendingScore;
  if (ping == -4) return g_tuning.pingFailedScore;
  if (ping <= g_tuning.pingFull) return 1.0f;
  if (ping >= g_tuning.pingZero) return 0.0f;
  // Falls linearly between the two limits: with 50 and 250, a ping of 100 scores 0.75. The returns
  // above ensure the divisor is positive here.
  return 1.0f - float(ping - g_tuning.pingFull) / float(g_tuning.pingZero - g_tuning.pingFull);
}

uint32_t Automatch_PickBestResult() {
  LobbySystem& s = AmS();
  if (!s.results || s.resultCount == 0) return kAutomatchNone;
  const bool hosting = Lobby_IsHost();
  Lobby* own = s.lobby;
  LobbyBackend* b = LobbyBackend_Get();
  const uint64_t ownId = b ? b->CurrentLobbyId() : 0;
  // Visited in random order, and a later result must score strictly higher to win, so ties are not
  // always settled for the first one listed.
  RandomSequence order;
  order.n = int32_t(std::min(s.resultCount, kLobbySearchResults));
  RandomSequence_Begin(&order);
  uint32_t best = kAutomatchNone;
  // Below any real score, so that a result scoring 0 can still win if the threshold itself is 0.
  float bestScore = -1.0f;
  for (int32_t i; (i = RandomSequence_Next(&order)) >= 0;) {
    const LobbySearchEntry& e = s.results[i];
    if (g_am.tried[i] || e.seen) continue;
    if (hosting && own) {
      // A host gives up its lobby only for one with at least as many players.
      if (e.playerCount < own->memberCount) continue;
      // Two equal automatch lobbies: only the one whose id is not below the
      // other's may pick it, so they never join each other crosswise.
      if (e.playerCount == own->memberCount && ownId < e.lobbyId) {
        // The attribute packs two settings: the top byte is word 1 plus one, the rest the low 24
        // bits of word 4, where 0 matches anything. A top byte of 3 matches an own word 1 of 2. On
        // a match, or with a top byte of 0, host 100 skips lobby 200 while host 200 may still pick
        // lobby 100.
        const uint32_t theirs = uint32_t(e.attributes[2]);
        const uint32_t high = theirs >> 24, low = theirs & 0xFFFFFFu;
        const uint32_t ownWord1 = AmWord(own->data.settings, 1), ownWord4 = AmWord(own->data.settings, 4);
        if (high == 0 || (high - 1 == ownWord1 && (low == 0 || low == (ownWord4 & 0xFFFFFFu)))) continue;
      }
    } else if (hosting && !own && ownId < e.lobbyId) {
      continue;
    }
    const float score = Automatch_ResultQuality(uint32_t(i));
    if (LobbySystem_Tracing())
      Console_PrintfNarrow("Automatch: result %d ping %d quality %.2f (at least %.2f)", i, int32_t(int16_t(e.ping)),
                           double(score), double(g_am.minQuality));
    if (e.playerCount < e.capacity && score >= g_am.minQuality && score > bestScore) {
      best = uint32_t(i);
      bestScore = score;
    }
  }
  return best;
}

// Lowers both thresholds by one step: quality 0.9 with a step of 0.1 becomes 0.8. A rating that
// drops under 1 becomes 0 and stays there. The listener is told even if nothing moved.
void Automatch_Relax() {
  if (g_am.minQuality > 0.0f) g_am.minQuality = std::min(std::max(g_am.minQuality - g_tuning.qualityStep, kQualityFloor), 1.0f);
  if (g_am.minRating > 0) {
    g_am.minRating = std::min(g_am.minRating - g_tuning.ratingStep, g_tuning.initialRating);
    if (g_am.minRating < 1) g_am.minRating = 0;
  }
  const float q = g_am.minQuality;
  AmTell(kAutomatchEventQuality, &q);
}

void Automatch_Begin() {
  // Starts only from idle or complete; after an error, Automatch_Cancel has to bring the state
  // back to 0 first.
  if (!g_am.initialised || (g_am.state != 0 && g_am.state != 10)) return;
  AmTell(kAutomatchEventBegin, nullptr);
  if (g_am.state != 1) AmSearchAgain();
  g_am.sinceSearch = 0.0f;
}

void Automatch_Cancel() {
  if (!g_am.initialised) return;
  LobbySystem& s = AmS();
  if (s.lobby && s.state != 0 && s.state != 19) Lobby_Leave(27);
  if (s.searchState >= 1 && s.searchState <= 3) Lobby_CancelSearch();
  AmDropResultFilter();
  AmSetState(0);
  s.searchState = 0;
  AmResetThresholds();
}

void Automatch_ForceStart() {
  if (!g_am.initialised || !Lobby_IsHost() || g_am.state == 10) return;
  AmComplete();
}

// Only raises a flag, which AmStepAskCreate acts on in the next update. Outside state 5 it is
// refused, and the console command passes that failure on.
bool Automatch_AcceptCreate() {
  if (g_am.state != 5) return false;
  g_am.acceptCreate = true;
  return true;
}

bool Automatch_DeclineCreate() {
  if (g_am.state != 5) return false;
  g_am.declineCreate = true;
  return true;
}

void Automatch_RetryNow() {
  if (g_am.state == 6) g_am.retryNow = true;
}

void Automatch_Update() {
  if (!g_am.initialised) return;
  const float dt = AmFrameSeconds();
  g_am.inState += dt;
  g_am.sinceSearch += dt;
  g_am.sinceHosted += dt;
  g_am.sinceJoin += dt;
  // Runs before the step in every state, so AmStepHosting sees a quiet time that already reflects
  // new members.
  AmUpdateHostedSlots();
  // One step per update. States 0, 10 and 11 have none and last until a call from outside changes
  // them.
  switch (g_am.state) {
    case 1: AmStepSearching(); break;
    case 2: AmStepJoining(); break;
    case 3: AmStepHosting(); break;
    case 4: AmStepEvaluating(); break;
    case 5: AmStepAskCreate(); break;
    case 6: AmStepWaitRetry(); break;
    case 7: AmStepCreating(); break;
    case 8: AmStepInLobby(); break;
    default: break;
  }
}

// ---- the console

namespace {
bool AmPrint01(bool help, bool v) {
  if (help) return true;
  Console_PrintfNarrow("%s", v ? "1" : "0");
  return true;
}
bool CmdBegin(bool help) {
  if (!help) Automatch_Begin();
  return true;
}
bool CmdCancel(bool help) {
  if (!help) Automatch_Cancel();
  return true;
}
bool CmdForceStart(bool help) {
  if (!help) Automatch_ForceStart();
  return true;
}
// Succeeds only with an argument, a printer set and that printer accepting the line number.
bool CmdPrintStatus(uint32_t line, bool noArgument, bool help) {
  if (help) return true;
  return !noArgument && g_statusPrinter && g_statusPrinter(line);
}
bool CmdActive(bool help) { return AmPrint01(help, g_am.state != 0 && g_am.state != 10); }
bool CmdComplete(bool help) { return AmPrint01(help, g_am.state == 10); }
bool CmdError(bool help) { return AmPrint01(help, g_am.state == 11); }
bool CmdPrompt(bool help) { return AmPrint01(help, g_am.state == 5); }
// Asking for help returns first, so it does not answer the question by accident.
bool CmdAccept(bool help) { return help || Automatch_AcceptCreate(); }
bool CmdDecline(bool help) { return help || Automatch_DeclineCreate(); }

void AmNoArg(const char16_t* name, ConsoleNoArgFn fn) {
  Console_RegisterNewCommand(name, ConsoleCommand_InitNoArg(new ConsoleCommand, name, fn));
}
}  // namespace

void Automatch_RegisterCommands() {
  // The names are registered together, so the first stands for all of them, and an Init after a
  // Shutdown does not register them twice.
  if (Console_FindCommand(u"Network.Matchmaking.BeginAutomatch")) return;
  ConsoleScope scope(4);
  AmNoArg(u"Network.Matchmaking.BeginAutomatch", &CmdBegin);
  AmNoArg(u"Network.Matchmaking.CancelAutomatch", &CmdCancel);
  AmNoArg(u"Network.Matchmaking.ForceAutomatchStart", &CmdForceStart);
  Console_RegisterNewCommand(u"Network.Matchmaking.PrintAutomatchStatus",
                             ConsoleCommand_InitUIntArg(new ConsoleCommand, u"Network.Matchmaking.PrintAutomatchStatus",
                                                        &CmdPrintStatus));
  AmNoArg(u"Network.Matchmaking.AutomatchActive", &CmdActive);
  AmNoArg(u"Network.Matchmaking.AutomatchComplete", &CmdComplete);
  AmNoArg(u"Network.Matchmaking.ErrorOccured", &CmdError);
  AmNoArg(u"Network.Matchmaking.ShouldPromptToCreate", &CmdPrompt);
  AmNoArg(u"Network.Matchmaking.AcceptCreateGame", &CmdAccept);
  AmNoArg(u"Network.Matchmaking.DeclineCreateGame", &CmdDecline);
}
