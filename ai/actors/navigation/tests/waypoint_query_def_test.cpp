// Waypoint query definitions: their stream form (nested version words, the
// sections of the path modifiers), the type tests, and the queries' side:
// Configure from a definition, CreateDef and WriteDef.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "ai/actors/navigation/nav_service.h"
#include "ai/actors/navigation/tests/nav_test_graph.h"
#include "ai/actors/navigation/waypoint_query_def.h"
#include "ai/actors/navigation/waypoint_query_node.h"
#include "tools/bt_tree_writer.h"
#include "tools/chunk_builder.h"

namespace {

// Definition types, which are numbered apart from query types: query 11 takes definition 10, and
// there is a query 12 but no definition 12.
constexpr uint32_t kTypes[] = {10, 11, 50, 51, 52, 53, 100, 101, 102};

// The outcome and the stream position are kept together because a read that stops early is told
// from a complete one by both.
struct ReadResult {
  WaypointQueryDefRead how;
  uint32_t consumed;
};

// Calls the member Read to see its three-way outcome. WaypointQueryDef_Read returns a plain bool
// and answers true for a stopped read as well, so it could not show the difference.
ReadResult ReadInto(WaypointQueryDef* d, const std::vector<uint8_t>& bytes) {
  MemReadStream s(bytes.data(), uint32_t(bytes.size()));
  ChunkReader_EnterBody(&s, uint32_t(bytes.size()));
  const WaypointQueryDefRead how = d->Read(&s);
  return ReadResult{how, s.position};
}

std::vector<uint8_t> Written(const WaypointQueryDef* d) {
  MemReadStream* w = MemReadStream_Create(256, true);
  WaypointQueryDef_Write(d, w);
  std::vector<uint8_t> out(w->data, w->data + w->position);
  delete w;
  return out;
}

// The -1 coordinates mark a binding that holds no point. Zero would not do, since it is also a
// default that some tests expect.
Vec3 PointOf(const BTParam& p) {
  Vec3 v{-1, -1, -1};
  if (const VariantVec3Value* x = Variant_Cast<VariantVec3Value>(p.value.value))
    v = Vec3{x->payload.x, x->payload.y, x->payload.z};
  return v;
}

float FloatOf(const BTParam& p) {
  const VariantFloat* x = Variant_Cast<VariantFloat>(p.value.value);
  return x ? x->payload : -1.0f;
}

// A spec of the type with every member off its default.
BTQueryDefSpec Changed(uint32_t type) {
  BTQueryDefSpec s;
  s.type = type;
  // The sections have to be on for their bodies to be read; a test that wants them off clears the
  // three flags afterwards.
  s.exposureEnabled = s.clearanceEnabled = s.avoidEnabled = true;
  s.exposureWeight = 2.5f;
  s.exposureWhenHidden = true;
  s.exposurePoint = BTTreeWriter_PointParam(1, 2, 3);
  s.clearanceWeight = 3.5f;
  s.clearanceReference = 12.0f;
  s.avoidWeight = 4.5f;
  // A whole number whose square and root are exact in a float: the query keeps 36 and writes back
  // 6, so the tests can compare for equality.
  s.avoidRadius = BTTreeWriter_FloatParam(6.0f);
  s.avoidPoint = BTTreeWriter_PointParam(-4, 0, 9);
  // Two families draw on these members. In the 50 family they land in centre and radius, in
  // definition 11 in bandCentre and bandRadius.
  s.centre = BTTreeWriter_PointParam(7, 8, 9);
  s.radius = 11.0f;
  s.weightInside = 0.25f;
  s.weightOutside = 4.0f;
  s.direction = BTTreeWriter_PointParam(0, 0, 1);
  s.tetherRadius = 33.0f;
  s.tetherPoint = BTTreeWriter_PointParam(5, 5, 5);
  s.maxCost = 42.0f;
  s.exitRadius = 13.0f;
  return s;
}

TEST(WaypointQueryDefTest, EveryTypeReadsWhatTheWriterStoredAndReadsBackWhatItWrites) {
  for (uint32_t type : kTypes) {
    for (bool sections : {false, true}) {
      SCOPED_TRACE(testing::Message() << "type " << type << " sections " << sections);
      BTQueryDefSpec spec = Changed(type);
      spec.exposureEnabled = spec.clearanceEnabled = spec.avoidEnabled = sections;
      const std::vector<uint8_t> bytes = BTTreeWriter_QueryDefBytes(spec);
      WaypointQueryDef* d = NavService_CreateQueryDef(type);
      ASSERT_NE(d, nullptr);
      EXPECT_EQ(d->typeId, type);
      const ReadResult r = ReadInto(d, bytes);
      EXPECT_EQ(r.how, kQueryDefRead);
      // Consuming every byte matters as much as the outcome, because a reader that skipped a
      // trailing member would still report success.
      EXPECT_EQ(r.consumed, bytes.size());
      // Written again (bindings in the saver's own form), the definition
      // reads back whole and writes the same bytes.
      const std::vector<uint8_t> first = Written(d);
      WaypointQueryDef* again = NavService_CreateQueryDef(type);
      const ReadResult r2 = ReadInto(again, first);
      EXPECT_EQ(r2.how, kQueryDefRead);
      EXPECT_EQ(r2.consumed, first.size());
      // The comparison is with the first rewrite and not with the writer's bytes, since the two
      // may store bindings differently.
      EXPECT_EQ(Written(again), first);
      delete again;
      delete d;
    }
  }
}

TEST(WaypointQueryDefTest, MembersLandInTheirFields) {
  // The cast is unchecked and relies on the factory building exactly this class for 51. The same
  // holds for the other casts in this test, so a change to the factory's numbering has to be
  // carried over here.
  auto* m = static_cast<LeaveRadiusModifiersDef*>(NavService_CreateQueryDef(51));
  ReadInto(m, BTTreeWriter_QueryDefBytes(Changed(51)));
  EXPECT_EQ(PointOf(m->centre).x, 7.0f);
  EXPECT_EQ(m->radius, 11.0f);
  EXPECT_TRUE(m->exposureEnabled && m->exposureWhenHidden && m->clearanceEnabled && m->avoidEnabled);
  EXPECT_EQ(m->exposureWeight, 2.5f);
  EXPECT_EQ(PointOf(m->exposurePoint).z, 3.0f);
  EXPECT_EQ(m->clearanceWeight, 3.5f);
  EXPECT_EQ(m->clearanceReference, 12.0f);
  EXPECT_EQ(m->avoidWeight, 4.5f);
  EXPECT_EQ(FloatOf(m->avoidRadius), 6.0f);
  EXPECT_EQ(PointOf(m->avoidPoint).x, -4.0f);
  delete m;

  auto* t = static_cast<LeaveRadiusTetheredDef*>(NavService_CreateQueryDef(53));
  ReadInto(t, BTTreeWriter_QueryDefBytes(Changed(53)));
  EXPECT_EQ(t->tetherRadius, 33.0f);
  EXPECT_EQ(PointOf(t->tetherPoint).y, 5.0f);
  delete t;

  auto* e = static_cast<DirectedFloodExitDef*>(NavService_CreateQueryDef(102));
  ReadInto(e, BTTreeWriter_QueryDefBytes(Changed(102)));
  EXPECT_EQ(e->maxCost, 42.0f);
  EXPECT_EQ(PointOf(e->direction).z, 1.0f);
  EXPECT_EQ(e->exitRadius, 13.0f);
  delete e;

  auto* b = static_cast<PathBandDef*>(NavService_CreateQueryDef(11));
  ReadInto(b, BTTreeWriter_QueryDefBytes(Changed(11)));
  EXPECT_EQ(PointOf(b->bandCentre).y, 8.0f);
  EXPECT_EQ(b->bandRadius, 11.0f);
  EXPECT_EQ(b->weightInside, 0.25f);
  EXPECT_EQ(b->weightOutside, 4.0f);
  delete b;
}

TEST(WaypointQueryDefTest, AModifiersDefinitionWithEverySectionOffIsElevenBytesAndKeepsItsDefaults) {
  PathModifiersDef fresh;
  // Two four-byte version words and three one-byte section flags: 8 + 3 = 11.
  EXPECT_EQ(Written(&fresh).size(), 11u);
  // Bodies after an off flag are not read: the defaults stay.
  BTQueryDefSpec off = Changed(10);
  // The weights in the spec stay changed while the flags are off, so a reader that took them
  // anyway would show 2.5, 3.5 or 4.5 below.
  off.exposureEnabled = off.clearanceEnabled = off.avoidEnabled = false;
  PathModifiersDef d;
  EXPECT_EQ(ReadInto(&d, BTTreeWriter_QueryDefBytes(off)).consumed, 11u);
  EXPECT_EQ(d.exposureWeight, 1.0f);
  EXPECT_EQ(d.clearanceWeight, 1.0f);
  EXPECT_EQ(d.avoidWeight, 1.0f);
  EXPECT_EQ(FloatOf(d.avoidRadius), 0.0f);
}

TEST(WaypointQueryDefTest, AVersionWordOtherThanZeroStopsTheReadWhereItStands) {
  // 51 whose second word (its leave-radius level) is 1: the defaults of 50
  // and of every section stay, nothing past that word is read.
  BTQueryDefSpec spec = Changed(51);
  std::vector<uint8_t> bytes = BTTreeWriter_QueryDefBytes(spec);
  // Version words come first, outermost level first: bytes 0 to 3 belong to 51 and bytes 4 to 7 to
  // its 50 level. The read takes the second word, finds it is not zero and stops, with 8 bytes
  // consumed.
  bytes[4] = 1;
  LeaveRadiusModifiersDef d;
  const ReadResult r = ReadInto(&d, bytes);
  EXPECT_EQ(r.how, kQueryDefStopped);
  EXPECT_EQ(r.consumed, 8u);
  EXPECT_EQ(PointOf(d.centre).x, 0.0f);
  EXPECT_EQ(d.radius, 20.0f);
  EXPECT_FALSE(d.exposureEnabled || d.clearanceEnabled || d.avoidEnabled);
  EXPECT_EQ(d.exposureWeight, 1.0f);
  // Stopping is not a failure of the stream.
  MemReadStream s(bytes.data(), uint32_t(bytes.size()));
  ChunkReader_EnterBody(&s, uint32_t(bytes.size()));
  EXPECT_TRUE(WaypointQueryDef_Read(&d, &s));
  // The base word is ignored: a 52 whose innermost word is 5 reads on.
  bytes = BTTreeWriter_QueryDefBytes(Changed(52));
  // The third word of a 52, after its own and that of its 50 level.
  bytes[8] = 5;
  LeaveInDirectionDef l;
  EXPECT_EQ(ReadInto(&l, bytes).how, kQueryDefRead);
  EXPECT_EQ(PointOf(l.direction).z, 1.0f);
  // A 102 stopped at its 101 level keeps the flood's default cost.
  bytes = BTTreeWriter_QueryDefBytes(Changed(102));
  // The second word belongs to the 101 level, so the 100 level beneath it, where maxCost lives, is
  // never reached.
  bytes[4] = 2;
  DirectedFloodExitDef e;
  EXPECT_EQ(ReadInto(&e, bytes).consumed, 8u);
  EXPECT_EQ(e.maxCost, 20.0f);
}

TEST(WaypointQueryDefTest, AShortStreamFailsAtEveryCut) {
  for (uint32_t type : kTypes) {
    const std::vector<uint8_t> bytes = BTTreeWriter_QueryDefBytes(Changed(type));
    // Cut 0 is an empty stream, and the full length is left out because it would succeed. All the
    // sections are on, so the cuts also fall inside their bodies.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
      WaypointQueryDef* d = NavService_CreateQueryDef(type);
      // A copy of exactly the cut size, so the bytes after the cut are not in the buffer at all.
      const std::vector<uint8_t> part(bytes.begin(), bytes.begin() + cut);
      MemReadStream s(part.data(), uint32_t(part.size()));
      ChunkReader_EnterBody(&s, uint32_t(part.size()));
      EXPECT_FALSE(WaypointQueryDef_Read(d, &s)) << "type " << type << " cut at " << cut;
      delete d;
    }
  }
}

