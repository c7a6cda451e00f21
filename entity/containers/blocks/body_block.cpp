/*
 * Gives a container its model, animation and physics body, and decides frame by frame which of
 * them sets the pose. Attach builds the model first and the body second, since starting the
 * animation leaves flags that settle how the body begins. After that, a simulated body feeds its
 * place back to the group through SyncFromPhysics, while other bodies are moved to where the group
 * or the animation's root motion puts them. Timers armed when the animation starts come back
 * through OnEvent, which can hand the body over to the simulation. The flags kBodySimulated,
 * kBodyWaitsForAnimation and kBodyAnimationEndPending are shared by nearly every step, so a change
 * to one has to be followed through the others.
 */
#include "entity/containers/blocks/body_block.h"

#include <new>

#include "animation/model/model_instance.h"
#include "animation/model/play_animation.h"
#include "animation/playback/anim_node.h"
#include "animation/playback/blend_link.h"
#include "entity/containers/blocks/block_service.h"
#include "entity/containers/blocks/group_block.h"
#include "entity/containers/components/container_component.h"
#include "entity/containers/components/container_operations.h"
#include "entity/containers/definitions/definition_types.h"
#include "entity/containers/object/container_object.h"
#include "entity/containers/runtime/container_runtime.h"
#include "entity/core/entity_set.h"
#include "entity/objects/services/render_model.h"
#include "foundation/time/clock.h"
#include "foundation/time/random.h"
#include "game/cameras/view/camera.h"
#include "network/base/net_game.h"
#include "physics/bodies/physics_body.h"
#include "physics/bodies/physics_handle.h"
#include "physics/geometry/ray_query.h"

