// The AI system base: the module object the engine creates at its second
// initialisation and updates every frame (the game derives its AI module
// from it), with the three pieces of global AI state it owns: the list of
// every behaviour-tree instance, the AI world that holds the game's AI
// objects by id, and a timed-entry list whose entries expire after their
// lifetime.
//
// Frame (AISystem_Update): Update on every Enabled instance, the behaviour-
// tree timer list (each instance's 0.1 s Tick), the second timer list,
// EndFrame on every instance updated this frame, then the timed entries.
// The engine's timer lists pace themselves (timers spread over frames,
// fired every 0.95 to 1.05 intervals within a time budget); ResetTimers
// rewinds both AI lists to no time elapsed and a step of 1/30 s.
//
// The module also holds the animation library holder: made by Init, it goes
// with the animation assets in the clean-up at Shutdown.
#pragma once
#include <cstdint>

#include "foundation/containers/avl_map.h"
#include "foundation/math/vec.h"

class BTInstance;
struct BlockPool;
struct TimerList;

// ---- the instance list -------------------------------------------------------

struct AIInstanceNode {
  BTInstance** value;  // the node's own instance field
  AIInstanceNode* prev;
  AIInstanceNode* next;
  BTInstance* instance;
};

// Links a new node for the instance at the end of the list (null when out
// of memory).
AIInstanceNode* AIInstanceList_NewNode(BTInstance* instance);
// Unlinks the instance's node; false when it is not listed.
bool AIInstanceList_Remove(BTInstance* instance);
void AIInstanceList_Clear();
uint32_t AIInstanceList_Count();
// The first node and the end sentinel of a walk.
AIInstanceNode* AIInstanceList_First();
AIInstanceNode* AIInstanceList_End();
// The first listed instance whose owner's GUID is key; null for 999.
BTInstance* AIInstance_FindByOwner(uint32_t key);

// ---- the AI world --------------------------------------------------------------

class AIWorld {
 public:
  AIWorld();
  virtual ~AIWorld();
  virtual void Reset();
  virtual void Clear();
  AvlMap objects;
};
// The object of an id in the world's map and the maps chained to it; null
// for id 0.
void* AIWorld_FindById(AIWorld* world, uint32_t id);

// ---- timed entries ----------------------------------------------------------------

struct TimedEntry {
  uint32_t a;
  uint32_t b;
  float x, y, z;
  uint32_t c;
  uint32_t d;
  float remaining;
  uint32_t e;
};
static_assert(sizeof(TimedEntry) == 36);

struct TimedEntryNode {
  TimedEntry* entry;
  TimedEntryNode* prev;
  TimedEntryNode* next;
};

class TimedEntryList {
 public:
  virtual ~TimedEntryList();
  // Makes the entry pool (18 blocks a chunk). Blocks are 40 bytes, not the
  // entry's 36: the game's stimulus records share the pool.
  virtual bool Init();
  // Ages every entry by the frame delta; an entry below 0 goes.
  virtual void Update(float dt);
  virtual void Shutdown();
  // A new entry at the head with the stimulus lifetime; nothing when the
  // pool is exhausted.
  virtual void Add(uint32_t a, uint32_t b, const Vec3& position, uint32_t c, uint32_t d, uint32_t e);
  virtual void Clear();

  BlockPool* entryPool = nullptr;
  BlockPool* secondPool = nullptr;  // the game's subclass
  TimedEntryNode* head = nullptr;
  TimedEntryNode* tail = nullptr;
  uint32_t count = 0;
  float lifetime = 2.0f;  // the stimulus lifetime setting
};

// ---- the module ---------------------------------------------------------------------

class AISystem {
 public:
  AISystem();
  virtual ~AISystem();
  virtual bool Init();
  virtual void Update();
  virtual void AfterUpdate() {}
  virtual void Shutdown();
  virtual void ClearTimedEntries();
  virtual void EntityHook() {}
  virtual TimedEntryList* CreateTimedEntryList();
  // Deletes the list the holder points to and empties the holder.
  virtual void DeleteObject(TimedEntryList** holder);
  virtual AIWorld* CreateWorld();
  virtual void ResetTimers();

  AIWorld* world = nullptr;
  TimedEntryList* timedEntries = nullptr;
  TimerList* treeTimers = nullptr;
  TimerList* secondTimers = nullptr;
};

// A timer list back at no time elapsed and a step of 1/30 s (null: nothing).
void AISystem_ResetTimerList(TimerList* list);
constexpr float kAISystemTimerStep = 1.0f / 30.0f;

// The module (null outside AISystem_Init .. AISystem_Shutdown) and the
// engine's per-frame callbacks: the module's update and the operation after
// it, when a module exists.
AISystem* AISystem_Get();
void AISystem_Forward2();
void AISystem_Forward3();
// The engine steps: create and start the module (or a module made by the
// game, set with AISystem_SetFactory), shut it down and delete it, and the
// level reset (the timed entries cleared).
using AISystemMakeFn = AISystem* (*)();
void AISystem_SetFactory(AISystemMakeFn make);
void AISystem_InitStep();
void AISystem_ShutdownStep();
void AISystem_LevelReset();

// Update list stage of the module's update and first/second list stage of
// the operation after it.
constexpr uint32_t kAISystemUpdateStage = 0x4449CBD3u;
constexpr uint32_t kAISystemAfterStage = 0x3E94D4A0u;
