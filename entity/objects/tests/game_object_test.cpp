/*
 * Covers the game object itself: its defaults, health ordered by time, messages that start
 * animations, sounds, voices and effects, submission for drawing, and the delivery of impact
 * events. Most tests send a message through HandleMessage and then read the logs kept by the
 * renderer, audio and effects doubles. Msg takes the type, the payload, its size in bytes, the
 * time and the sender. A dropped message can still answer true, so the tests look at the resulting
 * state and not just at the return value.
 */
#include <cstring>

#include "entity/objects/game_object_contacts.h"
#include "entity/objects/tests/objects_test_support.h"
#include "foundation/ids/entity_ids.h"
#include "physics/contacts/impact_events.h"
#include "foundation/time/clock.h"

class GameObjectTest : public ObjectsTestBase {};

TEST_F(GameObjectTest, ConstructionJoinsTheSetsWithTheRenderDefaults) {
  // The second argument false makes an object without a mesh, which is why modelInstance is null
  // below.
  ObjTestGameObject* o = MakeObject(500, false);
  EXPECT_EQ(GameObject_FindByGuid(500), o);
  EXPECT_TRUE(o->runtimeFlags & kRuntimeInUpdateSet);
  EXPECT_TRUE(o->placedFlags & kPlacedQueryVisible);
  EXPECT_EQ(o->renderModel.modelInstance, nullptr);
  EXPECT_EQ(o->renderModel.flags, 0x20u);
  EXPECT_EQ(o->renderModel.fade, 1.0f);
  EXPECT_EQ(o->renderModel.factor, -1.0f);
  EXPECT_EQ(o->renderModel.linked[0], 999u);
  EXPECT_EQ(o->renderModel.linked[1], 999u);
  EXPECT_FALSE(Aabb_IsValid(o->renderModel.bounds));
  EXPECT_EQ(o->parentGuid, kEntityGuidNone);
  EXPECT_FALSE(o->IsAlive());
  o->health = 0.5f;
  EXPECT_TRUE(o->IsAlive());
  // A second object under the same GUID stays out of the table.
  ObjTestGameObject* twin = MakeObject(500, false);
  EXPECT_EQ(GameObject_FindByGuid(500), o);
  (void)twin;
  EXPECT_EQ(GameObject_FindByGuid(kEntityGuidNone), nullptr);
}

TEST_F(GameObjectTest, HealthIsOrderedByTime) {
  // The object logs its hooks in calls: H with the new value for a plain change, K with the
  // requested value for a kill. A kill needs the old health above 0 and the new one at or below 0.
  ObjTestGameObject* o = MakeObject(501, false);
  GameObject_SetHealthAt(o, 1.0f, 1.0f);
  EXPECT_EQ(o->calls, "H1");
  GameObject_SetHealthAt(o, 0.0f, 2.0f);  // above 0 to 0: killed once, stores 0
  EXPECT_EQ(o->calls, "H1K0");
  EXPECT_EQ(o->health, 0.0f);
  GameObject_SetHealthAt(o, -5.0f, 3.0f);  // the old value is not above 0
  EXPECT_EQ(o->calls, "H1K0H-5");
  EXPECT_EQ(o->health, -5.0f);
  GameObject_SetHealthAt(o, 9.0f, 2.5f);  // earlier: ignored
  EXPECT_EQ(o->health, -5.0f);
  GameObject_SetHealthAt(o, 4.0f, 3.0f);  // equal time: applied
  EXPECT_EQ(o->health, 4.0f);
  GameObject_SetHealthAt(o, -1.0f, 4.0f);
  // The kill hook receives the requested -1, but the stored health is 0. The -5 earlier was stored
  // as it came, because the health was already 0 and no kill took place.
  EXPECT_EQ(o->health, 0.0f);
  EXPECT_EQ(o->calls, "H1K0H-5H4K-1");
}

