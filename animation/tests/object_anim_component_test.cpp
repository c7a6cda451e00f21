/*
 * Runs the object animation component on a two-bone model and checks which clips, fades, child
 * props and messages its requests lead to. A test loads assets written in memory, hands a
 * component to the fixture, sends it a request and then steps a fixed clock by 0.1 a frame. What
 * the component plays is read back from the model's animation set through the instance ids it
 * keeps, and what it sends from a recorder on the network delivery hooks. The game services are
 * global pointers, installed by the tests that need them and cleared by the fixture afterwards.
 */
#include <cstring>

#include "animation/assets/anim_asset.h"
#include "animation/assets/entity_anim_component.h"
#include "animation/assets/object_anim_component.h"
#include "animation/services/game_characters_anim_sets.h"
#include "animation/services/game_characters_bodies.h"
#include "animation/services/game_characters_body_items.h"
#include "animation/services/game_characters_body_moves.h"
#include "animation/services/game_characters_body_physics.h"
#include "animation/services/game_characters_body_state.h"
#include "animation/services/game_characters_hit_reactions.h"
#include "animation/services/game_characters_look_aim.h"
#include "animation/tests/anim_test_support.h"
#include "animation/tests/move_test_support.h"
#include "entity/objects/child_object_table.h"
#include "resources/blueprint.h"
#include "tools/anim_asset_writer.h"
#include "tools/blueprint_writer.h"

// One object answers for three actor services from plain fields, so a test can change the actor's
// state between two updates by setting a member.
class ObjAnimTestActors : public GameCharactersBodies, public GameCharactersBodyMoves, public GameCharactersBodyItems {
 public:
  // The returned pointer only serves as a non-null handle: the overrides here ignore their Actor
  // argument and read the fields, so nothing in this class looks through it. With present false
  // the lookup returns null, as for an id without an actor.
  Actor* ActorSet_FindByGuid(uint32_t) override { return present ? reinterpret_cast<Actor*>(this) : nullptr; }
  bool Actor_IsItemInHand(Actor*) override { return inHand; }
  bool Actor_IsWeaponBusy(Actor*) override { return busy; }
  bool Actor_HasCurrentMove(Actor*) override { return moving; }
  float Actor_Health(Actor*) override { return health; }
  bool present = true, inHand = false, busy = false, moving = false;
  float health = 100.0f;
};

