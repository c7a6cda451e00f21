// The wheeled vehicles' route driving on a GS2 double of straight splines
// and a vehicle double that moves with the velocity its brain is given.
#include <cmath>
#include <cstring>
#include <vector>

#include "ai/actors/brains/ai_vehicle_brain.h"
#include "ai/actors/brains/ai_vehicle_tasks.h"
#include "ai/actors/brains/tests/ai_actor_brain_fixture.h"
#include "ai/actors/movement/tank_move_task.h"
#include "ai/actors/movement/vehicle_move_task.h"
#include "ai/behaviour/core/bt_owner.h"
#include "foundation/time/random.h"
#include "ai/behaviour/tests/gs2_fixture.h"
#include "animation/services/vehicle_service.h"
#include "entity/core/entity_core.h"
#include "tools/engine_class_writer.h"
#include "entity/engine_classes/nodes/gs2_spline.h"
#include "entity/engine_classes/nodes/gs2_service.h"
#include "entity/engine_classes/nodes/gs2_node.h"
#include "foundation/streams/memory_stream.h"
#include "game/entities/base/entity_registries.h"
#include "network/base/net_game.h"
#include "tools/ai_move_writer.h"
#include "tools/chunk_builder.h"
#include "network/base/net_message.h"

namespace {

// The id that ties the doubles together: the entity is registered under it, the owner reports it
// as its guid, the service answers for it and the posted messages are picked out by it.
constexpr uint32_t kVehicleId = 700;

// Carries nothing but a class and the id. The class decides whether the brain's factory makes a
// VehicleMoveTask or a TankMoveTask.
class DriveVehicle : public Entity {
 public:
  explicit DriveVehicle(uint16_t cls) : EntityCore(), Entity(cls, kVehicleId) {}
};

// The vehicle's frame, what the task writes into it, and the messages it was
// posted.
class VehicleDouble : public VehicleService, public NetDeliveryHooks, public BTOwner {
 public:
  bool Vehicle_Transform(uint32_t id, Vec3* p, Matrix3* b) override {
    // For another id the outputs stay as they were and the call reports failure.
    if (id != kVehicleId) return false;
    *p = position;
    *b = basis;
    return true;
  }
  // Writes the same fields that Vehicle_Transform reads, so where the task puts the vehicle is
  // what it finds on its next update.
  void Vehicle_SetTransform(uint32_t, const Vec3& p, const Matrix3& b) override {
    position = p;
    basis = b;
  }
  void Vehicle_SetSteering(uint32_t, float angle) override { steering = angle; }
  void Vehicle_SetDriveMode(uint32_t, uint32_t mode) override { driveMode = mode; }
  void Vehicle_SetSpeedField(uint32_t, float speed) override { speedField = speed; }
  uint32_t Vehicle_DriverId(uint32_t) override { return driver; }
  // The mask has a byte for each of eight seats, so eight ones add up to 8. The calls are counted
  // apart from the seats to tell a call with an empty mask from no call.
  bool Vehicle_AttachOccupantsToSeats(uint32_t, const uint8_t* mask) override {
    seatsAttached = 0;
    for (int i = 0; i < 8; ++i) seatsAttached += mask[i];
    ++attachCalls;
    return true;
  }
  // Keeps just the types of messages aimed at the vehicle, in order of arrival; Count then shows
  // whether one was sent twice.
  bool SendMessage(NetMessage* m) override {
    if (m->target == kVehicleId) posted.push_back(m->type);
    return true;
  }
  // BTOwner: the brain's velocity request.
  uint32_t GetGuid() override { return kVehicleId; }
  // The velocity is only stored. The vehicle moves when the fixture's step applies it after the
  // task's update.
  void SetVelocity(const Vec3& v) override { velocity = v; }

  uint32_t Count(uint16_t type) const {
    uint32_t n = 0;
    for (uint16_t t : posted) n += t == type;
    return n;
  }

