/*
 * Checks the layer chain, the id rules, playback and marker sweeps of an animation set. The root's
 * children form a list in descending sort key, joined by blend links: outLink leads to the next
 * node and inLink to the one before. Play, pause and stop are requests that a later
 * ModelInstance_Update carries out, so tests step the model before they read the play state. The
 * playback tests reuse the chain fixture's model and clips, while the marker test builds its own.
 */
#include <gtest/gtest.h>

#include <memory>

#include "animation/tests/anim_test_support.h"

class AnimSetChainTest : public AnimTestBase {
 protected:
  void SetUp() override {
    AnimTestBase::SetUp();
    AddSkeleton("chain3", 3);
    for (const char* n : {"a", "b", "c", "d"}) AddTurnClip(n, 3, 1.0f);
    model.reset(ModelInstance_Construct(Hash("chain3")));
  }
  void TearDown() override {
    model.reset();
    AnimTestBase::TearDown();
  }
  std::vector<uint32_t> Keys() {
    std::vector<uint32_t> keys;
    // The last child has no outLink, and that ends the walk.
    for (AnimNode* n = model->animSet.root->firstChild; n; n = n->outLink ? n->outLink->next : nullptr)
      keys.push_back(n->sortKey);
    return keys;
  }
  std::unique_ptr<ModelInstance> model;
};

TEST_F(AnimSetChainTest, SortKeysOrderTheChainAndANewFirstGetsADefaultLink) {
  BlendLink* l10 = new BlendLink();
  BlendLink* l5 = new BlendLink();
  l5->fadeWeight = 0.25f;
  AnimInstance* a = Play(model.get(), "a", 10, l10);
  AnimInstance* b = Play(model.get(), "b", 5, l5);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(Keys(), (std::vector<uint32_t>{10, 5}));
  // The chain was empty when `a` arrived, so the link passed with it was not attached: a first
  // child has no in-link.
  EXPECT_EQ(a->inLink, nullptr);
  EXPECT_EQ(b->inLink, l5);
  AnimInstance* c = Play(model.get(), "c", 20);
  EXPECT_EQ(Keys(), (std::vector<uint32_t>{20, 10, 5}));
  ASSERT_NE(a->inLink, nullptr);
  EXPECT_EQ(a->inLink->Weight(), 1.0f);  // the former first is fully covered
  EXPECT_EQ(a->inLink->previous, c);
  // Equal keys keep their arrival order.
  AnimInstance* d = Play(model.get(), "d", 10);
  EXPECT_EQ(Keys(), (std::vector<uint32_t>{20, 10, 10, 5}));
  EXPECT_EQ(a->outLink->next, d);
  EXPECT_EQ(model->animSet.root->ChildCount(), 4u);

  // Removing the first child: its successor is first, without an in-link.
  ASSERT_TRUE(AnimSet_RemoveById(&model->animSet, c->id));
  EXPECT_EQ(model->animSet.root->firstChild, a);
  EXPECT_EQ(a->inLink, nullptr);
  EXPECT_EQ(AnimSet_FindInstance(&model->animSet, Hash("c")), nullptr);
  // A middle child of the root (not in the node table) is removed too.
  ASSERT_TRUE(AnimSet_RemoveById(&model->animSet, d->id));
  EXPECT_EQ(Keys(), (std::vector<uint32_t>{10, 5}));
  // b keeps its own in-link, which now starts at `a` instead of the removed `d`.
  EXPECT_EQ(b->inLink->previous, a);
  EXPECT_FALSE(AnimSet_RemoveById(&model->animSet, 12345));

  // A child added without a link replaces every present child.
  const uint32_t aId = a->id;
  // AnimSet_PlayAnim is called directly with a null link; the Play calls above name no link
  // either, yet they leave the other children in place.
  AnimInstance* only = AnimSet_PlayAnim(&model->animSet, 77, kNodeEnabled, 1, Hash("a"), nullptr, nullptr, model.get());
  ASSERT_NE(only, nullptr);
  EXPECT_EQ(Keys(), (std::vector<uint32_t>{1}));
  EXPECT_EQ(AnimSet_FindInstance(&model->animSet, aId), nullptr);
  EXPECT_EQ(model->animSet.root->ChildCount(), 1u);
}

