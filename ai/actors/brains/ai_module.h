// The game's AI module: the engine's AI system with the game's tuning, the
// timed stimulus list behind AIStimulus_Post, the pool of known-target
// records, the perception wake-up timer and the third timer list (the
// obstacle collectors').
//
// Frame (Update): the base frame (instances think, AITimersThink and
// AITimersSense, the post-think step, the stimulus list's tick), then
// AITimersAvoid, then the wake-up timer. Reset at every level start puts
// back the timer statistics and budgets and reads the tuning again.
//
//   AIStimulus_Post(footstepOwner, position, 1, 10.0f);
//   for (AIStimulusNode* n = AIStimuli_First(); n; n = n->next) hear(n->stimulus);
#pragma once
#include <cstdint>

#include "ai/actors/system/ai_system.h"
#include "foundation/math/vec.h"

struct AIKnownTarget;

// One posted perception event (40 bytes, a block of the list's pool). The
// leading words sit where the base's timed entries keep theirs.
struct AIStimulus {
  uint32_t sourceId;     // the source after substitution (a turret's user, a projectile's owner)
  uint32_t sourceClass;  // its class id, 0 when not a game entity
  Vec3 position;
  float value;
  uint32_t kind;
  float lifetime;        // seconds left
  uint32_t sequence;     // sniper gunfire's shot number, else 0
  uint32_t givenId;      // the GUID the caller passed
};
static_assert(sizeof(AIStimulus) == 40);

constexpr uint32_t kStimulusKindFootstep = 1;
constexpr uint32_t kStimulusKindFastFootstep = 0x10000u;
constexpr uint32_t kStimulusKindSniperShot = 0x10002u;
constexpr uint32_t kStimulusKindWakeUp = 0x10004u;

// The stimulus list: newest at the head, aged by the frame's game time; a
// record goes on the tick that takes its lifetime below 0.
class AIStimulusList : public TimedEntryList {
 public:
  ~AIStimulusList() override;
  void Update(float dt) override;  // Tick
  void Clear() override;           // ClearAll
  // A record at the head (lifetime = the list's lifetime); false when the
  // pool is exhausted.
  bool Push(const AIStimulus& stimulus);
  AIStimulus* At(TimedEntryNode* node) const { return reinterpret_cast<AIStimulus*>(node->entry); }
};

class AIModule : public AISystem {
 public:
  ~AIModule() override;
  bool Init() override;
  void Update() override;
  void Shutdown() override;
  TimedEntryList* CreateTimedEntryList() override;  // CreateStimulusList
  AIWorld* CreateWorld() override;                   // CreateMoveLibrary
  void ResetTimers() override;                       // ResetTimerStats
  virtual void Reset();

  TimerList* avoidTimers = nullptr;
};

// The module made by the engine's AI start-up step (AISystem_SetFactory).
AISystem* AIModule_Make();
// The game's module while it runs (null before Init and after Shutdown, or
// when the engine runs its own base module).
AIModule* AIModule_Get();
void AIModule_Reset();
void AIModule_ReadTuning();
void AIModule_UpdateWakeTimer(float gameDt);
// The three timer lists (null while no game module runs).
TimerList* AITimersThink();
TimerList* AITimersSense();
TimerList* AITimersAvoid();

// Queues a stimulus (the sound system's stimulus callback too).
void AIStimulus_Post(uint32_t sourceId, const Vec3& position, uint32_t kind, float value);
AIStimulusList* AIStimuli_List();

// Known-target records: an empty record (null when the pool is exhausted or
// not made), and its return.
AIKnownTarget* AIKnowledgePool_Alloc();
void AIKnowledgePool_Free(AIKnownTarget* record);
void AIKnowledgePool_Destroy();
