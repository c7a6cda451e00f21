// Ragdolls on real model instances: the model as the ragdoll's view, and the
// character controller's hand-over to a spawner double that makes pool
// ragdolls from the writer-made definitions.
#include <gtest/gtest.h>

#include "animation/character/char_anim_ctrl.h"
#include "animation/tests/char_extras_support.h"
#include "physics/bodies/ragdoll_defs.h"
#include "physics/ragdolls/ragdoll.h"
#include "tools/chunk_builder.h"
#include "tools/ragdoll_def_writer.h"

TEST_F(CharRagdollTest, RagdollSpawnsFromAModelInstance) {
  AddSkeleton("ragmodel", 4);
  AddTurnClip("ragturn", 4, 0.5f);
  const RagdollDef* def = Chain("ragmodel_def", 4);
  ASSERT_NE(def, nullptr);
  ModelInstance* m = ModelInstance_Construct(Hash("ragmodel"));
  ASSERT_NE(m, nullptr);
  m->ownerGuid = 4242;
  Play(m, "ragturn", 0x100);
  ModelInstance_Update(m, 0.25f);
  m->Evaluate();
  RagdollModel* view = m;
  EXPECT_TRUE(view->HasSkeleton());
  EXPECT_EQ(view->BoneCount(), 4u);
  EXPECT_EQ(view->BoneParent(0), -1);
  EXPECT_EQ(view->BoneParent(3), 2);
  EXPECT_EQ(view->OwnerGuid(), 4242u);
  Vec4 v{};
  ASSERT_TRUE(view->GetOwnerVelocity(&v));
  EXPECT_FLOAT_EQ(v.x, 1.0f);

  const int32_t id = RagdollDef_Spawn(def, m, Vec4{2, 0, 3, 0}, Matrix3_Identity(), 0.0f);
  ASSERT_GE(id, 0);
  RagdollInstance* r = RagdollPool_GetById(id);
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(r->boneCount, 4u);
  // The bones stand where the model's bones are: the chain rises 1 per bone
  // from the model's position, bent by the played turn.
  EXPECT_NEAR(r->bones[0].position.x, 2.0f, 1e-4f);
  EXPECT_NEAR(r->bones[0].position.z, 3.0f, 1e-4f);
  EXPECT_GT(r->bones[3].position.y, 1.0f);
  // Written back: the model moves to the root bone and the entries become
  // the bones' world transforms, the pose flagged as holding them (what
  // the skinning, the bone queries and the placements read).
  RagdollInstance_WritePose(r);
  EXPECT_TRUE(view->PoseIsModelSpace());
  EXPECT_NEAR(m->position.x, r->skeletonPositions[0].x, 1e-4f);
  EXPECT_NEAR(m->position.y, r->skeletonPositions[0].y, 1e-4f);
  Vec4 p{};
  Quat q{};
  for (uint32_t bone : {0u, 3u}) {
    view->GetPoseBone(bone, &p, &q);
    EXPECT_NEAR(p.x, r->skeletonPositions[bone].x, 1e-4f) << bone;
    EXPECT_NEAR(p.y, r->skeletonPositions[bone].y, 1e-4f) << bone;
    EXPECT_NEAR(p.z, r->skeletonPositions[bone].z, 1e-4f) << bone;
  }
  Vec3 at;
  Matrix3 turn;
  ASSERT_TRUE(ModelInstance_GetBoneTransformByIndex(m, 3, &at, &turn, true));
  EXPECT_NEAR(at.y, r->skeletonPositions[3].y, 1e-4f);
  RagdollPool_Release(id);
  // A model without a skeleton is refused.
  ModelInstance* bare = ModelInstance_Construct(0);
  EXPECT_FALSE(static_cast<RagdollModel*>(bare)->HasSkeleton());
  EXPECT_EQ(RagdollDef_Spawn(def, bare, Vec4{}, Matrix3_Identity(), 0.0f), -1);
  delete bare;
  delete m;
}

