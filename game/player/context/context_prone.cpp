// The prone tests: room for a body to lie down (a slide of a small cube
// along walkable ground ahead and behind, and a strip of ground under the
// whole length), the spot a wounded soldier falls to, the turn of a lying
// body (with the edge turn it is offered when stuck) and the crawl that
// must not hang the body over an edge or onto a marked surface.
#include <cmath>

#include "animation/services/vehicle_service.h"
#include "foundation/math/quat.h"
#include "foundation/text/name_hash.h"
#include "foundation/time/clock.h"
#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_control.h"
#include "game/characters/moves/game_move.h"
#include "game/characters/moves/stance_moves.h"
#include "game/characters/character/character.h"
#include "game/player/context/context_hooks.h"
#include "game/player/context/context_move.h"
#include "game/player/game_player.h"
#include "physics/bodies/physics_handle.h"
#include "physics/geometry/ray_query.h"
#include "physics/queries/ray_cast.h"
#include "physics/queries/shape_cast.h"
#include "physics/world/world_collision.h"
#include "game/characters/services/game_weapons_item_control.h"

namespace {

// Decides whether a body can lie down, turn or crawl where it is, and moves the spot along the
// ground when one side lacks room. ContextMove_TestProne and ContextMove_FindProneSpot share the
// cube slide and the ground strip: length missing on one side becomes a shift toward the other,
// and a box sweep checks the shifted pose. The aim limiter feeds a prone body's turn through
// ContextMove_TestTurnByAngle into ContextMove_TestProneTurn, which may leave an edge turn in
// activeAction to commit. The tests read the record's origin and directions, so it must be
// refreshed first, and they overwrite probeFlags.
constexpr uint32_t kProneBoxKey = 0xf159dce1u;
constexpr uint32_t kTurretProneOccupantBox = 0x33e5e679u;
constexpr uint32_t kWeaponClassNoProne = 5;
constexpr uint32_t kActorFlagLiesBackwards = 0x800u;
constexpr float kStripStep = 0.4f;
constexpr float kStripSide = 0.3f;
constexpr float kSlideEpsilon = 0.02f;
constexpr float kSmallTurn = 0.7853982f;
const Vec3 kDown{0, 1, 0};

bool ProneBox(ContextBox* out) { return ContextMove_GetShapeBox(kProneBoxKey, out); }

Vec3 Raise(Vec3 p, float h) {
  p.y -= h;
  return p;
}

// The small cube cast of the slide tests: from `from` by `motion` in the
// basis of `direction`; answers the distance travelled with the contact.
float CubeCast(const Vec3& from, const Vec3& motion, const Vec3& direction, int32_t ignoreId, Vec3* normal,
               uint32_t* surface) {
  const float m = ContextMove_Tuning().ProbeMargin;
  Matrix3 basis;
  Matrix3_FromDirection(&basis, direction);
  ShapeCastQuery q;
  q.start = Vec4_FromVec3(from);
  q.motion = Vec4_FromVec3(motion);
  q.halfExtents = Vec4{m, m, m, 0.0f};
  for (int k = 0; k < 3; ++k) q.rotation[k] = Vec4_FromVec3(Matrix3_Column(basis, k));
  q.ignoreBodyA = ignoreId;
  q.excludeMask = 4;
  q.flags = kShapeCastSinglePass | kShapeCastStatic | kContextCastBodies | kShapeCastWorld;
  ShapeCastResult r;
  Physics_ShapeCast(&r, q);
  if (normal) *normal = Vec4_XYZ(r.normal);
  if (surface) *surface = r.surfaceFlags;
  return Vec3_Length(Vec4_XYZ(r.moved));
}

// Slides the rest of a blocked cast along walkable ground; answers what is
// left of x. The contact of the first cast decides whether to go on.
float SlideOn(float x, const Vec3& from, const Vec3& d, const Vec3& n, uint32_t surface, bool throughMarked,
              int32_t ignoreId) {
  const ContextMoveTuning& t = ContextMove_Tuning();
  Vec3 at = from;
  int guard = 0;
  // The contact must be walkable: its upward share -n.y exceeds the slope cosine, and a surface
  // marked 0x2000 stops the slide unless the caller lets it through. The guard limits it to 15
  // casts. Of 1.0 m, moves of 0.6 and 0.39 leave 0.01, which ends the loop.
  while (x > kSlideEpsilon && -n.y > t.MaxSlopeCos && (!(surface & kProbeIgnoreC) || throughMarked) && ++guard < 16) {
    Matrix3 g;
    Matrix3_FromForwardUp(&g, n, d);
    const Vec3 along = Matrix3_Column(g, 2);
    // Raised by one margin on every pass, so that the cube clears the slope it just touched.
    const Vec3 start = Raise(at, t.ProbeMargin);
    const float moved = CubeCast(start, Vec3_Scale(along, x), along, ignoreId, nullptr, nullptr);
    if (moved <= 0.0f) break;
    at = Vec3_Add(start, Vec3_Scale(along, moved));
    x -= moved;
  }
  return x;
}

bool GroundRay(const Vec3& from, float length, const Vec3& dir, int32_t ignoreId, Vec3* normal) {
  return ContextMove_RayTest(from, length, dir, kProbeIgnoreC, ignoreId, 0.0f, false, normal) < 999.0f;
}

// A ray against the level and the scenery that reports only surfaces
// flagged 0x2000.
bool MarkedRay(const Vec3& from, float length, const Vec3& dir, uint32_t ownerGuid) {
  RayQuery q{};
  q.origin = from;
  q.direction = dir;
  q.maxDistance = length;
  q.ignoreGuid = ownerGuid;
  q.includeMask = kProbeIgnoreC;
  RayHit hit{};
  RayHit_Reset(&hit, q);
  const bool world = WorldCollision_RayCast(q, &hit);
  const bool scenery = Instances_RayCast(q, &hit);
  return world || scenery;
}

Matrix3 BodyOrientation(Actor* a) { return a->physicsHandle ? PhysicsHandle_GetOrientation(a->physicsHandle) : a->GetOrientation(); }

// Picks out the AI body becoming incapacitated: where ContextMove_TestProne refuses others for
// lack of room, this one stays at its place.
bool SoldierLiesInPlace(const ContextMoveState* s, int32_t kind) {
  return kind == 3 && s->owner && Actor_IsAIBody(s->owner);
}

}  // namespace

