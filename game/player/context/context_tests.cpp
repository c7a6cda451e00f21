// The context tests of the body's surroundings: vault and mantle over a
// waist-high obstacle, climbing a ledge, a stealth kill from behind,
// putting a carried body down; and the two checks a commit asks (leaving
// cover straight ahead, a transition animation for a stance change).
#include <cmath>
#include <initializer_list>

#include "entity/core/entity_set.h"
#include "foundation/streams/attrib_set.h"
#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_weapons.h"
#include "game/characters/moves/cover_moves.h"
#include "game/characters/moves/game_move.h"
#include "game/characters/moves/move_body.h"
#include "game/characters/moves/move_controller.h"
#include "game/characters/moves/stance_moves.h"
#include "game/characters/shared/player_character_services.h"
#include "game/player/context/context_move.h"
#include "physics/bodies/physics_handle.h"
#include "physics/queries/shape_cast.h"
#include "resources/blueprint.h"

namespace {

constexpr uint32_t kAlternateAnimTable = 0x1000;  // the body's flag word picks the alternate table
constexpr uint32_t kBoxLanding = 0x4fb5df88;
constexpr uint32_t kBoxMantleBody = 0x6c8bd467;
constexpr uint32_t kBoxVaultFast = 0xe45e0c42;
constexpr uint32_t kBoxVault = 0x3f1a0f83;
constexpr uint32_t kBoxClimbHands = 0x0ABD79D7;
constexpr uint32_t kBoxClimbStandLow = 0xF92D4FBE;
constexpr uint32_t kBoxClimbStandHigh = 0xC894CCBE;
constexpr uint32_t kBoxDropBody = 0xDD0103BF;
constexpr uint32_t kBoxDropBodySide = 0xAB1016A8;
constexpr uint32_t kBoxDropBodySideDynamic = 0x770F52BC;
constexpr uint32_t kStealthSeatedSet = 0x9B4A7182;
constexpr uint32_t kStealthNormalSet = 0x9356C105;
constexpr uint32_t kPlacementA = 0x175B182A;
constexpr uint32_t kPlacementC = 0xE0AE400F;
constexpr uint32_t kSpawnFlagsTested = 0x1FFF;

// Up is negative y throughout, so subtracting h raises the point.
Vec3 Raised(Vec3 p, float h) { return Vec3{p.x, p.y - h, p.z}; }

// The basis facing into a face and the direction along it.
void FaceFrame(const Vec3& n, Matrix3* b, Vec3* side) {
  Matrix3_FromDirection(b, Vec3_Neg(n));
  *side = ContextMove_Flat(Vec3_Neg(Matrix3_Column(*b, 0)));
}

// True means the box found room. Callers that look for a surface therefore treat true as failure.
bool Sweep(const ContextMoveState* s, const ContextBox& box, const Vec3& at, const Matrix3& b, uint16_t flags,
           bool dynamic) {
  return ContextMove_SweepBox(box, at, b, flags, s->ignoreBodyId, true, dynamic, true, false);
}

// The shape cast of a box from a start along a motion, ignoring up to two
// bodies; the displacement travelled and the body met (-1: none, level).
ShapeCastResult CastBox(const Vec3& start, const Vec3& motion, float half, int32_t ignoreA, int32_t ignoreB,
                        uint16_t flags) {
  ShapeCastQuery q;
  q.start = Vec4_FromVec3(start);
  q.motion = Vec4_FromVec3(motion);
  q.halfExtents = Vec4{half, half, half, 0.0f};
  q.ignoreBodyA = ignoreA;
  q.ignoreBodyB = ignoreB;
  q.excludeMask = 0x904;
  q.flags = flags;
  ShapeCastResult r;
  Physics_ShapeCast(&r, q);
  return r;
}

// An actor without a physics handle gives -1, the same value the cast uses for no body.
int32_t BodyIdOf(const Actor* a) { return a->physicsHandle ? a->physicsHandle->bodyId : -1; }

}  // namespace

