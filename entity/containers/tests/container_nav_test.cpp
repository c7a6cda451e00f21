// The waypoint links a container's blocks cover: collecting them once each,
// switching their blocking by the links' blocked bits, the options that
// choose the counter or the container's hook, stored entries the table
// lacks, and the switch of every blocking component on deactivation.
#include <cstring>
#include <string>
#include <vector>

#include "app/console.h"
#include "entity/containers/definitions/block_definition.h"
#include "entity/containers/entity/container.h"
#include "entity/containers/navigation/container_nav.h"
#include "entity/engine_classes/tests/engine_class_test_support.h"
#include "entity/objects/physical/physical_services.h"
#include "foundation/memory/heap.h"
#include "foundation/navigation/waypoint_table.h"
#include "foundation/text/log_hook.h"
#include "foundation/streams/memory_stream.h"
#include "tools/container_body_writer.h"

namespace {

// A definition with no content but its three option answers. Load and Save report success without
// touching their stream, so a test can build one on the stack and pick any combination of options.
class NavTestDefinition : public BlockDefinition {
 public:
  NavTestDefinition(bool a, bool b, bool c) : a(a), b(b), c(c) {}
  bool Load(ChunkReader*) override { return true; }
  bool Save(ChunkWriter*) const override { return true; }
  bool IsOptionASet() const override { return a; }
  bool IsOptionBSet() const override { return b; }
  bool IsOptionCSet() const override { return c; }
  bool a, b, c;
};

// The waypoint table's counter: the blocked bit follows the count.
class NavTestCounter : public NavLinkService {
 public:
  // The count is 16 bits wide and has no floor: unblocking a link whose count is 0 wraps it to
  // 65535 and leaves the blocked bit set. Calls in both directions add to the tally, so tests
  // reset it after their own preparatory calls.
  void SetLinkBlocked(uint16_t node, uint16_t link, bool blocked) override {
    WaypointLink& l = WaypointTable_Get()->waypoints[node].links[link];
    l.blockCount = uint16_t(l.blockCount + (blocked ? 1 : -1));
    if (l.blockCount) l.flags |= kWaypointLinkBlocked;
    else l.flags &= ~kWaypointLinkBlocked;
    ++calls;
  }
  int calls = 0;
};

class NavTestObjectLink : public ContainerObjectLink {
 public:
  bool Exists(EntityGuid, bool) override { return exists; }
  // The result for a present block is a non-null token that points at this link object, not at a
  // block. It may be compared with null but never read, which works here because NavTestCollect
  // ignores its block argument.
  ContainerBlock* FindBlock(EntityGuid, int32_t pathId) override {
    return pathId == missingPath ? nullptr : reinterpret_cast<ContainerBlock*>(this);
  }
  bool exists = true;
  // None of the tests asks for path -2, so with this value every lookup succeeds.
  int32_t missingPath = -2;
};

// The links the scan finds for the block (the same every time).
std::vector<BlockedLink> g_navTestFound;
// An empty found list leaves the output empty, which is how a test plays a block that covers
// nothing. The entries carry their own block key, so a test has to collect under the path that its
// entries name.
void NavTestCollect(ContainerBlock*, BlockedLinkSet* out) {
  Array_ReservePtr(*out, uint32_t(g_navTestFound.size()));
  for (const BlockedLink& l : g_navTestFound) BlockedLinkSet_Insert(out, l);
}

class HookedContainer : public Container {
 public:
  using Container::Container;
  // Records each call in order as path, direction and link. Path 0x0101 switched on for link 1 of
  // waypoint 0 reads "257+0.1", with the path in decimal. The link itself is not changed, so its
  // blocked bit stays as it was.
  void OnNavBlockChanged(const BlockedLink* entry, int32_t pathId, const BlockDefinition*, bool on) override {
    hooked.push_back(std::to_string(pathId) + (on ? "+" : "-") + std::to_string(entry->waypoint) + "." +
                     std::to_string(entry->link));
  }
  std::vector<std::string> hooked;
};

class ContainerNavTest : public EngineClassTest {
 protected:
  void SetUp() override {
    EngineClassTest::SetUp();
    if (!Console_IsInitialised()) Console_Init();
    // Three waypoints, each with two links.
    auto* w = static_cast<Waypoint*>(Heap_AllocArray(sizeof(Waypoint), 3));
    auto* l = static_cast<WaypointLink*>(Heap_AllocArray(sizeof(WaypointLink), 6));
    auto* states = static_cast<uint8_t*>(Heap_Alloc(3));
    // Counts and blocked bits have to start at zero, since the tests compare absolute block
    // counts.
    std::memset(w, 0, sizeof(Waypoint) * 3);
    std::memset(l, 0, sizeof(WaypointLink) * 6);
    std::memset(states, 0, 3);
    // The links lie in one flat array and waypoint i gets elements 2i and 2i + 1. Waypoint 2, for
    // example, owns elements 4 and 5, which lead to waypoints 0 and 1.
    for (int i = 0; i < 3; ++i) {
      w[i].links = &l[2 * i];
      w[i].linkCount = 2;
      l[2 * i].target = uint16_t((i + 1) % 3);
      l[2 * i + 1].target = uint16_t((i + 2) % 3);
    }
    // The fixture keeps no pointer to the three arrays and does not free them; TearDown gives them
    // up through WaypointTable_Release.
    WaypointTable_Publish(w, 3, l, 6, states);
    NavLinkService_Install(&counter);
    ContainerObjectLink_Install(&link);
    ContainerNav_SetCollector(&NavTestCollect);
    g_navTestFound = {{0x0101, 0, 1}, {0x0101, 2, 0}};
  }
  void TearDown() override {
    // The collector and both services are taken out before the table goes. The counter reads that
    // table, and both service objects are members that die with the fixture, so a pointer left
    // installed would dangle.
    ContainerNav_SetCollector(nullptr);
    ContainerObjectLink_Install(nullptr);
    NavLinkService_Install(nullptr);
    WaypointTable_Release();
    EngineClassTest::TearDown();
  }
  HookedContainer* Make(EntityGuid guid) {
    auto* c = new HookedContainer(guid);
    made_.push_back(c);
    return c;
  }
  static const WaypointLink& Link(uint16_t node, uint16_t link) {
    return WaypointTable_Get()->waypoints[node].links[link];
  }
  bool SaidSince(uint32_t mark, const char* part) const {
    const uint32_t fresh = Log_ThreadMessageCount() - mark;
    const uint32_t total = Console_RingLineCount();
    for (uint32_t i = total > fresh ? total - fresh : 0; i < total; ++i) {
      std::string narrow;
      for (const char16_t* p = Console_RingLine(i); p && *p; ++p) narrow += char(*p);
      if (narrow.find(part) != std::string::npos) return true;
    }
    return false;
  }

