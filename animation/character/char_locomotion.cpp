// Locomotion of the character controller: upper-body state, posture and
// speed; the speed blend between the four speeds; the smoothed direction of
// movement; transitions; the two blended grid cells with their directional
// pairs and lean animations.
#include <cmath>
#include <cstdio>

#include "animation/character/anim_set_entry.h"
#include "animation/character/anim_set_grid.h"
#include "animation/character/char_anim_ctrl.h"
#include "animation/model/model_instance.h"
#include "animation/playback/anim_node.h"
#include "animation/playback/anim_set.h"
#include "animation/playback/blend_link.h"
#include "animation/services/camera_service.h"
#include "animation/services/game_characters_anim_sets.h"
#include "animation/services/game_characters_bodies.h"
#include "animation/services/game_characters_body_items.h"
#include "animation/services/game_characters_body_moves.h"
#include "animation/services/game_characters_body_physics.h"
#include "animation/services/game_characters_body_state.h"
#include "animation/services/game_characters_look_aim.h"
#include "animation/services/game_flow_view.h"
#include "animation/services/game_weapons_hands.h"
#include "foundation/math/angle.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/text/name_hash.h"
#include "network/base/net_game.h"
#include "resources/blueprint.h"

namespace {
constexpr uint32_t kLocoTransitionBlueprint = 699912331;

// Indexed by table, speed left and speed sought, in blend units per second. In the first table 0
// to 1 is 4, so the blend takes 0.25 s, while 2 to 3 is 1 and takes a full second. The diagonal is
// 0, which CharAnimCtrl::BlendSpeed reads as no step to make.
const float kLocoRates[6][4][4] = {
    {{0, 4, 10, 10}, {4, 0, 4, 8}, {4, 4, 0, 1}, {4, 4, 4, 0}},
    {{0, 4, 4, 4}, {16, 0, 4, 4}, {16, 16, 0, 1}, {16, 16, 16, 0}},
    {{0, 4, 10, 10}, {4, 0, 4, 8}, {10, 10, 0, 1}, {10, 10, 10, 0}},
    {{0, 4, 4, 4}, {6, 0, 4, 4}, {6, 6, 0, 1}, {6, 6, 6, 0}},
    {{0, 2.5f, 2, 2}, {2.5f, 0, 0.5f, 2}, {1.5f, 1.5f, 0, 1}, {4, 4, 4, 0}},
    {{0, 2.5f, 2, 2}, {10, 0, 0.5f, 2}, {10, 10, 0, 1}, {10, 10, 10, 0}},
};

// These strings are hashed into the transition keys, so changing one changes every key built for
// that speed.
const char* const kLocoSpeedNames[4] = {"Idle", "Slow", "Medium", "Fast"};

// The angle in [-pi, pi).
float LocoWrapPi(float a) { return Angle_Normalize(a + kPi) - kPi; }

int32_t LocoClampSpeed(int32_t s) { return s < 0 ? 0 : (s > 3 ? 3 : s); }

// A region's candidate facts for an angle.
struct LocoCandidate {
  int32_t region = -1;
  bool inCore = false;
  // Index of the gap between two neighbouring key angles; gap i lies between items i and i + 1,
  // and fraction is the position inside it.
  int32_t subInterval = 0;
  float fraction = 0.0f;
};

// Collects the regions whose span from first to last key angle holds the angle, in cell order. It
// stops after two, so out needs room for two. Two results mean that regions overlap at this angle,
// and the callers then use inCore to choose.
uint32_t LocoCandidates(const AnimSetEntry* cell, float angle, LocoCandidate* out) {
  uint32_t n = 0;
  for (uint32_t r = 0; r < cell->GetRegionCount() && n < 2; ++r) {
    const AnimSetRegion* region = cell->GetRegion(r);
    if (!region || region->itemCount == 0) continue;
    const uint32_t last = region->itemCount - 1;
    if (!Angle_InRange(angle, region->keyAngles[0], region->keyAngles[last])) continue;
    LocoCandidate c;
    c.region = int32_t(r);
    c.inCore = Angle_InRange(angle, region->coreMin, region->coreMax);
    for (uint32_t i = 0; i + 1 < region->itemCount; ++i) {
      float f = 0.0f;
      // The first gap that holds the angle wins. With keys at -0.5, 0 and 0.5, an angle of 0.25
      // gives subInterval 1. If no gap matches, both values stay 0.
      if (Angle_InRangeFraction(angle, region->keyAngles[i], region->keyAngles[i + 1], &f)) {
        c.subInterval = int32_t(i);
        c.fraction = f;
        break;
      }
    }
    out[n++] = c;
  }
  return n;
}

// Accepts a null model and an id of 0 and answers null, so callers can pass unused slots of a side
// without testing them first.
AnimInstance* LocoInstance(ModelInstance* m, uint32_t id) {
  return m && id ? AnimSet_FindInstance(&m->animSet, id) : nullptr;
}

// The distance weight of a lean link: clamp((27.750736 - 2 k d) * 0.108105235, 0, 1).
void LocoDistanceFade(BlendLink* link) {
  // By the formula above, the weight is full up to 2 k d of about 18.5 and reaches 0 at 27.75.
  link->fadeDistance = 27.750736f;
  link->distanceScale = 0.108105235f;
}
}  // namespace

float CharAnimCtrl_Rate(int32_t table, int32_t from, int32_t to) {
  // An unknown table gives rate 0, which makes the speed blend stop rather than divide by it. The
  // speeds are clamped to 0 to 3 before indexing.
  if (table < 0 || table > 5) return 0.0f;
  return kLocoRates[table][LocoClampSpeed(from)][LocoClampSpeed(to)];
}

bool CharAnimCtrl_IsAimedKind(uint32_t c) {
  // The low byte is taken as signed, so its upper nibble runs from -8 to 7. A byte of 0x53 gives 5
  // and passes the first test; 0x93 gives -7 and does not. The unsigned copy in hi serves the
  // third test.
  const int32_t nibble = int32_t(int8_t(uint8_t(c & 0xFF))) >> 4;
  const uint32_t hi = (c >> 4) & 0xF;
  if (nibble >= 5) return true;
  if (((c >> 17) & 0xF) == 6) return true;
  if (((c >> 13) & 0xF) == 6 && hi != 0 && hi != 3) return true;
  return false;
}

// Hashes a name piece by piece onto the seed. Speed 1, region 0 and subInterval 1 give "Slow",
// "Region", "01", "Anim", "02": the numbers count from 1 and have two digits. A negative region
// leaves the speed name alone. The keys of the transition set must follow the same spelling.
uint32_t CharAnimCtrl_TransitionKey(int32_t speed, int32_t region, int32_t subInterval) {
  uint32_t key = NameHash_Continue(kCharTransitionSeed, speed >= 0 && speed < 4 ? kLocoSpeedNames[speed] : "Invalid State");
  if (region >= 0) {
    char number[16];
    key = NameHash_Continue(key, "Region");
    snprintf(number, sizeof number, "%02d", region + 1);
    key = NameHash_Continue(key, number);
    key = NameHash_Continue(key, "Anim");
    snprintf(number, sizeof number, "%02d", subInterval + 1);
    key = NameHash_Continue(key, number);
  }
  return key;
}

