// Look and aim: aim-pose scrubbing, turning on the spot, network look
// samples and the blink.
#include "animation/character/look_aim_ctrl.h"

#include <cmath>
#include <cstring>

#include "animation/character/anim_set_entry.h"
#include "animation/character/char_anim_ctrl.h"
#include "animation/face/face_anim_set.h"
#include "animation/playback/anim_node.h"
#include "animation/playback/anim_set.h"
#include "animation/playback/blend_link.h"
#include "animation/services/game_characters_bodies.h"
#include "animation/services/game_characters_body_items.h"
#include "animation/services/game_characters_body_moves.h"
#include "animation/services/game_characters_body_physics.h"
#include "animation/services/game_characters_body_state.h"
#include "animation/services/game_characters_gestures.h"
#include "animation/services/game_characters_look_aim.h"
#include "animation/services/game_player_manager.h"
#include "animation/services/game_weapons_hands.h"
#include "foundation/math/matrix3.h"
#include "foundation/math/quat.h"
#include "foundation/time/clock.h"
#include "resources/models/skinned_model.h"

namespace {
constexpr float kLookPi = 3.14159265f;

float LookClamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

bool LookFinite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

Matrix3 LookOwnerFrame(Actor* owner) {
  Vec3 p{0, 0, 0};
  Matrix3 r = Matrix3_Identity();
  GameCharactersBodies_Get()->Actor_GetTransform(owner, &p, &r);
  return r;
}

bool LookInVehicle(Actor* owner) { return GameCharactersBodyItems_Get()->Actor_VehicleId(owner) != 999; }

// The "Item" child's current item, in state 4, of the kind with 6 in the
// high nibble of the low byte and 6 in bits 17 to 20: the body does not turn
// on the spot while it is held so.
bool LookItemBlocksTurn(Actor* owner) {
  int32_t state = 0;
  uint32_t kind = 0;
  if (!GameCharactersBodyItems_Get()->Actor_ItemChildCurrent(owner, &state, &kind) || state != 4) return false;
  return ((kind >> 4) & 0xF) == 6 && ((kind >> 17) & 0xF) == 6;
}

// The current item is of an aimed kind and in a mode other than 1.
bool LookAimedItemOutOfMode1(Actor* owner) {
  GameWeaponsHands* w = GameWeaponsHands_Get();
  return w->Item_InHand(owner) && CharAnimCtrl_IsAimedKind(w->Item_KindCode(owner)) && w->Weapon_Mode(owner) != 1;
}

AnimInstance* LookFindInstance(LookAimCtrl* l, uint32_t id) {
  return id ? AnimSet_FindInstance(&l->model->animSet, id) : nullptr;
}

// The group's link: the in-link of the group node.
BlendLink* LookGroupLink(LookAimCtrl* l, uint32_t groupId) {
  AnimBlendNode* g = groupId ? AnimSet_FindBlendNode(&l->model->animSet, groupId) : nullptr;
  return g ? g->inLink : nullptr;
}

// Plays hash under the group (flags 13, sort key 0x6000) held at the time
// the aim update writes.
void LookLayerStart(LookAimCtrl* l, uint32_t groupId, uint32_t hash, float fadeTime, uint32_t* storedHash,
                    uint32_t* storedId) {
  // CharAnimCtrl_UpdateLookAim passes the cell's hashes on each call, so an unchanged hash must
  // return here or the layer would restart each time.
  if (hash == *storedHash) return;
  AnimBlendNode* group = groupId ? AnimSet_FindBlendNode(&l->model->animSet, groupId) : nullptr;
  if (!group) return;
  // Only the stored hash and id are forgotten; the instance stays in the group. LookLayerDrive
  // then sees hash 0 and lowers the group's weight, so the old pose fades out instead of
  // vanishing.
  if (hash == 0) {
    *storedHash = 0;
    *storedId = 0;
    return;
  }
  const BlendLink* gl = group->inLink;
  // With no earlier layer and a group at zero weight there is nothing visible to fade from. The
  // new pose takes full weight inside the group at once, and the group's own weight does the
  // easing.
  if (*storedHash == 0 && !(gl && gl->Weight() > 0.0f)) fadeTime = 0.0f;
  FadeLink* link = new FadeLink();
  BlendLink_SetFadeTimes(link, fadeTime, 0.0f);
  link->flags |= kLinkLayerBlend;
  AnimInstance* a = AnimSet_PlayAnim(&l->model->animSet, hash, 13 | kNodeFirstFreeId, 0x6000, hash, link, group,
                                     l->model);
  if (!a) {
    *storedHash = 0;
    *storedId = 0;
    return;
  }
  a->SetPending(kPlayFinished);
  *storedHash = hash;
  *storedId = a->id;
}

// Writes the fraction as the layer's normalised time and moves the group's
// weight toward on or off.
void LookLayerDrive(LookAimCtrl* l, uint32_t groupId, uint32_t animId, uint32_t hash, float fraction, bool off,
                    float dt) {
  if (AnimInstance* a = LookFindInstance(l, animId)) {
    // The range test also rejects NaN, because both comparisons fail on it, so the instance keeps
    // its previous time.
    if (fraction >= 0.0f && fraction <= 1.0f) {
      a->time = fraction;
      AnimInstance_UpdatePhase(a, false);
    }
  }
  if (BlendLink* link = LookGroupLink(l, groupId)) {
    const float target = hash && !off ? 1.0f : 0.0f;
    float w = link->fadeWeight;
    // The weight moves at 5 per second, so a full change takes 0.2 s; with dt 0.02 a step is 0.1.
    // The fmin and fmax below stop it at the target instead of overshooting.
    const float step = 5.0f * dt;
    w = w < target ? std::fmin(target, w + step) : std::fmax(target, w - step);
    link->fadeWeight = w;
  }
}

// Returns 0 when the node could not be added, which the other helpers read as no group. The plain
// BlendLink has its weight written by LookLayerDrive.
uint32_t LookMakeGroup(LookAimCtrl* l, uint32_t id, uint32_t sortKey) {
  AnimBlendNode* g = AnimSet_AddBlendNode(&l->model->animSet, id, 0x10005, sortKey, new BlendLink(), nullptr, l->model);
  return g ? g->id : 0;
}

void LookDestroyNode(LookAimCtrl* l, uint32_t* id) {
  if (*id) AnimSet_RemoveById(&l->model->animSet, *id);
  *id = 0;
}

// Starts a turn animation (or, in a vehicle, asks every machine to).
void LookStartTurn(LookAimCtrl* l, uint32_t hash, float angle) {
  // A zero hash means the cell has no such turn, so callers may pass a missing animation without
  // checking it first.
  if (!hash) return;
  l->turnAngle = angle;
  // In a vehicle only turnAngle and the message are set here. turnAnimId and locked stay as they
  // were, which is why LookAimCtrl_HasAnim and TurnUpdate ask Actor_VehicleLook for the vehicle
  // case.
  if (LookInVehicle(l->owner)) {
    LookVehicleTurnMessage msg;
    std::memset(&msg, 0, sizeof msg);
    msg.kind = kLookVehicleTurnKind;
    Vec3 p{0, 0, 0};
    Matrix3 r = Matrix3_Identity();
    GameCharactersBodies_Get()->Actor_GetTransform(l->owner, &p, &r);
    msg.position[0] = p.x;
    msg.position[1] = p.y;
    msg.position[2] = p.z;
    msg.lookDir[0] = l->lookDir.x;
    msg.lookDir[1] = l->lookDir.y;
    msg.lookDir[2] = l->lookDir.z;
    msg.animHash = hash;
    GameCharactersBodyPhysics_Get()->Actor_SendToSelf(l->owner, kLookVehicleTurnMessage, &msg, sizeof msg);
    return;
  }
  PlayingFadeLink* link = new PlayingFadeLink();
  BlendLink_SetFadeTimes(link, 0.05f, 0.1f);
  link->stageWord |= kFadePlayOnIn;
  AnimInstance* a = AnimSet_PlayAnim(&l->model->animSet, hash, 0x1C8007D | kNodeFirstFreeId, 0x2C000, hash, link,
                                     l->ctrl->GetCurrentCellNode(), l->model);
  if (!a) return;
  CharAnimCtrl_StartFaceAnim(l->ctrl, hash);
  if (!a->clip) {
    AnimSet_RemoveById(&l->model->animSet, a->id);
    l->turnAnimId = 0;
    return;
  }
  AnimInstance_Play(a);
  // The rate spreads the angle over the clip: 1.05 rad over 0.7 s gives 1.5 rad/s. A missing
  // duration counts as one second, which avoids dividing by zero.
  const float length = a->duration > 0.0f ? a->duration : 1.0f;
  l->turnRate = angle / length;
  GameCharactersLookAim_Get()->Actor_SetTurnScale(l->owner, 1.0f);
  // A negative timer in state 0 makes the next LookAimCtrl_Blink call start a blink, so it goes
  // with the turn. A blink already under way is left to finish.
  if (l->blinkState == 0) l->blinkTimer = -1.0f;
  l->turnAnimId = a->id;
  // The turn runs: no other starts until it ends (TurnUpdate locks again).
  l->locked = false;
}

void LookEndTurnSoon(LookAimCtrl* l) {
  AnimInstance* a = LookFindInstance(l, l->turnAnimId);
  if (!a || a->duration <= 0.0f) return;
  // Instance time is normalised, so 0.1 s is divided by the duration before it is added: at time
  // 0.4 of a 2 s clip the target is 0.45. The check above keeps a zero duration out of the
  // division.
  float target = a->time + 0.1f / a->duration;
  if (target > 1.0f) target = 1.0f;
  AnimInstance_SetLoopCount(a, target);
}
}  // namespace