namespace {

// The property names of the physics-parameter block's six values.
constexpr uint32_t kParamHashes[6] = {0xB65BD7BCu, 0xD97F79B9u, 0xAB1486FAu, 0x002F2D34u, 0x80C53A16u, 0x003306F4u};
constexpr float kTeleportDistance = 15.0f;

// Null is accepted, so callers can pass a parent without checking it first.
bool IsGroup(const ContainerBlock* b) { return b && b->TypeId() == kBlockType_Group; }

GroupBlock* ParentGroup(BodyBlock* b) { return IsGroup(b->parent) ? static_cast<GroupBlock*>(b->parent) : nullptr; }

// The simulated flag goes with the body, because other methods take the flag as leave to read the
// pose from physics. Calling it without a body is harmless.
void DestroyBody(BodyBlock* b) {
  if (b->body) PhysicsHandle_Destroy(b->body);
  b->body = nullptr;
  b->flags &= ~kBodySimulated;
}

// Without a model the box is marked invalid, which makes Draw skip the block and GetBounds return
// false.
void RefreshBounds(BodyBlock* b) {
  if (!b->model) {
    b->boundsValid = 0;
    return;
  }
  // The model's bounds are lazy: brought up to its pose and place first
  // (read as they stood, a moved body kept the box of where it was made).
  ModelBounds_Update(b->model);
  ModelInstance_GetBounds(b->model, &b->bounds);
  b->boundsValid = 1;
}

// The animation step of a frame: -1 (the frame's own delta) unless the
// definition asks for real-time speed or for its animation speed.
float BodyBlockAnimationStep(const BodyDefinition* d) {
  const FrameClock& clock = FrameClock_Get();
  // Dividing by the time scale takes slow motion back out: with speed 1, scale 0.5 and a game
  // delta of 0.01 the step is 0.02. The test for a scale above zero keeps the division valid; at
  // zero the next rule is tried instead.
  if ((d->bodyFlags & 0x1000000u) && !clock.ignoreTimeScale && clock.timeScale > 0.0f)
    return d->animationSpeed / clock.timeScale * clock.gameDelta;
  if (d->bodyFlags & 0x10000000u) return clock.gameDelta * d->animationSpeed;
  return -1.0f;
}

// The runtime component of the block on the container entity, when this
// machine holds the entity.
ContainerComponent* BodyBlockComponent(const BodyBlock* b) {
  Entity* container = ContainerEntity_FindByGuid(b->objectGuid, true);
  ContainerComponent* root = container ? ContainerOperations_Get()->ComponentRoot(container) : nullptr;
  return root ? Component_FindByPathId(root, b->path) : nullptr;
}

// Plays the definition's animation and posts the animation-end events.
void StartAnimation(BodyBlock* b, const BodyDefinition* d) {
  // Only a block directly under a group plays its animation. Otherwise an update is still
  // requested, but no timer is armed.
  GroupBlock* group = ParentGroup(b);
  if (!group || d->animationKey == 0) {
    ContainerRuntime_RequestUpdate(b);
    return;
  }
  const bool useGroup = ((d->optionA || d->optionB) && d->animationGroupKey != 0) || (d->bodyFlags & 0x2000u);
  // The two bits are kBodyDefLooseOnEnd and kBodyDefDynamic. Both must be set, and the definition
  // must allow a body, or there would be nothing to turn loose.
  const bool looseOnEnd = (d->bodyFlags & 0x800040u) == 0x800040u && !(d->bodyFlags & kBodyDefNoBody);
  const float fixed = ((d->bodyFlags & 0x20000u) || looseOnEnd) ? b->phaseOverride : 0.0f;
  // The result is a fraction of the clip. For a clip of 4 seconds, a phase of 0.25 becomes a set
  // time of -1, one second in; a phase of 0 or above 1 leaves the start time alone.
  const float phase = AnimPhase_Choose(group, d->animationKey, d->animationGroupKey, useGroup,
                                       (d->bodyFlags & kBodyDefRandomPhase) != 0, fixed);
  AnimInstance* a = ModelInstance_PlayAnimation(b->model, d->animationFlags, 0, d->animationKey,
                                                new (std::nothrow) BlendLink(), nullptr);
  // The id is kept so that Destroy can find this animation again and save its phase. Zero means
  // that nothing was started.
  b->animationId = a ? int32_t(d->animationKey) : 0;
  // A negative time is a place in the clip (a positive one would be a
  // delay before it starts).
  if (a && phase > 0.0f && phase <= 1.0f) AnimInstance_SetTime(a, -phase * a->duration);
  if (a) AnimInstance_Pause(a);
  ContainerRuntime_RequestUpdate(b);
  // A failed start counts as endless, so it returns below without timers. An endless or already
  // finished clip does the same, as no later end could be waited for.
  const float remaining = a ? a->GetRemainingTime() : kAnimationEndless;
  if (remaining >= kAnimationEndless || remaining <= 0.0f) return;
  if (looseOnEnd) {
    Block_AddTimer(b, remaining, kEventTurnLoose);
    // Attach reads this flag after the body is made and keeps the body kinematic until the timer's
    // event arrives.
    b->flags |= kBodyAnimationEndPending;
  }
  // This timer is separate from the one above: a block that turns loose and is also watched by its
  // group gets both events.
  if ((group->flags & kGroupWatches) && GroupBlock_WatchesBlock(group, b)) Block_AddTimer(b, remaining, kEventAnimationEnd);
}

void CreateModel(BodyBlock* b) {
  const BodyDefinition* d = b->Definition();
  // A model that already exists is kept, so attaching a second time does not restart its
  // animation. A key without a known skeleton leaves the block without a model, and Attach then
  // makes no body either.
  if (b->model || d->modelKey == 0 || !Skeleton_FindByHash(d->modelKey)) return;
  b->model = ModelInstance_Construct(d->modelKey);
  if (!b->model) return;
  StartAnimation(b, d);
  // A tiny step runs the model's update once straight after the start, without waiting for the
  // block's first Update.
  ModelInstance_Update(b->model, 0.0001f);
  if (d->displayFlags & (1u << 26)) ModelInstance_SetTintColour(b->model, 0, 0, 0, true);
}

}  // namespace

// A mass of 4 gives 0.25. Zero and negative masses avoid the division and are treated like a mass
// of 0.1.
float BodyBlock_InverseMass(float mass) { return mass > 0.0f ? 1.0f / mass : 10.0f; }

// The sources are tried in order and the first that applies wins. A stored group phase counts only
// if it was saved for the same animation, so a phase of 0.3 left by another clip is passed over. A
// fixed phase of 0 reads as "not given" and lets the random choice through.
float AnimPhase_Choose(const GroupBlock* parent, uint32_t animation, uint32_t groupKey, bool useGroup,
                       bool randomise, float fixed) {
  if (animation == 0) return 0.0f;
  if (useGroup && groupKey != 0 && parent) {
    const AnimPhaseEntry* e = AnimPhaseList_Find(&parent->phaseList, groupKey);
    if (e && e->animation == animation) return e->phase;
  }
  if (fixed != 0.0f) return fixed;
  if (randomise) return Random_Float01();
  return 0.0f;
}

// The delay in InsideWindow is measured from this moment of construction, not from Attach.
BodyBlock::BodyBlock(BlockDefinition* d, BlockOwner* owner) : ContainerBlock(d, owner), createdTime(GameClock_Time()) {}

BodyBlock::~BodyBlock() = default;

const BodyDefinition* BodyBlock::Definition() const { return static_cast<const BodyDefinition*>(definition); }

