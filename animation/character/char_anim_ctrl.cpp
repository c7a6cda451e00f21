/*
 * Builds the blend-group tree in a character model's animation set, starts and stops clips in it,
 * and runs the per-frame update that leads from living movement through the death clip to a
 * ragdoll request. Init makes the model first, then the groups, then the rig and look controller
 * that depend on them; Reset takes these down in the reverse sense, with the model last. Groups
 * and clips are remembered by id, where 0 means none, and looked up again at each use, because a
 * node may have left the set in the meantime. Update chooses its branches by the owner's health,
 * ragdollId and frozen, then runs the sub-controllers whatever the branch.
 */
#include "animation/character/char_anim_ctrl.h"

#include <cmath>

#include "animation/character/anim_set_entry.h"
#include "animation/character/char_ik_rig.h"
#include "animation/character/look_aim_ctrl.h"
#include "animation/character/group_fade_link.h"
#include "animation/face/face_anim_set.h"
#include "animation/face/face_data.h"
#include "animation/model/model_instance.h"
#include "animation/playback/anim_node.h"
#include "animation/playback/anim_set.h"
#include "animation/playback/blend_link.h"
#include "animation/services/camera_service.h"
#include "animation/services/engine_entity_service.h"
#include "animation/services/game_characters_anim_sets.h"
#include "animation/services/game_characters_bodies.h"
#include "animation/services/game_characters_body_moves.h"
#include "animation/services/game_characters_body_physics.h"
#include "animation/services/game_characters_body_state.h"
#include "animation/services/game_characters_gestures.h"
#include "animation/services/game_flow_view.h"
#include "animation/services/game_player_local.h"
#include "foundation/math/matrix3.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/text/name_hash.h"
#include "foundation/time/clock.h"
#include "foundation/time/random.h"
#include "resources/blueprint.h"

namespace {
constexpr uint32_t kCtrlIkMoveId = 0x64B71AEE;
constexpr uint32_t kCtrlFlinchCooldownKey = 364764154;
constexpr uint32_t kCtrlHiddenMeshListKey = 1473857497;
constexpr uint32_t kCtrlEyesBone = 3128418;  // "eyes"

// Hides the mesh groups a blueprint lists.
class CtrlMeshGroupVisitor : public AttribListVisitor {
 public:
  explicit CtrlMeshGroupVisitor(ModelInstance* m) : model(m) {}
  // Entries that are not integers or lie outside the group table are passed over. With 8 groups, a
  // value of 3 clears byte 3, while 8 and -1 change nothing.
  bool Item(uint32_t, NameHash, const AttribValue& value) override {
    if (value.type != kAttribType_Int) return true;
    const int32_t v = value.i;
    if (v >= 0 && uint32_t(v) < model->meshGroupFlags.count && model->meshGroupFlags.bytes)
      model->meshGroupFlags.bytes[v] = 0;
    return true;
  }
  ModelInstance* model;
};

// An id of 0 and an instance that has already left the set both count as not running, so callers
// can pass a stale id.
bool CtrlInstanceRunning(ModelInstance* m, uint32_t id) {
  if (!m || id == 0) return false;
  AnimInstance* a = AnimSet_FindInstance(&m->animSet, id);
  return a && !a->IsFinished();
}

// Siblings are chained through their links, not directly, so the walk ends at the first node
// without an outLink. Clips go through RequestStop, which respects their pending state; nested
// groups get the stop command instead.
void CtrlStopChildren(AnimBlendNode* node) {
  for (AnimNode* n = node->firstChild; n; n = n->outLink ? n->outLink->next : nullptr) {
    if (n->IsA(kAnimNodeInstance)) {
      CharAnimCtrl_RequestStop(static_cast<AnimInstance*>(n));
    } else {
      n->HandleCommand(kAnimCmdStop, nullptr);
    }
  }
}
}  // namespace

float CharAnimCtrl_RandomUnit() { return float(Random_Next() >> 1) * (1.0f / 2147483648.0f); }

// ---- CharAnimCtrlBase -------------------------------------------------------

CharAnimCtrlBase::CharAnimCtrlBase(Actor* o) : owner(o) { ownerId = GameCharactersBodies_Get()->Actor_Guid(o); }

