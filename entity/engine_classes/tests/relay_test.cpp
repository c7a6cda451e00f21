/*
 * Exercises a doubly linked id list and the two entity classes that pass messages on: one to the
 * GUIDs held in its list, the other to entities positioned inside its volume. Relayed messages
 * land in the recorder, and TakeForwarded both reads and empties it, so each check sees what was
 * sent since the previous take. The proxy trigger tests first place the entities they add by
 * message, because an unknown GUID is ignored there. The volume tests build their subject through
 * the writer and the load path, then compare the reached GUIDs without regard to order.
 */
#include "entity/engine_classes/logic/proxy_trigger.h"
#include "entity/engine_classes/logic/proxy_volume.h"
#include "entity/engine_classes/tests/relay_test_support.h"
#include "entity/objects/services/object_services.h"
#include "entity/volumes/volume.h"
#include "tools/chunk_builder.h"
#include "tools/engine_class_writer.h"
#include "tools/volume_writer.h"

#include <algorithm>

namespace {
// List_End is the sentinel behind the last node, so its value is never read and an empty list
// gives an empty vector.
std::vector<int32_t> Values(List* list) {
  std::vector<int32_t> out;
  for (ListNode* n = List_First(list); n != List_End(list); n = List_Next(n)) out.push_back(n->value);
  return out;
}
}  // namespace

// The list keeps two sentinels, head and tail. When it is empty they point at each other, which
// the checks after the first removal confirm from both sides.
TEST(IdListTest, OrderAndCountRules) {
  List list;
  List_Clear(&list);
  EXPECT_EQ(list.count, 0u) << "clearing an empty list changes nothing";
  EXPECT_EQ(List_First(&list), List_End(&list));

  ASSERT_TRUE(List_PushBack(&list, 5));
  EXPECT_EQ(List_First(&list), list.tail.prev) << "one node is head and tail";
  List_Remove(&list, List_First(&list));
  EXPECT_EQ(list.count, 0u);
  EXPECT_EQ(list.head.next, List_End(&list)) << "removing the only node empties the list";
  EXPECT_EQ(list.tail.prev, &list.head);

  ASSERT_TRUE(List_PushFront(&list, 2));
  EXPECT_EQ(List_First(&list), list.tail.prev);
  ASSERT_TRUE(List_PushBack(&list, 3));
  ASSERT_TRUE(List_PushBack(&list, 3));
  ASSERT_TRUE(List_PushFront(&list, 1));
  EXPECT_EQ(Values(&list), (std::vector<int32_t>{1, 2, 3, 3})) << "a value pushed twice is held twice";
  EXPECT_EQ(list.count, 4u);
  // Removal works on a node, not a value: the second node, holding 2, goes and both 3s stay.
  List_Remove(&list, List_Next(List_First(&list)));
  EXPECT_EQ(Values(&list), (std::vector<int32_t>{1, 3, 3}));
  List_Clear(&list);
  EXPECT_EQ(list.count, 0u);
  ASSERT_TRUE(List_PushBack(&list, 9));
  EXPECT_EQ(Values(&list), std::vector<int32_t>{9}) << "a cleared list is usable again";
}

class ProxyTriggerTest : public RelayTest {
 protected:
  // Flags are set before InitialiseState so that the initial state already runs under them. Keys
  // returns and clears the recorded script runs; dropping its result here keeps start-up events
  // out of a test's own checks.
  ProxyTrigger* Proxy(EntityGuid id, uint32_t flags = 0, bool links = false) {
    ProxyTrigger* p = links ? Make<ProxyTrigger>(id) : Plain<ProxyTrigger>(id);
    p->flags = flags;
    p->InitialiseState();
    Keys(id);
    return p;
  }
  static std::vector<int32_t> Targets(ProxyTrigger* p) { return Values(&p->targets); }
};

