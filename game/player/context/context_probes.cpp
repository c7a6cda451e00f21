// The context movement's record and probes: the thin ray, the box sweep,
// the centring between side obstacles and the vertical probe, with the
// marking rules that let a probe pass through flagged level surfaces,
// physics objects and containers (never through characters).
#include <cmath>

#include "animation/services/game_entities_phys_objects.h"
#include "entity/objects/physical/physics_object.h"
#include "entity/objects/services/object_services.h"
#include "foundation/streams/attrib_set.h"
#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_falling.h"
#include "game/characters/actor/actor_points.h"
#include "game/characters/actor/actor_queries.h"
#include "game/player/context/context_move.h"
#include "physics/bodies/physics_body.h"
#include "physics/bodies/physics_handle.h"
#include "physics/characters/char_physics.h"
#include "physics/queries/shape_cast.h"
#include "resources/blueprint.h"

namespace {

// Turns questions about the surroundings into single shape casts and judges the contact by who
// owns the body that was met. ProbeOwner fetches the owner's kind and markings and MarkedUnder
// weighs them against the caller's ignore flags; the ray, the box sweep and the vertical probe
// share both. ContextMoveState_Refresh copies the actor's pose, stance, speed and input into the
// record, so it runs before the tests that read it. ContextMove_CentreSpan and
// ContextMove_VerticalProbe take probeFlags from that record, so a test sets them before the call.
constexpr uint16_t kProbeMask = 0x904;
constexpr float kThinHalf = 0.001f;
constexpr float kSweepMotion = 0.01f;

ContextMoveControls g_nullControls;
ContextMoveControls* g_controls = &g_nullControls;


// Who owns the body a probe met: a game physics object (three markings), a
// container (two), or neither (a character or a body without a record).
enum class Owner { kNone, kObject, kContainer };
// The markings are zeroed before the lookup, so an owner without a record reads as unmarked. An id
// that finds no body answers kNone, which the probes treat like a character's body.
Owner ProbeOwner(int32_t bodyId, uint8_t markings[3]) {
  markings[0] = markings[1] = markings[2] = 0;
  const PhysicsBody* body = Physics_GetBody(bodyId);
  if (!body) return Owner::kNone;
  // The game's physics objects answer from their bodies, on every machine;
  // an engine one has no markings.
  if (GameEntitiesPhysObjects_Get()->PhysObject_ContextMarkings(body->owner, markings) ||
      PhysicsObjectRegistry_Find(body->owner)) {
    return Owner::kObject;
  }
  if (RuntimeObject* container = Container_FindByGuid(body->owner, true)) {
    if (ContainerService* s = ContainerService_Get()) s->ContextMarkings(container, markings);
    return Owner::kContainer;
  }
  return Owner::kNone;
}

// `third` lets the 0x2000 marking count. The ray test passes true for physics objects; the sweep
// and the vertical probe pass false, so there markings {0, 0, 1} with flags 0x2000 still block.
bool MarkedUnder(uint16_t flags, const uint8_t markings[3], bool third) {
  return ((flags & kProbeIgnoreA) && markings[0]) || ((flags & kProbeIgnoreB) && markings[1]) ||
         (third && (flags & kProbeIgnoreC) && markings[2]);
}

void ThinBox(ShapeCastQuery* q) { q->halfExtents = Vec4{kThinHalf, kThinHalf, kThinHalf, 0.0f}; }

}  // namespace

ContextMoveControls* ContextMoveControls_Get() { return g_controls; }
// Null puts the null object back, so ContextMoveControls_Get() can be used without a check. The
// pointer is borrowed and must outlive its installation.
void ContextMoveControls_Install(ContextMoveControls* controls) { g_controls = controls ? controls : &g_nullControls; }

// ---- the record -----------------------------------------------------------------------------

ContextMoveState* ContextMoveState_Create(Actor* a) {
  ContextMoveState* s = new ContextMoveState;
  s->owner = a;
  s->ownerId = a->guid;
  s->ignoreBodyId = 0;
  // AI bodies and network-driven ones take the body of their physicsHandle even when they have
  // charPhysics; others prefer the character physics body.
  const bool noWrapper = Actor_IsAIBody(a) || (a->flags & kActorFlagNetworkDriven);
  if (!noWrapper && a->charPhysics && a->charPhysics->handle) s->ignoreBodyId = a->charPhysics->handle->bodyId;
  else if (a->physicsHandle) s->ignoreBodyId = a->physicsHandle->bodyId;
  return s;
}

void ContextMoveState_Destroy(ContextMoveState* s) { delete s; }

