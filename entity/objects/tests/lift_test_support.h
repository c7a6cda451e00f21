// A chain of straight lift splines between lift nodes for the lift tests:
// nodes and splines kept in order, found by GUID, with a recording of the
// path events and the sound points played.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "entity/objects/lifts/lift_path.h"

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
