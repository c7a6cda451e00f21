/*
 * Sets up and tears down the physics world around a test and logs the pairs the broadphase
 * reports. SetUp installs the recorder after emptying the one shared list, and TearDown removes it
 * first. Shapes made by MakeBody belong to the fixture.
 */
#include "physics/tests/physics_test_support.h"

#include <string>

#include "app/console.h"

std::vector<PhysicsPairRecord>& PhysicsTest_Pairs() {
  static std::vector<PhysicsPairRecord> pairs;
  return pairs;
}

void PhysicsTest_RecordPair(PhysicsBody* first, PhysicsBody* second) {
  PhysicsTest_Pairs().push_back(PhysicsPairRecord{first->id, second->id});
}

Aabb PhysicsTest_Box(Vec3 lo, Vec3 hi) { return Aabb{lo.x, hi.x, lo.y, hi.y, lo.z, hi.z}; }

uint32_t PhysicsTest_ConsoleLinesWith(const char* text) {
  uint32_t n = 0;
  for (uint32_t i = 0; i < Console_RingLineCount(); ++i) {
    std::string narrow;
    // Keeps the low byte of each UTF-16 unit, so only ASCII text compares faithfully.
    for (const char16_t* p = Console_RingLine(i); p && *p; ++p) narrow += char(*p);
    if (narrow.find(text) != std::string::npos) ++n;
  }
  return n;
}

void PhysicsWorldFixture::SetUp() {
  Physics_Init();
  Physics_Reset();
  PhysicsTest_Pairs().clear();
  Broadphase_SetPairReporter(&PhysicsTest_RecordPair);
}

void PhysicsWorldFixture::TearDown() {
  Broadphase_SetPairReporter(nullptr);
  Physics_Reset();
  Physics_Shutdown();
  // Freed after the shutdown, because bodies were handed these pointers.
  for (BoxVolume* s : shapes_) delete s;
  shapes_.clear();
}

PhysicsHandle* PhysicsWorldFixture::MakeBody(int32_t type, Vec3 at, Vec3 half) {
  PhysicsHandle* h = PhysicsHandle_Create(type);
  if (!h || !h->body) return h;
  BoxVolume* shape = new BoxVolume;
  BoxVolume_Construct(shape, PhysicsTest_Box(Vec3_Neg(half), half));
  shapes_.push_back(shape);
  PhysicsHandle_SetShape(h, shape);
  PhysicsHandle_Teleport(h, at);
  // At x 5 with half size 1 the box spans 4 to 6.
  h->body->box = PhysicsTest_Box(Vec3_Sub(at, half), Vec3_Add(at, half));
  return h;
}
