#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "entity/containers/blocks/block_service.h"
#include "entity/containers/blocks/effect_block.h"
#include "entity/containers/definitions/effect_definition.h"
#include "entity/objects/services/object_services.h"
#include "foundation/spatial/oriented_spline.h"
#include "entity/placed/placed_object.h"
#include "foundation/time/random.h"
#include "leaf_block_test_support.h"
#include "render/effects/base/effect_instance.h"
#include "render/effects/base/effect_placement.h"
#include "resources/services/render_effects_answers.h"

namespace {

// Every spawn makes a live instance, handed to the listener first; the
// commands are recorded by id; Kill ends an instance.
class LeafRecordingEffects : public RenderEffectsAnswers {
 public:
  // Installing replaces the recorder in use, and the destructor installs none instead of the
  // earlier one. After a local recorder goes out of scope, the fixture's fx_ is therefore not put
  // back.
  LeafRecordingEffects() { RenderEffectsAnswers_Install(this); }
  ~LeafRecordingEffects() override { RenderEffectsAnswers_Install(nullptr); }
  uint32_t SpawnPlaced(const Vec3& position, const Matrix3&, uint32_t templateId, const FxTarget*, uint32_t kind,
                       uint32_t owner, FxSpawnListener* listener) override {
    auto e = std::make_unique<EffectInstance>();
    EffectInstance_Construct(e.get(), kind);  // its id is the effect system's
    e->position = position;
    // Sets 0x0800 and 0x4000 up front, so the listener test can see them cleared as well as kept.
    e->flags = 0x0800 | 0x4000 | 0x0200;
    e->state = kEffectActive;
    Spawn s{e->id, templateId, kind, owner, GameClock_Time()};
    next_ = e->id + 1;
    spawns.push_back(s);
    // The listener runs before the instance enters live_, so FindInstance with this id still gives
    // null during the call. The move afterwards keeps the address the listener saw.
    if (listener) listener->OnEffectSpawned(e.get());
    live_[s.id] = std::move(e);
    return s.id;
  }
  EffectInstance* FindInstance(uint32_t id) override {
    auto it = live_.find(id);
    return it == live_.end() ? nullptr : it->second.get();
  }
  void QueueSetActive(uint32_t id, bool active) override { actives.push_back({id, active}); }
  void QueueSetHidden(uint32_t id, bool hidden) override { hiddens.push_back({id, hidden}); }
  void SetEffectTransform(uint32_t id, const Vec3&, const Matrix3&, uint32_t flags) override {
    transforms.push_back({id, flags != 0});
  }
  void Kill(uint32_t id) { live_.erase(id); }

  struct Spawn {
    uint32_t id, templateId, kind, owner;
    float time;
  };
  std::vector<Spawn> spawns;
  std::vector<std::pair<uint32_t, bool>> actives, hiddens, transforms;