// The derived destructor has already run by now, so only the base part is torn down. After an
// explicit Reset this second pass finds gesturesMade false and model null and releases nothing
// twice.
CharAnimCtrlBase::~CharAnimCtrlBase() { CharAnimCtrlBase::Reset(); }

// On failure nothing has been added to the animation set and no gesture component exists.
// SetUpModel is virtual, so the derived class decides which model is made.
bool CharAnimCtrlBase::Init() {
  if (!SetUpModel() || !model) return false;
  model->ownerGuid = ownerId;
  // The answer decides ownership: when the render model takes the mesh, Reset must clear it there;
  // otherwise Reset deletes the model itself.
  modelHeldByRender = SceneService_Get()->RenderModel_SetMesh(owner, model);
  AnimSet* set = &model->animSet;
  AnimBlendNode* base = AnimSet_AddBlendNode(set, kCharBaseGroup, 0x10001, 0x30000, new BlendLink(), nullptr, model);
  baseGroupId = base ? base->id : 0;
  if (base) {
    AnimBlendNode* child = AnimSet_AddBlendNode(set, kCharLocomotionGroup, 3, 0x30000, new BlendLink(), base, model);
    baseChildId = child ? child->id : 0;
  }
  // This link is configured in full before AddBlendNode receives it. It starts at weight 0, unlike
  // the default links of the other groups here.
  GroupFadeLink* layerLink = new GroupFadeLink();
  BlendLink_SetFadeTimes(layerLink, 0.0f, 0.0f);
  layerLink->fadeWeight = 0.0f;
  layerLink->playOnFadeIn = 1;
  layerLink->needTimeLeft = 0;
  layerLink->keepAlive = 1;
  AnimBlendNode* layer = AnimSet_AddBlendNode(set, kCharReactionLayer, 0x10001, 0x14000, layerLink, nullptr, model);
  reactionLayerId = layer ? layer->id : 0;
  AnimBlendNode* weapon = AnimSet_AddBlendNode(set, kCharWeaponGroup, 0x50001, 0x3000, new BlendLink(), nullptr, model);
  weaponGroupId = weapon ? weapon->id : 0;
  if (weapon) {
    BlendLink* l = new BlendLink();
    l->flags |= kLinkLayerBlend;
    const uint32_t id = CharAnimCtrl_PlayByHash(this, 5, 0x10000, kCharSettledAnim, l, weapon, 0.0f);
    // PlayByHash ends by asking the clip to play, so the finish request has to come after it. The
    // id is 0 if the clip could not be started, and the lookup result is tested for that.
    if (AnimInstance* a = AnimSet_FindInstance(set, id)) a->SetPending(kPlayFinished);
  }
  GameCharactersGestures_Get()->Gesture_Create(owner);
  gesturesMade = true;
  return true;
}

void CharAnimCtrlBase::Reset() {
  // Gesture teardown is tied to this flag, not to the model, because Init can fail after the model
  // is made but before the gesture component is.
  if (gesturesMade) {
    GameCharactersBodyPhysics_Get()->Actor_AnimCtrlReleased(owner);
    GameCharactersGestures_Get()->Gesture_Destroy(owner);
    if (ownerId) GameCharactersBodyPhysics_Get()->Actor_ResetEntitySide(owner, FrameClock_Get().gameTotal);
    gesturesMade = false;
  }
  if (model) {
    if (modelHeldByRender) SceneService_Get()->RenderModel_ClearMesh(owner);
    else delete model;
  }
  model = nullptr;
  modelHeldByRender = false;
  // These ids name nodes in the animation set that went with the model. Zero makes the stop and
  // lookup functions treat them as absent.
  baseGroupId = baseChildId = reactionLayerId = weaponGroupId = 0;
  overlayGroupId = overlayGroupGrid = actionGroupId = 0;
  legsFlinchId = armsFlinchId = torsoFlinchId = cellGroupId = 0;
  actionAnimA = actionAnimB = deathAnimId = 0;
}