// ---- DirectionHistory -----------------------------------------------------------

void DirectionHistory::AddSample(float time, const Vec3& direction) {
  // There are two slots and nextSlot names the older one, so the other is the newest. With
  // nextSlot 0 the sample is compared with slot 1, overwrites slot 0, and nextSlot becomes 1.
  // Times must strictly rise; equal, earlier and NaN times are dropped, which keeps the slots in
  // order.
  const uint32_t newest = nextSlot ^ 1u;
  if (!(time > times[newest])) return;
  times[nextSlot] = time;
  directions[nextSlot] = direction;
  nextSlot ^= 1u;
}

Vec3 DirectionHistory::Blend(const Vec3& older, const Vec3& newer, float t) const { return Vec3_Lerp(older, newer, t); }

Vec3 DirectionHistory::Evaluate(float now, uint32_t frame) {
  // The result is worked out once per frame number and reused, so callers within a frame agree
  // even if a sample arrives between their calls.
  if (frame == lastFrame) return cached;
  lastFrame = frame;
  const uint32_t newer = nextSlot ^ 1u, older = nextSlot;
  const float tn = times[newer], to = times[older];
  if (now - tn < 5.0f && tn > to) {
    // Playback runs one sample interval behind: when the newer sample is due the result is still
    // the older one, and it reaches the newer after the same interval again. For samples at 1.0
    // and 1.2 and now at 1.25, t is 0.05 / 0.2 = 0.25. The tn > to test keeps the divisor above
    // zero, and data 5 s old or more skips the blend.
    const float t = LookClamp01((now - tn) / (tn - to));
    cached = Blend(directions[older], directions[newer], t);
  } else {
    cached = directions[newer];
  }
  return cached;
}

