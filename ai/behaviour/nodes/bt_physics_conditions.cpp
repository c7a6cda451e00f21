// The physics query conditions: their definitions in every stored version
// and their tests over the ray and shape casts.
#include "ai/behaviour/nodes/bt_physics_conditions.h"

#include <initializer_list>
#include <new>

#include "ai/behaviour/core/bt_instance.h"
#include "ai/behaviour/nodes/bt_common_def.h"
#include "entity/objects/oriented_rect.h"
#include "entity/objects/physical/physical_object.h"
#include "entity/placed/query_tree.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/math/aabb.h"
#include "foundation/math/vec.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/record_reader.h"
#include "physics/bodies/physics_handle.h"
#include "physics/geometry/box_volume.h"
#include "physics/geometry/ray_query.h"
#include "physics/queries/ray_cast.h"
#include "physics/queries/shape_cast.h"
#include "physics/world/world_collision.h"

namespace {

// The body of the entity's physical object (-1 without object, handle or body).
int32_t BTPhysicsBodyOf(uint32_t guid) {
  // The callers pass -1 on as the body to ignore when there is none.
  PhysicalObject* object = PhysicalObject_FindByGuid(guid);
  return object && object->handle ? object->handle->bodyId : -1;
}

Vec4 BTPhysicsVec4(const Vec3& v) { return Vec4{v.x, v.y, v.z, 0.0f}; }

}  // namespace

// ---- definitions ---------------------------------------------------------------------

BTLineOfSightDef::BTLineOfSightDef(uint32_t typeCode, uint32_t runtimeType)
    : BTWorldConditionDef(typeCode, runtimeType, 3, 0.0f) {
  // Load, save and destruct all work on initialised bindings, so a new binding must join this list
  // and the destructor's.
  for (BTParam* p : {&from, &to, &target, &ignore}) BTParam_Init(p);
}

BTLineOfSightDef::~BTLineOfSightDef() {
  for (BTParam* p : {&from, &to, &target, &ignore}) BTParam_Destruct(p);
}

// The record reader and BTParam_Load draw from the same stream, so the order of calls is the
// stored layout. in.ok is checked before the stream is handed on to a binding.
bool BTLineOfSightDef::LoadFields(ChunkReader* reader, uint32_t version) {
  RecordReader in{reader};
  if (!BTParam_Load(&from, reader)) return false;
  if (version >= 2) fromPoint = in.U32();
  if (!in.ok || !BTParam_Load(&to, reader)) return false;
  if (version >= 2) toPoint = in.U32();
  if (!in.ok) return false;
  // Version 0 holds only the two points; everything else keeps its defaults.
  if (version == 0) return true;
  // Version 3 added target and ignore on either side of the distance, so the two checks cannot be
  // merged.
  if (version >= 3 && !BTParam_Load(&target, reader)) return false;
  const float m = in.F32();
  if (!in.ok || (version >= 3 && !BTParam_Load(&ignore, reader))) return false;
  const int32_t exclude = int32_t(in.U32()), include = int32_t(in.U32());
  const uint8_t flags = in.U8();
  const int32_t mode = int32_t(in.U32());
  if (!in.ok) return false;
  maxDistance = m;
  excludeMask = exclude;
  includeMask = include;
  // Reduced to 0 or 1 because the test looks at bit 0 only; a stored 2 would otherwise read as
  // off.
  rayFlags = flags != 0 ? 1 : 0;
  castMode = mode;
  return true;
}

// Writes the version 3 layout; a change of order here needs a new version in LoadFields.
void BTLineOfSightDef::SaveFields(ChunkWriter* w) {
  BTParam_Save(&from, w);
  ChunkWriter_WriteU32(w, fromPoint);
  BTParam_Save(&to, w);
  ChunkWriter_WriteU32(w, toPoint);
  BTParam_Save(&target, w);
  ChunkWriter_WriteF32(w, maxDistance);
  BTParam_Save(&ignore, w);
  ChunkWriter_WriteI32(w, excludeMask);
  ChunkWriter_WriteI32(w, includeMask);
  ChunkWriter_WriteU8(w, rayFlags);
  ChunkWriter_WriteI32(w, castMode);
}

BTSweepClearDef::BTSweepClearDef(uint32_t typeCode, uint32_t runtimeType)
    : BTWorldConditionDef(typeCode, runtimeType, 2, 0.0f) {
  for (BTParam* p : {&from, &to, &shapeEntity, &shapeRadius, &ignore, &maxDistance}) BTParam_Init(p);
}