// Brings the controller's model up to date at the actor's present transform, then reads the bone
// from the model the actor renders. Answers false when either model or the bone is missing.
bool CharAnimCtrlBase::GetEyesTransform(Vec3* position, Matrix3* orientation) {
  if (!model) return false;
  Vec3 p{0, 0, 0};
  Matrix3 r = Matrix3_Identity();
  GameCharactersBodies_Get()->Actor_GetTransform(owner, &p, &r);
  ModelInstance_SetTransform(model, p, r);
  ModelInstance_Update(model, -1.0f);
  const uint32_t frame = FrameClock_Get().frameCounter;
  // Events are processed once per frame number, so a second call in the same frame poses the model
  // again without firing its events twice.
  if (model->lastEventFrame != frame) {
    model->lastEventFrame = frame;
    ModelInstance_ProcessAnimEvents(model);
  }
  ModelInstance* rendered = GameCharactersBodies_Get()->Actor_RenderedModel(owner);
  return rendered && ModelInstance_FindBoneByHash(rendered, kCtrlEyesBone, position, orientation, true, -1);
}

void CharAnimCtrlBase::UpdateSubControllers(float dt) {
  GameCharactersGestures_Get()->Gesture_Update(owner, dt);
  updateFlags |= 2;
}

// ---- Play and stop primitives -----------------------------------------------

void CharAnimCtrl_RequestStop(AnimInstance* a) {
  if (!a) return;
  const uint32_t p = a->PendingState();
  // Only pending states up to 3 may be replaced; a higher one is left as it is.
  if (p <= 3) a->SetPending(kPlayFinished);
}

uint32_t CharAnimCtrl_PlayByHash(CharAnimCtrlBase* c, uint32_t playFlags, uint32_t sortKey, uint32_t animHash,
                                 BlendLink* link, AnimBlendNode* parent, float startTime) {
  // The link belongs to this function from the call on, so it must be deleted even when there is
  // no model to play on.
  if (!c->model) {
    delete link;
    return 0;
  }
  if (animHash == 0) animHash = kAnimDefaultClipHash;
  AnimInstance* a =
      AnimSet_PlayAnim(&c->model->animSet, animHash, playFlags | kNodeFirstFreeId, sortKey, animHash, link, parent, c->model);
  if (!a) return 0;
  CharAnimCtrl_StartFaceAnim(c, animHash);
  // A start time outside 0..1, such as -1, leaves the instance's own time alone; 0.25 starts it a
  // quarter of the way in. The phase is refreshed after the time changes so the two agree.
  if (startTime >= 0.0f && startTime <= 1.0f) {
    a->time = startTime;
    AnimInstance_UpdatePhase(a, false);
  }
  if (!a->clip) {
    AnimSet_RemoveById(&c->model->animSet, a->id);
    return 0;
  }
  AnimInstance_Play(a);
  return a->id;
}

// The id is tried as a group first, then as a single clip. An immediate stop empties a group but
// leaves the group node in place, while a single clip is removed itself. With an owner at zero
// health nothing is stopped.
void CharAnimCtrl_StopByKey(CharAnimCtrlBase* c, uint32_t id, bool immediate) {
  if (GameCharactersBodies_Get()->Actor_Health(c->owner) <= 0.0f || id == 0 || !c->model) return;
  AnimBlendNode* node = AnimSet_FindBlendNode(&c->model->animSet, id);
  if (!node) {
    if (AnimInstance* a = AnimSet_FindInstance(&c->model->animSet, id)) {
      if (immediate) AnimSet_RemoveById(&c->model->animSet, id);
      else CharAnimCtrl_RequestStop(a);
    }
    return;
  }
  if (immediate) AnimBlendNode_ClearChildren(node);
  else CtrlStopChildren(node);
}

void CharAnimCtrl_StopFlinches(CharAnimCtrlBase* c, bool immediate) {
  CharAnimCtrl_StopByKey(c, c->legsFlinchId, immediate);
  CharAnimCtrl_StopByKey(c, c->armsFlinchId, immediate);
  CharAnimCtrl_StopByKey(c, c->torsoFlinchId, immediate);
}