// ---- State and posture --------------------------------------------------------

int32_t CharAnimCtrl::GetUpperBodyState() {
  // Yields 0, 2 or 3. For a player the behaviour level chooses first, and the later tests overrule
  // it, so their order matters.
  const uint32_t flags = GameCharactersBodyState_Get()->Actor_FlagBits(owner);
  const bool inVehicle = GameCharactersBodyItems_Get()->Actor_VehicleId(owner) != 999;
  if (GameCharactersBodyState_Get()->Actor_IsPlayerControlled(owner)) {
    int32_t s = 2;
    // With bit 27 set the behaviour level is not asked and the state stays 2 unless one of the two
    // tests below raises it.
    if (!(flags & (1u << 27))) {
      const int32_t level = GameCharactersBodyState_Get()->Actor_GetBehaviourLevel(owner);
      if (level == 0 || level == 1) s = inVehicle ? 2 : 3;
      else if (level == 2) s = (flags & (1u << 5)) ? 0 : 2;
      else if (level == 3)
        s = (flags & (1u << 5)) ? 0 : (GameCharactersBodyState_Get()->Actor_GetSpeedLevel(owner) != 0 ? 2 : 0);
    }
    if (CharAnimCtrl_HasFlinchGroup(this) && !inVehicle) s = 3;
    // Stance 3 comes last and gives 3 in a vehicle too, unlike the flinch test before it.
    if (GameCharactersBodyState_Get()->Actor_Stance(owner) == 3) s = 3;
    return s;
  }
  if (GameCharactersBodyState_Get()->Actor_Stance(owner) == 3 &&
      (GameWeaponsHands_Get()->Weapon_IsBusy(owner) || GameCharactersBodyState_Get()->Actor_IncapacitatedPose(owner)))
    return 3;
  return (flags & (1u << 5)) ? 0 : 2;
}

// The order of the tests is the priority: stance 3 first, then the carry states, cover, and last
// stance and speed. An item stance of 4 means that the item has no say and the actor's own stance
// counts.
int32_t CharAnimCtrl::GetPosture() {
  int32_t stance = GameCharactersBodyItems_Get()->Actor_ItemStance(owner);
  if (stance == 4) stance = GameCharactersBodyState_Get()->Actor_Stance(owner);
  if (stance == 3) return 6;
  const int32_t carry = GameCharactersBodyItems_Get()->Actor_CarryState(owner);
  if (carry == 1) return 8;
  if (carry == 2) return 9;
  const int32_t own = GameCharactersBodyState_Get()->Actor_Posture(owner);
  const bool in4To6 = own >= 4 && own <= 6;
  const int32_t cover = GameCharactersBodyMoves_Get()->Actor_CoverCode(owner);
  // Own postures 4 to 6 and cover codes 8 and 9 pass by the cover postures and are judged by
  // stance and speed below.
  if (cover != 0 && !in4To6 && cover != 9 && cover != 8) {
    if (own == 1 || own == 13) return 5;
    if (own == 2 || own == 12) return 4;
    return 3;
  }
  const int32_t speedLevel = GameCharactersBodyState_Get()->Actor_GetSpeedLevel(owner);
  if (in4To6 || stance == 0) {
    // Posture 10 needs speed level 0. A low aim pitch is enough for it; the flag bits count only
    // outside own postures 4 to 6.
    const bool still = speedLevel == 0;
    if (still && (GameCharactersBodyState_Get()->Actor_IsAimPitchLow(owner) ||
                  (!in4To6 && (GameCharactersBodyState_Get()->Actor_FlagBits(owner) & 3) == 2)))
      return 10;
    return 1;
  }
  if (stance == 1) return 2;
  if (GameCharactersBodyState_Get()->Actor_IsPlayerControlled(owner)) return 0;
  if (GameCharactersBodyItems_Get()->Actor_VehicleId(owner) != 999 ||
      GameCharactersBodyState_Get()->Actor_GetBehaviourLevel(owner) != 0)
    return 0;
  // Posture 7 is left for a character that is not player controlled, is outside a vehicle, has
  // behaviour level 0 and moves at speed level 0 or 1.
  return speedLevel <= 1 ? 7 : 0;
}

// ---- Movement -----------------------------------------------------------------

void CharAnimCtrl::ResetMoveAngle() {
  moveAngle = 0.0f;
  speedBlend = 0.0f;
  Vec3 p{0, 0, 0};
  Matrix3 r = Matrix3_Identity();
  GameCharactersBodies_Get()->Actor_GetTransform(owner, &p, &r);
  // UpdateLeans compares yaw plus moveAngle with lastYaw. As moveAngle is 0 here, the plain yaw is
  // the matching start value, and the next update sees no false turn.
  lastYaw = Matrix3_ToEuler(r).y;
}

// Moves the pair currentSpeed and nextSpeed towards n, with speedBlend as the share of nextSpeed.
// The two stay neighbours throughout, as each branch changes them together. The loop spends dt
// step by step, so one long frame can cross several speeds.
void CharAnimCtrl::BlendSpeed(int32_t n, float dt, bool snap, bool turning) {
  n = LocoClampSpeed(n);
  const bool player = GameCharactersBodyState_Get()->Actor_IsPlayerControlled(owner);
  GameWeaponsHands* w = GameWeaponsHands_Get();
  const bool itemFlag =
      w->Item_InHand(owner) && CharAnimCtrl_IsAimedKind(w->Item_KindCode(owner)) && (w->Item_CarryCode(owner) & 0xF) != 1;
  float p = dt;
  // With dt at 0 nothing changes, not even for a snap. The guard bounds the number of steps in one
  // call.
  for (int guard = 0; p > 0.0f && guard < 16; ++guard) {
    if (n < nextSpeed) {
      if (snap) {
        // Sets the pair to n and n + 1 with nothing of the upper one. Since n is below nextSpeed
        // here, n + 1 is still a valid speed.
        currentSpeed = n;
        nextSpeed = n + 1;
        speedBlend = 0.0f;
        break;
      }
      if (speedBlend > 0.0f) {
        // Turning has its own tables only on the way down, where the character slows to a stop
        // before it goes the other way.
        const int32_t table = player ? (turning ? kCharRateT1 : (itemFlag ? kCharRateT5 : kCharRateT4))
                                     : (turning ? kCharRateT3 : (itemFlag ? kCharRateT2 : kCharRateT0));
        const float rate = CharAnimCtrl_Rate(table, nextSpeed, n);
        // Stops on a rate of 0, which would otherwise be the divisor below.
        if (!(rate > 0.0f)) break;
        if (speedBlend >= rate * p) {
          speedBlend -= rate * p;
          break;
        }
        p -= speedBlend / rate;
        speedBlend = 0.0f;
      } else {
        // At blend 0 the lower speed alone plays. If that is n the work is done; otherwise the
        // pair moves down one and starts at blend 1, which is the same speed at full share, so
        // nothing jumps.
        if (n >= currentSpeed) break;
        --currentSpeed;
        --nextSpeed;
        speedBlend = 1.0f;
      }
    } else {
      if (snap) {
        // Idle has no speed below it: the pair stays Idle/Slow at Idle.
        nextSpeed = n > 0 ? n : 1;
        currentSpeed = nextSpeed - 1;
        speedBlend = n > 0 ? 1.0f : 0.0f;
        break;
      }
      if (speedBlend < 1.0f) {
        const int32_t table = player ? (itemFlag ? kCharRateT5 : kCharRateT4) : (itemFlag ? kCharRateT2 : kCharRateT0);
        const float rate = CharAnimCtrl_Rate(table, currentSpeed, n);
        if (!(rate > 0.0f)) break;
        // Example with the first table, pair 0/1 at blend 0.5, n = 2 and dt = 0.25: rate 10 fills
        // the missing 0.5 in 0.05 s, the pair becomes 1/2 at blend 0, and the remaining 0.2 s at
        // rate 4 bring it to 0.8.
        if (rate * p <= 1.0f - speedBlend) {
          speedBlend += rate * p;
          break;
        }
        p -= (1.0f - speedBlend) / rate;
        speedBlend = 1.0f;
      } else {
        if (nextSpeed >= n) break;
        ++currentSpeed;
        ++nextSpeed;
        speedBlend = 0.0f;
      }
    }
  }
  speedBlend = speedBlend < 0.0f ? 0.0f : (speedBlend > 1.0f ? 1.0f : speedBlend);
}

