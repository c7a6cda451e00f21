// What the lighting frame's gather collects beyond the render list: the
// render-model owners asked once a frame (one removed during the walk is not
// asked), nothing asked while object shadows are off, and the instanced
// scenery's groups a point light reaches (at most 32 items, without the
// items flagged as casting no shadow, and the small ones only while the
// small-object shadow option is on).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "animation/model/model_instance.h"
#include "entity/core/entity_set.h"
#include "entity/objects/game_object.h"
#include "entity/placed/placed_object.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/memory_stream.h"
#include "render/core/options/graphics_options.h"
#include "render/scene/instances/instances.h"
#include "render/scene/lighting/light_draw_entry.h"
#include "render/scene/lighting/light_interaction.h"
#include "render/scene/lights/light.h"
#include "render/scene/scene_switches.h"
#include "tools/instances_writer.h"

namespace light_gather_test {

constexpr uint16_t kOwnerClass = 0x7A01;

// A render-model owner that counts how often the gather asks it, and that can take other owners
// out of the registry while the walk is still under way.
class Owner final : public PlacedObject {
 public:
  explicit Owner(EntityGuid guid) : EntityCore(kOwnerClass, guid), PlacedObject(guid) {}
  void SubmitForRender() override {
    ++submitted;
    // The removal has to run inside SubmitForRender, because a removal between two frames would
    // not show what the walk does with an owner it has yet to reach. Clearing the list afterwards
    // leaves the next frame nothing to remove.
    for (Owner* o : removes) EntitySet_RemoveRuntimeBoth(EntitySets_RenderModelOwners(), o);
    removes.clear();
    if (model) RenderList_Submit(model, 0);
  }
  int submitted = 0;
  std::vector<Owner*> removes;
  // Borrowed: the test keeps the instance alive across its gathers. While null, the owner is
  // counted but submits nothing.
  ModelInstance* model = nullptr;
};

class LightGatherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (uint8_t& s : RenderSwitches) s = 1;
    GraphicsOptions_Reset();
    RenderList_Clear();
    Instances_Init();
  }
  // The registry holds raw pointers, so the owners leave it before the vector frees them. Owners
  // that a test has already removed pass through here a second time.
  void TearDown() override {
    for (auto& o : owners) EntitySet_RemoveRuntimeBoth(EntitySets_RenderModelOwners(), o.get());
    owners.clear();
    RenderList_Clear();
    Instances_Shutdown();
    GraphicsOptions_Reset();
  }
  Owner* AddOwner(EntityGuid guid) {
    // Each owner has its own heap block, so the pointer handed to the registry stays good when the
    // vector grows.
    owners.emplace_back(new Owner(guid));
    EntitySet_InsertRuntime(EntitySets_RenderModelOwners(), owners.back().get());
    return owners.back().get();
  }
  std::vector<std::unique_ptr<Owner>> owners;
};

TEST_F(LightGatherTest, OwnersSubmitOnceAFrameAndOneRemovedMeanwhileIsSkipped) {
  std::unique_ptr<ModelInstance> model(ModelInstance_Construct(0));
  model->bounds.radius = 1.0f;
  Owner* a = AddOwner(0x51001);
  Owner* b = AddOwner(0x51002);
  Owner* c = AddOwner(0x51003);
  for (Owner* o : {a, b, c}) o->model = model.get();
  // Whoever is asked first takes the other two out of the registry.
  a->removes = {b, c};
  b->removes = {a, c};
  c->removes = {a, b};
  RenderModels_GatherFrame(0.016f);
  // The sum is checked rather than one owner, so the test does not depend on the order of the
  // walk.
  EXPECT_EQ(a->submitted + b->submitted + c->submitted, 1) << "the removed owners are not asked";
  EXPECT_EQ(RenderList_Get()->count, 1u) << "the asked owner's model is a caster of the frame";
  // The one owner that was asked is also the one still registered, and its own removes list is now
  // empty.
  Owner* left = a->submitted ? a : b->submitted ? b : c;
  RenderModels_GatherFrame(0.016f);
  EXPECT_EQ(left->submitted, 2) << "once per frame";
  EXPECT_EQ(RenderList_Get()->count, 1u) << "the list starts empty each frame";
  EXPECT_EQ(EntitySet_Count(EntitySets_RenderModelOwners()) >= 1, true);

  GraphicsOptions_Get()->shadowDetail = 0;
  RenderModels_GatherFrame(0.016f);
  EXPECT_EQ(left->submitted, 2) << "no object shadows: nobody is asked";
  EXPECT_EQ(RenderList_Get()->count, 0u);
}

