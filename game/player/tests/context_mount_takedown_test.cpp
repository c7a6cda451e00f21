// The partner tests: mounting a free turret ahead (its health, user, reach,
// side, path and seat), a turret occupant's turn within its arcs and its
// room, and the paired takedown of a soldier at the reachable spot of the
// body's takedown list.
#include <cmath>

#include "animation/services/vehicle_service.h"
#include "foundation/streams/attrib_set.h"
#include "game/characters/moves/actor_moves.h"
#include "game/characters/moves/game_move.h"
#include "game/characters/moves/move_controller.h"
#include "game/characters/moves/stance_moves.h"
#include "game/player/context/context_hooks.h"
#include "game/player/game_player.h"
#include "game/player/tests/context_test_support.h"
#include "physics/bodies/physics_handle.h"
#include "physics/characters/box_shapes.h"
#include "physics/geometry/box_volume.h"

namespace {

// Level loads a box under this key, and the partner tests look up the standing shape by it, so the
// two must agree.
constexpr uint32_t kPartnerTestStandingBox = 0xd1fc336fu;

// Turrets as the vehicle service hands them out: each TurretBody pointer is
// the address of one of these.
struct PartnerTestTurret {
  uint32_t id = 0;
  Vec3 position{0, 0, 0};
  Matrix3 orientation = Matrix3_Identity();
  float health = 100.0f;
  // No user by default, which together with the positive health makes a new turret free to mount.
  uint32_t user = kEntityGuidNone;
  Vec3 mount{0, 0, 0};
  Vec3 seat{0, 0, 0};
  // Full widths, not half-angles: pi allows 90 degrees to each side of the forward axis.
  float yawArc = 3.1415927f, pitchArc = 3.1415927f;
};

class PartnerTestVehicles : public VehicleService {
 public:
  // Undoes the cast made by TurretBodyRegistry_Find, so it is valid only for pointers this service
  // handed out.
  static PartnerTestTurret* Of(TurretBody* t) { return reinterpret_cast<PartnerTestTurret*>(t); }
  // The pointer leads into the vector, so assigning a new list to turrets invalidates it; look the
  // turret up again after that.
  TurretBody* TurretBodyRegistry_Find(uint32_t id) override {
    for (PartnerTestTurret& t : turrets)
      if (t.id == id) return reinterpret_cast<TurretBody*>(&t);
    return nullptr;
  }
  // Ids come out in list order and stop at the capacity, so the returned count never exceeds what
  // was written. Tests rely on this order to decide which turret is tried first.
  uint32_t Turret_LiveIds(uint32_t* out, uint32_t capacity) override {
    uint32_t n = 0;
    for (const PartnerTestTurret& t : turrets)
      if (n < capacity) out[n++] = t.id;
    return n;
  }
  uint32_t Turret_UserId(TurretBody* t) override { return Of(t)->user; }
  Matrix3 Turret_Orientation(TurretBody* t) override { return Of(t)->orientation; }
  Vec3 Turret_Position(TurretBody* t) override { return Of(t)->position; }
  uint32_t Turret_Guid(TurretBody* t) override { return Of(t)->id; }
  float Turret_Health(TurretBody* t) override { return Of(t)->health; }
  Vec3 Turret_MountPosition(TurretBody* t) override { return Of(t)->mount; }
  Vec3 Turret_SeatPoint(TurretBody* t) override { return Of(t)->seat; }
  float Turret_YawArc(TurretBody* t) override { return Of(t)->yawArc; }
  float Turret_PitchArc(TurretBody* t) override { return Of(t)->pitchArc; }
  // The turret's arcs about its forward.
  bool TurretBody_CanAimAlong(TurretBody* t, const Vec3& d) override {
    // Compares the height of a unit direction with the sine of half the pitch arc: an arc of 90
    // degrees allows up to about 0.707, up or down alike.
    if (std::fabs(d.y) > std::sin(Of(t)->pitchArc / 2)) return false;
    // The third column is the turret's forward. For a yaw arc of 120 degrees the flattened
    // direction must have a dot product of at least cos 60, or 0.5, with it.
    return Vec3_Dot(ContextMove_Flat(d), Matrix3_Column(Of(t)->orientation, 2)) >= std::cos(Of(t)->yawArc / 2);
  }
  std::vector<PartnerTestTurret> turrets;
};

// The player's body with a physics handle of its own carrying a standing
// box, and the standing box shape the partner tests sweep.
class ContextPartnerTest : public ContextTest {
 protected:
  void SetUp() override {
    ContextTest::SetUp();
    VehicleService_Install(&vehicles_);
    handle_ = PhysicsHandle_Create(kPhysicsBodyStatic);
    ASSERT_TRUE(handle_ && handle_->body);
    shape_ = new BoxVolume;
    BoxVolume_ConstructFromMinMax(shape_, -0.25f, 0.25f, -1.8f, 0.0f, -0.25f, 0.25f);
    PhysicsHandle_SetShape(handle_, shape_);
    player_->physicsHandle = handle_;
    player_->stance = kStanceStand;
    // Excludes the player's own body from the sweeps, which start inside its box.
    state_->ignoreBodyId = handle_->bodyId;
  }
  // The player lets go of the handle before it is destroyed, and the box is deleted only after the
  // handle that refers to it.
  void TearDown() override {
    player_->physicsHandle = nullptr;
    PhysicsHandle_Destroy(handle_);
    delete shape_;
    VehicleService_Install(nullptr);
    ContextTest::TearDown();
  }
  // Can be called several times in one test: it replaces the world instead of adding to it.
  void Level(const PhenWriterLevel& level) {
    WorldCollision_Free();
    ChunkDispatcher_Reset();
    ASSERT_TRUE(WorldCollision_Install());
    LoadLevel(level);
    // The loaded shape has the same six bounds as the box on the handle, so the swept box and the
    // player's body agree in size.
    LoadBlueprint(kBoxShapeBlueprintKey,
                  {BoxSet(kPartnerTestStandingBox, {-0.25f, 0.25f, -1.8f, 0.0f, -0.25f, 0.25f})});
    // Refresh comes first because the probe direction is then set over it. Clearing the action and
    // the flags means that a done bit or an action seen later was set by the test that follows.
    ContextMoveState_Refresh(state_);
    ContextMove_SetProbeDirection(state_, Vec3{0, 0, 1});
    state_->activeAction = 0;
    state_->stateFlags = 0;
  }
  PartnerTestVehicles vehicles_;
  PhysicsHandle* handle_ = nullptr;
  BoxVolume* shape_ = nullptr;
};

// A turret facing +z with its user's place behind it.
PartnerTestTurret TurretAt(uint32_t id, Vec3 at) {
  PartnerTestTurret t;
  t.id = id;
  t.position = at;
  // The user stands 0.4 behind the turret and the seat point is 0.1 above it, up being -y. A
  // turret at z = 1.0 is therefore mounted from z = 0.6.
  t.mount = Vec3{at.x, at.y, at.z - 0.4f};
  t.seat = Vec3{at.x, at.y - 0.1f, at.z};
  return t;
}

TEST_F(ContextPartnerTest, AFreeLivingTurretAheadWithinReachIsMounted) {
  struct Case {
    const char* what;
    PartnerTestTurret turret;
    bool mounts;
  };
  PartnerTestTurret facingUs = TurretAt(7101, {0.0f, 0.0f, 0.9f});
  Matrix3_FromDirection(&facingUs.orientation, Vec3{0, 0, -1});  // its forward point 0.4 before us
  PartnerTestTurret dead = TurretAt(7101, {0.0f, 0.0f, 1.0f});
  dead.health = 0.0f;
  PartnerTestTurret manned = TurretAt(7101, {0.0f, 0.0f, 1.0f});
  manned.user = 6100;
  for (const Case& c : {Case{"ahead", TurretAt(7101, {0.0f, 0.0f, 1.0f}), true},
                        Case{"at the end of the reach", TurretAt(7101, {0.0f, 0.0f, 2.45f}), true},
                        Case{"beyond the reach", TurretAt(7101, {0.0f, 0.0f, 2.6f}), false},
                        Case{"off to the side", TurretAt(7101, {1.2f, 0.0f, 1.0f}), false},
                        Case{"the player before its muzzle", facingUs, false},
                        Case{"destroyed", dead, false}, Case{"manned", manned, false}}) {
    Level(PhenWriterLevel{});
    vehicles_.turrets = {c.turret};
    // A stale id, so that a refused case must actually write the empty guid and an accepted one
    // must replace it.
    player_->mountId = 1234;
    ContextMove_TestMount(state_);
    // The done flag is expected for refusals too: it records that the test ran, not that it found
    // a turret.
    EXPECT_NE(state_->stateFlags & kStateMountDone, 0u) << c.what;
    if (!c.mounts) {
      EXPECT_EQ(state_->activeAction, 0) << c.what;
      EXPECT_EQ(player_->mountId, kEntityGuidNone) << c.what;
      continue;
    }
    EXPECT_EQ(state_->activeAction, kContextMount) << c.what;
    EXPECT_EQ(player_->mountId, 7101u) << c.what;
    EXPECT_NEAR(state_->actionPosition.z, c.turret.mount.z, 1e-5f) << c.what;
    EXPECT_NEAR(state_->actionDirection.z, 1.0f, 1e-5f) << c.what;
  }
}

TEST_F(ContextPartnerTest, AWallInThePathPassesToTheNextTurretAndABlockedSeatEndsTheSearch) {
  PhenWriterLevel level;
  // The way to the first turret's mount point at (0.9, 1.6) crosses z = 0.8 to 1.0 at x of about
  // 0.45 to 0.56, inside this box. Straight ahead, the body's half width of 0.25 clears its edge
  // at 0.28.
  ContextCollision_AddBox(&level, {0.28f, -2.0f, 0.8f}, {0.6f, 0.0f, 1.0f});
  Level(level);
  vehicles_.turrets = {TurretAt(7101, {0.9f, 0.0f, 2.0f}), TurretAt(7102, {0.0f, 0.0f, 1.5f})};
  ContextMove_TestMount(state_);
  EXPECT_EQ(state_->activeAction, kContextMount);
  EXPECT_EQ(player_->mountId, 7102u) << "the first turret's path meets the wall";

  // The first turret's seat stands in a block: no turret is offered, not
  // even the free one after it.
  PhenWriterLevel seat;
  ContextCollision_AddBox(&seat, {-0.5f, -2.0f, 2.8f}, {0.5f, 0.0f, 3.2f});
  Level(seat);
  PartnerTestTurret blocked = TurretAt(7101, {0.0f, 0.0f, 1.0f});
  // Only the seat is moved into the block; the turret and its mount point stay near, so the path
  // to it is free and the seat check alone can refuse it.
  blocked.seat = Vec3{0.0f, -0.1f, 3.0f};
  vehicles_.turrets = {blocked, TurretAt(7102, {0.0f, 0.0f, 1.2f})};
  ContextMove_TestMount(state_);
  EXPECT_EQ(state_->activeAction, 0);
  EXPECT_EQ(player_->mountId, kEntityGuidNone);
}

// The turn record the animation controller gives.
class PartnerTurnControls : public ContextMoveControls {
 public:
  // Answers for whichever actor asks with the same prepared record, so the test decides the step
  // and the current aim.
  bool TurnRecord(Actor* /*actor*/, ContextTurnRecord* out) override {
    *out = record;
    return true;
  }
  // Counts the calls, so the test can tell a refused turn from one that was merely clamped.
  void ResetTurnTime(Actor* /*actor*/) override { ++resets; }
  ContextTurnRecord record;
  int resets = 0;
};

TEST_F(ContextPartnerTest, ATurretsOccupantAimsWithinHalfItsArcsAndTurnsOnlyWhereItsBoxSwingsFree) {
  Level(PhenWriterLevel{});
  PartnerTestTurret turret = TurretAt(7101, {0.0f, 0.0f, 0.5f});
  // A full arc of 90 degrees leaves 45 to each side, which is where the aims below must stop.
  turret.yawArc = 1.5707964f;  // 90 degrees
  turret.pitchArc = 1.5707964f;
  vehicles_.turrets = {turret};
  player_->turretId = 7101;
  PartnerTurnControls controls;
  controls.record.step = 0.5f;
  controls.record.currentAim = Vec3{0, 0, 1};
  ContextMoveControls_Install(&controls);
  // Angles are measured from +z towards +x, so the sine goes to x and the cosine to z; atan2(x, z)
  // reads them back.
  const Vec3 sixty{std::sin(1.0471976f), 0.0f, std::cos(1.0471976f)};
  Vec3 out = ContextMove_LimitAimTurn(player_, sixty);
  EXPECT_NEAR(std::atan2(out.x, out.z), 0.7853982f, 1e-3f) << "60 degrees clamps to 45";
  TurretBody* body = vehicles_.TurretBodyRegistry_Find(7101);
  // The clamped aim lies right on the edge of the arc, so this also catches a result that rounding
  // pushed just outside it.
  EXPECT_TRUE(vehicles_.TurretBody_CanAimAlong(body, out)) << "the turret takes the clamped aim as it is";
  // Past both arcs at once (up is -y): the aim stops at both edges, and the
  // turret takes it.
  const Vec3 steep = Vec3_Normalized(Vec3{0.9f, -1.5f, 0.3f});
  out = ContextMove_LimitAimTurn(player_, steep);
  EXPECT_NEAR(std::asin(-out.y), turret.pitchArc / 2, 1e-3f);
  EXPECT_NEAR(std::atan2(out.x, out.z), 0.7853982f, 1e-3f);
  EXPECT_TRUE(vehicles_.TurretBody_CanAimAlong(body, out));
  const Vec3 thirty{std::sin(0.5235988f), 0.0f, std::cos(0.5235988f)};
  out = ContextMove_LimitAimTurn(player_, thirty);
  EXPECT_NEAR(out.x, thirty.x, 1e-5f) << "within the arc: as it is";
  // Clamping to an arc is not a refusal and must leave the turn time alone.
  EXPECT_EQ(controls.resets, 0);
  EXPECT_TRUE(ContextMove_TestTurretTurn(7101, state_->probeOrigin, Matrix3_Identity(), state_->ignoreBodyId, false,
                                         0.5f));
  EXPECT_FALSE(ContextMove_TestTurretTurn(7199, state_->probeOrigin, Matrix3_Identity(), state_->ignoreBodyId, false,
                                          0.5f))
      << "no such turret";

  // Close walls on both sides: the occupant's swing meets one; the turn is
  // refused and its time starts again.
  PhenWriterLevel walls;
  // The walls stand at 0.45 on each side of a box that reaches 0.25, leaving 0.2 m to swing. The
  // angles are in radians: 0.2 fits, 0.4 does not, and -0.7 tries the other wall.
  ContextCollision_AddBox(&walls, {0.45f, -2.0f, -1.0f}, {1.0f, 0.0f, 1.0f});
  ContextCollision_AddBox(&walls, {-1.0f, -2.0f, -1.0f}, {-0.45f, 0.0f, 1.0f});
  Level(walls);
  EXPECT_TRUE(ContextMove_TestTurretTurn(7101, state_->probeOrigin, Matrix3_Identity(), state_->ignoreBodyId, false,
                                         0.2f))
      << "a small turn swings the box out less";
  for (float angle : {0.4f, 0.7f, -0.7f})
    EXPECT_FALSE(ContextMove_TestTurretTurn(7101, state_->probeOrigin, Matrix3_Identity(), state_->ignoreBodyId,
                                            false, angle))
        << angle;
  // The same aim was clamped to 45 degrees in the open level. Here the turn itself is blocked, so
  // the result falls back to the record's current aim, straight along +z.
  out = ContextMove_LimitAimTurn(player_, sixty);
  EXPECT_EQ(out.x, 0.0f) << "the refused turn keeps the current aim";
  // Several direct room tests were refused above, yet only one reset is counted: the reset comes
  // from ContextMove_LimitAimTurn, not from the room test.
  EXPECT_EQ(controls.resets, 1);
  // The controls are a local object, so they must be uninstalled before the test returns.
  ContextMoveControls_Install(nullptr);
}

// The player's own answers give a turret's user his turn record (30-degree
// steps, both ways), so that his look stops at the arcs; off a turret there
// is none and the aim passes as it is.
TEST_F(ContextPartnerTest, ThePlayersTurnRecordHoldsHisLookWithinTheTurretsArcs) {
  Level(PhenWriterLevel{});
  PartnerTestTurret turret = TurretAt(7101, {0.0f, 0.0f, 0.5f});
  // 120 degrees in all, so the look may go 60 to each side; the aim of 96 degrees must come back
  // as 1.047 radians.
  turret.yawArc = 2.0943952f;  // 120 degrees
  turret.pitchArc = 1.5707964f;
  vehicles_.turrets = {turret};
  // Installs the game's own controls in place of a prepared record, so the record checked below is
  // computed from the player's state.
  GamePlayer_InstallAnswers();
  ContextTurnRecord record;
  EXPECT_FALSE(ContextMoveControls_Get()->TurnRecord(player_, &record)) << "off a turret";
  const Vec3 wide = Vec3_Normalized(Vec3{1.0f, -0.2f, -0.1f});  // 96 degrees right
  EXPECT_EQ(ContextMove_LimitAimTurn(player_, wide).x, wide.x) << "off a turret the look turns freely";

  // Setting the turret id is the only change; the same call that gave no record before must now
  // give one.
  player_->turretId = 7101;
  ASSERT_TRUE(ContextMoveControls_Get()->TurnRecord(player_, &record));
  EXPECT_FLOAT_EQ(record.step, 0.5235988f);
  EXPECT_TRUE(record.allowLeft && record.allowRight);
  EXPECT_GE(record.accumulated, 0.0f);
  const Vec3 out = ContextMove_LimitAimTurn(player_, wide);
  EXPECT_NEAR(std::atan2(out.x, out.z), 1.0471976f, 1e-3f) << "a turn past the arc stops at its edge";
  EXPECT_TRUE(vehicles_.TurretBody_CanAimAlong(vehicles_.TurretBodyRegistry_Find(7101), out));
  // Takes the player off the turret before the teardown removes the vehicle service and its
  // turrets.
  player_->turretId = kEntityGuidNone;
  ContextMoveControls_Install(nullptr);
}

// The takedown: the body's animation table holds the takedown list; each
// entry's spot lies beside the victim.
class TakedownTableBody : public ActorMoveBody {
 public:
  explicit TakedownTableBody(Actor* a) : ActorMoveBody(a) {}
  // Names the table that Tables writes the takedown list under, and 0 for the alternate.
  bool WeaponAnimKeys(uint32_t* normal, uint32_t* alternate) override {
    *normal = kTable;
    *alternate = 0;
    return true;
  }
  static constexpr uint32_t kTable = 0x7AB1E7D;
};

class ContextTakedownTest : public ContextPartnerTest {
 protected:
  // These keys appear twice, as values in the takedown list and as names of the spot sets, and
  // that match is what links an entry to its spot.
  static constexpr uint32_t kLeft = 0x7D000001u, kRight = 0x7D000002u;
  void SetUp() override {
    ContextPartnerTest::SetUp();
    // The move set must exist first, since the move controller whose body is swapped below comes
    // from it. The original body is kept so that it can be put back.
    ASSERT_TRUE(Actor_BuildMoveSet(player_));
    own_ = player_->moveController->body;
    body_.actor = player_;
    player_->moveController->body = &body_;
    victim_ = Keep(new Actor(kPlayerGuid + 20));
    // Marks the victim as a soldier; without this flag the takedown test passes it over.
    victim_->flags |= kActorFlagAIBody;
    victim_->SetTransform(Vec3{0.0f, 0.0f, 1.2f}, Matrix3_Identity());
  }
  void TearDown() override {
    // body_ is a member of the fixture, so the controller gets its own body back before the player
    // is torn down.
    player_->moveController->body = own_;
    ContextPartnerTest::TearDown();
  }
  // The list (left spot first) and the two spots 0.7 m to each side of the
  // victim.
  void Tables(const PhenWriterLevel& level) {
    Level(level);
    AttribWriterSet table;
    table.key = TakedownTableBody::kTable;
    // The numbers 1 and 2 give the order in the list, which decides between spots that are equally
    // near.
    table.entries = {AttribWriterEntry::Make(Attrib_NumberedKey(0xfa0690c2u, 1), AttribWriterValue::Hash(kLeft)),
                     AttribWriterEntry::Make(Attrib_NumberedKey(0xfa0690c2u, 2), AttribWriterValue::Hash(kRight))};
    LoadBlueprint(kMoveAnimTableClass, {table});
    std::vector<AttribWriterSet> spots;
    for (const auto& [key, x] : {std::pair{kLeft, 0.7f}, std::pair{kRight, -0.7f}}) {
      // The reference is used only within this pass, because the next emplace_back may move the
      // elements.
      AttribWriterSet& s = spots.emplace_back();
      s.key = key;
      s.entries = {AttribWriterEntry::Make(0x4488fec4u, AttribWriterValue::Float(x)),
                   AttribWriterEntry::Make(0x4488fec5u, AttribWriterValue::Float(0.0f)),
                   AttribWriterEntry::Make(0x4488fec6u, AttribWriterValue::Float(0.0f))};
    }
    // The spots are loaded in one call with the default boxes, so the class holds both.
    LoadContextClass(ContextTest_DefaultBoxes(), spots);
  }
  TakedownTableBody body_{nullptr};
  MoveBody* own_ = nullptr;
  Actor* victim_ = nullptr;
};

// With the victim at z = 1.2 both spots are about 1.39 m from the body, so the first case is a tie
// and the list order settles it.
TEST_F(ContextTakedownTest, TheNearestReachableSpotIsTakenAndOneBehindAWallSkipped) {
  Tables(PhenWriterLevel{});
  ContextMove_TestTakedown(state_);
  ASSERT_EQ(state_->activeAction, kContextTakedown);
  EXPECT_EQ(player_->takedownVictimId, victim_->guid);
  EXPECT_EQ(state_->actionKey, kLeft) << "both reachable and as near: the first";
  EXPECT_NEAR(state_->actionPosition.z, 1.2f, 1e-4f) << "the victim's point";
  EXPECT_NEAR(state_->actionDirection.z, 1.0f, 1e-5f) << "the victim's forward";
  EXPECT_NE(state_->stateFlags & kStateTakedownDone, 0u);

  // Which side the left spot is on follows the victim's basis; a wall
  // across the way to it leaves the other.
  Matrix3 basis;
  Matrix3_FromDirection(&basis, Vec3{0, 0, 1});
  // The sign of x tells on which side of the world the left spot falls, so the wall is placed
  // correctly for either handedness of the basis.
  const float leftX = Matrix3_MulVec3(basis, Vec3{0.7f, 0.0f, 0.0f}).x;
  PhenWriterLevel wall;
  // The way to a spot at (0.7, 1.2) is at x = 0.35 when z is 0.6, inside the wall. The wall starts
  // at 0.32, beyond the body's half width of 0.25, so the way to the other side stays open.
  if (leftX < 0.0f) ContextCollision_AddBox(&wall, {-1.2f, -2.0f, 0.55f}, {-0.32f, 0.0f, 0.65f});
  else ContextCollision_AddBox(&wall, {0.32f, -2.0f, 0.55f}, {1.2f, 0.0f, 0.65f});
  Tables(wall);
  ContextMove_TestTakedown(state_);
  ASSERT_EQ(state_->activeAction, kContextTakedown);
  EXPECT_EQ(state_->actionKey, kRight) << "the spot behind the wall is skipped";
}

// The last case is only about 1.34 m away but some 63 degrees off the probe direction, so the
// angle and not the distance refuses it.
TEST_F(ContextTakedownTest, VictimsOutOfReachAboveOrBehindAreNotTakenDown) {
  struct Case {
    const char* what;
    Vec3 at;
    bool taken;
    float groundY;
  };
  for (const Case& c : {Case{"half a metre above the floor: grounded", {0.0f, -0.5f, 1.2f}, true, 0.0f},
                        Case{"beyond 2 m", {0.0f, 0.0f, 2.1f}, false, 0.0f},
                        Case{"behind the body", {0.0f, 0.0f, -1.2f}, false, 0.0f},
                        Case{"too far off the probe direction", {1.2f, 0.0f, 0.6f}, false, 0.0f}}) {
    Tables(PhenWriterLevel{});
    // Tables leaves the victim where the previous case put it, so it is moved before each test.
    victim_->SetTransform(c.at, Matrix3_Identity());
    ContextMove_TestTakedown(state_);
    EXPECT_EQ(state_->activeAction, c.taken ? kContextTakedown : 0) << c.what;
    EXPECT_NE(state_->stateFlags & kStateTakedownDone, 0u) << c.what;
    if (c.taken) EXPECT_NEAR(state_->actionPosition.y, c.groundY, 0.02f) << c.what;
    else EXPECT_EQ(player_->takedownVictimId, kEntityGuidNone) << c.what;
  }
  // A victim held 1.5 m above empty space is lowered to 0.1 above the body.
  Tables(PhenWriterLevel{});
  victim_->SetTransform(Vec3{0.0f, -1.5f, 1.2f}, Matrix3_Identity());
  // Tables has just loaded a level; installing an empty world over it removes the floor while the
  // takedown list and the spots stay loaded. The ground search under the victim then finds
  // nothing.
  WorldCollision_Free();
  ChunkDispatcher_Reset();
  ASSERT_TRUE(WorldCollision_Install());
  ContextMove_TestTakedown(state_);
  ASSERT_EQ(state_->activeAction, kContextTakedown);
  // The body stands at y = 0 and up is -y, so 0.1 above it is -0.1.
  EXPECT_NEAR(state_->actionPosition.y, -0.1f, 1e-4f);
  // Soldiers only, and only with a takedown list.
  victim_->flags &= ~kActorFlagAIBody;
  // Clears the done bit of the run before, so that it cannot stand in for this one. The action is
  // left set, and the test must clear it itself.
  state_->stateFlags = 0;
  ContextMove_TestTakedown(state_);
  EXPECT_EQ(state_->activeAction, 0);
  victim_->flags |= kActorFlagAIBody;
  // The original body supplies no takedown list here. The victim is a soldier again, so the
  // missing list is what prevents the takedown.
  player_->moveController->body = own_;
  state_->stateFlags = 0;
  ContextMove_TestTakedown(state_);
  EXPECT_EQ(state_->activeAction, 0);
  EXPECT_EQ(state_->stateFlags & kStateTakedownDone, 0u) << "nothing to test without a list";
  player_->moveController->body = &body_;
}

}  // namespace
