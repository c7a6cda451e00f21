// Turret poses and aim layers.
#include "animation/character/turret_anim_ctrl.h"

#include <cmath>

#include "animation/model/model_instance.h"
#include "animation/playback/anim_node.h"
#include "animation/playback/anim_set.h"
#include "animation/playback/blend_link.h"
#include "animation/services/camera_service.h"
#include "animation/services/game_characters_bodies.h"
#include "animation/services/game_characters_body_items.h"
#include "animation/services/game_characters_body_moves.h"
#include "animation/services/game_characters_look_aim.h"
#include "animation/services/vehicle_service.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/math/matrix3.h"
#include "foundation/streams/attrib_set.h"
#include "resources/blueprint.h"

namespace {
// Steers a mounted gun's model from whoever is using it. The constructor runs Init, which builds
// the model and reads the animation hashes; SetUp has to follow, because until it has taken a
// model Update only tracks the aim fractions. With a model, Update turns the user's aim into two
// fractions, scrubs the yaw and pitch layers to them and swaps the base pose between manned and
// idle. Pose and layer clips are kept as ids and looked up again before use, so one that has gone
// is found missing and played anew.
constexpr float kTurretPi = 3.14159265f;
// Same values as kLookHorizGroup and kLookPitchGroup, the aim groups of a character; here they are
// looked up in the turret model's own set.
constexpr uint32_t kTurretYawGroup = 0xE777294C;
constexpr uint32_t kTurretPitchGroup = 0x8F745F1E;
// Also compared with an actor's vehicle id in Update, where it means the actor is in no vehicle.
constexpr uint32_t kTurretNoUser = kEntityGuidNone;

float TurretClamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Hash 0 falls back to the default clip, so a turret without a configured pose still gets a node.
// The returned id is the one the set gave the instance, which may differ from the hash because the
// first free id is asked for.
uint32_t TurretPlayUnder(TurretAnimCtrl* t, uint32_t hash, uint32_t flags, uint32_t sortKey, AnimBlendNode* parent) {
  if (!t->model) return 0;
  if (!hash) hash = kAnimDefaultClipHash;
  FadeLink* link = new FadeLink();
  BlendLink_SetFadeTimes(link, 0.2f, 0.0f);
  link->flags |= kLinkLayerBlend;
  AnimInstance* a = AnimSet_PlayAnim(&t->model->animSet, hash, flags | kNodeFirstFreeId, sortKey, hash, link, parent,
                                     t->model);
  if (!a) return 0;
  AnimInstance_Play(a);
  return a->id;
}

// Unlike TurretPlayUnder, a missing hash plays nothing: a turret without this one-shot simply
// answers 0.
uint32_t TurretPlayUse(TurretAnimCtrl* t, uint32_t hash) {
  if (!t->model || !hash) return 0;
  PlayingFadeLink* link = new PlayingFadeLink();
  BlendLink_SetFadeTimes(link, 0.2f, 0.2f);
  AnimInstance* a = AnimSet_PlayAnim(&t->model->animSet, hash, 7 | kNodeFirstFreeId, 0x8000, hash, link, nullptr, t->model);
  if (!a) return 0;
  // An instance without a clip has nothing to show, so it is taken out again and the caller sees
  // the same 0 as for a missing hash.
  if (!a->clip) {
    AnimSet_RemoveById(&t->model->animSet, a->id);
    return 0;
  }
  AnimInstance_Play(a);
  return a->id;
}

// An existing group is reused, so a repeated SetUp on the same model does not stack a second one.
uint32_t TurretMakeGroup(TurretAnimCtrl* t, uint32_t id, uint32_t sortKey) {
  AnimBlendNode* g = AnimSet_FindBlendNode(&t->model->animSet, id);
  if (!g) g = AnimSet_AddBlendNode(&t->model->animSet, id, 0x10005, sortKey, new BlendLink(), nullptr, t->model);
  return g ? g->id : 0;
}

// Keeps one aim layer alive and scrubbed. A missing clip is started under its group, and its
// weight is first moved here on the following call; from then on the group's own link fades toward
// 0 when off is set and toward 1 otherwise.
void TurretDriveLayer(TurretAnimCtrl* t, uint32_t groupId, uint32_t* animId, uint32_t hash, float fraction, bool off,
                      float dt) {
  AnimSet* set = &t->model->animSet;
  AnimBlendNode* group = AnimSet_FindBlendNode(set, groupId);
  AnimInstance* a = *animId ? AnimSet_FindInstance(set, *animId) : nullptr;
  if (!a) {
    if (!group) return;
    *animId = TurretPlayUnder(t, hash, 13, 0x6000, group);
    a = *animId ? AnimSet_FindInstance(set, *animId) : nullptr;
    if (a) a->SetPending(kPlayFinished);
  } else if (group && group->inLink) {
    BlendLink* l = group->inLink;
    const float target = off ? 0.0f : 1.0f;
    // Five units of weight per second, so a full fade takes 0.2 s; the fmin and fmax stop it
    // exactly at the target.
    const float step = 5.0f * dt;
    l->fadeWeight = l->fadeWeight < target ? std::fmin(target, l->fadeWeight + step) : std::fmax(target, l->fadeWeight - step);
  }
  // The fraction is written as the clip's time, so the clip works as a range of poses rather than
  // as motion. A fraction outside 0..1, or NaN, leaves the last pose standing.
  if (a && fraction >= 0.0f && fraction <= 1.0f) {
    a->time = fraction;
    AnimInstance_UpdatePhase(a, false);
  }
}
}  // namespace

