// The actor brain's saved state (version 12): the instance's record, the
// local values, the profile and alert state, the engagement, the turret,
// the running tree, the targeting object and the claimed nodes. Versions 1
// to 11 are read with their own fields; the brain's fields are staged and
// taken over only when the stream held them whole.
#include "ai/actors/brains/ai_actor_brain.h"
#include "ai/actors/perception/ai_targeting.h"
#include "ai/behaviour/core/bt_node.h"
#include "ai/behaviour/core/bt_owner.h"
#include "ai/behaviour/core/bt_registry.h"
#include "ai/behaviour/nodes/bt_composite_nodes.h"
#include "app/console.h"
#include "foundation/memory/heap.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/record_reader.h"
#include "foundation/values/named_value_set.h"

namespace {

constexpr uint32_t kTreeSwitchType = 705;

// The tree switches that do not run forget the tree they chose, so a
// restored tree chooses again.
void ClearIdleSwitches(BTNode* node) {
  for (; node; node = node->nextSibling) {
    if (node->type == kTreeSwitchType && !(node->flags & kBTNodeActive))
      static_cast<BTTreeSwitchNode*>(node)->currentTreeId = 0;
    ClearIdleSwitches(node->firstChild);
  }
}

uint32_t RefWord(const AIActorBrain::EntityRef& r) { return uint32_t(r.classId) | uint32_t(r.flags) << 16; }
AIActorBrain::EntityRef RefOf(uint32_t guid, uint32_t word) {
  return AIActorBrain::EntityRef{guid, uint16_t(word), uint16_t(word >> 16)};
}

// What a stream gives the brain, read before any of it is taken over.
struct BrainFields {
  uint32_t treeId = 0;
  bool hasTreeId = false;
  NamedValueSet* values = nullptr;
  bool hasValues = false;
  int32_t profileState;
  uint8_t wasAlerted;
  uint32_t sniperPointId;
  int32_t warningShots, burstIndex, pendingTreeId;
  AIActorBrain::EntityRef scriptedTarget;
  int32_t scriptedTreeId;
  int32_t alertState;
  uint8_t justAlerted, orderModeChanged;
  uint32_t engageTargetId;
  AIActorBrain::EnumValue engageMode;
  Vec3 engagePosition;
  uint32_t turretId;
  uint8_t turretInUse, turretValid;
  uint32_t runningTreeId = 0;
  bool targetingRecord = false;
};

}  // namespace

void AIActorBrain::Save(ChunkWriter* w) {
  ChunkWriter_WriteU32(w, kAIActorBrainVersion);
  const bool running = (flags & kBTInstanceSaveTrees) != 0;
  if (running)
    for (BTNode* root = treeStack; root; root = root->nextInStack) ClearIdleSwitches(root);
  BTInstance::Save(w);
  ChunkWriter_WriteU8(w, localValues ? 1 : 0);
  if (localValues) NamedValueSet_Write(localValues, w);
  ChunkWriter_WriteU32(w, uint32_t(profileState));
  ChunkWriter_WriteU8(w, wasAlerted);
  ChunkWriter_WriteU32(w, sniperPointId);
  ChunkWriter_WriteU32(w, uint32_t(warningShots));
  ChunkWriter_WriteU32(w, uint32_t(burstIndex));
  ChunkWriter_WriteU32(w, uint32_t(pendingTreeId));
  ChunkWriter_WriteU32(w, scriptedTarget.guid);
  ChunkWriter_WriteU32(w, RefWord(scriptedTarget));
  ChunkWriter_WriteU32(w, uint32_t(scriptedTreeId));
  ChunkWriter_WriteU32(w, uint32_t(alertState));
  ChunkWriter_WriteU8(w, justAlerted);
  ChunkWriter_WriteU8(w, orderModeChanged);
  ChunkWriter_WriteU32(w, engageTargetId);
  ChunkWriter_WriteU32(w, engageMode.value);
  ChunkWriter_WriteU32(w, engageMode.hash);
  ChunkWriter_WriteF32(w, engagePosition.x);
  ChunkWriter_WriteF32(w, engagePosition.y);
  ChunkWriter_WriteF32(w, engagePosition.z);
  ChunkWriter_WriteU32(w, turretId);
  ChunkWriter_WriteU8(w, turretInUse);
  ChunkWriter_WriteU8(w, turretValid);
  // A tree saved whole in the instance's record is not started again.
  ChunkWriter_WriteU32(w, running || !treeStack ? 0 : treeStack->GetTreeId());
  ChunkWriter_WriteU8(w, targeting ? 1 : 0);
  if (targeting) targeting->Save(w);
  ChunkWriter_WriteU32(w, claimedCount);
  for (uint32_t i = 0; i < claimedCount; ++i) ChunkWriter_WriteU32(w, claimedNodes[i]);
}

