// The character animation controller on a writer-made skeleton, clips, grid
// and blueprints, with recording doubles of the actor, weapon and player
// services.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "animation/character/anim_set_entry.h"
#include "animation/character/anim_set_grid.h"
#include "animation/character/char_anim_ctrl.h"
#include "animation/character/group_fade_link.h"
#include "animation/character/look_aim_ctrl.h"
#include "animation/face/face_anim_set.h"
#include "animation/face/face_data.h"
#include "animation/services/game_characters_anim_sets.h"
#include "animation/services/game_characters_bodies.h"
#include "animation/services/game_characters_body_items.h"
#include "animation/services/game_characters_body_moves.h"
#include "animation/services/game_characters_body_physics.h"
#include "animation/services/game_characters_body_state.h"
#include "animation/services/game_characters_gestures.h"
#include "animation/services/game_characters_hit_reactions.h"
#include "animation/services/game_characters_look_aim.h"
#include "animation/services/game_entities_plane_probes.h"
#include "animation/services/game_entities_contacts.h"
#include "animation/services/game_entities_phys_objects.h"
#include "animation/services/game_flow_view.h"
#include "animation/services/game_player_local.h"
#include "animation/services/game_player_manager.h"
#include "animation/services/game_weapons_hands.h"
#include "animation/services/game_weapons_holders.h"
#include "animation/tests/anim_test_support.h"
#include "foundation/containers/resource_registry.h"
#include "foundation/streams/attrib_set.h"
#include "resources/animation/animation.h"
#include "foundation/time/clock.h"
#include "resources/blueprint.h"
#include "tools/anim_set_grid_writer.h"
#include "tools/blueprint_writer.h"

// A character as the controller sees it.
class CharTestActor : public GameCharactersBodies,
                      public GameCharactersBodyState,
                      public GameCharactersBodyMoves,
                      public GameCharactersBodyItems,
                      public GameCharactersLookAim,
                      public GameCharactersAnimSets,
                      public GameCharactersHitReactions,
                      public GameCharactersBodyPhysics {
 public:
  float Actor_Health(Actor*) override { return health; }
  uint32_t Actor_Guid(Actor*) override { return 4242; }
  bool Actor_IsPlayerControlled(Actor*) override { return player; }
  bool Actor_UsesMoveRequest(Actor*) override { return usesRequest; }
  uint32_t Actor_FlagBits(Actor*) override { return flagBits; }
  int32_t Actor_GetSpeedLevel(Actor*) override { return speedLevel; }
  int32_t Actor_GetBehaviourLevel(Actor*) override { return behaviour; }
  int32_t Actor_Stance(Actor*) override { return stance; }
  int32_t Actor_Posture(Actor*) override { return ownPosture; }
  bool Actor_IsAimPitchLow(Actor*) override { return pitchLow; }
  // With no request set, false comes back and neither output is written, so a caller may use them
  // only after true. CharAnimCtrl reaches this path when usesRequest is on, as
  // OppositeRequestStopsBeforeTurning does.
  bool Actor_GetMoveRequest(Actor*, Vec3* v, int32_t* mode) override {
    if (!hasRequest) return false;
    *v = request;
    *mode = requestSpeed;
    return true;
  }
  uint32_t Actor_MoveDescriptorFlags(Actor*) override { return descriptorFlags; }
  int32_t Actor_CoverCode(Actor*) override { return cover; }
  int32_t Actor_CarryState(Actor*) override { return carry; }
  ActorTurnValues Actor_TurnValues(Actor*) override { return turn; }
  uint32_t Actor_TransitionSetId(Actor*) override { return transitionSet; }
  // Slot 0 alone names a skeleton; the other slots answer 0. modelHash must match the skeleton
  // registered in SetUp, or there is nothing for Init to build a model from.
  uint32_t Actor_ModelHash(Actor*, uint32_t slot) override { return slot == 0 ? modelHash : 0; }
  bool Actor_MoveDirection(Actor*, Vec3* out) override {
    *out = moveDir;
    return true;
  }
  // The actor stands at the origin and turns by yaw alone, about the y axis. Tests steer the body
  // frame, the lean rate and the fallback of the bone query through this one field.
  void Actor_GetTransform(Actor*, Vec3* p, Matrix3* r) override {
    *p = Vec3{0, 0, 0};
    Vec3 e{0, yaw, 0};
    Matrix3_FromEuler(e, r);
  }
  uint32_t Actor_BlueprintKey(Actor*) override { return blueprintKey; }
  uint32_t Actor_NameKey(Actor*) override { return nameKey; }
  // Counts the asks, and ends them only when ragdollCtrl is set: writing a ragdoll id into the
  // controller stands for a ragdoll that was really made. Left null, the ask counts as failed and
  // the controller repeats it on later frames.
  void Actor_StartRagdoll(Actor*, const Vec3&, const Matrix3&) override {
    ++ragdollAsks;
    if (ragdollCtrl) ragdollCtrl->ragdollId = 5;  // the hand-over succeeded
  }
  uint32_t Actor_FaceRigId(Actor*) override { return faceRig; }
  // The type and size are recorded for any message, but the payload is copied only when its size
  // is exactly that of CharTransitionRequest. A message of another size leaves the earlier content
  // in sent, so sentSize has to be checked along with it.
  void Actor_SendToSelf(Actor*, uint32_t type, const void* payload, uint32_t size) override {
    sentType = type;
    sentSize = size;
    if (size == sizeof(sent)) memcpy(&sent, payload, size);
  }
  // Part and direction are logged in call order, which lets a test compare the whole sequence of
  // asked parts. The returned hash belongs to a clip that SetUp registers, so the reaction can
  // really start.
  uint32_t HitReactionSet_PickRandom(Actor*, int32_t part, const Vec3& dir, bool) override {
    randomParts.push_back(part);
    randomDirs.push_back(dir);
    return NameHash_Compute("flinch");
  }
  // Two clips with weights 0.75 and 0.25, unequal on purpose of telling them apart: under a weight
  // modifier of 2 they show up as link scales 1.5 and 0.5.
  HitReactionPick HitReactionSet_PickDirectional(Actor*, int32_t part, const Vec3& dir) override {
    directionalParts.push_back(part);
    directionalDirs.push_back(dir);
    HitReactionPick p;
    p.primary = NameHash_Compute("flinch");
    p.secondary = NameHash_Compute("flinch2");
    p.primaryWeight = 0.75f;
    p.secondaryWeight = 0.25f;
    return p;
  }
  uint32_t HitReactionSet_PickBodyReaction(Actor*, bool) override { return bodyReaction; }

  float health = 100.0f;
  bool player = false, usesRequest = false, hasRequest = false, pitchLow = false;
  uint32_t flagBits = 0;
  // Left as they are, these defaults lead to posture 7 and upper body state 2, the cells that
  // LoadGrid fills. Setting behaviour to 1 moves the same actor to posture 0.
  int32_t speedLevel = 0, behaviour = 0, stance = 2, ownPosture = 0, cover = 0, carry = 0, requestSpeed = 0;
  Vec3 request{0, 0, 1};
  Vec3 moveDir{0, 0, 1};
  // Bit 12 must be set for StartTransition to send anything; TransitionKeysAndMessage clears it to
  // see the refusal.
  uint32_t descriptorFlags = 1u << 12;
  // The first value matches the lean rise seen in LeansFollowTheTurnRate: 3 per second over 0.1 s
  // gives 0.3.
  ActorTurnValues turn{3.0f, 6.0f, 0.5f, 1.5f};
  uint32_t transitionSet = 0;
  uint32_t modelHash = 0, blueprintKey = 0, nameKey = 0;
  uint32_t bodyReaction = 0;
  float yaw = 0.0f;
  int ragdollAsks = 0;
  // Points back at the controller under test, not owned. Null means that asking for a ragdoll has
  // no effect beyond the count.
  CharAnimCtrl* ragdollCtrl = nullptr;
  uint32_t faceRig = 0;
  uint32_t sentType = 0, sentSize = 0;
  CharTransitionRequest sent{};
  std::vector<int32_t> randomParts, directionalParts;
  std::vector<Vec3> randomDirs, directionalDirs;
};

// The item in the owner's hands and its sight, answered from plain fields. Two members record
// instead of answer: askedNumber keeps the last sight animation asked for, and playedKinds grows
// by one entry for each sight animation played.
class CharTestWeapon : public GameWeaponsHands {
 public:
  bool Item_InHand(Actor*) override { return inHand; }
  uint32_t Item_KindCode(Actor*) override { return kind; }
  uint32_t Item_CarryCode(Actor*) override { return carry; }
  uint32_t Item_GridId(Actor*) override { return grid; }
  int32_t Sight_Kind(Actor*) override { return sightKind; }
  uint32_t Sight_Animation(Actor*, int32_t number) override {
    askedNumber = number;
    return sightAnim;
  }
  void Sight_PlayAnimation(Actor*, int32_t k, float) override { playedKinds.push_back(k); }
  bool inHand = false;
  uint32_t kind = 0, carry = 0, grid = 0;
  int32_t sightKind = 0, askedNumber = 0;
  uint32_t sightAnim = 0;
  std::vector<int32_t> playedKinds;
};

