// Shared by the tests of the character controller's outer layers (ragdoll
// hand-over, IK rig, look and aim, event effects, snapshots): recording
// doubles of the actor, the ragdoll spawner and the game flow, and a
// fixture with a writer-made character.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "animation/character/char_anim_ctrl.h"
#include "animation/services/engine_entity_service.h"
#include "animation/services/game_characters_anim_sets.h"
#include "animation/services/game_characters_bodies.h"
#include "animation/services/game_characters_body_items.h"
#include "animation/services/game_characters_body_moves.h"
#include "animation/services/game_characters_body_physics.h"
#include "animation/services/game_characters_body_state.h"
#include "animation/services/game_characters_hit_reactions.h"
#include "animation/services/game_characters_look_aim.h"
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

// Feeds a character controller from plain fields and records what it sends back, so a test can
// steer the controller by changing a field between two updates. The actor double ignores the Actor
// pointer it is handed, as there is one actor per fixture. The spawner double makes ragdolls in
// the pool and hands out ids that index its parallel vectors. The fixture installs these doubles
// as the services, then MakeCharacter loads the owner's data and builds the controller on top of
// them. TearDown runs the other way, deleting the controller while the services are still
// installed.
class CharRagTestActor : public GameCharactersBodies,
                         public GameCharactersBodyState,
                         public GameCharactersBodyMoves,
                         public GameCharactersBodyItems,
                         public GameCharactersLookAim,
                         public GameCharactersAnimSets,
                         public GameCharactersBodyPhysics {
 public:
  // The Actor pointer is this object under a cast, a token to compare and pass back, not a real
  // Actor to read through. The fixture hands the controller the same cast, and Actor_Guid returns
  // the 4242 matched here.
  Actor* ActorSet_FindByGuid(uint32_t guid) override { return guid == 4242 ? reinterpret_cast<Actor*>(this) : nullptr; }
  float Actor_Health(Actor*) override { return health; }
  uint32_t Actor_Guid(Actor*) override { return 4242; }
  uint32_t Actor_FlagBits(Actor*) override { return flagBits; }
  // Slot 0 alone has a model; the other slots report hash 0.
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
  // With bodyFlags 0x1, a call with flags 0x4 gives 0x5 when merging and 0x4 when replacing. The
  // counter rises even if the bits stay the same, so a test can tell a repeated write from none.
  void Actor_SetBodyFlags(Actor*, uint32_t flags, bool replace) override {
    bodyFlags = replace ? flags : (bodyFlags | flags);
    ++bodyFlagWrites;
  }
  uint32_t Actor_CollisionMask(Actor*) override { return 0x11; }
  int32_t Actor_Stance(Actor*) override { return stance; }
  int32_t Actor_CarryState(Actor*) override { return carry; }
  uint32_t Actor_VehicleId(Actor*) override { return vehicle; }
  int32_t Actor_CoverCode(Actor*) override { return cover; }
  // A move id of 0 stands for no move, so a test that wants moveState looked at sets moveId to
  // nonzero as well.
  bool Actor_HasCurrentMove(Actor*) override { return moveId != 0; }
  uint32_t Actor_CurrentMoveId(Actor*) override { return moveId; }
  int32_t Actor_CurrentMoveState(Actor*) override { return moveState; }
  bool Actor_IsPlayerControlled(Actor*) override { return player; }
  int32_t Actor_GetSpeedLevel(Actor*) override { return speedLevel; }
  bool Actor_HasMoveController(Actor*) override { return true; }
  bool Actor_IsLocalPlayer(Actor*) override { return localPlayer; }
  void Actor_GetTransform(Actor*, Vec3* p, Matrix3* r) override {
    *p = position;
    Matrix3_FromEuler(Vec3{0, yaw, 0}, r);
  }
  // Copies the bytes, since the payload belongs to the caller. A later message overwrites the type
  // and the bytes of the one before.
  void Actor_SendToSelf(Actor*, uint32_t type, const void* payload, uint32_t size) override {
    sentType = type;
    sent.assign(static_cast<const uint8_t*>(payload), static_cast<const uint8_t*>(payload) + size);
  }
  ModelInstance* Actor_RenderedModel(Actor*) override { return rendered; }
  bool Actor_AimTarget(Actor*, Vec3* d) override {
    *d = aim;
    return true;
  }

  float health = 100.0f;
  bool dead = false, ragdolled = false, ragdollBodyFlag = false;
  uint32_t flagBits = 0, bodyFlags = 0, modelHash = 0, blueprintKey = 0, nameKey = 0;
  int bodyFlagWrites = 0;
  Vec3 velocity{1, 0, 0};
  int32_t stance = 2, carry = 0, cover = 0, moveState = 0, speedLevel = 0;
  // The vehicle double in the IK rig tests knows id 77 alone, so the default 999 finds no turret
  // there and the actor counts as on foot.
  uint32_t vehicle = 999, moveId = 0, sentType = 0;
  bool player = false, localPlayer = false;
  Vec3 position{0, 0, 0};
  Vec3 aim{0, 0, 1};
  float yaw = 0.0f;
  std::vector<uint8_t> sent;
  ModelInstance* rendered = nullptr;
};