  Vec3 position{0, 0, 0};
  Matrix3 basis = Matrix3_Identity();
  Vec3 velocity{0, 0, 0};
  float steering = 0.0f;
  // The drive mode and the speed field start at values that the task is not expected to write, so
  // a zero in a check proves that it was written.
  uint32_t driveMode = 99;
  float speedField = -1.0f;
  uint32_t driver = 999;
  uint32_t seatsAttached = 0;
  uint32_t attachCalls = 0;
  std::vector<uint16_t> posted;
};

class VehicleMoveTaskTest : public AIActorBrainFixture {
 protected:
  void SetUp() override {
    AIActorBrainFixture::SetUp();
    ASSERT_TRUE(NetGame_Begin([](NetMessage*) { return true; }));
    NetDeliveryHooks_Install(&vehicle);
    VehicleService_Install(&vehicle);
    // The factory picks the drive task by the class of the registered vehicle, so the truck must
    // be in the registry before a test calls Drive.
    truck = new DriveVehicle(kVehicleClassTruck);
    ASSERT_TRUE(EntityRegistry_Add(VehicleRegistry(), truck));
  }
  void TearDown() override {
    // The task goes first, then the brain that made it, then the vehicle, and the services last,
    // so that nothing is torn down while something that uses it is alive.
    if (task) BTNode_Destroy(task);
    delete brain;
    EntityRegistry_Remove(VehicleRegistry(), truck);
    delete truck;
    VehicleService_Install(nullptr);
    NetDeliveryHooks_Install(nullptr);
    NetGame_End();
    // Scale and pause belong to the global clock and would carry over into the next test.
    Time_SetScale(1.0f);
    Time_SetPaused(false);
    AIActorBrainFixture::TearDown();
  }
  // Node 1 at the origin, spline 10 to node 2 `length` ahead along z; with
  // `onward` spline 20 carries on straight to node 3.
  void Chain(float length, bool onward) {
    world.AddNode(1, {0, 0, 0}, {10});
    // An empty list of outgoing splines makes node 2 the end of the route. Chain(30, true) instead
    // gives nodes at z 0, 30 and 60.
    world.AddNode(2, {0, 0, length}, onward ? std::vector<uint32_t>{20} : std::vector<uint32_t>{});
    world.AddSpline(10, 1, 2);
    if (onward) {
      world.AddNode(3, {0, 0, 2 * length});
      world.AddSpline(20, 2, 3);
    }
    // The nodes face along the chain (+z).
    for (auto& n : world.nodes) n.second.node.orientation = Quat_Compress32(Quat_Identity());
  }
  // The brain at node 1 and its drive task, entered.
  void Drive(float maxSpeed) {
    brain = new AIVehicleBrain(&vehicle);
    // The route starts from the brain's current node, so it must be set before Start. From node 1
    // the only way on is spline 10.
    brain->currentNodeId = 1;
    task = static_cast<VehicleMoveTask*>(BTInstance_CreateNode(brain, kAIVehicleDriveTask));
    ASSERT_NE(task, nullptr);
    ASSERT_TRUE(task->Start());
    // With the second byte set the vehicle takes the speed at once, so the tests begin at full
    // speed and need not wait for it to accelerate.
    Post(kVehicleMessageMaxSpeed, Speed(maxSpeed, 1));
  }
  // One update of 0.1 s; the vehicle then moves with its velocity.
  void Step() {
    task->Update(0.1f);
    // Moves the vehicle only after the update, so the task sees the result on the next step. At 5
    // m/s a step covers 0.5 m.
    vehicle.position = Vec3_Add(vehicle.position, Vec3_Scale(vehicle.velocity, 0.1f));
  }
  // Goes to the task directly, past the brain. The payload is taken by value, so its bytes live
  // until the handler returns; an empty one is sent as null with length 0.
  bool Post(uint16_t type, std::vector<uint8_t> payload = {}, uint32_t sender = kNetMachineLocal) {
    NetMessage m{};
    m.type = type;
    m.sender = sender;
    m.payload = payload.empty() ? nullptr : payload.data();
    m.payloadLength = uint16_t(payload.size());
    return task->HandleMessage(&m);
  }
  // Bytes 0 to 3 hold the speed as a float and byte 4 says whether it applies at once or only as
  // the new maximum.
  static std::vector<uint8_t> Speed(float speed, uint8_t now) {
    std::vector<uint8_t> bytes(5);
    std::memcpy(bytes.data(), &speed, 4);
    bytes[4] = now;
    return bytes;
  }
  // The chains run along z, so z alone gives the distance; the absolute value also covers a
  // vehicle that has rolled past the end.
  float EndDistance(float end) const { return std::fabs(end - vehicle.position.z); }

