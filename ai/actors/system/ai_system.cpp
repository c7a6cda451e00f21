// The AI system base, the instance list, the AI world and timed entries.
#include "ai/actors/system/ai_system.h"
#include "network/base/net_game.h"

#include <new>

#include "ai/behaviour/core/bt_instance.h"
#include "ai/behaviour/core/bt_owner.h"
#include "ai/behaviour/core/bt_registry.h"
#include "animation/assets/anim_asset.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/memory/block_pool.h"
#include "foundation/time/clock.h"
#include "foundation/time/timer_list.h"

namespace {

// Head and tail are sentinels stored inside the list itself, so linking and unlinking never test
// for a missing neighbour. An empty list is head and tail pointing at each other. Nodes keep the
// addresses of these members, so the state must stay where it was built.
struct AIInstanceListState {
  AIInstanceNode head{nullptr, nullptr, nullptr, nullptr};
  AIInstanceNode tail{nullptr, nullptr, nullptr, nullptr};
  uint32_t count = 0;
  AIInstanceListState() {
    head.next = &tail;
    tail.prev = &head;
  }
  ~AIInstanceListState() { AIInstanceList_Clear(); }
};

// Built on first use, so an instance created during static initialisation already finds a working
// list.
AIInstanceListState& AiInstances() {
  static AIInstanceListState list;
  return list;
}

// The animation library holder: the object the animation assets' clean-up
// destroys with them.
class AISystemAnimLibraryHolder : public AnimAssetAuxiliary {};

AISystem* g_aiSystem = nullptr;
AISystemMakeFn g_aiSystemMake = nullptr;

}  // namespace

// ---- instance list ------------------------------------------------------------------

AIInstanceNode* AIInstanceList_NewNode(BTInstance* instance) {
  AIInstanceListState& l = AiInstances();
  // The new node goes before the tail sentinel, which keeps the walk in creation order. Its value
  // pointer can only be set afterwards, because it refers to a field of the node being allocated.
  AIInstanceNode* n = new (std::nothrow) AIInstanceNode{nullptr, l.tail.prev, &l.tail, instance};
  if (!n) return nullptr;
  n->value = &n->instance;
  l.tail.prev->next = n;
  l.tail.prev = n;
  ++l.count;
  return n;
}

// Linear search that drops the first match only. An instance linked twice would need two calls,
// and the instance itself is not deleted.
bool AIInstanceList_Remove(BTInstance* instance) {
  AIInstanceListState& l = AiInstances();
  for (AIInstanceNode* n = l.head.next; n != &l.tail; n = n->next)
    if (n->instance == instance) {
      n->prev->next = n->next;
      n->next->prev = n->prev;
      delete n;
      --l.count;
      return true;
    }
  return false;
}

// Frees the nodes but leaves the instances alone, then joins the sentinels again so the list can
// be reused.
void AIInstanceList_Clear() {
  AIInstanceListState& l = AiInstances();
  for (AIInstanceNode* n = l.head.next; n != &l.tail;) {
    AIInstanceNode* next = n->next;
    delete n;
    n = next;
  }
  l.head.next = &l.tail;
  l.tail.prev = &l.head;
  l.count = 0;
}

uint32_t AIInstanceList_Count() { return AiInstances().count; }
AIInstanceNode* AIInstanceList_First() { return AiInstances().head.next; }
AIInstanceNode* AIInstanceList_End() { return &AiInstances().tail; }

// Several owners may report kEntityGuidNone, so that key would match an arbitrary one of them. It
// is refused before the walk, and instances without an owner are skipped.
BTInstance* AIInstance_FindByOwner(uint32_t key) {
  if (key == kEntityGuidNone) return nullptr;
  AIInstanceListState& l = AiInstances();
  for (AIInstanceNode* n = l.head.next; n != &l.tail; n = n->next)
    if (n->instance->owner && n->instance->owner->GetGuid() == key) return n->instance;
  return nullptr;
}

// ---- world ----------------------------------------------------------------------------

AIWorld::AIWorld() { AvlMap_Init(&objects, true); }
// In a destructor this call resolves to AIWorld's own Clear, never to an override in a derived
// world.
AIWorld::~AIWorld() { Clear(); }
void AIWorld::Reset() { Clear(); }
// The map is initialised again straight after it is destroyed, so the world can take objects at
// once.
void AIWorld::Clear() {
  AvlMap_Destroy(&objects);
  AvlMap_Init(&objects, true);
}