// Interpolates along the arc between the two directions, so the angle changes evenly and the
// result keeps unit length. For directions 90 degrees apart and t 0.5 both weights are about
// 0.707. If either input has no length the newer one is returned as it is.
Vec3 RotationalDirectionHistory::Blend(const Vec3& a, const Vec3& b, float t) const {
  const float la = Vec3_Length(a), lb = Vec3_Length(b);
  if (!(la > 0.0f) || !(lb > 0.0f)) return b;
  const Vec3 ua = Vec3_Scale(a, 1.0f / la), ub = Vec3_Scale(b, 1.0f / lb);
  float d = Vec3_Dot(ua, ub);
  // Rounding can push the dot product slightly past 1, where acos would return NaN.
  d = d > 1.0f ? 1.0f : (d < -1.0f ? -1.0f : d);
  const float angle = std::acos(d);
  // For nearly equal directions the sine below approaches zero, so the division is avoided and the
  // newer direction is used.
  if (angle < 1e-5f) return ub;
  const float s = std::sin(angle);
  const float wa = std::sin((1.0f - t) * angle) / s, wb = std::sin(t * angle) / s;
  return Vec3_Add(Vec3_Scale(ua, wa), Vec3_Scale(ub, wb));
}

// ---- LookAimCtrl -----------------------------------------------------------------

LookAimCtrl::LookAimCtrl(CharAnimCtrl* c) : ctrl(c), model(c->model), owner(c->owner) {
  // These ranges hold until CharAnimCtrl_UpdateLookAim finds a cell entry and replaces them with
  // that entry's angles.
  pitchRange = kLookPi / 2.0f;
  yawRange = kLookPi / 3.0f;
  const float defaults[7] = {1.0f, kLookPi / 6.0f, kLookPi / 3.0f, 20.0f * kLookPi / 180.0f,
                             160.0f * kLookPi / 180.0f, kLookPi / 3.0f, kLookPi / 6.0f};
  std::memcpy(limits, defaults, sizeof limits);
  if (model) {
    ModelInstance_AddUpdater(model, this);
    ModelInstance_AddSecondaryUpdater(model, this);
  }
  // Characters this machine does not steer look where the network says.
  const bool local = GameCharactersBodyState_Get()->Actor_IsLocalPlayer(owner) ||
                     GameCharactersBodyItems_Get()->Actor_HasLinkedController(owner);
  // Without a local player manager each owner gets a history. Otherwise an owner that is neither
  // the local player nor linked to a controller gets one, unless it has health left and flag bit 3
  // is set. A null history makes LookAimCtrl_GetLookDir fall back to lookDir.
  if (!GamePlayerManager_Get()->LocalPlayerManagerExists() ||
      (!local && !(GameCharactersBodies_Get()->Actor_Health(owner) > 0.0f &&
                   (GameCharactersBodyState_Get()->Actor_FlagBits(owner) & 8))))
    history = new RotationalDirectionHistory();
  if (model) {
    horizGroupId = LookMakeGroup(this, kLookHorizGroup, 10240);
    pitchGroupId = LookMakeGroup(this, kLookPitchGroup, 0x3800);
    torsoGroupId = LookMakeGroup(this, kLookTorsoGroup, 8192);
    if (const Skeleton* s = model->skeletons[0]) {
      headParentRot = LookAimCtrl_ParentChainRotation(s, headBone);
      eyeParentRot = LookAimCtrl_ParentChainRotation(s, eyeBoneA);
      if (headBone >= 0 && headBone < s->boneCount && s->local) Quat_ToEuler(s->local[headBone].rotation, &headBindEuler);
    }
  }
  // Column 2 of the owner's frame is its forward axis. This comes after the history is created,
  // since LookAimCtrl_RestartHistory does nothing without one.
  const Vec3 forward = Matrix3_Column(LookOwnerFrame(owner), 2);
  if (LookFinite(forward)) {
    lookDir = forward;
    LookAimCtrl_RestartHistory(this, forward);
  }
}