// Type 54 adds a GUID, 55 removes one and 56 replaces the whole list. Refused GUIDs still return
// true, so the list itself has to be checked, not the answer.
TEST_F(ProxyTriggerTest, TheListMessages) {
  ProxyTrigger* p = Proxy(7100);
  Placed(9, 7101);
  Placed(9, 7102);
  Placed(11, 7103);
  EXPECT_TRUE(SendGuid(p, 54, 7101));
  EXPECT_TRUE(SendGuid(p, 54, 7101));
  EXPECT_TRUE(SendGuid(p, 54, 999));
  EXPECT_TRUE(SendGuid(p, 54, 7200)) << "no such entity";
  EXPECT_TRUE(SendGuid(p, 54, 7102));
  EXPECT_EQ(Targets(p), (std::vector<int32_t>{7101, 7102})) << "54 twice keeps one entry; 999 and unknowns ignored";
  // The filter is compared when a GUID is added: 7103 has class 11, so 9 turns it away, and 0 lets
  // it in again further down.
  p->classFilter = 9;
  EXPECT_TRUE(SendGuid(p, 54, 7103));
  EXPECT_EQ(Targets(p).size(), 2u) << "another class is refused silently";
  p->classFilter = 0;
  EXPECT_TRUE(SendGuid(p, 55, 7101));
  EXPECT_EQ(Targets(p), std::vector<int32_t>{7102});
  EXPECT_TRUE(SendGuid(p, 56, 7103));
  EXPECT_EQ(Targets(p), std::vector<int32_t>{7103}) << "56 clears, then adds";
  EXPECT_TRUE(SendGuid(p, 56, 999));
  EXPECT_TRUE(Targets(p).empty()) << "56 with 999 only clears";

  const uint8_t shortPayload[3] = {0x9D, 0x1B, 0};
  // Puts one entry into the emptied list, so that a short 56 that cleared before checking its
  // length would show up as a missing 7101.
  SendGuid(p, 54, 7101);
  for (uint16_t type : {54, 55, 56}) EXPECT_TRUE(Send(p, type, shortPayload, 3)) << type;
  EXPECT_EQ(Targets(p), std::vector<int32_t>{7101}) << "shorter than 4 bytes: dropped whole";
}

TEST_F(ProxyTriggerTest, ForwardingWhileRunningAndTheStateMessages) {
  ProxyTrigger* p = Proxy(7300);
  Placed(9, 7301);
  Placed(9, 7302);
  SendGuid(p, 54, 7301);
  SendGuid(p, 54, 7302);
  // Discards whatever the additions recorded, since the comparison below is exact.
  TakeForwarded();
  EXPECT_TRUE(Send(p, 2)) << "Destroy is forwarded";
  // The list entry is the destination and the proxy's own GUID, 7300, is the target; entries are
  // served in list order.
  EXPECT_EQ(TakeForwarded(), (std::vector<Forwarded>{{2, 7301, 7300}, {2, 7302, 7300}}));
  EXPECT_FALSE(EntityCore_IsPending(p)) << "the proxy itself stays";

  // Type 53 stops the relaying and 52 resumes it. In between, a relayed type still returns true
  // but reaches nobody, while list edits take effect: 7301 is removed here, so the later 5 goes to
  // 7302 alone.
  EXPECT_FALSE(Send(p, 53)) << "deactivation answers not handled";
  EXPECT_FALSE(EntityCore_IsRunning(p));
  EXPECT_TRUE(Send(p, 5)) << "swallowed while deactivated";
  EXPECT_TRUE(TakeForwarded().empty());
  EXPECT_TRUE(SendGuid(p, 55, 7301)) << "the list messages still work";
  EXPECT_TRUE(Send(p, 52));
  EXPECT_TRUE(EntityCore_IsRunning(p));
  EXPECT_TRUE(Send(p, 5));
  EXPECT_EQ(TakeForwarded(), (std::vector<Forwarded>{{5, 7302, 7300}}));
  EXPECT_FALSE(p->HandleMessage(nullptr));
}

