// The host-quality rating (evaluators and meter) and the ring of lobbies
// that turned this player away.
#include "network/lobby/lobby_search.h"

#include <algorithm>
#include <cmath>

#include "network/lobby/lobby_system.h"
#include "network/online/online_services.h"

namespace {

constexpr uint32_t kSpeedDefault = 0x20000;
constexpr uint32_t kSpeedSteps = 10;
// Ascending bounds of the bands that SpeedEvaluator::Evaluate interpolates in; the zero is the
// lower edge of the first band. A speed above 5000 KiB scores 1, wherever it lies beyond that.
constexpr uint32_t kSpeedKiB[kSpeedSteps] = {0, 32, 64, 96, 160, 256, 512, 1024, 5000, 10000};
uint32_t g_speedInput = 0;

CompletionEvaluator* g_completion = nullptr;
SpeedEvaluator* g_speed = nullptr;
NatEvaluator* g_nat = nullptr;
QualityEvaluator* g_evaluators[kQualityMeterEvaluators + 1] = {};

RecentLobby g_ring[kRecentLobbies];
// Slot of the newest entry. RecentLobbyRing_Add moves it on before writing, so the first lobby
// added lands in slot 9.
uint32_t g_ringHead = 8;
uint32_t g_ringCount = 0;

// Types 0 and 3 score 0 and type 1 scores 1 without a look at the other members. The rest score
// 0.8, or 0 when a member of type 3 is present and the host's type is below 2; a host not found
// counts as 0.
float NatScore() {
  Lobby* lobby = LobbySystem_Get().lobby;
  if (!lobby) return 0.0f;
  LobbyPlayer* local = Lobby_GetLocalPlayer();
  if (!local) return 0.0f;
  const uint32_t t = LobbyPlayer_GetNatType(local);
  if (t == 0 || t == 3) return 0.0f;
  if (t == 1) return 1.0f;
  LobbyPlayer* host = Lobby_GetHostPlayer();
  const uint32_t h = host ? LobbyPlayer_GetNatType(host) : 0;
  bool strict = false;
  for (uint32_t i = 0; i < lobby->memberCount; ++i)
    if (LobbyPlayer_GetNatType(lobby->players[i]) == 3) strict = true;
  return strict && h < 2 ? 0.0f : 0.8f;
}

}  // namespace

// The half and the one added keep an empty record off the extremes: no steps of none gives 0.5.
// With the range 0.2 to 1, 7 of 9 steps give 7.5 / 10 = 0.75 and a score of 0.55 / 0.8 = 0.6875.
float CompletionEvaluator::Evaluate() {
  OnlineConfigService* config = OnlineConfigService_Get();
  if (!config || !config->progressValid) return fallback_;
  const OnlineConfigService::Progress& p = config->progress[LobbySystem_Get().ranked ? 0 : 1];
  const float ratio = p.stepsDone > p.totalSteps ? 0.5f : (float(p.stepsDone) + 0.5f) / (float(p.totalSteps) + 1.0f);
  const float span = high_ - low_;
  // Written as a negation so that a NaN span takes the fallback as well as a zero or negative one,
  // which could not be divided by.
  if (!(span > 0.0f)) return fallback_;
  return std::min(std::max(ratio - low_, 0.0f), span) / span;
}

void SpeedEvaluator::SetInput(uint32_t bytesPerSecond) { g_speedInput = bytesPerSecond; }

bool SpeedEvaluator::HasChanged() { return last_ != g_speedInput; }

// Finds the band that holds the speed and adds the fraction of the way through it. The default of
// 128 KiB lies between 96 and 160, so i is 4, x is 0.5 and the score is (3 + 0.5) / 8 = 0.4375.
float SpeedEvaluator::Evaluate() {
  last_ = g_speedInput;
  const double v = g_speedInput ? g_speedInput : kSpeedDefault;
  uint32_t i = 1;
  while (i < kSpeedSteps && v > double(kSpeedKiB[i]) * 1024.0) ++i;
  double x = 0.0;
  if (i <= kSpeedSteps - 2) {
    const double lo = double(kSpeedKiB[i - 1]) * 1024.0, hi = double(kSpeedKiB[i]) * 1024.0;
    x = (v - lo) / (hi - lo);
  }
  return float((double(std::min<uint32_t>(i - 1, 8)) + x) / double(kSpeedSteps - 2));
}

float NatEvaluator::Evaluate() { return last_ = NatScore(); }

// Stores the new score as it reports it, so a change is told once; a caller that drops the answer
// loses it.
bool NatEvaluator::HasChanged() {
  const float now = NatScore();
  if (now == last_) return false;
  last_ = now;
  return true;
}