// The fixture owns the model, the object and the component last given to Make. The services a test
// installs live on that test's stack, so TearDown has to clear the global pointers before another
// test runs.
class ObjAnimComponentTest : public AnimTestBase {
 protected:
  void SetUp() override {
    AnimTestBase::SetUp();
    AnimAsset_ClearAll();
    ASSERT_TRUE(NetGame_Begin(nullptr));
    NetDeliveryHooks_Install(&delivery);
    // The fixed step is set before the clock starts, so frame times do not depend on the machine
    // and tests can count frames.
    Time_SetFixedStep(0.1f);
    Time_Init();
    Time_EndFrame();
    AnimTagQuery_Clear(&tags);
    // The skeleton has to be registered before the model is constructed, because the model finds
    // it by name hash.
    AddSkeleton("objanim.skel", 2);
    // The range 0 to 1 spans the whole clip, so the exit marker applies at whatever phase clip b
    // has reached.
    marker.bits = kEntityMarkerExitAllowed;
    marker.start = 0.0f;
    marker.end = 1.0f;
    marker.directions = 6;
    AddTurnClip("objanim.a", 2, 0.5f, 1.0f);
    AddTurnClip("objanim.b", 2, 0.5f, 1.0f, {marker});
    AddTurnClip("objanim.row", 2, 0.2f, 1.0f);
    AddTurnClip("objanim.exit", 2, 0.1f, 1.0f);
    model = ModelInstance_Construct(Hash("objanim.skel"));
    object = new MoveTestObject(900);
  }
  void TearDown() override {
    // The component goes first because it holds bare pointers to the model and the object. It is
    // still null in tests that never call Make, where the delete does nothing.
    delete component;
    // The manager was constructed with the object as its owner, so it is deleted while the object
    // still exists.
    delete object->moveManager;
    delete object;
    delete model;
    GameCharactersBodies_Install(nullptr);
    GameCharactersBodyState_Install(nullptr);
    GameCharactersBodyMoves_Install(nullptr);
    GameCharactersBodyItems_Install(nullptr);
    GameCharactersLookAim_Install(nullptr);
    GameCharactersAnimSets_Install(nullptr);
    GameCharactersHitReactions_Install(nullptr);
    GameCharactersBodyPhysics_Install(nullptr);
    AnimAsset_ClearAll();
    NetDeliveryHooks_Install(nullptr);
    NetGame_End();
    Time_SetFixedStep(0.0f);
    AnimTestBase::TearDown();
  }
  // Describes a clip picked by its name hash. The default blend kind 0 matters to the row test,
  // where fading such a clip with a negative time stops it at once.
  static AxatClipSpec Fixed(const char* anim, uint32_t blendKind = 0) {
    AxatClipSpec c;
    c.flags = kAssetClipFixed;
    c.fixedAnimId = NameHash_Compute(anim);
    c.blendKind = blendKind;
    return c;
  }
  // Sequence 1: clips a and b, one row playing set 2, exit clip; set 2: one
  // row clip without delay.
  void LoadAssets(uint32_t rows = 1) {
    AxatAssetSpec seq;
    seq.id = 1;
    seq.clips = {Fixed("objanim.a"), Fixed("objanim.b")};
    for (uint32_t i = 0; i < rows; ++i) seq.rows.push_back(AxatRowSpec{true, 2, {}});
    seq.hasExit = true;
    seq.exitClip = Fixed("objanim.exit");
    AxatAssetSpec set;
    set.id = 2;
    set.variation = true;
    set.clips = {Fixed("objanim.row")};
    // Equal bounds leave the delay no random spread, so the row starts on a known frame.
    set.delayMin = set.delayMax = 0.0f;
    set.totalWeight = 1.0f;
    ChunkBuilder b;
    AnimAssetWriter_Chunk(b, {seq, set});
    // A fatal assertion in a helper returns from the helper only. A failed load is reported here,
    // but the calling test goes on.
    ASSERT_TRUE(LoadBuilt(b, &AnimAssetList_Read));
  }
  // Takes ownership of the component but only lends it the model and the object. It overwrites the
  // previous pointer without deleting it, so a test making a second component must delete the
  // first.
  void Make(ObjectAnimComponent* c) {
    component = c;
    c->instance = model;
    c->ownerObject = object;
  }
  // Gives the request to the component right away. A start at or before the current time takes
  // effect inside this call, a later one waits for a Frame that reaches it.
  void Request(uint32_t assetId, float start, uint32_t flags = 0) {
    AnimRequest r;
    r.assetId = assetId;
    r.startTime = start;
    r.flags = flags;
    ObjectAnimComponent_SetRequest(component, tags, r);
  }
  // The clock moves before the component updates, so the component sees the new time. The model is
  // not updated here; a test that needs that calls ModelInstance_Update itself.
  void Frame() {
    Time_EndFrame();
    ObjectAnimComponent_Update(component, tags);
  }
  // Looks the instance up by id on each call, because a clip change gives the component a new main
  // instance. The result is null once the id is no longer in the set.
  AnimInstance* Main() { return AnimSet_FindInstance(&model->animSet, component->mainInstanceId); }
  static float Now() { return GameClock_Time(); }

  AnimMarkerDesc marker;
  AnimTagQuery tags;
  ModelInstance* model = nullptr;
  MoveTestObject* object = nullptr;
  ObjectAnimComponent* component = nullptr;
  MoveTestDelivery delivery;
};

