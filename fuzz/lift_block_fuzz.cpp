// Feeds a lift's saved block (versions 2 to 4 and others) to a lift, then
// lets it travel along a small chain of splines from the loaded place.
#include <cstddef>
#include <cstdint>

#include "entity/objects/lifts/lift.h"
#include "entity/objects/lifts/lift_path.h"
#include "foundation/streams/memory_stream.h"
#include "physics/world/physics_world.h"

namespace {
// Time, position and x coordinate coincide here: time 0.3 evaluates to {0.3, 0, 0}. The rotation
// argument is left unwritten.
class LiftFuzzSpline : public LiftSpline {
 public:
  float TravelTime() override { return travel; }
  float Length() override { return 1.0f; }
  float TimeToPosition(float time) override { return time; }
  void Evaluate(float position, Vec3* out, Quat*) override { *out = Vec3{position, 0, 0}; }
  float travel = 1.0f;
};

class LiftFuzzChain : public LiftPathService {
 public:
  LiftFuzzChain() {
    // The two splines close a loop: with i = 0 spline 10 runs from node 1 to node 2, with i = 1
    // spline 11 runs from node 2 back to node 1.
    for (uint32_t i = 0; i < 2; ++i) {
      nodes[i].guid = 1 + i;
      splines[i].guid = 10 + i;
      splines[i].startNode = 1 + i;
      splines[i].endNode = 2 - i;
      out[i] = 10 + i;
      nodes[i].splineCount = 1;
      // Points into this object's own array, so a copied chain would still refer to the
      // original's.
      nodes[i].splines = &out[i];
    }
    nodes[1].nodeFlags = kLiftNodeStop;
    // The way back takes no time, which brings a zero duration into the travel code.
    splines[1].travel = 0.0f;
  }
  // Guids from the block can be anything, so those outside the chain must give null before the
  // subtraction is used as an index.
  LiftNode* FindNode(EntityGuid g) override { return g == 1 || g == 2 ? &nodes[g - 1] : nullptr; }
  LiftSpline* FindSpline(EntityGuid g) override { return g == 10 || g == 11 ? &splines[g - 10] : nullptr; }
  uint32_t SplineCount() override { return 2; }
  LiftSpline* SplineAt(uint32_t i) override { return i < 2 ? &splines[i] : nullptr; }
  LiftNode nodes[2];
  LiftFuzzSpline splines[2];
  EntityGuid out[2];
};

class LiftFuzzLift : public Lift {
 public:
  explicit LiftFuzzLift(EntityGuid id) : Lift(id) {}
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = (Physics_Init(), true);
  (void)ready;
  if (size > (1u << 12)) return 0;
  static LiftFuzzChain chain;
  LiftPathService_Install(&chain);
  auto* lift = new LiftFuzzLift(500);
  // Bounded to the body, as the level loader hands an entity its body.
  MemReadStream stream(data, uint32_t(size));
  ChunkReader_EnterBody(&stream, uint32_t(size));
  if (Lift_Load(lift, &stream)) {
    bool reversed = (lift->liftFlags & kLiftReversed) != 0;
    Vec3 position{0, 0, 0};
    Matrix3 rotation = Matrix3_Identity();
    EntityGuid reached = kEntityGuidNone;
    // Eight steps of 0.3 make 2.4, more than the 1.0 that spline 10 takes, so the lift can run
    // past a node.
    for (int i = 0; i < 8; ++i)
      Lift_Advance(0.3f, &lift->splineGuid, &lift->pathTime, &reversed, (lift->liftFlags & kLiftPingPong) != 0,
                   &position, &rotation, lift->targetNode, &reached, (lift->liftFlags & kLiftJustStarted) != 0);
    Lift_FirePathEvents(lift, 10, 0.0f, false, lift->splineGuid, lift->pathTime, reversed, true);
    Lift_GoToNode(lift, lift->targetNode);
  }
  // Goes before the path service is removed, so a lookup made during destruction would still find
  // the chain.
  delete lift;
  LiftPathService_Install(nullptr);
  return 0;
}
