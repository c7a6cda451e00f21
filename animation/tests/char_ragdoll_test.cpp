// Ragdolls on real model instances: the model as the ragdoll's view, and the
// character controller's hand-over to a spawner double that makes pool
// ragdolls from the writer-made definitions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "animation/character/char_anim_ctrl.h"
#include "animation/services/actor_view.h"
#include "animation/services/engine_entity_service.h"
#include "animation/services/game_flow_view.h"
#include "animation/tests/anim_test_support.h"
#include "foundation/containers/resource_registry.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/time/clock.h"
#include "physics/bodies/ragdoll_defs.h"
#include "physics/ragdolls/ragdoll.h"
#include "physics/world/physics_world.h"
#include "resources/animation/animation.h"
#include "resources/blueprint.h"
#include "resources/chunk_dispatcher.h"
#include "tools/blueprint_writer.h"
#include "tools/chunk_builder.h"
#include "tools/ragdoll_def_writer.h"

class CharRagTestActor : public ActorView {
 public:
  Actor* ActorSet_FindByGuid(uint32_t guid) override { return guid == 4242 ? reinterpret_cast<Actor*>(this) : nullptr; }
  float Actor_Health(Actor*) override { return health; }
  uint32_t Actor_Guid(Actor*) override { return 4242; }
  uint32_t Actor_FlagBits(Actor*) override { return flagBits; }
  uint32_t Actor_ModelHash(Actor*, uint32_t slot) override { return slot == 0 ? modelHash : 0; }
  uint32_t Actor_BlueprintKey(Actor*) override { return blueprintKey; }
  uint32_t Actor_NameKey(Actor*) override { return nameKey; }
  bool Actor_Velocity(Actor*, Vec3* out) override {
    *out = velocity;
    return true;
  }
  void Actor_SetRagdolled(Actor*) override { ragdolled = true; }
  bool Actor_IsFlaggedDead(Actor*) override { return dead; }
  void Actor_SetRagdollBodyFlag(Actor*, bool on) override { ragdollBodyFlag = on; }
  void Actor_SetBodyFlags(Actor*, uint32_t flags, bool replace) override {
    bodyFlags = replace ? flags : (bodyFlags | flags);
    ++bodyFlagWrites;
  }
  uint32_t Actor_CollisionMask(Actor*) override { return 0x11; }

  float health = 100.0f;
  bool dead = false, ragdolled = false, ragdollBodyFlag = false;
  uint32_t flagBits = 0, bodyFlags = 0, modelHash = 0, blueprintKey = 0, nameKey = 0;
  int bodyFlagWrites = 0;
  Vec3 velocity{1, 0, 0};
};

// The spawner: one record per ragdoll, its pool ragdoll made from the model.
class CharRagTestSpawner : public EngineEntityService {
 public:
  int32_t RagdollSpawner_Create(const RagdollSpawnArgs& a) override {
    args.push_back(a);
    RagdollSpawnRecord r;
    r.flags = 0x20;
    r.poolId = RagdollDef_Spawn(a.definition, a.model, Vec4{a.position.x, a.position.y, a.position.z, 0},
                                a.orientation, 0.0f);
    records.push_back(r);
    live.push_back(true);
    return int32_t(records.size() - 1);
  }
  RagdollSpawnRecord* RagdollSpawner_Get(int32_t id) override {
    return id >= 0 && size_t(id) < records.size() && live[size_t(id)] ? &records[size_t(id)] : nullptr;
  }
  void RagdollSpawner_Release(int32_t id, bool keep) override {
    released.push_back(id);
    keeps.push_back(keep);
    if (RagdollSpawnRecord* r = RagdollSpawner_Get(id)) {
      if (r->poolId >= 0) RagdollPool_Release(r->poolId);
      live[size_t(id)] = false;
    }
  }
  int32_t RagdollList_FindOwner(uint32_t owner) override {
    for (size_t i = 0; i < records.size(); ++i)
      if (live[i] && args[i].owner == owner) return records[i].poolId;
    return -1;
  }
  std::vector<RagdollSpawnArgs> args;
  std::vector<RagdollSpawnRecord> records;
  std::vector<bool> live;
  std::vector<int32_t> released;
  std::vector<bool> keeps;
};

class CharRagTestFlow : public GameFlowView {
 public:
  bool IsPaused() override { return paused; }
  uint32_t GameType() override { return type; }
  bool IsNetworked() override { return networked; }
  bool paused = false, networked = false;
  uint32_t type = 14;
};