// Follows one sequence from start to finish: clip a, its row, the change to clip b, then the exit
// clip. The entity component is used because the exit clip belongs to it and not to the base
// component.
TEST_F(ObjAnimComponentTest, AnObjectPlaysATwoClipAssetWithARowAndItsExitClip) {
  LoadAssets();
  ObjAnimTestActors actors;
  GameCharactersBodies_Install(&actors);
  GameCharactersBodyMoves_Install(&actors);
  GameCharactersBodyItems_Install(&actors);
  Make(GameEntityBody_CreateAnimComponent());
  Request(1, Now());
  ASSERT_NE(component->asset, nullptr);
  ASSERT_NE(component->mainInstanceId, 0u);
  EXPECT_EQ(Main()->clipHash, Hash("objanim.a"));
  EXPECT_EQ(Main()->sortKey, kObjectAnimMainLayer);
  AnimBlendNode* node = AnimSet_FindBlendNode(&model->animSet, kObjectAnimNodeId);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->sortKey, 512u);
  // The row starts on the first update after its (zero) delay ran out.
  Frame();
  ASSERT_NE(component->rowInstanceIds[0], 0u);
  EXPECT_EQ(AnimSet_FindInstance(&model->animSet, component->rowInstanceIds[0])->sortKey, kObjectAnimRowLayer);
  // Together with the frame above this makes 12 steps of 0.1, so 1.2 has passed on the clock and
  // the component has moved on from clip a.
  for (int i = 0; i < 11; ++i) Frame();
  EXPECT_EQ(component->clip, component->asset->clips[1]);
  ASSERT_NE(Main(), nullptr);
  EXPECT_EQ(Main()->clipHash, Hash("objanim.b"));
  // Clip b carries the exit marker; a request for no asset plays the exit clip.
  ModelInstance_Update(model, 0.0f);
  Request(kAnimAssetNone, Now());
  auto* entity = static_cast<EntityAnimComponent*>(component);
  ASSERT_NE(entity->exitInstanceId, 0u);
  AnimInstance* exit = AnimSet_FindInstance(&model->animSet, entity->exitInstanceId);
  ASSERT_NE(exit, nullptr);
  EXPECT_EQ(exit->clipHash, Hash("objanim.exit"));
  EXPECT_EQ(component->active.assetId, kAnimAssetNone);
  EXPECT_FALSE(component->IsIdle());  // busy until the exit clip has finished
  // Replaces only the low byte of the word, which holds the play state, and keeps the other bits.
  // This ends the exit clip without stepping the clock through it.
  exit->playWord = (exit->playWord & ~0xFFu) | kPlayFinished;
  EXPECT_TRUE(component->IsIdle());
}

// A request is compared with the one already held, and one with a later start is kept pending
// while the running asset plays on.
TEST_F(ObjAnimComponentTest, FutureStartsAndRepeatedRequests) {
  LoadAssets();
  AxatAssetSpec other;
  other.id = 3;
  other.clips = {Fixed("objanim.exit")};
  ChunkBuilder b;
  AnimAssetWriter_Chunk(b, {other});
  ASSERT_TRUE(LoadBuilt(b, &AnimAssetList_Read));
  Make(new ObjectAnimComponent());
  Request(1, Now());
  const uint32_t first = component->mainInstanceId;
  EXPECT_TRUE(component->justStarted);
  // The same request again changes nothing.
  Request(1, component->requested.startTime);
  EXPECT_FALSE(component->requestPending);
  EXPECT_EQ(component->mainInstanceId, first);
  // A request in the future keeps the asset running until its time.
  Request(3, Now() + 0.25f);
  EXPECT_EQ(component->active.assetId, 1u);
  Frame();
  Frame();
  EXPECT_EQ(component->active.assetId, 1u);
  Frame();
  EXPECT_EQ(component->active.assetId, 3u);
  // Asset 3 has no rows, so the count left by asset 1 must not survive the change.
  EXPECT_EQ(component->rowCount, 0u);
}

// A component given only its object's mesh (as a body's gesture component
// is made) plays on that mesh; one with neither plays nothing.
TEST_F(ObjAnimComponentTest, AComponentWithOnlyItsMeshPlaysOnIt) {
  LoadAssets(0);
  Make(new ObjectAnimComponent());
  component->instance = nullptr;
  Request(1, Now());
  EXPECT_EQ(component->mainInstanceId, 0u) << "no model: nothing to play on";
  // Make overwrites the pointer and TearDown deletes only the last component, so the first one is
  // deleted here.
  delete component;
  Make(new ObjectAnimComponent());
  component->instance = nullptr;
  component->model = model;
  Request(1, Now());
  // The component fills in its missing instance from the mesh it was given, and then plays on it
  // as usual.
  EXPECT_EQ(component->instance, model);
  ASSERT_NE(Main(), nullptr);
  EXPECT_EQ(Main()->clipHash, Hash("objanim.a"));
}

