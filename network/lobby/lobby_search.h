// The host-quality rating and the lobbies this player was turned away
// from.
//
// Rating: up to three evaluations of this machine, each 0..1 (how reliably
// its user finishes matches, its connection speed, its NAT type), become a
// number 0..10 in a QualityMeter; every member reports it in its client
// status and a host migration hands the host role to the best-rated member.
//
//   QualityEvaluator* list[] = {&completion, &speed, &nat, nullptr};
//   QualityMeter meter;                 // weights 1 (average), 2 (minimum), scale 10
//   QualityMeter_AddEvaluators(&meter, list);
//   if (QualityMeter_Update(&meter)) ... meter.rating changed
//
// Recent lobbies: a ring of the 32 most recent marked lobbies; mark 1 (a
// join that failed) shows the lobby as seen in later searches, mark 2 (a
// kick) keeps it out of them. Main thread.
#pragma once
#include <cstdint>

struct LobbySearchEntry;

class QualityEvaluator {
 public:
  virtual ~QualityEvaluator() = default;
  // A score meant to lie in 0..1 (others are left out of the minimum and
  // the sum, but count in the average's divisor).
  virtual float Evaluate() = 0;
  virtual bool HasChanged() { return false; }
};

// How reliably this user finishes matches, from the online configuration's
// progress record of the current kind (ranked: the first).
class CompletionEvaluator final : public QualityEvaluator {
 public:
  CompletionEvaluator(float fallback = 0.5f, float low = 0.2f, float high = 1.0f)
      : fallback_(fallback), low_(low), high_(high) {}
  float Evaluate() override;

 private:
  float fallback_, low_, high_;
};

// The connection speed (bytes a second; 0 takes the default) against ten
// thresholds in KiB.
class SpeedEvaluator final : public QualityEvaluator {
 public:
  float Evaluate() override;
  bool HasChanged() override;
  // The measured speed (nothing in the lobby measures it: 0 by default).
  static void SetInput(uint32_t bytesPerSecond);

 private:
  uint32_t last_ = 0;
};

// The local member's NAT type, and whether a strict member could reach the
// host.
class NatEvaluator final : public QualityEvaluator {
 public:
  float Evaluate() override;
  bool HasChanged() override;

 private:
  float last_ = 0.0f;
};

constexpr uint32_t kQualityMeterEvaluators = 3;
struct QualityMeter {
  QualityEvaluator* evaluators[kQualityMeterEvaluators] = {};
  uint8_t rating = 0;
  uint8_t count = 0;
  uint8_t dirty = 0;
  float averageWeight = 1.0f;
  float minimumWeight = 2.0f;
  float scale = 10.0f;
};
// Takes list entries up to a null one or until the meter holds three, then
// updates; true when the list was taken up to its null.
bool QualityMeter_AddEvaluators(QualityMeter* meter, QualityEvaluator* const* list);
// Recomputes when an evaluator changed (or new ones came); true when the
// rating changed.
bool QualityMeter_Update(QualityMeter* meter);
void QualityMeter_Compute(QualityMeter* meter);

// The lobby system's three evaluators (completion, speed, NAT), null-ended.
QualityEvaluator* const* LobbySystem_Evaluators();
void LobbySystem_CreateEvaluators();
void LobbySystem_DestroyEvaluators();

// The NAT class of a member, asked once and kept (a kept 0 is asked again).
uint32_t LobbyPlayer_GetNatType(class LobbyPlayer* player);

struct RecentLobby {
  uint64_t lobbyId = 0;
  uint64_t mark = 1;
};
constexpr uint32_t kRecentLobbies = 32;
void RecentLobbyRing_Add(const LobbySearchEntry* result, uint64_t mark);
const RecentLobby* RecentLobbyRing_Find(const LobbySearchEntry* result);
// Back to the start-up ring (tests).
void RecentLobbyRing_Reset();

// The marks of a leave (a failed join 1, a kick 2) on the selected result.
void Lobby_NotifyBackendOfLeave(int32_t reason);
// The finished search's results: ranked bytes, seen marks, kicked lobbies
// dropped (each position examined again after a removal).
void LobbySearch_MarkResults();
void LobbySearch_RemoveResult(uint32_t index);

struct LobbySearchCriterion;
// A search with up to seven criteria (more are cut), started only from
// search states 0 and 4; its steps run in the lobby system's update.
void Lobby_StartSearch(const LobbySearchCriterion* criteria, uint32_t count);
void Lobby_CancelSearch();
void LobbySearch_Step();
// Orders the results with the compare callback (identity without one).
void LobbySearch_Sort();
