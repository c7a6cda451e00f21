// Body points with their fall-backs, the aim-ray search, the carried
// body's release and position.
#include "game/characters/actor/actor_points.h"

#include <cmath>

#include "animation/model/model_instance.h"
#include "animation/moves/engine_move.h"
#include "animation/services/camera_service.h"
#include "entity/core/entity_set.h"
#include "foundation/math/quat.h"
#include "foundation/time/clock.h"
#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_queries.h"
#include "game/characters/actor/actor_ragdoll.h"
#include "game/characters/actor/actor_weapons.h"
#include "game/characters/character/character.h"
#include "game/characters/moves/move_controller.h"

namespace {
constexpr float kEyesFactor = 0.9f, kEyesNoModel = 1.2f;
constexpr float kTargetFactor = 0.7f, kTargetNoModel = 1.0f;
constexpr float kTwoPiTurn = 6.2831853f;  // the turn rate without an active slot

float Raise(Actor* a, const Matrix3& m, Vec3* p, float factor, float noModel) {
  // A model's factor multiplies its height, while noModel is a plain length: a model 2 units tall
  // raises the eyes by 0.9 * 2 = 1.8, a missing one by 1.2. A flat model gives 0, not noModel.
  const float h = a && Actor_ModelInstance(a) ? factor * Actor_ModelHeight(a) : noModel;
  *p = Vec3_Add(*p, Vec3_Scale(Matrix3_Column(m, 1), -h));
  return p->x;
}

// False covers a missing model as well as a missing bone, and tells the caller to compute its own
// fall-back. The bone's frame is required by both lookups but dropped here.
bool BonePoint(Actor* a, uint32_t bone, bool useCache, Vec3* out) {
  ModelInstance* model = Actor_ModelInstance(a);
  if (!model) return false;
  Matrix3 frame;
  if (useCache) return ModelInstance_GetBoneTransformCached(model, bone, out, &frame, true, -1);
  return model->FindBoneByHash(bone, &frame, out, 1, -1);
}

// The carrier's carry bone found afresh, else its own transform.
void CarryPlace(Actor* carrier, Vec3* position, Matrix3* orientation) {
  ModelInstance* model = Actor_ModelInstance(carrier);
  // The fall-back below names GameEntityBody explicitly, so it reads the carrier's stored
  // transform. Going through Actor's accessors would follow the carrier's own carrier in turn, and
  // two bodies holding each other would recurse without end.
  if (model && model->FindBoneByHash(kBoneCarry, orientation, position, 1, -1)) return;
  *position = carrier->GameEntityBody::GetPosition();
  *orientation = carrier->GameEntityBody::GetOrientation();
}
}  // namespace

ModelInstance* Actor_ModelInstance(Actor* a) {
  ObjectModel* m = a ? a->GetModelInstance() : nullptr;
  // The type id must match before the downcast, since an ObjectModel may be of another kind; such
  // a model counts as none.
  return m && m->ModelTypeId() == ModelInstance::kModelInstanceTypeId ? static_cast<ModelInstance*>(m) : nullptr;
}

float Actor_ModelHeight(Actor* a) {
  ModelInstance* model = Actor_ModelInstance(a);
  if (!model) return 0.0f;
  Aabb b;
  ModelInstance_GetBounds(model, &b);
  return std::fabs(b.maxY - b.minY);
}

float Actor_RaiseByModelHeightEyes(Actor* a, const Matrix3& m, Vec3* p) { return Raise(a, m, p, kEyesFactor, kEyesNoModel); }
float Actor_RaiseByModelHeight(Actor* a, const Matrix3& m, Vec3* p) {
  return Raise(a, m, p, kTargetFactor, kTargetNoModel);
}

void Actor_GetEyesPoint(Actor* a, Vec3* out, bool useCache) {
  // The actor must not be null, as the fall-back reads its position. That position comes from
  // Actor_GetCarriedPosition, so a carried body is raised from the carry bone, not from its stored
  // transform.
  if (BonePoint(a, kBoneEyes, useCache, out)) return;
  *out = a->GetPosition();
  Actor_RaiseByModelHeightEyes(a, a->GetOrientation(), out);
}

void Actor_GetBodyTargetPoint(Actor* a, Vec3* out, bool useCache) {
  if (BonePoint(a, kBoneBodyTarget, useCache, out)) return;
  *out = a->GetPosition();
  Actor_RaiseByModelHeight(a, a->GetOrientation(), out);
}

void Actor_GetTagMarkerPoint(Actor* a, Vec3* out) {
  // This point has no uncached variant, and its fall-back uses the eyes' height.
  if (BonePoint(a, kBoneTagMarker, true, out)) return;
  *out = a->GetPosition();
  Actor_RaiseByModelHeightEyes(a, a->GetOrientation(), out);
}

void Actor_GetReferenceFrame(Actor* a, Vec3* position, Matrix3* orientation) {
  // The player camera's held transform takes over once the body has one.
  *position = a->GetPosition();
  *orientation = a->GetOrientation();
}