void* AIWorld_FindById(AIWorld* world, uint32_t id) {
  if (!world || id == 0) return nullptr;
  void** slot = AvlMap_Find(&world->objects, id);
  return slot ? *slot : nullptr;
}

// ---- timed entries ---------------------------------------------------------------------

TimedEntryList::~TimedEntryList() { Shutdown(); }

// A pool that already exists is kept, so calling this again does not strand entries allocated from
// it.
bool TimedEntryList::Init() {
  if (!entryPool) entryPool = BlockPool_New(18, 40);
  return entryPool != nullptr;
}

void TimedEntryList::Update(float dt) {
  for (TimedEntryNode* n = head; n;) {
    TimedEntryNode* next = n->next;
    // Expiry needs a value strictly below zero. With 2.0 s left, steps of 1.5 and 0.5 bring the
    // entry to exactly 0 and it stays; the next positive step removes it.
    n->entry->remaining -= dt;
    if (n->entry->remaining < 0.0f) {
      // A null prev marks the head and a null next the tail, as this list has no sentinels; the
      // list's own ends then have to move instead of a neighbour's link.
      if (n->prev) n->prev->next = n->next;
      else head = n->next;
      if (n->next) n->next->prev = n->prev;
      else tail = n->prev;
      BlockPool_Free(entryPool, n->entry);
      delete n;
      --count;
    }
    n = next;
  }
}

// An entry takes two allocations: its data from the pool and its link node from the heap. If the
// second fails, the pool block is handed back and the list is unchanged.
void TimedEntryList::Add(uint32_t a, uint32_t b, const Vec3& p, uint32_t c, uint32_t d, uint32_t e) {
  if (!entryPool) return;
  void* block = BlockPool_Alloc(entryPool);
  if (!block) return;
  TimedEntryNode* n = new (std::nothrow) TimedEntryNode{nullptr, nullptr, head};
  if (!n) {
    BlockPool_Free(entryPool, block);
    return;
  }
  // The entry copies the lifetime at this moment, so changing the setting later affects new
  // entries only.
  n->entry = new (block) TimedEntry{a, b, p.x, p.y, p.z, c, d, lifetime, e};
  if (head) head->prev = n;
  else tail = n;
  head = n;
  ++count;
}

void TimedEntryList::Clear() {
  while (TimedEntryNode* n = head) {
    head = n->next;
    if (entryPool) BlockPool_Free(entryPool, n->entry);
    delete n;
  }
  tail = nullptr;
  count = 0;
}

// Entries go back to the pool before the pool is deleted. The pointers are nulled because the
// destructor runs this again after the module has already shut the list down.
void TimedEntryList::Shutdown() {
  Clear();
  BlockPool_Delete(secondPool);
  secondPool = nullptr;
  BlockPool_Delete(entryPool);
  entryPool = nullptr;
}

// ---- module -------------------------------------------------------------------------------

AISystem::AISystem() = default;
// Only the timer lists are released here. The world and the timed entries are released by
// Shutdown, which has to run first.
AISystem::~AISystem() {
  delete treeTimers;
  delete secondTimers;
}

TimedEntryList* AISystem::CreateTimedEntryList() { return new (std::nothrow) TimedEntryList(); }

void AISystem::DeleteObject(TimedEntryList** holder) {
  if (!holder) return;
  delete *holder;
  *holder = nullptr;
}
AIWorld* AISystem::CreateWorld() { return new (std::nothrow) AIWorld(); }

// The world and the timed entries come from virtual calls, so a derived module can supply its own
// types. The result reports only the timed-entry list and its pool; the other pieces may be null
// and are tested where they are used.
bool AISystem::Init() {
  world = CreateWorld();
  if (world) world->Reset();
  AnimAsset_SetAuxiliary(new (std::nothrow) AISystemAnimLibraryHolder());
  BTDefinitionRegistry_SetLibraryReader(new (std::nothrow) BTLibraryReader());
  BTInstance_RegisterNodeSizes();
  // The engine timers' queue nodes come from the timer node pool (refused,
  // and left as they are, while a timer list holds nodes).
  TimerQueue_SetNodeHooks(&TimerQueue_PoolNodeAlloc, &TimerQueue_PoolNodeFree);
  // Timer lists that a derived module made beforehand are kept; ResetTimers then gives both the
  // same starting pace.
  if (!treeTimers) treeTimers = new (std::nothrow) TimerList();
  if (!secondTimers) secondTimers = new (std::nothrow) TimerList();
  ResetTimers();
  timedEntries = CreateTimedEntryList();
  return timedEntries && timedEntries->Init();
}

