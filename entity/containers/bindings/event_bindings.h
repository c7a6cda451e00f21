// The conditions and actions of container event bindings: descriptions
// (stored in group definitions, registered in ConditionDefRegistry and
// ActionDefRegistry) and the runtimes they bind to (ConditionRegistry,
// ActionRegistry). A description's Test says whether it suits the tree the
// group lives in (the context's tree word); Bind makes its runtime.
//
// Stored forms: u32 version, then the fields:
//   group state     1: spare word, target state
//   parent state    1: target state, spare word
//   child state     1: child definition id, target state
//   event source    1: source definition id
//   fire links      1: event key
//   set state       1: state vector; 2 (written): state vector, u32 bit 0
//                   replicate
//   damage children 1: one id, min, max; 2 (written): id array, min, max
//   instance effect 1: instance id, effect id, one byte aim-down flag
//   damage self     1: spare word, min, max
//   damage parent   1: min, max
// Another version makes Read false with nothing more read.
#pragma once
#include <cstdint>

#include "entity/containers/states/state_table.h"
#include "foundation/containers/array.h"
#include "foundation/logic/logic.h"

constexpr uint32_t kGroupStateConditionType = 0x54D9BA0Cu;
constexpr uint32_t kParentStateConditionType = 0x8CD41EB6u;
constexpr uint32_t kChildStateConditionType = 0xC0E2404Cu;
constexpr uint32_t kEventSourceConditionType = 0x4E114120u;
constexpr uint32_t kGroupStateCheckType = 0x12F250B6u;
constexpr uint32_t kParentStateCheckType = 0xBEC738CCu;
constexpr uint32_t kChildStateCheckType = 0x0032AD21u;
constexpr uint32_t kEventSourceCheckType = 0x7A1C6B22u;

constexpr uint32_t kFireEventLinksActionType = 0xCA7B34BCu;
constexpr uint32_t kSetStateActionType = 0x89F594DAu;
constexpr uint32_t kDamageChildrenActionType = 0x2DBEE9E7u;
constexpr uint32_t kInstanceEffectActionType = 0xFFA9F5BEu;
constexpr uint32_t kDamageSelfActionType = 0x6DABF855u;
constexpr uint32_t kDamageParentActionType = 0xA3353973u;
constexpr uint32_t kFireEventLinksCallType = 0xF0627006u;
constexpr uint32_t kSetStateCallType = 0x50DF5228u;
constexpr uint32_t kDamageChildrenCallType = 0x2A8850FCu;
constexpr uint32_t kInstanceEffectCallType = 0xBE0AE8C4u;
constexpr uint32_t kDamageSelfCallType = 0xF1F41E4Du;
constexpr uint32_t kDamageParentCallType = 0x58D1EE23u;

// ---- conditions ----

// The three state conditions: two words whose meaning depends on the type.
class StateConditionDef final : public ConditionDef {
 public:
  explicit StateConditionDef(uint32_t type) : type_(type) {}
  uint32_t TypeKey() const override { return type_; }
  bool Read(ChunkReader* stream) override;
  bool Write(ChunkWriter* stream) const override;
  bool Test(const ContextTable* context) const override;
  Condition* Bind(const ContextTable* context) const override;
  uint32_t Target() const;
  uint32_t ChildId() const { return words[0]; }  // the child-state condition's
  uint32_t words[2] = {0, 0};

 private:
  uint32_t type_;
};

class EventSourceConditionDef final : public ConditionDef {
 public:
  uint32_t TypeKey() const override { return kEventSourceConditionType; }
  bool Read(ChunkReader* stream) override;
  bool Write(ChunkWriter* stream) const override;
  bool Test(const ContextTable* context) const override;
  Condition* Bind(const ContextTable* context) const override;
  uint32_t sourceId = 0;
};

// True once per change of a channel of the watched group into the target.
class StateCheck final : public Condition {
 public:
  StateCheck(uint32_t type, const StateConditionDef* d);
  uint32_t TypeKey() const override { return type_; }
  bool Evaluate(const ContextTable* context) override;
  const StateConditionDef* description;
  int32_t pathId = -1;
  uint32_t target;
  Array<uint32_t> lastSeen;

 private:
  uint32_t type_;
};

class EventSourceCheck final : public Condition {
 public:
  explicit EventSourceCheck(const EventSourceConditionDef* d) : description(d) {}
  uint32_t TypeKey() const override { return kEventSourceCheckType; }
  bool Evaluate(const ContextTable* context) override;
  const EventSourceConditionDef* description;
};

// ---- actions ----

// The base of the six descriptions: Test is true for the component tree
// (the instance effect: the block tree).
class BindingActionDef : public ActionDef {
 public:
  bool Test(const ContextTable* context) const override;
};

class FireEventLinksActionDef final : public BindingActionDef {
 public:
  uint32_t TypeKey() const override { return kFireEventLinksActionType; }
  bool Read(ChunkReader* stream) override;
  bool Write(ChunkWriter* stream) const override;
  Action* Bind(const ContextTable* context) const override;
  uint32_t eventKey = 0xFFFFFFFFu;
};

class SetStateActionDef final : public BindingActionDef {
 public:
  SetStateActionDef() { vector.values[0] = 0; }
  uint32_t TypeKey() const override { return kSetStateActionType; }
  bool Read(ChunkReader* stream) override;
  bool Write(ChunkWriter* stream) const override;
  Action* Bind(const ContextTable* context) const override;
  StateVector vector;
  bool replicate = true;
};

class DamageChildrenActionDef final : public BindingActionDef {
 public:
  uint32_t TypeKey() const override { return kDamageChildrenActionType; }
  bool Read(ChunkReader* stream) override;
  bool Write(ChunkWriter* stream) const override;
  Action* Bind(const ContextTable* context) const override;
  IntArray ids;
  float minimum = 50.0f;
  float maximum = 50.0f;
};

class InstanceEffectActionDef final : public BindingActionDef {
 public:
  uint32_t TypeKey() const override { return kInstanceEffectActionType; }
  bool Read(ChunkReader* stream) override;
  bool Write(ChunkWriter* stream) const override;
  bool Test(const ContextTable* context) const override;
  Action* Bind(const ContextTable* context) const override;
  uint32_t instanceId = 0;
  uint32_t effectId = 0;
  bool aimDown = false;
};

// Damage self (a spare word first) and damage parent.
class DamageActionDef final : public BindingActionDef {
 public:
  explicit DamageActionDef(uint32_t type) : type_(type) {}
  uint32_t TypeKey() const override { return type_; }
  bool Read(ChunkReader* stream) override;
  bool Write(ChunkWriter* stream) const override;
  Action* Bind(const ContextTable* context) const override;
  uint32_t spare = 0;
  float minimum = 50.0f;
  float maximum = 50.0f;

 private:
  uint32_t type_;
};

// One runtime for every action; what it does follows its description.
class BindingCall final : public Action {
 public:
  BindingCall(uint32_t type, const ActionDef* d) : description(d), type_(type) {}
  uint32_t TypeKey() const override { return type_; }
  bool Invoke(const ContextTable* context) override;
  void Run(const ContextTable*) override {}
  const ActionDef* description;
  int32_t pathId = -1;       // set state, damage self, instance effect (the parent)
  uint32_t childIndex = 0;   // instance effect
  Array<int32_t> paths;      // damage children

 private:
  uint32_t type_;
};

// min + (max - min) r with a fresh draw r in [0, 1).
float BindingDamage_Amount(float minimum, float maximum);