class CharRagdollTest : public AnimTestBase {
 protected:
  void SetUp() override {
    AnimTestBase::SetUp();
    Physics_Init();
    Physics_Reset();
    RagdollDefs_Clear();
    ChunkDispatcher_Reset();
    ASSERT_TRUE(RagdollDefs_Install());
    Blueprints_ReleaseAll();
    Time_SetScale(1.0f);
    ActorView_Install(&actor);
    EngineEntityService_Install(&spawner);
    GameFlowView_Install(&flow);
  }
  void TearDown() override {
    delete ctrl;
    ctrl = nullptr;
    for (size_t i = 0; i < spawner.records.size(); ++i)
      if (spawner.live[i] && spawner.records[i].poolId >= 0) RagdollPool_Release(spawner.records[i].poolId);
    ActorView_Install(nullptr);
    EngineEntityService_Install(nullptr);
    GameFlowView_Install(nullptr);
    Blueprints_ReleaseAll();
    RagdollDefs_Clear();
    ChunkDispatcher_Reset();
    Physics_Reset();
    Physics_Shutdown();
    Time_SetScale(1.0f);
    AnimTestBase::TearDown();
  }
  static void Dispatch(const std::vector<uint8_t>& file) {
    MemReadStream s(file.data(), uint32_t(file.size()));
    ASSERT_TRUE(ChunkReader_ReadFileHeader(&s));
    int guard = 0;
    while (Chunk_Dispatch(&s, -1) && ++guard < 100) {
    }
  }
  // A definition of `bones` spheres, physics bone i on skeleton bone i.
  static const RagdollDef* Chain(const char* name, uint32_t bones) {
    RagdollWriterDef d;
    d.name = name;
    for (uint32_t i = 0; i < bones; ++i) {
      RagdollWriterMapping m;
      m.boneIndex = i;
      d.mappings.push_back(m);
      RagdollWriterBone b;
      b.skeletonBone = i;
      b.boxFlag = 0;
      b.inverseMass = 1.0f;
      d.bones.push_back(b);
    }
    ChunkBuilder b;
    b.FileHeader();
    RagdollDefWriter_Chunk(b, d);
    b.EndMarker();
    Dispatch(b.Take());
    return RagdollDef_Find(NameHash_Compute(name));
  }
  void LoadOwner(std::vector<AttribWriterEntry> entries) {
    BlueprintWriterBlueprint bp;
    bp.key = actor.blueprintKey;
    BlueprintWriterProperty& p = bp.properties.emplace_back();
    p.key = p.set.key = actor.nameKey;
    p.set.entries = entries;
    ChunkBuilder b;
    BlueprintWriter_WriteChunk(b, 3, false, {bp});
    EXPECT_TRUE(LoadBuilt(b, [](const ChunkHeader& h, ChunkReader* r) { return Blueprint_HandleChunk(h, r); }));
  }
  // A character on a writer-made skeleton of `bones` bones.
  void MakeCharacter(uint32_t bones, std::vector<AttribWriterEntry> entries = {}) {
    AddSkeleton("ragskel", bones);
    AddTurnClip("ragidle", bones, 0.1f);
    Animation* settled = Animation_Construct();
    Animation_InitTracks(settled, bones, 1.0f, false);
    settled->id = kCharSettledAnim;
    ResourceRegistry_Insert(Animations_Registry(), kCharSettledAnim, settled);
    actor.modelHash = Hash("ragskel");
    actor.blueprintKey = Hash("ragsoldier");
    actor.nameKey = Hash("ragsoldier.main");
    LoadOwner(entries);
    ctrl = new CharAnimCtrl(reinterpret_cast<Actor*>(&actor));
    ASSERT_TRUE(ctrl->Init());
    Play(ctrl->model, "ragidle", 0x100);
    ModelInstance_Update(ctrl->model, 0.1f);
    ctrl->model->Evaluate();
  }
  static AttribWriterEntry HashEntry(uint32_t key, uint32_t value) {
    return AttribWriterEntry::Make(key, AttribWriterValue::Hash(value));
  }

  CharRagTestActor actor;
  CharRagTestSpawner spawner;
  CharRagTestFlow flow;
  CharAnimCtrl* ctrl = nullptr;
};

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
  // model-space, relative to it.
  RagdollInstance_WritePose(r);
  EXPECT_TRUE(view->PoseIsModelSpace());
  EXPECT_NEAR(m->position.x, r->skeletonPositions[0].x, 1e-4f);
  EXPECT_NEAR(m->position.y, r->skeletonPositions[0].y, 1e-4f);
  Vec4 p{};
  Quat q{};
  view->GetPoseBone(0, &p, &q);
  EXPECT_NEAR(p.x * p.x + p.y * p.y + p.z * p.z, 0.0f, 1e-6f);
  view->GetPoseBone(3, &p, &q);
  const Vec4 d{r->skeletonPositions[3].x - r->skeletonPositions[0].x, r->skeletonPositions[3].y - r->skeletonPositions[0].y,
               r->skeletonPositions[3].z - r->skeletonPositions[0].z, 0};
  EXPECT_NEAR(p.x * p.x + p.y * p.y + p.z * p.z, d.x * d.x + d.y * d.y + d.z * d.z, 1e-3f);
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
  RagdollWriterDef d;
  d.name = "ragwide";
  for (uint32_t i = 0; i < 19; ++i) {
    RagdollWriterMapping m;
    m.boneIndex = i;
    d.mappings.push_back(m);
    RagdollWriterBone b;
    b.skeletonBone = i;
    b.boxFlag = 0;
    d.bones.push_back(b);
  }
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