 private:
  std::map<uint32_t, std::unique_ptr<EffectInstance>> live_;
  uint32_t next_ = 1;
};

constexpr uint32_t kEffectTemplate = 0xEFFEC7u;

class EffectBlockTest : public LeafBlockTest {
 protected:
  EffectDefinition* Define(float startDelay, float minDelay, float maxDelay, uint32_t wordA = 0) {
    auto* d = LeafBlockTest::Define<EffectDefinition>(kBlockType_Effect, 920);
    d->placement.templateHash = kEffectTemplate;
    d->placement.minRestartDelay = minDelay;
    d->placement.maxRestartDelay = maxDelay;
    // wordB holds the delay as raw float bits, so 0.25 is stored as 0x3E800000. A plain assignment
    // would convert the number to an integer instead, and 0.25 would become 0.
    std::memcpy(&d->wordB, &startDelay, 4);
    d->wordA = wordA;
    return d;
  }
  EffectBlock* BuildEffect() {
    auto* b = static_cast<EffectBlock*>(BuildLeaf(920));
    EXPECT_NE(b, nullptr);
    return b;
  }
  static void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  LeafRecordingEffects fx_;
};

TEST_F(EffectBlockTest, WithoutARepeatIntervalTheEffectPlaysOnceAfterItsDelay) {
  // A maximum of 0 turns repeats off even though the minimum is 1. The delay of 0.25 runs out
  // between the second and the third frame.
  Define(0.25f, 1.0f, 0.0f);
  EffectBlock* b = BuildEffect();
  Frames(2);
  EXPECT_TRUE(fx_.spawns.empty());
  Frame();
  ASSERT_EQ(fx_.spawns.size(), 1u);
  EXPECT_EQ(fx_.spawns[0].templateId, kEffectTemplate);
  EXPECT_EQ(fx_.spawns[0].kind, kContainerEffectKind);
  EXPECT_EQ(fx_.spawns[0].owner, kLeafGuid);
  EXPECT_EQ(b->effectId, fx_.spawns[0].id);
  // The block keeps ticking after its only start because it still has to notice the effect's end;
  // once the instance can't be found, the next frame clears effectId and stops the ticking.
  EXPECT_TRUE(Ticks(b));
  Frames(30);
  EXPECT_EQ(fx_.spawns.size(), 1u);
  EXPECT_EQ(ContainerRuntime_TimerCount(), 0u);
  // The effect ends: the block stops following it.
  fx_.Kill(b->effectId);
  Frame();
  EXPECT_EQ(b->effectId, 0u);
  EXPECT_FALSE(Ticks(b));
}

TEST_F(EffectBlockTest, RepeatsComeAfterRandomPausesWithinTheInterval) {
  const float low = 0.5f, high = 1.5f;
  Define(0.0f, low, high);
  Random_Seed(0x1234u, 0x5678u);
  EffectBlock* b = BuildEffect();
  Frames(60);
  ASSERT_GE(fx_.spawns.size(), 4u);
  // The pauses the shared generator gives from the same seed.
  Random_Seed(0x1234u, 0x5678u);
  // One draw per pause, in spawn order, replays the block's own draws; another user of the shared
  // generator during the frames would shift them. A draw of 0.4 gives a pause of 0.5 + 0.4 * 1.0 =
  // 0.9. The start may come up to 0.1 later, as it has to wait for a frame.
  for (size_t i = 1; i < fx_.spawns.size(); ++i) {
    const float due = fx_.spawns[i - 1].time + low + Random_Float01() * (high - low);
    EXPECT_GE(fx_.spawns[i].time, due - 1e-4f) << i;
    EXPECT_LT(fx_.spawns[i].time, due + 0.1f + 1e-4f) << i;
    // The effect before is let go when the next one starts.
    EXPECT_NE(std::find(fx_.actives.begin(), fx_.actives.end(), std::make_pair(fx_.spawns[i - 1].id, true)),
              fx_.actives.end());
  }
  EXPECT_EQ(b->effectId, fx_.spawns.back().id);
}

TEST_F(EffectBlockTest, TheListenerSetsLayerAndPathFlags) {
  struct Case {
    uint32_t placementFlags;
    uint32_t set, cleared;
  };
  // An instance starts with flags 0x4A00. In the first case 0x1000 must be added and 0x0800 and
  // 0x4000 taken away; 0x6800 also covers 0x2000, so the two layer bits can't both be set.
  const Case cases[] = {
      {kPfxFlagEffect1000, 0x1000, 0x6800},
      {kPfxFlagEffect2000, 0x2000, 0x5800},
      {kPfxFlagHasPath, 0x0800 | 0x4000, kEffectFlagOwnBounds},
      {0, 0x0800 | 0x4000 | kEffectFlagOwnBounds, 0x3000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.placementFlags);
    Restart();
    // A recorder for each pass starts with empty lists and takes over from fx_, so effects must be
    // looked up in fx here.
    LeafRecordingEffects fx;
    EffectDefinition* d = Define(0.0f, 0.0f, 0.0f);
    d->placement.flags = c.placementFlags;
    if (c.placementFlags & kPfxFlagHasPath) {
      d->placement.path = new OrientedSpline;
    }
    EffectBlock* b = BuildEffect();
    Frame();
    EffectInstance* e = fx.FindInstance(b->effectId);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->flags & c.set, c.set);
    EXPECT_EQ(e->flags & c.cleared, 0u);
    EXPECT_EQ(e->path != nullptr, (c.placementFlags & kPfxFlagHasPath) != 0);
    // No container object answers the GUID: the effect keeps its own box.
    EXPECT_FALSE(e->flags & kEffectFlagPlaneCollision);
  }
}

// A container object of class 83 whose box the effects of its blocks take.
struct LeafBoxedContainer : PlacedObject {
  // EntityCore is a virtual base, so the most derived class has to construct it; the call inside
  // PlacedObject's constructor is skipped.
  LeafBoxedContainer() : EntityCore(kContainerClassId, kLeafGuid), PlacedObject(kLeafGuid) {}
  void GetBounds(Aabb* out) override { *out = Aabb{-1, 1, -2, 2, -3, 3}; }
};
struct LeafContainerLookup : ContainerService {
  RuntimeObject* Find(EntityGuid guid, bool) override { return guid == kLeafGuid ? object : nullptr; }
  RuntimeObject* object = nullptr;
};