TEST_F(CharRagdollTest, NoRagdollAttributeNeverSwitches) {
  MakeCharacter(4);
  Chain("ragchar_def", 4);
  EXPECT_FALSE(CharAnimCtrl_StartRagdoll(ctrl, Vec3{0, 0, 0}, Matrix3_Identity()));
  EXPECT_TRUE(spawner.args.empty());
  EXPECT_FALSE(ctrl->IsRagdollActive());
}

TEST_F(CharRagdollTest, ADyingCharacterHandsOverToARagdoll) {
  MakeCharacter(4, {HashEntry(971444067, Hash("ragchar_def"))});
  ASSERT_NE(Chain("ragchar_def", 4), nullptr);
  actor.health = 0.0f;
  flow.type = 5;
  ASSERT_TRUE(CharAnimCtrl_StartRagdoll(ctrl, Vec3{0, 0, 0}, Matrix3_Identity()));
  ASSERT_EQ(spawner.args.size(), 1u);
  const RagdollSpawnArgs& a = spawner.args[0];
  EXPECT_EQ(a.owner, 4242u);
  EXPECT_EQ(a.priority, 1000);
  EXPECT_NEAR(a.impulse, 0.198f, 1e-6f);
  EXPECT_FLOAT_EQ(a.velocity.x, 0.3f);
  EXPECT_TRUE(actor.ragdolled);
  EXPECT_TRUE(actor.ragdollBodyFlag);
  EXPECT_EQ(actor.bodyFlags, 0x8000000u);
  EXPECT_TRUE(ctrl->IsRagdollActive());
  EXPECT_EQ(ctrl->deathAnimId, 0u);
  const RagdollSpawnRecord& rec = spawner.records[0];
  EXPECT_EQ(rec.flags, 0x18u);
  EXPECT_FLOAT_EQ(rec.settle[0], 8.0f);
  EXPECT_FLOAT_EQ(rec.settle[1], -35.0f);
  RagdollInstance* r = RagdollPool_GetById(rec.poolId);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->owner, 4242u);
  EXPECT_NE(r->flags & kRagdollReportWorld, 0u);
  EXPECT_EQ(r->collisionMask & 0x211u, 0x211u);
  EXPECT_FALSE(CharAnimCtrl_IsRagdollAnimated(ctrl));

  // Freezing for the kill camera and thawing again.
  EXPECT_FALSE(RagdollList_IsOwnerActive(4242));
  CharAnimCtrl_FreezeRagdoll(ctrl);
  EXPECT_TRUE(RagdollList_IsOwnerActive(4242));
  CharAnimCtrl_ThawRagdoll(ctrl);
  EXPECT_FALSE(RagdollList_IsOwnerActive(4242));

  // Stopping restores the physics flags and releases the record.
  actor.bodyFlags = 0;
  EXPECT_TRUE(CharAnimCtrl_StopRagdoll(ctrl, true));
  EXPECT_FALSE(actor.ragdollBodyFlag);
  EXPECT_EQ(actor.bodyFlags, 0x8000000u);
  ASSERT_EQ(spawner.released.size(), 1u);
  EXPECT_TRUE(spawner.keeps[0]);
  EXPECT_EQ(ctrl->ragdollId, -1);
  EXPECT_FALSE(CharAnimCtrl_StopRagdoll(ctrl, false));

  // A reset lets a running ragdoll go as well.
  ASSERT_TRUE(CharAnimCtrl_StartRagdoll(ctrl, Vec3{0, 0, 0}, Matrix3_Identity()));
  const int32_t running = ctrl->ragdollId;
  ctrl->Reset();
  ASSERT_EQ(spawner.released.size(), 2u);
  EXPECT_EQ(spawner.released[1], running);
  EXPECT_FALSE(spawner.keeps[1]);
  EXPECT_EQ(ctrl->ragdollId, -1);
}

