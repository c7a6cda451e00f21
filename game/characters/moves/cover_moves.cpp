/*
 * Moves a body into, along and out of cover by picking a clip from posture, facing and speed, then
 * blending rotation and position towards a target while the clip plays. Each Enter validates the
 * request and prepares clip and blends before handing over to GameMove_Enter; the Update methods
 * then change the posture at fixed phases of the clip. Postures tie the moves together: emerging
 * from side posture 1 or 2 leads to 6 or 5, and entering cover again maps these back to 1 and 2.
 * The actor's moveMode is shared too, cleared on entry and read as the wanted stance on exit.
 */
#include "game/characters/moves/cover_moves.h"

#include <algorithm>
#include <cmath>

#include "animation/character/char_anim_ctrl.h"
#include "animation/character/look_aim_ctrl.h"
#include "animation/moves/root_blends.h"
#include "animation/services/camera_service.h"
#include "animation/services/game_player_local.h"
#include "foundation/math/matrix3.h"
#include "foundation/math/quat.h"
#include "foundation/text/name_hash.h"
#include "foundation/time/clock.h"
#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_control.h"
#include "game/characters/actor/actor_movement.h"
#include "game/characters/actor/actor_queries.h"
#include "game/characters/moves/move_blends.h"
#include "game/characters/moves/move_body.h"
#include "game/characters/moves/stance_moves.h"
#include "game/characters/moves/move_controller.h"
#include "game/characters/shared/player_character_services.h"

namespace {

constexpr uint32_t kCoverSnapOptions = kMoveOptSnapAtEnd | kMoveOptReleaseKeepsPosition;
constexpr uint32_t kCoverAimPermission = 0x10;
constexpr uint32_t kMoveModeNone = 4;
constexpr float kCornerSpeed = 1.767f;

Vec3 CoverForward(Actor* a) { return Vec3_FlatNormal(Matrix3_Column(a->GetOrientation(), 2)); }

// Builds the rotation whose facing is the given direction, used as the target of the entry's
// rotation blend.
Quat CoverFacing(const Vec3& direction) {
  Matrix3 m;
  Matrix3_FromDirection(&m, direction);
  Quat q;
  Matrix3_ToQuat(&q, m);
  return q;
}

Quat CoverCurrentRotation(Actor* a) {
  Quat q;
  Matrix3_ToQuat(&q, a->GetOrientation());
  return q;
}

// The input length arrives squared, so 0.81 stands for a stick pushed to at least 0.9. Without a
// manager, or when no input can be read, the answer is false.
bool CoverInputAtLeast(GameMove* m) {
  float lengthSq = 0.0f;
  return m->manager && GamePlayerLocal_Get()->LocalPlayer_MoveInput(m->manager->ownerGuid, &lengthSq) &&
         lengthSq >= 0.81f;
}

// The reference of a turning entry or emerge: the player camera's forward
// direction, else the look direction, flattened.
Vec3 CoverReference(Actor* a) {
  Vec3 forward;
  if (a->playerCamera && CameraService_Get()->PlayerCamera_Forward(a, &forward)) return Vec3_FlatNormal(forward);
  return Vec3_FlatNormal(Actor_GetLookPoint(a));
}

// The stored posture goes through the setter, so the player's posture
// triggers fire.
void CoverSetStoredPosture(Actor* a, uint32_t code) { Actor_SetPostureCode(a, code); }

// attachState 4, applied at once for a body that is not an AI body.
void CoverAttachAim(GameMove* m, Actor* a) {
  m->attachState = 4;
  if (Actor_IsAIBody(a)) return;
  MoveBody* body = GameMove_Body(m);
  body->SetAttachSlotState(0, 4);
  body->SetFacingSlot(0, m->aimDirection, m->aimCone);
}

// Must run before GameMove_End, so that the snap options are already set when the base move ends.
// Since the options outlast a run, the Enter methods of the moves that use this clear them again.
void CoverSnapWhenCut(GameMove* m) {
  if (m->options & kMoveOptCutShort) m->options |= kCoverSnapOptions;
}

}  // namespace

