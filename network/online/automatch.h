// Quick match: searches the lobbies, scores every result, joins the best
// one, and when none will do offers to host a lobby and waits for players;
// over time it lowers its demands. Driven once a frame by the front end's
// quick-match page, watched through "Network.Matchmaking." and a listener.
//
//   Automatch_Init();  Automatch_Begin();
//   each frame: Automatch_Update();
//   0 idle -> 1 searching -> 4 evaluating -> 2 joining -> 8 in a lobby -> 10
//                                        \-> 5 ask to host -> 3 hosting -> 10
//   6 waits before a new search (after relaxing); 7 creates; 11 an error.
// Main thread.
#pragma once
#include <cstdint>

struct AutomatchTuning {
  float initialQuality = 0.9f;
  float qualityStep = 0.15f;
  int32_t initialRating = 8;
  int32_t ratingStep = 3;
  float searchTimeout = 60.0f;
  float retryWait = 30.0f;
  uint32_t staleMs = 10000;
  float askCreateAfter = 30.0f;
  float hostTimeoutFew = 60.0f;
  float hostTimeoutMany = 300.0f;
  int32_t pingFull = 50;
  int32_t pingZero = 250;
  float pingUnknownScore = 0.8f;  // ping code -2 (not yet measured)
  float pingPendingScore = 0.8f;  // ping code -3
  float pingFailedScore = 0.0f;   // ping code -4
  uint32_t capacityCap = 16;
  uint32_t playerFloor = 8;
  uint32_t rankedPlayersPerTeam = 4;
  float holdSeconds = 60.0f;
  float rampSeconds = 30.0f;
};

enum AutomatchListenerEvent : int32_t {
  kAutomatchEventState = 0,    // data: u32 (previous << 16) | new
  kAutomatchEventQuality = 1,  // data: the f32 minimum quality
  kAutomatchEventSearch = 2,   // data: the u32 result count
  kAutomatchEventBegin = 3,    // no data
};
constexpr uint32_t kAutomatchNone = 512;
// Bit 7 of the lobby mode byte marks an automatch lobby; the low 7 bits
// hold the players it still wants.
constexpr uint8_t kAutomatchLobbyMark = 0x80;

void Automatch_Init();
void Automatch_Shutdown();
void Automatch_Update();
void Automatch_Begin();
void Automatch_Cancel();
void Automatch_ForceStart();
void Automatch_RegisterCommands();
void Automatch_SetListener(void (*listener)(int32_t event, const void* data));
AutomatchTuning& Automatch_Tuning();
// The automatch's tuning from the quick-match blueprint the front end
// loads ("Matchmaking"); what the blueprint does not carry keeps its
// default.
struct MatchmakingTuning;
AutomatchTuning Automatch_TuningFrom(const MatchmakingTuning& blueprint);
// The frame seconds and the millisecond clock (tests set them; null: the
// frame clock).
void Automatch_SetClock(float (*frameSeconds)(), uint32_t (*milliseconds)());

uint32_t Automatch_State();
float Automatch_MinimumQuality();
int32_t Automatch_MinimumHostRating();
uint32_t Automatch_Selected();
// The players a hosted automatch lobby waits for (16 without a lobby).
uint32_t Automatch_DesiredPlayers();
// A search result's quality: 0 when its settings miss a filter value, else
// its ping's score.
float Automatch_ResultQuality(uint32_t index);
// The best result to join (kAutomatchNone when none qualifies).
uint32_t Automatch_PickBestResult();
void Automatch_Relax();
// The popup's answers while the automatch asks whether to host (state 5);
// false in any other state.
bool Automatch_AcceptCreate();
bool Automatch_DeclineCreate();
void Automatch_RetryNow();
// The five settings words the results must match (-1: any).
int32_t* Automatch_Filter();
// The host's wish (tests and the quick-match page): creates the lobby.
void Automatch_SetCreateGame(void (*create)());
// The quick-match page's search: fills up to `capacity` criteria and the
// five filter values (-1: any), answers the criteria count (null: a search
// without criteria, every value -1).
struct LobbySearchCriterion;
void Automatch_SetSearchFilters(uint32_t (*fill)(LobbySearchCriterion* out, uint32_t capacity, int32_t* values5));
// Prints one line of the quick-match page's status history (false: no such
// line; null: none kept).
void Automatch_SetStatusPrinter(bool (*print)(uint32_t line));
