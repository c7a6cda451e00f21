/*
 * Tests container objects mostly from the receiving end: a test makes this machine a network
 * client, delivers raw payload bytes as entity messages from a chosen sender, and checks the
 * object, its block tree, its body map and the console. An accepted full state, message 153,
 * creates the object, so StartClient has to come before Announce or a direct delivery of 153. Time
 * stamps rise from message to message unless a test wants a refusal for age. The fixture works on
 * global tables, the factory and the console, and cleans them up in TearDown.
 */
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/console.h"
#include "containers_test_support.h"
#include "entity/containers/bindings/binding_context.h"
#include "entity/containers/blocks/health_block.h"
#include "entity/containers/object/container_object.h"
#include "entity/containers/runtime/container_runtime.h"
#include "entity/containers/replication/container_records.h"
#include "entity/core/entity_core.h"
#include "entity/core/entity_delivery.h"
#include "entity/core/entity_registry.h"
#include "entity/core/entity_set.h"
#include "entity/placed/transform_history.h"
#include "entity/objects/services/object_services.h"
#include "network/base/net_message.h"
#include "physics/bodies/physics_body.h"
#include "physics/bodies/physics_handle.h"

namespace {

// The expected console texts spell this number out as 4321, so both have to change together.
constexpr EntityGuid kObjGuid = 4321;
// StartClient maps player N to machine N, so these serve as player and as machine numbers. The
// owner differs from the host so that a test can tell the rights of the two apart.
constexpr uint32_t kObjHost = 1, kObjLocal = 2, kObjStranger = 7, kObjOwner = 9;
constexpr uint32_t kObjRoot = 500;

// Console lines are found after a marker line printed before the action.
uint32_t ObjConsoleMark() {
  // The number never repeats within a run of the program, so a marker left by an earlier test
  // cannot be taken for the current one.
  static uint32_t next = 0;
  Console_PrintfNarrow("container object test mark %u", ++next);
  return next;
}
// The marker has to equal the whole line, which keeps mark 1 from matching mark 12, while the text
// may be any part of a later line. If the marker has already dropped out of the ring, the answer
// is false.
bool ObjConsoleSaid(uint32_t mark, const char* text) {
  const std::string marker = "container object test mark " + std::to_string(mark);
  bool after = false;
  for (uint32_t i = 0; i < Console_RingLineCount(); ++i) {
    std::string line;
    for (const char16_t* c = Console_RingLine(i); c && *c; ++c) line.push_back(char(*c));
    if (line == marker) after = true;
    else if (after && line.find(text) != std::string::npos) return true;
  }
  return false;
}

// Appends the bytes of the value as they lie in memory, so the payload has this machine's layout
// and byte order. It suits plain data types only.
template <typename T>
void ObjPut(std::vector<uint8_t>& b, const T& v) {
  const auto* p = reinterpret_cast<const uint8_t*>(&v);
  b.insert(b.end(), p, p + sizeof(T));
}

class ContainerObjectTest : public BlockTreeTest {
 protected:
  void SetUp() override {
    BlockTreeTest::SetUp();
    Console_Init();
    // The creator is replaced on the next line, so the whole factory is copied first and put back
    // in TearDown.
    saved_ = *ContainerFactory_Get();
    ContainerFactory_Get()->objectCreator = &ContainerObject_CreateDefault;
    EntityRegistry_Release();
    EntityRegistry_SetCapacity(kEntityRegistryEngineCapacity);
    ContainerFactory_RegisterClass();
    EntityRegistry_RegisterEngineClasses();
    ContainerObject_InstallPeerRules();
    ContainerService_Install(ContainerBlocks_Service());
    ObjectTestClear();
    // The tree: a root group with a body (no physics) and a nested group.
    Body(501, kBodyDefNoBody);
    Group(502, {});
    // The order of the ids gives the path codes: the root is path 0 and its first child, body 501,
    // is found at path 1. Tests address the body by that number.
    Group(kObjRoot, {501, 502});
  }
  void TearDown() override {
    // The objects go first, while the service and the registry they were made with are still in
    // place.
    ObjectTestClear();
    ContainerService_Install(nullptr);
    Delivery_ClearPeerRows();
    EntityRegistry_Release();
    *ContainerFactory_Get() = saved_;
    Console_Shutdown();
    BlockTreeTest::TearDown();
  }
  static void ObjectTestClear() {
    // Ends only because deleting an object also takes it out of the table. An object that is not
    // found under kObjGuid has to be deleted by the test that made it.
    for (;;) {
      ContainerObject* o = ContainerObjectTable_Find(kObjGuid, false);
      if (!o) break;
      delete o;
    }
    EntitySet_Clear(EntitySets_Runtime());
    EntitySet_Clear(EntitySets_RuntimeUpdate());
    Delivery_ResetLevel();
  }
  // A networked client: the host is player 1, this machine player 2.
  static void StartClient() {
    // A failed assertion leaves only this function; the calling test runs on.
    ASSERT_TRUE(NetGame_Begin(&ContainersTest_NoHandler));
    NetGame* g = NetGame_Get();
    g->networked = true;
    g->host = false;
    g->hostPlayerId = kObjHost;
    g->localPlayerId = kObjLocal;
    g->ownerOf = [](uint32_t) { return kObjOwner; };  // the entity's owner is not the host
    g->machineOf = [](uint32_t player) { return int32_t(player); };  // owner N plays on machine N
  }
  // A full state of the root definition with one channel and two saved
  // values.
  static std::vector<uint8_t> FullState(uint32_t state, float x = 1.0f) {
    ContainerSnapshot s{};
    s.rootDefinitionId = kObjRoot;
    s.channelCount = 1;
    // The saved value count becomes the size of the object's health list, so tests can fill it
    // with two paths and no more.
    s.savedValueCount = 2;
    s.position[0] = x;
    // With the other three components zero this is the identity rotation.
    s.rotation[3] = 1.0f;
    std::vector<uint8_t> b;
    ObjPut(b, s);
    ObjPut(b, state);
    return b;
  }
  // The result tells whether the message was let through, not whether it changed anything. A
  // sender without the right gives false, while a stale stamp or a malformed payload from the host
  // still gives true. Tests therefore check the object as well. The payload is a by-value copy
  // that lives until the call returns, and the message only points into it.
  static bool Deliver(uint16_t type, std::vector<uint8_t> payload, uint32_t sender, float time,
                      EntityGuid guid = kObjGuid) {
    NetMessage m{};
    m.destination = kNetDestLocalObject;
    m.target = guid;
    m.type = type;
    m.subtype = uint16_t(kContainerClassId);
    m.payload = payload.empty() ? nullptr : payload.data();
    m.payloadLength = uint16_t(payload.size());
    m.time = time;
    m.sender = sender;
    return Entity_SendMessage(&m);
  }
  ContainerObject* Made() { return ContainerObjectTable_Find(kObjGuid, true); }
  // A failure here does not stop the test, so callers have to check the returned pointer before
  // using it.
  ContainerObject* Announce() {
    EXPECT_TRUE(Deliver(153, FullState(kStateOn), kObjHost, 1.0f));
    return Made();
  }
  static std::vector<uint8_t> Words(std::initializer_list<uint32_t> words) {
    std::vector<uint8_t> b;
    for (uint32_t w : words) ObjPut(b, w);
    return b;
  }

