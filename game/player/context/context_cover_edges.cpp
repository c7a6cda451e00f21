// The tests the cover driver runs while the body slides along a wall: a
// wall across the path it can turn onto, the wall's end where it stops, the
// step out of cover (sideways round the edge or straight up over it) and
// the room above the cover.
#include <cmath>

#include "game/characters/shared/player_character_services.h"
#include "game/player/context/context_move.h"

namespace {

// These flags take effect partway through the corner test: the casts along the path use the
// caller's flags, the later ones these.
constexpr uint16_t kCornerFlags = 0x4010;

// Up is negative y, so a negative h lowers the point.
Vec3 EdgeRaised(Vec3 p, float h) {
  p.y -= h;
  return p;
}

}  // namespace

// Only a missing wall leaves moveInput alone, so the slide carries on. Once a wall is hit, the
// input is zeroed whether or not the turn is granted.
void ContextMove_TestCornerTurn(ContextMoveState* s, Vec3* moveInput) {
  const ContextMoveTuning& t = ContextMove_Tuning();
  const float q = t.CoverProbeLength, W = t.BodyDepth;
  // The body stands W out from its wall, so 0.95 W back leaves the ray 0.05 W off the face, at
  // half the cover's height.
  Vec3 S = EdgeRaised(Vec3_Sub(s->probeOrigin, Vec3_Scale(s->bodyDirection, 0.95f * W)), t.CoverHeight / 2);
  Vec3 n{0, 0, 0};
  float u = ContextMove_RayTest(S, q, s->probeDirection, s->probeFlags, s->ignoreBodyId, 0.0f, false, &n);
  if (u > q) {
    S = Vec3_Add(S, Vec3_Scale(s->bodyDirection, 0.4f * W));
    u = ContextMove_RayTest(S, q, s->probeDirection, s->probeFlags, s->ignoreBodyId, 0.0f, false, &n);
  }
  s->probeFlags = kCornerFlags;
  if (u >= q) {
    s->requestedAction = 0;
    return;
  }
  if (!(s->bodyFlags & kBodyCoverSliding)) {
    Vec3 k{0, 0, 0};
    ContextMove_RayTest(S, 0.1f * W, Vec3_Neg(s->bodyDirection), kCornerFlags, s->ignoreBodyId, 0.0f, false, &k);
    // The new wall must stand at an accepted angle to the one behind the body, and be close to
    // upright.
    if (Vec3_Dot(k, n) >= t.CornerWallCos && std::fabs(n.y) <= t.WallTiltSin) {
      Matrix3 M;
      Matrix3_FromDirection(&M, n);
      const ContextBox& box = ContextProbeBox_Get();
      const bool toMinus = moveInput->x <= 0.0f;
      Vec3 side = toMinus ? Matrix3_Column(M, 0) : Vec3_Neg(Matrix3_Column(M, 0));
      const float w = toMinus ? box.minX : box.maxX;
      Vec3_Normalize(&side);
      Vec3 spot = Vec3_Add(Vec3_Add(S, Vec3_Scale(s->probeDirection, u)), Vec3_Scale(side, std::fabs(w)));
      if (ContextMove_TestCoverSpot(s, &spot, n, true)) {
        // The spot test may have slid the spot along the wall, so its distance from the start is
        // measured again; with q at 0.8 it must exceed 0.3.
        if (Vec3_Dot(Vec3_Sub(spot, S), side) > 0.375f * q) {
          // Undoes the half-height raise and stands the body W out from the new wall.
          s->requestedPosition = Vec3_Add(EdgeRaised(spot, -t.CoverHeight / 2), Vec3_Scale(n, W));
          s->requestedDirection = n;
          s->requestedAction = kContextCornerTurn;
          s->probeFlags = kProbeIgnoreB;
          // Must follow the action: it drops the point to the ground, or clears the action when
          // there is none to stand on.
          ContextMove_SetCoverTarget(s, &s->requestedPosition, s->requestedDirection);
        } else {
          s->requestedAction = 0;
        }
        *moveInput = Vec3{0, 0, 0};
        return;
      }
    }
  }
  *moveInput = Vec3{0, 0, 0};
  s->requestedAction = 0;
}

