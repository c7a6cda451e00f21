// The decorator and composite definitions and their stored versions.
#include "ai/behaviour/nodes/bt_control_defs.h"

#include <new>

#include "ai/behaviour/nodes/bt_common_def.h"
#include "app/console.h"
#include "foundation/memory/heap.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/record_reader.h"
#include "foundation/values/named_value_set.h"

namespace {

// Null until a service is installed: the navigation's definitions then.
BTQueryDefService* g_queryDefs = nullptr;

// Written where an entry of type 809 has its string. BTPhaseEventsDef has no field for that text:
// its loader reads the string and drops it, so a load followed by a save doesn't keep it.
constexpr uint32_t kNullStringWord = 0x00FFFF00u;

// Moves the stream past a string that has no slot to go to. The string is freed on failure too, so
// the caller has just the result to look at.
bool BTDropString(ChunkReader* reader) {
  String dropped;
  const bool ok = BTDef_ReadString(reader, &dropped);
  String_Free(&dropped);
  return ok;
}

// The param counterpart of BTDropString: it must be initialised before the load and is destructed
// whether or not the load worked.
bool BTDropParam(ChunkReader* reader) {
  BTParam p;
  BTParam_Init(&p);
  const bool ok = BTParam_Load(&p, reader);
  BTParam_Destruct(&p);
  return ok;
}

// A list count of a four-entry class: entries past the fourth are read and
// dropped, so a count needs at least `entryBytes` per entry of what is left.
bool BTCountFits(ChunkReader* reader, uint32_t count, uint32_t entryBytes, uint32_t typeCode) {
  // The product is taken in 64 bits because the count comes from the stream: 0x40000000 entries of
  // 4 bytes would wrap to 0 in 32 bits and pass. The test is a lower bound, so callers still check
  // their reads as they go. A count of 0 passes.
  if (uint64_t(count) * entryBytes <= ChunkReader_BytesAvailable(reader)) return true;
  Console_PrintfNarrow("Behaviour tree node %u refused: %u entries cannot fit", typeCode, count);
  return false;
}

// A framed expression tree: u32 version 0, u8 hasRoot, the nodes, u32 0.
void BTWriteFramedTree(ChunkWriter* w, const NodeTree* tree) {
  // An empty tree still takes a frame of 9 bytes (4 + 1 + 4), so the reader finds one for every
  // entry. The minimum entry sizes of 10 for type 816 and 13 for type 705 are built on these 9
  // bytes.
  if (tree->root) {
    NodeTree_Write(tree, w);
    return;
  }
  ChunkWriter_WriteU32(w, 0);
  ChunkWriter_WriteU8(w, 0);
  ChunkWriter_WriteU32(w, 0);
}

// Clears the tree first, so loading into a definition that already holds a script replaces it.
bool BTReadFramedTree(ChunkReader* reader, NodeTree* tree) {
  NodeTree_Clear(tree);
  return NodeTree_Read(tree, reader);
}

}  // namespace

// Null brings the navigation's definitions back. The service is looked up again at each call, so
// install it before any 811 definition holds a query: a later change would hand that query to a
// service that didn't create it.
void BTQueryDefService_Install(BTQueryDefService* service) { g_queryDefs = service; }
BTQueryDefService* BTQueryDefService_Get() { return g_queryDefs ? g_queryDefs : BTQueryDefService_Navigation(); }

// ---- the category levels ------------------------------------------------------------------

bool BTDecoratorDef::IsA(uint32_t code) const {
  // The own code counts just within 801 to 816. A definition of type 803 answers yes to 803, 800,
  // 99 and 1, and no to 804.
  return code == 800 || code == 99 || code == 1 || (code == typeCode && code >= 801 && code <= 816);
}

bool BTDecoratorDef::Load(ChunkReader* reader) {
  uint32_t version = 0;
  // The frame result has three outcomes: 0 ends the load as a success without touching the fields
  // of the derived class, a positive value goes on to LoadFields with the stored version, and a
  // negative one fails.
  const int frame = BTCategoryDef_LoadFrame(this, reader, newest, &version);
  return frame == 0 || (frame > 0 && LoadFields(reader, version));
}

void BTDecoratorDef::Save(ChunkWriter* w) {
  // The frame is stamped with the newest version, so a SaveFields must write the layout that its
  // LoadFields reads for that version. A change of layout needs a higher newest and a branch for
  // the old one.
  BTCategoryDef_SaveFrame(this, w, newest);
  SaveFields(w);
}