  ContainerFactory saved_;
};

TEST_F(ContainerObjectTest, AFullStateFromTheHostMakesTheObjectAndItsTree) {
  StartClient();
  const uint32_t line = ObjConsoleMark();
  // Without an object yet, the peer rules already apply: the stranger's full state is refused and
  // creates nothing.
  EXPECT_FALSE(Deliver(153, FullState(kStateOn), kObjStranger, 1.0f));
  EXPECT_EQ(Made(), nullptr);
  EXPECT_TRUE(ObjConsoleSaid(line, "Entity message 153 for 4321 from machine 7 refused"));

  ContainerObjects_SetTracing(true);
  const uint32_t traced = ObjConsoleMark();
  ContainerObject* o = Announce();
  ContainerObjects_SetTracing(false);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->classId, kContainerClassId);
  EXPECT_EQ(o->guid, kObjGuid);
  EXPECT_EQ(o->definitionId, kObjRoot);
  EXPECT_EQ(o->history, nullptr);  // the object keeps histories per block
  // Taken from the saved value count in the full state.
  EXPECT_EQ(o->healthValues.count, 2u);
  EXPECT_FLOAT_EQ(o->GetPosition().x, 1.0f);
  ASSERT_NE(o->root, nullptr);
  EXPECT_EQ(o->owner.root, o->root);
  auto* g = static_cast<GroupBlock*>(o->root);
  ASSERT_NE(g->children.data[0], nullptr);  // the body is switched on
  EXPECT_EQ(g->children.data[0]->objectGuid, kObjGuid);
  EXPECT_EQ(o->bodyMap.guid, kObjGuid);
  EXPECT_EQ(ContainerObjectMap_Find(kObjGuid), &o->bodyMap);
  EXPECT_TRUE(ObjConsoleSaid(traced, "Containers.TraceObjects: object 4321 built the tree of block 500"));
  // The service answers for the table.
  EXPECT_EQ(Container_FindByGuid(kObjGuid, true), o);
  EXPECT_EQ(Container_FindByGuid(kEntityGuidNone, false), nullptr);
  // A second full state refreshes the same object.
  EXPECT_TRUE(Deliver(153, FullState(kStateOn, 5.0f), kObjHost, 2.0f));
  EXPECT_EQ(Made(), o);
  EXPECT_FLOAT_EQ(o->GetPosition().x, 5.0f);
}