float ContextMove_SlideClearance(ContextMoveState* s, float x, const Vec3& d, int32_t kind) {
  const float m = ContextMove_Tuning().ProbeMargin;
  // Two margins up, the cube's underside stays one margin above the feet.
  const Vec3 from = Raise(s->probeOrigin, 2 * m);
  Vec3 n{0, 0, 0};
  uint32_t surface = 0;
  const float t = CubeCast(from, Vec3_Scale(d, x), d, s->ignoreBodyId, &n, &surface);
  if (t >= x) return 0.0f;
  return SlideOn(x - t, Vec3_Add(from, Vec3_Scale(d, t)), d, n, surface, kind == 3, s->ignoreBodyId);
}

bool ContextMove_TestGroundStrip(Vec3 p, Vec3 d, const Vec3& up, uint16_t flags, int32_t ignoreId, Vec3* normal,
                                 float length, float* missing) {
  // One step per 0.4 m, held between 2 and 5: 1.7 m gives ceil(4.25) = 5 steps of 0.34, while 3 m
  // is capped at 5 steps of 0.6.
  int32_t n = length > 0.0f ? int32_t(std::ceil(length / kStripStep)) : 2;
  if (n < 2) n = 2;
  if (n > 5) n = 5;
  const float step = length / float(n);
  const float reach = std::fmax(step, 0.3f);
  Matrix3 m;
  // `up` is the horizontal lying direction in the calls here; column 0 of its basis is the
  // sideways axis that separates the two rays.
  Matrix3_FromDirection(&m, up);
  const Vec3 lateral = Matrix3_Column(m, 0);
  for (int32_t i = 0; i < n; ++i) {
    p.x += d.x * step;
    p.z += d.z * step;
    // The rays start `reach` above the height expected from the slope so far and run twice that,
    // so each step tolerates ground that rises or drops by up to `reach`.
    const float top = p.y + d.y * step - reach;
    Vec3 left = Vec3_Add(p, Vec3_Scale(lateral, -kStripSide)), right = Vec3_Add(p, Vec3_Scale(lateral, kStripSide));
    left.y = right.y = top;
    Vec3 nl{0, 0, 0}, nr{0, 0, 0};
    const float dl = ContextMove_RayTest(left, 2 * reach, kDown, flags, ignoreId, 0.0f, false, &nl);
    const float dr = ContextMove_RayTest(right, 2 * reach, kDown, flags, ignoreId, 0.0f, false, &nr);
    if (dl > 2 * reach || dr > 2 * reach) {
      // The failing step and those after it are missing: failing at i = 3 of 5 steps of 0.34
      // reports 0.68.
      if (missing) *missing = float(n - i) * step;
      return false;
    }
    const float hl = top + dl, hr = top + dr;
    p.y = (hl + hr) * 0.5f;
    const Vec3 sum = Vec3_Normalized(Vec3_Add(nl, nr));
    // Roll the strip by the lateral tilt between the two hits.
    const float roll = std::asin(std::fmax(-1.0f, std::fmin(1.0f, -((hr - hl) / (2 * kStripSide)))));
    Quat q;
    Quat_FromAxisAngle(&q, Vec3_Normalized(d), roll);
    Vec3 rolled;
    Quat_RotateVec3(q, &rolled, sum);
    // Normals are summed onto what the caller put in, across several strips in the prone tests;
    // the caller normalises before building a basis.
    if (normal) *normal = Vec3_Add(*normal, rolled);
    Matrix3 g;
    Matrix3_FromForwardUp(&g, rolled, d);
    d = Matrix3_Column(g, 2);
  }
  return true;
}

