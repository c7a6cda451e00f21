// Two steps of the GS2 place trees. The wait step (runtime type 7, from a
// type-2 definition) holds the actor at its walker's GS2 node, turned along
// the node and playing an animation, until a time runs out, the animation
// ends, a free onward spline turns up or message 101 ends it. The approach
// step (runtime type 9, from a type-4 definition) walks the actor to its
// walker's GS2 attractor through a move node child, aiming at a random
// point within a radius of it, tries again when a walk fails and, when the
// last attempt failed too, places the actor at the point.
//
//   place tree of a node:      wait {waitHere 1, kind 1, 2 .. 4 s}
//   en-route tree of a place:  approach {radius 0.5, attempts 3}
#pragma once
#include <cstdint>

#include "ai/behaviour/locomotion/bt_gs2_step.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/math/vec.h"

constexpr uint32_t kBTGS2WaitType = 7;
constexpr uint32_t kBTGS2ApproachType = 9;

class BTGS2WaitNode : public BTGS2Step {
 public:
  BTGS2WaitNode(BTInstance* instance, uint32_t type) : BTGS2Step(instance, type) {}

  bool Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  bool IsA(uint32_t kind) override { return kind == kBTGS2WaitType || kind == kBTGS2StepKind; }
  void Bind(BTDefNode* definition) override;
  uint32_t GetRole() override { return 2; }
  bool Start() override;
  void Stop() override;
  bool HandleMessage(NetMessage* message) override;
  void Update(float dt) override;
  bool HasNextSpline() override { return waitKind == 3; }
  uint32_t GetNextSpline() override { return chosenSpline; }
  float GetLeftoverTime() override { return leftoverTime; }

  // Readies the wait of its kind; false when it cannot wait.
  virtual bool PrepareWait();
  virtual bool IsWaitOver(float dt);
  virtual void OnWaitEnd() {}

  // Leaves the current state and enters t, until the states settle.
  void SetState(uint32_t t);
  void LeaveState();
  // The k-th free onward spline of the walker's node; false when the node
  // or a place a link names is missing.
  bool PickFreeSpline();

  uint32_t state = 0;  // 0 idle, 1 waiting, 2 finished
  uint8_t waitHere = 0;
  uint32_t animationId = 0xFFFFFFFFu;
  uint32_t waitKind = 0;  // 0 until told, 1 timed, 2 the animation, 3 a free spline
  float remaining = 0.0f;
  uint32_t chosenSpline = kEntityGuidNone;
  float leftoverTime = 0.0f;
};

class BTGS2ApproachNode : public BTGS2Step {
 public:
  BTGS2ApproachNode(BTInstance* instance, uint32_t type) : BTGS2Step(instance, type) {}

  bool Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  bool IsA(uint32_t kind) override { return kind == kBTGS2ApproachType || kind == kBTGS2StepKind; }
  void Bind(BTDefNode* definition) override;
  uint32_t GetRole() override { return 1; }
  bool Start() override;
  void Stop() override;
  void Update(float dt) override;

  void SetState(uint32_t t);
  void LeaveState();
  // A new move child towards a new target near the attractor.
  void BeginAttempt();
  // Done, in the finished state (with the TickOnDone tick).
  void Complete();

  uint32_t state = 0;  // 0 idle, 1 approaching, 3 finished
  float radius = 0.0f;
  Vec3 target{0.0f, 0.0f, 0.0f};
  uint32_t attempts = 1;
};

// Registers runtime types 7 and 9.
void BTGS2Steps_Register();