bool QualityMeter_AddEvaluators(QualityMeter* meter, QualityEvaluator* const* list) {
  if (!meter || !list) return false;
  uint32_t i = 0;
  for (; list[i] && meter->count < kQualityMeterEvaluators; ++i) {
    meter->evaluators[meter->count++] = list[i];
    meter->dirty = 1;
  }
  QualityMeter_Update(meter);
  return list[i] == nullptr;
}

bool QualityMeter_Update(QualityMeter* meter) {
  if (!meter) return false;
  bool changed = false;
  // Stops at the first change. Evaluators not asked lose nothing, since QualityMeter_Compute
  // evaluates them all and that refreshes what they compare against.
  for (uint32_t i = 0; i < meter->count && !changed; ++i) changed = meter->evaluators[i]->HasChanged();
  if (!changed && !meter->dirty) return false;
  meter->dirty = 0;
  const uint8_t before = meter->rating;
  QualityMeter_Compute(meter);
  return meter->rating != before;
}

// Weighs the average with the lowest score, so one poor score pulls the rating down. With weights
// 1 and 2 and scale 10, scores 0.375, 0.4375 and 0.8 average 0.5375, and (0.5375 + 0.75) / 3 * 10
// = 4.29 becomes 5.
void QualityMeter_Compute(QualityMeter* meter) {
  if (!meter || meter->count == 0) return;
  float sum = 0.0f, minimum = 1e30f;
  for (uint32_t i = 0; i < meter->count; ++i) {
    const float s = meter->evaluators[i]->Evaluate();
    if (s >= 0.0f && s <= 1.0f) {
      sum += s;
      minimum = std::min(minimum, s);
    }
  }
  if (minimum > 1.0f) minimum = 0.0f;  // no score in range
  const float average = sum / float(meter->count);
  const float x = (average * meter->averageWeight + meter->minimumWeight * minimum) /
                  (meter->minimumWeight + meter->averageWeight) * meter->scale;
  // Up to the next whole number; a negative value goes toward zero.
  const float up = x > 0.0f ? std::ceil(x) : std::trunc(x);
  // The clamp comes before the cast because converting a float outside the integer's range is
  // undefined.
  meter->rating = uint8_t(int32_t(std::clamp(up, -128.0f, 127.0f)));
}

void LobbySystem_CreateEvaluators() {
  if (g_evaluators[0]) return;
  g_completion = new CompletionEvaluator(0.5f, 0.2f, 1.0f);
  g_speed = new SpeedEvaluator;
  g_nat = new NatEvaluator;
  g_evaluators[0] = g_completion;
  g_evaluators[1] = g_speed;
  g_evaluators[2] = g_nat;
  g_evaluators[3] = nullptr;
}

// Meters hold plain pointers to these objects, so a lobby must be gone before this runs.
void LobbySystem_DestroyEvaluators() {
  for (QualityEvaluator*& e : g_evaluators) e = nullptr;
  delete g_nat;
  delete g_speed;
  delete g_completion;
  g_nat = nullptr;
  g_speed = nullptr;
  g_completion = nullptr;
}

QualityEvaluator* const* LobbySystem_Evaluators() { return g_evaluators; }

uint32_t LobbyPlayer_GetNatType(LobbyPlayer* player) {
  if (!player) return 0;
  if (player->natType == 0) player->natType = player->NatClass();
  return player->natType;
}

// ---- the recent lobbies

void RecentLobbyRing_Reset() {
  for (RecentLobby& e : g_ring) e = RecentLobby{};
  g_ringHead = 8;
  g_ringCount = 0;
}

// Walks back from the newest entry, stepping from slot 0 to slot 31, over the filled slots. The
// pointer returned leads into the ring, and a later add or reset can change what it shows.
const RecentLobby* RecentLobbyRing_Find(const LobbySearchEntry* result) {
  if (!result) return nullptr;
  uint32_t at = g_ringHead;
  for (uint32_t n = 0; n < g_ringCount; ++n) {
    if (g_ring[at].lobbyId == result->lobbyId) return &g_ring[at];
    at = at == 0 ? kRecentLobbies - 1 : at - 1;
  }
  return nullptr;
}

// A lobby already in the ring keeps its first mark and its place. Once 32 are held, the next one
// overwrites the oldest.
void RecentLobbyRing_Add(const LobbySearchEntry* result, uint64_t mark) {
  if (!result || mark == 0 || RecentLobbyRing_Find(result)) return;
  g_ringHead = (g_ringHead + 1) % kRecentLobbies;
  g_ringCount = std::min(g_ringCount + 1, kRecentLobbies);
  g_ring[g_ringHead] = RecentLobby{result->lobbyId, mark};
}

