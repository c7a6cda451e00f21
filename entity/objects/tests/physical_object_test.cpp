/*
 * Exercises a physical object through its own calls and through HandleMessage: damage, messages,
 * attachment, state changes, behaviour, properties, network records and rays. Each test then reads
 * the object's fields together with what it caused outside: messages in the recorder and the logs
 * of the tree and spawner doubles. Those records pile up during a test, so expected values are
 * either running totals or follow a clear. Event links are checked through scripts loaded from a
 * level file built in memory, so a link that fires appears as a posted message numbered from 200.
 */
#include <cmath>
#include <cstring>

#include "entity/core/entity_registry.h"
#include "entity/core/explosion_definition.h"
#include "entity/placed/query_tree.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/streams/variant.h"
#include "entity/objects/tests/physical_test_support.h"
#include "entity/scripts/message_scripts.h"
#include "foundation/memory/heap.h"
#include "foundation/streams/memory_stream.h"
#include "physics/bodies/physics_body.h"
#include "physics/bodies/physics_handle.h"
#include "physics/geometry/ray_query.h"
#include "physics/world/physics_world.h"
#include "resources/chunk_dispatcher.h"
#include "tools/message_script_writer.h"

class PhysicalObjectTest : public PhysicalObjectsTest {
 protected:
  void TearDown() override {
    // The handler and the script table are not part of the fixture's own state, so they are
    // removed here or the next test would start with this one's scripts.
    ChunkDispatcher_Install(ChunkTag("SMSG"), nullptr);
    MessageScriptTable_Free();
    PhysicalObjectsTest::TearDown();
  }
  // Script i of the level's table posts message 200 + i to its subject.
  void LoadScripts(uint32_t count) {
    ASSERT_TRUE(MessageScripts_InstallChunkHandler());
    std::vector<MessageScriptWriterScript> scripts(count);
    for (uint32_t i = 0; i < count; ++i) {
      MessageScriptWriterEntry e;
      e.type = uint16_t(200 + i);
      e.destination = kNetDestLocalObject;
      scripts[i].entries.push_back(e);
    }
    const std::vector<uint8_t> file = MessageScriptWriter_File(9, scripts);
    MemReadStream s(file.data(), uint32_t(file.size()));
    ASSERT_TRUE(ChunkReader_ReadFileHeader(&s));
    // The installed handler does the work for each chunk; the loop only runs until no further
    // chunk is dispatched.
    while (Chunk_Dispatch(&s, -1)) {
    }
  }
  void Link(PhysicalObject* o, std::initializer_list<EventLink> links) {
    // Meant for an object that has no links yet: the pointer is simply replaced. The array comes
    // from the engine heap, since the object holds it from here on.
    o->linkCount = int32_t(links.size());
    o->links = static_cast<EventLink*>(Heap_AllocArray(sizeof(EventLink), links.size()));
    std::memcpy(o->links, links.begin(), links.size() * sizeof(EventLink));
  }
  int CountPosted(uint16_t type) const {
    int n = 0;
    // Counts everything posted since the test began, so a repeated check with the same number
    // proves that nothing new was sent.
    for (const PhysTestPosted& p : recorder.posted) n += p.type == type;
    return n;
  }
};