void ContextMove_TestCoverEnd(ContextMoveState* s, bool castFloor, bool castUpper, bool castLower, bool right) {
  const ContextMoveTuning& t = ContextMove_Tuning();
  const float m = t.ProbeMargin, q = t.CoverProbeLength, d = t.BodyDepth;
  // Set even when no end is found below; the emerge test reads it to try the sideways step.
  s->bodyFlags |= kBodyAtSideEdge;
  const Vec3 back = Vec3_Neg(s->probeDirection);
  const Vec3 beyond = Vec3_Add(s->probeOrigin, Vec3_Scale(s->probeDirection, m + q));
  // Lies m inside the wall's face, so a cast back along the slide meets the wall's end.
  const Vec3 behind = Vec3_Sub(beyond, Vec3_Scale(s->bodyDirection, d + m));
  float e = 999.0f;
  auto cast = [&](const Vec3& from) {
    const float r = ContextMove_RayTest(from, q, back, s->probeFlags, s->ignoreBodyId, 0.0f, false, nullptr);
    // The shortest cast back marks the part that reaches farthest along the slide.
    if (r < e) e = r;
  };
  if (castUpper) cast(EdgeRaised(behind, t.CoverHeight - m));
  if (castLower) cast(EdgeRaised(behind, t.CoverHeight / 4));
  // Starts m below the feet, to meet the edge of the floor instead of the wall.
  if (castFloor) cast(EdgeRaised(beyond, -m));
  if (e == 999.0f) return;
  const ContextBox& box = ContextProbeBox_Get();
  const float w = right ? box.minX : box.maxX;
  // Distance from the body to the end: with m 0.1, q 0.8 and e 0.3 it is 0.6, and a box side of
  // 0.25 makes the move 0.35.
  const float g = m + q - e;
  const Vec3 p = Vec3_Add(s->probeOrigin, Vec3_Scale(s->probeDirection, g - std::fabs(w)));
  if (Vec3_DistanceSq(p, s->probeOrigin) < m * m) return;
  s->requestedPosition = p;
  s->requestedDirection = s->probeDirection;
  s->probeOrigin = p;
  s->requestedAction = kContextStopAtEnd;
  ContextMove_SetCoverTarget(s, &s->requestedPosition, s->bodyDirection);
  // The stop has to be committed first, because the emerge test overwrites the requested action
  // and works from the moved probeOrigin.
  ContextMove_Commit(s, true);
  ContextMove_TestCoverEmerge(s);
}

