// A body that really becomes a ragdoll: a writer-made skeleton, clip and
// ragdoll definition, the body's blueprint naming the definition, and a
// spawner double that makes pool ragdolls from the model. The start hands
// the body's own animation an empty record, joins the corpse set, takes the
// character body out of the simulation, pushes the pool ragdoll at the hit
// point and on the whole, and clears the animation root; later hits push
// the same ragdoll.
#include <vector>

#include "animation/character/char_anim_ctrl.h"
#include "animation/model/model_instance.h"
#include "animation/playback/anim_node.h"
#include "animation/playback/anim_set.h"
#include "animation/playback/blend_link.h"
#include "game/flow/services/damage_record.h"
#include "animation/services/engine_entity_service.h"
#include "animation/services/game_characters_anim_sets.h"
#include "animation/services/game_characters_bodies.h"
#include "animation/services/game_characters_body_items.h"
#include "animation/services/game_characters_body_moves.h"
#include "animation/services/game_characters_body_physics.h"
#include "animation/services/game_characters_body_state.h"
#include "animation/services/game_characters_hit_reactions.h"
#include "animation/services/game_characters_look_aim.h"
#include "app/console_registry.h"
#include "entity/core/entity_set.h"
#include "entity/objects/services/object_model.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/time/clock.h"
#include "game/characters/actor/actor_damage.h"
#include "game/characters/actor/actor_ragdoll.h"
#include "game/characters/character/character_damage.h"
#include "game/characters/moves/carry_moves.h"
#include "game/characters/tests/characters_test_support.h"
#include "game/flow/core_commands.h"
#include "game/flow/services/game_characters_level_steps.h"
#include "physics/bodies/physics_body.h"
#include "physics/bodies/physics_handle.h"
#include "physics/bodies/ragdoll_defs.h"
#include "physics/characters/char_physics.h"
#include "physics/geometry/box_volume.h"
#include "physics/ragdolls/ragdoll.h"
#include "physics/world/physics_world.h"
#include "resources/animation/animation_chunks.h"
#include "resources/blueprint.h"
#include "resources/chunk_dispatcher.h"
#include "resources/models/model_chunks.h"
#include "resources/tests/model_test_support.h"
#include "tools/blueprint_writer.h"
#include "tools/chunk_builder.h"
#include "tools/model_chunk_writer.h"
#include "tools/ragdoll_def_writer.h"