// Asks the peer rule directly for eleven message types and five senders. No handler runs, so the
// messages need no payload.
TEST_F(ContainerObjectTest, TheObjectsMessagesComeOnlyFromTheHost) {
  StartClient();
  ContainerObject* o = Announce();
  ASSERT_NE(o, nullptr);
  for (uint16_t type : {104, 152, 153, 184, 195, 196, 197, 198, 199, 200, 211}) {
    NetMessage m{};
    m.type = type;
    m.target = kObjGuid;
    m.subtype = uint16_t(kContainerClassId);
    for (uint32_t sender : {kObjHost, kObjOwner, kObjLocal, kObjStranger, kNetMachineLocal}) {
      m.sender = sender;
      const uint32_t line = ObjConsoleMark();
      // Neither the entity's owner (9) nor this machine's own number (2) is enough. Besides the
      // host, only the special local sender passes.
      const bool allowed = sender == kObjHost || sender == kNetMachineLocal;
      EXPECT_EQ(Delivery_PeerAllowed(&m, kObjGuid), allowed) << type << " from " << sender;
      const std::string said = "Entity message " + std::to_string(type) + " for 4321 from machine " +
                               std::to_string(sender) + " refused";
      // The refusal line has to be there exactly when the message was refused, so an allowed
      // message must not print one.
      EXPECT_EQ(ObjConsoleSaid(line, said.c_str()), !allowed) << type << " from " << sender;
    }
  }
  // A stranger's switch-off changes nothing.
  EXPECT_FALSE(Deliver(211, Words({1}), kObjStranger, 3.0f));
  EXPECT_FALSE(static_cast<GroupBlock*>(o->root)->children.data[0]->flags & kBlockRemoved);
}

TEST_F(ContainerObjectTest, StateMessagesRebuildAndOlderStampsAreRefused) {
  StartClient();
  ContainerObject* o = Announce();
  ASSERT_NE(o, nullptr);
  // 152: channel index 0 is off, 1 on.
  EXPECT_TRUE(Deliver(152, {0, 0, 0, 0, 0, 0, 0, 0}, kObjHost, 5.0f));
  EXPECT_EQ(o->root, nullptr);  // all off releases the root
  EXPECT_EQ(o->owner.root, nullptr);
  EXPECT_EQ(o->objectFlags, 0u);
  EXPECT_FLOAT_EQ(o->stateTime, 5.0f);
  // Older: refused, nothing rebuilt.
  EXPECT_TRUE(Deliver(152, {1, 0, 0, 0, 0, 0, 0, 0}, kObjHost, 4.0f));
  EXPECT_EQ(o->root, nullptr);
  EXPECT_FLOAT_EQ(o->stateTime, 5.0f);
  // The next vector not at rest builds it again.
  EXPECT_TRUE(Deliver(152, {1, 0, 0, 0, 0, 0, 0, 0}, kObjHost, 6.0f));
  ASSERT_NE(o->root, nullptr);
  EXPECT_EQ(o->state.values[0], kStateOn);
  // The same vector again changes nothing.
  ContainerBlock* root = o->root;
  // The stamp 7 is newer than 6, so it is the equal vector that makes the call answer false and
  // keep the tree.
  EXPECT_FALSE(ContainerObject_SetStateVector(o, &o->state, 7.0f));
  EXPECT_EQ(o->root, root);
  // 196 carries the state and one transform.
  ContainerStateUpdate u{};
  // All channels off releases the tree, yet the transform sent along is still stored: the body map
  // belongs to the object and outlives the root.
  u.channels[0] = 0;
  TransformSnapshot_Clear(&u.snapshot);
  u.snapshot.pathId = 1;
  u.snapshot.position = Vec3{3, 4, 5};
  std::vector<uint8_t> b;
  ObjPut(b, u);
  EXPECT_TRUE(Deliver(196, b, kObjHost, 8.0f));
  EXPECT_EQ(o->root, nullptr);
  BlockBodyRecord* r = BlockBodyMap_Find(&o->bodyMap, 1);
  ASSERT_NE(r, nullptr);
  ASSERT_NE(r->pose, nullptr);  // a network game object keeps poses
  EXPECT_FLOAT_EQ(r->pose->position.y, 4.0f);
}

