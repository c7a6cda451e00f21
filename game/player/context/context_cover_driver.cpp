// The cover driver: while the player's body is in cover it does not walk
// freely. Each frame the movement step hands the movement input here; the
// driver decides whether the body leaves cover, emerges, turns a corner,
// stops at the wall's end or slides along the wall, writes the slide into
// coverMove and clears the input whenever the body must stand still. When
// cover is taken it also finds the wall's two ends, and marks an end once
// the body comes within a margin of it.
#include <cmath>

#include "foundation/ids/entity_ids.h"
#include "game/characters/services/game_weapons_item_state.h"
#include "game/characters/services/game_weapons_item_control.h"
#include "app/console.h"
#include "app/console_registry.h"
#include "foundation/math/quat.h"
#include "foundation/time/clock.h"
#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_control.h"
#include "game/characters/actor/actor_queries.h"
#include "game/characters/moves/game_move.h"
#include "game/characters/game_characters.h"
#include "game/characters/shared/player_character_services.h"
#include "game/flow/services/hud_service.h"
#include "game/flow/services/hud_prompts.h"
#include "game/player/context/context_hooks.h"
#include "game/player/context/context_move.h"
#include "game/player/controller/player_controller.h"
#include "animation/services/camera_service.h"

namespace {

constexpr uint32_t kStateCoverEndFound = 0x4;
constexpr uint32_t kStateEndA = 0x400;
constexpr uint32_t kStateEndB = 0x800;
constexpr uint32_t kMoveOptionContext = 1u << 6;
constexpr uint16_t kGroundFlags = 0x6000;
// The end search walks along the wall in strides, then halves the last one.
constexpr float kEndStride = 0.5f;
constexpr int32_t kEndStrides = 16;
constexpr int32_t kEndRefinements = 5;

Vec3 CoverRaised(Vec3 p, float h) {
  p.y -= h;
  return p;
}

void SetPosture(Actor* a, uint32_t code) {
  if (Actor_GetPostureCode(a) != code) Actor_SetPostureCode(a, code);
}

void Trace(const Actor* a, const char* what, int32_t code) {
  if (GameCharacters_Tracing()) Console_PrintfNarrow("Corvane.TraceCharacters: body %u %s %d", a->guid, what, int(code));
}

// The distance to the wall face straight behind the body at `along` metres
// along the tangent (999 when the wall does not reach there).
float WallBehind(const ContextMoveState* s, const Vec3& tangent, float along, Vec3* normal) {
  const ContextMoveTuning& t = ContextMove_Tuning();
  const Vec3 from = CoverRaised(Vec3_Add(s->probeOrigin, Vec3_Scale(tangent, along)), t.CoverHeight / 2);
  const float reach = 1.5f * t.BodyDepth;
  const float d = ContextMove_RayTest(from, reach, Vec3_Neg(s->bodyDirection), kProbeIgnoreB, s->ignoreBodyId, 0.0f,
                                      false, normal);
  return d < reach ? d : 999.0f;
}

// One end of the wall along `tangent`: its direction (the wall's normal
// there), the point of its face at half cover height (where the probes
// run, as the search's spots), and the tangent past the end.
// A wall across the path ends the search where it stands.
void FindCoverEnd(const ContextMoveState* s, const Vec3& tangent, Vec3 end[3]) {
  const ContextMoveTuning& t = ContextMove_Tuning();
  const float across = ContextMove_RayTest(CoverRaised(s->probeOrigin, t.CoverHeight / 2), kEndStride * kEndStrides,
                                           tangent, kProbeIgnoreB, s->ignoreBodyId, 0.0f, false, nullptr);
  const float limit = across < kEndStride * kEndStrides ? across : kEndStride * kEndStrides;
  Vec3 normal = s->bodyDirection, n{0, 0, 0};
  float lastHit = 0.0f, depth = WallBehind(s, tangent, 0.0f, &n);
  if (depth == 999.0f) depth = t.BodyDepth;
  float miss = -1.0f;
  for (int32_t k = 1; k <= kEndStrides; ++k) {
    const float x = float(k) * kEndStride > limit ? limit : float(k) * kEndStride;
    const float d = WallBehind(s, tangent, x, &n);
    if (d == 999.0f) {
      miss = x;
      break;
    }
    lastHit = x;
    depth = d;
    normal = n;
    if (x >= limit) break;
  }
  if (miss > 0.0f) {
    for (int32_t k = 0; k < kEndRefinements; ++k) {
      const float x = (lastHit + miss) / 2;
      const float d = WallBehind(s, tangent, x, &n);
      if (d == 999.0f) {
        miss = x;
      } else {
        lastHit = x;
        depth = d;
        normal = n;
      }
    }
  }
  end[0] = Vec3_LengthSq(normal) != 0.0f ? ContextMove_Flat(normal) : s->bodyDirection;
  end[1] = Vec3_Sub(CoverRaised(Vec3_Add(s->probeOrigin, Vec3_Scale(tangent, lastHit)), t.CoverHeight / 2),
                    Vec3_Scale(s->bodyDirection, depth));
  end[2] = tangent;
}

// The side of the body's box that leads towards an end (as the end test).
float LeadingHalf(bool right) {
  const ContextBox& b = ContextProbeBox_Get();
  return std::fabs(right ? b.minX : b.maxX);
}

// Raises the end bits once the body comes within ProbeMargin of an end.
void MarkCoverEnds(ContextMoveState* s) {
  const float m = ContextMove_Tuning().ProbeMargin;
  auto reached = [&](const Vec3 end[3], bool right) {
    if (Vec3_LengthSq(end[2]) == 0.0f) return false;
    const Vec3 off = Vec3_Sub(end[1], s->probeOrigin);
    return Vec3_Dot(off, end[2]) - LeadingHalf(right) <= m;
  };
  if (reached(s->coverEndA, true)) s->stateFlags |= kStateEndA;
  if (reached(s->coverEndB, false)) s->stateFlags |= kStateEndB;
}

// The input turned by the camera's yaw, in cover space.
Vec3 CoverSpaceInput(const ContextMoveState* s, const Vec3& input) {
  Actor* a = s->owner;
  PlayerCameraView cam;
  const Vec3 view = CameraService_Get()->PlayerCamera_View(a, &cam) ? cam.aim : s->facing;
  const float yaw = std::atan2(view.x, view.z);
  Quat q;
  Quat_FromEuler(&q, Vec3{0.0f, yaw, 0.0f});
  Vec3 w;
  Quat_RotateVec3(q, &w, input);
  if (s->bodyFlags & kBodyCoverSliding) return Vec3_MulMatrix3(w, s->probeBasis);
  return Vec3_Neg(Vec3_MulMatrix3(w, a->GetOrientation()));
}

// The controller's weapon item cannot interact now.
bool ItemBusy(Actor* a) {
  WeaponHolder* holder = nullptr;
  const uint32_t item = Actor_GetWeaponItemOf(a, &holder);
  if (!item) return false;
  return GameWeaponsItemState_Get()->WeaponItem_StateWord(holder, item) == 0 &&
         GameWeaponsItemControl_Get()->WeaponItem_NoInteraction(holder, item);
}

void FindCoverEnds(ContextMoveState* s) {
  const Vec3 tangent = ContextMove_Flat(Matrix3_Column(s->probeBasis, 0));
  FindCoverEnd(s, tangent, s->coverEndA);
  FindCoverEnd(s, Vec3_Neg(tangent), s->coverEndB);
  s->stateFlags &= ~(kStateEndA | kStateEndB);
}

// The ends belong to the wall left behind.
void ForgetCoverEnds(ContextMoveState* s) {
  for (int k = 0; k < 3; ++k) s->coverEndA[k] = s->coverEndB[k] = Vec3{0, 0, 0};
  s->stateFlags &= ~(kStateEndA | kStateEndB);
}

void Leave(ContextMoveState* s, Vec3* moveInput, const Vec3& direction, bool keepPosition) {
  s->requestedAction = kContextExitCover;
  s->requestedDirection = direction;
  if (!keepPosition) s->requestedPosition = Vec3{0, 0, 0};
  Trace(s->owner, "leaves cover with context action", kContextExitCover);
  ContextMove_Commit(s, true);
  ForgetCoverEnds(s);
  *moveInput = Vec3{0, 0, 0};
}

}  // namespace

