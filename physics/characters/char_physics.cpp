#include "physics/characters/char_physics.h"

#include <cmath>

#include "entity/placed/transform_history.h"
#include "foundation/math/matrix3.h"
#include "foundation/time/clock.h"
#include "network/base/net_game.h"
#include "physics/bodies/body_placement.h"
#include "physics/bodies/touch_pools.h"
#include "physics/bodies/physics_body.h"
#include "physics/bodies/physics_handle.h"
#include "physics/characters/character_services.h"
#include "physics/geometry/box_volume.h"
#include "physics/geometry/oriented_box.h"
#include "physics/geometry/ray_query.h"
#include "physics/queries/ray_cast.h"
#include "physics/world/broadphase.h"
#include "physics/world/overlap_cache.h"
#include "physics/world/physics_world.h"
#include "physics/world/world_collision.h"

namespace {
// Body flag and option bits the character body reads or writes.
constexpr uint32_t kCharBodyKeptUpright = 0x200000;
constexpr uint32_t kCharBodyTiltCorrection = 0x400000;
constexpr uint32_t kCharBodySlideOff = 0x800;
constexpr uint32_t kCharBodyRecordTouches = 0x8000;
constexpr uint32_t kCharBodyKeepMotion = 0x2000;
constexpr uint32_t kCharSurfaceContactFlag = 0x2000;

constexpr float kCharProbeLift = 0.1f;
constexpr float kCharProbeLength = 1.0f;
constexpr float kCharWalkable = 0.642f;
constexpr float kCharNearlyFlat = 0.9962f;
constexpr float kCharClimbMin = 1.0f;
constexpr float kCharClimbMax = 3.0f;
constexpr float kCharCapsuleSkin = 0.01f;
constexpr float kCharReleaseLift = 10.0f;

// Surface flags of a static-world triangle by id; 0 for an id outside the
// loaded data (a touch point of an old level).
uint32_t CharTriangleSurfaceFlags(uint32_t triangleId) {
  const WorldCollision* world = WorldCollision_Get();
  const uint32_t record = triangleId >> 1;
  if (!world->records || record >= world->recordCount) return 0;
  return WorldCollision_SurfaceFlags(world->records[record]);
}

PhysicsBody* CharBody(const CharPhysics* c) { return c->handle ? c->handle->body : nullptr; }

Matrix3 CharQuatMatrix(const Quat& q) {
  Matrix3 m;
  Quat_ToMatrix3(q, &m);
  return m;
}

// The body becomes kinematic where it stands (PhysicsHandle_SetType clears
// the island link, contacts and free velocity, moves it to the head of the
// kinematic list, wakes it, recomputes its inertia and marks the static grid
// when it was static).
void CharMakeKinematic(CharPhysics* c) {
  if (c->restType == kCharRestTypeFromHandle) c->restType = c->handle->type;
  if (c->handle->type != kPhysicsBodyKinematic) PhysicsHandle_SetType(c->handle, kPhysicsBodyKinematic);
}

// The orientation of the move operations: into the handle's copy with flag
// 0x100000, else the body's rows; then the gravity bit.
void CharApplyOrientation(CharPhysics* c, PhysicsBody* b, const Quat& q, bool gravityOn) {
  c->orientation = q;
  PhysicsHandle_SetOrientation(c->handle, CharQuatMatrix(q));
  if (gravityOn) {
    b->flags |= kBodyGravity;
  } else {
    b->flags &= ~kBodyGravity;
    b->freeVelocity = Vec4{0, 0, 0, 0};
  }
}

void CharPlace(PhysicsBody* b, const Vec3& p) {
  if (b->flags & kBodyKinematic)
    PhysicsBody_MoveTo(b, Vec4_FromVec3(p));
  else
    PhysicsBody_SetPosition(b, Vec4_FromVec3(p));
}

// The step length the slope scale multiplies with: the frame period while
// the world moves a single body in immediate mode.
float CharStepLength() {
  const PhysicsWorld* w = Physics_World();
  return w->immediateMode ? FrameClock_Get().frameDelta : w->stepLength;
}

OrientedBox CharBodyBox(const PhysicsBody* b) {
  OrientedBox box{};
  const Vec3 he = b->shape->halfExtents;
  box.halfExtents = Vec4{he.x, he.y, he.z, 0.0f};
  box.centre = b->centre;
  for (int k = 0; k < 3; ++k) box.axes[k] = b->rows[k];
  return box;
}

bool CharMasksMatch(const PhysicsBody* a, const PhysicsBody* b) {
  return (a->collisionCategories & b->collisionMask) != 0 && (b->collisionCategories & a->collisionMask) != 0;
}

// Half height and radius of an upright capsule around the box: the largest
// and second-largest half extents, a later axis winning a tie.
void CharCapsuleOf(const OrientedBox& box, float* halfHeight, float* radius) {
  const float e[3] = {box.halfExtents.x, box.halfExtents.y, box.halfExtents.z};
  int largest = 0;
  for (int k = 1; k < 3; ++k)
    if (e[k] >= e[largest]) largest = k;
  int second = -1;
  for (int k = 0; k < 3; ++k)
    if (k != largest && (second < 0 || e[k] >= e[second])) second = k;
  *halfHeight = e[largest];
  *radius = e[second];
}
}  // namespace