TEST_F(ContainerObjectTest, GroupStatesLockAndUnlockChannels) {
  StartClient();
  ContainerObject* o = Announce();
  ASSERT_NE(o, nullptr);
  auto* g = static_cast<GroupBlock*>(o->root);
  // Lock A on channel 0 with the value it has: only the mask changes.
  EXPECT_TRUE(Deliver(198, Words({0, 0x1, kStateOn, 0, 0, 0, 0, 0, 0, 0}), kObjHost, 2.0f));
  // Bit 0 is the lock of channel 0 and bit 16 its counterpart for unlocking, so the check masks
  // out everything but these two.
  EXPECT_EQ(g->lockMask & 0x00010001u, 0x1u);
  // 0xFFFF0000 unlocks: bit 16 set, bit 0 cleared, bit 31 set.
  const uint32_t on[8] = {kStateOn};
  EXPECT_TRUE(ContainerObject_ApplyGroupState(o, 0, on, 0xFFFF0000u));
  EXPECT_EQ(g->lockMask & 0x80010001u, 0x80010000u);
  EXPECT_FALSE(ContainerObject_ApplyGroupState(o, 0, on, 0xFFFF0000u));  // nothing left to change
  // Through the message the rebuild merges the tree's state (which takes
  // up the wide bit); the unlock stays.
  EXPECT_TRUE(Deliver(198, Words({0, 0x1, kStateOn, 0, 0, 0, 0, 0, 0, 0}), kObjHost, 4.0f));
  // The message before this one locked the channel again, so that there is something to unlock.
  EXPECT_TRUE(Deliver(198, Words({0, 0xFFFF0000u, kStateOn, 0, 0, 0, 0, 0, 0, 0}), kObjHost, 5.0f));
  EXPECT_EQ(g->lockMask & 0x00010001u, 0x00010000u);
  // Not a group, or no block: false.
  const uint32_t values[8] = {kStateOn};
  // Path 1 is the body, which exists but is no group; 9 and -1 lead to no block.
  EXPECT_FALSE(ContainerObject_ApplyGroupState(o, 1, values, 1));
  EXPECT_FALSE(ContainerObject_ApplyGroupState(o, 9, values, 1));
  EXPECT_FALSE(ContainerObject_ApplyGroupState(o, -1, values, 1));
}

TEST_F(ContainerObjectTest, SwitchOffHealthAndTransformMessages) {
  StartClient();
  ContainerObject* o = Announce();
  ASSERT_NE(o, nullptr);
  // 211 switches the body off once; the second finds it off.
  EXPECT_TRUE(ContainerObject_MarkBlock(o, 1));
  ContainerBlock* body = ContainerObject_FindBlock(o, 1);
  ASSERT_NE(body, nullptr);
  EXPECT_TRUE(body->flags & kBlockRemoved);
  // The answer is true only for the call that changes the flag.
  EXPECT_FALSE(ContainerObject_MarkBlock(o, 1));
  EXPECT_TRUE(Deliver(211, Words({1}), kObjHost, 2.0f));
  // Switching off sets a flag and keeps the block, so the pointer found earlier is still the same.
  EXPECT_EQ(ContainerObject_FindBlock(o, 1), body);
  EXPECT_FALSE(ContainerObject_MarkBlock(o, 7));
  // 195: the pending list takes the value; an older one is refused.
  std::vector<uint8_t> h;
  // The payload is a 32-bit path followed by the health as a float, 8 bytes.
  ObjPut(h, int32_t(2));
  ObjPut(h, 40.0f);
  EXPECT_TRUE(Deliver(195, h, kObjHost, 5.0f));
  EXPECT_EQ(o->healthValues.entries[0].pathId, 2);
  EXPECT_FLOAT_EQ(o->healthValues.entries[0].health, 40.0f);
  // Stamp 4 is older than the 5 of the message, so the 40 stays.
  ContainerObject_SetHealth(o, 2, 10.0f, 4.0f);
  EXPECT_FLOAT_EQ(o->healthValues.entries[0].health, 40.0f);
  // Path 3 takes the second and last entry, which leaves no room for path 4 and no entry is pushed
  // out for it.
  ContainerObject_SetHealth(o, 3, 10.0f, 6.0f);
  ContainerObject_SetHealth(o, 4, 10.0f, 6.0f);  // the list of two is full
  EXPECT_EQ(o->healthValues.entries[1].pathId, 3);
  // 184 places the object and its tree.
  std::vector<uint8_t> t;
  // Position and rotation take 12 and 16 bytes, together the 28 that the message needs.
  ObjPut(t, Vec3{7, 8, 9});
  ObjPut(t, Quat{0, 0, 0, 1});
  EXPECT_TRUE(Deliver(184, t, kObjHost, 6.0f));
  EXPECT_FLOAT_EQ(o->GetPosition().z, 9.0f);
  EXPECT_FLOAT_EQ(o->root->position.z, 9.0f);
}