// Returns null when memory runs out, so the caller has to check the result.
ContainerBlock* BodyBlock_Create(BlockDefinition* d, BlockOwner* owner, ContainerBlock* /*parent*/) {
  return new (std::nothrow) BodyBlock(d, owner);
}

bool BodyBlock::InsideWindow() const {
  const bool beforeDelay = GameClock_Time() < createdTime + Definition()->delay;
  return beforeDelay != ((Definition()->bodyFlags & kBodyDefInvertWindow) != 0);
}

void BodyBlock::Destroy(uint32_t free) {
  // A block released while its object rebuilds its tree leaves its
  // animation's phase with its group, so that the block made in its place
  // goes on from there.
  const BodyDefinition* d = Definition();
  GroupBlock* group = ParentGroup(this);
  // This must run before the model is deleted, since the phase is read from its running animation.
  // AnimPhase_Choose later finds the entry under the same group key.
  if (ContainerBlocks_Rebuilding() && group && model && d->animationGroupKey != 0) {
    if (AnimInstance* a = ModelInstance_FindAnimInstance(model, uint32_t(animationId)))
      AnimPhaseList_Set(&group->phaseList, uint32_t(animationId), d->animationGroupKey,
                        AnimInstance_WrappedPhase(a), d->animationFlags);
  }
  delete model;
  model = nullptr;
  DestroyBody(this);
  // Attach entered the block in the owner's list, so it is taken out before the base class
  // finishes the release. The base call comes last because nothing of the block may be used after
  // it.
  BlockOwner_RemoveBlock(blockOwner, this);
  ContainerBlock::Destroy(free);
}

// Besides returning a type, this changes flags: it may drop kBlockCarried and it sets
// kBodySimulated for a dynamic result. Call it only when a body is really about to be made.
int32_t BodyBlock_ChooseType(BodyBlock* b) {
  const BodyDefinition* d = b->Definition();
  // The mask joins kBodyDefPassiveUntilEnd and kBodyDefDynamic. Carry refuses the same
  // combination, so both places must agree.
  if ((b->flags & kBlockCarried) && (d->bodyFlags & 0x80040u) == 0x80040u) b->flags &= ~kBlockCarried;
  if (b->flags & kBlockCarried) return kPhysicsBodyKinematic;
  if (d->bodyFlags & kBodyDefDynamic) {
    if (!NetGame_IsRunning()) return kPhysicsBodyKinematic;
    b->flags |= kBodySimulated;
    return kPhysicsBodyDynamic;
  }
  const bool animationDriven = (d->animationFlags & (1u << 24)) != 0;
  // A static body is chosen only if nothing is going to move it: being held or driven by root
  // motion makes it kinematic.
  return b->heldType == kBodyNotHeld && !animationDriven ? kPhysicsBodyStatic : kPhysicsBodyKinematic;
}

void BodyBlock_CreatePhysics(BodyBlock* b) {
  const BodyDefinition* d = b->Definition();
  if (d->bodyFlags & kBodyDefNoBody) return;
  // The old body has to go before the type is chosen, because DestroyBody clears kBodySimulated
  // and BodyBlock_ChooseType may set it again.
  DestroyBody(b);
  const int32_t type = BodyBlock_ChooseType(b);
  b->body = PhysicsHandle_Create(type);
  if (!b->body) {
    // The choice of type may already have set the flag, so a failed creation has to take it back.
    b->flags &= ~kBodySimulated;
    return;
  }
  // The low four bits of the definition's flags hold the shape kind; the named flags start at the
  // bit above them.
  PhysicsHandle_SetShapeKind(b->body, int32_t(d->bodyFlags & 0xF));
  if (PhysicsBody* body = b->body->body) {
    if (d->bodyFlags & 0x100000u) body->flags |= 0x800000u;
    if (d->bodyFlags & 0x200000u) body->flags |= 0x1000000u;
  }
  BodyBlock_ApplyPhysicsParams(b);
  BodyBlock_UpdateDisabled(b);
}

