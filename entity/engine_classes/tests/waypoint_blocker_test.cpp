/*
 * Checks that blocker volumes close and reopen waypoint links by counting, so a link opens only
 * when no blocker holds it. The fixture publishes a tiny waypoint table and installs the link
 * service that does the counting. Tests then load blockers from written bodies, initialise them,
 * and read the counts back from the table. The last test covers the body versions and the volume's
 * axis property.
 */
#include <algorithm>

#include "ai/actors/navigation/nav_install.h"
#include "entity/engine_classes/misc/waypoint_blocker_volume.h"
#include "entity/engine_classes/tests/engine_class_test_support.h"
#include "entity/objects/physical/physical_services.h"
#include "foundation/navigation/waypoint_table.h"
#include "foundation/streams/variant.h"
#include "tools/engine_class_writer.h"

namespace {
// Two waypoints linked both ways, the graph's link counting installed.
class WaypointBlockerTest : public EngineClassTest {
 protected:
  void SetUp() override {
    EngineClassTest::SetUp();
    auto* w = static_cast<Waypoint*>(Heap_AllocArray(sizeof(Waypoint), 2));
    auto* l = static_cast<WaypointLink*>(Heap_AllocArray(sizeof(WaypointLink), 2));
    auto* states = static_cast<uint8_t*>(Heap_Alloc(2));
    std::memset(w, 0, sizeof(Waypoint) * 2);
    std::memset(l, 0, sizeof(WaypointLink) * 2);
    states[0] = states[1] = 0;
    // Link 0 leads from waypoint 0 to 1 and link 1 leads back. Each waypoint owns exactly one
    // link, so link index 0 is the only valid one on either.
    l[0].target = 1;
    l[1].target = 0;
    for (int i = 0; i < 2; ++i) {
      w[i].links = &l[i];
      w[i].linkCount = 1;
    }
    WaypointTable_Publish(w, 2, l, 2, states);
    WaypointGraph_InstallLinkService();
  }
  void TearDown() override {
    // The link service is taken out first and the table is released last, so the table still
    // exists while the base fixture tears down.
    NavLinkService_Install(nullptr);
    EngineClassTest::TearDown();
    WaypointTable_Release();
  }
  static uint16_t Blocks(uint16_t waypoint) { return WaypointTable_Get()->waypoints[waypoint].links[0].blockCount; }
  // The blocker is only loaded here. Tests call InitialiseState themselves, and the counts are
  // checked after that.
  WaypointBlockerVolume* Blocker(EntityGuid guid, const EngineClassWriterBlocker& w) {
    auto* b = new WaypointBlockerVolume(guid);
    made_.push_back(b);
    LoadBody(b, EngineClassWriter_WaypointBlocker(w));
    return b;
  }
};
}  // namespace

TEST_F(WaypointBlockerTest, OverlappingBlockersKeepALinkClosedUntilTheLastLetsGo) {
  EngineClassWriterBlocker w;
  // Each pair is a waypoint index and a link index within that waypoint, so both blockers name the
  // one link from 0 to 1.
  w.links = {{0, 0}};
  WaypointBlockerVolume* a = Blocker(7700, w);
  WaypointBlockerVolume* b = Blocker(7701, w);
  a->InitialiseState();
  b->InitialiseState();
  EXPECT_EQ(Blocks(0), 2);
  EXPECT_FALSE(a->regFlags & kEntityRegInUpdateSet) << "no per-frame work";
  EntityCore_SetActive(a, true);
  EXPECT_EQ(Blocks(0), 2) << "an active blocker activated again changes nothing";
  EntityCore_SetActive(a, false);
  EXPECT_EQ(Blocks(0), 1);
  // The blocked flag follows the count and not the last caller: one of two blockers has let go,
  // the count is 1, and the link stays closed.
  EXPECT_TRUE(WaypointTable_Get()->waypoints[0].links[0].flags & kWaypointLinkBlocked);
  EntityCore_SetActive(b, false);
  EXPECT_EQ(Blocks(0), 0);
  EntityCore_SetActive(a, true);
  EXPECT_EQ(Blocks(0), 1) << "re-activation blocks again";
  EXPECT_TRUE(Send(a, 3)) << "Activate is answered";
  Send(a, 2);
  EXPECT_EQ(Blocks(0), 0) << "destroyed by message: freed";
}

TEST_F(WaypointBlockerTest, LinksTheTableDoesNotHaveAreSkipped) {
  EngineClassWriterBlocker w;
  // Waypoint 0 has no link 5 and the table has no waypoint 9, so only the third pair takes effect.
  // It also shows that bad entries do not stop the ones after them.
  w.links = {{0, 5}, {9, 0}, {1, 0}};
  WaypointBlockerVolume* b = Blocker(7710, w);
  b->InitialiseState();
  EXPECT_EQ(Blocks(1), 1);
  EXPECT_EQ(Blocks(0), 0);
  // The blocker leaves the fixture's list before it is deleted, so the list never holds a pointer
  // to a freed object.
  made_.erase(std::find(made_.begin(), made_.end(), static_cast<EntityCore*>(b)));
  delete b;
  EXPECT_EQ(Blocks(1), 0) << "a blocker deleted while blocking frees its links";
}

TEST_F(WaypointBlockerTest, EachVersionReadsItsLinkCountAndTheVolumeAnswersItsAxes) {
  for (uint32_t version : {0u, 1u, 2u}) {
    EngineClassWriterBlocker w;
    w.version = version;
    w.size = 7.5f;
    w.boxes = {{-1, 1, -2, 2, -3, 3, 0, 0, 0, 1}};
    w.links = {{1, 0}, {0, 0}, {4, 2}};
    WaypointBlockerVolume* b = new WaypointBlockerVolume(7720 + version);
    made_.push_back(b);
    const std::vector<uint8_t> body = EngineClassWriter_WaypointBlocker(w);
    MemReadStream s(body.data(), uint32_t(body.size()));
    ChunkReader_EnterBody(&s, uint32_t(body.size()));
    b->Load(&s);
    // Ending exactly at the body's size shows that each version's layout was read in full, with no
    // bytes left over.
    EXPECT_EQ(s.position, body.size()) << version;
    ASSERT_EQ(b->linkCount, 3u) << version;
    EXPECT_EQ(b->blockedLinks[2].link, 2) << version;
    EXPECT_EQ(b->boxes[0].bounds[5], 3.0f) << version;
    EXPECT_EQ(b->size, 7.5f);
    // Saving writes version 2 whatever version was loaded, so the saved bytes are compared with a
    // version 2 body holding the same values.
    EngineClassWriterBlocker v2 = w;
    v2.version = 2;
    EXPECT_EQ(Saved(b), EngineClassWriter_WaypointBlocker(v2)) << version;
  }
  VariantPtr v{};
  WaypointBlockerVolume* b = Blocker(7730, EngineClassWriterBlocker{});
  ASSERT_TRUE(b->GetProperty(kOrientedVolumePropColumn1Negated, &v, nullptr));
  const VariantVec3Value* c = Variant_Cast<VariantVec3Value>(v.value);
  ASSERT_NE(c, nullptr);
  // A default blocker is unrotated: its second column is (0, 1, 0), which becomes -1 in y when
  // negated.
  EXPECT_EQ(c->payload.y, -1.0f);
  EXPECT_EQ(c->payload.x, 0.0f);
  VariantPtr_Release(&v);
}