// Grows one of two lean values while the heading of the movement turns, and lets both sink when it
// runs straight.
void CharAnimCtrl::UpdateLeans(float dt) {
  // The turn is divided by dt below, so a frame that is nearly empty is skipped and lastYaw keeps
  // its value for the next one.
  if (!(dt > 1e-4f)) return;
  Vec3 p{0, 0, 0};
  Matrix3 r = Matrix3_Identity();
  GameCharactersBodies_Get()->Actor_GetTransform(owner, &p, &r);
  const float yaw = Matrix3_ToEuler(r).y;
  // Wrapped, so that a heading passing from just below pi to just above -pi counts as a small turn
  // and not as a full circle.
  const float turn = LocoWrapPi(yaw + moveAngle - lastYaw);
  const float s = 3.0f * dt;
  // The threshold is 18 degrees per second. At dt = 0.02 the heading has to change by more than
  // about 0.0063 radians. The values move by 3 per second, so a full lean takes a third of a
  // second.
  if (turn / dt > kPi / 10.0f) {
    leanPos += s;
    leanNeg -= s;
  } else if (turn / dt < -kPi / 10.0f) {
    leanNeg += s;
    leanPos -= s;
  } else {
    leanNeg -= s;
    leanPos -= s;
  }
  // Stores the heading of the movement, body yaw plus move angle, and not the body yaw alone; the
  // next call subtracts the same sum.
  lastYaw = yaw + moveAngle;
  leanNeg = leanNeg < 0.0f ? 0.0f : (leanNeg > 1.0f ? 1.0f : leanNeg);
  leanPos = leanPos < 0.0f ? 0.0f : (leanPos > 1.0f ? 1.0f : leanPos);
}