namespace {
constexpr uint32_t kRagStartBones = 4;
constexpr uint32_t kRagStartRagdollAttr = 971444067u;  // "Ragdoll"
constexpr uint32_t kRagStartBlast = 0x5E7C0001u;

// The body's blueprint as the animation controller looks it up.
class RagStartView : public GameCharactersAnimSets {
 public:
  uint32_t Actor_BlueprintKey(Actor* a) override { return a ? a->blueprintKey : 0; }
  uint32_t Actor_NameKey(Actor* a) override { return a ? a->blueprintEntry : 0; }
};

// One record per ragdoll, its pool ragdoll made from the model. Record keys
// start at 100, apart from the pool's ids, as a spawner's own keys are.
class RagStartSpawner : public EngineEntityService {
 public:
  static constexpr int32_t kFirstKey = 100;
  int32_t RagdollSpawner_Create(const RagdollSpawnArgs& a) override {
    RagdollSpawnRecord r;
    r.poolId = RagdollDef_Spawn(a.definition, a.model, Vec4{a.position.x, a.position.y, a.position.z, 0},
                                a.orientation, 0.0f);
    records.push_back(r);
    live.push_back(true);
    return kFirstKey + int32_t(records.size() - 1);
  }
  RagdollSpawnRecord* RagdollSpawner_Get(int32_t key) override {
    const int32_t i = key - kFirstKey;
    return i >= 0 && size_t(i) < records.size() && live[size_t(i)] ? &records[size_t(i)] : nullptr;
  }
  void RagdollSpawner_Release(int32_t key, bool) override {
    if (RagdollSpawnRecord* r = RagdollSpawner_Get(key)) {
      if (r->poolId >= 0) RagdollPool_Release(r->poolId);
      live[size_t(key - kFirstKey)] = false;
    }
  }
  std::vector<RagdollSpawnRecord> records;
  std::vector<bool> live;
};

class ActorRagdollStartTest : public CharactersTest {
 protected:
  void SetUp() override {
    CharactersTest::SetUp();
    ModelTables_ClearAll();
    RagdollDefs_Clear();
    ChunkDispatcher_Reset();
    ASSERT_TRUE(RagdollDefs_Install());
    Blueprints_ReleaseAll();
    GameCharactersAnimSets_Install(&view_);
    EngineEntityService_Install(&spawner_);
    AddSkeleton();
    AddStillClip();
    AddRagdollDef();
    AddBlueprint();
    BoxVolume_ConstructFromMinMax(&shape_, -0.3f, 0.3f, -0.9f, 0.9f, -0.3f, 0.3f);
  }
  void TearDown() override {
    // The bodies go first: their controllers hand their ragdolls back to
    // the spawner still installed.
    CharactersTest::TearDown();
    for (size_t i = 0; i < spawner_.records.size(); ++i)
      if (spawner_.live[i] && spawner_.records[i].poolId >= 0) RagdollPool_Release(spawner_.records[i].poolId);
    GameCharactersBodies_Install(nullptr);
    GameCharactersBodyState_Install(nullptr);
    GameCharactersBodyMoves_Install(nullptr);
    GameCharactersBodyItems_Install(nullptr);
    GameCharactersLookAim_Install(nullptr);
    GameCharactersAnimSets_Install(nullptr);
    GameCharactersHitReactions_Install(nullptr);
    GameCharactersBodyPhysics_Install(nullptr);
    GameCharactersLevelSteps_Install(nullptr);
    EngineEntityService_Install(nullptr);
    Blueprints_ReleaseAll();
    RagdollDefs_Clear();
    ChunkDispatcher_Reset();
    ModelTables_ClearAll();
  }
  static uint32_t Hash(const char* name) { return NameHash_Compute(name); }
  static void AddSkeleton() {
    SkinnedModelDesc d;
    d.name = "ragstart_body";
    for (uint32_t b = 0; b < kRagStartBones; ++b) {
      d.parents.push_back(int32_t(b) - 1);
      BoneDesc bone;
      bone.position[1] = b == 0 ? 0.0f : 1.0f;
      d.locals.push_back(bone);
    }
    ChunkBuilder b;
    ModelWriter_Hskn(b, d);
    ASSERT_TRUE(LoadBuilt(b, [](const ChunkHeader& h, ChunkReader* r) { return SkinnedModelChunk_Load(h, r) != nullptr; }));
  }
  // A clip that holds every bone still, so a new ragdoll starts at rest.
  static void AddStillClip() {
    AnimationDesc d;
    d.name = "ragstart_still";
    d.timeValue = 1.0f;
    for (uint32_t t = 0; t < kRagStartBones; ++t) {
      d.tracks.push_back(AnimTrackDesc{});
      AnimKeyDesc k0, k1;
      k0.rotation[3] = k1.rotation[3] = 1.0f;
      k0.position[1] = k1.position[1] = t == 0 ? 0.0f : 1.0f;
      k1.time = 1.0f;
      d.trackKeys.push_back({k0, k1});
    }
    ChunkBuilder b;
    ModelWriter_Hanm(b, d);
    ASSERT_TRUE(LoadBuilt(b, &AnimationChunk_Load));
  }
  // A chain of unit-mass spheres, physics bone i on skeleton bone i.
  static void AddRagdollDef() {
    const RagdollWriterDef d = RagdollDefWriter_Chain("ragstart_def", kRagStartBones, 1.0f, false);
    ChunkBuilder b;
    b.FileHeader();
    RagdollDefWriter_Chunk(b, d);
    b.EndMarker();
    const std::vector<uint8_t> file = b.Take();
    MemReadStream s(file.data(), uint32_t(file.size()));
    ASSERT_TRUE(ChunkReader_ReadFileHeader(&s));
    int guard = 0;
    while (Chunk_Dispatch(&s, -1) && ++guard < 100) {
    }
    ASSERT_NE(RagdollDef_Find(Hash("ragstart_def")), nullptr);
  }
  // "ragstart_soldier" names the ragdoll; "ragstart_bare" names none.
  static void AddBlueprint() {
    BlueprintWriterBlueprint bp;
    bp.key = Hash("ragstart_bp");
    BlueprintWriterProperty& p = bp.properties.emplace_back();
    p.key = p.set.key = Hash("ragstart_soldier");
    p.set.entries.push_back(
        AttribWriterEntry::Make(kRagStartRagdollAttr, AttribWriterValue::Hash(Hash("ragstart_def"))));
    BlueprintWriterProperty& bare = bp.properties.emplace_back();
    bare.key = bare.set.key = Hash("ragstart_bare");
    bare.set.entries.push_back(AttribWriterEntry::Make(0x1234u, AttribWriterValue::Bool(true)));
    BlueprintWriterBlueprint types;
    types.key = kDamageTypeCategory;
    BlueprintWriterProperty& t = types.properties.emplace_back();
    t.key = t.set.key = kRagStartBlast;
    t.set.entries.push_back(AttribWriterEntry::Make(kDamageTypeIsExplosive, AttribWriterValue::Bool(true)));
    ChunkBuilder b;
    BlueprintWriter_WriteChunk(b, 3, false, {bp, types});
    ASSERT_TRUE(LoadBuilt(b, &Blueprint_HandleChunk));
  }
  static DamageRecord Hit(uint32_t type, const Vec3& point) {
    DamageRecord r;
    r.header[0] = 9799;
    r.header[1] = kEntityGuidNone;
    r.header[3] = type;
    DamageRecord_SetAmount(&r, 5.0f);
    DamageRecord_SetDirection(&r, Vec3{0, 0, 1});
    DamageRecord_SetImpulseStrength(&r, 4.0f);
    DamageRecord_SetHitPoint(&r, point);
    DamageRecord_SetHitPart(&r, -1);
    return r;
  }
  // A soldier's body standing still with its model, its own animation
  // running and a character physics body.
  Actor* Body(EntityGuid guid, const char* entry) {
    Actor* a = Keep(new Actor(guid));
    a->flags |= kActorFlagAIBody;
    a->bodyFlags |= kBodyFlagActivated;  // as its activation leaves it
    a->blueprintKey = Hash("ragstart_bp");
    a->blueprintEntry = Hash(entry);
    a->animController = new CharAnimCtrl(a);
    ModelInstance* m = ModelInstance_Construct(Hash("ragstart_body"));
    a->animController->model = m;
    const uint32_t clip = Hash("ragstart_still");
    AnimInstance* i = AnimSet_PlayAnim(&m->animSet, clip, kNodeFirstFreeId | kNodeEnabled, 0x100, clip,
                                       new BlendLink(), nullptr, m);
    if (i) i->HandleCommand(kAnimCmdPlay, nullptr);
    ModelInstance_Update(m, 0.1f);
    m->Evaluate();
    if (!a->charPhysics) {
      CharPhysics* c = new CharPhysics;
      CharPhysics_Construct(c, guid, 2, &shape_, 0, a->collisionGroup);
      a->charPhysics = c;
      a->physicsHandle = c->handle;
    }
    a->animComponent = new AnimComponentBase();
    return a;
  }
  static RagdollInstance* PoolRagdoll(const Actor* a) {
    const RagdollSpawnRecord* link = Actor_FindRagdoll(a);
    return link && link->poolId >= 0 ? RagdollPool_GetById(link->poolId) : nullptr;
  }
  static bool BodyDisabled(const Actor* a) {
    return a->charPhysics && a->charPhysics->handle && a->charPhysics->handle->body &&
           (a->charPhysics->handle->body->flags & kBodyDisabled);
  }
  RagStartView view_;
  RagStartSpawner spawner_;
  BoxVolume shape_;
};

// The velocity a push of `impulse` gives a unit-mass bone in one step.
Vec3 RagStartKick(const Vec3& impulse) { return Vec3_Scale(impulse, Physics_World()->stepLength); }
}  // namespace

