// The spatial conditions: their definitions in every stored version and
// their tests.
#include "ai/behaviour/nodes/bt_spatial_conditions.h"

#include <cmath>
#include <initializer_list>
#include <new>

#include "ai/actors/navigation/waypoint_graph.h"
#include "ai/behaviour/core/bt_instance.h"
#include "ai/behaviour/nodes/bt_common_def.h"
#include "foundation/math/matrix3.h"
#include "foundation/math/quat.h"
#include "foundation/math/vec.h"
#include "foundation/navigation/waypoint_dir_table.h"
#include "foundation/navigation/waypoint_table.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/record_reader.h"

namespace {

// cos of the angle in degrees clamped to 0..180.
float BTSpatialCosine(float degrees) {
  // Clamping keeps the cosine falling steadily as the angle grows: 90 gives about 0, and 200 is
  // treated as 180 and gives -1.
  const float a = degrees < 0.0f ? 0.0f : degrees > 180.0f ? 180.0f : degrees;
  return std::cos(a * 0.017453292f);
}

bool BTSpatialReadFloatAsConstant(RecordReader& in, BTParam* p) {
  // Older versions stored plain floats, which become constant parameters here. The value is
  // checked before the old parameter is destroyed, so a short stream leaves it intact.
  const float value = in.F32();
  if (!in.ok) return false;
  BTParam_Destruct(p);
  BTParam_InitConstFloat(p, value);
  return true;
}

}  // namespace

// ---- definitions ---------------------------------------------------------------------

BTDistanceDef::BTDistanceDef(uint32_t typeCode, uint32_t runtimeType)
    : BTWorldConditionDef(typeCode, runtimeType, 3, -1.0f) {
  for (BTParam* p : {&pointA, &radius, &halfHeight, &outerRadius, &outerHalfHeight, &pointB}) BTParam_Init(p);
}

BTDistanceDef::~BTDistanceDef() {
  for (BTParam* p : {&pointA, &radius, &halfHeight, &outerRadius, &outerHalfHeight, &pointB}) BTParam_Destruct(p);
}

bool BTDistanceDef::LoadFields(ChunkReader* reader, uint32_t version) {
  RecordReader in{reader};
  // Version 3 is the full layout and the one SaveFields writes. The older ones, handled below,
  // know neither shape nor half heights, so those fields keep their current values.
  if (version == 3) {
    if (!BTParam_Load(&pointA, reader)) return false;
    // The two words are read in the order they are declared, shape before band, and are stored
    // only once both have arrived.
    const int32_t s = int32_t(in.U32()), b = int32_t(in.U32());
    if (!in.ok) return false;
    shape = s;
    band = b;
    return BTParam_Load(&radius, reader) && BTParam_Load(&halfHeight, reader) &&
           BTParam_Load(&outerRadius, reader) && BTParam_Load(&outerHalfHeight, reader) &&
           BTParam_Load(&pointB, reader);
  }
  if (version == 0) {
    // Version 0 has one word where later versions store pointA. It is dropped and pointA stays as
    // it was.
    in.U32();
  } else if (!BTParam_Load(&pointA, reader)) {
    return false;
  }
  const int32_t b = int32_t(in.U32());
  if (!in.ok) return false;
  band = b;
  if (version == 2)
    return BTParam_Load(&radius, reader) && BTParam_Load(&outerRadius, reader) && BTParam_Load(&pointB, reader);
  // Versions 0 and 1 hold the inner and then the outer radius as bare floats; version 2 already
  // had parameters there.
  if (!BTSpatialReadFloatAsConstant(in, &radius) || !BTSpatialReadFloatAsConstant(in, &outerRadius)) return false;
  if (version == 1) return BTParam_Load(&pointB, reader);
  // Version 0 measured to the owner's position.
  BTParam_Destruct(&pointB);
  BTParam_Init(&pointB);
  // Built by hand as a binding to the owner's position property, since version 0 has no second
  // point in the stream.
  pointB.kind = kBTParamSelf;
  pointB.path[0] = kBTPositionPropertyKey;
  return true;
}

void BTDistanceDef::SaveFields(ChunkWriter* w) {
  // The order here must stay that of the version 3 branch in LoadFields.
  BTParam_Save(&pointA, w);
  ChunkWriter_WriteI32(w, shape);
  ChunkWriter_WriteI32(w, band);
  for (BTParam* p : {&radius, &halfHeight, &outerRadius, &outerHalfHeight, &pointB}) BTParam_Save(p, w);
}