void LookAimCtrl_RestartHistory(LookAimCtrl* l, const Vec3& direction) {
  if (!l->history || !LookFinite(direction)) return;
  // Both samples hold the direction: the older at time -1, the newer now.
  l->history->directions[0] = l->history->directions[1] = direction;
  // Slot 1 has to be the newest because nextSlot is 0, and -1 stays below a clock that starts at
  // zero, so the times are in order. Resetting lastFrame makes Evaluate drop a result cached
  // earlier in this frame.
  l->history->times[0] = -1.0f;
  l->history->times[1] = FrameClock_Get().gameTotal;
  l->history->nextSlot = 0;
  l->history->lastFrame = 0xFFFFFFFFu;
}

// Combines the rotations of the bone's ancestors, not its own. Each parent is multiplied in on the
// left while walking up, so a bone under P under root R gives R * P. A root bone, a bad index or
// missing skeleton data gives identity.
Quat LookAimCtrl_ParentChainRotation(const Skeleton* s, int32_t bone) {
  Quat q = Quat_Identity();
  if (!s || !s->parents || !s->local || bone < 0 || bone >= s->boneCount) return q;
  // Parents come from data: a chain longer than the skeleton is a loop.
  int32_t steps = 0;
  for (int32_t p = s->parents[bone]; p >= 0 && p < s->boneCount && steps < s->boneCount; p = s->parents[p], ++steps)
    q = Quat_Product(s->local[p].rotation, q);
  return q;
}

LookAimCtrl::~LookAimCtrl() {
  // The model must let go of this controller, registered with it twice in the constructor, before
  // the members go away. The history is owned here.
  if (model) ModelInstance_RemoveController(model, this);
  delete history;
}

// Answers with the controller only if at least one eye bone lies in the inclusive range and the
// owner has a face set; otherwise null.
CharAnimCtrl* LookAimCtrl::BoneRangeQuery(int32_t first, int32_t last) {
  const bool a = eyeBoneA >= first && eyeBoneA <= last, b = eyeBoneB >= first && eyeBoneB <= last;
  if (!a && !b) return nullptr;
  return ctrl->ownerId && FaceAnimSet_FindById(ctrl->ownerId) ? ctrl : nullptr;
}

void LookAimCtrl::Update(float dt) {
  // An owner without health starts no turns, but its aim layers still run so their weights and
  // fractions keep easing. The negated comparison sends a NaN health down this path too.
  if (!(GameCharactersBodies_Get()->Actor_Health(owner) > 0.0f)) {
    GameCharactersLookAim_Get()->Actor_ClearLookRequest(owner);
    LookAimCtrl_AimUpdate(this, dt);
    return;
  }
  // Turns go first so that AimUpdate sees a turn started in this same update when it works out the
  // compensation. The look request is cleared only after both have run.
  LookAimCtrl_TurnUpdate(this, dt);
  LookAimCtrl_AimUpdate(this, dt);
  GameCharactersLookAim_Get()->Actor_ClearLookRequest(owner);
}

// Gives the look direction in the owner's own frame, where z is forward; the yaw and pitch helpers
// and the turn thresholds all work on this form.
Vec3 LookAimCtrl_LocalLook(LookAimCtrl* l) {
  Vec3 dir;
  LookAimCtrl_GetLookDir(l, &dir);
  return Vec3_MulMatrix3(dir, LookOwnerFrame(l->owner));
}

// Maps elevation to 0 to 1 with level at 0.5 and up towards 0. With a range of pi/2, a y of 0.5 is
// pi/6, which gives 0.5 - 1/6 = 0.333. Angles beyond the range stick at the ends, and a zero range
// yields the centre instead of a division by zero.
float LookAimCtrl_PitchFraction(const Vec3& local, float range) {
  if (range == 0.0f) return 0.5f;
  float y = local.y;
  // asin returns NaN outside -1 to 1, which a slightly overlong direction could reach.
  y = y > 1.0f ? 1.0f : (y < -1.0f ? -1.0f : y);
  return LookClamp01(0.5f - std::asin(y) / (2.0f * range));
}

float LookAimCtrl_YawFraction(const Vec3& local, float range) {
  if (range == 0.0f) return 0.5f;
  // The range is the half-width: with pi/3, a look pi/6 towards positive x gives 0.5 - 0.25 =
  // 0.25. atan2 needs only the ratio of x and z, so the direction's length does not matter.
  return LookClamp01(0.5f - std::atan2(local.x, local.z) / (2.0f * range));
}