// The start on a body whose blueprint names a ragdoll: every step of the
// hand-over is visible on the body, the ragdoll takes the impulse at the
// bone nearest the point, and a second start changes nothing.
TEST_F(ActorRagdollStartTest, ABodyBecomesARagdollWithItsImpulse) {
  Actor* a = Body(9700, "ragstart_soldier");
  a->flags |= kActorFlagDeathReactionSent;
  ModelInstance* m = a->animController->model;
  ASSERT_NE(m->animSet.root, nullptr);
  ASSERT_GT(m->animSet.root->ChildCount(), 0u);
  const Vec3 impulse{0, 0, 6};
  const Vec3 point{0, 3, 0};
  ASSERT_TRUE(Actor_StartRagdoll(a, impulse, point, nullptr, nullptr));
  EXPECT_TRUE(Actor_IsRagdolled(a));
  EXPECT_TRUE(a->animController->IsRagdollActive());
  EXPECT_EQ(EntitySet_FindRuntimeByGuid(CorpseSet(), a->guid), a);
  EXPECT_TRUE(BodyDisabled(a)) << "the character body stays in the simulation";
  // The body's own animation was handed the empty record.
  EXPECT_EQ(a->animComponent->running.sequenceId, 0xFFFFFFFFu);
  EXPECT_EQ(a->animComponent->running.startTime, -1e30f);
  EXPECT_EQ(m->animSet.root->ChildCount(), 0u);
  EXPECT_FALSE(a->flags & kActorFlagDeathReactionSent);
  EXPECT_EQ(a->ragdollTime, FrameClock_Get().realTotal);
  RagdollInstance* rd = PoolRagdoll(a);
  ASSERT_NE(rd, nullptr);
  ASSERT_EQ(rd->boneCount, kRagStartBones);
  const uint32_t hit = RagdollInstance_NearestBone(rd, Vec4{point.x, point.y, point.z, 0});
  const Vec3 kick = RagStartKick(impulse);
  for (uint32_t i = 0; i < rd->boneCount; ++i)
    EXPECT_NEAR(rd->bones[i].linearVelocity.z, i == hit ? kick.z : 0.0f, 1e-5f) << "bone " << i;

  // Already a ragdoll: true at once, no second ragdoll, no second push.
  ASSERT_TRUE(Actor_StartRagdoll(a, impulse, point, nullptr, nullptr));
  EXPECT_EQ(spawner_.records.size(), 1u);
  EXPECT_NEAR(rd->bones[hit].linearVelocity.z, kick.z, 1e-5f);

  // A later hit on the dead body pushes the same ragdoll at the hit point.
  GameObject_SetHealthAt(a, 0.0f, GameClock_Time());
  Actor_OnDamaged(a, Hit(0, point), false);
  EXPECT_NEAR(rd->bones[hit].linearVelocity.z, kick.z + RagStartKick(Vec3{0, 0, 4}).z * Core_ExistingRagdollImpulse(),
              1e-5f);
}