// The limit is the whole arc in radians, centred on straight ahead, so the clamp is met at half of
// it. An arc of pi/3 gives h = (pi/3) / (4pi/3) = 0.25, reached at an angle of pi/6: 0.5 - 0.25.
// Arcs above 2pi/3 make h negative and let fractions outside 0..1 through, which TurretDriveLayer
// ignores.
float TurretAnimCtrl_YawFraction(float x, float z, float yawLimit) {
  const float h = (2.0f * kTurretPi / 3.0f - yawLimit) / (4.0f * kTurretPi / 3.0f);
  const float f = 0.5f - std::atan2(x, z) / (2.0f * kTurretPi / 3.0f);
  return TurretClamp(f, h, 1.0f - h);
}

// The yaw scheme with half the span. An arc of pi/6 gives l = 0.25; y = 0.5 is an angle of pi/6,
// so f = 0 is raised to 0.25. Clamping y first keeps asin from returning NaN for a slightly
// overlong direction.
float TurretAnimCtrl_PitchFraction(float y, float pitchLimit) {
  const float l = (kTurretPi / 3.0f - pitchLimit) / (2.0f * kTurretPi / 3.0f);
  const float f = 0.5f - std::asin(TurretClamp(y, -1.0f, 1.0f)) / (kTurretPi / 3.0f);
  return TurretClamp(f, l, 1.0f - l);
}

TurretAnimCtrl::TurretAnimCtrl(TurretBody* o) : owner(o) {
  DirectionBlend_SetNow(&aimSmoother, Vec3{0, 0, 1});
  TurretAnimCtrl_Init(this);
}

TurretAnimCtrl::~TurretAnimCtrl() = default;

void TurretAnimCtrl_Init(TurretAnimCtrl* t) {
  VehicleService* vs = VehicleService_Get();
  t->modelHash = vs->Turret_SkeletonHash(t->owner);
  if (t->modelHash) {
    if (ModelInstance* m = ModelInstance_Construct(t->modelHash)) {
      if (vs->RenderModel_SetMesh(t->owner, m)) {
        // The render model destroys the mesh it replaces: forget the model
        // taken earlier and everything running on it; SetUp takes the new one.
        t->model = nullptr;
        t->yawGroupId = t->pitchGroupId = 0;
        t->yawAnimId = t->pitchAnimId = t->poseAnimId = 0;
      } else {
        delete m;
      }
    }
  }
  const AttribSet* bp = Blueprint_FindProperty(vs->Turret_BlueprintKey(t->owner), vs->Turret_NameKey(t->owner));
  t->useAnimA = AttribSet_GetHash(bp, 0x06343C19, 0);
  t->useAnimB = AttribSet_GetHash(bp, 0x10D5604B, 0);
  t->mannedPose = AttribSet_GetHash(bp, 0xD1B39D3B, 0);
  t->idlePose = AttribSet_GetHash(bp, 0x885D8E54, 0);
  t->pitchAnim = AttribSet_GetHash(bp, 0x63A89502, 0);
  t->yawAnim = AttribSet_GetHash(bp, 0xFACBAC28, 0);
}

// Without a model nothing changes, so it can be called again later.
void TurretAnimCtrl_SetUp(TurretAnimCtrl* t) {
  VehicleService* vs = VehicleService_Get();
  if (!t->model) t->model = vs->Turret_Model(t->owner);
  if (!t->model) return;
  t->model->ownerGuid = vs->Turret_Guid(t->owner);
  t->yawGroupId = TurretMakeGroup(t, kTurretYawGroup, 10240);
  t->pitchGroupId = TurretMakeGroup(t, kTurretPitchGroup, 8192);
  t->poseAnimId = TurretPlayUnder(t, t->idlePose ? t->idlePose : kAnimDefaultClipHash, 0x1000D, 0x14000, nullptr);
}