// Shared ground for the controller tests. A test sets the actor's fields, calls LoadOwner, then
// MakeCtrl, in that order, because Init fails while the owner's blueprint is not loaded. The
// controller made by MakeCtrl lives until TearDown.
class CharAnimCtrlTest : public AnimTestBase {
 protected:
  void SetUp() override {
    AnimTestBase::SetUp();
    // Grids, blueprints, the time scale and the installed services are shared by the whole
    // process, so each test starts by clearing what an earlier one may have left. A time scale of
    // 0 left behind would keep Update from doing its work.
    AnimSetGrid_DestroyAll();
    Blueprints_ReleaseAll();
    Time_SetScale(1.0f);
    // One object stands behind eight services. Each call converts &actor to a different base
    // class, so the installed pointers differ in type and may differ in address although they
    // reach the same fields.
    GameCharactersBodies_Install(&actor);
    GameCharactersBodyState_Install(&actor);
    GameCharactersBodyMoves_Install(&actor);
    GameCharactersBodyItems_Install(&actor);
    GameCharactersLookAim_Install(&actor);
    GameCharactersAnimSets_Install(&actor);
    GameCharactersHitReactions_Install(&actor);
    GameCharactersBodyPhysics_Install(&actor);
    GameWeaponsHands_Install(&weapon);
    skeleton = AddSkeleton("charskel", 3);
    actor.modelHash = Hash("charskel");
    // The clips carry 3 tracks to match the 3 bones of the skeleton. NoAnim has to be among them,
    // since PlayByHash falls back to it for hash 0.
    for (const char* n : {"NoAnim", "idle", "walk", "run", "sprint", "flinch", "flinch2", "death", "hold", "pose",
                          "idleA", "idleB", "idleC", "act"})
      AddTurnClip(n, 3, 0.1f, 1.0f);
    // The settled placeholder's clip (its name is data).
    Animation* settled = Animation_Construct();
    // Made by hand because the placeholder is known by its hash and not by a name that AddTurnClip
    // could take. The id and the registry key are the same constant, and the weapon and action
    // groups look for it when they are made.
    Animation_InitTracks(settled, 3, 1.0f, false);
    settled->id = kCharSettledAnim;
    ResourceRegistry_Insert(Animations_Registry(), kCharSettledAnim, settled);
    actor.blueprintKey = Hash("soldier");
    actor.nameKey = Hash("soldier.main");
  }
  void TearDown() override {
    // The controller goes first, while the actor and weapon are still installed; deleted any
    // later, its destructor would run with the services already null.
    delete ctrl;
    ctrl = nullptr;
    // The actor and weapon are members of the fixture and die with it, so the process-wide
    // pointers to them are set to null here. The list also covers services that SetUp does not
    // install, for tests that install their own.
    GameCharactersBodies_Install(nullptr);
    GameCharactersBodyState_Install(nullptr);
    GameCharactersBodyMoves_Install(nullptr);
    GameCharactersBodyItems_Install(nullptr);
    GameCharactersLookAim_Install(nullptr);
    GameCharactersAnimSets_Install(nullptr);
    GameCharactersHitReactions_Install(nullptr);
    GameCharactersBodyPhysics_Install(nullptr);
    GameWeaponsHands_Install(nullptr);
    GameWeaponsHolders_Install(nullptr);
    GameCharactersGestures_Install(nullptr);
    GamePlayerManager_Install(nullptr);
    GamePlayerLocal_Install(nullptr);
    GameFlowView_Install(nullptr);
    AnimSetGrid_DestroyAll();
    Blueprints_ReleaseAll();
    AnimTestBase::TearDown();
  }

  // The blueprints are written as a chunk and read back through Blueprint_HandleChunk, so a test
  // exercises the real reader and not a hand-filled table.
  static void LoadBlueprints(const std::vector<BlueprintWriterBlueprint>& bps) {
    ChunkBuilder b;
    BlueprintWriter_WriteChunk(b, 3, false, bps);
    EXPECT_TRUE(LoadBuilt(b, [](const ChunkHeader& h, ChunkReader* r) { return Blueprint_HandleChunk(h, r); }));
  }
  // Makes a blueprint with one property. The property's key and the key of its attribute set are
  // given the same value. A second property can be pushed on afterwards, as IdleVariations does.
  static BlueprintWriterBlueprint Blueprint(uint32_t key, uint32_t property, std::vector<AttribWriterEntry> entries) {
    BlueprintWriterBlueprint bp;
    bp.key = key;
    BlueprintWriterProperty& p = bp.properties.emplace_back();
    p.key = p.set.key = property;
    p.set.entries = entries;
    return bp;
  }
  // The owner's blueprint plus any others.
  void LoadOwner(std::vector<AttribWriterEntry> entries = {}, std::vector<BlueprintWriterBlueprint> more = {}) {
    // The owner's blueprint joins the others in a single chunk, found later by blueprintKey and,
    // inside it, nameKey. Both must be set before this call; changing them on the actor afterwards
    // would make the controller ask for a blueprint that was not loaded.
    more.push_back(Blueprint(actor.blueprintKey, actor.nameKey, entries));
    LoadBlueprints(more);
  }
  void MakeCtrl() {
    // The pointer is just a token: the doubles ignore the Actor they are given, so casting the
    // test object is enough. A test that needs a different actor object has to build the
    // controller itself, as CharBoneQueryTest does.
    ctrl = new CharAnimCtrl(reinterpret_cast<Actor*>(&actor));
    ASSERT_TRUE(ctrl->Init());
  }
  // Looks the node up by id in the live tree, and gives null once it has left. Nodes can be
  // removed by a model update, so tests look them up again after stepping instead of keeping an
  // old pointer.
  AnimBlendNode* Node(uint32_t id) { return AnimSet_FindBlendNode(&ctrl->model->animSet, id); }
  AnimInstance* Inst(uint32_t id) { return AnimSet_FindInstance(&ctrl->model->animSet, id); }
  static uint32_t Continue(uint32_t h, std::initializer_list<const char*> parts) {
    for (const char* p : parts) h = NameHash_Continue(h, p);
    return h;
  }

  CharTestActor actor;
  CharTestWeapon weapon;
  const SkinnedModel* skeleton = nullptr;
  CharAnimCtrl* ctrl = nullptr;
};

TEST_F(CharAnimCtrlTest, InitBuildsTheFixedGroups) {
  // Without the owner's blueprint nothing is made.
  CharAnimCtrl bare(reinterpret_cast<Actor*>(&actor));
  // Runs before LoadOwner, with the blueprints released in SetUp. Init has to fail without leaving
  // a half-built model behind.
  EXPECT_FALSE(bare.Init());
  EXPECT_EQ(bare.model, nullptr);

  // The attribute under key 364764154 feeds flinchCooldownTime; 2.5 is read back below.
  // LoadReactions sets the same key to 1 s.
  LoadOwner({AttribWriterEntry::Make(364764154, AttribWriterValue::Float(2.5f))});
  MakeCtrl();
  EXPECT_EQ(ctrl->ownerId, 4242u);
  EXPECT_EQ(ctrl->model->ownerGuid, 4242u);
  EXPECT_FLOAT_EQ(ctrl->flinchCooldownTime, 2.5f);
  struct Group {
    uint32_t id, stored, flags, sortKey;
  };
  // Each row pairs the id stored in the controller with the id, flags and sort key expected of the
  // node. The stored ids are read when the table is built, so it must come after MakeCtrl.
  const Group groups[] = {
      {0x571C179B, ctrl->baseGroupId, 0x10001, 0x30000}, {0x7CED99BD, ctrl->baseChildId, 3, 0x30000},
      {0x97A508EC, ctrl->reactionLayerId, 0x10001, 0x14000}, {0xE92425E3, ctrl->weaponGroupId, 0x50001, 0x3000},
      {0xE4142E50, ctrl->idleGroupId, 5, 0x6000},
  };
  for (const Group& g : groups) {
    EXPECT_EQ(g.stored, g.id);
    AnimBlendNode* n = Node(g.id);
    ASSERT_NE(n, nullptr) << std::hex << g.id;
    // The first-free-id bit is part of the request and is not kept on the node, so it is masked
    // out of the expected flags before comparing.
    EXPECT_EQ(n->flags, g.flags & ~kNodeFirstFreeId) << std::hex << g.id;
    EXPECT_EQ(n->sortKey, g.sortKey) << std::hex << g.id;
  }
  // The locomotion group hangs below the base group and is not a root of its own; the reaction
  // layer, in turn, comes in through a group fade link.
  EXPECT_EQ(Node(kCharLocomotionGroup)->parentId, kCharBaseGroup);
  ASSERT_NE(Node(kCharReactionLayer)->inLink, nullptr);
  EXPECT_EQ(Node(kCharReactionLayer)->inLink->TypeId(), kLinkGroupFade);
  EXPECT_EQ(NameHash_Compute("WeaponGroup"), kCharWeaponGroup);
  // The weapon group holds the settled placeholder, asked to finish.
  AnimBlendNode* weapon = Node(kCharWeaponGroup);
  ASSERT_NE(weapon->firstChild, nullptr);
  // The kind is checked before the cast, because a child of a group may be another blend node and
  // not an instance.
  ASSERT_TRUE(weapon->firstChild->IsA(kAnimNodeInstance));
  AnimInstance* settled = static_cast<AnimInstance*>(weapon->firstChild);
  EXPECT_EQ(settled->clipHash, kCharSettledAnim);
}

// A render model that takes the model and records what it is asked.
class CharTestScene : public SceneService {
 public:
  // Returning true means that the render model takes the model over. From then on the model is
  // deleted in RenderModel_ClearMesh and must not be deleted by the controller as well.
  bool RenderModel_SetMesh(Actor*, ModelInstance* m) override {
    held = m;
    return true;
  }
  void RenderModel_ClearMesh(Actor*) override {
    delete held;
    held = nullptr;
    ++clears;
  }
  ModelInstance* held = nullptr;
  int clears = 0;
};