  NavTestCounter counter;
  NavTestObjectLink link;
};

}  // namespace

TEST_F(ContainerNavTest, CollectingABlockTwiceAddsItsLinksOnce) {
  HookedContainer* c = Make(6100);
  Array_ReservePtr(c->navBlocks, 1);
  // The entry with the higher key goes in first, so the collected ones have to be sorted in front
  // of it.
  BlockedLinkSet_Insert(&c->navBlocks, BlockedLink{0x0201, 1, 1});
  EXPECT_TRUE(Container_CollectNavBlocks(c, 0x0101));
  // The second call adds nothing and still answers true: the result tells that the block covers
  // links, not that the list grew.
  EXPECT_TRUE(Container_CollectNavBlocks(c, 0x0101));
  ASSERT_EQ(c->navBlocks.count, 3u);
  const uint32_t keys[] = {0x0101, 0x0101, 0x0201};
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(c->navBlocks[i].blockKey, keys[i]) << i;

  // Nothing covered, no object, no block: false and the list as it was.
  g_navTestFound.clear();
  EXPECT_FALSE(Container_CollectNavBlocks(c, 0x0101));
  g_navTestFound = {{0x0301, 1, 0}};
  link.missingPath = 0x0301;
  EXPECT_FALSE(Container_CollectNavBlocks(c, 0x0301));
  link.exists = false;
  // The path is made findable again, so only the absent object can cause the next false.
  link.missingPath = -2;
  EXPECT_FALSE(Container_CollectNavBlocks(c, 0x0301));
  EXPECT_EQ(c->navBlocks.count, 3u);
}

