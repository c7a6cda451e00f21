// The simple category-100 runtime nodes, their saved state and the stand-in
// of the instance commands they use.
#include "ai/behaviour/nodes/bt_leaf_nodes.h"

#include <cmath>
#include <new>

#include "ai/behaviour/core/bt_instance.h"
#include "ai/behaviour/core/bt_owner.h"
#include "ai/behaviour/core/bt_param.h"
#include "ai/behaviour/nodes/bt_leaf_commands.h"
#include "ai/behaviour/nodes/bt_leaf_defs.h"
#include "ai/behaviour/nodes/bt_param_values.h"
#include "entity/core/entity_set.h"
#include "entity/placed/placed_object.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/math/quat.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/record_reader.h"
#include "foundation/streams/variant.h"
#include "resources/expressions/expr_node.h"

namespace {

BTLeafCommands g_defaultCommands;
BTLeafCommands* g_commands = &g_defaultCommands;

bool BTDropParams(ChunkReader* reader, uint32_t n) { return BTState_DropParams(reader, n); }
bool BTDropWords(ChunkReader* reader, uint32_t n) { return BTState_DropWords(reader, n); }

class BTIdleNode final : public BTLeafNode {
 public:
  BTIdleNode(BTInstance* instance, uint32_t type) : BTLeafNode(instance, type, 1) {}
  bool LoadState(ChunkReader* reader, uint32_t version) override { return version != 0 || BTDropWords(reader, 2); }
};

class BTPassNode final : public BTLeafNode {
 public:
  BTPassNode(BTInstance* instance, uint32_t type) : BTLeafNode(instance, type, 0) {}
  bool Start() override {
    BeginStart();
    SetDone(true);
    return true;
  }
  void Update(float) override { SetDone(true); }
};

class BTSetVariableNode final : public BTLeafNode {
 public:
  BTSetVariableNode(BTInstance* instance, uint32_t type) : BTLeafNode(instance, type, 4) {}
  bool Start() override {
    BeginStart();
    SetDone(true);
    BTDefNode* d = GetDefinition();
    if (!d->IsA(110)) return false;
    const BTSetVariableDef* def = static_cast<const BTSetVariableDef*>(d);
    VariantPtr v{nullptr};
    const bool ok = BTParam_Evaluate(&def->value, this, &v, nullptr) && BTParam_Assign(&def->target, this, &v);
    VariantPtr_Release(&v);
    if (!ok) flags |= kBTNodeFailed;
    return ok;
  }
  bool LoadState(ChunkReader* reader, uint32_t version) override {
    if (version == 3) return BTDropParams(reader, 2);
    if (version > 3) return true;
    if (!BTDropWords(reader, 4)) return false;
    if (version == 2) return BTDropParams(reader, 1);
    VariantPtr v{nullptr};
    const bool ok = version == 1 ? Variant_Read(&v, reader) : Variant_ReadLegacy(&v, reader);
    VariantPtr_Release(&v);
    return ok;
  }
};

class BTCheckNode final : public BTLeafNode {
 public:
  BTCheckNode(BTInstance* instance, uint32_t type) : BTLeafNode(instance, type, 1) {}
  bool Start() override {
    BeginStart();
    SetDone(true);
    BTDefNode* d = GetDefinition();
    if (!d->IsA(121)) return false;
    const BTCheckDef* def = static_cast<const BTCheckDef*>(d);
    bool yes = false;
    if (def->condition.root) {
      ValueSetScopeResolver resolver(this);
      const ValueSetResolverPtr holder{&resolver};
      const ExprContext context{instance && instance->owner ? instance->owner->GetGuid() : kEntityGuidNone, &holder};
      VariantPtr v{nullptr};
      yes = def->condition.root->Evaluate(&v, &context);
      VariantPtr_Release(&v);
    }
    if (!yes) flags |= kBTNodeFailed;
    return yes;
  }
  bool LoadState(ChunkReader* reader, uint32_t version) override {
    if (version != 0) return true;
    NodeTree dropped{nullptr};
    const bool ok = NodeTree_Read(&dropped, reader);
    NodeTree_Clear(&dropped);
    return ok;
  }
};

class BTSetTransformNode final : public BTLeafNode {
 public:
  BTSetTransformNode(BTInstance* instance, uint32_t type) : BTLeafNode(instance, type, 0) {}
  bool Start() override {
    BeginStart();
    BTDefNode* d = GetDefinition();
    bool havePosition = false, haveRotation = false;
    Vec3 position{0, 0, 0};
    Matrix3 rotation = Matrix3_Identity();
    if (d->IsA(123)) {
      const BTSetTransformDef* def = static_cast<const BTSetTransformDef*>(d);
      VariantPtr v{nullptr};
      if (BTParam_Evaluate(&def->position, this, &v, nullptr))
        if (const float* p = Variant_AsVec3(&v)) {
          position = Vec3{p[0], p[1], p[2]};
          havePosition = true;
        }
      const uint32_t guid = instance && instance->owner ? instance->owner->GetGuid() : kEntityGuidNone;
      RuntimeObject* placed = def->rotationFromParam == 0 ? EntitySet_FindRuntimeByGuid(EntitySets_Placed(), guid)
                                                          : nullptr;
      if (placed) {
        rotation = static_cast<PlacedObject*>(placed)->rotation;
        haveRotation = true;
      } else if (BTParam_Evaluate(&def->rotation, this, &v, nullptr)) {
        if (const VariantVec4Value* q = Variant_Cast<VariantVec4Value>(v.value)) {
          Quat_ToMatrix3(Quat{q->payload.x, q->payload.y, q->payload.z, q->payload.w}, &rotation);
          haveRotation = true;
        }
      }
      VariantPtr_Release(&v);
    }
    const bool both = havePosition && haveRotation;
    if (both) g_commands->TeleportActor(instance, position, rotation, true);
    SetDone(true);
    return both;
  }
};

template <class T>
BTNode* BTLeafConstruct(void* memory, BTInstance* instance, uint32_t type) {
  return new (memory) T(instance, type);
}

}  // namespace