uint32_t TurretAnimCtrl_PlayUseA(TurretAnimCtrl* t) { return TurretPlayUse(t, t->useAnimA); }
uint32_t TurretAnimCtrl_PlayUseB(TurretAnimCtrl* t) { return TurretPlayUse(t, t->useAnimB); }

// True only once the idle pose carries full weight: at weight 0.9, or at weight 1 with a scale of
// 0.5, the answer is still no.
bool TurretAnimCtrl_IsIdle(TurretAnimCtrl* t) {
  if (!t->model) return false;
  AnimInstance* a = t->poseAnimId ? AnimSet_FindInstance(&t->model->animSet, t->poseAnimId) : nullptr;
  const uint32_t idle = t->idlePose ? t->idlePose : kAnimDefaultClipHash;
  if (!a || a->clipHash != idle) return false;
  const BlendLink* l = a->inLink;
  if (!l) return true;
  float scale = 1.0f;
  if (l->TypeId() == kLinkScaled) scale = static_cast<const ScaledFadeLink*>(l)->weightScale;
  return l->Weight() * scale == 1.0f;
}

void TurretAnimCtrl_Update(TurretAnimCtrl* t, float dt) {
  VehicleService* vs = VehicleService_Get();
  const uint32_t userId = vs->Turret_UserId(t->owner);
  Actor* user = userId != kTurretNoUser ? GameCharactersBodies_Get()->ActorSet_FindByGuid(userId) : nullptr;
  const uint32_t self = vs->Turret_Guid(t->owner);
  if (userId == kTurretNoUser) {
    // Each call keeps nine tenths of the offset from the centre: 0.7 becomes 0.63 + 0.05 = 0.68.
    // Pitch snaps back at once.
    if (t->yawFraction != 0.5f) t->yawFraction = t->yawFraction * 0.9f + 0.05f;
    t->pitchFraction = 0.5f;
  } else if (user && GameCharactersBodyItems_Get()->Actor_VehicleId(user) == self) {
    // If no aim can be had, or the user is not in this turret, both fractions keep their last
    // values.
    Vec3 aim{0, 0, 1};
    if (GameCharactersLookAim_Get()->Actor_AimTarget(user, &aim)) {
      const Vec3 local = Vec3_MulMatrix3(aim, vs->Turret_Orientation(t->owner));
      t->yawFraction = TurretAnimCtrl_YawFraction(local.x, local.z, vs->Turret_YawArc(t->owner));
      t->pitchFraction = TurretAnimCtrl_PitchFraction(local.y, vs->Turret_PitchArc(t->owner));
    }
  }
  if (!t->model) return;
  const bool off = user && GameCharactersBodyMoves_Get()->Actor_HasCurrentMove(user) &&
                   GameCharactersBodyMoves_Get()->Actor_CurrentMoveState(user) == 20;
  TurretDriveLayer(t, t->yawGroupId, &t->yawAnimId, t->yawAnim, t->yawFraction, off, dt);
  TurretDriveLayer(t, t->pitchGroupId, &t->pitchAnimId, t->pitchAnim, t->pitchFraction, off, dt);
  const bool idle = userId == kTurretNoUser || !user ||
                    (GameCharactersBodyMoves_Get()->Actor_HasCurrentMove(user) &&
                     GameCharactersBodyMoves_Get()->Actor_CurrentMoveState(user) == 21) ||
                    GameCharactersBodyItems_Get()->Actor_VehicleId(user) == kTurretNoUser;
  const uint32_t wanted = idle ? t->idlePose : t->mannedPose;
  // The same fallback as in TurretPlayUnder; comparing a raw 0 with the default clip would restart
  // the pose each frame.
  const uint32_t wantedClip = wanted ? wanted : kAnimDefaultClipHash;
  AnimInstance* pose = t->poseAnimId ? AnimSet_FindInstance(&t->model->animSet, t->poseAnimId) : nullptr;
  if (!pose || pose->clipHash != wantedClip) {
    // The old pose is not removed, it only stops looping, so it is still there while the new one
    // fades in.
    if (pose) pose->flags &= ~kNodeLoop;
    t->poseAnimId = TurretPlayUnder(t, wantedClip, 0x1000D, 0x14000, nullptr);
  }
}