// ---- into cover ---------------------------------------------------------------------------

EnterCoverMove::EnterCoverMove(MoveController* c) {
  GameMove_Construct(this, c, NameHash_Compute("Corvane_Move_EnterCover"));
  stateCode = kMoveStateEnterCover;
  GameMoveAnim_SetControllerHandover(this, false);
  GameMoveAnim_SetEndPhase(this, 1.0f);
  GameMoveAnim_SetHold(this, true);
  GameMoveAnim_SetBlend(this, 0.1f, 0.15f, true);
  options |= kMoveOptCutAllowed;
  GameMoveAnim* a = GameMove_Anim(this);
  const uint32_t keys[5] = {0, 2, 3, 0, 0};
  for (int i = 0; i < 5; ++i) a->poseKeys[i] = keys[i];
  a->usePose = 1;
}

bool EnterCoverMove::Enter(const MoveRequest* request) {
  Actor* a = GameMove_Actor(this);
  if (!request || !a) return false;
  const GameMoveRequest* r = GameMoveRequest_Of(request);
  if (!GameMoveRequest_IsFinite(r)) return false;
  options &= ~kCoverSnapOptions;
  stateCode = kMoveStateEnterCover;
  const uint32_t code = Actor_GetPostureCode(a);
  // Postures 4 to 6 are the emerged ones, so this entry is a return to cover rather than a first
  // approach.
  const bool fromEmerge = code >= 4 && code <= 6;
  const Vec3 f = CoverForward(a);
  const Vec3& d = r->direction;
  const float t = Vec3_Length(Vec3_Sub(r->position, a->GetPosition()));
  // E is the flat dot product of the requested facing and the body's forward axis: positive when
  // the body already faces roughly that way, near -1 when it has to turn right round.
  const float E = d.x * f.x + d.z * f.z;
  uint32_t key = 0, kind = 0x60;
  float factor = 0.5f;
  if (!fromEmerge) {
    const bool standing = a->stance == kStanceStand;
    if (E > 0.0f) {
      key = kEnterCoverBackAnim;
      // The factor is the share of the clip in which the body glides to its place. For a clip of
      // one second, 0.4 means 0.4 seconds, while the turn takes 0.2 seconds in every case.
      factor = 0.4f;
    } else if (Actor_GetSpeedMode(a) == 2 || t > 1.0f) {
      key = standing ? kEnterCoverRunAnim : kEnterCoverCrouchedRunAnim;
    } else {
      key = standing ? kEnterCoverAnim : kEnterCoverCrouchedAnim;
    }
  } else {
    factor = 0.2f;
    stateCode = kMoveStateEnterCoverFromPosture;
    kind = 0x40;
    // Codes 6 and 5 have clips of their own; what remains is code 4, which is sorted by body type
    // and by the size of the turn.
    if (code == 6) {
      key = kEnterCoverFromEmerge6;
    } else if (code == 5) {
      key = kEnterCoverFromEmerge5;
    } else if (!Actor_IsPlayerBody(a)) {
      key = kEnterCoverCrouchedAnim;
    } else if (E >= -0.5f) {
      key = kEnterCoverBackAnim;
      kind = 0x60;
    } else {
      // When the two directions are almost opposite, their cross product is close to zero and its
      // sign says little about the side, so the camera or look direction replaces the body's
      // forward axis.
      const Vec3 ref = E >= -0.999f ? f : CoverReference(a);
      // The sign of this flat cross product picks the side. With ref (0, 0, 1) and d (0.8, 0,
      // -0.6), E is -0.6 and s is 0.8, so the left turn plays.
      const float s = d.x * ref.z - d.z * ref.x;
      key = s >= 0.0f ? kEnterCoverTurnLeft : kEnterCoverTurnRight;
    }
  }
  if (!GameMove_SetAnimByKey(this, key)) return false;
  const float length = GameMove_AnimLength(this);
  GameMove_MakeRotationBlend(this, CoverFacing(d), length * 0.2f, 0x100);
  GameMove_MakePositionBlend(this, r->position, length * factor, kind);
  posture = 9;
  if (Actor_IsPlayerControlled(a) && !fromEmerge) {
    // Drops any stance left over from earlier; ExitCoverMove takes a moveMode other than
    // kMoveModeNone as a wish to leave cover.
    a->moveMode = kMoveModeNone;
    // The comparison keeps the posture setter from running again for a posture already stored.
    if (a->posture != 9) CoverSetStoredPosture(a, 9);
  }
  GameMove_StopOverlayAnims(a);
  return GameMove_Enter(this, request);
}