// ---- vault and mantle ---------------------------------------------------------------------------

void ContextMove_TestVaultMantle(ContextMoveState* s) {
  const ContextMoveTuning& t = ContextMove_Tuning();
  // h lies one margin below the step height, so the face is probed just under the expected top.
  // With StepHeight 1.0 and margin 0.1, h is 0.9 and tops from 0.9 to 1.2 are accepted.
  const float m = t.ProbeMargin, h = t.StepHeight - m;
  const Vec3 o = s->probeOrigin, d = s->probeDirection;
  // Cleared before any test, so each early return below leaves no action set.
  s->activeAction = 0;
  float dist = 999.0f;
  Vec3 n{0, 0, 0};
  const bool found = ContextMove_ProbeObstacle(s, h, t.ObstacleReach, &dist, &n);
  s->actionDirection = n;
  // For a unit normal, n.y is the sine of the face's lean from the vertical, so one comparison
  // rejects faces leaning either way. actionDirection is already written by now, even when the
  // test fails.
  if (!found || dist > t.ObstacleNear + t.ObstacleReach || std::fabs(n.y) > t.WallTiltSin) return;
  const Vec3 f = Vec3_Add(o, Vec3_Scale(d, dist));
  // The probe point is moved one margin into the obstacle, against the normal, so that the probe
  // meets its top and not the front edge.
  const float top = ContextMove_VerticalProbe(s, t.StepHeight + 2 * m, h, Vec3_Sub(f, Vec3_Scale(n, m)));
  ContextBox landing;
  if (top < h || top > t.StepHeight + 2 * m || !ContextMove_GetObstacleBox(&landing, kBoxLanding)) return;
  Matrix3 b;
  Vec3 side;
  FaceFrame(n, &b, &side);
  // This spot lies the landing depth behind the face. No room for the landing box there means the
  // obstacle is too deep to clear, and the mantle is tried instead of the vault.
  const Vec3 behind = Vec3_Sub(f, Vec3_Scale(n, t.VaultLandingDepth + 0.01f));
  if (!Sweep(s, landing, behind, b, 0, true)) {
    // Mantle: the top must reach PlatformDepth deep on both sides.
    const float w = t.PlatformWidth;
    // Two small boxes straddle the height of the top at the platform's left and right edges. With
    // width 1.0 and margin 0.1 they cover -0.6 to -0.4 and 0.4 to 0.6. If either finds room, there
    // is no surface in that place and the mantle is off.
    for (int i = 0; i < 2; ++i) {
      const ContextBox column{i * w - (w / 2 + m), (m - w / 2) + i * w, -top - m, m - top,
                              t.PlatformDepth - m, t.PlatformDepth + m};
      if (ContextMove_SweepBox(column, f, b, s->probeFlags, s->ignoreBodyId, true, false, true, false)) return;
    }
    ContextBox body;
    if (!ContextMove_GetObstacleBox(&body, kBoxMantleBody)) return;
    Vec3 shift;
    // The sideways shift must be found before the sweep below, because that sweep has to test the
    // shifted spot where the body will really be.
    ContextMove_CentreSpan(s, &shift, Raised(Vec3_Sub(f, Vec3_Scale(n, m)), top + m), side, -body.minX, body.maxX);
    const Vec3 at = Vec3_Add(f, shift);
    if (!Sweep(s, body, at, b, 0, true)) return;
    s->activeAction = kContextMantleOn;
    // The action position is corrected by how far the real top differs from the nominal step: a
    // top of 1.1 with StepHeight 1.0 raises it by 0.1, a top of 0.95 lowers it by 0.05.
    s->actionPosition = Raised(at, top - t.StepHeight);
    s->stateFlags |= kStateClimbDone;
    return;
  }
  // Vault: the back face must be near enough to land beyond it.
  const float backLength = t.VaultLandingDepth - t.VaultDropAllowance + m;
  // The ray starts at the landing spot, below the top, and runs back along the normal towards the
  // player, so it meets the obstacle's back face. e is the distance from the landing spot to that
  // face, and a larger e means a thinner obstacle.
  const float e = ContextMove_RayTest(Raised(behind, h), backLength, n, s->probeFlags, s->ignoreBodyId, 0.0f, false,
                                      nullptr);
  // With landing depth 1.0 and allowance 0.3 the limit is 0.72. A distance of 0.5 passes and gives
  // a thickness of 0.51, while 0.75 is turned away.
  if (e > t.VaultLandingDepth - t.VaultDropAllowance + 0.02f) return;
  const float thickness = t.VaultLandingDepth + 0.01f - e;
  const bool fast = ((s->bodyFlags & kBodyStand) && (s->bodyFlags & kBodySpeedMask) == 2) ||
                    (s->bodyFlags & kBodyPosture);
  ContextBox body;
  if (!ContextMove_GetObstacleBox(&body, fast ? kBoxVaultFast : kBoxVault)) return;
  // maxY is the bottom of the box. It is put 0.02 above the top so that the obstacle itself does
  // not block the sweep over it.
  body.maxY = -top - 0.02f;
  Vec3 shift;
  ContextMove_CentreSpan(s, &shift, Raised(Vec3_Sub(f, Vec3_Scale(n, m)), top + 0.02f), side, -body.minX, body.maxX);
  const Vec3 at = Vec3_Add(f, shift);
  if (!Sweep(s, body, at, b, 0, true)) return;
  s->activeAction = kContextVault;
  // The start is moved back along the normal by half the unused depth. With depth 1.0 and
  // thickness 0.51 that is 0.245, and a thicker obstacle moves it less.
  s->actionPosition = Raised(Vec3_Add(at, Vec3_Scale(n, (t.VaultLandingDepth - thickness) / 2)), top - t.StepHeight);
}

