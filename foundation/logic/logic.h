// Conditions, actions and the action scheduler.
//
// A definition (ConditionDef, ActionDef) is read from a resource file and
// says what to test or do; binding it to a context (a ContextTable holding
// the parameters of an event) makes a live Condition or Action. Every class
// of the two families is registered under its 32-bit type key in one of six
// registries (built on first use). Actions run at once or, through the
// action scheduler, after a delay in game time with a private deep copy of
// the context.
//
//   RegistryObject* def = nullptr;
//   if (!Registry_ReadReference(ActionDefRegistry(), reader, &def)) ...
//   ActionDef* a = static_cast<ActionDef*>(def);
//   Action* live = a->Bind(context);
//   live->Invoke(context);         // a delayed Sequence is scheduled
//   ...each frame: ActionScheduler_Fire() (update stage 0x3DB1ED0F)
#pragma once
#include <cstdint>

#include "foundation/containers/array.h"
#include "foundation/containers/registry.h"

struct HashTable;
// Event parameters: name hash -> owned RegistryObject of a class registered
// in the ContainerFactoryRegistry.
using ContextTable = HashTable;
class ChunkReader;
using ChunkWriter = ChunkReader;

Registry* ConditionDefRegistry();
Registry* ConditionRegistry();
Registry* ActionDefRegistry();
Registry* ActionRegistry();
Registry* BindingRegistry();
Registry* ContainerFactoryRegistry();

constexpr uint32_t kTypeKeyAllDef = 0xF0BBB25Fu;
constexpr uint32_t kTypeKeyAnyDef = 0x5A58A45Bu;
constexpr uint32_t kTypeKeyAll = 0x596AE503u;
constexpr uint32_t kTypeKeyAny = 0x6534FF87u;
constexpr uint32_t kTypeKeySequenceDef = 0xF749D9D8u;
constexpr uint32_t kTypeKeySequence = 0xDE61136Au;
constexpr uint32_t kBindingKeyFirst = 0x224B6B95u;
constexpr uint32_t kBindingKeySecond = 0xE0518C0Du;
constexpr uint32_t kActionSchedulerStage = 0x3DB1ED0Fu;
constexpr uint32_t kActionSchedulerMaxRuns = 512;
constexpr uint32_t kActionSchedulerHandlesPerBlock = 32;
// Sequences and condition pairs nested deeper than this are refused.
constexpr uint32_t kLogicReadDepthLimit = 32;

// ---- contexts ----
// A new table (16 buckets) holding a clone of every object of `source`
// (made through the ContainerFactoryRegistry; objects without a factory are
// left out). A null source gives an empty table. Null without memory.
ContextTable* ContextTable_Copy(const ContextTable* source);
// Deletes every object, clears the table and frees its buckets.
void ContextTable_Destroy(ContextTable* table);
// ContextTable_Destroy and frees the table made by ContextTable_Copy.
void ContextTable_Delete(ContextTable* table);
// Stores an owned object under key (false, not taken, when the key is
// present or without memory).
bool ContextTable_Put(ContextTable* table, uint32_t key, RegistryObject* object);
RegistryObject* ContextTable_Get(const ContextTable* table, uint32_t key);

class Condition;
class Action;

// ---- the two families ----
class ConditionDef : public RegistryObject {
 public:
  RegistryObject* Clone() const override;  // through ConditionDefRegistry
  bool Read(ChunkReader*) override { return true; }
  virtual bool Write(ChunkWriter*) const { return true; }
  virtual bool Test(const ContextTable* context) const = 0;
  virtual Condition* Bind(const ContextTable* context) const = 0;
};

class ActionDef : public RegistryObject {
 public:
  RegistryObject* Clone() const override;  // through ActionDefRegistry
  bool Read(ChunkReader*) override { return true; }
  virtual bool Write(ChunkWriter*) const { return true; }
  virtual bool Test(const ContextTable* context) const = 0;
  virtual Action* Bind(const ContextTable* context) const = 0;
};

class Condition : public RegistryObject {
 public:
  RegistryObject* Clone() const override;  // through ConditionRegistry
  bool Read(ChunkReader*) override { return true; }
  virtual bool Evaluate(const ContextTable* context) = 0;
};

class Action : public RegistryObject {
 public:
  RegistryObject* Clone() const override;  // through ActionRegistry
  bool Read(ChunkReader*) override { return true; }
  virtual bool Invoke(const ContextTable* context) = 0;
  virtual void Run(const ContextTable* context) = 0;
};