bool BTCompositeDef::IsA(uint32_t code) const {
  return code == 700 || code == 99 || code == 1 || (code == typeCode && code >= 701 && code <= 706);
}

bool BTCompositeDef::Load(ChunkReader* reader) {
  RecordReader in{reader};
  const uint32_t version = in.U32();
  if (!in.ok) return false;
  // A block newer than this class knows is accepted, but nothing after the version word is read,
  // so policy and fields stay as they were.
  if (version > newest) return true;
  const uint32_t composite = in.U32();
  if (!in.ok) return false;
  if (composite == 0) {
    if (!BTCommonDef_Load(this, reader)) return false;
    // Read into a local first, so that a stream that ends here leaves the policy unchanged.
    const int32_t p = int32_t(in.U32());
    if (!in.ok) return false;
    policy = p;
  }
  // The policies the classes never run.
  if (typeCode == 701 && policy == 4) policy = 3;
  else if (typeCode == 701 && policy == 0) policy = 1;
  else if (typeCode == 702 && policy == 3) policy = 0;
  else if (typeCode == 704) policy = 4;
  // Runs after the policy has been mapped, so LoadFields sees the value in use: a stored 4 on type
  // 701 is 3 by now, a stored 0 is 1, and type 704 has 4 whatever was stored.
  return LoadFields(reader, version);
}

// Two version words come first: the type's own, then 0 for the composite level, the value for
// which Load reads the common block and policy. The policy goes out as mapped by Load, so a 701
// read with 4 is saved with 3.
void BTCompositeDef::Save(ChunkWriter* w) {
  ChunkWriter_WriteU32(w, newest);
  ChunkWriter_WriteU32(w, 0);
  BTCommonDef_Save(this, w);
  ChunkWriter_WriteU32(w, uint32_t(policy));
  SaveFields(w);
}

// ---- 801 time limit ------------------------------------------------------------------------

BTTimeLimitDef::BTTimeLimitDef(uint32_t typeCode, uint32_t runtimeType) : BTDecoratorDef(typeCode, runtimeType, 2) {
  // The param has to be valid from construction on, since LoadFields either loads over it or
  // destructs it.
  BTParam_InitConstFloat(&duration, 5.0f);
}

bool BTTimeLimitDef::LoadFields(ChunkReader* reader, uint32_t version) {
  // Version 2 stores a full param, which may be bound to something other than a constant. The
  // older layouts hold a plain number of seconds and become a constant param below, so they are
  // saved as version 2.
  if (version == 2) return BTParam_Load(&duration, reader);
  RecordReader in{reader};
  // Version 1 has 8 bytes ahead of the seconds that are not kept: of its 12 bytes the last 4 are
  // used, while version 0 consists of those 4 alone.
  if (version == 1) in.Skip(8);
  const float seconds = in.F32();
  if (!in.ok) return false;
  // Releases what the param held before it is initialised anew. This comes after the read check,
  // so a short stream leaves the old duration usable.
  BTParam_Destruct(&duration);
  BTParam_InitConstFloat(&duration, seconds);
  return true;
}

void BTTimeLimitDef::SaveFields(ChunkWriter* w) { BTParam_Save(&duration, w); }

// ---- 802 repeat -------------------------------------------------------------------------------

bool BTRepeatDef::LoadFields(ChunkReader* reader, uint32_t) {
  RecordReader in{reader};
  // The initialisers of one declaration run from left to right, which fixes the stream order as
  // kind, stop, count. As arguments of a single call the reads would have no fixed order. The
  // members are set once all four values have arrived.
  const int32_t kind = int32_t(in.U32()), stop = int32_t(in.U32()), n = int32_t(in.U32());
  const float seconds = in.F32();
  if (!in.ok) return false;
  limitKind = kind;
  stopOn = stop;
  count = n;
  duration = seconds;
  return true;
}

void BTRepeatDef::SaveFields(ChunkWriter* w) {
  ChunkWriter_WriteI32(w, limitKind);
  ChunkWriter_WriteI32(w, stopOn);
  ChunkWriter_WriteI32(w, count);
  ChunkWriter_WriteF32(w, duration);
}

// ---- 805 variable scope ------------------------------------------------------------------------

BTVariableScopeDef::~BTVariableScopeDef() { NamedValueSet_Delete(variables); }