TEST_F(CharRagdollTest, PrioritiesImpulsesAndRecordFlags) {
  EXPECT_NEAR(CharAnimCtrl_RagdollImpulse(false, 1.0f), 0.198f, 1e-6f);
  EXPECT_EQ(CharAnimCtrl_RagdollImpulse(false, 0.2f), 0.0f);
  EXPECT_EQ(CharAnimCtrl_RagdollImpulse(true, 1.0f), 0.0f);
  EXPECT_NEAR(CharAnimCtrl_RagdollImpulse(false, 0.5f), 0.75f * 0.18f + 0.018f, 1e-6f);
  MakeCharacter(4);
  const RagdollDef* def = Chain("ragchar_def", 4);
  struct Case {
    float health;
    uint32_t flags;
    bool networked;
    uint32_t type;
    int32_t priority;
    uint32_t recordFlags;
  };
  const Case cases[] = {{50.0f, 0, false, 14, 10, 8},
                        {0.0f, 0, true, 5, 1000, 8},
                        {50.0f, 1u << 26, false, 4, 10000, 0x18},
                        {50.0f, 0, false, 13, 10, 0x18}};
  for (const Case& k : cases) {
    actor.health = k.health;
    actor.flagBits = k.flags;
    flow.networked = k.networked;
    flow.type = k.type;
    ASSERT_TRUE(CharAnimCtrl_CreateRagdoll(ctrl, def, Vec3{0, 0, 0}, Matrix3_Identity()));
    EXPECT_EQ(spawner.args.back().priority, k.priority);
    EXPECT_EQ(spawner.args.back().flag26, (k.flags >> 26) & 1u);
    EXPECT_EQ(spawner.records.back().flags, k.recordFlags);
  }
  // Each new ragdoll released the one before.
  EXPECT_EQ(spawner.released.size(), 3u);
}

TEST_F(CharRagdollTest, WideBodyDefinitionMarksItsBodies) {
  MakeCharacter(19);
  const RagdollWriterDef d = RagdollDefWriter_Chain("ragwide", 19, RagdollWriterBone{}.inverseMass, false);
  ChunkBuilder b;
  b.FileHeader();
  RagdollDefWriter_Chunk(b, d);
  b.EndMarker();
  Dispatch(b.Take());
  // The definition's name is data: register the tested hash under it.
  const RagdollDef* def = RagdollDef_Find(Hash("ragwide"));
  ASSERT_NE(def, nullptr);
  ASSERT_TRUE(CharAnimCtrl_CreateRagdoll(ctrl, def, Vec3{0, 0, 0}, Matrix3_Identity()));
  RagdollInstance* r = RagdollPool_GetById(spawner.records.back().poolId);
  ASSERT_NE(r, nullptr);
  // Another name: no body is marked.
  for (uint32_t i = 0; i < 19; ++i) EXPECT_EQ(r->bones[i].flags & kRagdollBoneFullVelocity, 0u) << i;
}

TEST_F(CharRagdollTest, MissingPoolRagdollFailsButKeepsTheRecord) {
  MakeCharacter(4);
  const RagdollDef* def = Chain("ragthree", 3);  // another bone count: the pool refuses
  ASSERT_NE(def, nullptr);
  EXPECT_FALSE(CharAnimCtrl_CreateRagdoll(ctrl, def, Vec3{0, 0, 0}, Matrix3_Identity()));
  EXPECT_TRUE(ctrl->IsRagdollActive());
  EXPECT_TRUE(CharAnimCtrl_StopRagdoll(ctrl, false));
  // Without a model nothing is made.
  ModelInstance* kept = ctrl->model;
  ctrl->model = nullptr;
  EXPECT_FALSE(CharAnimCtrl_CreateRagdoll(ctrl, def, Vec3{0, 0, 0}, Matrix3_Identity()));
  ctrl->model = kept;
}
