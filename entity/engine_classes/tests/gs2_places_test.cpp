/*
 * Exercises the GS2 places: nodes that pass messages to the characters attached to them,
 * attractors that invite physical objects, and splines that turn time into a fraction of travel,
 * with the lift splines beside them. Tests load bodies from the writer tools, send messages or
 * call the engine entity service, then look at the entity's fields and at the copies the router
 * recorded. Reading those copies empties the record, so a check covers what was sent since the
 * previous read. Behaviour trees sit in a registry outside the nodes, and teardown clears it
 * separately.
 */
#include <cmath>
#include <cstring>

#include "ai/behaviour/core/bt_def_node.h"
#include "ai/behaviour/core/bt_registry.h"
#include "animation/services/engine_entity_service.h"
#include "entity/engine_classes/nodes/gs2_node.h"
#include "entity/engine_classes/nodes/gs2_service.h"
#include "entity/engine_classes/nodes/gs2_spline.h"
#include "entity/engine_classes/tests/engine_class_test_support.h"
#include "entity/objects/physical/physical_object.h"
#include "foundation/streams/variant.h"
#include "foundation/text/name_hash.h"
#include "tools/bt_tree_writer.h"
#include "tools/chunk_builder.h"
#include "tools/engine_class_writer.h"

namespace {
class GS2PlacesTest : public EngineClassTest {
 protected:
  void TearDown() override {
    EngineClassTest::TearDown();
    // A node takes its own tree out of the registry when it is deleted, but a record inserted by
    // hand, as in the tree test, has no node to remove it. Without this it would still hold its id
    // in the next test.
    BTDefinitionRegistry_Clear();
  }
  // Unlike Make, this links no event keys to the sending scripts, so their messages do not mix
  // with the copies being checked.
  template <class T>
  T* New(EntityGuid guid) {
    T* t = new T(guid);
    made_.push_back(t);
    return t;
  }
  // A definition record holding one GS2 wait step (version 9: unreadable).
  static std::vector<uint8_t> Tree(uint32_t version = 3) {
    BTNodeSpec root = BTTreeWriter_Node(2, 7);
    root.body = BTTreeWriter_WaitBody(BTWaitSpec{});
    ChunkBuilder b;
    BTTreeWriter_Record(b, BTTreeSpec{version, 1, 1, root});
    return b.Take();
  }
  // The destinations of the copies of a message type routed since the last call.
  std::vector<uint32_t> Copies(uint16_t type) {
    std::vector<uint32_t> to;
    for (const ScriptTestSent& s : recorder.sent)
      if (s.type == type) to.push_back(s.destination);
    // The whole record goes, not just the type asked for. A second call for another type sent in
    // the same step finds nothing, so send and read one type at a time.
    recorder.sent.clear();
    return to;
  }
};

class GS2TestObject : public PhysicalObject {
 public:
  // EntityCore is a virtual base, which the most derived class must construct itself; an
  // initialiser for it in PhysicalObject is ignored here.
  explicit GS2TestObject(EntityGuid id) : EntityCore(), PhysicalObject(2, id) {}
  // The position comes from a plain field, so a test sets an object's distance from an attractor
  // directly.
  Vec3 GetWorldPosition() override { return at; }
  Vec3 at{0, 0, 0};
};

TEST_F(GS2PlacesTest, ANodePassesMessagesToItsCharactersNewestFirst) {
  GS2Node* n = New<GS2Node>(7000);
  GS2Node_Attach(n, 2011);
  GS2Node_Attach(n, 2012);
  EXPECT_TRUE(n->flags & kNodeFlagOccupied);
  EXPECT_FALSE(n->IsAvailable());
  Send(n, 100);
  EXPECT_EQ(Copies(100), (std::vector<uint32_t>{2012, 2011}));
  Send(n, 101);
  EXPECT_EQ(Copies(101), (std::vector<uint32_t>{2012, 2011}));
  for (uint16_t type : {58, 66, 99, 103, 105, 106, 110, 120, 122, 128, 150}) {
    Send(n, type);
    EXPECT_EQ(Copies(type).size(), 2u) << type;
  }
  // 104 lies between 103 and 105, which are both passed on, so the forwarded types are a chosen
  // set and not a range.
  Send(n, 104);
  EXPECT_TRUE(Copies(104).empty());
  VariantPtr v{};
  ASSERT_TRUE(n->GetProperty(kGS2PropFirstAttached, &v, nullptr));
  const VariantEntityRef* first = Variant_Cast<VariantEntityRef>(v.value);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->payload.guid, 2011u) << "the first one attached";
  VariantPtr_Release(&v);
  Send(n, 2);
  // Message 2 may be routed elsewhere for other reasons, so the loop rules out the two characters
  // instead of expecting no copies.
  for (uint32_t to : Copies(2)) EXPECT_TRUE(to != 2011 && to != 2012) << "Destroy is not passed on";
  // 0x30 >> 4 is a count of 3. With the occupied flag cleared on the next line, the count alone
  // has to make the node unavailable.
  n->gs2Flags = 0x30;
  n->flags &= ~kNodeFlagOccupied;
  EXPECT_FALSE(n->IsAvailable()) << "a count in bits 4-11";
}

