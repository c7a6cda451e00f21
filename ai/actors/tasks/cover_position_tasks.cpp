/*
 * Picks where a soldier stands at a cover point, tests whether a standing position lies near a
 * given point, and walks a soldier one step aside from a danger point. The two cover nodes share
 * helpers that turn a standing position into the hashes of the moves to use there. The step-aside
 * node puts its geometry questions to g_world, picks a spot in Start, then has a child move node
 * of type 5 plan and walk while Update polls it according to mode. Throughout, Finish(true)
 * reports failure and Finish(false) success.
 */
#include "ai/actors/tasks/cover_position_tasks.h"

#include "ai/actors/system/ai_tuning.h"
#include "ai/behaviour/core/bt_param.h"
#include "ai/behaviour/game/bt_game_defs.h"
#include "ai/behaviour/nodes/bt_common_def.h"
#include "ai/actors/tasks/services/game_entities_ai_markup.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/math/matrix3.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/record_reader.h"
#include "foundation/streams/variant.h"
#include "foundation/time/random.h"
#include "ai/actors/navigation/nav_service.h"
#include "ai/actors/navigation/waypoint_graph.h"
#include "ai/actors/navigation/waypoint_query_node.h"
#include "ai/behaviour/core/bt_owner.h"
#include "ai/behaviour/locomotion/bt_move_node.h"
#include "ai/behaviour/nodes/bt_movement_nodes.h"
#include "foundation/math/aabb.h"
#include "foundation/navigation/waypoint_dir_table.h"
#include "game/entities/base/ai_ray_mode.h"
#include "physics/geometry/ray_query.h"
#include "physics/queries/ray_cast.h"
#include "physics/queries/shape_cast.h"

#include <cmath>

// The subtraction runs from the point to the cover, so the sign is opposite to the point's own
// offset: with the first axis at (1, 0, 0), the cover at x = 10 and the point at x = 9.5, the
// result is +0.5.
float Cover_SideOf(const CoverpointView& cover, const Vec3& point) {
  Quat q;
  Quat_Decompress32(cover.orientation, &q);
  Matrix3 m;
  Quat_ToMatrix3(q, &m);
  return Vec3_Dot(Matrix3_Column(m, 0), Vec3_Sub(cover.position, point));
}

bool Cover_MovePairBySign(const CoverpointView& cover, int sign, CoverMovePair* out) {
  const bool low = (cover.flags & 1u) != 0;
  CoverMoveSlot slot;
  // Only low cover has a centre slot. On high cover the function returns here and leaves *out
  // untouched, so callers must check the result before they read the pair.
  if (sign == 0) {
    if (!low) return false;
    slot = kCoverMoveLowCentre;
  } else if (sign > 0) {
    slot = low ? kCoverMoveLowPositive : kCoverMoveHighPositive;
  } else {
    slot = low ? kCoverMoveLowNegative : kCoverMoveHighNegative;
  }
  const CoverMoveTable* table = CoverMoveTable_Get();
  *out = CoverMovePair{table->first[slot], table->second[slot]};
  return true;
}

bool Cover_MovePair(const CoverpointView& cover, float side, CoverMovePair* out) {
  // The centre band is open at both ends: 0.05 gives 0, while exactly 0.1 gives 1 and exactly -0.1
  // gives -1.
  const int sign = std::fabs(side) < 0.1f ? 0 : side >= 0.1f ? 1 : -1;
  return Cover_MovePairBySign(cover, sign, out);
}

namespace {
bool AssignHashPair(const BTParam* p, BTNode* node, uint32_t hash) {
  VariantPtr v{nullptr};
  VariantPtr_SetHashPair(&v, hash, kCoverMoveSecondWord);
  const bool ok = BTParam_Assign(p, node, &v);
  // The variant is released whether or not the assignment succeeded, which is why the result is
  // kept in ok first.
  VariantPtr_Release(&v);
  return ok;
}
}  // namespace

// ---- 1014 ---------------------------------------------------------------------------------