// Leaves its answer in the record: activeAction, actionDirection and actionPosition. A zero
// actionPosition means that the body lies down where it is. `shift` is positive when the body
// moves back against the lying direction and negative when it moves ahead.
bool ContextMove_TestProne(ContextMoveState* s, int32_t kind) {
  const ContextMoveTuning& t = ContextMove_Tuning();
  Actor* a = s->owner;
  s->stateFlags &= ~(kStateProneShifted | kStateProneKept);
  s->probeFlags = 0;
  ContextBox box;
  if (!a || !ProneBox(&box)) return false;
  if (const uint32_t item = Actor_GetWeaponItem(a))
    if (GameWeaponsItemControl_Get()->WeaponItem_Class(a->weaponHolder, item) == kWeaponClassNoProne) return false;
  const float m = t.ProbeMargin, zMax = box.maxZ, zBack = std::fabs(box.minZ);
  // Direction.
  if (kind == 3) {
    if (a->flags & kActorFlagLiesBackwards) {
      s->activeAction = kContextToIncapacitated;
      s->actionPosition = Vec3{0, 0, 0};
      return true;
    }
    ContextMove_SetProbeDirection(s, Vec3_Neg(s->bodyDirection));
  } else {
    ContextMove_SetProbeDirection(s, s->facing);
    if ((a->flags & kActorFlagSupportMask) == 2) return false;
    const uint32_t posture = Actor_GetPostureCode(a);
    // Posture codes other than 0 and 4 to 6 lie down against the body direction. The origin first
    // moves along that direction to make room for the rear part: zBack 0.8, BodyDepth 0.3 and
    // margin 0.05 move it 0.55. It stays moved until the next refresh.
    if (posture != 0 && (posture < 4 || posture > 6)) {
      ContextMove_SetProbeDirection(s, Vec3_Neg(s->bodyDirection));
      s->probeOrigin =
          Vec3_Add(s->probeOrigin, Vec3_Scale(s->bodyDirection, std::fmax(zBack - t.BodyDepth, 0.0f) + m));
    }
  }
  // Room needed ahead and behind.
  float A = zMax, B = zBack;
  // A is the room asked for ahead and B behind; Amin is what the lying body needs ahead, so A may
  // shrink to it without moving the body.
  const float Amin = zMax;
  const bool running = (s->bodyFlags & kBodyStand) && (s->bodyFlags & kBodySpeedMask) == 2;
  if (kind == 3) {
    A = zMax - box.minZ;
    B = 0.0f;
  } else if (running && Vec3_Dot(s->probeDirection, s->moveDirection) >= 0.7f) {
    // A run within about 45 degrees of the lying direction (cosine 0.7) needs the extra slide
    // ahead and asks for nothing behind.
    A = t.ProneDiveExtra + zMax;
    B = 0.0f;
  }
  if (kind == 1 &&
      ContextMove_RayTest(Raise(s->probeOrigin, 0.01f), t.GroundProbeDepth, kDown, kProbeIgnoreC, s->ignoreBodyId,
                          0.0f, false, nullptr) >= 999.0f)
    return false;
  // Ahead, then behind.
  float shift = 0.0f;
  bool shifted = false;
  float c = ContextMove_SlideClearance(s, A, s->probeDirection, kind);
  if (c < kSlideEpsilon) c = 0.0f;
  if (c > 0.0f) {
    s->stateFlags |= kStateProneShifted;
    // When the shortage eats just the surplus, the plain lengths return: A 2.2 with c 0.5 leaves
    // 1.7, above Amin 1.2. Otherwise the body shifts back: A 1.2 with c 0.3 leaves 0.9, so shift
    // is 0.3 and B grows from 0.6 to 0.9.
    if (A - c >= Amin) {
      A = Amin;
      B = zBack;
    } else {
      shift = Amin - (A - c);
      shifted = true;
      B += shift;
      A -= c;
    }
  }
  if (B > 0.0f) {
    float c2 = ContextMove_SlideClearance(s, B, Vec3_Neg(s->probeDirection), kind);
    if (c2 < kSlideEpsilon) c2 = 0.0f;
    if (c2 > 0.0f) {
      // Short behind with no shift so far moves the body ahead by c2. If it was shifted already it
      // is pinched from both sides, which refuses everyone but the falling soldier.
      if (!shifted) {
        A += c2;
        shift = -c2;
        shifted = true;
        B -= c2;
      } else if (SoldierLiesInPlace(s, kind)) {
        s->stateFlags |= kStateProneKept;
      } else {
        return false;
      }
    }
  }
  // A dive treats ground marked 0x2000 as missing in the strip tests; the other kinds may lie on
  // it.
  if (kind == 1) s->probeFlags |= kProbeIgnoreC;
  // The ground under the body.
  Vec3 N{0, -1, 0};
  if (ContextMove_RayTest(Raise(s->probeOrigin, m), 2 * m, kDown, s->probeFlags, s->ignoreBodyId, 0.0f, false, &N) >=
      999.0f)
    N = Vec3{0, -1, 0};
  Matrix3 G;
  Matrix3_FromForwardUp(&G, N, s->probeDirection);
  // F follows the ground slope, so lengths and shifts are measured along the ground and not
  // horizontally.
  const Vec3 F = Matrix3_Column(G, 2);
  if (!(s->stateFlags & kStateProneKept)) {
    float missing = 0.0f;
    if (!ContextMove_TestGroundStrip(s->probeOrigin, F, s->probeDirection, s->probeFlags, s->ignoreBodyId, &N, A,
                                     &missing)) {
      s->stateFlags |= kStateProneShifted;
      if (A - missing >= Amin) {
        A = Amin;
      } else {
        const float add = kind == 3 ? missing : Amin - (A - missing);
        shift += add;
        B += add;
        shifted = true;
      }
    }
    if (B > 0.0f) {
      float behind = 0.0f;
      if (!ContextMove_TestGroundStrip(s->probeOrigin, Vec3_Neg(F), s->probeDirection, s->probeFlags,
                                       s->ignoreBodyId, &N, B, &behind)) {
        bool moved = false;
        // Ground missing behind can be made up ahead if nothing was short there: the strip ahead
        // is walked again, longer by `behind`.
        if (!(s->stateFlags & kStateProneShifted) &&
            ContextMove_TestGroundStrip(s->probeOrigin, F, s->probeDirection, s->probeFlags, s->ignoreBodyId, &N,
                                        A + behind, nullptr)) {
          shift -= behind;
          shifted = true;
          moved = true;
        }
        if (!moved) {
          if (!SoldierLiesInPlace(s, kind)) return false;
          s->stateFlags |= kStateProneKept;
        }
      }
    }
  }
  if (!(s->stateFlags & kStateProneKept)) {
    Vec3_Normalize(&N);
    Matrix3_FromForwardUp(&G, N, s->probeDirection);
    Vec3 at = Vec3_Add(Vec3_Add(s->probeOrigin, Vec3_Scale(F, A - shift)), Vec3_Scale(N, m));
    if (kind != 3) at = Vec3_Sub(at, Vec3_Scale(F, Amin));
    // Dynamic bodies are not tested, so a character in the way does not refuse the pose.
    if (!ContextMove_SweepBox(box, at, G, 0, s->ignoreBodyId, true, false, true, false)) {
      if (!SoldierLiesInPlace(s, kind)) return false;
      s->stateFlags |= kStateProneKept;
    }
  }
  s->actionDirection = s->probeDirection;
  s->actionPosition = Vec3_Sub(s->probeOrigin, Vec3_Scale(F, shift));
  // A soldier kept in place gets the origin itself, while a spot that did not move gets zero, the
  // sign for staying put.
  if (s->stateFlags & kStateProneKept) s->actionPosition = s->probeOrigin;
  else if (!shifted || shift == 0.0f) s->actionPosition = Vec3{0, 0, 0};
  if (kind == 3) {
    s->activeAction = kContextToIncapacitated;
    return true;
  }
  if (Actor_HasCurrentMove(a)) {
    s->requestedPosition = s->actionPosition;
    s->requestedAction = kContextExitCover;
  }
  s->activeAction = kContextToProne;
  return true;
}