// With a split of the impulse, the share for the whole ragdoll reaches every
// bone by its part of the total mass and the rest lands at the point; the
// total pushed is the whole impulse.
TEST_F(ActorRagdollStartTest, TheImpulseSplitPushesTheWholeRagdoll) {
  if (!Console_FindVariable(u"Corvane.Actor.RagdollImpulseToAllFraction")) Game_RegisterConsoleNames();
  ASSERT_TRUE(Console_SetFloatVariable("Corvane.Actor.RagdollImpulseToAllFraction", 0.5f));
  ASSERT_FLOAT_EQ(Core_RagdollImpulseToAll(), 0.5f);
  Actor* a = Body(9701, "ragstart_soldier");
  const Vec3 impulse{8, 0, 0};
  const Vec3 point{0, 3, 0};
  const bool started = Actor_StartRagdoll(a, impulse, point, nullptr, nullptr);
  Console_SetFloatVariable("Corvane.Actor.RagdollImpulseToAllFraction", 0.0f);
  ASSERT_TRUE(started);
  RagdollInstance* rd = PoolRagdoll(a);
  ASSERT_NE(rd, nullptr);
  const uint32_t hit = RagdollInstance_NearestBone(rd, Vec4{point.x, point.y, point.z, 0});
  const float whole = RagStartKick(impulse).x * 0.5f / float(kRagStartBones);
  float total = 0.0f;
  for (uint32_t i = 0; i < rd->boneCount; ++i) {
    const float expected = whole + (i == hit ? RagStartKick(impulse).x * 0.5f : 0.0f);
    EXPECT_NEAR(rd->bones[i].linearVelocity.x, expected, 1e-5f) << "bone " << i;
    total += rd->bones[i].linearVelocity.x;
  }
  EXPECT_NEAR(total, RagStartKick(impulse).x, 1e-5f);
}