bool BTVariableScopeDef::LoadFields(ChunkReader* reader, uint32_t) {
  RecordReader in{reader};
  // A presence byte leads the block: 0 means that no set follows, and the definition ends up with
  // none.
  const uint8_t present = in.U8();
  if (!in.ok) return false;
  NamedValueSet_Delete(variables);
  // Nulled at once, because the early returns below would otherwise leave a deleted set for the
  // destructor to delete again.
  variables = nullptr;
  if (!present) return true;
  variables = NamedValueSet_New();
  if (!variables) return false;
  if (NamedValueSet_Read(variables, reader)) return true;
  // A set that was read in part is not kept, so variables is either null or complete.
  NamedValueSet_Delete(variables);
  variables = nullptr;
  return false;
}

void BTVariableScopeDef::SaveFields(ChunkWriter* w) {
  ChunkWriter_WriteU8(w, variables ? 1 : 0);
  if (variables) NamedValueSet_Write(variables, w);
}

// ---- 806 occupy node ----------------------------------------------------------------------------

BTOccupyNodeDef::BTOccupyNodeDef(uint32_t typeCode, uint32_t runtimeType) : BTDecoratorDef(typeCode, runtimeType, 1) {
  BTParam_Init(&node);
}

bool BTOccupyNodeDef::LoadFields(ChunkReader* reader, uint32_t version) {
  // Version 1 stores a full param. Version 0 stored two key words, which are turned into a param
  // bound to that variable.
  if (version == 1) return BTParam_Load(&node, reader);
  RecordReader in{reader};
  const uint32_t first = in.U32(), second = in.U32();
  if (!in.ok) return false;
  BTParam_Destruct(&node);
  BTParam_InitVariableKey(&node, first, second, 0);
  return true;
}

void BTOccupyNodeDef::SaveFields(ChunkWriter* w) { BTParam_Save(&node, w); }

// ---- 807 comment list ---------------------------------------------------------------------------

BTCommentListDef::~BTCommentListDef() {
  // The strings are owned by the definition and freed one by one here.
  for (String& s : lines) String_Free(&s);
}

bool BTCommentListDef::LoadFields(ChunkReader* reader, uint32_t version) {
  // Version 0 held a single string without a count; it becomes the first line and the others are
  // left alone.
  if (version == 0) return BTDef_ReadString(reader, &lines[0]);
  RecordReader in{reader};
  const uint32_t count = in.U32();
  if (!in.ok || !BTCountFits(reader, count, 4, typeCode)) return false;
  // With a count of 6, four lines are kept and two are read just to bring the stream to the end of
  // the block. With a count of 2, the last two lines keep what they held.
  for (uint32_t i = 0; i < count; ++i)
    if (!(i < 4 ? BTDef_ReadString(reader, &lines[i]) : BTDropString(reader))) return false;
  return true;
}

void BTCommentListDef::SaveFields(ChunkWriter* w) {
  // The count is 4 even when lines are empty, so a list loaded with two entries is saved with
  // four.
  ChunkWriter_WriteU32(w, 4);
  for (String& s : lines) ChunkWriter_WriteString(w, &s);
}

// ---- 808 cooldown -------------------------------------------------------------------------------

bool BTCooldownDef::LoadFields(ChunkReader* reader, uint32_t version) {
  // Version 0 carries no fields of its own, so the current values stand.
  if (version == 0) return true;
  RecordReader in{reader};
  const float seconds = in.F32();
  const uint8_t onSuccess = in.U8(), onFailure = in.U8();
  // The third byte exists from version 2 on. For version 1 it must not be read, or the stream
  // would run a byte ahead; the present value is passed through instead.
  const uint8_t onStop = version >= 2 ? in.U8() : restartOnStop;
  if (!in.ok) return false;
  duration = seconds;
  restartOnSuccess = onSuccess != 0;
  restartOnFailure = onFailure != 0;
  restartOnStop = onStop != 0;
  return true;
}

void BTCooldownDef::SaveFields(ChunkWriter* w) {
  ChunkWriter_WriteF32(w, duration);
  ChunkWriter_WriteU8(w, restartOnSuccess);
  ChunkWriter_WriteU8(w, restartOnFailure);
  ChunkWriter_WriteU8(w, restartOnStop);
}

// ---- 809 phase events ---------------------------------------------------------------------------

bool BTPhaseEventsDef::LoadFields(ChunkReader* reader, uint32_t) {
  RecordReader in{reader};
  const uint32_t count = in.U32();
  // An entry takes at least 10 bytes: 4 for the key, 2 for the tag and 4 for the shortest string.
  if (!in.ok || !BTCountFits(reader, count, 10, typeCode)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t key = in.U32();
    const uint16_t tag = in.U16();
    if (!in.ok || !BTDropString(reader)) return false;
    // The struct takes the tag first, although the stream has the key first. Entries past
    // kBTPhaseCount have been read in full by now and are simply not stored.
    if (i < kBTPhaseCount) entries[i] = BTPhaseEvent{tag, key};
  }
  return true;
}