TEST_F(ContainerObjectTest, ShortAndNonFinitePayloadsAreDroppedWhole) {
  StartClient();
  ContainerObject* o = Announce();
  ASSERT_NE(o, nullptr);
  const float nan = std::nanf("");
  struct Case {
    uint16_t type;
    std::vector<uint8_t> payload;
  };
  std::vector<Case> cases;
  // Each pair is a message type and the shortest length it accepts. The loop makes two cases of
  // each, one byte too short and wholly empty, and four more follow by hand, 20 in all.
  const uint32_t lengths[][2] = {{152, 8}, {153, 52}, {184, 28}, {195, 8}, {196, 40}, {197, 172}, {198, 40}, {211, 4}};
  for (const auto& l : lengths) {
    cases.push_back({uint16_t(l[0]), std::vector<uint8_t>(l[1] - 1, 0)});
    cases.push_back({uint16_t(l[0]), {}});
  }
  std::vector<uint8_t> t;
  // These have the full length, so only the check for finite numbers can drop them.
  ObjPut(t, Vec3{nan, 0, 0});
  ObjPut(t, Quat{0, 0, 0, 1});
  cases.push_back({184, t});
  std::vector<uint8_t> h;
  ObjPut(h, int32_t(2));
  ObjPut(h, nan);
  cases.push_back({195, h});
  std::vector<uint8_t> full = FullState(0);
  full.pop_back();  // the counted vector value runs short
  cases.push_back({153, full});
  std::vector<uint8_t> far = FullState(0, INFINITY);
  cases.push_back({153, far});
  for (const Case& c : cases) {
    // The values are taken anew before every case, so that a case is compared with the moment just
    // before it.
    ContainerBlock* root = o->root;
    const float stamp = o->stateTime;
    const Vec3 at = o->GetPosition();
    const uint32_t line = ObjConsoleMark();
    // Stamp 50 is newer than anything the object has seen, which rules out age as the reason why
    // nothing changes.
    EXPECT_TRUE(Deliver(c.type, c.payload, kObjHost, 50.0f)) << c.type;
    EXPECT_TRUE(ObjConsoleSaid(line, "for container object 4321 from machine 1 dropped")) << c.type << " " << c.payload.size();
    EXPECT_EQ(o->root, root) << c.type;
    EXPECT_EQ(o->stateTime, stamp) << c.type;
    EXPECT_EQ(o->GetPosition().x, at.x) << c.type;
    // Path -1 marks a free entry: no health value was taken in.
    EXPECT_EQ(o->healthValues.entries[0].pathId, -1) << c.type;
    EXPECT_FALSE(ContainerObject_FindBlock(o, 1)->flags & kBlockRemoved) << c.type;
  }
}

