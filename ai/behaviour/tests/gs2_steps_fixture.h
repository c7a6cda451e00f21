// The fixture of the GS2 step tests: a GS2 network double, an owner that
// records what the steps command, a fake walker (IsA 6) that the step runs
// under, and an instance whose move nodes are fakes the test finishes or
// fails by hand. Asset 5 is a registered animation 1.5 s long.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ai/behaviour/ai_behaviour.h"
#include "ai/behaviour/core/bt_def_node.h"
#include "ai/behaviour/core/bt_instance.h"
#include "ai/behaviour/core/bt_owner.h"
#include "ai/behaviour/core/bt_registry.h"
#include "ai/behaviour/locomotion/bt_gs2_step.h"
#include "ai/behaviour/locomotion/bt_move_node.h"
#include "ai/behaviour/nodes/bt_move_commands.h"
#include "ai/behaviour/nodes/bt_movement_nodes.h"
#include "ai/behaviour/tests/gs2_fixture.h"
#include "foundation/containers/list.h"
#include "foundation/math/quat.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/time/clock.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"

inline bool GS2Near(Vec3 a, Vec3 b, float eps = 1e-4f) { return Vec3_DistanceSq(a, b) <= eps * eps; }
inline std::string GS2Show(Vec3 v) {
  return std::to_string(v.x) + " " + std::to_string(v.y) + " " + std::to_string(v.z);
}
// The packed form of no turn (a packed 0 is not one).
inline uint32_t GS2Unturned() { return Quat_Compress32(Quat_Identity()); }

class GS2StepOwner : public BTOwner {
 public:
  uint32_t GetGuid() override { return 7000; }
  Vec3 GetPosition(uint32_t) override { return position; }
  bool MoveTo(const Vec3& p, bool) override {
    if (refuseMoves) return false;
    position = p;
    return true;
  }
  Vec3 GetVelocity() override { return velocity; }
  void SetVelocity(const Vec3& v) override {
    velocity = v;
    ++velocitySets;
  }
  Matrix3 GetOrientation() override { return orientation; }
  void SetOrientation(const Matrix3& m) override {
    orientation = m;
    ++turns;
  }
  void SetTransform(const Vec3& p, const Matrix3& r, bool) override {
    position = p;
    orientation = r;
    ++teleports;
  }
  void SetCollidable(bool c) override { collidable = c ? 1 : 0; }
  bool GetAnimatedVelocity(Vec3* out) override {
    if (!animated) return false;
    *out = animatedVelocity;
    return true;
  }
  Vec3 position{0.0f, 0.0f, 0.0f};
  Vec3 velocity{0.0f, 0.0f, 0.0f};
  Matrix3 orientation = Matrix3_Identity();
  bool refuseMoves = false;
  bool animated = false;
  Vec3 animatedVelocity{0.0f, 0.0f, 0.0f};
  int velocitySets = 0;
  int turns = 0;
  int teleports = 0;
  int collidable = -1;  // -1: never set
};

// The move child of a step: it records what it is asked; the test ends it.
class GS2FakeMove : public BTMoveNode {
 public:
  GS2FakeMove(BTInstance* instance, uint32_t type) : BTMoveNode(instance, type) {}
  bool PlanPathToPoint(const Vec3& p) override {
    planned.push_back(p);
    return true;
  }
  bool StartMoving() override { return true; }
  void SetArrivalRadius(float r) override { arrival = r; }
  void Update(float) override {}
  static std::vector<Vec3> planned;
  static float arrival;
};
inline std::vector<Vec3> GS2FakeMove::planned;
inline float GS2FakeMove::arrival = -1.0f;

class GS2StepInstance : public BTInstance {
 public:
  explicit GS2StepInstance(BTOwner* owner) : BTInstance(owner) {}
  BTNode* CreateNodeAt(uint32_t type, void* memory) override {
    static_assert(sizeof(GS2FakeMove) <= sizeof(BTDefaultMoveNode));
    if (type == kBTMoveNodeType) return new (memory) GS2FakeMove(this, type);
    return BTInstance::CreateNodeAt(type, memory);
  }
};

class GS2FakeWalker : public BTGS2WalkerBase {
 public:
  explicit GS2FakeWalker(BTInstance* instance) : BTGS2WalkerBase(instance, 6) {}
  bool IsA(uint32_t kind) override { return kind == 6; }
  List* Route() override { return &route; }
  List* PreferredSplines() override { return &preferred; }
  List route;
  List preferred;
};

class GS2AnimationAssets : public BTCoreServices {
 public:
  bool Animation_Exists(uint32_t id) override { return id == 5; }
  float Animation_Length(uint32_t id, BTOwner*) override { return id == 5 ? 1.5f : 0.0f; }
};

class GS2StepTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AIBehaviour_RegisterClasses();
    BTInstance_RegisterNodeSizes();
    BTDefinitionRegistry_Clear();
    BTCoreServices_Install(&assets);
    Time_Init();
    Time_SetFixedStep(0.05f);
    Time_EndFrame();
    GS2FakeMove::planned.clear();
    GS2FakeMove::arrival = -1.0f;
  }
  void TearDown() override {
    BTNode_StopTree(&walker);
    BTNode_DestroyChildren(&walker);
    for (BTDefNode* d : defs) delete d;
    BTCoreServices_Install(nullptr);
    Time_SetFixedStep(0.0f);
  }
  // A definition of the type, kept until the test ends.
  template <class Def>
  Def* MakeDef(uint32_t type, uint32_t runtimeType) {
    Def* d = static_cast<Def*>(BTDefNode_Create(type, runtimeType));
    defs.push_back(d);
    return d;
  }
  // A step of the runtime type bound to the definition, linked under the
  // walker and started; its Start's answer in started.
  template <class Step>
  Step* Run(uint32_t type, BTDefNode* def) {
    BTNode* n = BTInstance_CreateNode(&instance, type);
    EXPECT_NE(n, nullptr);
    n->Bind(def);
    BTNode_LinkChild(&walker, n);
    started = n->Start();
    return static_cast<Step*>(n);
  }
  // One frame: the priority channels cleared, the step updated.
  void Update(BTNode* step, float dt) {
    for (uint32_t& c : instance.priorityChannels) c = 0;
    step->Update(dt);
  }
  static bool Done(const BTNode* n) { return (n->flags & kBTNodeDone) != 0; }
  static bool Failed(const BTNode* n) { return (n->flags & kBTNodeFailed) != 0; }
  // A message made here of the type with the payload.
  static bool Send(BTNode* n, uint16_t type, const void* payload, uint32_t length) {
    NetMessage m{};
    m.type = type;
    m.payloadLength = uint16_t(length);
    m.payload = const_cast<void*>(payload);
    m.sender = kNetMachineLocal;
    return n->HandleMessage(&m);
  }
  static std::vector<uint8_t> SaveState(BTNode* n) {
    MemReadStream* w = MemReadStream_Create(256, true);
    n->Save(w);
    std::vector<uint8_t> out(w->data, w->data + w->position);
    delete w;
    return out;
  }
  static bool LoadState(BTNode* n, const std::vector<uint8_t>& bytes) {
    MemReadStream s(bytes.data(), uint32_t(bytes.size()));
    ChunkReader_EnterBody(&s, uint32_t(bytes.size()));
    return n->Load(&s);
  }

  GS2World world;
  GS2AnimationAssets assets;
  GS2StepOwner owner;
  GS2StepInstance instance{&owner};
  GS2FakeWalker walker{&instance};
  std::vector<BTDefNode*> defs;
  bool started = false;
};