void BTPhaseEventsDef::SaveFields(ChunkWriter* w) {
  // All phases are written, used or not, so the position of an entry is its phase.
  ChunkWriter_WriteU32(w, kBTPhaseCount);
  for (const BTPhaseEvent& e : entries) {
    ChunkWriter_WriteU32(w, e.eventKey);
    ChunkWriter_WriteU16(w, e.tag);
    ChunkWriter_WriteU32(w, kNullStringWord);
  }
}

// ---- 810 phase assignments ----------------------------------------------------------------------

BTPhaseAssignDef::BTPhaseAssignDef(uint32_t typeCode, uint32_t runtimeType)
    : BTDecoratorDef(typeCode, runtimeType, 1) {
  // Both params of each phase are initialised here because the loader may fill fewer pairs than
  // there are phases, while SaveFields and the destructor go through all of them.
  for (uint32_t i = 0; i < kBTPhaseCount; ++i) {
    BTParam_Init(&target[i]);
    BTParam_Init(&value[i]);
  }
}

BTPhaseAssignDef::~BTPhaseAssignDef() {
  for (uint32_t i = 0; i < kBTPhaseCount; ++i) {
    BTParam_Destruct(&target[i]);
    BTParam_Destruct(&value[i]);
  }
}

bool BTPhaseAssignDef::LoadFields(ChunkReader* reader, uint32_t version) {
  RecordReader in{reader};
  const uint32_t count = in.U32();
  if (!in.ok || !BTCountFits(reader, count, 8, typeCode)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    const bool kept = i < kBTPhaseCount;
    // The version decides just the form of the target: a param in version 1, two variable-key
    // words before that. The value that follows is a param in both.
    if (version == 1) {
      if (!(kept ? BTParam_Load(&target[i], reader) : BTDropParam(reader))) return false;
    } else {
      const uint32_t first = in.U32(), second = in.U32();
      if (!in.ok) return false;
      if (kept) {
        // The target is released before it is bound to the variable key. The two words were read
        // above even for a pair that isn't kept, so the stream stays in step.
        BTParam_Destruct(&target[i]);
        BTParam_InitVariableKey(&target[i], first, second, 0);
      }
    }
    if (!(kept ? BTParam_Load(&value[i], reader) : BTDropParam(reader))) return false;
  }
  return true;
}

void BTPhaseAssignDef::SaveFields(ChunkWriter* w) {
  ChunkWriter_WriteU32(w, kBTPhaseCount);
  for (uint32_t i = 0; i < kBTPhaseCount; ++i) {
    BTParam_Save(&target[i], w);
    BTParam_Save(&value[i], w);
  }
}

// ---- 811 waypoint-query scope -------------------------------------------------------------------

BTWaypointQueryScopeDef::~BTWaypointQueryScopeDef() {
  // The query definition belongs to this object but was made by the service, so it goes back there
  // and is not deleted directly.
  if (definition) BTQueryDefService_Get()->DestroyQueryDef(definition);
}

bool BTWaypointQueryScopeDef::LoadFields(ChunkReader* reader, uint32_t version) {
  RecordReader in{reader};
  if (version == 0) {
    // Version 0 has one word, which is read and dropped; the query held so far stays in place.
    in.U32();
    return in.ok;
  }
  if (definition) BTQueryDefService_Get()->DestroyQueryDef(definition);
  // Nulled before anything is read, so a failure further on can't leave the destructor with a
  // query that is already destroyed.
  definition = nullptr;
  if (version <= 2) {
    queryType = 11;
    bool ok = true;
    // The type id goes in with its current value and is taken over just when a definition comes
    // back. No definition with ok still true counts as a successful load.
    uint32_t typeId = definitionTypeId;
    definition = BTQueryDefService_Get()->ReadLegacyQueryDef(reader, version, &typeId, &ok);
    if (definition) definitionTypeId = typeId;
    return ok;
  }
  const int32_t query = int32_t(in.U32());
  const uint32_t typeId = in.U32();
  if (!in.ok) return false;
  queryType = query;
  definitionTypeId = typeId;
  definition = BTQueryDefService_Get()->CreateQueryDef(typeId);
  // Without a definition nothing is read between the type id and the refinement, which matches
  // SaveFields, where a null definition writes nothing there. If the read fails, the new
  // definition stays in the member and the destructor gives it back.
  if (definition && !BTQueryDefService_Get()->ReadQueryDef(definition, reader)) return false;
  const uint32_t refinement = in.U32();
  if (!in.ok) return false;
  refinementType = refinement;
  return true;
}

