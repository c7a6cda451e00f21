// The body's render hook: on the hook stack during the body's update while
// it is active, listed from its first active update on, drawn by the pass
// over the listed hooks, and off both when the body goes.
#include "game/entities/base/tests/game_entity_test_support.h"

namespace {

class BodyHookTestVisual : public ModelCustomVisual {
 public:
  void Draw(ModelInstance*, uint32_t, uint32_t) override { ++draws; }
  int draws = 0;
};

// Notes which hook is current while the game object's update runs.
class BodyHookTestBody : public GameEntityBody {
 public:
  explicit BodyHookTestBody(EntityGuid guid) : EntityCore(2, guid), GameEntityBody(2, guid) {}
  void UpdateModel() override {
    currentDuringUpdate = BodyRenderHook_Current();
    GameEntityBody::UpdateModel();
  }
  BodyRenderHook* currentDuringUpdate = nullptr;
};

class BodyRenderHookTest : public GameEntitiesTest {
 protected:
  BodyHookTestBody* MakeBody(EntityGuid guid, BodyHookTestVisual** visual, bool enabled) {
    auto* body = Keep(new BodyHookTestBody(guid));
    *visual = new BodyHookTestVisual;
    (*visual)->enabled = enabled ? 1 : 0;
    (*visual)->drawNow = 1;
    ModelRenderExtras_SetVisual(&body->renderHook, *visual);
    return body;
  }
  static bool Listed(const BodyRenderHook* hook) {
    for (BodyRenderHook* h = BodyRenderHooks_FirstListed(); h; h = h->listNext)
      if (h == hook) return true;
    return false;
  }
};

}  // namespace

TEST_F(BodyRenderHookTest, ActiveHookIsCurrentDuringTheUpdateAndListedOnce) {
  BodyHookTestVisual* shown = nullptr;
  BodyHookTestVisual* hidden = nullptr;
  BodyHookTestBody* active = MakeBody(8300, &shown, true);
  BodyHookTestBody* idle = MakeBody(8301, &hidden, false);

  for (int frame = 0; frame < 2; ++frame) {
    active->Update();
    idle->Update();
  }
  EXPECT_EQ(active->currentDuringUpdate, &active->renderHook);
  EXPECT_EQ(idle->currentDuringUpdate, nullptr) << "an inactive hook is not pushed";
  EXPECT_EQ(BodyRenderHook_Current(), nullptr) << "popped after the update";
  EXPECT_TRUE(Listed(&active->renderHook));
  EXPECT_FALSE(Listed(&idle->renderHook));
  EXPECT_EQ(active->renderHook.listNext, nullptr) << "listed once over two updates";

  BodyRenderHooks_DrawListed();
  EXPECT_EQ(shown->draws, 1);
  // A listed hook that is no longer active is not drawn.
  shown->enabled = 0;
  BodyRenderHooks_DrawListed();
  EXPECT_EQ(shown->draws, 1);
  EXPECT_EQ(hidden->draws, 0);
}

TEST_F(BodyRenderHookTest, DestroyedBodyLeavesTheListedHooks) {
  BodyHookTestVisual* first = nullptr;
  BodyHookTestVisual* second = nullptr;
  BodyHookTestBody* a = MakeBody(8310, &first, true);
  BodyHookTestBody* b = MakeBody(8311, &second, true);
  a->Update();
  b->Update();
  ASSERT_TRUE(Listed(&a->renderHook) && Listed(&b->renderHook));
  Forget(b);
  delete b;  // frees its visual with it
  EXPECT_TRUE(Listed(&a->renderHook));
  uint32_t count = 0;
  for (BodyRenderHook* h = BodyRenderHooks_FirstListed(); h; h = h->listNext) ++count;
  EXPECT_EQ(count, 1u);
  BodyRenderHooks_DrawListed();
  EXPECT_EQ(first->draws, 1);
  Forget(a);
  delete a;
  EXPECT_EQ(BodyRenderHooks_FirstListed(), nullptr);
}