bool BTChooseCoverPositionNode::Start() {
  BTNode::Start();
  BTDefNode* d = GetDefinition();
  if (!d->IsA(1014)) {
    Finish(true);
    return false;
  }
  auto* def = static_cast<BTChooseCoverPositionDef*>(d);
  VariantPtr v{nullptr};
  // coverId changes only when the parameter evaluates to an unsigned 32-bit value; otherwise it
  // keeps what it held, and the lookup below decides whether that is usable.
  if (BTParam_Evaluate(&def->p[0], this, &v, nullptr))
    if (const VariantUInt32* id = Variant_Cast<VariantUInt32>(v.value)) coverId = id->payload;
  VariantPtr_Release(&v);
  // Without a threat point the range test below is skipped, so each position counts as eligible.
  if (!BTParam_EvalPoint(&def->p[1], this, &threatPoint)) hasThreatPoint = 0;

  GameEntitiesAiMarkup* entities = GameEntitiesAiMarkup_Get();
  CoverpointView cover;
  // An unknown cover point and one without positions both give 0. The task then fails here, before
  // any modulo by count.
  const uint32_t count = entities->Coverpoint_Find(coverId, &cover) ? Coverpoint_PositionCount(cover) : 0;
  if (count == 0) {
    Finish(true);
    return false;
  }
  // One random draw serves both the plain pick and the filtered pick, so the global generator
  // advances once whichever branch runs. With draw 7 and three positions the plain index is 1; if
  // only positions 0 and 2 are eligible, 7 % 2 picks entry 1, which is position 2.
  const uint32_t draw = Random_Step(Random_Global()) >> 1;
  uint32_t index = draw % count;
  if (cover.flags & 8u) {
    // Positions whose table range reaches the threat; all when none does.
    uint32_t eligible[3];
    // The list above has room for three indices, so the position count must not exceed 3. n also
    // restarts the filling from 0 in the fallback, which runs only when nothing was added.
    uint32_t n = 0;
    for (uint32_t i = 0; i < count; ++i) {
      if (hasThreatPoint) {
        const Vec3 eye{cover.points[i].x, cover.points[i].y - cover.eyeHeight, cover.points[i].z};
        const Vec3 towards = Vec3_Sub(threatPoint, eye);
        const float distance = Vec3_Length(towards);
        // Written as a negated comparison so that a NaN distance is skipped too. It also bounds
        // the value before the conversion to an integer on the next line.
        if (!(distance < 256.0f)) continue;
        // The distance is cut to a whole number and must be below the table's range: at 12.7 it
        // counts as 12, so a range of 12 rejects the position and 13 accepts it.
        if (uint32_t(distance) >= entities->Coverpoint_RangeTowards(coverId, i, towards)) continue;
      }
      eligible[n++] = i;
    }
    if (n == 0)
      for (uint32_t i = 0; i < count; ++i) eligible[n++] = i;
    index = eligible[draw % n];
  }
  position = cover.points[index];
  Quat_FromEuler(&orientation, cover.angles[index]);

  VariantPtr out{nullptr};
  VariantPtr_SetVec3(&out, position.x, position.y, position.z);
  // The assignment stands before "&& ok" two lines down so that the orientation is still written
  // when the position could not be.
  bool ok = BTParam_Assign(&def->p[2], this, &out);
  VariantPtr_SetVec4(&out, orientation.x, orientation.y, orientation.z, orientation.w);
  ok = BTParam_Assign(&def->p[3], this, &out) && ok;
  VariantPtr_Release(&out);
  CoverMovePair pair;
  // The moves are looked up only if both writes above succeeded. On high cover a position within
  // 0.1 of the centre has no pair, so the task then fails although position and orientation have
  // already been written.
  ok = ok && Cover_MovePair(cover, Cover_SideOf(cover, position), &pair) &&
       AssignHashPair(&def->p[4], this, pair.first) && AssignHashPair(&def->p[5], this, pair.second);
  Finish(!ok);
  return ok;
}

bool BTChooseCoverPositionNode::Load(ChunkReader* reader) {
  RecordReader in{reader};
  uint32_t version = 0;
  const BTTaskLoadHead head = BTGameTask_LoadHead(this, reader, in, 0, 2, &version);
  if (head != BTTaskLoadHead::kRead) return head == BTTaskLoadHead::kKeep;
  // Version 0 and 1 records end after the bound state, so the fields keep their present values and
  // the load still succeeds.
  if (version < 2) return true;
  const Vec3 threat = in.V3();
  const uint32_t id = in.U32();
  const Vec3 at = in.V3();
  Quat q;
  q.x = in.F32();
  q.y = in.F32();
  q.z = in.F32();
  q.w = in.F32();
  // Everything is read into locals and copied only after this check, so a record that is cut short
  // leaves the node's fields as they were.
  if (!in.ok) return false;
  threatPoint = threat;
  coverId = id;
  position = at;
  orientation = q;
  return true;
}

