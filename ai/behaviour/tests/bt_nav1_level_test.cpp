// A level's walk: a physical object with a kinematic body runs its
// behaviour tree through its own behaviour-tree owner; the tree's move-near
// leaf plans over a waypoint graph written as a "NAV1" chunk and loaded
// through the chunk reader, and the physics step carries the body along
// the path to the goal.
#include <cmath>

#include "ai/actors/navigation/path_refine.h"
#include "ai/actors/navigation/tests/nav_test_graph.h"
#include "ai/actors/navigation/waypoint_query_node.h"
#include "ai/behaviour/ai_behaviour.h"
#include "ai/behaviour/core/bt_instance.h"
#include "ai/behaviour/core/bt_registry.h"
#include "ai/behaviour/core/tests/bt_insert_tree.h"
#include "ai/behaviour/tests/bt_nodes_fixture.h"
#include "entity/objects/game_object.h"
#include "entity/objects/physical/bt_owner.h"
#include "entity/objects/physical/physical_object.h"
#include "foundation/time/clock.h"
#include "network/base/net_game.h"
#include "physics/bodies/physics_body.h"
#include "physics/bodies/physics_handle.h"
#include "physics/geometry/box_volume.h"
#include "physics/world/physics_world.h"

namespace {

constexpr uint32_t kWalkerGuid = 8100;
constexpr uint32_t kTreeId = 70;

// The game-side object of the walking physical object (its owner resolves
// it by GUID before each use).
class LevelObject : public GameObject {
 public:
  explicit LevelObject(EntityGuid id) : EntityCore(3001, id), GameObject(id) {}
};

// The queries the instance asks for, from the heap as the navigation's
// pool would make them.
class LevelCoreServices : public BTCoreServices {
 public:
  WaypointQueryNode* Queries_Create(uint32_t type) override {
    if (type == 10) return new PathToPointQuery;
    if (type == 510) return new PathCornerTask;
    return nullptr;
  }
  void Queries_Destroy(WaypointQueryNode* query) override { delete query; }
};

class Nav1LevelTest : public NavGraphTest {
 protected:
  void SetUp() override {
    NavGraphTest::SetUp();
    AIBehaviour_RegisterClasses();
    BTInstance_RegisterNodeSizes();
    BTDefinitionRegistry_Clear();
    BTCoreServices_Install(&core);
    Physics_Init();
    Physics_Reset();
    // The level has no floor to stand on: no gravity.
    Physics_World()->gravityMagnitude = 0.0f;
    ASSERT_TRUE(NetGame_Begin([](NetMessage*) { return true; }));
    Time_Init();
    Time_SetFixedStep(0.1f);
  }
  void TearDown() override {
    delete instance;
    delete owner;
    if (object && object->handle) {
      PhysicsHandle_Destroy(object->handle);
      object->handle = nullptr;
    }
    delete object;
    delete gameObject;
    NetGame_End();
    Physics_Reset();
    Physics_Shutdown();
    BTCoreServices_Install(nullptr);
    BTDefinitionRegistry_Clear();
    Time_SetFixedStep(0.0f);
    NavGraphTest::TearDown();
  }

  PhysicalObject* object = nullptr;
  LevelObject* gameObject = nullptr;
  PhysicalObjectBTOwner* owner = nullptr;
  BTInstance* instance = nullptr;
  BoxVolume shape;
  LevelCoreServices core;
};

TEST_F(Nav1LevelTest, APhysicalObjectsTreeWalksTheWrittenPathToItsGoal) {
  // An L of waypoints: along x, then along z; no straight way to the goal.
  std::vector<WaypointSpec> w(5);
  const float xs[5] = {0, 4, 8, 8, 8}, zs[5] = {0, 0, 0, 4, 8};
  std::vector<WaypointLinkSpec> links;
  for (uint16_t i = 0; i < 5; ++i) {
    w[i].x = xs[i];
    w[i].z = zs[i];
    w[i].radius = 1.0f;
    w[i].normalIndex = 252;
    if (i > 0) links.push_back({uint16_t(i - 1), 0, 4.0f});
    if (i < 4) links.push_back({uint16_t(i + 1), 0, 4.0f});
    w[i].linkCount = uint8_t((i > 0) + (i < 4));
  }
  ASSERT_TRUE(Load(w, links));

  // The tree: move near (8, 0, 8), no offset, arrival within 0.2.
  BTLeafSpec leaf;
  leaf.version = BTTreeWriter_LeafNewest(107);
  leaf.newest = leaf.version;
  ChunkBuilder fields;
  BTTreeWriter_Param(fields, BTTreeWriter_PointParam(8.0f, 0.0f, 8.0f));
  BTTreeWriter_Param(fields, BTTreeWriter_FloatParam(0.0f));
  BTTreeWriter_Param(fields, BTTreeWriter_FloatParam(0.0f));
  BTTreeWriter_Param(fields, BTTreeWriter_FloatParam(0.2f));
  leaf.fields = fields.Take();
  ASSERT_NE(BTTest_InsertTree(kTreeId, BTNodes_Node(107, BTTreeWriter_LeafBody(leaf))), nullptr);

  gameObject = new LevelObject(kWalkerGuid);
  object = new PhysicalObject(kPhysicalObjectClassId, kWalkerGuid);
  BoxVolume_ConstructFromMinMax(&shape, -0.3f, 0.3f, 0.0f, 1.8f, -0.3f, 0.3f);
  object->handle = PhysicsHandle_Create(kPhysicsBodyKinematic);
  PhysicsHandle_SetShape(object->handle, &shape);
  PhysicsHandle_Teleport(object->handle, Vec3{0.0f, 0.0f, 0.0f});
  owner = PhysicalObjectBTOwner_Create(object);
  ASSERT_NE(owner, nullptr);
  ASSERT_TRUE(owner->IsUsable());
  instance = new BTInstance(owner);
  instance->flags |= kBTInstanceEnabled;
  BTNode* root = BTInstance_PushTree(instance, kTreeId, true);
  ASSERT_NE(root, nullptr);

  bool turned = false;
  for (int frame = 0; frame < 600 && instance->treeStack; ++frame) {
    instance->Update(0.1f);
    instance->EndFrame();
    Physics_Update();
    Time_EndFrame();
    const Vec3 p = owner->GetPosition(0);
    if (p.z > 1.0f) {
      EXPECT_GT(p.x, 6.0f) << "the walk follows the path round the corner";
      turned = true;
    }
  }
  EXPECT_EQ(instance->treeStack, nullptr) << "the tree finished and was popped";
  EXPECT_TRUE(turned);
  const Vec3 at = owner->GetPosition(0);
  EXPECT_LE(std::hypot(at.x - 8.0f, at.z - 8.0f), 0.2f) << at.x << ", " << at.z;
}

}  // namespace