// Finds the wanted speed n and a direction in the character's own space, smooths the direction
// into moveAngle, may ask for a transition, and ends with the speed blend and the leans. Later
// rules overrule earlier ones, so the order of the blocks decides which speed and direction win.
void CharAnimCtrl::UpdateMovement(float dt) {
  if (frozen) return;
  Vec3 pos{0, 0, 0};
  Matrix3 rot = Matrix3_Identity();
  GameCharactersBodies_Get()->Actor_GetTransform(owner, &pos, &rot);
  // The transpose of a rotation is its inverse, so it turns world directions into the character's
  // space.
  const Matrix3 toLocal = Matrix3_Transpose(rot);
  Vec3 dir{0, 0, 0};
  if (GameCharactersBodyMoves_Get()->Actor_MoveDirection(owner, &dir)) dir = Matrix3_MulVec3(toLocal, dir);
  Vec3_Normalize(&dir);
  int32_t n = LocoClampSpeed(GameCharactersBodyState_Get()->Actor_GetSpeedLevel(owner));
  const bool player = GameCharactersBodyState_Get()->Actor_IsPlayerControlled(owner);
  // Each counted flinch takes one speed off a player without a flinch group: speed 3 with two
  // flinches becomes 1, and the result does not go below 0.
  if (player && flinchCount > 0 && !CharAnimCtrl_HasFlinchGroup(this)) n = n - flinchCount < 0 ? 0 : n - flinchCount;
  bool snap = !CharAnimCtrl_IsMoveFree(this);
  bool turning = false;
  const uint32_t flagBits = GameCharactersBodyState_Get()->Actor_FlagBits(owner);
  const bool usesRequest = GameCharactersBodyMoves_Get()->Actor_UsesMoveRequest(owner);
  Vec3 request{0, 0, 0};
  int32_t mode = 0;
  // A move request replaces both speed and direction and takes effect at once. Flag bit 3 turns
  // requests off.
  if (!(flagBits & 8) && usesRequest && GameCharactersBodyMoves_Get()->Actor_GetMoveRequest(owner, &request, &mode)) {
    n = LocoClampSpeed(mode);
    dir = Matrix3_MulVec3(toLocal, request);
    Vec3_Normalize(&dir);
    snap = true;
  }
  Vec3 target = dir;
  const int32_t cover = GameCharactersBodyMoves_Get()->Actor_CoverCode(owner);
  const int32_t own = GameCharactersBodyState_Get()->Actor_Posture(owner);
  const bool moving = currentSpeed != 0 || speedBlend != 0.0f;
  // In cover the direction is the character's own +x or -x, depending on its posture, and zero for
  // other postures. Cover code 4 counts only while a move is running.
  if (cover != 0 && (cover != 4 || GameCharactersBodyMoves_Get()->Actor_HasCurrentMove(owner))) {
    Vec3 wanted{0, 0, 0};
    if (own == 2 || own == 12) wanted = Vec3{1, 0, 0};
    else if (own == 1 || own == 13) wanted = Vec3{-1, 0, 0};
    target = wanted;
    // If the character is still moving in another direction than the wanted one, it is first
    // brought to speed 0. Only when the pair rests at Idle does the wanted direction hold.
    if (Vec3_DistanceSq(wanted, moveSmoother.current) > 1e-6f && moving) {
      target = Vec3_Neg(wanted);
      turning = true;
      n = 0;
    }
    snap = true;
  } else if (moving) {
    const float a = std::atan2(dir.x, dir.z);
    // moveAngle runs against the atan2 angle, hence the minus sign; d is 0 when the character
    // already moves along dir. The limit below is 120 degrees.
    const float d = LocoWrapPi(-moveAngle - a);
    if (usesRequest && std::fabs(d) > kTwoPi / 3.0f && Vec3_LengthSq(dir) > 0.001f) {
      // Stop before turning round.
      target = moveSmoother.current;
      turning = true;
      n = 0;
    }
  } else {
    // From a standstill there is no earlier movement to swing away from, so the new direction is
    // taken over at once.
    snap = true;
  }
  const int32_t moveState = GameCharactersBodyMoves_Get()->Actor_CurrentMoveState(owner);
  if (GameCharactersBodyMoves_Get()->Actor_MoveDescriptorState(owner) == 4 || own == 1 || own == 2 || moveState == 13 ||
      own == 5 || own == 6)
    n = 0;
  // A direction near zero leaves the smoother alone, so a character that stops keeps its last
  // direction.
  if (Vec3_LengthSq(target) > 0.001f) {
    if (snap) {
      DirectionBlend_SetDuration(&moveSmoother, target, 0.0f);
    } else if (Vec3_Dot(target, moveSmoother.current) < 0.9999f) {
      // Reached only if the direction is not already aligned, which saves starting the blend again
      // in each frame.
      const ActorTurnValues t = GameCharactersLookAim_Get()->Actor_TurnValues(owner);
      float dot = Vec3_Dot(target, moveSmoother.current);
      // Rounding can push the dot product of two unit vectors slightly past 1, where acos gives no
      // number.
      dot = dot > 1.0f ? 1.0f : (dot < -1.0f ? -1.0f : dot);
      const float angle = std::acos(dot);
      // The turn speed rises from speed to fastSpeed between angle0 and angle1. With the angles 1
      // and 2, a turn of 1.5 gives k = 0.5 and a speed halfway between. If angle1 is not larger, k
      // is 0 and no division takes place.
      float k = t.angle1 > t.angle0 ? (angle - t.angle0) / (t.angle1 - t.angle0) : 0.0f;
      k = k < 0.0f ? 0.0f : (k > 1.0f ? 1.0f : k);
      DirectionBlend_StartBySpeed(&moveSmoother, target, t.speed + (t.fastSpeed - t.speed) * k);
    }
  }
  const Vec3 now = DirectionBlend_Advance(&moveSmoother, dt);
  // Gives minus the atan2 angle. A local direction of +x has atan2 pi/2 and becomes -pi/2. The
  // test for turning round above relies on this sign.
  moveAngle = -Angle_Normalize(-(kTwoPi - std::atan2(now.x, now.z)));
  if (GameCharactersLookAim_Get()->Actor_SpeedCap(owner) != 0.0f && n > 1) n = 1;

  // Any locomotion flag blocks a new transition. StartTransition sets one itself, so no second
  // request goes out until SetLocomotionCells has cleared the flags.
  if (!GameCharactersBodyMoves_Get()->Actor_HasCurrentMove(owner) && locomotionFlags == 0 && dt > 0.0f) {
    const AttribSet* bp =
        Blueprint_FindProperty(kLocoTransitionBlueprint, GameCharactersAnimSets_Get()->Actor_TransitionSetId(owner));
    if (bp) {
      const int32_t type = int32_t(GameFlowView_Get()->GameType());
      if (turning && !player) {
        if (NetGame_IsNetworked() || type < 4 || type > 13)
          for (int32_t r = n; r >= 1; --r)
            if (StartTransition(bp, AnimSetGrid_GetCell(uint32_t(gridCount), uint32_t(upperBodyState),
                                                        uint32_t(posture), uint32_t(r)),
                                moveAngle, r, false))
              break;
      } else if (own != 1 && own != 2) {
        // Walks from the wanted speed n towards q, the speed that now has the larger share, and
        // takes the first one for which a transition starts. With n = 3 and q = 0 it tries 3, 2, 1
        // and then 0. At q itself only a change of region counts, since the speed stays the same.
        const int32_t q = speedBlend < 0.5f ? currentSpeed : nextSpeed;
        for (int32_t r = n, guard = 0; guard < 8; ++guard) {
          const AnimSetEntry* cell =
              AnimSetGrid_GetCell(uint32_t(gridCount), uint32_t(upperBodyState), uint32_t(posture), uint32_t(r));
          if (r == q) {
            StartTransition(bp, cell, moveAngle, r, true);
            break;
          }
          if (StartTransition(bp, cell, moveAngle, r, false)) break;
          r += r < q ? 1 : -1;
        }
      }
    }
  }
  // Runs after the search for a transition, which reads the speed pair as it was before this step.
  BlendSpeed(n, dt, snap, turning);
  // Comes last because it needs the moveAngle of this frame.
  UpdateLeans(dt);
}

// Looks up the transition for a cell, angle and speed, and sends it to the owner as a message.
// True means that a request went out; on every false return the flags and regionIndex are
// untouched.
bool CharAnimCtrl::StartTransition(const AttribSet* bp, const AnimSetEntry* cell, float angle, int32_t speed,
                                   bool newRegionOnly) {
  if (!bp || !cell) return false;
  // A player gets transitions only at speed 0 and without a flinch group.
  if (GameCharactersBodyState_Get()->Actor_IsPlayerControlled(owner) &&
      (speed > 0 || CharAnimCtrl_HasFlinchGroup(this)))
    return false;
  if (!(GameCharactersBodyMoves_Get()->Actor_MoveDescriptorFlags(owner) & (1u << 12))) return false;
  // The side with the larger share is the one whose region is compared below; a blend of exactly
  // 0.5 counts as side 1.
  const int32_t side = speedBlend >= 0.5f ? 1 : 0;
  int32_t region = -1, sub = 0;
  uint32_t key = 0;
  if (cell->HasRegions()) {
    LocoCandidate c[2];
    const uint32_t count = LocoCandidates(cell, angle, c);
    if (count == 0) return false;
    // Where two regions overlap, the second is taken only if the angle is in its core; otherwise
    // the first.
    uint32_t pick = (count == 2 && c[1].inCore) ? 1 : 0;
    // In an overlap outside both cores the region already playing is preferred, and the next test
    // then refuses the transition. The direction must reach the core of another region first, so
    // an angle that wavers at a border does not cause one request after another.
    if (newRegionOnly && !c[0].inCore && !(count == 2 && c[1].inCore)) {
      for (uint32_t i = 0; i < count; ++i)
        if (c[i].region == sides[side].region) pick = i;
    }
    if (newRegionOnly && c[pick].region == sides[side].region) return false;
    region = c[pick].region;
    sub = c[pick].subInterval;
    key = CharAnimCtrl_TransitionKey(speed, region, sub);
  } else {
    // A cell without regions has no region to change to.
    if (newRegionOnly) return false;
    key = CharAnimCtrl_TransitionKey(speed, -1, 0);
  }
  uint32_t anim = 0;
  // Posture 10 tries its own variant of the key first and falls back to the plain one if the set
  // has none.
  if (posture == 10) anim = AttribSet_GetHash(bp, NameHash_Continue(key, ".High"), 0);
  if (!anim) anim = AttribSet_GetHash(bp, key, 0);
  if (!anim) return false;
  CharTransitionRequest req{kCharTransitionKind, 0, anim, angle, speed, upperBodyState, posture, region, sub};
  GameCharactersBodyPhysics_Get()->Actor_SendToSelf(owner, kCharTransitionMessage, &req, kCharTransitionPayloadSize);
  // UpdateDirections reads this flag with regionIndex, so that the dominant side goes to the
  // region the transition was chosen for.
  locomotionFlags |= 0x10;
  regionIndex = region;
  return true;
}