BTFacingDef::BTFacingDef(uint32_t typeCode, uint32_t runtimeType)
    : BTWorldConditionDef(typeCode, runtimeType, 0, -1.0f) {
  BTParam_Init(&target);
  BTParam_Init(&angle);
}

BTFacingDef::~BTFacingDef() {
  BTParam_Destruct(&target);
  BTParam_Destruct(&angle);
}

bool BTFacingDef::LoadFields(ChunkReader* reader, uint32_t) {
  RecordReader in{reader};
  const uint32_t isRotation = in.U32();
  if (!in.ok || !BTParam_Load(&target, reader) || !BTParam_Load(&angle, reader)) return false;
  const uint8_t h = in.U8();
  if (!in.ok) return false;
  // The two flags are stored only after everything has been read. A failure can still leave target
  // or angle already replaced.
  targetIsRotation = isRotation;
  horizontal = h != 0 ? 1 : 0;
  return true;
}

void BTFacingDef::SaveFields(ChunkWriter* w) {
  ChunkWriter_WriteU32(w, targetIsRotation);
  BTParam_Save(&target, w);
  BTParam_Save(&angle, w);
  ChunkWriter_WriteU8(w, horizontal);
}

BTInViewDef::BTInViewDef(uint32_t typeCode, uint32_t runtimeType)
    : BTWorldConditionDef(typeCode, runtimeType, 0, -1.0f) {
  BTParam_Init(&position);
  BTParam_Init(&angle);
}

BTInViewDef::~BTInViewDef() {
  BTParam_Destruct(&position);
  BTParam_Destruct(&angle);
}

bool BTInViewDef::LoadFields(ChunkReader* reader, uint32_t) {
  // Position comes before angle, as SaveFields writes them, and a failure stops the reading there.
  return BTParam_Load(&position, reader) && BTParam_Load(&angle, reader);
}

void BTInViewDef::SaveFields(ChunkWriter* w) {
  BTParam_Save(&position, w);
  BTParam_Save(&angle, w);
}

BTNavVisibleDef::BTNavVisibleDef(uint32_t typeCode, uint32_t runtimeType)
    : BTWorldConditionDef(typeCode, runtimeType, 0, 0.0f) {
  for (BTParam* p : {&positionA, &positionB, &useDirection}) BTParam_Init(p);
}

BTNavVisibleDef::~BTNavVisibleDef() {
  for (BTParam* p : {&positionA, &positionB, &useDirection}) BTParam_Destruct(p);
}

bool BTNavVisibleDef::LoadFields(ChunkReader* reader, uint32_t) {
  return BTParam_Load(&positionA, reader) && BTParam_Load(&positionB, reader) &&
         BTParam_Load(&useDirection, reader);
}

void BTNavVisibleDef::SaveFields(ChunkWriter* w) {
  for (BTParam* p : {&positionA, &positionB, &useDirection}) BTParam_Save(p, w);
}

// ---- 904 ---------------------------------------------------------------------------------

