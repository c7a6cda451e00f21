// A fixture that gives every test a fresh physics world, and a recorder of
// the pairs the broadphase reports.
#pragma once
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "foundation/math/aabb.h"
#include "physics/bodies/physics_body.h"
#include "physics/bodies/physics_handle.h"
#include "physics/geometry/box_volume.h"
#include "physics/world/broadphase.h"
#include "physics/world/physics_world.h"

struct PhysicsPairRecord {
  int32_t first;
  int32_t second;
};

std::vector<PhysicsPairRecord>& PhysicsTest_Pairs();
void PhysicsTest_RecordPair(PhysicsBody* first, PhysicsBody* second);

class PhysicsWorldFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // A handle of the type with a box shape from lo to hi (body space) whose
  // world box is set to the same box moved to `at`.
  PhysicsHandle* MakeBody(int32_t type, Vec3 at, Vec3 halfSize);

  std::vector<BoxVolume*> shapes_;
};

Aabb PhysicsTest_Box(Vec3 lo, Vec3 hi);
// The console ring's lines that hold `text`.
uint32_t PhysicsTest_ConsoleLinesWith(const char* text);