TEST_F(CharAnimCtrlTest, BlueprintHidesMeshGroupsAndRenderModelOwnsTheModel) {
  CharTestScene scene;
  SceneService_Install(&scene);
  const uint32_t list = 1473857497;
  // Four numbered entries, two of them unusable: -1 is below the range and 500 counts as a bad
  // number too. The entry after them, 30, shows that a bad number is skipped and does not end the
  // list.
  LoadOwner({AttribWriterEntry::Make(Attrib_NumberedKey(list, 1), AttribWriterValue::Int(20)),
             AttribWriterEntry::Make(Attrib_NumberedKey(list, 2), AttribWriterValue::Int(-1)),
             AttribWriterEntry::Make(Attrib_NumberedKey(list, 3), AttribWriterValue::Int(500)),
             AttribWriterEntry::Make(Attrib_NumberedKey(list, 4), AttribWriterValue::Int(30))});
  MakeCtrl();
  ASSERT_EQ(scene.held, ctrl->model);
  // Guards the reads below: index 30 is valid only if there are more than 30 flags.
  ASSERT_GT(ctrl->model->meshGroupFlags.count, 30u);
  EXPECT_EQ(ctrl->model->meshGroupFlags.bytes[20], 0);
  EXPECT_EQ(ctrl->model->meshGroupFlags.bytes[30], 0);  // the list goes on past bad numbers
  // Group 21 is not on the list. Without this check, flags that were all zero from the start would
  // pass as well.
  EXPECT_NE(ctrl->model->meshGroupFlags.bytes[21], 0);
  // Reset returns the model through RenderModel_ClearMesh exactly once. It is called while the
  // scene is still installed; afterwards the controller holds no model, so deleting it in TearDown
  // no longer needs the scene.
  ctrl->Reset();
  EXPECT_EQ(ctrl->model, nullptr);
  EXPECT_EQ(scene.clears, 1);
  EXPECT_EQ(scene.held, nullptr);
  // The scene is a local of the test, so the service pointer must be cleared before it goes out of
  // scope.
  SceneService_Install(nullptr);
}

TEST_F(CharAnimCtrlTest, PlayByHashRules) {
  AddTurnClip("settled", 3, 0.0f);
  LoadOwner();
  MakeCtrl();
  EXPECT_EQ(NameHash_Compute("NoAnim"), 0xC1FF0752u);
  // Hash 0 stands for NoAnim, and the start time -1 becomes 0. The instance is asked to play at
  // once, which PendingState shows before any update has run.
  const uint32_t id = CharAnimCtrl_PlayByHash(ctrl, 1, 10, 0, new BlendLink(), nullptr, -1.0f);
  ASSERT_NE(id, 0u);
  AnimInstance* a = Inst(id);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->clipHash, 0xC1FF0752u);
  EXPECT_FLOAT_EQ(a->time, 0.0f);
  EXPECT_EQ(a->PendingState(), kPlayPlaying);
  // A second start of the same hash takes the next free id.
  const uint32_t id2 = CharAnimCtrl_PlayByHash(ctrl, 1, 10, 0, new BlendLink(), nullptr, 2.0f);
  // The first instance still holds the id of the hash, so the second gets another. Its start time
  // of 2 also comes out as 0, while 0.25 given to the walk clip below is kept.
  EXPECT_NE(id2, id);
  EXPECT_FLOAT_EQ(Inst(id2)->time, 0.0f);
  const uint32_t id3 = CharAnimCtrl_PlayByHash(ctrl, 1, 10, Hash("walk"), new BlendLink(), nullptr, 0.25f);
  EXPECT_FLOAT_EQ(Inst(id3)->time, 0.25f);
  // A hash without clip data leaves nothing behind.
  const uint32_t none = Hash("no such clip");
  // An unknown hash gives id 0, which is why 0 can serve as the failure value everywhere. The
  // lookup after it makes sure that no instance without a clip was left in the tree.
  EXPECT_EQ(CharAnimCtrl_PlayByHash(ctrl, 1, 10, none, new BlendLink(), nullptr, 0.0f), 0u);
  EXPECT_EQ(Inst(none), nullptr);
}

TEST_F(CharAnimCtrlTest, StopByKeyAndDeathRagdoll) {
  LoadOwner();
  MakeCtrl();
  // Played below the idle group, so that stopping by the group's key has to reach the child
  // instance.
  const uint32_t id = CharAnimCtrl_PlayByHash(ctrl, 1, 10, Hash("walk"), new BlendLink(), Node(kCharIdleGroup), 0.0f);
  actor.health = 0.0f;
  // With a dead owner the call returns without effect, which keeps a death animation from being
  // cut off by ordinary stops.
  CharAnimCtrl_StopByKey(ctrl, kCharIdleGroup, false);
  EXPECT_EQ(Inst(id)->PendingState(), kPlayPlaying);  // a dead owner stops nothing
  actor.health = 50.0f;
  // False asks the instances below the key to finish and leaves them in the tree; true, further
  // down, takes them out at once, so the lookup gives null.
  CharAnimCtrl_StopByKey(ctrl, kCharIdleGroup, false);
  EXPECT_EQ(Inst(id)->PendingState(), kPlayFinished);
  CharAnimCtrl_StopByKey(ctrl, kCharIdleGroup, true);
  EXPECT_EQ(Inst(id), nullptr);

  // Dead without a death animation: nothing is asked.
  actor.health = 0.0f;
  ctrl->Update(0.1f);
  EXPECT_EQ(actor.ragdollAsks, 0);
  ASSERT_TRUE(CharAnimCtrl_PlayDeathAnim(ctrl, Hash("death")));
  EXPECT_TRUE(CharAnimCtrl_IsDeathAnimRunning(ctrl));
  // Thirty steps of 0.1 s are 3 s, enough for the death clip to run out. The model is advanced
  // first and the controller looks at the result after it, in the same order in each step.
  for (int i = 0; i < 30; ++i) {
    ModelInstance_Update(ctrl->model, 0.1f);
    ctrl->Update(0.1f);
  }
  EXPECT_FALSE(CharAnimCtrl_IsDeathAnimRunning(ctrl));
  // Without a ragdoll made, every frame asks again; once made, never more.
  EXPECT_GT(actor.ragdollAsks, 1);
  actor.ragdollAsks = 0;
  // From here Actor_StartRagdoll writes id 5 into the controller. Two updates then give one ask:
  // the first makes the ragdoll, the second sees the id and stays quiet.
  actor.ragdollCtrl = ctrl;
  ctrl->Update(0.1f);
  ctrl->Update(0.1f);
  EXPECT_EQ(actor.ragdollAsks, 1);
  EXPECT_EQ(ctrl->ragdollId, 5);
}

TEST_F(CharAnimCtrlTest, UpdateDoesNothingWhilePausedOrStopped) {
  LoadOwner();
  MakeCtrl();
  ASSERT_TRUE(CharAnimCtrl_PlayDeathAnim(ctrl, Hash("death")));
  // Taking the instance out by its id has the same effect as a finished death animation: a death
  // was started and is no longer running. The next update with dead health would therefore ask for
  // the ragdoll, unless time stands still.
  AnimSet_RemoveById(&ctrl->model->animSet, ctrl->deathAnimId);
  actor.health = 0.0f;
  // At time scale 0 the update leaves the ragdoll alone even though a step of 0.1 s is passed in.
  // Back at 1, the same call asks for it once, so the ask was postponed and not lost.
  Time_SetScale(0.0f);
  ctrl->Update(0.1f);
  EXPECT_EQ(actor.ragdollAsks, 0);
  Time_SetScale(1.0f);
  ctrl->Update(0.1f);
  EXPECT_EQ(actor.ragdollAsks, 1);
}

TEST_F(CharAnimCtrlTest, TheKeptFrameFollowsTheLookAndHoldsItsSideWhileVertical) {
  LoadOwner();
  MakeCtrl();
  ASSERT_NE(ctrl->lookAim, nullptr);
  // The body this machine steers looks where it is steered (no history).
  delete ctrl->lookAim->history;
  // Set to null after the delete so that the look controller does not use or free it again.
  ctrl->lookAim->history = nullptr;
  const float c30 = std::cos(0.5235988f), s30 = std::sin(0.5235988f);
  struct Case {
    const char* name;
    Vec3 look, forward, side;
  };
  // y points down; the side is the first column of the frame on forward.
  const Case cases[] = {
      {"30 degrees down, ahead", {0, s30, c30}, {0, s30, c30}, {1, 0, 0}},
      {"level, to the right", {1, 0, 0}, {1, 0, 0}, {0, 0, -1}},
      {"straight down: the side stays", {0, 1, 0}, {0, 1, 0}, {0, 0, -1}},
      {"not normalised", {0, 0, -4}, {0, 0, -1}, {-1, 0, 0}},
  };
  // The order of the cases matters, since the frame is carried from one to the next. The expected
  // side is the y axis crossed with forward: for (1, 0, 0) that is (0, 0, -1). Straight down the
  // cross product is zero, so the side of the case before is kept.
  for (const Case& k : cases) {
    ctrl->lookAim->lookDir = k.look;
    ctrl->Update(0.1f);
    EXPECT_NEAR(ctrl->forward.x, k.forward.x, 1e-5f) << k.name;
    EXPECT_NEAR(ctrl->forward.y, k.forward.y, 1e-5f) << k.name;
    EXPECT_NEAR(ctrl->forward.z, k.forward.z, 1e-5f) << k.name;
    EXPECT_NEAR(ctrl->side.x, k.side.x, 1e-5f) << k.name;
    EXPECT_NEAR(ctrl->side.y, k.side.y, 1e-5f) << k.name;
    EXPECT_NEAR(ctrl->side.z, k.side.z, 1e-5f) << k.name;
  }
  // A look that is no direction keeps the last frame.
  ctrl->lookAim->lookDir = Vec3{0, 0, 0};
  ctrl->Update(0.1f);
  // Forward is still that of the last case, (0, 0, -1); a zero vector has no length to divide by
  // and is not taken over.
  EXPECT_NEAR(ctrl->forward.z, -1.0f, 1e-5f);
  // Without a look controller: the body's forward axis.
  delete ctrl->lookAim;
  ctrl->lookAim = nullptr;
  // A quarter turn about y brings the body's forward axis from z to x, and the side to (0, 0, -1),
  // the same frame as the case that looks level to the right.
  actor.yaw = 1.5707963f;
  CharAnimCtrl_UpdateFrame(ctrl);
  EXPECT_NEAR(ctrl->forward.x, 1.0f, 1e-5f);
  EXPECT_NEAR(ctrl->side.z, -1.0f, 1e-5f);
  EXPECT_EQ(CharAnimCtrl_State(ctrl), kCharAnimAnimated);
}