uint32_t ContextMove_ChooseCoverPosture(ContextMoveState* s, bool left, bool right, bool idle) {
  const ContextMoveTuning& t = ContextMove_Tuning();
  Actor* a = s->owner;
  const bool aligned = std::fabs(Vec3_Dot(s->facing, s->bodyDirection)) <= t.CoverSideCos;
  const float side = s->bodyDirection.z * s->facing.x - s->bodyDirection.x * s->facing.z;
  const uint32_t code = Actor_GetPostureCode(a);
  const bool atSide = code == 1 || code == 2;
  const bool goLeft = left || (idle && !atSide && side > 0.0f && aligned);
  const bool goRight = right || (idle && !atSide && side < 0.0f && aligned);
  const bool goNone = idle && !atSide && !aligned;
  if ((goLeft && !Actor_IsPosture2Or12(a)) || (goRight && !Actor_IsPosture1Or13(a)) ||
      (goNone && (code == 1 || code == 13 || code == 2 || code == 12)))
    return goLeft ? 12u : goRight ? 13u : 11u;
  return code;
}

void ContextMove_UpdateCover(ContextMoveState* s, Vec3* moveInput, bool fire, bool cover, bool sprint) {
  Actor* a = s->owner;
  PlayerController* pc = a ? Actor_GetControllerIfPlayer(a->guid) : nullptr;
  if (!pc) return;
  const ContextMoveTuning& t = ContextMove_Tuning();
  const bool idle = Vec3_LengthSq(*moveInput) < 0.010000001f;
  // 2. The body's cover bits and the probe geometry.
  s->bodyFlags &= ~(kBodyAtSideEdge | kBodyCoverMoving | kBodyPostureChanged | kBodyCoverSliding);
  if (Actor_IsPosture1Or2(a)) s->bodyFlags |= kBodyAtSideEdge;
  if (Actor_IsPosture4To6(a)) s->bodyFlags |= kBodyCoverMoving;
  if ((s->bodyFlags & kBodyCoverMoving) && Actor_GetPostureCode(a) == kPostureEmergedOver &&
      !(a->flags & kActorFlagBit19))
    s->bodyFlags |= kBodyCoverSliding;
  const bool sliding = (s->bodyFlags & kBodyCoverSliding) != 0;
  const bool moving = (s->bodyFlags & kBodyCoverMoving) != 0;
  const bool wasSliding = Vec3_LengthSq(s->coverMove) > 0.0f;
  s->coverMove = Vec3{0, 0, 0};
  if (!(s->bodyFlags & kBodyAtSideEdge)) s->stateFlags &= ~kStateEmergeSideways;
  if (sliding) s->bodyDirection = s->requestedDirection;
  ContextMove_SetProbeDirection(s, Vec3_Neg(s->bodyDirection));
  // 3-4. The input in cover space and its class.
  Vec3 l{0, 0, 0};
  if (!idle) l = CoverSpaceInput(s, *moveInput);
  const float len = Vec3_Length(l);
  const float nz = len > 0.0f ? l.z / len : 0.0f;
  const bool towards = nz > t.CoverInputCos && l.z > 0.8f;
  const bool away = nz < -t.CoverInputCos && l.z < -0.8f;
  const bool left = !towards && !away && l.x < -0.3f;
  const bool right = !towards && !away && l.x > 0.3f;
  (void)towards;
  // 5.
  const bool coverBlocked = pc->blockAllTimer > 0.0f || PlayerCtrl_IsActionBlocked(pc, kSlotCover);
  s->activeAction = 0;
  s->requestedAction = 0;
  // 6. A move runs.
  const GameMove* move = Actor_GetCurrentMove(a);
  if ((move && !(move->options & kMoveOptionContext)) || (s->stateFlags & kStateCommitted)) {
    s->stateFlags &= ~kStateCoverEndFound;
    if (Actor_IsCurrentMoveState5(a)) s->stateFlags &= ~(kStateEndA | kStateEndB);
    const bool entering = Actor_IsCurrentMoveState14(a) || Actor_IsCurrentMoveState4(a);
    if ((Actor_IsCurrentMoveState13(a) || entering) && cover) {
      SetPosture(a, 0);
    } else if (entering && Actor_GetPostureCode(a) != kPostureEnteringCover) {
      s->bodyDirection = s->requestedDirection;
      const uint32_t before = Actor_GetPostureCode(a);
      const uint32_t code = ContextMove_ChooseCoverPosture(s, left, right, idle);
      if (code != before) {
        Actor_SetPostureCode(a, code);
        Trace(a, "takes cover in posture", int32_t(code));
        // Cover is taken: find the wall's two ends from here.
        if (before == 0 || before == 9) {
          ContextMove_SetProbeDirection(s, Vec3_Neg(s->bodyDirection));
          FindCoverEnds(s);
        }
      }
    }
    return;
  }
  // 7. Leave cover.
  if (!coverBlocked && (cover || a->moveMode != 4 || sprint || (fire && !moving))) {
    const bool byFire = !cover && a->moveMode == 4 && !sprint;
    Leave(s, moveInput, Vec3{1, 0, 0}, a->moveMode == 1);
    if (byFire && !ContextMove_IsFacingAlongBody(s)) pc->flags |= kPcFlagFrame;
    return;
  }
  // 8. Context actions in cover.
  const bool prompted = ContextMove_Prompted();
  if (ContextMoveControls_Get()->SlotActive(pc, kSlotContextMove) || prompted) {
    ContextMove_Evaluate(s);
    if (!prompted || (s->stateFlags & kStateCommitted)) {
      if ((s->bodyFlags & (kBodyAtSideEdge | kBodyCoverMoving)) || (s->stateFlags & kStateCommitted))
        *moveInput = Vec3{0, 0, 0};
      return;
    }
  }
  // 9.
  s->probeFlags = kProbeIgnoreB;
  if (sliding) s->bodyDirection = s->requestedDirection;
  ContextMove_SetProbeDirection(s, Vec3_Neg(s->bodyDirection));
  // A body put in cover without the enter move finds its wall's ends now.
  if (Vec3_LengthSq(s->coverEndA[2]) == 0.0f && Vec3_LengthSq(s->coverEndB[2]) == 0.0f) FindCoverEnds(s);
  MarkCoverEnds(s);
  // 10. Pushing away long enough leaves cover in the pushed direction.
  if (idle || moving || coverBlocked) {
    s->pushTime = 0.0f;
  } else {
    s->pushTime = away ? s->pushTime + GameClock_Step() : 0.0f;
    if (s->pushTime > t.ExitCoverPushTime) {
      s->pushTime = 0.0f;
      Leave(s, moveInput, Vec3_Normalized(l), false);
      return;
    }
  }
  // 11. Cover posture requests.
  const bool normal = pc->wantedView == 1 && !(a->flags & kActorFlagBit19);
  const bool itemBusy = ItemBusy(a);
  if (moving && (normal || itemBusy)) {
    s->requestedAction = kContextEnterCoverFromPosture;
    if (sliding) {
      if (Vec3_DistanceSq(s->probeOrigin, s->requestedPosition) >= 0.25f) {
        const Vec3 facing = s->facing;
        s->facing = Vec3_Neg(s->bodyDirection);
        if (!ContextMove_FindCoverWall(s)) s->requestedAction = kContextExitCover;
        s->facing = facing;
      }
      s->bodyDirection = Matrix3_Column(a->GetOrientation(), 2);
    } else {
      const ContextBox& box = ContextProbeBox_Get();
      Matrix3 basis;
      Matrix3_FromDirection(&basis, s->requestedDirection);
      const Vec3 at = Vec3_Add(s->requestedPosition, Vec3_Scale(s->requestedDirection, 0.01f));
      if (!ContextMove_SweepBox(box, at, basis, 0, s->ignoreBodyId, false, true, false, true))
        s->requestedAction = kContextExitCover;
    }
    ContextMove_Commit(s, true);
    *moveInput = Vec3{0, 0, 0};
    return;
  }
  if (!moving && (!normal || prompted)) {
    ContextMove_TestCoverEmerge(s);
    if (ContextMove_IsFacingAlongBody(s) && !normal && !itemBusy) {
      s->requestedAction = kContextCoverEmerge;
      s->requestedDirection = Vec3_Neg(s->bodyDirection);
      ContextMove_Commit(s, true);
      return;
    }
    if (s->requestedAction != 0) {
      if (!normal && !itemBusy) {
        ContextMove_Commit(s, true);
        return;
      }
    } else if (pc->wantedView == 4 && !itemBusy) {
      Leave(s, moveInput, Vec3{1, 0, 0}, false);
      return;
    } else if (!normal && !itemBusy) {
      pc->scopeToggle = 0;
      pc->aimToggle = 0;
      return;
    }
  }
  // 12. The posture code.
  if (moving && !sliding) {
    *moveInput = Vec3{0, 0, 0};
    return;
  }
  if (!moving && !sliding) {
    // Only a posture that changed goes on without a side input: an input
    // straight towards or away from the wall must not reach the wall-end
    // turn below, whose test holds for neither side.
    const uint32_t code = ContextMove_ChooseCoverPosture(s, left, right, idle);
    if (code != Actor_GetPostureCode(a)) {
      SetPosture(a, code);
      s->bodyFlags |= kBodyPostureChanged;
    }
    s->stateFlags &= ~kStateCoverEndFound;
  }
  // 13. The side direction and the prompts.
  const Vec3 tangent = ContextMove_Flat(Matrix3_Column(s->probeBasis, 0));
  if (left) s->probeDirection = Vec3_Neg(tangent);
  if (right) s->probeDirection = tangent;
  if (s->activeAction != 0) HudPrompts_Get()->HudPrompt_OnGameEvent(uint32_t(s->activeAction), kEntityGuidNone);
  if (s->requestedAction != 0) HudPrompts_Get()->HudPrompt_OnGameEvent(uint32_t(s->requestedAction), kEntityGuidNone);
  // 14.
  if (!left && !right && !(s->bodyFlags & kBodyPostureChanged)) {
    *moveInput = Vec3{0, 0, 0};
    return;
  }
  // 15. Keep the wall distance while moving in cover.
  if (sliding) {
    const float d = ContextMove_RayTest(CoverRaised(s->probeOrigin, t.CoverHeight / 2), 1.5f * t.BodyDepth,
                                        Vec3_Neg(s->requestedDirection), s->probeFlags, s->ignoreBodyId, 0.0f, false,
                                        nullptr);
    if (d != 999.0f) s->probeOrigin = Vec3_Sub(s->probeOrigin, Vec3_Scale(s->requestedDirection, d - t.BodyDepth));
  }
  s->bodyFlags &= ~kBodyPostureChanged;
  Vec3_Normalize(&s->probeDirection);
  // 16. At the side edge already, or a corner across the path.
  if ((left || right) && (s->bodyFlags & kBodyAtSideEdge) &&
      ((right && Actor_IsPosture1Or13(a)) || (left && Actor_IsPosture2Or12(a)))) {
    *moveInput = Vec3{0, 0, 0};
    return;
  }
  if (left || right) {
    s->probeFlags = 0x10;
    ContextMove_TestCornerTurn(s, moveInput);
    s->probeFlags = kProbeIgnoreB;
  }
  // 17.
  if (s->requestedAction == kContextCornerTurn || Vec3_LengthSq(*moveInput) == 0.0f) {
    *moveInput = Vec3{0, 0, 0};
    if (s->requestedAction == kContextCornerTurn) {
      Trace(a, "turns a cover corner with context action", kContextCornerTurn);
      ContextMove_Commit(s, true);
      return;
    }
    if ((left || right) && !sliding) SetPosture(a, right ? 1u : 2u);
    return;
  }
  // 18. Ground at the side.
  s->probeFlags = kGroundFlags;
  const float q = t.CoverProbeLength, m = t.ProbeMargin, H = t.CoverHeight;
  const Vec3 S = Vec3_Add(s->probeOrigin, Vec3_Scale(s->probeDirection, q));
  Vec3 groundNormal{0, 0, 0};
  const float g = ContextMove_RayTest(CoverRaised(S, m + H), 2 * (m + H), Vec3{0, 1, 0}, kGroundFlags, s->ignoreBodyId, 0.0f,
                                      false, &groundNormal);
  if (g == 999.0f || std::fabs(groundNormal.y) <= t.MaxSlopeCos) {
    *moveInput = Vec3{0, 0, 0};
    return;
  }
  const Vec3 slope = Vec3_PerpendicularComponent(Matrix3_Column(s->probeBasis, 0), groundNormal);
  if (Vec3_Dot(slope, Vec3_Neg(Matrix3_Column(s->probeBasis, 2))) >= t.CoverWallCos) {
    *moveInput = Vec3{0, 0, 0};
    return;
  }
  s->probeFlags = kProbeIgnoreB;
  Vec3 P = S;
  P.y += g - q;
  // 19. The wall's end reached.
  if ((!right || (s->stateFlags & kStateEndA)) && (!left || (s->stateFlags & kStateEndB))) {
    Vec3 n{0, 0, 0};
    ContextMove_RayTest(CoverRaised(s->probeOrigin, H / 2), q, Vec3_Neg(s->bodyDirection), kProbeIgnoreB, s->ignoreBodyId,
                        0.0f, false, &n);
    const Vec3* end = right && (s->stateFlags & kStateEndA) ? s->coverEndA : s->coverEndB;
    s->requestedDirection = end[0];
    // From half cover height down to the feet, out of the wall.
    s->requestedPosition = Vec3_Add(CoverRaised(end[1], -H / 2), Vec3_Scale(s->requestedDirection, t.BodyDepth));
    if (Vec3_Dot(n, s->requestedDirection) > 0.9999f) {
      s->requestedAction = kContextCornerTurn;
      ContextMove_SetCoverTarget(s, &s->requestedPosition, s->requestedDirection);
      Trace(a, "turns at the cover's end with context action", kContextCornerTurn);
      ContextMove_Commit(s, true);
      *moveInput = Vec3{0, 0, 0};
      s->stateFlags &= ~(kStateEndA | kStateEndB);
      return;
    }
  } else if (!(s->stateFlags & kStateCoverEndFound)) {
    // 20. Does the wall go on beside the body?
    const Vec3 at = Vec3_Sub(P, Vec3_Scale(s->bodyDirection, t.BodyDepth - 0.02f));
    const float x0 = l.x <= 0.0f ? -m : 0.0f, x1 = l.x <= 0.0f ? 0.0f : m;
    const ContextBox upper{x0, x1, -H - m, m - H, -m, m};
    const ContextBox lower{x0, x1, -H / 4 - m, m - H / 4, -m, m};
    const bool upperFree = ContextMove_SweepBox(upper, at, s->probeBasis, kProbeIgnoreB, s->ignoreBodyId, true, false,
                                                true, false);
    const bool lowerFree = ContextMove_SweepBox(lower, at, s->probeBasis, s->probeFlags, s->ignoreBodyId, true, false,
                                                true, false);
    if (upperFree || lowerFree) {
      *moveInput = Vec3{0, 0, 0};
      if (sliding) return;
      SetPosture(a, right ? 1u : 2u);
      ContextMove_TestCoverEnd(s, false, upperFree, lowerFree, right);
      return;
    }
    // 21. The floor at the side.
    const ContextBox cube{-m, m, -m, m, -m, m};
    if (!ContextMove_SweepBox(cube, P, s->probeBasis, kGroundFlags, s->ignoreBodyId, true, false, true, false)) {
      if (sliding && !ContextMove_TestCoverBox(s, true)) {
        *moveInput = Vec3{0, 0, 0};
        return;
      }
      s->probeFlags = kProbeIgnoreB;
    } else {
      *moveInput = Vec3{0, 0, 0};
      if (sliding) return;
      SetPosture(a, right ? 1u : 2u);
      ContextMove_TestCoverEnd(s, true, false, false, right);
      return;
    }
  }
  // 22. Slide.
  if (left || right) {
    s->coverMove = s->probeDirection;
    if (!wasSliding) Trace(a, "slides along the cover in posture", int32_t(Actor_GetPostureCode(a)));
  }
}

Vec3 ContextMove_UpdateCover(Actor* body, const Vec3& input, uint32_t flags) {
  ContextMoveState* s = ContextMove_Of(body);
  if (!s) return input;
  Vec3 moveInput = input;
  ContextMove_UpdateCover(s, &moveInput, (flags & kCoverFire) != 0, (flags & kCoverRequest) != 0,
                          (flags & kCoverSprint) != 0);
  return moveInput;
}