TEST_F(PhysicalObjectTest, DefaultsSetAndClassTwoCreator) {
  PhysicalObject* o = MakePhysical(700);
  EXPECT_EQ(o->handle, nullptr);
  EXPECT_EQ(o->netFlags, 0u);
  EXPECT_EQ(o->animFlags, 0x10000u);
  EXPECT_EQ(o->animEnd, 1.0f);
  EXPECT_EQ(o->health, 1.0f);
  EXPECT_EQ(o->maxHealth, 1.0f);
  EXPECT_EQ(o->shapeKey, 0xFFFFFFFFu);
  EXPECT_EQ(o->parentGuid, kEntityGuidNone);
  EXPECT_EQ(o->savedBodyType, 2);
  EXPECT_EQ(o->texAnimSpeed, 100);
  EXPECT_TRUE(o->IsSavedInState());
  EXPECT_TRUE(o->IsA(2));
  EXPECT_EQ(PhysicalObject_FindByGuid(700), o);
  EXPECT_EQ(PhysicalObject_GetPosition(o).x, 0.0f);  // no body: the origin
  // A second object under the same GUID stays out of the set.
  PhysicalObject* twin = MakePhysical(700);
  // The first object keeps the GUID; the twin exists but cannot be found by it.
  EXPECT_EQ(PhysicalObject_FindByGuid(700), o);
  (void)twin;

  PhysicalObjects_Install();
  EntityRegistry_SetCapacity(kEntityRegistryEngineCapacity);
  EntityRegistry_RegisterEngineClasses();
  const EntityClassEntry* entry = EntityRegistry_FindEntity(2);
  ASSERT_NE(entry, nullptr);
  EXPECT_STREQ(entry->name, "OrvexEntityClass_PhysicalObject");
  Entity* made = entry->create(701);
  ASSERT_NE(made, nullptr);
  // Made by the class entry and not by MakePhysical, so it has to be added to the fixture's list
  // by hand.
  made_.push_back(made);
  EXPECT_EQ(PhysicalObject_FindByGuid(701), static_cast<PhysicalObject*>(made));
  EntityRegistry_Release();
}

TEST_F(PhysicalObjectTest, HealthThresholdsFireOnceWhenCrossed) {
  LoadScripts(2);
  PhysicalObject* o = MakePhysical(710);
  o->maxHealth = 100.0f;
  o->health = 60.0f;
  o->localFlags |= kPhysLocalDamageable;
  // Each pair is a key and a script index: crossing half health runs script 0 and posts 200, the
  // kill runs script 1 and posts 201.
  Link(o, {{65, 0}, {3, 1}});  // 50 percent; killed
  // 60 to 55 stays above the threshold of 50, so nothing fires yet.
  PhysicalObject_ApplyDamage(o, 5.0f);
  EXPECT_EQ(o->health, 55.0f);
  EXPECT_EQ(CountPosted(200), 0);
  PhysicalObject_ApplyDamage(o, 10.0f);  // 55 -> 45 crosses 50
  EXPECT_EQ(CountPosted(200), 1);
  // 45 to 30 lies wholly below 50. The threshold fires on the crossing, not for being under it.
  PhysicalObject_ApplyDamage(o, 15.0f);  // from 45: already below
  EXPECT_EQ(CountPosted(200), 1);
  EXPECT_EQ(CountPosted(201), 0);
  // 30 - 100 is held at 0, not stored as a negative value.
  PhysicalObject_ApplyDamage(o, 100.0f);  // killed once: key 3
  EXPECT_EQ(o->health, 0.0f);
  EXPECT_EQ(CountPosted(201), 1);
  PhysicalObject_ApplyDamage(o, 1.0f);  // dead: nothing more
  EXPECT_EQ(CountPosted(201), 1);

  PhysicalObject* plain = MakePhysical(711);
  plain->health = 5.0f;
  PhysicalObject_ApplyDamage(plain, 2.0f);  // not damageable
  EXPECT_EQ(plain->health, 5.0f);
  plain->localFlags |= kPhysLocalDamageable;
  // While a level is being cleared even a damageable object takes no damage. The switch is global,
  // so it is turned off again straight after the call.
  EntityLevel_SetClearing(true);
  PhysicalObject_ApplyDamage(plain, 2.0f);
  EntityLevel_SetClearing(false);
  EXPECT_EQ(plain->health, 5.0f);
}

TEST_F(PhysicalObjectTest, KilledNotifiesBehaviourAndSpawners) {
  PhysicalObject* o = MakePhysical(712);
  o->StartBehaviour();
  ASSERT_NE(trees.last, nullptr);
  spawners.spawned = 712;
  o->localFlags |= kPhysLocalDamageable;
  // Default health is 1, so 2 points kill. The tree's log gains "m4", message 4, after the "S" of
  // its start.
  PhysicalObject_ApplyDamage(o, 2.0f);
  EXPECT_EQ(trees.last->log, "Sm4");
  EXPECT_EQ(spawners.log, "p712kr712c712k");
  // Cleared so that the release is compared alone and not appended to the entries of the kill.
  spawners.log.clear();
  spawners.claim = true;
  o->OnDestroyNotice();  // release: the tree goes, spawners told (not killed)
  // The k marks of the kill above are missing, which is how the log shows that a release is not
  // reported as a death.
  EXPECT_EQ(spawners.log, "p712c712");
  EXPECT_EQ(o->behaviour, nullptr);
  EXPECT_EQ(o->localFlags & kPhysLocalHasBehaviour, 0u);
  EXPECT_TRUE(o->coreFlags & kCoreFlagDestroyNoticeDone);
}