TEST_F(AnimSetChainTest, IdRules) {
  AnimSet* set = &model->animSet;
  // Without flag 0x4: id 0 and taken ids fail.
  EXPECT_EQ(AnimSet_PlayAnim(set, 0, 0, 1, Hash("a"), new BlendLink(), nullptr, model.get()), nullptr);
  ASSERT_NE(AnimSet_PlayAnim(set, 5, 0, 1, Hash("a"), new BlendLink(), nullptr, model.get()), nullptr);
  EXPECT_EQ(AnimSet_PlayAnim(set, 5, 0, 1, Hash("a"), new BlendLink(), nullptr, model.get()), nullptr);
  // With it: the first free id at or above the request, never 0.
  AnimInstance* one = AnimSet_PlayAnim(set, 0, kNodeFirstFreeId, 1, Hash("a"), new BlendLink(), nullptr, model.get());
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(one->id, 1u);
  AnimInstance* six = AnimSet_PlayAnim(set, 5, kNodeFirstFreeId, 1, Hash("a"), new BlendLink(), nullptr, model.get());
  ASSERT_NE(six, nullptr);
  // Id 5 is held by the instance above, so the search that starts at 5 settles on 6.
  EXPECT_EQ(six->id, 6u);
  // The flag is an instruction for this one call and is not kept on the node.
  EXPECT_EQ(six->flags & kNodeFirstFreeId, 0u);
  // A blend node and an instance may share an id; lookups try blend nodes first.
  AnimBlendNode* group = AnimSet_AddBlendNode(set, 5, kNodeEnabled, 2, new BlendLink(), nullptr, model.get());
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(ModelInstance_FindBlendNode(model.get(), 5), group);
  EXPECT_NE(ModelInstance_FindAnimInstance(model.get(), 5), nullptr);
  // Both kinds hold id 5, and one call removes only the blend node; the instance stays.
  ASSERT_TRUE(AnimSet_RemoveById(set, 5));
  EXPECT_EQ(ModelInstance_FindBlendNode(model.get(), 5), nullptr);
  EXPECT_NE(ModelInstance_FindAnimInstance(model.get(), 5), nullptr);
  // Instances under a blend node leave with it.
  AnimBlendNode* g2 = AnimSet_AddBlendNode(set, 9, kNodeEnabled, 2, new BlendLink(), nullptr, model.get());
  AnimInstance* inner = AnimSet_PlayAnim(set, 40, kNodeEnabled, 1, Hash("b"), new BlendLink(), g2, model.get());
  ASSERT_TRUE(g2 && inner);
  EXPECT_EQ(inner->parentId, 9u);
  // Only the group is named here, but the instance playing beneath it has to disappear from the
  // table as well.
  ASSERT_TRUE(AnimSet_RemoveById(set, 9));
  EXPECT_EQ(ModelInstance_FindAnimInstance(model.get(), 40), nullptr);
}

TEST_F(AnimSetChainTest, HashTableIteratorWalksTheInstanceTable) {
  HashTableIterator it;
  // Begin returns false on an empty table, and the iterator then has no node to read.
  EXPECT_FALSE(HashTableIterator_Begin(&it, &model->animSet.instances));
  // Keys 2 and 6 share bucket 2 of 4: buckets 0 and 1 are skipped.
  AnimSet_PlayAnim(&model->animSet, 2, 0, 1, Hash("a"), new BlendLink(), nullptr, model.get());
  AnimSet_PlayAnim(&model->animSet, 6, 0, 1, Hash("a"), new BlendLink(), nullptr, model.get());
  ASSERT_TRUE(HashTableIterator_Begin(&it, &model->animSet.instances));
  EXPECT_EQ(it.bucket, 2u);
  // Begin already stands on the first node, so its key is taken before the first call to Next.
  std::vector<uint32_t> keys{it.node->key};
  while (HashTableIterator_Next(&it)) keys.push_back(it.node->key);
  EXPECT_EQ(keys, (std::vector<uint32_t>{6, 2}));  // new nodes go to the head
}

class AnimPlaybackTest : public AnimSetChainTest {
 protected:
  void Step(float dt, int n = 1) {
    for (int i = 0; i < n; ++i) ModelInstance_Update(model.get(), dt);
  }
};

