// The revive test: the partner must be near, in front and in sight.
#include "game/player/context/context_hooks.h"
#include "game/player/tests/context_test_support.h"

namespace {

class ContextReviveTest : public ContextTest {
 protected:
  void SetUp() override {
    ContextTest::SetUp();
    partner_ = Keep(new Actor(kPlayerGuid + 7));
  }
  bool Revive(Vec3 at, bool ignoreFacing = false) {
    partner_->SetTransform(at, Matrix3_Identity());
    return ContextMove_TestRevive(player_, partner_, ignoreFacing);
  }
  Actor* partner_ = nullptr;
};

TEST_F(ContextReviveTest, APartnerNearInFrontAndInSightCanBeRevived) {
  LoadLevel(PhenWriterLevel{}, false);
  struct Case {
    const char* what;
    Vec3 at;
    bool ignoreFacing;
    bool revives;
  };
  for (const Case& c : {Case{"in front", {0.0f, 0.0f, 1.5f}, false, true},
                        Case{"1.5 m away and 1.2 lower", {0.0f, 1.2f, 1.5f}, false, false},
                        Case{"0.8 lower", {0.0f, 0.8f, 1.5f}, false, true},
                        Case{"beyond 2 m", {0.0f, 0.0f, 2.1f}, false, false},
                        Case{"behind", {0.0f, 0.0f, -1.0f}, false, false},
                        Case{"behind while reviving", {0.0f, 0.0f, -1.0f}, true, true},
                        Case{"on the spot", {0.0f, 0.0f, 0.0f}, false, true}}) {
    EXPECT_EQ(Revive(c.at, c.ignoreFacing), c.revives) << c.what;
    EXPECT_EQ(state_->activeAction, c.revives ? kContextRevive : 0) << c.what;
  }
  Actor* stranger = Keep(new Actor(kPlayerGuid + 8));
  EXPECT_FALSE(ContextMove_TestRevive(stranger, partner_, false)) << "no context-move state";
}

TEST_F(ContextReviveTest, AWallBetweenBlocksTheRevive) {
  PhenWriterLevel level;
  ContextCollision_AddWallZ(&level, 0.8f, -2.0f, 2.0f, 2.0f);
  LoadLevel(level);
  EXPECT_FALSE(Revive(Vec3{0.0f, 0.0f, 1.5f}));
}

}  // namespace