TEST_F(PhysicalObjectTest, MessageTableRows) {
  PhysicalObject* o = MakePhysical(720, true);
  // The speed is stored in hundredths, cut to a whole number and held within 16 bits: 1.999 gives
  // 199 and not 200, -3 gives 0, and 1e9 gives 65535.
  struct TexRow {
    float value;
    uint16_t expect;
  } rows[] = {{0.5f, 50}, {1.999f, 199}, {-3.0f, 0}, {1e9f, 65535}};
  for (const TexRow& row : rows) {
    uint8_t p[12];
    const uint32_t flags = 0x3, word = 0x1207;
    // Payload layout: flags at byte 0, the index word at 4 and the speed as a float at 8. Only the
    // low byte of the index word is kept, so 0x1207 becomes 7.
    std::memcpy(p, &flags, 4);
    std::memcpy(p + 4, &word, 4);
    std::memcpy(p + 8, &row.value, 4);
    EXPECT_TRUE(o->HandleMessage(Msg(26, p, 12)));
    EXPECT_EQ(o->texAnimSpeed, row.expect) << row.value;
    EXPECT_EQ(o->texAnimIndex, 0x07);
  }
  const float nan = std::nanf("");
  uint8_t p[12] = {2, 0, 0, 0, 0, 0, 0, 0};
  std::memcpy(p + 8, &nan, 4);
  o->HandleMessage(Msg(26, p, 12));
  EXPECT_EQ(o->texAnimSpeed, 65535);  // NaN leaves it
  // Four rows and the NaN message: a value that cannot be used does not stop the message from
  // being forwarded.
  EXPECT_EQ(CountPosted(26), 5);       // each forwarded
  // One byte short of the 12 needed, so it is neither applied nor forwarded.
  o->HandleMessage(Msg(26, p, 11));     // short: dropped whole
  EXPECT_EQ(CountPosted(26), 5);
  EXPECT_EQ(recorder.posted[0].flags & kNetMessageForwarded, kNetMessageForwarded);
  EXPECT_EQ(recorder.posted[0].target, 720u);

  // 30 turns collisions off (body disabled), 29 back on.
  o->HandleMessage(Msg(30, nullptr, 0));
  EXPECT_TRUE(o->netFlags & kPhysNetCollisionsOff);
  // The flag alone is not enough: the body itself must be disabled as well, and enabled again by
  // message 29.
  EXPECT_TRUE(o->handle->body->flags & kBodyDisabled);
  o->HandleMessage(Msg(29, nullptr, 0));
  EXPECT_FALSE(o->netFlags & kPhysNetCollisionsOff);
  EXPECT_FALSE(o->handle->body->flags & kBodyDisabled);

  // 38 damageable, 104 restores health.
  const uint8_t on = 1;
  o->HandleMessage(Msg(38, &on, 1));
  EXPECT_TRUE(o->localFlags & kPhysLocalDamageable);
  o->health = 0.25f;
  // Set apart from the default of 1, so the check shows that health is restored to this object's
  // own maximum.
  o->maxHealth = 3.0f;
  o->HandleMessage(Msg(104, nullptr, 0));
  EXPECT_EQ(o->health, 3.0f);
}

