// PhysicalObjectBTOwner: the behaviour tree's view of a physical object.
#include "entity/objects/physical/bt_owner.h"

#include "entity/core/entity_globals.h"
#include "entity/objects/game_object.h"
#include "entity/objects/physical/physical_object.h"
#include "entity/objects/physical/physical_services.h"
#include "entity/objects/services/object_model.h"
#include "foundation/time/clock.h"
#include "physics/bodies/physics_body.h"
#include "physics/bodies/physics_handle.h"
#include "physics/geometry/box_volume.h"
#include "physics/queries/shape_cast.h"
#include "resources/services/audio_service.h"
#include "resources/services/audio_voices.h"

namespace {
// The body is looked up by id on each call, and callers must handle null, which also covers an
// object without a handle.
PhysicsBody* BtOwnerBody(const PhysicalObject* o) {
  return o->handle ? Physics_GetBody(o->handle->bodyId) : nullptr;
}
}  // namespace

// The target is used unchecked by the methods below, so it must be non-null and outlive this
// owner. The stamp starts one frame behind the counter, so it differs from the current frame.
PhysicalObjectBTOwner::PhysicalObjectBTOwner(PhysicalObject* t)
    : frameStamp(FrameClock_Get().frameCounter - 1), target(t) {}

PhysicalObjectBTOwner* PhysicalObjectBTOwner_Create(PhysicalObject* target) {
  return new PhysicalObjectBTOwner(target);
}

uint32_t PhysicalObjectBTOwner::GetGuid() { return target->guid; }

bool PhysicalObjectBTOwner::IsUsable() {
  if (EntityCore_IsPending(target) || EntityLevel_IsClearing()) return false;
  // While the GUID is in use, a game object must be found under it as well; otherwise the physics
  // side alone is enough.
  if (Entity_IsGuidInUse(target)) return Resolve() != nullptr;
  return true;
}

// The blueprint key first, then the property key: the order in which the
// instance looks the property up (its default tree, its bindings).
void PhysicalObjectBTOwner::GetBlueprintRef(uint32_t out[2]) {
  out[0] = target->blueprintKey;
  out[1] = target->blueprintEntry;
}

Vec3 PhysicalObjectBTOwner::GetPosition(uint32_t boneHash) {
  Vec3 p = target->GetWorldPosition();
  if (boneHash != 0) {
    Vec3 bone;
    // A bone that cannot be found falls back to the object's own position, with no sign of it to
    // the caller.
    if (PhysicalObjectBTOwner_GetBoneTransform(this, boneHash, &bone, nullptr, 1, -1)) p = bone;
  }
  return p;
}

// Sweeps the object's box along the move and goes all the way or not at all: if a move of 2 is cut
// to 1.5, the squared difference 0.25 exceeds the tolerance and the object stays put. Forced
// moves, moves shorter than 0.001 and objects without a body or shape skip the sweep and are
// placed directly.
bool PhysicalObjectBTOwner::MoveTo(const Vec3& position, bool forced) {
  const Vec3 current = target->GetWorldPosition();
  const Vec3 move = Vec3_Sub(position, current);
  const PhysicsHandle* h = target->handle;
  const PhysicsBody* body = BtOwnerBody(target);
  if (Vec3_LengthSq(move) >= 1e-6f && !forced && h && body && body->shape && h->shape) {
    const Aabb& box = h->shape->box;
    const Matrix3 axes = target->GetOrientation();
    // The box is in object space and need not be centred on the origin, so its centre is rotated
    // before the position is added. With identity axes, a box from 0 to 2 in x on an object at x
    // 10 is swept from x 11.
    const Vec3 centre = Vec3_Add(current, Matrix3_MulVec3(axes, Aabb_Centre(box)));
    ShapeCastQuery q;
    q.start = Vec4{centre.x, centre.y, centre.z, 0.0f};
    q.motion = Vec4{move.x, move.y, move.z, 0.0f};
    q.halfExtents = Vec4{(box.maxX - box.minX) * 0.5f, (box.maxY - box.minY) * 0.5f, (box.maxZ - box.minZ) * 0.5f, 0};
    for (int k = 0; k < 3; ++k) {
      const Vec3 c = Matrix3_Column(axes, k);
      q.rotation[k] = Vec4{c.x, c.y, c.z, 0.0f};
    }
    // The object's own body overlaps the start of the sweep and must not count as an obstacle.
    q.ignoreBodyA = h->bodyId;
    q.flags = kShapeCastWorld | kShapeCastAnyBodies;
    ShapeCastResult r;
    Physics_ShapeCast(&r, q);
    const Vec3 moved{r.moved.x, r.moved.y, r.moved.z};
    if (Vec3_DistanceSq(moved, move) >= 1e-6f) return false;
  }
  target->SetWorldPosition(position);
  return true;
}