// Works only for a simulated body whose group has a parameter child at the recorded index. In
// other cases the body keeps the values it has, so callers need not check beforehand.
void BodyBlock_ApplyPhysicsParams(BodyBlock* b) {
  GroupBlock* g = ParentGroup(b);
  if (!b->body || !b->body->body || !(b->flags & kBodySimulated) || !g) return;
  if (g->physicsParamsChild >= g->children.count) return;
  ContainerBlock* c = g->children.data[g->physicsParamsChild];
  if (!c || c->TypeId() != kBlockType_PhysicsParams) return;
  const auto* p = static_cast<const PhysicsParamsDefinition*>(c->definition);
  float v[6];
  for (int i = 0; i < 6; ++i) v[i] = BlockDefinition_SettingFloat(p, kParamHashes[i], p->values[i]);
  PhysicsBody* body = b->body->body;
  body->gravityScale = v[0];
  // Restitution is held between 0 and 1, so 1.3 becomes 1. Friction has a lower limit only.
  body->restitution = v[1] < 0.0f ? 0.0f : (v[1] > 1.0f ? 1.0f : v[1]);
  body->friction = v[2] < 0.0f ? 0.0f : v[2];
  PhysicsHandle_SetLinearDamping(b->body, v[3]);
  PhysicsHandle_SetAngularDamping(b->body, v[4]);
  const float inverse = BodyBlock_InverseMass(v[5]);
  if (body->inverseMass != inverse) body->inverseMass = inverse;
  b->inverseMass = inverse;
}

// Does nothing while a network game runs. Without one, a body turned loose is kinematic yet
// flagged as simulated, and is disabled if its shape's half extent along x is below 1. The handle
// is called only when the state really changes.
void BodyBlock_UpdateDisabled(BodyBlock* b) {
  if (!b->body || !b->body->body || NetGame_IsRunning()) return;
  const PhysicsBody* body = b->body->body;
  const bool small = body->shape && body->shape->halfExtents.x < 1.0f;
  const bool disabled =
      (b->body->type == kPhysicsBodyKinematic && (b->flags & kBodySimulated) && small) ||
      (b->flags & kBodyDisabledOutside);
  if (disabled != ((body->flags & kBodyDisabled) != 0)) PhysicsHandle_SetDisabled(b->body, disabled);
}

// The field heldType is both the state and the memory: 4 means not held, any other value is the
// type to go back to. A dynamic body stores 2, becomes kinematic, and gets 2 again on release.
// Repeating a call changes nothing, which keeps a second hold from overwriting the stored type
// with kinematic.
void BodyBlock_SetHeld(BodyBlock* b, bool held) {
  if (!b || (b->heldType != kBodyNotHeld) == held) return;
  if (held) {
    b->heldType = b->body ? b->body->type : kPhysicsBodyStatic;
    if (b->body) PhysicsHandle_SetType(b->body, kPhysicsBodyKinematic);
  } else {
    if (b->body) PhysicsHandle_SetType(b->body, b->heldType);
    b->heldType = kBodyNotHeld;
  }
  BodyBlock_ApplyPhysicsParams(b);
  BodyBlock_UpdateDisabled(b);
}

// A disabled body is left asleep and reported as false.
bool BodyBlock_WakeIfDynamic(BodyBlock* b) {
  if (!b->body || !b->body->body || b->body->type != kPhysicsBodyDynamic) return false;
  if (b->body->body->flags & kBodyDisabled) return false;
  PhysicsBody_Wake(b->body->body);
  return true;
}

void BodyBlock::Attach(ContainerBlock* p, EntityGuid guid) {
  parent = p;
  // These flags depend on the parent and on the object's body record, so each attach works them
  // out afresh.
  flags &= ~(kBodyDrivesGroup | kBodyOwnsPose | kBodyRestored | kBodyWaitsForAnimation);
  objectGuid = guid;
  const BodyDefinition* d = Definition();
  // The model comes before the body because starting the animation may set
  // kBodyAnimationEndPending, which the end of this method acts on.
  CreateModel(this);
  if (model) {
    // A removed block keeps its model but must not keep a body.
    if (flags & kBlockRemoved) {
      DestroyBody(this);
    } else if (body) {
      BodyBlock_ApplyPhysicsParams(this);
    } else {
      BodyBlock_CreatePhysics(this);
    }
  }
  // With kBodyDefKeepPath the block never owns the pose, so BodyBlock_GetPose and
  // BodyBlock_GetBodyTransform return false for it.
  if (!(d->bodyFlags & kBodyDefKeepPath)) {
    // A removed block has no body left, but it still counts as the one that drives its group.
    if ((d->bodyFlags & kBodyDefDynamic) && !(d->bodyFlags & kBodyDefNoBody) && (body || (flags & kBlockRemoved))) {
      flags |= kBodyDrivesGroup;
    }
    flags |= kBodyOwnsPose;
  }
  if (body && body->body) body->body->owner = guid;
  // Inside a container object's tree the bodies and models are counted, and
  // a simulated body takes its record of the object's body map.
  ContainerAttachRecord* record = ContainerObject_AttachRecordOf(blockOwner);
  if (body && record) {
    ++record->b;
    if (flags & kBodySimulated) {
      // The body is filed under its own path when the path is kept, and otherwise under the
      // parent's, since it then stands for its group.
      const int32_t key = (d->bodyFlags & kBodyDefKeepPath) ? path : PathId_Parent(path);
      const bool fromParent = (d->bodyFlags & 0x40140u) == 0x40140u;
      ++record->e;
      if (ContainerObject_AttachBody(record->object, body, uint32_t(key), path, fromParent, (d->bodyFlags >> 22) & 1u)) {
        // Tells the next SetTransform to take the body's place instead of overwriting it.
        flags |= kBodyRestored;
      } else if ((d->bodyFlags & 0x80040u) == 0x80040u) {
        // Until the first Draw clears this flag, the body follows the transforms it is given
        // although it is flagged as simulated.
        flags |= kBodyWaitsForAnimation;
      }
    }
  }
  if (model) {
    maskUse |= 1;
    if (flags & kBlockRemoved) {
      categoryMask &= ~2u;
      BlockOwner_RemoveBlock(blockOwner, this);
    } else {
      categoryMask |= 2;
      BlockOwner_AddBlock(blockOwner, this);
    }
    if (record && !(d->displayFlags & (1u << 30)) && !(flags & (kBlockHidden | kBlockRemoved))) ++record->a;
    if (record && !(d->bodyFlags & kBodyDefNoRays) && !(flags & kBlockRemoved)) ++record->d;
  }
  // The body was made as a simulated one above. It is held back as kinematic here, and OnEvent
  // restores the flag when the timer fires.
  if ((flags & kBodyAnimationEndPending) && (flags & kBodySimulated)) {
    flags &= ~kBodySimulated;
    if (body) PhysicsHandle_SetType(body, kPhysicsBodyKinematic);
  }
  flags |= kBlockAttached;
}