TEST_F(PhysicalObjectTest, EarlyAnimationRequestWaitsForTheInWorldObject) {
  PhysicalObject* o = MakePhysical(730);
  const uint32_t first[2] = {1, 0}, second[2] = {2, 0};
  o->HandleMessage(Msg(61, first, 8));
  // There is a single waiting place, so a later request overwrites the earlier one instead of
  // queueing behind it.
  o->HandleMessage(Msg(61, second, 8));  // replaces the first
  EXPECT_TRUE(recorder.posted.empty());
  o->Update();  // still no in-world object
  EXPECT_TRUE(recorder.posted.empty());
  // A game object with the same GUID is the in-world counterpart the waiting request needs.
  MakeObject(730, false);
  o->Update();
  ASSERT_EQ(recorder.posted.size(), 1u);
  EXPECT_EQ(recorder.posted[0].type, 61);
  // The 2 comes from the second payload; the first request was dropped and is not sent late.
  EXPECT_EQ(recorder.posted[0].payload[0], 2);
  EXPECT_EQ(o->deferredMessage, nullptr);
  // The waiting place was emptied by the send, so another update must not send the request again.
  o->Update();
  EXPECT_EQ(recorder.posted.size(), 1u);
  o->HandleMessage(Msg(61, first, 8));  // now forwarded at once
  EXPECT_EQ(recorder.posted.size(), 2u);
}

TEST_F(PhysicalObjectTest, AttachmentKindsAndRefusals) {
  PhysicalObject* parent = MakePhysical(740, true);
  PhysicalObject* o = MakePhysical(741, true);
  // The last argument asks for a kinematic attachment: the body follows as kinematic, and its
  // former type is saved so that the detach can restore it.
  ASSERT_TRUE(PhysicalObject_AttachToParent(o, 740, 0xB0, true));
  EXPECT_EQ(o->parentGuid, 740u);
  EXPECT_TRUE(o->netFlags & kPhysNetKinematicAttach);
  EXPECT_EQ(o->handle->type, kPhysicsBodyKinematic);
  EXPECT_EQ(o->savedBodyType, kPhysicsBodyDynamic);
  // The child ignores its parent's body, so the two do not push each other apart while attached;
  // the detach sets this back to -1.
  EXPECT_EQ(o->handle->body->ignoredBodyId, parent->handle->bodyId);
  ASSERT_EQ(recorder.posted.size(), 1u);
  EXPECT_EQ(recorder.posted[0].type, 180);
  EXPECT_TRUE(recorder.posted[0].flags & kNetMessageReliable);
  // Already attached: refused, nothing posted.
  EXPECT_FALSE(PhysicalObject_AttachToParent(o, 740, 0, false));
  EXPECT_FALSE(PhysicalObject_AttachWithOffset(o, 740, Vec3{0, 0, 0}, Quat_Identity(), 0));
  EXPECT_EQ(recorder.posted.size(), 1u);
  // Undoes each part of the attachment: parent, body type, ignored body and net flag. It posts 183
  // to match the 180 of the attach.
  ASSERT_TRUE(PhysicalObject_Detach(o));
  EXPECT_EQ(o->parentGuid, kEntityGuidNone);
  EXPECT_EQ(o->handle->type, kPhysicsBodyDynamic);
  EXPECT_EQ(o->handle->body->ignoredBodyId, -1);
  EXPECT_FALSE(o->netFlags & kPhysNetKinematicAttach);
  EXPECT_EQ(recorder.Types(), (std::vector<uint16_t>{180, 183}));
  // With no parent left there is nothing to undo, so a second detach is refused.
  EXPECT_FALSE(PhysicalObject_Detach(o));

  // Not kinematic: the body is disabled until the detach.
  ASSERT_TRUE(PhysicalObject_AttachToParent(o, 740, 0, false));
  EXPECT_TRUE(o->handle->body->flags & kBodyDisabled);
  ASSERT_TRUE(PhysicalObject_Detach(o));
  EXPECT_FALSE(o->handle->body->flags & kBodyDisabled);

  // Without a message pool nothing can be posted: refused, unchanged.
  NetGame_End();
  EXPECT_FALSE(PhysicalObject_AttachToParent(o, 740, 0, true));
  // The refusal must leave no half-made attachment: neither the parent nor the body type has
  // changed.
  EXPECT_EQ(o->parentGuid, kEntityGuidNone);
  EXPECT_EQ(o->handle->type, kPhysicsBodyDynamic);
}