TEST_F(CharAnimCtrlTest, SpeedBlendThroughTheTables) {
  LoadOwner();
  MakeCtrl();
  // Idle to Fast through T0: 10, then 8, then 1 per second.
  ctrl->currentSpeed = 0;
  ctrl->nextSpeed = 1;
  ctrl->speedBlend = 0.0f;
  // The arguments are the target speed, the time step, snap and turning. At 10 per second, 0.05 s
  // brings the blend from 0 to 0.5; the next call fills it to 1.
  ctrl->BlendSpeed(3, 0.05f, false, false);
  EXPECT_NEAR(ctrl->speedBlend, 0.5f, 1e-5f);
  ctrl->BlendSpeed(3, 0.05f, false, false);
  ctrl->BlendSpeed(3, 0.0625f, false, false);  // steps up, then 8/s
  EXPECT_EQ(ctrl->currentSpeed, 1);
  EXPECT_NEAR(ctrl->speedBlend, 0.5f, 1e-4f);
  // One call can cross a step. The blend is at 0.5, so the first 0.0625 s at 8 per second fill it;
  // the pair moves on to 2 and 3, and the remaining 0.5 s at 1 per second give 0.5.
  ctrl->BlendSpeed(3, 0.0625f + 0.5f, false, false);  // steps up, then 1/s for 0.5 s
  EXPECT_EQ(ctrl->currentSpeed, 2);
  EXPECT_EQ(ctrl->nextSpeed, 3);
  EXPECT_NEAR(ctrl->speedBlend, 0.5f, 1e-4f);
  // Snap jumps at once.
  ctrl->currentSpeed = 0;
  ctrl->nextSpeed = 1;
  ctrl->speedBlend = 0.0f;
  // A speed that has been reached is stored as the pair below it with a full blend: target 3 ends
  // as current 2, next 3, blend 1. The time step plays no part in a snap.
  ctrl->BlendSpeed(3, 0.01f, true, false);
  EXPECT_EQ(ctrl->currentSpeed, 2);
  EXPECT_EQ(ctrl->nextSpeed, 3);
  EXPECT_FLOAT_EQ(ctrl->speedBlend, 1.0f);

  // A player slowing from Fast: T4 (4/s) without the item flag, T5 (10/s) with it.
  actor.player = true;
  struct Case {
    bool inHand;
    uint32_t kind, carry;
    float expected;
  };
  // Over 0.05 s a rate of 4 takes the blend from 1 to 0.8, and a rate of 10 takes it to 0.5. The
  // result depends on the kind code together with the carry code: kind 0x50 slows fast with carry
  // 0 but not with carry 1.
  const Case cases[] = {
      {false, 0, 0, 0.8f}, {true, 0x50, 0, 0.5f}, {true, 0x50, 1, 0.8f}, {true, 0xF0, 0, 0.8f},
      {true, 6u << 17, 2, 0.5f}, {true, (6u << 13) | 0x10, 0, 0.5f}, {true, (6u << 13) | 0x30, 0, 0.8f},
  };
  for (const Case& c : cases) {
    weapon.inHand = c.inHand;
    weapon.kind = c.kind;
    weapon.carry = c.carry;
    // Put back for every row, because BlendSpeed changes all three values and a row would
    // otherwise start from the result of the one before.
    ctrl->currentSpeed = 2;
    ctrl->nextSpeed = 3;
    ctrl->speedBlend = 1.0f;
    ctrl->BlendSpeed(1, 0.05f, false, false);
    EXPECT_NEAR(ctrl->speedBlend, c.expected, 1e-5f) << std::hex << c.kind << " carry " << c.carry;
  }
  // Turning uses T1 (16/s from Fast to Slow).
  ctrl->currentSpeed = 2;
  ctrl->nextSpeed = 3;
  ctrl->speedBlend = 1.0f;
  // Turning picks its own table: 16 per second over 0.05 s takes 0.8 off the full blend and leaves
  // 0.2.
  ctrl->BlendSpeed(1, 0.05f, false, true);
  EXPECT_NEAR(ctrl->speedBlend, 0.2f, 1e-5f);
}

TEST_F(CharAnimCtrlTest, PostureAndUpperBodyState) {
  LoadOwner();
  MakeCtrl();
  struct Case {
    int32_t stance, carry, cover, own, speed, behaviour;
    bool player, pitchLow;
    int32_t posture;
  };
  // The columns follow the struct: stance, carry, cover, own posture, speed, behaviour, the two
  // flags, then the expected posture. Read in pairs they show what decides: with cover 1 the own
  // posture picks 5, 4 or 3, and a standing actor goes from 7 to 0 when it is a player or its
  // behaviour is 1.
  const Case cases[] = {
      {3, 0, 0, 0, 0, 0, false, false, 6}, {2, 1, 0, 0, 0, 0, false, false, 8},
      {2, 2, 0, 0, 0, 0, false, false, 9}, {2, 0, 1, 1, 0, 0, false, false, 5},
      {2, 0, 1, 12, 0, 0, false, false, 4}, {2, 0, 1, 0, 0, 0, false, false, 3},
      {2, 0, 9, 0, 0, 0, false, false, 7}, {2, 0, 8, 0, 3, 0, false, false, 0},
      {0, 0, 0, 0, 2, 0, false, false, 1}, {0, 0, 0, 0, 0, 0, false, true, 10},
      {1, 0, 0, 0, 0, 0, false, false, 2}, {2, 0, 0, 0, 0, 0, true, false, 0},
      {2, 0, 0, 0, 0, 1, false, false, 0}, {2, 0, 0, 0, 1, 0, false, false, 7},
  };
  for (const Case& c : cases) {
    // All eight inputs are written for every row, so no value from an earlier row can influence a
    // later one.
    actor.stance = c.stance;
    actor.carry = c.carry;
    actor.cover = c.cover;
    actor.ownPosture = c.own;
    actor.speedLevel = c.speed;
    actor.behaviour = c.behaviour;
    actor.player = c.player;
    actor.pitchLow = c.pitchLow;
    EXPECT_EQ(ctrl->GetPosture(), c.posture) << "stance " << c.stance << " cover " << c.cover << " own " << c.own;
  }
  // Assignment puts every field back to its default while the object stays at its address, so the
  // installed service pointers remain valid. It also clears the keys, of which the model hash is
  // set again.
  actor = CharTestActor();
  actor.modelHash = Hash("charskel");
  // The steps build on one another. The plain default gives 2, and bit 5 of the flags gives 0. A
  // player gives 3 at behaviour 0, while at behaviour 3 the speed level decides: 2 when moving, 0
  // when standing.
  EXPECT_EQ(ctrl->GetUpperBodyState(), 2);
  actor.flagBits = 1u << 5;
  EXPECT_EQ(ctrl->GetUpperBodyState(), 0);
  actor.player = true;
  actor.flagBits = 0;
  EXPECT_EQ(ctrl->GetUpperBodyState(), 3);  // behaviour 0, not in a vehicle
  actor.behaviour = 3;
  actor.speedLevel = 2;
  EXPECT_EQ(ctrl->GetUpperBodyState(), 2);
  actor.speedLevel = 0;
  EXPECT_EQ(ctrl->GetUpperBodyState(), 0);
}

TEST_F(CharAnimCtrlTest, TransitionKeysAndMessage) {
  // The hash can be continued piece by piece: starting from the hash of "into" and adding the rest
  // gives the same value as hashing the whole string. The keys below rest on this.
  EXPECT_EQ(NameHash_Compute("into"), kCharTransitionSeed);
  // The arguments are speed, region and animation. Speeds run from 0 to 3, so 4 gives the "Invalid
  // State" name. Region -1 leaves the region part out, and region 0 with animation 1 is written
  // counting from one, as Region01Anim02.
  EXPECT_EQ(CharAnimCtrl_TransitionKey(4, -1, 0), NameHash_Compute("intoInvalid State"));
  EXPECT_EQ(CharAnimCtrl_TransitionKey(1, -1, 0), NameHash_Compute("intoSlow"));
  EXPECT_EQ(CharAnimCtrl_TransitionKey(2, 0, 1), NameHash_Compute("intoMediumRegion01Anim02"));

  const uint32_t plain = NameHash_Compute("intoIdle");
  const uint32_t high = NameHash_Continue(plain, ".High");
  actor.transitionSet = Hash("soldierTransitions");
  LoadOwner({}, {Blueprint(699912331, actor.transitionSet,
                           {AttribWriterEntry::Make(plain, AttribWriterValue::Hash(Hash("walk"))),
                            AttribWriterEntry::Make(high, AttribWriterValue::Hash(Hash("run")))})});
  MakeCtrl();
  const AttribSet* bp = Blueprint_FindProperty(699912331, actor.transitionSet);
  ASSERT_NE(bp, nullptr);
  AnimSetCell cell;
  // Posture 10 makes StartTransition use the key with ".High", so "run" is sent. With posture 0,
  // further down, the plain key is used and "walk" is sent for the same speed.
  ctrl->posture = 10;
  ctrl->upperBodyState = 3;
  ASSERT_TRUE(ctrl->StartTransition(bp, &cell, 0.5f, 0, false));
  EXPECT_EQ(actor.sentType, kCharTransitionMessage);
  // The size is checked before the fields, since the actor copies the payload into sent only when
  // the size matches.
  EXPECT_EQ(actor.sentSize, 36u);
  EXPECT_EQ(actor.sent.kind, kCharTransitionKind);
  EXPECT_EQ(actor.sent.animation, Hash("run"));
  EXPECT_FLOAT_EQ(actor.sent.angle, 0.5f);
  EXPECT_EQ(actor.sent.posture, 10);
  EXPECT_EQ(actor.sent.upperBodyState, 3);
  // The controller remembers that a transition was sent by setting this bit in its locomotion
  // flags.
  EXPECT_EQ(ctrl->locomotionFlags & 0x10, 0x10u);
  ctrl->posture = 0;
  ASSERT_TRUE(ctrl->StartTransition(bp, &cell, 0.5f, 0, false));
  EXPECT_EQ(actor.sent.animation, Hash("walk"));
  // Without the descriptor's transition flag, and for a player at speed.
  actor.descriptorFlags = 0;
  EXPECT_FALSE(ctrl->StartTransition(bp, &cell, 0.5f, 0, false));
  actor.descriptorFlags = 1u << 12;
  actor.player = true;
  EXPECT_FALSE(ctrl->StartTransition(bp, &cell, 0.5f, 1, false));
}