// Setting parents takes both the flag and an entity made with event links. The three proxies cover
// flag without links, flag with links, and links without flag.
TEST_F(ProxyTriggerTest, ParentModeNeedsAnEventLink) {
  Entity* a = Placed(9, 7401);
  Entity* b = Placed(9, 7402);
  ProxyTrigger* noLinks = Proxy(7400, kProxyTriggerParentMode);
  SendGuid(noLinks, 54, 7401);
  EXPECT_EQ(a->parentGuid, kEntityGuidNone) << "without event links no parent is set";
  Send(noLinks, 53);
  Send(noLinks, 52);
  EXPECT_TRUE(Keys(7400).empty()) << "flags bit 0 suppresses the proxy's own activation events";

  ProxyTrigger* parent = Proxy(7410, kProxyTriggerParentMode, true);
  SendGuid(parent, 54, 7402);
  EXPECT_EQ(b->parentGuid, 7410u);
  SendGuid(parent, 54, 7401);
  SendGuid(parent, 55, 7402);
  EXPECT_EQ(b->parentGuid, kEntityGuidNone) << "leaving the list gives the parent back";
  // Entity 7401 is still in the list but now names another parent. The clear done by 56 resets a
  // parent only where it is still this proxy, so 7777 survives.
  a->parentGuid = 7777;
  SendGuid(parent, 56, 7402);
  EXPECT_EQ(a->parentGuid, 7777u) << "another parent is left alone";
  EXPECT_EQ(b->parentGuid, 7410u);
  Send(parent, 53);
  EXPECT_TRUE(Keys(7410).empty());

  ProxyTrigger* plain = Proxy(7420, 0, true);
  Send(plain, 53);
  EXPECT_EQ(Keys(7420), std::vector<uint16_t>{1}) << "flags clear: the entity's events run";
}

// Loading takes the target array as written: 7501 stays twice, although message 54 would refuse
// the second, and the targets need not exist as entities.
TEST_F(ProxyTriggerTest, LoadKeepsDuplicatesAndReadsOldFlagsAsStartActive) {
  EngineClassWriterProxyTrigger w;
  w.flags = 1;
  w.classFilter = 9;
  w.targets = {7501, 7502, 7501};
  ProxyTrigger* p = Plain<ProxyTrigger>(EntityGuid(7500));
  LoadBody(p, EngineClassWriter_ProxyTrigger(w));
  EXPECT_EQ(Targets(p), (std::vector<int32_t>{7501, 7502, 7501}));
  EXPECT_EQ(p->flags, 1u);
  ProxyTrigger* again = Plain<ProxyTrigger>(EntityGuid(7510));
  LoadBody(again, Saved(p));
  EXPECT_EQ(Targets(again), Targets(p));
  EXPECT_EQ(again->classFilter, 9u);

  w.version = 1;
  // The same word is now read as the start state: 0 makes the proxy start inactive, and flags
  // stays 0 instead of receiving it.
  w.flags = 0;
  ProxyTrigger* old = Plain<ProxyTrigger>(EntityGuid(7520));
  LoadBody(old, EngineClassWriter_ProxyTrigger(w));
  EXPECT_EQ(old->ownState, 0) << "below version 2 the flags word is the start-active word";
  EXPECT_EQ(old->flags, 0u);

  w.version = 2;
  // At four bytes a target this count comes to 2^32 bytes, which wraps to 0 in 32-bit arithmetic,
  // so a length check that multiplies would let it pass.
  w.countOverride = 0x40000000;
  ProxyTrigger* hostile = Plain<ProxyTrigger>(EntityGuid(7530));
  LoadBody(hostile, EngineClassWriter_ProxyTrigger(w));
  EXPECT_TRUE(Targets(hostile).empty()) << "a count beyond the bytes left reads nothing";
}

namespace {
// Containers whose blocks the test places: GUID 7601 has blocks, 7602 none,
// 7603 no block structure.
class BlockContainers : public ContainerService {
 public:
  // False means the container has no block structure; true with no visit means it has no blocks. A
  // visitor returning false ends the walk early, but the answer stays true.
  bool VisitBlockPositions(Entity* container, bool (*visit)(void*, const Vec3&), void* context) override {
    if (container->guid == 7603) return false;
    if (container->guid == 7601)
      for (const Vec3& p : blocks)
        if (!visit(context, p)) break;
    return true;
  }
  std::vector<Vec3> blocks;
};
}  // namespace