TEST_F(PhysicalObjectTest, PeersMaySendOnlyWhatTheirRoleAllows) {
  PhysicalObject* o = MakePhysical(750, true);
  Networked();
  struct Row {
    uint16_t type;
    uint32_t sender;
    bool applied;
  } rows[] = {
      {30, 1, true},  {29, 2, false}, {29, 1, true},    // collisions: host only
      {27, 2, true},  {28, 5, false}, {28, 1, true},    // hide: host or owner
      {104, 2, false}, {104, 1, true},
  };
  for (const Row& row : rows) {
    const uint32_t before = o->netFlags;
    // Set below the maximum for each row, so that an accepted 104 is visible as a change.
    o->health = 0.5f;
    o->HandleMessage(Msg(row.type, nullptr, 0, 1.0f, row.sender));
    // Message 104 acts on health and the others on the net flags, so each row looks at the value
    // its own message can change.
    const bool changed = row.type == 104 ? o->health != 0.5f : o->netFlags != before;
    EXPECT_EQ(changed, row.applied) << row.type << " from " << row.sender;
  }
  const uint8_t on = 1;
  o->HandleMessage(Msg(38, &on, 1, 1.0f, 2));  // owner may not switch damage
  EXPECT_FALSE(o->localFlags & kPhysLocalDamageable);
  // No object with this GUID is made here: the parent is recorded by number, so the test needs no
  // second object.
  const uint32_t attach[2] = {999999, 0};
  o->HandleMessage(Msg(179, attach, 8, 1.0f, 7));  // a stranger
  EXPECT_EQ(o->parentGuid, kEntityGuidNone);
  o->HandleMessage(Msg(179, attach, 8, 1.0f, 2));  // the owner
  EXPECT_EQ(o->parentGuid, 999999u);
}

TEST_F(PhysicalObjectTest, StateTransitionsOrderBehaviourMessagesAndParking) {
  PhysicalObject* o = MakePhysical(760, true);
  o->StartBehaviour();
  PhysTestTree* tree = trees.last;
  ASSERT_NE(tree, nullptr);
  tree->log.clear();
  // The log writes each message as "m" and its number, with the freeze value after a colon, so
  // "m42:1" is freeze and "m42:0" unfreeze.
  o->SendInitialState(3);  // frozen: freeze message, then parked
  EXPECT_EQ(tree->log, "m42:1");
  EXPECT_TRUE(o->localFlags & kPhysLocalParked);
  EXPECT_TRUE(o->handle->body->flags & kBodyDisabled);
  tree->log.clear();
  // Leaving state 3 sends message 3 before the unfreeze, and the body is enabled again.
  o->OnStateTransition(3, 1);  // unfreeze: activate, unfreeze message
  EXPECT_EQ(tree->log, "m3m42:0");
  EXPECT_FALSE(o->localFlags & kPhysLocalParked);
  EXPECT_FALSE(o->handle->body->flags & kBodyDisabled);
  tree->log.clear();
  o->OnStateTransition(1, 3);
  EXPECT_EQ(tree->log, "m42:1");
  tree->log.clear();
  // Shows the other branch: a tree that is already enabled needs no message 3, so only the
  // unfreeze arrives.
  tree->flags |= kBTInstanceEnabled;
  o->OnStateTransition(3, 1);  // an enabled tree gets only the unfreeze
  EXPECT_EQ(tree->log, "m42:0");
  tree->flags = 0;
  tree->log.clear();
  // State 0 parks the object as state 3 does, but the tree hears message 4 in place of a freeze.
  o->OnStateTransition(1, 0);
  EXPECT_EQ(tree->log, "m4");
  EXPECT_TRUE(o->localFlags & kPhysLocalParked);
  tree->log.clear();
  o->OnStateTransition(0, 1);
  EXPECT_EQ(tree->log, "m3");
  EXPECT_FALSE(o->localFlags & kPhysLocalParked);
  // A busy tree gets the copy queued, handled once it is idle.
  tree->log.clear();
  // A busy tree must not be entered again, so the message waits in its queue; it reaches the log
  // only when the queue is drained after busy is cleared.
  tree->busy = 1;
  o->OnStateTransition(1, 0);
  EXPECT_EQ(tree->log, "");
  EXPECT_EQ(tree->queueCount, 1u);
  tree->busy = 0;
  BTInstance_DrainEvents(tree);
  EXPECT_EQ(tree->log, "m4");
  // Collisions off: parking leaves the body alone.
  PhysicalObject* off = MakePhysical(761, true);
  // With collisions off the object is not marked as parked either, so a later return to state 1
  // has no parking to undo.
  PhysicalObject_SetNetFlags(off, kPhysNetCollisionsOff);
  off->OnStateTransition(1, 0);
  EXPECT_FALSE(off->localFlags & kPhysLocalParked);
}