void BTWaypointQueryScopeDef::SaveFields(ChunkWriter* w) {
  ChunkWriter_WriteI32(w, queryType);
  ChunkWriter_WriteU32(w, definitionTypeId);
  if (definition) BTQueryDefService_Get()->WriteQueryDef(definition, w);
  ChunkWriter_WriteU32(w, refinementType);
}

// ---- 812 pace -----------------------------------------------------------------------------------

BTPaceDef::BTPaceDef(uint32_t typeCode, uint32_t runtimeType) : BTDecoratorDef(typeCode, runtimeType, 1) {
  BTParam_InitConstFloat(&pace, 0.5f);
}

bool BTPaceDef::LoadFields(ChunkReader* reader, uint32_t version) {
  // Version 1 stores a param, version 0 a bare float that becomes a constant param and is saved in
  // the newer form.
  if (version == 1) return BTParam_Load(&pace, reader);
  RecordReader in{reader};
  const float value = in.F32();
  if (!in.ok) return false;
  BTParam_Destruct(&pace);
  BTParam_InitConstFloat(&pace, value);
  return true;
}

void BTPaceDef::SaveFields(ChunkWriter* w) { BTParam_Save(&pace, w); }

// ---- 813 stopwatch ------------------------------------------------------------------------------

bool BTStopwatchDef::LoadFields(ChunkReader* reader, uint32_t version) {
  RecordReader in{reader};
  const uint32_t scope = in.U32(), name = in.U32();
  // Each version added one byte at the end: 8 bytes in version 0, 9 in version 1, 10 in version 2.
  // A flag the stored version lacks keeps its present value.
  const uint8_t onStart = version >= 1 ? in.U8() : resetOnStart;
  const uint8_t onStop = version >= 2 ? in.U8() : resetOnStop;
  if (!in.ok) return false;
  scopeId = scope;
  nameHash = name;
  resetOnStart = onStart != 0;
  resetOnStop = onStop != 0;
  return true;
}

void BTStopwatchDef::SaveFields(ChunkWriter* w) {
  ChunkWriter_WriteU32(w, scopeId);
  ChunkWriter_WriteU32(w, nameHash);
  ChunkWriter_WriteU8(w, resetOnStart);
  ChunkWriter_WriteU8(w, resetOnStop);
}

// ---- 814 note list ------------------------------------------------------------------------------

BTNoteListDef::~BTNoteListDef() {
  for (BTNoteEntry& e : entries) String_Free(&e.text);
}

bool BTNoteListDef::LoadFields(ChunkReader* reader, uint32_t) {
  RecordReader in{reader};
  const uint32_t count = in.U32();
  // The smallest entry is 12 bytes: an empty string of 4, the word and the float.
  if (!in.ok || !BTCountFits(reader, count, 12, typeCode)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    const bool kept = i < 4;
    if (!(kept ? BTDef_ReadString(reader, &entries[i].text) : BTDropString(reader))) return false;
    // Read for dropped entries as well, since the next entry starts after the word and the float.
    const int32_t word = int32_t(in.U32());
    const float value = in.F32();
    if (!in.ok) return false;
    if (kept) {
      entries[i].word = word;
      entries[i].value = value;
    }
  }
  return true;
}

void BTNoteListDef::SaveFields(ChunkWriter* w) {
  ChunkWriter_WriteU32(w, 4);
  for (BTNoteEntry& e : entries) {
    ChunkWriter_WriteString(w, &e.text);
    ChunkWriter_WriteI32(w, e.word);
    ChunkWriter_WriteF32(w, e.value);
  }
}

// ---- 815 flag list ------------------------------------------------------------------------------

bool BTFlagListDef::LoadFields(ChunkReader* reader, uint32_t version) {
  RecordReader in{reader};
  if (version == 0) {
    // Version 0 is a single word that is consumed without changing the flags.
    in.U32();
    return in.ok;
  }
  const uint32_t count = in.U32();
  if (!in.ok || !BTCountFits(reader, count, 1, typeCode)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t b = in.U8();
    if (!in.ok) return false;
    // The byte is kept as stored, not reduced to 0 or 1, and SaveFields writes it back the same
    // way.
    if (i < 4) flags[i] = b;
  }
  return true;
}