EngineMove* EnterCoverMove::Update() {
  Actor* a = GameMove_Actor(this);
  if (a) {
    // An actor whose posture was cleared elsewhere is followed once the cut point is reached,
    // which also skips the switch below.
    if (a->posture == 0 && (options & kMoveOptCutReached)) posture = 0;
    // The block works only while the move still reports 9. Once d becomes 1, 2 or 11 it is stored
    // in posture, so the change happens a single time per entry.
    if (posture == 9) {
      const float phase = GameMove_AnimPhase(this);
      int32_t d = 9;
      if (stateCode == kMoveStateEnterCover && phase > 0.5f)
        d = 11;
      else if (stateCode == kMoveStateEnterCoverFromPosture && ((options & kMoveOptCutReached) || phase > 0.5f))
        d = a->posture == 6 ? 1 : a->posture == 5 ? 2 : 11;
      if (Actor_IsPlayerControlled(a) && d != posture) {
        // With the actor's posture already at 0, the cover posture is not forced back on; the
        // player is put into a crouch instead.
        if (a->posture != 0)
          CoverSetStoredPosture(a, uint32_t(d));
        else if (a->stance != kStanceCrouch)
          Actor_SetStance(a, kStanceCrouch, true);
      }
      posture = d;
    }
  }
  return GameMove_Update(this);
}

void EnterCoverMove::End() {
  CoverSnapWhenCut(this);
  // The body behind the cover is passed through while the two overlap.
  int32_t behind = -1;
  Actor* a = GameMove_Actor(this);
  if (a && GameMove_ProbeAhead(this, &behind)) {
    a->ignoreBodyId = behind;
    // The context move keeps its own copy of the ignored body, so both are set together.
    if (a->contextMove) static_cast<ContextMoveState*>(a->contextMove)->ignoreBodyId = behind;
  }
  GameMove_End(this);
}

// Reports a zero direction and class 0 yet returns true: the entry answers the query itself, with
// no movement.
bool EnterCoverMove::GetMoveRequest(Vec3* direction, int32_t* distanceClass) {
  *direction = Vec3{0, 0, 0};
  *distanceClass = 0;
  return true;
}

// Strong input counts only after posture has left 9, so a stick still held from the run-up does
// not register during the first part of the entry. A cleared actor posture counts at any time.
bool EnterCoverMove::IsMoveInputActive(MoveBody*) {
  if (CoverInputAtLeast(this) && posture != 9) return true;
  const Actor* a = GameMove_Actor(this);
  return a && Actor_GetPostureCode(a) == 0;
}

// ---- out of cover -------------------------------------------------------------------------

ExitCoverMove::ExitCoverMove(MoveController* c) {
  GameMove_Construct(this, c, NameHash_Compute("Corvane_Move_ExitCover"));
  stateCode = kMoveStateExitCover;
}