// Row i is placed on sort key 4096 + i, so three rows get 4096, 4097 and 4098 and do not share a
// layer.
TEST_F(ObjAnimComponentTest, RowsOnTheirLayersAndFadingOut) {
  LoadAssets(3);
  Make(new ObjectAnimComponent());
  Request(1, Now());
  Frame();
  ASSERT_EQ(component->rowCount, 3u);
  for (uint32_t i = 0; i < 3; ++i) {
    AnimInstance* a = AnimSet_FindInstance(&model->animSet, component->rowInstanceIds[i]);
    ASSERT_NE(a, nullptr) << i;
    EXPECT_EQ(a->sortKey, 4096u + i);
  }
  // Blend kind 0: stopped at once.
  AnimInstance* a = AnimSet_FindInstance(&model->animSet, component->rowInstanceIds[0]);
  // A negative time means the row clip's own blend is used. The component drops the id at once,
  // while the instance stays in the set, marked to finish and be removed, which is why the pointer
  // fetched before the call is still checked.
  ObjectAnimComponent_FadeOutRow(component, 0, -1.0f);
  EXPECT_EQ(component->rowInstanceIds[0], 0u);
  EXPECT_TRUE(a->flags & kNodeRemoveWhenFinished);
  EXPECT_EQ(a->PendingState(), kPlayFinished);
  // A positive time fades over the time times the weight.
  AnimInstance* b = AnimSet_FindInstance(&model->animSet, component->rowInstanceIds[1]);
  // The row is only half faded in, so the requested time is scaled: 0.4 x 0.5 gives a fade of 0.2.
  // A row at part weight thus does not take the full time to disappear.
  b->inLink->fadeWeight = 0.5f;
  ObjectAnimComponent_FadeOutRow(component, 1, 0.4f);
  ASSERT_TRUE(b->inLink->IsA(kLinkFadeOut));
  EXPECT_FLOAT_EQ(static_cast<FadeOutLink*>(b->inLink)->fadeTime, 0.2f);
}

// The game object's facade fades a row the same way: its value is the
// fade's time (below 0 the row clip's own), rows past the count are left.
TEST_F(ObjAnimComponentTest, FacadeLayerWeightFadesTheRow) {
  LoadAssets(2);
  Make(new ObjectAnimComponent());
  Request(1, Now());
  Frame();
  AnimComponentBase* facade = component;
  ASSERT_EQ(facade->RowCount(), 2u);
  AnimInstance* a = AnimSet_FindInstance(&model->animSet, component->rowInstanceIds[1]);
  ASSERT_NE(a, nullptr);
  a->inLink->fadeWeight = 0.5f;
  // The value is a time and not a weight, despite the method's name: 0.1 scaled by the row's fade
  // weight 0.5 gives 0.05.
  facade->SetLayerWeight(1, 0.1f);
  EXPECT_EQ(component->rowInstanceIds[1], 0u);
  ASSERT_TRUE(a->inLink->IsA(kLinkFadeOut));
  EXPECT_FLOAT_EQ(static_cast<FadeOutLink*>(a->inLink)->fadeTime, 0.05f);
  const uint32_t kept = component->rowInstanceIds[0];
  // With two rows the valid indices are 0 and 1, so index 2 is the first one past the end and must
  // leave row 0 playing.
  facade->SetLayerWeight(2, 0.1f);
  EXPECT_EQ(component->rowInstanceIds[0], kept);
  EXPECT_NE(kept, 0u);
}

// Phases are counted in cycles and brought into the range 0 to 1: 2.25 becomes 0.25, a negative
// phase becomes 0, and a whole number such as 1e8 becomes 1 and not 0.
TEST_F(ObjAnimComponentTest, PhasesGivenToPlayOnLayer) {
  Make(new ObjectAnimComponent());
  // Nothing has been requested yet, so the component has no node; passing true has it made.
  AnimBlendNode* node = ObjectAnimComponent_GetNode(component, true);
  ASSERT_NE(node, nullptr);
  const uint32_t id = ObjectAnimComponent_PlayOnLayer(component, 0xD, 8192, Hash("objanim.a"), new BlendLink(), node,
                                                      2.25f);
  ASSERT_NE(id, 0u);
  EXPECT_FLOAT_EQ(AnimSet_FindInstance(&model->animSet, id)->phase, 0.25f);
  const uint32_t other = ObjectAnimComponent_PlayOnLayer(component, 0xD, 8192, Hash("objanim.b"), new BlendLink(),
                                                         node, -0.5f);
  EXPECT_FLOAT_EQ(AnimSet_FindInstance(&model->animSet, other)->phase, 0.0f);
  // A start long after the clip's end: whole cycles go in one step (a phase
  // of 1e8 cycles once hung the frame), a whole number lands on the end.
  const uint32_t late = ObjectAnimComponent_PlayOnLayer(component, 0xD, 8192, Hash("objanim.a"), new BlendLink(),
                                                        node, 1048576.75f);
  EXPECT_FLOAT_EQ(AnimSet_FindInstance(&model->animSet, late)->phase, 0.75f);
  const uint32_t end = ObjectAnimComponent_PlayOnLayer(component, 0xD, 8192, Hash("objanim.a"), new BlendLink(),
                                                       node, 1e8f);
  EXPECT_FLOAT_EQ(AnimSet_FindInstance(&model->animSet, end)->phase, 1.0f);
  // An animation that does not exist plays nothing.
  EXPECT_EQ(ObjectAnimComponent_PlayOnLayer(component, 0xD, 8192, Hash("missing"), new BlendLink(), node, 0.0f), 0u);
}