void LookAimCtrl_SetAimAnims(LookAimCtrl* l, uint32_t pitchHash, uint32_t horizHash, uint32_t torsoHash,
                             float fadeTime) {
  if (!l->model) return;
  if (GameCharactersBodyState_Get()->Actor_IsIncapacitated(l->owner) &&
      GameCharactersBodyMoves_Get()->Actor_UsesMoveRequest(l->owner)) {
    // The second group is made on first need, and again if its node has left the set while the id
    // remained.
    if (!l->horizGroup2Id || !AnimSet_FindBlendNode(&l->model->animSet, l->horizGroup2Id)) {
      l->horizGroup2Id = LookMakeGroup(l, kLookHorizGroup, 20480);
      // The running horizontal layer goes with the first group's children:
      // start it again under the new group.
      l->horizAnimHash = l->horizAnimId = 0;
    }
    LookLayerStart(l, l->horizGroup2Id, horizHash, fadeTime, &l->horizAnimHash, &l->horizAnimId);
    if (AnimBlendNode* g = AnimSet_FindBlendNode(&l->model->animSet, l->horizGroupId)) AnimBlendNode_ClearChildren(g);
  } else {
    // Both horizontal groups share one stored hash and id. On the way back these must be zeroed,
    // or LookLayerStart would take an unchanged hash as already playing and leave the first group
    // empty.
    if (l->horizGroup2Id) {
      LookDestroyNode(l, &l->horizGroup2Id);
      l->horizAnimHash = l->horizAnimId = 0;
    }
    LookLayerStart(l, l->horizGroupId, horizHash, fadeTime, &l->horizAnimHash, &l->horizAnimId);
  }
  LookLayerStart(l, l->pitchGroupId, pitchHash, fadeTime, &l->pitchAnimHash, &l->pitchAnimId);
  LookLayerStart(l, l->torsoGroupId, torsoHash, fadeTime, &l->torsoAnimHash, &l->torsoAnimId);
}

void LookAimCtrl_GetLookDir(LookAimCtrl* l, Vec3* out) {
  // The history holds the look other machines send; a body that became the
  // local player's after its controller was made looks where it is steered.
  if (l->history && !GameCharactersBodyState_Get()->Actor_IsLocalPlayer(l->owner) &&
      !(GameCharactersBodyState_Get()->Actor_IsPlayerControlled(l->owner) &&
        GameCharactersBodyItems_Get()->Actor_ActiveAttachSlotState(l->owner) == 1)) {
    const FrameClock& clock = FrameClock_Get();
    *out = l->history->Evaluate(clock.gameTotal, clock.frameCounter);
    return;
  }
  *out = l->lookDir;
}

void LookAimCtrl_GetAimDirection(LookAimCtrl* l, Vec3* out) {
  if (LookInVehicle(l->owner) || !l->model) {
    LookAimCtrl_GetLookDir(l, out);
    return;
  }
  // Turns the eased fractions back into angles, so the result follows the displayed pose and not
  // the raw look. Fraction 0.5 gives zero for both. The spans here are fixed, pi across for yaw
  // and 2 pi / 3 for pitch, and do not follow yawRange or pitchRange.
  const float yaw = l->yawFraction * kLookPi - kLookPi / 2.0f;
  const float pitch = -(l->pitchFraction * 2.0f * kLookPi / 3.0f - kLookPi / 3.0f);
  Matrix3 local, world;
  Matrix3_FromEuler(Vec3{pitch, yaw, 0.0f}, &local);
  Matrix3_Mul(l->model->rotation, &world, local);
  *out = Matrix3_Column(world, 2);
}

bool LookAimCtrl_IsBeyondYawLimit(LookAimCtrl* l) {
  const Vec3 local = LookAimCtrl_LocalLook(l);
  // The 0.9 factor matches the on-foot threshold for a full turn in LookAimCtrl_TurnUpdate: with a
  // range of 60 degrees it is 54.
  return std::fabs(std::atan2(local.x, local.z)) > 0.9f * l->yawRange;
}

void LookAimCtrl_TurnBy(LookAimCtrl* l, float angle) {
  // A requested turn is dropped, not queued, if the owner has no move controller, is in a move or
  // a timed state, or lacks either of the two low flag bits.
  if (!GameCharactersBodyMoves_Get()->Actor_HasMoveController(l->owner) ||
      GameCharactersBodyMoves_Get()->Actor_HasCurrentMove(l->owner))
    return;
  if ((GameCharactersBodyState_Get()->Actor_FlagBits(l->owner) & 3) != 3 ||
      GameCharactersLookAim_Get()->Actor_InTimedState(l->owner))
    return;
  const float a = std::fabs(angle);
  const bool neg = angle < 0.0f;
  const uint32_t half = neg ? l->turnHalfNeg : l->turnHalfPos;
  const uint32_t full = neg ? l->turnNeg : l->turnPos;
  const uint32_t around = neg ? l->turnAroundNeg : l->turnAroundPos;
  uint32_t hash = full;
  // Below 67.5 degrees the half turn is chosen, from 135 degrees the turn around, and the full
  // turn in between. So 40 picks half, 90 full and 150 around. A missing half or around animation
  // falls back to the full one.
  if (a < 3.0f * kLookPi / 8.0f) hash = half ? half : full;
  else if (a >= 3.0f * kLookPi / 4.0f) hash = around ? around : full;
  LookStartTurn(l, hash, angle);
}