TEST_F(ContainerObjectTest, SimulatedBodiesTakeRecordsAndArePlaced) {
  StartClient();
  BodyDefinition* d = Body(511, kBodyDefDynamic);
  d->modelKey = AddModel("crate");
  Group(510, {511});
  std::vector<uint8_t> b = FullState(kStateOn);
  // Overwrites the root id inside the finished payload, so that the object is built from group 510
  // instead of the fixture's root.
  reinterpret_cast<ContainerSnapshot*>(b.data())->rootDefinitionId = 510;
  ASSERT_TRUE(Deliver(153, b, kObjHost, 1.0f));
  ContainerObject* o = Made();
  ASSERT_NE(o, nullptr);
  auto* body = static_cast<BodyBlock*>(ContainerObject_FindBlock(o, 1));
  ASSERT_NE(body, nullptr);
  ASSERT_NE(body->body, nullptr);
  EXPECT_EQ(body->body->type, kPhysicsBodyDynamic);
  // Keyed by its group's path (0); the body joined the body-sync list.
  BlockBodyRecord* r = BlockBodyMap_Find(&o->bodyMap, 0);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->body, body->body);
  EXPECT_EQ(o->bodyMap.attached, 1u);
  // The sync list names the body by its own path 1, while the body map keeps the record under the
  // path of the group around it.
  EXPECT_TRUE(ContainerRuntime_Holds(kBodySyncList, BlockRef{uint32_t(o->owner.ownerId), 1, 0}));
  EXPECT_TRUE(o->objectFlags & kContainerObjectSimulated);
  EXPECT_EQ(ContainerObject_GetBlockBodyHandle(o, 1), body->body);
  // A replicated pose moves the body (a body at the origin is teleported).
  ContainerObject_SetBlockTransform(o, 0, Vec3{0, 5, 0}, Quat{0, 0, 0, 1}, 2.0f);
  // The stored pose stays at height 5 while the body is put back to the origin, so the sync has a
  // difference to close.
  PhysicsHandle_Teleport(body->body, Vec3{0, 0, 0});
  ContainerObject_SyncBodies(o);
  EXPECT_FLOAT_EQ(PhysicsHandle_GetPosition(body->body).y, 5.0f);
  // Moves below 0.001 are skipped.
  ContainerObject_SetBlockTransform(o, 0, Vec3{0, 5.0001f, 0}, Quat{0, 0, 0, 1}, 3.0f);
  ContainerObject_SyncBodies(o);
  EXPECT_FLOAT_EQ(PhysicsHandle_GetPosition(body->body).y, 5.0f);
  // The part bodies ignore a handle through the service.
  ContainerService_Get()->SetPartsIgnoreHandle(kObjGuid, 77);
  // Three levels: the block holds a handle, and the handle holds the physics body with the ignored
  // id.
  EXPECT_EQ(body->body->body->ignoredBodyId, 77);
  // Waking through the service.
  body->body->body->flags |= kBodyAsleep;
  ContainerService_Get()->WakeBodies(kObjGuid);
  EXPECT_TRUE(o->objectFlags & kContainerObjectSyncA);
  // All off: the tree goes, the record stays without body.
  EXPECT_TRUE(Deliver(152, {0, 0, 0, 0, 0, 0, 0, 0}, kObjHost, 4.0f));
  EXPECT_EQ(o->root, nullptr);
  // The record belongs to the map and not to the tree, so this pointer is still valid after the
  // root is gone.
  EXPECT_EQ(r->body, nullptr);
  EXPECT_EQ(o->bodyMap.attached, 0u);
  EXPECT_EQ(ContainerRuntime_ListCount(kBodySyncList), 0u);
}

TEST_F(ContainerObjectTest, HistoriesWithoutANetworkGameSkipCloseSamples) {
  // Created directly and without StartClient, so this is not a network game object and its records
  // keep a history instead of a pose. The test has to delete it.
  auto* o = static_cast<ContainerObject*>(ContainerObject_CreateDefault());
  ASSERT_NE(o, nullptr);
  ContainerObject_SetBlockTransform(o, 0x100, Vec3{1, 0, 0}, Quat{0, 0, 0, 1}, 1.0f);
  BlockBodyRecord* r = BlockBodyMap_Find(&o->bodyMap, 0x100);
  ASSERT_NE(r, nullptr);
  ASSERT_NE(r->history, nullptr);
  EXPECT_EQ(r->pose, nullptr);
  // Only 0.03 after the first sample, so it is not stored. The next one comes 0.05 after that
  // first sample and is.
  ContainerObject_SetBlockTransform(o, 0x100, Vec3{2, 0, 0}, Quat{0, 0, 0, 1}, 1.03f);
  EXPECT_EQ(r->history->newest, kTransformHistoryOneSample);
  ContainerObject_SetBlockTransform(o, 0x100, Vec3{2, 0, 0}, Quat{0, 0, 0, 1}, 1.05f);
  EXPECT_NE(r->history->newest, kTransformHistoryOneSample);
  // This path code stands for no block, so no second record appears.
  ContainerObject_SetBlockTransform(o, 0xFFFFFFFFu, Vec3{2, 0, 0}, Quat{0, 0, 0, 1}, 2.0f);
  EXPECT_EQ(o->bodyMap.records.count, 1u);
  BlockBodyMap_PruneUnused(&o->bodyMap);
  EXPECT_EQ(o->bodyMap.records.count, 1u);  // it has a history
  delete o;
}

}  // namespace

