// Test doubles of the behaviour-tree core: a recording owner, recording
// node classes registered under test runtime types, and a fixture that
// makes the node pools and empties the registry around each test.
#pragma once
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "ai/behaviour/core/bt_def_node.h"
#include "ai/behaviour/core/bt_instance.h"
#include "ai/behaviour/core/bt_node.h"
#include "ai/behaviour/core/bt_owner.h"
#include "ai/behaviour/core/bt_registry.h"
#include "tools/bt_tree_writer.h"

// Runtime types of the test classes: a plain recording node, one that
// refuses Start, one that is Done after its first update.
constexpr uint32_t kBTTestPlain = kBTTreeWriterPlainType;
constexpr uint32_t kBTTestRefuse = 60002;
constexpr uint32_t kBTTestDoneOnUpdate = 60003;
constexpr uint32_t kBTTestWalker = 6;

struct BTTestLog {
  std::vector<std::string> events;
  std::set<uint32_t> refuseDefIds;  // plain nodes of these ids refuse Start
  std::string Joined() const;
  void Clear() {
    events.clear();
    refuseDefIds.clear();
  }
};
BTTestLog& BTTest_Log();

class BTTestNode : public BTBoundNode {
 public:
  BTTestNode(BTInstance* instance, uint32_t type) : BTBoundNode(instance, type) {}
  bool Start() override;
  void Stop() override;
  void Suspend() override;
  void Resume() override;
  void Update(float dt) override;
  void Tick(float dt) override;
  bool HandleMessage(NetMessage* m) override;
  std::string Name() const { return std::to_string(defId); }
  uint32_t updates = 0;
};

class BTTestOwner : public BTOwner {
 public:
  uint32_t GetGuid() override { return guid; }
  bool IsUsable() override { return usable; }
  void GetBlueprintRef(uint32_t out[2]) override {
    out[0] = blueprint[0];
    out[1] = blueprint[1];
  }
  uint32_t guid = 7000;
  bool usable = true;
  uint32_t blueprint[2] = {0, 0};
};

// Registers the test classes once.
void BTTest_RegisterClasses();

class BTCoreTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Inserts a tree written by the tree writer and read back through the
  // record reader; its nodes are numbered 1, 2, ... in pre-order.
  void AddTree(uint32_t treeId, const BTNodeSpec& root);
  BTTestOwner owner;
};

// A plain recording node with children.
BTNodeSpec BTTest_Node(std::vector<BTNodeSpec> children = {}, uint32_t runtimeType = kBTTestPlain);