bool LookAimCtrl_HasAnim(LookAimCtrl* l) {
  if (LookInVehicle(l->owner)) return GameCharactersLookAim_Get()->Actor_VehicleLook(l->owner);
  return LookFindInstance(l, l->turnAnimId) != nullptr;
}

void LookAimCtrl_AddNetSample(LookAimCtrl* l, float time, const Vec3& direction) {
  if (!l->history || !LookFinite(direction) || std::isnan(time) || std::isinf(time)) return;
  const float now = FrameClock_Get().gameTotal;
  // A negative time means the sample counts from now.
  if (time < 0.0f) time = now;
  // A time too far ahead has to be refused: AddSample accepts only rising times, so once stored it
  // would block the samples after it until the clock caught up.
  if (time > now + kLookSampleMaxLead) return;
  l->history->AddSample(time, direction);
}

void LookAimCtrl_TurnUpdate(LookAimCtrl* l, float dt) {
  Actor* o = l->owner;
  const bool inVehicle = LookInVehicle(o);
  if (GameCharactersBodyMoves_Get()->Actor_UsesMoveRequest(o)) {
    // Despite its name, locked is true while no turn is running, and the automatic turns below
    // need it true to start. Owners that use move requests have it recomputed on each update; for
    // others it stays true until LookStartTurn clears it.
    l->locked = !LookAimCtrl_HasAnim(l);
  } else if (!l->locked) {
    AnimInstance* turn = LookFindInstance(l, l->turnAnimId);
    // Marker bit 0x8000 ends the turn as far as the lock is concerned, so a following turn can
    // start while the old instance is still in the set.
    const bool turning = turn && !(turn->GetMarkerBits() & 0x8000);
    l->locked = !(turning || (inVehicle && GameCharactersLookAim_Get()->Actor_VehicleLook(o)));
  }
  const uint32_t flags = GameCharactersBodyState_Get()->Actor_FlagBits(o);
  const bool hasMove = GameCharactersBodyMoves_Get()->Actor_HasCurrentMove(o);
  if (LookItemBlocksTurn(o) || hasMove || GameCharactersLookAim_Get()->Actor_InTimedState(o) ||
      GameCharactersBodyState_Get()->Actor_IsIncapacitated(o) || (flags & 3) == 0) {
    // Only a current move resets the waiting time here; the other blocking states leave it as it
    // stands, though a running turn is cut short for all of them.
    if (hasMove) l->turnIdleTime = 0.0f;
    LookEndTurnSoon(l);
  } else if (dt > 0.0f) {
    const Vec3 local = LookAimCtrl_LocalLook(l);
    const float a = std::atan2(local.x, local.z);
    const float absA = std::fabs(a);
    const bool prone = GameCharactersBodyState_Get()->Actor_Stance(o) == 1;
    if (GameCharactersBodyState_Get()->Actor_GetSpeedLevel(o) != 0) {
      l->turnIdleTime = 0.0f;
      LookEndTurnSoon(l);
    } else if (!(flags & (1u << 6)) && l->locked &&
               (GameCharactersBodyMoves_Get()->Actor_CoverCode(o) == 0 ||
                GameCharactersBodyState_Get()->Actor_IsPosture4To6(o))) {
      l->turnIdleTime += dt;
      bool done = false;
      // On foot, a player-controlled owner looking more than 135 degrees away turns by a whole pi,
      // whatever the exact angle. If the cell has no such animation, done stays false and the full
      // turn below is tried instead.
      if (GameCharactersBodyState_Get()->Actor_IsPlayerControlled(o) && !inVehicle && absA > 3.0f * kLookPi / 4.0f) {
        const uint32_t around = a < 0.0f ? l->turnAroundNeg : l->turnAroundPos;
        l->turnIdleTime = 0.0f;
        if (around) {
          LookStartTurn(l, around, a < 0.0f ? -kLookPi : kLookPi);
          done = true;
        }
      }
      if (!done) {
        // With a yaw range of 60 degrees, an owner on foot makes a full turn past 54 and a half
        // turn past 36; in a vehicle the limits are 78 and 57.
        const float fullAt = l->yawRange * (inVehicle ? 1.3f : 0.9f);
        const float halfAt = l->yawRange * (inVehicle ? 0.95f : 0.6f);
        if (absA > fullAt) {
          LookStartTurn(l, a < 0.0f ? l->turnNeg : l->turnPos, a < 0.0f ? -l->yawRange : l->yawRange);
          l->turnIdleTime = 0.0f;
        } else if (absA > halfAt) {
          // On foot the look must stay past the half limit for more than a second before the body
          // follows, so short glances cause no turn. Prone owners and those in a vehicle turn at
          // once.
          if (l->turnIdleTime > (inVehicle ? 2.0f : 1.0f) || inVehicle || prone) {
            if (a < 0.0f && l->turnHalfNeg) LookStartTurn(l, l->turnHalfNeg, -l->yawRange / 2.0f);
            else LookStartTurn(l, l->turnHalfPos, l->yawRange / 2.0f);
            l->turnIdleTime = 0.0f;
          }
        } else if (!inVehicle) {
          l->turnIdleTime = 0.0f;
        } else if (absA > 0.4f * l->yawRange && l->turnIdleTime > 2.0f) {
          LookStartTurn(l, a < 0.0f ? l->turnHalfNeg : l->turnHalfPos, a < 0.0f ? -l->yawRange / 2.0f : l->yawRange / 2.0f);
          l->turnIdleTime = 0.0f;
        }
      }
    }
  }
  // The instance may have left the set by itself, so a stale id is dropped.
  if (l->turnAnimId && !LookFindInstance(l, l->turnAnimId)) l->turnAnimId = 0;
}