bool ExitCoverMove::Enter(const MoveRequest* request) {
  Actor* a = GameMove_Actor(this);
  if (!request || !a) return false;
  const GameMoveRequest* r = GameMoveRequest_Of(request);
  if (!GameMoveRequest_IsFinite(r)) return false;
  options &= ~kCoverSnapOptions;
  // The aim starts out directly behind the body and stays so until CoverAttachAim applies it in
  // Update.
  attachState = 1;
  aimDirection = Vec3_Neg(Matrix3_Column(a->GetOrientation(), 2));
  uint32_t key = r->animKey;
  // A clip named by the request wins. Otherwise direction.z acts as a selector, not as a world
  // direction: positive is forward, zero sideways, negative back. Speed mode 1 with z at 0 gives
  // kExitCoverSide; speed mode 0 with z at 0 gives the crouched exit.
  if (!key) {
    if (Actor_IsPosture4To6(a)) {
      key = kCrouchToStandAnim;
    } else if (Actor_GetSpeedMode(a) != 0 || r->direction.z != 0.0f) {
      key = r->direction.z > 0.0f ? kExitCoverForward : r->direction.z == 0.0f ? kExitCoverSide : kExitCoverBack;
    } else {
      key = kExitCoverCrouchedAnim;
    }
  }
  if (!GameMove_SetAnimByKey(this, key)) return false;
  const float length = GameMove_AnimLength(this);
  // The target is the rotation the body already has, so this blend holds the facing instead of
  // turning it.
  GameMove_MakeRotationBlend(this, CoverCurrentRotation(a), length * 0.2f, 0x80);
  // A zero position means that the request names no target, and the body is blended to where it
  // stands rather than to the world origin.
  if (Vec3_IsZero(r->position))
    GameMove_MakePositionBlend(this, a->GetPosition(), length * 0.2f, 0x20);
  else
    GameMove_MakePositionBlend(this, r->position, length * 0.2f, 0x40);
  posture = 7;
  return GameMove_Enter(this, request);
}

EngineMove* ExitCoverMove::Update() {
  Actor* a = GameMove_Actor(this);
  // Waits until the actor itself shows the leaving posture, not just this move's own posture
  // field, before the aim is attached and 8 is reported.
  if (a && GameMove_AnimPhase(this) > 0.325f && Actor_GetPostureCode(a) == kPostureLeavingCover) {
    CoverAttachAim(this, a);
    posture = 8;
  }
  return GameMove_Update(this);
}

void ExitCoverMove::End() {
  CoverSnapWhenCut(this);
  GameMove_End(this);
  Actor* a = GameMove_Actor(this);
  // Applied after the base move has ended; a moveMode of kMoveModeNone leaves the stance as it is.
  if (a && Actor_IsPlayerControlled(a) && a->moveMode != kMoveModeNone) Actor_SetStance(a, a->moveMode, false);
}

bool ExitCoverMove::IsMoveInputActive(MoveBody*) {
  const Actor* a = GameMove_Actor(this);
  return CoverInputAtLeast(this) || (a && a->moveMode != kMoveModeNone);
}

// ---- round the corner ---------------------------------------------------------------------

CoverCornerTurnMove::CoverCornerTurnMove(MoveController* c) {
  GameMove_Construct(this, c, NameHash_Compute("Corvane_Move_Cover_CornerTurn"));
  stateCode = 12;
}

bool CoverCornerTurnMove::Enter(const MoveRequest* request) {
  Actor* a = GameMove_Actor(this);
  if (!request || !a) return false;
  const GameMoveRequest* r = GameMoveRequest_Of(request);
  if (!GameMoveRequest_IsFinite(r)) return false;
  const Vec3 f = CoverForward(a);
  startPos = a->GetPosition();
  cornerPos = r->position;
  speed = kCornerSpeed;
  cornerClass = 2;
  const Vec3& d = r->direction;
  // A requested facing nearly at right angles to the body's forward axis slows the turn to 1 unit
  // per second and class 1.
  if (std::fabs(d.x * f.x + d.z * f.z) < 0.1f) {
    speed = 1.0f;
    cornerClass = 1;
  }
  const uint32_t speedMode = Actor_GetSpeedMode(a);
  // The actor's speed mode can only lower the reported class, and 0 leaves it alone. The travel
  // speed does not change: mode 1 gives class 1 even at 1.767.
  if (speedMode != 0) cornerClass = std::min(cornerClass, int32_t(speedMode));
  Matrix3 B;
  Matrix3_FromDirection(&B, d);
  const Vec3 side = Matrix3_Column(B, 0);
  // The way on after the corner runs along the side axis of the new facing, its sign chosen by the
  // side posture.
  exitDir = Actor_IsPosture1Or13(a) ? side : Vec3_Neg(side);
  Quat q;
  Matrix3_ToQuat(&q, B);
  // The turn lasts as long as the first leg: 1.767 units at speed 1.767 take one second, so the
  // body has turned about when it reaches the corner.
  GameMove_MakeRotationBlend(this, q, Vec3_Length(Vec3_Sub(cornerPos, startPos)) / speed, 0);
  // No position blend is made here; Update writes the position itself.
  flags = (flags & ~(0x2000u | 0x8000u | 0x10000u)) | kMovePositionModeBlend;
  pastCorner = 0;
  return GameMove_Enter(this, request);
}