BTSweepClearDef::~BTSweepClearDef() {
  for (BTParam* p : {&from, &to, &shapeEntity, &shapeRadius, &ignore, &maxDistance}) BTParam_Destruct(p);
}

bool BTSweepClearDef::LoadFields(ChunkReader* reader, uint32_t version) {
  RecordReader in{reader};
  if (!BTParam_Load(&from, reader) || !BTParam_Load(&to, reader)) return false;
  const uint32_t mode = in.U32();
  if (!in.ok || !BTParam_Load(&shapeEntity, reader) || !BTParam_Load(&shapeRadius, reader)) return false;
  uint8_t f[5];
  // The five flags are read into a local array first, so a short stream leaves filter and
  // shapeMode unchanged.
  for (uint8_t& x : f) x = in.U8() != 0 ? 1 : 0;
  if (!in.ok) return false;
  shapeMode = mode;
  for (int i = 0; i < 5; ++i) filter[i] = f[i];
  // Version 1 appended ignore and version 2 maxDistance, so older data simply stops earlier.
  if (version >= 1 && !BTParam_Load(&ignore, reader)) return false;
  return version < 2 || BTParam_Load(&maxDistance, reader);
}

void BTSweepClearDef::SaveFields(ChunkWriter* w) {
  BTParam_Save(&from, w);
  BTParam_Save(&to, w);
  ChunkWriter_WriteU32(w, shapeMode);
  BTParam_Save(&shapeEntity, w);
  BTParam_Save(&shapeRadius, w);
  for (uint8_t f : filter) ChunkWriter_WriteU8(w, f);
  BTParam_Save(&ignore, w);
  BTParam_Save(&maxDistance, w);
}

// ---- 905 ---------------------------------------------------------------------------------

bool BTLineOfSightNode::Test(uint32_t) {
  BTDefNode* d = GetDefinition();
  if (!d || !d->IsA(905)) return false;
  const BTLineOfSightDef* def = static_cast<const BTLineOfSightDef*>(d);
  VariantPtr context{nullptr};
  Vec3 a{0, 0, 0}, b{0, 0, 0};
  // The context carries the point id for one end at a time, so it is set again before the second
  // point is evaluated. It is released once, whether or not the points resolved.
  VariantPtr_SetHashPair(&context, def->fromPoint, 0);
  bool ok = BTParam_EvalPoint(&def->from, this, &a, &context);
  VariantPtr_SetHashPair(&context, def->toPoint, 0);
  ok = ok && BTParam_EvalPoint(&def->to, this, &b, &context);
  VariantPtr_Release(&context);
  if (!ok) return false;
  uint32_t targetId = 0, ignoreId = 0;
  const bool targetGiven = BTParam_EvalEntity(&def->target, this, &targetId);
  if (!BTParam_EvalEntity(&def->ignore, this, &ignoreId)) ignoreId = 0;
  const Vec3 between = Vec3_Sub(b, a);
  const float length = Vec3_Length(between);
  // Points closer than 0.0001 have no usable direction and count as not visible; written this way,
  // the check also rejects NaN.
  if (!(length >= 0.0001f)) return false;
  RayQuery q{};
  q.origin = a;
  q.direction = Vec3_Scale(between, 1.0f / length);
  q.ignoreGuid = ignoreId;
  // The ray never runs past the second point: with points 50 apart and a maxDistance of 30 it is
  // 30 long, and with 20 apart it is 20 long.
  q.maxDistance = def->maxDistance < length ? def->maxDistance : length;
  q.flags = GetRayFlags(def) & 1u;
  q.excludeMask = uint32_t(GetExcludeMask(def));
  q.includeMask = GetIncludeMask(def);
  RayHit hit;
  RayHit_Reset(&hit, q);
  // This mode casts against the world and then the instances, sharing one hit, and the target
  // binding plays no part in it.
  if (def->castMode == 0) {
    hit.worldHit = WorldCollision_RayCast(q, &hit) ? 1 : 0;
    Instances_RayCast(q, &hit);
    return length <= hit.distance;
  }
  if (def->castMode == 1) PlacedObject_QueryAll(&q, &hit);
  else RayQuery_Cast(q, &hit);
  // Being stopped by the target itself counts as seeing it, as when the end point lies inside its
  // body.
  return length <= hit.distance || (targetGiven && hit.ownerGuid == targetId);
}

// ---- 922 ---------------------------------------------------------------------------------