void LookAimCtrl_AimUpdate(LookAimCtrl* l, float dt) {
  if (!l->model) return;
  Actor* o = l->owner;
  const Vec3 local = LookAimCtrl_LocalLook(l);
  float pitch = LookAimCtrl_PitchFraction(local, l->pitchRange);
  float yaw = LookAimCtrl_YawFraction(local, l->yawRange);
  if (GameCharactersBodyState_Get()->Actor_IsPlayerControlled(o)) {
    // Player-controlled aim is limited to 1.5 fractions per second: at dt 0.02 a step is at most
    // 0.03, and a sweep from one end to the other takes about 0.67 s.
    const float step = 1.5f * dt;
    auto limit = [step](float from, float to) { return to > from + step ? from + step : (to < from - step ? from - step : to); };
    pitch = limit(l->pitchFraction, pitch);
    yaw = limit(l->yawFraction, yaw);
  }
  // Easing for owners that follow move requests: a centred gesture pose
  // eases both fractions to 0.5 over the item blend; an incapacitated owner
  // eases over 0.25 s after a large horizontal jump.
  float blendTime = 0.0f;
  float elapsed = l->holdTime;
  if (GameCharactersBodyMoves_Get()->Actor_UsesMoveRequest(o)) {
    if (GameCharactersGestures_Get()->Gesture_WantsCentredAim(o)) {
      pitch = yaw = 0.5f;
      blendTime = 0.5f;
      elapsed = l->ctrl->itemBlend;
    } else if (!GameCharactersBodyState_Get()->Actor_IsIncapacitated(o)) {
      l->holdTime = 0.0f;
    } else if (l->holdTime != 0.0f) {
      if (LookAimedItemOutOfMode1(o)) l->holdTime = 0.0f;
      else blendTime = 0.25f;
    } else if (std::fabs(yaw - l->yawFraction) > 0.8f) {
      blendTime = 0.25f;
    }
  }
  if (elapsed < blendTime) {
    const float span = blendTime - elapsed;
    // Each step closes dt over the remaining time, so a steady target is approached in equal
    // parts. With 0.25 s and dt 0.05 the factors are 0.2, 0.25, 0.33, 0.5 and 1. Capping at dt
    // keeps the factor from passing 1, and a zero dt moves nothing.
    const float f = dt > 0.0f ? dt / (span > dt ? span : dt) : 0.0f;
    l->holdTime += dt;
    l->pitchFraction += (pitch - l->pitchFraction) * f;
    l->yawFraction += (yaw - l->yawFraction) * f;
  } else {
    l->holdTime = 0.0f;
    l->pitchFraction = pitch;
    l->yawFraction = yaw;
  }
  // Compensation pulls the horizontal aim to the centre while a prone turn runs.
  AnimInstance* turn = LookFindInstance(l, l->turnAnimId);
  if (LookAimCtrl_HasAnim(l) && GameCharactersBodyState_Get()->Actor_Stance(o) == 1 &&
      (!turn || turn->GetRemainingTime() > 0.2f))
    l->turnCompensation += 5.0f * dt;
  else
    l->turnCompensation -= 5.0f * dt;
  l->turnCompensation = LookClamp01(l->turnCompensation);
  // Only the value sent to the layer is pulled in; yawFraction itself stays intact, so the aim
  // returns as the compensation drains. A yaw of 0.9 at compensation 0.5 gives 0.7.
  const float horiz = l->yawFraction - (l->yawFraction - 0.5f) * l->turnCompensation;
  const bool off = GameCharactersBodyMoves_Get()->Actor_HasCurrentMove(o) &&
                   GameCharactersBodyMoves_Get()->Actor_CurrentMoveState(o) == 20;
  LookLayerDrive(l, l->pitchGroupId, l->pitchAnimId, l->pitchAnimHash, l->pitchFraction, off, dt);
  // The second group wins whenever it exists, matching where LookAimCtrl_SetAimAnims started the
  // horizontal animation.
  LookLayerDrive(l, l->horizGroup2Id ? l->horizGroup2Id : l->horizGroupId, l->horizAnimId, l->horizAnimHash, horiz,
                 off, dt);
  // The torso layer is scrubbed by the pitch fraction too, not by yaw.
  LookLayerDrive(l, l->torsoGroupId, l->torsoAnimId, l->torsoAnimHash, l->pitchFraction, off, dt);
  l->lastYawFraction = l->yawFraction;
}