// The same search for a Character, without a context record: position, facing and ignored body
// come from the character, and the body is laid out backwards from its facing. With no character
// or no prone box it answers false before `out` is touched.
bool ContextMove_FindProneSpot(Character* character, Vec3* out) {
  const ContextMoveTuning& t = ContextMove_Tuning();
  ContextBox box;
  if (!character || !ProneBox(&box)) return false;
  *out = Vec3{0, 0, 0};
  const float m = t.ProbeMargin, L = box.maxZ - box.minZ, zBack = std::fabs(box.minZ);
  const Vec3 P = PhysicalObject_GetPosition(character);
  const Vec3 w = ContextMove_Flat(Matrix3_Column(PhysicalObject_GetOrientation(character), 2));
  const int32_t ignoreId = character->handle ? character->handle->bodyId : -1;
  const Vec3 back = Vec3_Neg(w);
  // Room behind, following walkable ground.
  const Vec3 from = Raise(P, 2 * m);
  Vec3 n1{0, 0, 0};
  uint32_t surface = 0;
  const float travelled = CubeCast(from, Vec3_Scale(back, L), back, ignoreId, &n1, &surface);
  float F = 0.0f;
  if (travelled < L - 0.01f) {
    F = SlideOn(L - travelled, Vec3_Add(from, Vec3_Scale(back, travelled)), back, n1, 0, true, ignoreId);
    if (F < kSlideEpsilon) F = 0.0f;
  }
  // The ground normal and the backward direction along it.
  Vec3 N{0, -1, 0};
  if (ContextMove_RayTest(Raise(P, m), 2 * m, kDown, 0, ignoreId, 0.0f, false, &N) >= 999.0f) N = Vec3{0, -1, 0};
  Matrix3 G;
  Matrix3_FromForwardUp(&G, N, back);
  const Vec3 S = Matrix3_Column(G, 2);
  float b = L, a = 0.0f, shift = 0.0f;
  // With room short by F, the front part is laid ahead. For maxZ 1.2, zBack 0.6 and L 1.8, F = 0.5
  // leaves 1.3 behind: b 0.6, a 1.2, no shift. F = 1.4 leaves 0.4: shift 0.2, b 0.4, a 1.4.
  if (F > 0.0f) {
    a = box.maxZ;
    const float room = L - F;
    b = zBack;
    if (room < zBack) {
      shift = zBack - room;
      b = room;
      a = box.maxZ + shift;
    }
  }
  const uint16_t flags = character->collisionGroup;
  bool shifted = false;
  float M = 0.0f;
  if (ContextMove_TestGroundStrip(P, S, back, flags, ignoreId, &N, b, &M)) {
    if (shift != 0.0f) *out = Vec3_Sub(P, Vec3_Scale(S, shift));
  } else {
    shifted = true;
    if (b - M >= zBack) {
      shift = 0.0f;
      b = zBack;
      a = box.maxZ;
    } else {
      if (shift != 0.0f) {
        shift += M;
        a += M;
      } else {
        shift = zBack - (b - M);
        b -= M;
        a = M + box.maxZ;
      }
      *out = Vec3_Sub(P, Vec3_Scale(S, shift));
    }
  }
  // When the whole length fits behind, the slide and the strip are enough and the box is not
  // swept.
  if (a > 0.0f) {
    float M2 = 0.0f;
    if (!ContextMove_TestGroundStrip(P, Vec3_Neg(S), w, flags, ignoreId, &N, a, &M2) && !shifted) {
      // Ground missing ahead is made up by moving back: with b 0.6 and M2 0.24 the strip behind
      // must reach 0.84.
      if (!ContextMove_TestGroundStrip(P, S, w, flags, ignoreId, &N, b + M2, nullptr)) return false;
      shift = -M2;
      *out = Vec3_Add(P, Vec3_Scale(S, M2));
    }
    Vec3_Normalize(&N);
    Matrix3_FromForwardUp(&G, N, w);
    const Vec3 at = Vec3_Add(Vec3_Add(P, Vec3_Scale(w, shift)), Vec3_Scale(N, m));
    if (!ContextMove_SweepBox(box, at, G, 0, ignoreId, true, false, true, false)) return false;
  }
  return true;
}