// While the template move runs, the component still tracks the asset and its clips but leaves the
// playing to the move, so its main instance id stays 0 throughout.
TEST_F(ObjAnimComponentTest, TheAnimTemplateMoveIsDrivenByMessages) {
  LoadAssets(0);
  object->moveManager = new MoveTestManager(object);
  auto* move = new MoveTestMove(object->moveManager, kAnimTemplateMoveId);
  // The move returns itself from Update without reaching the base, so it stays current for as long
  // as the test steps frames, until a message stops it.
  move->handOver = move;
  Make(new ObjectAnimComponent());
  // Flag bit 1: message 186 with the 56-byte request, nothing played here.
  Request(1, Now(), 0x7);
  EXPECT_EQ(object->moveManager->current, move);
  EXPECT_EQ(component->mainInstanceId, 0u);
  EXPECT_EQ(move->enters, 1);
  // Clip changes while the move runs play nothing here.
  for (int i = 0; i < 12; ++i) Frame();
  EXPECT_EQ(component->clip, component->asset->clips[1]);
  EXPECT_EQ(object->moveManager->current, move);
  EXPECT_EQ(component->mainInstanceId, 0u);
  // A new request while the move runs sends 187 to the owner.
  Request(kAnimAssetNone, Now());
  EXPECT_EQ(object->moveManager->current, nullptr);
  EXPECT_EQ(move->stops, 1);
  EXPECT_EQ(component->mainInstanceId, 0u);
}

// The cases fix which bit wins and what blocks it. Take and other together send only the take
// message, and nothing at all if an item is already in hand. Stowing needs an item in hand and a
// weapon that is not busy. The other bit sends its own message only when it stands alone.
TEST_F(ObjAnimComponentTest, MarkerBitsSpawnAndMessageTheActor) {
  ObjAnimTestActors actors;
  GameCharactersBodies_Install(&actors);
  GameCharactersBodyMoves_Install(&actors);
  GameCharactersBodyItems_Install(&actors);
  Make(GameEntityBody_CreateAnimComponent());
  AnimBlendNode* node = ObjectAnimComponent_GetNode(component, true);
  ASSERT_NE(node, nullptr);
  struct Case {
    uint32_t bits;
    bool inHand, busy;
    const char* sent;
  } cases[] = {
      {kEntityMarkerTakeItem | kEntityMarkerOtherItem, false, false, "32787"},
      {kEntityMarkerTakeItem | kEntityMarkerOtherItem, true, false, ""},
      {kEntityMarkerStowItem, true, false, "32788"},
      {kEntityMarkerStowItem, true, true, ""},
      {kEntityMarkerOtherItem, false, false, "32895"},
  };
  for (const Case& c : cases) {
    std::vector<AnimMarkerDesc> markers(1);
    markers[0] = {c.bits, 0.0f, 1.0f, 6};
    // Clips are found by name hash, so cases with the same bits need different names; the suffixes
    // for in hand and busy provide them.
    const std::string name = "objanim.marker" + std::to_string(c.bits) + (c.inHand ? "h" : "") + (c.busy ? "b" : "");
    AddTurnClip(name.c_str(), 2, 0.0f, 1.0f, markers);
    const uint32_t id =
        ObjectAnimComponent_PlayOnLayer(component, 0xD, 8192, Hash(name.c_str()), new BlendLink(), node, 0.0f);
    ASSERT_NE(id, 0u);
    actors.inHand = c.inHand;
    actors.busy = c.busy;
    // The recorder keeps adding to its list, so it is emptied to leave only what this update
    // sends.
    delivery.sent.clear();
    component->OnUpdated();
    EXPECT_EQ(delivery.Types(), c.sent) << c.bits;
    // Without this the clip would keep playing, and its marker bits would mix with those of the
    // next case.
    AnimSet_RemoveById(&model->animSet, id);
  }
  // Without an actor nothing is sent.
  actors.present = false;
  delivery.sent.clear();
  component->OnUpdated();
  EXPECT_EQ(delivery.Types(), "");
}

