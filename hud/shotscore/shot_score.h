// The shot-score display: notable kills of the local player's shot log
// become shot-score records (score, distance, the words that make the shot
// special), shown one at a time. Single-player and co-operative games show
// the newest qualifying shot at once; adversarial games queue the records
// and send each one made here to the victim (message 32910, who sees the
// killer's score while dead) and to the player who tagged the victim
// (32911).
//
//   HudShotScore_Reset();                 // the HUD object is built
//   HudShotScore_Update();                // once a frame
//   HudShotScore_FormatText(out, 64, &HudShotScore_Current());
//
// Main thread.
#pragma once
#include <cstdint>

struct NetMessage;
struct PlayerHitEntry;

constexpr uint32_t kShotScoreQueueCapacity = 16;
constexpr float kShotScoreDisplayTime = 5.0f;
constexpr float kShotScoreHoldTime = 1.0f;
constexpr uint32_t kShotScoreVictimMessage = 32910;
constexpr uint32_t kShotScoreAssistMessage = 32911;
constexpr uint32_t kShotScoreBufferBytes = 1024;
constexpr uint32_t kShotScoreTextTable = 0x0033155Fu;

struct ShotScoreRecord {
  uint32_t key = 0xFFFFFFFFu;
  uint32_t shooter = 999, victim = 999, assist = 999;
  float score = 0;
  float timer = 0;
  float distance = 0;
  float bonusValue = 0;
  uint32_t bonusIndex = 0;
  uint32_t count = 0;
  uint32_t kind = 0;
  uint8_t kind9 = 0, kind8 = 0, kind7 = 0, vehicle = 0, downed = 0, flagA = 0;
  uint8_t received = 0;
};

// The figures the evaluation reads (the HUD tuning and the mode's score
// step), set by the reset.
struct ShotScoreSettings {
  bool adversarial = false;
  float minimum = 10.0f;
  float step = 5.0f;
  float distanceThreshold = 100.0f;
  float bonusThreshold = 2.0f;
};

// What the evaluation needs to know of a log entry's victim.
struct ShotScoreVictim {
  bool found = false;            // the victim's body exists (and the local character)
  bool localCharacter = false;   // the victim is the local player's own character
  bool actor = false;            // an Actor (class 32769)
  bool downed = false;
  bool aiControlled = false;
  bool shotScoreFlag = false;    // body flag 0x200
  uint32_t controllerId = 999;
  uint32_t tagger = 999;         // who tagged it (999: nobody)
};

// The world the display asks (tests replace it): the victim of a log entry,
// whether a player id has a player-info record, the local character's
// controller id (999: none) and the reward popup's timer; a message sent.
struct ShotScoreWorld {
  ShotScoreVictim (*victim)(uint32_t victimGuid) = nullptr;
  bool (*playerKnown)(uint32_t playerId) = nullptr;
  uint32_t (*localController)() = nullptr;
  float (*popupTimer)() = nullptr;
  void (*send)(uint32_t type, uint32_t receiver, uint32_t shooter, const uint8_t* payload, uint32_t bytes) = nullptr;
};
// Null restores the game's answers.
void HudShotScore_SetWorld(const ShotScoreWorld* world);

// 0 off, 1 single display, 2 queue.
uint32_t HudShotScore_Mode();
ShotScoreSettings& HudShotScore_Settings();
ShotScoreRecord& HudShotScore_Current();
ShotScoreRecord& HudShotScore_Candidate();
ShotScoreRecord& HudShotScore_DeathRecord();
uint32_t HudShotScore_QueueCount();
const ShotScoreRecord* HudShotScore_QueueAt(uint32_t index);
float HudShotScore_HoldTimer();
float& HudShotScore_DeathTimer();

void HudShotScore_Reset();
void HudShotScore_Shutdown();
void HudShotScore_Update();
void HudShotScore_UpdateWith(const PlayerHitEntry* log, uint32_t writeIndex, bool alive, float dt);
void HudShotScore_EvaluateByKey(uint32_t key, uint32_t playerId);
// Evaluates one log entry (marks it reported when it makes a record).
void HudShotScore_Evaluate(PlayerHitEntry* entry);
void HudShotScore_PushRounded(float score);
void HudShotScore_Push(const ShotScoreRecord& record);
void HudShotScore_SendToPeers(const ShotScoreRecord& record);
// The messages' handlers: the payload and the sender's machine.
void HudShotScore_OnVictimMessage(const NetMessage* message);
void HudShotScore_OnAssistMessage(const NetMessage* message);

// A score rounded to the step: round-half-even(score / step) x trunc(step);
// a step of 0 or less counts as 5.
float HudShotScore_Round(float score, float step);

// The payload: writes the record (shooter, the second id) into `buffer`
// (kShotScoreBufferBytes); answers the bytes, 0 when it does not fit.
uint32_t HudShotScore_Encode(const ShotScoreRecord& record, uint32_t secondId, float bonusThreshold, uint8_t* buffer,
                             uint32_t capacity);
// Reads a payload; false (out untouched) for a cut or garbled one.
struct ShotScorePayload {
  uint32_t shooter = 999, second = 999;
  uint32_t score100 = 0;
  float distance = 0;
  uint32_t count = 0, bonusIndex = 0, kind = 0;
  uint8_t bonus = 0, kind9 = 0, kind8 = 0, kind7 = 0, vehicle = 0, downed = 0, flagA = 0;
};
bool HudShotScore_Decode(const uint8_t* payload, uint32_t bytes, ShotScorePayload* out);

// Composes the record's text (at most `size` characters, terminated).
void HudShotScore_FormatText(char16_t* out, uint32_t size, const ShotScoreRecord& record);