// The stored ids can outlast their groups, so a nonzero id is not enough and each is looked up.
// Update lets the flinch cooldown run only once this answers false.
bool CharAnimCtrl_HasFlinchGroup(const CharAnimCtrlBase* c) {
  if (!c->model) return false;
  const AnimSet* set = &c->model->animSet;
  const uint32_t ids[3] = {c->legsFlinchId, c->armsFlinchId, c->torsoFlinchId};
  for (uint32_t id : ids)
    if (id && AnimSet_FindBlendNode(set, id)) return true;
  return false;
}

// A hash of 0 means no death clip is wanted and counts as success, leaving deathAnimId as it was.
bool CharAnimCtrl_PlayDeathAnim(CharAnimCtrlBase* c, uint32_t animHash) {
  if (animHash == 0) return true;
  if (!c->model) return false;
  PlayingFadeLink* link = new PlayingFadeLink();
  BlendLink_SetFadeTimes(link, 0.2f, 0.0f);
  AnimInstance* a = AnimSet_PlayAnim(&c->model->animSet, animHash, 0x1C00005 | kNodeFirstFreeId, 256, animHash, link,
                                     nullptr, c->model);
  if (!a) return false;
  AnimInstance_Play(a);
  c->deathAnimId = a->id;
  if (!a->clip) return false;
  // The value is the first word of the first event with a negative key. For keys 4, -1, -2 it
  // comes from the second event; without a negative key it stays 0.
  c->deathEventValue = 0;
  for (uint32_t i = 0; i < a->clip->eventCount && a->clip->events; ++i)
    if (a->clip->events[i].key < 0) {
      c->deathEventValue = int32_t(a->clip->events[i].words[0]);
      break;
    }
  CharAnimCtrl_StartFaceAnim(c, animHash);
  return true;
}

bool CharAnimCtrl_IsDeathAnimRunning(const CharAnimCtrlBase* c) { return CtrlInstanceRunning(c->model, c->deathAnimId); }
bool CharAnimCtrl_IsActionARunning(const CharAnimCtrlBase* c) { return CtrlInstanceRunning(c->model, c->actionAnimA); }

// Stricter than the test for action A: a clip with 0.05 remaining is still in the set but no
// longer counts as active.
bool CharAnimCtrl_IsActionBActive(const CharAnimCtrlBase* c) {
  if (!c->model || !c->actionAnimB) return false;
  AnimInstance* a = AnimSet_FindInstance(&c->model->animSet, c->actionAnimB);
  return a && a->GetRemainingTime() > 0.1f;
}

// Having a current move does not block by itself; it does so only when that move is marked as not
// blending.
bool CharAnimCtrl_IsMoveFree(const CharAnimCtrlBase* c) {
  if (GameCharactersBodyMoves_Get()->Actor_IsFrozenInPlace(c->owner)) return false;
  if (GameCharactersBodyMoves_Get()->Actor_HasCurrentMove(c->owner) &&
      GameCharactersBodyMoves_Get()->Actor_MoveNoBlend(c->owner))
    return false;
  return true;
}

// ---- CharAnimCtrl -----------------------------------------------------------

CharAnimCtrl::CharAnimCtrl(Actor* o) : CharAnimCtrlBase(o) {
  variety = CharAnimCtrl_RandomUnit();
  DirectionBlend_SetNow(&moveSmoother, Vec3{0, 0, 1});
}

// The face set and the rig go first because the base destructor, which runs afterwards, releases
// the model the rig hangs on.
CharAnimCtrl::~CharAnimCtrl() {
  CharAnimCtrl_DestroyFacialPlayer(this);
  DetachIkRig();
  delete ikRig;
  delete lookAim;
}

bool CharAnimCtrl::SetUpModel() {
  modelHash = GameCharactersAnimSets_Get()->Actor_ModelHash(owner, 0);
  bool madeNow = false;
  if (!model) {
    model = ModelInstance_Construct(modelHash);
    madeNow = true;
  }
  if (!model) return false;
  for (uint32_t slot = 0; slot < 2; ++slot) {
    // A model made just now was constructed from slot 0's hash, so only a model kept from an
    // earlier call needs that slot set again.
    if (slot == 0 && madeNow) continue;
    const uint32_t h = GameCharactersAnimSets_Get()->Actor_ModelHash(owner, slot);
    const Skeleton* s = h ? Skeleton_FindByHash(h) : nullptr;
    if (!s) continue;
    // Slot 1 takes a skeleton of the same bone layout only (the model
    // instance refuses others).
    ModelInstance_SetModel(model, h, slot);
  }
  CharAnimCtrl_EnsureFacial(this);
  return true;
}