void ContextMoveState_Refresh(ContextMoveState* s) {
  Actor* a = s->owner;
  if (!a) return;
  Vec3 framePosition;
  Matrix3 frame;
  Actor_GetReferenceFrame(a, &framePosition, &frame);
  s->facing = ContextMove_Flat(Matrix3_Column(frame, 2));
  const Matrix3& rotation = a->GetOrientation();
  s->bodyDirection = ContextMove_Flat(Matrix3_Column(rotation, 2));
  PlayerController* pc = Actor_GetControllerIfPlayer(a->guid);
  // The controller's input is in the body's axes and is turned into the world; without a
  // controller the velocity serves as it is.
  Vec3 move = pc ? Matrix3_MulVec3(rotation, ContextMoveControls_Get()->MoveInput(pc)) : a->velocity;
  s->moveDirection = ContextMove_Flat(move);
  // Bits outside this mask keep their value from earlier frames, so a new flag derived here must
  // join the mask or it would stick once set.
  uint32_t f = s->bodyFlags & ~(kBodySpeedMask | kBodyStand | kBodyCrouch | kBodyProne | kBodyPosture);
  if (Actor_GetPostureCode(a) != 0) f |= kBodyPosture;
  if (a->stance == 1) f |= kBodyProne;
  if (a->stance == 0) f |= kBodyCrouch;
  if (a->stance == 2) f |= kBodyStand;
  s->probeOrigin = a->GetPosition();
  const uint32_t word = pc ? ContextMoveControls_Get()->FlagWord(pc) : 0;
  // With the wall flag set, the speed comes from bits 1 to 3 of the word instead of the actor:
  // 0x14 gives 0x14 >> 1 = 0xA, masked to 2.
  f |= (word & kControllerWallFlag) ? ((word >> 1) & kBodySpeedMask) : (a->speedMode & kBodySpeedMask);
  s->bodyFlags = f;
}

void ContextMove_SetProbeDirection(ContextMoveState* s, const Vec3& direction) {
  s->probeDirection = direction;
  Matrix3_FromDirection(&s->probeBasis, direction);
}

bool ContextMove_GetObstacleBox(ContextBox* out, uint32_t key) {
  const AttribSet* set = key ? Blueprint_FindProperty(kContextMovesClass, key) : nullptr;
  if (!set) return false;
  ContextBox b;
  b.minX = AttribSet_GetFloat(set, 0x47E96FB3u, 0.0f);
  b.maxX = AttribSet_GetFloat(set, 0x47E96EC5u, 0.0f);
  b.minY = AttribSet_GetFloat(set, 0x47E9E412u, 0.0f);
  b.maxY = AttribSet_GetFloat(set, 0x47E9E324u, 0.0f);
  b.minZ = AttribSet_GetFloat(set, 0x47EA5871u, 0.0f);
  b.maxZ = AttribSet_GetFloat(set, 0x47EA5783u, 0.0f);
  *out = b;
  // A box with a degenerate axis is still written to `out`; a missing set leaves `out` untouched.
  return (b.minX != 0.0f || b.maxX != 0.0f) && (b.minY != 0.0f || b.maxY != 0.0f) && (b.minZ != 0.0f || b.maxZ != 0.0f);
}

// ---- the probes ------------------------------------------------------------------------------

float ContextMove_RayTest(const Vec3& start, float length, const Vec3& d, uint16_t flags, int32_t ignoreId,
                          float startOffset, bool rejectBodies, Vec3* outNormal) {
  ShapeCastQuery q;
  // The offset is skipped and added back at the end: length 2 with offset 0.5 casts 1.5, and a
  // travel of 0.7 answers 1.2 from `start`. `d` must be a unit vector for that.
  q.start = Vec4_FromVec3(Vec3_Add(start, Vec3_Scale(d, startOffset)));
  q.motion = Vec4_FromVec3(Vec3_Scale(d, length - startOffset));
  ThinBox(&q);
  q.ignoreBodyA = ignoreId;
  q.excludeMask = kProbeMask;
  q.flags = kShapeCastSinglePass | kShapeCastStatic | kContextCastBodies | kShapeCastWorld;
  ShapeCastResult r;
  Physics_ShapeCast(&r, q);
  const Vec3 n = Vec4_XYZ(r.normal);
  if (Vec3_LengthSq(n) == 0.0f) return 999.0f;
  if (r.bodyId == -1) {
    if (r.surfaceFlags & flags) return 999.0f;
  } else {
    uint8_t markings[3];
    const Owner owner = ProbeOwner(r.bodyId, markings);
    if (owner == Owner::kNone || rejectBodies || MarkedUnder(flags, markings, owner == Owner::kObject)) return 999.0f;
  }
  if (outNormal) *outNormal = n;
  return Vec3_Length(Vec4_XYZ(r.moved)) + startOffset;
}