bool BTDistanceNode::Test(uint32_t) {
  BTDefNode* d = GetDefinition();
  if (!d || !d->IsA(904)) return false;
  const BTDistanceDef* def = static_cast<const BTDistanceDef*>(d);
  Vec3 a{0, 0, 0}, b{0, 0, 0};
  float r = 0.0f, h = 0.0f, outer = 0.0f, outerH = 0.0f;
  if (!BTParam_EvalPoint(&def->pointA, this, &a) || !BTParam_EvalPoint(&def->pointB, this, &b) ||
      !BTParam_EvalFloat(&def->radius, this, &r))
    return false;
  // Half heights and outer limits are evaluated only where shape and band use them, so a binding
  // that fails in an unused field does not fail the test.
  if (def->shape == 1 && !BTParam_EvalFloat(&def->halfHeight, this, &h)) return false;
  if (def->band == 1) {
    if (!BTParam_EvalFloat(&def->outerRadius, this, &outer)) return false;
    if (def->shape == 1 && !BTParam_EvalFloat(&def->outerHalfHeight, this, &outerH)) return false;
  }
  // Everything is compared squared, which saves the square roots and drops signs: a radius of -3
  // acts like 3.
  const float r2 = r * r, h2 = h * h, R2 = outer * outer, H2 = outerH * outerH;
  const Vec3 v = Vec3_Sub(a, b);
  if (def->shape == 0) {
    const float s = Vec3_LengthSq(v);
    switch (def->band) {
      case 0: return s < r2;
      // Both edges belong to the band, while cases 0 and 2 exclude theirs. With radii 5 and 10, a
      // distance of exactly 5 gives 25 <= 25 <= 100: true here, false in the other two.
      case 1: return r2 <= s && s <= R2;
      case 2: return s > r2;
      default: return false;
    }
  }
  // The offset is split into its length in the xz plane and its height along y, so the volume is
  // an upright cylinder around pointB reaching the half height both up and down.
  const float p = v.x * v.x + v.z * v.z, vertical = v.y * v.y;
  const bool inside = p < r2 && vertical < h2;
  switch (def->band) {
    case 0: return inside;
    // Outside the inner cylinder but within the outer one. With radius 2, half height 1, outer
    // radius 5 and outer half height 3, an offset of (1, 2, 0) has p = 1 and vertical = 4: not
    // inside, since 4 < 1 fails, and 1 <= 25 and 4 <= 9 hold, so true.
    case 1: return !inside && p <= R2 && vertical <= H2;
    // Exceeding either limit is enough, so a point straight above the cylinder is outside too.
    case 2: return p > r2 || vertical > h2;
    default: return false;
  }
}

bool BTDistanceNode::LoadState(ChunkReader* reader, uint32_t version) {
  // Nothing read here is kept. The skips follow the definition's old layouts: version 1 has
  // pointA, then band and two floats (12 bytes), then pointB; version 0 has four plain words (16
  // bytes).
  RecordReader in{reader};
  switch (version) {
    case 2:
      if (!BTState_DropParams(reader, 1)) return false;
      in.U32();
      return in.ok && BTState_DropParams(reader, 3);
    case 1:
      if (!BTState_DropParams(reader, 1)) return false;
      in.Skip(12);
      return in.ok && BTState_DropParams(reader, 1);
    case 0:
      in.Skip(16);
      return in.ok;
    default:
      return true;
  }
}

// ---- 913 ---------------------------------------------------------------------------------

bool BTFacingConditionNode::Test(uint32_t) {
  BTDefNode* d = GetDefinition();
  if (!d || !d->IsA(913) || !instance) return false;
  const BTFacingDef* def = static_cast<const BTFacingDef*>(d);
  float degrees = 0.0f;
  if (!BTParam_EvalFloat(&def->angle, this, &degrees)) return false;
  const float c = BTSpatialCosine(degrees);
  const Matrix3 m = instance->GetActorOrientation();
  // Column 2 of the orientation is taken as forward and the negated column 1 as up.
  const Vec3 forward = Matrix3_Column(m, 2);
  const Vec3 up = Vec3_Scale(Matrix3_Column(m, 1), -1.0f);
  Vec3 dir{0, 0, 0};
  if (def->targetIsRotation == 0) {
    Vec3 target{0, 0, 0};
    if (!BTParam_EvalPoint(&def->target, this, &target)) return false;
    const Vec3 position = instance->GetActorPosition(0);
    dir = Vec3_Sub(target, position);
  } else {
    // In rotation mode the actor's position plays no part: its forward axis is compared with the
    // forward axis of the given rotation.
    Quat q{0, 0, 0, 1};
    if (!BTParam_EvalQuat(&def->target, this, &q)) return false;
    Matrix3 r;
    Quat_ToMatrix3(q, &r);
    dir = Matrix3_Column(r, 2);
  }
  // Removes the part of the direction along the actor's own up axis, so horizontal means the
  // actor's plane, not the world's, when the actor is tilted.
  if (def->horizontal) dir = Vec3_Sub(dir, Vec3_Scale(up, Vec3_Dot(up, dir)));
  const float length = Vec3_Length(dir);
  // No direction is left when the target is at the actor's position, or straight above or below it
  // with horizontal set. Returning here also avoids the division by zero.
  if (!(length > 0.0f)) return false;
  // The angle counts to each side of forward, so 45 accepts a cone 90 degrees wide. A direction 30
  // degrees off gives 0.866 > 0.707 and passes; one 60 degrees off gives 0.5 and fails.
  return Vec3_Dot(forward, dir) / length > c;
}

