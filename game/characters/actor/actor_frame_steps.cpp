// The body's frame steps over its model, weapons, marker and ragdoll.
#include "game/characters/actor/actor_frame_steps.h"

#include "animation/character/char_anim_ctrl.h"
#include "animation/model/attach_node.h"
#include "animation/model/model_instance.h"
#include "animation/playback/anim_node.h"
#include "animation/playback/anim_set.h"
#include "game/characters/services/game_weapons_item_bodies.h"
#include "entity/objects/child_object_table.h"
#include "entity/objects/services/object_model.h"
#include "foundation/math/aabb.h"
#include "foundation/time/clock.h"
#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_queries.h"
#include "game/characters/character/character.h"
#include "game/characters/services/game_player_heart_rate.h"
#include "physics/bodies/physics_handle.h"
#include "physics/geometry/box_volume.h"
#include "physics/queries/space_free.h"
#include "resources/models/skinned_model.h"
#include "resources/services/render_service.h"
#include "resources/services/render_effects_particles.h"

namespace {
// Names the body that the space queries below must ignore, so that an actor does not block itself;
// -1 when it has no physics handle.
int32_t FrameOwnBodyId(const Actor* a) {
  return a->physicsHandle ? a->physicsHandle->bodyId : -1;
}

// The model-space box of a carried model: the bounds of its skeletons; an
// empty box for anything that is not a model instance.
Aabb FrameCarriedModelBox(ObjectModel* model) {
  Aabb box = Aabb_Empty();
  if (const ModelInstance* m = AttachNode_AsModelInstance(model))
    for (const Skeleton* s : m->skeletons)
      if (s) Aabb_AddBox(&box, s->bounds);
  return box;
}
}  // namespace

// Runs for a dead body until weaponsDropped is set. Any missing link on the way to the carried
// model (item, key, child object, mesh) leaves the weapon where it hangs.
void Actor_UpdateWeaponClearance(Actor* a) {
  if (!Actor_IsDead(a) || a->weaponsDropped || !a->weaponHolder || !a->childTable) return;
  const uint32_t item = Actor_GetWeaponItem(a);
  if (!item) return;
  // The weapon's model as the body carries it: the child object under the
  // item's key, hung on the body's model.
  const uint32_t key = GameWeaponsItemBodies_Get()->WeaponItem_Key(a->weaponHolder, item);
  AttachNode* node = key ? ChildObjectTable_GetObject(a->childTable, key) : nullptr;
  ObjectModel* model = node ? node->ChildMesh() : nullptr;
  if (!model) return;
  const Aabb box = FrameCarriedModelBox(model);
  Vec3 at{0, 0, 0};
  Matrix3 rotation = Matrix3_Identity();
  // Without valid skeleton bounds or a world transform there is nothing to test, so the weapon is
  // kept rather than dropped on a guess.
  if (!Aabb_IsValid(box) || !AttachNode_GetWorldTransform(node, &at, &rotation)) return;
  BoxVolume volume;
  BoxVolume_Construct(&volume, box);
  if (!Physics_IsSpaceFreeOriented(at, rotation, volume, kWeaponClearanceGroup, FrameOwnBodyId(a), true, true))
    Actor_DropWeapons(a);
}

void Actor_UpdateTeamMarker(Actor* a) {
  if (a->markerEffectId == 0 || !a->carriesFlag) return;
  RenderEffectsParticles_Get()->SetEffectTransform(a->markerEffectId, a->GetPosition(), a->GetOrientation(), 0);
}

void Actor_UpdateAnimController(Actor* a) {
  if (a->parentGuid == kEntityGuidNone) {
    if (a->animController) a->animController->Update(GameClock_Step());
  } else if (a->controller) {
    a->controller->Update();
  }
}

void Actor_UpdateHeartRate(Actor* a) {
  if (a->heartRate) GamePlayerHeartRate_Get()->HeartRate_Update(a->heartRate);
}