TEST_F(GS2PlacesTest, LinkWeightsComeFromMessage102) {
  EngineClassWriterGS2Node w;
  w.oriented.node.links = {81, 82};
  w.weights = {0.5f, 2.0f};
  GS2Node* n = New<GS2Node>(7010);
  LoadBody(n, EngineClassWriter_GS2Node(w));
  ASSERT_NE(n->linkWeights, nullptr);
  // The payload is a count followed by records of three words: link GUID, enabled, and the weight
  // as raw float bits.
  auto send = [&](std::vector<uint32_t> words) {
    return Send(n, kGS2MessageLinkWeights, words.data(), uint16_t(words.size() * 4));
  };
  float seven = 7.0f, nine = 9.0f;
  uint32_t s, t;
  std::memcpy(&s, &seven, 4);
  std::memcpy(&t, &nine, 4);
  // Three records: 70 is not a link and changes no weight, 82 is links[1] and gets 7.0, and 81 is
  // links[0] but disabled, so it keeps 0.5 and not 9.0.
  EXPECT_TRUE(send({3, 70, 1, s, 82, 1, s, 81, 0, t}));
  EXPECT_EQ(n->linkWeights[0], 0.5f) << "disabled record";
  EXPECT_EQ(n->linkWeights[1], 7.0f);
  EXPECT_TRUE(n->gs2Flags & kGS2FlagWeighted) << "set even for a GUID that is not a link";
  // Cleared so that the next check can tell a dropped message from a flag left over from this one.
  n->gs2Flags &= ~kGS2FlagWeighted;
  // Two records need 1 + 2 * 3 = 7 words, and 4 are sent. The record for 81 is complete, yet it
  // must not be applied either.
  EXPECT_TRUE(send({2, 81, 1, t}));
  EXPECT_EQ(n->linkWeights[0], 0.5f) << "a count past the payload drops it whole";
  EXPECT_FALSE(n->gs2Flags & kGS2FlagWeighted);
}