TEST_F(AnimPlaybackTest, PausedUntilPlayedAndDelayHolds) {
  AnimInstance* a = AnimSet_PlayAnim(&model->animSet, Hash("a"), kNodeFirstFreeId | kNodeEnabled, 1, Hash("a"),
                                     new BlendLink(), nullptr, model.get());
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->playWord, 0x100001u);
  Step(0.25f);
  EXPECT_EQ(a->time, 0.0f);
  ASSERT_TRUE(AnimInstance_Play(a));
  AnimInstance_SetTime(a, 0.5f);  // a delay, nothing else
  EXPECT_EQ(a->time, 0.0f);
  // The instance counts as playing while the 0.5 s delay runs; 0.25 s of it remains after this
  // step.
  Step(0.25f);
  EXPECT_EQ(a->PlayState(), kPlayPlaying);
  EXPECT_EQ(a->time, 0.0f);
  Step(0.5f);  // 0.25 pays the delay off, 0.25 plays
  EXPECT_FLOAT_EQ(a->time, 0.25f);
  // Of several requests in one frame the last counts; a pause keeps a stop.
  AnimInstance_Pause(a);
  AnimInstance_Play(a);
  Step(0.25f);
  EXPECT_EQ(a->PlayState(), kPlayPlaying);
  a->HandleCommand(kAnimCmdStop, nullptr);
  AnimInstance_Pause(a);
  EXPECT_EQ(a->PendingState(), kPlayFinished);
  // An update of zero length carries out the pending request without moving time.
  Step(0.0f);
  EXPECT_TRUE(a->IsFinished());
  EXPECT_FALSE(AnimInstance_Pause(a));  // a finished instance cannot pause
  EXPECT_EQ(a->PendingState(), 0u);
}

TEST_F(AnimPlaybackTest, CountedLoopsEndInsideOrAtTheWindowEnd) {
  struct Case {
    // The target is a number of loops and may be fractional. 2.5 ends at phase 0.5, and a whole
    // count ends at phase 1.0 instead of wrapping to 0.
    float target, phase;
  } cases[] = {{2.5f, 0.5f}, {3.0f, 1.0f}};
  for (const Case& c : cases) {
    AnimInstance* a = Play(model.get(), "a", 1);
    ASSERT_NE(a, nullptr);
    AnimInstance_SetLoopCount(a, c.target);
    int steps = 0;
    // The bound of 40 steps, 10 s, keeps a loop that never finishes from hanging the test.
    while (!a->IsFinished() && steps < 40) {
      Step(0.25f);
      ++steps;
    }
    EXPECT_TRUE(a->IsFinished()) << c.target;
    EXPECT_FLOAT_EQ(a->phase, c.phase) << c.target;
    // For 2.5 loops of the one-second clip, ten steps reach the end and an eleventh carries out
    // the stop: 11 x 0.25 = 2.75.
    EXPECT_NEAR(steps * 0.25f, c.target + 0.25f, 1e-6f) << c.target;  // the stop lands one update later
    AnimSet_RemoveById(&model->animSet, a->id);
  }
}

TEST_F(AnimPlaybackTest, ReversedStartsAtOneAndRemovalComesOneUpdateLate) {
  AnimInstance* r = Play(model.get(), "a", 1, nullptr, kNodeReversed);
  ASSERT_NE(r, nullptr);
  // Reversed playing runs from 1 down to 0, so the phase must already be 1 before the first
  // update.
  EXPECT_EQ(r->phase, 1.0f);
  Step(0.25f);
  EXPECT_FLOAT_EQ(r->phase, 0.75f);
  AnimSet_RemoveById(&model->animSet, r->id);

  AnimInstance* a = Play(model.get(), "b", 1, nullptr, kNodeRemoveWhenFinished);
  const uint32_t id = a->id;
  Step(1.0f);  // reaches the end: finished at the next update
  EXPECT_FALSE(a->IsFinished());
  // The first empty update turns the pending stop into the finished state, and the second one
  // removes the node. Code that holds the pointer can therefore still see it finished for one
  // update.
  Step(0.0f);
  ASSERT_EQ(ModelInstance_FindAnimInstance(model.get(), id), a);
  EXPECT_TRUE(a->IsFinished());
  Step(0.0f);
  EXPECT_EQ(ModelInstance_FindAnimInstance(model.get(), id), nullptr);
}

