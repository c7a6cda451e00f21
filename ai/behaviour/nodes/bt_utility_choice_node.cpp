// The utility choice leaf (see the header).
#include "ai/behaviour/nodes/bt_utility_choice_node.h"

#include <new>

#include "ai/behaviour/core/bt_instance.h"
#include "ai/behaviour/nodes/bt_action_defs.h"
#include "ai/behaviour/nodes/bt_leaf_nodes.h"
#include "ai/behaviour/nodes/bt_param_values.h"
#include "ai/behaviour/utility/ai_utility.h"
#include "ai/behaviour/utility/utility_candidate.h"
#include "ai/behaviour/utility/utility_policy.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/memory/heap.h"
#include "foundation/streams/record_reader.h"
#include "foundation/streams/variant.h"

namespace {

// Keeps no fields of its own: everything a choice needs lives in locals of Choose, so a state of
// version 2 or later has nothing here to read back.
class BTUtilityChoiceNode final : public BTLeafNode {
 public:
  BTUtilityChoiceNode(BTInstance* instance, uint32_t type) : BTLeafNode(instance, type, 2) {}

  // Finishes in this one call whatever the result. The failed flag is set before SetDone, so it is
  // already in place when the node is marked done.
  bool Start() override {
    BeginStart();
    const bool chosen = Choose();
    if (!chosen) flags |= kBTNodeFailed;
    SetDone(true);
    return chosen;
  }

  bool LoadState(ChunkReader* reader, uint32_t version) override {
    if (version >= 2) return true;
    if (version == 1) {
      // Utilities of an older state: read to step over them, then dropped.
      RecordReader in{reader};
      // The count comes from the stream, so it is checked against the bytes left before looping.
      // The product is taken in 64 bits: a count of 0x40000000 needs 4294967296 bytes, which would
      // wrap to 0 in 32 bits and pass.
      const uint32_t count = in.U32();
      // Every item takes a type word at least.
      if (!in.ok || !in.Has(uint64_t(count) * 4)) return false;
      for (uint32_t i = 0; in.ok && i < count; ++i) {
        const uint32_t kind = in.U32();
        if (!in.ok) return false;
        AIUtility* u = AIUtility_Create(kind);
        if (!u) return true;  // a type that cannot be made ends the record
        // The object exists only to consume its own bytes, so it is destroyed before the result is
        // looked at and a short stream leaks nothing.
        const bool ok = u->Load(reader);
        u->Destroy();
        if (!ok) return false;
      }
      if (!in.ok) return false;
    }
    // Version 0 comes straight here, version 1 after its utilities; both drop two more words.
    return BTState_DropWords(reader, 2);
  }

 private:
  bool Choose() {
    BTDefNode* d = GetDefinition();
    if (!d->IsA(109)) return false;
    const BTUtilityChoiceDef* def = static_cast<const BTUtilityChoiceDef*>(d);
    // The type word is the only check behind the static_cast below, which verifies nothing at run
    // time.
    if (!def->source || def->source->type != 8) return false;
    AIUtilityCandidateSource* source = static_cast<AIUtilityCandidateSource*>(def->source);
    // Binding runs source, considerations, then policy and stops at the first failure, so nothing
    // is evaluated or allocated with a part unbound.
    bool bound = source->Bind(this);
    for (uint32_t i = 0; bound && i < def->considerationCount; ++i)
      bound = def->considerations[i] && def->considerations[i]->Bind(this);
    if (!bound || !def->policy || !def->policy->Bind(this)) return false;

    float radius = 0.0f;
    Vec3 position{0.0f, 0.0f, 0.0f};
    if (!BTParam_EvalFloat(&def->radius, this, &radius) ||
        !BTParam_EvalPoint(&def->position, this, &position, nullptr))
      return false;

    // One block for every candidate the source can give; the size is
    // computed in 64 bits and a request too large for memory fails. The
    // source fills each record it appends; the rest are never read.
    const uint32_t capacity = source->GetCapacity();
    UtilityCandidate* records =
        static_cast<UtilityCandidate*>(Heap_AllocArray(sizeof(UtilityCandidate), capacity));
    if (!records) return false;
    UtilityCandidateList list{records, 0, capacity};
    source->Gather(this, radius, position, &list);
    source->Release();

    uint32_t count = list.count;
    for (uint32_t c = 0; c < def->considerationCount; ++c) {
      AIUtility* u = def->considerations[c];
      // The index moves on only when a record stays. With 3 records and the first removed, record
      // 2 is copied to slot 0, count becomes 2 and slot 0 is scored again. This reorders the
      // records. A product of 0 keeps its candidate.
      for (uint32_t i = 0; i < count;) {
        const float product = u->Evaluate(this, records[i]) * u->weight;
        if (product >= 0.0f) {  // false for NaN
          records[i].score += product;
          ++i;
        } else {
          records[i] = records[--count];
        }
      }
    }
    for (uint32_t c = 0; c < def->considerationCount; ++c) def->considerations[c]->Release();

    uint32_t index = 0;
    // Select runs only on a non-empty set, and its index is checked before it is used on the
    // array.
    const bool picked = count != 0 && def->policy->Select(records, count, &index) && index < count;
    // The GUID is copied out here because the records are freed on the next line.
    const uint32_t guid = picked ? records[index].guid : kEntityGuidNone;
    Heap_Free(records);
    if (!picked) return false;
    VariantPtr v{nullptr};
    VariantPtr_SetEntityRef(&v, guid, source->GetCandidateClass());
    // A failed write also fails the node, even though a candidate was picked; the variant is
    // released either way.
    const bool written = v.value && BTParam_Assign(&def->output, this, &v);
    VariantPtr_Release(&v);
    return written;
  }
};

BTNode* ConstructUtilityChoice(void* memory, BTInstance* instance, uint32_t type) {
  return new (memory) BTUtilityChoiceNode(instance, type);
}

}  // namespace

void BTUtilityChoiceNode_Register() {
  BTNodeFactory_Register(109, sizeof(BTUtilityChoiceNode), &ConstructUtilityChoice);
}