// ---- engine classes ----
// Actions run in order, at once or after `delay` seconds of game time.
class SequenceDef final : public ActionDef {
 public:
  ~SequenceDef() override;
  uint32_t TypeKey() const override { return kTypeKeySequenceDef; }
  // Version 1 (delay 0) or 2 (delay, then the children); written as 2.
  bool Read(ChunkReader* stream) override;
  bool Write(ChunkWriter* stream) const override;
  // True when any child's Test is.
  bool Test(const ContextTable* context) const override;
  // A Sequence of the children whose Test holds.
  Action* Bind(const ContextTable* context) const override;
  void DeleteChildren();

  Array<ActionDef*> children;
  float delay = 0.0f;
};

class Sequence final : public Action {
 public:
  explicit Sequence(const SequenceDef* def = nullptr) : definition(def) {}
  // Deletes the children, then cancels this sequence's pending runs.
  ~Sequence() override;
  uint32_t TypeKey() const override { return kTypeKeySequence; }
  // Schedules the run when the definition has a delay, else runs now.
  bool Invoke(const ContextTable* context) override;
  // Invokes every child in order; stops when a child destroyed the sequence.
  void Run(const ContextTable* context) override;

  const SequenceDef* definition;
  Array<Action*> children;
  bool* destroyedFlag = nullptr;  // set by the destructor while Run is active
};

// Two optional conditions; Test is true when each present one's Test is
// (for both classes).
class PairConditionDef : public ConditionDef {
 public:
  ~PairConditionDef() override;
  // Version 1, then the two children as object references.
  bool Read(ChunkReader* stream) override;
  bool Write(ChunkWriter* stream) const override;
  bool Test(const ContextTable* context) const override;
  void DeleteChildren();

  ConditionDef* first = nullptr;
  ConditionDef* second = nullptr;
};

class AllDef final : public PairConditionDef {
 public:
  uint32_t TypeKey() const override { return kTypeKeyAllDef; }
  Condition* Bind(const ContextTable* context) const override;
};

class AnyDef final : public PairConditionDef {
 public:
  uint32_t TypeKey() const override { return kTypeKeyAnyDef; }
  Condition* Bind(const ContextTable* context) const override;
};

class PairCondition : public Condition {
 public:
  ~PairCondition() override;
  const PairConditionDef* definition = nullptr;
  Condition* first = nullptr;
  Condition* second = nullptr;
};

// False when the first is present and false; else the second's result (true
// without one).
class All final : public PairCondition {
 public:
  uint32_t TypeKey() const override { return kTypeKeyAll; }
  bool Evaluate(const ContextTable* context) override;
};

// True when the first is absent or true; else the second's result (true
// without one).
class Any final : public PairCondition {
 public:
  uint32_t TypeKey() const override { return kTypeKeyAny; }
  bool Evaluate(const ContextTable* context) override;
};

// A {condition definition, action definition} pair of the BindingRegistry.
class ActionBinding final : public RegistryObject {
 public:
  explicit ActionBinding(uint32_t key) : key_(key) {}
  ~ActionBinding() override;
  uint32_t TypeKey() const override { return key_; }
  RegistryObject* Clone() const override;  // through BindingRegistry
  bool Read(ChunkReader*) override { return true; }
  ConditionDef* condition = nullptr;
  ActionDef* action = nullptr;

 private:
  uint32_t key_;
};

// ---- object references ----
// Version 2, type key, byte size, the object's data; a null object is
// version 2 then key 0.
bool LogicRef_Write(ChunkWriter* stream, const RegistryObject* object,
                    bool (*write)(const RegistryObject*, ChunkWriter*));
// Reads a reference that may be null (version 2, key 0: *object null, true).
// On false *object is null (a half-read object is deleted).
bool LogicRef_ReadOptional(Registry* registry, ChunkReader* stream, RegistryObject** object);

// ---- the action scheduler ----
struct ScheduledRun {
  float time;      // game total at which it runs
  Action* action;  // not owned
  int32_t handle;  // holds the context copy
};

// Copies the context, takes a handle and inserts the run before runs of the
// same time. False, nothing kept, without a handle or with 512 runs pending.
bool ActionScheduler_Schedule(float delay, Action* action, const ContextTable* context);
// Runs every pending run whose time has come (also those scheduled by the
// runs themselves). Each entry is taken out before it runs.
void ActionScheduler_Fire();
// Drops every pending run of the action; true when one was dropped.
bool ActionScheduler_Cancel(Action* action);
// Destroys every context and frees all handle blocks.
void ActionScheduler_Clear();
// The pending runs in time order.
const ScheduledRun* ActionScheduler_Runs(uint32_t* count);
// The context held by a live handle, or null.
ContextTable* ActionScheduler_Context(int32_t handle);
// Binds ActionScheduler_Fire to its update stage.
void ActionScheduler_InstallStage();