// ---- 918 ---------------------------------------------------------------------------------

bool BTInViewNode::Test(uint32_t) {
  BTDefNode* d = GetDefinition();
  if (!d || !d->IsA(918) || !instance) return false;
  const BTInViewDef* def = static_cast<const BTInViewDef*>(d);
  float degrees = 0.0f;
  Vec3 position{0, 0, 0};
  if (!BTParam_EvalFloat(&def->angle, this, &degrees) || !BTParam_EvalPoint(&def->position, this, &position))
    return false;
  const float c = BTSpatialCosine(degrees);
  // Measured from the eyes bone, not the actor's base position that the facing test uses.
  const Vec3 eyes = instance->GetActorPosition(kBTEyesBoneHash);
  Vec3 facing{0, 0, 0};
  Vec3 dir = Vec3_Sub(position, eyes);
  Vec3_Normalize(&dir);
  instance->GetFacingTarget(&facing);
  // Height counts towards the angle here, as nothing is flattened. The dot product is a cosine
  // only when both vectors have unit length, which is why dir is normalised first.
  return Vec3_Dot(facing, dir) > c;
}

// ---- 921 ---------------------------------------------------------------------------------

bool BTNavVisibleNode::Test(uint32_t) {
  BTDefNode* d = GetDefinition();
  if (!d || !d->IsA(921)) return false;
  const BTNavVisibleDef* def = static_cast<const BTNavVisibleDef*>(d);
  NavSystem* nav = NavSystem_Get();
  const WaypointDirTable* table = nav ? nav->DirTable() : nullptr;
  // Without a loaded table the answer is no, whatever the two points are.
  if (!table || !table->loaded) return false;
  Vec3 a{0, 0, 0}, b{0, 0, 0};
  if (!BTParam_EvalPoint(&def->positionA, this, &a) || !BTParam_EvalPoint(&def->positionB, this, &b)) return false;
  // The default filter is used here, not the instance's own as in the reachability test.
  const WaypointFilter* filter = BTInstance_DefaultNavFilter();
  const uint32_t wa = Waypoint_FindNearest(a, filter), wb = Waypoint_FindNearest(b, filter);
  // The table's entries are read by waypoint index: an index past either
  // the waypoints or the table's entries answers no.
  const uint32_t count = WaypointTable_Get()->count;
  if (wa >= count || wb >= count || wa >= table->nodeCount || wb >= table->nodeCount) return false;
  bool useDirection = false;
  if (!BTParam_EvalBool(&def->useDirection, this, &useDirection)) return false;
  const Vec3 between = Vec3_Sub(b, a);
  // Compares the limit stored for the waypoint near a, in the octant towards b, with the straight
  // distance between the given points. A limit of 12 passes at 9.5 and fails at exactly 12. The
  // difference must be b minus a, or the octant would point the wrong way.
  if (useDirection) return float(WaypointDirTable_Limit(table, wa, Vec3_Octant(between))) > Vec3_Length(between);
  // Here the answer depends on the two waypoints alone, so points that share the same nearest
  // waypoints get the same result.
  return !WaypointDirTable_OutOfRange(table, wa, wb);
}

// ---- registration ------------------------------------------------------------------------

void BTSpatialConditions_Register() {
  // Each id must match the IsA check in its node's Test, which otherwise answers false every time.
  BTDefFactory_Register(904, &BTWorldCondition_MakeDef<BTDistanceDef>);
  BTDefFactory_Register(913, &BTWorldCondition_MakeDef<BTFacingDef>);
  BTDefFactory_Register(918, &BTWorldCondition_MakeDef<BTInViewDef>);
  BTDefFactory_Register(921, &BTWorldCondition_MakeDef<BTNavVisibleDef>);
  BTNodeFactory_Register(904, sizeof(BTDistanceNode), &BTWorldCondition_Construct<BTDistanceNode>);
  BTNodeFactory_Register(913, sizeof(BTFacingConditionNode), &BTWorldCondition_Construct<BTFacingConditionNode>);
  BTNodeFactory_Register(918, sizeof(BTInViewNode), &BTWorldCondition_Construct<BTInViewNode>);
  BTNodeFactory_Register(921, sizeof(BTNavVisibleNode), &BTWorldCondition_Construct<BTNavVisibleNode>);
}