TEST_F(PhysicalObjectTest, BehaviourStartStopAndFailure) {
  PhysicalObject* o = MakePhysical(770);
  // A failed start must leave both pointers null and the flag clear, as if it had not been tried;
  // the start that follows then succeeds on the same object.
  trees.fail = true;
  o->StartBehaviour();
  EXPECT_EQ(o->behaviour, nullptr);
  EXPECT_EQ(o->behaviourOwner, nullptr);
  EXPECT_EQ(o->localFlags & kPhysLocalHasBehaviour, 0u);
  trees.fail = false;
  o->StartBehaviour();
  ASSERT_NE(o->behaviour, nullptr);
  // The owner points back at the object, which links the tree to what it controls.
  EXPECT_EQ(o->behaviourOwner->target, o);
  EXPECT_EQ(trees.last->log, "S");
  o->StartBehaviour();  // already there: one tree
  EXPECT_EQ(trees.made, 1);
  o->InitialiseState();
  EXPECT_EQ(trees.last->log, "Sm3R");  // the state announced: Activate, then the restart
  PhysTestTree* tree = trees.last;
  // A null blueprint is still passed on to the tree, which logs it as "B".
  o->ApplyBlueprint(nullptr);
  EXPECT_EQ(tree->log, "Sm3RB");
  o->StopBehaviour();
  EXPECT_EQ(o->behaviour, nullptr);
  EXPECT_EQ(o->behaviourOwner, nullptr);
}

TEST_F(PhysicalObjectTest, RadialPushFromTheMessage) {
  PhysicalObject* o = MakePhysical(780, true, Vec3{0, 0, 0});
  // No definitions blueprint: the push finds no definition and does nothing.
  uint8_t p[28] = {};
  const uint32_t source = kEntityGuidNone, key = 0x1234;
  // The message holds the source GUID at byte 12 and the definition key at byte 16; the rest stays
  // zero.
  std::memcpy(p + 12, &source, 4);
  std::memcpy(p + 16, &key, 4);
  o->HandleMessage(Msg(116, p, 28));
  EXPECT_EQ(o->handle->body->linearVelocity.y, 0.0f);
  // The radial push itself: along centre - origin, (0, 1, 0) at distance 0.
  ExplosionDefinition def{};
  def.innerRadius = 1.0f;
  def.outerRadius = 2.0f;
  // Inner and outer push are equal, so the expected result is 4 wherever the falloff between the
  // radii is evaluated.
  def.pushInner = 4.0f;
  def.pushOuter = 4.0f;
  // Origin and centre coincide, so there is no direction to normalise and the push falls back to
  // straight up.
  o->ApplyRadialPush(Vec3{0, 0, 0}, Vec3{0, 0, 0}, def, 999);
  // Stored per step.
  const float step = Physics_World()->stepLength;
  // The body stores velocity per step, so dividing by the step length gives back the push of 4.
  EXPECT_NEAR(o->handle->body->linearVelocity.y / step, 4.0f, 1e-3f);
  EXPECT_NEAR(o->handle->body->linearVelocity.x / step, 0.0f, 1e-4f);
}

TEST_F(PhysicalObjectTest, PropertiesAnswerFromTheObject) {
  PhysicalObject* o = MakePhysical(790, true, Vec3{1, 2, 3});
  o->maxHealth = 4.0f;
  o->health = 5.0f;
  VariantPtr v{nullptr};
  // The answer is health as a percentage: 5 of 4 would be 125 and is held at 100.
  ASSERT_TRUE(o->GetProperty(0x9F6F5F1Du, &v, nullptr));
  EXPECT_EQ(Variant_Cast<VariantFloat>(v.value)->payload, 100.0f);  // clamped
  // A maximum of 0 must give 0 and not the result of a division by zero.
  o->maxHealth = 0.0f;
  o->GetProperty(0x9F6F5F1Du, &v, nullptr);
  EXPECT_EQ(Variant_Cast<VariantFloat>(v.value)->payload, 0.0f);
  VariantPtr_Release(&v);
  ASSERT_TRUE(o->GetProperty(0x02A6AF24u, &v, nullptr));
  const VariantVec3Value* p = Variant_Cast<VariantVec3Value>(v.value);
  ASSERT_NE(p, nullptr);
  EXPECT_NEAR(p->payload.y, 2.0f, 1e-5f);
  VariantPtr_Release(&v);
  ASSERT_TRUE(o->GetProperty(0x727910FEu, &v, nullptr));
  EXPECT_EQ(Variant_Cast<VariantBool>(v.value)->payload, 0);
  VariantPtr_Release(&v);
  ASSERT_TRUE(o->GetProperty(0xEFFAEBDCu, &v, nullptr));  // no in-world object
  EXPECT_EQ(Variant_Cast<VariantBool>(v.value)->payload, 0);
  VariantPtr_Release(&v);
}

