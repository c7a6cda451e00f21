// The facing leaves (see the header).
#include "ai/behaviour/nodes/bt_facing_nodes.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "ai/behaviour/core/bt_instance.h"
#include "ai/behaviour/nodes/bt_action_defs.h"
#include "ai/behaviour/nodes/bt_param_values.h"
#include "foundation/math/matrix3.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/record_reader.h"
#include "foundation/streams/variant.h"

namespace {

// Turns a target point into a facing or orientation command, sent at the start and again on every
// update. Both leaves resolve target, tolerance and finish flag through the shared getters, which
// prefer values restored by LoadState and otherwise go to the definition. Turn or Orient then
// sends the command, and the alignment measured there decides Done. When a value cannot be
// resolved, Start answers false without sending anything, while Update marks the node failed and
// done.
constexpr float kFacingDegToRad = 0.017453292f;

// A point at the actor's own position gives a zero vector, which has no length to divide by and is
// handed back as it is. In Turn its dot with the facing is 0, so the finish test needs a tolerance
// of about 90 degrees or more.
Vec3 FacingUnitOrZero(Vec3 d) {
  if (Vec3_LengthSq(d) != 0.0f) Vec3_Normalize(&d);
  return d;
}

// The definition's flag byte the first time, kept as 0 or 1 after; false
// with a definition of another class.
bool FacingReadFlag(BTFacingNode* node, int32_t* flag, uint32_t index, bool* out) {
  if (*flag == -1) {
    BTDefNode* d = node->GetDefinition();
    if (!d->IsA(node->type)) return false;
    *flag = static_cast<BTActionDef*>(d)->flags[index] != 0 ? 1 : 0;
  }
  *out = *flag > 0;
  return true;
}

template <class T>
BTNode* ConstructFacingNode(void* memory, BTInstance* instance, uint32_t type) {
  return new (memory) T(instance, type);
}

}  // namespace

bool BTFacingNode::GetTarget(Vec3* out) {
  // Only x marks an empty cache. An evaluated point is not stored here, so without a restored
  // target the binding is evaluated again on every call.
  if (cachedTarget.x != kBTNotCached) {
    *out = cachedTarget;
    return true;
  }
  BTDefNode* d = GetDefinition();
  if (!d->IsA(type)) return false;
  const BTActionDef* def = static_cast<const BTActionDef*>(d);
  VariantPtr context{nullptr};
  VariantPtr_SetHashPair(&context, def->attribute, 0);
  const bool ok = BTParam_EvalPoint(&def->params[0], this, out, &context);
  VariantPtr_Release(&context);
  return ok;
}

// For look at, the clamp keeps the cosine threshold falling as the tolerance grows: 270 degrees
// would give the same cosine as 90, but is cut to 180 and gives -1.
bool BTFacingNode::GetTolerance(float* out) {
  float t = cachedTolerance;
  if (t == kBTNotCached) {
    BTDefNode* d = GetDefinition();
    if (!d->IsA(type) || !BTParam_EvalFloat(&static_cast<const BTActionDef*>(d)->params[1], this, &t))
      return false;
  }
  *out = type == 112 ? std::min(std::max(t, 0.0f), 180.0f) : t;
  return true;
}

bool BTFacingNode::GetFinish(bool* out) { return FacingReadFlag(this, &finishWhenFacing, 0, out); }

// ---- 104 ----------------------------------------------------------------------------------------

void BTTurnToNode::Turn(const Vec3& point, float tolerance, bool finish) {
  // Angles are compared by cosine, where a larger value means a smaller angle: a tolerance of 10
  // gives about 0.985, so a facing 5 degrees off, with a dot of about 0.996, counts as reached.
  const float c = std::cos(tolerance * kFacingDegToRad);
  Vec3 p{0.0f, 0.0f, 0.0f};
  p = instance->GetActorPosition(kBTEyesBone);
  const Vec3 dir = FacingUnitOrZero(Vec3_Sub(point, p));
  Vec3 facing{0.0f, 0.0f, 0.0f};
  // Read before the new command is sent, so the test below measures the facing in force until now
  // and not the one being asked for.
  instance->GetFacingTarget(&facing);
  BTCommandPriority priority;
  priority.priority = 4;
  instance->SetActorFacing(dir, priority);
  SetDone(finish && c < Vec3_Dot(facing, dir));
}

bool BTTurnToNode::Start() {
  BeginStart();
  Vec3 point;
  float tolerance = 0.0f;
  bool finish = false;
  if (!GetTarget(&point) || !GetTolerance(&tolerance) || !GetFinish(&finish)) return false;
  Turn(point, tolerance, finish);
  return true;
}

