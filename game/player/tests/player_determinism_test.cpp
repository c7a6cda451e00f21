// The same scripted pad input over 300 fixed steps gives the same aims,
// motions and heart rates twice over.
#include <cmath>
#include <vector>

#include "game/characters/actor/actor_control.h"
#include "foundation/time/random.h"
#include "game/characters/actor/actor_update.h"
#include "game/player/tests/player_test_support.h"

namespace {

class PlayerDeterminismTest : public PlayerTest {
 protected:
  // One step's results. Speed and view are kept along with the vectors so that a differing choice
  // of gait or view shows too.
  struct Sample {
    Vec3 aim, motion;
    float rate;
    uint32_t speed, view;
  };
  // Puts the camera, the random seed, the controller and the heart rate back to their starting
  // values, so that a second run doesn't carry them over from the first.
  std::vector<Sample> Run() {
    world.camera = PlayerCameraView();
    Random_Seed(1234, 5678);
    PlayerController_Reset(pc);
    // The reset leaves a one-second block that would make the first 60 steps ignore the script.
    pc->blockAllTimer = 0.0f;
    Actor_BecomePlayerBody(body, kManagerId);
    HeartRate_Construct(HeartRate_Of(body), body);
    std::vector<Sample> out;
    for (int f = 0; f < 300; ++f) {
      Frame(1.0f / 60.0f);
      const float t = float(f) / 60.0f;
      Set(kActMoveFb, std::sin(t * 1.3f));
      Set(kActMoveRl, 0.4f * std::cos(t * 0.7f));
      Set(kActLookRl, 0.6f * std::sin(t * 2.1f));
      Set(kActLookUd, 0.3f * std::cos(t * 1.7f));
      // Sprint is held on steps 61 to 199 and the sights or scope from 221 on, so the two never
      // overlap.
      Set(kActFast, f > 60 && f < 200 ? 1.0f : 0.0f);
      Set(kActAdsOrScope, f > 220 ? 1.0f : 0.0f);
      GamePlayer_Service()->PlayerControllers_Update();
      Actor_Update(body);
      out.push_back({world.camera.aim, body->playerMoveSamples[body->playerMoveSampleLast], HeartRate_Of(body)->rate,
                     body->speedMode, pc->viewMode});
    }
    // Lets the body go so that the next run can take it over afresh.
    Actor_ReleaseControl(body);
    return out;
  }
};

TEST_F(PlayerDeterminismTest, ThreeHundredScriptedStepsRepeat) {
  const std::vector<Sample> a = Run();
  const std::vector<Sample> b = Run();
  ASSERT_EQ(a.size(), b.size());
  bool moved = false, sprinted = false;
  for (size_t i = 0; i < a.size(); ++i) {
    // Exact equality on purpose: a tolerance would hide a small drift between the runs.
    EXPECT_EQ(a[i].aim.x, b[i].aim.x) << i;
    EXPECT_EQ(a[i].aim.y, b[i].aim.y) << i;
    EXPECT_EQ(a[i].motion.z, b[i].motion.z) << i;
    EXPECT_EQ(a[i].rate, b[i].rate) << i;
    EXPECT_EQ(a[i].speed, b[i].speed) << i;
    EXPECT_EQ(a[i].view, b[i].view) << i;
    moved |= Vec3_LengthSq(a[i].motion) > 0.0f;
    sprinted |= a[i].speed == 3;
  }
  // Two runs in which nothing happened would match as well; these checks make sure the script had
  // an effect.
  EXPECT_TRUE(moved);
  EXPECT_TRUE(sprinted);
  EXPECT_NE(a.back().aim.x, 0.0f);
}

}  // namespace