TEST_F(EffectBlockTest, TheListenerCopiesTheContainersBoxIntoTheEffect) {
  LeafBoxedContainer container;
  LeafContainerLookup lookup;
  lookup.object = &container;
  ContainerService* saved = ContainerService_Get();
  ContainerService_Install(&lookup);
  Define(0.0f, 0.0f, 0.0f);
  EffectBlock* b = BuildEffect();
  Frame();
  // Put back before the checks that can leave the test early, since lookup and container live on
  // the stack. The box was already copied when the effect started in the frame above.
  ContainerService_Install(saved);
  EffectInstance* e = fx_.FindInstance(b->effectId);
  ASSERT_NE(e, nullptr);
  EXPECT_TRUE(e->flags & kEffectFlagPlaneCollision);
  // The box travels in the two plane vectors in its own order: planePoint takes -1, 1, -2 and
  // planeNormal 2, -3, 3. All six numbers differ, so a swapped field shows.
  const float six[6] = {e->planePoint.x, e->planePoint.y, e->planePoint.z,
                        e->planeNormal.x, e->planeNormal.y, e->planeNormal.z};
  const float box[6] = {-1, 1, -2, 2, -3, 3};
  for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(six[i], box[i]) << i;
}

TEST_F(EffectBlockTest, DestroyLetsTheEffectGoUnlessTheTreeIsRebuilt) {
  for (bool rebuilding : {false, true}) {
    SCOPED_TRACE(rebuilding);
    Restart();
    LeafRecordingEffects fx;
    Define(0.0f, 0.0f, 0.0f);
    EffectBlock* b = BuildEffect();
    Frame();
    const uint32_t id = b->effectId;
    ASSERT_NE(id, 0u);
    ContainerBlocks_Service()->SetTeardown(rebuilding);
    b->Destroy(0);
    ContainerBlocks_Service()->SetTeardown(false);
    ASSERT_EQ(fx.actives.size(), 1u);
    // Both ways send one command: true lets the effect go, false comes with a rebuild. In a
    // rebuild the block also keeps its effectId and goes on ticking.
    EXPECT_EQ(fx.actives[0], std::make_pair(id, !rebuilding));
    EXPECT_EQ(b->effectId, rebuilding ? id : 0u);
    EXPECT_EQ(Ticks(b), rebuilding);
  }
}

TEST_F(EffectBlockTest, SwitchingHidesWhenAskedAndCarriedBlocksMoveTheirEffect) {
  Define(0.0f, 0.0f, 0.0f, kEffectDefEnabledHides);
  EffectBlock* b = BuildEffect();
  b->SetEnabled(false);  // no effect yet: nothing to hide
  EXPECT_TRUE(fx_.hiddens.empty());
  Frame();
  const uint32_t id = b->effectId;
  ASSERT_NE(id, 0u);
  // A disabled block hides the effect it starts.
  EXPECT_EQ(fx_.hiddens, (std::vector<std::pair<uint32_t, bool>>{{id, true}}));
  b->SetEnabled(true);
  EXPECT_EQ(fx_.hiddens.back(), std::make_pair(id, false));

  b->SetTransformNotify(Vec3{4, 0, 0}, Matrix3_Identity(), false);  // not carried
  EXPECT_TRUE(fx_.transforms.empty());
  b->Carry();
  b->MoveTo(Vec3{5, 0, 0}, Matrix3_Identity());
  b->SetTransformNotify(Vec3{5, 0, 0.0001f}, Matrix3_Identity(), false);  // no change, not moved
  b->SetTransformNotify(Vec3{6, 0, 0}, Matrix3_Identity(), false);
  // The three calls after Carry leave two commands, the first with nonzero flags and the second
  // with zero. The 0.0001 step counts as no movement.
  EXPECT_EQ(fx_.transforms, (std::vector<std::pair<uint32_t, bool>>{{id, true}, {id, false}}));
}

TEST_F(EffectBlockTest, TheRestoreRuleHidesAOneShotEffectMadeDuringASnapshot) {
  Define(0.0f, 0.0f, 0.0f, kEffectDefRestoreHidden);
  ContainerRestore_SetSnapshotApplying(true);
  EffectBlock* b = BuildEffect();
  // Switched off before the frame runs, so the missing spawn comes from the hidden flag set during
  // the build, not from a snapshot still being applied.
  ContainerRestore_SetSnapshotApplying(false);
  EXPECT_TRUE(b->flags & kBlockHidden);
  Frame();
  EXPECT_TRUE(fx_.spawns.empty());
}

TEST_F(EffectBlockTest, ADelayFromDataThatIsNotANumberStartsAtOnce) {
  // Comparisons such as less-than are false for NaN, so a countdown on it might never end; the
  // start is pinned to the first frame. The bitwise copy in Define carries the NaN into wordB.
  Define(std::nanf(""), 0.0f, 0.0f);
  BuildEffect();
  Frame();
  EXPECT_EQ(fx_.spawns.size(), 1u);
}

}  // namespace
