// Choice rules: small objects from "CPAN" chunks that choose a 32-bit id (an
// animation id for the rules the rule builder makes) by a fixed value, a
// random pick or an angle condition. Each carries a list of metadata tags;
// loaded rules live in the rule table (freed with their resource context)
// and are grouped by their tags in the rule index (tag_set_index.h).
//
//   ChoiceRule* rule = ChoiceRule_Load(reader);   // u32 rule id + reference
//   uint32_t id = ChoiceRule_Choose(RuleTable_Find(ruleId));
//
// Rules are created through the choice-rule registry by type key; random
// picks take ids[(Random_Next() >> 1) % count].
#pragma once
#include <cstdint>

#include "foundation/containers/array.h"
#include "foundation/containers/registry.h"

class ChunkReader;
using ChunkWriter = ChunkReader;
class TagSetIndex;
class ResourceRegistry;

constexpr uint32_t kChoiceRuleFirstPair = 0x44F3E7F8u;
constexpr uint32_t kChoiceRuleArc = 0xCC998397u;
constexpr uint32_t kChoiceRuleFixed = 0x97AC8DF3u;
constexpr uint32_t kChoiceRuleRandom = 0xA68E0AFAu;
constexpr uint32_t kRuleBuilderKey = 0x82C01C9Eu;

class ChoiceRule : public RegistryObject {
 public:
  ChoiceRule() = default;
  ChoiceRule(const ChoiceRule& other);
  ChoiceRule& operator=(const ChoiceRule&) = delete;
  RegistryObject* Clone() const override;
  // Writes the rule's stream form (kind version, base part, own fields).
  virtual bool Write(ChunkWriter* writer) const = 0;
  // Leaves the index it was added to (only then).
  ~ChoiceRule() override;
  // The chosen id, 0 for no choice.
  virtual uint32_t Choose() = 0;
  virtual uint32_t Reserved() const { return 0; }

  IntArray tags;             // metadata ids (u32 values)
  uint32_t ruleId = 0;       // set by the loader, not part of the stream data
  TagSetIndex* indexedIn = nullptr;  // the index that holds this rule, if any
};

// The value of the first pair of the first entry (0 without).
class FirstPairChoice final : public ChoiceRule {
 public:
  FirstPairChoice() = default;
  FirstPairChoice(const FirstPairChoice& other);
  uint32_t TypeKey() const override { return kChoiceRuleFirstPair; }
  bool Read(ChunkReader* stream) override;
  bool Write(ChunkWriter* writer) const override;
  uint32_t Choose() override;

  PairRuleEntryArray entries;  // key, value (float bits), pairs
  float weight = 0.2f;
};

// The first non-zero result over the entries whose arc {start, end} (the
// key and value float bits) contains the angle 0.
class ArcChoice final : public ChoiceRule {
 public:
  ArcChoice() = default;
  ArcChoice(const ArcChoice& other);
  uint32_t TypeKey() const override { return kChoiceRuleArc; }
  bool Read(ChunkReader* stream) override;
  bool Write(ChunkWriter* writer) const override;
  uint32_t Choose() override;

  IntRuleEntryArray entries;
};

class FixedChoice final : public ChoiceRule {
 public:
  FixedChoice() = default;
  FixedChoice(const FixedChoice& other) = default;
  uint32_t TypeKey() const override { return kChoiceRuleFixed; }
  bool Read(ChunkReader* stream) override;
  bool Write(ChunkWriter* writer) const override;
  uint32_t Choose() override { return id; }

  uint32_t id = 0;
  float value = 0.0f;
};

class RandomChoice final : public ChoiceRule {
 public:
  RandomChoice() = default;
  RandomChoice(const RandomChoice& other);
  uint32_t TypeKey() const override { return kChoiceRuleRandom; }
  bool Read(ChunkReader* stream) override;
  bool Write(ChunkWriter* writer) const override;
  uint32_t Choose() override;

  uint32_t word = 0;
  IntArray ids;
};

// The registries of rules and of rule builders.
Registry* ChoiceRuleRegistry();
Registry* RuleBuilderRegistry();

inline uint32_t ChoiceRule_Choose(ChoiceRule* rule) { return rule ? rule->Choose() : 0; }
// Base part: u32 version (1 or 2; 1 has two strings that are skipped), then
// the tag list in the array form. Written in version 2.
bool ChoiceRule_ReadBase(ChoiceRule* rule, ChunkReader* stream);
bool ChoiceRule_WriteBase(const ChoiceRule* rule, ChunkWriter* writer);
// A whole rule as a version-2 registry reference (type key, size, data).
bool ChoiceRule_WriteReference(const ChoiceRule* rule, ChunkWriter* writer);

// The rule table: 512 buckets keyed by rule id; releasing its context or
// clearing it destroys the rules. Insert is true when the table took the
// rule; a rule of a present id is refused and stays the caller's.
ResourceRegistry* RuleTable_Get();
bool RuleTable_Insert(uint32_t id, ChoiceRule* rule);
ChoiceRule* RuleTable_Find(uint32_t id);
void RuleTable_Clear();

// Reads u32 rule id and a rule reference, keeps the rule in the rule table
// and adds it to the rule index. Null when the rule was refused (unknown
// kind, bad data) or an earlier rule holds the id (the new one is destroyed
// without touching the index); then the registered rule stays indexed.
// `duplicate` (optional) tells the second case from a refusal.
ChoiceRule* ChoiceRule_Load(ChunkReader* stream, bool* duplicate = nullptr);

// Makes rules from the animation index: one per animation of a tag-set hash.
class RuleBuilder : public RegistryObject {
 public:
  uint32_t TypeKey() const override { return kRuleBuilderKey; }
  RegistryObject* Clone() const override;
  bool Read(ChunkReader* stream) override;
  ~RuleBuilder() override;
  // For every animation in the entry of `key`: a FixedChoice of its id and
  // tags (rule id = the animation id), kept in the rule table and indexed,
  // appended to out. False (out emptied) when the key is absent; false when
  // a rule cannot be kept.
  virtual bool Build(uint32_t key, Array<ChoiceRule*>* out);
};
bool RuleBuilder_Build(RuleBuilder* builder, uint32_t key, Array<ChoiceRule*>* out);
