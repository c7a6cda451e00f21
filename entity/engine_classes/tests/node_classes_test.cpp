/*
 * Checks the node classes that add to a plain node: oriented nodes answer rotation properties from
 * a packed quaternion, guard zones pick a free node from a list, and lift nodes switch a flag by
 * message. Each test builds nodes directly or loads them from a written body, then compares the
 * answers or the saved bytes with the writer's output. Older body versions are loaded too, to fix
 * what they lack and what a new save makes of them.
 */
#include <cmath>

#include "animation/services/engine_entity_service.h"
#include "entity/engine_classes/nodes/guard_zone.h"
#include "entity/engine_classes/nodes/lift_node_entity.h"
#include "entity/engine_classes/nodes/oriented_node.h"
#include "entity/engine_classes/tests/engine_class_test_support.h"
#include "foundation/streams/variant.h"
#include "foundation/time/random.h"
#include "tools/engine_class_writer.h"

namespace {
class NodeClassesTest : public EngineClassTest {
 protected:
  template <class T>
  T* New(EntityGuid guid) {
    T* t = new T(guid);
    made_.push_back(t);
    return t;
  }
  // Fetches one axis and copies it out before the variant is released. A value of the wrong type
  // gives 99 in each component, far outside the -1 to 1 of a unit axis, so the caller's comparison
  // fails visibly.
  static Vec3 Column(OrientedNode* n, uint32_t hash) {
    VariantPtr v{};
    EXPECT_TRUE(n->GetProperty(hash, &v, nullptr));
    const VariantVec3Value* c = Variant_Cast<VariantVec3Value>(v.value);
    const Vec3 out = c ? Vec3{c->payload.x, c->payload.y, c->payload.z} : Vec3{99, 99, 99};
    VariantPtr_Release(&v);
    return out;
  }
};
}  // namespace

TEST_F(NodeClassesTest, AnOrientedNodeAnswersItsQuaternionAndAxes) {
  OrientedNode* fresh = New<OrientedNode>(5000);
  // Version 0 stores Euler angles instead of the packed quaternion, so loading has to convert
  // them.
  EngineClassWriterOrientedNode zero;
  zero.version = 0;
  OrientedNode* euler = New<OrientedNode>(5001);
  LoadBody(euler, EngineClassWriter_OrientedNode(zero));
  EXPECT_EQ(euler->orientation, fresh->orientation) << "Euler (0, 0, 0) packs as the constructor's identity";
  EXPECT_EQ(fresh->orientation, EngineClassWriterOrientedNode{}.orientation);

  Quat q;
  // Three unequal angles make an axis swap or a wrong sign show up in the matrix.
  Quat_FromEuler(&q, Vec3{0.3f, -1.1f, 2.0f});
  Matrix3 m;
  Quat_ToMatrix3(q, &m);
  // The packed form of q and of -q (largest component negative) answer the
  // same rotation.
  for (float sign : {1.0f, -1.0f}) {
    OrientedNode* n = New<OrientedNode>(sign > 0 ? 5002 : 5003);
    n->orientation = Quat_Compress32(Quat{sign * q.x, sign * q.y, sign * q.z, sign * q.w});
    const Vec3 c0 = Column(n, kOrientedNodePropColumn0), c2 = Column(n, kOrientedNodePropColumn2),
               c1 = Column(n, kOrientedNodePropColumn1Negated);
    for (int r = 0; r < 3; ++r) {
      // Indexing from x walks x, y and z as rows, so each answered axis is compared with one
      // matrix column. The tolerance allows for the precision lost in 32-bit packing.
      EXPECT_NEAR((&c0.x)[r], m.m[r][0], 3e-3f);
      EXPECT_NEAR((&c2.x)[r], m.m[r][2], 3e-3f);
      EXPECT_NEAR((&c1.x)[r], -m.m[r][1], 3e-3f) << "the second column comes negated";
    }
    VariantPtr v{};
    // The variant starts with a value of the right type, and the quaternion must replace its
    // zeros.
    VariantPtr_SetVec4(&v, 0, 0, 0, 0);
    ASSERT_TRUE(n->GetProperty(kOrientedNodePropQuat, &v, nullptr));
    const VariantVec4Value* p = Variant_Cast<VariantVec4Value>(v.value);
    ASSERT_NE(p, nullptr);
    const float dot = p->payload.x * q.x + p->payload.y * q.y + p->payload.z * q.z + p->payload.w * q.w;
    // q and -q are the same rotation, so the dot product may be 1 or -1 and only its size is
    // compared.
    EXPECT_NEAR(std::fabs(dot), 1.0f, 2e-3f);
    VariantPtr_Release(&v);
  }
  EXPECT_EQ(Saved(fresh), EngineClassWriter_OrientedNode(EngineClassWriterOrientedNode{}));
}