bool ContextMove_SweepBox(const ContextBox& b, const Vec3& p, const Matrix3& m, uint16_t flags, int32_t ignoreId,
                          bool testStatic, bool testDynamic, bool testLevel, bool /*levelMode2*/) {
  ShapeCastQuery q;
  const Vec3 local{(b.minX + b.maxX) * 0.5f, (b.minY + b.maxY) * 0.5f, (b.minZ + b.maxZ) * 0.5f};
  q.start = Vec4_FromVec3(p);
  q.centreOffset = Vec4_FromVec3(Matrix3_MulVec3(m, local));
  q.motion = Vec4_FromVec3(Vec3_Scale(Matrix3_Column(m, 2), kSweepMotion));
  q.halfExtents = Vec4{(b.maxX - b.minX) * 0.5f, (b.maxY - b.minY) * 0.5f, (b.maxZ - b.minZ) * 0.5f, 0.0f};
  for (int k = 0; k < 3; ++k) q.rotation[k] = Vec4_FromVec3(Matrix3_Column(m, k));
  q.ignoreBodyA = ignoreId;
  q.excludeMask = uint16_t(kProbeMask | flags);
  q.flags = kShapeCastSinglePass;
  if (testStatic) q.flags |= kShapeCastStatic;
  if (testDynamic) q.flags |= kContextCastBodies;
  if (testLevel) q.flags |= kShapeCastWorld;
  ShapeCastResult r;
  Physics_ShapeCast(&r, q);
  // Any travel within the 1 cm motion counts as free; a box that cannot move at all is blocked.
  const bool free = Vec3_LengthSq(Vec4_XYZ(r.moved)) != 0.0f;
  if (testStatic && r.bodyId != -1) {
    uint8_t markings[3];
    const Owner owner = ProbeOwner(r.bodyId, markings);
    // Characters land here: they block when dynamic bodies are tested and are passed over
    // otherwise.
    if (owner == Owner::kNone) return !testDynamic;
    if (MarkedUnder(flags, markings, false)) return true;
  }
  return free;
}

Vec3 ContextMove_CentreSpan(ContextMoveState* s, Vec3* outShift, const Vec3& p, const Vec3& axis, float along,
                            float against) {
  const float f = ContextMove_RayTest(p, along + against, axis, s->probeFlags, s->ignoreBodyId, 0.0f, false, nullptr);
  const float r =
      ContextMove_RayTest(p, along + against, Vec3_Neg(axis), s->probeFlags, s->ignoreBodyId, 0.0f, false, nullptr);
  Vec3 shift{0, 0, 0};
  // Both rays cover the full span, and the gap must be wider than it or nothing shifts. Spans of
  // 0.4 and 0.4 with f = 0.3 and r = 1 give 1.3 > 0.8 and a shift of -0.12 along the axis, 0.02
  // being the clearance. Once the sum passes, both sides cannot be short, so one correction is
  // enough.
  if (f + r > along + against) {
    if (along > f) {
      s->stateFlags &= ~kStateSide;
      shift = Vec3_Scale(axis, -(along - f + 0.02f));
    } else if (against > r) {
      s->stateFlags |= kStateSide;
      shift = Vec3_Scale(axis, against - r + 0.02f);
    }
  }
  if (outShift) *outShift = shift;
  return shift;
}

// Heights count upward from `p`. From 2 to 0 the thin box falls 2 m, and a stop after 0.8 answers
// a surface at 1.2. Moving bodies are not cast against.
float ContextMove_VerticalProbe(ContextMoveState* s, float from, float to, const Vec3& p) {
  ShapeCastQuery q;
  q.start = Vec4_FromVec3(Vec3{p.x, p.y - from, p.z});
  q.motion = Vec4{0.0f, from - to, 0.0f, 0.0f};
  ThinBox(&q);
  q.ignoreBodyA = s->ignoreBodyId;
  q.excludeMask = kProbeMask;
  q.flags = kShapeCastSinglePass | kShapeCastStatic | kShapeCastWorld;
  ShapeCastResult r;
  Physics_ShapeCast(&r, q);
  if (Vec3_LengthSq(Vec4_XYZ(r.normal)) == 0.0f) return 999.0f;
  if (r.bodyId == -1) {
    if (r.surfaceFlags & s->probeFlags) return 999.0f;
  } else {
    uint8_t markings[3];
    if (ProbeOwner(r.bodyId, markings) == Owner::kNone || MarkedUnder(s->probeFlags, markings, false)) return 999.0f;
  }
  return from - Vec3_Length(Vec4_XYZ(r.moved));
}
