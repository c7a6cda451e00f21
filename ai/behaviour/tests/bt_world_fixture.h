// The fixture of the world-condition tests: one condition per tree, made on
// an instance whose actor queries the test sets (position, orientation,
// facing, waypoint queries) and whose variables it records; bindings of the
// loaded definition are set directly.
#pragma once
#include <vector>

#include "ai/actors/navigation/waypoint_query_node.h"
#include "ai/behaviour/nodes/bt_condition.h"
#include "ai/behaviour/tests/bt_nodes_fixture.h"
#include "foundation/math/matrix3.h"
#include "foundation/math/quat.h"
#include "foundation/streams/variant.h"

class BTWorldInstance : public BTInstance {
 public:
  using BTInstance::BTInstance;
  Vec3 GetActorPosition(uint32_t bone) override { return bone == 0 ? position : eyes; }
  Matrix3 GetActorOrientation() override { return orientation; }
  void GetFacingTarget(Vec3* out) override { *out = facing; }
  // Every variable exists (an assignment needs it to).
  bool GetVariable(const BTVarKey&, VariantPtr* out) override {
    Variant_Assign(out, &lastWritten);
    return true;
  }
  bool SetVariable(const BTVarKey& key, const VariantPtr* value) override {
    writes.push_back(key.name);
    Variant_Assign(&lastWritten, value);
    return true;
  }
  WaypointQueryNode* CreateWaypointQuery(uint32_t type) override {
    return makesQueries && type == 10 ? new PathToPointQuery : nullptr;
  }
  void DestroyWaypointQuery(WaypointQueryNode* q) override { delete q; }
  ~BTWorldInstance() override { VariantPtr_Release(&lastWritten); }

  Vec3 position{0, 0, 0};
  Vec3 eyes{0, 0, 0};
  Matrix3 orientation = Matrix3_Identity();
  Vec3 facing{0, 0, 1};
  bool makesQueries = true;
  std::vector<uint32_t> writes;
  VariantPtr lastWritten{nullptr};
};

class BTWorldTest : public BTNodesTest {
 protected:
  void TearDown() override {
    for (BTNode* n : made_) BTNode_Destroy(n);
    made_.clear();
    BTNodesTest::TearDown();
  }
  // A node of the condition whose body holds the fields (the newest type
  // version unless given), in a tree of its own.
  template <class N = BTConditionNode>
  N* Make(uint32_t code, const std::vector<uint8_t>& fields, uint32_t version = 0xFFFFFFFFu, uint8_t monitor = 0) {
    BTConditionSpec s;
    s.newestTypeVersion = BTTreeWriter_WorldConditionNewest(code);
    s.typeVersion = version == 0xFFFFFFFFu ? s.newestTypeVersion : version;
    s.monitor = monitor;
    s.interval = BTTreeWriter_FloatParam(code == 919 ? 0.0f : -1.0f);
    const uint32_t treeId = 100 + uint32_t(made_.size());
    AddTree(treeId, BTNodes_Node(code, BTTreeWriter_WorldConditionBody(s, fields)));
    bool ok = true;
    BTNode* n = BTInstance_InstantiateTree(&world, BTDefinitionRegistry_Find(treeId)->root, treeId, &ok);
    EXPECT_TRUE(ok && n);
    if (n) made_.push_back(n);
    return static_cast<N*>(n);
  }
  template <class D>
  static D* Def(BTNode* n) {
    return static_cast<D*>(n->GetDefinition());
  }
  static void SetFloat(BTParam* p, float v) {
    p->kind = kBTParamConstant;
    VariantPtr_SetFloat(&p->value, v);
  }
  static void SetPoint(BTParam* p, Vec3 v) {
    p->kind = kBTParamConstant;
    VariantPtr_SetVec3(&p->value, v.x, v.y, v.z);
  }
  static void SetEntity(BTParam* p, uint32_t guid) {
    p->kind = kBTParamConstant;
    VariantPtr_SetEntityRef(&p->value, guid, 0);
  }
  static void SetBool(BTParam* p, bool v) {
    p->kind = kBTParamConstant;
    VariantPtr_SetBool(&p->value, v);
  }
  static void SetQuat(BTParam* p, Quat q) {
    p->kind = kBTParamConstant;
    VariantPtr_SetVec4(&p->value, q.x, q.y, q.z, q.w);
  }
  BTWorldInstance world{&owner};
  std::vector<BTNode*> made_;
};