Vec3 PhysicalObjectBTOwner::GetVelocity() { return target->GetVelocity(); }
void PhysicalObjectBTOwner::SetVelocity(const Vec3& v) { target->SetLinearVelocity(v); }
Matrix3 PhysicalObjectBTOwner::GetOrientation() { return target->GetOrientation(); }
void PhysicalObjectBTOwner::SetOrientation(const Matrix3& m) { target->SetOrientation(m); }
void PhysicalObjectBTOwner::SetTransform(const Vec3& position, const Matrix3& rotation, bool send) {
  target->SetTransform(position, rotation, send);
}

void PhysicalObjectBTOwner::FillAnimLayers(AnimLayerList* layers) {
  if (GameObject* g = Resolve()) g->FillAnimLayers(layers);
}

bool PhysicalObjectBTOwner::GetAnimPoint(Vec3* out) {
  GameObject* g = Resolve();
  ObjectModel* mesh = g ? g->GetModelInstance() : nullptr;
  return mesh && mesh->GetAnimPoint(out);
}

uint32_t PhysicalObject_BodyUserFlags(const PhysicalObject* o) {
  const PhysicsBody* body = BtOwnerBody(o);
  return body ? body->userFlags : 0;
}

namespace {
void BtOwnerSetUserBit(PhysicalObject* o, uint32_t bit, bool on) {
  // Changes just the given bit and keeps the rest of the word. Without a body the call does
  // nothing, and the getters go on reading false.
  if (PhysicsBody* body = BtOwnerBody(o)) body->userFlags = on ? (body->userFlags | bit) : (body->userFlags & ~bit);
}
}  // namespace

bool PhysicalObjectBTOwner::GetBodyFlag0() { return (PhysicalObject_BodyUserFlags(target) & 0x1u) != 0; }
void PhysicalObjectBTOwner::SetBodyFlag0(bool on) { BtOwnerSetUserBit(target, 0x1u, on); }
bool PhysicalObjectBTOwner::GetBodyFlag1() { return (PhysicalObject_BodyUserFlags(target) & 0x2u) != 0; }
void PhysicalObjectBTOwner::SetBodyFlag1(bool on) { BtOwnerSetUserBit(target, 0x2u, on); }

// 4 is the answer when there is no handle; setting a type is then ignored.
uint32_t PhysicalObjectBTOwner::GetPhysicsType() { return target->handle ? uint32_t(target->handle->type) : 4u; }
void PhysicalObjectBTOwner::SetPhysicsType(uint32_t type) {
  if (target->handle) PhysicsHandle_SetType(target->handle, int32_t(type));
}

void PhysicalObjectBTOwner::SetCollidable(bool collidable) {
  PhysicsBody* body = BtOwnerBody(target);
  if (!body) return;
  // Both bits are switched together, so a body carrying just one of them loses that difference
  // after a call.
  const uint32_t bits = kBodyNotInGrid | kBodyNoKinematicPairs;
  body->flags = collidable ? (body->flags & ~bits) : (body->flags | bits);
}

