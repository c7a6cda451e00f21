// Vehicles in the physics step: a parked vehicle's keyframed body stays
// where its entity puts it while a character presses against it and a rider
// sits inside it, and the character stops at its side; the oriented box the
// AI's avoidance reads; the truck's unload orders filled at the AI's start.
#include <cmath>
#include <string>

#include "app/console.h"
#include "game/vehicles/classes/wheeled_vehicles.h"

#include "game/vehicles/game_vehicle_service.h"
#include "game/vehicles/game_vehicles.h"
#include "game/vehicles/tests/vehicle_bases_test_support.h"
#include "foundation/math/aabb.h"
#include "physics/bodies/physics_body.h"
#include "physics/solver/keyframed_move.h"
#include "physics/world/physics_world.h"

namespace {

class VehiclesPlayTest : public VehicleBasesTest {
 protected:
  void TearDown() override {
    for (PhysicsHandle* h : handles) PhysicsHandle_Destroy(h);
    for (BoxVolume* s : shapes) delete s;
    VehicleBasesTest::TearDown();
  }
  // A character-like keyframed box (the characters' category, and flag
  // 0x200 so that its moves meet other keyframed bodies) of half size 0.3.
  PhysicsHandle* Walker(const Vec3& at) {
    PhysicsHandle* h = PhysicsHandle_Create(kPhysicsBodyKeyframed);
    EXPECT_TRUE(h && h->body);
    handles.push_back(h);
    auto* shape = new BoxVolume;
    shapes.push_back(shape);
    BoxVolume_Construct(shape, Aabb{-0.3f, 0.3f, -1.8f, 0.0f, -0.3f, 0.3f});
    PhysicsHandle_SetShape(h, shape);
    PhysicsHandle_Teleport(h, at);
    h->body->flags &= ~kBodyGravity;
    h->body->flags |= kBodyCollidesWithKeyframed;
    h->body->collisionCategories = 2;
    PhysicsHandle_SetDisabled(h, false);
    return h;
  }
  void Frame(Vehicle* v) {
    v->Update();
    PhysicsWorld* w = Physics_World();
    w->timeScale = 1.0f;
    w->accumulator += w->stepLength * 1.01f;
    Physics_Step();
  }
  std::vector<PhysicsHandle*> handles;
  std::vector<BoxVolume*> shapes;
};

TEST_F(VehiclesPlayTest, AParkedBodyStaysPutWithARiderInsideAndAWalkerPressingOnIt) {
  const Vec3 at{2.0f, 0.0f, 3.0f};
  TestVehicle* v = MakeVehicle(kVehicleClassArmouredCar, 7040);
  v->SetTransform(at, Matrix3_Identity(), false);
  ASSERT_TRUE(v->handle && v->handle->body);
  PhysicsHandle_SetDisabled(v->handle, false);
  PhysicsHandle* rider = Walker(at);
  // The walker starts a metre off the vehicle's side and walks into it at
  // 2 m/s (the step's velocity is set every frame, as a character's is).
  const float side = at.x + kVehicleBoxHalfWidth;
  PhysicsHandle* walker = Walker(Vec3{side + 1.3f, 0.0f, at.z});
  for (int i = 0; i < 600; ++i) {
    PhysicsHandle_SetLinearVelocity(walker, Vec3{-2.0f, 0.0f, 0.0f});
    PhysicsHandle_SetLinearVelocity(rider, Vec3{0.0f, 0.0f, 0.0f});
    Frame(v);
    const Vec3 p = PhysicsHandle_GetPosition(v->handle);
    ASSERT_LT(Vec3_Length(Vec3_Sub(p, at)), 0.001f) << "step " << i << " moved the body to " << p.x << " " << p.y
                                                      << " " << p.z;
  }
  const Vec3 w = PhysicsHandle_GetPosition(walker);
  EXPECT_GT(w.x, side + 0.3f - 0.05f) << "the walker went into the vehicle";
  EXPECT_LT(w.x, side + 0.3f + 0.05f) << "the walker stopped short of the vehicle";
}

// The AI drives a vehicle by its body's velocity: the entity follows the
// body through the step, and stops with it.
TEST_F(VehiclesPlayTest, ADrivenVehicleFollowsItsBodyAndStopsWhereItWasParked) {
  TestVehicle* v = MakeVehicle(kVehicleClassArmouredCar, 7043);
  v->SetTransform(Vec3{0.0f, 0.0f, 0.0f}, Matrix3_Identity(), false);
  PhysicsHandle_SetDisabled(v->handle, false);
  v->driveState = 4;
  v->speed = 3.0f;
  const int steps = 90;
  for (int i = 0; i < steps; ++i) {
    v->SetLinearVelocity(Vec3{0.0f, 0.0f, 3.0f});
    Frame(v);
  }
  v->Update();
  const float driven = 3.0f * float(steps) * Physics_World()->stepLength;
  EXPECT_NEAR(v->position.z, driven, 0.1f) << "the entity stayed behind its body";
  EXPECT_NEAR(v->position.x, 0.0f, 1e-4f);
  EXPECT_NEAR(PhysicsHandle_GetPosition(v->handle).z, v->position.z, 1e-4f);
  // Brought to rest, it stays where it stopped.
  v->driveState = 0;
  v->speed = 0.0f;
  const Vec3 stopped = v->position;
  for (int i = 0; i < 30; ++i) Frame(v);
  EXPECT_LT(Vec3_Length(Vec3_Sub(PhysicsHandle_GetPosition(v->handle), stopped)), 0.001f);
  EXPECT_TRUE(v->parked);
}

TEST_F(VehiclesPlayTest, TheOrientedBoxIsTheBodysWhereItStands) {
  TestVehicle* v = MakeVehicle(kVehicleClassTruck, 7041);
  Matrix3 turned = Matrix3_Identity();
  // A quarter turn about the up axis: forward (z) becomes x.
  turned.m[0][0] = 0.0f;
  turned.m[0][2] = -1.0f;
  turned.m[2][0] = 1.0f;
  turned.m[2][2] = 0.0f;
  v->SetTransform(Vec3{5.0f, 0.0f, -4.0f}, turned, false);
  v->Update();
  OrientedBox box;
  ASSERT_TRUE(Vehicles_Service()->Vehicle_OrientedBox(7041, &box));
  EXPECT_NEAR(box.halfExtents.x, kVehicleBoxHalfWidth, 1e-4f);
  EXPECT_NEAR(box.halfExtents.y, kVehicleBoxHeight * 0.5f, 1e-4f);
  EXPECT_NEAR(box.centre.x, 5.0f, 1e-4f);
  EXPECT_NEAR(box.centre.y, -kVehicleBoxHeight * 0.5f, 1e-4f) << "the box stands on the floor, above y 0";
  EXPECT_NEAR(box.centre.z, -4.0f, 1e-4f);
  const Vec3 forward = Matrix3_Column(turned, 2);
  EXPECT_NEAR(std::fabs(box.axes[2].x * forward.x + box.axes[2].y * forward.y + box.axes[2].z * forward.z), 1.0f,
              1e-4f);
  OrientedBox untouched{};
  EXPECT_FALSE(Vehicles_Service()->Vehicle_OrientedBox(7099, &untouched));
  EXPECT_EQ(untouched.centre.x, 0.0f);
}

TEST_F(VehiclesPlayTest, TheAIsStartFillsTheUnloadOrders) {
  Vehicles_Service()->SeatOrderTables_Fill();
  const VehicleUnloadOrder* orders = VehicleUnloadOrders();
  // The default order empties the back from seat 7 to seat 2; table D
  // ends with seat 5 jumping off as kind 4.
  const uint32_t defaults[6] = {7, 4, 6, 3, 5, 2};
  for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(orders[0][i].seat, defaults[i]);
  EXPECT_EQ(orders[4][5].seat, 5u);
  EXPECT_EQ(orders[4][5].kind, 4u);
}

uint32_t ConsoleLinesWith(const std::string& text) {
  uint32_t n = 0;
  for (uint32_t i = 0; i < Console_RingLineCount(); ++i) {
    std::string narrow;
    for (const char16_t* p = Console_RingLine(i); p && *p; ++p) narrow += char(*p);
    if (narrow.find(text) != std::string::npos) ++n;
  }
  return n;
}

// The play trace shows a vehicle once a second of game time, and at once
// when its drive state or health change; nothing with the switch off.
TEST_F(VehiclesPlayTest, ThePlayTraceShowsAVehicleOnceASecondAndEachChange) {
  const bool startConsole = !Console_IsInitialised();
  if (startConsole) Console_Init();
  bool* trace = WheeledVehicles_TraceSwitch();
  const bool was = *trace;
  TestVehicle* v = MakeVehicle(kVehicleClassTruck, 7044);
  const std::string line = "Vehicle 7044: at ";
  auto frames = [&](int n) {
    for (int i = 0; i < n; ++i) v->Update();
  };
  *trace = false;
  const uint32_t before = ConsoleLinesWith(line);
  frames(5);
  EXPECT_EQ(ConsoleLinesWith(line), before) << "printed with the switch off";
  *trace = true;
  frames(5);  // the first line, then nothing within the second
  EXPECT_EQ(ConsoleLinesWith(line), before + 1);
  v->traced.time -= 1.0f;  // a second later
  frames(5);
  EXPECT_EQ(ConsoleLinesWith(line), before + 2);
  v->driveState = 4;
  frames(1);
  EXPECT_EQ(ConsoleLinesWith("Vehicle 7044: at 0.000 0.000 0.000, speed 0.00, drive 4,"), 1u);
  v->health = 500.0f;
  frames(3);
  EXPECT_EQ(ConsoleLinesWith(line), before + 4);
  *trace = was;
  if (startConsole) Console_Shutdown();
}

// A level record without a behaviour stops the brain the vehicle was made
// with; the destruction's state record then reads no freed brain.
TEST_F(VehiclesPlayTest, AStoppedBrainLeavesNoBrainBehind) {
  TestVehicle* v = MakeVehicle(kVehicleClassTruck, 7042);
  v->StartBehaviour();
  ASSERT_NE(v->vehicleBrain, nullptr);
  ASSERT_EQ(static_cast<BTInstance*>(v->vehicleBrain), v->behaviour);
  v->StopBehaviour();
  EXPECT_EQ(v->vehicleBrain, nullptr);
  EXPECT_TRUE(v->ApplyDamageRecord(VehicleTestHit(9100, 5000.0f), false, 0));
  EXPECT_TRUE(v->destroyed);
}

}  // namespace