// ---- climb --------------------------------------------------------------------------------------

void ContextMove_TestClimb(ContextMoveState* s, bool high) {
  const ContextMoveTuning& t = ContextMove_Tuning();
  const float m = t.ProbeMargin;
  // Both climbs share this code and differ in this height, the stand box and the resulting action.
  // Adding m back to h gives the full climb height, which the position correction at the end
  // relies on.
  const float h = (high ? t.ClimbHeightHigh : t.ClimbHeightLow) - m;
  const Vec3 o = s->probeOrigin, d = s->probeDirection;
  s->activeAction = 0;
  float e = 999.0f;
  Vec3 n{0, 0, 0};
  const bool found = ContextMove_ProbeObstacle(s, h, t.ObstacleReach, &e, &n);
  s->actionDirection = n;
  if (!found || e > t.ObstacleNear + t.ObstacleReach || std::fabs(n.y) > t.WallTiltSin) return;
  Matrix3 b;
  Vec3 side;
  FaceFrame(n, &b, &side);
  const Vec3 f = Vec3_Add(o, Vec3_Scale(d, e));
  const float top = ContextMove_VerticalProbe(s, 2 * m + h, h, Vec3_Add(f, Vec3_Scale(d, m)));
  if (top < h || top > h + 2 * m) return;
  // Set once the top has a fitting height and before the room checks, so this flag does not imply
  // that an action was found. Read activeAction for that.
  s->stateFlags |= kStateClimbDone;
  ContextBox hands, stand;
  if (!ContextMove_GetObstacleBox(&hands, kBoxClimbHands)) return;
  if (!ContextMove_SweepBox(hands, Raised(f, top), b, 0, s->ignoreBodyId, true, false, true, false)) return;
  if (!ContextMove_GetObstacleBox(&stand, high ? kBoxClimbStandHigh : kBoxClimbStandLow)) return;
  Vec3 p = Vec3_Sub(f, Vec3_Scale(n, m));
  // Adding maxY takes the point to the lower face of the stand box, so the sideways room is
  // measured at the level where that box begins.
  p.y += stand.maxY;
  Vec3 shift;
  ContextMove_CentreSpan(s, &shift, p, side, -stand.minX, stand.maxX);
  // Unlike the hands sweep above, this one passes true for dynamic bodies as well, so a movable
  // body on the platform can refuse the climb.
  if (!ContextMove_SweepBox(stand, Vec3_Add(f, shift), b, 0, s->ignoreBodyId, true, true, true, false)) return;
  // Ground under the platform at both sides of the stand spot.
  const ContextBox foot{-0.02f, 0.02f, -m / 2, m / 2, -0.02f, 0.02f};
  const Vec3 centre = Raised(Vec3_Add(Vec3_Add(o, Vec3_Scale(d, t.PlatformDepth / 2 + e)), shift), top);
  const float reach = t.PlatformWidth / 2 - m;
  // The foot box reaches half a margin above and below the top. With platform width 1.0 and margin
  // 0.1 it is tried 0.4 to each side, and room at either spot means missing ground, which refuses
  // the climb.
  for (float sign : {1.0f, -1.0f}) {
    const Vec3 at = Vec3_Add(centre, Vec3_Scale(side, sign * reach));
    if (ContextMove_SweepBox(foot, at, b, s->probeFlags, s->ignoreBodyId, true, false, true, false)) return;
  }
  s->activeAction = high ? kContextClimbUpHigh : kContextClimbUp;
  Vec3 position = Vec3_Add(Vec3_Add(o, Vec3_Scale(d, e)), shift);
  // Moves the position from the nominal climb height to the measured one: a top of 2.55 against a
  // height of 2.5 raises it by 0.05.
  position.y -= top - (h + m);
  s->actionPosition = position;
}

