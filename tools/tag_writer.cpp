/*
 * Writes metadata tags, choice rules and named value sets as flat runs of fields on the caller's
 * builder. The chunk writers open and close their own chunk and return the builder for chaining,
 * while the rule data and value set writers append bare fields wherever the builder stands. Rules
 * refer to tags by the hash of the tag's name, which is also the key a tag record gets by default.
 */
#include "tools/tag_writer.h"

#include "foundation/text/name_hash.h"
#include "tools/chunk_builder.h"

ChunkBuilder& TagWriter_Meta(ChunkBuilder& b, const std::vector<MetadataTagSpec>& tags, uint32_t chunkVersion,
                             uint32_t bodyVersion) {
  b.Begin("META", chunkVersion, 0).U32(0).U32(bodyVersion).U32(uint32_t(tags.size()));
  for (const MetadataTagSpec& t : tags) {
    // A non-zero key replaces the hash. The parent is stored as the hash of its name, whatever key
    // its own record was given.
    b.U32(t.key ? t.key : NameHash_Compute(t.name.c_str()));
    b.U32(t.recordVersion).String(t.name.c_str());
    b.U32(t.parent.empty() ? 0u : NameHash_Compute(t.parent.c_str()));
    if (t.recordVersion == 2) b.I32(t.order);
  }
  return b.End();
}

namespace {
void TagWriter_Ints(ChunkBuilder& b, const std::vector<uint32_t>& v) {
  b.U32(1).U32(uint32_t(v.size()));
  for (uint32_t x : v) b.U32(x);
}
}  // namespace

void TagWriter_ChoiceRuleData(ChunkBuilder& b, const ChoiceRuleSpec& r) {
  b.U32(r.kindVersion);
  b.U32(r.baseVersion);
  if (r.baseVersion == 1) b.String("old name").String("old group");
  TagWriter_Ints(b, r.tags);
  switch (r.kind) {
    case kChoiceSpecFixed:
      b.U32(r.id).F32(r.value);
      break;
    case kChoiceSpecRandom:
      b.U32(r.word);
      TagWriter_Ints(b, r.ids);
      break;
    case kChoiceSpecArc:
      b.U32(1).U32(uint32_t(r.arcs.size()));
      for (const ChoiceSpecArcEntry& e : r.arcs) {
        b.U32(1).F32(e.start).F32(e.end);
        TagWriter_Ints(b, e.ids);
      }
      break;
    case kChoiceSpecFirstPair:
      b.U32(1).U32(uint32_t(r.pairEntries.size()));
      for (const ChoiceSpecPairEntry& e : r.pairEntries) {
        b.U32(1).U32(e.key).F32(e.value);
        b.U32(1).U32(uint32_t(e.pairs.size()));
        for (const auto& p : e.pairs) b.U32(1).U32(p.first).U32(p.second);
      }
      b.F32(r.value);
      break;
    // An unknown kind is not refused: only the two versions, the old strings if due, and the tags
    // are written.
    default:
      break;
  }
}

ChunkBuilder& TagWriter_ChoiceRuleChunk(ChunkBuilder& b, uint32_t ruleId, const ChoiceRuleSpec& rule) {
  // The size is stored ahead of the data, so the data is built apart first. A fixed rule with two
  // tags takes 8 bytes of versions, 16 of tag list and 8 of id and value: 32.
  ChunkBuilder data;
  TagWriter_ChoiceRuleData(data, rule);
  b.Begin("CPAN", 1, 0).U32(ruleId).U32(2).U32(rule.kind).U32(data.Size());
  b.Bytes(data.Bytes().data(), data.Size());
  return b.End();
}

void TagWriter_NamedValueSet(ChunkBuilder& b, const NamedValueSetSpec& s) {
  b.U32(s.version).U32(s.key);
  if (s.version == 5) b.U32(0xDEADBEEFu);
  b.String(s.firstName.c_str()).String(s.secondName.c_str()).String("dummy");
  b.U32(uint32_t(s.entries.size()));
  for (const NamedValueSpec& e : s.entries) {
    b.U32(e.key).U32(1).U32(e.type).U32(e.a);
    if (e.type == 14) b.U32(e.b);
    b.String(e.name.c_str());
  }
}

ChunkBuilder& TagWriter_SampleChunks(ChunkBuilder& b) {
  // No tag sets its own key, so the hashes computed below match the keys stored here.
  TagWriter_Meta(b, {{"stance", "", 0}, {"crouch", "stance", 2}, {"stand", "stance", 1}, {"rifle", "", 3}});
  uint32_t crouch = NameHash_Compute("crouch"), rifle = NameHash_Compute("rifle");
  ChoiceRuleSpec fixed;
  fixed.kind = kChoiceSpecFixed;
  fixed.id = NameHash_Compute("crouch_idle");
  fixed.tags = {crouch, rifle};
  TagWriter_ChoiceRuleChunk(b, 1, fixed);
  ChoiceRuleSpec random;
  random.kind = kChoiceSpecRandom;
  random.ids = {11, 12, 13};
  random.tags = {rifle};
  TagWriter_ChoiceRuleChunk(b, 2, random);
  ChoiceRuleSpec arc;
  arc.kind = kChoiceSpecArc;
  arc.arcs = {{5.5f, 0.8f, {21, 22}}};
  TagWriter_ChoiceRuleChunk(b, 3, arc);
  return b;
}