// ---- Selection ------------------------------------------------------------------

void CharAnimCtrl::RestartLocomotionLayer(float fadeTime, bool sync, bool playingKind, bool flag) {
  // Adds a fresh locomotion group under the base group and fades it in. The former group is not
  // removed here; only baseChildId moves on to the new one. Without a model or a base group
  // nothing changes.
  if (!model) return;
  AnimBlendNode* base = AnimSet_FindBlendNode(&model->animSet, baseGroupId);
  if (!base) return;
  FadeLink* link = playingKind ? new PlayingFadeLink() : new FadeLink();
  if (!playingKind) link->stageWord |= kFadePlayOnIn;
  BlendLink_SetFadeTimes(link, fadeTime, 0.0f);
  if (sync) link->flags |= kLinkSync;
  AnimBlendNode* group = AnimSet_AddBlendNode(&model->animSet, kCharLocomotionGroup, (flag ? 119u : 7u) | kNodeFirstFreeId,
                                              0x30000, link, base, model);
  if (!group) return;
  baseChildId = group->id;
  // The cell group belonged to the former layer. With id 0, SetLocomotionCells drops its
  // remembered cells and builds a new group under the new layer.
  cellGroupId = 0;
}

void CharAnimCtrl::UpdateLocomotionSelection() {
  const int32_t p = GetPosture();
  if (p != posture || postureForced) {
    // Must run before posture is stored below, because the reset compares the old value with the
    // new one.
    if (GameCharactersBodyMoves_Get()->Actor_MoveDescriptorState(owner) != 1) CharAnimCtrl_ResetIkRig(this, false);
    postureForced = false;
  }
  if (frozen || GameCharactersBodyMoves_Get()->Actor_MoveLocksAnimation(owner)) {
    // The posture is still recorded while animation is locked, so the change is not reported again
    // in the next frame. Upper-body state and grid are not, so a change in them is noticed once
    // the lock ends.
    posture = p;
    selectionDone = false;
    return;
  }
  const int32_t s = GetUpperBodyState();
  const int32_t grid = int32_t(GameWeaponsHands_Get()->Item_GridId(owner));
  // A change of upper-body state or grid fades over 0.2 s. A grid id of 0 does not count as a
  // change here.
  float fade = (s != upperBodyState || (grid != gridCount && grid != 0)) ? 0.2f : 0.0f;
  bool keepPhase = true;
  if (locomotionFlags & 0xC) {
    // Flag 4 takes its time from nextBlendTime, and flag 8 lets flag 1 decide whether the phase is
    // kept. Without them the fade from above and a kept phase apply.
    const float time = (locomotionFlags & 4) ? nextBlendTime : fade;
    keepPhase = (locomotionFlags & 8) ? (locomotionFlags & 1) != 0 : true;
    RestartLocomotionLayer(time, keepPhase, true, (locomotionFlags & 0x22) == 0x22);
    // Forgetting the cells makes the call below play them again in the new layer. The cell fade
    // becomes 0 because the layer itself fades.
    currentCell = nextCell = nullptr;
    fade = 0.0f;
  } else if (p == posture) {
    // Standing at Idle, there is no step cycle to carry on, so new animations need not take over
    // the phase.
    if (currentSpeed == 0 && speedBlend < 1.0f && GameCharactersBodyState_Get()->Actor_GetSpeedLevel(owner) == 0)
      keepPhase = false;
  } else if (GameCharactersBodyMoves_Get()->Actor_HasCurrentMove(owner) ||
             (GameCharactersBodyState_Get()->Actor_FlagBits(owner) & (1u << 14))) {
    keepPhase = true;
    // The layer stays during a move or with flag bit 14, and only the cells fade. Going into
    // postures 3 to 5 from outside them keeps the fade chosen earlier.
    if ((posture >= 3 && posture <= 5) || !(p >= 3 && p <= 5)) fade = 0.15f;
  } else {
    // The new layer takes 0.3 s between two of the postures 3 to 5, 0.35 s in a hurry or when
    // nearly standing, and 0.15 s otherwise.
    float time = 0.15f;
    if (posture >= 3 && posture <= 5 && p >= 3 && p <= 5) time = 0.3f;
    else if (GameCharactersBodyState_Get()->Actor_InHurry(owner) || (currentSpeed == 0 && speedBlend < 0.5f))
      time = 0.35f;
    RestartLocomotionLayer(time, true, true, false);
    nextBlendTime = time;
  }
  posture = p;
  upperBodyState = s;
  gridCount = grid;
  const AnimSetEntry* a = AnimSetGrid_GetCell(uint32_t(grid), uint32_t(s), uint32_t(p), uint32_t(currentSpeed));
  const AnimSetEntry* b = AnimSetGrid_GetCell(uint32_t(grid), uint32_t(s), uint32_t(p), uint32_t(nextSpeed));
  // Both cells must exist in the grid. If one is absent, what plays now goes on, although the new
  // posture, state and grid are already stored.
  if (a && b)
    SetLocomotionCells(a, b, true, speedBlend, moveAngle,
                       (GameCharactersBodyState_Get()->Actor_FlagBits(owner) & (1u << 14)) ? 0.0f : fade, keepPhase);
  selectionDone = true;
}

// ---- Cells ------------------------------------------------------------------------