TEST_F(PhysicalObjectTest, NetStateRecordAndRayTest) {
  PhysicalObject* o = MakePhysical(795, true, Vec3{0, 0, 5});
  o->models[0] = 0x11;
  o->animId = 0;
  o->animFlags = 0x55;
  o->netFlags = 0x21;
  o->texAnimSpeed = 250;
  o->texAnimIndex = 9;
  uint8_t record[80];
  // Filled with a pattern other than zero, so a field the writer skips cannot pass as a correct 0.
  std::memset(record, 0xEE, sizeof(record));
  PhysicalObject_WriteNetState(o, record);
  uint32_t word;
  std::memcpy(&word, record + 48, 4);
  // animFlags is 0x55, yet 0 is written, because animId is 0 and flags mean nothing without an
  // animation.
  EXPECT_EQ(word, 0u);  // no animation: no flags
  std::memcpy(&word, record + 60, 4);
  EXPECT_EQ(word, 0x21u);
  std::memcpy(&word, record + 64, 4);
  EXPECT_EQ(word, 999u);
  // The speed takes two bytes, low byte first, so 250 is stored as 0xFA and 0.
  EXPECT_EQ(record[76] | record[77] << 8, 250);
  EXPECT_EQ(record[78], 9);
  float z;
  std::memcpy(&z, record + 24, 4);
  EXPECT_NEAR(z, 5.0f, 1e-5f);

  RayQuery q{};
  q.origin = Vec3{0, 0, 0};
  q.direction = Vec3{0, 0, 1};
  q.maxDistance = 100.0f;
  q.includeMask = -1;
  RayHit hit;
  RayHit_Reset(&hit, q);
  ASSERT_TRUE(o->RayTest(q, &hit));
  EXPECT_EQ(hit.ownerGuid, 795u);
  // The body's centre is at 5 and its near surface half a unit closer.
  EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
  // Each of these flags by itself takes the object out of ray tests, so they are set one at a
  // time.
  for (uint32_t flag : {0x10u, 0x400u, 0x1000u}) {
    o->netFlags = flag;
    RayHit_Reset(&hit, q);
    EXPECT_FALSE(o->RayTest(q, &hit)) << flag;
  }
  // Flags are cleared again so that the ignored GUID is the only reason left for a miss.
  o->netFlags = 0;
  q.ignoreGuid = 795;
  RayHit_Reset(&hit, q);
  EXPECT_FALSE(o->RayTest(q, &hit));
}

namespace {
// The arguments of one AddField call, kept so that the test can check any field of the descriptor
// by its position.
struct PhysObjTestField {
  uint32_t type, offset, bits, count;
  uint8_t flags;
  float a, b;
};
}  // namespace

class PhysObjTestDescriptors : public NetMsgDescService {
 public:
  NetMsgDesc* Create(uint32_t category, uint32_t id, uint32_t maxFields, uint32_t recordSize) override {
    created = {category, id, maxFields, recordSize};
    // The double's own address serves as a handle that is not null; its other methods ignore the
    // descriptor they are given, so it is not used as a real one.
    return reinterpret_cast<NetMsgDesc*>(this);
  }
  void AddField(NetMsgDesc*, uint32_t type, uint32_t offset, uint32_t bits, uint32_t count, uint8_t flags, float a,
                float b) override {
    fields.push_back({type, offset, bits, count, flags, a, b});
  }
  uint32_t Finalise(NetMsgDesc*) override {
    ++finalised;
    return 80;
  }
  std::vector<uint32_t> created;
  std::vector<PhysObjTestField> fields;
  int finalised = 0;
};