TEST_F(CharAnimCtrlTest, LeansFollowTheTurnRate) {
  LoadOwner();
  MakeCtrl();
  // A known starting yaw makes the first turn rate exact: 0.1 rad in 0.1 s. Without it the first
  // call would measure from whatever yaw was stored before.
  ctrl->lastYaw = 0.0f;
  actor.yaw = 0.1f;  // 1 rad/s over 0.1 s, beyond pi/10
  ctrl->UpdateLeans(0.1f);
  EXPECT_NEAR(ctrl->leanPos, 0.3f, 1e-5f);
  EXPECT_FLOAT_EQ(ctrl->leanNeg, 0.0f);
  actor.yaw = 0.105f;  // 0.05 rad/s: both fall
  // The yaw moved by 0.005 rad in 0.1 s, which is below the threshold of about 0.314 rad/s. The
  // lean of 0.3 is gone within this one step and stops at 0.
  ctrl->UpdateLeans(0.1f);
  EXPECT_NEAR(ctrl->leanPos, 0.0f, 1e-5f);
  actor.yaw = 0.0f;
  // Turning back from 0.105 to 0 is about -1.05 rad/s. The two directions are kept as separate
  // positive values, so leanNeg rises to 0.3 and leanPos is not driven below 0.
  ctrl->UpdateLeans(0.1f);
  EXPECT_NEAR(ctrl->leanNeg, 0.3f, 1e-5f);
}

TEST_F(CharAnimCtrlTest, OppositeRequestStopsBeforeTurning) {
  LoadOwner();
  MakeCtrl();
  actor.usesRequest = true;
  actor.hasRequest = true;
  actor.request = Vec3{0, 0, 1};
  actor.requestSpeed = 2;
  ctrl->UpdateMovement(0.1f);
  EXPECT_EQ(ctrl->nextSpeed, 2);  // a request snaps
  actor.request = Vec3{0, 0, -1};
  // The reversed request still asks for speed 2, but the controller first brings the speed down,
  // so currentSpeed falls to 0 before the body turns round.
  ctrl->UpdateMovement(0.1f);
  EXPECT_EQ(ctrl->currentSpeed, 0);
}

// The owner's grid: plain cells for every speed of (state 2, posture 7).
class CharLocomotionTest : public CharAnimCtrlTest {
 protected:
  // reactionSet goes into the flags of every clip. It is the key under which the hit reaction code
  // finds its blueprint property, so 0 leaves the cells without a reaction set.
  void LoadGrid(uint32_t reactionSet = 0) {
    PasdGridDesc g;
    g.gridId = 0;
    const char* clips[4] = {"idle", "walk", "run", "sprint"};
    // Both standing postures get cells: 7 is what the default actor has, 0 is what it gets as a
    // player or with behaviour 1. With one of them missing, a change of behaviour would leave the
    // controller without a cell.
    for (uint32_t posture : {0u, 7u})
      for (uint32_t v = 0; v < 4; ++v) {
        PasdCellDesc c{2, posture, v, {}};
        c.entry.clip.animation = Hash(clips[v]);
        c.entry.clip.flags = reactionSet;
        c.entry.holdingAnim = Hash("hold");
        c.entry.itemPoseAnim = Hash("pose");
        c.entry.poseMin = 0.2f;
        c.entry.poseMax = 0.4f;
        g.cells.push_back(c);
      }
    LoadGridDesc(g);
  }
  // The grid is written as a chunk and read back by AnimSetGridChunk_Read, so the cells pass
  // through the same reader as loaded data.
  void LoadGridDesc(const PasdGridDesc& g) {
    ChunkBuilder b;
    PasdWriter_Chunk(b, g);
    EXPECT_TRUE(LoadBuilt(b, [](const ChunkHeader& h, ChunkReader* r) {
      AnimSetGridChunk_Read(h, r);
      return true;
    }));
  }
};

TEST_F(CharLocomotionTest, WalksRunsAndBlendsTwoCells) {
  LoadOwner();
  LoadGrid();
  MakeCtrl();
  // Checks the loaded grid itself first (grid 0, state 2, posture 7, speed 0). If this fails, the
  // selection checks below say nothing about the controller.
  ASSERT_NE(AnimSetGrid_GetCell(0, 2, 7, 0), nullptr);
  ctrl->Update(0.1f);
  ASSERT_TRUE(ctrl->selectionDone);
  EXPECT_EQ(ctrl->posture, 7);
  EXPECT_EQ(ctrl->upperBodyState, 2);
  EXPECT_EQ(ctrl->gridCount, 0);
  ASSERT_NE(ctrl->currentCell, nullptr);
  EXPECT_EQ(ctrl->currentCell->GetAnimation(), Hash("idle"));
  AnimBlendNode* cellGroup = Node(ctrl->cellGroupId);
  ASSERT_NE(cellGroup, nullptr);
  EXPECT_EQ(cellGroup->parentId, ctrl->baseChildId);
  AnimInstance* idle = Inst(ctrl->sides[0].animA);
  ASSERT_NE(idle, nullptr);
  EXPECT_EQ(idle->clipHash, Hash("idle"));
  EXPECT_EQ(ctrl->dominantAnimId, ctrl->sides[0].animA);
  // The dominant animation alone fires its clip's effect events.
  EXPECT_NE(idle->playWord & kPlayEvents, 0u);
  EXPECT_EQ(idle->flags & kNodeFullRootBoneTranslation, 0u);
  EXPECT_NE(ctrl->itemAnimId, 0u);  // the cell's item pose

  // A still owner snaps to its speed; a moving one blends through T0 and
  // both cells play.
  actor.speedLevel = 1;
  actor.behaviour = 1;  // standing posture 0 at speed
  // From standing, the speed is taken over at once: next speed 1 with a full blend, whatever the
  // time step.
  ctrl->Update(0.05f);
  EXPECT_EQ(ctrl->nextSpeed, 1);
  EXPECT_FLOAT_EQ(ctrl->speedBlend, 1.0f);
  actor.speedLevel = 3;
  // The full blend from 0 to 1 first steps up to the pair 1 and 2, then 0.05 s at 8 per second
  // give 0.4.
  ctrl->Update(0.05f);
  EXPECT_EQ(ctrl->currentSpeed, 1);
  EXPECT_NEAR(ctrl->speedBlend, 0.4f, 1e-4f);
  EXPECT_EQ(ctrl->posture, 0);
  EXPECT_GT(ctrl->speedBlend, 0.0f);
  EXPECT_LT(ctrl->speedBlend, 1.0f);
  ASSERT_NE(ctrl->nextCell, nullptr);
  // Side 0 plays the cell of the current speed and side 1 that of the next; with the blend between
  // 0 and 1 both must have an instance.
  EXPECT_NE(ctrl->sides[0].animA, 0u);
  EXPECT_NE(ctrl->sides[1].animA, 0u);
  AnimInstance* a = Inst(ctrl->sides[0].animA);
  AnimInstance* b = Inst(ctrl->sides[1].animA);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_FLOAT_EQ(a->duration, b->duration);  // one cycle for both
  // Four seconds are more than enough: the rest of the step to 2 takes 0.075 s and the step to 3
  // takes 1 s. Once the blend is full, GetCurrentCellEntry answers with the cell of the next
  // speed.
  for (int i = 0; i < 40; ++i) ctrl->Update(0.1f);
  EXPECT_EQ(ctrl->nextSpeed, 3);
  EXPECT_FLOAT_EQ(ctrl->speedBlend, 1.0f);
  ASSERT_NE(ctrl->GetCurrentCellEntry(), nullptr);
  EXPECT_EQ(ctrl->GetCurrentCellEntry()->GetAnimation(), Hash("sprint"));
}

TEST_F(CharLocomotionTest, DirectionalRegionsPlayPairs) {
  PasdGridDesc g;
  g.gridId = 0;
  PasdCellDesc idle{2, 7, 0, {}};
  idle.entry.clip.animation = Hash("idle");
  g.cells.push_back(idle);
  PasdCellDesc walk{2, 7, 1, {}};
  // The kind decides how the entry is read. Without it the regions would not count and HasRegions
  // would be false.
  walk.entry.kind = kPasdRegionSet;
  const char* clips[3] = {"walk", "run", "sprint"};
  for (uint32_t r = 0; r < 2; ++r) {
    PasdRegionDesc region;
    // The two regions split the circle at pi. Each has three clips on key angles a quarter turn
    // apart: for the second region these are pi, 3 pi / 2 and 2 pi, so an angle in it falls
    // between two neighbouring keys.
    region.coreMin = r == 0 ? 0.0f : 3.1415927f;
    region.coreMax = r == 0 ? 3.1415927f : 6.2831855f;
    region.leanA = Hash("hold");
    for (uint32_t i = 0; i < 3; ++i) {
      PasdItemDesc item;
      item.keyAngle = region.coreMin + 1.5707964f * float(i);
      item.clip.animation = Hash(clips[i]);
      item.clip.speedFactor = 1.0f + float(i);
      region.items.push_back(item);
    }
    walk.entry.regions.push_back(region);
  }
  g.cells.push_back(walk);
  LoadGridDesc(g);
  LoadOwner();
  MakeCtrl();
  actor.speedLevel = 1;
  actor.moveDir = Vec3{1, 0, 1};
  Vec3_Normalize(&actor.moveDir);
  ctrl->Update(0.05f);
  ASSERT_EQ(ctrl->nextSpeed, 1);
  ASSERT_NE(ctrl->nextCell, nullptr);
  ASSERT_TRUE(ctrl->nextCell->HasRegions());
  // Side 1 belongs to the next speed's cell, the one with regions. The reference points into the
  // controller, so it shows the new values after later updates too.
  const CharCellSide& s = ctrl->sides[1];
  EXPECT_TRUE(s.playedPair);
  EXPECT_GE(s.region, 0);
  AnimInstance* a = Inst(s.animA);
  AnimInstance* second = Inst(s.animB);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(second, nullptr);
  ASSERT_NE(second->inLink, nullptr);
  // The pair is blended by the second clip's link alone: its fade weight is the fraction of the
  // way from the lower key angle to the upper one.
  EXPECT_NEAR(second->inLink->fadeWeight, s.fraction, 1e-5f);
  EXPECT_EQ(a->parentId, kCharPairNode);
  // The clip with the larger share is the dominant one, and at exactly half the first clip wins.
  EXPECT_EQ(ctrl->dominantAnimId, s.fraction > 0.5f ? s.animB : s.animA);
  EXPECT_FLOAT_EQ(a->duration, second->duration);
  const AnimSetEntry* entry = ctrl->GetCurrentCellEntry();
  ASSERT_NE(entry, nullptr);
  // A directional cell is resolved down to the entry that is playing, so callers get one with a
  // clip and not the set of regions.
  EXPECT_FALSE(entry->HasRegions());
  // Turning the other way moves to the other region and sub-interval.
  const int32_t before = s.region * 8 + s.subInterval;
  actor.moveDir = Vec3{-1, 0, 0};
  for (int i = 0; i < 20; ++i) {
    ModelInstance_Update(ctrl->model, 0.05f);
    ctrl->Update(0.05f);
  }
  // Region and sub-interval are packed into one number to compare both at once. Three clips make
  // two sub-intervals, fewer than the factor 8, so two different pairs cannot give the same
  // number.
  EXPECT_NE(ctrl->sides[1].region * 8 + ctrl->sides[1].subInterval, before);
  EXPECT_NE(Inst(ctrl->sides[1].animA), nullptr);
}