TEST_F(GS2PlacesTest, TreesAreRegisteredUnderTheirNameAndSavedBack) {
  // A node's tree id starts from the hash of a name with its GUID in it. Putting a record under
  // that hash first forces the clash, so the node has to settle on hash + 1.
  const uint32_t hash = NameHash_Compute("GS2 Node 7020 BT");
  BTTreeRecord* taken = BTTreeRecord_New();
  ASSERT_LT(BTDefinitionRegistry_Insert(hash, taken), kBTRegistryBuckets);
  EngineClassWriterGS2Node w;
  w.gs2Flags = 1 | kGS2FlagTree | kGS2FlagArrivalRadius;
  w.tree = Tree();
  // With kGS2FlagArrivalRadius set, this word is read as a float and comes back as the view's
  // arrivalRadius.
  w.extra = 0x40400000;  // 3.0
  GS2Node* n = New<GS2Node>(7020);
  LoadBody(n, EngineClassWriter_GS2Node(w));
  EXPECT_EQ(n->treeId, hash + 1) << "a taken id moves on by one";
  ASSERT_NE(GS2Node_GetTree(n), nullptr);
  EXPECT_TRUE(GS2Node_GetTree(n)->IsA(2));
  GS2Node* again = New<GS2Node>(7021);
  LoadBody(again, Saved(n));
  EXPECT_TRUE(again->gs2Flags & kGS2FlagTree) << "the saved tree reads back";
  GS2NodeView view;
  ASSERT_TRUE(EngineClasses_Service()->GS2Node_FindView(7020, &view));
  EXPECT_EQ(view.arrivalRadius, 3.0f);
  EXPECT_EQ(view.treeId, hash + 1);
  EXPECT_EQ(EngineClasses_Service()->GS2Node_GetTreeRoot(7020), GS2Node_GetTree(n));

  // A tree that cannot be read leaves no tree and saves the id 0.
  EngineClassWriterGS2Node bad = w;
  bad.tree = Tree(9);
  GS2Node* b = New<GS2Node>(7022);
  LoadBody(b, EngineClassWriter_GS2Node(bad));
  EXPECT_FALSE(b->gs2Flags & kGS2FlagTree);
  EXPECT_EQ(b->treeId, 0u);
  EngineClassWriterGS2Node expect = w;
  expect.gs2Flags = 1 | kGS2FlagArrivalRadius;
  expect.tree.clear();
  expect.treeId = 0;
  EXPECT_EQ(Saved(b).size(), EngineClassWriter_GS2Node(expect).size()) << "the id in place of a tree";

  // Older streams: bit 14 cleared below 10; version 8's blueprint key.
  EngineClassWriterGS2Node v8 = w;
  // The body still carries kGS2FlagArrivalRadius from w, so the loader is what drops it. The tree
  // flag survives the same load.
  v8.version = 8;
  v8.oldBlueprintEntry = 0x1234;
  GS2Node* o = New<GS2Node>(7023);
  LoadBody(o, EngineClassWriter_GS2Node(v8));
  EXPECT_FALSE(o->gs2Flags & kGS2FlagArrivalRadius);
  EXPECT_EQ(o->blueprintKey, kGS2NodeOldBlueprint);
  EXPECT_EQ(o->blueprintEntry, 0x1234u);
  EXPECT_TRUE(o->gs2Flags & kGS2FlagTree);
  // The id is copied while the node exists, since it is looked up after the delete. The pop_back
  // then keeps a dangling pointer out of made_.
  const uint32_t id = o->treeId;
  delete o;
  made_.pop_back();
  EXPECT_EQ(BTDefinitionRegistry_Find(id), nullptr) << "a node's tree goes with it";
}

TEST_F(GS2PlacesTest, TheServiceOccupiesAndLeavesPlaces) {
  GS2Node* n = New<GS2Node>(7030);
  EngineEntityService* svc = EngineClasses_Service();
  EXPECT_TRUE(svc->GS2Node_Occupy(7030, 21));
  EXPECT_TRUE(svc->GS2Node_Occupy(7030, 22));
  GS2NodeView view;
  ASSERT_TRUE(svc->GS2Node_FindView(7030, &view));
  EXPECT_EQ(view.occupantCount, 2u);
  // The view reports the newest occupant as the first, whereas the property kGS2PropFirstAttached
  // gives the earliest one attached.
  EXPECT_EQ(view.firstOccupant, 22u);
  EXPECT_TRUE(svc->GS2Node_Leave(7030, 22));
  EXPECT_TRUE(n->flags & kNodeFlagOccupied) << "21 is still there";
  EXPECT_TRUE(svc->GS2Node_Leave(7030, 21));
  EXPECT_FALSE(n->flags & kNodeFlagOccupied);
  // The count has 8 bits, 4 to 11, so 300 stops at 255 and 255 - 400 stops at 0. A wrap would
  // spill into the neighbouring flags or leave a false count.
  EXPECT_TRUE(svc->GS2Node_AddReservation(7030, 300));
  EXPECT_EQ((n->gs2Flags & kGS2FlagCountMask) >> 4, 255u);
  EXPECT_TRUE(svc->GS2Node_AddReservation(7030, -400));
  EXPECT_EQ(n->gs2Flags & kGS2FlagCountMask, 0u);
  EXPECT_FALSE(svc->GS2Node_Occupy(7039, 1)) << "no such node";
  GS2AttractorView a;
  EXPECT_FALSE(svc->GS2Attractor_FindById(7030, &a)) << "a node is no attractor";
}