CharPhysics::~CharPhysics() {
  if (handle) PhysicsHandle_Destroy(handle);
  handle = nullptr;
}

void CharPhysics_Construct(CharPhysics* c, uint32_t ownerGuid, int32_t kind, BoxVolume* shape, int32_t shapeKind,
                           uint16_t group) {
  c->ownerGuid = ownerGuid;
  c->kind = kind;
  c->group = group;
  c->handle = nullptr;
  c->slopeTimer = 0.0f;
  c->kinematicMask = 0;
  CharPhysics_SetupBody(c, kind, shape, shapeKind, group);
  if (PhysicsBody* b = CharBody(c)) {
    b->flags |= kCharBodyRecordTouches;
    b->flags &= ~kCharBodyKeepMotion;
  }
  c->restType = c->handle ? c->handle->type : kPhysicsBodyKinematic;
  c->orientation = Quat_Identity();
}

void CharPhysics_SetupBody(CharPhysics* c, int32_t kind, BoxVolume* shape, int32_t shapeKind, uint16_t group) {
  c->group = group;
  c->kind = kind;
  if (!c->handle) {
    c->handle = PhysicsHandle_Create(kind == 2 ? kPhysicsBodyKinematic : kPhysicsBodyKeyframed);
  } else if (kind == 0 || kind == 1) {
    PhysicsHandle_SetType(c->handle, kPhysicsBodyKeyframed);
  } else if (kind == 2) {
    PhysicsHandle_SetType(c->handle, kPhysicsBodyKinematic);
  }
  c->lastStep = 0xFFFFFFFFu;
  if (!c->handle) return;
  c->restType = c->handle->type;
  PhysicsBody* b = CharBody(c);
  if (!b) return;
  PhysicsHandle_SetDisabled(c->handle, true);
  b->flags &= ~(kBodyOrientationInHandle | kCharBodyTiltCorrection);
  b->flags |= kCharBodyKeptUpright;
  CharPhysics_SetShape(c, shape, shapeKind);
  b->owner = c->ownerGuid;
  b->flags |= kCharBodySlideOff;
  OverlapCache_SetExcludeMask(&b->overlapCache, group);
  if (kind == 2 && NetGame_IsNetworked() && !FrontEndPlaySwitch_Get()) b->options &= ~kBodyOptionResponse;
  b->options &= ~kBodyOptionKeepGroundMotion;
  PhysicsHandle_SetDisabled(c->handle, false);
}

void CharPhysics_SetShape(CharPhysics* c, BoxVolume* shape, int32_t shapeKind) {
  if (!CharBody(c)) return;
  PhysicsHandle_SetShape(c->handle, shape);
  PhysicsHandle_SetShapeKind(c->handle, shapeKind);
}

void CharPhysics_AcquireFlag(CharPhysics* c, uint32_t bit) {
  if (bit > 7) return;
  if (c->kinematicMask == 0 && CharBody(c)) CharMakeKinematic(c);
  c->kinematicMask = uint8_t(c->kinematicMask | (1u << bit));
}

void CharPhysics_SetFlagMask(CharPhysics* c, uint8_t mask) {
  c->kinematicMask = mask;
  if (mask != 0 && CharBody(c)) CharMakeKinematic(c);
}