TEST_F(AnimPlaybackTest, MissingClipGivesTheBindPoseAtRateZero) {
  AnimInstance* a = Play(model.get(), "no such clip", 1);
  // An unknown clip name still gives an instance. Its clip is null, so callers can't take a
  // non-null instance as proof of a clip.
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->clip, nullptr);
  EXPECT_EQ(a->rate, 0.0f);
  Step(0.5f);
  EXPECT_EQ(a->time, 0.0f);
  AnimSet_Evaluate(&model->animSet, model.get(), 1);
  PoseBuffer* pose = ModelInstance_Pose(model.get());
  EXPECT_TRUE(pose->header & kPoseComplete);
  // With nothing to play, bone 2 keeps its bind values: no turn, and y = 1.
  EXPECT_EQ(RootAngleZ(model.get(), 2), 0.0f);
  EXPECT_EQ(pose->bones[2].position.y, 1.0f);
  EXPECT_EQ(AnimSet_CollectMarkers(&model->animSet), 0u);
}

class AnimMarkerTest : public AnimTestBase {};

TEST_F(AnimMarkerTest, MarkerSweeps) {
  AddSkeleton("m1", 1);
  std::vector<AnimMarkerDesc> markers(4);
  // Each marker has a bit of its own, so a case can name exactly the set it expects.
  markers[0] = {0x1, 0.2f, 0.3f, 6};
  markers[1] = {0x2, 0.5f, 0.5f, 6};   // a point
  markers[2] = {0x4, 0.9f, 0.95f, 6};
  markers[3] = {0x8, 0.05f, 0.1f, 4};  // reversed playing only
  AddTurnClip("mk", 1, 0.0f, 1.0f, markers);
  std::unique_ptr<ModelInstance> m(ModelInstance_Construct(Hash("m1")));
  AnimInstance* fwd = Play(m.get(), "mk", 1, nullptr, 0, 100);
  AnimInstance* rev = Play(m.get(), "mk", 1, nullptr, kNodeReversed, 200);
  ASSERT_TRUE(fwd && rev);
  struct Case {
    const char* what;
    bool reversed;
    float a, b;
    bool pendingStop;
    uint32_t bits;
  } cases[] = {
      {"forward", false, 0.1f, 0.25f, false, 0x1},
      {"forward wrapped", false, 0.92f, 0.22f, false, 0x4 | 0x1},
      {"reversed", true, 0.25f, 0.05f, false, 0x1 | 0x8},
      {"reversed wrapped", true, 0.1f, 0.92f, false, 0x8 | 0x4},
      {"point at b skipped", false, 0.4f, 0.5f, false, 0x0},
      {"point at b with a pending stop", false, 0.4f, 0.5f, true, 0x2},
      {"point inside the sweep", false, 0.4f, 0.6f, false, 0x2},
      {"a = b inside an interval", false, 0.25f, 0.25f, false, 0x1},
      {"a = b on a point", false, 0.5f, 0.5f, false, 0x0},
  };
  // A wrapped sweep has two parts: 0.92 to 0.22 covers 0.92 to 1 and 0 to 0.22. It also crosses
  // the marker at 0.05, which stays silent because it answers reversed playing only. A point
  // exactly at the end of a sweep is left out, but a pending stop means that no further sweep will
  // follow, so it is then included.
  for (const Case& c : cases) {
    AnimInstance* x = c.reversed ? rev : fwd;
    // The phases are written directly with no update between, so each case tests one exact window.
    x->previousPhase = c.a;
    x->phase = c.b;
    x->SetPending(c.pendingStop ? kPlayFinished : 0);
    EXPECT_EQ(x->GetMarkerBits(), c.bits) << c.what;
    // The pending state is cleared so that it can't affect the next case on the same instance.
    x->SetPending(0);
  }
  float start = 0.0f;
  // The search goes by marker bit and not by the current sweep; it returns the start phase, 0.9,
  // and false for a bit that no marker has.
  EXPECT_TRUE(AnimInstance_FindMarker(fwd, 0x4, &start));
  EXPECT_FLOAT_EQ(start, 0.9f);
  EXPECT_FALSE(AnimInstance_FindMarker(fwd, 0x100, &start));
}