// Distances are compared as squares, so moves below 0.001 are ignored. A jump of 20 gives 400,
// above the limit of 225, and teleports; a move of 3 gives 9 and goes through
// PhysicsHandle_SetPosition, provided a transform was set before and the body is not at the
// origin.
void BodyBlock_MoveBody(BodyBlock* b, const Vec3& p, const Matrix3& r) {
  if (!b->body) return;
  const Vec3 at = PhysicsHandle_GetPosition(b->body);
  if (Vec3_DistanceSq(at, p) >= 1e-6f) {
    const bool atOrigin = at.x == 0.0f && at.y == 0.0f && at.z == 0.0f;
    if (!(b->flags & kBlockTransformSet) || Vec3_DistanceSq(at, p) >= kTeleportDistance * kTeleportDistance ||
        atOrigin) {
      PhysicsHandle_Teleport(b->body, p);
    } else {
      PhysicsHandle_SetPosition(b->body, p);
    }
  }
  if (Matrix3_Differs(PhysicsHandle_GetOrientation(b->body), r)) PhysicsHandle_SetOrientation(b->body, r);
}

void BodyBlock::SetTransform(const Vec3& p, const Matrix3& r) {
  Vec3 useP = p;
  Matrix3 useR = r;
  // A restored body wins over the given transform just once: the model and the block move to it,
  // and the flag is cleared so that later calls move the body again.
  if (body && (flags & kBodyRestored)) {
    useP = PhysicsHandle_GetPosition(body);
    useR = PhysicsHandle_GetOrientation(body);
    flags &= ~kBodyRestored;
  } else if (body) {
    BodyBlock_MoveBody(this, p, r);
  }
  if (model) ModelInstance_SetTransform(model, useP, useR);
  ContainerBlock::SetTransform(useP, useR);
  // A block that collects the links it covers looks again where it stands
  // now (a component at rest blocks nothing).
  if (Definition()->IsOptionCSet())
    if (ContainerComponent* c = BodyBlockComponent(this))
      if (!(c->flags & kComponentAtRest)) ContainerComponent_SetNavBlocking(c, true);
}

void BodyBlock::MoveTo(const Vec3& p, const Matrix3& r) {
  // Teleporting first means that the call below finds the body already in place. A simulated body
  // is not moved by this method: SetTransformNotify reads its pose back and drops the one given
  // here, unless it still waits for its animation.
  if (body && (body->type == kPhysicsBodyStatic || body->type == kPhysicsBodyKinematic)) {
    PhysicsHandle_Teleport(body, p);
    PhysicsHandle_SetOrientation(body, r);
  }
  SetTransformNotify(p, r, true);
}