// A blueprint without a ragdoll: the controller refuses and the body is left
// as it was; a carried body becomes a ragdoll but keeps its animation root.
TEST_F(ActorRagdollStartTest, ARefusedStartChangesNothingAndACarriedBodyKeepsItsRoot) {
  Actor* bare = Body(9702, "ragstart_bare");
  bare->flags |= kActorFlagDeathReactionSent;
  EXPECT_FALSE(Actor_StartRagdoll(bare, Vec3{0, 0, 6}, Vec3{0, 0, 0}, nullptr, nullptr));
  EXPECT_FALSE(Actor_IsRagdolled(bare));
  EXPECT_EQ(EntitySet_FindRuntimeByGuid(CorpseSet(), bare->guid), nullptr);
  EXPECT_FALSE(BodyDisabled(bare));
  EXPECT_TRUE(bare->flags & kActorFlagDeathReactionSent);
  EXPECT_TRUE(spawner_.records.empty());

  Actor* carried = Body(9703, "ragstart_soldier");
  carried->heldState = 3;
  ModelInstance* m = carried->animController->model;
  const uint32_t children = m->animSet.root->ChildCount();
  ASSERT_GT(children, 0u);
  ASSERT_TRUE(Actor_StartRagdoll(carried, Vec3{0, 0, 0}, Vec3{0, 0, 0}, nullptr, nullptr));
  EXPECT_TRUE(Actor_IsRagdolled(carried));
  EXPECT_EQ(m->animSet.root->ChildCount(), children);
}

// A body already dead on its owner's machine becomes a ragdoll at the next
// hit that is not a blast; a blast leaves it to the death that follows.
TEST_F(ActorRagdollStartTest, AHitOnABodyDeadByReplicationStartsItsRagdoll) {
  for (bool blast : {false, true}) {
    Actor* a = Body(blast ? 9711 : 9710, "ragstart_soldier");
    a->flags |= kActorFlagDeadReplicated;
    Actor_OnDamaged(a, Hit(blast ? kRagStartBlast : 0, Vec3{0, 3, 0}), false);
    EXPECT_EQ(Actor_IsRagdolled(a), !blast) << blast;
    EXPECT_EQ(EntitySet_FindRuntimeByGuid(CorpseSet(), a->guid) != nullptr, !blast) << blast;
  }
}

// A copy's fall begun by the host's hit message, before the record of where
// the soldier died came, is moved to begin there while it is only just
// begun: every bone by the same offset, its push kept. A fall older than
// that, one asleep, or a place implausibly far stays where it is.
TEST_F(ActorRagdollStartTest, AFreshFallMovesToWhereTheRecordSaysItBegan) {
  struct Row {
    float age;
    bool asleep;
    Vec3 place;
    bool moves;
  };
  const Row rows[] = {{0.0f, false, {0.4f, 0.0f, -0.3f}, true},
                      {kFreshFallAge, false, {0.4f, 0.0f, -0.3f}, true},
                      {kFreshFallAge + 0.05f, false, {0.4f, 0.0f, -0.3f}, false},
                      {0.0f, true, {0.4f, 0.0f, -0.3f}, false},
                      {0.0f, false, {kFreshFallShift + 1.0f, 0.0f, 0.0f}, false}};
  EntityGuid guid = 9720;
  for (const Row& row : rows) {
    const uint32_t k = guid - 9720;
    Actor* a = Body(guid++, "ragstart_soldier");
    a->flags |= kActorFlagDeathReactionSent;
    const Vec3 start = a->GetPosition();
    ASSERT_TRUE(Actor_StartRagdoll(a, Vec3{0, 0, 6}, Vec3{0, 3, 0}, nullptr, nullptr)) << "row " << k;
    EXPECT_EQ(a->ragdollStart.x, start.x) << "row " << k;
    RagdollInstance* rd = PoolRagdoll(a);
    ASSERT_NE(rd, nullptr) << "row " << k;
    rd->age = row.age;
    if (row.asleep) rd->flags |= kRagdollAsleep;
    std::vector<Vec4> before;
    for (uint32_t i = 0; i < rd->boneCount; ++i) before.push_back(rd->bones[i].position);
    const Vec4 push = rd->bones[0].linearVelocity;
    const Vec3 d = Vec3_Sub(row.place, start);
    EXPECT_EQ(Actor_MoveFreshFall(a, row.place), row.moves) << "row " << k;
    for (uint32_t i = 0; i < rd->boneCount; ++i) {
      const float f = row.moves ? 1.0f : 0.0f;
      EXPECT_NEAR(rd->bones[i].position.x, before[i].x + f * d.x, 1e-5f) << "row " << k << " bone " << i;
      EXPECT_NEAR(rd->bones[i].position.z, before[i].z + f * d.z, 1e-5f) << "row " << k << " bone " << i;
    }
    EXPECT_EQ(rd->bones[0].linearVelocity.z, push.z) << "row " << k;
    EXPECT_NEAR(a->ragdollStart.x, row.moves ? row.place.x : start.x, 1e-6f) << "row " << k;
  }
}