EngineMove* CoverCornerTurnMove::Update() {
  // The base update comes first, so that the path computed below has the last word on the motion.
  EngineMove* next = GameMove_Update(this);
  if (IsFinished() || !manager || !rotationBlend) return next;
  const uint32_t state = rotationBlend->State();
  // The body moves only while the rotation blend is in states 1 to 3.
  if (state < 1 || state > 3) return next;
  MoveMotion& motion = manager->motion;
  const float x = GameClock_Step() * speed;
  motion.previousPosition = motion.position;
  if (pastCorner) {
    motion.position = Vec3_Add(motion.position, Vec3_Scale(exitDir, x));
    motion.velocity = Vec3_Scale(exitDir, speed);
    return next;
  }
  const Vec3 u = Vec3_Normalized(Vec3_Sub(cornerPos, startPos));
  const float l = Vec3_Length(Vec3_Sub(cornerPos, motion.position));
  // The step that reaches the corner is split so that no distance is lost or overshot. With x at
  // 0.06 and l at 0.02, the body goes 0.02 to the corner and 0.04 along exitDir.
  if (x >= l) {
    motion.position = Vec3_Add(motion.position, Vec3_Add(Vec3_Scale(u, l), Vec3_Scale(exitDir, x - l)));
    motion.velocity = Vec3_Scale(exitDir, speed);
    pastCorner = 1;
  } else {
    motion.position = Vec3_Add(motion.position, Vec3_Scale(u, x));
    motion.velocity = Vec3_Scale(u, speed);
  }
  return next;
}

// Before the corner is passed the move never reports itself finished, not even when cut short, so
// the body is not left on the first leg.
bool CoverCornerTurnMove::IsFinished() {
  if (!pastCorner) return false;
  return ((options & kMoveOptCutAllowed) && (options & kMoveOptCutShort)) || EngineMove_IsFinished(this);
}

bool CoverCornerTurnMove::GetMoveRequest(Vec3* direction, int32_t* distanceClass) {
  Actor* a = GameMove_Actor(this);
  Vec3 side = a ? Matrix3_Column(a->GetOrientation(), 0) : Vec3{1, 0, 0};
  // Flips the body's side axis to point at the corner. With the axis at (1, 0, 0) and the corner
  // at -1 on x from the start, the result is (-1, 0, 0).
  if (Vec3_Dot(side, Vec3_Sub(cornerPos, startPos)) < 0.0f) side = Vec3_Neg(side);
  *direction = side;
  *distanceClass = cornerClass;
  return true;
}

// ---- to the end of the wall ---------------------------------------------------------------

CoverStopAtEndMove::CoverStopAtEndMove(MoveController* c) {
  GameMove_Construct(this, c, NameHash_Compute("Corvane_Move_Cover_StopAtEnd"));
  stateCode = 13;
}

bool CoverStopAtEndMove::Enter(const MoveRequest* request) {
  Actor* a = GameMove_Actor(this);
  if (!request || !a) return false;
  const GameMoveRequest* r = GameMoveRequest_Of(request);
  if (!GameMoveRequest_IsFinite(r)) return false;
  if (!GameMove_SetAnimByKey(this, Actor_IsPosture2Or12(a) ? kStepRightAnim : kStepLeftAnim)) return false;
  // The distance to the wall's end is the phase the step plays to: within
  // the clip's range.
  const float d = std::clamp(Vec3_Length(Vec3_Sub(r->position, a->GetPosition())), 0.0f, 1.0f);
  GameMoveAnim_SetEndPhase(this, d);
  // Clip and glide end together: a distance of 0.5 on a clip of 0.8 seconds plays 0.4 seconds,
  // with blends of 0.16. The cap of 0.2 applies to longer steps.
  const float c = d * GameMove_AnimLength(this);
  const float blend = std::min(0.4f * c, 0.2f);
  GameMoveAnim_SetBlend(this, blend, blend, true);
  GameMove_MakePositionBlend(this, r->position, c, 0);
  return GameMove_Enter(this, request);
}