// ---- turning a lying body -----------------------------------------------------------------------

bool ContextMove_TestTurnByAngle(ContextMoveState* s, const Matrix3& T, float x, const Vec3* position) {
  // The record's origin is lent out for the test and put back afterwards; an action that
  // ContextMove_TestProneTurn sets stays in the record.
  const Vec3 kept = s->probeOrigin;
  if (position) s->probeOrigin = *position;
  Quat q;
  Quat_FromAxisAngle(&q, Vec3_Normalized(Matrix3_Column(T, 1)), x);
  Vec3 forward;
  Quat_RotateVec3(q, &forward, Matrix3_Column(T, 2));
  Matrix3 turned;
  Matrix3_FromForwardUp(&turned, Vec3_Neg(Matrix3_Column(T, 1)), forward);
  const bool fits = ContextMove_TestProneTurn(s, turned, x < kSmallTurn);
  s->probeOrigin = kept;
  return fits;
}

// False means that the body cannot take the turn as it lies. The caller then looks at activeAction
// to see whether an edge turn was offered instead. probeBasis must hold the body's present basis,
// which the sideways checks at the end use.
bool ContextMove_TestProneTurn(ContextMoveState* s, const Matrix3& T, bool small) {
  const ContextMoveTuning& t = ContextMove_Tuning();
  ContextBox bx{0, 0, 0, 0, 0, 0};
  ProneBox(&bx);
  const Vec3 P = s->probeOrigin;
  const float m = t.ProbeMargin, g = t.GroundProbeDepth;
  const Vec3 f = Vec3_Normalized(Matrix3_Column(T, 2));
  const Vec3 c = Matrix3_Column(T, 0);
  // The sign tells the turn's side. Turning toward +x swings the front to maxX and the rear to
  // minX, so xT marks the leading corner in front and xO the one behind.
  const bool positive = Vec3_Cross(s->bodyDirection, f).y >= 0.0f;
  const float xT = positive ? bx.maxX : bx.minX, xO = positive ? bx.minX : bx.maxX;
  const uint32_t owner = s->ownerId;
  auto at = [&](const Vec3& base, float across, float along) {
    return Vec3_Add(Vec3_Add(base, Vec3_Scale(c, across)), Vec3_Scale(f, along));
  };
  auto ground = [&](const Vec3& p) { return GroundRay(Raise(p, m), g, kDown, s->ignoreBodyId, nullptr); };
  auto marked = [&](const Vec3& p) { return MarkedRay(Raise(p, g), 2 * g, kDown, owner); };
  s->probeFlags = 0;
  // The quarters that the turn sweeps into: the front on the turning side and the rear on the
  // other. Their bottom ends a margin above the ground (-m), or the floor could block them.
  const ContextBox frontTurn = positive ? ContextBox{0, bx.maxX, bx.minY, -m, 0, bx.maxZ + m}
                                        : ContextBox{bx.minX, 0, bx.minY, -m, 0, bx.maxZ + m};
  const ContextBox backOther = positive ? ContextBox{bx.minX, 0, bx.minY, -m, bx.minZ - m, 0}
                                        : ContextBox{0, bx.maxX, bx.minY, -m, bx.minZ - m, 0};
  const bool frontBlocked = !ContextMove_SweepBox(frontTurn, P, T, 0, s->ignoreBodyId, true, true, true, false);
  const bool backBlocked = !ContextMove_SweepBox(backOther, P, T, 0, s->ignoreBodyId, true, true, true, false);
  if (frontBlocked && backBlocked) return false;
  // Front, then back: an edge or a marked surface where the turned body
  // would lie offers the edge turn away from it.
  float e = 0.0f;
  int side = 0;  // 1 front edge, 2 back edge
  const bool frontMarked = marked(at(P, xT, bx.maxZ));
  s->probeFlags = kProbeIgnoreC;
  if (frontMarked) {
    e = bx.maxZ + m;
    side = 1;
  } else if (!frontBlocked && !ground(at(P, xT, t.ProneTurnInset))) {
    e = t.ProneTurnInset;
    side = 1;
  }
  if (side == 0) {
    if (marked(at(P, xO, bx.minZ))) {
      e = bx.minZ - m;
      side = 2;
    } else if (!backBlocked && !ground(at(P, xO, t.ProneTurnReach))) {
      e = t.ProneTurnReach;
      side = 2;
    }
  }
  if (side == 1) {
    // The offset leaves the edge one half width from the new position: an edge at 1.25 with maxX
    // 0.3 moves the body back 0.95. That needs a free rear, and ground under the rear corner once
    // moved.
    const float e2 = positive ? e - bx.maxX : e + bx.minX;
    if (backBlocked) {
      s->activeAction = 0;
      return false;
    }
    s->actionPosition = Vec3_Sub(P, Vec3_Scale(f, e2));
    s->activeAction = kContextProneEdgeTurn;
    if (!ground(at(s->actionPosition, xO, t.ProneTurnReach))) {
      s->activeAction = 0;
      return false;
    }
  } else if (side == 2) {
    const float e2 = positive ? e - bx.minX : e + bx.maxX;
    if (frontBlocked) {
      s->activeAction = 0;
      return false;
    }
    s->actionPosition = Vec3_Sub(P, Vec3_Scale(f, e2));
    s->activeAction = kContextProneEdgeTurn;
    if (!ground(at(s->actionPosition, xT, t.ProneTurnInset))) {
      s->activeAction = 0;
      return false;
    }
  }
  // The answer is false even when the box fits at the new spot, because the turn itself is not
  // possible here; a fit just keeps the offer alive. A small turn skips this sweep and goes on to
  // the sideways checks.
  if (s->activeAction == kContextProneEdgeTurn && !small) {
    s->actionDirection = f;
    if (ContextMove_SweepBox(bx, Raise(s->actionPosition, m), T, kProbeIgnoreC, s->ignoreBodyId, true, true, true,
                             false))
      return false;
    s->activeAction = 0;
    return false;
  }
  // A sideways shift of 0.3 in the present basis.
  s->probeFlags = 0;
  const Vec3 b = Matrix3_Column(s->probeBasis, 0);
  // With one end blocked, the body may still turn if it can slip 0.3 away from the obstacle:
  // against the turning side for the front, toward it for the rear. The other quarter at that end
  // is swept in the present basis.
  if (frontBlocked) {
    const ContextBox other = positive ? ContextBox{bx.minX, 0, bx.minY, -m, 0, bx.maxZ}
                                      : ContextBox{0, bx.maxX, bx.minY, -m, 0, bx.maxZ};
    const Vec3 q = Vec3_Add(P, Vec3_Scale(b, positive ? -0.3f : 0.3f));
    return ContextMove_SweepBox(other, q, s->probeBasis, 0, s->ignoreBodyId, true, true, true, false);
  }
  if (!backBlocked) return true;
  const ContextBox turning = positive ? ContextBox{0, bx.maxX, bx.minY, -m, bx.minZ, 0}
                                      : ContextBox{bx.minX, 0, bx.minY, -m, bx.minZ, 0};
  const Vec3 q = Vec3_Add(P, Vec3_Scale(b, positive ? 0.3f : -0.3f));
  return ContextMove_SweepBox(turning, q, s->probeBasis, 0, s->ignoreBodyId, true, true, true, false);
}