// ---- the commands stand-in --------------------------------------------------------------

void BTLeafCommands::TeleportActor(BTInstance* instance, const Vec3& position, const Matrix3& rotation, bool send) {
  if (instance && instance->owner) instance->owner->SetTransform(position, rotation, send);
}

BTLeafCommands* BTLeafCommands_Get() { return g_commands; }
void BTLeafCommands_Install(BTLeafCommands* commands) { g_commands = commands ? commands : &g_defaultCommands; }

// ---- the shared rules ------------------------------------------------------------------------

void BTLeafNode::SetDone(bool done) {
  if (!done) {
    flags &= ~kBTNodeDone;
    return;
  }
  flags |= kBTNodeDone;
  if ((flags & kBTNodeTickOnDone) && instance) BTInstance_RequestTick(instance);
}

bool BTLeafNode::Load(ChunkReader* reader) {
  RecordReader in{reader};
  const uint32_t version = in.U32();
  if (!in.ok) return false;
  if (version > newest) return true;
  const uint32_t bound = in.U32();
  if (!in.ok) return false;
  if (bound == 0 && !BTNode_LoadBound(this, reader)) return false;
  return LoadState(reader, version);
}

void BTLeafNode::Save(ChunkWriter* w) {
  ChunkWriter_WriteU32(w, newest);
  ChunkWriter_WriteU32(w, 0);
  BTNode_SaveBound(this, w);
  SaveState(w);
}

// ---- 108 --------------------------------------------------------------------------------------

void BTPlayAnimationNode::Bind(BTDefNode* d) {
  BTNode_BindDefinition(this, d);
  if (d && d->IsA(108)) {
    animationId = static_cast<BTPlayAnimationDef*>(d)->animationId;
    waitForEnd = static_cast<BTPlayAnimationDef*>(d)->waitForEnd;
  }
}

bool BTPlayAnimationNode::Start() {
  BeginStart();
  g_commands->PlayAnimation(instance, animationId, true, Vec3{1e30f, 1e30f, 1e30f}, Matrix3_Identity());
  if (!waitForEnd) SetDone(true);
  return true;
}

void BTPlayAnimationNode::Update(float) { SetDone(g_commands->IsAnimationDone(instance, animationId)); }

void BTPlayAnimationNode::Stop() {
  g_commands->StopAnimation(instance);
  flags &= ~kBTNodeActive;
}

bool BTPlayAnimationNode::LoadState(ChunkReader* reader, uint32_t) {
  RecordReader in{reader};
  const int32_t id = int32_t(in.U32());
  if (in.ok) animationId = id;
  return in.ok;
}

void BTPlayAnimationNode::SaveState(ChunkWriter* w) { ChunkWriter_WriteI32(w, animationId); }

// ---- 119 --------------------------------------------------------------------------------------

bool BTNoteNode::Start() {
  BeginStart();
  if (std::fabs(remaining) < 0.1f) SetDone(true);
  return true;
}