  GS2World world;
  VehicleDouble vehicle;
  DriveVehicle* truck = nullptr;
  // The fixture owns the brain and the task. A test that destroys them itself must set them to
  // null, or TearDown would destroy them again.
  AIVehicleBrain* brain = nullptr;
  VehicleMoveTask* task = nullptr;
};

TEST_F(VehicleMoveTaskTest, LastSplineEndBrakesCreepsAndStopsOnce) {
  Chain(30.0f, false);
  Drive(5.0f);
  bool crept = false, sawStopState = false;
  // State 3 is the standstill at the end. The limit of 400 steps is 40 s, against some 6 s for 30
  // m at 5 m/s, and keeps a stuck task from looping for ever.
  for (int i = 0; i < 400 && task->state != 3; ++i) {
    const int32_t before = task->state;
    Step();
    // Only steps that begin and end in state 6 are judged; on a step that enters or leaves it, the
    // speed may come from another state.
    if (before != 6 || task->state != 6) continue;
    sawStopState = true;
    const float h = EndDistance(30.0f);
    // Between 0.85 and 0.65 m of the end the vehicle creeps at 0.5.
    if (h >= 0.66f && h < 0.84f) {
      EXPECT_FLOAT_EQ(task->speed, 0.5f) << h;
      crept = true;
    }
    // Further out the braking may slow the vehicle down to the creeping speed but not below it, or
    // it would stand still short of the end.
    if (h >= 0.85f && h < 2.9f) {
      EXPECT_GE(task->speed, 0.5f) << h;
    }
  }
  EXPECT_TRUE(sawStopState);
  EXPECT_TRUE(crept);
  ASSERT_EQ(task->state, 3);
  EXPECT_FLOAT_EQ(task->speed, 0.0f);
  EXPECT_LT(EndDistance(30.0f), 0.85f);
  EXPECT_EQ(task->node, 2u);
  // Further updates at a standstill must not report the stop again.
  for (int i = 0; i < 10; ++i) Step();
  EXPECT_EQ(vehicle.Count(kVehicleMessageStopped), 1u);
  EXPECT_EQ(vehicle.speedField, 0.0f);
}

TEST_F(VehicleMoveTaskTest, SuccessorSplineIsJoinedWithoutStopping) {
  Chain(30.0f, true);
  Drive(5.0f);
  bool blended = false;
  float least = 1e9f;
  for (int i = 0; i < 400 && task->spline != 20; ++i) {
    Step();
    // State 4 is passed on the way from spline 10 to spline 20, and it may last only part of the
    // run, so it is noted as it occurs.
    if (task->state == 4) blended = true;
    // The first 21 steps are left out of the minimum. At 5 m/s the vehicle is then some 11 m
    // along, well before the join at 30 m.
    if (i > 20) least = std::min(least, task->speed);
  }
  ASSERT_EQ(task->spline, 20u);
  EXPECT_TRUE(blended);
  EXPECT_EQ(task->state, 2);
  EXPECT_EQ(task->node, 2u);
  EXPECT_EQ(brain->currentNodeId, 2u);
  EXPECT_GT(least, 4.0f);
  EXPECT_EQ(vehicle.Count(kVehicleMessageStopped), 0u);
  // The target point lay on the new spline before the change.
  EXPECT_GT(task->targetPoint.z, 30.0f);
}

TEST_F(VehicleMoveTaskTest, HaltWaitsWhileHaltImmediatelyIsClear) {
  Chain(100.0f, false);
  Drive(5.0f);
  // Thirty steps bring the vehicle to about 15 m of 100, so braking for the end of the route plays
  // no part in what follows.
  for (int i = 0; i < 30; ++i) Step();
  ASSERT_EQ(task->state, 2);
  // Clears haltImmediately. The halt after it is accepted but only noted in haltPending, and the
  // vehicle drives on in state 2.
  EXPECT_TRUE(Post(kVehicleMessageHaltLater));
  EXPECT_TRUE(Post(kVehicleMessageHalt));
  Step();
  EXPECT_EQ(task->state, 2);
  EXPECT_EQ(task->haltPending, 1);
  // Lets the waiting halt through: the next update enters state 7 and clears haltPending without a
  // second halt message.
  EXPECT_TRUE(Post(kVehicleMessageHaltNow));
  Step();
  EXPECT_EQ(task->state, 7);
  EXPECT_EQ(task->haltPending, 0);
  for (int i = 0; i < 100 && task->speed > 0.0f; ++i) Step();
  // One more update, begun at speed zero, before the stop message and the drive mode are checked.
  Step();
  EXPECT_FLOAT_EQ(task->speed, 0.0f);
  EXPECT_EQ(vehicle.Count(kVehicleMessageStopped), 1u);
  EXPECT_EQ(vehicle.driveMode, 0u);
}

TEST_F(VehicleMoveTaskTest, HaltPutsTheOccupantsOnTheirSeatsOnlyForADeadDriver) {
  struct Case {
    float health;
    uint32_t calls;
  };
  for (const Case& c : {Case{0.0f, 1}, Case{50.0f, 0}}) {
    // The health also makes the guids differ, 900 and 950, so the second driver is not mistaken
    // for the first.
    Character* driver = MakeCharacter(900 + uint32_t(c.health));
    driver->health = c.health;
    vehicle.driver = driver->guid;
    // The double outlives the loop's passes, so its counter starts afresh for each driver.
    vehicle.attachCalls = 0;
    Chain(100.0f, false);
    Drive(5.0f);
    for (int i = 0; i < 10; ++i) Step();
    EXPECT_TRUE(Post(kVehicleMessageHalt));
    for (int i = 0; i < 100; ++i) Step();
    EXPECT_EQ(vehicle.attachCalls, c.calls) << c.health;
    if (c.calls) {
      EXPECT_EQ(vehicle.seatsAttached, 8u);
    }
    // Drive overwrites both pointers on the next pass, so they are released here, the task before
    // its brain.
    BTNode_Destroy(task);
    task = nullptr;
    delete brain;
    brain = nullptr;
  }
}

TEST_F(VehicleMoveTaskTest, TimeScaleScalesTheStoppingSpeed) {
  Chain(30.0f, false);
  Drive(5.0f);
  Time_SetScale(0.5f);
  // The state is forced so that the scale can be seen alone. It multiplies the speed on every
  // update, so 4 becomes 2 and then 1 at a scale of 0.5.
  task->state = 6;
  task->speed = 4.0f;
  task->closeToEnd = 0;
  // Far from the end: no braking, only the scale.
  Step();
  EXPECT_FLOAT_EQ(task->speed, 2.0f);
  Step();
  EXPECT_FLOAT_EQ(task->speed, 1.0f);
}

TEST_F(VehicleMoveTaskTest, HaltWhilePausedStaysFinite) {
  struct Case {
    float speed;
  };
  // One halt comes at rest and one while rolling, as the braking rate is worked out from the speed
  // on a clock that stands still.
  for (const Case& c : {Case{0.0f}, Case{6.0f}}) {
    Chain(100.0f, false);
    Drive(5.0f);
    task->speed = c.speed;
    Time_SetPaused(true);
    EXPECT_TRUE(Post(kVehicleMessageHalt));
    // Checked before any update: the message itself enters state 7 and sets the braking rate.
    EXPECT_EQ(task->state, 7);
    EXPECT_TRUE(std::isfinite(task->brakeRate)) << c.speed;
    Step();
    EXPECT_TRUE(std::isfinite(task->speed)) << c.speed;
    // A single update brings even 6 m/s to exactly zero while the clock is paused.
    EXPECT_FLOAT_EQ(task->speed, 0.0f) << c.speed;
    Time_SetPaused(false);
    BTNode_Destroy(task);
    task = nullptr;
    delete brain;
    brain = nullptr;
  }
}

TEST_F(VehicleMoveTaskTest, MessagesCheckTheirSenderAndLength) {
  Chain(100.0f, false);
  Drive(5.0f);
  EXPECT_TRUE(Post(kVehicleMessageMaxSpeed, Speed(9.0f, 0)));
  EXPECT_FLOAT_EQ(task->maxSpeed, 9.0f);
  EXPECT_FLOAT_EQ(task->speed, 5.0f);  // `now` clear: only the maximum
  // Four bytes have room for the speed but not for the flag after it, so the message is refused.
  EXPECT_FALSE(Post(kVehicleMessageMaxSpeed, {1, 2, 3, 4}));
  EXPECT_FALSE(Post(kVehicleMessageStopNode, {1, 2, 3}));
  // The same bytes are accepted two lines further on from the local machine; here the sender, 4,
  // is the only reason to refuse them. They spell node 2, lowest byte first.
  EXPECT_FALSE(Post(kVehicleMessageStopNode, {2, 0, 0, 0}, 4));
  EXPECT_EQ(task->stopNode, 999u);
  EXPECT_TRUE(Post(kVehicleMessageStopNode, {2, 0, 0, 0}));
  EXPECT_EQ(task->stopNode, 2u);
  EXPECT_FALSE(Post(1234));
}

TEST_F(VehicleMoveTaskTest, StreamRoundTripAndShortStreams) {
  Chain(100.0f, false);
  Drive(5.0f);
  for (int i = 0; i < 20; ++i) Step();
  // Both values differ from those of a fresh task, which has haltImmediately at 1 and nothing
  // played, so they can only have come through the stream.
  task->haltImmediately = 0;
  VehicleRouteEvents_Add(&task->played, 4);
  MemReadStream* w = MemReadStream_Create(512, true);
  task->Save(w);
  std::vector<uint8_t> bytes(w->data, w->data + w->position);
  delete w;

  auto load = [&](const std::vector<uint8_t>& b, VehicleMoveTask* into) {
    MemReadStream r(b.data(), uint32_t(b.size()));
    ChunkReader_EnterBody(&r, uint32_t(b.size()));
    return into->Load(&r);
  };
  auto* back = static_cast<VehicleMoveTask*>(BTInstance_CreateNode(brain, kAIVehicleDriveTask));
  ASSERT_NE(back, nullptr);
  ASSERT_TRUE(load(bytes, back));
  EXPECT_EQ(back->state, task->state);
  EXPECT_EQ(back->spline, 10u);
  EXPECT_FLOAT_EQ(back->distance, task->distance);
  EXPECT_FLOAT_EQ(back->speed, task->speed);
  EXPECT_EQ(back->haltImmediately, 0);
  ASSERT_EQ(back->played.count, 1u);
  EXPECT_EQ(back->played.indices[0], 4u);

  // Cut inside the fields, and a played count larger than the bytes left.
  auto* other = static_cast<VehicleMoveTask*>(BTInstance_CreateNode(brain, kAIVehicleDriveTask));
  ASSERT_NE(other, nullptr);
  std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + 30);
  EXPECT_FALSE(load(cut, other));
  std::vector<uint8_t> counted = bytes;
  // The stream ends with the played count and its one index, four bytes each, so the count begins
  // 8 bytes before the end. 0x40000000 indices of four bytes come to 2^32, which is 0 in 32 bits,
  // so a length check that multiplied in 32 bits would let it pass.
  const uint32_t huge = 0x40000000u;
  std::memcpy(counted.data() + counted.size() - 8, &huge, 4);
  EXPECT_FALSE(load(counted, other));
  // Neither failed load may leave a half-filled task: state and played list are those of a new
  // one.
  EXPECT_EQ(other->state, 0);  // as it was
  EXPECT_EQ(other->played.count, 0u);
  BTNode_Destroy(back);
  BTNode_Destroy(other);
}