TEST_F(PhysicalObjectTest, NetDescriptorOfClassesSevenAndTwentyOne) {
  EXPECT_FALSE(PhysicalObject_BuildNetDescriptor(152, 7));  // no network descriptors
  PhysObjTestDescriptors descriptors;
  NetMsgDescService_Install(&descriptors);
  // Even with a service installed, message 153 is refused, which leaves created and fields empty
  // for the checks below.
  EXPECT_FALSE(PhysicalObject_BuildNetDescriptor(153, 7));
  PhysicalObjects_Install();
  ASSERT_TRUE(EntityClass_BuildNetDescriptor(152, 21));
  // Message 152, class 21, room for 16 fields and a record of 80 bytes, the size of the buffer in
  // the net state test; 14 of the fields are used.
  EXPECT_EQ(descriptors.created, (std::vector<uint32_t>{152, 21, 16, 80}));
  ASSERT_EQ(descriptors.fields.size(), 14u);
  EXPECT_EQ(descriptors.fields[0].type, 15u);
  EXPECT_EQ(descriptors.fields[0].bits, 128u);
  EXPECT_EQ(descriptors.fields[0].flags, 2);
  EXPECT_FLOAT_EQ(descriptors.fields[0].a, 0.01f);
  EXPECT_EQ(descriptors.fields[2].offset, 28u);
  EXPECT_FLOAT_EQ(descriptors.fields[2].b, 255.0f);
  EXPECT_EQ(descriptors.fields[3].count, 3u);
  // Byte 78 with 8 bits is where PhysicalObject_WriteNetState puts the texture index, so
  // descriptor and writer must change together.
  EXPECT_EQ(descriptors.fields[13].offset, 78u);
  EXPECT_EQ(descriptors.fields[13].bits, 8u);
  EXPECT_EQ(descriptors.finalised, 1);
}

TEST_F(PhysicalObjectTest, RayPassOutsideAGameTestsRunningObjects) {
  PhysicalObjects_Install();
  // The farther object is made first, so the expected answer depends on distance and not on the
  // order in the set.
  MakePhysical(797, true, Vec3{0, 0, 8});
  PhysicalObject* nearer = MakePhysical(798, true, Vec3{0, 0, 4});
  NetGame_End();  // outside a game the pass walks the PhysicalObject set
  RayQuery q{};
  q.direction = Vec3{0, 0, 1};
  q.maxDistance = 100.0f;
  q.includeMask = -1;
  RayHit hit;
  RayHit_Reset(&hit, q);
  ASSERT_TRUE(PlacedObject_QueryAll(&q, &hit));
  EXPECT_EQ(hit.ownerGuid, 798u);
  // With the nearer one skipped, the ray must go on to the object behind it.
  EntityCore_SetActive(nearer, false);  // not running: skipped
  RayHit_Reset(&hit, q);
  ASSERT_TRUE(PlacedObject_QueryAll(&q, &hit));
  EXPECT_EQ(hit.ownerGuid, 797u);
}

// An object pending destruction is deleted out of its set: lookups skip it
// while it is pending, so its removal must not rely on one.
TEST(PhysicalObjectSet, APendingObjectLeavesTheSetWhenDeleted) {
  // The constructor itself enters the object in the set; nothing else here adds it.
  auto* o = new PhysicalObject(kPhysicalObjectClassId, 7100);
  ASSERT_EQ(EntitySet_FindEntityByGuid(EntitySets_PhysicalObjects(), 7100), o);
  EntityCore_SetPending(o, true);
  delete o;
  auto* next = new PhysicalObject(kPhysicalObjectClassId, 7100);
  // The first object under a GUID keeps it, so finding the new one proves that the pending
  // object's entry is really gone.
  EXPECT_EQ(EntitySet_FindEntityByGuid(EntitySets_PhysicalObjects(), 7100), next);
  delete next;
  EXPECT_EQ(EntitySet_FindEntityByGuid(EntitySets_PhysicalObjects(), 7100), nullptr);
}