void BTFlagListDef::SaveFields(ChunkWriter* w) {
  ChunkWriter_WriteU32(w, 4);
  for (uint8_t b : flags) ChunkWriter_WriteU8(w, b);
}

// ---- 816 phase scripts --------------------------------------------------------------------------

BTPhaseScriptDef::~BTPhaseScriptDef() {
  for (BTPhaseScript& e : entries) NodeTree_Clear(&e.script);
}

bool BTPhaseScriptDef::LoadFields(ChunkReader* reader, uint32_t) {
  RecordReader in{reader};
  const uint32_t count = in.U32();
  // One byte for enabled plus the 9 bytes of an empty tree frame make the minimum of 10.
  if (!in.ok || !BTCountFits(reader, count, 10, typeCode)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t enabled = in.U8();
    if (!in.ok) return false;
    if (i < kBTPhaseCount) {
      entries[i].enabled = enabled != 0;
      if (!BTReadFramedTree(reader, &entries[i].script)) return false;
    } else {
      // A script past the last phase still has to be read to find where the next entry begins. It
      // goes into a temporary tree, which is cleared on failure too because it may hold the nodes
      // read so far.
      NodeTree dropped{nullptr};
      const bool ok = NodeTree_Read(&dropped, reader);
      NodeTree_Clear(&dropped);
      if (!ok) return false;
    }
  }
  return true;
}

void BTPhaseScriptDef::SaveFields(ChunkWriter* w) {
  ChunkWriter_WriteU32(w, kBTPhaseCount);
  for (const BTPhaseScript& e : entries) {
    ChunkWriter_WriteU8(w, e.enabled);
    BTWriteFramedTree(w, &e.script);
  }
}

// ---- 702 random ---------------------------------------------------------------------------------

BTRandomDef::~BTRandomDef() { ClearWeights(); }

void BTRandomDef::ClearWeights() {
  // The params are destructed one by one before the array goes, as freeing raw heap memory runs no
  // destructors.
  for (uint32_t i = 0; i < entryCount; ++i) BTParam_Destruct(&entries[i].weight);
  Heap_Free(entries);
  entries = nullptr;
  entryCount = entryCapacity = 0;
  // -1 marks an empty chain. The buckets hold indices into the array just freed, so they must be
  // reset along with it.
  for (int32_t& b : buckets) b = -1;
}

// The low bits of the key choose a chain, which is followed by index until -1. The mask relies on
// kBuckets being a power of two. The returned pointer is good until the next insert that grows the
// array or until the weights are cleared.
const BTParam* BTRandomDef::FindWeight(uint32_t key) const {
  for (int32_t i = buckets[key & (kBuckets - 1)]; i >= 0; i = entries[i].next)
    if (entries[i].key == key) return &entries[i].weight;
  return nullptr;
}

bool BTRandomDef::InsertWeight(uint32_t key, const BTParam* weight) {
  // The first weight for a key wins: a duplicate is ignored and still reported as success. False
  // is left for a failed allocation.
  if (FindWeight(key)) return true;
  if (entryCount == entryCapacity) {
    // The capacity goes 4, 8, 16 and so on, so the fifth insert is the first to move entries.
    const uint32_t capacity = entryCapacity ? entryCapacity * 2 : 4;
    auto* grown = static_cast<BTWeightEntry*>(Heap_AllocArray(sizeof(BTWeightEntry), capacity));
    if (!grown) return false;
    for (uint32_t i = 0; i < entryCount; ++i) {
      // Entries keep their index when they move, and the chains link by index rather than by
      // pointer, so next and the buckets stay valid without rehashing.
      new (&grown[i]) BTWeightEntry{entries[i].key, BTParam{}, entries[i].next};
      BTParam_Init(&grown[i].weight);
      BTParam_Copy(&grown[i].weight, &entries[i].weight);
      BTParam_Destruct(&entries[i].weight);
    }
    Heap_Free(entries);
    entries = grown;
    entryCapacity = capacity;
  }
  // The new entry goes to the head of its chain. If the bucket holds 2 and entryCount is 5, the
  // entry gets next = 2 and the bucket becomes 5.
  BTWeightEntry* e = new (&entries[entryCount]) BTWeightEntry{key, BTParam{}, buckets[key & (kBuckets - 1)]};
  BTParam_Init(&e->weight);
  // The weight is copied, so the caller keeps its own param and must destruct it.
  BTParam_Copy(&e->weight, weight);
  buckets[key & (kBuckets - 1)] = int32_t(entryCount++);
  return true;
}