TEST_F(VehicleMoveTaskTest, OlderStreamsKeepTheFieldsTheyLack) {
  Chain(100.0f, false);
  Drive(5.0f);
  struct Case {
    uint32_t version;
    // With -1 the writer stores the list's real length, 2 for {0, 3}. Any other value is stored as
    // the count whatever the list holds.
    int64_t playedCount;
    bool ok;
    float acceleration;
    uint32_t played;
  };
  // Version 1 keeps the task's own acceleration of 1.5, version 2 brings 2.5, and version 3 adds
  // the played list and haltImmediately. The last case fails on its count and leaves even the
  // acceleration at 1.5.
  for (const Case& c : {Case{1, -1, true, 1.5f, 0}, Case{2, -1, true, 2.5f, 0}, Case{3, -1, true, 2.5f, 2},
                        Case{3, 0x40000000, false, 1.5f, 0}}) {
    AIVehicleDriveSpec spec;
    spec.version = c.version;
    spec.played = {0, 3};
    spec.playedCount = c.playedCount;
    ChunkBuilder b;
    AIMoveWriter_VehicleDrive(b, spec);
    const std::vector<uint8_t> bytes = b.Take();
    auto* read = static_cast<VehicleMoveTask*>(BTInstance_CreateNode(brain, kAIVehicleDriveTask));
    ASSERT_NE(read, nullptr);
    MemReadStream r(bytes.data(), uint32_t(bytes.size()));
    ChunkReader_EnterBody(&r, uint32_t(bytes.size()));
    EXPECT_EQ(read->Load(&r), c.ok) << c.version;
    EXPECT_FLOAT_EQ(read->acceleration, c.acceleration) << c.version;
    EXPECT_EQ(read->played.count, c.played) << c.version;
    EXPECT_EQ(read->state, c.ok ? 2 : 0) << c.version;
    EXPECT_EQ(read->haltImmediately, c.version == 3 && c.ok ? 0 : 1) << c.version;  // the writer stores 0
    BTNode_Destroy(read);
  }
}