TEST_F(GameObjectTest, AnimationRequestTable) {
  ObjTestGameObject* o = MakeObject(502);
  // A row gives the request and the one renderer call it must lead to, logged as animation, flags
  // in hex, start and end. When only an end is given and the animation already plays, the end is
  // moved without a restart; when another plays, a blend runs from 1 to that end.
  struct Row {
    uint32_t flags, range;
    float start;
    uint32_t endGiven;
    float end;
    bool playingSame;
    const char* expect;
  } rows[] = {
      {0x10005, 1, 0.25f, 1, 0.75f, false, "blend 77 5 0.25 0.75"},   // given end drops 0x10000
      {0x00005, 1, 0.25f, 0, 0.0f, false, "blend 77 5 0.25 1"},       // no end: 1
      {0x20005, 1, 0.25f, 0, 0.0f, false, "blend 77 20005 0.25 0"},   // 0x20000: 0
      {0x10005, 0, 0.0f, 1, 0.5f, true, "end 0.5"},                   // end alone, same animation
      {0x30005, 0, 0.0f, 1, 0.5f, false, "blend 77 20005 1 0.5"},     // end alone, another one
      {0x00005, 0, 0.0f, 0, 0.0f, false, "play 77 5"},
  };
  for (const Row& row : rows) {
    renderer.log.clear();
    renderer.playing = RenderAnimState{};
    if (row.playingSame) renderer.playing = RenderAnimState{true, 77, 0, 0.0f, 1.0f};
    // Cleared so that each row has to set kGameObjApplyNextTransform itself.
    o->objectFlags = 0;
    uint32_t w[8] = {77, 0, row.flags, 0, row.range, 0, row.endGiven, 0};
    // Start and end are floats inside a payload of integer words, so their bits are copied instead
    // of their values converted.
    std::memcpy(&w[5], &row.start, 4);
    std::memcpy(&w[7], &row.end, 4);
    EXPECT_TRUE(o->HandleMessage(Msg(8, w, 32, 6.0f)));
    ASSERT_EQ(renderer.log.size(), 1u) << row.expect;
    EXPECT_EQ(renderer.log[0], row.expect);
    EXPECT_EQ(o->animTime, 6.0f);
    EXPECT_TRUE(o->objectFlags & kGameObjApplyNextTransform);
  }
}

TEST_F(GameObjectTest, SoundEventRules) {
  ObjTestGameObject* o = MakeObject(503);
  audio.events = {{0x51}, {0x52}};
  uint32_t w[2] = {0, 0};
  EXPECT_TRUE(o->HandleMessage(Msg(178, w, 8)));  // hash 0: nothing
  EXPECT_TRUE(audio.log.empty());
  w[0] = 0x51;
  o->HandleMessage(Msg(178, w, 8));
  // The double logs hashes in decimal: 0x51 is 81 and 0x52 is 82.
  EXPECT_EQ(audio.log, (std::vector<std::string>{"trigger 81"}));
  w[0] = 0x52;
  o->HandleMessage(Msg(178, w, 8));  // one of ours plays, no restart
  EXPECT_EQ(audio.log.size(), 1u);
  w[1] = 1;
  o->HandleMessage(Msg(178, w, 8));  // restart stops the owner's events first
  EXPECT_EQ(audio.log, (std::vector<std::string>{"trigger 81", "stopowner", "trigger 82"}));
  EXPECT_TRUE(GameObject_IsPlayingSoundEvent(o, 0x52));
  EXPECT_FALSE(GameObject_IsPlayingSoundEvent(o, 0x51));
  // Once the audio side reports the event dead, UpdateSoundEvent drops the handle to -1, the value
  // for no event.
  audio.deadEvents[o->soundEvent] = true;
  o->UpdateSoundEvent();
  EXPECT_EQ(o->soundEvent, -1);
}

TEST_F(GameObjectTest, VoiceRules) {
  ObjTestGameObject* o = MakeObject(504);
  // Each definition pairs a hash with whether it loops. The log shows them in decimal, 0x61 as 97
  // and 0x62 as 98.
  audio.definitions = {{0x61, true}, {0x62, false}};
  uint32_t hash = 0x61;
  o->HandleMessage(Msg(191, &hash, 4));
  EXPECT_EQ(o->voice, 1);
  hash = 0x62;
  o->HandleMessage(Msg(191, &hash, 4));  // a looped voice fades out
  EXPECT_EQ(audio.log, (std::vector<std::string>{"play 97", "stop 1", "play 98"}));
  EXPECT_EQ(o->voice, 2);
  hash = 0x61;
  o->HandleMessage(Msg(191, &hash, 4));  // a one-shot is left to finish
  EXPECT_EQ(audio.log.back(), "play 97");
  EXPECT_EQ(audio.log[3], "detach 2");
  EXPECT_EQ(o->voice, 3);
  hash = 0x99;  // names nothing
  o->HandleMessage(Msg(191, &hash, 4));
  // An unknown hash leaves the current voice in place, so a bad request does not cost the object
  // the handle it holds.
  EXPECT_EQ(o->voice, 3);
}