bool PhysicalObjectBTOwner::GetShapeBox(Aabb* out) {
  const PhysicsBody* body = BtOwnerBody(target);
  // A non-null body implies a handle, because BtOwnerBody returns null without one; the handle is
  // therefore dereferenced only after the body test.
  if (!body || !body->shape || !target->handle->shape) return false;
  *out = target->handle->shape->box;
  return true;
}

void PhysicalObjectBTOwner::GetShapeInfo(int32_t out[2]) {
  const PhysicsBody* body = BtOwnerBody(target);
  out[0] = body ? body->shapeKind : 0;
  out[1] = target->handle ? target->handle->handleId : -1;
}

void PhysicalObjectBTOwner::PlaySoundEvent(uint32_t eventHash) { PhysicalObject_PlaySoundEvent(target, eventHash, false); }

bool PhysicalObjectBTOwner::IsPlayingSoundEvent(uint32_t eventHash) {
  GameObject* g = Resolve();
  return g && GameObject_IsPlayingSoundEvent(g, eventHash);
}

void PhysicalObjectBTOwner::PlaySound(uint32_t soundHash) { PhysicalObject_PlaySound(target, soundHash); }

bool PhysicalObjectBTOwner::IsPlayingSound(uint32_t soundId) {
  GameObject* g = Resolve();
  // A voice of -1 means none is held, so it is ruled out before the voice service is asked.
  if (!g || g->voice == -1 || !AudioVoices_Get()->VoicePlaying(g->voice)) return false;
  // The audio service names no voice's sound: only "any sound" can be told.
  return soundId == 0;
}

// Looks the game object up afresh and overwrites the stored pointer, possibly with null. Methods
// here use the returned value, since the field only reflects the last lookup.
GameObject* PhysicalObjectBTOwner::Resolve() {
  gameObject = GameObject_FindByGuid(target->guid);
  return gameObject;
}

bool PhysicalObjectBTOwner_GetBoneTransform(PhysicalObjectBTOwner* owner, uint32_t boneHash, Vec3* outPosition,
                                            Matrix3* outRotation, uint32_t /*flags*/, int32_t attachSlot) {
  GameObject* g = owner->Resolve();
  if (!g) return false;
  // An object with a model instance answers from it alone: a bone missing there returns false and
  // does not fall through to the rest transform. Either output may be null, and neither is written
  // on failure.
  if (ObjectModel* mesh = g->GetModelInstance()) {
    Matrix3 rotation;
    Vec3 position;
    if (!ObjectModel_FindBoneByHash(mesh, boneHash, &rotation, &position, 1, attachSlot)) return false;
    if (outPosition) *outPosition = position;
    if (outRotation) *outRotation = rotation;
    return true;
  }
  // The rest transform serves objects that have only a render model; attachSlot plays no part on
  // this path.
  ObjectModel* renderMesh = g->renderModel.modelInstance;
  if (!renderMesh || renderMesh->modelHashes[0] == 0) return false;
  Vec3 local{0, 0, 0};
  Matrix3 localRotation = Matrix3_Identity();
  if (!ModelTableService_Get()->RestTransform(renderMesh->modelHashes[0], boneHash, &local, &localRotation))
    return false;
  PhysicalObject* t = owner->target;
  const Matrix3 orientation = t->GetOrientation();
  // The rest position is relative to the object, so it is rotated first and then offset: with
  // identity orientation, a bone at (0, 0, 2) on an object at (5, 0, 1) lands at (5, 0, 3).
  if (outPosition) *outPosition = Vec3_Add(Matrix3_MulVec3(orientation, local), t->GetWorldPosition());
  // The result is the middle argument; the object's orientation goes on the left so that it
  // applies after the bone's own rotation.
  if (outRotation) Matrix3_Mul(orientation, outRotation, localRotation);
  return true;
}
