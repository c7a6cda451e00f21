// The service's hit-part entry answers from the body of the GUID.
#include <gtest/gtest.h>

#include "game/entities/base/tests/body_hit_parts_test_support.h"
#include "game/entities/game_entities.h"
#include "game/entities/game_entities_service.h"

// Sends one ray three times through the service to check that a hit writes the part index and adds
// to the body's hit record, while a short ray or GUID 8499 answers false.
TEST_F(BodyHitPartsTest, TheServiceTestsTheBodyOfTheGuid) {
  GameEntitiesService* service = GameEntities_Service();
  int32_t part = -7;
  EXPECT_TRUE(service->Body_RayTestHitParts(8400, Vec3{10, 2.5f, -10}, Vec3{0, 0, 1}, 100.0f, &part));
  EXPECT_EQ(part, 2);
  ASSERT_TRUE(body->hitRecord);
  EXPECT_EQ(body->hitRecord->parts[2], 1);
  // Set back to -7 so the last check shows that neither failed call wrote to it.
  part = -7;
  EXPECT_FALSE(service->Body_RayTestHitParts(8400, Vec3{10, 2.5f, -10}, Vec3{0, 0, 1}, 5.0f, &part))
      << "a ray too short to reach the body";
  EXPECT_FALSE(service->Body_RayTestHitParts(8499, Vec3{10, 2.5f, -10}, Vec3{0, 0, 1}, 100.0f, &part));
  EXPECT_EQ(part, -7);
}
