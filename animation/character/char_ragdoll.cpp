// The hand-over of a dying or blown-away character from its animation to a
// ragdoll of the engine's spawner, and back; freezing and thawing a ragdoll
// for the kill camera.
#include <cmath>

#include "animation/character/char_anim_ctrl.h"
#include "animation/model/model_instance.h"
#include "animation/playback/anim_node.h"
#include "animation/services/engine_entity_service.h"
#include "animation/services/game_characters_anim_sets.h"
#include "animation/services/game_characters_bodies.h"
#include "animation/services/game_characters_body_physics.h"
#include "animation/services/game_characters_body_state.h"
#include "animation/services/game_flow_view.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/time/clock.h"
#include "physics/bodies/ragdoll_defs.h"
#include "physics/ragdolls/ragdoll.h"
#include "resources/blueprint.h"

namespace {
constexpr uint32_t kRagdollAttrKey = 971444067;  // "Ragdoll"
constexpr uint32_t kRagdollWideBodyDef = 0x5E1A594B;
constexpr uint32_t kRagdollOwnerBodyFlag = 0x400;
constexpr uint32_t kRagdollBodyReleasedFlags = 0x8000000;

// Lets the spawner record go and restores the owner's physics flags.
void RagdollHandReleaseOld(CharAnimCtrl* c, bool keep) {
  GameCharactersBodyPhysics_Get()->Actor_SetRagdollBodyFlag(c->owner, false);
  GameCharactersBodyPhysics_Get()->Actor_SetBodyFlags(c->owner, kRagdollBodyReleasedFlags, false);
  EngineEntityService_Get()->RagdollSpawner_Release(c->ragdollId, keep);
  c->ragdollId = -1;
}

// Follows ragdollId to the spawner's record and the record's poolId to the pooled ragdoll. A
// negative id or a lost record ends the search with null, so callers test the result before
// touching bones.
RagdollInstance* RagdollHandInstance(const CharAnimCtrl* c) {
  if (c->ragdollId < 0) return nullptr;
  RagdollSpawnRecord* rec = EngineEntityService_Get()->RagdollSpawner_Get(c->ragdollId);
  if (!rec || rec->poolId < 0) return nullptr;
  return RagdollPool_GetById(rec->poolId);
}
}  // namespace

// Only the spawner's record counts here. A record whose poolId is still negative is active too,
// while RagdollHandInstance answers null for it.
bool CharAnimCtrl::IsRagdollActive() const {
  return ragdollId >= 0 && EngineEntityService_Get()->RagdollSpawner_Get(ragdollId) != nullptr;
}

bool CharAnimCtrl_IsRagdollAnimated(const CharAnimCtrl* c) {
  if (c->ragdollId < 0) return false;
  const RagdollSpawnRecord* rec = EngineEntityService_Get()->RagdollSpawner_Get(c->ragdollId);
  // The negated test counts 0 and above as animated. SyncRagdoll works on the opposite case, a
  // negative value, so a ragdoll is never both.
  return rec && !(rec->animated < 0.0f);
}

// Between the cut-off at 0.2 and normal speed the impulse rises with the time scale: 0.5 gives
// 0.75 * 0.18 + 0.018 = 0.153 and 1.0 gives the peak of 0.198. Paused, or at 0.2 and below, it is
// 0.
float CharAnimCtrl_RagdollImpulse(bool paused, float timeScale) {
  if (paused || !(timeScale > 0.2f)) return 0.0f;
  return (2.0f * timeScale - timeScale * timeScale) * 0.18f + 0.018f;
}

bool CharAnimCtrl_StartRagdoll(CharAnimCtrl* c, const Vec3& position, const Matrix3& orientation) {
  const AttribSet* bp = Blueprint_FindProperty(GameCharactersAnimSets_Get()->Actor_BlueprintKey(c->owner),
                                               GameCharactersAnimSets_Get()->Actor_NameKey(c->owner));
  const uint32_t defId = bp ? AttribSet_GetHash(bp, kRagdollAttrKey, 0) : 0;
  const RagdollDef* def = defId ? RagdollDef_Find(defId) : nullptr;
  if (!def) return false;
  if (!CharAnimCtrl_CreateRagdoll(c, def, position, orientation)) return false;
  // The death clip and the IK rig are given up only once the ragdoll exists; after a false answer
  // both are as they were.
  c->deathAnimId = 0;
  c->DetachIkRig();
  return true;
}