void CharPhysics_ReleaseFlag(CharPhysics* c, uint32_t bit, bool keepPosition) {
  if (bit > 7) return;
  const uint8_t before = c->kinematicMask;
  c->kinematicMask = uint8_t(before & ~(1u << bit));
  if (before == 0 || c->kinematicMask != 0) return;
  PhysicsBody* b = CharBody(c);
  if (!b) return;
  PhysicsHandle* h = c->handle;
  PhysicsHandle_SetType(h, c->restType);
  b->flags |= kCharBodyRecordTouches;
  Vec3 v = PhysicsHandle_GetLinearVelocity(h);
  if (c->restType == kPhysicsBodyKeyframed) {
    // The downward part goes on as free velocity, the rest as drive.
    PhysicsHandle_AddImpulse(h, Vec3{0, v.y > 0.0f ? v.y : 0.0f, 0}, true);
    v.y = 0.0f;
  }
  const RuntimeObject* actor = ActorSet_FindActor(c->ownerGuid);
  if (actor && Actor_IsCurrentMoveState1(actor) && Actor_HasStateFlag40(actor)) {
    const float least = kCharReleaseLift * FrameClock_Get().gameDelta;
    if (v.y < least) v.y = least;
  }
  if (keepPosition || bit == 0)
    PhysicsHandle_SetPosition(h, PhysicsHandle_GetPosition(h));
  else
    PhysicsHandle_SetLinearVelocity(h, v);
}

void CharPhysics_SetMode(CharPhysics* c, int32_t mode) {
  PhysicsBody* b = CharBody(c);
  if (!b) return;
  const bool flag10 = Actor_HasStateFlag10(ActorSet_FindActor(c->ownerGuid));
  if (mode != 1 && mode != 3) {
    b->flags &= ~(kBodyTakesTurns | kBodyOrientationInHandle | kCharBodyTiltCorrection);
    b->flags |= kCharBodyKeptUpright;
    if (flag10) {
      b->collisionCategories = 0x20;
    } else {
      b->collisionCategories = 0x2;
      b->collisionMask = 0xFFFFFFB7u;
    }
    return;
  }
  b->flags |= kBodyTakesTurns;
  b->options |= kBodyOptionCharacter | kBodyOptionNoHorizontalTurns;
  b->flags &= ~(kBodyOrientationInHandle | kCharBodyKeptUpright | kCharBodyTiltCorrection);
  b->collisionCategories = mode == 3 ? 0x10 : 0x40;
  if (!flag10) b->collisionMask = 0xFFFFFFF7u;
}

void CharPhysics_Move(CharPhysics* c, float dt, const Quat& q, Vec3 v, bool gravityOn) {
  PhysicsBody* b = CharBody(c);
  if (!b) return;
  const float h = dt < kCharMaxTimeStep ? dt : kCharMaxTimeStep;
  if (!(b->flags & kBodyTakesTurns)) CharPhysics_AdjustForSlope(c, h, v, &v);
  CharApplyOrientation(c, b, q, gravityOn);
  if (c->kind == 1) CharPhysics_ClipToBlockingPlane(&v);
  PhysicsHandle_SetLinearVelocity(c->handle, v);
  if (c->handle->type == kPhysicsBodyKinematic) {
    const Vec3 p = PhysicsHandle_GetPosition(c->handle);
    CharPlace(b, Vec3_Add(p, Vec3_Scale(v, h)));
  }
}

void CharPhysics_MoveAndTurn(CharPhysics* c, float dt, const Vec3& axis, float turnRate, const Vec3& localVelocity,
                             bool gravityOn) {
  if (!CharBody(c)) return;
  const float h = dt < kCharMaxTimeStep ? dt : kCharMaxTimeStep;
  Quat turn = Quat_Identity();
  const float angle = h * turnRate;
  if (angle != 0.0f) {
    const float s = std::sin(angle * 0.5f);
    turn = Quat{axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5f)};
  }
  Quat current;
  Matrix3_ToQuat(&current, PhysicsHandle_GetOrientation(c->handle));
  Quat next;
  Quat_Mul(current, &next, turn);
  if (Quat_Dot(next, next) > 0.0f) Quat_Normalize(&next);
  Vec3 world;
  Quat_RotateVec3(next, &world, localVelocity);
  CharPhysics_Move(c, h, next, world, gravityOn);
}

void CharPhysics_SetTransform(CharPhysics* c, const Quat& q, const Vec3& position, bool gravityOn) {
  PhysicsBody* b = CharBody(c);
  if (!b) return;
  CharApplyOrientation(c, b, q, gravityOn);
  Vec3 target = position;
  if (c->kind == 1) {
    const Vec3 current = PhysicsHandle_GetPosition(c->handle);
    Vec3 offset = Vec3_Sub(position, current);
    if (!CharPhysics_ClipToBlockingPlane(&offset)) target = Vec3_Add(current, offset);
  }
  CharPlace(b, target);
}