// ---- the tank's route driving: the vehicle double turns to the heading its
// brain is given.
class TankMoveTaskTest : public VehicleMoveTaskTest {
 protected:
  void SetUp() override {
    VehicleMoveTaskTest::SetUp();
    // The base class has registered a truck under the same id, which must make way before the tank
    // can be found there. The pointer is used again, so the base TearDown also frees the tank.
    EntityRegistry_Remove(VehicleRegistry(), truck);
    delete truck;
    truck = new DriveVehicle(kVehicleClassTank);
    ASSERT_TRUE(EntityRegistry_Add(VehicleRegistry(), truck));
  }
  void TearDown() override {
    // The tank's task has to go before the base TearDown deletes the brain that it belongs to.
    if (tank) BTNode_Destroy(tank);
    tank = nullptr;
    VehicleMoveTaskTest::TearDown();
  }
  void DriveTank(float maxSpeed) {
    brain = new AIVehicleBrain(&vehicle);
    brain->currentNodeId = 1;
    tank = static_cast<TankMoveTask*>(BTInstance_CreateNode(brain, kAIVehicleDriveTask));
    ASSERT_NE(tank, nullptr);
    ASSERT_TRUE(tank->Start());
    // The flag is clear, so unlike the truck the tank starts from rest and has to accelerate to
    // this maximum by itself.
    ASSERT_TRUE(PostTank(kVehicleMessageMaxSpeed, Speed(maxSpeed, 0)));
  }
  bool PostTank(uint16_t type, std::vector<uint8_t> payload = {}) {
    NetMessage m{};
    m.type = type;
    m.sender = kNetMachineLocal;
    m.payload = payload.empty() ? nullptr : payload.data();
    m.payloadLength = uint16_t(payload.size());
    return tank->HandleMessage(&m);
  }
  void TankStep() {
    Time_EndFrame();  // the game frame's delta the brakes use
    tank->Update(0.1f);
    vehicle.position = Vec3_Add(vehicle.position, Vec3_Scale(vehicle.velocity, 0.1f));
    // The double turns to the heading goal in a single step, in the ground plane only. A goal
    // without a horizontal part leaves the basis as it is, as there is no direction to normalise.
    Vec3 f = brain->headingGoal;
    f.y = 0.0f;
    if (Vec3_Normalize(&f) <= 0.0f) return;
    const Vec3 up{0, 1, 0};
    // The first column is up × forward. For forward (0, 0, 1) that is (1, 0, 0), so a tank facing
    // +z has the identity basis.
    Matrix3_SetColumn(&vehicle.basis, 0, Vec3_Cross(up, f));
    Matrix3_SetColumn(&vehicle.basis, 1, up);
    Matrix3_SetColumn(&vehicle.basis, 2, f);
  }
  // Node 1 at the origin, spline 10 along +z to node 2, spline 20 on to
  // node 3 at `third`.
  void Bend(Vec3 third) {
    world.AddNode(1, {0, 0, 0}, {10});
    world.AddNode(2, {0, 0, 30}, {20});
    world.AddNode(3, third);
    world.AddSpline(10, 1, 2);
    world.AddSpline(20, 2, 3);
    for (auto& n : world.nodes) n.second.node.orientation = Quat_Compress32(Quat_Identity());
  }
  TankMoveTask* tank = nullptr;
};

