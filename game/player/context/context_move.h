// The context movement of the local player's body: each frame the body
// probes its surroundings with thin rays and boxes, records the context
// action they offer (vault, mantle, climb, stealth kill, drop a carried
// body...) in its ContextMoveState, shows it as a HUD prompt and, when the
// player presses the context input, starts it as a move on its own machine
// and on the others.
//
//   ContextMoveTuning_Load();                 // at level start, latches
//   ContextMoveState* s = ContextMoveState_Create(actor);
//   ContextMoveState_Refresh(s);              // the frame's snapshot
//   ContextMove_Evaluate(s);                  // offer, prompt, commit
//
// All positions are world metres with y pointing down: a point raised by h
// has y - h. Probes answer 999 (rays) or free (boxes) when nothing counts.
#pragma once
#include <cstdint>

#include "foundation/math/matrix3.h"
#include "foundation/math/quat.h"
#include "foundation/math/vec.h"
#include "game/characters/actor/actor_queries.h"
#include "physics/queries/shape_cast.h"

class Character;
class PlayerController;

// ---- action codes (ContextMoveState::activeAction / requestedAction)
enum ContextAction : int32_t {
  kContextNone = 0,
  kContextVault = 1,
  kContextMantleOn = 2,
  kContextClimbUp = 3,
  kContextEnterCover = 4,
  kContextExitCover = 5,
  kContextClimbUpHigh = 7,
  kContextToProne = 8,
  kContextToStand = 9,
  kContextToCrouch = 10,
  kContextCornerTurn = 12,
  kContextCoverEmerge = 13,
  kContextEnterCoverFromPosture = 14,
  kContextToIncapacitated = 18,
  kContextRevive = 19,
  kContextMount = 20,
  kContextDismount = 21,
  kContextTakedown = 22,
  kContextDropBody = 26,
  kContextStealthKill = 28,
  kContextStopAtEnd = 29,
  kContextProneEdgeTurn = 30,
  kContextSearchCorpse = 32,
  kContextUseCrate = 33,
};

// ---- probe flags: the ignore markings a test honours
constexpr uint16_t kProbeIgnoreA = 0x400;   // vault, mantle and climb
constexpr uint16_t kProbeIgnoreB = 0x4000;  // cover
constexpr uint16_t kProbeIgnoreC = 0x2000;  // ground and prone

// ---- bodyFlags bits
constexpr uint32_t kBodySpeedMask = 0x7;
constexpr uint32_t kBodyStand = 0x8;
constexpr uint32_t kBodyCrouch = 0x10;
constexpr uint32_t kBodyProne = 0x20;
constexpr uint32_t kBodyInCover = 0x40;
constexpr uint32_t kBodyPosture = 0x200;
// The cover driver's bits: at a side edge, moving in cover, posture changed
// this frame, sliding along the wall.
constexpr uint32_t kBodyAtSideEdge = 1u << 6;
constexpr uint32_t kBodyCoverMoving = 1u << 7;
constexpr uint32_t kBodyPostureChanged = 1u << 8;
constexpr uint32_t kBodyCoverSliding = 1u << 10;

// ---- stateFlags bits
constexpr uint32_t kStateClimbDone = 0x1;
constexpr uint32_t kStateVaultDone = 0x2;
constexpr uint32_t kStateTakedownDone = 0x20;
constexpr uint32_t kStateStealthDone = 0x40;
constexpr uint32_t kStateMountDone = 0x80;
constexpr uint32_t kStateCommitted = 0x100;
constexpr uint32_t kStateSide = 0x200;
constexpr uint32_t kStateEmergeSideways = 0x1000;
constexpr uint32_t kStateProneShifted = 0x2000;
constexpr uint32_t kStateProneKept = 0x4000;

// The blueprint class of the tuning, the obstacle boxes and the placement
// sets; the tuning's own set.
constexpr uint32_t kContextMovesClass = 0x43563E73u;
constexpr uint32_t kContextTuningSet = 0x090A20D2u;
constexpr uint32_t kContextProbeBoxKey = 0x49FB7D25u;

// Horizontal: y cleared and normalised (a zero vector stays zero).
inline Vec3 ContextMove_Flat(Vec3 v) {
  v.y = 0.0f;
  Vec3_Normalize(&v);
  return v;
}
// The shape-cast flags of every body that is not static.
constexpr uint16_t kContextCastBodies = kShapeCastKinematic | kShapeCastKeyframed | kShapeCastDynamic;

// The box of a probe in its basis' local axes.
struct ContextBox {
  float minX, maxX, minY, maxY, minZ, maxZ;
};