bool CharPhysics_ClipToBlockingPlane(Vec3* v) {
  if (const RespawnManager* r = RespawnManager_Get()) {
    if (r->hasRecord && r->countdown > 0.0f) {
      *v = Vec3{0, 0, 0};
      return false;
    }
  }
  const PlayerBlockingPlane* plane = PlayerBlockingPlane_Get();
  if (plane && plane->blockAllTimer > 0.0f) {
    *v = Vec3{0, 0, 0};
    return false;
  }
  if (!plane || !plane->active) return true;
  const float d = Vec3_Dot(*v, plane->normal);
  if (d >= 0.0f) return true;
  *v = Vec3_Sub(*v, Vec3_Scale(plane->normal, d));
  return false;
}

bool CharPhysics_AdjustForSlope(CharPhysics* c, float h, const Vec3& in, Vec3* out) {
  if (c->slopeTimer > 0.0f) c->slopeTimer -= h;
  Vec3 v = in;
  *out = v;
  const RuntimeObject* actor = ActorSet_FindActor(c->ownerGuid);
  if (!actor) return true;
  const Vec3 at = Actor_GetPosition(actor);
  RayQuery q{};
  q.origin = Vec3{at.x, at.y - kCharProbeLift, at.z};
  q.direction = Vec3{0, 1, 0};
  q.maxDistance = kCharProbeLength;
  q.flags = RayQueryFlags::BoxOnly;
  q.excludeMask = Actor_GetRayExcludeWord(actor);
  q.includeMask = -1;
  q.ignoreGuid = c->ownerGuid;
  RayHit hit;
  RayHit_Reset(&hit, q);
  // Both always: the scenery only takes a hit nearer than the world's.
  bool found = WorldCollision_RayCast(q, &hit);
  if (Instances_RayCast(q, &hit)) found = true;
  const Vec3 n = found ? hit.normal : Vec3{0, 0, 0};
  if (!(-n.y > kCharWalkable)) return true;
  Quat lay;
  Quat_FromTwoVectors(&lay, Vec3{0, -1, 0}, n);
  Quat_RotateVec3(lay, &v, in);
  *out = v;
  PhysicsBody* b = CharBody(c);
  if (!b || !(v.y < 0.0f)) return true;
  const float speed = Vec3_Length(v);
  if (!(speed > 0.1f && -n.y < kCharNearlyFlat)) return true;
  // Climbing: the velocity grows with the slope so that gravity's pull
  // during the frame does not slow the character down.
  const PhysicsWorld* w = Physics_World();
  const Vec3 g = Vec4_XYZ(w->gravityDirection);
  const Vec3 uphill = Vec3_Normalized(Vec3_Cross(n, Vec3_Cross(n, g)));
  const float s = b->gravityScale * w->gravityMagnitude * w->stepsThisFrame * CharStepLength() *
                  Physics_GetTimeScale();
  const float sine = std::sqrt(std::fmax(0.0f, 1.0f - n.y * n.y));
  float scale = 1.0f + sine * s * Vec3_Dot(uphill, v) / (speed * speed);
  if (scale < kCharClimbMin) scale = kCharClimbMin;
  if (scale > kCharClimbMax) scale = kCharClimbMax;
  *out = Vec3_Scale(v, scale);
  return true;
}

void CharPhysics_RecordHistory(CharPhysics* c, TransformHistory* history, bool reset) {
  const PhysicsWorld* w = Physics_World();
  if (c->lastStep == w->stepCounter) return;
  if (!CharBody(c)) return;
  const Vec3 p = PhysicsHandle_GetPosition(c->handle);
  const Vec3 v = PhysicsHandle_GetLinearVelocity(c->handle);
  const Matrix3 m = PhysicsHandle_GetOrientation(c->handle);
  // The states are this machine's, stamped with its game time: a history
  // the host's records placed (a client's own body until it takes it over)
  // goes back to this machine's clock. Read at the host's clock, which
  // counts whole the frames this machine's game time cuts short (or runs
  // slower with a loaded host), the body was drawn that far from its
  // states and carried on or back by their velocity, metres off its path.
  if (history->hostClock) TransformHistory_SetHostClock(history, false);
  if (reset) {
    TransformHistory_Restart(history, p, m);
  } else {
    Quat q;
    Matrix3_ToQuat(&q, m);
    // The body state belongs to the last step, the accumulator behind the
    // time it was fed at. Read before this frame's step (the players'
    // managers run before the physics), now less the accumulator would be
    // this frame's length too late: after a long frame and a short one two
    // states steps apart came a moment apart, and the history that draws
    // the body carried it on by their difference over that moment, metres
    // off its path. A clock set back since (a new level's) is not passed.
    const float fed = std::fmin(w->accumulatorTime, FrameClock_Get().gameTotal);
    TransformHistory_AddSample(history, p, q, fed - w->accumulator, &v);
  }
  c->lastStep = w->stepCounter;
}