// ---- crawling --------------------------------------------------------------------------------------

Vec3 ContextMove_ClampProneMove(ContextMoveState* s, Vec3 move) {
  const ContextMoveTuning& t = ContextMove_Tuning();
  Actor* a = s->owner;
  ContextBox bx{0, 0, 0, 0, 0, 0};
  ProneBox(&bx);
  const float m = t.ProbeMargin;
  const Matrix3 R = BodyOrientation(a);
  Vec3 c0 = Matrix3_Column(R, 0), c2 = Matrix3_Column(R, 2);
  const Vec3 c1 = Matrix3_Column(R, 1);
  // Lying across ground steeper than the walkable slope: crouch when there is room.
  if (c1.y < t.MaxSlopeCos && ContextMove_TestStanceBox(s, false)) {
    Actor_SetStance(a, 0, false);
    return move;
  }
  if (move.x == 0.0f && move.z == 0.0f) return move;
  // At speed mode 0 the axes come from the facing laid on the body's plane, not from the body's
  // own orientation.
  if (a->speedMode == 0) {
    Matrix3 v;
    Matrix3_FromForwardUp(&v, Vec3_Neg(c1), s->facing);
    c0 = Matrix3_Column(v, 0);
    c2 = Matrix3_Column(v, 2);
  }
  s->probeFlags = kProbeIgnoreC;
  const Vec3 P = s->probeOrigin;
  auto point = [&](float across, float along) {
    return Vec3_Add(Vec3_Add(P, Vec3_Scale(c0, across)), Vec3_Scale(c2, along));
  };
  // Starts a margin above the body's plane and runs along the body's down axis for three margins,
  // so it reaches two below.
  auto marked = [&](const Vec3& p) { return MarkedRay(Vec3_Sub(p, Vec3_Scale(c1, m)), 3 * m, c1, s->ownerId); };
  auto walkable = [&](const Vec3& p) {
    Vec3 n{0, 0, 0};
    return GroundRay(Vec3_Sub(p, Vec3_Scale(c1, m)), t.GroundProbeDepth, c1, s->ignoreBodyId, &n) &&
           -n.y >= t.MaxSlopeCos;
  };
  if (move.z != 0.0f) {
    const float A = move.z > 0.0f ? bx.maxZ + m : bx.minZ - m;
    // A marked surface beyond either corner of the leading end makes the body crouch when the
    // stance box fits, with the input unchanged; otherwise this axis stops.
    if (marked(point(bx.maxX - m, A)) || marked(point(bx.minX + m, A))) {
      if (ContextMove_TestStanceBox(s, false)) {
        Actor_SetStance(a, 0, false);
        return move;
      }
      move.z = 0.0f;
    } else {
      const float M = move.z > 0.0f ? t.ProneTurnInset + m : t.ProneTurnReach - m;
      if (!walkable(point(bx.maxX - m, M)) || !walkable(point(bx.minX + m, M))) move.z = 0.0f;
    }
  }
  // Sideways is judged apart from forward, so a body stopped at an edge can still crawl along it.
  if (move.x != 0.0f) {
    const float W = move.x > 0.0f ? bx.maxX + m : bx.minX - m;
    if (marked(point(W, bx.maxZ)) || marked(point(W, bx.minZ))) {
      if (ContextMove_TestStanceBox(s, false)) {
        Actor_SetStance(a, 0, false);
        return move;
      }
      move.x = 0.0f;
    } else if (!walkable(point(W, bx.maxZ)) || !walkable(point(W, bx.minZ))) {
      move.x = 0.0f;
    }
  }
  move.y = 0.0f;
  return move;
}

