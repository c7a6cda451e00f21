// Objects hung on the physics step. A registered StepListener has its Step
// run once per physics step, before the bodies are integrated, while its
// flag 0x2 is set; setting flag 0x1 has it destroyed right after its next
// run. The listener table (16 buckets by id & 15) owns what it holds.
//
//   MyListener* l = new MyListener;            // derived from StepListener
//   l->id = StepListeners_TakeId();
//   l->flags = kStepListenerRuns;
//   if (!StepListener_Register(l)) l->Destroy();  // the id is taken
//
// The world's step hook set (4 buckets) is a second table of the same kind
// whose members' Step runs at the very start of each step.
#pragma once
#include <cstdint>

// Flags word.
constexpr uint32_t kStepListenerDelete = 0x1;
constexpr uint32_t kStepListenerRuns = 0x2;
// An id that never collides with another listener.
constexpr int32_t kStepListenerNoId = 999;

class StepListener {
 public:
  virtual ~StepListener() = default;
  // Unregisters the listener, then frees it.
  virtual void Destroy();
  // Runs once per physics step while flag 0x2 is set.
  virtual void Step() {}
  // Left empty by every listener of this library.
  virtual void Idle() {}

  int32_t id = kStepListenerNoId;
  uint32_t flags = 0;
};

// The next value of the global listener id counter.
int32_t StepListeners_TakeId();
// False when the id is not 999 and a registered listener of the same id is
// not marked for deletion; otherwise pushed at the head of its bucket.
bool StepListener_Register(StepListener* listener);
// False when the listener is not registered.
bool StepListener_Unregister(StepListener* listener);
// Every bucket in order: Step for flag 0x2, then Destroy for flag 0x1.
void StepListeners_Run();
// Destroys every registered listener and restarts the id counter at 0.
void StepListeners_DeleteAll();
// Forgets every listener without destroying it.
void StepListeners_Clear();
void StepListeners_Init();
uint32_t StepListeners_Count();

// The world's step hooks: Step of each member at the start of every step.
void StepHooks_Init();
void StepHooks_RunAll();
// Forgets every hook (world reset).
void StepHooks_Clear();