// The spawner: one record per ragdoll, its pool ragdoll made from the model.
class CharRagTestSpawner : public EngineEntityService {
 public:
  // The id is the index of the new entry in args, records and live, which must grow together.
  // Entries are never erased, so an id is not reused after its release.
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
  // Unknown, negative and released ids give null. The sign is tested before the cast, which would
  // turn -1 into a huge index. The pointer goes into a vector, so it holds until the next Create,
  // which may move the records.
  RagdollSpawnRecord* RagdollSpawner_Get(int32_t id) override {
    return id >= 0 && size_t(id) < records.size() && live[size_t(id)] ? &records[size_t(id)] : nullptr;
  }
  // The call is logged before the lookup, so a repeated or unknown id still shows up in released
  // and keeps. The second release of an id gets null from the lookup and does not return the pool
  // ragdoll twice.
  void RagdollSpawner_Release(int32_t id, bool keep) override {
    released.push_back(id);
    keeps.push_back(keep);
    if (RagdollSpawnRecord* r = RagdollSpawner_Get(id)) {
      if (r->poolId >= 0) RagdollPool_Release(r->poolId);
      live[size_t(id)] = false;
    }
  }
  // Returns the pool id, not the spawner id, of the first live record with this owner, or -1.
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
    // Old definitions and dispatcher state go before the install, so that nothing it sets up is
    // wiped again.
    RagdollDefs_Clear();
    ChunkDispatcher_Reset();
    ASSERT_TRUE(RagdollDefs_Install());
    Blueprints_ReleaseAll();
    Time_SetScale(1.0f);
    // One object stands behind several services, so a field set by a test is seen through all of
    // them at once.
    GameCharactersBodies_Install(&actor);
    GameCharactersBodyState_Install(&actor);
    GameCharactersBodyMoves_Install(&actor);
    GameCharactersBodyItems_Install(&actor);
    GameCharactersLookAim_Install(&actor);
    GameCharactersAnimSets_Install(&actor);
    GameCharactersBodyPhysics_Install(&actor);
    EngineEntityService_Install(&spawner);
    GameFlowView_Install(&flow);
  }
  void TearDown() override {
    // A derived fixture may have deleted the controller already to clear its own templates first;
    // it nulls the pointer, which makes this delete do nothing.
    delete ctrl;
    ctrl = nullptr;
    // Returns the ragdolls a test left alive to the pool while physics is still up. Released
    // entries are skipped through live, and a negative pool id means there is nothing to return.
    for (size_t i = 0; i < spawner.records.size(); ++i)
      if (spawner.live[i] && spawner.records[i].poolId >= 0) RagdollPool_Release(spawner.records[i].poolId);
    GameCharactersBodies_Install(nullptr);
    GameCharactersBodyState_Install(nullptr);
    GameCharactersBodyMoves_Install(nullptr);
    GameCharactersBodyItems_Install(nullptr);
    GameCharactersLookAim_Install(nullptr);
    GameCharactersAnimSets_Install(nullptr);
    // SetUp does not install this service; clearing it here covers a test that put in its own
    // double.
    GameCharactersHitReactions_Install(nullptr);
    GameCharactersBodyPhysics_Install(nullptr);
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
  // A failed ASSERT leaves this function but not its caller, so the caller goes on with nothing
  // dispatched.
  static void Dispatch(const std::vector<uint8_t>& file) {
    MemReadStream s(file.data(), uint32_t(file.size()));
    ASSERT_TRUE(ChunkReader_ReadFileHeader(&s));
    // Bounds the loop should dispatching never report the end: the 100th successful call makes
    // guard 100, which fails the test against 100 and stops it.
    int guard = 0;
    while (Chunk_Dispatch(&s, -1) && ++guard < 100) {
    }
  }
  // A definition of `bones` spheres, physics bone i on skeleton bone i.
  static const RagdollDef* Chain(const char* name, uint32_t bones) {
    const RagdollWriterDef d = RagdollDefWriter_Chain(name, bones, 1.0f, false);
    ChunkBuilder b;
    b.FileHeader();
    RagdollDefWriter_Chunk(b, d);
    b.EndMarker();
    Dispatch(b.Take());
    // Looked up by name hash, so the name given here must be the one the definition was written
    // with.
    return RagdollDef_Find(NameHash_Compute(name));
  }
  // Takes both keys from the actor, so they must be set before the call. The property and its
  // attribute set share the name key.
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
    // Call once per test: ctrl is overwritten without a delete. The skeleton, the clips and the
    // blueprint have to be in place before Init runs.
    AddSkeleton("ragskel", bones);
    AddTurnClip("ragidle", bones, 0.1f);
    // A clip without keys of its own, registered under the id the controller code knows as
    // kCharSettledAnim.
    Animation* settled = Animation_Construct();
    Animation_InitTracks(settled, bones, 1.0f, false);
    settled->id = kCharSettledAnim;
    ResourceRegistry_Insert(Animations_Registry(), kCharSettledAnim, settled);
    // Must be the hash of the skeleton's name above, or the controller's model would not match the
    // skeleton and clip made for it.
    actor.modelHash = Hash("ragskel");
    actor.blueprintKey = Hash("ragsoldier");
    actor.nameKey = Hash("ragsoldier.main");
    LoadOwner(entries);
    ctrl = new CharAnimCtrl(reinterpret_cast<Actor*>(&actor));
    ASSERT_TRUE(ctrl->Init());
    // Plays, advances and evaluates once, so that tests start from a computed pose.
    Play(ctrl->model, "ragidle", 0x100);
    ModelInstance_Update(ctrl->model, 0.1f);
    ctrl->model->Evaluate();
  }
  static AttribWriterEntry HashEntry(uint32_t key, uint32_t value) {
    return AttribWriterEntry::Make(key, AttribWriterValue::Hash(value));
  }

  // The services hold raw pointers to these members, so they must stay installed no longer than
  // the fixture lives.
  CharRagTestActor actor;
  CharRagTestSpawner spawner;
  CharRagTestFlow flow;
  CharAnimCtrl* ctrl = nullptr;
};