TEST_F(LightGatherTest, APointLightTakesAtMostThirtyTwoSceneryItemsByTheirFlags) {
  // Items 0 and 1 carry the flags.
  auto load = [](int count) {
    // Writes a one-type chunk body with count items into memory and reads it back through the
    // loader.
    InstancesWriter w;
    w.types = {{64, 0, 0, 0, 500.0f}};
    for (int i = 0; i < count; ++i) {
      InstancesWriterInstance in;
      // Rows of eight, 2 apart: item 39 lands at x = 14, z = 10. With 40 items the grid spans x 0
      // to 14 and z 2 to 10, which puts the light below at (7, 0, 6) in its middle.
      in.position[0] = float(i % 8) * 2.0f;
      in.position[2] = float(i / 8) * 2.0f + 2.0f;
      in.radius = 0.5f;
      if (i == 0) in.itemFlags = kSceneryItemNoShadow;
      if (i == 1) in.itemFlags = kSceneryItemSmall;
      w.sets[0].instances.push_back(in);
    }
    const std::vector<uint8_t> body = InstancesWriter_Body(w);
    // The stream reads from body's storage, so body must live until the chunk has been read.
    MemReadStream s(body.data(), uint32_t(body.size()));
    ChunkReader_EnterBody(&s, uint32_t(body.size()));
    return Instances_ReadChunk(&s, w.version);
  };
  // Without item 0 there are 39 items left to cast, more than the 32 an entry holds.
  ASSERT_TRUE(load(40));

  Light light{};
  Light_InitDefaults(&light);
  light.position = Vec3{7, 0, 6};
  light.radius = 100.0f;
  // Far wider than the grid, so the box leaves out no item.
  const Aabb box{-100, 100, -100, 100, -100, 100};
  auto gather = [&](LightDrawEntry* e) {
    LightDrawEntry_Init(e, &light, 1.0f, 1.0f);
    // Empties the global list after the init, so that it keeps no pointer to an entry the test
    // owns.
    LightDraw_Lists()->points = nullptr;
    LightInteraction_WalkGroupsPoint(e, box);
    std::vector<uint32_t> items;
    // The low 16 bits are compared with the item numbers below.
    for (uint32_t i = 0; i < e->instanceCount; ++i) items.push_back(e->instances[i] & 0xFFFFu);
    return items;
  };
  auto e = std::make_unique<LightDrawEntry>();
  std::vector<uint32_t> items = gather(e.get());
  EXPECT_EQ(items.size(), kLightEntryInstances) << "the 33rd item is dropped";
  ASSERT_TRUE(load(10));
  items = gather(e.get());
  // Ten less item 0. A count of 9 also shows that the second load replaced the 40 items, which
  // would have filled the entry again.
  EXPECT_EQ(items.size(), 9u);
  EXPECT_EQ(std::count(items.begin(), items.end(), 0u), 0) << "flag 0x2000000 casts no shadow";
  EXPECT_EQ(std::count(items.begin(), items.end(), 1u), 1) << "small items cast while the option is on";

  GraphicsOptions_Get()->smallObjectShadows = false;
  items = gather(e.get());
  // Item 0 and now item 1 are left out of the ten. The option is read during the gather, so no
  // reload is needed.
  EXPECT_EQ(items.size(), 8u);
  EXPECT_EQ(std::count(items.begin(), items.end(), 1u), 0);

  // A light whose range reaches no group gathers none.
  light.radius = 0.1f;
  // The box still spans y = 50, so it is the light's own range that leaves the result empty. The
  // lambda holds the light by reference and sees both changes.
  light.position = Vec3{0, 50, 0};
  items = gather(e.get());
  EXPECT_TRUE(items.empty());
}

}  // namespace light_gather_test