// Only the pacing values are rewound; timers already in the list are not removed.
void AISystem_ResetTimerList(TimerList* list) {
  if (!list) return;
  list->lastUpdateTime = 0.0f;
  list->smoothedStep = kAISystemTimerStep;
  list->updateCount = 0;
}

void AISystem::ResetTimers() {
  AISystem_ResetTimerList(treeTimers);
  AISystem_ResetTimerList(secondTimers);
}

void AISystem::Update() {
  // The level's soldiers think on the host alone: a client shows them from
  // the host's records, and what its own copies decided (their shots, their
  // weapons) the host would refuse.
  if (NetGame_IsNetworked() && !NetGame_IsAuthority()) return;
  // One step value serves the whole frame, so instances and timed entries age by the same amount.
  const float dt = GameClock_Step();
  // The next node is taken first: an instance's update may end its owner.
  for (AIInstanceNode* n = AIInstanceList_First(); n != AIInstanceList_End();) {
    AIInstanceNode* next = n->next;
    if (n->instance->flags & kBTInstanceEnabled) n->instance->Update(dt);
    n = next;
  }
  if (treeTimers) TimerList_Update(treeTimers);
  if (secondTimers) TimerList_Update(secondTimers);
  // This walk goes by the updated-this-frame flag, not the enabled one, so an instance that was
  // switched off after its update still ends its frame. It follows both timer lists so that ticks
  // fall inside the frame.
  for (AIInstanceNode* n = AIInstanceList_First(); n != AIInstanceList_End();) {
    AIInstanceNode* next = n->next;
    if (n->instance->flags & kBTInstanceUpdatedThisFrame) n->instance->EndFrame();
    n = next;
  }
  if (timedEntries) timedEntries->Update(dt);
}

void AISystem::ClearTimedEntries() {
  if (timedEntries) timedEntries->Clear();
}

void AISystem::Shutdown() {
  if (timedEntries) {
    timedEntries->Shutdown();
    DeleteObject(&timedEntries);
  }
  delete world;
  world = nullptr;
  // Instances that outlive the module lose their trees and timers here:
  // their nodes live in the pools and their timers in the lists that go.
  for (AIInstanceNode* n = AIInstanceList_First(); n != AIInstanceList_End(); n = n->next) {
    n->instance->StopUpdates();
    BTInstance_PopAll(n->instance);
  }
  delete treeTimers;
  treeTimers = nullptr;
  delete secondTimers;
  secondTimers = nullptr;
  // The pools and definitions go only after every listed instance has dropped its trees, since
  // nodes live in the pools and read their definitions.
  BTInstance_DeletePools();
  BTDefinitionRegistry_Clear();
  // The animation library's clean-up: the assets and the holder.
  AnimAsset_ClearAll();
}

AISystem* AISystem_Get() { return g_aiSystem; }

void AISystem_Forward2() {
  if (g_aiSystem) g_aiSystem->Update();
}

void AISystem_Forward3() {
  if (g_aiSystem) g_aiSystem->AfterUpdate();
}

void AISystem_SetFactory(AISystemMakeFn make) { g_aiSystemMake = make; }

void AISystem_InitStep() {
  if (g_aiSystem) return;
  // The factory is read only here, so it must be set before this step. The global is assigned
  // before Init, which lets code called from Init reach the module through AISystem_Get.
  g_aiSystem = g_aiSystemMake ? g_aiSystemMake() : new (std::nothrow) AISystem();
  if (g_aiSystem) g_aiSystem->Init();
}

void AISystem_ShutdownStep() {
  if (!g_aiSystem) return;
  // The global stays set during Shutdown because the tree services look up the timer list through
  // AISystem_Get while instances are being stopped.
  g_aiSystem->Shutdown();
  delete g_aiSystem;
  g_aiSystem = nullptr;
}

// Only timed entries are dropped; the world, the instances and the timers carry over.
void AISystem_LevelReset() {
  if (g_aiSystem) g_aiSystem->ClearTimedEntries();
}