void BodyBlock::SetTransformNotify(const Vec3& p, const Matrix3& r, bool notify) {
  Vec3 useP = p;
  Matrix3 useR = r;
  // A free simulated body overrules the arguments. A body waiting for its animation to end is not
  // moved at all, though the block still takes the new transform.
  if (body && (flags & kBodySimulated) && !(flags & kBodyWaitsForAnimation)) {
    useP = PhysicsHandle_GetPosition(body);
    useR = PhysicsHandle_GetOrientation(body);
  } else if (!(flags & kBodyAnimationEndPending)) {
    BodyBlock_MoveBody(this, p, r);
  }
  const bool animationDriven = (Definition()->animationFlags & (1u << 24)) != 0;
  // For an animation-driven block that is not simulated, Update places the model with the root
  // motion added; placing it here would undo that offset.
  if (model && !(animationDriven && !(flags & kBodySimulated))) ModelInstance_SetTransform(model, useP, useR);
  RefreshBounds(this);
  transformFrame = FrameClock_Get().frameCounter;
  position = useP;
  rotation = useR;
  if (notify && IsGroup(parent)) GroupBlock_UpdateBounds(static_cast<GroupBlock*>(parent));
}

void BodyBlock::SyncFromPhysics() {
  if (!body || !(flags & kBodySimulated) || (flags & kBodyWaitsForAnimation)) return;
  const Vec3 p = PhysicsHandle_GetPosition(body);
  const Matrix3 r = PhysicsHandle_GetOrientation(body);
  // A body that has not moved ends here, which spares the group its work.
  if (!BlockTransform_Changed(position, rotation, p, r)) return;
  // Notification is off because the group must first follow the child; its bounds are then updated
  // once, after that move.
  SetTransformNotify(p, r, false);
  if (GroupBlock* g = ParentGroup(this)) {
    GroupBlock_FollowChild(g, this);
    GroupBlock_UpdateBounds(g);
  }
}

void BodyBlock::Update(float /*dt*/) {
  if (!model) {
    boundsValid = 0;
    return;
  }
  const BodyDefinition* d = Definition();
  if ((d->bodyFlags & 0x4000000u) && model->animSet.changeCounter != model->animSet.poseCounter)
    ModelInstance_SyncAnimSet(model);
  ModelInstance_Update(model, BodyBlockAnimationStep(d));
  ModelInstance_ProcessAnimEventsOnce(model);
  // An animation-driven block goes where its animation's root motion takes
  // it: the root offset in the block's frame, the root turn after its own.
  Vec3 offset;
  Quat turn;
  // With the block at (10, 0, 0), no rotation and a root offset of (0, 0, 2), the model goes to
  // (10, 0, 2). The block's own position is left unchanged, so the next offset is again measured
  // from the same base.
  if ((d->animationFlags & (1u << 24)) && ModelInstance_GetRootDisplacement(model, &offset, &turn)) {
    const Vec3 p = Vec3_Add(position, Matrix3_MulVec3(rotation, offset));
    Matrix3 local, r;
    Quat_ToMatrix3(turn, &local);
    Matrix3_Mul(rotation, &r, local);
    // Once physics moves the body, root motion must not pull it or the model back.
    const bool free = body && (flags & kBodySimulated) && !(flags & kBodyWaitsForAnimation);
    if (!free) {
      if (body) BodyBlock_MoveBody(this, p, r);
      ModelInstance_SetTransform(model, p, r);
    }
  }
  const Aabb old = bounds;
  const uint8_t wasValid = boundsValid;
  RefreshBounds(this);
  // The group is told only when the box changed or has just become valid, so a still model does
  // not cost a bounds update each frame.
  if ((!wasValid || Aabb_Differs(old, bounds)) && IsGroup(parent)) {
    GroupBlock_UpdateBounds(static_cast<GroupBlock*>(parent));
  }
}

void BodyBlock::OnEvent(uint32_t eventId) {
  if (eventId == kEventTurnLoose) {
    flags &= ~kBodyAnimationEndPending;
    // A block already simulated or being carried stays as it is, so a late or repeated event does
    // no harm.
    if (flags & (kBodySimulated | kBlockCarried)) return;
    // The flag must be set before the parameters are applied, as BodyBlock_ApplyPhysicsParams
    // turns away bodies without it.
    flags |= kBodySimulated;
    if (body) PhysicsHandle_SetType(body, NetGame_IsRunning() ? kPhysicsBodyDynamic : kPhysicsBodyKinematic);
    BodyBlock_ApplyPhysicsParams(this);
    if (!NetGame_IsRunning()) BodyBlock_UpdateDisabled(this);
    // Turned loose at the end of its animation, the body leaves with the
    // animation's last root velocity.
    Vec3 velocity;
    if (model && body && NetGame_IsRunning() && ModelInstance_GetRootVelocity(model, &velocity))
      PhysicsHandle_SetVelocities(body, Matrix3_MulVec3(rotation, velocity), Vec3{0, 0, 0});
    return;
  }
  if (eventId == kEventAnimationEnd) {
    GroupBlock* g = ParentGroup(this);
    if (g && g->HasBindings()) GroupBlock_NotifyBindings(g, this);
    // The host's entity learns it too, through the group's component.
    if (g && NetGame_IsRunning()) {
      Entity* container = ContainerEntity_FindByGuid(g->objectGuid, true);
      ContainerComponent* root = container ? ContainerOperations_Get()->ComponentRoot(container) : nullptr;
      if (ContainerComponent* group = root ? Component_FindGroup(root, g->path) : nullptr)
        Component_FireEvent(group, uint32_t(definition->id));
    }
  }
}