// The order here must match Load: version, a zero word, the bound state, then the fields.
// hasThreatPoint is not stored; Start is the only reader of it.
void BTChooseCoverPositionNode::Save(ChunkWriter* w) {
  ChunkWriter_WriteU32(w, 2);
  ChunkWriter_WriteU32(w, 0);
  BTNode_SaveBound(this, w);
  const float threat[3] = {threatPoint.x, threatPoint.y, threatPoint.z};
  for (float f : threat) ChunkWriter_WriteF32(w, f);
  ChunkWriter_WriteU32(w, coverId);
  const float place[7] = {position.x, position.y, position.z, orientation.x, orientation.y, orientation.z, orientation.w};
  for (float f : place) ChunkWriter_WriteF32(w, f);
}

// ---- 4002 ---------------------------------------------------------------------------------

bool BTNearCoverPositionNode::Test(uint32_t reason) {
  BTDefNode* d = GetDefinition();
  if (!d->IsA(4002)) return false;
  auto* def = static_cast<BTNearCoverPositionDef*>(d);
  uint32_t id = kEntityGuidNone;
  Vec3 point{0, 0, 0};
  float radius = 0.0f;
  if (!BTParam_EvalEntity(&def->p[0], this, &id) || !BTParam_EvalPoint(&def->p[1], this, &point) ||
      !BTParam_EvalFloat(&def->p[2], this, &radius))
    return false;
  CoverpointView cover;
  const uint32_t count = GameEntitiesAiMarkup_Get()->Coverpoint_Find(id, &cover) ? Coverpoint_PositionCount(cover) : 0;
  // Starting from the squared radius makes one comparison do both jobs, in range and nearest so
  // far. With radius 2 the limit is 4; positions at 1.5 and 1.0 give 2.25 and then 1.0, so the
  // second is kept. A position exactly at the radius fails, and ties keep the lower index.
  float best = radius * radius;
  int32_t kept = -1;
  for (uint32_t i = 0; i < count; ++i) {
    const Vec3 delta = Vec3_Sub(cover.points[i], point);
    const float squared = Vec3_Dot(delta, delta);
    if (squared < best) {
      best = squared;
      kept = int32_t(i);
    }
  }
  if (kept < 0) return false;
  // With reason 0 this is a pure test; any other reason also writes the move for the position
  // found.
  if (reason != 0) {
    const float side = Cover_SideOf(cover, cover.points[kept]);
    CoverMovePair pair;
    // The exact sign is used here, without the 0.1 centre band of Cover_MovePair: a side of 0.05
    // takes the positive pair. The outcome of the write does not change the condition's answer.
    if (Cover_MovePairBySign(cover, side > 0.0f ? 1 : side < 0.0f ? -1 : 0, &pair))
      AssignHashPair(&def->p[3], this, pair.second);
  }
  return true;
}

// ---- 1030 -------------------------------------------------------------------------------

namespace {
StepAsideWorld g_defaultWorld;
StepAsideWorld* g_world = &g_defaultWorld;
constexpr float kStepSnapLimit = 0.5f;
constexpr float kStepRayDrop = 1.0f;
constexpr float kStepRayMargin = 1.0f;

Vec4 AsVec4(const Vec3& v) { return Vec4{v.x, v.y, v.z, 0}; }
}  // namespace

// Only the pointer is kept, so the caller still owns the world and must keep it alive until
// another one, or null, is installed.
void StepAside_SetWorld(StepAsideWorld* world) { g_world = world ? world : &g_defaultWorld; }

float StepAsideWorld::FreeTravel(BTInstance* instance, const Vec3& from, const Vec3& motion) {
  ShapeCastQuery q;
  q.start = AsVec4(from);
  q.motion = AsVec4(motion);
  // The actor's box about its position, else a small box.
  Aabb box;
  if (instance->GetActorBounds(&box)) {
    q.halfExtents = Vec4{(box.maxX - box.minX) * 0.5f, (box.maxY - box.minY) * 0.5f, (box.maxZ - box.minZ) * 0.5f, 0};
    q.centreOffset = AsVec4(Vec3_Sub(Aabb_Centre(box), from));
  } else {
    q.halfExtents = Vec4{0.3f, 0.3f, 0.3f, 0};
  }
  // The second entry names the body the cast must ignore, so that the actor does not collide with
  // itself. It stays -1 if the call writes nothing.
  int32_t shape[2] = {0, -1};
  instance->GetActorShapeInfo(shape);
  q.ignoreBodyA = shape[1];
  q.flags = kShapeCastSinglePass | kShapeCastWorld | kShapeCastAnyBodies | kShapeCastOneSided;
  ShapeCastResult r{};
  Physics_ShapeCast(&r, q);
  return Vec3_Length(Vec3{r.moved.x, r.moved.y, r.moved.z});
}