// The exit clip plays only for an actor that has no current move and has health left; one failing
// condition is enough to suppress it.
TEST_F(ObjAnimComponentTest, NoExitClipForADeadOrMovingActor) {
  LoadAssets(0);
  ObjAnimTestActors actors;
  GameCharactersBodies_Install(&actors);
  GameCharactersBodyMoves_Install(&actors);
  GameCharactersBodyItems_Install(&actors);
  struct Case {
    bool moving;
    float health;
    bool plays;
  } cases[] = {{false, 100.0f, true}, {true, 100.0f, false}, {false, 0.0f, false}};
  for (const Case& c : cases) {
    actors.moving = c.moving;
    actors.health = c.health;
    // The component is held in a local and not in the fixture, so the loop deletes it itself and
    // TearDown finds a null pointer.
    auto* e = static_cast<EntityAnimComponent*>(GameEntityBody_CreateAnimComponent());
    e->instance = model;
    e->ownerObject = object;
    ObjectAnimComponent_SetRequest(e, tags, AnimRequest{Now(), 1, {0, 0, 0}, {0, 0, 0, 1}, 0});
    // Calls the exit clip directly, so the marker that a request for no asset depends on plays no
    // part: clip a was added without one, yet the first case plays.
    e->PlayExitClip(tags, e->asset->exitClip);
    EXPECT_EQ(e->exitInstanceId != 0, c.plays) << c.moving << " " << c.health;
    // The start is 0.01 ahead, so the request stays pending until the next 0.1 step and is carried
    // out by the update below.
    ObjectAnimComponent_SetRequest(e, tags, AnimRequest{Now() + 0.01f, kAnimAssetNone, {0, 0, 0}, {0, 0, 0, 1}, 0});
    Time_EndFrame();
    ObjectAnimComponent_Update(e, tags);
    if (!c.plays) {
      EXPECT_TRUE(e->IsIdle());
    }
    delete e;
    // The model is shared by the cases, so its set is rebuilt empty, after the component that used
    // it is gone. Otherwise the next case would find the old node and instances.
    AnimSet_Destroy(&model->animSet);
    AnimSet_Construct(&model->animSet);
  }
}

// A component set to remove its node when idle gives the node up as soon as its asset ends, and
// the node then fades away by itself.
TEST_F(ObjAnimComponentTest, ABareNodeFadesOutWhenNothingPlays) {
  LoadAssets(0);
  ASSERT_NE(Play(model, "objanim.a", 1000), nullptr);  // the layer beneath the component's node
  Make(new ObjectAnimComponent());
  component->removeNodeWhenIdle = true;
  component->nodeParam = 100;
  Request(1, Now());
  AnimBlendNode* node = AnimSet_FindBlendNode(&model->animSet, kObjectAnimNodeId);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->flags & 0x40003u, 0x40003u);  // enabled, removed when finished
  // No default animation under a bare node: only the clip.
  EXPECT_EQ(node->ChildCount(), 1u);
  Request(kAnimAssetNone, Now() + 0.01f);
  Frame();
  EXPECT_EQ(component->mainInstanceId, 0u);
  // The component forgets the node at once, but the node stays in the set while it fades, so the
  // pointer taken earlier can still be inspected.
  EXPECT_EQ(component->nodeId, 0u);
  ASSERT_NE(node->inLink, nullptr);
  ASSERT_TRUE(node->inLink->IsA(kLinkFadeOut));
  EXPECT_FLOAT_EQ(static_cast<FadeOutLink*>(node->inLink)->fadeTime, 0.2f);
  EXPECT_TRUE(node->flags & kNodeRemovableByStop);
}

