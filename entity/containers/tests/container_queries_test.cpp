// A physical object's component tree and the choice of its main body, and
// the per-frame sync of a held object's model blocks.
#include <vector>

#include "entity/containers/blocks/block_service.h"
#include "entity/containers/definitions/definition_types.h"
#include "entity/containers/queries/body_picker.h"
#include "entity/containers/queries/object_tree.h"
#include "entity/containers/tests/component_test_support.h"
#include "entity/objects/game_object.h"
#include "entity/objects/services/object_services.h"
#include "entity/objects/services/render_model.h"

namespace {

// Small definition trees are registered by number, built into component trees and walked by a
// visitor that settles on one main body; later tests attach such trees to an object link and sync
// a held object's model slots. The picker tests share one path: register the children and a group,
// build, wake the tree, then visit it. Expected results are path ids, not definition ids: the root
// is 0 and its direct children count from 1 in the order the group lists them. The held-object
// tests need no tree, and their steps run in sequence on the same link, so each step starts from
// the state the one before left.
constexpr uint32_t kQueriesTestClass = 0x7A11;

class QueriesTestObject : public GameObject {
 public:
  // EntityCore can be named here because it is a virtual base, which the most derived class has to
  // construct itself; a class id passed by GameObject's own constructor would be ignored for this
  // object.
  explicit QueriesTestObject(EntityGuid id) : EntityCore(kQueriesTestClass, id), GameObject(id) {}
};

BodyDefinition* QueriesTest_Body(uint32_t id, uint32_t bodyFlags) {
  // The returned definition stays editable, so tests add model keys to it after registration; that
  // has to happen before the tree is built from it.
  return RegisterDefinition<BodyDefinition>(kBlockType_Body, id, [&](BodyDefinition* b) { b->bodyFlags = bodyFlags; });
}
void QueriesTest_Group(uint32_t id, std::initializer_list<uint32_t> children) {
  RegisterDefinition<GroupDefinition>(kBlockType_Group, id, [&](GroupDefinition* g) {
    Array_ReserveInt(g->children, uint32_t(children.size()));
    // The order of appending fixes the children's path ids, so swapping two ids in a test's list
    // changes which path is expected.
    for (uint32_t c : children) Array_Append(g->children, int32_t(c));
  });
}

// Every component of the tree woken (none at rest) before the pick.
void QueriesTest_WakeAll(ContainerComponent* c) {
  class Wake : public ComponentVisitor {
   public:
    // Only the rest bit is cleared; the other flags stay as the build left them.
    void Visit(ContainerComponent* component) override { component->flags &= ~kComponentAtRest; }
  } wake;
  c->VisitFiltered(&wake, ComponentFilter{});
}

class ContainerQueriesTest : public ComponentTreeTest {
 protected:
  // Null means either that the build failed or that no body qualified. The tree stays in the
  // fixture's root, so a test that picks more than once must delete it between calls.
  ContainerComponent* Pick(uint32_t rootId) {
    if (!Build(rootId)) return nullptr;
    QueriesTest_WakeAll(root);
    ContainerBodyPicker picker;
    root->VisitFiltered(&picker, ComponentFilter{});
    return picker.picked;
  }
};

// Body 1 has no flags and is the second child of the root, hence path 2; body 2 sits one group
// deeper and carries the preferring bit. Depth therefore outranks both the flag and the visiting
// order. The depth helper gives two levels for 0x0101 and none for the root's 0 or for -1.
TEST_F(ContainerQueriesTest, TheShallowerBodyWinsWhateverTheOrder) {
  QueriesTest_Body(2, 0x40);  // deep, and preferred
  QueriesTest_Group(11, {2});
  QueriesTest_Body(1, 0);
  QueriesTest_Group(10, {11, 1});
  ContainerComponent* picked = Pick(10);
  ASSERT_NE(picked, nullptr);
  EXPECT_EQ(picked->pathId, 2) << "the depth-1 body, visited after the depth-2 one";
  EXPECT_EQ(ContainerBodyPicker_Depth(0x0101), 2u);
  EXPECT_EQ(ContainerBodyPicker_Depth(0), 0u);
  EXPECT_EQ(ContainerBodyPicker_Depth(-1), 0u);
}

TEST_F(ContainerQueriesTest, AtEqualDepthThePreferredAndFlaggedBodiesHold) {
  struct Case {
    uint32_t first, second;
    int32_t pickedPath;
  };
  // The rows give a ranking at equal depth: 0x40 alone beats 0x140, which beats 0, and the tied
  // pairs shown go to the later body. For 0x140 then 0x40 the second ranks higher, so path 2 is
  // picked; for 0x40 then 0x140 the first holds and path 1 stays.
  const Case cases[] = {
      {0x40, 0x140, 1},   // preferred held against not preferred
      {0x140, 0x40, 2},   // the preferred one takes over
      {0x40, 0x0, 1},     // 0x40 held against none
      {0x140, 0x0, 1},    // 0x40 (not preferred) still holds against none
      {0x0, 0x40, 2},
      {0x0, 0x0, 2},      // the last among equals
      {0x140, 0x140, 2},
  };
  for (const Case& k : cases) {
    // Ids 1, 2 and 10 are registered again in each round, so the previous round's definitions have
    // to go first.
    BlockDefinitionTable_Clear();
    QueriesTest_Body(1, k.first);
    QueriesTest_Body(2, k.second);
    QueriesTest_Group(10, {1, 2});
    ContainerComponent* picked = Pick(10);
    ASSERT_NE(picked, nullptr);
    EXPECT_EQ(picked->pathId, k.pickedPath) << std::hex << k.first << " then " << k.second;
    ContainerComponent_Delete(root);
    // Leaves no pointer to the deleted tree in the fixture.
    root = nullptr;
  }
}

TEST_F(ContainerQueriesTest, BodiesAtRestAndOtherKindsAreNotPicked) {
  QueriesTest_Body(1, 0x40);
  RegisterDefinition(kBlockType_Health, 2);
  QueriesTest_Group(10, {1, 2});
  ASSERT_TRUE(Build(10));
  QueriesTest_WakeAll(root);
  // Everything was woken just before, so this one bit is the sole reason the body is passed over;
  // the health component at path 2 shows that another kind does not fill the gap.
  Component_FindByPathId(root, 1)->flags |= kComponentAtRest;
  ContainerBodyPicker picker;
  root->VisitFiltered(&picker, ComponentFilter{});
  EXPECT_EQ(picker.picked, nullptr);
  EXPECT_EQ(ContainerBodyPicker_Definition(&picker), nullptr);
}

TEST_F(ContainerQueriesTest, AnObjectTakesThePickedBodysModel) {
  BodyDefinition* body = QueriesTest_Body(1, 0);
  body->modelKey = 0x1234;
  body->animationKey = 0x55;
  QueriesTest_Group(10, {1});
  QueriesTestObject object(7400);
  PhysicalTreeLink link;
  link.object = &object;
  const StateVector on = Vector({kStateOn});
  // The tree is built in the on state, which leaves the body awake, so the pick finds it and both
  // of its keys reach the link.
  PhysicalObject_AttachComponentTree(&link, 10, &on);
  ASSERT_NE(link.root, nullptr);
  EXPECT_EQ(link.root->pathId, 0);
  EXPECT_TRUE(link.bodyReleased);
  EXPECT_EQ(link.modelKey, 0x1234u);
  EXPECT_EQ(link.animationKey, 0x55u);
  // A second call keeps the tree it has.
  ContainerComponent* first = link.root;
  PhysicalObject_AttachComponentTree(&link, 10, &on);
  EXPECT_EQ(link.root, first);
}

TEST_F(ContainerQueriesTest, AnObjectWhoseOnlyBodyRestsKeepsItsOwnBody) {
  BodyDefinition* body = QueriesTest_Body(1, 0);
  body->modelKey = 0x1234;
  QueriesTest_Group(10, {1});
  QueriesTestObject object(7401);
  PhysicalTreeLink link;
  link.object = &object;
  const StateVector off = Vector({kStateOff});
  // With the off state the body is at rest and the pick comes back empty. The link still gets its
  // tree, but the body is not released and the model key stays 0, although the definition has one.
  PhysicalObject_AttachComponentTree(&link, 10, &off);
  ASSERT_NE(link.root, nullptr);
  EXPECT_FALSE(link.bodyReleased);
  EXPECT_EQ(link.modelKey, 0u);

  // No object, or a definition that makes no component: no tree.
  PhysicalTreeLink none;
  PhysicalObject_AttachComponentTree(&none, 10, &off);
  EXPECT_EQ(none.root, nullptr);
  PhysicalTreeLink missing;
  missing.object = &object;
  // No definition 99 is registered in this test, so nothing can be built for it.
  PhysicalObject_AttachComponentTree(&missing, 99, &off);
  EXPECT_EQ(missing.root, nullptr);
}

TEST_F(ContainerQueriesTest, TheContainerServiceBuildsTheTreeAndItsNullDefaultDoesNot) {
  QueriesTest_Body(1, 0)->modelKey = 0x77;
  QueriesTest_Group(10, {1});
  QueriesTestObject object(7402);
  const StateVector on = Vector({kStateOn});
  PhysicalTreeLink untouched;
  untouched.object = &object;
  // The plain base service accepts the calls and changes nothing, which is what the null root and
  // the untouched slot flags below check against the installed service.
  ContainerService none;
  none.AttachComponentTree(&untouched, 10, &on);
  EXPECT_EQ(untouched.root, nullptr);
  PhysicalTreeLink link;
  link.object = &object;
  ContainerBlocks_Service()->AttachComponentTree(&link, 10, &on);
  ASSERT_NE(link.root, nullptr);
  EXPECT_EQ(link.modelKey, 0x77u);

  HeldModelRecord model;
  HeldObjectLink held;
  held.object = &object;
  held.model = &model;
  held.enabled = true;
  none.HeldObjectSync(&held);
  EXPECT_EQ(model.slots[0].flags, 0u);
  ContainerBlocks_Service()->HeldObjectSync(&held);
  // The layout switch is not set on this link, so the first slot is the one marked; the object has
  // no parent, so it counts as free.
  EXPECT_EQ(model.slots[0].flags, kHeldModelFree);
}

// ---- held objects --------------------------------------------------------------------

class QueriesTestComponent : public HeldModelComponent {
 public:
  void SetState(uint8_t state) override { states.push_back(state); }
  std::vector<uint8_t> states;
};

TEST_F(ContainerQueriesTest, AHeldObjectSuspendsItsModelBlocksAndAFreeOneResumes) {
  QueriesTestObject object(7410);
  QueriesTestComponent component;
  HeldModelRecord model;
  model.slots[1].component = &component;
  HeldObjectLink held;
  held.object = &object;
  held.model = &model;
  held.layout = true;
  held.enabled = true;
  held.sync = true;
  // Starting from state 1, suspended, makes the first sync of a free object a real change, so the
  // component is told 0. The second sync finds state 0 already and sends nothing.
  held.state = 1;

  // Free: the free form, model flag 0x10, the suspended component resumed.
  HeldObjectSync(&held);
  EXPECT_NE(object.renderModel.flags & kRenderLyingForm, 0u);
  EXPECT_EQ(model.slots[1].flags, kHeldModelFree);
  EXPECT_EQ(model.slots[0].flags, 0u) << "the layout picks the second position";
  EXPECT_EQ(held.state, 0);
  HeldObjectSync(&held);
  EXPECT_EQ(component.states, std::vector<uint8_t>({0})) << "once";

  // Held: the reverse, suspended once.
  object.parentGuid = 7411;
  // A parent guid is all that makes the object count as held; no entity 7411 is created here.
  HeldObjectSync(&held);
  HeldObjectSync(&held);
  EXPECT_EQ(object.renderModel.flags & kRenderLyingForm, 0u);
  EXPECT_EQ(model.slots[1].flags, kHeldModelHeld);
  EXPECT_EQ(held.state, 1);
  EXPECT_EQ(component.states, std::vector<uint8_t>({0, 1}));

  // The keep switch leaves the free form on while held; without syncing the
  // component is left alone.
  object.renderModel.flags |= kRenderLyingForm;
  held.keepFree = true;
  held.sync = false;
  // State 0 on a held object would normally lead to a suspend call. With sync off it stays 0 and
  // the record of states keeps its two entries.
  held.state = 0;
  HeldObjectSync(&held);
  EXPECT_NE(object.renderModel.flags & kRenderLyingForm, 0u);
  EXPECT_EQ(held.state, 0);
  EXPECT_EQ(component.states.size(), 2u);

  // Not enabled, or without a model: nothing.
  held.enabled = false;
  // Cleared by hand so that any write by the disabled sync would show.
  model.slots[1].flags = 0;
  HeldObjectSync(&held);
  EXPECT_EQ(model.slots[1].flags, 0u);
  held.enabled = true;
  held.model = nullptr;
  HeldObjectSync(&held);
  // The made-up parent is taken off again before the object is destroyed.
  object.parentGuid = kEntityGuidNone;
}

}  // namespace