class CharHitTest : public CharLocomotionTest {
 protected:
  static constexpr uint32_t kSet = 0x5E7;
  // Builds everything a hit needs: the reaction set, the owner with a cooldown of 1 s, a grid
  // whose clips carry the set's key, and the controller. useHitDirection is a probability, so 0
  // and 1 make the choice of reaction certain.
  void LoadReactions(float useHitDirection, bool torso = true) {
    const uint32_t region = 110548467;  // "Torso"
    std::vector<AttribWriterEntry> e;
    // Each attribute key is the region's hash continued with a suffix, so the set could hold
    // further regions side by side under other hashes.
    auto b = [&](const char* s, bool v) { e.push_back(AttribWriterEntry::Make(NameHash_Continue(region, s), AttribWriterValue::Bool(v))); };
    auto f = [&](const char* s, float v) { e.push_back(AttribWriterEntry::Make(NameHash_Continue(region, s), AttribWriterValue::Float(v))); };
    b(".PlayArmsReaction", true);
    f(".ArmsUseHitDirection", useHitDirection);
    b(".PlayTorsoReaction", torso);
    f(".TorsoUseHitDirection", useHitDirection);
    b(".PlayHeadReaction", true);
    f(".HeadUseHitDirection", useHitDirection);
    f(".WeightModifier", 2.0f);
    LoadOwner({AttribWriterEntry::Make(364764154, AttribWriterValue::Float(1.0f))}, {Blueprint(0xAA552ABC, kSet, e)});
    LoadGrid(kSet);
    MakeCtrl();
    // One update is needed to select a cell, since the reaction set is found through the cell that
    // is playing.
    ctrl->Update(0.1f);
    ASSERT_NE(ctrl->GetCurrentCellEntry(), nullptr);
  }
  // Weight scales of the instances under a group.
  std::vector<float> Scales(uint32_t group) {
    // Walks the children by their outgoing links and collects the scales in list order. Children
    // with another kind of link are passed over, and a group that does not exist gives an empty
    // list.
    std::vector<float> out;
    AnimBlendNode* n = Node(group);
    for (AnimNode* c = n ? n->firstChild : nullptr; c; c = c->outLink ? c->outLink->next : nullptr)
      if (c->inLink && c->inLink->TypeId() == kLinkScaled) out.push_back(static_cast<ScaledFadeLink*>(c->inLink)->weightScale);
    return out;
  }
};

TEST_F(CharHitTest, HitDirectionProbability) {
  LoadReactions(0.0f);
  const Vec3 dir{1, 0, 0};
  CharAnimCtrl_HitReaction(ctrl, 2, 1.0f, dir, false, false, true);
  EXPECT_TRUE(actor.directionalParts.empty());
  // The parts are asked in a fixed order: 6, 4 and 10, for arms, torso and head. With probability
  // 0 none of them goes to the directional pick.
  ASSERT_EQ(actor.randomParts, (std::vector<int32_t>{6, 4, 10}));
  for (const Vec3& d : actor.randomDirs) {
    // The random directions are level and of length 1, so the hit's own direction has no part in
    // them.
    EXPECT_FLOAT_EQ(d.y, 0.0f);
    EXPECT_NEAR(Vec3_Length(d), 1.0f, 1e-5f);
  }
  EXPECT_NE(Node(kCharArmsFlinchGroup), nullptr);
  EXPECT_NE(Node(kCharTorsoFlinchGroup), nullptr);
  EXPECT_EQ(Node(kCharLegsFlinchGroup), nullptr);
  // One clip at full weight times the modifier 2. The directional pick would give two entries
  // here.
  EXPECT_EQ(Scales(kCharArmsFlinchGroup), (std::vector<float>{2.0f}));
}

TEST_F(CharHitTest, FollowsTheHitAndRepeatsAtLowerWeight) {
  LoadReactions(1.0f);
  const Vec3 dir{1, 0, 0};
  CharAnimCtrl_HitReaction(ctrl, 2, 1.0f, dir, false, false, true);
  EXPECT_TRUE(actor.randomParts.empty());
  ASSERT_EQ(actor.directionalParts, (std::vector<int32_t>{6, 4, 10}));
  EXPECT_FLOAT_EQ(actor.directionalDirs[0].x, 1.0f);
  // The weights 0.75 and 0.25 times the modifier 2 give 1.5 and 0.5.
  EXPECT_EQ(Scales(kCharArmsFlinchGroup), (std::vector<float>{1.5f, 0.5f}));
  // A second hit on an AI character while a flinch group exists: x 0.3.
  CharAnimCtrl_HitReaction(ctrl, 2, 1.0f, dir, false, false, true);
  const std::vector<float> s = Scales(kCharArmsFlinchGroup);
  // The instances of the first hit are still there with their scales unchanged, and the new pair
  // comes after them with 0.45 and 0.15.
  ASSERT_EQ(s.size(), 4u);
  EXPECT_NEAR(s[2], 1.5f * 0.3f, 1e-5f);
  EXPECT_NEAR(s[3], 0.5f * 0.3f, 1e-5f);
}

TEST_F(CharHitTest, ForceTorsoAndHitParts) {
  LoadReactions(1.0f, false);
  // The set has the torso reaction switched off, yet the first flag forces it. Arms and head are
  // left out although the set allows them, so part 4 is the only one asked.
  CharAnimCtrl_HitReaction(ctrl, 2, 1.0f, Vec3{0, 0, 1}, true, false, true);
  EXPECT_EQ(actor.directionalParts, (std::vector<int32_t>{4}));
  EXPECT_EQ(Node(kCharArmsFlinchGroup), nullptr);
  // Part 77 is still mapped and 78 is not: numbers past the end give region 0 and no read beyond
  // the table. Part 0 gives the region whose keys LoadReactions fills.
  EXPECT_EQ(HitPart_GetRegion(77), 3198432u);
  EXPECT_EQ(HitPart_GetRegion(78), 0u);
  EXPECT_EQ(HitPart_GetRegion(0), 110548467u);
  EXPECT_EQ(HitPart_GetRegion(16), 3317797u);
  EXPECT_EQ(HitPart_GetRegion(7), 3002775u);
  EXPECT_EQ(NameHash_Compute("ArmsFlinchGroup"), kCharArmsFlinchGroup);
  EXPECT_EQ(NameHash_Compute("LegsFlinchGroup"), kCharLegsFlinchGroup);
  EXPECT_EQ(NameHash_Compute("TorsoFlinchGroup"), kCharTorsoFlinchGroup);
}

TEST_F(CharHitTest, QuickHitsSlowARunningPlayer) {
  LoadReactions(1.0f);
  actor.player = true;
  actor.speedLevel = 3;
  actor.bodyReaction = Hash("act");
  for (int i = 0; i < 3; ++i) CharAnimCtrl_HitReaction(ctrl, 2, 1.0f, Vec3{1, 0, 0}, false, false, true);
  EXPECT_EQ(ctrl->flinchCount, 3);
  // Once the flinch groups are gone the player's desired speed is 0.
  for (uint32_t id : {kCharArmsFlinchGroup, kCharTorsoFlinchGroup, kCharLegsFlinchGroup})
    AnimSet_RemoveById(&ctrl->model->animSet, id);
  ctrl->currentSpeed = 0;
  ctrl->nextSpeed = 1;
  ctrl->speedBlend = 0.0f;
  // The actor still asks for speed 3, but the blend from 0 towards 1 does not move while the count
  // stands at 3.
  ctrl->UpdateMovement(0.1f);
  EXPECT_FLOAT_EQ(ctrl->speedBlend, 0.0f);
  // The cooldown (1 s) clears the count, and the player speeds up again.
  for (int i = 0; i < 11; ++i) ctrl->Update(0.1f);
  // Eleven steps of 0.1 s pass the cooldown of 1 s that LoadReactions set.
  EXPECT_EQ(ctrl->flinchCount, 0);
  ctrl->UpdateMovement(0.1f);
  // The two are added because the blend may just have started again from 0 after a step up; in
  // that case the current speed shows the progress.
  EXPECT_GT(ctrl->speedBlend + float(ctrl->currentSpeed), 0.0f);
}