bool BTRandomDef::LoadFields(ChunkReader* reader, uint32_t version) {
  RecordReader in{reader};
  const uint32_t count = in.U32();
  if (!in.ok || !BTCountFits(reader, count, 4, typeCode)) return false;
  ClearWeights();
  if (version == 0) {
    // Weights in child order; those past the last child are not read.
    BTDefNode* child = firstChild;
    // Version 0 has no keys, so the id of each child in turn serves as the key. The children must
    // therefore be linked before the fields are loaded.
    for (uint32_t i = 0; i < count && child; ++i, child = child->nextSibling) {
      const float w = in.F32();
      if (!in.ok) return false;
      BTParam p;
      BTParam_InitConstFloat(&p, w);
      const bool inserted = InsertWeight(child->id, &p);
      BTParam_Destruct(&p);
      if (!inserted) return false;
    }
    return true;
  }
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t key = in.U32();
    if (!in.ok) return false;
    BTParam p;
    BTParam_Init(&p);
    // The param is loaded before the insert copies it, and the local one is destructed on both
    // outcomes.
    const bool ok = BTParam_Load(&p, reader) && InsertWeight(key, &p);
    BTParam_Destruct(&p);
    if (!ok) return false;
  }
  return true;
}

void BTRandomDef::SaveFields(ChunkWriter* w) {
  // Entries go out in insertion order with their keys. The chains are not stored; inserting on
  // load builds them again.
  ChunkWriter_WriteU32(w, entryCount);
  for (uint32_t i = 0; i < entryCount; ++i) {
    ChunkWriter_WriteU32(w, entries[i].key);
    BTParam_Save(&entries[i].weight, w);
  }
}

// ---- 704 priority selector ----------------------------------------------------------------------

bool BTPrioritySelectorDef::LoadFields(ChunkReader* reader, uint32_t) {
  RecordReader in{reader};
  const float seconds = in.F32();
  // A failed read leaves the interval as it was.
  if (in.ok) interval = seconds;
  return in.ok;
}

void BTPrioritySelectorDef::SaveFields(ChunkWriter* w) { ChunkWriter_WriteF32(w, interval); }

// ---- 705 tree switch ----------------------------------------------------------------------------

BTTreeSwitchDef::BTTreeSwitchDef(uint32_t typeCode, uint32_t runtimeType)
    : BTCompositeDef(typeCode, runtimeType, 1, 1) {
  cases = static_cast<BTTreeCase*>(Heap_AllocArray(sizeof(BTTreeCase), 1));
  // A new definition starts with one empty case. If the allocation fails, caseCount must stay 0,
  // since the other methods use it as the bound for reading cases.
  if (cases) {
    new (cases) BTTreeCase{};
    caseCount = 1;
  }
}

BTTreeSwitchDef::~BTTreeSwitchDef() { ClearCases(); }

void BTTreeSwitchDef::ClearCases() {
  for (uint32_t i = 0; i < caseCount; ++i) NodeTree_Clear(&cases[i].condition);
  Heap_Free(cases);
  cases = nullptr;
  caseCount = 0;
}

bool BTTreeSwitchDef::LoadFields(ChunkReader* reader, uint32_t version) {
  RecordReader in{reader};
  // Drops the case made by the constructor as well, and sets caseCount to 0 for the loop below to
  // count up from.
  ClearCases();
  // A case holds at least its tree frame (9 bytes) and its tree id.
  const uint32_t count = version == 0 ? 1 : in.U32();
  if (!in.ok || (version == 1 && !BTCountFits(reader, count, 13, typeCode))) return false;
  if (count > 0) {
    cases = static_cast<BTTreeCase*>(Heap_AllocArray(sizeof(BTTreeCase), count));
    if (!cases) return false;
  }
  for (uint32_t i = 0; i < count; ++i) {
    BTTreeCase* c = new (&cases[caseCount]) BTTreeCase{};
    // Counted before its contents are read, so that ClearCases also releases the condition of a
    // case whose load stops halfway.
    ++caseCount;
    // Version 0 is one tree id with neither count nor condition, so its single case keeps an empty
    // condition tree.
    if (version == 1 && !NodeTree_Read(&c->condition, reader)) return false;
    c->treeId = in.U32();
    if (!in.ok) return false;
  }
  // The flag follows the cases in version 1; version 0 ends with the tree id.
  if (version == 1) {
    const uint8_t f = in.U8();
    if (!in.ok) return false;
    flag = f != 0;
  }
  return true;
}

