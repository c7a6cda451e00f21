/*
 * Builds, loads, saves and runs the rules that pick an id. Factories register at static
 * initialisation; ChoiceRule_Load then gets an object from the registry, gives it its rule id,
 * hands it to the rule table and last files it in the tag index. That order matters, because the
 * table refuses repeated ids and the index stores the rule id with the rule. Each kind's Read and
 * Write mirror one another: kind version, base part, own fields. RuleBuilder makes FixedChoice
 * rules from the animation index instead and passes them through the same table and index.
 */
#include "foundation/tags/choice_rule.h"

#include <cstring>

#include "foundation/containers/resource_registry.h"
#include "foundation/math/angle.h"
#include "foundation/streams/array_stream.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/tags/tag_set_index.h"
#include "foundation/time/random.h"

// A function-local static is constructed on the first call, so registrations running during static
// initialisation find a finished registry whatever order the source files start in.
Registry* ChoiceRuleRegistry() {
  static Registry registry;
  return &registry;
}

Registry* RuleBuilderRegistry() {
  static Registry registry;
  return &registry;
}

namespace {
// The cast in CloneFrom is unchecked, so the object passed must really be a T. The registrations
// below keep to this by pairing each factory with the key its T returns from TypeKey.
template <class T>
class ChoiceRuleFactory final : public RegistryFactory {
 public:
  RegistryObject* Create() override { return new T(); }
  RegistryObject* CloneFrom(const RegistryObject* p) override { return new T(*static_cast<const T*>(p)); }
};

ChoiceRuleFactory<FirstPairChoice> g_choiceFirstPairFactory;
ChoiceRuleFactory<ArcChoice> g_choiceArcFactory;
ChoiceRuleFactory<FixedChoice> g_choiceFixedFactory;
ChoiceRuleFactory<RandomChoice> g_choiceRandomFactory;
ChoiceRuleFactory<RuleBuilder> g_ruleBuilderFactory;
RegistryRegistration g_choiceFirstPairReg(&ChoiceRuleRegistry, kChoiceRuleFirstPair, &g_choiceFirstPairFactory);
RegistryRegistration g_choiceArcReg(&ChoiceRuleRegistry, kChoiceRuleArc, &g_choiceArcFactory);
RegistryRegistration g_choiceFixedReg(&ChoiceRuleRegistry, kChoiceRuleFixed, &g_choiceFixedFactory);
RegistryRegistration g_choiceRandomReg(&ChoiceRuleRegistry, kChoiceRuleRandom, &g_choiceRandomFactory);
RegistryRegistration g_ruleBuilderReg(&RuleBuilderRegistry, kRuleBuilderKey, &g_ruleBuilderFactory);

// The lowest random bit is dropped before the modulo: a draw of 11 with 3 ids gives 11 >> 1 = 5,
// and 5 % 3 picks ids[2]. The empty test also prevents a modulo by zero.
uint32_t ChoiceRule_PickRandom(const IntArray& ids) {
  if (ids.count == 0) return 0;
  return uint32_t(ids[(Random_Next() >> 1) % ids.count]);
}

// Copying the bytes reinterprets the bits without breaking the aliasing rules; 0x3F800000 becomes
// 1.0f, whereas a plain cast would convert the integer's value.
inline float ChoiceRule_BitsToFloat(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

// The kind's own version word: 1..maxVersion.
bool ChoiceRule_ReadVersion(ChunkReader* r, uint32_t maxVersion) {
  // Starting from 0, which is refused below, means a read that stores nothing is refused as well.
  uint32_t version = 0;
  ChunkReader_ReadU32(r, &version);
  return version != 0 && version <= maxVersion && r->state != kChunkFailed;
}
}  // namespace

// indexedIn is left null on purpose of ownership: the index holds the source, not the copy, so
// destroying the copy must not take anything out of it.
ChoiceRule::ChoiceRule(const ChoiceRule& other) : RegistryObject(), ruleId(other.ruleId) {
  IntArray_CopyConstruct(tags, other.tags);
}

RegistryObject* ChoiceRule::Clone() const {
  RegistryObject* copy = nullptr;
  return Registry_CloneObject(ChoiceRuleRegistry(), this, &copy) ? copy : nullptr;
}

ChoiceRule::~ChoiceRule() {
  // This must happen in the destructor body, while tags and ruleId still exist, because the
  // removal reads both.
  if (indexedIn) TagSetIndex_RemoveRule(indexedIn, this);
}

bool ChoiceRule_ReadBase(ChoiceRule* rule, ChunkReader* r) {
  uint32_t version = 0;
  ChunkReader_ReadU32(r, &version);
  if (version == 0 || version > 2) return false;
  // The two strings have to be consumed although nothing keeps them, or the tag list would be read
  // from the wrong place.
  if (version == 1) {
    ChunkReader_SkipString(r);
    ChunkReader_SkipString(r);
  }
  rule->tags.count = 0;
  return IntArray_Read(rule->tags, r) && r->state != kChunkFailed;
}

bool ChoiceRule_WriteBase(const ChoiceRule* rule, ChunkWriter* w) {
  ChunkWriter_WriteU32(w, 2);
  return IntArray_Write(rule->tags, w);
}

FirstPairChoice::FirstPairChoice(const FirstPairChoice& other) : ChoiceRule(other), weight(other.weight) {
  RuleEntryArray_CopyConstruct(entries, other.entries);
}

bool FirstPairChoice::Read(ChunkReader* r) {
  // The kind version comes before the base part's own version, and || keeps that order while
  // stopping at the first failure. If the written layout changes, the version limit here and the
  // number in Write must change together.
  if (!ChoiceRule_ReadVersion(r, 1) || !ChoiceRule_ReadBase(this, r)) return false;
  RuleEntryArray_ClearItems(entries);
  if (!RuleEntryArray_Read(entries, r)) return false;
  ChunkReader_ReadF32(r, &weight);
  return r->state != kChunkFailed;
}

bool FirstPairChoice::Write(ChunkWriter* w) const {
  ChunkWriter_WriteU32(w, 1);
  bool ok = ChoiceRule_WriteBase(this, w) && RuleEntryArray_Write(entries, w);
  ChunkWriter_WriteF32(w, weight);
  return ok && w->state != kChunkFailed;
}

// Only the first pair decides; the entry's key and value, and weight, play no part.
uint32_t FirstPairChoice::Choose() {
  if (entries.count == 0 || entries[0].nested.count == 0) return 0;
  return entries[0].nested[0].value;
}

ArcChoice::ArcChoice(const ArcChoice& other) : ChoiceRule(other) {
  RuleEntryArray_CopyConstruct(entries, other.entries);
}

bool ArcChoice::Read(ChunkReader* r) {
  if (!ChoiceRule_ReadVersion(r, 1) || !ChoiceRule_ReadBase(this, r)) return false;
  RuleEntryArray_ClearItems(entries);
  return RuleEntryArray_Read(entries, r) && r->state != kChunkFailed;
}

bool ArcChoice::Write(ChunkWriter* w) const {
  ChunkWriter_WriteU32(w, 1);
  return ChoiceRule_WriteBase(this, w) && RuleEntryArray_Write(entries, w) && w->state != kChunkFailed;
}

uint32_t ArcChoice::Choose() {
  for (const RuleEntry<int32_t>& e : entries) {
    if (!Angle_InArc(0.0f, ChoiceRule_BitsToFloat(e.key), ChoiceRule_BitsToFloat(e.value))) continue;
    // A single id is taken without a draw, so it does not advance the random sequence. A 0 from an
    // empty list or a stored 0 counts as no choice, and the search goes on to the next matching
    // entry.
    uint32_t id = e.nested.count == 1 ? uint32_t(e.nested[0]) : ChoiceRule_PickRandom(e.nested);
    if (id != 0) return id;
  }
  return 0;
}

bool FixedChoice::Read(ChunkReader* r) {
  if (!ChoiceRule_ReadVersion(r, 1) || !ChoiceRule_ReadBase(this, r)) return false;
  ChunkReader_ReadU32(r, &id);
  ChunkReader_ReadF32(r, &value);
  return r->state != kChunkFailed;
}

bool FixedChoice::Write(ChunkWriter* w) const {
  ChunkWriter_WriteU32(w, 1);
  bool ok = ChoiceRule_WriteBase(this, w);
  ChunkWriter_WriteU32(w, id);
  ChunkWriter_WriteF32(w, value);
  return ok && w->state != kChunkFailed;
}

RandomChoice::RandomChoice(const RandomChoice& other) : ChoiceRule(other), word(other.word) {
  IntArray_CopyConstruct(ids, other.ids);
}

bool RandomChoice::Read(ChunkReader* r) {
  if (!ChoiceRule_ReadVersion(r, 1) || !ChoiceRule_ReadBase(this, r)) return false;
  // This word has no influence on Choose; it is kept so that Write can give it back.
  ChunkReader_ReadU32(r, &word);
  ids.count = 0;
  return IntArray_Read(ids, r) && r->state != kChunkFailed;
}

bool RandomChoice::Write(ChunkWriter* w) const {
  ChunkWriter_WriteU32(w, 1);
  bool ok = ChoiceRule_WriteBase(this, w);
  ChunkWriter_WriteU32(w, word);
  return ok && IntArray_Write(ids, w) && w->state != kChunkFailed;
}

uint32_t RandomChoice::Choose() { return ChoiceRule_PickRandom(ids); }

// A false return can come after the three leading words have been written, so the caller cannot
// treat the output as untouched.
bool ChoiceRule_WriteReference(const ChoiceRule* rule, ChunkWriter* w) {
  // The data goes to memory first so its size can lead it.
  MemReadStream* body = MemReadStream_Create(256, true);
  if (!body) return false;
  bool ok = rule->Write(body);
  uint32_t size = body->Tell();
  ChunkWriter_WriteU32(w, 2);
  ChunkWriter_WriteU32(w, rule->TypeKey());
  ChunkWriter_WriteU32(w, size);
  ok = ok && w->Write(size, body->data) == size && w->state != kChunkFailed;
  delete body;
  return ok;
}

namespace {
// The cast names the same type that RuleTable_Insert stored, as a void pointer requires. The
// virtual destructor then takes the rule out of its index.
void RuleTable_Destroy(void* object) { delete static_cast<ChoiceRule*>(object); }

ResourceRegistry* RuleTable_Make() {
  // The index is built first so that it outlives the rules that leave it
  // when the table is destroyed at exit.
  TagSetIndex_Rules();
  static ResourceRegistryTable<512> table(&RuleTable_Destroy);
  return &table;
}
}  // namespace

ResourceRegistry* RuleTable_Get() {
  static ResourceRegistry* table = RuleTable_Make();
  return table;
}

bool RuleTable_Insert(uint32_t id, ChoiceRule* rule) {
  void* registered = nullptr;
  return ResourceRegistry_Insert(RuleTable_Get(), id, rule, &registered) == kResourceInserted && registered == rule;
}

ChoiceRule* RuleTable_Find(uint32_t id) { return static_cast<ChoiceRule*>(ResourceRegistry_Find(RuleTable_Get(), id)); }

void RuleTable_Clear() { ResourceRegistry_Clear(RuleTable_Get()); }

ChoiceRule* ChoiceRule_Load(ChunkReader* r, bool* duplicate) {
  if (duplicate) *duplicate = false;
  uint32_t id = 0;
  ChunkReader_ReadU32(r, &id);
  // Null at the start, so the delete on failure does nothing when no object was made and frees a
  // partly read one otherwise.
  RegistryObject* object = nullptr;
  if (!Registry_ReadReference(ChoiceRuleRegistry(), r, &object)) {
    delete object;
    return nullptr;
  }
  ChoiceRule* rule = static_cast<ChoiceRule*>(object);
  rule->ruleId = id;
  if (!RuleTable_Insert(id, rule)) {
    if (duplicate) *duplicate = RuleTable_Find(id) != nullptr;
    // Never indexed, so destroying it leaves the registered rule of this id
    // where it is.
    delete rule;
    return nullptr;
  }
  // Indexing may fail, for example for a rule without tags or with a tag the metadata index lacks.
  // Such a rule is still returned and can be found by id, but not through its tags.
  TagSetIndex_AddRule(TagSetIndex_Rules(), rule);
  return rule;
}

RegistryObject* RuleBuilder::Clone() const {
  RegistryObject* copy = nullptr;
  return Registry_CloneObject(RuleBuilderRegistry(), this, &copy) ? copy : nullptr;
}

bool RuleBuilder::Read(ChunkReader*) { return true; }

RuleBuilder::~RuleBuilder() = default;

// Rules made before a failure stay in the table, so a false return does not mean that nothing was
// added.
bool RuleBuilder::Build(uint32_t key, Array<ChoiceRule*>* out) {
  out->count = 0;
  const TagSetMemberArray* animations = TagSetIndex_Find(TagSetIndex_Animations(), key);
  if (!animations) return false;
  for (const TagSetMember& a : *animations) {
    // The temporary is only a pattern for the clone. It is never indexed, so its destruction at
    // the end of each round leaves the index alone.
    FixedChoice temp;
    if (!IntArray_CopyConstruct(temp.tags, *a.tags)) return false;
    temp.id = a.id;
    RegistryObject* copy = nullptr;
    if (!Registry_CloneObject(ChoiceRuleRegistry(), &temp, &copy)) return false;
    ChoiceRule* rule = static_cast<ChoiceRule*>(copy);
    // The clone carries the temporary's rule id, 0, so the real one must be set before indexing,
    // which records it.
    rule->ruleId = a.id;
    if (!RuleTable_Insert(a.id, rule)) {
      delete rule;
      return false;
    }
    TagSetIndex_AddRule(TagSetIndex_Rules(), rule);
    if (out->count >= out->capacity && !Array_Reserve(*out, out->count + 1)) return false;
    Array_Append(*out, rule);
  }
  return true;
}

bool RuleBuilder_Build(RuleBuilder* builder, uint32_t key, Array<ChoiceRule*>* out) {
  return builder->Build(key, out);
}