TEST_F(ContainerNavTest, SwitchingFollowsTheBlockedBitsAndTheOptions) {
  HookedContainer* c = Make(6101);
  NavTestDefinition direct(true, true, false);
  ASSERT_TRUE(Container_CollectNavBlocks(c, 0x0101));

  // Link 2.0 is already held by another blocker: switching on leaves it.
  counter.SetLinkBlocked(2, 0, true);
  counter.calls = 0;
  EXPECT_TRUE(Container_SetNavBlocking(c, 0x0101, &direct, true));
  // The counter of active entries moves by one for each link switched, not by the length of the
  // list: here one of two.
  EXPECT_EQ(c->activeNavBlocks, 1);
  EXPECT_EQ(counter.calls, 1);
  EXPECT_EQ(Link(0, 1).blockCount, 1);
  EXPECT_EQ(Link(2, 0).blockCount, 1);

  // Link 2.0 freed elsewhere: switching off leaves it too.
  counter.SetLinkBlocked(2, 0, false);
  counter.calls = 0;
  EXPECT_TRUE(Container_SetNavBlocking(c, 0x0101, &direct, false));
  EXPECT_EQ(c->activeNavBlocks, 0);
  EXPECT_EQ(counter.calls, 1);
  EXPECT_EQ(Link(0, 1).blockCount, 0);
  EXPECT_EQ(Link(2, 0).blockCount, 0);

  // Without option B the container's hook hears of it, the counter not.
  NavTestDefinition hooked(true, false, false);
  EXPECT_TRUE(Container_SetNavBlocking(c, 0x0101, &hooked, true));
  EXPECT_EQ(counter.calls, 1);
  // Both bits are clear at this point, so both links reach the hook, and the active count goes
  // from 0 to 2.
  EXPECT_EQ(c->hooked, (std::vector<std::string>{"257+0.1", "257+2.0"}));
  EXPECT_EQ(c->activeNavBlocks, 2);

  // Neither A nor C: true, nothing changes.
  NavTestDefinition none(false, true, false);
  EXPECT_TRUE(Container_SetNavBlocking(c, 0x0101, &none, false));
  EXPECT_EQ(c->activeNavBlocks, 2);
  EXPECT_EQ(counter.calls, 1);
}

TEST_F(ContainerNavTest, OptionCCollectsBeforeSwitchingOnAndAnEmptyListAnswersFalse) {
  HookedContainer* c = Make(6102);
  NavTestDefinition plain(true, true, false);
  // Option A allows the switch, but without option C nobody fills the list.
  EXPECT_FALSE(Container_SetNavBlocking(c, 0x0101, &plain, true)) << "nothing collected";
  NavTestDefinition collecting(false, true, true);
  EXPECT_TRUE(Container_SetNavBlocking(c, 0x0101, &collecting, true));
  EXPECT_EQ(c->navBlocks.count, 2u);
  EXPECT_EQ(Link(0, 1).blockCount, 1);
  EXPECT_EQ(Link(2, 0).blockCount, 1);
}

TEST_F(ContainerNavTest, StoredEntriesBlockInPathOrderAndLinksPastTheTableAreSkipped) {
  HookedContainer* c = Make(6103);
  ContainerBodyWriterBody body;
  body.version = 11;
  body.states = {3551};
  // Given out of order, with two entries that point outside the table of three waypoints with two
  // links each. Loading keeps all four; the bad ones are passed over only when blocking is
  // switched.
  body.navLinks = {{0x0201, 1, 0}, {0x0201, 9, 0}, {0x0201, 0, 7}, {0x0201, 0, 1}};
  const std::vector<uint8_t> bytes = ContainerBodyWriter_Body(body);
  MemReadStream s(bytes.data(), uint32_t(bytes.size()));
  ChunkReader_EnterBody(&s, uint32_t(bytes.size()));
  c->Load(&s);
  ASSERT_EQ(c->navBlocks.count, 4u);
  for (uint32_t i = 1; i < 4; ++i) EXPECT_FALSE(BlockedLink_Before(c->navBlocks[i], c->navBlocks[i - 1])) << i;

  NavTestDefinition direct(true, true, false);
  const uint32_t mark = Log_ThreadMessageCount();
  EXPECT_TRUE(Container_SetNavBlocking(c, 0x0201, &direct, true));
  EXPECT_EQ(counter.calls, 2) << "waypoint 9 and link 7 of waypoint 0 are not in the table";
  EXPECT_EQ(c->activeNavBlocks, 2);
  EXPECT_EQ(Link(0, 1).blockCount, 1);
  EXPECT_EQ(Link(1, 0).blockCount, 1);
  EXPECT_TRUE(SaidSince(mark, "blocked link 9.0 is not in the waypoint table"));
  EXPECT_TRUE(SaidSince(mark, "blocked link 0.7 is not in the waypoint table"));
}