// ---- stealth kill -------------------------------------------------------------------------------

void ContextMove_TestStealthKill(ContextMoveState* s) {
  const ContextMoveTuning& t = ContextMove_Tuning();
  Actor* owner = s->owner;
  s->activeAction = 0;
  if (!owner) return;
  const Vec3 o = s->probeOrigin;
  const uint32_t team = Actor_GetTeam(owner);
  Actor* victim = nullptr;
  Vec3 forward{0, 0, 0};
  const bool seated = false;  // the animation set's seated flag comes with the animation controller
  {
    EntitySetListWalk walk(ActorRegistry(), true);
    while (void* entry = walk.Next()) {
      Actor* c = static_cast<Actor*>(static_cast<GameObject*>(static_cast<RuntimeObject*>(entry)));
      if (c == owner || !Actor_IsAIBody(c) || Actor_GetTeam(c) == team) continue;
      if (!c->IsAlive() || (c->spawnFlags & kSpawnFlagsTested) || c->stance != kStanceStand) continue;
      if (c->lastHitId == owner->guid && c->lastHitPart == 3) continue;
      const Vec3 v = Vec3_Sub(c->GetPosition(), o);
      const float distance = Vec3_Length(v);
      // Written as a negated less-than so that a distance that is not a number is rejected too.
      if (!(distance < t.StealthKillReach)) continue;
      const Vec3 flat = ContextMove_Flat(v);
      Vec3 f = Matrix3_Column(c->GetOrientation(), 2);
      if (seated) f = Vec3_Neg(f);
      // Both dots use the direction from owner to victim. If the victim faces +z and the owner
      // stands behind at -z, the first dot is 1; from in front it is -1 and fails. The second asks
      // that the owner looks towards the victim.
      if (!(t.StealthKillBehindCos < Vec3_Dot(flat, f)) || !(t.StealthKillFacingCos < Vec3_Dot(flat, s->facing)))
        continue;
      const float m = t.ProbeMargin;
      const int32_t victimBody = BodyIdOf(c);
      // The cast covers the whole way to the victim while ignoring both bodies, so a hit means
      // something else stands between them.
      const ShapeCastResult r = CastBox(Raised(o, seated ? 1.0f : 3 * m), v, 2 * m, s->ignoreBodyId, victimBody,
                                        kShapeCastSinglePass | kShapeCastStatic | kContextCastBodies | kShapeCastWorld);
      const bool touched = Vec3_LengthSq(Vec4_XYZ(r.normal)) != 0.0f;
      if (touched && !(victimBody < 0 && r.bodyId >= 0 && r.bodyId == victimBody)) continue;
      victim = c;
      forward = f;
      // The first actor in walk order that passes is taken, which need not be the nearest.
      break;
    }
  }
  if (!victim) {
    // Clears the pairing so that a victim from an earlier test does not stay on the owner. The
    // done flag is set whether or not a victim was found.
    owner->pairIds[0] = kEntityGuidNone;
    s->stateFlags |= kStateStealthDone;
    return;
  }
  s->activeAction = kContextStealthKill;
  s->actionDirection = Vec3_Neg(forward);
  const Vec3 vp = victim->GetPosition();
  s->actionPosition = vp;
  // Smaller y is higher, so this branch handles a victim standing above the owner. A victim level
  // with the owner or lower keeps its own position as the target.
  if (vp.y < o.y) {
    const AttribSet* set = Blueprint_FindProperty(kContextMovesClass, seated ? kStealthSeatedSet : kStealthNormalSet);
    if (set) {
      const float a = AttribSet_GetFloat(set, kPlacementA, 0.0f);
      const float c = AttribSet_GetFloat(set, kPlacementC, 0.0f);
      const Vec3 dir = s->actionDirection;
      // A quarter turn of the direction about the vertical axis, so the two placement values move
      // the point along and across the action direction.
      const Vec3 side{dir.z, dir.y, -dir.x};
      // The ray starts half the probe depth above the placement and runs downwards, so it finds
      // ground on either side of that height.
      const Vec3 q = Raised(Vec3_Add(Vec3_Add(vp, Vec3_Scale(dir, a)), Vec3_Scale(side, c)), t.GroundProbeDepth / 2);
      const float down =
          ContextMove_RayTest(q, t.GroundProbeDepth, Vec3{0, 1, 0}, 0, s->ignoreBodyId, 0.0f, false, nullptr);
      // With depth 1.0, a hit at 0.7 lies 0.2 below the placement and lowers the position by 0.2.
      // The value 999 counts as no ground and leaves the height alone.
      if (down != 999.0f) s->actionPosition.y += down - t.GroundProbeDepth / 2;
    } else {
      s->actionPosition.y = o.y;
    }
  }
  owner->pairIds[0] = victim->guid;
  s->stateFlags |= kStateStealthDone;
  if (seated) s->stateFlags |= kStateSide;
}