void BTTurnToNode::Update(float) {
  Vec3 point;
  float tolerance = 0.0f;
  bool finish = false;
  if (GetTarget(&point) && GetTolerance(&tolerance) && GetFinish(&finish)) {
    Turn(point, tolerance, finish);
    return;
  }
  flags |= kBTNodeFailed;
  SetDone(true);
}

bool BTTurnToNode::LoadState(ChunkReader* reader, uint32_t version) {
  if (version == 0) return BTState_DropWords(reader, 3);
  if (version == 1) return BTState_DropParams(reader, 1) && BTState_DropWords(reader, 2);
  RecordReader in{reader};
  const Vec3 target = in.V3();
  const float tolerance = in.F32();
  const int32_t finish = version >= 3 ? int32_t(in.U32()) : finishWhenFacing;
  // Everything is read into locals first, so a record that ends early leaves the node unchanged.
  if (!in.ok) return false;
  cachedTarget = target;
  cachedTolerance = tolerance;
  finishWhenFacing = finish;
  return true;
}

// Unset caches are written as their markers, 1e30 and -1, and so load back as unset. The order
// must stay that of LoadState.
void BTTurnToNode::SaveState(ChunkWriter* w) {
  ChunkWriter_WriteVec3(w, &cachedTarget.x);
  ChunkWriter_WriteF32(w, cachedTolerance);
  ChunkWriter_WriteI32(w, finishWhenFacing);
}

// ---- 112 ----------------------------------------------------------------------------------------

float BTLookAtNode::Orient(const Vec3& point) {
  Vec3 p{0.0f, 0.0f, 0.0f};
  p = instance->GetActorPosition(0);
  const Vec3 dir = FacingUnitOrZero(Vec3_Sub(point, p));
  Matrix3 m = Matrix3_Identity();
  m = instance->GetActorOrientation();
  bool upright = false;
  if (!FacingReadFlag(this, &keepUpright, 1, &upright)) upright = false;
  Matrix3 n;
  if (upright) Matrix3_FromForwardUp(&n, dir, Vec3_Neg(Matrix3_Column(m, 1)));
  else Matrix3_FromDirection(&n, dir);
  BTCommandPriority priority;
  priority.priority = 3;
  instance->SetActorOrientation(n, priority);
  // m was taken before the command, so the result tells how far the actor was already turned: 1
  // when its third column had the new direction, -1 when it had the opposite one.
  return Vec3_Dot(Matrix3_Column(m, 2), Matrix3_Column(n, 2));
}

bool BTLookAtNode::Start() {
  BeginStart();
  Vec3 point;
  float tolerance = 0.0f;
  bool finish = false;
  if (!GetTarget(&point) || !GetTolerance(&tolerance) || !GetFinish(&finish)) return false;
  const float d = Orient(point);
  SetDone(finish && std::cos(tolerance * kFacingDegToRad) < d);
  return true;
}

void BTLookAtNode::Update(float) {
  Vec3 point;
  float tolerance = 0.0f;
  bool finish = false;
  if (!GetTarget(&point) || !GetTolerance(&tolerance) || !GetFinish(&finish)) {
    flags |= kBTNodeFailed;
    SetDone(true);
    return;
  }
  const float d = Orient(point);
  SetDone(finish && std::cos(tolerance * kFacingDegToRad) < d);
}

bool BTLookAtNode::LoadState(ChunkReader* reader, uint32_t version) {
  if (version <= 1) return (version == 0 || BTState_DropParams(reader, 1)) && BTState_DropWords(reader, 1);
  RecordReader in{reader};
  const Vec3 target = in.V3();
  // Versions 3, 4 and 5 each appended one value. A version 3 record ends with the tolerance; on a
  // new node the two flags then stay -1 and are read from the definition at first use.
  const float tolerance = version >= 3 ? in.F32() : cachedTolerance;
  const int32_t finish = version >= 4 ? int32_t(in.U32()) : finishWhenFacing;
  const int32_t upright = version >= 5 ? int32_t(in.U32()) : keepUpright;
  if (!in.ok) return false;
  cachedTarget = target;
  cachedTolerance = tolerance;
  finishWhenFacing = finish;
  keepUpright = upright;
  return true;
}

void BTLookAtNode::SaveState(ChunkWriter* w) {
  ChunkWriter_WriteVec3(w, &cachedTarget.x);
  ChunkWriter_WriteF32(w, cachedTolerance);
  ChunkWriter_WriteI32(w, finishWhenFacing);
  ChunkWriter_WriteI32(w, keepUpright);
}

void BTFacingNodes_Register() {
  BTNodeFactory_Register(104, sizeof(BTTurnToNode), &ConstructFacingNode<BTTurnToNode>);
  BTNodeFactory_Register(112, sizeof(BTLookAtNode), &ConstructFacingNode<BTLookAtNode>);
}