bool BTSweepClearNode::Test(uint32_t) {
  BTDefNode* d = GetDefinition();
  if (!d || !d->IsA(922)) return false;
  const BTSweepClearDef* def = static_cast<const BTSweepClearDef*>(d);
  Vec3 start{0, 0, 0}, end{0, 0, 0};
  if (!BTParam_EvalPoint(&def->from, this, &start) || !BTParam_EvalPoint(&def->to, this, &end)) return false;
  ShapeCastQuery q;
  q.halfExtents = Vec4{0, 0, 0, 0};
  int32_t kind = 0, body = -1;
  switch (def->shapeMode) {
    case 0: {
      // The actor's box, relative to its origin.
      Aabb box{};
      if (!instance || !instance->GetActorBounds(&box)) return false;
      OrientedBox shape;
      OrientedRect_InitFromRect(&shape, box);
      q.halfExtents = shape.halfExtents;
      q.centreOffset = shape.centre;
      int32_t info[2] = {0, -1};
      instance->GetActorShapeInfo(info);
      // Kinds other than 1 and 2 are swept as kind 0.
      kind = (info[0] == 1 || info[0] == 2) ? info[0] : 0;
      // The actor's own body is ignored, or the sweep could be stopped by the very thing it stands
      // for.
      body = info[1];
      break;
    }
    case 1: {
      uint32_t id = kEntityGuidNone;
      if (!BTParam_EvalEntity(&def->shapeEntity, this, &id)) return false;
      PhysicalObject* object = PhysicalObject_FindByGuid(id);
      // An entity without a physical object is no failure: the sweep goes on with zero extents and
      // no body to ignore.
      if (!object) break;
      Aabb footprint{0, 0, 0, 0, 0, 0};
      if (object->handle && object->handle->shape) footprint = object->handle->shape->box;
      OrientedBox shape;
      OrientedRect_InitFromRect(&shape, footprint);
      q.halfExtents = shape.halfExtents;
      q.centreOffset = shape.centre;
      for (int i = 0; i < 3; ++i) q.rotation[i] = shape.axes[i];
      body = object->handle ? object->handle->bodyId : -1;
      break;
    }
    case 2: {
      float r = 0.0f;
      if (!BTParam_EvalFloat(&def->shapeRadius, this, &r)) return false;
      q.halfExtents = Vec4{r, r, r, 0.0f};
      int32_t info[2] = {0, -1};
      if (instance) instance->GetActorShapeInfo(info);
      // The kind is fixed at 1 whatever the actor's shape is; only the body is taken from its
      // shape info, and it stays -1 without an instance.
      kind = 1;
      body = info[1];
      break;
    }
    default:
      break;
  }
  q.start = BTPhysicsVec4(start);
  // The sweep takes a displacement, not an end point.
  q.motion = BTPhysicsVec4(Vec3_Sub(end, start));
  q.shapeKind = uint32_t(kind);
  q.excludeMask = 4;
  uint16_t filterWord = 1;
  // Bit 0 is always on and filter[i] lands in bit i + 1: with filters 0 and 2 set the word is 1 +
  // 2 + 8 = 11.
  for (int i = 0; i < 5; ++i) filterWord = uint16_t(filterWord | (def->filter[i] ? 1u : 0u) << (i + 1));
  q.flags = filterWord;
  uint32_t ignoreId = kEntityGuidNone;
  q.ignoreBodyA = body;
  q.ignoreBodyB = BTParam_EvalEntity(&def->ignore, this, &ignoreId) ? BTPhysicsBodyOf(ignoreId) : -1;
  ShapeCastResult result;
  Physics_ShapeCast(&result, q);
  const Vec3 reached{result.position.x, result.position.y, result.position.z};
  const float d2 = Vec3_DistanceSq(reached, end);
  float m = 0.0f;
  // With a distance given, stopping short is accepted if the gap is strictly smaller: a distance
  // of 2 accepts a gap of 1.9 but not 2, and 0 accepts nothing.
  if (BTParam_EvalFloat(&def->maxDistance, this, &m)) return m * m > d2;
  // Otherwise the shape must arrive within 0.001 units of the end, compared as a square.
  return d2 < 0.000001f;
}

// ---- registration ------------------------------------------------------------------------

void BTPhysicsConditions_Register() {
  // Definition and node share one code, and each Test checks its definition against that same
  // number before casting.
  BTDefFactory_Register(905, &BTWorldCondition_MakeDef<BTLineOfSightDef>);
  BTDefFactory_Register(922, &BTWorldCondition_MakeDef<BTSweepClearDef>);
  BTNodeFactory_Register(905, sizeof(BTLineOfSightNode), &BTWorldCondition_Construct<BTLineOfSightNode>);
  BTNodeFactory_Register(922, sizeof(BTSweepClearNode), &BTWorldCondition_Construct<BTSweepClearNode>);
}