namespace {
// Starts up to two lean animations under parent and stores their ids in the side, or 0 where the
// entry has none. The lean value is passed as the start time, so it picks the pose within the
// animation.
void LocoStartLean(CharAnimCtrl* c, CharCellSide* side, const AnimSetEntry* entry, AnimBlendNode* parent, bool sync,
                   bool faded) {
  const uint32_t leans[2] = {entry->GetLeanAnimA(), entry->GetLeanAnimB()};
  const float values[2] = {c->leanNeg, c->leanPos};
  uint32_t* ids[2] = {&side->leanNegId, &side->leanPosId};
  for (int i = 0; i < 2; ++i) {
    *ids[i] = 0;
    if (!leans[i]) continue;
    BlendLink* link = new BlendLink();
    // The link is either fully on or off. How far the character leans comes from the animation's
    // time, not from this weight.
    link->fadeWeight = values[i] > 0.0f ? 1.0f : 0.0f;
    if (faded) LocoDistanceFade(link);
    *ids[i] = CharAnimCtrl_PlayByHash(c, sync ? 0x9000D : 0x8000D, 0x2C000, leans[i], link, parent, values[i]);
    if (AnimInstance* a = LocoInstance(c->model, *ids[i])) AnimInstance_SetLoopCount(a, values[i]);
  }
}

// A side node under the cell group: flags 7, side 0 above side 1.
AnimBlendNode* LocoMakeSideNode(CharAnimCtrl* c, AnimBlendNode* group, int i) {
  // The sort key tells the sides apart: 0x30001 for side 0 and 0x30000 for side 1.
  // SetLocomotionCells writes the same keys when it moves a node to the other side.
  AnimBlendNode* node = AnimSet_AddBlendNode(&c->model->animSet, kCharSideNode, 7 | kNodeFirstFreeId,
                                             i == 0 ? 0x30001 : 0x30000, new BlendLink(), group, c->model);
  if (node) c->sides[i].nodeId = node->id;
  return node;
}

void LocoClearSide(CharAnimCtrl* c, int i) {
  // The node goes before the record is reset, since the reset loses its id.
  if (c->model && c->sides[i].nodeId) AnimSet_RemoveById(&c->model->animSet, c->sides[i].nodeId);
  c->sides[i] = CharCellSide();
}

float LocoDominantPhase(CharAnimCtrl* c) {
  AnimInstance* a = LocoInstance(c->model, c->dominantAnimId);
  // A result of -1 means that there is no phase to take over; SetLocomotionCells passes the same
  // value when the phase is not to be kept.
  return a ? a->time : -1.0f;
}

// Replaces what plays under a side node with two neighbouring directions of a region, blended by
// fraction. Both start at the same phase so that their steps match. The side must already have its
// node, region and subInterval, which UpdateDirections sets just before the call.
void LocoPlayDirectionalPair(CharAnimCtrl* c, const AnimSetEntry* ea, const AnimSetEntry* eb, int side,
                             float fraction, bool sync, float fadeTime) {
  CharCellSide& s = c->sides[side];
  AnimBlendNode* sideNode = c->model ? AnimSet_FindBlendNode(&c->model->animSet, s.nodeId) : nullptr;
  if (!sideNode) return;
  AnimBlendNode_ClearChildren(sideNode);
  const uint32_t node = s.nodeId;
  const int32_t region = s.region, previous = s.previousRegion, sub = s.subInterval;
  // Clears the old animation and lean ids in one go; the node and the region data saved above are
  // put back.
  s = CharCellSide();
  s.nodeId = node;
  s.region = region;
  s.previousRegion = previous;
  s.subInterval = sub;
  const float phase = LocoDominantPhase(c);
  PlayingFadeLink* in = new PlayingFadeLink();
  BlendLink_SetFadeTimes(in, fadeTime, 0.0f);
  AnimBlendNode* pair = AnimSet_AddBlendNode(&c->model->animSet, kCharPairNode, 7 | kNodeFirstFreeId, 0x30000, in,
                                             sideNode, c->model);
  if (!pair) return;
  const uint32_t flags = sync ? 0x1C1000D : 0x1C0000D;
  s.animA = CharAnimCtrl_PlayByHash(c, flags, 0x30000, ea->GetAnimation(), new BlendLink(), pair, phase);
  BlendLink* second = new BlendLink();
  // The second animation's weight is the fraction: at 0.25 the first direction still dominates.
  // UpdateDirections later changes this weight in place while the angle stays in the same gap.
  second->fadeWeight = fraction;
  second->flags |= kLinkSpherical;
  s.animB = CharAnimCtrl_PlayByHash(c, flags, 0x30000, eb->GetAnimation(), second, pair, phase);
  s.speedA = ea->GetSpeedFactor();
  s.speedB = eb->GetSpeedFactor();
  s.entryA = ea;
  s.entryB = eb;
  s.fraction = fraction;
  s.playedPair = true;
  // Overlays and leans come from the first entry alone, whatever the fraction is.
  c->PlayCellOverlays(ea, pair, false);
  LocoStartLean(c, &s, ea, pair, sync, true);
}
}  // namespace