TEST_F(GameObjectTest, ScriptedSequenceJoinsAndLeavesTheUpdateSet) {
  ObjTestGameObject* o = MakeObject(505);
  // The object is taken out of the update set first, so that the sequence has to put it back for
  // its updates.
  o->DisableUpdates();
  ASSERT_FALSE(o->runtimeFlags & kRuntimeInUpdateSet);
  AnimSequenceRequest request;
  request.startTime = 0.0f;
  request.sequenceId = 3;
  o->HandleMessage(Msg(61, &request, sizeof request));
  ASSERT_NE(o->animComponent, nullptr);
  EXPECT_TRUE(o->runtimeFlags & kRuntimeInUpdateSet);
  // This flag marks that the sequence brought the object into the set, so the end of the sequence
  // takes it out again. Object p below was in the set already and therefore stays.
  EXPECT_TRUE(o->objectFlags & kGameObjUpdateForAnim);
  GameObject_Update(o);
  EXPECT_NE(o->animComponent, nullptr);
  // The double finishes on the next update, not at once, so the component is gone only after the
  // call that follows.
  animation.last->finishNow = true;
  GameObject_Update(o);
  EXPECT_EQ(o->animComponent, nullptr);
  EXPECT_FALSE(o->runtimeFlags & kRuntimeInUpdateSet);

  // An object already in the set stays there.
  ObjTestGameObject* p = MakeObject(506);
  p->HandleMessage(Msg(61, &request, sizeof request));
  animation.last->finishNow = true;
  GameObject_Update(p);
  EXPECT_EQ(p->animComponent, nullptr);
  EXPECT_TRUE(p->runtimeFlags & kRuntimeInUpdateSet);
}

TEST_F(GameObjectTest, RenderSubmissionAndVisibility) {
  ObjTestGameObject* o = MakeObject(507);
  // Bits 0x2 and 0x4 each turn into a submit flag, but both together hide the object. Bit 0x2000
  // blocks submission unless the renderer option is on, while IsVisible ignores it.
  struct Row {
    uint32_t flags;
    bool option;
    bool submitted;
    uint32_t submitFlags;
    bool visible;
  } rows[] = {
      {0x20, false, true, 0, true},
      {0x22, false, true, kRenderSubmitFlag2, true},
      {0x24, false, true, kRenderSubmitFlag4, true},
      {0x26, false, false, 0, false},
      {0x2020, false, false, 0, true},
      {0x2020, true, true, 0, true},
  };
  for (const Row& row : rows) {
    renderer.submits.clear();
    renderer.option = row.option;
    o->renderModel.flags = row.flags;
    o->SubmitForRender();
    EXPECT_EQ(renderer.submits.size(), row.submitted ? 1u : 0u) << row.flags;
    if (row.submitted && !renderer.submits.empty()) {
      EXPECT_EQ(renderer.submits[0], row.submitFlags);
    }
    EXPECT_EQ(o->IsVisible(), row.visible) << row.flags;
  }
  // Back to flags that would be drawn, so that message 27 alone accounts for the object being
  // hidden.
  o->renderModel.flags = 0x20;
  o->HandleMessage(Msg(27, nullptr, 0));  // hidden
  renderer.submits.clear();
  o->SubmitForRender();
  EXPECT_TRUE(renderer.submits.empty());
  EXPECT_FALSE(o->IsVisible());
}