TEST_F(TankMoveTaskTest, WeightedChoiceAndAPreferredSplineOnce) {
  GS2World::Place& node = world.AddNode(1, {0, 0, 0}, {10, 11, 12});
  // The weights 1, 0 and 3 should share 4000 draws as about 1000, 0 and 3000. The ratio of 3 is
  // allowed to stray by 0.5, and the fixed seed makes each run draw the same numbers.
  node.weights = {1.0f, 0.0f, 3.0f};
  node.node.flags2 |= 0x8u;
  for (uint32_t s : {10u, 11u, 12u}) world.AddSpline(s, 1, 2);
  world.AddNode(2, {0, 0, 10});
  Random_Seed(1234, 5678);
  uint32_t counts[3] = {0, 0, 0};
  for (int i = 0; i < 4000; ++i) ++counts[VehicleRoute_ChooseSpline(1, nullptr) - 10];
  EXPECT_EQ(counts[1], 0u);
  const float ratio = float(counts[2]) / float(counts[0]);
  EXPECT_GT(ratio, 2.5f);
  EXPECT_LT(ratio, 3.5f);
  // Spline 11 has weight 0 and is never drawn, so getting it proves that the preference wins. It
  // is then reset to 999 and holds for one choice only.
  uint32_t preferred = 11;
  EXPECT_EQ(VehicleRoute_ChooseSpline(1, &preferred), 11u);
  EXPECT_EQ(preferred, 999u);
  for (int i = 0; i < 50; ++i) EXPECT_NE(VehicleRoute_ChooseSpline(1, &preferred), 11u);
  // A spline that does not run is never taken.
  world.splines[12].spline.ownState = 0;
  // Spline 12 no longer runs and spline 11 still has weight 0, so spline 10 is all that is left to
  // draw.
  for (int i = 0; i < 50; ++i) EXPECT_EQ(VehicleRoute_ChooseSpline(1, nullptr), 10u);
  // The only way on is taken without a draw: the random numbers run on as
  // if no choice had been made.
  world.splines[11].spline.ownState = 0;
  Random_Seed(42, 43);
  EXPECT_EQ(VehicleRoute_ChooseSpline(1, nullptr), 10u);
  const uint32_t next = Random_Next();
  Random_Seed(42, 43);
  EXPECT_EQ(next, Random_Next());
}

TEST_F(TankMoveTaskTest, StraightSuccessorRollsThroughASharpOneStopsAndTurns) {
  struct Case {
    Vec3 third;
    bool stops;
  };
  // The first third node lies straight on; the second lies off to +x and asks for a right angle at
  // node 2.
  for (const Case& c : {Case{{0, 0, 60}, false}, Case{{30, 0, 30}, true}}) {
    Bend(c.third);
    DriveTank(6.0f);
    bool stopped = false;
    float least = 1e9f;
    for (int i = 0; i < 600 && tank->spline != 20; ++i) {
      TankStep();
      if (tank->state == 3) stopped = true;
      // The tank starts from rest, so the first 31 steps are left out; their low speeds would
      // otherwise pass for a stop.
      if (i > 30) least = std::min(least, tank->speed);
    }
    // The first loop ends as soon as spline 20 is taken, which may be while the tank is still
    // turning; this one waits until it drives again in state 2.
    for (int i = 0; i < 600 && tank->state != 2; ++i) TankStep();
    EXPECT_EQ(tank->spline, 20u) << c.stops;
    EXPECT_EQ(tank->state, 2) << c.stops;
    EXPECT_EQ(stopped, c.stops);
    if (c.stops) {
      EXPECT_EQ(least, 0.0f);
    } else {
      EXPECT_GT(least, 4.0f);  // never stopped on the way through
    }
    EXPECT_EQ(vehicle.Count(kVehicleMessageStopped), c.stops ? 1u : 0u);
    EXPECT_EQ(brain->currentNodeId, 2u);
    BTNode_Destroy(tank);
    tank = nullptr;
    delete brain;
    brain = nullptr;
    // The double and the world outlive the pass: old messages would be counted again, and Bend
    // adds the same node and spline ids anew.
    vehicle.posted.clear();
    vehicle.basis = Matrix3_Identity();
    world.nodes.clear();
    world.splines.clear();
  }
}