TEST_F(GS2PlacesTest, AnAttractorSearchesAQuarterOfTheObjectsEachTime) {
  GS2Attractor* a = New<GS2Attractor>(7040);
  // 10000001 mod 4 is 1, and an unsorted search covers one remainder per turn, so eight searches
  // find this object twice, four apart.
  auto* far = new GS2TestObject(10000001);
  made_.push_back(far);
  far->at = Vec3{100, 0, 0};
  EXPECT_NE(GS2Node_FindById(7040), nullptr) << "attractors are GS2 nodes";
  std::vector<int> found;
  for (int search = 0; search < 8; ++search) {
    a->Search();
    found.push_back(int(Copies(kGS2MessageAttract).size()));
  }
  EXPECT_EQ(found, (std::vector<int>{1, 0, 0, 0, 1, 0, 0, 0})) << "GUID mod 4 = 1, unlimited radius";
  a->radius = 10.0f;
  // Back to the turn that finds this object, so that an empty result comes from the radius and not
  // from the turn.
  a->searchCounter = 0;
  a->Search();
  EXPECT_TRUE(Copies(kGS2MessageAttract).empty()) << "out of the radius";
  // Nearest first stops at the first object that takes the invitation.
  auto* near = new GS2TestObject(10000002);
  made_.push_back(near);
  near->at = Vec3{1, 0, 0};
  // Radius 0 means no limit: the object 100 away is found again.
  a->radius = 0.0f;
  a->sortMode = 1;
  a->Search();
  // Both are invited because neither takes the invitation. Their GUIDs leave remainders 2 and 1,
  // so a sorted search is not held to a quarter of the objects.
  EXPECT_EQ(Copies(kGS2MessageAttract), (std::vector<uint32_t>{10000002, 10000001}));
  a->sortMode = 2;
  a->Search();
  EXPECT_EQ(Copies(kGS2MessageAttract), (std::vector<uint32_t>{10000001, 10000002})) << "farthest first";
  // One given object, strictly inside the radius.
  a->filterMode = 1;
  a->targetGuid = 10000002;
  // The object stands at distance 1, so a radius of exactly 1.0 leaves it out and 1.5 takes it in.
  a->radius = 1.0f;
  a->Search();
  EXPECT_TRUE(Copies(kGS2MessageAttract).empty());
  a->radius = 1.5f;
  a->Search();
  EXPECT_EQ(Copies(kGS2MessageAttract), (std::vector<uint32_t>{10000002}));
}

TEST_F(GS2PlacesTest, ReleaseTellsOnlyALiveTargetAndAlwaysEndsAt999) {
  GS2Attractor* a = New<GS2Attractor>(7050);
  a->Release();
  EXPECT_TRUE(Copies(kGS2MessageRelease).empty());
  // 999 stands for no target; a release without a target sends nothing and still ends there.
  EXPECT_EQ(a->currentTarget, 999u);
  auto* o = new GS2TestObject(7051);
  made_.push_back(o);
  ASSERT_TRUE(EngineClasses_Service()->GS2Attractor_SetUser(7050, 7051));
  Send(a, 100);
  EXPECT_EQ(Copies(100), (std::vector<uint32_t>{7051})) << "passed on to the target";
  a->Release();
  EXPECT_EQ(Copies(kGS2MessageRelease), (std::vector<uint32_t>{7051}));
  EXPECT_EQ(a->currentTarget, 999u);
  // The release above reset the target, so it is set again by hand; now the object's zero health
  // is what keeps the message back.
  a->currentTarget = 7051;
  o->health = 0.0f;
  a->Release();
  EXPECT_TRUE(Copies(kGS2MessageRelease).empty()) << "a dead target is not told";
  EXPECT_EQ(a->currentTarget, 999u);
  // The fields get different values, so a save that swapped or dropped one would not match the
  // written body byte for byte.
  EngineClassWriterGS2Attractor w;
  w.radius = 4.0f;
  w.sortMode = 1;
  w.filterMode = 2;
  w.keyA = 5;
  w.keyB = 6;
  GS2Attractor* b = New<GS2Attractor>(7052);
  LoadBody(b, EngineClassWriter_GS2Attractor(w));
  EXPECT_EQ(Saved(b), EngineClassWriter_GS2Attractor(w));
}

