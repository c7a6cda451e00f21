/*
 * Turns a choice definition into one entity GUID in a single call. The source fills a temporary
 * array, each consideration in turn filters and scores what is left of it, and the policy selects
 * from the survivors. The array never outlives the call, so the caller gets only the GUID.
 */
#include "ai/behaviour/nodes/bt_utility_choose.h"

#include "ai/behaviour/nodes/bt_action_defs.h"
#include "ai/behaviour/nodes/bt_common_def.h"
#include "ai/behaviour/utility/ai_utility.h"
#include "ai/behaviour/utility/utility_candidate.h"
#include "ai/behaviour/utility/utility_policy.h"
#include "foundation/math/vec.h"
#include "foundation/memory/heap.h"

AIUtilityCandidateSource* BTUtilityChoice_Source(const BTUtilityChoiceDef* def) {
  if (!def->source || def->source->type != 8) return nullptr;
  return static_cast<AIUtilityCandidateSource*>(def->source);
}

// Writes outGuid only when it returns true, so a caller must not read it after false.
bool BTUtilityChoice_Choose(BTNode* node, const BTUtilityChoiceDef* def, uint32_t* outGuid) {
  AIUtilityCandidateSource* source = BTUtilityChoice_Source(def);
  if (!source) return false;
  bool bound = source->Bind(node);
  for (uint32_t i = 0; bound && i < def->considerationCount; ++i) bound = def->considerations[i]->Bind(node);
  if (!bound || !def->policy || !def->policy->Bind(node)) return false;
  float radius = 0.0f;
  Vec3 position{0.0f, 0.0f, 0.0f};
  if (!BTParam_EvalFloat(&def->radius, node, &radius) || !BTParam_EvalPoint(&def->position, node, &position))
    return false;
  const uint32_t capacity = source->GetCapacity();
  UtilityCandidate* records = static_cast<UtilityCandidate*>(Heap_AllocArray(sizeof(UtilityCandidate), capacity));
  if (!records) return false;
  UtilityCandidateList list{records, 0, capacity};
  source->Gather(node, radius, position, &list);
  source->Release();
  // Scores add up across considerations: products of 0.5 and 0.25 raise a record by 0.75. A record
  // removed by one consideration is not seen by the later ones, and list.count shrinks with it.
  for (uint32_t k = 0; k < def->considerationCount; ++k) {
    AIUtility* u = def->considerations[k];
    for (uint32_t i = 0; i < list.count;) {
      const float product = u->Evaluate(node, records[i]) * u->weight;
      if (product >= 0.0f) {
        records[i].score += product;
        ++i;
      } else {
        // Removed: the last record takes its place and is scored next.
        records[i] = records[--list.count];
      }
    }
  }
  for (uint32_t k = 0; k < def->considerationCount; ++k) def->considerations[k]->Release();
  uint32_t index = 0;
  // The index test keeps a Select result outside the surviving records from being read.
  const bool chosen = list.count != 0 && def->policy->Select(records, list.count, &index) && index < list.count;
  if (chosen) *outGuid = records[index].guid;
  Heap_Free(records);
  return chosen;
}