TEST_F(TankMoveTaskTest, UTurnPassesThroughASideDirection) {
  Bend({0, 0, 0});  // spline 20 leads straight back
  DriveTank(6.0f);
  for (int i = 0; i < 600 && tank->state != 4; ++i) TankStep();
  ASSERT_EQ(tank->state, 4);
  TankStep();
  // The first heading goal lies to the side, not behind.
  EXPECT_GT(std::fabs(tank->heading.target.x), 0.9f);
  EXPECT_LT(std::fabs(tank->heading.target.z), 0.45f);
  for (int i = 0; i < 600 && tank->state != 2; ++i) TankStep();
  EXPECT_EQ(tank->state, 2);
  // Column 2 is the way the tank faces. Below -0.9 it is within about 26 degrees of -z, the
  // direction of the spline that leads back.
  EXPECT_LT(Matrix3_Column(vehicle.basis, 2).z, -0.9f);
}

TEST_F(TankMoveTaskTest, MaxSpeedMessageAndAHaltOnTheChain) {
  Bend({0, 0, 60});
  DriveTank(6.0f);
  for (int i = 0; i < 20; ++i) TankStep();
  const float before = tank->speed;
  EXPECT_TRUE(PostTank(kVehicleMessageMaxSpeed, Speed(3.0f, 0)));
  EXPECT_FLOAT_EQ(tank->maxSpeed, 3.0f);
  EXPECT_FLOAT_EQ(tank->speed, before);
  // The set flag makes the tank take 4 at once, whereas the message before it lowered the maximum
  // to 3 and left the speed alone.
  EXPECT_TRUE(PostTank(kVehicleMessageMaxSpeed, Speed(4.0f, 1)));
  EXPECT_FLOAT_EQ(tank->speed, 4.0f);
  EXPECT_FALSE(PostTank(kVehicleMessagePreferredSpline, {1, 2}));
  EXPECT_TRUE(PostTank(kVehicleMessageHalt));
  // The tank enters its halt state with the message itself, before any update, and stays in it
  // after it has stopped.
  EXPECT_EQ(tank->state, 10);
  for (int i = 0; i < 20; ++i) TankStep();
  EXPECT_FLOAT_EQ(tank->speed, 0.0f);
  EXPECT_EQ(tank->state, 10);
}

TEST_F(TankMoveTaskTest, StreamRoundTrip) {
  Bend({0, 0, 60});
  DriveTank(6.0f);
  for (int i = 0; i < 20; ++i) TankStep();
  tank->preferredSpline = 20;
  MemReadStream* w = MemReadStream_Create(512, true);
  tank->Save(w);
  std::vector<uint8_t> bytes(w->data, w->data + w->position);
  delete w;
  auto* back = static_cast<TankMoveTask*>(BTInstance_CreateNode(brain, kAIVehicleDriveTask));
  ASSERT_NE(back, nullptr);
  MemReadStream r(bytes.data(), uint32_t(bytes.size()));
  ChunkReader_EnterBody(&r, uint32_t(bytes.size()));
  EXPECT_TRUE(back->Load(&r));
  EXPECT_EQ(back->state, tank->state);
  EXPECT_EQ(back->spline, 10u);
  EXPECT_FLOAT_EQ(back->distance, tank->distance);
  EXPECT_EQ(back->preferredSpline, 20u);
  // Forty bytes end inside the fields, so the load fails and the new task stays in state 0.
  std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + 40);
  MemReadStream rc(cut.data(), uint32_t(cut.size()));
  ChunkReader_EnterBody(&rc, uint32_t(cut.size()));
  auto* other = static_cast<TankMoveTask*>(BTInstance_CreateNode(brain, kAIVehicleDriveTask));
  ASSERT_NE(other, nullptr);
  EXPECT_FALSE(other->Load(&rc));
  EXPECT_EQ(other->state, 0);
  BTNode_Destroy(back);
  BTNode_Destroy(other);
}