TEST(WaypointQueryDefTest, TypeTestsFollowTheBases) {
  struct Case {
    uint32_t base;
    std::vector<uint32_t> yes;
  };
  // A definition answers to its own type and to its bases, not to its siblings: 52 and 53 are of
  // the 50 family but not 51, while 102 is also 101 and 100.
  const Case cases[] = {{10, {10}}, {11, {11}}, {50, {50, 51, 52, 53}}, {51, {51}}, {53, {53}},
                        {100, {100, 101, 102}}, {101, {101, 102}}, {102, {102}}};
  for (const Case& c : cases)
    for (uint32_t type : kTypes) {
      WaypointQueryDef* d = NavService_CreateQueryDef(type);
      const bool expected = std::find(c.yes.begin(), c.yes.end(), type) != c.yes.end();
      EXPECT_EQ(WaypointQueryDef_IsA(d, c.base), expected) << type << " IsA " << c.base;
      delete d;
    }
  // Among these are the numbers just past each family; the factory answers null for a type it does
  // not know.
  for (uint32_t other : {0u, 1u, 12u, 54u, 103u, 1000u}) EXPECT_EQ(NavService_CreateQueryDef(other), nullptr);
}

// ---- the queries' side ------------------------------------------------------------------

class WaypointQueryConfigureTest : public NavGraphTest {
 protected:
  template <class Q>
  Q* Make(uint32_t type) {
    // The query is built inside the fixture's block, not on the heap. There is one block, so a
    // query has to be destroyed before Make is called again.
    auto* q = NavService_ConstructQuery(type, block);
    EXPECT_NE(q, nullptr);
    EXPECT_TRUE(q->IsA(type));
    return static_cast<Q*>(q);
  }
  void TearDown() override {
    // The destructor is called directly, since the block is not heap memory and delete would be
    // wrong. It runs before the base fixture is taken down, while the graph the query may refer to
    // is still there.
    if (made) made->~WaypointQueryNode();
    NavGraphTest::TearDown();
  }
  // Storage for one query of any type used here. The factory is given no size, so the block must
  // be large enough for the biggest of them.
  alignas(16) unsigned char block[168];
  WaypointQueryNode* made = nullptr;
};