void BodyBlock::Draw(uint32_t drawFlags, const BlockFilter* /*filter*/) {
  if (!model || (flags & kBlockHidden) || !boundsValid || !Camera_IsBoxInFrustum(bounds)) return;
  const uint32_t frame = FrameClock_Get().frameCounter;
  touchFrame = frame;
  if (parent) parent->touchFrame = frame;
  // A block outside its window or removed still has its pose refreshed, with an extra flag bit,
  // rather than being skipped.
  const uint32_t hiddenPose = (!InsideWindow() || (flags & kBlockRemoved)) ? 0x2000000u : 0u;
  ModelInstance_RefreshPose(model, drawFlags | Definition()->displayFlags | hiddenPose, nullptr);
  // The first draw that gets this far ends the wait; from then on a simulated body's own pose is
  // used.
  flags &= ~kBodyWaitsForAnimation;
}

void BodyBlock::Submit(bool excludeModelList, bool excludeRenderList) {
  if (!model || (flags & (kBlockHidden | kBlockRemoved)) || !InsideWindow()) return;
  const uint32_t display = Definition()->displayFlags;
  // Each list can be ruled out by the caller or by the definition, and the model is submitted
  // unless both are. Excluding just the model list passes 0x20000000.
  const bool outRender = excludeRenderList || (display & (1u << 30));
  const bool outModel = excludeModelList || (display & (1u << 29));
  if (outRender && outModel) return;
  RenderModel_Submit(model, (uint32_t(outRender) << 30) | (uint32_t(outModel) << 29));
}

void BodyBlock::ForEachModel(void (*callback)(ModelInstance*, void*), void* argument, bool checkWindow) {
  if (!model || !callback || (flags & (kBlockHidden | kBlockRemoved))) return;
  if (checkWindow && ((Definition()->displayFlags & (1u << 30)) || !InsideWindow())) return;
  callback(model, argument);
}

// On false the outputs are left untouched; a radius of zero or less counts as no sphere.
bool BodyBlock::GetBoundingSphere(float* radius, Vec3* centre) {
  if (!model) return false;
  ModelBounds_Update(model);
  if (model->bounds.radius <= 0.0f) return false;
  *radius = model->bounds.radius;
  *centre = model->bounds.centre;
  return true;
}

bool BodyBlock::GetBounds(Aabb* out) {
  if (!boundsValid) return false;
  *out = bounds;
  return true;
}

void BodyBlock::StreamTextures(float priority) {
  if (model) model->UpdateTextureStreaming(priority);
}

bool BodyBlock::TryAttachBlock(ContainerBlock* other) {
  // Only instance blocks can ride on a model, and the type test is what makes the cast below
  // valid.
  if (!model || !other || other == this || other->TypeId() != kBlockType_Instance) return false;
  auto* instance = static_cast<InstanceBlock*>(other);
  int32_t point = -1, slot = 0;
  const uint32_t key = instance->Definition()->attachKey;
  if (key == 0 || !model->FindAttachPoint(key, &point, &slot)) return false;
  // The instance follows the point: its pose is read from this model.
  instance->attachBlock = this;
  instance->attachPoint = point;
  instance->attachSlot = slot;
  return true;
}

ContainerBlock* BodyBlock::FindAttachPoint(uint32_t key, bool* found) {
  int32_t point = -1, slot = 0;
  if (!model || key == 0 || !model->FindAttachPoint(key, &point, &slot)) return nullptr;
  // Written on success only, so the caller has to set it to false beforehand.
  if (found) *found = true;
  return this;
}

bool BodyBlock::RayTest(const RayQuery& ray, RayHit* hit) {
  if (!model || (Definition()->bodyFlags & kBodyDefNoRays) || (flags & (kBlockHidden | kBlockRemoved))) return false;
  // With this ray flag set, only blocks with a static body can be hit; one without a body is
  // passed over.
  if ((ray.flags & 0x10u) && (!body || body->type != kPhysicsBodyStatic)) return false;
  if (!ModelInstance_RayTest(model, position, rotation, ray, hit)) return false;
  hit->subObjectId = path;  // the block hit
  return true;
}