bool StepAsideWorld::SnapToPlane(Vec3* point, const WaypointFilter* filter) {
  return Waypoint_SnapToPlane(point, filter);
}

bool StepAsideWorld::OutOfRange(const Vec3& a, const Vec3& b, const WaypointFilter* filter) {
  NavService* nav = NavService_Get();
  const WaypointDirTable* table = nav ? nav->DirTable() : nullptr;
  const uint16_t wa = Waypoint_FindNearest(a, filter), wb = Waypoint_FindNearest(b, filter);
  // If the table or either waypoint is missing, the answer is false, so an unknown pair counts as
  // in range.
  return table && wa != kWaypointNone && wb != kWaypointNone && WaypointDirTable_OutOfRange(table, wa, wb);
}

bool StepAsideWorld::RayBlocked(const Vec3& origin, const Vec3& direction, float length, uint32_t ignoreGuid) {
  RayQuery q{};
  q.origin = origin;
  q.direction = direction;
  q.maxDistance = length;
  q.flags = 0x8008u;
  q.includeMask = -1;
  q.ignoreGuid = ignoreGuid;
  RayHit hit;
  // The scope object must stay alive across the cast below, since the ray mode lasts only as long
  // as it does.
  AIRayModeScope mode(true);
  RayQuery_Cast(q, &hit);
  // A world hit blocks at any distance. An entity blocks only when more than 1 m short of the end:
  // on a 10 m ray one hit at 8.5 blocks and one at 9.5 does not.
  return hit.worldHit || (hit.ownerGuid != 0 && hit.distance + kStepRayMargin < length);
}

bool BTStepAsideNode::Load(ChunkReader* reader) {
  RecordReader in{reader};
  uint32_t version = 0;
  const BTTaskLoadHead head = BTGameTask_LoadHead(this, reader, in, 1, 1, &version);
  if (head != BTTaskLoadHead::kRead) return head == BTTaskLoadHead::kKeep;
  const Vec3 p = in.V3(), d = in.V3();
  const uint32_t m = in.U32();
  if (!in.ok) return false;
  // A restored mode of 1 or 2 relies on a move child being present; if Update finds none, the task
  // fails.
  point = p;
  destination = d;
  mode = m;
  return true;
}

void BTStepAsideNode::Save(ChunkWriter* w) {
  ChunkWriter_WriteU32(w, 1);
  ChunkWriter_WriteU32(w, 0);
  BTNode_SaveBound(this, w);
  // Passing the address of x relies on x, y and z lying next to each other in Vec3.
  ChunkWriter_WriteVec3(w, &point.x);
  ChunkWriter_WriteVec3(w, &destination.x);
  ChunkWriter_WriteU32(w, mode);
}

bool BTStepAsideNode::Candidate(uint32_t side, Vec3* spot) {
  BTDefNode* d = GetDefinition();
  if (!d->IsA(1030)) return false;
  auto* def = static_cast<BTStepAsideDef*>(d);
  float step = 0.0f, clearance = 0.0f;
  if (!BTParam_EvalFloat(&def->p[1], this, &step) || !BTParam_EvalFloat(&def->p[2], this, &clearance)) return false;
  const Vec3 p = instance->GetActorPosition(0);
  Vec3 dir = Vec3_Sub(p, point);
  Vec3_Normalize(&dir);
  dir.y = 0.0f;
  // For a direction of (0, 0, 1) away from the danger point, side 0 gives (1, 0, 0), side 1 gives
  // (-1, 0, 0) and any other value keeps (0, 0, 1).
  Vec3 along = side == 0 ? Vec3{dir.z, 0, -dir.x} : side == 1 ? Vec3{-dir.z, 0, dir.x} : dir;
  // The sweep covers clearance but is measured against step, so clearance must be at least as long
  // as step: sweeping 1.0 can never satisfy a step of 1.5.
  if (g_world->FreeTravel(instance, p, Vec3_Scale(along, clearance)) < step) return false;
  const Vec3 unsnapped = Vec3_Add(p, Vec3_Scale(along, step));
  Vec3 snapped = unsnapped;
  if (!g_world->SnapToPlane(&snapped, instance->GetNavFilter())) return false;
  // Only x and z are compared, so snapping may change the height freely. A shift of 0.5 or more on
  // either axis rejects the spot.
  if (std::fabs(snapped.x - unsnapped.x) >= kStepSnapLimit || std::fabs(snapped.z - unsnapped.z) >= kStepSnapLimit)
    return false;
  *spot = snapped;
  return true;
}