// ---- drop a carried body ------------------------------------------------------------------------

void ContextMove_TestDropBody(ContextMoveState* s) {
  s->activeAction = 0;
  if (!s->owner || !s->owner->carrying) return;
  ContextBox box;
  // The first box is preferred. Only when it has no definition or no room is the side box tried,
  // and kStateSide then tells the two placements apart.
  if (ContextMove_GetObstacleBox(&box, kBoxDropBody) && Sweep(s, box, s->probeOrigin, s->probeBasis, s->probeFlags, true)) {
    s->activeAction = kContextDropBody;
    return;
  }
  if (!ContextMove_GetObstacleBox(&box, kBoxDropBodySide) ||
      !Sweep(s, box, s->probeOrigin, s->probeBasis, s->probeFlags, true))
    return;
  ContextBox dynamic;
  // This extra check refuses the side placement only if its box is defined. Without a definition
  // the earlier sweep decides alone.
  if (ContextMove_GetObstacleBox(&dynamic, kBoxDropBodySideDynamic) &&
      !ContextMove_SweepBox(dynamic, s->probeOrigin, s->probeBasis, s->probeFlags, s->ignoreBodyId, false, true, false,
                            false))
    return;
  s->stateFlags |= kStateSide;
  s->activeAction = kContextDropBody;
}

