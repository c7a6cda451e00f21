// Owned callables and the ordered lists of named frame stages.
//
// The work of a frame is three ordered lists of stages, each a name hash
// bound to a callable. The engine reserves its stage names at start-up (most
// with an empty callable, as anchors); an owner binds its function to its
// name, the game inserts its own stages before or after named ones, and
// switches or removes stages by name. The first registration of a key wins.
//
//   static void Gui_Update() { ... }
//   StageList* upd = Engine_StageList(kStageListUpdate);
//   StageList_SetFunctor(upd, 0x607292AA, FunctionFunctor(&Gui_Update));
//   StageList_InsertAfter(upd, 0x8B870229, myKey, FunctionFunctor(&Mine));
//   StageList_Run(upd);
#pragma once
#include <cstdint>
#include <new>

class Allocator;

// An abstract callable owned by whoever holds it.
class Functor {
 public:
  virtual ~Functor();
  // Copies itself into `memory` (at least Size() bytes, 16-aligned).
  virtual Functor* CloneInto(void* memory) const = 0;
  // Copies itself onto the aligned heap (free with Functor_Delete); null
  // when out of memory.
  virtual Functor* CloneHeap() const;
  virtual void Invoke() = 0;
  virtual bool IsEmpty() const = 0;
  virtual uint32_t Size() const = 0;
};

// Destroys a functor made by CloneHeap (null is ignored).
void Functor_Delete(Functor* functor);

// A Functor over a plain function; empty when the function is null.
class FunctionFunctor : public Functor {
 public:
  using Function = void (*)();
  explicit FunctionFunctor(Function fn = nullptr) : fn_(fn) {}
  Functor* CloneInto(void* memory) const override { return new (memory) FunctionFunctor(fn_); }
  void Invoke() override {
    if (fn_) fn_();
  }
  bool IsEmpty() const override { return fn_ == nullptr; }
  uint32_t Size() const override { return sizeof(FunctionFunctor); }

  static constexpr uint32_t kKind = 8;
  uint32_t kind = kKind;

 private:
  Function fn_;
};

// A Functor calling a member function on an object; empty when either is
// null.
template <class T>
class MethodFunctor : public Functor {
 public:
  using Method = void (T::*)();
  MethodFunctor(T* object, Method method) : object_(object), method_(method) {}
  Functor* CloneInto(void* memory) const override { return new (memory) MethodFunctor(object_, method_); }
  void Invoke() override {
    if (object_ && method_) (object_->*method_)();
  }
  bool IsEmpty() const override { return !object_ || !method_; }
  uint32_t Size() const override { return sizeof(MethodFunctor); }

 private:
  T* object_;
  Method method_;
};

struct StageNode {
  StageNode* prev;
  StageNode* next;
  uint32_t key;
  uint8_t enabled;  // owners switch a stage off by clearing it
  uint8_t removed;  // removed during a run; freed when the run ends
  Functor* functor;  // heap clone; null when the registered functor was empty
  Functor* retired;  // replaced during a run; deleted when the run ends
};
// The size of a node slot in the shared node pool.
constexpr uint32_t kStageNodeSize = 48;
constexpr uint32_t kStageNodePoolCount = 256;

struct StageList {
  // Nodes come from `allocator`, or the aligned heap when it is null. The
  // default is the shared pool of 256 nodes.
  StageList();
  explicit StageList(Allocator* nodeAllocator);
  ~StageList();
  StageList(const StageList&) = delete;
  StageList& operator=(const StageList&) = delete;

  Allocator* allocator;
  StageNode sentinel;  // sentinel.next = first, sentinel.prev = last
  uint32_t count;
  int32_t runDepth;    // > 0 while StageList_Run walks the list
  uint32_t pendingSweep;  // removals or replaced callables to finish after a run
};

// The shared node pool (256 slots of 48 bytes) as an allocator.
Allocator* StageList_NodeAllocator();
// Slots of the shared pool currently in use.
uint32_t StageList_NodePoolUsed();

// Append / prepend a stage with a clone of the functor, enabled, when no
// stage has the key. False when the key exists (nothing changes) or no node
// can be had.
bool StageList_Append(StageList* list, uint32_t key, const Functor& functor);
bool StageList_Prepend(StageList* list, uint32_t key, const Functor& functor);
// Inserts directly before / after the stage `anchorKey` when `key` is absent
// and the anchor exists.
bool StageList_InsertBefore(StageList* list, uint32_t anchorKey, uint32_t key, const Functor& functor);
bool StageList_InsertAfter(StageList* list, uint32_t anchorKey, uint32_t key, const Functor& functor);
// The node of the key, or StageList_End(list) when there is none.
StageNode* StageList_Find(StageList* list, uint32_t key);
inline StageNode* StageList_End(StageList* list) { return &list->sentinel; }
inline StageNode* StageList_First(StageList* list) { return list->sentinel.next; }
// Replaces the callable of an existing stage (binding an owner's function to
// a reserved name). False when the key is absent or out of memory.
bool StageList_SetFunctor(StageList* list, uint32_t key, const Functor& functor);
// Switches a stage on or off by key. False when the key is absent.
bool StageList_SetEnabled(StageList* list, uint32_t key, bool enabled);
// Removes the stage with the key (deferred to the end of a run when called
// from inside one). False when absent.
bool StageList_Remove(StageList* list, uint32_t key);
// Deletes the node's functor and returns the node to the list's allocator.
// The node must already be unlinked.
void StageList_FreeNode(StageList* list, StageNode* node);
// Frees every node; count 0. Inside a run the stages are removed as by
// StageList_Remove and freed when the run ends.
void StageList_Clear(StageList* list);
// Invokes every enabled stage with a callable, first to last.
void StageList_Run(StageList* list);

// Stage timing, for the run summary and benchmarks: the wall time spent in
// watched stages (of any list, by key) and in whole runs of watched lists,
// added to one of a few sums. Lists are run on the main thread; so is this.
constexpr uint32_t kStageTimeSlots = 8;
// Times the stage `key` into sum `slot` (at most 32 stages are watched).
void StageTiming_Watch(uint32_t key, uint32_t slot);
// Times every run of the list into sum `slot`.
void StageTiming_WatchList(const StageList* list, uint32_t slot);
// Watches nothing; every sum 0.
void StageTiming_Clear();
// The sum of the slot in seconds since its last take; it restarts at 0.
double StageTiming_Take(uint32_t slot);

// The engine's three lists: the first (update-time draw) list, the second
// (renderer) list and the update list.
enum EngineStageListId : uint32_t {
  kStageListFirst = 0,
  kStageListSecond = 1,
  kStageListUpdate = 2,
};
StageList* Engine_StageList(EngineStageListId id);
// Start-up: clears the first list and fills the first and second lists.
void Engine_RegisterStages();
// Start-up: clears and fills the update list.
void Engine_RegisterUpdateStages();
// Shutdown: clears all three lists.
void Engine_ClearStages();

// The name other subsystems use for registering into the engine's ordered
// handler lists.
inline bool HandlerRegistry_Add(StageList* list, uint32_t key, const Functor& functor) {
  return StageList_Append(list, key, functor);
}