uint32_t BTStepAsideNode::Cost(const Vec3& spot) {
  if (g_world->OutOfRange(spot, point, instance->GetNavFilter())) return 2;
  // Despite its name this is the far end of the ray: the cast below starts at the danger point and
  // runs towards it.
  const Vec3 origin{spot.x, spot.y - kStepRayDrop, spot.z};
  Vec3 direction = Vec3_Sub(origin, point);
  const float length = Vec3_Length(direction);
  Vec3_Normalize(&direction);
  const uint32_t self = instance->owner ? instance->owner->GetGuid() : 0;
  return g_world->RayBlocked(point, direction, length, self) ? 1 : 0;
}

bool BTStepAsideNode::Start() {
  BTNode::Start();
  mode = 0;
  BTDefNode* d = GetDefinition();
  if (!d->IsA(1030)) return false;
  auto* def = static_cast<BTStepAsideDef*>(d);
  bool away = false;
  if (!BTParam_EvalPoint(&def->p[0], this, &point) || !BTParam_EvalBool(&def->p[3], this, &away)) return false;
  Vec3 chosen{0, 0, 0};
  // Stepping straight away is tried only on request. If that spot is not available, the two sides
  // are weighed as usual.
  bool found = away && Candidate(2, &chosen);
  if (!found) {
    Vec3 left{0, 0, 0}, right{0, 0, 0};
    const bool hasLeft = Candidate(0, &left), hasRight = Candidate(1, &right);
    if (!hasLeft && !hasRight) return false;
    bool takeRight = !hasLeft;
    if (hasLeft && hasRight) {
      const uint32_t costLeft = Cost(left), costRight = Cost(right);
      // The lower cost wins, so left 1 against right 0 takes the right. The random generator is
      // used only on a tie.
      if (costLeft != costRight) takeRight = costRight < costLeft;
      else takeRight = Random_StepFloat01(Random_Global()) >= 0.5f;
    }
    chosen = takeRight ? right : left;
  }
  destination = chosen;
  BTNode* child = BTNode_AddChild(this, 5);
  BTMoveNode* move = child && child->IsA(5) ? static_cast<BTMoveNode*>(child) : nullptr;
  if (!move) {
    Finish(true);
    return true;
  }
  // The request may be answered at once, in which case the walk starts here; otherwise Update
  // polls for the answer in mode 1.
  const uint32_t answer = move->RequestPathToPoint(destination);
  if (answer == kQueryFailed) {
    Finish(true);
  } else if (answer == kQueryDone) {
    if (move->StartMoving()) mode = 2;
    else Finish(true);
  } else {
    mode = 1;
  }
  return true;
}

void BTStepAsideNode::Update(float) {
  if (flags & kBTNodeDone) return;
  BTMoveNode* move = BTMovement_FindMoveChild(this);
  if (!move) {
    Finish(true);
    return;
  }
  switch (mode) {
    case 1: {
      const uint32_t state = move->GetRequestState();
      if (state == kQueryDone) {
        if (move->StartMoving()) mode = 2;
        else Finish(true);
      } else if (state == kQueryFailed) {
        Finish(true);
      }
      break;
    }
    case 2:
      // The task ends with the move child's own outcome, failed or not.
      if (move->flags & kBTNodeDone) Finish((move->flags & kBTNodeFailed) != 0);
      break;
    // Mode 0 reaches this only if no move was started, so there is nothing to wait for.
    default:
      Finish(true);
      break;
  }
}

void BTStepAsideNode::Stop() {
  BTNode_RemoveChild(this, 5);
  flags &= ~kBTNodeActive;
  mode = 0;
}