void BodyBlock::Carry() {
  const BodyDefinition* d = Definition();
  if ((d->bodyFlags & 0x80040u) == 0x80040u) return;
  flags |= kBlockCarried;
  if (body && body->type != kPhysicsBodyKinematic) PhysicsHandle_SetType(body, kPhysicsBodyKinematic);
  // Cleared before BodyBlock_UpdateDisabled, which reads the flag when it decides whether a small
  // kinematic body is disabled.
  flags &= ~kBodySimulated;
  BodyBlock_UpdateDisabled(this);
}

ContainerBlock* BodyBlock::FindByBodyHandle(int32_t handleId) {
  return body && body->handleId == handleId ? this : nullptr;
}

void BodyBlock::AddImpulse(const Vec3& impulse, const Vec3& point, bool asVelocityChange) {
  // Impulses are dropped without a network game or a dynamic body, so held and carried blocks do
  // not react.
  if (!NetGame_IsRunning() || !body || body->type != kPhysicsBodyDynamic) return;
  PhysicsHandle_AddImpulseAtPoint(body, impulse, point, asVelocityChange);
}

void BodyBlock::AddVelocity(const Vec3& v, bool ignoreMass) {
  if (!NetGame_IsRunning() || !body || body->type != kPhysicsBodyDynamic) return;
  PhysicsHandle_AddImpulse(body, v, ignoreMass);
}

// The body's pose is preferred, and the block's stored one serves when there is a model but no
// body. In that case the centre of the bounds stands in for the body's centre if the box is valid.
// The outputs are not written when it returns false.
bool BodyBlock_GetPose(BodyBlock* b, bool useBodyCentre, Vec3* position, Matrix3* rotation) {
  if (!(b->flags & kBodyOwnsPose)) return false;
  if (b->body && b->body->body) {
    const Vec4 c = b->body->body->centre;
    *position = useBodyCentre ? Vec3{c.x, c.y, c.z} : PhysicsHandle_GetPosition(b->body);
    *rotation = PhysicsHandle_GetOrientation(b->body);
    return true;
  }
  if (!b->model) return false;
  *position = useBodyCentre && b->boundsValid ? Aabb_Centre(b->bounds) : b->position;
  *rotation = b->rotation;
  return true;
}

bool BodyBlock_GetBodyTransform(BodyBlock* b, Vec3* centre, Vec3* position, Quat* rotation) {
  if (!(b->flags & kBodyOwnsPose)) return false;
  Matrix3 r;
  if (b->body && b->body->body) {
    const Vec4 c = b->body->body->centre;
    *centre = Vec3{c.x, c.y, c.z};
    *position = PhysicsHandle_GetPosition(b->body);
    r = PhysicsHandle_GetOrientation(b->body);
  } else if (b->model) {
    *centre = b->boundsValid ? Aabb_Centre(b->bounds) : b->position;
    *position = b->position;
    r = b->rotation;
  } else {
    return false;
  }
  Matrix3_ToQuat(rotation, r);
  return true;
}

void FindBodyVisitor::Visit(ContainerBlock* block) {
  if (block->TypeId() != kBlockType_Body) return;
  auto* b = static_cast<BodyBlock*>(block);
  if (!b->body || !b->body->body || b->body->type != kPhysicsBodyDynamic) return;
  if (b->body->body->flags & kBodyDisabled) return;
  // The first match in visiting order is kept for both ids. If the wanted path is never met,
  // foundBodyId stays -1 while firstBodyId may still name another body.
  if (firstBodyId == -1) firstBodyId = b->body->bodyId;
  if (b->path == wantedPath && foundBodyId == -1) foundBodyId = b->body->bodyId;
}

void SetBodyHeldVisitor::Visit(ContainerBlock* block) {
  if (block->TypeId() == kBlockType_Body) BodyBlock_SetHeld(static_cast<BodyBlock*>(block), held);
}

void SetBodyDisabledVisitor::Visit(ContainerBlock* block) {
  if (block->TypeId() != kBlockType_Body) return;
  auto* b = static_cast<BodyBlock*>(block);
  if (disabled) {
    // The flag is stored even when there is no body yet, so that BodyBlock_UpdateDisabled can take
    // it into account later.
    b->flags |= kBodyDisabledOutside;
  } else {
    b->flags &= ~kBodyDisabledOutside;
  }
  if (b->body && b->body->body && ((b->body->body->flags & kBodyDisabled) != 0) != disabled) {
    PhysicsHandle_SetDisabled(b->body, disabled);
  }
}