// The tuning values, compiled-in defaults until the first successful load.
struct ContextMoveTuning {
  float StealthKillReach, StealthKillBehindCos, StealthKillFacingCos, ProneDiveExtra, GroundProbeDepth;
  float CornerWallCos, MaxSlopeCos, StandBoxDepth, StandBoxRise, MountBehindCos, MountFacingCos;
  float EmergeSideCosA, EmergeSideCosB, CoverSideCos, MountReach;
  int32_t CoverSearchSteps;
  float CoverInputCos, ExitCoverCosA, ExitCoverCosB, ProneTurnInset, ProneTurnReach, CoverWallCos;
  float CoverSearchHalfCos, ProbeMargin, CoverSearchFar, CoverSearchNear, ExitCoverPushTime, DropLandingDepth;
  float DropProbeReach, PlatformDepth, PlatformWidth, ClimbHeightHigh, StepHeight, VaultDropAllowance;
  float VaultLandingDepth, ObstacleSideBoxWidth, ObstacleNear, ObstacleReach, ClimbHeightLow;
  float RetestDirectionCos, WallTiltSin, RunAtWallReach, EmergeSideReachA, EmergeSideReachB, CoverHeight;
  float CoverProbeLength, BodyDepth, EmergeStepReach, ObstacleSideSpacing;
};

// The tuning every context test reads, the probe box and the two takedown
// alignment keys with their x/z offsets.
const ContextMoveTuning& ContextMove_Tuning();
const ContextBox& ContextProbeBox_Get();
uint32_t ContextMove_TakedownKey(bool keyA);
void ContextMove_TakedownOffset(bool keyA, float* x, float* z);
// Loads the tuning, the probe box and the takedown offsets the first time
// the tuning set is found, then latches; without the set it keeps the
// defaults and tries again at the next call.
void ContextMoveTuning_Load();
// Back to the compiled-in defaults, unlatched (tests).
void ContextMoveTuning_Reset();
// Replaces the tuning and latches it (tests).
void ContextMoveTuning_Set(const ContextMoveTuning& tuning);

// ---- the record
ContextMoveState* ContextMoveState_Create(Actor* actor);
void ContextMoveState_Destroy(ContextMoveState* state);
void ContextMoveState_Refresh(ContextMoveState* state);
// The owner's record when it has one and is a player's body.
inline ContextMoveState* ContextMove_Of(Actor* a) { return a ? static_cast<ContextMoveState*>(a->contextMove) : nullptr; }

// ---- the probes
float ContextMove_RayTest(const Vec3& start, float length, const Vec3& direction, uint16_t probeFlags,
                          int32_t ignoreId, float startOffset, bool rejectBodies, Vec3* outNormal);
bool ContextMove_SweepBox(const ContextBox& box, const Vec3& position, const Matrix3& basis, uint16_t probeFlags,
                          int32_t ignoreId, bool testStatic, bool testDynamic, bool testLevel, bool levelMode2);
Vec3 ContextMove_CentreSpan(ContextMoveState* state, Vec3* outShift, const Vec3& point, const Vec3& axis,
                            float spanAlong, float spanAgainst);
float ContextMove_VerticalProbe(ContextMoveState* state, float heightFrom, float heightTo, const Vec3& point);
// A named box of the context-move class; false for key 0, a missing
// blueprint or an axis whose two bounds are both 0.
bool ContextMove_GetObstacleBox(ContextBox* out, uint32_t key);
// The forward probe the drop, vault, mantle and climb tests share.
bool ContextMove_ProbeObstacle(ContextMoveState* state, float height, float reach, float* outDistance,
                               Vec3* outNormal);
// Sets the probe direction and its basis.
void ContextMove_SetProbeDirection(ContextMoveState* state, const Vec3& direction);

// ---- commit and start
bool ContextMove_Commit(ContextMoveState* state, bool promote);
void ContextMove_PostAction(ContextMoveState* state);
bool ContextMove_IsFacingAlongBody(const ContextMoveState* state);
bool Actor_PostActionMessage(int32_t type, Actor* actor, uint32_t arg, const Vec3* positionOverride, bool useKeyA);

// ---- the frame's evaluation
bool ContextMove_TestDropLanding(ContextMoveState* state);
// Room to place an item an arm's length in front of the body on ground
// within the tolerance of its feet; the point and the facing it would take
// (context_placement.cpp).
bool ContextMove_TestPlacement(Actor* body, Vec3* point, Quat* rotation, int32_t placementType, float tolerance);
void ContextMove_Evaluate(ContextMoveState* state);
// "Player.ContextMovePrompted" (true when it is not registered).
bool ContextMove_Prompted();
void ContextMove_RunTests(ContextMoveState* state);