TEST_F(WaypointQueryConfigureTest, AModifiedPathTakesItsDefinitionWithTheExposureWaypointFound) {
  ASSERT_TRUE(Load({WaypointSpec{0, 0, 0}, WaypointSpec{10, 0, 0}}, {}));
  auto* q = Make<PathToPointModifiedQuery>(11);
  made = q;
  PathModifiersDef d;
  BTQueryDefSpec spec = Changed(10);
  // One metre from the waypoint at x = 10 and nine from the one at 0, so the search has a clear
  // nearest.
  spec.exposurePoint = BTTreeWriter_PointParam(9, 0, 0.5f);
  ReadInto(&d, BTTreeWriter_QueryDefBytes(spec));
  WaypointQueryNode_Configure(q, nullptr, &d);
  EXPECT_TRUE(q->modifiers.exposureEnabled && q->modifiers.exposureWhenHidden);
  EXPECT_EQ(q->modifiers.exposureWaypoint, At(10, 0, 0));
  EXPECT_EQ(q->modifiers.exposureWeight, 2.5f);
  EXPECT_EQ(q->modifiers.clearanceReference, 12.0f);
  // The query stores the square of the radius: 6 * 6 = 36.
  EXPECT_EQ(q->modifiers.avoidRadiusSq, 36.0f);
  EXPECT_EQ(q->modifiers.avoidPoint.z, 9.0f);

  // Written back: the exposure point is the waypoint's position, the radius
  // the root of the squared one.
  WaypointQueryDef* back = WaypointQueryNode_CreateDef(q);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->typeId, 10u);
  WaypointQueryNode_WriteDef(q, back);
  const auto* m = static_cast<PathModifiersDef*>(back);
  // 10 and not the 9 that was configured: the query keeps only the waypoint, so the original point
  // is lost on the way back.
  EXPECT_EQ(PointOf(m->exposurePoint).x, 10.0f);
  EXPECT_EQ(FloatOf(m->avoidRadius), 6.0f);
  EXPECT_EQ(m->clearanceWeight, 3.5f);
  delete back;
}