// Reads the state the player is leaving from, so Lobby_Leave calls it before it moves to state 19.
// Reasons 1 and 11 count only in the joining states 3 to 6.
void Lobby_NotifyBackendOfLeave(int32_t reason) {
  LobbySystem& s = LobbySystem_Get();
  if (Lobby_IsHost() || s.connectedToDedicatedServer) return;
  uint64_t mark = 0;
  if ((reason == 1 || reason == 11) && s.state >= 3 && s.state <= 6) mark = 1;
  if (reason == 3 || reason == 25 || reason == 26) mark = 2;
  if (mark && s.results && s.selectedResult < s.resultCount) RecentLobbyRing_Add(&s.results[s.selectedResult], mark);
}

// Fills the gap with the last result, which changes the order and makes earlier indices stale.
// LobbySearch_Step therefore sorts after marking.
void LobbySearch_RemoveResult(uint32_t index) {
  LobbySystem& s = LobbySystem_Get();
  if (!s.results || index >= s.resultCount) return;
  if (index != s.resultCount - 1) s.results[index] = s.results[s.resultCount - 1];
  --s.resultCount;
}

void LobbySearch_MarkResults() {
  LobbySystem& s = LobbySystem_Get();
  if (!s.results) return;
  for (uint32_t i = 0; i < s.resultCount;) {
    LobbySearchEntry& r = s.results[i];
    r.ranked = s.ranked ? 1 : 0;
    if (const RecentLobby* e = RecentLobbyRing_Find(&r)) {
      r.seen = 1;
      if (e->mark == 2) {
        LobbySearch_RemoveResult(i);
        // The last result now sits at this index, so i stays where it is to examine that one too.
        continue;
      }
    }
    ++i;
  }
}

// ---- the lobby system's search

namespace {
void SearchSetState(int32_t state) {
  LobbySystem& s = LobbySystem_Get();
  if (state == s.searchState) return;
  const int32_t previous = s.searchState;
  s.searchState = state;
  // The listener gets the address of a local, valid only during the call.
  if (s.callbacks.event) s.callbacks.event(kLobbyEventSearch, &previous);
}
}  // namespace

// Only queues the search: state 1 makes the next LobbySearch_Step start it. Without a result table
// or before startup the state stays 0 or returns to it.
void Lobby_StartSearch(const LobbySearchCriterion* criteria, uint32_t count) {
  LobbySystem& s = LobbySystem_Get();
  if (s.searchState != 0 && s.searchState != 4) return;
  if (s.state == 0) s.errorCode = 0;
  s.criteriaCount = 0;
  for (uint32_t i = 0; criteria && i < count && i < kLobbySearchCriteria; ++i) s.criteria[s.criteriaCount++] = criteria[i];
  s.searchState = s.results && s.initialised ? 1 : 0;
}

void Lobby_CancelSearch() {
  LobbySystem& s = LobbySystem_Get();
  if (s.searchState < 1 || s.searchState > 3) return;
  if (LobbyBackend* b = LobbyBackend_Get()) b->StopSearch();
  if (s.callbacks.searchCompleted) s.callbacks.searchCompleted();
  s.searchState = 0;
}

// Leaves the results in place and orders their indices in sorted, which Lobby_JoinSearchResult
// uses to turn a displayed position into a real one.
void LobbySearch_Sort() {
  LobbySystem& s = LobbySystem_Get();
  if (!s.callbacks.compare || !s.results) return;
  for (uint32_t i = 0; i < kLobbySearchResults; ++i) s.sorted[i] = uint16_t(i);
  const uint32_t n = std::min(s.resultCount, kLobbySearchResults);
  std::sort(s.sorted, s.sorted + n, [&s](uint16_t a, uint16_t b) {
    return s.callbacks.compare(&s.results[a], &s.results[b]) < 0;
  });
}

// Handles one state a call: 1 clears the table and starts, 2 polls the backend, 3 waits for the
// pings, and 4 is the finished search.
void LobbySearch_Step() {
  LobbySystem& s = LobbySystem_Get();
  const bool ready = s.results && s.initialised;
  LobbyBackend* b = LobbyBackend_Get();
  switch (s.searchState) {
    case 1:
      if (!ready || !b) {
        SearchSetState(0);
        return;
      }
      s.resultCount = 0;
      for (uint32_t i = 0; i < kLobbySearchResults; ++i) s.results[i] = LobbySearchEntry{};
      b->StartSearch(s.searchKind);
      SearchSetState(2);
      return;
    case 2:
      if (!b || !b->UpdateSearch()) return;
      LobbySearch_MarkResults();
      LobbySearch_Sort();
      // The list is announced, marked and sorted, before state 3 measures the pings.
      if (s.callbacks.searchCompleted) s.callbacks.searchCompleted();
      SearchSetState(ready ? 3 : 0);
      return;
    case 3:
      if (b && ready && !b->MeasurePings()) return;
      SearchSetState(ready ? 4 : 0);
      return;
    default:
      return;
  }
}
