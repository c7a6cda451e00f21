// Writers of "META" (metadata tags) and "CPAN" (choice rule) chunks and of
// named value set records, on a ChunkBuilder: the fixtures and sample data of
// their readers. Independent of the engine's readers.
//
//   ChunkBuilder b;
//   b.FileHeader();
//   TagWriter_Meta(b, {{"stance"}, {"crouch", "stance", 3}});
//   ChoiceRuleSpec r;
//   r.kind = kChoiceSpecFixed; r.id = 77; r.tags = {NameHash_Compute("crouch")};
//   TagWriter_ChoiceRuleChunk(b, 1001, r);
//   b.EndMarker();
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class ChunkBuilder;

struct MetadataTagSpec {
  MetadataTagSpec(std::string n, std::string p = "", int32_t o = -1, uint32_t v = 2)
      : name(std::move(n)), parent(std::move(p)), order(o), recordVersion(v) {}
  std::string name;
  std::string parent;          // empty = none
  int32_t order = -1;
  uint32_t recordVersion = 2;  // 1 writes no order value
  uint32_t key = 0;            // 0 = the name's hash
};

// A "META" chunk (chunk version 1, body version 1) with its unused word.
ChunkBuilder& TagWriter_Meta(ChunkBuilder& b, const std::vector<MetadataTagSpec>& tags, uint32_t chunkVersion = 1,
                             uint32_t bodyVersion = 1);

enum ChoiceSpecKind : uint32_t {
  kChoiceSpecFirstPair = 0x44F3E7F8u,
  kChoiceSpecArc = 0xCC998397u,
  kChoiceSpecFixed = 0x97AC8DF3u,
  kChoiceSpecRandom = 0xA68E0AFAu,
};

struct ChoiceSpecPairEntry {
  uint32_t key = 0;
  float value = 0.0f;
  std::vector<std::pair<uint32_t, uint32_t>> pairs;
};
struct ChoiceSpecArcEntry {
  float start = 0.0f;
  float end = 0.0f;
  std::vector<uint32_t> ids;
};

struct ChoiceRuleSpec {
  uint32_t kind = kChoiceSpecFixed;
  uint32_t kindVersion = 1;
  uint32_t baseVersion = 2;       // 1 adds the two old strings
  std::vector<uint32_t> tags;
  uint32_t id = 0;                // fixed
  float value = 0.0f;             // fixed; first-pair weight
  uint32_t word = 0;              // random
  std::vector<uint32_t> ids;      // random
  std::vector<ChoiceSpecArcEntry> arcs;
  std::vector<ChoiceSpecPairEntry> pairEntries;
};

// The rule's own data (kind version, base part, fields).
void TagWriter_ChoiceRuleData(ChunkBuilder& b, const ChoiceRuleSpec& rule);
// A "CPAN" chunk: u32 rule id, then the rule as a version-2 reference.
ChunkBuilder& TagWriter_ChoiceRuleChunk(ChunkBuilder& b, uint32_t ruleId, const ChoiceRuleSpec& rule);

struct NamedValueSpec {
  uint32_t key = 0;
  uint32_t type = 2;   // 2 int, 3 float, 14 entity reference
  uint32_t a = 0;      // int bits / float bits / guid
  uint32_t b = 0;      // entity reference second word
  std::string name;
};
struct NamedValueSetSpec {
  uint32_t version = 7;
  uint32_t key = 0;
  std::string firstName, secondName;
  std::vector<NamedValueSpec> entries;
};
// One named value set record (versions 5, 6 or 7).
void TagWriter_NamedValueSet(ChunkBuilder& b, const NamedValueSetSpec& set);

// A few tags and one rule of each kind, for the sample data.
ChunkBuilder& TagWriter_SampleChunks(ChunkBuilder& b);