void LookAimCtrl_Blink(LookAimCtrl* l, float dt) {
  l->blinkTimer -= dt;
  // e runs from 1 down to 0 over each half of the blink. A half time of zero gives 0 directly, so
  // the value jumps without a division by zero.
  const float e = l->blinkHalfTime > 0.0f ? LookClamp01(l->blinkTimer / l->blinkHalfTime) : 0.0f;
  switch (l->blinkState) {
    case 0:
      l->blinkValue = l->openValue;
      if (l->blinkTimer < 0.0f) {
        l->blinkTimer = l->blinkHalfTime;
        l->blinkState = 1;
      }
      break;
    case 1:
      // Rises from openValue to 1 as e falls. With openValue 0.2 and e 0.5 the value is 0.5 + 0.1
      // = 0.6; state 2 runs the same ramp backwards.
      l->blinkValue = 1.0f - e + e * l->openValue;
      if (l->blinkTimer <= 0.0f) {
        l->blinkValue = 1.0f;
        l->blinkTimer = l->blinkHalfTime;
        l->blinkState = 2;
      }
      break;
    default:
      l->blinkValue = e + (1.0f - e) * l->openValue;
      if (l->blinkTimer <= 0.0f) {
        l->blinkValue = l->openValue;
        l->blinkState = 0;
        // The wait is drawn afresh after each blink: gaps of 2 and 5 with a random value of 0.5
        // give 3.5 s.
        l->blinkTimer = l->blinkMinGap + CharAnimCtrl_RandomUnit() * (l->blinkMaxGap - l->blinkMinGap);
      }
      break;
  }
}

// ---- The controller's side ---------------------------------------------------------

void CharAnimCtrl_UpdateLookAim(CharAnimCtrl* c, float /*dt*/) {
  LookAimCtrl* l = c->lookAim;
  if (!l) return;
  // The aim layers and turns come from the current cell only while the
  // owner's body state is 4.
  const AnimSetEntry* entry =
      GameCharactersBodyState_Get()->Actor_BodyStateCode(c->owner) == 4 ? c->GetCurrentCellEntry() : nullptr;
  float fade = (GameCharactersBodyState_Get()->Actor_FlagBits(c->owner) & (1u << 14)) ? 0.0f : 0.2f;
  const int32_t state = GameCharactersBodyMoves_Get()->Actor_HasCurrentMove(c->owner)
                            ? GameCharactersBodyMoves_Get()->Actor_CurrentMoveState(c->owner)
                            : 0;
  // This must follow the flag test, since move states 8 to 10 bring the 0.2 s fade back even when
  // bit 14 asked for none.
  if (state >= 8 && state <= 10) fade = 0.2f;
  if (entry) {
    l->pitchRange = entry->GetAngleB();
    l->yawRange = entry->GetAngleA();
    l->turnHalfNeg = entry->GetExtraWord1();
    l->turnHalfPos = entry->GetExtraWord2();
    l->turnNeg = entry->GetExtraWord3();
    l->turnPos = entry->GetExtraWord4();
    l->turnAroundNeg = entry->GetExtraWord5();
    l->turnAroundPos = entry->GetExtraWord6();
    LookAimCtrl_SetAimAnims(l, entry->GetWord1(), entry->GetWord2(), entry->GetWord3(), fade);
  } else {
    // Zero hashes keep LookStartTurn from acting and let the aim groups fade out through
    // LookLayerDrive. The angle ranges keep their last values.
    l->turnHalfNeg = l->turnHalfPos = l->turnNeg = l->turnPos = l->turnAroundNeg = l->turnAroundPos = 0;
    LookAimCtrl_SetAimAnims(l, 0, 0, 0, fade);
  }
}

void CharAnimCtrl_UpdateBlink(CharAnimCtrl* c, float dt) {
  LookAimCtrl* l = c->lookAim;
  if (!l) return;
  // Set before the blink step so that a controller without an owner id uses the zero openValue in
  // this same update.
  if (c->ownerId == 0) l->openValue = 0.0f;
  LookAimCtrl_Blink(l, dt);
}
