// The render queue with a recording model draw: grouping of opaque entries,
// the far-to-near order of blended ones, the submissions it drops, the
// overflow flush and the listeners.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "render/scene/queue/render_queue.h"

namespace {

ModelInstance* Inst(uintptr_t n) { return reinterpret_cast<ModelInstance*>(n * 16); }

class RecordingDrawer : public RenderQueueDrawer {
 public:
  // Looking up an instance that no test described inserts a default item for it.
  RenderQueueItemInfo Describe(ModelInstance* instance) override { return items[instance]; }
  void Draw(ModelInstance* instance, int32_t, uint32_t) override {
    log.push_back("draw " + std::to_string(reinterpret_cast<uintptr_t>(instance) / 16));
  }
  void BeginBatch(uint32_t parts, uint32_t instances) override {
    log.push_back("batch " + std::to_string(parts) + "x" + std::to_string(instances));
  }
  void EndBatch() override { log.push_back("end"); }
  // What follows a drawn group (the models' decals): its instances, noted
  // while the flush is still drawing.
  void AfterGroup(RenderQueueEntry* const* entries, uint32_t count) override {
    // Off by default, so the logs expected by the other tests hold no "after" lines.
    if (!logAfter) return;
    std::string line = RenderQueue_State()->flushing ? "after" : "after (not flushing)";
    for (uint32_t i = 0; i < count; ++i) line += " " + std::to_string(reinterpret_cast<uintptr_t>(entries[i]->instance) / 16);
    log.push_back(line);
  }
  bool logAfter = false;
  // Kept from one frame to the next, so a test can change a single field and run the same
  // submissions again.
  std::map<ModelInstance*, RenderQueueItemInfo> items;
  std::vector<std::string> log;
};

class RenderQueueTest : public ::testing::Test {
 protected:
  // The queue's state outlives a test, so each one starts from a reset queue. TearDown also takes
  // the drawer out, because it is a member that dies with the fixture.
  void SetUp() override {
    RenderQueue_Reset();
    RenderQueue_SetDrawer(&drawer);
  }
  void TearDown() override {
    RenderQueue_Reset();
    RenderQueue_SetDrawer(nullptr);
  }
  void Rigid(uintptr_t n, uint32_t model, uint32_t parts = 1) {
    RenderQueueItemInfo& i = drawer.items[Inst(n)];
    i.kind = kQueueRigid;
    i.modelHash = model;
    i.partCount = parts;
  }
  // All blended items share model hash 77, so their expected order can come only from the
  // distance.
  void Blended(uintptr_t n, float distance) {
    RenderQueueItemInfo& i = drawer.items[Inst(n)];
    i.kind = kQueueRigid;
    i.modelHash = 77;
    i.transparent = true;
    i.distanceToCamera0 = distance;
  }
  // Runs one whole cycle. Each pair is an instance number and the submission's argument, and the
  // "|" in the log parts the opaque flush from the transparent one.
  std::vector<std::string> Frame(const std::vector<std::pair<uintptr_t, int32_t>>& submissions) {
    drawer.log.clear();
    RenderQueue_Begin();
    for (const auto& s : submissions) RenderQueue_Submit(Inst(s.first), s.second, 0);
    RenderQueue_Flush();
    drawer.log.push_back("|");
    RenderQueue_FlushTransparent();
    return drawer.log;
  }
  RecordingDrawer drawer;
};

using Log = std::vector<std::string>;

// Groups come out by rising model hash (300, 400, 500), not in submission order. "batch 3x2" is
// three parts of two instances: both are drawn for each part, which gives six draws.
TEST_F(RenderQueueTest, OpaqueEntriesGroupByModelAndMultiPartSinglesDrawAlone) {
  Rigid(1, 500, 3);
  Rigid(2, 500, 3);
  Rigid(3, 400, 3);
  Rigid(4, 300, 1);
  // Two copies of model 500 are one group drawn part by part; the single
  // copy of the three-part model 400 is drawn alone; the single-part model
  // 300 is a group of one.
  EXPECT_EQ(Frame({{1, 1}, {3, 1}, {2, 1}, {4, 1}}),
            (Log{"batch 1x1", "draw 4", "end", "draw 3", "batch 3x2", "draw 1", "draw 2", "draw 1", "draw 2",
                 "draw 1", "draw 2", "end", "|"}));
}

TEST_F(RenderQueueTest, BlendedEntriesDrawAfterTheOpaqueOnesFarFirst) {
  Rigid(1, 500);
  Blended(2, 10.0f);
  Blended(3, 20.0f);
  Blended(4, 5.0f);
  // Without argument bit 0 a blended submission is dropped.
  EXPECT_EQ(Frame({{2, 1}, {1, 0}, {3, 1}, {4, 0}}), (Log{"batch 1x1", "draw 1", "end", "|", "draw 3", "draw 2"}));
}

// The group of two parts and two instances logs four draws but one "after 1 2", so the call comes
// per group and not per part. The blended entry gets its own call without a batch around it.
TEST_F(RenderQueueTest, EachDrawnGroupIsFollowedOnceByWhatComesAfterItsModels) {
  drawer.logAfter = true;
  Rigid(1, 500, 2);
  Rigid(2, 500, 2);
  Blended(3, 10.0f);
  EXPECT_EQ(Frame({{1, 1}, {2, 1}, {3, 1}}),
            (Log{"batch 2x2", "draw 1", "draw 2", "draw 1", "draw 2", "end", "after 1 2", "|", "draw 3", "after 3"}));
  EXPECT_FALSE(RenderQueue_State()->flushing);
}

// Instance 1 is submitted first but lies at 30, so instance 2 at 3 is drawn before it.
TEST_F(RenderQueueTest, FurtherLevelsOfDetailDrawNearFirstWithinTheGroup) {
  Rigid(1, 500);
  Rigid(2, 500);
  drawer.items[Inst(1)].hasFurtherLod = drawer.items[Inst(2)].hasFurtherLod = true;
  drawer.items[Inst(1)].distanceToCamera0 = 30.0f;
  drawer.items[Inst(2)].distanceToCamera0 = 3.0f;
  EXPECT_EQ(Frame({{1, 1}, {2, 1}}), (Log{"batch 1x2", "draw 2", "draw 1", "end", "|"}));
  drawer.items[Inst(1)].hasRenderData = drawer.items[Inst(2)].hasRenderData = false;
  EXPECT_EQ(Frame({{1, 1}, {2, 1}}), (Log{"|"})) << "a model without render data draws nothing";
}

TEST_F(RenderQueueTest, TheFiveHundredThirteenthSubmissionFlushesTheFullCycle) {
  Rigid(1, 500);
  Blended(2, 1.0f);
  drawer.log.clear();
  RenderQueue_Begin();
  RenderQueue_Submit(Inst(2), 1, 0);
  // Starts at 1 because the blended entry already holds the first slot; 511 opaque ones fill the
  // rest.
  for (uint32_t i = 1; i < kRenderQueueMaxEntries; ++i) RenderQueue_Submit(Inst(1), 1, 0);
  EXPECT_EQ(RenderQueue_State()->count, kRenderQueueMaxEntries);
  EXPECT_TRUE(drawer.log.empty());
  RenderQueue_Submit(Inst(1), 1, 0);
  EXPECT_EQ(RenderQueue_State()->count, 1u) << "a new cycle holds the 513th";
  EXPECT_TRUE(RenderQueue_State()->open);
  EXPECT_EQ(drawer.log.back(), "draw 2") << "the full cycle's blended entry is drawn too";
  // Batch and end lines, 511 opaque draws and one blended draw make 514. The last flush adds three
  // more: batch, draw and end for the entry left over.
  EXPECT_EQ(drawer.log.size(), 2u + 511u + 1u);
  RenderQueue_Flush();
  RenderQueue_FlushTransparent();
  EXPECT_EQ(drawer.log.size(), 514u + 3u);
}

class Listener : public RenderQueueListener {
 public:
  // Returning true keeps the instance out of the queue.
  bool Filter(ModelInstance* instance, uint32_t) override { return instance == dropped; }
  void OnFlush() override { ++flushes; }
  void OnFlushTransparent() override { ++transparentFlushes; }
  ModelInstance* dropped = nullptr;
  int flushes = 0, transparentFlushes = 0;
};

TEST_F(RenderQueueTest, ListenersFilterAndHearBothFlushesOncePerRegistration) {
  Rigid(1, 500);
  Rigid(2, 600);
  Listener l;
  l.dropped = Inst(2);
  RenderQueueListener_Register(&l);
  RenderQueueListener_Register(&l);
  EXPECT_EQ(Frame({{1, 1}, {2, 1}}), (Log{"batch 1x1", "draw 1", "end", "|"}));
  EXPECT_EQ(l.flushes, 1);
  EXPECT_EQ(l.transparentFlushes, 1);
  EXPECT_FALSE(l.registeredForFlush) << "the transparent flush unlinks the flush list";
  // Nothing registers the listener again before this second frame, so its count stays at 1: a
  // registration lasts for one frame.
  Frame({{1, 1}});
  EXPECT_EQ(l.flushes, 1);
  RenderQueue_Submit(Inst(1), 1, 0);
  EXPECT_EQ(RenderQueue_State()->count, 0u) << "a closed queue takes nothing";
}

}  // namespace