TEST_F(WaypointQueryConfigureTest, EachQueryTakesOnlyItsOwnDefinitionType) {
  // A 51 query refuses a plain 50 definition, a 52 query the 53 one; the
  // 50 query takes any of the 50 family.
  LeaveRadiusDef plain;
  ReadInto(&plain, BTTreeWriter_QueryDefBytes(Changed(50)));
  auto* m = Make<LeaveRadiusModifiedQuery>(51);
  WaypointQueryNode_Configure(m, nullptr, &plain);
  // Still the value it was built with; a refused definition changes nothing, and Configure returns
  // no error.
  EXPECT_EQ(m->radius, 0.0f);
  // Ends this query so that the next Make can reuse the block. Only the last one is left in made
  // for TearDown.
  m->~LeaveRadiusModifiedQuery();

  LeaveRadiusTetheredDef tether;
  ReadInto(&tether, BTTreeWriter_QueryDefBytes(Changed(53)));
  auto* dir = Make<LeaveInDirectionQuery>(52);
  WaypointQueryNode_Configure(dir, nullptr, &tether);
  EXPECT_EQ(dir->radiusSq, 0.0f);
  dir->~LeaveInDirectionQuery();

  auto* leave = Make<LeaveRadiusQuery>(50);
  made = leave;
  // The 53 definition that the 52 query refused is accepted here, because 53 derives from 50. Only
  // the members of the 50 level are checked.
  WaypointQueryNode_Configure(leave, nullptr, &tether);
  EXPECT_EQ(leave->radius, 11.0f);
  EXPECT_EQ(leave->radiusSq, 121.0f);
  EXPECT_EQ(leave->centre.y, 8.0f);
}