// Brings the tree in line with two cells and their blend, then lets UpdateDirections choose the
// directions and refreshes the leans. It can be called in each frame: as long as both cells are
// the same, no nodes are built for them and only weights, times and directions change.
void CharAnimCtrl::SetLocomotionCells(const AnimSetEntry* cellA, const AnimSetEntry* cellB, bool sync, float blend,
                                      float angle, float fadeTime, bool keepPhase) {
  if (!model) return;
  // At either end of the blend only one cell is heard, so the other is dropped and its side can be
  // cleared.
  if (blend < 1e-4f) {
    cellB = nullptr;
    blend = 0.0f;
  } else if (std::fabs(blend - 1.0f) < 1e-4f) {
    cellA = nullptr;
    blend = 1.0f;
  }
  cellBlend = blend;
  const bool muted = (GameCharactersBodyMoves_Get()->Actor_MoveDescriptorFlags(owner) & 0x80) &&
                     GameCharactersBodyMoves_Get()->Actor_MoveOverrideFull(owner);
  AnimSet* set = &model->animSet;
  // The locomotion nodes are removed once they hold nothing, and the whole
  // chain (locomotion group, cell group, side nodes) can leave in one update.
  // Cells kept for a cell group that is gone are therefore played afresh.
  if ((currentCell || nextCell) && (!cellGroupId || !AnimSet_FindBlendNode(set, cellGroupId))) {
    currentCell = nullptr;
    nextCell = nullptr;
  }
  if (cellA != currentCell || cellB != nextCell) {
    const bool noGroup = !cellGroupId || !AnimSet_FindBlendNode(set, cellGroupId);
    const bool anyKept = (cellA && (cellA == currentCell || cellA == nextCell)) ||
                         (cellB && (cellB == currentCell || cellB == nextCell));
    // A new group is needed for a fade, when the old group is gone, or when no cell carries over.
    // Otherwise the group stays and only the side that changed is replaced.
    if (fadeTime > 0.001f || noGroup || !anyKept) {
      // Only the records are reset; the nodes of the former group are not removed at this point.
      sides[0] = CharCellSide();
      sides[1] = CharCellSide();
      const bool content = (cellA && (cellA->GetAnimation() || cellA->HasRegions())) ||
                           (cellB && (cellB->GetAnimation() || cellB->HasRegions()));
      AnimBlendNode* loco = AnimSet_FindBlendNode(set, baseChildId);
      if (content && !loco) {
        // The locomotion group left the tree while empty (the one made at
        // start-up does so at the model's first update): a new one takes its
        // place under the base group, with nothing to fade from.
        RestartLocomotionLayer(0.0f, sync, true, false);
        // The restart stores a new id in baseChildId, so the group has to be looked up again.
        loco = AnimSet_FindBlendNode(set, baseChildId);
      }
      if (content && loco) {
        PlayingFadeLink* link = new PlayingFadeLink();
        BlendLink_SetFadeTimes(link, fadeTime, 0.0f);
        link->flags |= kLinkLayerBlend;
        AnimBlendNode* group = AnimSet_AddBlendNode(set, kCharCellGroup, 7 | kNodeFirstFreeId, 0x30000, link, loco, model);
        cellGroupId = group ? group->id : 0;
      }
    } else {
      // When the speeds step up from Idle/Slow to Slow/Medium, Slow moves from side 1 to side 0
      // with its node, and its animations go on without a break. The branch below does the same
      // for a step down.
      if (cellA && cellA == nextCell) {
        LocoClearSide(this, 0);
        sides[0] = sides[1];
        sides[1] = CharCellSide();
        // The moved node takes the sort key of its new side, so that the order under the group
        // still fits.
        if (AnimBlendNode* n = AnimSet_FindBlendNode(set, sides[0].nodeId)) n->sortKey = 0x30001;
      } else if (cellB && cellB == currentCell) {
        LocoClearSide(this, 1);
        sides[1] = sides[0];
        sides[0] = CharCellSide();
        if (AnimBlendNode* n = AnimSet_FindBlendNode(set, sides[1].nodeId)) n->sortKey = 0x30000;
      }
      if (!cellA) LocoClearSide(this, 0);
      if (!cellB) LocoClearSide(this, 1);
    }
    // Read while dominantAnimId still names the animation that led before the change;
    // UpdateDirections sets the new one further down.
    const float previousPhase = LocoDominantPhase(this);
    currentCell = cellA;
    nextCell = cellB;
    AnimBlendNode* group = AnimSet_FindBlendNode(set, cellGroupId);
    const AnimSetEntry* cells[2] = {cellA, cellB};
    for (int i = 0; i < 2; ++i) {
      // A side that kept its node goes on playing and is left alone.
      if (!cells[i] || sides[i].nodeId || !group) continue;
      AnimBlendNode* node = LocoMakeSideNode(this, group, i);
      if (!node) continue;
      // A cell with regions gets only an empty node here. UpdateDirections, called below, fills it
      // once it knows the direction.
      if (!cells[i]->HasRegions() && cells[i]->GetAnimation()) {
        sides[i].animA = CharAnimCtrl_PlayByHash(this, sync ? 0x1C1000D : 0x1C0000D, 0x30000, cells[i]->GetAnimation(),
                                                 new BlendLink(), node, (keepPhase && !muted) ? previousPhase : -1.0f);
        sides[i].speedA = cells[i]->GetSpeedFactor();
        sides[i].entryA = cells[i];
        PlayCellOverlays(cells[i], node, false);
        LocoStartLean(this, &sides[i], cells[i], node, sync, false);
      }
    }
  } else if (muted) {
    for (CharCellSide& s : sides) {
      const uint32_t ids[2] = {s.animA, s.animB};
      for (uint32_t id : ids)
        if (AnimInstance* a = LocoInstance(model, id))
          if (a->inLink) a->inLink->fadeWeight = 0.0f;
    }
  }
  UpdateDirections(angle, sync, keepPhase);
  for (CharCellSide& s : sides) {
    const uint32_t ids[2] = {s.leanNegId, s.leanPosId};
    const float values[2] = {leanNeg, leanPos};
    for (int i = 0; i < 2; ++i) {
      AnimInstance* a = LocoInstance(model, ids[i]);
      if (!a) continue;
      // The lean value itself is the time, so the pose follows leanNeg and leanPos directly from
      // call to call.
      a->time = values[i];
      AnimInstance_SetLoopCount(a, values[i]);
      if (a->inLink) a->inLink->fadeWeight = values[i] > 0.0f ? 1.0f : 0.0f;
    }
  }
  // Cleared only now, because UpdateDirections still reads flag 0x10. This also allows
  // UpdateMovement to start the next transition.
  locomotionFlags = 0;
}

// Chooses for each side with regions the pair of directions that fits the angle, then names the
// dominant animation, sets the weight between the sides and gives all four animations one length.
// Cells without regions skip the first part but take part in the rest.
void CharAnimCtrl::UpdateDirections(float angle, bool sync, bool keepPhase) {
  if (!model) return;
  const int dominant = cellBlend > 0.5f ? 1 : 0;
  const AnimSetEntry* cells[2] = {currentCell, nextCell};
  for (int i = 0; i < 2; ++i) {
    const AnimSetEntry* cell = cells[i];
    CharCellSide& s = sides[i];
    if (!cell || !cell->HasRegions() || !s.nodeId) continue;
    LocoCandidate c[2];
    const uint32_t count = LocoCandidates(cell, angle, c);
    // No region covers the angle, so the side keeps playing what it has.
    if (count == 0) continue;
    if (!AnimSet_FindBlendNode(&model->animSet, s.nodeId)) {
      // A side node that found no direction to play stayed empty and was
      // removed: now that there is one, the side starts again under the
      // cell group.
      AnimBlendNode* group = AnimSet_FindBlendNode(&model->animSet, cellGroupId);
      s = CharCellSide();
      if (!group || !LocoMakeSideNode(this, group, i)) continue;
    }
    const float fade = GetDirectionFadeTime();
    int32_t pick = -1;
    bool replay = true;
    float playFade = fade;
    // A transition has already fixed the region for the dominant side, and that choice goes before
    // the rules below.
    if (i == dominant && (locomotionFlags & 0x10)) {
      for (uint32_t k = 0; k < count; ++k)
        if (c[k].region == regionIndex) pick = int32_t(k);
    }
    if (pick < 0) {
      int32_t current = -1;
      for (uint32_t k = 0; k < count; ++k)
        if (c[k].region == s.region) current = int32_t(k);
      if (current < 0) {
        // The side's region no longer fits the angle. Of two candidates the second wins if the
        // angle is in its core or if the first is the region the side was in before.
        pick = (count == 2 && (s.previousRegion == c[0].region || c[1].inCore)) ? 1 : 0;
      } else if (count == 2 && c[1 - current].inCore) {
        // While the current region still fits, the side leaves it only once the angle reaches the
        // core of the other one. This keeps it from flipping to and fro in the overlap.
        pick = 1 - current;
      } else {
        pick = current;
        if (c[current].subInterval == s.subInterval && s.playedPair) {
          // In the same gap of the same region the pair is already right, so only the weight of
          // the second animation follows the angle and nothing starts again.
          replay = false;
          s.fraction = c[current].fraction;
          if (AnimInstance* b = LocoInstance(model, s.animB))
            if (b->inLink) b->inLink->fadeWeight = s.fraction;
        } else {
          // Same region but another gap: the pair is swapped without a fade.
          playFade = 0.0f;
        }
      }
    }
    if (!s.playedPair) {
      playFade = 0.0f;
      // With no dominant animation the new pair finds no phase to take over and starts with -1.
      if (!keepPhase) dominantAnimId = 0;
    }
    if (!replay) continue;
    const AnimSetRegion* region = cell->GetRegion(uint32_t(c[pick].region));
    int32_t sub = c[pick].subInterval < 0 ? 0 : c[pick].subInterval;
    // A pair needs the item at sub and the one after it, so the last item cannot start a pair.
    if (region && uint32_t(sub + 1) < region->itemCount) {
      const AnimSetRegionItem* a = region->items[sub];
      const AnimSetRegionItem* b = region->items[sub + 1];
      if (a && b && a->GetAnimation() && b->GetAnimation()) {
        // Remembered before the region is overwritten; the choice in an overlap above looks at it.
        s.previousRegion = s.region;
        s.region = c[pick].region;
        s.subInterval = sub;
        LocoPlayDirectionalPair(this, a, b, i, c[pick].fraction, sync, playFade);
      }
    }
  }
  // The dominant animation carries the event clock.
  const CharCellSide& d = sides[dominant];
  const uint32_t newDominant = (d.animB && d.fraction > 0.5f) ? d.animB : d.animA;
  for (const CharCellSide& s : sides) {
    const uint32_t ids[2] = {s.animA, s.animB};
    for (uint32_t id : ids)
      if (AnimInstance* a = LocoInstance(model, id)) {
        // Just one of the blended animations may send events, or the same step would be reported
        // up to four times.
        if (id == newDominant) a->playWord |= kPlayEvents;
        else a->playWord &= ~kPlayEvents;
      }
  }
  dominantAnimId = newDominant;
  if (AnimBlendNode* n = AnimSet_FindBlendNode(&model->animSet, sides[0].nodeId))
    if (n->outLink) n->outLink->fadeWeight = cellBlend;
  // One cycle duration for all four animations.
  float durations[2] = {0.0f, 0.0f};
  for (int i = 0; i < 2; ++i) {
    const CharCellSide& s = sides[i];
    AnimInstance* a = LocoInstance(model, s.animA);
    AnimInstance* b = LocoInstance(model, s.animB);
    // The speed factor scales the length of the clip, so a factor of 2 gives a cycle twice as
    // long.
    const float da = a && a->clip ? a->clip->timeValue * s.speedA : 0.0f;
    const float db = b && b->clip ? b->clip->timeValue * s.speedB : 0.0f;
    durations[i] = b ? da + (db - da) * s.fraction : da;
  }
  float duration = durations[0];
  // With sides of 1.2 s and 0.8 s and a cellBlend of 0.25 the common cycle is 1.1 s. If only one
  // side plays, its length is used unchanged.
  if (sides[0].animA && sides[1].animA) duration = durations[0] + (durations[1] - durations[0]) * cellBlend;
  else if (!sides[0].animA) duration = durations[1];
  // One shared length keeps the blended steps in time with each other. A length of 0, as when no
  // clip is found, is skipped because the rate is its inverse.
  if (duration > 0.0f) {
    for (const CharCellSide& s : sides) {
      const uint32_t ids[2] = {s.animA, s.animB};
      for (uint32_t id : ids)
        if (AnimInstance* a = LocoInstance(model, id)) {
          a->duration = duration;
          a->rate = 1.0f / duration;
        }
    }
  }
}

