// A body held by the bullet camera: placed or only held, and let go with
// its hold's flags cleared.
#include "game/characters/actor/actor_bullet_cam.h"
#include "game/characters/actor/actor_damage.h"
#include "game/characters/actor/actor_queries.h"
#include "game/characters/tests/characters_test_support.h"

namespace {

TEST_F(CharactersTest, ABulletCamHoldPlacesOrOnlyHoldsAndEndsClean) {
  struct Row {
    bool moveToPoint, holdOnly, placed;
  };
  // holdOnly wins over moveToPoint: the second row sets both, and the body stays where it was.
  const Row rows[] = {{true, false, true}, {true, true, false}, {false, false, false}};
  uint32_t guid = 9700;
  for (const Row& r : rows) {
    Actor* a = Keep(new Actor(guid++));
    a->SetTransform(Vec3{1, 2, 3}, Matrix3_Identity());
    // Raised before the hold, so that the checks show which bits Begin clears and that flag 29
    // survives.
    a->flags |= kActorFlagDeathReleased | kActorFlagExternalRagdoll | kActorFlag29;
    Actor_BeginBulletCamHold(a, Vec3{10, 0, 0}, Matrix3_Identity(), r.moveToPoint, r.holdOnly);
    EXPECT_TRUE(Actor_IsBulletCamHeld(a));
    EXPECT_EQ(a->flags & kActorBulletCamHoldFlags, 0u);
    EXPECT_TRUE(a->flags & kActorFlag29) << "the target flag stays while held";
    EXPECT_EQ(a->GetPosition().x, r.placed ? 10.0f : 1.0f);
    // Raised during the hold, so the end is tested with a flag set after Begin.
    a->flags |= kActorFlagExternalRagdoll;
    Actor_EndBulletCamHold(a);
    EXPECT_FALSE(Actor_IsBulletCamHeld(a));
    EXPECT_EQ(a->flags & kActorBulletCamEndFlags, 0u);
  }
  // End must accept a null actor, and null counts as not dying.
  Actor_EndBulletCamHold(nullptr);
  EXPECT_FALSE(Actor_IsDying(nullptr));
}

}  // namespace