bool CharAnimCtrl::Init() {
  // The blueprint is looked up before the base Init, so a character without one fails with no
  // model or groups built.
  const AttribSet* bp = Blueprint_FindProperty(GameCharactersAnimSets_Get()->Actor_BlueprintKey(owner),
                                               GameCharactersAnimSets_Get()->Actor_NameKey(owner));
  if (!bp) return false;
  if (!CharAnimCtrlBase::Init()) return false;
  CharAnimCtrl_ResetIkRig(this, true);
  // Deleting first lets Init run again without leaking the earlier look controller.
  delete lookAim;
  lookAim = new LookAimCtrl(this);
  flinchCooldownTime = AttribSet_GetFloat(bp, kCtrlFlinchCooldownKey, 0.0f);
  CtrlMeshGroupVisitor hide(model);
  AttribSet_ReadNumberedList(bp, kCtrlHiddenMeshListKey, &hide);
  AnimBlendNode* idle = AnimSet_AddBlendNode(&model->animSet, kCharIdleGroup, 5, 0x6000, new BlendLink(), nullptr, model);
  idleGroupId = idle ? idle->id : 0;
  return true;
}

void CharAnimCtrl::Reset() {
  CharAnimCtrl_DestroyFacialPlayer(this);
  DetachIkRig();
  delete ikRig;
  // Cleared because the destructor deletes the same pointer again after a Reset.
  ikRig = nullptr;
  delete lookAim;
  lookAim = nullptr;
  // Ragdoll ids start at 0, so -1 is the empty value here, unlike the animation ids, where 0 is.
  if (ragdollId >= 0) EngineEntityService_Get()->RagdollSpawner_Release(ragdollId, false);
  ragdollId = -1;
  CharAnimCtrlBase::Reset();
  // The cells point at entries owned by the grid, so they are dropped without being deleted.
  currentCell = nextCell = nullptr;
  for (CharCellSide& s : sides) s = CharCellSide();
  dominantAnimId = 0;
  reactionAnimId = idleAnimId = idleGroupId = itemAnimId = 0;
  itemBlend = 999.0f;
}

