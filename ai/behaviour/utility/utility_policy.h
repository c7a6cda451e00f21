// Selection policies: the winner among the scored candidates of a utility
// choice. Best draws only on a tie; the others sort by score and draw one
// among the best m (m from a count, a percentage of the candidates, or the
// records within a percentage of the best score).
//
//   UtilityPolicy* p = UtilityPolicy_Create(1);     // top five
//   uint32_t index;
//   if (p->Bind(node) && p->Select(candidates, count, &index)) ...
//   p->Destroy();
#pragma once
#include <cstdint>

#include "ai/behaviour/core/bt_param.h"

class BTNode;
struct UtilityCandidate;

class UtilityPolicy {
 public:
  explicit UtilityPolicy(uint32_t type) : type(type) {}
  virtual ~UtilityPolicy() = default;
  UtilityPolicy(const UtilityPolicy&) = delete;
  UtilityPolicy& operator=(const UtilityPolicy&) = delete;
  void Destroy() { delete this; }
  // Member version 0, the base word, the amount binding (types 1 to 3).
  virtual bool Load(ChunkReader* reader);
  virtual void Save(ChunkWriter* writer);
  virtual bool Bind(BTNode* /*node*/) { return true; }
  // count >= 1; may reorder the records; index of the winner.
  virtual bool Select(UtilityCandidate* candidates, uint32_t count, uint32_t* index) = 0;
  virtual void Hook() {}
  virtual UtilityPolicy* Clone() const = 0;

  uint32_t type;
};

// Types 1 to 3: a bound amount.
class UtilityPolicyAmount : public UtilityPolicy {
 public:
  explicit UtilityPolicyAmount(uint32_t type);
  ~UtilityPolicyAmount() override;
  bool Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  bool Bind(BTNode* node) override;
  bool Select(UtilityCandidate* candidates, uint32_t count, uint32_t* index) override;
  UtilityPolicy* Clone() const override;

  BTParam amount;
  int32_t boundInt = 5;
  float boundFloat = 10.0f;
};

class UtilityPolicyBest final : public UtilityPolicy {
 public:
  UtilityPolicyBest() : UtilityPolicy(0) {}
  bool Select(UtilityCandidate* candidates, uint32_t count, uint32_t* index) override;
  UtilityPolicy* Clone() const override;
};

// Types 0 to 3 with their defaults; null for any other type or without memory.
UtilityPolicy* UtilityPolicy_Create(uint32_t type);