bool Actor_FindNearRay(const Vec3& origin, const Vec3& direction, float maxDistance, uint32_t ignoreId,
                       uint32_t* outId, float* outDistance, float* outOffCentre) {
  // Only the id is reset up front; the distance and off-centre outputs keep the caller's values
  // when nothing is found.
  if (outId) *outId = kEntityGuidNone;
  float best = maxDistance;
  bool found = false;
  EntitySetListWalk walk(ActorRegistry(), true);
  while (void* m = walk.Next()) {
    // The walk hands out untyped pointers to RuntimeObject, so the cast must name that type first
    // and then step down; a direct cast to Actor could miss a base class offset.
    Actor* a = static_cast<Actor*>(static_cast<GameObject*>(static_cast<RuntimeObject*>(m)));
    if (a->guid == ignoreId || a->GetHealth() <= 0.0f || a->stance == 3) continue;
    const Vec3 toBody = Vec3_Sub(a->GetPosition(), origin);
    const float R = a->aimRadiusOuter;
    // A cheap rejection on the body's position before the bone lookup. As best shrinks with each
    // hit, later bodies drop out sooner.
    if (Vec3_Length(toBody) > R + best || Vec3_Dot(toBody, direction) <= 0.0f) continue;
    Vec3 target;
    Actor_GetBodyTargetPoint(a, &target, true);
    const Vec3 toTarget = Vec3_Sub(target, origin);
    // This is the projection onto the ray only when direction has unit length. For direction
    // (0,0,1) and toTarget (0.3,0,10), along is (0,0,10), w is 0.3 and t is 10.
    const Vec3 along = Vec3_Scale(direction, Vec3_Dot(direction, toTarget));
    const float w = Vec3_Length(Vec3_Sub(along, toTarget));
    // Written as a negated "less than" so that a NaN distance is skipped too. A body exactly at R
    // is no hit.
    if (!(w < R)) continue;
    const float t = Vec3_Length(along);
    // Strict as well: of two bodies at equal distance the first one walked stays, and one exactly
    // at maxDistance is not taken.
    if (!(best > t)) continue;
    best = t;
    found = true;
    const float r = a->aimRadiusInner;
    // With the outer radius not above the inner one every hit counts as
    // centred.
    float off = R > r ? (w - r) / (R - r) : 0.0f;
    // Inside the inner radius the ratio is negative and becomes 0. With w = 0.3, r = 0.1 and R =
    // 0.5 it is 0.2 / 0.4 = 0.5.
    off = off < 0.0f ? 0.0f : off > 1.0f ? 1.0f : off;
    if (outId) *outId = a->guid;
    if (outDistance) *outDistance = t;
    if (outOffCentre) *outOffCentre = off;
  }
  return found;
}

void Actor_ReleaseCarriedBody(Actor* carrier) {
  if (!carrier->carrying && !carrier->grabbing) return;
  // The held body may have left the registry; the carrier's side is still cleared below, so a
  // second call returns at the first test.
  if (Actor* held = ActorRegistry_Find(carrier->heldBodyId)) {
    MoveController* c = held->moveController;
    // A move that refuses the interruption stays current, yet the body is released all the same.
    if (c && c->current && c->current->CanBeInterruptedBy(nullptr)) {
      EngineMove* move = c->current;
      move->End();
      c->OnSequenceEnded(move->moveId);
      c->current = nullptr;
    }
    held->holderId = kEntityGuidNone;
    Character* heldCharacter = CharacterRegistry_Find(held->guid);
    if (heldCharacter) heldCharacter->carrierId = kEntityGuidNone;
    // Leaving state 2 stops CarriedTransform from following the carrier. The carry place must
    // therefore be written into the body's own transform below, or it would show up at its old
    // stored one.
    if (held->heldState != 4) held->heldState = 4;
    Vec3 position;
    Matrix3 orientation;
    CarryPlace(carrier, &position, &orientation);
    held->SetTransform(position, orientation);
    if (heldCharacter) heldCharacter->diedFlag = 1;
  }
  carrier->heldBodyId = kEntityGuidNone;
  carrier->carrying = 0;
  carrier->grabbing = 0;
  if (Character* own = CharacterRegistry_Find(carrier->guid)) own->partnerId = kEntityGuidNone;
  if (Actor_IsAIBody(carrier) && Actor_GetWeaponItem(carrier) != 0) Actor_SetWeaponItemReady(carrier, false);
}

bool Actor_GetLookTarget(Actor* a, Vec4* out) {
  for (const FacingSlot& slot : a->facing) {
    // The first slot with a non-zero state decides; later active slots are not consulted.
    if (slot.state == 0) continue;
    const Vec3 d{slot.direction[0], slot.direction[1], slot.direction[2]};
    // The limit applies to the squared length, so a direction shorter than 0.001 counts as zero.
    // The result is not normalised, and its fourth component is 0 for the body's forward.
    if (Vec3_LengthSq(d) < 1e-6f) {
      const Vec3 f = Matrix3_Column(a->GetOrientation(), 2);
      *out = Vec4{f.x, f.y, f.z, 0.0f};
    } else {
      *out = Vec4{d.x, d.y, d.z, slot.direction[3]};
    }
    return true;
  }
  return false;
}