Vec3 ContextMove_ClampProneMove(Actor* body, const Vec3& input) {
  ContextMoveState* s = ContextMove_Of(body);
  if (!s) return input;
  ContextMoveState_Refresh(s);
  return ContextMove_ClampProneMove(s, input);
}

// ---- the player service's prone tests ------------------------------------------------------------

bool GamePlayerService::ContextMove_TestProne(Actor* a, int32_t kind) {
  ContextMoveState* s = ContextMove_Of(a);
  // A body without a record is not restricted here, nor in the turn test below.
  if (!s) return true;
  ::ContextMoveState_Refresh(s);
  return ::ContextMove_TestProne(s, kind);
}

bool GamePlayerService::ContextMove_TestTurnByAngle(Actor* a, float angle) {
  ContextMoveState* s = ContextMove_Of(a);
  if (!s) return true;
  ::ContextMoveState_Refresh(s);
  return ::ContextMove_TestTurnByAngle(s, BodyOrientation(a), angle, nullptr);
}

// ---- the aim turn -------------------------------------------------------------------------------

namespace {

// Angle from +z toward +x; a vertical vector has no heading and gives 0.
float YawOf(const Vec3& v) { return (v.x == 0.0f && v.z == 0.0f) ? 0.0f : std::atan2(v.x, v.z); }

// Clamps an aim to half the turret's yaw and pitch ranges about its
// orientation.
constexpr float kTurretEdgeMargin = 1e-4f;  // radians

Vec3 ClampToTurret(TurretBody* turret, const Vec3& aim) {
  VehicleService* v = VehicleService_Get();
  const Matrix3 R = v->Turret_Orientation(turret);
  const Vec3 local = Vec3_Normalized(Matrix3_MulVec3(Matrix3_Transpose(R), aim));
  float yaw = YawOf(local);
  // Positive pitch is up, as y points down. Rounding can push y past 1, which the clamp keeps from
  // asin.
  float pitch = std::asin(std::fmax(-1.0f, std::fmin(1.0f, -local.y)));
  // A hair inside the arcs, so that the turret's own aim test takes the
  // clamped direction after rounding.
  const float halfYaw = std::fmax(0.0f, v->Turret_YawArc(turret) * 0.5f - kTurretEdgeMargin);
  const float halfPitch = std::fmax(0.0f, v->Turret_PitchArc(turret) * 0.5f - kTurretEdgeMargin);
  yaw = std::fmax(-halfYaw, std::fmin(halfYaw, yaw));
  pitch = std::fmax(-halfPitch, std::fmin(halfPitch, pitch));
  const Vec3 clamped{std::cos(pitch) * std::sin(yaw), -std::sin(pitch), std::cos(pitch) * std::cos(yaw)};
  return Vec3_Normalized(Matrix3_MulVec3(R, clamped));
}

}  // namespace