bool CharAnimCtrl_CreateRagdoll(CharAnimCtrl* c, const RagdollDef* def, const Vec3& position,
                                const Matrix3& orientation) {
  ModelInstance* m = c->model;
  // These tests come before the first change to the actor, so a model without skeleton or pose is
  // refused without marking it ragdolled.
  if (!m || !m->skeletons[0] || !m->animSet.root || !m->animSet.root->pose) return false;
  GameCharactersBodyPhysics_Get()->Actor_SetRagdolled(c->owner);
  // The old record goes first because its release clears the two body flags and ragdollId, which
  // are set again further down for the new ragdoll.
  if (c->IsRagdollActive()) RagdollHandReleaseOld(c, false);
  Pose_CaptureFromModel(m);
  Vec3 velocity{0, 0, 0};
  GameCharactersBodyPhysics_Get()->Actor_Velocity(c->owner, &velocity);
  const uint32_t flagBits = GameCharactersBodyState_Get()->Actor_FlagBits(c->owner);
  int32_t priority = c->GetRagdollPriority();
  if (GameCharactersBodyPhysics_Get()->Actor_IsFlaggedDead(c->owner) ||
      GameCharactersBodies_Get()->Actor_Health(c->owner) == 0.0f)
    priority = 1000;
  // Tested last so that it wins: a dead actor with bit 26 gets 10000, not 1000, and a living one
  // without the bit keeps GetRagdollPriority.
  if (flagBits & (1u << 26)) priority = 10000;
  GameFlowView* flow = GameFlowView_Get();
  RagdollSpawnArgs args;
  args.owner = c->ownerId;
  args.creator = c->ownerId;
  args.priority = priority;
  args.definition = def;
  args.model = m;
  args.position = position;
  args.orientation = orientation;
  args.velocity = Vec3_Scale(velocity, 0.3f);
  args.impulse = CharAnimCtrl_RagdollImpulse(flow->IsPaused(), Time_GetScale());
  args.flag26 = (flagBits & (1u << 26)) != 0;
  EngineEntityService* spawner = EngineEntityService_Get();
  c->ragdollId = spawner->RagdollSpawner_Create(args);
  RagdollSpawnRecord* rec = spawner->RagdollSpawner_Get(c->ragdollId);
  if (!rec) return false;
  rec->flags &= ~0x20u;
  RagdollInstance* r = rec->poolId >= 0 ? RagdollPool_GetById(rec->poolId) : nullptr;
  if (!r) return false;
  r->flags |= kRagdollReportWorld;
  r->owner = c->ownerId;
  // The masks are joined, so the ragdoll keeps every collision bit it was created with and gains
  // those of the actor.
  r->collisionMask = GameCharactersBodyPhysics_Get()->Actor_CollisionMask(c->owner) | r->collisionMask | 0x200u;
  rec->settle[0] = 8.0f;
  rec->settle[1] = -35.0f;
  rec->flags |= 8;
  const uint32_t type = flow->GameType();
  // Bit 8 is set already, so outside networked play the game types 4 to 13 add 0x10 to it.
  if (!flow->IsNetworked() && type >= 4 && type <= 13) rec->flags |= 0x18;
  GameCharactersBodyPhysics_Get()->Actor_SetRagdollBodyFlag(c->owner, true);
  GameCharactersBodyPhysics_Get()->Actor_SetBodyFlags(c->owner, kRagdollBodyReleasedFlags, true);
  // The bone numbers below are fixed and run up to 17, so they are used only for this one
  // definition and only when the instance really has 19 bones.
  if (RagdollDef_Find(kRagdollWideBodyDef) == def && r->boneCount == 19 && r->bones) {
    static const uint32_t kWide[] = {0, 1, 2, 4, 12, 13, 14, 15, 16, 17};
    for (uint32_t b : kWide) r->bones[b].flags |= kRagdollBoneFullVelocity;
  }
  return true;
}

bool CharAnimCtrl_StopRagdoll(CharAnimCtrl* c, bool keep) {
  if (!c->IsRagdollActive()) return false;
  RagdollHandReleaseOld(c, keep);
  return true;
}

void CharAnimCtrl::SyncRagdoll() {
  if (ragdollId < 0) return;
  EngineEntityService* spawner = EngineEntityService_Get();
  RagdollSpawnRecord* rec = spawner->RagdollSpawner_Get(ragdollId);
  if (!rec || !(rec->animated < 0.0f) || rec->poolId < 0 || !RagdollPool_GetById(rec->poolId)) return;
  // Bone 0 carries the actor's physics along with the falling body before the spawner syncs.
  // Without a model or that bone the attach transform stays as it was, and the sync still runs.
  if (model) {
    Vec3 p{0, 0, 0};
    Matrix3 r = Matrix3_Identity();
    if (ModelInstance_GetBoneTransformByIndex(model, 0, &p, &r, true))
      GameCharactersBodyPhysics_Get()->Actor_SetPhysicsAttachTransform(owner, p, r);
  }
  spawner->RagdollSpawner_Sync(ragdollId, this);
}

void CharAnimCtrl_FreezeRagdoll(CharAnimCtrl* c) {
  RagdollInstance* r = RagdollHandInstance(c);
  if (!r) return;
  r->flags |= 1u;
  // Velocities, previous velocities and impulses are all cleared, so the bones keep no motion
  // stored from before the freeze; thawing does not bring it back.
  for (uint32_t b = 0; b < r->boneCount && r->bones; ++b) {
    RagdollBone& bone = r->bones[b];
    bone.linearVelocity = bone.angularVelocity = Vec4{0, 0, 0, 0};
    bone.previousLinearVelocity = bone.previousAngularVelocity = Vec4{0, 0, 0, 0};
    bone.linearImpulse = bone.angularImpulse = Vec4{0, 0, 0, 0};
  }
}

void CharAnimCtrl_ThawRagdoll(CharAnimCtrl* c) {
  RagdollInstance* r = RagdollHandInstance(c);
  if (!r) return;
  // Clears bit 1 along with the bit 0 that the freeze set, and both timers start again from zero.
  r->flags &= ~3u;
  r->restTime = 0.0f;
  r->contactTime = 0.0f;
}

// Reads bit 0 of the owner's pooled ragdoll, the bit CharAnimCtrl_FreezeRagdoll sets and
// CharAnimCtrl_ThawRagdoll clears; an owner without a ragdoll gives false.
bool RagdollList_IsOwnerActive(uint32_t owner) {
  const int32_t id = EngineEntityService_Get()->RagdollList_FindOwner(owner);
  const RagdollInstance* r = id >= 0 ? RagdollPool_GetById(id) : nullptr;
  return r && (r->flags & 1u) != 0;
}