bool AIActorBrain::Load(ChunkReader* reader) {
  RecordReader in{reader};
  const uint32_t version = in.U32();
  if (!in.ok) return false;
  if (version == 0 || version > kAIActorBrainVersion) return true;
  if (!BTInstance::Load(reader)) return false;
  BrainFields f;
  f.profileState = profileState;
  f.wasAlerted = wasAlerted;
  f.sniperPointId = sniperPointId;
  f.warningShots = warningShots;
  f.burstIndex = burstIndex;
  f.pendingTreeId = pendingTreeId;
  f.scriptedTarget = scriptedTarget;
  f.scriptedTreeId = scriptedTreeId;
  f.alertState = alertState;
  f.justAlerted = justAlerted;
  f.orderModeChanged = orderModeChanged;
  f.engageTargetId = engageTargetId;
  f.engageMode = engageMode;
  f.engagePosition = engagePosition;
  f.turretId = turretId;
  f.turretInUse = turretInUse;
  f.turretValid = turretValid;
  if (version <= 2) {
    f.treeId = in.U32();
    f.hasTreeId = true;
  }
  if (version >= 2 && in.U8() != 0 && in.ok) {
    f.values = NamedValueSet_New();
    if (!f.values || !NamedValueSet_Read(f.values, reader)) in.ok = false;
    f.hasValues = true;
  }
  if (version >= 4 && version <= 6) in.U32();
  f.profileState = version >= 4 ? int32_t(in.U32()) : 0;
  if (version >= 5) f.wasAlerted = in.U8();
  if (version == 6) in.U8();
  if (version >= 8) {
    f.sniperPointId = in.U32();
    f.warningShots = int32_t(in.U32());
    f.burstIndex = int32_t(in.U32());
    f.pendingTreeId = int32_t(in.U32());
  }
  if (version >= 9) {
    const uint32_t guid = in.U32();
    f.scriptedTarget = RefOf(guid, in.U32());
  }
  if (version >= 10) f.scriptedTreeId = int32_t(in.U32());
  if (version >= 11) {
    f.alertState = int32_t(in.U32());
    f.justAlerted = in.U8();
    f.orderModeChanged = in.U8();
    f.engageTargetId = in.U32();
    f.engageMode.value = in.U32();
    f.engageMode.hash = in.U32();
    f.engagePosition = in.V3();
    f.turretId = in.U32();
    f.turretInUse = in.U8();
    f.turretValid = in.U8();
    f.runningTreeId = in.U32();
    f.targetingRecord = in.U8() != 0;
    // A brain read before its start makes its targeting object here.
    if (f.targetingRecord && in.ok) CreateTargeting();
    if (f.targetingRecord && targeting && in.ok && !targeting->Load(reader)) {
      Console_PrintfNarrow("AI brain of %u: the saved targeting record is short", owner ? owner->GetGuid() : 999u);
      in.ok = false;
    }
  }
  // Without a targeting object its record cannot be stepped over: nothing
  // after it is read.
  uint32_t claimed = 0;
  const bool readClaims = version >= 12 && !(f.targetingRecord && !targeting);
  if (f.targetingRecord && !targeting)
    Console_PrintfNarrow("AI brain of %u: the saved targeting record is dropped", owner ? owner->GetGuid() : 999u);
  if (readClaims) {
    claimed = in.U32();
    if (in.ok && !in.Has(uint64_t(claimed) * 4)) {
      Console_PrintfNarrow("AI brain of %u: %u claimed nodes, more than the stream holds", owner ? owner->GetGuid() : 999u,
                           claimed);
    }
  }
  if (!in.ok) {
    NamedValueSet_Delete(f.values);
    return false;
  }
  // Taken over whole.
  if (f.hasTreeId) defaultTreeId = f.treeId;
  if (f.hasValues) {
    NamedValueSet_Delete(localValues);
    localValues = f.values;
  }
  profileState = f.profileState;
  wasAlerted = f.wasAlerted;
  sniperPointId = f.sniperPointId;
  sniperRefPrevious.guid = sniperPointId;
  warningShots = f.warningShots;
  burstIndex = f.burstIndex;
  pendingTreeId = f.pendingTreeId;
  scriptedTarget = f.scriptedTarget;
  scriptedTreeId = f.scriptedTreeId;
  alertState = f.alertState;
  justAlerted = f.justAlerted;
  orderModeChanged = f.orderModeChanged;
  engageTargetId = f.engageTargetId;
  engageMode = f.engageMode;
  engagePosition = f.engagePosition;
  turretId = f.turretId;
  turretInUse = f.turretInUse;
  turretValid = f.turretValid;
  if (f.runningTreeId != 0 && BTDefinitionRegistry_Find(f.runningTreeId))
    BTInstance_PushTree(this, f.runningTreeId, true);
  ClearClaimedNodes();
  for (uint32_t i = 0; i < claimed; ++i) ClaimNode(in.U32());
  return true;
}