// A ragdollId of 0 or more means the controller has a ragdoll; the model is not synchronised for
// living bodies.
void Actor_UpdateRagdollLink(Actor* a) {
  if (Actor_IsDead(a) && a->animController && a->animController->ragdollId >= 0) a->animController->SyncRagdoll();
}

Aabb Actor_BoneBox(Actor* a) {
  Aabb out = Aabb_Empty();
  ModelInstance* model = a->animController ? a->animController->model : nullptr;
  if (!model) return out;
  const int32_t count = int32_t(model->BoneCount());
  // Bone 0 is left out, so a model with no other bones gives an empty box. Callers must check
  // Aabb_IsValid before using the result.
  for (int32_t bone = 1; bone < count; ++bone) {
    const Aabb* local = ModelInstance_GetBoneEntry(model, bone);
    Vec3 p{0, 0, 0};
    Matrix3 r = Matrix3_Identity();
    if (!local || !Aabb_IsValid(*local) || !ModelInstance_GetBoneTransformByIndex(model, bone, &p, &r, true)) continue;
    Aabb turned;
    // The transform applies the rotation alone; the bone's position is added by hand below. A
    // turned box of -0.1 to 0.1 on x at p.x = 5 becomes 4.9 to 5.1.
    Aabb_Transform(&turned, *local, r, false);
    turned.minX += p.x, turned.maxX += p.x;
    turned.minY += p.y, turned.maxY += p.y;
    turned.minZ += p.z, turned.maxZ += p.z;
    Aabb_AddBox(&out, turned);
  }
  return out;
}

// While the override animation plays, this checks whether the body is about to run into something.
// If so it becomes a ragdoll at once; if not, the stored impulse fades.
void Actor_UpdatePendingRagdoll(Actor* a) {
  CharAnimCtrl* ctrl = a->animController;
  if (!ctrl || !ctrl->model || ctrl->overrideAnimId == 0) return;
  AnimInstance* override = ModelInstance_FindAnimInstance(ctrl->model, ctrl->overrideAnimId);
  if (!override) return;
  const Aabb box = Actor_BoneBox(a);
  if (!Aabb_IsValid(box)) return;
  Vec3 velocity{0, 0, 0};
  a->GetVelocity(&velocity);
  const float dt = GameClock_Step();
  // The bone box is already in world space, so the query position is just this frame's movement: a
  // speed of 3 with a step of 0.02 shifts the box by 0.06.
  const Vec3 moved{velocity.x * dt, velocity.y * dt, velocity.z * dt};
  int32_t ignore = FrameOwnBodyId(a);
  // An actor without its own physics handle may still be represented by its character's body,
  // which would otherwise be found as an obstacle.
  if (ignore == -1)
    if (const Character* c = CharacterRegistry_Find(a->guid); c && c->handle) ignore = c->handle->bodyId;
  BoxVolume volume;
  BoxVolume_Construct(&volume, box);
  if (!Physics_IsSpaceFree(moved, volume, uint16_t(a->collisionGroup | kRagdollSpaceGroupBit), ignore)) {
    CharAnimCtrl_StartRagdoll(ctrl, a->GetPosition(), a->GetOrientation());
    // Cleared so that the stored push cannot be applied again by a later ragdoll start.
    a->ragdollImpulse = Vec3{0, 0, 0};
    a->ragdollPoint = Vec3{0, 0, 0};
    return;
  }
  if (a->ragdollImpulse.x == 0.0f && a->ragdollImpulse.y == 0.0f && a->ragdollImpulse.z == 0.0f) return;
  const float t = override->time;
  // The factor falls from 1 at time 0 through 0.5 at 0.1 to 0 from 0.2 on. It scales the impulse
  // already reduced in earlier frames, so the push fades faster than linearly; once it is zero,
  // the test above returns early.
  float w = 0.2f - t;
  w = 5.0f * (w > 0.0f ? w : 0.0f);
  a->ragdollImpulse = Vec3{w * a->ragdollImpulse.x, w * a->ragdollImpulse.y, w * a->ragdollImpulse.z};
}