bool ContextMove_TestTurretTurn(uint32_t turretId, const Vec3& P, const Matrix3& R, int32_t ignoreId, bool prone,
                                float angle) {
  VehicleService* v = VehicleService_Get();
  TurretBody* turret = v->TurretBodyRegistry_Find(turretId);
  ContextBox box;
  if (!turret || !ContextMove_GetShapeBox(prone ? kTurretProneOccupantBox : kContextStandingBoxKey, &box))
    return false;
  box.maxY -= ContextMove_Tuning().ProbeMargin;
  // The wider the turn, the further the occupant's shoulders swing out.
  const float g = std::fabs(angle) * 1.9098593f;
  // The factor makes g = 1 at 30 degrees: turns above 30 take the widest offset, above 15 the
  // middle one. A turn of 0.2 rad gives g = 0.38 and the narrow one.
  Vec3 offset = g > 1.0f ? Vec3{0.512f, 0.0f, 0.296f} : g > 0.5f ? Vec3{0.296f, 0.0f, 0.079f} : Vec3{0.103f, 0.0f, 0.009f};
  if (angle > 0.0f) offset.x = -offset.x;
  Matrix3 yaw, rotation;
  Matrix3_FromEuler(Vec3{0.0f, angle, 0.0f}, &yaw);
  Matrix3_Mul(R, &rotation, yaw);
  const ShapeCastResult r = ContextMove_CastBox(box, rotation, P, Matrix3_MulVec3(R, offset), ignoreId,
                                                v->Turret_PhysicsBodyId(turret), ShapeCastQuery{}.categories);
  return r.bodyId == -1 && Vec3_LengthSq(Vec4_XYZ(r.normal)) == 0.0f;
}

// Tests the step the body would turn this frame rather than the whole way to the aim. A step that
// fits returns the wanted aim, and a refused one holds the current aim.
Vec3 ContextMove_LimitAimTurn(ContextMoveState* s, const Vec3& wanted) {
  Actor* a = s->owner;
  ContextTurnRecord turn;
  if (!a || !ContextMoveControls_Get()->TurnRecord(a, &turn)) return wanted;
  const Matrix3 body = BodyOrientation(a);
  s->probeBasis = body;
  s->probeOrigin = a->GetPosition();
  Matrix3 Y;
  // With just the body's yaw taken out, `angle` is the heading of the aim relative to the body on
  // slopes too.
  Matrix3_FromEuler(Vec3{0.0f, YawOf(Matrix3_Column(body, 2)), 0.0f}, &Y);
  Vec3 aim = wanted;
  TurretBody* turret =
      a->turretId != kEntityGuidNone ? VehicleService_Get()->TurretBodyRegistry_Find(a->turretId) : nullptr;
  // Clamped before the angle is taken, so the returns of `aim` below carry the turret's limits.
  if (turret && !VehicleService_Get()->TurretBody_CanAimAlong(turret, aim)) aim = ClampToTurret(turret, aim);
  const float angle = YawOf(Matrix3_MulVec3(Matrix3_Transpose(Y), aim));
  const bool prone = a->stance == kStanceProne;
  if (Actor_HasCurrentMove(a)) {
    GameMove* move = Actor_GetCurrentMove(a);
    // During a move the limit holds just for a prone body in this transition; other moves let the
    // aim through.
    if (!prone || !move || move->moveId != NameHash_Compute("Corvane_Move_MovementStateTransition")) return aim;
  }
  // The step of this frame's turn.
  const float L = turn.step, absA = std::fabs(angle), sign = angle < 0.0f ? -1.0f : 1.0f;
  // The thresholds scale with the step. Without a turret and with L = 0.5, an angle of 0.5 exceeds
  // 0.45 and steps 0.75, while 0.4 lies above 0.3 and steps 0.375.
  const float fast = turret ? 1.3f : 0.9f, fastStep = turret ? 2.0f : 1.5f;
  const float mid = turret ? 0.95f : 0.6f, midStep = turret ? 1.0f : 0.75f;
  float N = 0.0f;
  if (absA > fast * L) {
    N = fastStep * L * sign;
  } else if (absA > mid * L) {
    N = midStep * L;
    if (angle < 0.0f && turn.allowLeft) N = -N;
    else if (!turn.allowRight) return aim;
  } else if (turret && absA > 0.4f * L && turn.accumulated + GameClock_Step() > 2.0f) {
    N = L / 3.0f * sign;
  } else {
    // Below the thresholds a crawling body still tests the exact angle; one that is upright or at
    // rest gets its aim untested.
    if (!prone || a->speedMode == 0) return aim;
    N = angle;
  }
  if (N == 0.0f) return aim;
  if (!prone || ContextMove_TestTurnByAngle(s, body, N, nullptr)) {
    // A turret's occupant turns only where its box swings free.
    if (!turret || ContextMove_TestTurretTurn(a->turretId, s->probeOrigin, body, s->ignoreBodyId, false, N))
      return aim;
    ContextMoveControls_Get()->ResetTurnTime(a);
  } else if (s->activeAction == kContextProneEdgeTurn) {
    // The lying body cannot turn: offer the edge turn it found, keep the aim.
    ContextMove_Commit(s, false);
  } else {
    ContextMoveControls_Get()->ResetTurnTime(a);
  }
  return turn.currentAim;
}

Vec3 ContextMove_LimitAimTurn(Actor* body, const Vec3& aim) {
  ContextMoveState* s = ContextMove_Of(body);
  if (!s) return aim;
  ContextMoveState_Refresh(s);
  return ContextMove_LimitAimTurn(s, aim);
}