// ---- out of cover to aim ------------------------------------------------------------------

CoverEmergeMove::CoverEmergeMove(MoveController* c) {
  GameMove_Construct(this, c, NameHash_Compute("Corvane_Move_CoverEmerge"));
  stateCode = 29;
}

bool CoverEmergeMove::Enter(const MoveRequest* request) {
  Actor* a = GameMove_Actor(this);
  if (!request || !a) return false;
  const GameMoveRequest* r = GameMoveRequest_Of(request);
  if (!GameMoveRequest_IsFinite(r)) return false;
  options &= ~(kCoverSnapOptions | kCoverAimPermission);
  attachState = 1;
  const bool side = Actor_IsPosture1Or2(a);
  // A vector.z of exactly 1 asks for the way over the top even from a side posture, so both side
  // flags are cleared.
  if (side && r->vector.z == 1.0f) {
    fromSide1 = fromSide2 = 0;
  } else {
    fromSide1 = side && Actor_IsPosture1Or13(a);
    fromSide2 = side && Actor_IsPosture2Or12(a);
  }
  uint32_t key = kCoverEmergeTopAnim;
  if (fromSide2) {
    key = kCoverEmergeLeftAnim;
  } else if (fromSide1) {
    key = kCoverEmergeRightAnim;
  } else if (Actor_IsPlayerBody(a)) {
    const Vec3& d = r->direction;
    const Vec3 ref = CoverReference(a);
    // The same cross product as in EnterCoverMove::Enter, but a result of exactly zero goes to the
    // right here.
    key = d.x * ref.z - d.z * ref.x > 0.0f ? kCoverEmergeTopLeft : kCoverEmergeTopRight;
  }
  if (!GameMove_SetAnimByKey(this, key)) return false;
  posture = 3;
  const float length = GameMove_AnimLength(this);
  GameMove_MakeRotationBlend(this, CoverCurrentRotation(a), length * 0.2f, 0x80);
  GameMove_MakePositionBlend(this, a->GetPosition(), length * 0.2f, 0x20);
  const bool ok = GameMove_Enter(this, request);
  aimDirection = r->direction;
  return ok;
}

EngineMove* CoverEmergeMove::Update() {
  Actor* a = GameMove_Actor(this);
  if (a && moveAnim && GameMoveAnim_GetInstance(moveAnim)) {
    const int16_t events = int16_t(GameMove_AnimEvents(this) & 0xFFFF);
    if (a->posture == 0) posture = 0;
    // Requiring posture 3 makes this a single switch per emerge, and an actor posture of 0, copied
    // just above, prevents it.
    if (GameMove_AnimPhase(this) > 0.275f && !Actor_IsPosture4To6(a) && posture == 3) {
      const int32_t d = fromSide1 ? 6 : fromSide2 ? 5 : 4;
      if (Actor_IsPlayerControlled(a)) CoverSetStoredPosture(a, uint32_t(d));
      posture = d;
      CoverAttachAim(this, a);
    }
    // As a signed 16-bit value the events are negative exactly when bit 15 is set, and that event
    // grants the aim permission.
    if (events < 0) options |= kCoverAimPermission;
  }
  return GameMove_Update(this);
}

void CoverEmergeMove::End() {
  CoverSnapWhenCut(this);
  GameMove_End(this);
}

// Also true when the look has turned past its yaw limit, so turning too far counts as input to
// leave.
bool CoverEmergeMove::IsMoveInputActive(MoveBody*) {
  Actor* a = GameMove_Actor(this);
  if (!a) return false;
  if (Actor_GetPostureCode(a) == 0) return true;
  return a->animController && a->animController->lookAim && LookAimCtrl_IsBeyondYawLimit(a->animController->lookAim);
}