void BTTreeSwitchDef::SaveFields(ChunkWriter* w) {
  ChunkWriter_WriteU32(w, caseCount);
  for (uint32_t i = 0; i < caseCount; ++i) {
    BTWriteFramedTree(w, &cases[i].condition);
    ChunkWriter_WriteU32(w, cases[i].treeId);
  }
  ChunkWriter_WriteU8(w, flag);
}

// ---- 706 enter, main, exit ----------------------------------------------------------------------

bool BTEnterMainExitDef::LoadFields(ChunkReader* reader, uint32_t) {
  RecordReader in{reader};
  const uint32_t count = in.U32();
  if (!in.ok) return false;
  if (!BTCountFits(reader, count, 4, typeCode)) return false;
  // Three ids are kept; any further ones are read and dropped.
  uint32_t* ids[3] = {&enterId, &mainId, &exitId};
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t id = in.U32();
    if (!in.ok) return false;
    // A shorter list changes just the ids it has: with a count of 2, exitId keeps its value.
    if (i < 3) *ids[i] = id;
  }
  return true;
}

void BTEnterMainExitDef::SaveFields(ChunkWriter* w) {
  ChunkWriter_WriteU32(w, 3);
  ChunkWriter_WriteU32(w, enterId);
  ChunkWriter_WriteU32(w, mainId);
  ChunkWriter_WriteU32(w, exitId);
}

// ---- registration -------------------------------------------------------------------------------

namespace {
template <class T>
BTDefNode* BTControlDefMake(uint32_t typeCode, uint32_t runtimeType) {
  // Gives null instead of throwing when there is no memory, so the caller of the factory function
  // has to allow for null.
  return new (std::nothrow) T(typeCode, runtimeType);
}

// Serves types 803 and 804, which add no fields: their newest version is 0 and the field methods
// are those inherited from BTDecoratorDef.
class BTPlainDecoratorDef final : public BTDecoratorDef {
 public:
  BTPlainDecoratorDef(uint32_t typeCode, uint32_t runtimeType) : BTDecoratorDef(typeCode, runtimeType, 0) {}
};
}  // namespace

// Must run before definitions of these types are created through the factory. The codes have to
// stay within the ranges tested by the two IsA methods: a decorator registered as 817 would not
// answer to its own code until the upper bound of 816 is raised.
void BTControlDefs_Register() {
  BTDefFactory_Register(801, &BTControlDefMake<BTTimeLimitDef>);
  BTDefFactory_Register(802, &BTControlDefMake<BTRepeatDef>);
  BTDefFactory_Register(803, &BTControlDefMake<BTPlainDecoratorDef>);
  BTDefFactory_Register(804, &BTControlDefMake<BTPlainDecoratorDef>);
  BTDefFactory_Register(805, &BTControlDefMake<BTVariableScopeDef>);
  BTDefFactory_Register(806, &BTControlDefMake<BTOccupyNodeDef>);
  BTDefFactory_Register(807, &BTControlDefMake<BTCommentListDef>);
  BTDefFactory_Register(808, &BTControlDefMake<BTCooldownDef>);
  BTDefFactory_Register(809, &BTControlDefMake<BTPhaseEventsDef>);
  BTDefFactory_Register(810, &BTControlDefMake<BTPhaseAssignDef>);
  BTDefFactory_Register(811, &BTControlDefMake<BTWaypointQueryScopeDef>);
  BTDefFactory_Register(812, &BTControlDefMake<BTPaceDef>);
  BTDefFactory_Register(813, &BTControlDefMake<BTStopwatchDef>);
  BTDefFactory_Register(814, &BTControlDefMake<BTNoteListDef>);
  BTDefFactory_Register(815, &BTControlDefMake<BTFlagListDef>);
  BTDefFactory_Register(816, &BTControlDefMake<BTPhaseScriptDef>);
  BTDefFactory_Register(701, &BTControlDefMake<BTSequentialDef>);
  BTDefFactory_Register(702, &BTControlDefMake<BTRandomDef>);
  BTDefFactory_Register(703, &BTControlDefMake<BTParallelDef>);
  BTDefFactory_Register(704, &BTControlDefMake<BTPrioritySelectorDef>);
  BTDefFactory_Register(705, &BTControlDefMake<BTTreeSwitchDef>);
  BTDefFactory_Register(706, &BTControlDefMake<BTEnterMainExitDef>);
}