void BTNoteNode::Update(float dt) {
  if (!(remaining > 0.0f)) return;
  remaining -= dt;
  SetDone(remaining <= 0.0f);
}

bool BTNoteNode::LoadState(ChunkReader* reader, uint32_t version) {
  if (version == 0) return true;
  RecordReader in{reader};
  const float r = in.F32();
  if (in.ok) remaining = r;
  return in.ok;
}

void BTNoteNode::SaveState(ChunkWriter* w) { ChunkWriter_WriteF32(w, remaining); }

// ---- 116 --------------------------------------------------------------------------------------

BTCommentNode::~BTCommentNode() { String_Free(&text); }

void BTCommentNode::Bind(BTDefNode* d) {
  BTNode_BindDefinition(this, d);
  // Only a comment definition carries a text.
  if (d && d->IsA(116) && static_cast<BTCommentDef*>(d)->text.data != text.data)
    String_Assign(&text, String_Text(&static_cast<BTCommentDef*>(d)->text));
}

bool BTCommentNode::Start() {
  BeginStart();
  SetDone(true);
  return true;
}

bool BTCommentNode::LoadState(ChunkReader* reader, uint32_t) {
  RecordReader in{reader};
  if (!in.Has(4)) return false;
  ChunkReader_ReadStringOwned(reader, &text);
  return reader->state != kChunkFailed;
}

void BTCommentNode::SaveState(ChunkWriter* w) { ChunkWriter_WriteString(w, &text); }

// ---- 113 and 122 ---------------------------------------------------------------------------------

bool BTOwnerNamedNode::Start() {
  BeginStart();
  BTDefNode* d = GetDefinition();
  if (!d->IsA(type)) return false;
  const BTOwnerNamedDef* def = static_cast<const BTOwnerNamedDef*>(d);
  VariantPtr v{nullptr};
  const bool evaluated = BTParam_Evaluate(&def->name, this, &v, nullptr);
  const VariantHashPair* pair = evaluated ? Variant_Cast<VariantHashPair>(v.value) : nullptr;
  if (pair) nameHash = pair->payload.second;
  VariantPtr_Release(&v);
  if (!pair) {
    // The owner play node fails; the owner state node only refuses.
    if (type == 113) {
      flags |= kBTNodeFailed;
      SetDone(true);
    }
    return false;
  }
  if (BTOwner* owner = instance ? instance->owner : nullptr) {
    if (type == 113) owner->PlaySoundEvent(nameHash);
    else owner->PlaySound(nameHash);
  }
  if (!def->Waits()) SetDone(true);
  return true;
}

void BTOwnerNamedNode::Update(float) {
  BTOwner* owner = instance ? instance->owner : nullptr;
  const bool running = nameHash != 0 && owner &&
                       (type == 113 ? owner->IsPlayingSoundEvent(nameHash) : owner->IsPlayingSound(nameHash));
  SetDone(!running);
}

bool BTOwnerNamedNode::LoadState(ChunkReader* reader, uint32_t version) {
  if (type != 113 || version != 0) return true;
  return BTDropParams(reader, 1) && BTDropWords(reader, 1);
}

// ---- registration -----------------------------------------------------------------------------------

void BTLeafNodes_Register() {
  BTNodeFactory_Register(103, sizeof(BTIdleNode), &BTLeafConstruct<BTIdleNode>);
  BTNodeFactory_Register(108, sizeof(BTPlayAnimationNode), &BTLeafConstruct<BTPlayAnimationNode>);
  BTNodeFactory_Register(110, sizeof(BTSetVariableNode), &BTLeafConstruct<BTSetVariableNode>);
  BTNodeFactory_Register(113, sizeof(BTOwnerNamedNode), &BTLeafConstruct<BTOwnerNamedNode>);
  BTNodeFactory_Register(116, sizeof(BTCommentNode), &BTLeafConstruct<BTCommentNode>);
  BTNodeFactory_Register(119, sizeof(BTNoteNode), &BTLeafConstruct<BTNoteNode>);
  BTNodeFactory_Register(120, sizeof(BTPassNode), &BTLeafConstruct<BTPassNode>);
  BTNodeFactory_Register(121, sizeof(BTCheckNode), &BTLeafConstruct<BTCheckNode>);
  BTNodeFactory_Register(122, sizeof(BTOwnerNamedNode), &BTLeafConstruct<BTOwnerNamedNode>);
  BTNodeFactory_Register(123, sizeof(BTSetTransformNode), &BTLeafConstruct<BTSetTransformNode>);
}