TEST_F(GameObjectTest, EffectsOnlyWhileRunningWithMeshAndTemplate) {
  ObjTestGameObject* o = MakeObject(508);
  MeshOf(o)->bounds = Aabb{0, 2, 0, 2, 0, 2};
  uint32_t w[3] = {0x77, 0, 0};
  o->HandleMessage(Msg(94, w, 12));
  ASSERT_EQ(effects.spawns.size(), 1u);
  // With bone 0 the effect appears at the centre of the mesh bounds: (0 + 2) / 2 is 1.
  EXPECT_EQ(effects.spawns[0].x, 1.0f);
  EXPECT_EQ(effects.lastKind, kFxKindObject);
  w[1] = kObjTestBoneB;
  o->HandleMessage(Msg(94, w, 12));
  ASSERT_EQ(effects.spawns.size(), 2u);
  EXPECT_EQ(effects.spawns[1].y, 2.0f);
  w[1] = 0xDEAD;  // missing bone
  o->HandleMessage(Msg(94, w, 12));
  EXPECT_EQ(effects.spawns.size(), 2u);
  w[1] = kObjTestBoneA;
  w[2] = 1;  // attached effect node
  o->HandleMessage(Msg(94, w, 12));
  ASSERT_NE(MeshOf(o)->nodes, nullptr);
  EXPECT_EQ(MeshOf(o)->nodes->kind, kAttachNodeEffect);
  EntityCore_SetActive(o, false);
  w[2] = 0;
  o->HandleMessage(Msg(94, w, 12));
  // Still 2: the attached effect became a node on the mesh and not a spawn, and the inactive
  // object ignored the last message.
  EXPECT_EQ(effects.spawns.size(), 2u);

  // 213: a point node turned from +z toward the local direction.
  EntityCore_SetActive(o, true);
  // The payload is a template, a bone index, an offset of (1, 2, 3) and a direction of (0, 1, 0).
  // The node's rotation must therefore carry +z onto +y.
  float m[8] = {0, 0, 1, 2, 3, 0, 1, 0};
  uint32_t tmpl = 0x78, index = 1;
  std::memcpy(&m[0], &tmpl, 4);
  std::memcpy(&m[1], &index, 4);
  o->HandleMessage(Msg(213, m, 32));
  AttachNode* n = MeshOf(o)->nodes;
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->boneIndex, 1);
  Vec3 turned;
  Quat_RotateVec3(n->rotation, &turned, Vec3{0, 0, 1});
  EXPECT_NEAR(turned.y, 1.0f, 1e-5f);
}

TEST_F(GameObjectTest, ShortPayloadsAndForeignSendersAreDropped) {
  ObjTestGameObject* o = MakeObject(509);
  audio.definitions = {{0x61, true}};
  uint32_t w[10] = {0x61};
  // The payload is a single 4-byte hash, so 3 bytes are too few and no voice starts.
  EXPECT_TRUE(o->HandleMessage(Msg(191, w, 3)));
  EXPECT_TRUE(audio.log.empty());
  struct Row {
    uint16_t type;
    uint32_t need;
  } rows[] = {{207, 40}, {181, 36}, {8, 32}, {213, 32}, {184, 28}, {182, 24}, {26, 12}, {94, 12}, {123, 12},
              {128, 8},  {178, 8},  {179, 8}, {180, 8}, {124, 4},  {191, 4}, {165, 1}};
  for (const Row& row : rows) EXPECT_EQ(GameObject_MinPayload(row.type), row.need) << row.type;
  // 184 with 27 bytes moves nothing.
  float t[7] = {5, 5, 5, 0, 0, 0, 1};
  o->HandleMessage(Msg(184, t, 27));
  EXPECT_EQ(o->position.x, 0.0f);
  o->HandleMessage(Msg(184, t, 28));
  EXPECT_EQ(o->position.x, 5.0f);

  // From another machine: only the host or the owner.
  ASSERT_TRUE(NetGame_Begin([](NetMessage*) { return true; }));
  NetGame_Get()->networked = true;
  NetGame_Get()->hostPlayerId = 1;
  // A new value, so that an applied message can be told from the 5 already stored.
  t[0] = 9;
  o->HandleMessage(Msg(184, t, 28, 1.0f, 4));
  EXPECT_EQ(o->position.x, 5.0f);
  o->HandleMessage(Msg(184, t, 28, 1.0f, 1));
  EXPECT_EQ(o->position.x, 9.0f);
  // The sender rule covers messages without a payload too: type 2 from player 4 does not make the
  // object pending.
  o->HandleMessage(Msg(2, nullptr, 0, 1.0f, 4));
  EXPECT_FALSE(EntityCore_IsPending(o));
}