// ---- the tests
void ContextMove_TestVaultMantle(ContextMoveState* state);
void ContextMove_TestClimb(ContextMoveState* state, bool high);
void ContextMove_TestStealthKill(ContextMoveState* state);
void ContextMove_TestDropBody(ContextMoveState* state);
bool ContextMove_CanExitCoverForward(const ContextMoveState* state);
bool Actor_HasTransitionAnim(int32_t code, Actor* actor, const Vec3& direction, uint32_t* outKey);
// The cover-wall search: a wall near the body to take cover at.
bool ContextMove_FindCoverWall(ContextMoveState* state);
// Whether the wall of normal n covers the body's whole span at the spot;
// with `adjust` the spot may slide along the wall once first.
bool ContextMove_TestCoverSpot(ContextMoveState* state, Vec3* spot, const Vec3& n, bool adjust);
// Puts a cover target at the feet on the ground; clears requestedAction
// when the feet do not touch ground or the ground is unfit.
void ContextMove_SetCoverTarget(ContextMoveState* state, Vec3* point, const Vec3& direction);
// True when no airlock forbids the move from `from` to `to`.
bool ContextMove_TestTransitionPath(const Vec3& from, const Vec3& to, const Vec3& direction, bool offsetSideways);
// Turns a direction about the vertical axis by an angle (radians).
Vec3 ContextMove_TurnY(const Vec3& v, float angle);
// The cover driver's edge tests: a wall across the sliding path to turn
// onto (12; clears the input when the path is blocked), the wall's end to
// stop at (29, committed), the step out of cover (13 or 0) and whether the
// room above the cover (just beyond it when `ahead`) is free.
void ContextMove_TestCornerTurn(ContextMoveState* state, Vec3* moveInput);
void ContextMove_TestCoverEnd(ContextMoveState* state, bool castFloor, bool castUpper, bool castLower, bool right);
void ContextMove_TestCoverEmerge(ContextMoveState* state);
bool ContextMove_TestCoverBox(ContextMoveState* state, bool ahead);
// The cover driver: leaves, emerges, turns, stops at an end or slides the
// body along its wall (coverMove); clears the input whenever the body must
// stand still. fire, cover and sprint are the controller's requests.
void ContextMove_UpdateCover(ContextMoveState* state, Vec3* moveInput, bool fire, bool cover, bool sprint);
// The cover posture the body's input asks for: 12 or 13 heading to a side,
// 11 without one, or the current code when it stays.
uint32_t ContextMove_ChooseCoverPosture(ContextMoveState* state, bool left, bool right, bool idle);
// The stance tests: room for the standing (or crouching) body box, head
// room to stand up, and crouching without a test. Each sets the stance
// action (9 or 10) with its target when it answers true.
bool ContextMove_TestStanceBox(ContextMoveState* state, bool stand);
bool ContextMove_TestStand(ContextMoveState* state);
bool ContextMove_SetCrouch(ContextMoveState* state);
// A box-shape blueprint's bounds; false when the key has no definition.
// The standing character's box-shape blueprint key.
constexpr uint32_t kContextStandingBoxKey = 0xd1fc336fu;
bool ContextMove_GetShapeBox(uint32_t key, ContextBox* out);
// The prone tests: room to lie down (kind 1 a dive, 3 becoming
// incapacitated; sets 8 or 18 with its target), the length of a slide
// along the ground that could not be travelled, and whether a strip of
// ground of a length lies under the body (writing the missing length).
bool ContextMove_TestProne(ContextMoveState* state, int32_t kind);
float ContextMove_SlideClearance(ContextMoveState* state, float distance, const Vec3& direction, int32_t kind);
bool ContextMove_TestGroundStrip(Vec3 start, Vec3 direction, const Vec3& up, uint16_t probeFlags, int32_t ignoreId,
                                 Vec3* normal, float length, float* missing);