TEST_F(NodeClassesTest, AGuardZonePicksOnlyAvailableNodes) {
  GuardZone* zone = New<GuardZone>(5100);
  Node* a = New<Node>(5101);
  Node* b = New<Node>(5102);
  EngineClassWriterGuardZone w;
  // 5199 has no node, so picking has to pass over GUIDs that resolve to nothing as well as
  // occupied nodes.
  w.zoneNodes = {5101, 5102, 5199};
  LoadBody(zone, EngineClassWriter_GuardZone(w));
  a->SetOccupied(true);
  b->SetOccupied(true);
  EXPECT_EQ(GuardZone_PickAvailableNode(zone), nullptr);
  b->SetOccupied(false);
  // Picked several times, because one pick could land on b by chance.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(GuardZone_PickAvailableNode(zone), b);
  EngineClasses_InstallClasses();
  EXPECT_EQ(EngineEntityService_Get()->GuardZone_PickAvailableNode(5100), 5102u);
  EXPECT_EQ(EngineEntityService_Get()->GuardZone_PickAvailableNode(5101), 999u) << "not a guard zone";
  // The service is global, so it is taken out again before other tests run.
  EngineEntityService_Install(nullptr);
}

// Loads the same zone in three body versions. Whichever one was read, saving writes version 2, and
// the boxes go out only if hasBoxes is set.
TEST_F(NodeClassesTest, GuardZoneFormsReadTheirFieldsAndSaveOnlyFlaggedBoxes) {
  for (uint32_t version : {0u, 1u, 2u}) {
    EngineClassWriterGuardZone w;
    w.version = version;
    w.zoneNodes = {7, 8};
    w.radius = 12.0f;
    w.boxes = {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}};
    GuardZone* z = New<GuardZone>(5200 + version);
    LoadBody(z, EngineClassWriter_GuardZone(w));
    EXPECT_EQ(z->zoneNodeCount, 2) << version;
    EXPECT_EQ(z->radius, 12.0f) << version;
    // Version 0 has no boxes in its body, so the one given to the writer does not arrive.
    EXPECT_EQ(z->boxCount, version == 0 ? 0 : 1) << version;
    // hasBoxes false: a box count of 0 is saved although a box was loaded.
    EngineClassWriterGuardZone expect = w;
    expect.version = 2;
    expect.boxes.clear();
    EXPECT_EQ(Saved(z), EngineClassWriter_GuardZone(expect)) << version;
  }
  EngineClassWriterGuardZone flagged;
  flagged.hasBoxes = true;
  flagged.boxes = {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}};
  GuardZone* z = New<GuardZone>(5210);
  LoadBody(z, EngineClassWriter_GuardZone(flagged));
  EXPECT_EQ(Saved(z), EngineClassWriter_GuardZone(flagged));
}

TEST_F(NodeClassesTest, Message72SwitchesLiftFlagBit0) {
  LiftNodeEntity* l = New<LiftNodeEntity>(5300);
  EXPECT_EQ(LiftNode_FindById(5300), l);
  EXPECT_TRUE(l->IsA(kOrientedNodeClassId) && l->IsA(kNodeClassId));
  // Bit 0 of the word sets the flag and bit 1 clears it; with both, as in word 3, clearing wins
  // and the result is 0 from either start. Words 0 and 4 change nothing.
  struct Case {
    uint32_t before, word, after;
  } cases[] = {{0, 1, 1}, {1, 2, 0}, {1, 3, 0}, {0, 3, 0}, {1, 0, 1}, {0, 4, 0}};
  for (const Case& c : cases) {
    // Bit 0x10 rides along to show that the switch leaves the other flags alone.
    l->liftFlags = c.before | 0x10u;
    EXPECT_TRUE(Send(l, kLiftNodeMessageSwitch, &c.word, 4));
    EXPECT_EQ(l->liftFlags, c.after | 0x10u) << c.before << " " << c.word;
  }
  l->liftFlags = 0;
  const uint16_t shortWord = 1;
  EXPECT_TRUE(Send(l, kLiftNodeMessageSwitch, &shortWord, 2));
  EXPECT_EQ(l->liftFlags, 0u) << "a payload shorter than its word is dropped";
  // A missing payload counts as handled like a short one; only a null message is answered with
  // false.
  EXPECT_TRUE(Send(l, kLiftNodeMessageSwitch));
  EXPECT_FALSE(l->HandleMessage(nullptr));

  EngineClassWriterLiftNode w;
  w.liftFlags = 0x26u;
  w.oriented.node.position[0] = 8.0f;
  LiftNodeEntity* loaded = New<LiftNodeEntity>(5301);
  LoadBody(loaded, EngineClassWriter_LiftNode(w));
  EXPECT_EQ(loaded->liftFlags, 0x26u);
  EXPECT_EQ(Saved(loaded), EngineClassWriter_LiftNode(w));
  // Apart from the version this is the body that loaded 0x26 above, so the 0 below comes from the
  // version check.
  w.version = 1;
  LiftNodeEntity* later = New<LiftNodeEntity>(5302);
  LoadBody(later, EngineClassWriter_LiftNode(w));
  EXPECT_EQ(later->liftFlags, 0u) << "versions above 0 read nothing";
}