// ---- Cell queries -------------------------------------------------------------------

void CharAnimCtrl::PauseCellAnims() {
  for (const CharCellSide& s : sides) {
    const uint32_t ids[2] = {s.animA, s.animB};
    for (uint32_t id : ids)
      if (AnimInstance* a = LocoInstance(model, id))
        if (a->PlayState() == kPlayPlaying && a->PendingState() != 3) a->SetPending(kPlayPaused);
  }
}

void CharAnimCtrl::PlayCellAnims() {
  for (const CharCellSide& s : sides) {
    const uint32_t ids[2] = {s.animA, s.animB};
    for (uint32_t id : ids)
      if (AnimInstance* a = LocoInstance(model, id))
        if (a->PlayState() != kPlayPlaying) AnimInstance_Play(a);
  }
}

bool CharAnimCtrl::IsCellAnimDone() {
  AnimInstance* a = LocoInstance(model, dominantAnimId);
  // Without a dominant animation the answer is true, so a caller that waits for the end is not
  // held up.
  return !(a && !a->IsFinished());
}

void CharAnimCtrl::SetCellAnimsLooping(bool on) {
  for (const CharCellSide& s : sides) {
    const uint32_t ids[2] = {s.animA, s.animB};
    for (uint32_t id : ids)
      if (AnimInstance* a = LocoInstance(model, id)) {
        if (on) a->flags |= kNodeLoop;
        else a->flags &= ~kNodeLoop;
      }
  }
}

const AnimSetEntry* CharAnimCtrl::GetCurrentCellEntry() const {
  const int i = cellBlend >= 0.5f ? 1 : 0;
  const AnimSetEntry* cell = i ? nextCell : currentCell;
  // At the ends of the blend one cell is null, so the other one answers.
  if (!cell) cell = i ? currentCell : nextCell;
  if (!cell || !cell->HasRegions()) return cell;
  const CharCellSide& s = sides[i];
  // A side that has not yet chosen a direction has no item to name, and the cell itself is
  // returned.
  if (s.region < 0 || s.region >= 4 || s.subInterval < 0 || s.subInterval >= 5) return cell;
  const AnimSetRegion* r = cell->GetRegion(uint32_t(s.region));
  // Takes the nearer of the two directions: subInterval 1 with fraction 0.7 gives item 2. Past the
  // end of the region the result is null, not the cell.
  const uint32_t index = uint32_t(s.subInterval) + (s.fraction >= 0.5f ? 1 : 0);
  if (!r || index >= r->itemCount) return nullptr;
  return r->items[index];
}

const AnimSetEntry* CharAnimCtrl::GetGridCellEntry(uint32_t gridId, uint32_t state, uint32_t p, uint32_t speed,
                                                   uint32_t region, uint32_t index) const {
  const AnimSetEntry* cell = AnimSetGrid_GetCell(gridId, state, p, speed);
  if (!cell) return nullptr;
  // A region or index out of range, or an empty item, falls back to the cell itself; null comes
  // back only when the grid has no such cell.
  if (region < cell->GetRegionCount()) {
    const AnimSetRegion* r = cell->GetRegion(region);
    if (r && index < r->itemCount && r->items[index]) return r->items[index];
  }
  return cell;
}

bool CharAnimCtrl::ForwardCellCommand(int32_t command) {
  // Only the dominant animation receives the command. False can mean either that there is none or
  // that it did not handle the command.
  AnimInstance* a = LocoInstance(model, dominantAnimId);
  return a ? a->HandleCommand(command, nullptr) : false;
}

AnimBlendNode* CharAnimCtrl::GetCurrentCellNode() {
  if (!model) return nullptr;
  if (currentSpeed == 0) return AnimSet_FindBlendNode(&model->animSet, sides[0].nodeId);
  if (nextSpeed == 0) return AnimSet_FindBlendNode(&model->animSet, sides[1].nodeId);
  return nullptr;
}