// The prop is a child object found by its key. The spawn marker creates it if the key is not in
// the child table yet, and the remove marker takes it out again.
TEST_F(ObjAnimComponentTest, PropsAreSpawnedOnceAndRemovedByTheirMarker) {
  const uint32_t propSet = 0x5E7;
  BlueprintWriterBlueprint bp;
  bp.key = kEntityPropBlueprint;
  BlueprintWriterProperty& p = bp.properties.emplace_back();
  p.key = p.set.key = propSet;
  // The key 0x77 in the property set is the one the component stores in propKey and the one the
  // child table is searched for.
  p.set.entries.push_back(AttribWriterEntry::Make(kEntityPropKeyAttr, AttribWriterValue::Hash(0x77)));
  p.set.entries.push_back(AttribWriterEntry::Make(kChildAttrMask, AttribWriterValue::Int(3)));
  ChunkBuilder blue;
  BlueprintWriter_WriteChunk(blue, 3, false, {bp});
  ASSERT_TRUE(LoadBuilt(blue, &Blueprint_HandleChunk));
  AxatAssetSpec seq;
  seq.id = 5;
  seq.clips = {Fixed("objanim.a")};
  seq.propSetKey = propSet;
  ChunkBuilder b;
  AnimAssetWriter_Chunk(b, {seq});
  ASSERT_TRUE(LoadBuilt(b, &AnimAssetList_Read));
  Make(GameEntityBody_CreateAnimComponent());
  auto* e = static_cast<EntityAnimComponent*>(component);
  Request(5, Now());
  // The request has already made the node, so it is only looked up here.
  AnimBlendNode* node = ObjectAnimComponent_GetNode(component, false);
  ASSERT_NE(node, nullptr);
  auto marked = [&](const char* name, uint32_t bits) {
    std::vector<AnimMarkerDesc> markers(1);
    markers[0] = {bits, 0.0f, 1.0f, 6};
    AddTurnClip(name, 2, 0.0f, 1.0f, markers);
    return ObjectAnimComponent_PlayOnLayer(component, 0xD, 8192, Hash(name), new BlendLink(), node, 0.0f);
  };
  // Spawn and remove together: only the spawn.
  uint32_t id = marked("objanim.both", kEntityMarkerSpawnProp | kEntityMarkerRemoveProp);
  e->OnUpdated();
  EXPECT_EQ(e->propKey, 0x77u);
  ASSERT_NE(object->childTable, nullptr);
  EXPECT_NE(ChildObjectTable_Find(object->childTable, 0x77), nullptr);
  // Already present: not spawned again.
  e->propKey = 0;
  e->OnUpdated();
  EXPECT_EQ(e->propKey, 0u);
  // Puts the key back so that the removal has a prop to act on. The clip with both bits must go as
  // well, because its spawn bit takes precedence over removal.
  e->propKey = 0x77;
  AnimSet_RemoveById(&model->animSet, id);
  id = marked("objanim.remove", kEntityMarkerRemoveProp);
  e->OnUpdated();
  EXPECT_EQ(e->propKey, 0u);
  EXPECT_EQ(ChildObjectTable_Find(object->childTable, 0x77), nullptr);
  Blueprints_ReleaseAll();
}

// Supplies the plain component when a game object asks for one; the object then owns it and
// destroys it once idle.
class ObjAnimTestService : public AnimationService {
 public:
  AnimComponentBase* NewAnimComponent() override { return new ObjectAnimComponent(); }
};

// The object creates its component on the first sequence, keeps it while the sequence runs and
// drops it once idle. The fixture's own component pointer stays null, so nothing is deleted twice.
TEST_F(ObjAnimComponentTest, GameObjectsReachTheComponentThroughTheirFacade) {
  LoadAssets(0);
  ObjAnimTestService service;
  AnimationService_Install(&service);
  AnimSequenceRequest request;
  request.startTime = Now();
  request.sequenceId = 1;
  object->PlayAnimSequence(request);
  auto* c = static_cast<ObjectAnimComponent*>(object->animComponent);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->ownerObject, object);
  EXPECT_EQ(c->active.assetId, 1u);
  object->UpdateAnimComponent();
  EXPECT_EQ(object->animComponent, c);
  request.sequenceId = kAnimAssetNone;
  // The start is slightly ahead, so the component is still there after this call; the frame step
  // makes the request due and the update then carries it out and removes the component.
  request.startTime = Now() + 0.01f;
  object->PlayAnimSequence(request);
  Time_EndFrame();
  object->UpdateAnimComponent();  // idle: destroyed
  EXPECT_EQ(object->animComponent, nullptr);
  // The service lives on this test's stack, so the global pointer is cleared before it goes out of
  // scope.
  AnimationService_Install(nullptr);
}