class ProxyVolumeTest : public RelayTest {
 protected:
  void TearDown() override {
    // The installed service is a local of the test body and is already destroyed when TearDown
    // runs, so its pointer is withdrawn before the base class tears down.
    ContainerService_Install(nullptr);
    RelayTest::TearDown();
  }
  // A volume of one box from (0,0,0) to (10,10,10).
  ProxyVolume* Volume10(EntityGuid id, uint32_t mode, std::vector<uint16_t> classes) {
    // The box is serialised into a chunk of its own, embedded in the class body and loaded back,
    // so the tests use the volume and class set as loading leaves them.
    EngineClassWriterProxyVolume w;
    VolumeRecord record;
    VolumeShapeRecord box;
    // Low and high bound for each axis in turn.
    box.fields = {0, 10, 0, 10, 0, 10};
    record.shapes.push_back(box);
    ChunkBuilder b;
    VolumeWriter_Write(b, record);
    w.volume = b.Take();
    w.classes = classes;
    w.mode = mode;
    ProxyVolume* v = Plain<ProxyVolume>(id);
    LoadBody(v, EngineClassWriter_ProxyVolume(w));
    return v;
  }
  static std::vector<uint32_t> Destinations(const std::vector<Forwarded>& f) {
    std::vector<uint32_t> out;
    for (const Forwarded& x : f) out.push_back(x.destination);
    // Sorted because the order in which a volume reaches its entities is not part of the
    // expectation.
    std::sort(out.begin(), out.end());
    return out;
  }
};

// Entity 7702 lies outside at x = 20 and never appears. Mode 0 reaches every class except those
// listed, mode 1 just those listed, so {9, 52} splits the remaining three into 7701 and 7703
// against 7704.
TEST_F(ProxyVolumeTest, ClassModesAndPositions) {
  Placed(9, 7701, Vec3{1, 1, 1});
  Placed(9, 7702, Vec3{20, 1, 1});
  Placed(kProxyTriggerClassId, 7703, Vec3{2, 2, 2});
  Placed(11, 7704, Vec3{3, 3, 3});
  ProxyVolume* all = Volume10(7700, 0, {});
  ASSERT_TRUE(Volume_ContainsPoint(&all->volume, Vec3{1, 1, 1}));
  EXPECT_FALSE(all->HandleMessage(nullptr));
  EXPECT_TRUE(TakeForwarded().empty());
  EXPECT_FALSE(Send(all, 2)) << "nothing is handled by the proxy volume itself";
  EXPECT_EQ(Destinations(TakeForwarded()), (std::vector<uint32_t>{7701, 7703, 7704}))
      << "mode 0 with an empty set: everything inside, other proxies too";
  EXPECT_FALSE(EntityCore_IsPending(all));

  ProxyVolume* only = Volume10(7710, 1, {52, 9});
  EXPECT_EQ(only->classSet[0], 9u) << "the class set is kept ascending";
  Send(only, 5);
  EXPECT_EQ(Destinations(TakeForwarded()), (std::vector<uint32_t>{7701, 7703}));
  ProxyVolume* without = Volume10(7720, 0, {9, 52});
  Send(without, 5);
  EXPECT_EQ(Destinations(TakeForwarded()), std::vector<uint32_t>{7704});
}

// A container is reached when all its blocks are inside. The block at x = 20 keeps 7601 out at
// first; without it the container is reached, although its own position (50, 50, 50) is outside.
TEST_F(ProxyVolumeTest, ContainersCountByTheirBlocks) {
  BlockContainers containers;
  ContainerService_Install(&containers);
  Placed(kContainerClassId, 7601, Vec3{50, 50, 50});
  Placed(kContainerClassId, 7602, Vec3{5, 5, 5});
  Placed(kContainerClassId, 7603, Vec3{5, 5, 5});
  ProxyVolume* v = Volume10(7600, 2, {});
  containers.blocks = {{1, 1, 1}, {20, 1, 1}, {2, 2, 2}};
  Send(v, 5);
  EXPECT_EQ(Destinations(TakeForwarded()), std::vector<uint32_t>{7602})
      << "partly inside: not reached; no blocks: its own position; no block structure: skipped";
  containers.blocks = {{1, 1, 1}, {2, 2, 2}};
  Send(v, 5);
  EXPECT_EQ(Destinations(TakeForwarded()), (std::vector<uint32_t>{7601, 7602}));
}