// ---- a tank on a written GS2 chain: node and spline entities loaded from
// their writers' records and answered by the engine's GS2 service.
class TankOnWrittenChainTest : public TankMoveTaskTest {
 protected:
  void SetUp() override {
    TankMoveTaskTest::SetUp();
    // From here on the GS2 look-ups are answered by the engine's service, which works on the
    // loaded node and spline entities.
    EngineEntityService_Install(&places);
  }
  void TearDown() override {
    TankMoveTaskTest::TearDown();
    // The service is withdrawn after the base TearDown, when the tank and the brain are gone, and
    // before the member it points to is destroyed.
    EngineEntityService_Install(nullptr);
  }
  template <class T>
  static void LoadInto(T* e, const std::vector<uint8_t>& body) {
    MemReadStream r(body.data(), uint32_t(body.size()));
    ChunkReader_EnterBody(&r, uint32_t(body.size()));
    e->Load(&r);
  }
  void Node(EntityGuid guid, Vec3 at, std::vector<uint32_t> links) {
    EngineClassWriterGS2Node w;
    w.oriented.node.position[0] = at.x, w.oriented.node.position[1] = at.y, w.oriented.node.position[2] = at.z;
    w.oriented.node.links = links;
    // A node needs a weight for each of its links; equal ones favour none.
    w.weights.assign(links.size(), 1.0f);
    LoadInto(Keep(new GS2Node(guid)), EngineClassWriter_GS2Node(w));
  }
  void Spline(EntityGuid guid, EntityGuid from, EntityGuid to, Vec3 a, Vec3 b) {
    EngineClassWriterGS2Spline w;
    w.spline.startNode = from;
    w.spline.endNode = to;
    // The points are a flat list of x, y, z, so six numbers make a straight spline of two points.
    w.spline.points = {a.x, a.y, a.z, b.x, b.y, b.z};
    LoadInto(Keep(new GS2Spline(guid)), EngineClassWriter_GS2Spline(w));
  }
  EngineGS2Service places;
};

TEST_F(TankOnWrittenChainTest, ATankDrivesTheChainNodeToNodeAndHaltsOn32792) {
  // 7601 -> 7611 -> 7602 -> 7612 -> 7603, straight along +z.
  Node(7601, {0, 0, 0}, {7611});
  Node(7602, {0, 0, 30}, {7612});
  Node(7603, {0, 0, 60}, {});
  Spline(7611, 7601, 7602, {0, 0, 0}, {0, 0, 30});
  Spline(7612, 7602, 7603, {0, 0, 30}, {0, 0, 60});
  GS2SplineView view;
  ASSERT_TRUE(EngineEntityService_Get()->GS2Spline_FindById(7611, &view));
  EXPECT_NEAR(view.length, 30.0f, 0.1f);

  brain = new AIVehicleBrain(&vehicle);
  brain->currentNodeId = 7601;
  tank = static_cast<TankMoveTask*>(BTInstance_CreateNode(brain, kAIVehicleDriveTask));
  ASSERT_NE(tank, nullptr);
  ASSERT_TRUE(tank->Start());
  ASSERT_TRUE(PostTank(kVehicleMessageMaxSpeed, Speed(6.0f, 0)));
  std::vector<uint32_t> splines, nodes{brain->currentNodeId};
  // The run ends once the tank is 10 m into the second spline, which leaves nearly 20 m for the
  // halt. At up to 6 m/s this takes far less than the 60 s of the limit.
  for (int i = 0; i < 600 && !(tank->spline == 7612 && vehicle.position.z > 40.0f); ++i) {
    TankStep();
    // A spline or node is noted only when it changes, so the lists show the order of travel and
    // would also reveal a jump back.
    if (splines.empty() || splines.back() != tank->spline) splines.push_back(tank->spline);
    if (nodes.back() != brain->currentNodeId) nodes.push_back(brain->currentNodeId);
  }
  EXPECT_EQ(splines, (std::vector<uint32_t>{7611, 7612}));
  EXPECT_EQ(nodes, (std::vector<uint32_t>{7601, 7602}));
  EXPECT_GT(vehicle.position.z, 40.0f);
  EXPECT_NEAR(vehicle.position.x, 0.0f, 0.05f) << "along the written splines";
  EXPECT_GT(tank->speed, 4.0f) << "the straight node is driven through";

  // 32792: the tank halts on the second spline and stays short of 7603.
  ASSERT_TRUE(PostTank(kVehicleMessageHalt));
  EXPECT_EQ(tank->state, 10);
  for (int i = 0; i < 100; ++i) TankStep();
  EXPECT_FLOAT_EQ(tank->speed, 0.0f);
  EXPECT_EQ(tank->state, 10);
  const float stoppedAt = vehicle.position.z;
  EXPECT_LT(stoppedAt, 60.0f);
  for (int i = 0; i < 20; ++i) TankStep();
  // The comparison is exact on purpose: a halted tank must not creep at all in 20 further updates.
  EXPECT_EQ(vehicle.position.z, stoppedAt);
  // Node 7603 was never reached, so the brain still stands at the last node passed.
  EXPECT_EQ(brain->currentNodeId, 7602u);
}

}  // namespace