TEST_F(GS2PlacesTest, SplinesTurnTimeIntoTravel) {
  EngineClassWriterGS2Spline w;
  // Points are x, y, z triples: this is a straight line from the origin to x = 10.
  w.spline.points = {0, 0, 0, 10, 0, 0};
  GS2Spline* s = New<GS2Spline>(7060);
  LoadBody(s, EngineClassWriter_GS2Spline(w));
  const float length = TimedSpline_Length(s);
  ASSERT_GT(length, 0.0f);
  EXPECT_EQ(GS2Spline_FractionAt(s, 3.0f), 0.0f) << "scale 0";
  s->scale = 4.0f;
  for (float t : {1.0f, 2.0f, 4.0f, 9.0f}) {
    // The scale acts as the duration, and time past it is clamped, so t = 9 gives the same as t =
    // 4. If the length were 10, t = 2 would give 4 * 1.75 * 0.5 / 10 = 0.35.
    const float u = std::fmin(t / 4.0f, 1.0f);
    EXPECT_NEAR(GS2Spline_FractionAt(s, t), 4.0f * 1.75f * u / length, 1e-4f) << t;
  }
  s->timingFlags |= 0x8;  // the curve gives the fraction; no duration: 0
  EXPECT_EQ(GS2Spline_FractionAt(s, 1.0f), 0.0f);
  s->duration = 2.0f;
  // With 0x8 set the result is neither divided by the length nor capped at 1.
  EXPECT_NEAR(GS2Spline_FractionAt(s, 1.0f), 1.75f, 1e-5f);
  GS2Spline* copy = New<GS2Spline>(7063);
  LoadBody(copy, Saved(s));
  EXPECT_EQ(copy->scale, 4.0f);
  EXPECT_EQ(copy->duration, 2.0f);
  EXPECT_NEAR(GS2Spline_FractionAt(copy, 1.0f), 1.75f, 1e-5f) << "the curve reads back";

  // The lookup by GUID further down goes through this service, so it is installed first and taken
  // out again once checked.
  LiftSplines_InstallPathService();
  LiftSplineEntity* lift = New<LiftSplineEntity>(7061);
  EXPECT_EQ(LiftSpline_FractionAt(lift, 5.0f), 0.0f) << "scale 0";
  // With 0x4 the fraction is time over duration, capped at 1: 5 / 10 is 0.5, and 20 / 10 gives 1.
  // The scale is still 0 and no longer matters.
  lift->timingFlags = 0x4;
  lift->duration = 10.0f;
  EXPECT_EQ(LiftSpline_FractionAt(lift, 5.0f), 0.5f);
  EXPECT_EQ(LiftSpline_FractionAt(lift, 20.0f), 1.0f);
  EXPECT_EQ(lift->view.TravelTime(), 10.0f);
  EXPECT_EQ(LiftSpline_FindByGuid(7061), &lift->view) << "the lifts find it through their path service";
  LiftPathService_Install(nullptr);
  EngineClassWriterLiftSpline lw;
  lw.version = 0;
  lw.spline.points = {0, 0, 0, 0, -5, 0};
  // 0x14 is 0x10 and 0x4 together; loading version 0 strips 0x10 and keeps 0x4.
  lw.timingFlags = 0x14;
  lw.pairs = 3;
  lw.scale = 2.0f;
  LiftSplineEntity* old = New<LiftSplineEntity>(7062);
  LoadBody(old, EngineClassWriter_LiftSpline(lw));
  EXPECT_EQ(old->timingFlags, 0x4u) << "bit 4 cleared below version 2";
  EXPECT_EQ(old->scale, 2.0f);
}

TEST_F(GS2PlacesTest, AGS2SplineKeepsMessage100) {
  GS2Spline* s = New<GS2Spline>(7070);
  EXPECT_EQ(s->timingFlags, 0x20u);
  GS2Spline_Attach(s, 31);
  GS2Spline_Attach(s, 32);
  // A node passes 100 on to its characters, but a spline does not, though it forwards 99 and 101
  // on either side, newest first.
  Send(s, 100);
  EXPECT_TRUE(Copies(100).empty()) << "100 is not passed on by a spline";
  Send(s, 99);
  EXPECT_EQ(Copies(99), (std::vector<uint32_t>{32, 31}));
  Send(s, 101);
  EXPECT_EQ(Copies(101), (std::vector<uint32_t>{32, 31}));
  GS2SplineView view;
  ASSERT_TRUE(EngineClasses_Service()->GS2Spline_FindById(7070, &view));
  EXPECT_EQ(view.occupantCount, 2u);
  EXPECT_TRUE(EngineClasses_Service()->GS2Spline_Leave(7070, 32));
  EXPECT_TRUE(EngineClasses_Service()->GS2Spline_Leave(7070, 31));
  // The flag must fall once the last of the two has left, whichever way they were attached: here
  // directly, and removed through the service.
  EXPECT_FALSE(s->flags & kNodeFlagOccupied);
}
}  // namespace