// Whether the turned prone body fits (offering the edge turn, 30, when it
// is stuck at an edge); the turn by an angle about the basis' vertical.
bool ContextMove_TestProneTurn(ContextMoveState* state, const Matrix3& turned, bool small);
bool ContextMove_TestTurnByAngle(ContextMoveState* state, const Matrix3& basis, float angle, const Vec3* position);
// A prone body's move input (x sideways, z forward) with the steps that
// would hang it over an edge or onto a marked surface taken out.
Vec3 ContextMove_ClampProneMove(ContextMoveState* state, Vec3 move);
// Room for a soldier's Character that falls down wounded to lie behind it:
// `out` gets the adjusted point of the lying body, or stays zero when the
// character's own position serves.
bool ContextMove_FindProneSpot(Character* character, Vec3* out);
// Whether the body can revive the partner: within 1 m vertically and 2 m
// across, in front (unless `ignoreFacing`) and in sight; sets action 19.
bool ContextMove_TestRevive(ContextMoveState* state, Actor* partner, bool ignoreFacing);
// The ground `ahead` metres along the facing: its point and a rotation
// lying along it (tilted at most 45 degrees); mode 1 reads one ray, other
// modes a tripod of three more. False without upward-facing ground.
bool ContextMove_ProbeGround(ContextMoveState* state, Vec3* point, Quat* rotation, int32_t mode, float* tilt,
                             float ahead);
// The speed the walls ahead allow along a direction over a reach: 0 stop,
// 1 walk, or the wanted speed; writes the direction the body slides along
// to `out` when it is not stopped or turned aside. 0 without a physics body.
uint32_t ContextMove_TestRunAtWall(ContextMoveState* state, const Vec3& direction, uint32_t wantedSpeed, float reach,
                                   Vec3* out);
// A shape cast of a context box rotated by `rotation` from a point along a
// motion, past two bodies, against the world, static, kinematic and
// keyframed bodies of the categories (the partner and turret tests).
ShapeCastResult ContextMove_CastBox(const ContextBox& box, const Matrix3& rotation, const Vec3& start,
                                    const Vec3& motion, int32_t ignoreA, int32_t ignoreB, uint32_t categories);
// A free, living turret ahead within reach whose path and seat are clear
// (20, the actor's mount id set; 999 when none), and a soldier within 2 m
// whose takedown spot, one of the body's animation table's list, the
// standing body can reach (22, the actor's takedown victim id set). Each
// marks its test done for the frame.
void ContextMove_TestMount(ContextMoveState* state);
void ContextMove_TestTakedown(ContextMoveState* state);
// Whether a turret's occupant box (lying when `prone`) turns by an angle at
// a position and basis without meeting anything; false without the turret
// or the box.
bool ContextMove_TestTurretTurn(uint32_t turretId, const Vec3& position, const Matrix3& basis, int32_t ignoreId,
                                bool prone, float angle);

struct ContextTurnRecord {
  float step = 0.0f;
  bool allowLeft = false, allowRight = false;
  float accumulated = 0.0f;
  Vec3 currentAim{0, 0, 1};
};
// Limits the body's turn toward a world aim direction; answers the aim to
// use (the body's current aim when the turn is refused).
Vec3 ContextMove_LimitAimTurn(ContextMoveState* state, const Vec3& aim);

// ---- what the evaluation reads of the player controller: whether an
// action slot is active, its flag word and raw movement input. The null
// default has no slot active, no flags and no input.
class ContextMoveControls {
 public:
  virtual ~ContextMoveControls() = default;
  virtual bool SlotActive(PlayerController* /*pc*/, uint32_t /*slot*/) { return false; }
  virtual uint32_t FlagWord(PlayerController* /*pc*/) { return 0; }
  virtual Vec3 MoveInput(PlayerController* /*pc*/) { return Vec3{0, 0, 0}; }
  // The body's player camera: its mode word (false without a camera; the
  // default has one in mode 0), and the hold of the body's current
  // transform that a refused emerge asks (mode word 0x100).
  virtual bool CameraModeWord(Actor* /*actor*/, uint32_t* word) {
    *word = 0;
    return true;
  }
  virtual void CameraHold(Actor* /*actor*/) {}
  // The animation controller's turn record of the body's aim (the step L,
  // the allow flags of the left and right turn, the accumulated time) with
  // the body's current aim; false when it has none (the default), which
  // leaves every aim as it is. The reset clears the accumulated time.
  virtual bool TurnRecord(Actor* /*actor*/, ContextTurnRecord* /*out*/) { return false; }
  virtual void ResetTurnTime(Actor* /*actor*/) {}
};
ContextMoveControls* ContextMoveControls_Get();
void ContextMoveControls_Install(ContextMoveControls* controls);  // null: the default

constexpr uint32_t kSlotContextMove = 37;
constexpr uint32_t kSlotCover = 46;
constexpr uint32_t kSlotCarryCorpse = 49;
constexpr uint32_t kControllerWallFlag = 0x10;
constexpr uint32_t kControllerInteractionHandled = 0x40;