void CharAnimCtrl::Update(float dt) {
  GameFlowView* flow = GameFlowView_Get();
  // Written as a negated comparison so that a time scale of zero, below zero or NaN ends the frame
  // here. No timer advances in that case.
  if (flow->IsPaused() || !(Time_GetScale() > 0.0f)) return;
  const bool alive = GameCharactersBodies_Get()->Actor_Health(owner) > 0.0f;
  if (alive && ragdollId < 0 && !frozen) {
    UpdateMovement(dt);
    // Saved before the selection runs, because the weapon pose needs the posture from before it.
    const int32_t previous = posture;
    UpdateLocomotionSelection();
    CharAnimCtrl_UpdateWeaponPose(this, previous);
    CharAnimCtrl_UpdateLookAim(this, dt);
    CharAnimCtrl_EnsureFacial(this);
  } else if (ragdollId >= 0) {
    // A dead or frozen body without a ragdoll takes neither branch and so keeps its face set. Once
    // the ragdoll id is cleared on a living body, EnsureFacial makes a new one.
    CharAnimCtrl_DestroyFacialPlayer(this);
  }
  const uint32_t flagBits = GameCharactersBodyState_Get()->Actor_FlagBits(owner);
  const bool hasMove = GameCharactersBodyMoves_Get()->Actor_HasCurrentMove(owner);
  // The flag bits count for a dead body only while it has a move. When the condition holds, mode 2
  // stays and any other becomes 1; when it fails, 0 stays and any other becomes 3. A body in mode
  // 2 that loses the condition for a frame therefore goes to 3 and then to 1.
  if ((hasMove && GameCharactersBodyMoves_Get()->Actor_CurrentMoveId(owner) == kCtrlIkMoveId) ||
      ((flagBits & 3) && (alive || hasMove))) {
    ikBlendTime = 0.2f;
    if (ikMode != 2) ikMode = 1;
  } else {
    if (!alive) ikReference = 1e30f;
    ikBlendTime = 0.2f;
    if (ikMode != 0) ikMode = 3;
  }
  if (!alive && ragdollId < 0) {
    uint32_t first = 0, second = 0;
    const bool local = GamePlayerLocal_Get()->LocalPlayer_Counters(&first, &second);
    // The ragdoll is held back only while flag bit 3 is set, the local player's counters can be
    // read and the first is below the second, for example 1 and 2. With 2 and 2 it goes ahead.
    if (!(flagBits & 8) || !local || first >= second) {
      // A body that started no death clip has id 0 and makes no request here. A clip that has
      // already left the set counts as over.
      if (deathAnimId && !CharAnimCtrl_IsDeathAnimRunning(this)) {
        // Asked every frame until the owner's answer, which comes back
        // through the ragdoll hand-over, records a ragdoll id: a character
        // without a ragdoll definition keeps asking.
        GameCharactersBodyPhysics_Get()->Actor_StartRagdoll(owner, Vec3{0, 0, 0}, Matrix3_Identity());
      }
    }
  }
  CharAnimCtrl_UpdateBlink(this, dt);
  UpdateSubControllers(dt);
  CharAnimCtrl_UpdateIkRig(this, false);
  // The count is forgotten only after a stretch without any flinch group. With a cooldown of 1.0
  // and steps of 0.25 that takes four frames, and a flinch group present in between halts the
  // countdown without restarting it.
  if (!CharAnimCtrl_HasFlinchGroup(this) && flinchCount != 0) {
    flinchCooldown -= dt;
    if (flinchCooldown <= 0.0f) {
      flinchCooldown = 0.0f;
      flinchCount = 0;
    }
  }
  CharAnimCtrl_UpdateItemPose(this, dt);
  CharAnimCtrl_UpdateIdle(this, dt);
  // Runs last so that forward comes from the look controller as updated earlier in this frame.
  CharAnimCtrl_UpdateFrame(this);
}

CharAnimState CharAnimCtrl_State(const CharAnimCtrl* c) {
  return c->IsRagdollActive() ? kCharAnimRagdoll : kCharAnimAnimated;
}

void CharAnimCtrl_UpdateFrame(CharAnimCtrl* c) {
  Vec3 forward{0, 0, 0};
  if (c->lookAim) {
    LookAimCtrl_GetLookDir(c->lookAim, &forward);
  } else {
    Vec3 p{0, 0, 0};
    Matrix3 r = Matrix3_Identity();
    GameCharactersBodies_Get()->Actor_GetTransform(c->owner, &p, &r);
    forward = Matrix3_Column(r, 2);
  }
  // A direction that is not finite or has no length leaves both kept axes at their previous
  // values. The finite tests come first, so such a vector does not reach the normalisation.
  if (!std::isfinite(forward.x) || !std::isfinite(forward.y) || !std::isfinite(forward.z) ||
      Vec3_Normalize(&forward) == 0.0f)
    return;
  c->forward = forward;
  // Swapping x and z with one sign changed gives a level vector at right angles: forward (0, 0, 1)
  // yields side (1, 0, 0). A vertical forward such as (0, -1, 0) yields zero length, and the
  // earlier side is kept.
  Vec3 side{forward.z, 0.0f, -forward.x};
  if (Vec3_Normalize(&side) > 1e-6f) c->side = side;
}

uint32_t CharAnimCtrl_CollectEventFlags(CharAnimCtrl* c) {
  AnimBlendNode* group = c->model && c->cellGroupId ? AnimSet_FindBlendNode(&c->model->animSet, c->cellGroupId) : nullptr;
  // The flags are replaced on each call, not gathered across calls, and a disabled group gives 0.
  c->eventFlags = group && (group->flags & kNodeEnabled) ? group->GetMarkerBits() : 0;
  return c->eventFlags;
}