TEST_F(GameObjectTest, UpdateMovesTheMeshAndProcessesEventsOncePerFrame) {
  ObjTestGameObject* o = MakeObject(510);
  o->SetTransform(Vec3{1, 2, 3}, Matrix3_Identity());
  GameObject_Update(o);
  GameObject_Update(o);
  EXPECT_EQ(MeshOf(o)->updates, 2);
  // The clock is not advanced between the two updates, so they fall in one frame: the mesh is
  // updated twice but its events run once.
  EXPECT_EQ(MeshOf(o)->eventRuns, 1);
  EXPECT_EQ(MeshOf(o)->position.z, 3.0f);
}

TEST_F(GameObjectTest, ControllerDrivesByModeMasks) {
  ObjTestGameObject* o = MakeObject(511);
  auto* c = new MotionController();
  // Static because the controller keeps the address, and the object holding the controller can
  // outlive the test body.
  static uint32_t mode;
  mode = 0x4000 | 0x200;
  c->mode = &mode;
  c->position = Vec3{7, 0, 0};
  c->velocity = Vec3{0, 1, 0};
  o->controller = c;
  EXPECT_EQ(o->GetPosition().x, 7.0f);
  Vec3 v;
  o->GetVelocity(&v);
  EXPECT_EQ(v.y, 1.0f);
  // The controller's position counts only in certain modes. Under 0x4200 the object reports x 7;
  // under 0x6000 it falls back to its own 0, though it still has the controller.
  mode = 0x6000;  // another mode: the placed object's own transform
  EXPECT_EQ(o->GetPosition().x, 0.0f);
  EXPECT_TRUE(o->HasController());
}

TEST_F(GameObjectTest, NullMessageAndChildMessagesCreateTheTable) {
  ObjTestGameObject* o = MakeObject(512);
  EXPECT_FALSE(o->HandleMessage(nullptr));
  uint32_t key = 5;
  EXPECT_EQ(o->childTable, nullptr);
  // The table is made on the first child message, even though key 5 names no child.
  EXPECT_TRUE(o->HandleMessage(Msg(124, &key, 4)));
  EXPECT_NE(o->childTable, nullptr);
  EXPECT_EQ(o->childTable->kindHash, kChildTableKindHash);
}

// The frame's impact events reach the game objects of both owners, each
// seeing the contact from its own side; the world (owner 0) is no object.
TEST_F(GameObjectTest, TheFramesImpactEventsReachBothObjects) {
  ObjTestGameObject* a = MakeObject(710);
  ObjTestGameObject* b = MakeObject(711);
  ImpactEvent* between = ImpactEvent_Allocate();
  ImpactEvent* world = ImpactEvent_Allocate();
  ASSERT_NE(between, nullptr);
  ASSERT_NE(world, nullptr);
  *between = ImpactEvent{{0, 0, 0, 0}, {0, 3, 0, 0}, {0, 1, 0, 0}, 710, 711, 4, 5, 0, nullptr};
  *world = ImpactEvent{{0, 0, 0, 0}, {0, 3, 0, 0}, {0, -1, 0, 0}, 711, 0, 5, 0, 9, nullptr};
  // The pair is pushed first and the world's event second, yet object b sees the world's event
  // first: the last one pushed is delivered first.
  ImpactEvent_Push(between);
  ImpactEvent_Push(world);
  GameObject_DeliverContacts();
  ImpactEvents_FreePool();
  // A call reads as own part, other owner and the normal's y. Object a sees part 4 against 711
  // with normal 1; b sees the same contact as part 5 against 710 with the normal turned to -1.
  EXPECT_EQ(a->calls, "C4>711n1");
  EXPECT_EQ(b->calls, "C5>0n-1C5>710n-1") << "the world's contact, then the other side of the pair's";
  // Neither GUID 7777 nor owner 0 is an object here, so there is no one to deliver to and the
  // answer is false.
  const ImpactEvent strangers{{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 1, 0, 0}, 7777, 0, 1, 0, 0, nullptr};
  EXPECT_FALSE(GameObject_DeliverContact(&strangers));
}