void Actor_TurnLookDirection(Actor* a, Vec3* direction, const Matrix3& frame) {
  // The player camera keeps the two directions the turn follows; a body
  // without one, or placed by a script, keeps its look.
  if (a->externallyPlaced) return;
  Vec3 current{0, 0, 0}, rest{0, 0, 0};
  if (!CameraService_Get()->PlayerCamera_Directions(a, &current, &rest)) return;
  // Without an active slot the rate is one full turn per unit of clock time: a step of 1/60 allows
  // about 0.105 radians in yaw and as much in pitch.
  float rate = kTwoPiTurn;
  for (const FacingSlot& slot : a->facing)
    if (slot.state != 0) {
      rate = slot.range;
      break;
    }
  *direction = LookDirection_Turn(*direction, current, rest, frame, rate * GameClock_Step());
}

Vec3 LookDirection_Turn(const Vec3& direction, const Vec3& current, const Vec3& rest, const Matrix3& frame,
                        float step) {
  constexpr float kTwoPi = 6.2831853f, kPi = 3.14159265f;
  Quat q;
  // The rotation from rest to current carries the look along with the camera's swing, and is not
  // limited by step; only the remaining difference is.
  Quat_FromTwoVectors(&q, rest, current);
  const Vec3 turned = Quat_Rotated(q, direction);
  // The transpose stands in for the inverse, which holds only while frame is a pure rotation.
  const Matrix3 toFrame = Matrix3_Transpose(frame);
  const Vec3 c = Matrix3_MulVec3(toFrame, current), d = Matrix3_MulVec3(toFrame, turned);
  // Rounding can push a unit vector's y slightly past 1, where asin would return NaN.
  auto clampUnit = [](float v) { return v < -1.0f ? -1.0f : v > 1.0f ? 1.0f : v; };
  const float yawC = std::atan2(c.x, c.z), yawD = std::atan2(d.x, d.z);
  const float pitchC = std::asin(clampUnit(c.y)), pitchD = std::asin(clampUnit(d.y));
  // Wrapping to [-pi, pi) makes the turn take the shorter way: yaws 3.0 and -3.0 differ by 6.0,
  // which becomes -0.283, and a step of 0.1 then limits it to -0.1.
  float dy = std::fmod(yawC - yawD, kTwoPi);
  if (dy >= kPi) dy -= kTwoPi;
  if (dy < -kPi) dy += kTwoPi;
  // Pitch lies within a quarter turn either way, so it needs no wrapping, and the result stays
  // between the two pitches.
  float dp = pitchC - pitchD;
  dy = dy < -step ? -step : dy > step ? step : dy;
  dp = dp < -step ? -step : dp > step ? step : dp;
  const float yaw = yawD + dy, pitch = pitchD + dp;
  // The pitch was read as asin(y): the same sign builds the new direction.
  const Vec3 local{std::sin(yaw) * std::cos(pitch), std::sin(pitch), std::cos(yaw) * std::cos(pitch)};
  return Vec3_Normalized(Matrix3_MulVec3(frame, local));
}

namespace {
// A carried body whose carrier lives takes the carry bone into its cached
// transform.
bool CarriedTransform(Actor* a) {
  if (a->heldState != 2) return false;
  Actor* carrier = ActorRegistry_Find(a->holderId);
  if (!carrier) return false;
  // Writing into the body's own fields gives the getters below something lasting to return by
  // reference.
  CarryPlace(carrier, &a->carriedPosition, &a->carriedOrientation);
  return true;
}
}  // namespace

// The carrier comes first, then the ragdoll root, then the stored transform. The returned
// reference may point at a cache that later position or orientation calls rewrite, so copy it if
// the value must last.
const Vec3& Actor_GetCarriedPosition(Actor* a) {
  if (CarriedTransform(a) || Actor_RagdollRoot(a, &a->carriedPosition, &a->carriedOrientation))
    return a->carriedPosition;
  // The qualified call is needed: a plain GetPosition would come straight back here and never end.
  return a->GameEntityBody::GetPosition();
}

const Matrix3& Actor_GetCarriedOrientation(Actor* a) {
  if (CarriedTransform(a) || Actor_RagdollRoot(a, &a->carriedPosition, &a->carriedOrientation))
    return a->carriedOrientation;
  return a->GameEntityBody::GetOrientation();
}

// Through these two, ordinary position and orientation reads on an Actor follow the carrier or
// ragdoll.
const Vec3& Actor::GetPosition() { return Actor_GetCarriedPosition(this); }
const Matrix3& Actor::GetOrientation() { return Actor_GetCarriedOrientation(this); }