void CharPhysics_FollowHistory(CharPhysics* c, TransformHistory* history) {
  PhysicsBody* b = CharBody(c);
  if (!b) return;
  Vec3 p, v;
  TransformHistory_SamplePosition(history, &p, &v);
  const Quat q = TransformHistory_SampleRotation(history);
  const bool place = FrontEndPlaySwitch_Get() || !LobbyCollisionTestSwitch_Get() || CharPhysics_IsSpaceFree(c, p, q);
  if (place) CharPlace(b, p);
  if (place || b->shapeKind == 2) PhysicsHandle_SetOrientation(c->handle, CharQuatMatrix(q));
  PhysicsHandle_SetLinearVelocity(c->handle, v);
}

bool CharPhysics_IsSpaceFree(CharPhysics* c, const Vec3& p, const Quat& rotation) {
  PhysicsBody* self = CharBody(c);
  if (!self || !c->handle->shape || !self->shape) return true;
  const RespawnManager* manager = RespawnManager_Get();
  if (!manager) return true;
  const uint32_t reference = manager->referenceGuid;
  const Matrix3 r = CharQuatMatrix(rotation);
  const Aabb& shapeBox = c->handle->shape->box;
  const Vec3 local = Aabb_Centre(shapeBox);
  OrientedBox mine{};
  mine.halfExtents = Vec4{(shapeBox.maxX - shapeBox.minX) * 0.5f, (shapeBox.maxY - shapeBox.minY) * 0.5f,
                          (shapeBox.maxZ - shapeBox.minZ) * 0.5f, 0.0f};
  mine.centre = Vec4_FromVec3(Vec3_Add(p, Matrix3_MulVec3(r, local)));
  for (int k = 0; k < 3; ++k) mine.axes[k] = Vec4_FromVec3(Matrix3_Column(r, k));
  const Aabb query{shapeBox.minX + p.x, shapeBox.maxX + p.x, shapeBox.minY + p.y,
                   shapeBox.maxY + p.y, shapeBox.minZ + p.z, shapeBox.maxZ + p.z};
  BodyList found;
  Physics_CollectBodiesInBoxNow(&found, query, false, true, false);
  bool free = true;
  for (BodyListNode* n = found.head; n; n = n->next) {
    const PhysicsBody* other = n->body;
    // The body itself is never in its own way.
    if (other == self || other->owner != reference || !other->shape) continue;
    if (other->ignoredBodyId == self->id || other->id == self->ignoredBodyId) continue;
    if (!CharMasksMatch(self, other)) continue;
    const OrientedBox theirs = CharBodyBox(other);
    const bool overlap = (self->shapeKind != 0 && other->shapeKind != 0) ? Capsule_Overlaps(mine, theirs)
                                                                        : Obb_Overlaps(mine, theirs);
    free = !overlap;
    break;
  }
  BodyList_Free(&found);
  return free;
}

bool Capsule_Overlaps(const OrientedBox& a, const OrientedBox& b) {
  float ha, ra, hb, rb;
  CharCapsuleOf(a, &ha, &ra);
  CharCapsuleOf(b, &hb, &rb);
  if (a.centre.y - ha > b.centre.y + hb || a.centre.y + ha < b.centre.y - hb) return false;
  const float dx = a.centre.x - b.centre.x, dz = a.centre.z - b.centre.z;
  return std::sqrt(dx * dx + dz * dz) < ra + rb + kCharCapsuleSkin;
}

int32_t CharPhysics_GetContactState(CharPhysics* c) {
  PhysicsBody* b = CharBody(c);
  if (!b) return 0;
  if (b->flags & kBodySupportedByContact) {
    for (const TouchPoint* t = b->touchPoints; t; t = t->next)
      if (CharTriangleSurfaceFlags(t->triangleKey) & kCharSurfaceContactFlag) return 2;
    return 1;
  }
  if (!(b->flags & kBodyGravity)) return 1;
  for (const TouchRecord* t = b->touched; t; t = t->next) {
    const RuntimeObject* actor = ActorSet_FindActor(t->owner);
    if (actor && Actor_GetPosition(actor).y > b->origin.y) return 1;
  }
  return 0;
}

int32_t CharPhysics_ResponseForClass(uint32_t classId, bool flag) {
  return (classId == kCharActorClassId && flag) ? 2 : 0;
}
