// A chain of straight lift splines between lift nodes for the lift tests:
// nodes and splines kept in order, found by GUID, with a recording of the
// path events and the sound points played; and the fixture of the lift and
// pickup-entity tests (a physics world, a network game whose posts to
// in-world objects are recorded, a navigation double, fixed 0.1 s frames).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "entity/objects/lifts/lift.h"
#include "entity/objects/lifts/lift_path.h"
#include "entity/objects/physical/physical_services.h"
#include "entity/objects/tests/objects_test_support.h"
#include "foundation/time/clock.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"
#include "physics/geometry/box_volume.h"
#include "physics/world/physics_world.h"

class LiftTestNode : public LiftNode {
 public:
  std::vector<EntityGuid> out;
  void Sync() {
    splineCount = uint32_t(out.size());
    splines = out.data();
  }
};

// A straight spline from one point to another; position is the distance
// along it.
class LiftTestSpline : public LiftSpline {
 public:
  bool IsRunning() override { return running; }
  float TravelTime() override { return travel; }
  float Length() override { return length; }
  float TimeToPosition(float time) override { return travel > 0.0f ? time / travel * length : 0.0f; }
  void Evaluate(float position, Vec3* out, Quat* /*rotation*/) override {
    const float f = length > 0.0f ? position / length : 0.0f;
    *out = Vec3_Add(from, Vec3_Scale(Vec3_Sub(to, from), f));
  }
  void PlaySoundAt(uint32_t index) override { played->push_back(index); }
  Vec3 from{0, 0, 0}, to{0, 0, 0};
  float travel = 1.0f;
  float length = 1.0f;
  bool running = true;
  std::vector<LiftSoundPoint> points;
  std::vector<uint32_t>* played = nullptr;
};

class LiftTestChain : public LiftPathService {
 public:
  LiftNode* FindNode(EntityGuid guid) override {
    for (auto& n : nodes)
      if (n->guid == guid) return n.get();
    return nullptr;
  }
  LiftSpline* FindSpline(EntityGuid guid) override {
    for (auto& s : splines)
      if (s->guid == guid) return s.get();
    return nullptr;
  }
  uint32_t SplineCount() override { return uint32_t(splines.size()); }
  LiftSpline* SplineAt(uint32_t i) override { return i < splines.size() ? splines[i].get() : nullptr; }

  LiftTestNode* AddNode(EntityGuid guid, uint8_t flags = 0) {
    auto n = std::make_unique<LiftTestNode>();
    n->guid = guid;
    n->nodeFlags = flags;
    nodes.push_back(std::move(n));
    return nodes.back().get();
  }
  // A spline from node a to node b (listed as a's outgoing spline), travel
  // time in seconds, straight from pa to pb.
  LiftTestSpline* AddSpline(EntityGuid guid, EntityGuid a, EntityGuid b, float travel, const Vec3& pa = Vec3{0, 0, 0},
                            const Vec3& pb = Vec3{0, 0, 0}) {
    auto s = std::make_unique<LiftTestSpline>();
    s->guid = guid;
    s->startNode = a;
    s->endNode = b;
    s->travel = travel;
    s->from = pa;
    s->to = pb;
    const Vec3 d = Vec3_Sub(pb, pa);
    s->length = Vec3_Length(d) > 0.0f ? Vec3_Length(d) : 1.0f;
    s->played = &played;
    splines.push_back(std::move(s));
    if (auto* n = static_cast<LiftTestNode*>(FindNode(a))) {
      n->out.push_back(guid);
      n->Sync();
    }
    return splines.back().get();
  }
  std::vector<std::unique_ptr<LiftTestNode>> nodes;
  std::vector<std::unique_ptr<LiftTestSpline>> splines;
  std::vector<uint32_t> played;
};

// The path events seen, as "guid:key" words.
std::vector<std::string>& LiftTestEvents();
void LiftTestObserve(Entity* entity, EntityGuid guid, uint16_t key);

// The game's class 21.
class LiftTestLift : public Lift {
 public:
  explicit LiftTestLift(EntityGuid id) : Lift(id) {}
};

// Messages posted to in-world objects, by type and payload word.
class LiftTestPosts : public NetDeliveryHooks {
 public:
  bool SendMessage(NetMessage* m) override {
    uint32_t word = 0;
    if (m->payload && m->payloadLength >= 4) std::memcpy(&word, m->payload, 4);
    posted.push_back({m->type, m->subtype, word});
    return true;
  }
  struct Posted {
    uint16_t type, subtype;
    uint32_t word;
  };
  std::vector<Posted> posted;
};

class LiftTestNav : public NavLinkService {
 public:
  void SetLinkBlocked(uint16_t, uint16_t, bool blocked) override { calls += blocked ? "+" : "-"; }
  std::string calls;
};

// Every GUID belongs to machine 2.
uint32_t LiftTestOwnerIsTwo(uint32_t guid);

class LiftTest : public ObjectsTestBase {
 protected:
  void SetUp() override {
    ObjectsTestBase::SetUp();
    Physics_Init();
    Physics_Reset();
    LiftRegistry_Clear();
    ASSERT_TRUE(NetGame_Begin([](NetMessage*) { return true; }));
    NetDeliveryHooks_Install(&posts);
    NavLinkService_Install(&nav);
    LiftPathService_Install(&chain);
    LiftPath_SetEventObserver(&LiftTestObserve);
    LiftTestEvents().clear();
    Time_Init();
    Time_SetFixedStep(0.1f);
    Time_SetScale(1.0f);
    Time_EndFrame();
  }
  void TearDown() override {
    ObjectsTestBase::TearDown();
    LiftRegistry_Clear();
    NetDeliveryHooks_Install(nullptr);
    NavLinkService_Install(nullptr);
    LiftPathService_Install(nullptr);
    LiftPath_SetEventObserver(nullptr);
    Time_SetFixedStep(0.0f);
    Physics_Reset();
    Physics_Shutdown();
    for (BoxVolume* s : shapes_) delete s;
    shapes_.clear();
  }
  LiftTestLift* MakeLift(EntityGuid guid) {
    auto* l = new LiftTestLift(guid);
    made_.push_back(l);
    return l;
  }
  BoxVolume* Box(Vec3 half) {
    auto* shape = new BoxVolume();
    BoxVolume_Construct(shape, Aabb{-half.x, half.x, -half.y, half.y, -half.z, half.z});
    shapes_.push_back(shape);
    return shape;
  }
  // Node 1 -> spline 10 -> node 2 -> spline 11 -> node 3, along x.
  void StraightChain(uint8_t flags2 = 0) {
    chain.AddNode(1);
    chain.AddNode(2, flags2);
    chain.AddNode(3);
    chain.AddSpline(10, 1, 2, 1.0f, Vec3{0, 0, 0}, Vec3{10, 0, 0});
    chain.AddSpline(11, 2, 3, 1.0f, Vec3{10, 0, 0}, Vec3{20, 0, 0});
  }
  NetMessage* LiftMsg(uint16_t type, std::vector<uint32_t> words, uint32_t sender = kNetMachineLocal) {
    return Msg(type, words.data(), uint32_t(words.size() * 4), 1.0f, sender);
  }
  std::vector<std::string> Events() { return LiftTestEvents(); }

  LiftTestPosts posts;
  LiftTestNav nav;
  LiftTestChain chain;
  std::vector<BoxVolume*> shapes_;
};