TEST_F(WaypointQueryConfigureTest, ABindingOfAnotherTypeLeavesTheField) {
  // A float where a point belongs: the tether point keeps its value, the
  // plain numbers still come over.
  BTQueryDefSpec spec = Changed(53);
  spec.tetherPoint = BTTreeWriter_FloatParam(3.0f);
  LeaveRadiusTetheredDef d;
  ReadInto(&d, BTTreeWriter_QueryDefBytes(spec));
  auto* q = Make<LeaveRadiusTetheredQuery>(53);
  made = q;
  // A value that neither the definition nor a zeroed query would supply, so finding it afterwards
  // proves the field was not written.
  q->tetherPoint = Vec3{1, 1, 1};
  WaypointQueryNode_Configure(q, nullptr, &d);
  EXPECT_EQ(q->tetherPoint.x, 1.0f);
  EXPECT_EQ(q->tetherRadiusSq, 33.0f * 33.0f);
  EXPECT_EQ(q->centre.z, 9.0f);
}

TEST_F(WaypointQueryConfigureTest, EveryQueryWritesADefinitionThatConfiguresTheSameSettings) {
  // Configure from the changed definition, write into a fresh definition,
  // configure a second query from that one: the settings agree.
  for (uint32_t type : {12u, 50u, 51u, 52u, 53u, 100u, 101u, 102u}) {
    SCOPED_TRACE(testing::Message() << "query " << type);
    // Both queries are alive at once, so the second needs a block of its own.
    alignas(16) unsigned char other[168];
    WaypointQueryNode* a = NavService_ConstructQuery(type, block);
    WaypointQueryNode* b = NavService_ConstructQuery(type, other);
    WaypointQueryDef* source = WaypointQueryNode_CreateDef(a);
    ASSERT_NE(source, nullptr);
    // The spec is made for the definition's own type, not the query's number, as the two can
    // differ.
    ReadInto(source, BTTreeWriter_QueryDefBytes(Changed(source->typeId)));
    WaypointQueryNode_Configure(a, nullptr, source);
    WaypointQueryDef* back = WaypointQueryNode_CreateDef(a);
    WaypointQueryNode_WriteDef(a, back);
    WaypointQueryNode_Configure(b, nullptr, back);
    const std::vector<uint8_t> fromA = Written(back);
    WaypointQueryDef* again = WaypointQueryNode_CreateDef(b);
    WaypointQueryNode_WriteDef(b, again);
    // Equal bytes stand for equal settings here, which spares a comparison written out for each
    // query type.
    EXPECT_EQ(Written(again), fromA);
    // Something other than the defaults came over.
    WaypointQueryDef* blank = WaypointQueryNode_CreateDef(b);
    // CreateDef gives a definition with its defaults and WriteDef fills it in. Without this check,
    // queries that ignored Configure would pass, as both sides would write the same defaults.
    EXPECT_NE(Written(blank), fromA);
    // The definitions are heap objects and are deleted, whereas the queries sit in the two blocks
    // and only have their destructors run.
    for (WaypointQueryDef* d : {source, back, again, blank}) delete d;
    a->~WaypointQueryNode();
    b->~WaypointQueryNode();
  }
  // The plain path query has no definition.
  auto* p = Make<PathToPointQuery>(10);
  made = p;
  EXPECT_EQ(WaypointQueryNode_CreateDef(p), nullptr);
}

}  // namespace