namespace {
// How many trees the object built since the mark.
int ObjTreesBuiltSince(uint32_t mark) {
  // Counts trace lines, so the caller has to switch tracing on before it sets the mark; otherwise
  // a zero proves nothing.
  const std::string marker = "container object test mark " + std::to_string(mark);
  bool after = false;
  int built = 0;
  for (uint32_t i = 0; i < Console_RingLineCount(); ++i) {
    std::string line;
    for (const char16_t* c = Console_RingLine(i); c && *c; ++c) line.push_back(char(*c));
    if (line == marker) after = true;
    else if (after && line.find("built the tree") != std::string::npos) ++built;
  }
  return built;
}
}  // namespace

TEST_F(ContainerObjectTest, AHealthChangeAcrossAThresholdRebuildsTheTree) {
  // The root group now holds a health block of 100, and its state 1 turns
  // into state 2 below half health.
  ChunkBuilder health;
  ConaWriter_Health(health, 1, 503, 100.0f, 100.0f);
  ASSERT_TRUE(LoadCona(health));
  ChunkBuilder b;
  ConaWriter_Begin(b, 1, 3).U32(4).U32(0);
  ConaWriter_Ids(b, {503});
  ConaWriter_NoBindings(b);
  ConaWriter_Ids(b, {});
  // Row 1 leads to state 2 at the threshold of 50, and row 2 leads nowhere, so the health can
  // trigger one change and no second.
  ConaWriter_StateTable(b, 1, {{1, 503, kStateOn, 0, 2, 50.0f}, {2, 503, kStateOn, 0, 0, 0.0f}});
  ConaWriter_Base(b, 510, 0).End();
  ASSERT_TRUE(LoadCona(b));
  StartClient();
  // Channel 0 starts in row 1 of the state table instead of in kStateOn.
  std::vector<uint8_t> state = FullState(1);
  const uint32_t root = 510;
  // Relies on the root definition id being the first four bytes of the snapshot.
  std::memcpy(state.data(), &root, 4);
  ASSERT_TRUE(Deliver(153, state, kObjHost, 1.0f));
  ContainerObject* o = Made();
  ASSERT_NE(o, nullptr);
  ASSERT_NE(o->root, nullptr);
  ASSERT_NE(ContainerObject_FindBlock(o, 1), nullptr);
  ASSERT_GT(o->healthValues.count, 0u);
  ContainerObjects_SetTracing(true);
  const uint32_t small = ObjConsoleMark();
  ContainerObject_SetHealth(o, 1, 80.0f, 2.0f);
  EXPECT_EQ(ObjTreesBuiltSince(small), 0) << "80 of 100 crosses nothing";
  // A fresh mark, so that the second count does not include lines from before the crossing.
  const uint32_t crossing = ObjConsoleMark();
  ContainerObject_SetHealth(o, 1, 30.0f, 3.0f);
  EXPECT_EQ(ObjTreesBuiltSince(crossing), 1) << "30 of 100 crosses the threshold at 50";
  ContainerObjects_SetTracing(false);
}

TEST_F(ContainerObjectTest, TheBindingContextNamesTheObjectAndItsRootOnce) {
  StartClient();
  ContainerObject* o = Announce();
  ASSERT_NE(o, nullptr);
  ASSERT_NE(o->contextTable, nullptr);
  // Object and owner share one table, so a value set through either is seen by both.
  EXPECT_EQ(o->owner.valueTable, o->contextTable);
  EXPECT_EQ(BindingContext_Flags(o->contextTable), kBindingTreeBlocks);
  ContainerObject_RunBindings(kObjGuid);  // fills the context before the queued groups run
  // The path starts at 1 because the expected value is 0: a read that wrote nothing would be
  // noticed.
  uint64_t guid = 0, root = 0, path = 1;
  ASSERT_TRUE(BindingContext_GetValue(o->contextTable, kObjectGuidKey, &guid));
  ASSERT_TRUE(BindingContext_GetValue(o->contextTable, kBlockRootKey, &root));
  ASSERT_TRUE(BindingContext_GetValue(o->contextTable, kGroupPathKey, &path));
  EXPECT_EQ(guid, kObjGuid);
  // The context stores plain 64-bit values, so the root goes in as its address.
  EXPECT_EQ(root, uint64_t(reinterpret_cast<uintptr_t>(o->root)));
  EXPECT_EQ(path, 0u);
  // A filled context is kept as it is.
  BindingContext_SetValue(o->contextTable, kGroupPathKey, 0x0102);
  ContainerObject_FillContextTable(o);
  ASSERT_TRUE(BindingContext_GetValue(o->contextTable, kGroupPathKey, &path));
  EXPECT_EQ(path, 0x0102u);
  ContainerObject_RunBindings(999);  // no such object: nothing
}