TEST_F(CharLocomotionTest, ActionsAndOverlays) {
  LoadOwner();
  MakeCtrl();
  actor.health = 0.0f;
  // A dead owner is refused before anything is made, so both the action id and the overlay group
  // id stay 0.
  EXPECT_FALSE(CharAnimCtrl_PlayAction(ctrl, Hash("act"), 0, false, 0.0f));
  EXPECT_EQ(ctrl->actionAnimA, 0u);
  EXPECT_EQ(ctrl->overlayGroupId, 0u);
  actor.health = 10.0f;
  weapon.grid = 3;
  ASSERT_TRUE(CharAnimCtrl_PlayAction(ctrl, Hash("act"), 0, false, 0.0f));
  const uint32_t first = ctrl->overlayGroupId;
  EXPECT_EQ(first, kCharOverlayGroup);
  EXPECT_NE(ctrl->actionAnimA, 0u);
  ASSERT_TRUE(CharAnimCtrl_PlayAction(ctrl, Hash("hold"), 0, false, 0.0f));
  // The overlay group belongs to the item's grid id. A second action with the same item goes into
  // the group that is already there.
  EXPECT_EQ(ctrl->overlayGroupId, first);  // same grid id: the same group
  weapon.grid = 4;
  ASSERT_TRUE(CharAnimCtrl_PlayAction(ctrl, Hash("act"), 0, false, 0.0f));
  EXPECT_NE(ctrl->overlayGroupId, first);
  EXPECT_EQ(ctrl->overlayGroupGrid, 4u);
  AnimBlendNode* newer = Node(ctrl->overlayGroupId);
  ASSERT_NE(newer, nullptr);
  EXPECT_EQ(newer->id, kCharOverlayGroup + 1);  // made while another existed: the next free id
  EXPECT_EQ(newer->parentId, kCharWeaponGroup);
}

TEST_F(CharLocomotionTest, ActionGroupAndSightPoses) {
  LoadOwner();
  MakeCtrl();
  uint32_t second = 0;
  // The first id is returned and the second comes back through the pointer; both clips go below
  // the action group.
  const uint32_t a = CharAnimCtrl_PlayInActionGroup(ctrl, Hash("act"), Hash("hold"), 0.2f, &second, 0x8000D);
  ASSERT_NE(a, 0u);
  ASSERT_NE(second, 0u);
  AnimBlendNode* group = Node(kCharActionGroup);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->sortKey, 12800u);
  EXPECT_EQ(ctrl->actionGroupId, kCharActionGroup);
  // Like the weapon group, the action group starts with the settled placeholder as its first
  // child, before any real clip.
  ASSERT_TRUE(group->firstChild && group->firstChild->IsA(kAnimNodeInstance));
  EXPECT_EQ(static_cast<AnimInstance*>(group->firstChild)->clipHash, kCharSettledAnim);
  EXPECT_EQ(Inst(second)->inLink->TypeId(), kLinkScaled);
  EXPECT_EQ(Inst(a)->parentId, kCharActionGroup);

  // A posture change with an overlay running re-poses the weapon by sight
  // kind: kind 6 without a user's set asks the sight for its animation 4.
  weapon.inHand = true;
  weapon.sightKind = 6;
  weapon.sightAnim = Hash("pose");
  ASSERT_TRUE(CharAnimCtrl_PlayAction(ctrl, Hash("act"), 0, false, 0.0f));
  CharAnimCtrl_UpdateWeaponPose(ctrl, 0);
  CharAnimCtrl_UpdateWeaponPose(ctrl, 7);
  // Two calls, postures 0 and then 7, lead to one sight animation. The sight is asked by number
  // for the clip, and the play request passes on the sight kind.
  EXPECT_EQ(weapon.askedNumber, 4);
  EXPECT_EQ(weapon.playedKinds, (std::vector<int32_t>{6}));
  EXPECT_EQ(Inst(ctrl->actionAnimA)->PendingState(), kPlayFinished);  // the old overlay stops
  // Kind 19 poses nothing.
  weapon.sightKind = 19;
  ASSERT_TRUE(CharAnimCtrl_PlayAction(ctrl, Hash("act"), 0, false, 0.0f));
  CharAnimCtrl_UpdateWeaponPose(ctrl, 0);
  // The count is still 1, left from kind 6: nothing was played for kind 19.
  EXPECT_EQ(weapon.playedKinds.size(), 1u);
}

TEST_F(CharLocomotionTest, IdleVariations) {
  const uint32_t idleSet = Hash("soldierIdles");
  // One idle set per mode: a count and the clips on consecutive keys from base. Two clips are
  // stored even when the count is 1, so a pick beyond the count would show up as idleB.
  auto idles = [&](uint32_t mode, uint32_t base, int32_t count) {
    return Blueprint(idleSet, mode,
                     {AttribWriterEntry::Make(1615381909, AttribWriterValue::Int(count)),
                      AttribWriterEntry::Make(base, AttribWriterValue::Hash(Hash("idleA"))),
                      AttribWriterEntry::Make(base + 1, AttribWriterValue::Hash(Hash("idleB")))});
  };
  // Blueprints of one key are one blueprint: merge the two modes.
  BlueprintWriterBlueprint set = idles(0xD0CA6F27, 0x357D9E28, 1);
  set.properties.push_back(idles(0xE98C4E0A, 0x3E6E3065, 2).properties[0]);
  // The owner's blueprint names the idle set by hash, and the set's property is then chosen by
  // mode.
  LoadOwner({AttribWriterEntry::Make(0xA8D34B0F, AttribWriterValue::Hash(idleSet))}, {set});
  MakeCtrl();
  // Passive, a set of 1: always the base key, again after the 10 s timer.
  for (int round = 0; round < 3; ++round) {
    ctrl->Update(0.1f);
    AnimInstance* a = Inst(ctrl->idleAnimId);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->clipHash, Hash("idleA"));
    EXPECT_FLOAT_EQ(ctrl->idleTimer, 10.0f);
    // Less than the next step of 0.1 s, so the timer runs out in the next update, which starts an
    // idle and sets the timer to 10 again.
    ctrl->idleTimer = 0.05f;
  }
  EXPECT_EQ(ctrl->idleMode, 0);
  // Mode 2: a new idle when the mode changes, none on the timer.
  actor.behaviour = 2;
  ctrl->Update(0.1f);
  EXPECT_EQ(ctrl->idleMode, 2);
  const uint32_t id = ctrl->idleAnimId;
  // The timer has run out, yet the id stays the same. In this mode an idle is picked on the change
  // of mode alone.
  ctrl->idleTimer = 0.0f;
  ctrl->Update(0.1f);
  EXPECT_EQ(ctrl->idleAnimId, id);
}

// The face set of a character: made with the face rig, registered under the
// owner's GUID, fed by body animations that name face clips, and gone with
// the ragdoll and at reset.
class CharFacialTestEntities : public GameEntitiesPhysObjects {
 public:
  // Knows the one GUID that the test actor reports, and gives null for any other. The model is not
  // owned and must be cleared once the controller has let go of it.
  ModelInstance* ObjectTable_FindModelById(uint32_t guid) override { return guid == 4242 ? model : nullptr; }
  ModelInstance* model = nullptr;
};

TEST_F(CharAnimCtrlTest, FacialPlayerFollowsTheOwner) {
  CharFacialTestEntities entities;
  GameEntitiesPhysObjects_Install(&entities);
  LoadOwner();
  MakeCtrl();
  EXPECT_EQ(ctrl->facial, nullptr);  // no face rig: no face set
  ctrl->Update(0.1f);
  EXPECT_EQ(ctrl->facial, nullptr);

  actor.faceRig = Hash("facerig");
  // The face rig appeared after Init, so the face set is made by an update and not only at
  // start-up.
  ctrl->Update(0.1f);
  ASSERT_NE(ctrl->facial, nullptr);
  entities.model = ctrl->model;
  EXPECT_EQ(FaceAnimSet_FindById(4242), ctrl->facial);
  EXPECT_STREQ(ctrl->facial->nodeName, "FacialAnimation");
  EXPECT_EQ(ctrl->facial->nodeParam, 128u);
  EXPECT_EQ(ctrl->facial->rigId, Hash("facerig"));
  EXPECT_EQ(ctrl->facial->ownerGuid, 4242u);
  EXPECT_TRUE(ctrl->facial->enabled);
  EXPECT_EQ(ctrl->facial->maxDistanceSq, 85.567032f);

  // A second controller of the same owner is refused by the registry.
  CharAnimCtrl second(reinterpret_cast<Actor*>(&actor));
  // Init succeeds without a face. The GUID is already taken in the registry, so the second
  // controller goes without a set and the first keeps its own.
  ASSERT_TRUE(second.Init());
  EXPECT_EQ(second.facial, nullptr);
  EXPECT_EQ(FaceAnimSet_FindById(4242), ctrl->facial);

  // A body animation that names a face clip starts the face instance.
  FaceClip* talk = new FaceClip();
  talk->duration = 1.0f;
  // The face clip is registered under the hash of the body clip, and this shared hash is the whole
  // connection between them. "run" has no face clip, so it plays on the body alone.
  ASSERT_TRUE(FaceClip_Register(Hash("walk"), talk));
  EXPECT_NE(CharAnimCtrl_PlayByHash(ctrl, 1, 10, Hash("walk"), new BlendLink(), nullptr, 0.0f), 0u);
  EXPECT_NE(FaceAnimSet_FindInstance(ctrl->facial, Hash("walk")), nullptr);
  EXPECT_NE(CharAnimCtrl_PlayByHash(ctrl, 1, 10, Hash("run"), new BlendLink(), nullptr, 0.0f), 0u);
  EXPECT_EQ(FaceAnimSet_FindInstance(ctrl->facial, Hash("run")), nullptr);

  // A running ragdoll takes the face away; the reset does as well.
  ctrl->ragdollId = 3;
  ctrl->Update(0.1f);
  EXPECT_EQ(ctrl->facial, nullptr);
  EXPECT_EQ(FaceAnimSet_FindById(4242), nullptr);
  // -1 means that no ragdoll is running; the next update makes a new face set and registers it
  // under the same GUID.
  ctrl->ragdollId = -1;
  ctrl->Update(0.1f);
  ASSERT_NE(ctrl->facial, nullptr);
  ctrl->Reset();
  EXPECT_EQ(ctrl->facial, nullptr);
  EXPECT_EQ(FaceAnimSet_FindById(4242), nullptr);

  // The model is gone after Reset, so the pointer is dropped. The registry and the clip table are
  // shared by the process and are emptied for later tests, and the services are cleared before the
  // local entities object ends.
  entities.model = nullptr;
  FaceAnimSet_ClearRegistry();
  ResourceRegistry_Clear(FaceClipTable_Get());
  GameEntitiesPlaneProbes_Install(nullptr);
  GameEntitiesContacts_Install(nullptr);
  GameEntitiesPhysObjects_Install(nullptr);
}

