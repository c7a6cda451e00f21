/*
 * Records what a behaviour tree does to its nodes as an ordered list of strings, so that a test
 * can compare a whole run with one line of text. Start, stop, suspend and resume are logged under
 * the node's definition id before the base class acts. All nodes share one static log, so the
 * fixture clears it before and after each test.
 */
#include "ai/behaviour/core/tests/bt_test_support.h"

#include "ai/behaviour/core/tests/bt_insert_tree.h"

#include "foundation/streams/memory_stream.h"
#include "network/base/net_message.h"
#include "tools/chunk_builder.h"

std::string BTTestLog::Joined() const {
  std::string s;
  for (const std::string& e : events) s += (s.empty() ? "" : " ") + e;
  return s;
}

BTTestLog& BTTest_Log() {
  static BTTestLog log;
  return log;
}

bool BTTestNode::Start() {
  BTTest_Log().events.push_back("start" + Name());
  // A refusal is logged too: with id 3 in refuseDefIds the log still gets "start3". The failed
  // flag is set here because BTNode::Start is not reached.
  if (type == kBTTestRefuse || BTTest_Log().refuseDefIds.count(defId)) {
    flags |= kBTNodeFailed;
    return false;
  }
  return BTNode::Start();
}
void BTTestNode::Stop() {
  BTTest_Log().events.push_back("stop" + Name());
  BTNode::Stop();
}
void BTTestNode::Suspend() {
  BTTest_Log().events.push_back("suspend" + Name());
  BTNode::Suspend();
}
void BTTestNode::Resume() {
  BTTest_Log().events.push_back("resume" + Name());
  BTNode::Resume();
}
void BTTestNode::Update(float) {
  ++updates;
  if (type == kBTTestDoneOnUpdate) Finish(false);
}
void BTTestNode::Tick(float) { BTTest_Log().events.push_back("tick" + Name()); }
bool BTTestNode::HandleMessage(NetMessage* m) {
  BTTest_Log().events.push_back("m" + std::to_string(m->type) + "@" + Name());
  // Only definition id 1, the root in the fixture's numbering, returns true.
  return defId == 1;
}

namespace {
BTNode* BTTestConstruct(void* memory, BTInstance* instance, uint32_t type) {
  return new (memory) BTTestNode(instance, type);
}
}  // namespace

void BTTest_RegisterClasses() {
  // Types already in the size table are skipped, so SetUp can call this for every test.
  for (uint32_t t : {kBTTestPlain, kBTTestRefuse, kBTTestDoneOnUpdate, kBTTestWalker})
    if (BTNodeSizeTable_Find(t) == 0) BTNodeFactory_Register(t, sizeof(BTTestNode), &BTTestConstruct);
}

void BTCoreTest::SetUp() {
  BTTest_RegisterClasses();
  BTInstance_RegisterNodeSizes();
  BTDefinitionRegistry_Clear();
  BTTest_Log().Clear();
}

void BTCoreTest::TearDown() {
  BTDefinitionRegistry_Clear();
  BTTest_Log().Clear();
}

void BTCoreTest::AddTree(uint32_t treeId, const BTNodeSpec& root) {
  ASSERT_NE(BTTest_InsertTree(treeId, root), nullptr);
}

BTNodeSpec BTTest_Node(std::vector<BTNodeSpec> children, uint32_t runtimeType) {
  BTNodeSpec n = BTTreeWriter_Node(1, runtimeType);
  n.children = std::move(children);
  return n;
}