// ---- Sampling a bone in an animation ----------------------------------------

bool CharAnimCtrl_SampleBoneInAnim(CharAnimCtrl* c, uint32_t animHash, uint32_t boneHash, float phase,
                                   Vec3* outPosition, Matrix3* outOrientation, bool noTurn) {
  Vec3 p{0, 0, 0};
  Matrix3 r = Matrix3_Identity();
  GameCharactersBodies_Get()->Actor_GetTransform(c->owner, &p, &r);
  if (!noTurn && c->lookAim) {
    Vec3 look;
    LookAimCtrl_GetLookDir(c->lookAim, &look);
    // Dropping the height keeps the frame upright when the character looks up or down.
    look.y = 0.0f;
    Matrix3_FromDirection(&r, look);
  }
  *outPosition = p;
  *outOrientation = r;
  // The outputs already hold the owner's frame at this point, so the early exits below still leave
  // usable values.
  if (!c->model || !c->model->skeletons[0]) return false;
  // A temporary copy of the live model, posed by the one animation held at
  // the phase.
  ModelInstance* probe = ModelInstance_Construct(c->model->skeletons[0]->nameHash);
  if (!probe) return false;
  if (c->model->skeletons[1]) ModelInstance_SetModel(probe, c->model->skeletons[1]->nameHash, 1);
  probe->CopyFrom(c->model, false, 0, false);
  ModelInstance_SetTransform(probe, p, r);
  if (animHash == 0) animHash = kAnimDefaultClipHash;
  BlendLink* link = nullptr;
  if (noTurn) {
    link = new BlendLink();
    link->fadeWeight = 1.0f;
  }
  AnimInstance* a = AnimSet_PlayAnim(&probe->animSet, animHash, 5, 0, animHash, link, nullptr, probe);
  bool found = false;
  if (a) {
    if (phase >= 0.0f && phase <= 1.0f) {
      a->time = phase;
      AnimInstance_UpdatePhase(a, false);
    }
    // Paused before the single update, so the probe is posed at the requested phase and does not
    // play on from it.
    a->SetPending(kPlayPaused);
    ModelInstance_Update(probe, -1.0f);
    found = ModelInstance_FindBoneByHash(probe, boneHash, outPosition, outOrientation, true, -1);
    AnimSet_RemoveById(&probe->animSet, a->id);
  }
  // The bone search was handed the output pointers, so the frame is written back in case it
  // changed them before failing.
  if (!found) {
    *outPosition = p;
    *outOrientation = r;
  }
  delete probe;
  return found;
}

// ---- The facial player -------------------------------------------------------

void CharAnimCtrl_StartFaceAnim(CharAnimCtrlBase* c, uint32_t animHash) {
  if (!c->ownerId) return;
  FaceAnimSet* face = FaceAnimSet_FindById(c->ownerId);
  if (face && FaceClip_Find(animHash)) FaceAnimSet_GetOrCreateInstance(face, animHash, false);
}

void CharAnimCtrl_EnsureFacial(CharAnimCtrl* c) {
  // Update calls this each frame for a living body, so an existing set must end it at once.
  if (c->facial) return;
  const uint32_t rigId = GameCharactersAnimSets_Get()->Actor_FaceRigId(c->owner);
  if (!rigId) return;
  // Made enabled, with the character's cut-off distance (9.25 m).
  CharacterFaceAnimSet* face = new CharacterFaceAnimSet(rigId, c->ownerId);
  // The registry refuses a second set under one owner and registrations
  // while it is walked; the set is then not kept, and the next frame tries
  // again.
  if (!FaceAnimSet_Register(c->ownerId, face)) {
    delete face;
    return;
  }
  c->facial = face;
}

void CharAnimCtrl_DestroyFacialPlayer(CharAnimCtrl* c) {
  if (!c->facial) return;
  // Unregistered only if the entry under this owner is this very set, so another controller's set
  // stays in place. It must precede the delete, or the registry would keep a dangling pointer.
  if (FaceAnimSet_FindById(c->ownerId) == c->facial) FaceAnimSet_Unregister(c->ownerId);
  delete c->facial;
  c->facial = nullptr;
}