// The eyes come from the rendered model's "eyes" point; a bone sampled in an
// animation comes from a paused copy of the model at the asked phase.
class CharEyesTestActor : public CharTestActor {
 public:
  ModelInstance* Actor_RenderedModel(Actor*) override { return rendered; }
  ModelInstance* rendered = nullptr;
};

class CharBoneQueryTest : public CharAnimCtrlTest {
 protected:
  void SetUp() override {
    CharAnimCtrlTest::SetUp();
    // Installed over the actor of the base fixture, so that all eight services answer from the
    // same object. One left out would still answer from the old actor, whose fields these tests do
    // not change.
    GameCharactersBodies_Install(&eyesActor);
    GameCharactersBodyState_Install(&eyesActor);
    GameCharactersBodyMoves_Install(&eyesActor);
    GameCharactersBodyItems_Install(&eyesActor);
    GameCharactersLookAim_Install(&eyesActor);
    GameCharactersAnimSets_Install(&eyesActor);
    GameCharactersHitReactions_Install(&eyesActor);
    GameCharactersBodyPhysics_Install(&eyesActor);
    // LoadOwner builds the blueprint from the keys of the base fixture's actor, while the
    // controller asks eyesActor, so the keys must be equal for Init to succeed.
    eyesActor.modelHash = actor.modelHash;
    eyesActor.blueprintKey = actor.blueprintKey;
    eyesActor.nameKey = actor.nameKey;
    AddLocators("charskel", {Point("eyes", 2, Vec3{0, 0.5f, 0}), Point("hand", 2)});
    LoadOwner();
    // MakeCtrl would pass the base fixture's actor, so the controller is made here. TearDown of
    // the base fixture deletes it all the same.
    ctrl = new CharAnimCtrl(reinterpret_cast<Actor*>(&eyesActor));
    ASSERT_TRUE(ctrl->Init());
  }
  CharEyesTestActor eyesActor;
};

TEST_F(CharBoneQueryTest, EyesComeFromTheRenderedModel) {
  Vec3 p{9, 9, 9};
  Matrix3 r = Matrix3_Identity();
  EXPECT_FALSE(ctrl->GetEyesTransform(&p, &r));  // no rendered model
  eyesActor.rendered = ctrl->model;
  ASSERT_TRUE(ctrl->GetEyesTransform(&p, &r));
  EXPECT_GT(p.y, 2.0f);  // bone 2 stands 2 m up, the point half a metre above it
  EXPECT_LT(p.y, 2.6f);
}

TEST_F(CharBoneQueryTest, SampledBoneFollowsThePhaseAndFallsBackToTheOwner) {
  Vec3 start, end;
  Matrix3 r;
  ASSERT_TRUE(CharAnimCtrl_SampleBoneInAnim(ctrl, Hash("walk"), Hash("hand"), 0.0f, &start, &r, true));
  EXPECT_NEAR(start.x, 0.0f, 1e-4f);
  EXPECT_NEAR(start.y, 3.0f, 1e-4f);  // the clip's keys lift every bone, the root too, by 1 m
  ASSERT_TRUE(CharAnimCtrl_SampleBoneInAnim(ctrl, Hash("walk"), Hash("hand"), 1.0f, &end, &r, true));
  EXPECT_GT(std::fabs(end.x - start.x), 0.05f);  // every bone turned 0.1 rad about z

  eyesActor.yaw = 0.5f;
  Vec3 p{9, 9, 9};
  // An unknown bone gives false but still fills the outputs with the owner's transform: the origin
  // and a yaw of 0.5. Starting p at 9 proves that it was written.
  ASSERT_FALSE(CharAnimCtrl_SampleBoneInAnim(ctrl, Hash("walk"), Hash("nosuchbone"), 0.5f, &p, &r, true));
  Matrix3 owner;
  Matrix3_FromEuler(Vec3{0, 0.5f, 0}, &owner);
  EXPECT_NEAR(p.x, 0.0f, 1e-6f);
  EXPECT_NEAR(p.y, 0.0f, 1e-6f);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(r.m[i][j], owner.m[i][j], 1e-5f);
}

// The locomotion nodes are removed once empty (flags 3 and 7): a layer that
// left the tree is made again when the controller next needs it, so the
// stored ids never leave the character without locomotion.
TEST_F(CharLocomotionTest, LocomotionLayerComesBackAfterItsEmptyGroupsLeft) {
  LoadOwner();
  LoadGrid();
  MakeCtrl();
  actor.behaviour = 1;  // standing still: posture 0, the posture stored at start
  // The owner's start step updates the model before the first selection:
  // the empty locomotion group made at start-up leaves the tree.
  ModelInstance_Update(ctrl->model, 0.05f);
  EXPECT_EQ(Node(kCharLocomotionGroup), nullptr);
  // The first round starts from a tree whose locomotion group has already left, the second from
  // one that was emptied at its end. Both must come back to the same structure.
  for (int round = 0; round < 2; ++round) {
    ctrl->Update(0.05f);
    EXPECT_EQ(ctrl->posture, 0) << round;
    AnimBlendNode* loco = Node(ctrl->baseChildId);
    ASSERT_NE(loco, nullptr) << round;
    EXPECT_EQ(loco->parentId, kCharBaseGroup);
    EXPECT_EQ(loco->flags & 0xFFFF, 7u & ~kNodeFirstFreeId);  // removed when finished
    AnimBlendNode* cellGroup = Node(ctrl->cellGroupId);
    ASSERT_NE(cellGroup, nullptr) << round;
    EXPECT_EQ(cellGroup->parentId, ctrl->baseChildId);
    AnimInstance* idle = Inst(ctrl->sides[0].animA);
    ASSERT_NE(idle, nullptr) << round;
    EXPECT_EQ(idle->clipHash, Hash("idle"));
    for (int i = 0; i < 5; ++i) {
      ModelInstance_Update(ctrl->model, 0.05f);
      ctrl->Update(0.05f);
    }
    // Comparing pointers shows that nodes with content survive the updates and are not remade
    // every frame.
    EXPECT_EQ(Node(ctrl->cellGroupId), cellGroup) << round;
    EXPECT_EQ(Inst(ctrl->sides[0].animA), idle) << round;
    // Emptied with the cells unchanged, the whole chain leaves in one update
    // and the next round must bring it back.
    CharAnimCtrl_StopByKey(ctrl, ctrl->cellGroupId, true);
    ModelInstance_Update(ctrl->model, 0.05f);
    EXPECT_EQ(Node(ctrl->cellGroupId), nullptr);
    EXPECT_EQ(Node(ctrl->baseChildId), nullptr);
  }
}

// A directional cell whose regions do not cover the movement angle leaves
// its side node empty, and the node is removed; once the angle comes into a
// region the side plays its pair under a new node.
TEST_F(CharLocomotionTest, EmptyDirectionalSideIsMadeAgainWhenItsAngleComesUp) {
  PasdGridDesc g;
  g.gridId = 0;
  PasdCellDesc idle{2, 7, 0, {}};
  idle.entry.clip.animation = Hash("idle");
  g.cells.push_back(idle);
  PasdCellDesc walk{2, 7, 1, {}};
  walk.entry.kind = kPasdRegionSet;
  PasdRegionDesc region;  // one quarter of the circle only
  // The region covers 3 pi / 2 to 2 pi, with one key angle at each end, so it holds a single pair.
  region.coreMin = 4.712389f;
  region.coreMax = 6.2831855f;
  const char* clips[2] = {"walk", "run"};
  for (uint32_t i = 0; i < 2; ++i) {
    PasdItemDesc item;
    item.keyAngle = region.coreMin + 1.5707964f * float(i);
    item.clip.animation = Hash(clips[i]);
    region.items.push_back(item);
  }
  walk.entry.regions.push_back(region);
  g.cells.push_back(walk);
  LoadGridDesc(g);
  LoadOwner();
  MakeCtrl();
  actor.speedLevel = 1;
  actor.moveDir = Vec3{-1, 0, -1};  // outside the region
  Vec3_Normalize(&actor.moveDir);
  // The controller runs before the model here: it may make the side node, and the model update
  // that follows removes it again because it is empty.
  for (int i = 0; i < 3; ++i) {
    ctrl->Update(0.05f);
    ModelInstance_Update(ctrl->model, 0.05f);
  }
  ASSERT_EQ(ctrl->nextSpeed, 1);
  EXPECT_FALSE(ctrl->sides[1].playedPair);
  // The controller still stores the id of the node, but the id no longer finds anything, so it has
  // to be looked up before use.
  EXPECT_EQ(Node(ctrl->sides[1].nodeId), nullptr);
  actor.moveDir = Vec3{1, 0, 1};  // inside it
  Vec3_Normalize(&actor.moveDir);
  // One second in steps of 0.05 s gives the movement angle time to come round into the region
  // before the pair is checked.
  for (int i = 0; i < 20; ++i) {
    ctrl->Update(0.05f);
    ModelInstance_Update(ctrl->model, 0.05f);
  }
  const CharCellSide& s = ctrl->sides[1];
  EXPECT_TRUE(s.playedPair);
  AnimBlendNode* side = Node(s.nodeId);
  ASSERT_NE(side, nullptr);
  EXPECT_EQ(side->parentId, ctrl->cellGroupId);
  EXPECT_EQ(side->sortKey, 0x30000u);
  AnimInstance* a = Inst(s.animA);
  ASSERT_NE(a, nullptr);
  // The first clip of the pair is the one on the lower key angle, here walk at 3 pi / 2, with run
  // on the upper one.
  EXPECT_EQ(a->clipHash, Hash("walk"));
}