void ContextMove_TestCoverEmerge(ContextMoveState* s) {
  const ContextMoveTuning& t = ContextMove_Tuning();
  const float m = t.ProbeMargin, H = t.CoverHeight;
  s->stateFlags &= ~kStateEmergeSideways;
  float r = t.EmergeSideReachA;
  const ContextBox& box = ContextProbeBox_Get();
  if (s->bodyFlags & kBodyAtSideEdge) {
    s->requestedAction = 0;
    Vec3 side = ContextMove_Flat(Matrix3_Column(s->probeBasis, 0));
    float b = 0.234f;
    if (Actor_IsPosture2Or12(s->owner)) {
      side = Vec3_Neg(side);
      b = 0.534f;
      r = t.EmergeSideReachB;
    }
    Vec3 step = Vec3_Add(Vec3_Scale(side, r), Vec3_Scale(s->bodyDirection, b));
    // Normalizing returns the old length, so L is the full diagonal distance to the target.
    const float L = Vec3_Normalize(&step);
    const Vec3 D = Vec3_Add(s->probeOrigin, Vec3_Scale(step, L));
    const bool pathOk = ContextMove_TestTransitionPath(s->probeOrigin, D, s->bodyDirection, false);
    const float open = ContextMove_RayTest(EdgeRaised(s->probeOrigin, H / 2), L, step, 0, s->ignoreBodyId, 0.0f, false, nullptr);
    const Vec3 edgeFrom =
        EdgeRaised(Vec3_Sub(Vec3_Add(s->probeOrigin, Vec3_Scale(side, r)), Vec3_Scale(s->bodyDirection, 1.1f * t.BodyDepth)),
               H - m);
    // Cast back from beside the body, just behind the wall's face and near its top; a hit shows
    // that the cover ends within the side reach.
    const float edge =
        ContextMove_RayTest(edgeFrom, r, Vec3_Neg(side), s->probeFlags, s->ignoreBodyId, 0.0f, false, nullptr);
    if (open >= L && pathOk && edge < r) {
      const Vec3 target = Vec3_Add(Vec3_Add(s->probeOrigin, Vec3_Scale(side, r)), Vec3_Scale(s->bodyDirection, b));
      const Vec3 dir = Vec3_Neg(s->bodyDirection);
      Matrix3 B;
      Matrix3_FromDirection(&B, dir);
      ContextBox body = box;
      // Lifts the box's bottom by 2m so that the floor does not count as an obstacle.
      body.maxY -= 2 * m;
      const ContextBox slab{box.minX + m, box.maxX - m, -2 * m, 2 * m, box.minZ + m, box.maxZ - m};
      // SweepBox is true when the box is free: the body needs clear room, while the thin slab at
      // its feet must touch ground.
      if (ContextMove_SweepBox(body, target, B, s->probeFlags, s->ignoreBodyId, true, true, true, false) &&
          !ContextMove_SweepBox(slab, target, B, s->probeFlags, s->ignoreBodyId, true, false, true, false)) {
        const float v = ContextMove_VerticalProbe(s, H / 2, 0.0f, EdgeRaised(target, -H / 4));
        if (v <= H / 2) {
          s->stateFlags |= kStateEmergeSideways;
          s->requestedAction = kContextCoverEmerge;
          s->requestedPosition = target;
          // A v of H / 4 keeps the height; the limit of H / 2 lowers the target by H / 4.
          s->requestedPosition.y += v - H / 4;
          s->requestedDirection = dir;
          return;
        }
      }
    }
  }
  // Reached when the body is not at a side edge or any sideways check failed; it then rises
  // straight over the cover.
  if (ContextMove_TestCoverBox(s, false)) {
    s->requestedAction = kContextCoverEmerge;
    s->requestedDirection = Vec3_Neg(s->bodyDirection);
    s->requestedPosition = Vec3_Add(s->probeOrigin, Vec3_Scale(s->bodyDirection, t.EmergeStepReach));
    const float v = ContextMove_VerticalProbe(s, H / 2, 0.0f, EdgeRaised(s->requestedPosition, -H / 4));
    // A probe beyond H / 2 leaves the height as it was and the action still stands, whereas the
    // sideways step is given up.
    if (v <= H / 2) s->requestedPosition.y += v - H / 4;
  } else {
    s->requestedAction = 0;
  }
}

bool ContextMove_TestCoverBox(ContextMoveState* s, bool ahead) {
  // While the body is moving in cover, only the look-ahead form can succeed.
  if ((s->bodyFlags & kBodyCoverMoving) && !ahead) return false;
  const ContextMoveTuning& t = ContextMove_Tuning();
  const float q = t.CoverProbeLength, m = t.ProbeMargin, h = t.CoverHeight, d = t.BodyDepth;
  // The box starts m / 2 above the cover so its top does not block: with h 1.2 and m 0.1 it spans
  // 1.25 to 1.8 above the origin.
  const ContextBox box{0.4f - 0.25f * q, 0.4f + 0.25f * q, -1.5f * h, -h - m / 2, d - m, t.VaultLandingDepth + d};
  Vec3 p = s->probeOrigin;
  if (ahead) p = Vec3_Add(p, Vec3_Scale(s->probeDirection, 2 * m));
  return ContextMove_SweepBox(box, p, s->probeBasis, s->probeFlags, s->ignoreBodyId, true, false, true, false);
}