TEST_F(ContainerObjectTest, RestoreGivesHealthBlocksTheirInitialHealthAgain) {
  ChunkBuilder health;
  // The starting health of 80 differs from the other value of 100, so the test can tell a return
  // to the initial health from a refill to 100.
  ConaWriter_Health(health, 1, 504, 80.0f, 100.0f);
  ASSERT_TRUE(LoadCona(health));
  ChunkBuilder b;
  ConaWriter_Group(b, 1, 511, {504});
  ASSERT_TRUE(LoadCona(b));
  StartClient();
  std::vector<uint8_t> state = FullState(kStateOn);
  const uint32_t root = 511;
  std::memcpy(state.data(), &root, 4);
  ASSERT_TRUE(Deliver(153, state, kObjHost, 1.0f));
  ContainerObject* o = Made();
  ASSERT_NE(o, nullptr);
  auto* h = static_cast<HealthBlock*>(ContainerObject_FindBlock(o, 1));
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(h->TypeId(), kBlockType_Health);
  EXPECT_FLOAT_EQ(h->health, 80.0f);
  ContainerObject_SetHealth(o, 1, 20.0f, 2.0f);
  EXPECT_FLOAT_EQ(h->health, 20.0f);
  ContainerObject_Restore(o, 3.0f);
  // Looked up again because restoring may rebuild the tree, which would leave the old pointer
  // dangling.
  h = static_cast<HealthBlock*>(ContainerObject_FindBlock(o, 1));
  ASSERT_NE(h, nullptr);
  EXPECT_FLOAT_EQ(h->health, 80.0f);
  EXPECT_EQ(o->healthValues.entries[0].pathId, 1);
  // The saved entry has to follow the block, or the object would go on carrying the 20 from
  // before.
  EXPECT_FLOAT_EQ(o->healthValues.entries[0].health, 80.0f);
}

namespace {
// A policy that takes every record, keyed by its path code.
class TakeEveryBody : public PhysicsBudgetPolicy {
 public:
  // The last output is left as the caller set it; only the key and the answer are given.
  bool Evaluate(EntityGuid, const BlockBodyRecord* r, uint32_t* key, uint8_t*) override {
    *key = r->pathCode;
    return true;
  }
};
}  // namespace

TEST_F(ContainerObjectTest, TheBudgetWalkOffersEveryRecordWithABodyUpToItsRoom) {
  // The map is a member of the object, so before the full state arrives there is none to find.
  BlockBodyMap* map = ContainerObjectMap_Find(kObjGuid);
  EXPECT_EQ(map, nullptr);
  StartClient();
  ContainerObject* o = Announce();
  ASSERT_NE(o, nullptr);
  PhysicsHandle* body = PhysicsHandle_Create(kPhysicsBodyDynamic);
  ASSERT_NE(body, nullptr);
  // Both records share one handle. The fixture's own body block has no physics, so these two are
  // the only candidates the walk can offer.
  for (uint32_t code : {0x01000000u, 0x02000000u}) {
    auto* r = new BlockBodyRecord;
    r->pathCode = code;
    r->body = body;
    // From here on the record belongs to the map, and the test must not delete it.
    ASSERT_TRUE(TreeMap_Insert(&o->bodyMap.records, code, r));
  }
  TakeEveryBody policy;
  PhysicsBudgetCandidate out[4];
  uint32_t count = 0;
  ContainerObjectMap_WalkBudget(&policy, out, &count, 4);
  ASSERT_EQ(count, 2u);
  EXPECT_EQ(out[0].pathCode, 0x01000000u);
  EXPECT_EQ(out[1].guid, kObjGuid);
  count = 0;
  // Two records would qualify, but the room of one ends the walk after the first.
  ContainerObjectMap_WalkBudget(&policy, out, &count, 1);
  EXPECT_EQ(count, 1u);
  // The records are the map's; the body is the test's.
  TreeIterator it;
  // Every record has to let go of the handle before it is destroyed below, since the object and
  // its map live on until TearDown.
  for (TreeMap_Begin(&o->bodyMap.records, &it); !TreeIterator_AtEnd(&it); TreeIterator_Advance(&it))
    static_cast<BlockBodyRecord*>(TreeIterator_Node(&it)->value)->body = nullptr;
  PhysicsHandle_Destroy(body);
}