// ---- the commit's checks ------------------------------------------------------------------------

bool ContextMove_CanExitCoverForward(const ContextMoveState* s) {
  if (s->owner && Actor_IsPosture4To6(s->owner)) return true;
  const float m = ContextMove_Tuning().ProbeMargin;
  // The box is raised by its own half size, so its bottom rests level with the probe origin. For a
  // unit direction the cast runs one margin further than the 1.0 demanded below: with margin 0.1
  // it covers 1.1, and a stop at 0.95 answers false.
  const ShapeCastResult r = CastBox(Raised(s->probeOrigin, m), Vec3_Scale(s->bodyDirection, m + 1.0f), m,
                                    s->ignoreBodyId, -1, kShapeCastSinglePass | kShapeCastStatic | kContextCastBodies | kShapeCastWorld);
  return Vec3_Length(Vec4_XYZ(r.moved)) > 1.0f;
}

bool Actor_HasTransitionAnim(int32_t code, Actor* a, const Vec3& direction, uint32_t* outKey) {
  if (!a || !a->moveController) return false;
  uint32_t normal = 0, alternate = 0;
  MoveBody* body = a->moveController->body;
  if (!body->WeaponAnimKeys(&normal, &alternate)) return false;
  // A table id of 0 stands for no table, and the function then answers false.
  const uint32_t tableId = (body->FlagWord() & kAlternateAnimTable) ? alternate : normal;
  const AttribSet* table = tableId ? Blueprint_FindProperty(kMoveAnimTableClass, tableId) : nullptr;
  if (!table) return false;
  uint32_t key = 0;
  // Outside postures 4 to 6, a direction.z of 0.3 picks the forward key and -0.3 the back key.
  // Zero picks the side key if speedMode is not 0, otherwise the crouched animation.
  if (code == kContextExitCover) {
    // The keys the exit-cover move plays; none is reported.
    if (Actor_IsPosture4To6(a)) key = a->stance == kStanceCrouch ? 0 : kCrouchToStandAnim;
    else if (a->speedMode != 0 || direction.z != 0.0f)
      key = direction.z > 0.0f ? kExitCoverForward : direction.z == 0.0f ? kExitCoverSide : kExitCoverBack;
    else key = kExitCoverCrouchedAnim;
    return AttribSet_GetHash(table, key, 0) != 0;
  }
  // Indexed by the code's distance from kContextToProne, so the order here must match the action
  // codes from prone to crouch. Codes outside the handled ones answer true and leave outKey
  // unwritten.
  static const uint32_t kTargets[] = {kStanceProne, kStanceStand, kStanceCrouch};
  uint32_t target;
  if (code >= kContextToProne && code <= kContextToCrouch) target = kTargets[code - kContextToProne];
  else if (code == kContextToIncapacitated) target = kStanceIncapacitated;
  else return true;
  const uint32_t from = StanceTransition_Source(a, target);
  key = StanceTransition_Key(target, from);
  if (code != kContextToIncapacitated) {
    const Vec3 forward = ContextMove_Flat(Matrix3_Column(a->GetOrientation(), 2));
    // The squared length is tested first, so a body slower than 0.01 is never normalised. The 0.7
    // limit accepts movement within about 45 degrees of forward.
    const bool moving = Vec3_LengthSq(a->velocity) > 1e-4f && Vec3_Dot(Vec3_Normalized(a->velocity), forward) >= 0.7f;
    if (moving) {
      // A variant of 0 means there is none for this speed mode, and the plain transition key
      // stays.
      const uint32_t variant = StanceTransition_VariantKey(target, from, a->speedMode);
      if (variant) key = variant;
    }
  }
  // The key is written even if the table has no animation for it, so the return value must be
  // checked before it is used.
  if (outKey) *outKey = key;
  return AttribSet_GetHash(table, key, 0) != 0;
}
